#pragma once

#include "ui/ListItemRenderer.h"

#include <QColor>
#include <QLatin1StringView>
#include <QSize>

class ListRenderer;
class StageFollower;

// One clue source ({label, selected}) of the ListenIn result pop-up's Clue
// tab: the label centred, in the tab styles. A tap broadcasts
// CLUE_OPTION_SELECTED with the label as the Action.
//
// The chips of a row all share their list's tile width, so a chip sizes
// itself by setting that width: a fifth of the stage (less the margins) in
// landscape, so the five fit; 0.28 of it in portrait, where the row scrolls.
// It does so on every layout pass and, while it is on the stage, whenever the
// stage is resized. On the home screen each layout pass also puts the row
// back at AppModel.voiceRecHorPos.
class ListenInClueOptionRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView HOME_SCREEN { "Homescreen" };
    static constexpr QRgb SELECTED_BACKGROUND = 0x0094A7;
    static constexpr QRgb SELECTED_TEXT = 0xFEFEFE;
    static constexpr QRgb UNSELECTED_BACKGROUND = 0xD6D0D0;
    static constexpr QRgb UNSELECTED_TEXT = 0x0094A7;

    struct Sizes
    {
        int height;
        int font;
    };
    static Sizes sizesFor(const QString &deviceRes);
    // A chip's width on a stage of that size.
    static int chipWidth(const QSize &stage);

    explicit ListenInClueOptionRenderer(QWidget *parent = nullptr);

    void setData(const QVariant &data) override;
    QString label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    QColor background() const;
    QColor textColour() const;
    // Whether the stage's resizes reach the chip now.
    bool followsStage() const;

    // What a tap does.
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layoutPass();
    ListRenderer *row() const;

    QString m_label;
    bool m_selected = false;
    StageFollower *m_follower = nullptr;
};
