/*
 * Exercises the editor's title line by typing into it: capitals, placeholder, length limits, input
 * methods and the messages it sends when a soft keyboard covers it. A test calls use() to hand the
 * line an item, focus() or focusAt() to enter it, type() to send keys and leave() to move the
 * focus away. It then compares three things: the text shown, the title written to the item, and
 * the bus messages gathered in sent. A test that needs a keyboard must give the stage its geometry
 * before the line is focused, because the keyboard opens on focus.
 */
#include "com/components/renderers/noteItems/ItemTitleRenderer.h"

#include "com/components/controls/NativeTextField.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QCursor>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// An upper bound only: the waits return as soon as the focus has moved.
constexpr int WaitMs = 2000;
constexpr int LineTop = 100;
// Covers the bottom of the 800 high stage, from y = 500 down. The line at 100 stays clear of it.
const QRect Keyboard(0, 500, 480, 300);

// An editor stand-in: the title line over a plain field that can take the
// focus away, the editor's title element, and what the line says on the bus
// as "action mode size".
class ItemTitleRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::English);
        AppModel &model = AppModel::getInstance();
        savedDensity = model.deviceRes;
        // Pinned along with the locale, so that sizes and texts don't hang on what an earlier test
        // left in the model.
        model.deviceRes = QStringLiteral("HIGH");

        stage.screens()->pushScreen([] { return new Screen("CreateNoteView"); });
        Screen *screen = stage.screens()->activeScreen();
        line = new ItemTitleRenderer(screen);
        line->move(0, LineTop);
        line->resize(410, line->height());
        other = new QLineEdit(screen);
        other->setGeometry(0, 400, 480, 40);
        stage.show();
        QApplication::setActiveWindow(&stage);
        // A Qt widget reports focus only while its window is active, so without this wait each
        // focus() below could time out.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&stage));
        // Activating a window may focus a child by itself. Dropping that makes the first focus() a
        // true entry into the line.
        stage.clearKeyboardFocus();

        // A fresh bus, so no listener from an earlier test is left on it. TearDown() destroys it
        // again because the listener below captures this fixture.
        TovraEvent::destroyInstance();
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &owner, [this](const TovraAbstractEvent &e) {
                // Events with other data are passed over. An empty mode is written as "-", so that
                // a message keeps its three parts, as in "KEYBOARD_UP - 30".
                if (const auto *d = e.dataAs<OptionDataClass>())
                    sent.append(
                        QStringLiteral("%1 %2 %3")
                            .arg(d->Action, d->Mode.isEmpty() ? QStringLiteral("-") : d->Mode)
                            .arg(d->totalScrollSize));
            });
    }

    void TearDown() override
    {
        AppModel::getInstance().deviceRes = savedDensity;
        TovraEvent::destroyInstance();
        QLocale::setDefault(QLocale::c());
    }

    // The item stays in the fixture while the line gets its variant. The tests rely on both
    // standing for one row: what the line writes is what title() reads.
    void use(const QString &label, const QString &title = QString())
    {
        item = ItemTitleRenderer::titleItem(label, title);
        line->setData(item.toVariant());
    }

    // The cursor is placed before the focus is set, because the line takes the place of the touch
    // from it. y counts from the stage's top and need not lie on the line; 0 counts as no touch.
    // Returns false if the focus doesn't arrive in time.
    bool focusAt(int y)
    {
        QCursor::setPos(stage.mapToGlobal(QPoint(40, y)));
        line->field()->setFocus(Qt::MouseFocusReason);
        return QTest::qWaitFor([this] { return line->field()->hasFocus(); }, WaitMs);
    }

    bool focus() { return focusAt(LineTop + 20); }

    // The plain field takes the focus, so the line sees an ordinary loss of focus within the same
    // window.
    bool leave()
    {
        other->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([this] { return !line->field()->hasFocus(); }, WaitMs);
    }

    // Sends one key at a time, so the line corrects its text after each letter and not once at the
    // end.
    void type(const QString &text) { QTest::keyClicks(line->field(), text); }
    QString title() const { return item.value("title").toString(); }
    QString selected() const { return line->field()->textCursor().selectedText(); }

    QStringList sentOf(const QString &action) const
    {
        QStringList out;
        for (const QString &s : sent) {
            // The added blank keeps an action from matching a longer one that starts with the same
            // letters.
            if (s.startsWith(action + u' '))
                out.append(s);
        }
        return out;
    }

    Stage stage { DeviceProfile { "test-phone", QSize(480, 800), 240 } };
    // This and the plain field belong to the screen as Qt children and go with the stage, so the
    // fixture never deletes them.
    ItemTitleRenderer *line = nullptr;
    QLineEdit *other = nullptr;
    ItemRow item;
    QObject owner;
    QStringList sent;
    QString savedDensity;
};

struct TypingCase
{
    const char *name;
    QString typed;
    QString shown;
};

// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream &operator<<(std::ostream &os, const TypingCase &c)
{
    return os << c.name;
}

class ItemTitleTypingTest : public ItemTitleRendererTest,
                            public testing::WithParamInterface<TypingCase>
{
};

TEST_P(ItemTitleTypingTest, TypedKeyByKeyTheTitleTakesItsCapitalsAndIsWrittenToTheItem)
{
    const TypingCase &c = GetParam();
    use("Event");
    ASSERT_TRUE(focus());
    EXPECT_EQ(line->text(), QString()) << "the placeholder goes when the line is entered";
    type(c.typed);
    EXPECT_EQ(line->text(), c.shown);
    EXPECT_EQ(title(), c.shown);
    EXPECT_EQ(line->textColor(), ItemTitleRenderer::TITLE_COLOR);
    EXPECT_EQ(line->field()->textCursor().position(), c.shown.size()) << "caret stays at the end";
}

// A period, an exclamation mark or a question mark starts a new sentence, with or without a blank
// after it: "wait!now" becomes "Wait!Now". A second blank after a period is dropped. The names
// become part of the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Cases, ItemTitleTypingTest,
    testing::Values(TypingCase { "OneLetter", "d", "D" },
        TypingCase { "SentencesAfterAPeriod", "hello. world", "Hello. World" },
        TypingCase { "MarkWithoutABlank", "wait!now", "Wait!Now" },
        TypingCase { "QuestionThenBlank", "why? because", "Why? Because" },
        TypingCase { "PeriodAndTwoBlanksKeepsOne", "ab.  ", "Ab. " },
        TypingCase { "LongerTextsOnlyAtTheirStarts", "buy milk and eggs", "Buy milk and eggs" }),
    [](const auto &info) { return std::string(info.param.name); });

// The period goes in at position 2 of "Ab cd", and the correction then rewrites the word behind
// it. The caret must end at 3, right after the period, and not at the end of the text, 6.
TEST_F(ItemTitleRendererTest, ACaretInsideTheTextStaysWhereItWas)
{
    use("Event");
    ASSERT_TRUE(focus());
    type("ab cd");
    QTextCursor c = line->field()->textCursor();
    c.setPosition(2);
    line->field()->setTextCursor(c);
    type(".");
    EXPECT_EQ(line->text(), "Ab. Cd") << "the word after the new period starts a sentence";
    EXPECT_EQ(line->field()->textCursor().position(), 3);
    EXPECT_EQ(title(), "Ab. Cd");
}

struct KindCase
{
    const char *name;
    QString label;
    QString placeholder;
    // The most characters the line takes for this kind; the item's title is held to the same
    // number.
    int limit;
};

std::ostream &operator<<(std::ostream &os, const KindCase &c)
{
    return os << c.name;
}

class ItemTitleKindTest : public ItemTitleRendererTest, public testing::WithParamInterface<KindCase>
{
};

TEST_P(ItemTitleKindTest, AnEmptiedLineHoldsTheKindsPlaceholderSelectedInGrey)
{
    const KindCase &c = GetParam();
    use(c.label);
    EXPECT_EQ(line->text(), c.placeholder);
    EXPECT_EQ(line->textColor(), ItemTitleRenderer::PLACEHOLDER_COLOR);
    ASSERT_TRUE(focus());
    type("ok");
    // Empties the line in one step, which must bring the placeholder back selected, so that the
    // next key overwrites it.
    line->field()->selectAll();
    QTest::keyClick(line->field(), Qt::Key_Backspace);
    EXPECT_EQ(line->text(), c.placeholder);
    EXPECT_EQ(selected(), c.placeholder);
    EXPECT_EQ(line->textColor(), ItemTitleRenderer::PLACEHOLDER_COLOR);
    EXPECT_EQ(title(), c.placeholder) << "the item holds the placeholder, not an empty text";

    type("x");
    EXPECT_EQ(line->text(), "X") << "the next key replaces the placeholder";
    EXPECT_EQ(line->textColor(), ItemTitleRenderer::TITLE_COLOR);
}

TEST_P(ItemTitleKindTest, TypingStopsAtTheKindsLimit)
{
    const KindCase &c = GetParam();
    use(c.label);
    ASSERT_TRUE(focus());
    // Five keys more than fit: a list title gets 95 and must stop at 90. The first letter turns
    // into a capital, so only the sizes are compared.
    type(QString(c.limit + 5, u'a'));
    EXPECT_EQ(line->text().size(), c.limit);
    EXPECT_EQ(title().size(), c.limit);
}

// The last case shows the fallback: a label that is neither a list nor a reminder gets the event's
// placeholder and limit.
INSTANTIATE_TEST_SUITE_P(Cases, ItemTitleKindTest,
    testing::Values(KindCase { "TodoList", "Todo List", "List title", 90 },
        KindCase { "Reminder", "Reminder", "Reminder title", 120 },
        KindCase { "Event", "Event", "Event title", 120 },
        KindCase { "AnyOtherLabelIsAnEvent", "Birthday", "Event title", 120 }),
    [](const auto &info) { return std::string(info.param.name); });

// A lone blank counts as empty, so the placeholder comes in at once, selected, and is written to
// the item as well.
TEST_F(ItemTitleRendererTest, BlanksOnlyBecomeThePlaceholder)
{
    use("Reminder");
    ASSERT_TRUE(focus());
    type(" ");
    EXPECT_EQ(line->text(), "Reminder title");
    EXPECT_EQ(selected(), "Reminder title");
    EXPECT_EQ(title(), "Reminder title");
}

struct ItemCase
{
    const char *name;
    QString title;
    QString shown;
    QColor color;
};

std::ostream &operator<<(std::ostream &os, const ItemCase &c)
{
    return os << c.name;
}

class ItemTitleItemTest : public ItemTitleRendererTest, public testing::WithParamInterface<ItemCase>
{
};

// The line isn't entered here. It trims for display only: "  Groceries " is shown as "Groceries"
// while the item keeps its blanks.
TEST_P(ItemTitleItemTest, AnArrivingItemShowsItsTitleReadOnly)
{
    const ItemCase &c = GetParam();
    use("Todo List", c.title);
    EXPECT_EQ(line->text(), c.shown);
    EXPECT_EQ(line->textColor(), c.color);
    EXPECT_TRUE(line->field()->isReadOnly());
    EXPECT_EQ(title(), c.title) << "showing writes nothing";
}

// An emptied line writes its placeholder into the item, so such a title can come back later.
// StoredPlaceholder checks that it is then shown in grey and not as a typed title.
INSTANTIATE_TEST_SUITE_P(Cases, ItemTitleItemTest,
    testing::Values(
        ItemCase { "Typed", "  Groceries ", "Groceries", ItemTitleRenderer::TITLE_COLOR },
        ItemCase { "Empty", "", "List title", ItemTitleRenderer::PLACEHOLDER_COLOR },
        ItemCase { "Blank", "   ", "List title", ItemTitleRenderer::PLACEHOLDER_COLOR },
        ItemCase { "StoredPlaceholder", "List title", "List title",
            ItemTitleRenderer::PLACEHOLDER_COLOR }),
    [](const auto &info) { return std::string(info.param.name); });

// The trailing blank is already in the item when the focus goes. Leaving tidies the display
// without a second write, so the two differ by that blank.
TEST_F(ItemTitleRendererTest, LeavingTrimsWhatIsShownButNotTheItemsTitle)
{
    use("Event");
    ASSERT_TRUE(focus());
    type("lunch ");
    EXPECT_EQ(title(), "Lunch ");
    ASSERT_TRUE(leave());
    EXPECT_EQ(line->text(), "Lunch");
    EXPECT_EQ(title(), "Lunch ");
    EXPECT_TRUE(line->field()->isReadOnly());
    EXPECT_FALSE(line->havingFocus());
}

TEST_F(ItemTitleRendererTest, LeavingSendsKeyboardDownEvenWithNoKeyboard)
{
    // A desktop: no keyboard area, so nothing goes up and down comes with 0.
    use("Event");
    ASSERT_TRUE(focus());
    type("call mum");
    ASSERT_TRUE(leave());
    EXPECT_TRUE(sentOf("KEYBOARD_UP").isEmpty());
    // Comparing the whole list also proves that the message went out exactly once.
    EXPECT_EQ(sentOf("KEYBOARD_DOWN"), QStringList { "KEYBOARD_DOWN - 0" });
}

TEST_F(ItemTitleRendererTest, AComposingInputMethodIsLeftAloneUntilItCommits)
{
    // The first word composed on the emptied line: while it is composed the
    // text is still empty, which must not bring the placeholder in under it.
    use("Event");
    ASSERT_TRUE(focus());
    ASSERT_EQ(line->text(), QString());
    // Text still being composed lives in the layout's preedit area and not in the document, which
    // is why text() stays empty while "yo" is visible.
    QInputMethodEvent composing(QStringLiteral("y"), {});
    QApplication::sendEvent(line->field(), &composing);
    QInputMethodEvent more(QStringLiteral("yo"), {});
    QApplication::sendEvent(line->field(), &more);
    EXPECT_EQ(line->text(), QString());
    EXPECT_EQ(line->field()->textCursor().block().layout()->preeditAreaText(), "yo");
    EXPECT_EQ(title(), QString()) << "nothing is written mid-composition";

    QInputMethodEvent commit;
    // The commit brings two sentences in one go, so the capitals must be set over the whole text
    // and not just at the last key.
    commit.setCommitString(QStringLiteral("you. me"));
    QApplication::sendEvent(line->field(), &commit);
    EXPECT_EQ(line->text(), "You. Me");
    EXPECT_EQ(title(), "You. Me");
}

// One touch and the scroll it should ask for. With the keyboard's top at 500, a touch at 530 asks
// for 30. One at 700 asks for 200 plus a row, so 240 if a row is 40 high. A touch at 300 isn't
// covered and asks for nothing.
struct DistanceCase
{
    const char *name;
    int touchY;
    int expected; // from the row height h: -1 nothing, else touch - top (+ h when far)
    bool addsRow;
};

std::ostream &operator<<(std::ostream &os, const DistanceCase &c)
{
    return os << c.name;
}

class ItemTitleDistanceTest : public ItemTitleRendererTest,
                              public testing::WithParamInterface<DistanceCase>
{
};

TEST_P(ItemTitleDistanceTest, TheKeyboardOpeningOverTheTouchAsksForThatMuchScroll)
{
    const DistanceCase &c = GetParam();
    use("Event");
    stage.setSoftKeyboardGeometryForTesting(Keyboard);
    // Read from the line at run time, since the row height depends on the font in use.
    const int h = line->rowHeight();
    ASSERT_TRUE(focusAt(c.touchY));
    ASSERT_TRUE(stage.isSoftKeyboardOpen());
    EXPECT_EQ(line->labelHeight(), h);
    EXPECT_EQ(sentOf("KEYBOARD_UP"),
        c.expected < 0
            ? QStringList()
            : QStringList {
                QStringLiteral("KEYBOARD_UP - %1").arg(c.expected + (c.addsRow ? h : 0)) });
    ASSERT_TRUE(leave());
    // Going down reports the keyboard's top edge, 500, and not its height of 300. It is sent even
    // when the opening asked for no scroll.
    EXPECT_EQ(sentOf("KEYBOARD_DOWN"), QStringList { "KEYBOARD_DOWN - 500" });
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemTitleDistanceTest,
    testing::Values(DistanceCase { "AboveTheKeyboard", 300, -1, false },
        DistanceCase { "WithinARowBelowTheTop", 530, 30, false },
        DistanceCase { "FurtherDown", 700, 200, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ItemTitleRendererTest, WithoutATouchTheKeyboardStaysDown)
{
    use("Event");
    stage.setSoftKeyboardGeometryForTesting(Keyboard);
    // The line does get the focus; only the keyboard stays shut, although the stage has an area
    // for it.
    ASSERT_TRUE(focusAt(0));
    EXPECT_FALSE(stage.isSoftKeyboardOpen());
}

TEST_F(ItemTitleRendererTest, GrowingWithTheKeyboardUpAsksForTheGrowthAndPastThreeLinesARedraw)
{
    use("Event");
    stage.setSoftKeyboardGeometryForTesting(Keyboard);
    // This touch is at 120, well above the keyboard, so opening sends no KEYBOARD_UP. The ones
    // collected below can then come only from growth.
    ASSERT_TRUE(focusAt(LineTop + 20));
    ASSERT_TRUE(stage.isSoftKeyboardOpen());
    QStringList growth;
    int last = line->rowHeight();
    int lines = 1;
    // Where the text wraps depends on the font, so the loop types until there are four lines and
    // notes the height gained at each new one. The bound of 30 ends it if the text never wraps.
    // The fourth line must come early enough to leave room for two more letters under the event's
    // limit of 120.
    for (int i = 0; i < 30 && line->lineCount() < 4; ++i) {
        type("mmmm ");
        if (line->lineCount() != lines) {
            lines = line->lineCount();
            growth.append(QStringLiteral("KEYBOARD_UP - %1").arg(line->rowHeight() - last));
            last = line->rowHeight();
            EXPECT_EQ(line->height(), last) << "the line grows with its title";
        }
    }
    ASSERT_EQ(line->lineCount(), 4);
    EXPECT_EQ(sentOf("KEYBOARD_UP"), growth);
    // How many keys fell after the wrap to four lines also varies with the font, so the count so
    // far is the base and only the two further keys are checked exactly.
    const qsizetype redraws = sentOf("REDRAW_ALL_ITEMS").size();
    EXPECT_GE(redraws, 1);
    type("x");
    type("y");
    EXPECT_EQ(sentOf("REDRAW_ALL_ITEMS").size(), redraws + 2) << "once per further change";
    EXPECT_TRUE(sent.contains("REDRAW_ALL_ITEMS NOTE_EDIT 0"));
}

} // namespace
