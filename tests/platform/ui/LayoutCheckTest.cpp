/*
 * Builds small widget trees with known geometry and compares what LayoutCheck reports with the
 * problems that geometry must cause. Most tests place children in the fixture's root, run the
 * check over it and compare the kinds found; others read the names, sizes and wording of a single
 * problem. Two tables run the same fixture over texts that are cut or elided and over scroll areas
 * whose content outgrows the view. Text widths are measured at run time, as fonts differ between
 * machines.
 */
#include "ui/LayoutCheck.h"

#include "ui/Popup.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Kind = LayoutCheck::Kind;

const QString Text = QStringLiteral("Remind me tomorrow");

// A root of 300 by 400 with hand-placed children, shown, as the check reads
// only what is on show.
class LayoutCheckTest : public testing::Test
{
public:
    // The root is shown before it has children, and Qt keeps a child added to a visible parent
    // hidden until it is shown itself.
    void SetUp() override
    {
        root.setObjectName(QStringLiteral("root"));
        root.resize(300, 400);
        root.show();
    }

    // The parent owns the widget, so whatever hangs below the root goes with it at the end of the
    // test. The explicit show() is needed, as a hidden widget is left out of the check. The name
    // is what a problem's description starts with.
    template <class W = QWidget> W *place(QWidget *parent, const QRect &rect, const char *name)
    {
        auto *w = new W(parent);
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(rect);
        w->show();
        return w;
    }

    // The label starts at its parent's top left corner; a test with several labels moves them
    // apart, or they would count as overlapping. No layout manages it, so the given size stays
    // even when the text needs more.
    QLabel *label(QWidget *parent, const QString &text, int width, int height, const char *name)
    {
        auto *l = place<QLabel>(parent, QRect(0, 0, width, height), name);
        QFont font = l->font();
        font.setPixelSize(16);
        l->setFont(font);
        l->setText(text);
        return l;
    }

    // Has to use the same pixel size as label(), or the tests that give a label exactly this
    // width, or 8 px less, would no longer sit on either side of the limit.
    int textWidth(const QString &text) const
    {
        QFont font = root.font();
        font.setPixelSize(16);
        return QFontMetrics(font).horizontalAdvance(text);
    }

    // Keeps the order and any repeats, so comparing with a list of one kind also fails when the
    // same problem is reported twice.
    QList<Kind> kinds(const LayoutCheck::Options &options = {}) const
    {
        QList<Kind> found;
        for (const LayoutCheck::Problem &p : LayoutCheck::check(&root, options))
            found << p.kind;
        return found;
    }

    QWidget root;
};

TEST_F(LayoutCheckTest, ATidyTreeHasNoProblems)
{
    QWidget *column = place(&root, QRect(0, 0, 300, 400), "column");
    label(column, Text, textWidth(Text) + 4, 30, "title")->move(10, 10);
    place<QPushButton>(column, QRect(10, 50, 200, 40), "save")->setText(QStringLiteral("Save"));
    EXPECT_EQ(kinds(), QList<Kind>());
}

TEST_F(LayoutCheckTest, AWidgetPastTheRootIsBeyondTheStage)
{
    // 200 + 150 = 350, 50 px past the root's width of 300.
    place(&root, QRect(200, 10, 150, 40), "wide");
    const QList<LayoutCheck::Problem> problems = LayoutCheck::check(&root);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].kind, Kind::BeyondStage);
    EXPECT_EQ(problems[0].widget, QStringLiteral("wide (QWidget)"));
    EXPECT_EQ(problems[0].rect, QRect(200, 10, 150, 40));
}

TEST_F(LayoutCheckTest, AChildPastItsParentIsOutsideIt)
{
    QWidget *box = place(&root, QRect(10, 10, 100, 100), "box");
    // 50 + 80 = 130 passes the box's width of 100, but in the root that is 140 of 300, so the
    // parent's edge is the only one crossed.
    place(box, QRect(50, 50, 80, 20), "spill");
    const QList<LayoutCheck::Problem> problems = LayoutCheck::check(&root);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].kind, Kind::OutsideParent);
    // The path leads from the widget outwards and stops short of the root.
    EXPECT_EQ(problems[0].widget, QStringLiteral("spill (QWidget) < box (QWidget)"));
    // Only the widget that leaves its parent, not what sits inside it.
    place(box->findChild<QWidget *>(QStringLiteral("spill")), QRect(0, 0, 80, 20), "inside");
    EXPECT_EQ(kinds(), QList<Kind> { Kind::OutsideParent });
}

// A strip that slides up out of its holder as a list scrolls is cut at the
// holder's edge on purpose.
TEST_F(LayoutCheckTest, AWidgetMarkedAsSlidingMayLeaveItsParent)
{
    QWidget *holder = place(&root, QRect(0, 30, 200, 25), "holder");
    // From -15 to 25 in a holder 25 high: it sticks out 15 px at the top and ends level with the
    // bottom. In the root it starts at 15, so it stays on the stage.
    QWidget *strip = place(holder, QRect(0, -15, 200, 40), "strip");
    // Checked before the mark too, which shows that the mark, not the geometry, is what clears the
    // problem.
    EXPECT_EQ(kinds(), QList<Kind> { Kind::OutsideParent });
    LayoutCheck::markSlides(strip);
    EXPECT_TRUE(kinds().isEmpty());
}

TEST_F(LayoutCheckTest, AChildPastItsParentAndTheRootIsBeyondTheStage)
{
    QWidget *box = place(&root, QRect(250, 10, 50, 50), "box");
    // Ends at 80 in a box 50 wide, and at 330 in a root 300 wide. Both edges are crossed, yet one
    // problem is expected, the one about the stage.
    place(box, QRect(20, 0, 60, 20), "spill");
    EXPECT_EQ(kinds(), QList<Kind> { Kind::BeyondStage });
}

TEST_F(LayoutCheckTest, AScrollAreaMayScrollALargerWidgetButNotSpillItsChildren)
{
    auto *scroll = place<QScrollArea>(&root, QRect(0, 0, 300, 200), "scroll");
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    content->resize(280, 1000);
    scroll->setWidget(content);
    // Ends at 1000, exactly the content's height: far below the view of 200, but reachable by
    // scrolling.
    place(content, QRect(0, 900, 280, 100), "lastRow");
    EXPECT_EQ(kinds(), QList<Kind>());

    // Ends at 300 in content 280 wide. It is far above lastRow, so no overlap joins the result.
    place(content, QRect(200, 0, 100, 40), "tooWide");
    EXPECT_EQ(kinds(), QList<Kind> { Kind::OutsideParent });
}

TEST_F(LayoutCheckTest, ScrolledContentPastTheStageSpillsOnlyItsParent)
{
    auto *scroll = place<QScrollArea>(&root, QRect(0, 0, 300, 200), "scroll");
    auto *content = new QWidget;
    content->resize(1000, 180);
    scroll->setWidget(content);
    // Ends at 350, past the root's 300 but well inside the content's 1000, so the row itself is no
    // problem. Its child ends at 150 in a row 100 wide, which no scrolling of the area mends.
    QWidget *row = place(content, QRect(250, 0, 100, 40), "row");
    place(row, QRect(50, 0, 100, 20), "spill");
    EXPECT_EQ(kinds(), QList<Kind> { Kind::OutsideParent });
}

TEST_F(LayoutCheckTest, OverlappingSiblingsAreAFault)
{
    place(&root, QRect(0, 0, 200, 50), "first");
    place(&root, QRect(0, 40, 200, 50), "second");
    const QList<LayoutCheck::Problem> problems = LayoutCheck::check(&root);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].kind, Kind::Overlap);
    // Of the two, the sibling added later, which Qt stacks on top, is the one reported, and the
    // one beneath it is the other. They share the rows from 40 to 50 over the full 200 px.
    EXPECT_EQ(problems[0].widget, QStringLiteral("second (QWidget)"));
    EXPECT_EQ(problems[0].other, QStringLiteral("first (QWidget)"));
    EXPECT_EQ(problems[0].detail, QStringLiteral("by 200x10 px"));
}

TEST_F(LayoutCheckTest, IntendedCoversAreNoOverlap)
{
    QWidget *icon = place(&root, QRect(10, 10, 48, 48), "icon");
    // Covers the icon by 18 by 14 px, and the widget placed beside it by 2 px, so without the mark
    // this would be a fault.
    QWidget *badge = place(&root, QRect(40, 4, 20, 20), "badge");
    LayoutCheck::markOverlay(badge);
    // Touching edges, a hidden sibling and a child inside its parent.
    place(&root, QRect(58, 10, 40, 48), "beside");
    place(&root, QRect(10, 10, 48, 48), "hidden")->hide();
    place(icon, QRect(4, 4, 40, 40), "picture");
    EXPECT_EQ(kinds(), QList<Kind>());
}

TEST_F(LayoutCheckTest, APopupAndAToastLieOverTheirScreen)
{
    Stage stage(DeviceProfile { "test-phone", QSize(480, 800), 240 });
    stage.show();
    stage.screens()->pushScreen([] {
        auto *screen = new Screen(QStringLiteral("Homescreen"));
        (new QLabel(QStringLiteral("Notes"), screen))->setGeometry(0, 0, 480, 60);
        return screen;
    });
    auto *popup = new Popup(QStringLiteral("Sure"));
    popup->setFixedSize(300, 200);
    popup->open(stage.screens()->activeScreen());
    stage.showToast(QStringLiteral("Saved"));
    QCoreApplication::processEvents();
    // A popup that failed to open would leave nothing over the screen, and the check below would
    // pass without testing anything.
    ASSERT_TRUE(popup->isVisible());
    // The message is built only when the expectation fails, so first() is not called on an empty
    // list.
    EXPECT_TRUE(LayoutCheck::check(&stage).isEmpty())
        << LayoutCheck::check(&stage).first().toString().toStdString();
}

TEST_F(LayoutCheckTest, AProblemNamesItsScreen)
{
    auto *screen = new Screen(QStringLiteral("NoteView"), &root);
    screen->setGeometry(0, 0, 300, 400);
    screen->show();
    QWidget *header = place(screen, QRect(0, 0, 300, 60), "header");
    label(header, Text, 40, 30, "title");
    const QList<LayoutCheck::Problem> problems = LayoutCheck::check(&root);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].place, QStringLiteral("NoteView"));
    EXPECT_EQ(problems[0].widget,
        QStringLiteral("title (QLabel) < header (QWidget) < NoteView (Screen)"));
    EXPECT_EQ(problems[0].text, Text);
    // The needed width comes from the font in use, while the 40 px are the label's own width.
    EXPECT_EQ(problems[0].toString(),
        QStringLiteral("cut-text [NoteView] title (QLabel) < header (QWidget) < NoteView "
                       "(Screen) \"Remind me tomorrow\": needs %1 px wide, has 40")
            .arg(textWidth(Text)));
}

// The parameters are made before any fixture exists, so a case carries a function that builds its
// widget once the root is there. These functions are not members of the fixture, so the helpers
// they call must stay public.
struct TextCase
{
    const char *name;
    // Builds the text's widget in the root.
    std::function<void(LayoutCheckTest &)> build;
    QList<Kind> found;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// TextCase. Without it a case would be printed as raw bytes.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class LayoutCheckText : public LayoutCheckTest, public testing::WithParamInterface<TextCase>
{
};

TEST_P(LayoutCheckText, FindsCutTexts)
{
    GetParam().build(*this);
    EXPECT_EQ(kinds(), GetParam().found);
}

const QString Elided = QStringLiteral("Remind me…");

INSTANTIATE_TEST_SUITE_P(Texts, LayoutCheckText,
    testing::Values(
        TextCase { "LineThatFits",
            [](LayoutCheckTest &t) { t.label(&t.root, Text, t.textWidth(Text), 30, "l"); }, {} },
        TextCase { "LineCut",
            [](LayoutCheckTest &t) { t.label(&t.root, Text, t.textWidth(Text) - 8, 30, "l"); },
            { Kind::CutText } },
        TextCase { "LineTooLow",
            [](LayoutCheckTest &t) { t.label(&t.root, Text, t.textWidth(Text), 6, "l"); },
            { Kind::CutText } },
        // The code shortened the text itself, and what it shows fits.
        TextCase { "LineElidedByItsText",
            [](LayoutCheckTest &t) { t.label(&t.root, Elided, t.textWidth(Elided), 30, "l"); },
            {} },
        TextCase { "LineElidedByItsWidget",
            [](LayoutCheckTest &t) {
                // Half the width would be a cut text for an unmarked label; the mark turns it into
                // the milder kind.
                LayoutCheck::markElides(t.label(&t.root, Text, t.textWidth(Text) / 2, 30, "l"));
            },
            { Kind::ElidedText } },
        TextCase { "WrappedInFull",
            [](LayoutCheckTest &t) {
                // Two thirds of the width is too little for one line, and 80 px leave room for the
                // lines it wraps to.
                t.label(&t.root, Text, t.textWidth(Text) * 2 / 3, 80, "l")->setWordWrap(true);
            },
            {} },
        TextCase { "WrappedTooLow",
            [](LayoutCheckTest &t) {
                // 22 px hold one line of a 16 px font but not the second that wrapping makes.
                QLabel *l = t.label(&t.root, Text, t.textWidth(Text) * 2 / 3, 22, "l");
                l->setWordWrap(true);
                // Wrapping is no ellipsis, whoever elides lines.
                LayoutCheck::markElides(l);
            },
            { Kind::CutText } },
        TextCase { "ButtonCut",
            [](LayoutCheckTest &t) {
                auto *b = t.place<QPushButton>(&t.root, QRect(0, 0, 40, 40), "b");
                b->setText(Text);
            },
            { Kind::CutText } },
        TextCase { "RichTextCut",
            [](LayoutCheckTest &t) {
                // The width must be measured from what the markup shows, not from the tags.
                // Without word wrap the line cannot break to fit.
                t.label(&t.root, "<b>" + Text + "</b>", t.textWidth(Text) / 2, 30, "l");
            },
            { Kind::CutText } }),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST_F(LayoutCheckTest, SmallFontsAreWarningsWhenASizeIsGiven)
{
    QLabel *small = label(&root, QStringLiteral("tiny"), 100, 30, "small");
    QFont font = small->font();
    font.setPixelSize(10);
    small->setFont(font);
    label(&root, QStringLiteral("fine"), 100, 30, "fine")->move(0, 40);
    // With default options no smallest size is set, so even the 10 px font passes.
    EXPECT_EQ(kinds(), QList<Kind>());

    LayoutCheck::Options options;
    options.smallestFontPixels = 12;
    const QList<LayoutCheck::Problem> problems = LayoutCheck::check(&root, options);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].kind, Kind::SmallFont);
    EXPECT_TRUE(problems[0].isWarning());
    EXPECT_EQ(problems[0].detail, QStringLiteral("10 px font"));
}

// Buttons below the smallest touch target are warnings; disabled ones, a
// scroll bar's own arrows and buttons large enough are not.
TEST_F(LayoutCheckTest, SmallTouchTargetsAreWarningsWhenASizeIsGiven)
{
    const auto button = [&](const char *name, const QRect &rect) {
        // No text, or the narrow buttons could be reported for cut text as well.
        auto *b = new QPushButton(QString(), &root);
        b->setObjectName(name);
        b->setGeometry(rect);
        b->show();
        return b;
    };
    // Too small in one direction is enough: this one is 30 high, the next 30 wide. The third
    // measures exactly 48 both ways and passes, so the limit itself is allowed.
    button("low", QRect(0, 0, 100, 30));
    button("narrow", QRect(0, 60, 30, 60));
    button("fine", QRect(0, 130, 48, 48));
    button("off", QRect(0, 190, 20, 20))->setEnabled(false);
    auto *bar = new QScrollBar(Qt::Vertical, &root);
    bar->setGeometry(200, 0, 12, 200);
    bar->show();
    EXPECT_EQ(kinds(), QList<Kind>()) << "no size given, none checked";

    LayoutCheck::Options options;
    options.smallestTargetPixels = 48;
    QStringList small;
    for (const LayoutCheck::Problem &p : LayoutCheck::check(&root, options)) {
        EXPECT_EQ(p.kind, Kind::SmallTarget);
        EXPECT_TRUE(p.isWarning());
        // Takes the object name from a description such as "low (QPushButton)", which works as
        // long as the names hold no space.
        small << p.widget.section(QLatin1Char(' '), 0, 0);
    }
    EXPECT_EQ(small, QStringList({ "low", "narrow" }));
}

struct ScrollCase
{
    const char *name;
    // The scroll area's bars, turned off or left to Qt.
    Qt::ScrollBarPolicy across, down;
    // The content's size in a view of 200 by 200 (the column fills it).
    QSize content;
    QList<Kind> found;
};

void PrintTo(const ScrollCase &c, std::ostream *os)
{
    *os << c.name;
}

class LayoutCheckScroll : public LayoutCheckTest, public testing::WithParamInterface<ScrollCase>
{
};

// A scroll area, its widget resized to the view (grown past it only by its
// least size), checked as it scrolls.
TEST_P(LayoutCheckScroll, FindsContentThatTheViewHides)
{
    const ScrollCase &c = GetParam();
    auto *scroll = place<QScrollArea>(&root, QRect(0, 0, 200, 200), "scroll");
    // Without a frame the view is exactly 200 by 200 while no bar shows. A frame would take pixels
    // from it and shift the cases that differ by a single pixel.
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(c.across);
    scroll->setVerticalScrollBarPolicy(c.down);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    // The area resizes its widget to the view but not below this size, so anything above 200
    // becomes length to scroll.
    content->setMinimumSize(c.content);
    scroll->setWidget(content);
    // Lets pending layout work finish, so the bars' ranges match the content when the check reads
    // them.
    QCoreApplication::processEvents();
    EXPECT_EQ(kinds(), c.found);
}

constexpr Qt::ScrollBarPolicy Off = Qt::ScrollBarAlwaysOff;
constexpr Qt::ScrollBarPolicy AsNeeded = Qt::ScrollBarAsNeeded;

// With both bars off, 1 and 3 px past the view are a slight scroll, while 4 px already count as a
// strip made to scroll.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutCheckScroll,
    testing::Values(
        // A column beside its bar: wider than the view, with no bar across.
        ScrollCase { "ColumnFits", Off, AsNeeded, { 100, 600 }, {} },
        ScrollCase { "ColumnTooBroad", Off, AsNeeded, { 230, 600 }, { Kind::HiddenOverflow } },
        // A strip showing no bar scrolls by touch, any length.
        ScrollCase { "StripScrollsByTouch", Off, Off, { 600, 200 }, {} },
        // A few pixels are a size counted short where no bar scrolls, and
        // the length of the rows where one does.
        ScrollCase { "RowAPixelLower", Off, Off, { 200, 201 }, { Kind::SlightScroll } },
        ScrollCase { "StripThreePixelsWider", Off, Off, { 203, 200 }, { Kind::SlightScroll } },
        ScrollCase { "StripFourPixelsWider", Off, Off, { 204, 200 }, {} },
        ScrollCase { "ColumnOfRowsTwoPixelsLonger", Off, AsNeeded, { 100, 202 }, {} }),
    [](const auto &info) { return std::string(info.param.name); });

// A plain text edit scrolls by lines: one line a little higher than its
// view is a slight scroll, measured in pixels; a long text is none.
TEST_F(LayoutCheckTest, ATextEditIsMeasuredInPixelsNotLines)
{
    auto *edit = place<QPlainTextEdit>(&root, QRect(0, 0, 280, 40), "edit");
    edit->setFrameShape(QFrame::NoFrame);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = edit->font();
    font.setPixelSize(16);
    edit->setFont(font);
    edit->setPlainText(QStringLiteral("Call the dentist"));
    const int line
        = edit->fontMetrics().lineSpacing() + 2 * int(edit->document()->documentMargin()) + 1;
    // One pixel less than the line needs with the document's margins, so the text misses fitting
    // by exactly that pixel.
    edit->resize(280, line - 1);
    QCoreApplication::processEvents();
    // The bar counts lines here, so its 1 happens to equal the pixel count expected below; the
    // long text tells the two apart.
    ASSERT_EQ(edit->verticalScrollBar()->maximum(), 1) << "a line to scroll to";
    const QList<LayoutCheck::Problem> problems = LayoutCheck::check(&root);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].kind, Kind::SlightScroll);
    EXPECT_EQ(problems[0].detail, QStringLiteral("content 1 px taller than its view"));

    edit->setPlainText(QStringList(12, Text).join(QLatin1Char('\n')));
    edit->resize(280, 3 * line);
    QCoreApplication::processEvents();
    // More than three whole lines stay hidden, far beyond the few pixels that make a slight
    // scroll.
    ASSERT_GT(edit->verticalScrollBar()->maximum(), 3);
    EXPECT_EQ(kinds(), QList<Kind>());
}

} // namespace
