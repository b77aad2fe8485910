#pragma once

#include "ui/ListItemRenderer.h"

#include <QLatin1StringView>

class QLabel;
class QPushButton;

// The head of a group's participant list: its title and how many take part,
// out of the hundred the app names (the figure limits nothing).
class GroupHeaderRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView HEADER_TYPE { "HEADER" };
    static constexpr QLatin1StringView TITLE { "Participants" };
    static constexpr QLatin1StringView OUT_OF { " of 100" };
    static constexpr quint32 RULE_COLOR = 0xC8C8C8;
    static constexpr quint32 PRESSED_COLOR = 0xE6E6E6;
    static constexpr int RULE_INSET = 10;
    static constexpr int SHADOW = 6; // height of the soft shadow at the foot

    // Sizes by density class.
    struct Metrics
    {
        int titleFont, countFont;
        int countMargin; // padding round the count
        int gap;
        int top, bottom, sides;
        int rule; // weight of the rule under the header line
        int countLeast = 0; // the count's least height, a finger's target on "LOW"
    };
    static Metrics metricsFor(const QString &density);
    // "<Count> of 100".
    static QString countTextFor(const QVariantMap &record);

    explicit GroupHeaderRenderer(QWidget *parent = nullptr);
    ~GroupHeaderRenderer() override;

    // A record with Count; an invalid variant clears the row.
    void setData(const QVariant &data) override;

    QString titleText() const;
    QString countText() const;

    QLabel *titleLabel() const { return m_title; }
    QPushButton *countLabel() const { return m_count; }
    QWidget *rule() const { return m_rule; }

    // A tap on the count: nothing to show beyond the list itself.
    void onShowAllClick();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Metrics m_metrics;
    bool m_bound = false;
    QWidget *m_content = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_count = nullptr;
    QWidget *m_rule = nullptr;
};
