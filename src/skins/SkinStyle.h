#pragma once

#include <QProxyStyle>
#include <QString>

class QColor;
class QScrollBar;

// Dresses the standard controls in the skins the skin style sheet gives them.
// Each paint reads the control's flags from the style option, names the
// state as the skin's table does, and hands the resolved look to the skin's
// painter; controls the sheet does not dress, and every other element, keep
// the base style's look. The controls keep drawing their own editable text,
// cursor and selection.
//
// Scroll bars are a phone's: a thin plain track, no arrow buttons, and a
// rounded grey handle; their width follows the screen's density class.
//
// An item text (a label's, a button's) too long for its place ends in "…"
// rather than being cut at its edge; a wrapping one shows the lines its
// place holds, the last of them ending in "…".
//
// Install it for the whole app (QApplication::setStyle) or on single
// controls with dress(); the style name of a control is set with
// SkinStyleSheet::setStyleName.
class SkinStyle : public QProxyStyle
{
    Q_OBJECT
public:
    SkinStyle();

    // One instance for controls dressed one by one; never deleted.
    static SkinStyle *shared();
    static void dress(QWidget *control);
    // A check or radio mark under a style sheet that only places it (its own
    // padding of a finger-sized area) or styles other parts (a pop-up's): its
    // skin still draws it, at the skin's size.
    static void keepSkinUnderSheet(QWidget *mark);

    // The state the control's skin draws it in now; empty when no skin
    // dresses it.
    static QString stateOf(const QWidget *control);

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
        QPainter *painter, const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
        SubControl subControl, const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
        const QWidget *widget) const override;
    QRect subElementRect(
        SubElement element, const QStyleOption *option, const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr, QStyleHintReturn *returnData = nullptr) const override;

    // A bar over a dark panel: its track takes the panel's colour, where the
    // plain light one would stand out as a stripe.
    static void setTrackColour(QScrollBar *bar, const QColor &colour);

    // A scroll bar's width and its handle's least length on a density class.
    static int scrollBarExtent(const QString &deviceRes);
    static int scrollBarSliderMin(const QString &deviceRes);

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
        bool enabled, const QString &text,
        QPalette::ColorRole textRole = QPalette::NoRole) const override;
};
