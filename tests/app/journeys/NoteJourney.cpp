/*
 * Drives the note app through the life of one note: it is made with a picture, a file, a web link,
 * a to-do list, an event and a reminder, reopened after a restart, edited against a full disk,
 * deleted and looked for once more. The steps are separate tests that share the home folder and a
 * JSON record of ids and file names written by the first, so they depend on the order in which the
 * last test runs them. Each step acts by taps and typing, waits for what the window shows, and
 * after quitting the app checks what is left in the databases or folders.
 */
#include "JourneyApp.h"
#include "JourneyRun.h"
#include "clock/Clock.h"
#include "com/components/NoteItemList.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/popups/RatingPopup.h"
#include "com/components/renderers/NoteTitleRenderer.h"
#include "com/components/renderers/NotesListRenderer.h"
#include "com/components/renderers/noteItems/PictureItemRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/views/CoachOverlay.h"
#include "com/views/HomeDrawer.h"
#include "com/views/Homescreen.h"
#include "com/views/NoteView.h"
#include "sqlite/SqliteConnection.h"
#include "storage/StorageLocations.h"
#include "support/DrawnColour.h"
#include "support/FullDisk.h"
#include "support/WholeText.h"
#include "ui/Stage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

namespace {

// The first step types these texts in, and the later ones look for the same constants on screen
// and in SQL. The note's row is found by this title, so no other note in the database may carry
// it.
const QString kTitle = QStringLiteral("Trip to the lakes");
const QString kQuickText = QStringLiteral("Pack the tent and two sleeping bags");
const QString kPictureName = QStringLiteral("lake.png");
const QString kFileName = QStringLiteral("packing-list.txt");
const QString kLinkName = QStringLiteral("Lake camping site");
const QString kLinkAddress = QStringLiteral("https://www.lakecamping.example.org/booking");
const QString kListTitle = QStringLiteral("Camping gear");
const QStringList kListItems { QStringLiteral("Tent"), QStringLiteral("Sleeping bags") };
const QString kEventTitle = QStringLiteral("Drive to the lake");
const QString kReminderTitle = QStringLiteral("Buy gas for the stove");
// Items of today show their time; the editors' default is the next full hour.
const QString kItemTime = QStringLiteral("at 10:00 am");

// The picked picture: sky over a meadow.
const QColor kSky(40, 120, 200);
const QColor kMeadow(30, 160, 60);

// What the first step leaves for the later ones to check: the ids and file
// names the note was stored under.
const QString kRecordFile = QStringLiteral("note-record.json");

// GoogleTest builds a fresh fixture object for every TEST_F, so a member could not carry anything
// from one step to the next; that is why ids travel in kRecordFile. Helpers that use ASSERT_*
// return void, because those macros expand to a plain return.
class NoteJourney : public JourneyApp
{
protected:
    // A June Saturday morning in Berlin, at every start of every step.
    static void setClock()
    {
        Clock::setZone("Europe/Berlin");
        // Starting at 9:30 makes 10:00 the next full hour, which is the default time that
        // kItemTime expects. In June Berlin is two hours ahead of UTC, so this moment is 07:30
        // UTC.
        Clock::setRunningFrom(QDateTime(
            QDate(2025, 6, 14), QTime(9, 30), QTimeZone(QByteArrayLiteral("Europe/Berlin"))));
    }

    void startHome()
    {
        // The clock has to be set before the app starts, so that the app's first look at the time
        // already gives the June morning.
        setClock();
        startApp();
        // A first start covers the home screen with hints and opens the
        // drawer; a person closes both.
        if (waitUntil([&] { return !visible<CoachOverlay>().isEmpty(); }, 1500))
            closeHints();
        auto *home = screen<Homescreen>();
        ASSERT_NE(home, nullptr);
        if (waitUntil([&] { return home->drawer()->isOpen(); }, 1000)) {
            tap(named<QPushButton>(QStringLiteral("drawer")));
            // Closed alone is not enough: the drawer must also have stopped sliding, so that the
            // next tap meets a home screen at rest.
            ASSERT_TRUE(waitUntil(
                [&] { return !home->drawer()->isOpen() && !home->drawer()->isSliding(); }));
        }
        // After some starts the prompt to rate the app comes (it is up by
        // the end of the hints' wait); a person puts it off.
        if (!visible<RatingPopup>().isEmpty()) {
            tapText(QStringLiteral("Later"));
            ASSERT_TRUE(waitUntil([this] { return visible<RatingPopup>().isEmpty(); }));
        }
    }

    // Call this only when hints are up or sure to come, since it fails if none appear. Callers for
    // whom hints are optional first wait for them with a short timeout of their own.
    void closeHints()
    {
        ASSERT_TRUE(waitUntil([&] { return !visible<CoachOverlay>().isEmpty(); }));
        doubleTap(visible<CoachOverlay>().first());
        ASSERT_TRUE(waitUntil([&] { return visible<CoachOverlay>().isEmpty(); }))
            << "a double tap did not close the hints";
    }

    // Looks once, without waiting, among the visible widgets of type T. With several matches the
    // first one wins, and with none value(0) gives a null pointer.
    template <typename T = QWidget> T *named(const QString &name) const
    {
        return visible<T>([&](T *w) { return w->objectName() == name; }).value(0);
    }

    // Asked for anew on each use rather than kept, because the note screen comes and goes within a
    // step. The helpers that go through it without a null check need waitForNoteScreen() to have
    // passed.
    NoteView *note() const { return screen<NoteView>(); }

    void waitForNoteScreen()
    {
        ASSERT_TRUE(waitUntil([&] { return note() != nullptr; })) << "no note screen came up";
        // The first note of each kind (new, opened) comes with its hints.
        if (waitUntil([&] { return !visible<CoachOverlay>().isEmpty(); }, 1000))
            closeHints();
    }

    void tapTool(const char *name)
    {
        QToolButton *button = named<QToolButton>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name << " is not on the tool bar";
        tap(button);
    }

    // An entry of the tool bar's drop-down (Attach, or the note's menu).
    void choose(const char *tool, const QString &entry)
    {
        tapTool(tool);
        // The entry exists only while the drop-down is open, so the tool has to be tapped first.
        tapText(entry);
    }

    // Scrolls the note's items until the text shows; the items reload after
    // each change, so it may take a moment to come.
    bool noteShows(const QString &text, int timeoutMs = kWaitMs)
    {
        // The scroller is fetched again on every try. A timeout of 0 is for texts that should be
        // absent, and suits only a note whose items are known to be loaded, for instance right
        // after expectTheNote().
        return waitUntil([&] { return scrollToSee(note()->leftScroller(), text); }, timeoutMs);
    }

    void expectSeen(const QString &text)
    {
        EXPECT_TRUE(noteShows(text)) << text.toStdString() << " is not on the note screen";
    }

    // The saved note as the note screen shows it.
    void expectTheNote(const QString &title, const QString &quickText)
    {
        // Leaving edit state comes first: in the editor the same title and texts would be found in
        // the input fields, and the checks would say nothing about the saved note.
        ASSERT_TRUE(waitUntil([&] { return note()->currentState() == NoteView::VIEW_STATE; }));
        ASSERT_TRUE(waitToSee(title));
        // A stored title reads as one, not in the grey of the placeholder.
        EXPECT_EQ(darkestDrawnColour(note()->titleLine()), NoteTitleRenderer::TITLE_COLOR)
            << "the title is drawn as the placeholder is";
        // Only the title and the quick text are parameters; the other items are compared with the
        // constants the first step typed in. Each text is scrolled to in turn, so they need not
        // fit on the screen together.
        for (const QString &text : { quickText, kFileName, kLinkName, kLinkAddress, kListTitle,
                 kListItems[0], kListItems[1], kEventTitle, kReminderTitle })
            expectSeen(text);
        // The picture tile shows the picture that was picked.
        ASSERT_TRUE(noteShows(kPictureName));
        const auto tiles = visible<PictureItemRenderer>();
        // The picture is scrolled into view just before this, because only visible tiles are
        // listed. Exactly one is expected, so a picture attached twice would fail here.
        ASSERT_EQ(tiles.size(), 1);
        const QImage seen = tiles.first()->grab().toImage();
        const QRect box = tiles.first()->pictureRect();
        // The two points follow the proportions of makePicture(), where sky fills rows 0 to 199 of
        // 300 and meadow the rest. A quarter of the way down is about row 75, so sky; an eighth
        // above the bottom is about row 262, so meadow. An upside-down or blank tile fails. The
        // coordinates are widget pixels, which match the grabbed image at a device pixel ratio of
        // 1.
        EXPECT_EQ(seen.pixelColor(box.center().x(), box.top() + box.height() / 4), kSky);
        EXPECT_EQ(seen.pixelColor(box.center().x(), box.bottom() - box.height() / 8), kMeadow);
        EXPECT_EQ(tiles.first()->titleText(), kPictureName);
        // Event and reminder of today at the editors' default time.
        EXPECT_TRUE(noteShows(kItemTime));
    }

    void openFromHome(const QString &title)
    {
        // The same title also stands on the note screen, so the tap makes sense only once home is
        // known to be in front.
        ASSERT_EQ(activeScreenName(), QString(Homescreen::NAME));
        ASSERT_TRUE(waitToSee(QStringLiteral("Recent Notes")));
        tapText(title);
        waitForNoteScreen();
    }

    // The home screen paints once its lists are in: a picture before that
    // shows what it has not drawn.
    void waitForHomePainted()
    {
        // A widget with updates disabled does not repaint, so the flag turning true again is the
        // sign that the screen may be grabbed. The screen can also be missing for a moment, hence
        // the null check in the same condition.
        EXPECT_TRUE(waitUntil([&] {
            const auto *home = screen<Homescreen>();
            return home && home->updatesEnabled();
        }));
    }

    void backHome()
    {
        // One press has to be enough, so no editor, popup or unsaved change may be open when this
        // is called.
        pressBack();
        ASSERT_TRUE(waitUntil([&] { return activeScreenName() == Homescreen::NAME; }))
            << "back did not lead home";
    }

    // The picked files, made as a person's own files in their home.
    QString makePicture() const
    {
        const QString path = QDir(home()).filePath(QStringLiteral("Pictures/") + kPictureName);
        // The folder may not exist in a fresh home, and QImage::save() does not create it.
        QDir().mkpath(QFileInfo(path).path());
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(kSky);
        QPainter painter(&image);
        // The lower third, rows 200 to 299, is painted over the sky. The colour checks in
        // expectTheNote() and in the picture viewer rely on this split.
        painter.fillRect(0, 200, 400, 100, kMeadow);
        // Painting is ended before the image is saved, so that the painter no longer holds the
        // image.
        painter.end();
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QString makeFile() const
    {
        const QString path = QDir(home()).filePath(QStringLiteral("Documents/") + kFileName);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile goes out of scope on return, which flushes and closes it, so the text is on
        // disk before the app is asked to attach it.
        file.write("tent\nsleeping bags\nstove\n");
        return path;
    }

    // --- what is left on disk ---

    static QList<QVariantMap> mainRows(const QString &sql, const QVariantList &params)
    {
        return readRows(DatabaseConnectionManager::mainDatabasePath(), sql, params);
    }
    static void changeMain(const QString &sql, const QVariantList &params)
    {
        SqliteConnection db;
        // Opening and running are joined by &&, so a failed open skips the statement and the error
        // text printed belongs to the call that failed.
        ASSERT_TRUE(
            db.open(DatabaseConnectionManager::mainDatabasePath(), SqliteConnection::ReadWrite)
            && db.run(sql, params))
            << db.errorText().toStdString();
    }
    static QList<QVariantMap> alertRows(const QString &sql, const QVariantList &params = {})
    {
        return readRows(DatabaseConnectionManager::alertDatabasePath(), sql, params);
    }

    QJsonObject record() const
    {
        // The file lies in the home folder, so the steps must all run with the same one. If it is
        // missing, the test is marked as failed but goes on with an empty object, whose lists are
        // empty too.
        QFile file(QDir(home()).filePath(kRecordFile));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the first step left no record";
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    static QStringList strings(const QJsonValue &value)
    {
        // A missing key or a value that is no array turns into an empty array, so the result is
        // then an empty list.
        QStringList out;
        for (const QJsonValue &v : value.toArray())
            out << v.toString();
        return out;
    }

    // Every file of the note in the media and thumbnail folders.
    static QStringList filesOf(const QStringList &storedNames)
    {
        QStringList found;
        const QString thumbnails = QDir(StorageLocations::applicationStorageDirectory())
                                       .filePath(QStringLiteral("thumbnails"));
        // Three places are tried for each stored name. For "lake.png" they are lake.png in the
        // media folder, and th_lake.png and th_lake.jpg among the thumbnails, since a thumbnail
        // may keep the extension or be a JPEG.
        for (const QString &name : storedNames) {
            const QString base = QFileInfo(name).completeBaseName();
            for (const QString &path : { QDir(StorageLocations::mediaFolder()).filePath(name),
                     QDir(thumbnails).filePath(QStringLiteral("th_") + name),
                     QDir(thumbnails)
                         .filePath(QStringLiteral("th_") + base + QStringLiteral(".jpg")) })
                if (QFile::exists(path))
                    found << path;
        }
        return found;
    }

    // The rows of the note and its items in the main database, by table.
    QStringList rowsLeft(const QJsonObject &note) const
    {
        const QString id = note.value(QStringLiteral("note")).toString();
        QStringList left;
        const auto count = [&](const QString &table, const QString &column, const QString &value) {
            const auto rows = mainRows(
                QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2 = ?").arg(table, column),
                { value });
            if (const int n = rows.value(0).value(QStringLiteral("n")).toInt())
                left << QStringLiteral("%1: %2").arg(table).arg(n);
        };
        count(QStringLiteral("Notes"), QStringLiteral("UNoteID"), id);
        count(QStringLiteral("NoteAttachment"), QStringLiteral("UNoteID"), id);
        count(QStringLiteral("NotebookXReference"), QStringLiteral("UNoteID"), id);
        count(QStringLiteral("NoteTags"), QStringLiteral("UNoteID"), id);
        count(QStringLiteral("Todo"), QStringLiteral("UNoteID"), id);
        count(QStringLiteral("EventReminder"), QStringLiteral("UNoteID"), id);
        // List items and alerts are keyed by the id of their list or event, not by the note. Those
        // ids must come from the record, as the parent rows that would lead to them are gone after
        // a deletion.
        for (const QString &list : strings(note.value(QStringLiteral("todos"))))
            count(QStringLiteral("ToDoItems"), QStringLiteral("UTodoID"), list);
        for (const QString &item : strings(note.value(QStringLiteral("items")))) {
            count(QStringLiteral("Alerts"), QStringLiteral("UEventReminderID"), item);
            count(QStringLiteral("EventReminderTags"), QStringLiteral("UEventReminderID"), item);
        }
        return left;
    }

    static int handedOverAlarms(const QStringList &items)
    {
        int n = 0;
        // Counts rows, not items: contains() gives true or false, which adds 1 or 0, so an item
        // with two alarms counts twice. The whole table is read and filtered here, which leaves
        // out alarms of other notes.
        for (const QVariantMap &row :
            alertRows(QStringLiteral("SELECT EventReminderID FROM ADBAlerts")))
            n += items.contains(row.value(QStringLiteral("EventReminderID")).toString());
        return n;
    }
};

TEST_F(NoteJourney, CreatesTheFullNote)
{
    // Both files are made before the app starts, so they are already there when the file choice is
    // answered.
    const QString picture = makePicture();
    const QString file = makeFile();
    startHome();

    tap(screen<Homescreen>()->btnColor());
    waitForNoteScreen();
    // A new note opens ready for typing, whereas a stored one opens in view state and needs a tap
    // on Edit first.
    ASSERT_EQ(note()->currentState(), NoteView::EDIT_STATE);
    EXPECT_TRUE(toasts().contains(QString(NoteView::NEW_NOTE)));
    shot(QStringLiteral("01-new-note"));

    typeInto(waitForText(QStringLiteral("Note title")), kTitle);
    typeInto(waitForText(QStringLiteral("Add Quick Text")), kQuickText);

    // The choice is laid down before the tap that asks for it, and again for the second
    // attachment.
    willChooseFile(picture);
    choose("btnAttach", QStringLiteral("Attach Picture"));
    ASSERT_TRUE(waitToSee(kPictureName)) << "the picked picture did not come into the note";
    willChooseFile(file);
    choose("btnAttach", QStringLiteral("Attach File"));
    ASSERT_TRUE(waitToSee(kFileName)) << "the picked file did not come into the note";
    shot(QStringLiteral("02-picture-and-file"));

    choose("btnMenu", QStringLiteral("Add Weblink"));
    typeInto(named(QStringLiteral("txtWebLink")), kLinkName);
    typeInto(named(QStringLiteral("txtWebURL")), kLinkAddress);
    shot(QStringLiteral("03-web-link"));
    tapText(QStringLiteral("Save"));
    ASSERT_TRUE(waitToSee(kLinkName));

    choose("btnMenu", QStringLiteral("Add Todo List"));
    typeInto(waitForText(QStringLiteral("List title")), kListTitle);
    tapText(QStringLiteral("Add Items"));
    typeInto(named(QStringLiteral("txtOtherItem")), kListItems[0]);
    // The first item goes in by "Add", which leaves the item picker open for the next one. The
    // message names the tapped category, "Other", and not the typed text "Tent".
    tapText(QStringLiteral("Other"));
    tapText(QStringLiteral("Add"));
    EXPECT_TRUE(waitUntil([&] { return toasts().contains("To-do item 'Other' added"); }));
    typeInto(named(QStringLiteral("txtOtherItem")), kListItems[1]);
    tapText(QStringLiteral("Shopping"));
    // The second item is not confirmed by "Add": "Done" has to take it in as well as close the
    // picker, and the wait for its text proves that it did.
    tapText(QStringLiteral("Done"));
    ASSERT_TRUE(waitToSee(kListItems[1]));
    shot(QStringLiteral("04-todo-editor"));
    tapText(QStringLiteral("Save"));
    // An empty component type means the editor has closed. Without this wait the title could be
    // found in the editor's own field, and the next tool could be tapped too early.
    ASSERT_TRUE(waitUntil([&] { return note()->componentType().isEmpty(); }));
    ASSERT_TRUE(noteShows(kListTitle));

    // Date and time are left as offered, so the event falls on today at 10:00 am, which
    // expectTheNote() checks later.
    choose("btnMenu", QStringLiteral("Add Event"));
    typeInto(waitForText(QStringLiteral("Event title")), kEventTitle);
    shot(QStringLiteral("05-event-editor"));
    tapText(QStringLiteral("Save"));
    ASSERT_TRUE(waitUntil([&] { return note()->componentType().isEmpty(); }));
    ASSERT_TRUE(noteShows(kEventTitle));

    tapTool("btnReminders");
    typeInto(waitForText(QStringLiteral("Reminder title")), kReminderTitle);
    tapText(QStringLiteral("Save"));
    ASSERT_TRUE(waitUntil([&] { return note()->componentType().isEmpty(); }));
    ASSERT_TRUE(noteShows(kReminderTitle));
    shot(QStringLiteral("06-all-items"));

    tapTool("Done");
    ASSERT_TRUE(waitUntil([&] { return toasts().contains("Note Saved..."); }));
    expectTheNote(kTitle, kQuickText);
    shot(QStringLiteral("07-saved"));

    // Saved, the new note stays on screen; an edit there and its Discard
    // drop only that edit, and say so.
    tapTool("Edit");
    ASSERT_TRUE(waitUntil([&] { return note()->currentState() == NoteView::EDIT_STATE; }));
    // This adds a second, empty quick text beside the stored one, and its placeholder shows that
    // the new field is there.
    tapTool("btnQuickNote");
    ASSERT_TRUE(noteShows(QStringLiteral("Add Quick Text")));
    typeInto(waitForText(QStringLiteral("Add Quick Text")), QStringLiteral("Sunscreen"));
    tapTool("Cancel");
    ASSERT_TRUE(waitToSee(QStringLiteral("Do you want to save it ?")));
    tapText(QStringLiteral("Discard"));

    // Home: the note leads the recent notes, and opens from there.
    ASSERT_TRUE(waitUntil([&] { return activeScreenName() == Homescreen::NAME; }));
    EXPECT_TRUE(toasts().contains(QString(NoteView::CHANGES_DISCARDED)));
    // The note has been saved once already, so the message for throwing away a whole new note
    // would be wrong here.
    EXPECT_FALSE(toasts().contains(QString(NoteView::NOTE_DISCARDED))) << "the note is stored";
    ASSERT_TRUE(waitToSee(kTitle)) << "the saved note is not among the recent notes";
    EXPECT_TRUE(waitUntil([&] { return sees(kEventTitle) && sees(kReminderTitle); }))
        << "the event and the reminder of today are not among the home's items";
    shot(QStringLiteral("08-home"));
    openFromHome(kTitle);
    expectTheNote(kTitle, kQuickText);
    shot(QStringLiteral("09-reopened"));
    backHome();
    quitApp();

    // What is on disk now, for the later steps.
    const auto notes
        = mainRows(QStringLiteral("SELECT UNoteID FROM Notes WHERE NoteTitle = ?"), { kTitle });
    // The app has been quit by now, so rows and files are read in their final state. The ids below
    // all hang on this single row.
    ASSERT_EQ(notes.size(), 1);
    const QString id = notes.first().value(QStringLiteral("UNoteID")).toString();
    QStringList kinds, stored;
    for (const QVariantMap &row : mainRows(
             QStringLiteral("SELECT AttachmentType, FileName FROM NoteAttachment WHERE UNoteID = ? "
                            "AND isDeleted = 0 ORDER BY AttachmentType"),
             { id })) {
        kinds << row.value(QStringLiteral("AttachmentType")).toString();
        // Only pictures and files have something in the media folder. A leading "th_" is cut off,
        // so "th_lake.png" becomes "lake.png", the form from which filesOf() builds its thumbnail
        // paths.
        if (kinds.last() == QLatin1String("PICTURE") || kinds.last() == QLatin1String("FILE"))
            stored << QString(row.value(QStringLiteral("FileName")).toString())
                          .remove(QRegularExpression(QStringLiteral("^th_")));
    }
    // The order comes from ORDER BY, which by default compares bytes: F, P, Q, W. There is a
    // single QuickNote, so the discarded "Sunscreen" was not stored.
    EXPECT_EQ(kinds, (QStringList { "FILE", "PICTURE", "QuickNote", "Weblink" }));
    EXPECT_EQ(filesOf(stored).size(), 3) << "the picture, its thumbnail and the file";
    QJsonArray items, todos;
    for (const QVariantMap &row :
        mainRows(
            QStringLiteral("SELECT UEventReminderID FROM EventReminder WHERE UNoteID = ?"), { id }))
        items << row.value(QStringLiteral("UEventReminderID")).toString();
    for (const QVariantMap &row :
        mainRows(QStringLiteral("SELECT UTodoID FROM Todo WHERE UNoteID = ?"), { id }))
        todos << row.value(QStringLiteral("UTodoID")).toString();
    // Events and reminders share one table, so the two items are the event and the reminder. The
    // to-do list is kept apart, with its own id.
    ASSERT_EQ(items.size(), 2);
    ASSERT_EQ(todos.size(), 1);
    EXPECT_EQ(mainRows(QStringLiteral("SELECT ItemTitle FROM ToDoItems WHERE UTodoID = ?"),
                  { todos.first().toString() })
                  .size(),
        2);
    const QJsonObject saved { { QStringLiteral("note"), id }, { QStringLiteral("items"), items },
        { QStringLiteral("todos"), todos },
        { QStringLiteral("files"), QJsonArray::fromStringList(stored) } };
    // The count covers event and reminder together, so it is only a lower bound. The query by
    // title that follows pins the reminder to exactly one alarm.
    EXPECT_GE(handedOverAlarms(strings(saved.value(QStringLiteral("items")))), 1)
        << "the reminder's alarm was not handed to the alarm service";
    EXPECT_EQ(alertRows(QStringLiteral("SELECT 1 FROM ADBAlerts WHERE EventReminderTitle = ?"),
                  { kReminderTitle })
                  .size(),
        1);
    // Written last, after the ASSERT checks, so the record appears only if the ids in it were
    // found in the expected numbers.
    QFile out(QDir(home()).filePath(kRecordFile));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(saved).toJson());
}

TEST_F(NoteJourney, ReopensAfterARestartAndDiscardsAnEdit)
{
    // Last changed in another year at a two-digit hour: the longest time a
    // note row shows, beside an icon for each of the note's four kinds of
    // items, which do not fit beside it at this window's size.
    changeMain(QStringLiteral("UPDATE Notes SET LastModifiedDateTime = ? WHERE NoteTitle = ?"),
        { QStringLiteral("2024-11-25 21:58:00"), kTitle });
    startHome();
    ASSERT_TRUE(waitToSee(kTitle));
    auto *row = visible<NotesListRenderer>([](NotesListRenderer *r) {
        return r->titleText() == kTitle;
    }).value(0);
    ASSERT_NE(row, nullptr);
    // The stored time is read as UTC and shown in Berlin time. In November Berlin is one hour
    // ahead, so 21:58 becomes 22:58, shown as 10:58 pm.
    EXPECT_EQ(row->timeLineText(), "Nov 25 2024, 10:58 pm");
    EXPECT_TRUE(readsWhole(row->timeLabel()));
    EXPECT_GE(row->shownIconKeys().size(), 4);
    const QWidget *icons = row->iconGroup();
    // The icons' rectangle is moved into the row's coordinates, and must lie wholly inside the
    // row: icons pushed out or cut off by the long time text fail here.
    EXPECT_TRUE(row->rect().contains(QRect(icons->mapTo(row, QPoint()), icons->size())));
    shot(QStringLiteral("09b-home-after-a-restart"));
    openFromHome(kTitle);
    expectTheNote(kTitle, kQuickText);

    // A tap on the picture shows it whole; back closes the viewer.
    ASSERT_TRUE(noteShows(kPictureName));
    tap(visible<PictureItemRenderer>().first());
    ASSERT_TRUE(waitUntil([&] { return model().topPopupName() == PicDisplayPopup::NAME; }))
        << "no picture viewer came up";
    const QImage window = stage().grab().toImage();
    // Sky reaches two thirds down the picture, so its middle is sky already. Going 40 pixels up
    // keeps the point further away from the edge of the meadow.
    EXPECT_EQ(window.pixelColor(window.width() / 2, window.height() / 2 - 40), kSky);
    shot(QStringLiteral("10-picture-viewer"));
    pressBack();
    ASSERT_TRUE(waitUntil([&] { return model().topPopupName().isEmpty(); }));
    EXPECT_EQ(activeScreenName(), QString(NoteView::NAME));

    tapTool("Edit");
    ASSERT_TRUE(waitUntil([&] { return note()->currentState() == NoteView::EDIT_STATE; }));
    QWidget *title = findText(kTitle);
    ASSERT_NE(title, nullptr);
    tap(title);
    // Select all goes to the window, which passes it to the field that got the focus from the tap.
    // The text typed next then replaces the old title instead of being inserted into it.
    QTest::keyClick(stage().windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(title, QStringLiteral("Weekend at the sea"));
    tapTool("btnQuickNote");
    ASSERT_TRUE(noteShows(QStringLiteral("Add Quick Text")));
    typeInto(waitForText(QStringLiteral("Add Quick Text")), QStringLiteral("Sunscreen"));
    shot(QStringLiteral("11-edited"));

    tapTool("Cancel");
    ASSERT_TRUE(waitToSee(QStringLiteral("Do you want to save it ?")));
    shot(QStringLiteral("12-unsaved-question"));
    tapText(QStringLiteral("Discard"));
    ASSERT_TRUE(waitUntil([&] { return activeScreenName() == Homescreen::NAME; }));
    EXPECT_TRUE(toasts().contains(QString(NoteView::CHANGES_DISCARDED)));
    ASSERT_TRUE(waitToSee(kTitle));
    EXPECT_FALSE(sees(QStringLiteral("Weekend at the sea")));

    // While another writer holds the alert file (the phone's own side, or the
    // alarm hand-off after a save), a note still opens at once and says
    // nothing of the lock: its empty clue results need no write.
    {
        SqliteConnection writer;
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write.
        // Until the rollback, any other connection that tries to write to this file is refused as
        // busy.
        ASSERT_TRUE(
            writer.open(DatabaseConnectionManager::alertDatabasePath(), SqliteConnection::ReadWrite)
            && writer.exec(QStringLiteral("BEGIN IMMEDIATE")))
            << writer.errorText().toStdString();
        openFromHome(kTitle);
        expectTheNote(kTitle, kQuickText);
        // The lock is held until the note has been checked in full, and is given back without
        // having changed anything.
        EXPECT_TRUE(writer.exec(QStringLiteral("ROLLBACK")));
    }
    // The app's database errors carry "Err" in their message, as in "A - Notes DAO Err - database
    // or disk is full", so searching for that part catches them whatever the rest says.
    for (const QString &toast : toasts())
        EXPECT_FALSE(toast.contains(QStringLiteral("Err"))) << toast.toStdString();
    // The note has just been read through by expectTheNote(), so its items are loaded and no
    // further waiting is needed to call the text absent.
    EXPECT_FALSE(noteShows(QStringLiteral("Sunscreen"), 0));
    shot(QStringLiteral("13-unchanged"));
    backHome();
    quitApp();

    const QString id = record().value(QStringLiteral("note")).toString();
    const auto notes
        = mainRows(QStringLiteral("SELECT NoteTitle FROM Notes WHERE UNoteID = ?"), { id });
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first().value(QStringLiteral("NoteTitle")).toString(), kTitle);
    // Rows marked as deleted are counted here too, as isDeleted is not asked for. A single row
    // thus means that the discarded text never reached the table.
    EXPECT_EQ(mainRows(QStringLiteral("SELECT 1 FROM NoteAttachment WHERE UNoteID = ? AND "
                                      "AttachmentType = 'QuickNote'"),
                  { id })
                  .size(),
        1);
}

// A phone whose storage is full: the save cannot be stored, the app says
// so rather than "Note Saved...", and the note stays as it was, its picture
// and file with it.
TEST_F(NoteJourney, SaysSoWhenAFullDiskRefusesTheSave)
{
    // Installed before the app starts; the disk is full only within the block further down, so
    // starting and opening the note work as usual.
    FullDisk::install();
    startHome();
    openFromHome(kTitle);
    tapTool("Edit");
    ASSERT_TRUE(waitUntil([&] { return note()->currentState() == NoteView::EDIT_STATE; }));
    tapTool("btnQuickNote");
    ASSERT_TRUE(noteShows(QStringLiteral("Add Quick Text")));
    // Long enough that the file has to grow to hold it.
    typeInto(waitForText(QStringLiteral("Add Quick Text")),
        QStringLiteral("Sunscreen, hats and towels. ").repeated(220));
    {
        // The object lives just as long as this block. The save meets the full disk, and the
        // reopening that follows runs without it.
        FullDisk full;
        tapTool("Done");
        ASSERT_TRUE(waitUntil([&] { return activeScreenName() == Homescreen::NAME; }))
            << describeScreen().toStdString();
    }
    // The last part is SQLite's own wording for a full database or disk, so the message shows that
    // the save failed for this reason and not for another.
    EXPECT_TRUE(toasts().contains(QStringLiteral("A - Notes DAO Err - database or disk is full")))
        << toasts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(toasts().contains(QStringLiteral("Note Saved...")));
    ASSERT_TRUE(waitToSee(kTitle));
    waitForHomePainted();
    shot(QStringLiteral("13b-full-disk"));

    openFromHome(kTitle);
    expectTheNote(kTitle, kQuickText);
    EXPECT_FALSE(noteShows(QStringLiteral("Sunscreen, hats"), 0));
    backHome();
    quitApp();
    const QJsonObject saved = record();
    EXPECT_EQ(filesOf(strings(saved.value(QStringLiteral("files")))).size(), 3)
        << "the picture, its thumbnail and the file";
}

TEST_F(NoteJourney, DeletesTheNote)
{
    // Read before anything is deleted: afterwards the database no longer holds the ids that the
    // checks at the end need.
    const QJsonObject saved = record();
    startHome();
    openFromHome(kTitle);
    expectTheNote(kTitle, kQuickText);

    tapTool("btnDelete");
    ASSERT_TRUE(waitToSee(QStringLiteral("Are you sure you want to delete this note ?")));
    EXPECT_TRUE(sees(QStringLiteral("Delete Note : ") + kTitle));
    shot(QStringLiteral("14-delete-question"));
    tapText(QStringLiteral("Delete"));
    ASSERT_TRUE(waitUntil([&] { return activeScreenName() == Homescreen::NAME; }));
    EXPECT_TRUE(toasts().contains("Note has been deleted..."));
    ASSERT_TRUE(waitToSee(QStringLiteral("Recent Notes")));
    EXPECT_TRUE(waitUntil([&] { return !sees(kTitle) && !sees(kReminderTitle); }))
        << "the deleted note still shows on the home screen";
    waitForHomePainted();
    shot(QStringLiteral("15-deleted"));
    // The deletion goes on behind the screen: the alarms are handed over
    // again once the note's items are gone.
    const QStringList items = strings(saved.value(QStringLiteral("items")));
    // This has to be waited for while the app still runs, as quitting earlier could cut off the
    // work that goes on behind the screen.
    EXPECT_TRUE(waitUntil([&] { return handedOverAlarms(items) == 0; }))
        << "the deleted reminder's alarm is still handed to the alarm service";
    quitApp();

    EXPECT_EQ(rowsLeft(saved), QStringList());
    EXPECT_EQ(filesOf(strings(saved.value(QStringLiteral("files")))), QStringList());
    // Asked again after quitting, so that an alarm handed over once more while the app closed
    // would be noticed.
    EXPECT_EQ(handedOverAlarms(items), 0);
}

TEST_F(NoteJourney, LeavesNothingAfterARestart)
{
    const QJsonObject saved = record();
    startHome();
    // The heading is awaited first; otherwise the two absence checks could pass simply because the
    // home screen was not there yet.
    ASSERT_TRUE(waitToSee(QStringLiteral("Recent Notes")));
    EXPECT_FALSE(sees(kTitle));
    EXPECT_FALSE(sees(kReminderTitle));
    quitApp();
    // The second look at the disk, after one more start and quit, shows that starting the app does
    // not bring back rows or alarms of the deleted note.
    EXPECT_EQ(rowsLeft(saved), QStringList());
    EXPECT_EQ(handedOverAlarms(strings(saved.value(QStringLiteral("items")))), 0);
}

} // namespace

TEST(Journey, Note)
{
    JourneyRun run;
    // The order matters, as each step builds on what the earlier ones left behind, and ASSERT_TRUE
    // stops at the first that fails. The names must match the TEST_F names exactly, so renaming a
    // step means changing it here too.
    for (const char *step :
        { "NoteJourney.CreatesTheFullNote", "NoteJourney.ReopensAfterARestartAndDiscardsAnEdit",
            "NoteJourney.SaysSoWhenAFullDiskRefusesTheSave", "NoteJourney.DeletesTheNote",
            "NoteJourney.LeavesNothingAfterARestart" })
        ASSERT_TRUE(run.run(QLatin1String(step))) << step;
}
