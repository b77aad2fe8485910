#include "clock/Clock.h"
#include "com/components/NoteItemList.h"
#include "com/components/NoteOptionHeader.h"
#include "com/components/controls/OptionDropdownMenu.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/renderers/NoteTitleRenderer.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/views/NoteView.h"
#include "storage/StorageLocations.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.250Z", Qt::ISODate);

class NoteViewCommandsTest : public MainDbFixture
{
protected:
    // As a member the fixed clock is in place before SetUp() runs and goes only after TearDown().
    ScopedClock clock { kNow, "Europe/Berlin" };
    std::unique_ptr<Stage> stage;
    // Addresses handed to the browser, in order; the opener set in SetUp() collects them here
    // instead of opening them.
    QList<QUrl> opened;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        // The model is one shared instance, so a sign-in, a connection or a running merge left by
        // an earlier test would change what the screen does here.
        AppModel &model = AppModel::getInstance();
        model.deviceMACAddress = "DEV";
        model.deviceRes = "HIGH";
        model.noteID = "";
        model.notebookID = "";
        model.gcmRegisteredEmailID = "";
        model.bWIFIConnected = false;
        model.bNetConnected = false;
        model.isMergingShareDB = false;
        NoteView::registerWithUi();
        AlertPopup::registerWithUi();
        HomeStandIn::registerWithUi();
        // The inline editor's placeholder, also after a test that put a
        // stand-in of its own in its place.
        UiRegistry::registerWidget(NoteView::EVENT_REMINDER_EDITOR, [](const QVariant &data) {
            return new PlaceholderWidget(QString(NoteView::EVENT_REMINDER_EDITOR), data);
        });
        SystemBrowser::setOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        stage = std::make_unique<Stage>();
        stage->resize(480, 800);
        // Home lies under the note screens, so a discarded note has somewhere to go back to; the
        // tests check for it by name before they open the next note.
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
    }

    void TearDown() override
    {
        // The opener captures this fixture, so it is withdrawn before the fixture goes away.
        SystemBrowser::setOpener(nullptr);
        // The screens go before the last settling, so that work they leave queued still runs while
        // the database fixture stands.
        stage.reset();
        settleAll();
        MainDbFixture::TearDown();
    }

    void settleAll()
    {
        settle();
        // A failed assertion returns from this helper only: the test is marked as failed, but the
        // caller carries on with its next line.
        ASSERT_TRUE(drain());
    }

    NoteView *view() const { return qobject_cast<NoteView *>(stage->screens()->activeScreen()); }

    // Pushes a note screen with a navigation record and settles its loading before returning it.
    // The result is null if some other screen ended up on top, so callers check it before use.
    NoteView *open(
        const QString &action, const QString &noteID = QString(), const QString &title = QString())
    {
        NoteNavigationDataClass nav;
        nav.Action = action;
        nav.noteID = noteID;
        nav.noteTitle = title;
        // A note without an id carries no notebook either; an existing one gets notebook 1, which
        // is why the chooser can say "Select Notebook" for it.
        nav.notebookID = noteID.isEmpty() ? QString() : QStringLiteral("1");
        stage->screens()->pushScreen(UiRegistry::screen(NoteView::NAME), QVariant::fromValue(nav));
        settleAll();
        return view();
    }

    // An opened note with one quick text, shown in "view".
    NoteView *openFilled(const QString &id = "N1", const QString &title = "Title N1")
    {
        // Both rows must be there before the screen is pushed, since it reads them while it opens.
        // The attachment id is the note id behind a Q, so N3 gets QN3 and several filled notes can
        // live in one test.
        addNote(id, "2025-05-01 08:00:00.000");
        addAttachment("Q" + id, id, "QuickNote", "call first", "", "2025-05-01 09:00:00.000");
        NoteView *v = open("OPEN_NOTE", id, title);
        EXPECT_TRUE(waitRows(v, 1));
        return v;
    }

    // Polls, because the list may fill later than the queue settles. It returns at the first
    // moment the count matches, so a list that went on growing afterwards would still pass.
    bool waitRows(NoteView *v, int rows)
    {
        return QTest::qWaitFor([&] { return v->leftScroller()->rowCount() == rows; }, kWaitMs);
    }

    // Builds one message and broadcasts it to the listeners there are. The fill function runs
    // last, so it can add fields and could also replace the action or mode set before it.
    static void send(const QString &action, const QString &mode = QString(),
        const std::function<void(OptionDataClass &)> &fill = {})
    {
        OptionDataClass data;
        data.Action = action;
        data.Mode = mode;
        if (fill)
            fill(data);
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    }

    // A tool word travels as the Option of an OPTION_CLICKED message. The mode is NOTE_EDIT even
    // while the note is just being viewed.
    static void word(const QString &option)
    {
        send("OPTION_CLICKED", "NOTE_EDIT", [&](OptionDataClass &d) { d.Option = option; });
    }

    // Comes in as a notification from the native side, not over TovraEvent; the text carries its
    // fields behind carets, as in "GPS_STATUS^OFF".
    void push(const QString &text) { bridge.notify("GCM", "RETRIEVE_NOTE", text); }

    Popup *top() const { return stage->popups()->topPopup(); }
    QString topName() const { return top() ? top()->popupName() : QString(); }
    QVariantMap topData() const
    {
        // Just a placeholder popup can hand back the data it was opened with. For a real one, such
        // as AlertPopup, the map is empty and lookups give invalid values.
        auto *p = qobject_cast<PlaceholderPopup *>(top());
        return p ? p->data().toMap() : QVariantMap();
    }
    void closePopups()
    {
        // Relies on close() taking the popup off the stack at once; one that stayed on top would
        // keep this loop running.
        while (Popup *p = top())
            p->close();
        settleAll();
    }

    // Lists the item types in list order and keeps duplicates, so a test can count how many items
    // of one type the note shows.
    static QStringList kinds(NoteView *v)
    {
        QStringList out;
        for (const QVariant &item : v->allNoteItems())
            out << item.toMap().value("AttachmentType").toString();
        return out;
    }

    static PlaceholderWidget *editorOf(NoteView *v)
    {
        // The event or reminder editor is asked for first, then the to-do one. The result is null
        // when neither is open, and also when the editor is not a placeholder, as with a factory
        // registered by a test.
        QWidget *w = v->addEvtRem() ? v->addEvtRem() : v->addTodo();
        return qobject_cast<PlaceholderWidget *>(w);
    }

    // Puts a one-byte file into the media folder and returns its full path. The tests just need
    // the file to exist; its content is not a real picture, sound or film. The file is closed when
    // f goes out of scope.
    QString addMedia(const QString &name)
    {
        const QString media = StorageLocations::internalMediaFolder();
        QDir().mkpath(media);
        QFile f(media + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return f.fileName();
    }

    QList<ScriptedNativeBridge::Call> callsTo(const QString &type) const
    {
        return bridge.callsTo(type);
    }
};

// One note serves all rows: each row sets the sign-in state, sends its word and compares one entry
// of the data the popup was given.
TEST_F(NoteViewCommandsTest, ToolWordsOpenTheirPopupsWithTheNotesData)
{
    struct Case
    {
        QString word;
        QString signedInAs;
        QString popup;
        QString key;
        QVariant value;
    };
    // The title is opened with blanks around it. The export popup gets it as it stands, the two
    // sharing popups get it trimmed, and the sign-in state decides which of these two opens.
    const QList<Case> cases {
        { "PDF", "", "PdfExportPopup", "txtNoteTitle", "  Trip notes " },
        { "PDF", "", "PdfExportPopup", "noteSelColor", 0x336699 },
        { "Share_Note", "", "GCMRegisterPopup", "noteTitle", "Trip notes" },
        { "Share_Note", "a@b.c", "GCMSharePopup", "noteTitle", "Trip notes" },
        { "WebLink", "", "AddWebLinkPopup", "", {} },
        { "MoveToNotebook", "", "ShowNotebookPopup", "strHeading", "Select Notebook" },
    };
    addNote("N1", "2025-05-01 08:00:00.000");
    addAttachment("Q1", "N1", "QuickNote", "call first", "", "2025-05-01 09:00:00.000");
    NoteView *v = open("OPEN_NOTE", "N1", "  Trip notes ");
    ASSERT_TRUE(waitRows(v, 1));
    // The colour is changed once, before the loop; the second PDF row expects the same 0x336699
    // back as noteSelColor.
    send("COLOR_CHANGED", "", [](OptionDataClass &d) { d.noteColor = 0x336699; });
    for (const Case &c : cases) {
        SCOPED_TRACE((c.word + " " + c.popup).toStdString());
        AppModel::getInstance().gcmRegisteredEmailID = c.signedInAs;
        // Planted so that the check further down can see it emptied; an option that was empty from
        // the start would prove nothing.
        AppModel::getInstance().tempSelectedReminderOption = "Daily";
        word(c.word);
        EXPECT_EQ(topName(), c.popup);
        EXPECT_TRUE(top() && top()->isModal());
        // The link popup has no entry to compare, so its row checks just the name and that it is
        // modal.
        if (!c.key.isEmpty()) {
            EXPECT_EQ(topData().value(c.key), c.value);
        }
        EXPECT_EQ(AppModel::getInstance().tempSelectedReminderOption, "") << "emptied first";
        closePopups();
    }
    word("PDF");
    EXPECT_EQ(topData().value("allNoteItems").toList().size(), 1);
    closePopups();
    word("Email");
    EXPECT_EQ(v->mailRequests(), 1);
    word("NoSuchWord");
    // Covers two words at once: neither the mail request nor the unknown word, both sent after the
    // last closing, may leave a popup open.
    EXPECT_FALSE(stage->popups()->hasPopups());
}

TEST_F(NoteViewCommandsTest, NotebookChooserHeadingFollowsTheNotebooksKnown)
{
    struct Case
    {
        QString navBook;
        QString modelBook;
        QString heading;
        QString navAfter;
    };
    // The screen's own notebook wins over the model's: 3 stays 3 although the model says 7. With
    // just the model's 7 known, the screen takes it over and keeps it. With neither known the
    // heading changes and the id stays empty.
    const QList<Case> cases {
        { "", "", "Change Notebook", "" },
        { "", "7", "Select Notebook", "7" },
        { "3", "7", "Select Notebook", "3" },
    };
    NoteView *v = openFilled();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.heading.toStdString() + " " + c.navBook.toStdString());
        // Written into the live record of the open screen, so one note can serve all rows. Both
        // ids are set each time, because the second row leaves 7 behind in the record.
        v->navigationData().notebookID = c.navBook;
        AppModel::getInstance().notebookID = c.modelBook;
        word("MoveToNotebook");
        EXPECT_EQ(topName(), "ShowNotebookPopup");
        EXPECT_EQ(topData().value("strHeading").toString(), c.heading);
        EXPECT_EQ(v->navigationData().notebookID, c.navAfter);
        closePopups();
    }
}

TEST_F(NoteViewCommandsTest, EmptyNoteRefusesExportAndMail)
{
    // The note has its row in Notes but no attachment, so both words meet an empty item list and
    // have to answer with a toast alone.
    addNote("N0", "2025-05-01 08:00:00.000");
    NoteView *v = open("OPEN_NOTE", "N0");
    ASSERT_NE(v, nullptr);
    word("PDF");
    word("Email");
    EXPECT_FALSE(stage->popups()->hasPopups());
    EXPECT_EQ(v->mailRequests(), 0);
    EXPECT_TRUE(toasts().contains("Empty note can not be exported..."));
    EXPECT_TRUE(toasts().contains("There are no note items to email...."));
}

TEST_F(NoteViewCommandsTest, DropDownsOpenUnderTheirButtons)
{
    NoteView *v = open("CREATE_NOTE");
    ASSERT_NE(v, nullptr);
    word("Attach");
    ASSERT_TRUE(v->attachDdMenu()->isOpen());
    // The button sits inside the header, so its left edge is first mapped to the note screen's
    // coordinates before it is compared with the menu's.
    EXPECT_EQ(v->attachDdMenu()->x(), v->optionHead()->btnAttach()->mapTo(v, QPoint()).x());
    EXPECT_GE(v->attachDdMenu()->y(), v->optionHead()->geometry().bottom());
    EXPECT_FALSE(v->attachDdMenu()->listData().isEmpty()) << "filled before opening";

    // With a menu open, going back closes the menu and leaves the note screen standing; the next
    // word is still handled by the same screen.
    v->onBackClicked();
    EXPECT_FALSE(v->attachDdMenu()->isOpen());
    word("Menu");
    ASSERT_TRUE(v->cnDdMenu()->isOpen());
    // QRect::right() is left plus width minus 1, so a menu flush with the screen's edge ends at
    // width() - 1.
    EXPECT_EQ(v->cnDdMenu()->geometry().right(), v->width() - 1) << "at the right edge";
}

// No tool word is sent here: the action in the navigation record alone must start the capture, the
// recorder or the editor once the screen is active.
TEST_F(NoteViewCommandsTest, QuickAddActionsRunTheirWordAtActivation)
{
    struct Case
    {
        QString action;
        QString capture;
        QString component;
        QString editorKind;
        bool recorder;
    };
    const QList<Case> cases {
        { "QUICK_ADD_PICTURE", "Picture", "", "", false },
        { "QUICK_ADD_VIDEO", "Video", "", "", false },
        { "QUICK_ADD_AUDIO", "", "", "", true },
        { "QUICK_ADD_REMINDER", "", "Reminder", "REMINDER", false },
        { "QUICK_ADD_EVENT", "", "Event", "EVENT", false },
        { "QUICK_ADD_TODO", "", "Todo List", "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action.toStdString());
        NoteView *v = open(c.action);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(
            v->captureRequests(), c.capture.isEmpty() ? QStringList() : QStringList { c.capture });
        EXPECT_EQ(v->isRecorderShown(), c.recorder);
        EXPECT_EQ(v->componentType(), c.component);
        // The to-do row names no kind, so it is checked through componentType() alone and the
        // editor's data is left out.
        if (!c.editorKind.isEmpty()) {
            ASSERT_NE(editorOf(v), nullptr);
            EXPECT_EQ(editorOf(v)->objectName(), "AddEventReminder");
            EXPECT_EQ(editorOf(v)->data().toMap().value("kind").toString(), c.editorKind);
        }
        // The recorder and the inline editors cover the note, which puts the option header into
        // "reminder". Picture and video just send a capture request and leave it in "edit".
        const bool covered = c.recorder || !c.component.isEmpty();
        EXPECT_EQ(v->optionHead()->currentState(), covered ? "reminder" : "edit");
        // Each row opens a new note, so this one is discarded to bring the stack back to Home
        // before the next.
        send("ON_DISCARD", "NOTE_EDIT");
        settleAll();
        ASSERT_EQ(stage->screens()->activeScreenName(), "Homescreen");
    }
}

// An editor taller than the room a turned phone leaves scrolls above the
// title; the title and the list keep their place, and the room follows the
// rows the editor shows.
TEST_F(NoteViewCommandsTest, ATallEditorScrollsAboveTheTitleOfATurnedPhone)
{
    // Rows of a fixed height, as the editors lay theirs out.
    QWidget *rows = nullptr;
    // The factory writes to a local variable of this test, so it must not run after the test has
    // ended; SetUp() registers the placeholder again before the next one.
    UiRegistry::registerWidget(NoteView::EVENT_REMINDER_EDITOR, [&](const QVariant &) {
        auto *editor = new QWidget;
        auto *column = new QVBoxLayout(editor);
        // Without margins the editor is just as tall as its rows, so 600 and 120 can be compared
        // directly with the height of the scroll area.
        column->setContentsMargins(0, 0, 0, 0);
        rows = new QWidget(editor);
        rows->setFixedHeight(600);
        column->addWidget(rows);
        return editor;
    });
    stage->resize(800, 480);
    NoteView *v = open("CREATE_NOTE");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(waitRows(v, 1));
    word("Event");
    ASSERT_NE(rows, nullptr);
    auto *scroll = v->findChild<QScrollArea *>("editorScroll");
    ASSERT_NE(scroll, nullptr);
    // Measures the three parts and returns the height given to the editor. Pending layout work is
    // processed first, and the places are mapped to the note screen, since the parts may have
    // different parents. It runs once for the tall editor and once for the short one.
    const auto placed = [&] {
        QApplication::processEvents();
        const QRect box(scroll->mapTo(v, QPoint()), scroll->size());
        const QRect title(v->titleLine()->mapTo(v, QPoint()), v->titleLine()->size());
        const QRect list(v->leftScroller()->mapTo(v, QPoint()), v->leftScroller()->size());
        EXPECT_LE(box.bottom(), title.top()) << "above the title";
        EXPECT_LE(title.bottom(), list.top());
        EXPECT_GE(list.height(), v->leftScroller()->minimumSizeHint().height());
        EXPECT_LE(list.bottom(), v->rect().bottom());
        return box.height();
    };
    const int room = placed();
    // The whole stage is 480 high, so rows of 600 cannot fit beside the title and the list; the
    // area must be shorter and the scroll bar must have a range.
    EXPECT_LT(room, 600);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the rest is a scroll away";
    rows->setFixedHeight(120);
    // The new height travels up through posted layout events, so the event loop gets some time
    // before the parts are measured again.
    QTest::qWait(20);
    EXPECT_EQ(placed(), 120) << "no taller than the editor";
    send("NEW_EVENT", "CANCEL_EVENT");
    settleAll();
    // The scroll area goes together with the editor; one left behind would keep taking room above
    // the title.
    EXPECT_EQ(v->findChild<QScrollArea *>("editorScroll"), nullptr);
}

TEST_F(NoteViewCommandsTest, InlineEditorOpensAboveTheTitleAndItsAnswersCloseIt)
{
    struct Case
    {
        QString word;
        QString answer;
        QString mode;
        QString kind;
        int stored;
    };
    // Each word is paired with the answer its editor sends. The saving modes leave one item of the
    // given kind, the cancelling ones none; the to-do editor cancels with CANCEL, the event editor
    // with CANCEL_EVENT.
    const QList<Case> cases {
        { "Event", "NEW_EVENT", "SAVE_EVENT", "Event", 1 },
        { "Reminders", "NEW_REMINDER", "SAVE_REMINDER", "Reminder", 1 },
        { "ToDo List", "NEW_TODO", "SAVE_TODO", "TODO", 1 },
        { "Event", "NEW_EVENT", "CANCEL_EVENT", "Event", 0 },
        { "ToDo List", "NEW_TODO", "CANCEL", "TODO", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.word + " " + c.mode).toStdString());
        NoteView *v = open("CREATE_NOTE");
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(waitRows(v, 1));
        word(c.word);
        PlaceholderWidget *editor = editorOf(v);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->objectName(), c.word == "ToDo List" ? "AddTodoList" : "AddEventReminder");
        EXPECT_TRUE(editor->isVisible());
        EXPECT_LT(editor->geometry().top(), v->titleLine()->geometry().top()) << "above the title";
        // The title and the list are locked while the editor is open, and the answer has to unlock
        // both again, after a cancel as well as after a save.
        EXPECT_FALSE(v->titleLine()->isEnabled());
        EXPECT_FALSE(v->leftScroller()->isEnabled());
        EXPECT_EQ(v->scrHead()->currentState(), "reminder");
        EXPECT_EQ(v->optionHead()->currentState(), "reminder");

        // The cancelling rows carry the same filled fields as the saving ones, so they show that a
        // cancel drops an answer that has content.
        send(c.answer, c.mode, [&](OptionDataClass &d) {
            d.EvtRemName = "Dentist";
            d.EvtRemDate = kNow.addDays(1);
            d.evtRemDetails.EventReminderTitle = "Dentist";
            d.evtRemDetails.EventReminderType = c.word == "Event" ? "Event" : "Reminder";
            d.evtRemDetails.ContextID = "";
        });
        settleAll();
        EXPECT_EQ(v->addEvtRem(), nullptr);
        EXPECT_EQ(v->addTodo(), nullptr);
        EXPECT_EQ(v->componentType(), "");
        EXPECT_TRUE(v->titleLine()->isEnabled());
        EXPECT_TRUE(v->leftScroller()->isEnabled());
        EXPECT_EQ(v->scrHead()->currentState(), "edit");
        EXPECT_EQ(v->optionHead()->currentState(), "edit");
        // Inside the new note's transaction: read back through the reload.
        EXPECT_TRUE(waitRows(v, 1 + c.stored));
        EXPECT_EQ(kinds(v).count(c.kind), c.stored);

        // No editor open: an editor's answer from another screen stores nothing here.
        send(c.answer, c.mode);
        settleAll();
        // Twice the pause, with a settling on either side, gives a wrongly stored item the time to
        // show up in the list before it is counted.
        QTest::qWait(NotesDAO::NOTE_ITEMS_PAUSE_MS * 2);
        settleAll();
        EXPECT_EQ(kinds(v).count(c.kind), c.stored);
        send("ON_DISCARD", "NOTE_EDIT");
        settleAll();
        ASSERT_EQ(stage->screens()->activeScreenName(), "Homescreen");
    }
}

TEST_F(NoteViewCommandsTest, CancelRefusesWhileARecorderOrAFilledEditorIsOpen)
{
    struct Case
    {
        QString word;
        QString title;
        int itemCount;
        QString toast; // empty: the unsaved-note question
    };
    // The recorder refuses as soon as it is open. An event title of blanks counts as empty, as the
    // row with two spaces shows, while a to-do list counts as filled through its title or through
    // a single item.
    const QList<Case> cases {
        { "Audio", "", 0, "Please save or cancel the audio..." },
        { "Event", "Dentist", 0, "Please save or cancel the event..." },
        { "Reminders", "Pills", 0, "Please save or cancel the reminder..." },
        { "Event", "  ", 0, "" },
        { "ToDo List", "Shopping", 0, "Please save or cancel the Todo List..." },
        { "ToDo List", "", 1, "Please save or cancel the Todo List..." },
        { "ToDo List", "", 0, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.word + " '" + c.title + "'").toStdString());
        // The address difference is the row's index, so the rows get notes N0 to N6. It works
        // because c is a reference into the list; with a copy the pointers would not belong
        // together.
        const QString id = "N" + QString::number(&c - cases.data());
        NoteView *v = openFilled(id);
        v->onEditClicked();
        settleAll();
        word(c.word);
        // A placeholder has no input fields, so what a user would have typed is set as the
        // properties "title" and "itemCount". The Audio row has a recorder instead of an editor
        // and skips this.
        if (QWidget *editor = editorOf(v)) {
            editor->setProperty("title", c.title);
            editor->setProperty("itemCount", c.itemCount);
        }
        // Opening and editing may have left toasts of their own; they are dropped so that the
        // exact comparison sees just what the cancel caused.
        bridge.clearCalls();
        v->onCancelPress();
        if (c.toast.isEmpty()) {
            EXPECT_EQ(topName(), "AlertPopup");
            EXPECT_TRUE(toasts().isEmpty());
        } else {
            EXPECT_EQ(toasts(), QStringList { c.toast });
            EXPECT_FALSE(stage->popups()->hasPopups());
            // A refusal must not throw away what the user has begun: the recorder or the editor
            // has to be open still.
            EXPECT_TRUE(v->isRecorderShown() || editorOf(v)) << "left open";
        }
        EXPECT_EQ(stage->screens()->activeScreen(), v);
        closePopups();
        // Sent for each row, though just the Audio row has a recorder to stop; after that the
        // discard finds nothing in its way.
        send("STOP_AUDIO");
        EXPECT_FALSE(v->isRecorderShown());
        send("ON_DISCARD", "NOTE_EDIT");
        settleAll();
    }
}

TEST_F(NoteViewCommandsTest, ListPositionFollowsTheKeyboardNeverBelowZero)
{
    addNote("N1", "2025-05-01 08:00:00.000");
    // The minute is padded to two digits, so i = 3 gives 09:03 and the forty texts run from 09:00
    // to 09:39 with no time used twice.
    for (int i = 0; i < 40; ++i)
        addAttachment(QString("Q%1").arg(i), "N1", "QuickNote", QString("text %1").arg(i), "",
            QString("2025-05-01 09:%1:00.000").arg(i, 2, 10, QChar('0')));
    NoteView *v = open("OPEN_NOTE", "N1");
    ASSERT_TRUE(waitRows(v, 40));
    QScrollBar *bar = v->leftScroller()->verticalScrollBar();
    // The highest position expected below is 70, so a range above 200 keeps the scroll bar's own
    // upper limit out of the results.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 200; }, kWaitMs));
    struct Step
    {
        QString action;
        int start;
        double size;
        int end;
    };
    // Keyboard up adds the size, 50 + 20 = 70, but just when the list is scrolled already.
    // Keyboard down takes it off, 50 - 20 = 30, and stops at 0 where 50 - 80 would give -30.
    const QList<Step> steps {
        { "KEYBOARD_UP", 50, 20, 70 },
        { "KEYBOARD_UP", 0, 20, 0 }, // not scrolled down: stays
        { "KEYBOARD_DOWN", 50, 20, 30 },
        { "KEYBOARD_DOWN", 50, 80, 0 },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.action.toStdString() + " from " + std::to_string(s.start));
        bar->setValue(s.start);
        send(s.action, "", [&](OptionDataClass &d) { d.totalScrollSize = s.size; });
        EXPECT_EQ(bar->value(), s.end);
    }
}

TEST_F(NoteViewCommandsTest, BusRowsActOnTheOpenNote)
{
    NoteView *v = openFilled();
    // Colour in "view" is written at once.
    send("COLOR_CHANGED", "", [](OptionDataClass &d) { d.noteColor = 0x336699; });
    settleAll();
    EXPECT_EQ(v->optionHead()->noteSelColor(), 0x336699);
    EXPECT_TRUE(v->optionHead()->showsColorDisc());
    // In "view" no edit is open that would hold the change back, so the colour can be read
    // straight from the table.
    EXPECT_EQ(scalar("SELECT ColorCode FROM Notes WHERE UNoteID = 'N1'").toInt(), 0x336699);

    // A new link in "edit" is stored with its name and address.
    v->onEditClicked();
    settleAll();
    // The name travels in EvtRemName and the address in selContextName; the stored item gives them
    // back as FileName and OriginalFileName.
    send("WEBLINK", "SAVE_NEW_WEBLINK", [](OptionDataClass &d) {
        d.EvtRemName = "Docs";
        d.selContextName = "example.org/docs";
    });
    // Inside the edit's transaction: read back through the screen's reload.
    ASSERT_TRUE(waitRows(v, 2));
    // Stays empty if the list holds no link, and then both comparisons below fail.
    QVariantMap link;
    for (const QVariant &item : v->allNoteItems())
        if (item.toMap().value("AttachmentType") == "Weblink")
            link = item.toMap();
    EXPECT_EQ(link.value("FileName").toString(), "Docs");
    EXPECT_EQ(link.value("OriginalFileName").toString(), "example.org/docs");

    send("LOCATION_CHANGED");
    send("DELETE_RECOMMENDATION", "RECOMMENDATION",
        [](OptionDataClass &d) { d.selContextID = "R1"; });
    settleAll();
    EXPECT_TRUE(toasts().contains("Clue has been deleted..."));

    // An error on the bus shows the error dialog over the note.
    ErrorDataClass error;
    error.strErrorMsg = "disk full";
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, error);
    auto *dialog = qobject_cast<ErrorPopup *>(top());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->errorMessage(), "disk full");
    closePopups();
    send("ON_DISCARD", "NOTE_EDIT");
    settleAll();
}

TEST_F(NoteViewCommandsTest, PhonebookLeavesForTheSharedNotesScreen)
{
    openFilled();
    send("SHOW_PHONEBOOK", "CONTACTS");
    settleAll();
    Screen *s = stage->screens()->activeScreen();
    ASSERT_EQ(stage->screens()->activeScreenName(), "SharedNoteView");
    // The message the new screen was opened with is its data: mode CONTACTS has become
    // SHOW_CONTACTS, and the action Phonebook.
    const auto data = s->data().value<OptionDataClass>();
    EXPECT_EQ(data.Mode, "SHOW_CONTACTS");
    EXPECT_EQ(data.Action, "Phonebook");
}

TEST_F(NoteViewCommandsTest, DeletingAnItemCountsOnlyOnceTheStoreDeleted)
{
    struct Case
    {
        QString kind;
        bool fails;
        QString toast;
    };
    // The toast repeats the kind except for VOICE, which is called Audio. The last row repeats the
    // first with a store that refuses, and must claim nothing.
    const QList<Case> cases {
        { "PICTURE", false, "PICTURE has been deleted..." },
        { "VOICE", false, "Audio has been deleted..." },
        { "QuickNote", false, "QuickNote has been deleted..." },
        { "PICTURE", true, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString() + (c.fails ? " failing" : ""));
        const QString id = "N" + QString::number(&c - cases.data());
        addNote(id, "2025-05-01 08:00:00.000");
        addAttachment("A" + id, id, c.kind, "item", "f.jpg", "2025-05-01 09:00:00.000");
        // The stored size equals the size sent with the delete message, so the note's total must
        // fall by exactly 2000000.
        exec("UPDATE NoteAttachment SET ItemSize = 2000000 WHERE UNoteAttachmentID = ?",
            { "A" + id });
        NoteView *v = open("OPEN_NOTE", id);
        ASSERT_TRUE(waitRows(v, 1));
        // The trigger makes SQLite itself refuse the delete, so the failure comes from the store.
        // It is created before the edit begins and dropped after the discard, which keeps both
        // outside the edit's transaction.
        if (c.fails)
            exec("CREATE TRIGGER refuse BEFORE DELETE ON NoteAttachment BEGIN "
                 "SELECT RAISE(ABORT, 'no'); END");
        v->onEditClicked();
        settleAll();
        const double before = v->totalNoteSize();
        bridge.clearCalls();
        send("DELETE_ATTACHMENT_ITEM", c.kind, [&](OptionDataClass &d) {
            d.selContextID = "A" + id;
            d.totalScrollSize = 2000000;
            d.FileName = "f.jpg";
        });
        settleAll();
        if (c.fails) {
            // After a refused delete the total must be just what it was, and no file may be noted
            // for removal; otherwise the item would remain with its file gone.
            EXPECT_EQ(v->totalNoteSize(), before);
            EXPECT_TRUE(v->deletedFiles().isEmpty());
            for (const QString &t : toasts())
                EXPECT_FALSE(t.contains("has been deleted")) << t.toStdString();
        } else {
            EXPECT_EQ(v->totalNoteSize(), before - 2000000);
            EXPECT_TRUE(toasts().contains(c.toast));
            // The quick text's row and message name f.jpg as well, yet no file may be noted for
            // it; just the picture and the recording list theirs.
            const bool media = c.kind != "QuickNote";
            EXPECT_EQ(v->deletedFiles().names(), media ? QStringList { "f.jpg" } : QStringList());
        }
        send("ON_DISCARD", "NOTE_EDIT");
        settleAll();
        if (c.fails)
            exec("DROP TRIGGER refuse");
    }
}

TEST_F(NoteViewCommandsTest, DeletingAClueSaysSoOnlyOnceTheStoreDeleted)
{
    openFilled();
    // The same open note sees a delete that works and then one the store refuses. Each round has
    // its own clue, so the second does not depend on what the first left.
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "failing" : "deleted");
        const QString id = fails ? "R2" : "R1";
        exec("INSERT INTO NoteRecommendation (URecommendationID, UNoteID, Title, isSynced, "
             "isDeleted) VALUES (?, 'N1', 'A clue', 0, 0)",
            { id });
        if (fails)
            exec("CREATE TRIGGER refuse BEFORE DELETE ON NoteRecommendation BEGIN "
                 "SELECT RAISE(ABORT, 'no'); END");
        bridge.clearCalls();
        send("DELETE_RECOMMENDATION", "RECOMMENDATION",
            [&](OptionDataClass &d) { d.selContextID = id; });
        settleAll();
        // Asks the table itself, not the screen: the refused clue must still have its row, the
        // deleted one must not.
        const int left
            = scalar("SELECT COUNT(*) FROM NoteRecommendation WHERE URecommendationID = ?", { id })
                  .toInt();
        EXPECT_EQ(left, fails ? 1 : 0);
        EXPECT_EQ(toasts().contains("Clue has been deleted..."), !fails);
        if (fails)
            exec("DROP TRIGGER refuse");
    }
    closePopups();
}

TEST_F(NoteViewCommandsTest, DeletingTheNotePassesItsStoredSyncFlag)
{
    // S0 and S1 differ in the stored flag alone. The test follows it from the table through the
    // dialog to what is left after the button is pressed.
    for (const int synced : { 0, 1 }) {
        SCOPED_TRACE(synced);
        const QString id = QString("S%1").arg(synced);
        addNote(id, "2025-05-01 08:00:00.000", "1", synced);
        NoteView *v = open("OPEN_NOTE", id, "A title of exactly thirty char");
        ASSERT_NE(v, nullptr);
        word("Delete_Note");
        settleAll();
        auto *dialog = qobject_cast<AlertPopup *>(top());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->isSynced, synced);
        EXPECT_EQ(dialog->itemType, "NOTE");
        EXPECT_EQ(dialog->itemID, id);
        QTest::qWait(1);
        // SetUp() sets the density to HIGH, so the heading keeps 25 characters. The title has 30;
        // its last five, a blank and "char", give way to two dots.
        EXPECT_EQ(dialog->labHead()->text(), "Delete Note : A title of exactly thirty..");
        dialog->btnSave()->click();
        settleAll();
        const int left = scalar("SELECT COUNT(*) FROM Notes WHERE UNoteID = ?", { id }).toInt();
        // The flag doubles as the expected number of rows: 0 left for the note that was not
        // synced, 1 for the synced one, whose row then has isDeleted set.
        EXPECT_EQ(left, synced) << "a synced note is only marked deleted";
        if (synced) {
            EXPECT_EQ(scalar("SELECT isDeleted FROM Notes WHERE UNoteID = ?", { id }).toInt(), 1);
        }
        EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
    }
}

TEST(NoteViewRules, DeleteHeadingCutsByDensity)
{
    // The digits let the kept length be read off: HIGH keeps 25 characters and LOW keeps 21. A
    // title of exactly 25 fits under HIGH and gets no dots.
    const QString thirty = "123456789012345678901234567890";
    EXPECT_EQ(NoteView::deleteHeading(thirty, "HIGH"), "Delete Note : 1234567890123456789012345..");
    EXPECT_EQ(NoteView::deleteHeading(thirty, "LOW"), "Delete Note : 123456789012345678901..");
    EXPECT_EQ(NoteView::deleteHeading(thirty.left(25), "HIGH"),
        "Delete Note : 1234567890123456789012345");
}

TEST(NoteViewRules, AddressesOpenOnlyAsWebAddresses)
{
    struct Case
    {
        QString address;
        QString url; // empty: refused
    };
    const QList<Case> cases {
        { "  example.com/a ", "http://example.com/a" },
        { "https://example.com", "https://example.com" },
        { "HTTP://Example.com/X", "HTTP://Example.com/X" },
        { "example.com:8080/x", "http://example.com:8080/x" },
        { "javascript:alert(1)", "" },
        { "file:///etc/passwd", "" },
        { "ftp://files.example.com", "" },
        { "see http://example.com", "" },
        { "   ", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const QUrl url = NoteView::browserUrl(c.address);
        if (c.url.isEmpty()) {
            // A refusal may come back as an empty or as an invalid address; callers have to expect
            // both.
            EXPECT_TRUE(url.isEmpty() || !url.isValid()) << url.toString().toStdString();
        } else {
            EXPECT_EQ(url, QUrl(c.url));
        }
    }
}

TEST(NoteViewRules, PictureIndexComparesNamesWithoutThumbnailPrefix)
{
    const auto pic = [](const QString &name) { return QVariantMap { { "FileName", name } }; };
    const QVariantList pics { pic("a.jpg"), pic("th_b.jpg"), pic("c.jpg") };
    // The th_ prefix is ignored on both sides: the entry stored as th_b.jpg is found at 1 with and
    // without the prefix in the name asked for.
    EXPECT_EQ(NoteView::pictureIndex(pics, "b.jpg"), 1);
    EXPECT_EQ(NoteView::pictureIndex(pics, "th_b.jpg"), 1);
    EXPECT_EQ(NoteView::pictureIndex(pics, "c.jpg"), 2) << "a tile not drawn yet";
    // A name that is not in the list gives the list's size, here 3 for three pictures, and not -1.
    // The result is a usable index just while it is below the size.
    EXPECT_EQ(NoteView::pictureIndex(pics, "z.jpg"), 3);
}

TEST_F(NoteViewCommandsTest, ShowingAPictureOpensTheViewerAtIt)
{
    NoteView *v = openFilled();
    const QString path = addMedia("b.jpg");
    // The wanted picture stands second, so the viewer is expected to start at index 1 in both
    // rows.
    AppModel::getInstance().notePics = QVariantList { QVariantMap { { "FileName", "th_a.jpg" } },
        QVariantMap { { "FileName", "b.jpg" } } };
    struct Case
    {
        QString type;
        QString path;
        bool single;
    };
    // The viewer expects its path with each slash doubled, so "a/b" becomes "a//b". A sample
    // picture gets a resource path, which starts with a colon, and is shown on its own without the
    // others.
    const QList<Case> cases {
        { "", QString(path).replace("/", "//"), false },
        { "Sample", "://assets//Images//samples//b.jpg", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        send("SHOW_ATTACHMENT_ITEM", "PICTURE", [&](OptionDataClass &d) {
            d.FileName = "b.jpg";
            d.Type = c.type;
        });
        EXPECT_EQ(topName(), "PicDisplayPopup");
        EXPECT_EQ(topData().value("xPic").toInt(), 1);
        EXPECT_EQ(topData().value("isSinglePicView").toBool(), c.single);
        EXPECT_EQ(topData().value("picPath").toString(), c.path);
        closePopups();
    }
    send("SHOW_ATTACHMENT_ITEM", "PICTURE", [](OptionDataClass &d) { d.FileName = "../b.jpg"; });
    EXPECT_FALSE(stage->popups()->hasPopups()) << "a name outside the folder";
    (void)v;
}

// The sample notes' pictures come with the app, wherever it was started from.
TEST_F(NoteViewCommandsTest, ASamplePictureShowsThePackagedPicture)
{
    openFilled();
    for (const char *name : { "SampleWelcome.jpg", "SampleTrip.png" }) {
        SCOPED_TRACE(name);
        // No file is put into the media folder in this test, so the picture can come from the
        // app's resources alone.
        send("SHOW_ATTACHMENT_ITEM", "PICTURE", [&](OptionDataClass &d) {
            d.FileName = name;
            d.Type = "Sample";
        });
        ASSERT_EQ(topName(), "PicDisplayPopup");
        // What the viewer shows from the path it is given.
        ZoomablePicture picture;
        picture.setSource(topData().value("picPath"));
        // The exact size shows that a picture was really loaded from the path; a path that merely
        // looks right would not pass.
        EXPECT_EQ(picture.image().size(), QSize(480, 320))
            << topData().value("picPath").toString().toStdString();
        closePopups();
    }
}

TEST_F(NoteViewCommandsTest, ShowingMediaPlaysOnlySafeNamesInTheMediaFolder)
{
    openFilled();
    addMedia("v.mp4");
    addMedia("r.wav");
    addMedia("doc.pdf");
    // This file exists, so it is refused for its name alone. The caret separates the name from the
    // kind in the text for OpenPDF, as in "doc.pdf^FILE", and a caret in the name would shift the
    // fields.
    addMedia("a^b.pdf");
    struct Case
    {
        QString kind;
        QString name;
        QString context; // empty: nothing called
        QString text;
    };
    // Each of the last three rows is refused for one reason: a caret in the name, a path that
    // leads out of the folder, and a file that is not there.
    const QList<Case> cases {
        { "VIDEO", "v.mp4", "Camera", "v.mp4" },
        { "VOICE", "r.wav", "Camera", "r.wav" },
        { "FILE", "doc.pdf", "OpenPDF", "doc.pdf^FILE" },
        { "FILE", "a^b.pdf", "", "" },
        { "VIDEO", "../v.mp4", "", "" },
        { "VOICE", "missing.wav", "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.kind + " " + c.name).toStdString());
        bridge.clearCalls();
        send("SHOW_ATTACHMENT_ITEM", c.kind, [&](OptionDataClass &d) { d.FileName = c.name; });
        const auto camera = callsTo("Camera");
        const auto pdf = callsTo("OpenPDF");
        QStringList texts;
        // Calls to both contexts are gathered, leaving out init and calls without text, so that a
        // refused row can demand that no text at all was sent.
        for (const auto &call : camera + pdf)
            if (call.function != "init" && !call.text().isEmpty())
                texts << call.text();
        // The context just tells a called row from a refused one; the text itself is looked for
        // among the calls of both contexts.
        if (c.context.isEmpty()) {
            EXPECT_TRUE(texts.isEmpty()) << texts.join(",").toStdString();
        } else {
            EXPECT_TRUE(texts.contains(c.text)) << texts.join(",").toStdString();
        }
    }
}

TEST_F(NoteViewCommandsTest, LinksOpenInTheBrowserOnlyWithNetworkAndAWebAddress)
{
    openFilled();
    // SetUp() left both connection flags off, so the address is not opened although it is a good
    // one.
    send("SHOW_ATTACHMENT_ITEM", "Weblink", [](OptionDataClass &d) { d.FileName = "example.com"; });
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(toasts().contains("Not connected to any Wifi or data connection..."));

    AppModel::getInstance().bNetConnected = true;
    send("SHOW_ATTACHMENT_ITEM", "Weblink", [](OptionDataClass &d) { d.FileName = "example.com"; });
    // A clue takes the same way to the browser as a link; its address has a scheme already and is
    // passed on unchanged.
    send("SHOW_ATTACHMENT_ITEM", "RECOMMENDATION",
        [](OptionDataClass &d) { d.FileName = "https://clue.example.com/x"; });
    send("SHOW_ATTACHMENT_ITEM", "Weblink",
        [](OptionDataClass &d) { d.FileName = "javascript:alert(1)"; });
    EXPECT_EQ(
        opened, (QList<QUrl> { QUrl("http://example.com"), QUrl("https://clue.example.com/x") }));
    EXPECT_TRUE(toasts().contains(QString(NoteView::LINK_REFUSED)));
}

TEST_F(NoteViewCommandsTest, PushedTextsNavigateOnlyInView)
{
    struct Case
    {
        QString text;
        bool edit;
        QString screen; // active screen afterwards
        QString type;
        QString action;
        bool unloads;
    };
    // The first field after a caret becomes Type. Action gets the second field, or the fixed word
    // GET_GROUP_INFO for a group. In edit the note screen stays and asks for saving, but the
    // unload event is still sent. Texts with too few fields, or not known, change nothing.
    const QList<Case> cases {
        { "CONTACT_REQUEST", false, "SharedNoteView", "", "Buddy Requests", true },
        { "CONTACT_REQUEST", true, "CreateNoteView", "", "", true },
        { "REFRESH_MESSAGE^a@b.c^Ann", false, "UserChatView", "a@b.c", "Ann", true },
        { "CONTACT_REQUEST_ACCEPTED^b@c.d^Bob", false, "UserChatView", "b@c.d", "Bob", true },
        { "GROUP_MESSAGE^g1", false, "CreateNoteView", "", "", false },
        { "MESSAGE", false, "CreateNoteView", "", "", false }, // no fields to read
        { "RETRIEVE_SHARED_NOTE", false, "SharedNoteView", "", "", true },
        { "OPEN_GROUP^g7", false, "UserChatView", "g7", "GET_GROUP_INFO", true },
        { "OPEN_GROUP^g7", true, "CreateNoteView", "", "", true },
        { "SOMETHING_ELSE", false, "CreateNoteView", "", "", false },
    };
    AppModel &model = AppModel::getInstance();
    QObject owner;
    int unloads = 0;
    // Registered once for all rows; it captures the local counter, which each row sets back to 0
    // before its push.
    model.addEventListener(
        AppModelEvent::UNLOAD_LISTEN_IN, &owner, [&](const AppModelEvent &) { ++unloads; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + (c.edit ? " edit" : " view"));
        NoteView *v = openFilled("N" + QString::number(&c - cases.data()));
        if (c.edit) {
            v->onEditClicked();
            settleAll();
        }
        bridge.clearCalls();
        // Counting starts after the note is open and in its state, so that just the unloads caused
        // by the pushed text are seen.
        unloads = 0;
        push(c.text);
        settleAll();
        EXPECT_EQ(stage->screens()->activeScreenName(), c.screen);
        EXPECT_EQ(unloads > 0, c.unloads);
        if (c.edit) {
            EXPECT_EQ(toasts(), QStringList { "\nPlease save the note...\n" });
        }
        if (c.screen != "CreateNoteView") {
            const auto data = stage->screens()->activeScreen()->data().value<OptionDataClass>();
            EXPECT_EQ(data.Type, c.type);
            EXPECT_EQ(data.Action, c.action);
            stage->screens()->popScreen();
            settleAll();
            // A group chat is put above the note, so popping it brings the note back. The other
            // texts replace the note, and popping their screen leads to Home.
            const bool above = c.text.startsWith("OPEN_GROUP");
            EXPECT_EQ(
                stage->screens()->activeScreenName(), above ? "CreateNoteView" : "Homescreen");
        }
        if (stage->screens()->activeScreenName() == "CreateNoteView") {
            // A note in edit has to be discarded, while one in view can simply be popped; either
            // way the next row starts from Home.
            if (view()->currentState() == "edit")
                send("ON_DISCARD", "NOTE_EDIT");
            else
                stage->screens()->popScreen();
            settleAll();
        }
        ASSERT_EQ(stage->screens()->activeScreenName(), "Homescreen");
    }
}

TEST_F(NoteViewCommandsTest, PushedStateTextsChangeTheModel)
{
    openFilled();
    AppModel &model = AppModel::getInstance();
    // Switched off first, because a pushed place name is expected to turn it on as well.
    model.isGpsOn = false;
    push("LATEST_LOCATION_NAME^Berlin Mitte");
    EXPECT_EQ(model.strSelectedLocation, "Berlin Mitte");
    EXPECT_TRUE(model.isGpsOn);
    push("GPS_STATUS^OFF");
    EXPECT_FALSE(model.isGpsOn);
    model.strSelectedLocation = "kept";
    push("LATEST_LOCATION_NAME");
    EXPECT_EQ(model.strSelectedLocation, "kept") << "no field to read";

    // While one shared note is being merged, a further request is refused: the note screen stays
    // and a toast tells why.
    model.isMergingShareDB = true;
    push("RETRIEVE_SHARED_NOTE");
    EXPECT_EQ(stage->screens()->activeScreenName(), "CreateNoteView");
    EXPECT_TRUE(toasts().contains("Another shared note retrieval in process.. "));
    model.isMergingShareDB = false;
}

TEST_F(NoteViewCommandsTest, CluePanelOpensOnceTagsAreKnownAndAttachesSelectedRows)
{
    NoteView *v = openFilled();
    word("Recommendation");
    settleAll();
    ASSERT_NE(v->clueComp(), nullptr) << "the first look-up opens the panel";
    EXPECT_EQ(v->clueComp()->objectName(), "ClueComponent");
    // Remembers this very panel, so the next check can tell a panel that stayed from one that was
    // closed and built anew.
    QPointer<QWidget> panel = v->clueComp();
    word("Recommendation");
    EXPECT_EQ(v->clueComp(), panel.data()) << "an open panel stays";
    v->unloadClueComp();
    EXPECT_EQ(v->clueComp(), nullptr);
    // The first look-up has finished by now. With no clue to show, the same word answers with a
    // toast and leaves the panel closed.
    word("Recommendation");
    EXPECT_TRUE(toasts().contains("No Clue found..."));
    EXPECT_EQ(v->clueComp(), nullptr);

    AppModel &model = AppModel::getInstance();
    const auto clue = [](const QString &id, bool selected) {
        return QVariantMap { { "URecommendationID", id }, { "RecommendationTitle", id },
            { "Selected", selected } };
    };
    // C2 alone is selected, so it alone may be attached; C1 stands before it to show that the
    // first row is not simply taken.
    model.acRecommendations = QVariantList { clue("C1", false), clue("C2", true) };
    v->AttachRecommendation();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return toasts().contains("\nCool.. Tovra attached the clue to your note\n"); },
        kWaitMs));
    // Attaching takes the selection off the row again. The second call below relies on that: it
    // finds nothing selected and does not attach C2 twice.
    EXPECT_FALSE(model.acRecommendations.at(1).toMap().value("Selected").toBool());
    EXPECT_EQ(model.oRecommendationData.value("URecommendationID").toString(), "C2");
    settleAll();

    bridge.clearCalls();
    v->AttachRecommendation(); // nothing selected now
    // A toast could come late, as the first one did, so a short wait comes before the check that
    // there is none.
    QTest::qWait(60);
    EXPECT_TRUE(toasts().isEmpty());

    // An id such as Sample1 marks a sample note, which takes no clues. The id is put back
    // afterwards, since N1 is the note still open.
    model.noteID = "Sample1";
    v->AttachRecommendation();
    EXPECT_TRUE(toasts().contains("\nClue cannot be attached to Sample note\n"));
    model.noteID = "N1";
}

} // namespace

// Stands after the end of the unnamed namespace; the fixture can still be used, because such names
// stay visible to the end of the same source file.
TEST_F(NoteViewCommandsTest, DownloadRequestOpensTheDownloadPopupOverTheNote)
{
    addNote("N1", "2025-05-01 08:00:00.000");
    NoteView *v = open("OPEN_NOTE", "N1", "Trip notes");
    ASSERT_NE(v, nullptr);
    // The same message is sent twice, so the merging flag alone decides between the toast and the
    // popup.
    const auto fill = [](OptionDataClass &d) {
        d.selContextID = "41";
        d.Type = "NOTE-7";
    };
    AppModel::getInstance().isMergingShareDB = true;
    send("OPEN_DOWNLOAD_POPUP", "START_SHARE_DOWNLOAD", fill);
    EXPECT_EQ(top(), nullptr);
    EXPECT_TRUE(toasts().contains("Another shared note retrieval in process.. "));

    AppModel::getInstance().isMergingShareDB = false;
    send("OPEN_DOWNLOAD_POPUP", "START_SHARE_DOWNLOAD", fill);
    EXPECT_EQ(topName(), "DownloadingSharedNotePopup");
    // The message's selContextID reaches the popup as sharedID and its Type as sharedNoteID.
    EXPECT_EQ(topData().value("sharedID"), "41");
    EXPECT_EQ(topData().value("sharedNoteID"), "NOTE-7");
    closePopups();
}
