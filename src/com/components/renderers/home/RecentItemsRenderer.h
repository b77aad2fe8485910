#pragma once

#include "ui/ListItemRenderer.h"
#include "ui/ListRenderer.h"

#include <QLatin1StringView>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <optional>

class StageFollower;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A section card of the home list: the section's title with "Show All" at
// the right, an accent rule, and every row of the section one under another,
// each drawn by the item renderer of the section's kind (handed the row as an
// ItemRow). The card is 92 % of the stage's width and follows it while shown.
//
// "Show All" pushes the section's full listing: the show-all screen with an
// OptionDataClass carrying only Mode, or the locations screen without data.
// It leaves AppModel::isScreenLoading alone, so back is never held while
// that screen loads.
class RecentItemsRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "RecentItemsRenderer" };
    static constexpr QLatin1StringView SHOW_ALL_TEXT { "Show All" };
    static constexpr QLatin1StringView SHOW_ALL_SCREEN { "ShowAllView" };
    static constexpr QLatin1StringView LOCATIONS_SCREEN { "LocationsView" };
    static constexpr quint32 ACCENT_COLOR = 0x0094A7;
    static constexpr quint32 PRESSED_COLOR = 0x929496;
    static constexpr int WIDTH_PERCENT = 92;

    // Makes both home list rows by name (NAME and HomeImageRenderer::NAME),
    // the record as the data.
    static void registerWithUi();

    enum class Item { Note, EventReminder, Todo, Multimedia };
    struct Section
    {
        QString title;
        Item item;
        QString target; // screen pushed by "Show All"
        QString mode; // its Mode; empty: pushed without data
    };
    // The section of a record's Type; none for "IMAGE" and unknown kinds.
    static std::optional<Section> sectionFor(const QString &type);
    static ListRenderer::RendererFactory rendererFor(Item item);
    static int separatorThickness(const QString &deviceRes);

    explicit RecentItemsRenderer(QWidget *parent = nullptr);
    ~RecentItemsRenderer() override;

    // A record { Type, arrRecentItems }; an invalid variant clears the card,
    // anything that is not a record of a known section is ignored.
    void setData(const QVariant &data) override;

    QString type() const { return m_type; }
    QString titleText() const;
    QPushButton *showAllButton() const { return m_showAll; }
    QFrame *separator() const { return m_separator; }
    QList<ListItemRenderer *> itemRenderers() const { return m_items; }
    bool followsStage() const;

    // What a tap on "Show All" does.
    void showAll();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void clear();
    void applyWidth();

    QString m_type;
    std::optional<Section> m_section;
    QLabel *m_title = nullptr;
    QPushButton *m_showAll = nullptr;
    QFrame *m_separator = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<ListItemRenderer *> m_items;
    StageFollower *m_stageFollower = nullptr;
    bool m_applying = false;
};
