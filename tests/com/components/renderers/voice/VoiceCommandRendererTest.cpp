/*
 * Tests the row that shows a recognised voice command in an editable field and hands it on when
 * Confirm is tapped. Text enters through setData(), is changed by simulated keys or pasting, and
 * leaves through AppModel's strVoiceInput together with the EXECUTE_VOICE_COMMAND event. The
 * fixture keeps the row in a shown host window and records the model's text each time that event
 * arrives. Further tests cover the capital given to a one-character text, growth with wrapping,
 * and the end of edit tracking once the row is taken out of its parent.
 */
#include "com/components/renderers/voice/VoiceCommandRenderer.h"

#include "com/components/controls/ButtonBar.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

QVariantMap command(const QString &text)
{
    return { { "StrCommand", text }, { "IsCommand", true } };
}

class VoiceCommandRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        model.deviceRes = QStringLiteral("HIGH");
        model.strVoiceInput.clear();
        // The handler reads the model, not the event, so heard holds what strVoiceInput contained
        // at the moment of the event. The row therefore has to store the text before it raises the
        // event.
        model.addEventListener(QString(AppModelEvent::EXECUTE_VOICE_COMMAND), &listener,
            [this](const AppModelEvent &) { heard.append(model.strVoiceInput); });
        // The row in a column, as a list of commands stacks them.
        host.resize(480, 600);
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        row = new VoiceCommandRenderer(&host);
        column->addWidget(row);
        // Takes the spare height, so the row's own height shows how much its text needs.
        column->addStretch(1);
        host.show();
        settle();
    }

    void TearDown() override
    {
        model.strVoiceInput.clear();
        model.deviceRes = savedRes;
    }

    static void settle() { QApplication::processEvents(); }

    QTextEdit *field() const { return row->textField(); }

    // Empties the field by keystroke, as a user would, so the row sees an ordinary edit and not
    // new data.
    void emptyField()
    {
        field()->setFocus();
        field()->selectAll();
        QTest::keyClick(field(), Qt::Key_Backspace);
    }

    // A failed assertion here leaves just this helper, not the calling test; it keeps first() from
    // being called on an empty list.
    void tapConfirm()
    {
        ASSERT_EQ(row->buttonBar()->buttons().size(), 1);
        QTest::mouseClick(row->buttonBar()->buttons().first(), Qt::LeftButton);
    }

    AppModel &model = AppModel::getInstance();
    // Read while the fixture is being built, before SetUp overwrites the density. It must stay
    // declared after model, from which it is initialised.
    const QString savedRes = model.deviceRes;
    QObject listener;
    QStringList heard;
    QWidget host;
    // Becomes null by itself if the row is deleted before the fixture, as happens in the test that
    // takes the row away.
    QPointer<VoiceCommandRenderer> row;
};

TEST_F(VoiceCommandRendererTest, ShowsTheCommandTrimmedWithAudioMarkAndConfirm)
{
    const struct
    {
        const char *given;
        const char *shown;
    } cases[] {
        { "  call mom  ", "call mom" },
        { "\tremind me to water the plants tomorrow at 5 pm \n",
            "remind me to water the plants tomorrow at 5 pm" },
        { "text bob that i am late", "text bob that i am late" },
        { "   ", "" },
        // Not typed by the user: the one-letter capital does not apply.
        { " a ", "a" },
    };
    // One row serves all cases, so each setData() must also replace the text of the case before
    // it, even with an empty one.
    for (const auto &c : cases) {
        row->setData(command(QString::fromUtf8(c.given)));
        EXPECT_EQ(field()->toPlainText(), QString::fromUtf8(c.shown)) << c.given;
    }
    ASSERT_EQ(row->buttonBar()->buttons().size(), 1);
    EXPECT_EQ(row->buttonBar()->buttons().first()->text(), "Confirm");
    EXPECT_TRUE(row->buttonBar()->font().bold());
    EXPECT_FALSE(row->picture().isNull());
    EXPECT_FALSE(field()->isReadOnly());
    EXPECT_EQ(field()->font().family(), "calibri");
}

TEST_F(VoiceCommandRendererTest, AnAbsentItemChangesNothing)
{
    row->setData(command("call mom"));
    field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field(), " at work");
    // None of these values is a map: an invalid variant, a null pointer, a plain string and a
    // number. Each must leave the user's edit standing, not just the command first given.
    for (const QVariant &absent : { QVariant(), QVariant::fromValue(nullptr),
             QVariant(QStringLiteral("call dad")), QVariant(7) }) {
        row->setData(absent);
        EXPECT_EQ(field()->toPlainText(), "call mom at work") << absent.typeName();
    }
}

TEST_F(VoiceCommandRendererTest, ConfirmHandsOverTheTextAsEdited)
{
    row->setData(command("call tom on mobile"));
    field()->setFocus();
    field()->selectAll();
    // The first key replaces the selection and leaves a single "c", which turns into "C"; the
    // remaining keys follow behind it. The two trailing spaces check that trimming applies to
    // incoming data and not to what is handed over.
    QTest::keyClicks(field(), "call sam on mobile  ");
    tapConfirm();
    // Untrimmed, and with the capital the first typed letter got.
    EXPECT_EQ(heard, QStringList { "Call sam on mobile  " });
    EXPECT_EQ(model.strVoiceInput, "Call sam on mobile  ");

    // The button stays a button: a second tap runs the command again.
    tapConfirm();
    EXPECT_EQ(heard.size(), 2);
}

TEST_F(VoiceCommandRendererTest, ConfirmOnAnEmptiedFieldHandsAnEmptyCommand)
{
    row->setData(command("call mom"));
    // Filled beforehand so that the empty result at the end must have been written by Confirm and
    // cannot be the value SetUp left.
    model.strVoiceInput = QStringLiteral("call mom");
    emptyField();
    ASSERT_TRUE(field()->toPlainText().isEmpty());
    tapConfirm();
    EXPECT_EQ(heard, QStringList { QString() });
    EXPECT_TRUE(model.strVoiceInput.isEmpty());
}

TEST_F(VoiceCommandRendererTest, AOneCharacterTextBecomesUpperCase)
{
    const struct
    {
        const char *name;
        const char *start;
        std::function<void(QTextEdit *)> edit;
        const char *shown;
    } cases[] {
        { "first letter typed", "", [](QTextEdit *f) { QTest::keyClicks(f, "c"); }, "C" },
        // The caret stays after the capital, so typing goes on behind it.
        { "a command typed anew", "", [](QTextEdit *f) { QTest::keyClicks(f, "call mom"); },
            "Call mom" },
        { "longer text pasted", "",
            [](QTextEdit *f) {
                QApplication::clipboard()->setText(QStringLiteral("call mom"));
                f->paste();
            },
            "call mom" },
        { "one letter pasted", "",
            [](QTextEdit *f) {
                QApplication::clipboard()->setText(QStringLiteral("x"));
                f->paste();
            },
            "X" },
        { "erased down to one letter", "ab",
            [](QTextEdit *f) {
                f->moveCursor(QTextCursor::End);
                QTest::keyClick(f, Qt::Key_Backspace);
            },
            "A" },
        // The caret stays where the user left it.
        { "erased from the front", "ab",
            [](QTextEdit *f) {
                // Deleting the "a" leaves "b", which becomes "B" with the caret still in front of
                // it; the typed "x" then lands before it and gives "xB". A caret moved to the end
                // would give "Bx".
                f->moveCursor(QTextCursor::Start);
                QTest::keyClick(f, Qt::Key_Delete);
                QTest::keyClicks(f, "x");
            },
            "xB" },
        { "a letter typed after a word", "go",
            [](QTextEdit *f) {
                f->moveCursor(QTextCursor::End);
                QTest::keyClicks(f, "a");
            },
            "goa" },
        { "a digit has no capital", "", [](QTextEdit *f) { QTest::keyClicks(f, "7"); }, "7" },
    };
    for (const auto &c : cases) {
        // Sets the starting text as data, which is not capitalised, so the change seen afterwards
        // comes from the edit.
        row->setData(command(QString::fromUtf8(c.start)));
        field()->setFocus();
        c.edit(field());
        EXPECT_EQ(field()->toPlainText(), QString::fromUtf8(c.shown)) << c.name;
    }
}

TEST_F(VoiceCommandRendererTest, TheRowGrowsAsTheTextWraps)
{
    row->setData(command("call mom"));
    settle();
    const int oneLine = row->height();
    EXPECT_GE(oneLine, row->minimumSizeHint().height());

    field()->setFocus();
    field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field(),
        " and then remind me to pick up the parcel from the post office before six and "
        "to buy milk");
    // The new height reaches the row through the host's layout, which needs the pending events to
    // run.
    settle();
    EXPECT_GT(row->height(), oneLine);
    // The whole text shows: the field needs no scrolling.
    EXPECT_FALSE(field()->verticalScrollBar()->isVisible());
    // The document's height is fractional and the widget's is whole, so the fraction is dropped
    // before comparing.
    EXPECT_GE(field()->height(), int(field()->document()->size().height()));
    // However much the text wraps, the field stays between the square at the left and the button
    // bar at the right.
    EXPECT_GE(field()->geometry().left(), VoiceCommandRenderer::sizesFor("HIGH").square);
    EXPECT_LT(field()->geometry().right(), row->buttonBar()->geometry().left());
}

TEST_F(VoiceCommandRendererTest, TakenOffTheDisplayItStopsFollowingEdits)
{
    row->setData(command(""));
    // A list hiding a row it keeps for later is not taking it away.
    row->hide();
    row->show();
    settle();
    QTest::keyClicks(field(), "c");
    EXPECT_EQ(field()->toPlainText(), "C");
    EXPECT_TRUE(row->isListening());

    // From here the test owns the row. Detaching it from host is the step that ends the tracking,
    // unlike the hide and show above.
    std::unique_ptr<VoiceCommandRenderer> removed(row.data());
    removed->setParent(nullptr);
    EXPECT_FALSE(removed->isListening());
    removed->setData(command(""));
    // The field still accepts typing and the row still accepts data, but the single letter is no
    // longer raised.
    QTest::keyClicks(removed->textField(), "c");
    EXPECT_EQ(removed->textField()->toPlainText(), "c");
}

TEST_F(VoiceCommandRendererTest, TheRegistryMakesTheRowByName)
{
    // Registration has to come first, since the row is then made from its name alone.
    VoiceCommandRenderer::registerWithUi();
    std::unique_ptr<QWidget> made(
        UiRegistry::createWidget("VoiceCommandRenderer", command(" open maps ")));
    auto *byName = qobject_cast<VoiceCommandRenderer *>(made.get());
    ASSERT_NE(byName, nullptr);
    // The data given to the registry reaches the new row and is trimmed just as with a direct
    // setData().
    EXPECT_EQ(byName->commandText(), "open maps");
}

} // namespace
