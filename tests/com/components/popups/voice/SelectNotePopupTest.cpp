/*
 * Drives the voice result pop-up through a real stage and a seeded database, then judges it by its
 * widgets, its toasts, the stored rows and the shared model. A typical test saves notes or a voice
 * item through the DAOs, opens the pop-up with open(), taps a row or closes it, and calls settle()
 * before looking at the store. Order matters, because the model and the recorded bridge calls
 * carry over from one step to the next: items are saved before the pop-up opens, and records are
 * cleared just before the action under test.
 */
#include "com/components/popups/voice/SelectNotePopup.h"

#include "clock/Clock.h"
#include "com/TOVRA.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/voice/ShowPopup.h"
#include "com/components/renderers/voice/SelectNoteOptionsRenderer.h"
#include "com/model/DataModel/EventReminderDAO.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/TodoListDAO.h"
#include "com/model/ResolutionManager.h"
#include "network/NetworkChangeNotice.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <memory>
#include <optional>

namespace {

// 12:00 in Berlin.
const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00Z", Qt::ISODate);
// Matches the reminder of makeVoiceReminder, one day after kNow at 5:00 PM, but the tests treat it
// as plain text that must be shown and read out unchanged.
const QString kSentence = "Reminder saved for 6/10/2025 at 5:00 PM";

// The voice result pop-up over the home screen of a seeded main database,
// opened as the voice controller opens it: from inside a header.
class SelectNotePopupTest : public MainDbFixture
{
protected:
    // Optional so that the fixed time can be ended and started anew within one test; setNow does
    // this for each note with its own age.
    std::optional<ScopedClock> clock;
    std::unique_ptr<Stage> stage;
    // The one instance of the process, so whatever a test leaves in it reaches the next one. SetUp
    // and TearDown therefore both blank the voice fields.
    AppModel &model = AppModel::getInstance();

    // The stage comes last, after the database, the clock, the blanked model and the bridge answer
    // are in place, so the home screen is built on the prepared state.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        setNow(kNow);
        model.deviceMACAddress = "DEV";
        model.noteID = "";
        model.notebookID = "";
        model.voiceItemID = "";
        model.voiceItemType = "";
        model.isVoiceCommand = true;
        model.clearPopups();
        bridge.setResult("VoiceInput", "isSupported", true);
        SelectNotePopup::registerWithUi();
        useStage("phone-low");
    }

    // The home screen on a stage of that device profile.
    void useStage(const char *profile)
    {
        // The old stage is destroyed before the model's pop-up list is emptied and the new stage
        // is built, so two stages never exist side by side and no entry outlives its stage.
        stage.reset();
        model.clearPopups();
        stage = std::make_unique<Stage>(DeviceProfile::byName(profile));
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(stage->profile());
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
    }

    void TearDown() override
    {
        // The stage goes first, then settle() lets outstanding work finish while the fixed clock
        // and the database are still there. The clock and the base fixture are released last.
        stage.reset();
        model.clearPopups();
        settle();
        model.voiceItemID = "";
        model.voiceItemType = "";
        model.isVoiceCommand = false;
        clock.reset();
        MainDbFixture::TearDown();
    }

    void setNow(const QDateTime &at)
    {
        clock.reset();
        clock.emplace(at, "Europe/Berlin");
    }

    // A note made as the editor makes one, at that time; its id.
    QString makeNote(const QString &title, const QDateTime &at)
    {
        // The note's age comes from the clock alone. It stays at the given time until settle() and
        // drain() have finished, and only then returns to kNow, so late writes still see the
        // note's own time.
        setNow(at);
        NotesDAO().createNote("CREATE_NOTE", title);
        const QString id = model.noteID;
        NotesDAO().commitConnection();
        settle();
        EXPECT_TRUE(drain());
        setNow(kNow);
        // Blanked so that the note just made does not remain the current note for whatever the
        // test saves next.
        model.noteID = "";
        return id;
    }

    // A reminder the voice controller saved without a note; its id.
    QString makeVoiceReminder()
    {
        EventReminderObject item;
        item.EventReminderType = "Reminder";
        item.EventReminderTitle = "Call the plumber";
        item.StartDt = kNow.addDays(1);
        item.EndDt = kNow.addDays(1).addSecs(3600);
        item.UntillDt = kNow.addDays(1);
        // The time of day travels as text beside the date: StartDt holds the next day at 10:00
        // UTC, while the hour in the sentence, 5:00 PM, comes from here.
        item.StartTime = "5:00:00 PM";
        item.EndTime = "6:00:00 PM";
        item.FrequencyName = "One-time event";
        item.Alert = false;
        OptionDataClass data;
        data.evtRemDetails = item;
        model.noteID = "";
        EventReminderDAO().createEventReminder(data);
        settle();
        // Saving leaves the new id in the model, and the item type as well, which is why no type
        // is set here, unlike in makeVoiceTodo.
        return model.voiceItemID;
    }

    // A to-do list the voice controller saved without a note; its id.
    QString makeVoiceTodo()
    {
        OptionDataClass request;
        request.EvtRemName = "Milk and bread";
        request.EvtRemDate = kNow;
        model.noteID = "";
        TodoListDAO().createTodo(request);
        // Set by hand, as the pop-up takes the kind of item from the model and the toast repeats
        // it.
        model.voiceItemType = "Todo";
        settle();
        return model.voiceItemID;
    }

    // Opened by the controller, which sits in a header of the home screen;
    // waits for the notes.
    SelectNotePopup *open(const QString &sentence = kSentence)
    {
        QWidget *screen = stage->screens()->activeScreen();
        auto *header = new QWidget(screen);
        auto *controller = new QWidget(header);
        // Counted before opening, so the wait below needs a fresh answer. With one answer left
        // from an earlier pop-up, it waits for the second instead of passing at once.
        const qsizetype before = answersFor("GET_ALL_NOTES").size();
        ShowPopup::ShowResponsePopup(controller, "Alert", "Voice Command", sentence, true);
        auto *p = qobject_cast<SelectNotePopup *>(stage->popups()->topPopup());
        EXPECT_NE(p, nullptr);
        if (p) {
            // A timeout is recorded as a failure but does not stop the test, and the pop-up is
            // still returned. A null result is likewise passed on, so callers assert on it.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return answersFor("GET_ALL_NOTES").size() > before; }, kWaitMs));
        }
        QApplication::processEvents();
        return p;
    }

    static QStringList titles(SelectNotePopup *p)
    {
        QStringList out;
        for (SelectNoteOptionsRenderer *row : p->rowWidgets())
            out << row->titleText();
        return out;
    }

    // Index 0 is the new note row and the stored notes start at 1. The index must exist, so
    // callers open the pop-up first and wait for its rows.
    static void tapRow(SelectNotePopup *p, int i)
    {
        QWidget *row = p->rowWidgets().at(i);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    }

    // Table and column are put into the text because SQL cannot bind identifiers; the id is bound.
    // An item without a note comes back as an empty string.
    QString noteOf(const QString &table, const QString &idColumn, const QString &id)
    {
        return scalar(QString("SELECT UNoteID FROM %1 WHERE %2 = ?").arg(table, idColumn), { id })
            .toString();
    }

    // Keeps the spoken texts in call order and skips other functions of the same bridge object,
    // such as isSupported.
    QStringList readings() const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo("VoiceInput"))
            if (call.function == "readMessage")
                out << call.text();
        return out;
    }
};

TEST_F(SelectNotePopupTest, ShowsAndReadsTheSentenceAndListsTheNotesAfterTheNewNoteRow)
{
    // Saved out of order on purpose: 40 days, 5 minutes and 2 days old. The expected list then
    // proves sorting by time and not by insertion.
    makeNote("Oldest", kNow.addDays(-40));
    makeNote("Shopping", kNow.addSecs(-300));
    makeNote("Trip", kNow.addDays(-2));
    QPointer<SelectNotePopup> p = open();
    ASSERT_TRUE(p);

    EXPECT_EQ(p->header()->text(), "Voice Command Result");
    EXPECT_EQ(p->responseArea()->toPlainText(), kSentence);
    EXPECT_TRUE(p->responseArea()->isReadOnly());
    EXPECT_FALSE(p->responseArea()->isEnabled());
    EXPECT_EQ(p->responseArea()->height(), 100);
    EXPECT_EQ(p->responseArea()->font().pixelSize(), 24);
    EXPECT_EQ(readings(), QStringList { kSentence });

    // Newest first; the two packaged sample notes never show.
    EXPECT_EQ(titles(p), QStringList({ "Attach to new note...", "Shopping", "Trip", "Oldest" }));
    // Row 1 is Shopping, made 300 seconds before 12:00 in Berlin, hence 11:55 in local time and
    // not 9:55 in UTC.
    EXPECT_EQ(p->rowWidgets().at(1)->detail()->text(), "at 11:55 am");
    EXPECT_TRUE(p->rowWidgets().at(0)->isNewNoteRow());

    // 85 % of the stage each way, centred, and again once the stage turns.
    for (Qt::Orientation turn : { Qt::Vertical, Qt::Horizontal }) {
        stage->setOrientation(turn);
        QApplication::processEvents();
        // A stage side of 400 pixels gives 340. The same pop-up is measured after both turns, so
        // it has to follow the stage without being reopened.
        EXPECT_EQ(p->size(), stage->size() * 85 / 100) << turn;
        // The distance adds the horizontal and vertical offsets, so one pixel of rounding on each
        // axis is tolerated.
        EXPECT_LE((p->geometry().center() - stage->rect().center()).manhattanLength(), 2) << turn;
    }
    // Off the pop-up stack.
    EXPECT_TRUE(model.popupArray.isEmpty());
}

// The table holds two undeleted notes while the list shows none of them, so the samples are left
// out of the list and not merely absent from the store.
TEST_F(SelectNotePopupTest, WithoutTheOnlySampleNotesTheNewNoteRowStandsAlone)
{
    // The seed holds the two sample notes and nothing else.
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM Notes WHERE isDeleted = 0").toInt(), 2);
    SelectNotePopup *p = open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(titles(p), QStringList { "Attach to new note..." });
}

TEST_F(SelectNotePopupTest, ReadsTheSentenceOnlyWhereTheDeviceHasVoiceInput)
{
    for (const bool supported : { true, false }) {
        SCOPED_TRACE(supported);
        // Both passes share one stage and one call record. Clearing it here, and closing the
        // pop-up at the end, keeps the first reading out of the second pass.
        bridge.clearCalls();
        bridge.setResult("VoiceInput", "isSupported", supported);
        SelectNotePopup *p = open();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(readings(), supported ? QStringList { kSentence } : QStringList());
        EXPECT_EQ(p->responseArea()->toPlainText(), kSentence);
        p->closeButton()->click();
    }
}

TEST_F(SelectNotePopupTest, NewNoteRowFilesTheVoiceReminderIntoANoteMadeForIt)
{
    const QString item = makeVoiceReminder();
    ASSERT_FALSE(item.isEmpty());
    ASSERT_EQ(model.voiceItemType, "Reminder");
    // A guarded pointer, since closing may delete the pop-up. The checks accept either outcome:
    // already deleted, or still there but no longer open.
    QPointer<SelectNotePopup> p = open();
    ASSERT_TRUE(p);
    bridge.clearCalls();

    tapRow(p, 0);
    EXPECT_TRUE(!p || !p->isOpen());
    EXPECT_FALSE(model.isVoiceCommand);
    // Nothing is confirmed before the store has answered.
    EXPECT_TRUE(toasts().isEmpty());
    settle();

    // The trailing space belongs to the expected text. The item type supplies the first word here
    // and the middle of the note title below.
    EXPECT_EQ(toasts(), QStringList { "Reminder attached to new note " });
    const QString note = noteOf("EventReminder", "UEventReminderID", item);
    EXPECT_EQ(scalar("SELECT NoteTitle FROM Notes WHERE UNoteID = ?", { note }).toString(),
        "New Reminder note");
    EXPECT_EQ(model.voiceItemID, "");
    EXPECT_EQ(model.voiceItemType, "");
}

TEST_F(SelectNotePopupTest, NoteRowFilesTheVoiceTodoIntoThatNote)
{
    makeNote("Trip", kNow.addDays(-1));
    // Older than Trip, so the rows are new note, Trip, Shopping. Tapping row 2 shows that the
    // tapped row decides, not the newest note.
    const QString shopping = makeNote("Shopping", kNow.addDays(-3));
    const QString list = makeVoiceTodo();
    ASSERT_FALSE(list.isEmpty());
    ASSERT_EQ(noteOf("Todo", "UTodoID", list), "");
    QPointer<SelectNotePopup> p = open();
    ASSERT_TRUE(p);
    ASSERT_EQ(titles(p).value(2), "Shopping");
    bridge.clearCalls();

    tapRow(p, 2);
    EXPECT_TRUE(!p || !p->isOpen());
    EXPECT_EQ(model.voiceItemID, "");
    EXPECT_TRUE(toasts().isEmpty());
    settle();

    EXPECT_EQ(toasts(), QStringList { "Todo attached to note 'Shopping'" });
    EXPECT_EQ(noteOf("Todo", "UTodoID", list), shopping);
    // Filing into an existing note clears the id but keeps the type, whereas the new note path
    // ends with both empty.
    EXPECT_EQ(model.voiceItemType, "Todo");
    EXPECT_FALSE(model.isVoiceCommand);
}

TEST_F(SelectNotePopupTest, ClosingWithoutAChoiceLeavesTheItemWithoutANote)
{
    const QString item = makeVoiceReminder();
    const struct
    {
        const char *name;
        std::function<void(SelectNotePopup *)> close;
    } ways[] {
        { "close control", [](SelectNotePopup *p) { p->closeButton()->click(); } },
        // The header it was opened from goes, and the pop-up with it.
        { "opener gone", [](SelectNotePopup *p) { delete p->owner(); } },
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        // The model is set up again for each way of closing, because closing switches the voice
        // flag off. The item itself can be reused, as neither way files it.
        model.isVoiceCommand = true;
        model.voiceItemID = item;
        model.voiceItemType = "Reminder";
        QPointer<SelectNotePopup> p = open();
        ASSERT_TRUE(p);
        bridge.clearCalls();
        // Drops the answers caused by saving and opening, so a refresh found below could come only
        // from the closing.
        answers.clear();
        way.close(p);
        QApplication::processEvents();
        EXPECT_TRUE(!p || !p->isOpen());
        EXPECT_FALSE(model.isVoiceCommand);
        settle();
        EXPECT_EQ(noteOf("EventReminder", "UEventReminderID", item), "");
        EXPECT_TRUE(toasts().isEmpty());
        EXPECT_TRUE(answersFor("ITEM_DELETED_UPDATED", "REFRESH_DATA").isEmpty());
    }
}

// However narrow the stage, the heading reads whole beside the close control.
TEST_F(SelectNotePopupTest, TheHeadingFitsBesideTheCloseControlOnEveryStage)
{
    for (const char *profile :
        { "desktop", "phone-high", "phone-very-high", "phone-very-very-high", "phone-low" }) {
        SCOPED_TRACE(profile);
        // Each profile gets a new stage with its own pop-up manager, so open() cannot pick up the
        // pop-up of the previous profile.
        useStage(profile);
        QPointer<SelectNotePopup> p = open();
        ASSERT_TRUE(p);
        const auto *heading = p->findChild<QLabel *>("heading");
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->text(), "Voice Command Result");
        // Its left padding comes off the room.
        EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->text()), heading->width() - 18);
        // The heading may not be made to fit by shrinking its font below 12 pixels.
        EXPECT_GE(heading->font().pixelSize(), 12);
    }
}

TEST_F(SelectNotePopupTest, AFailingStoreShowsItsOwnToastAndNoConfirmation)
{
    makeNote("Shopping", kNow.addDays(-1));
    const struct
    {
        const char *name;
        // Row 1 is whichever note is newest at that moment. The second case lets the note insert
        // through, so in the third it may be that note instead of Shopping; the expected toast
        // names no note.
        int row;
        const char *trigger;
        QString toast;
    } cases[] {
        { "new note refused", 0,
            "CREATE TRIGGER f BEFORE INSERT ON Notes BEGIN SELECT RAISE(ABORT, 'refused'); END",
            "A - Notes DAO Err - refused" },
        { "move into the new note refused", 0,
            "CREATE TRIGGER f BEFORE UPDATE ON EventReminder BEGIN SELECT RAISE(ABORT, "
            "'refused'); END",
            "Event Reminder DAO Error..." },
        { "move into a note refused", 1,
            "CREATE TRIGGER f BEFORE UPDATE ON EventReminder BEGIN SELECT RAISE(ABORT, "
            "'refused'); END",
            "Event Reminder DAO Error..." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's trigger must go before the next reminder is saved, or it could
        // interfere with the preparation.
        exec("DROP TRIGGER IF EXISTS f");
        const QString item = makeVoiceReminder();
        QPointer<SelectNotePopup> p = open();
        ASSERT_TRUE(p);
        // Installed once the reminder is stored and the list is loaded, so the refusal hits just
        // the writes started by the tap.
        exec(c.trigger);
        bridge.clearCalls();
        tapRow(p, c.row);
        settle();
        // Comparing the whole list also rules out a confirmation following the error.
        EXPECT_EQ(toasts(), QStringList { c.toast });
        EXPECT_EQ(noteOf("EventReminder", "UEventReminderID", item), "");
        EXPECT_TRUE(!p || !p->isOpen());
    }
}

TEST_F(SelectNotePopupTest, WithNoItemToFileARowOnlyCloses)
{
    makeNote("Shopping", kNow.addDays(-1));
    for (const int row : { 0, 1 }) {
        SCOPED_TRACE(row);
        // The type stays set while the id is empty, which shows that a missing id alone is enough
        // to stop the filing.
        model.voiceItemID = "";
        model.voiceItemType = "Todo";
        // Counts all rows, samples and deleted ones included, so a note created by row 0 would
        // show up whatever its state.
        const int notes = scalar("SELECT COUNT(*) FROM Notes").toInt();
        QPointer<SelectNotePopup> p = open();
        ASSERT_TRUE(p);
        bridge.clearCalls();
        answers.clear();
        tapRow(p, row);
        EXPECT_TRUE(!p || !p->isOpen());
        settle();
        EXPECT_TRUE(toasts().isEmpty());
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Notes").toInt(), notes);
        EXPECT_TRUE(answersFor("ITEM_DELETED_UPDATED", "REFRESH_DATA").isEmpty());
    }
}

TEST_F(SelectNotePopupTest, TheBackKeyLeavesItOpen)
{
    // Declared before the app, which receives its address, so it is destroyed after the app.
    NetworkChangeNotice notice { NetworkChangeNotice::Source::Manual };
    TOVRA app(*stage, TOVRA::Parts { [] { return QList<NetworkManager::Interface> {}; }, &notice });
    app.addedToStage();
    SelectNotePopup::registerWithUi();
    QPointer<SelectNotePopup> p = open();
    ASSERT_TRUE(p);

    // A pop-up of the stack above it goes first; the result pop-up stays.
    auto *above = new Popup("ErrorPopup");
    above->setFixedSize(100, 50);
    above->open(stage->screens()->activeScreen());
    ASSERT_EQ(model.topPopupName(), "ErrorPopup");
    stage->pressKey(Qt::Key_Back);
    EXPECT_FALSE(model.hasPopups());
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isOpen());

    // The pop-up list of the model is empty now, so this second press has nothing there to close
    // and must not fall through to the result pop-up.
    stage->pressKey(Qt::Key_Back);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isOpen());
    // Closing would have cleared the flag, so its value confirms that neither key press ran the
    // closing path.
    EXPECT_TRUE(model.isVoiceCommand);
}

} // namespace
