#pragma once

#include "ui/ListItemRenderer.h"

#include <QImage>
#include <QLatin1StringView>
#include <QPointer>
#include <QVariantMap>

// The banner row at the top of the home list: the density's "HomeBanner"
// picture stretched across the full width of the stage (less the list's
// scroll bar, where one shows) on the accent colour. It follows the stage's
// width while shown and ignores touch.
class StageFollower;
class HomeImageRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "HomeImageRenderer" };
    static constexpr QLatin1StringView ICON_KEY { "HomeBanner" };
    static constexpr quint32 ACCENT_COLOR = 0x0094A7;

    explicit HomeImageRenderer(QWidget *parent = nullptr);
    ~HomeImageRenderer() override;

    // The home list record; an invalid variant drops the record and picture,
    // anything else that is not a record is ignored.
    void setData(const QVariant &data) override;
    QVariantMap record() const { return m_record; }
    QImage picture() const { return m_picture; }
    bool followsStage() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyWidth();

    QVariantMap m_record;
    QImage m_picture;
    StageFollower *m_stageFollower = nullptr;
};
