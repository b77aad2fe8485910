/*
 * Walks a widget tree and reports layout problems: widgets outside their parent or the stage,
 * overlapping siblings, text that does not fit, small fonts and targets, and scroll areas whose
 * content runs past the view. check() starts a Checker at the root, which visits the shown
 * children level by level. For text it first works out a TextPlace, the string and the rectangle
 * its widget leaves for it, then misfit() measures one against the other. The mark functions store
 * dynamic properties on widgets, and the checks read them to excuse a widget or to soften a
 * verdict.
 */
#include "ui/LayoutCheck.h"

#include "ui/ListRenderer.h"
#include "ui/Screen.h"
#include "ui/ToastView.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QtMath>
#include <optional>

namespace {

// Kept as dynamic properties, so a widget of any class can be marked; one never marked reads as
// false.
constexpr const char *OverlayProperty = "layoutOverlay";
constexpr const char *ElidesProperty = "layoutElides";
constexpr const char *SlidesProperty = "layoutSlides";
// A line's box is a pixel higher than its ink needs; centred in a place a
// pixel lower, no ink is lost.
constexpr int HeightSlack = 1;

// isHidden() stays false for a child that is unseen only because an ancestor is, so a tree can be
// checked before its window shows. Child windows are left out: their geometry is not in their
// parent's coordinates.
bool isShown(const QWidget *widget)
{
    return !widget->isWindow() && !widget->isHidden() && widget->width() > 0
        && widget->height() > 0;
}

// Keeps the order of children(), which is the stacking order: a later widget lies above an earlier
// one.
QList<const QWidget *> shownChildren(const QWidget *parent)
{
    QList<const QWidget *> shown;
    for (const QObject *child : parent->children()) {
        if (child->isWidgetType() && isShown(static_cast<const QWidget *>(child)))
            shown.append(static_cast<const QWidget *>(child));
    }
    return shown;
}

// The viewport of a scroll area clips the widget it scrolls, which may be
// as large as it likes.
bool scrollsChildren(const QWidget *widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget;
}

// A column (or row) that shows its bar one way and sizes its widget to the
// view the other way, with that bar turned off: content longer than the view
// that way is cut off where no bar reaches it. Strips and lists that show no
// bar scroll by touch and are left alone.
bool isColumnTooBroad(const QAbstractScrollArea *area, Qt::Orientation across)
{
    const auto *scroll = qobject_cast<const QScrollArea *>(area);
    // Without widgetResizable the area does not fit its widget to the view, so there is no sized
    // way to overflow.
    if (!scroll || !scroll->widgetResizable())
        return false;
    const bool horizontal = across == Qt::Horizontal;
    const Qt::ScrollBarPolicy off
        = horizontal ? area->horizontalScrollBarPolicy() : area->verticalScrollBarPolicy();
    const QScrollBar *along = horizontal ? area->verticalScrollBar() : area->horizontalScrollBar();
    // isVisibleTo() tells whether the bar would show together with its area, so the answer also
    // holds in a window not yet shown.
    return off == Qt::ScrollBarAlwaysOff && along->isVisibleTo(area);
}

// A list, or a column with its bar, holds as many rows as its data has: that
// they come to a few pixels more than its view is a matter of the data.
bool scrollsItsData(const QAbstractScrollArea *area, Qt::Orientation along)
{
    // A list is excused along its own orientation only: a vertical list a few pixels too wide is
    // still reported.
    if (const auto *list = qobject_cast<const ListRenderer *>(area))
        return list->orientation() == along;
    const Qt::ScrollBarPolicy policy = along == Qt::Horizontal ? area->horizontalScrollBarPolicy()
                                                               : area->verticalScrollBarPolicy();
    return policy != Qt::ScrollBarAlwaysOff;
}

// How far content runs past the view, in pixels, for a vertical scroll
// `range`: a plain text edit counts its range in lines, so its lines are
// measured as it measures them (each line with its leading, the document's
// margin, a pixel to spare).
int pixelsPast(const QAbstractScrollArea *area, int range)
{
    const auto *edit = qobject_cast<const QPlainTextEdit *>(area);
    if (!edit)
        return range;
    // Three blocks of 20 px with a margin of 4 make 4 + 1 + 60 = 65 px; in a viewport 60 px high
    // that is 5 px past. The result is at least 1, because the caller comes here only with a
    // positive range, so something does run past.
    const QTextDocument *document = edit->document();
    int content = int(document->documentMargin()) + 1;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        content += int(document->documentLayout()->blockBoundingRect(block).height());
    return qMax(1, content - edit->viewport()->height());
}

QString nameOf(const QWidget *widget)
{
    const QString type = QString::fromLatin1(widget->metaObject()->className());
    return widget->objectName().isEmpty() ? type : widget->objectName() + " (" + type + ")";
}

// By class name: a pop-up is a place of its own to the check, which runs
// under the pop-ups and knows them by name only.
bool isPopup(const QWidget *widget)
{
    return widget->inherits("Popup");
}

bool isPlace(const QWidget *widget)
{
    return qobject_cast<const Screen *>(widget) || isPopup(widget);
}

// The name of the nearest screen or pop-up, counting the widget itself but not the root; empty
// when there is none between them.
QString placeOf(const QWidget *widget, const QWidget *root)
{
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        if (isPlace(w))
            return w->objectName();
    }
    return {};
}

// Up to the nearest screen or pop-up, or to below the root.
QString chainOf(const QWidget *widget, const QWidget *root)
{
    // Innermost first, for example "ok (QPushButton) < form (QWidget) < home (Screen)".
    QStringList names;
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        names.append(nameOf(w));
        if (isPlace(w))
            break;
    }
    return names.join(QStringLiteral(" < "));
}

// What misfit() needs to judge a text. The area is in the widget's own coordinates, with margins,
// icon and indicator already taken off; elides says that a line too wide ends in an ellipsis
// instead of being cut.
struct TextPlace
{
    QString text;
    QRect area;
    Qt::Alignment alignment;
    bool wraps = false;
    bool rich = false;
    bool elides = false;
    // Also at the last line a wrapping text's place holds.
    bool elidesWrapped = false;
};

// The hint is a number defined by LayoutCheck, hence the cast; only an answer of exactly 1 counts
// as eliding.
bool styleElides(const QWidget *widget)
{
    return widget->style()->styleHint(
               QStyle::StyleHint(LayoutCheck::ElidesItemTextHint), nullptr, widget)
        == 1;
}

std::optional<TextPlace> labelText(const QLabel *label)
{
    if (label->text().isEmpty() || !label->pixmap().isNull() || label->movie())
        return std::nullopt;
    TextPlace place;
    place.text = label->text();
    // AutoText is settled by the same guess QLabel makes, so the text is measured in the form it
    // is drawn in.
    place.rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(place.text));
    place.wraps = label->wordWrap();
    place.alignment = label->alignment();
    const int m = label->margin();
    place.area = label->contentsRect().adjusted(m, m, -m, -m);
    // As QLabel paints: a framed label indents its text by half an "x".
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    // An indent not set is negative. In a framed label whose "x" is 8 px wide it becomes 4 px,
    // taken off the side the text is aligned to; a horizontally centred text loses nothing.
    if (indent > 0) {
        if (place.alignment & Qt::AlignLeft)
            place.area.setLeft(place.area.left() + indent);
        if (place.alignment & Qt::AlignRight)
            place.area.setRight(place.area.right() - indent);
    }
    // Only a label with a buddy treats "&" as a mnemonic mark; without one the character is drawn
    // and has to be measured.
    if (label->buddy())
        place.text.remove(QLatin1Char('&'));
    // A selectable text is drawn by a text control, which never elides.
    const bool selectable = label->textInteractionFlags()
        & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    place.elides = !place.rich && !selectable && styleElides(label);
    place.elidesWrapped = place.elides;
    return place;
}

QStyleOptionButton buttonOption(const QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    return option;
}

// A button's text as its style draws it, in `area`.
TextPlace buttonPlace(const QAbstractButton *button, const QRect &area, Qt::Alignment alignment)
{
    TextPlace place;
    // The mnemonic mark is not drawn as a character: "&Save" is measured as "Save".
    place.text = QString(button->text()).remove(QLatin1Char('&'));
    place.alignment = alignment;
    place.area = area;
    place.elides = styleElides(button);
    return place;
}

std::optional<TextPlace> pushButtonText(const QPushButton *button)
{
    QStyleOptionButton option = buttonOption(button);
    // The features go in before the style is asked, since it may size the contents rectangle by
    // them.
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button->menu())
        option.features |= QStyleOptionButton::HasMenu;
    TextPlace place = buttonPlace(button,
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button),
        Qt::AlignCenter);
    // The icon sits before the text, four pixels apart.
    if (!option.icon.isNull())
        place.area.setLeft(place.area.left() + option.iconSize.width() + 4);
    // With contents 100 px wide, a 16 px icon and a 12 px indicator, 100 - 20 - 12 = 68 px remain
    // for the text.
    if (button->menu())
        place.area.setRight(place.area.right()
            - button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button));
    return place;
}

std::optional<TextPlace> toolButtonText(const QToolButton *button)
{
    // The follow-style value names no layout itself, so it is resolved first; the tests below need
    // the actual one.
    Qt::ToolButtonStyle style = button->toolButtonStyle();
    if (style == Qt::ToolButtonFollowStyle)
        style = Qt::ToolButtonStyle(
            button->style()->styleHint(QStyle::SH_ToolButtonStyle, nullptr, button));
    // A button set to icon only still draws its text when it has no icon, so that case goes on to
    // be measured.
    if (style == Qt::ToolButtonIconOnly && !button->icon().isNull())
        return std::nullopt;
    // Half the style's button margin comes off each side: a margin of 6 leaves a 40 px wide button
    // 34 px.
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) / 2;
    TextPlace place = buttonPlace(
        button, button->rect().adjusted(margin, margin, -margin, -margin), Qt::AlignCenter);
    if (!button->icon().isNull() && style == Qt::ToolButtonTextBesideIcon)
        place.area.setLeft(place.area.left() + button->iconSize().width() + 4);
    if (!button->icon().isNull() && style == Qt::ToolButtonTextUnderIcon)
        place.area.setTop(place.area.top() + button->iconSize().height() + 4);
    return place;
}

std::optional<TextPlace> toggleText(const QAbstractButton *button)
{
    const QStyleOptionButton option = buttonOption(button);
    const bool check = qobject_cast<const QCheckBox *>(button);
    // A style that gives the text no room draws none (a bare radio circle).
    const QStyle::ContentsType type = check ? QStyle::CT_CheckBox : QStyle::CT_RadioButton;
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    // The style sizes the button once with the text and once without. Widths of 84 and 20 px mean
    // that the text is drawn; 20 and 20 mean it is not, and there is nothing to check.
    if (button->style()->sizeFromContents(type, &option, text, button).width()
        == button->style()->sizeFromContents(type, &option, QSize(), button).width())
        return std::nullopt;
    TextPlace place = buttonPlace(button,
        button->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, button),
        Qt::AlignLeft | Qt::AlignVCenter);
    if (!option.icon.isNull())
        place.area.setLeft(place.area.left() + option.iconSize.width() + 4);
    return place;
}

// Finds the text of labels, push buttons, tool buttons, check boxes and radio buttons. Any other
// widget gives nothing, and checkText() then skips its font size as well.
std::optional<TextPlace> textOf(const QWidget *widget)
{
    std::optional<TextPlace> place;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        place = labelText(label);
    else if (const auto *button = qobject_cast<const QPushButton *>(widget))
        place = pushButtonText(button);
    else if (const auto *tool = qobject_cast<const QToolButton *>(widget))
        place = toolButtonText(tool);
    else if (qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QRadioButton *>(widget))
        place = toggleText(static_cast<const QAbstractButton *>(widget));
    if (!place || place->text.trimmed().isEmpty())
        return std::nullopt;
    // Sets elides but not elidesWrapped, so the mark alone does not excuse a text that wraps.
    if (widget->property(ElidesProperty).toBool())
        place->elides = true;
    return place;
}

// Why a text does not fit, worded for the report. misfit() gives the first reason it finds, width
// before height.
struct Misfit
{
    QString detail;
    // Too wide on one line, where an ellipsis can end it.
    bool elidable = false;
};

// Nothing when the text fits.
std::optional<Misfit> misfit(const TextPlace &place, const QFont &font)
{
    const QRect &area = place.area;
    // Rich text is laid out in a scratch document. Its own margin is set to 0 because the area
    // already excludes the label's margin; left in, it would be counted twice.
    if (place.rich) {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setHtml(place.text);
        // Without wrapping no text width is set, so lines break only where the text itself breaks
        // them and idealWidth() is that of the longest.
        if (place.wraps)
            document.setTextWidth(area.width());
        const QSizeF need(document.idealWidth(), document.size().height());
        // The half pixel forgives fractions of the layout: in 100 px a width of 100.4 fits, while
        // 100.6 is reported as needing 101.
        if (need.width() > area.width() + 0.5)
            return Misfit { QStringLiteral("needs %1 px wide, has %2")
                                .arg(qCeil(need.width()))
                                .arg(area.width()) };
        if (need.height() > area.height() + HeightSlack + 0.5)
            return Misfit { QStringLiteral("needs %1 px high, has %2")
                                .arg(qCeil(need.height()))
                                .arg(area.height()) };
        return std::nullopt;
    }
    const QFontMetrics metrics(font);
    if (place.wraps) {
        // The measuring rectangle is practically endless in height, so only the width forces line
        // breaks. A word that cannot be broken makes the result wider than the area: a 130 px word
        // in 100 px is caught by the width test, before any height is compared.
        const QRect need = metrics.boundingRect(QRect(0, 0, area.width(), 1 << 20),
            int(place.alignment) | Qt::TextWordWrap, place.text);
        if (need.width() > area.width())
            return Misfit { QStringLiteral("a word needs %1 px wide, has %2")
                                .arg(need.width())
                                .arg(area.width()) };
        if (need.height() > area.height() + HeightSlack)
            return Misfit { QStringLiteral("wrapped, needs %1 px high, has %2")
                                .arg(need.height())
                                .arg(area.height()) };
        return std::nullopt;
    }
    // Each line is measured by itself and the widest decides: lines of 40, 120 and 80 px in an
    // area of 100 need 120. This is the only misfit marked elidable.
    const QStringList lines = place.text.split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString &line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    if (widest > area.width())
        return Misfit { QStringLiteral("needs %1 px wide, has %2").arg(widest).arg(area.width()),
            true };
    // One line is cut only where its ink is; more lines need their spacing.
    const int high = lines.size() == 1
        ? metrics.tightBoundingRect(place.text).height()
        : metrics.boundingRect(QRect(0, 0, area.width(), 1 << 20), int(place.alignment), place.text)
              .height();
    // In an area 14 px high, 15 px still passes and 16 px is reported.
    if (high > area.height() + HeightSlack)
        return Misfit { QStringLiteral("needs %1 px high, has %2").arg(high).arg(area.height()) };
    return std::nullopt;
}

// One run over one tree. Problems are collected in the order of the walk, so those of a level come
// before those of the levels below it.
class Checker
{
public:
    Checker(const QWidget *root, const LayoutCheck::Options &options)
        : m_root(root)
        , m_options(options)
    {
    }

    // Checks the shown children of one parent one by one, then in pairs, then goes down into each.
    // Hidden children are not in the list, so nothing below them is visited either. Only siblings
    // are compared for overlap, never widgets of different parents.
    void walk(const QWidget *parent)
    {
        const QList<const QWidget *> shown = shownChildren(parent);
        for (const QWidget *child : shown) {
            checkPlace(parent, child);
            checkText(child);
            checkTarget(child);
            checkScroll(child);
        }
        // Starting j after i meets each pair once, with the lower widget first: three children
        // give 0-1, 0-2 and 1-2.
        for (qsizetype i = 0; i < shown.size(); ++i) {
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                checkOverlap(shown[i], shown[j]);
        }
        for (const QWidget *child : shown)
            walk(child);
    }

    QList<LayoutCheck::Problem> problems;

private:
    // mapTo() requires the root to be an ancestor of the widget, which holds for whatever walk()
    // reaches.
    QRect inRoot(const QWidget *widget) const
    {
        return QRect(widget->mapTo(m_root, QPoint(0, 0)), widget->size());
    }

    // True when the widget or an ancestor below the root is the viewport of a scroll area.
    bool isScrolled(const QWidget *widget) const
    {
        for (const QWidget *w = widget; w && w != m_root; w = w->parentWidget()) {
            if (scrollsChildren(w))
                return true;
        }
        return false;
    }

    // Fills in what the kinds have in common. The text is looked up for geometry problems too, so
    // that a widget without an object name can be recognised in the report.
    LayoutCheck::Problem problem(LayoutCheck::Kind kind, const QWidget *widget) const
    {
        LayoutCheck::Problem p;
        p.kind = kind;
        p.place = placeOf(widget, m_root);
        p.widget = chainOf(widget, m_root);
        p.rect = inRoot(widget);
        if (const std::optional<TextPlace> place = textOf(widget))
            p.text = place->text;
        return p;
    }

    void checkPlace(const QWidget *parent, const QWidget *child)
    {
        // A child inside its parent passes even if both lie past the stage, so a parent that
        // sticks out is reported once and not again for its whole content.
        if (scrollsChildren(parent) || parent->rect().contains(child->geometry())
            || child->property(SlidesProperty).toBool())
            return;
        const QRect rect = inRoot(child);
        // What a scroll area holds may lie past the stage; there only its
        // parent's edge counts.
        const bool beyond = !m_root->rect().contains(rect) && !isScrolled(parent);
        // On a stage of 480x800, a 20 px wide child at x 470 is beyond the stage. One that leaves
        // its parent but stays within the 480x800 is only outside its parent. A child past both
        // edges gets the first kind alone, and the detail then names the stage's rectangle.
        LayoutCheck::Problem p = problem(
            beyond ? LayoutCheck::Kind::BeyondStage : LayoutCheck::Kind::OutsideParent, child);
        const QRect outer
            = beyond ? m_root->rect() : QRect(parent->mapTo(m_root, QPoint(0, 0)), parent->size());
        p.detail = QStringLiteral("at %1,%2 %3x%4 in %5,%6 %7x%8")
                       .arg(rect.x())
                       .arg(rect.y())
                       .arg(rect.width())
                       .arg(rect.height())
                       .arg(outer.x())
                       .arg(outer.y())
                       .arg(outer.width())
                       .arg(outer.height());
        problems.append(p);
    }

    void checkOverlap(const QWidget *a, const QWidget *b)
    {
        // Siblings share a coordinate system, so their geometries compare directly. Widgets that
        // merely touch have an empty intersection: 100 px from x 0 and a neighbour from x 100
        // pass, while a neighbour from x 90 overlaps by 10.
        const QRect common = a->geometry().intersected(b->geometry());
        if (common.isEmpty() || LayoutCheck::isOverlay(a) || LayoutCheck::isOverlay(b))
            return;
        // Reported on b, the upper of the two, with a as the other, so the line reads "b over a".
        LayoutCheck::Problem p = problem(LayoutCheck::Kind::Overlap, b);
        p.other = chainOf(a, m_root);
        p.detail = QStringLiteral("by %1x%2 px").arg(common.width()).arg(common.height());
        problems.append(p);
    }

    void checkText(const QWidget *widget)
    {
        const std::optional<TextPlace> place = textOf(widget);
        if (!place)
            return;
        // The new variable already hides the function of the same name in its own initialiser, so
        // the call needs the leading colons.
        if (const std::optional<Misfit> misfit = ::misfit(*place, widget->font())) {
            // A wrapping text elided at its last line needs room for one.
            const bool lineFits
                = QFontMetrics(widget->font()).height() <= place->area.height() + HeightSlack;
            // An ellipsis helps an unwrapped text only against lack of width; one that is too high
            // is cut, whatever the style does.
            const bool elided = place->wraps ? place->elidesWrapped && lineFits
                                             : place->elides && misfit->elidable;
            LayoutCheck::Problem p = problem(
                elided ? LayoutCheck::Kind::ElidedText : LayoutCheck::Kind::CutText, widget);
            p.detail = misfit->detail;
            problems.append(p);
        }
        // QFontInfo gives the pixel size in use also for a font set in points, for which
        // QFont::pixelSize() returns -1. A limit of 0 turns this check off.
        const int pixels = QFontInfo(widget->font()).pixelSize();
        if (m_options.smallestFontPixels > 0 && pixels < m_options.smallestFontPixels) {
            LayoutCheck::Problem p = problem(LayoutCheck::Kind::SmallFont, widget);
            p.detail = QStringLiteral("%1 px font").arg(pixels);
            problems.append(p);
        }
    }

    void checkTarget(const QWidget *widget)
    {
        // Both sides must reach the limit: with 48, a button of 60x40 is reported and one of 48x48
        // passes. Disabled buttons are not held to it, and a limit of 0 turns the check off.
        const int least = m_options.smallestTargetPixels;
        const auto *button = qobject_cast<const QAbstractButton *>(widget);
        if (least <= 0 || !button || !button->isEnabled()
            || (widget->width() >= least && widget->height() >= least))
            return;
        // Qt's own scroll arrows are not ours to size.
        for (const QWidget *w = widget->parentWidget(); w && w != m_root; w = w->parentWidget())
            if (qobject_cast<const QScrollBar *>(w) || qobject_cast<const QTabBar *>(w))
                return;
        LayoutCheck::Problem p = problem(LayoutCheck::Kind::SmallTarget, widget);
        p.detail = QStringLiteral("%1x%2 px, at least %3 wanted")
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(least);
        problems.append(p);
    }

    void checkScroll(const QWidget *widget)
    {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(widget);
        if (!area)
            return;
        for (const Qt::Orientation along : { Qt::Horizontal, Qt::Vertical }) {
            const bool horizontal = along == Qt::Horizontal;
            const QScrollBar *bar
                = horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
            // The distance the bar can travel; it is 0 when the content fits that way.
            const int range = bar->maximum() - bar->minimum();
            if (range <= 0)
                continue;
            const char *longer = horizontal ? "wider" : "taller";
            const int excess = horizontal ? range : pixelsPast(area, range);
            // The slight case is tested first, so one direction yields at most one problem. A
            // short overflow where the bar is turned off counts as slight; a longer one goes on to
            // the test for a column with no bar that way.
            if (excess <= LayoutCheck::SlightScrollPixels && !scrollsItsData(area, along)) {
                LayoutCheck::Problem p = problem(LayoutCheck::Kind::SlightScroll, widget);
                p.detail = QStringLiteral("content %1 px %2 than its view").arg(excess).arg(longer);
                problems.append(p);
            } else if (isColumnTooBroad(area, along)) {
                LayoutCheck::Problem p = problem(LayoutCheck::Kind::HiddenOverflow, widget);
                p.detail = QStringLiteral("content %1 px %2 than its view, with no scroll bar")
                               .arg(range)
                               .arg(longer);
                problems.append(p);
            }
        }
    }

    // Not owned; the root has to outlive the checker.
    const QWidget *m_root;
    LayoutCheck::Options m_options;
};

} // namespace

QList<LayoutCheck::Problem> LayoutCheck::check(const QWidget *root, const Options &options)
{
    // No root gives an empty list. The root itself is not checked, only what lies below it.
    if (!root)
        return {};
    Checker checker(root, options);
    checker.walk(root);
    return checker.problems;
}

QString LayoutCheck::kindName(Kind kind)
{
    switch (kind) {
    case Kind::BeyondStage:
        return QStringLiteral("beyond-stage");
    case Kind::OutsideParent:
        return QStringLiteral("outside-parent");
    case Kind::Overlap:
        return QStringLiteral("overlap");
    case Kind::CutText:
        return QStringLiteral("cut-text");
    case Kind::ElidedText:
        return QStringLiteral("elided-text");
    case Kind::SmallFont:
        return QStringLiteral("small-font");
    case Kind::SmallTarget:
        return QStringLiteral("small-target");
    case Kind::HiddenOverflow:
        return QStringLiteral("hidden-overflow");
    case Kind::SlightScroll:
        return QStringLiteral("slight-scroll");
    }
    // Reached only by a value outside the enumeration; a new kind needs its own case above, or its
    // report lines start without a name.
    return {};
}

QString LayoutCheck::Problem::toString() const
{
    // A full line looks like: cut-text [home] title (QLabel) "Hello": needs 120 px wide, has 100.
    // The parts for the other widget, the text and the detail are left out when empty, and line
    // breaks in the text are written as \n to keep each problem on one line.
    QString line = kindName(kind) + QStringLiteral(" [") + place + QStringLiteral("] ") + widget;
    if (!other.isEmpty())
        line += QStringLiteral(" over ") + other;
    if (!text.isEmpty())
        line += QStringLiteral(" \"")
            + QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n")) + QLatin1Char('"');
    if (!detail.isEmpty())
        line += QStringLiteral(": ") + detail;
    return line;
}

// Passing false takes the mark off again, but a pop-up or toast stays an overlay by its class.
void LayoutCheck::markOverlay(QWidget *widget, bool on)
{
    widget->setProperty(OverlayProperty, on);
}

// Excuses a widget from the overlap check only; its place, text and size are checked like any
// other's.
bool LayoutCheck::isOverlay(const QWidget *widget)
{
    return widget->property(OverlayProperty).toBool() || isPopup(widget)
        || qobject_cast<const ToastView *>(widget);
}

// For a widget that shortens its own line: text too wide is then reported as elided instead of
// cut.
void LayoutCheck::markElides(QWidget *widget)
{
    widget->setProperty(ElidesProperty, true);
}

// For a widget that may lie outside its parent, such as one moved in from the side. The mark
// covers this widget alone; its children are still held to its rectangle.
void LayoutCheck::markSlides(QWidget *widget)
{
    widget->setProperty(SlidesProperty, true);
}
