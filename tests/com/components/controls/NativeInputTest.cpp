/*
 * Drives the text and search inputs through a real Stage with key clicks, pastes and focus
 * changes, and checks their text, colours, sizes and keyboard notices. The base fixture builds the
 * stage and offers make, open and leave; the parameterised fixtures derive from it and add a table
 * of cases. A typical test makes an input, sets it up, opens it to give it the focus, types into
 * its inner field and leaves it again. Focus changes are waited for, so a test should assert the
 * result of open and leave before it looks at the input.
 */
#include "com/components/controls/NativeSearchInput.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/controls/NativeTextInput.h"
#include "com/model/AppModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Upper bound for each wait on a focus change. The waits return as soon as their condition holds,
// so only a failing test takes this long.
constexpr int WaitMs = 2000;

enum class Kind { Text, Search };

const char *kindName(Kind kind)
{
    return kind == Kind::Text ? "Text" : "Search";
}

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
// messages.
void PrintTo(Kind kind, std::ostream *os)
{
    *os << kindName(kind);
}

// A screen whose header holds the input under test, with a note field and a
// button beside it to take the focus away; the stage's keyboard-closed
// notices that name a field inside the header are counted.
class NativeInputTest : public testing::Test
{
protected:
    // The stage has to be shown and active before focus can move. Activation may itself hand the
    // focus to a widget, so it is cleared at the end and each test starts with none.
    void SetUp() override
    {
        QLocale::setDefault(QLocale::English);
        stage.screens()->pushScreen([] { return new Screen("Homescreen"); });
        Screen *home = stage.screens()->activeScreen();
        header = new QWidget(home);
        header->setGeometry(0, 0, 480, 120);
        note = new QLineEdit(home);
        note->setGeometry(0, 200, 480, 40);
        button = new QPushButton(home);
        button->setGeometry(0, 300, 100, 40);
        button->setFocusPolicy(Qt::StrongFocus);
        stage.show();
        QApplication::setActiveWindow(&stage);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&stage));
        stage.clearKeyboardFocus();
        stage.softKeyboardNotice().addEventListener(
            SoftKeyboardEvent::CLOSED, &owner, [this](const SoftKeyboardEvent &e) {
                if (e.isInside(header))
                    ++closedInHeader;
            });
    }

    // Undoes the English default set in SetUp, as the default locale is shared by the whole
    // process.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The cast gives both branches of the conditional one type. The input is made under the
    // header, which is what lets the notice listener count it, and at 480 px wide, which the
    // density test relies on.
    NativeInput *make(Kind kind)
    {
        NativeInput *input = kind == Kind::Text
            ? static_cast<NativeInput *>(new NativeTextInput(header))
            : new NativeSearchInput(header);
        input->setGeometry(0, 0, 480, 90);
        input->show();
        return input;
    }

    // Moves the focus to `to` (the note field unless told), which takes it
    // off the input.
    bool leave(NativeInput *input, QWidget *to = nullptr)
    {
        (to ? to : note)->setFocus(Qt::OtherFocusReason);
        // False means the field still had the focus after the wait. Where the focus ended up is
        // left for the caller to check, because the search input does not let the note field keep
        // it.
        return QTest::qWaitFor([input] { return !input->field()->hasFocus(); }, WaitMs);
    }

    // Takes the path a host would, through OpenKeyboard, and not a plain setFocus on the field. It
    // waits because the focus need not arrive within the call.
    bool open(NativeInput *input)
    {
        input->OpenKeyboard();
        return QTest::qWaitFor([input] { return input->field()->hasFocus(); }, WaitMs);
    }

    static QString selected(NativeInput *input)
    {
        return input->field()->textCursor().selectedText();
    }

    Stage stage { DeviceProfile { "test-phone", QSize(480, 800), 240 } };
    QWidget *header = nullptr;
    QLineEdit *note = nullptr;
    QPushButton *button = nullptr;
    // Ties the notice listener to the fixture. Being declared after the stage, it is destroyed
    // before it.
    QObject owner;
    // Total since SetUp and not reset by open or leave, so a test with two focus losses expects 2.
    int closedInHeader = 0;
};

struct TypingCase
{
    const char *name;
    Kind kind;
    bool autoCap;
    bool multiline;
    // Receives the inner field, not the input around it, since the key events have to go to the
    // widget with the focus.
    std::function<void(QWidget *)> type;
    QString expected;
};

std::ostream &operator<<(std::ostream &os, const TypingCase &c)
{
    return os << c.name;
}

class NativeInputTypingTest : public NativeInputTest, public testing::WithParamInterface<TypingCase>
{
};

// Capitals and line mode are set before the field opens, so they are in force from the first key.
TEST_P(NativeInputTypingTest, TheFieldHoldsWhatTheUserSees)
{
    const TypingCase &c = GetParam();
    NativeInput *input = make(c.kind);
    input->setAutoCap(c.autoCap);
    input->setMultiline(c.multiline);
    ASSERT_TRUE(open(input));
    c.type(input->field());
    EXPECT_EQ(input->text(), c.expected);
}

void keys(QWidget *w, const char *text)
{
    QTest::keyClicks(w, QString::fromUtf8(text));
}

// The expected texts spell out the rules. A letter directly after a full stop is raised even
// without a space, so "site.com" becomes "site.Com". The blank typed at the end of "x.y " does not
// appear in text().
INSTANTIATE_TEST_SUITE_P(Cases, NativeInputTypingTest,
    testing::Values(
        TypingCase { "OneLetter", Kind::Text, true, false, [](QWidget *w) { keys(w, "a"); }, "A" },
        TypingCase { "Sentences", Kind::Text, true, false, [](QWidget *w) { keys(w, "hello. w"); },
            "Hello. W" },
        TypingCase { "WebAddress", Kind::Search, true, false,
            [](QWidget *w) { keys(w, "see site.com"); }, "See site.Com" },
        TypingCase {
            "ShortEnd", Kind::Text, true, false, [](QWidget *w) { keys(w, "x.y "); }, "X.Y" },
        TypingCase { "CapitalsOff", Kind::Search, false, false,
            [](QWidget *w) { keys(w, "see site.com. ok"); }, "see site.com. ok" },
        TypingCase { "NewLineInSeveralLines", Kind::Text, true, true,
            [](QWidget *w) {
                keys(w, "one");
                QTest::keyClick(w, Qt::Key_Return);
                keys(w, "two");
            },
            "One\nTwo" },
        TypingCase { "EnterKeepsOneLine", Kind::Text, true, false,
            [](QWidget *w) {
                // Both Return and Enter are pressed, and neither may leave a break or a blank: the
                // one space in the result is the one typed before "two".
                keys(w, "one");
                QTest::keyClick(w, Qt::Key_Return);
                QTest::keyClick(w, Qt::Key_Enter);
                keys(w, " two");
            },
            "One two" },
        TypingCase { "PastedLineBreaksBecomeSpacesOnOneLine", Kind::Search, false, false,
            [](QWidget *w) {
                // Mixes the two kinds of line break. "\r\n" counts as one break, so it turns into
                // one space and not two.
                QApplication::clipboard()->setText("a\nb\r\nc");
                static_cast<NativeTextField *>(w)->paste();
            },
            "a b c" }),
    [](const auto &info) { return std::string(info.param.name); });

// Position 5 of "abc. def" is just before the "d". The typed "x" starts a sentence and is raised,
// "y" follows it, and the caret ends at 5 + 2 = 7. The host's "a" is raised too once the user
// types, while "d" is now inside a word and stays small.
TEST_F(NativeInputTest, CapitalsKeepTheCaretWhereTheUserTypes)
{
    NativeInput *input = make(Kind::Text);
    input->setText("abc. def");
    ASSERT_TRUE(open(input));
    QTextCursor at = input->field()->textCursor();
    at.setPosition(5);
    input->field()->setTextCursor(at);
    keys(input->field(), "xy");
    EXPECT_EQ(input->text(), "Abc. Xydef");
    EXPECT_EQ(input->field()->textCursor().position(), 7);
}

// Automatic capitals act on typing only. Without that, a host's text would come back changed, here
// as "Hello. World".
TEST_F(NativeInputTest, TextWrittenByTheHostIsLeftAlone)
{
    NativeTextInput *input = static_cast<NativeTextInput *>(make(Kind::Text));
    input->setFontColor("WHITE");
    input->setText("hello. world");
    EXPECT_EQ(input->text(), "hello. world");
    EXPECT_EQ(input->textColor(), NativeTextInput::WHITE_TEXT) << "writing changes no colour";
}

struct LimitCase
{
    const char *name;
    Kind kind;
    int maxChar; // 0: the default
    int expectedLimit;
};

std::ostream &operator<<(std::ostream &os, const LimitCase &c)
{
    return os << c.name;
}

class NativeInputLimitTest : public NativeInputTest, public testing::WithParamInterface<LimitCase>
{
};

// The limit binds typing and pasting, while setText may go past it. Each part below starts from a
// text of known length to show one side of that rule.
TEST_P(NativeInputLimitTest, TypingStopsAtTheLimitButTheHostsTextIsNeverCut)
{
    const LimitCase &c = GetParam();
    NativeInput *input = make(c.kind);
    // With capitals on, the first typed letter would be raised and the comparisons with small
    // letters would fail.
    input->setAutoCap(false);
    if (c.maxChar > 0)
        input->setMaxChar(c.maxChar);
    ASSERT_TRUE(open(input));
    // Ten keys more than fit are sent, so with a limit of 12 the field gets 22 and keeps 12.
    keys(input->field(), QString(c.expectedLimit + 10, u'k').toUtf8().constData());
    EXPECT_EQ(input->text().size(), c.expectedLimit);

    // A paste only fills what is left.
    input->setText(QString(c.expectedLimit - 2, u'k'));
    QApplication::clipboard()->setText("abcdef");
    input->field()->paste();
    // With a limit of 12 there are ten letters already, so only "ab" of the six pasted letters
    // fits.
    EXPECT_EQ(input->text(), QString(c.expectedLimit - 2, u'k') + "ab");

    const QString longer(c.expectedLimit + 50, u'h');
    input->setText(longer);
    // With a limit of 12 this is a text of 62 letters, kept whole.
    EXPECT_EQ(input->text(), longer);
    keys(input->field(), "z");
    EXPECT_EQ(input->text(), longer) << "nothing more can be typed";
    // Typing over a selection replaces it within the limit.
    input->setText("hello");
    input->field()->selectAll();
    keys(input->field(), "j");
    EXPECT_EQ(input->text(), "j");
}

// A 0 skips setMaxChar, so the first two cases pin the built-in limits of 100 and 30. The other
// two set one lower and one higher than the default.
INSTANTIATE_TEST_SUITE_P(Cases, NativeInputLimitTest,
    testing::Values(LimitCase { "TextDefault", Kind::Text, 0, 100 },
        LimitCase { "SearchDefault", Kind::Search, 0, 30 },
        LimitCase { "TextSetByHost", Kind::Text, 12, 12 },
        LimitCase { "SearchSetByHost", Kind::Search, 45, 45 }),
    [](const auto &info) { return std::string(info.param.name); });

class NativeInputKindTest : public NativeInputTest, public testing::WithParamInterface<Kind>
{
};

TEST_P(NativeInputKindTest, ThePromptIsTheTextWhileNothingElseIsThere)
{
    NativeInput *input = make(GetParam());
    input->setPrompt("Name");
    // text() returns the prompt itself, so a host cannot tell an untouched field from one holding
    // the same word.
    EXPECT_EQ(input->text(), "Name");

    ASSERT_TRUE(open(input));
    EXPECT_EQ(input->text(), "") << "the focus clears the prompt";
    keys(input->field(), "   ");
    ASSERT_TRUE(leave(input));
    EXPECT_EQ(input->text(), "Name") << "blanks are trimmed away and the prompt shows";

    // The user typing exactly the prompt text is emptied on focus all the same.
    ASSERT_TRUE(open(input));
    input->setAutoCap(false);
    // The trailing blank is trimmed on leaving, which makes the text equal to the prompt. The next
    // focus then clears it, as the comparison is by content and not by who wrote it.
    keys(input->field(), "Name ");
    ASSERT_TRUE(leave(input));
    EXPECT_EQ(input->text(), "Name");
    ASSERT_TRUE(open(input));
    EXPECT_EQ(input->text(), "");

    keys(input->field(), "  Ann  ");
    ASSERT_TRUE(leave(input));
    EXPECT_EQ(input->text(), "Ann");
    // "Ann" differs from the prompt, so it survives the focus and is selected, ready to be typed
    // over.
    ASSERT_TRUE(open(input));
    EXPECT_EQ(selected(input), "Ann") << "the focus selects all";
}

TEST_P(NativeInputKindTest, ADisabledFieldDoesNothingOnFocus)
{
    NativeInput *input = make(GetParam());
    input->setPrompt("Search");
    input->setEnable(false);
    input->OpenKeyboard();
    // Nothing is expected to happen, so there is no condition to wait for; a short fixed wait
    // gives a delayed focus the chance to show up.
    QTest::qWait(20);
    EXPECT_EQ(input->text(), "Search");
    EXPECT_EQ(selected(input), "");

    input->setEnable(true);
    ASSERT_TRUE(open(input));
    EXPECT_EQ(input->text(), "");
}

TEST_P(NativeInputKindTest, NoTitleIsEmptiedOnlyByTheTextInput)
{
    NativeInput *input = make(GetParam());
    input->setText(QString(NativeTextInput::NO_TITLE));
    ASSERT_TRUE(open(input));
    // The placeholder title is cleared on focus by the text input, while the search input treats
    // it as ordinary text and keeps it.
    EXPECT_EQ(input->text(), GetParam() == Kind::Text ? QString() : NativeTextInput::NO_TITLE);
}

TEST_P(NativeInputKindTest, EveryFocusLossIsAKeyboardClosedNoticeThatReachesTheHeader)
{
    NativeInput *input = make(GetParam());
    // The spies are set before the first focus and never cleared, so the counts add up over both
    // rounds of open and leave.
    QSignalSpy closed(input, &NativeInput::keyboardClosed);
    QSignalSpy lost(input, &NativeInput::focusLost);
    QSignalSpy gained(input, &NativeInput::focusGained);

    // Another text field keeps the stage's keyboard up; the input tells of
    // its own focus loss all the same.
    ASSERT_TRUE(open(input));
    ASSERT_TRUE(leave(input));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(closedInHeader, 1);
    EXPECT_EQ(gained.count(), 1);
    EXPECT_EQ(lost.count(), 1);
    if (GetParam() == Kind::Search) {
        EXPECT_EQ(QApplication::focusWidget(), nullptr) << "no control keeps the focus";
        EXPECT_FALSE(stage.isSoftKeyboardOpen());
    } else {
        EXPECT_TRUE(note->hasFocus());
    }

    ASSERT_TRUE(open(input));
    // The button takes no text, unlike the note field in the first round. The input has to give
    // exactly one notice in either case.
    ASSERT_TRUE(leave(input, button));
    EXPECT_EQ(closed.count(), 2);
    EXPECT_EQ(closedInHeader, 2) << "one notice for each focus loss";
}

// A focus given with the window's activation must not clear the prompt, and losing it again must
// not count as a closed keyboard. For the search input this also means that it leaves the focus
// with the note field, which it does not do after a real open.
TEST_P(NativeInputKindTest, TheFocusAWindowHandsOutOnActivationIsNoUsersFocus)
{
    NativeInput *input = make(GetParam());
    input->setPrompt("Search");
    QSignalSpy closed(input, &NativeInput::keyboardClosed);
    input->field()->setFocus(Qt::ActiveWindowFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([input] { return input->field()->hasFocus(); }, WaitMs));
    EXPECT_EQ(input->text(), "Search");
    ASSERT_TRUE(leave(input));
    EXPECT_TRUE(note->hasFocus()) << "the field the user chose keeps the focus";
    EXPECT_EQ(closed.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NativeInputKindTest, testing::Values(Kind::Text, Kind::Search),
    [](const auto &info) { return std::string(kindName(info.param)); });

// Follows the colours through one round: blanks are trimmed and the prompt returns in its own
// colour on half-transparent white, then the next focus empties the field and brings the normal
// text colour back.
TEST_F(NativeInputTest, TheTextInputGreysItsPromptAndColoursItsBorderOnFocus)
{
    auto *input = static_cast<NativeTextInput *>(make(Kind::Text));
    input->setPrompt("Location");
    ASSERT_TRUE(open(input));
    EXPECT_EQ(input->borderColor(), NativeTextInput::FOCUS_COLOR);
    keys(input->field(), "  ");
    ASSERT_TRUE(leave(input));
    EXPECT_EQ(input->text(), "Location");
    EXPECT_EQ(input->textColor(), NativeTextInput::PROMPT_COLOR);
    EXPECT_EQ(input->backgroundColor(), QColor(255, 255, 255, 128));

    ASSERT_TRUE(open(input));
    EXPECT_EQ(input->text(), "");
    EXPECT_EQ(input->textColor(), NativeTextInput::TEXT_COLOR);
}

struct BorderCase
{
    const char *name;
    Kind kind;
    int k;
    QColor fill;
    QColor text;
};

std::ostream &operator<<(std::ostream &os, const BorderCase &c)
{
    return os << c.name;
}

class NativeInputBorderTest : public NativeInputTest, public testing::WithParamInterface<BorderCase>
{
};

// The argument of removeBorder selects the text input's colours: 0 gives a light fill with the
// usual text, 1 a coloured fill with white text. The search input stays transparent and keeps its
// text colour when given 1.
TEST_P(NativeInputBorderTest, RemovingTheBorderLeavesTheBackgroundAcrossTheControl)
{
    const BorderCase &c = GetParam();
    NativeInput *input = make(c.kind);
    input->removeBorder(c.k);
    EXPECT_FALSE(input->isBorderShown());
    EXPECT_FALSE(input->isShadowShown());
    EXPECT_FALSE(input->field()->hasOwnChrome());
    EXPECT_EQ(input->backgroundRect(), input->rect());
    EXPECT_EQ(input->backgroundColor(), c.fill);
    EXPECT_EQ(input->textColor(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeInputBorderTest,
    testing::Values(BorderCase { "TextPlain", Kind::Text, 0, QColor(0xED, 0xEB, 0xEB),
                        NativeTextInput::TEXT_COLOR },
        BorderCase {
            "TextAccent", Kind::Text, 1, QColor(0x07, 0xC4, 0xD0), NativeTextInput::WHITE_TEXT },
        BorderCase { "SearchKeepsItsColours", Kind::Search, 1, QColor(Qt::transparent),
            NativeSearchInput::TEXT_COLOR }),
    [](const auto &info) { return std::string(info.param.name); });

struct DensityCase
{
    const char *density;
    Kind kind;
    int fontSize;
    // Written as a sum in the table so both parts stay visible: 48 + 24 makes a size hint of 72.
    int height; // the field's own height and the margin above and below it
};

std::ostream &operator<<(std::ostream &os, const DensityCase &c)
{
    return os << c.density << kindName(c.kind);
}

class NativeInputDensityTest : public NativeInputTest,
                               public testing::WithParamInterface<DensityCase>
{
};

TEST_P(NativeInputDensityTest, SizesComeFromTheDensityClassAtCreation)
{
    const DensityCase &c = GetParam();
    AppModel &model = AppModel::getInstance();
    const QString saved = model.deviceRes;
    model.deviceRes = c.density;
    NativeInput *input = make(c.kind);
    // Put back right after the input is made and before the first check, so the sizes below can
    // only come from the density at creation, and a failing check cannot leak it into other tests.
    model.deviceRes = saved;
    EXPECT_EQ(input->fontSize(), c.fontSize);
    EXPECT_EQ(input->sizeHint().height(), c.height);
    EXPECT_EQ(input->field()->width(), 480 - NativeInput::LAYOUT_NARROWING);
    // A line of text shows whole at this size: nothing to scroll, not even by
    // a line, whether the field wraps (the search bar's does) or not.
    input->setText(QStringLiteral("Ann Lee, Jupiter"));
    for (const bool multiline : { false, true }) {
        input->setMultiline(multiline);
        // Lets pending layout work run, so that the scroll bar's range belongs to the mode just
        // set.
        QCoreApplication::processEvents();
        EXPECT_EQ(input->field()->verticalScrollBar()->maximum(), 0)
            << (multiline ? "wrapping: " : "one line: ") << "a "
            << input->field()->viewport()->height() << " px view for a "
            << input->field()->fontMetrics().lineSpacing() << " px line";
    }
    input->setMultiline(false);

    input->setWidth(400);
    input->setHeight(80);
    // An explicit height overrides the density's own: 400 by 80 less 10 px on each side gives 380
    // by 60 in all the cases.
    EXPECT_EQ(input->field()->geometry(), QRect(10, 10, 380, 60));
    input->setPercentWidth(50);
    // The percentage is taken of the control's own 400 px, not of the field's 380 or the header's
    // 480.
    EXPECT_EQ(input->field()->width(), 200);
}

// The rows of a picture of the field that hold ink darker than its white.
std::pair<int, int> inkRows(QWidget *field)
{
    const QImage seen = field->grab().toImage();
    // Stays -1 when no dark pixel is found, which the caller checks before it uses the rows.
    int top = -1;
    int bottom = -1;
    // Inside the frame: its lines are ink too.
    for (int y = 3; y < seen.height() - 3; ++y) {
        for (int x = 3; x < seen.width() - 3; ++x) {
            if (qGray(seen.pixel(x, y)) < 128) {
                if (top < 0)
                    top = y;
                bottom = y;
                // One dark pixel is enough to count the row, so the rest of it is skipped.
                break;
            }
        }
    }
    return { top, bottom };
}

// As on a phone, a one-line field's text sits in the middle of its height
// (the password field beside it, a line edit, does the same); a multi-line
// field starts at the top and fills downwards.
TEST_F(NativeInputTest, AOneLineFieldCentresItsTextAndAMultiLineOneStartsAtTheTop)
{
    for (const bool multiline : { false, true }) {
        SCOPED_TRACE(multiline ? "multi-line" : "one line");
        NativeInput *input = make(Kind::Text);
        input->setMultiline(multiline);
        input->setText(QStringLiteral("ann.lee@example.org"));
        input->setHeight(200);
        QCoreApplication::processEvents();
        NativeTextField *field = input->field();
        // The field has to be much taller than a line, or text in the middle and text at the top
        // would lie too close together to tell apart.
        ASSERT_GT(field->height(), 3 * field->fontMetrics().height());
        const auto [top, bottom] = inkRows(field);
        ASSERT_GE(top, 0) << "no text drawn";
        const int above = top;
        // Rows count from 0, so the last one is height - 1. In a field 180 px high whose ink ends
        // at row 99, 80 blank rows are left below.
        const int below = field->height() - 1 - bottom;
        if (multiline)
            EXPECT_LT(above, field->fontMetrics().height());
        else
            EXPECT_LE(std::abs(above - below), field->fontMetrics().height() / 2)
                << above << " px above the text, " << below << " below";
        // The next round makes its input at the same place in the same header, so this one is
        // removed first.
        delete input;
    }
}

// A field that wraps its text to its width has nothing to the side of it:
// not even the margin the edit counts beside its widest line.
TEST_F(NativeInputTest, AWrappingFieldNeverScrollsSideways)
{
    NativeInput *input = make(Kind::Text);
    input->setMultiline(true);
    input->setText(QStringLiteral(
        "Packing list: tent, two sleeping bags, the small stove, matches, a torch with spare "
        "batteries, rain jackets and enough water for the first day."));
    input->setHeight(400);
    // Small steps move the points where the lines wrap, so widths that only just fit a word get
    // their turn. The range is 40 steps of 7 and ends exactly on 480.
    for (int width = 200; width <= 480; width += 7) {
        input->setWidth(width);
        QCoreApplication::processEvents();
        EXPECT_EQ(input->field()->horizontalScrollBar()->maximum(), 0) << width << " px wide";
    }
}

// Lines that do not all show still scroll: only the blank under the last one
// is not scrolled to.
TEST_F(NativeInputTest, AFieldWithLinesOutOfViewStillScrolls)
{
    NativeInput *input = make(Kind::Text);
    input->setMultiline(true);
    input->setWidth(200);
    input->setHeight(60);
    input->setText(QStringLiteral(
        "Packing list: tent, two sleeping bags, the small stove, matches, a torch with spare "
        "batteries, rain jackets and enough water for the first day."));
    QCoreApplication::processEvents();
    // At 200 px wide the text wraps to more lines than 60 px can show. Asking for more than 1
    // rules out a range that is merely a rounding remainder.
    EXPECT_GT(input->field()->verticalScrollBar()->maximum(), 1);
}

// The test name is built from density and kind, so that pair has to be unique in this table. LOW
// appears with both kinds because their heights differ, 72 against 66, at the same font size.
INSTANTIATE_TEST_SUITE_P(Cases, NativeInputDensityTest,
    testing::Values(DensityCase { "LOW", Kind::Text, 26, 48 + 24 },
        DensityCase { "LOW", Kind::Search, 26, 42 + 24 },
        DensityCase { "HIGH", Kind::Text, 30, 50 + 40 },
        DensityCase { "VERY_VERY_HIGH", Kind::Search, 36, 70 + 50 }),
    [](const auto &info) { return std::string(info.param.density) + kindName(info.param.kind); });

} // namespace
