/*
 * Paints and measures ordinary Qt widgets with the app's skins, as a proxy over the Fusion style.
 * For buttons, marks and text fields the overrides ask whether the widget has a skin of the right
 * family and otherwise pass the call on; scroll bars and item text are handled with or without a
 * skin. polish() first prepares palette and attributes, so that what a control paints itself
 * neither hides nor doubles the skin's work. Measuring and painting are coupled: the sizes
 * reported here decide the rectangles that later reach the drawing methods. One shared instance
 * serves the dressed widgets, so per-widget state lives in dynamic properties.
 */
#include "skins/SkinStyle.h"

#include "com/model/AppModel.h"
#include "skins/ButtonBarSkins.h"
#include "skins/MobileButtonSkin.h"
#include "skins/SkinStyleSheet.h"
#include "skins/SkinnedControl.h"
#include "skins/TextSkins.h"
#include "skins/ToggleSkins.h"
#include "ui/LayoutCheck.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QTextLayout>

namespace {

// Set by polish() on a widget whose palette it changed, so that unpolish() resets no other
// widget's colours.
const char *const PALETTE_SET = "skinPaletteSet";
// Stays set through unpolish(), since the connections it stands for stay as well.
const char *const TEXT_WATCHED = "skinTextWatched";
constexpr int TEXT_PADDING = 6; // between the frame and the text
constexpr int DOCUMENT_MARGIN = 4; // a text document's own margin
// A line's box is a pixel higher than its ink: a wrapped text a pixel
// short of its place loses no ink.
constexpr int HEIGHT_SLACK = 1;

// Null for a null widget, for one without a skin and for a skin of another family, so one test at
// the call site covers all three.
template <class SkinType> const SkinType *skinOf(const QWidget *widget)
{
    return widget ? dynamic_cast<const SkinType *>(SkinStyleSheet::skinFor(widget)) : nullptr;
}

const char *const SKIN_UNDER_SHEET = "skinUnderSheet";

// The size a skinned check or radio mark draws at, without a label, when its
// skin draws it under its own style sheet; empty for other widgets.
QSize skinnedMarkSize(const QWidget *widget)
{
    if (!widget || !widget->property(SKIN_UNDER_SHEET).toBool())
        return {};
    if (const auto *skin = skinOf<CheckBoxSkin>(widget))
        return skin->sizeFor(QSize());
    // Two pixels around the circle on each side. sizeFromContents() uses the same sum; the two
    // must agree.
    if (const auto *skin = skinOf<RadioButtonSkin>(widget))
        return QSize(skin->diameter() + 4, skin->diameter() + 4);
    return {};
}

// A line edit with its frame: the ones inside spin and combo boxes stay plain.
const TextSkin *lineEditSkin(const QWidget *widget)
{
    const auto *edit = qobject_cast<const QLineEdit *>(widget);
    return edit && edit->hasFrame() ? skinOf<TextSkin>(widget) : nullptr;
}

// The casts accept subclasses too. The type is tested first because frames of every kind reach
// drawControl() through the same element.
const TextSkin *textAreaSkin(const QWidget *widget)
{
    return qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
        ? skinOf<TextSkin>(widget)
        : nullptr;
}

QString placeholderOf(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->placeholderText();
    if (const auto *area = qobject_cast<const QTextEdit *>(widget))
        return area->placeholderText();
    if (const auto *area = qobject_cast<const QPlainTextEdit *>(widget))
        return area->placeholderText();
    return {};
}

bool isEmptyText(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text().isEmpty();
    if (const auto *area = qobject_cast<const QTextEdit *>(widget))
        return area->document()->isEmpty();
    if (const auto *area = qobject_cast<const QPlainTextEdit *>(widget))
        return area->document()->isEmpty();
    // Other widgets count as empty, yet showsPrompt() stays false for them because placeholderOf()
    // gives them no text.
    return true;
}

bool showsPrompt(const QWidget *widget)
{
    return isEmptyText(widget) && !placeholderOf(widget).isEmpty();
}

// Reads the option, so the drawing follows the state it was asked to show; stateOf() builds the
// name from the widget's own flags.
QString optionToggleState(const QStyleOption *option)
{
    const QStyle::State s = option->state;
    return toggleStateName(s & QStyle::State_Enabled, s & QStyle::State_Sunken,
        s & QStyle::State_MouseOver, s & QStyle::State_On);
}

ToggleFace toggleFace(const QStyleOption *option, const QWidget *widget)
{
    ToggleFace face;
    // The skin draws the label as plain text, so the mnemonic mark has to go: "&Remember" becomes
    // "Remember". An option of another type leaves the label empty.
    if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
        face.label = QString(button->text).remove(QLatin1Char('&'));
    face.font = widget ? widget->font() : QFont();
    // One colour in every state: the disabled states dim the whole skin.
    face.labelColor = option->palette.color(QPalette::Active, QPalette::WindowText);
    face.focused = option->state & QStyle::State_HasFocus;
    return face;
}

// Each line that is too wide for the room ends in an ellipsis.
QString elidedLines(const QFontMetrics &metrics, const QString &text, int room, int flags)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // This quick check counts a mnemonic "&" as visible. elidedText() gets the flag, leaves
        // the mark out of the width and returns the line whole if it fits after all.
        if (metrics.horizontalAdvance(line) > room)
            line = metrics.elidedText(line, Qt::ElideRight, room, flags & Qt::TextShowMnemonic);
    }
    return lines.join(QLatin1Char('\n'));
}

// A wrapping text that its place cannot hold shows the whole lines that
// fit, the last of them ending in an ellipsis; a word too long for a line
// is elided on it. Lines come out broken where the text wraps, to be drawn
// unwrapped.
QString fittedWrappedText(const QFontMetrics &metrics, const QFont &font, const QString &text,
    const QRect &rect, int flags)
{
    // The huge height lets the text wrap freely, so the result tells how high it really gets. Its
    // width exceeds the room when a single word is wider than a line.
    const QRect need = metrics.boundingRect(QRect(0, 0, rect.width(), 1 << 20), flags, text);
    // Text that fits goes back unchanged; drawItemText() compares the two strings to decide
    // whether Qt may still wrap it.
    if (need.width() <= rect.width() && need.height() <= rect.height() + HEIGHT_SLACK)
        return text;
    QString paragraphs = text;
    // QTextLayout breaks lines at the separator, not at a newline. One character replaces one, so
    // the line offsets read below still match this string.
    paragraphs.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(paragraphs, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<QTextLine> lines;
    layout.beginLayout();
    // The width must be set before the next line is created: it settles how much text this line
    // takes and where the next one starts. createLine() turns invalid when the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        lines.append(line);
    }
    layout.endLayout();
    // Lines need leading between them but not after the last, so n lines take n x spacing -
    // leading. With a spacing of 20, a leading of 2 and a height of 57, (57 + 1 + 2) / 20 gives 3.
    // At least one line is shown, however low the place.
    const int room
        = qMax(1, (rect.height() + HEIGHT_SLACK + metrics.leading()) / metrics.lineSpacing());
    QStringList shown;
    for (qsizetype i = 0; i < lines.size() && i < room; ++i) {
        // The last line that fits takes the rest of the text with it.
        const bool rest = i == room - 1;
        // If 2 of 5 lines fit, the second runs from its start to the end of the text. That makes
        // it too wide, which is what brings the ellipsis.
        QString line = paragraphs.mid(lines[i].textStart(), rest ? -1 : lines[i].textLength());
        // The remainder may span several paragraphs but has to stay on one line.
        line.replace(QChar::LineSeparator, QLatin1Char(' '));
        shown << metrics.elidedText(
            line.trimmed(), Qt::ElideRight, rect.width(), flags & Qt::TextShowMnemonic);
    }
    return shown.join(QLatin1Char('\n'));
}

// Opaque, so a bar's paint stays a plain fill.
constexpr QRgb SCROLL_TRACK = 0xFFF0F0F0;
constexpr QRgb SCROLL_HANDLE = 0xFFB0B0B0;
constexpr QRgb SCROLL_HANDLE_DOWN = 0xFF8C8C8C;
constexpr QRgb SCROLL_HANDLE_DISABLED = 0xFFD8D8D8;
constexpr char TRACK_PROPERTY[] = "skinTrackColour";

QColor trackColourOf(const QWidget *bar)
{
    // A bar without the property yields an invalid colour, and so the default track.
    const QColor own = bar ? bar->property(TRACK_PROPERTY).value<QColor>() : QColor();
    return own.isValid() ? own : QColor::fromRgb(SCROLL_TRACK);
}

// Read anew on each call, so nothing here holds on to an old density class.
QString currentDeviceRes()
{
    return AppModel::getInstance().deviceRes;
}

} // namespace

// The proxy takes ownership of the Fusion style it wraps.
SkinStyle::SkinStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

// Made on first use and not deleted here: setStyle() on a widget takes no ownership, so the style
// has to outlive every widget that wears it.
SkinStyle *SkinStyle::shared()
{
    static SkinStyle *style = new SkinStyle;
    return style;
}

// A style set on a widget doesn't pass to its children, so each control has to be dressed itself.
void SkinStyle::dress(QWidget *control)
{
    control->setStyle(shared());
}

// Just sets the flag, without asking for a new layout or a repaint, so it belongs before the mark
// is first measured.
void SkinStyle::keepSkinUnderSheet(QWidget *mark)
{
    mark->setProperty(SKIN_UNDER_SHEET, true);
}

// The order matters: controls that know their own state answer first, and only then is a skin
// looked up. A widget with neither gives an empty name. What is left at the end is taken for a
// text control.
QString SkinStyle::stateOf(const QWidget *control)
{
    if (const auto *button = qobject_cast<const ButtonBarButton *>(control))
        return button->skinState();
    if (const auto *own = dynamic_cast<const SkinnedControl *>(control))
        return own->skinState();
    if (!SkinStyleSheet::skinFor(control))
        return {};
    if (qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control)) {
        // Both types tested above derive from QAbstractButton, so the static cast holds for
        // either.
        const auto *button = static_cast<const QAbstractButton *>(control);
        return toggleStateName(
            button->isEnabled(), button->isDown(), button->underMouse(), button->isChecked());
    }
    if (const auto *button = qobject_cast<const QPushButton *>(control)) {
        // Push buttons have no over state here; disabled wins over down.
        return !button->isEnabled() ? QStringLiteral("disabled")
            : button->isDown()      ? QStringLiteral("down")
                                    : QStringLiteral("up");
    }
    return TextSkin::stateName(control->isEnabled(), showsPrompt(control));
}

void SkinStyle::polish(QWidget *widget)
{
    // The base style goes first, so that the changes below are made on top of its own.
    QProxyStyle::polish(widget);
    // Every widget made comes here: its skin is looked up once.
    const Skin *skin = SkinStyleSheet::skinFor(widget);
    // Hover has the mark repainted when the pointer enters or leaves, which its over states need.
    if (dynamic_cast<const CheckBoxSkin *>(skin) || dynamic_cast<const RadioButtonSkin *>(skin))
        widget->setAttribute(Qt::WA_Hover);
    const bool area = textAreaSkin(widget);
    if (!area && !lineEditSkin(widget))
        return;
    // The skin draws the prompt and dims the whole control when disabled;
    // the control's own text follows through its palette.
    QPalette palette = widget->palette();
    // Taken from the active colour, which is left as it is: a second polish gives half the opacity
    // again, not a quarter.
    QColor dimmed = palette.color(QPalette::Active, QPalette::Text);
    dimmed.setAlphaF(dimmed.alphaF() * 0.5f);
    palette.setColor(QPalette::Disabled, QPalette::Text, dimmed);
    // The control would otherwise draw its placeholder over the one the skin paints.
    palette.setColor(QPalette::PlaceholderText, Qt::transparent);
    // The skin is painted on the frame, beneath the viewport. A viewport filled with an opaque
    // base colour would cover both background and prompt.
    if (area)
        palette.setColor(QPalette::Base, Qt::transparent);
    widget->setPalette(palette);
    widget->setProperty(PALETTE_SET, true);
    if (area) {
        // Raises the minimum only; a larger one set elsewhere stays.
        widget->setMinimumHeight(qMax(widget->minimumHeight(), TextSkin::MIN_HEIGHT));
        // Typing repaints only the viewport; the prompt lives on the frame.
        if (!widget->property(TEXT_WATCHED).toBool()) {
            // A widget can be polished again, for instance when its style changes. The flag keeps
            // this to one connection, which ends with the widget since edit is also its context.
            widget->setProperty(TEXT_WATCHED, true);
            if (auto *edit = qobject_cast<QTextEdit *>(widget))
                connect(edit, &QTextEdit::textChanged, edit, [edit] { edit->update(); });
            if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
                connect(edit, &QPlainTextEdit::textChanged, edit, [edit] { edit->update(); });
        }
    }
}

void SkinStyle::unpolish(QWidget *widget)
{
    if (widget->property(PALETTE_SET).toBool()) {
        // An invalid value removes the dynamic property, so the next polish starts afresh.
        widget->setProperty(PALETTE_SET, QVariant());
        // A default palette sets no colours of its own, so the widget inherits them again.
        widget->setPalette(QPalette());
    }
    QProxyStyle::unpolish(widget);
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    if (element == PE_PanelLineEdit) {
        if (const TextSkin *skin = lineEditSkin(widget)) {
            const auto *edit = static_cast<const QLineEdit *>(widget);
            const QMargins margins = edit->textMargins();
            // The prompt has to stand where typed text would: inside the frame, inside the margins
            // set on the edit, and 2 pixels further in for the line edit's own inset.
            const QRect textArea = subElementRect(SE_LineEditContents, option, widget)
                                       .adjusted(margins.left() + 2, margins.top(),
                                           -margins.right() - 2, -margins.bottom());
            const QString state
                = TextSkin::stateName(option->state & State_Enabled, showsPrompt(widget));
            // visualAlignment() turns left into right for a right-to-left edit. The skin paints
            // the whole panel, so the base style is not called.
            skin->paint(*painter, skin->look(state), option->rect, textArea,
                edit->placeholderText(), edit->font(),
                QStyle::visualAlignment(edit->layoutDirection(), edit->alignment()));
            return;
        }
    }
    // Under a style sheet (a finger-sized mark's padding, a pop-up's own) a
    // flagged check or radio mark comes here as an indicator: the skin still
    // draws it, at its own size, not the plain style's small one.
    if (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) {
        // Only a rectangle of exactly the skin's size is taken. pixelMetric() reports that size
        // for flagged marks; if a style sheet sets another, the base style draws the mark.
        // Unflagged widgets give an invalid size and drop out here.
        if (const QSize mark = skinnedMarkSize(widget);
            mark.isValid() && option->rect.size() == mark) {
            if (const auto *skin = skinOf<CheckBoxSkin>(widget)) {
                ToggleFace face = toggleFace(option, widget);
                // Just the indicator is asked for here; the label is drawn in a call of its own
                // and would appear twice.
                face.label.clear();
                skin->paint(*painter, skin->look(optionToggleState(option)), option->rect, face,
                    SkinStyleSheet::theme());
                return;
            }
            if (const auto *skin = skinOf<RadioButtonSkin>(widget)) {
                skin->paint(*painter, skin->look(optionToggleState(option)), option->rect,
                    option->state & State_HasFocus);
                return;
            }
        }
    }
    if (element == PE_PanelButtonCommand && qobject_cast<const QPushButton *>(widget)) {
        if (const auto *skin = skinOf<MobileButtonSkin>(widget)) {
            // The standard background must come first, because the skin's face is painted over it.
            // The button's text follows in a later call and so stays on top.
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            skin->paintFace(*painter, option->rect, SkinStyleSheet::theme());
            return;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void SkinStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
    const QWidget *widget) const
{
    switch (element) {
    case CE_CheckBox:
        if (const auto *skin = skinOf<CheckBoxSkin>(widget)) {
            // The skin paints mark and label in one go. Falling through to the base style would
            // draw both a second time.
            skin->paint(*painter, skin->look(optionToggleState(option)), option->rect,
                toggleFace(option, widget), SkinStyleSheet::theme());
            return;
        }
        break;
    case CE_RadioButton:
        if (const auto *skin = skinOf<RadioButtonSkin>(widget)) {
            skin->paint(*painter, skin->look(optionToggleState(option)), option->rect,
                option->state & State_HasFocus);
            return;
        }
        break;
    case CE_ShapedFrame:
        if (const TextSkin *skin = textAreaSkin(widget)) {
            const auto *area = static_cast<const QAbstractScrollArea *>(widget);
            // The viewport's place within the frame, less the document's margin: a viewport of 200
            // x 80 at (6, 6) leaves 192 x 72 at (10, 10).
            const QRect textArea = area->viewport()->geometry().adjusted(
                DOCUMENT_MARGIN, DOCUMENT_MARGIN, -DOCUMENT_MARGIN, -DOCUMENT_MARGIN);
            const QString state
                = TextSkin::stateName(option->state & State_Enabled, showsPrompt(widget));
            // The prompt gets the first line only. Centred vertically in the whole area, it would
            // stand halfway down instead of where typing starts. In an area lower than a line the
            // height is cut to fit.
            QRect top = textArea;
            top.setHeight(qMin(textArea.height(), widget->fontMetrics().height()));
            skin->paint(*painter, skin->look(state), widget->rect(), top, placeholderOf(widget),
                widget->font(), Qt::AlignLeft | Qt::AlignVCenter);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void SkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
    QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    // Other controls, and a scroll bar that comes without a slider option, are left to the base
    // style.
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->fillRect(bar->rect, trackColourOf(widget));
    if (!(bar->subControls & SC_ScrollBarSlider))
        return;
    // Asked through proxy(), so the handle is painted exactly where subControlRect() places it for
    // the mouse.
    const QRect slider = proxy()->subControlRect(control, bar, SC_ScrollBarSlider, widget);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // A pixel or two of track on either side keeps the handle's round ends
    // clear of the bar's edges.
    const int across = horizontal ? slider.height() : slider.width();
    // On "LOW" a bar is 5 across: 5 / 6 is 0, raised to 1, and the handle is 3 thick. A bar of 12
    // has an inset of 2 and a handle of 8.
    const int inset = qMax(1, across / 6);
    const QRectF handle = QRectF(slider).adjusted(horizontal ? 0 : inset, horizontal ? inset : 0,
        horizontal ? 0 : -inset, horizontal ? -inset : 0);
    if (handle.isEmpty())
        return;
    // Disabled is tested first. The darker colour needs both flags, since a press on the track
    // also leaves the bar sunken but with another part active.
    const QRgb colour = !(bar->state & State_Enabled) ? SCROLL_HANDLE_DISABLED
        : (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken)
        ? SCROLL_HANDLE_DOWN
        : SCROLL_HANDLE;
    // Half the thickness makes the ends full half circles.
    const qreal radius = (horizontal ? handle.height() : handle.width()) / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgb(colour));
    painter->drawRoundedRect(handle, radius, radius);
    painter->restore();
}

// Places the parts along the bar: the page area before the handle, the handle, and the page area
// after it together fill the length. Both painting and mouse handling depend on these rectangles.
QRect SkinStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
    SubControl subControl, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    // No arrow buttons: the whole length is the track.
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    // With nothing to scroll, the handle fills the track.
    int handle = length;
    if (bar->maximum != bar->minimum) {
        // The distance between two ints may not fit an int; unsigned subtraction still gives it
        // correctly.
        const uint range = uint(bar->maximum) - uint(bar->minimum);
        // The handle's share of the track is the page's share of the content: a track of 400, a
        // page of 100 and a range of 900 give 100 x 400 / 1000 = 40. The product is taken in 64
        // bits so that it cannot overflow.
        handle = int(qint64(bar->pageStep) * length / (qint64(range) + bar->pageStep));
        const int least = proxy()->pixelMetric(PM_ScrollBarSliderMin, bar, widget);
        // At the largest density the minimum is 72, so the 40 above becomes 72; on "LOW", with 30,
        // it stays 40.
        if (handle < least || range > uint(INT_MAX / 2))
            handle = least;
        // On a bar shorter than the minimum the handle must not grow past the track, or the travel
        // below would be negative.
        handle = qMin(handle, length);
    }
    // The handle travels over what it leaves free. With a length of 400 and a handle of 40 that is
    // 360, so position 450 in 0 to 900 starts at 180.
    const int start = sliderPositionFromValue(
        bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
    const auto along = [&](int from, int size) {
        return horizontal ? QRect(r.x() + from, r.y(), size, r.height())
                          : QRect(r.x(), r.y() + from, r.width(), size);
    };
    QRect part;
    switch (subControl) {
    case SC_ScrollBarGroove:
        part = r;
        break;
    case SC_ScrollBarSlider:
        part = along(start, handle);
        break;
    case SC_ScrollBarSubPage:
        part = along(0, start);
        break;
    case SC_ScrollBarAddPage:
        part = along(start + handle, length - start - handle);
        break;
    default: // the arrow buttons, and the ends they would sit at
        return {};
    }
    // Positions so far run from the left; a horizontal bar in a right-to-left layout is mirrored
    // within its own rectangle.
    return horizontal ? visualRect(bar->direction, r, part) : part;
}

QSize SkinStyle::sizeFromContents(
    ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    if (type == CT_CheckBox) {
        if (const auto *skin = skinOf<CheckBoxSkin>(widget))
            return skin->sizeFor(size);
    }
    if (type == CT_RadioButton) {
        // The circle only: a radio button shows no text of its own.
        if (const auto *skin = skinOf<RadioButtonSkin>(widget))
            return QSize(skin->diameter() + 4, skin->diameter() + 4);
    }
    if (type == CT_LineEdit && lineEditSkin(widget)) {
        const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
        // The base style's width is kept; only the height is raised to what the skin needs.
        return QSize(base.width(), qMax(base.height(), TextSkin::MIN_HEIGHT));
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect SkinStyle::subElementRect(
    SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    // The skin lays out mark and label its own way, so the base style's click area might miss
    // them. The whole control takes the click.
    if ((element == SE_CheckBoxClickRect && skinOf<CheckBoxSkin>(widget))
        || (element == SE_RadioButtonClickRect && skinOf<RadioButtonSkin>(widget)))
        return option->rect;
    return QProxyStyle::subElementRect(element, option, widget);
}

int SkinStyle::pixelMetric(
    PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // Passed off as the frame's width, the padding moves the text in without any change to the
    // widgets themselves.
    if (metric == PM_DefaultFrameWidth && (lineEditSkin(widget) || textAreaSkin(widget)))
        return TEXT_PADDING;
    // Applies to flagged marks only. These numbers become the rectangle whose size drawPrimitive()
    // compares, so both must come from skinnedMarkSize(). The extra cast keeps a radio button's
    // size out of the check box metrics.
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) {
        if (const QSize mark = skinnedMarkSize(widget);
            mark.isValid() && skinOf<CheckBoxSkin>(widget))
            return metric == PM_IndicatorWidth ? mark.width() : mark.height();
    }
    if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight) {
        if (const QSize mark = skinnedMarkSize(widget);
            mark.isValid() && skinOf<RadioButtonSkin>(widget))
            return metric == PM_ExclusiveIndicatorWidth ? mark.width() : mark.height();
    }
    if (metric == PM_ScrollBarExtent)
        return scrollBarExtent(currentDeviceRes());
    if (metric == PM_ScrollBarSliderMin)
        return scrollBarSliderMin(currentDeviceRes());
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// An invalid colour brings the default track back.
void SkinStyle::setTrackColour(QScrollBar *bar, const QColor &colour)
{
    bar->setProperty(TRACK_PROPERTY, colour);
    bar->update();
}

int SkinStyle::scrollBarExtent(const QString &deviceRes)
{
    // Thin on every screen, a little wider on each denser class.
    if (deviceRes == QLatin1String("LOW"))
        return 5;
    if (deviceRes == QLatin1String("MEDIUM"))
        return 6;
    if (deviceRes == QLatin1String("HIGH"))
        return 7;
    if (deviceRes == QLatin1String("VERY_HIGH"))
        return 9;
    return 12;
}

// Ranges from 5 x 6 = 30 pixels on "LOW" to 12 x 6 = 72 on the densest screens.
int SkinStyle::scrollBarSliderMin(const QString &deviceRes)
{
    // Long enough to be caught with a finger even on a very long list.
    return scrollBarExtent(deviceRes) * 6;
}

int SkinStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
    QStyleHintReturn *returnData) const
{
    // Not one of Qt's own hints, hence the cast. The answer is 1 because drawItemText() below
    // shortens text that is too wide.
    if (hint == StyleHint(LayoutCheck::ElidesItemTextHint))
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// Measures with the painter's current font, so the caller must have set it before.
void SkinStyle::drawItemText(QPainter *painter, const QRect &rect, int flags,
    const QPalette &palette, bool enabled, const QString &text, QPalette::ColorRole textRole) const
{
    if (flags & Qt::TextWordWrap) {
        const QString shown
            = fittedWrappedText(painter->fontMetrics(), painter->font(), text, rect, flags);
        // Shortened text comes with its line breaks in place; wrapping it again could break a line
        // a second time.
        if (shown != text)
            flags &= ~Qt::TextWordWrap;
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, shown, textRole);
        return;
    }
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled,
        elidedLines(painter->fontMetrics(), text, rect.width(), flags), textRole);
}
