/*
 * Drives the note title line with real focus, key, mouse and input-method events and checks its
 * effects in three places: the text and colour shown, the noteTitle of the item being edited, and
 * the messages on the TovraEvent bus. The fixture builds an editable "HIGH" title line on an
 * active stage and keeps the messages as short strings in sent. Tests enter the field with
 * focusAt, which places the pointer first, and leave it by focusing a second field. The
 * parameterised suites build on the same fixture; the last test brings its own stage and a styled
 * screen.
 */
#include "com/components/renderers/NoteTitleRenderer.h"

#include "com/components/controls/NativeTextField.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "support/DrawnColour.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QCursor>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The longest a focus change may take; the waits return as soon as it has happened.
constexpr int WaitMs = 2000;
constexpr int TitleTop = 100;
// Fills the 480 x 800 stage from y = 500 to its bottom edge. The scroll distances expected below
// are measured from that 500.
const QRect Keyboard(0, 500, 480, 300);

// A note screen stand-in holding the title line over a plain field that can
// take the focus away; what the title line says on the bus is kept as
// "action mode size".
class NoteTitleRendererTest : public testing::Test
{
protected:
    // The order matters. Density and editability are set before the title line is built, and the
    // bus listener comes last, so that what is said during the set-up doesn't land in sent.
    void SetUp() override
    {
        QLocale::setDefault(QLocale::English);
        AppModel &model = AppModel::getInstance();
        savedDensity = model.deviceRes;
        savedEditable = model.bNoteEditable;
        model.deviceRes = QStringLiteral("HIGH");
        model.bNoteEditable = true;

        stage.screens()->pushScreen([] { return new Screen("CreateNoteView"); });
        Screen *screen = stage.screens()->activeScreen();
        title = new NoteTitleRenderer(screen);
        title->move(0, TitleTop);
        // The fixed width decides where the title wraps; the height stays the one the title line
        // chose.
        title->resize(410, title->height());
        other = new QLineEdit(screen);
        other->setGeometry(0, 400, 480, 40);
        nav.noteTitle = QString();
        // The title line works on nav itself through this pointer, so tests read what was written
        // straight from nav.noteTitle.
        title->setItem(&nav);
        stage.show();
        QApplication::setActiveWindow(&stage);
        // A widget gets the keyboard focus only in an active window. If this fails here, the test
        // body isn't run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&stage));
        // Showing the window may have focused one of the fields; tests have to start outside the
        // title to see it being entered.
        stage.clearKeyboardFocus();

        // Drops the old bus with any listeners on it, so that only this fixture's listener
        // records.
        TovraEvent::destroyInstance();
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &owner, [this](const TovraAbstractEvent &e) {
                // Messages with another kind of data give null here and are passed over. An empty
                // Mode is written as "-", so an entry always has three parts, as in "KEYBOARD_DOWN
                // - 0".
                if (const auto *d = e.dataAs<OptionDataClass>())
                    sent.append(
                        QStringLiteral("%1 %2 %3")
                            .arg(d->Action, d->Mode.isEmpty() ? QStringLiteral("-") : d->Mode)
                            .arg(d->totalScrollSize));
            });
    }

    // The bus goes here, before the fixture's members do, because its listener captures this and
    // appends to sent.
    void TearDown() override
    {
        AppModel &model = AppModel::getInstance();
        model.deviceRes = savedDensity;
        model.bNoteEditable = savedEditable;
        TovraEvent::destroyInstance();
        QLocale::setDefault(QLocale::c());
    }

    // The pointer at stage height y, then the focus on the field, as a tap
    // there gives it.
    bool focusAt(int y)
    {
        // The title line takes the touch height from the pointer when the focus arrives, so the
        // pointer has to move first; the other way round it would see the old position.
        QCursor::setPos(stage.mapToGlobal(QPoint(40, y)));
        title->field()->setFocus(Qt::MouseFocusReason);
        return QTest::qWaitFor([this] { return title->field()->hasFocus(); }, WaitMs);
    }

    // Touches at y = 120, well above the keyboard's top, so that entering this way asks for no
    // scroll.
    bool focus() { return focusAt(TitleTop + 20); }

    bool leave()
    {
        other->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([this] { return !title->field()->hasFocus(); }, WaitMs);
    }

    // Sends the keys straight to the field whether or not it has the focus, so they also reach a
    // field that refused it.
    void type(const QString &text) { QTest::keyClicks(title->field(), text); }

    // The blank after the action keeps a longer action that starts with the same letters from
    // matching. The order of sending is kept.
    QStringList sentOf(const QString &action) const
    {
        QStringList out;
        for (const QString &s : sent) {
            if (s.startsWith(action + u' '))
                out.append(s);
        }
        return out;
    }

    QString selected() const { return title->field()->textCursor().selectedText(); }

    Stage stage { DeviceProfile { "test-phone", QSize(480, 800), 240 } };
    // Both fields are children of the screen, which deletes them.
    NoteTitleRenderer *title = nullptr;
    QLineEdit *other = nullptr;
    NoteNavigationDataClass nav;
    QObject owner;
    QStringList sent;
    QString savedDensity;
    bool savedEditable = false;
};

// The name becomes the last part of the test's name, so it must be unique within its suite and
// hold only letters, digits and underscores.
struct CapitalsCase
{
    const char *name;
    QString typed;
    QString shown;
};

// GoogleTest prints the parameter of a failed case with this; without it the output would be raw
// bytes.
std::ostream &operator<<(std::ostream &os, const CapitalsCase &c)
{
    return os << c.name;
}

class NoteTitleCapitalsTest : public NoteTitleRendererTest,
                              public testing::WithParamInterface<CapitalsCase>
{
};

// Typing one key at a time makes the title fix its capitals after each key instead of once at the
// end. The note has to match the corrected text, not the keys typed.
TEST_P(NoteTitleCapitalsTest, TypedKeyByKeyTheTitleTakesItsCapitalsAndIsWrittenToTheNote)
{
    const CapitalsCase &c = GetParam();
    ASSERT_TRUE(focus());
    EXPECT_EQ(title->text(), QString()) << "the placeholder goes when the field is entered";
    type(c.typed);
    EXPECT_EQ(title->text(), c.shown);
    EXPECT_EQ(nav.noteTitle, c.shown);
    EXPECT_EQ(title->textColor(), NoteTitleRenderer::TITLE_COLOR);
}

// A capital is due right after a full stop, as in "Hello.World", and also when a blank follows the
// mark, as in "Two! Three?".
INSTANTIATE_TEST_SUITE_P(Cases, NoteTitleCapitalsTest,
    testing::Values(CapitalsCase { "OneLetter", "a", "A" },
        CapitalsCase { "AfterAFullStop", "hello.world", "Hello.World" },
        CapitalsCase { "EverySentenceMark", "one. two! three? four", "One. Two! Three? Four" },
        CapitalsCase { "SecondBlankAfterAFullStopIsDropped", "End.  ", "End. " }),
    [](const auto &info) { return std::string(info.param.name); });

// The placeholder is put into the field as real text. It comes back selected so that the next key
// replaces it, and the note gets an empty title, never the placeholder's words.
TEST_F(NoteTitleRendererTest, DeletingEverythingBringsBackTheSelectedPlaceholder)
{
    ASSERT_TRUE(focus());
    type("ab");
    QTest::keyClick(title->field(), Qt::Key_Backspace);
    QTest::keyClick(title->field(), Qt::Key_Backspace);
    EXPECT_EQ(title->text(), NoteTitleRenderer::PLACEHOLDER);
    EXPECT_EQ(selected(), NoteTitleRenderer::PLACEHOLDER);
    EXPECT_EQ(title->textColor(), NoteTitleRenderer::PLACEHOLDER_COLOR);
    EXPECT_EQ(nav.noteTitle, QString());

    type("x");
    EXPECT_EQ(title->text(), "X") << "the next key replaces the placeholder";
    EXPECT_EQ(title->textColor(), NoteTitleRenderer::TITLE_COLOR);
    EXPECT_EQ(nav.noteTitle, "X");
}

// Text being composed isn't part of the field's text until it is committed, so the field counts as
// empty in between. Putting the placeholder back then would disturb the composition. The capital
// is made on the commit: "trip" becomes "Trip".
TEST_F(NoteTitleRendererTest, AComposedFirstWordWaitsForItsCommit)
{
    ASSERT_TRUE(focus());
    QInputMethodEvent composing(QStringLiteral("tr"), {});
    QApplication::sendEvent(title->field(), &composing);
    EXPECT_EQ(title->text(), QString()) << "no placeholder under the composition";
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("trip"));
    QApplication::sendEvent(title->field(), &commit);
    EXPECT_EQ(title->text(), "Trip");
    EXPECT_EQ(nav.noteTitle, "Trip");
}

// Types five keys more than fit. The surplus must be missing from the note as well as from the
// field.
TEST_F(NoteTitleRendererTest, TypingStopsAtOneHundredTwentyCharacters)
{
    ASSERT_TRUE(focus());
    type(QString(125, u'w'));
    EXPECT_EQ(title->text().size(), NoteTitleRenderer::MAX_CHARS);
    EXPECT_EQ(nav.noteTitle.size(), NoteTitleRenderer::MAX_CHARS);
}

TEST_F(NoteTitleRendererTest, LeavingTrimsTheShownTitleButNotTheNotesAndGoesReadOnly)
{
    ASSERT_TRUE(focus());
    EXPECT_FALSE(title->field()->isReadOnly());
    type("  Plan  ");
    ASSERT_TRUE(leave());
    EXPECT_EQ(title->text(), "Plan");
    // The trimming is for display only: the note keeps the blanks as typed.
    EXPECT_EQ(nav.noteTitle, "  Plan  ");
    EXPECT_TRUE(title->field()->isReadOnly());
    EXPECT_EQ(sentOf("KEYBOARD_DOWN"), QStringList { "KEYBOARD_DOWN - 0" })
        << "no keyboard showed, so its top is 0";

    // Entering and leaving without typing must not change the title.
    ASSERT_TRUE(focus());
    ASSERT_TRUE(leave());
    EXPECT_EQ(title->text(), "Plan");
}

// Blanks alone are nothing once trimmed, so they lead to the placeholder just as an empty title
// does.
TEST_F(NoteTitleRendererTest, LeavingEmptyShowsThePlaceholderInGrey)
{
    ASSERT_TRUE(focus());
    type("   ");
    ASSERT_TRUE(leave());
    EXPECT_EQ(title->text(), NoteTitleRenderer::PLACEHOLDER);
    EXPECT_EQ(title->textColor(), NoteTitleRenderer::PLACEHOLDER_COLOR);
}

struct ItemCase
{
    const char *name;
    QString noteTitle;
    QString shown;
    QColor color;
};

std::ostream &operator<<(std::ostream &os, const ItemCase &c)
{
    return os << c.name;
}

class NoteTitleItemTest : public NoteTitleRendererTest, public testing::WithParamInterface<ItemCase>
{
};

// Hands the item over as a pointer inside a QVariant, as screen data would arrive. The title line
// keeps that very object and not a copy, and only reads from it while showing.
TEST_P(NoteTitleItemTest, AnArrivingItemShowsItsTitleReadOnly)
{
    const ItemCase &c = GetParam();
    NoteNavigationDataClass item;
    item.noteTitle = c.noteTitle;
    title->setData(QVariant::fromValue(&item));
    EXPECT_EQ(title->item(), &item);
    EXPECT_EQ(title->text(), c.shown);
    EXPECT_EQ(title->textColor(), c.color);
    EXPECT_TRUE(title->field()->isReadOnly());
    EXPECT_EQ(item.noteTitle, c.noteTitle) << "showing writes nothing back";

    // An empty variant holds no item, and neither does a null pointer. The earlier item stays in
    // both cases, so the title can't be cleared this way.
    title->setData(QVariant());
    title->setItem(nullptr);
    EXPECT_EQ(title->item(), &item) << "an absent item is ignored";
    EXPECT_EQ(title->text(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoteTitleItemTest,
    testing::Values(ItemCase { "Title", "Trip", "Trip", NoteTitleRenderer::TITLE_COLOR },
        ItemCase { "BlanksTrimmed", "  Trip  ", "Trip", NoteTitleRenderer::TITLE_COLOR },
        ItemCase {
            "Empty", "", NoteTitleRenderer::PLACEHOLDER, NoteTitleRenderer::PLACEHOLDER_COLOR },
        ItemCase {
            "Blank", "   ", NoteTitleRenderer::PLACEHOLDER, NoteTitleRenderer::PLACEHOLDER_COLOR }),
    [](const auto &info) { return std::string(info.param.name); });

// The flag is switched off after SetUp has already given the title an item, so the item is set
// once more before the tap.
TEST_F(NoteTitleRendererTest, AViewedNoteRefusesTheTapAndTheKeyboard)
{
    AppModel::getInstance().bNoteEditable = false;
    stage.setSoftKeyboardGeometryForTesting(Keyboard);
    nav.noteTitle = "Trip";
    title->setItem(&nav);
    // The click goes to the viewport, the child widget that takes the mouse in a scrolling text
    // field.
    QTest::mouseClick(title->field()->viewport(), Qt::LeftButton, {}, QPoint(30, 20));
    // Lets any focus change still in the queue happen, so that the checks for its absence mean
    // something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(title->field()->hasFocus());
    EXPECT_TRUE(title->field()->isReadOnly());
    EXPECT_FALSE(stage.isSoftKeyboardOpen());
    type("x");
    EXPECT_EQ(title->text(), "Trip");
    EXPECT_EQ(nav.noteTitle, "Trip");
}

// Uses a real click in place of focusAt. The remembered height is counted from the top of the
// stage, not of the field, hence the mapping of the clicked point.
TEST_F(NoteTitleRendererTest, ATapOnAnEditableNoteKeepsWhereItTouched)
{
    QTest::mouseClick(title->field()->viewport(), Qt::LeftButton, {}, QPoint(30, 12));
    ASSERT_TRUE(QTest::qWaitFor([this] { return title->field()->hasFocus(); }, WaitMs));
    EXPECT_EQ(title->scrollPos(), title->field()->viewport()->mapTo(&stage, QPoint(30, 12)).y());
    EXPECT_TRUE(title->havingFocus());
}

// A height of 0 stands for no touch: the field takes the focus, but the keyboard isn't opened and
// no scroll is asked for.
TEST_F(NoteTitleRendererTest, WithoutATouchTheKeyboardStaysDown)
{
    stage.setSoftKeyboardGeometryForTesting(Keyboard);
    ASSERT_TRUE(focusAt(0));
    EXPECT_EQ(title->scrollPos(), 0);
    EXPECT_FALSE(stage.isSoftKeyboardOpen());
    EXPECT_TRUE(sentOf("KEYBOARD_UP").isEmpty());
}

// The distance is a function because the row's height depends on the font and is known only while
// the test runs. An absent value means that no message comes, which differs from a message asking
// for 0.
struct DistanceCase
{
    const char *name;
    int touchY;
    // From the row's height h; no value: nothing is sent.
    std::function<std::optional<int>(int h)> distance;
};

std::ostream &operator<<(std::ostream &os, const DistanceCase &c)
{
    return os << c.name;
}

class NoteTitleDistanceTest : public NoteTitleRendererTest,
                              public testing::WithParamInterface<DistanceCase>
{
};

// Entering the field opens the keyboard, and the title line compares the touch height with the
// keyboard's top to decide whether to ask for a scroll, and for how much. The row's height is read
// beforehand, and labelHeight must have taken it over once the keyboard is up.
TEST_P(NoteTitleDistanceTest, TheKeyboardOpeningOverTheTouchAsksForThatMuchScroll)
{
    const DistanceCase &c = GetParam();
    stage.setSoftKeyboardGeometryForTesting(Keyboard);
    const int h = title->rowHeight();
    ASSERT_TRUE(focusAt(c.touchY));
    ASSERT_TRUE(stage.isSoftKeyboardOpen());
    EXPECT_EQ(title->labelHeight(), h);
    const std::optional<int> expected = c.distance(h);
    EXPECT_EQ(sentOf("KEYBOARD_UP"),
        expected ? QStringList { QStringLiteral("KEYBOARD_UP - %1").arg(*expected) }
                 : QStringList());

    stage.clearKeyboardFocus();
    EXPECT_EQ(sentOf("KEYBOARD_DOWN"), QStringList { "KEYBOARD_DOWN - 500" })
        << "once, with the keyboard's top";
}

// With the top at 500, a touch at 300 sends nothing and one at 500 asks for 0. At 530, less than a
// row below the top, it is the bare 30. At 700 the row's height is added: a row 60 high would ask
// for 260.
INSTANTIATE_TEST_SUITE_P(Cases, NoteTitleDistanceTest,
    testing::Values(DistanceCase { "AboveTheKeyboard", 300, [](int) { return std::nullopt; } },
        DistanceCase { "OnTheKeyboardsTop", 500, [](int) { return 0; } },
        DistanceCase { "WithinARowBelowTheTop", 530, [](int) { return 30; } },
        DistanceCase { "FurtherDown", 700, [](int h) { return 700 + h - 500; } }),
    [](const auto &info) { return std::string(info.param.name); });

// The touch at y = 120 lies above the keyboard, so opening it sends no KEYBOARD_UP and the ones
// recorded later come from growth alone.
TEST_F(NoteTitleRendererTest, GrowingWithTheKeyboardUpAsksForTheGrowthAndPastThreeLinesARedraw)
{
    stage.setSoftKeyboardGeometryForTesting(Keyboard);
    ASSERT_TRUE(focusAt(TitleTop + 20));
    ASSERT_TRUE(stage.isSoftKeyboardOpen());
    const int oneLine = title->rowHeight();
    ASSERT_EQ(title->labelHeight(), oneLine);

    QStringList growth;
    int lines = 1;
    int last = oneLine;
    // 24 rounds of five characters make 120, the most the title takes, so further rounds could add
    // nothing.
    for (int i = 0; i < 24 && title->lineCount() < 4; ++i) {
        type("mmmm ");
        if (title->lineCount() != lines) {
            lines = title->lineCount();
            // A request carries only the height gained since the last change, not the whole height
            // of the row.
            growth.append(QStringLiteral("KEYBOARD_UP - %1").arg(title->rowHeight() - last));
            last = title->rowHeight();
            EXPECT_EQ(title->height(), last) << "the row follows its text";
        }
    }
    // Fails if the text ran out before the fourth line, in which case the redraw below would not
    // have been put to the test.
    ASSERT_EQ(title->lineCount(), 4);
    EXPECT_EQ(sentOf("KEYBOARD_UP"), growth);
    EXPECT_EQ(title->labelHeight(), last);
    EXPECT_FALSE(sentOf("REDRAW_ALL_ITEMS").isEmpty());
    EXPECT_TRUE(sent.contains("REDRAW_ALL_ITEMS NOTE_EDIT 0"));

    // Shrinking asks for nothing more.
    const int ups = int(sentOf("KEYBOARD_UP").size());
    // Takes away the last two "mmmm " groups, enough to give up the fourth line. The remembered
    // label height has to come down with the row even though no message goes out.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(title->field(), Qt::Key_Backspace);
    EXPECT_LT(title->rowHeight(), last);
    EXPECT_EQ(sentOf("KEYBOARD_UP").size(), ups);
    EXPECT_EQ(title->labelHeight(), title->rowHeight());
}

struct DensityCase
{
    const char *density;
    int fontSize;
    int top;
    int bottom;
};

std::ostream &operator<<(std::ostream &os, const DensityCase &c)
{
    return os << c.density;
}

class NoteTitleDensityTest : public NoteTitleRendererTest,
                             public testing::WithParamInterface<DensityCase>
{
};

TEST_P(NoteTitleDensityTest, SizesComeFromTheDensityClass)
{
    const DensityCase &c = GetParam();
    // Set before the row is built, so that it gets its sizes from this class; TearDown puts the
    // old value back.
    AppModel::getInstance().deviceRes = c.density;
    // Has no parent, so it is a window of its own and can live on the stack.
    NoteTitleRenderer row;
    // The width of 400 holds, but the height of 10 doesn't: the row sets its own from its margins
    // and its field, as the last check shows.
    row.resize(400, 10);
    row.show();
    EXPECT_EQ(row.fontSize(), c.fontSize);
    EXPECT_TRUE(row.field()->font().bold());
    EXPECT_EQ(row.topMargin(), c.top);
    EXPECT_EQ(row.bottomMargin(), c.bottom);
    EXPECT_EQ(row.field()->geometry().left(), NoteTitleRenderer::SIDE_MARGIN);
    EXPECT_EQ(row.field()->width(), 400 - 2 * NoteTitleRenderer::SIDE_MARGIN);
    EXPECT_EQ(row.height(), c.top + row.field()->height() + c.bottom);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoteTitleDensityTest,
    testing::Values(DensityCase { "VERY_VERY_HIGH", 38, 25, 10 },
        DensityCase { "VERY_HIGH", 32, 20, 5 }, DensityCase { "LOW", 23, 5, 5 },
        DensityCase { "MEDIUM", 27, 5, 5 }),
    [](const auto &info) { return std::string(info.param.density); });

// A screen as the note screen is: styled once its parts are made, and given
// the opened note's title when its data arrives, before it first shows.
class StyledTitleScreen : public Screen
{
public:
    StyledTitleScreen()
        : Screen(QStringLiteral("CreateNoteView"))
        , title(new NoteTitleRenderer(this))
    {
        // Comes after the title is made on purpose: a style sheet set on a parent is applied anew
        // to the children it already has, which can touch the colours the title gave itself.
        setStyleSheet(QStringLiteral("Screen { background: #FFFFFF; }"));
        title->resize(410, title->height());
    }

    NoteTitleRenderer *title;
    NoteNavigationDataClass nav;

protected:
    // Here the screen's data is just the title as a string. It goes into nav first because the
    // title line holds on to the item it is given, which therefore has to live as long as the
    // screen.
    void onDataChanged() override
    {
        nav.noteTitle = data().toString();
        title->setItem(&nav);
    }
};

// Needs neither the bus nor the focus, so it does without the fixture and waits only until the
// window is exposed and can be drawn.
TEST(NoteTitleStyledScreenTest, AnOpenedNotesTitleReadsInTheTitleColour)
{
    Stage stage { DeviceProfile { "test-phone", QSize(480, 800), 240 } };
    StyledTitleScreen *screen = nullptr;
    stage.screens()->pushScreen(
        [&] { return screen = new StyledTitleScreen; }, QStringLiteral("Trip to the lakes"));
    stage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title->text(), QStringLiteral("Trip to the lakes"));
    EXPECT_EQ(screen->title->textColor(), NoteTitleRenderer::TITLE_COLOR);
    // textColor() gives the title's own account of its colour, whereas this looks at what was
    // really painted, where a style sheet could have put another colour. On a white ground the
    // darkest colour is that of the letters.
    EXPECT_EQ(darkestDrawnColour(screen->title), NoteTitleRenderer::TITLE_COLOR)
        << "the title is drawn in the placeholder's grey";
}

} // namespace
