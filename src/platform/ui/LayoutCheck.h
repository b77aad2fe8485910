#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// What is wrong with the layout of one widget tree as it stands, read from
// the widgets' geometry and texts, not from pixels. The screenshot tour runs
// it over every picture; a widget test can run it over the tree it built.
//
// The rules, for every widget shown:
// - it stays inside the root (the stage), and inside its parent, since Qt
//   cuts a child at its parent's edge; only the widget a scroll area scrolls
//   (the viewport's child) may be larger than the viewport, and what it
//   holds may lie past the stage, and a widget marked with markSlides()
//   (a strip that slides out of sight as a list scrolls) may lie partly
//   past its parent's edge;
// - it overlaps none of its shown siblings, unless one of the two is a layer
//   over (or under) the others on purpose: a pop-up, its dimming cover, a
//   toast, or a widget marked with markOverlay() (a first-use layer, a badge
//   on its picture, a drop-down menu, a backdrop);
// - the text of a label or a button fits its place: a line too long ends in
//   "…" (by its own text, or because the widget or its style elides it,
//   markElides()), and a wrapping label shows all its lines, unless its
//   style ends the last line its place holds in "…";
// - a column that scrolls by its bar is no wider than its view when its
//   sideways bar is off (or no taller, for a row): what lies past the view
//   can be reached by no bar;
// - where no bar scrolls and no list scrolls its rows, content is not a few
//   pixels longer than its view: a scroll range of 1 to SlightScrollPixels
//   pixels there is a size counted a little short, not something to scroll
//   to (a plain text edit's range, counted in lines, is measured in pixels).
// With a smallest font size given, smaller texts are warnings; with a
// smallest touch target, so are buttons narrower or lower than it.
class LayoutCheck
{
public:
    enum class Kind {
        BeyondStage, // partly outside the root
        OutsideParent, // partly outside its parent, inside the root
        Overlap, // over a sibling
        CutText, // a text that does not fit and is cut
        ElidedText, // warning: a text that does not fit, shown elided
        SmallFont, // warning: a text below the smallest font size
        SmallTarget, // warning: a button below the smallest touch target
        HiddenOverflow, // a column wider than its view, its sideways bar off
        SlightScroll, // content a few pixels longer than its view
    };

    struct Problem
    {
        Kind kind;
        // The nearest screen or pop-up, by name ("" when none).
        QString place;
        // "name (Class) < parent (Class) < ...", up to below the root.
        QString widget;
        // The sibling it overlaps, described as widget is.
        QString other;
        QString text;
        // In root coordinates.
        QRect rect;
        QString detail;

        bool isWarning() const
        {
            return kind == Kind::ElidedText || kind == Kind::SmallFont
                || kind == Kind::SmallTarget;
        }
        // One line: kind, place, widget, text and detail.
        QString toString() const;
    };

    struct Options
    {
        // Texts drawn smaller than this many pixels are warned about; 0
        // checks no size.
        int smallestFontPixels = 0;
        // Enabled buttons narrower or lower than this are warned about; 0
        // checks none.
        int smallestTargetPixels = 0;
    };

    static QList<Problem> check(const QWidget *root, const Options &options);
    static QList<Problem> check(const QWidget *root) { return check(root, Options()); }

    static QString kindName(Kind kind);

    // The widget is a layer over (or under) its siblings on purpose (or, with
    // false, no longer is).
    static void markOverlay(QWidget *widget, bool on = true);
    static bool isOverlay(const QWidget *widget);
    // The widget paints its own text elided where it does not fit.
    static void markElides(QWidget *widget);
    // The widget slides out of its parent on purpose, cut at its edge.
    static void markSlides(QWidget *widget);
    // A style that elides item texts (a label's, a button's), a wrapping
    // one at the last line its place holds, answers this style hint with 1.
    static constexpr int ElidesItemTextHint = 0xf0000000 + 0x4c43;
    // The most a scroll range may be and still be taken for a slight scroll.
    static constexpr int SlightScrollPixels = 3;
};
