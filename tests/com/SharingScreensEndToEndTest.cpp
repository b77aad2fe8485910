// The sharing screens on two app installs through the loopback server, each
// step taken where a user takes it: the address look-up leading to the buddy
// request, its acceptance on the buddy's phone; a note with two pictures
// shared from the note editor, retrieved by the buddy, whose picture card
// fetches a picture for the viewer; a PDF exported from a note and sent in
// a chat, and downloaded from the buddy's chat.

#include "caret/CaretCodec.h"
#include "com/components/NoteOptionHeader.h"
#include "com/components/attachment/GestureImage.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/components/popups/GCM_Share/AddContactsPopUp.h"
#include "com/components/popups/GCM_Share/AddInviteUserPopup.h"
#include "com/components/popups/GCM_Share/ChatShareSend.h"
#include "com/components/popups/GCM_Share/DownloadingServerFilesPopup.h"
#include "com/components/popups/GCM_Share/DownloadingSharedNotePopup.h"
#include "com/components/popups/GCM_Share/ShareMessageCodec.h"
#include "com/components/popups/GCM_Share/ShareNotePopup.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/RatingPopup.h"
#include "com/components/popups/note/PdfExportPopup.h"
#include "com/components/renderers/NotePicRenderer.h"
#include "com/components/renderers/noteItems/PictureItemRenderer.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/SharedNoteMerge.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/MediaFolder.h"
#include "com/utils/share/MergeSharedDatabase.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/views/NoteCoachOverlay.h"
#include "com/views/NoteView.h"
#include "sqlite/SqliteConnection.h"
#include "support/AppOnInstall.h"
#include "support/AppSignIn.h"
#include "support/AsyncDrain.h"
#include "support/EndToEndFiles.h"
#include "support/PhoneStage.h"
#include "support/ServerAccounts.h"
#include "support/ServerInstallHarness.h"
#include "support/TempAppDir.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

// Rows in failure messages as their values, not their bytes.
static void PrintTo(const QVariant &value, std::ostream *os)
{
    *os << (value.isNull() ? std::string("NULL") : '"' + value.toString().toStdString() + '"');
}

namespace {

using EndToEndFiles::fileBytes;
using EndToEndFiles::photoJpeg;
using EndToEndFiles::placeFile;

// Both limits are ceilings, not delays: qWaitFor() runs the event loop and returns as soon as its
// condition holds. The longer one is for steps that build, send or fetch a file: sharing,
// retrieving, exporting and downloading.
constexpr int kWaitMs = 20000;
constexpr int kLongWaitMs = 60000;

// toastShown() compares whole list entries, so the line breaks at both ends are part of the match.
const QString kNoteShared = QStringLiteral("\nNote Shared Successfully...\n");

// Ann's note: two camera pictures and what her phone holds of them.
struct PictureNote
{
    QString id;
    QString title;
    // The four lists run in parallel, filled in one pass by writePictureNote(): index 0 is
    // garden_1 in all of them, index 1 is garden_2. The tests rely on this when they pair a name
    // with its bytes or its row.
    QStringList pictureIds;
    // The full picture's name, which finds it in the media folder. The note's row carries the
    // thumbnail's name instead, so the two must not be swapped in a check.
    QStringList mediaNames; // "garden_1.jpg"
    QStringList rowNames; // the rows' FileName: the thumbnails' names
    QList<QByteArray> pictures;
};

// The Tovra events broadcast on the bus, by action.
class BusActions : public QObject
{
public:
    // Recording starts with construction, so the object has to exist before the step whose events
    // are counted. Events whose data is not an OptionDataClass are passed over.
    BusActions()
    {
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, this, [this](const TovraAbstractEvent &e) {
                if (const auto *data = e.dataAs<OptionDataClass>())
                    heard.append(*data);
            });
    }
    // The bus is a singleton that outlives this object and its listener captures this, so the
    // listener has to go before the object does.
    ~BusActions() override { TovraEvent::getInstance().removeEventListeners(this); }
    // Keeps the order of broadcast and keeps repeats, so a size of 1 shows that the action was
    // sent once since the recorder was made.
    QList<OptionDataClass> withAction(const QString &action) const
    {
        QList<OptionDataClass> out;
        for (const OptionDataClass &d : heard)
            if (d.Action == action)
                out << d;
        return out;
    }
    QList<OptionDataClass> heard;
};

// Two installs live in one process and share one server, but AppModel is a singleton, so one
// phone's app runs at a time while the other is seen through its install's rows, notices and
// toasts. Which phone runs decides what MediaFolder::folder() and mainDatabasePath() return;
// switchTo() changes it.
class SharingScreensEndToEndTest : public ::testing::Test
{
protected:
    TempAppDir env; // puts HOME and XDG back once the installs are gone
    // Declared before the phones because both are built from installs that net.add() hands out.
    // Members are destroyed in reverse order, so the server harness outlasts them even without
    // TearDown().
    LoopbackServerHarness net;
    std::unique_ptr<AppOnInstall> phoneA;
    std::unique_ptr<AppOnInstall> phoneB;
    std::unique_ptr<Stage> stage;
    SharedNoteMerge::Start mergeBefore;
    int tickBefore = 0;

    ServerAccount ann;
    ServerAccount bob;

    void SetUp() override
    {
        ASSERT_TRUE(net.isRunning()) << net.errorText().toStdString();
        phoneA = std::make_unique<AppOnInstall>(net.add(), QStringLiteral("02:00:00:00:00:0a"));
        phoneB = std::make_unique<AppOnInstall>(net.add(), QStringLiteral("02:00:00:00:00:0b"));
        // setStart() hands back the merge start that was in force, and TearDown() puts it back.
        // Clearing it first means that what the tests find installed comes from
        // MergeSharedDatabase::install() in the next line.
        mergeBefore = SharedNoteMerge::setStart({});
        MergeSharedDatabase::install();
        // The interval is static and would carry over into other tests, so the old value is kept
        // for TearDown(). At 0 the export's timer adds no waiting between its steps.
        tickBefore = PdfExportPopup::tickInterval();
        PdfExportPopup::setTickInterval(0);
        // Screens and pop-ups are made by name through UiRegistry, both by the tests and by the
        // app when a tap leads from one to the next. A pop-up that a flow newly passes through has
        // to be added to this list.
        NoteView::registerWithUi();
        PictureItemRenderer::registerWithUi();
        AlertPopup::registerWithUi();
        PicDisplayPopup::registerWithUi();
        PdfExportPopup::registerWithUi();
        RatingPopup::registerWithUi();
        ShareNotePopup::registerWithUi();
        AddContactsPopUp::registerWithUi();
        AddInviteUserPopup::registerWithUi();
        DownloadingSharedNotePopup::registerWithUi();
        DownloadingServerFilesPopup::registerWithUi();

        stage = shownPhoneStage();
        // shownPhoneStage() may yield null, and the helpers below use the stage without checking,
        // so the set-up stops here in that case.
        ASSERT_TRUE(stage);
    }

    void TearDown() override
    {
        // The stage goes first, so that screens and pop-ups are torn down while the model and both
        // phones still exist. The phones follow once the model is reset, and deferred deletions
        // are run after each of the two stages.
        stage.reset();
        deferredDeletes();
        AppModel &model = AppModel::getInstance();
        // AppModel survives the fixture. A test that stops halfway through a share or a merge
        // leaves these flags set, and the next test would start as if that work were still going
        // on.
        model.bWIFIConnected = model.bNetConnected = false;
        model.isSharingNote = model.isSharingCancelled = false;
        model.isMergingShareDB = model.isMergingCancelled = false;
        model.bNoteEditable = false;
        model.sharedDbName.clear();
        model.noteID.clear();
        model.progressStatus = 0;
        phoneA.reset();
        phoneB.reset();
        deferredDeletes();
        SharedNoteMerge::setStart(mergeBefore);
        PdfExportPopup::setTickInterval(tickBefore);
        // The tile factory is static as well. It is emptied rather than restored, as SetUp() keeps
        // no earlier one.
        NotePicRenderer::setTileFactory({});
    }

    static void deferredDeletes()
    {
        // Objects released with deleteLater() wait for control to return to an event loop, which a
        // test body does not do by itself. Sending the posted DeferredDelete events by hand
        // destroys them now; the null receiver means all objects of this thread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // --- Accounts ----------------------------------------------------------------

    // Ann and Bob with confirmed accounts, both signed in on their phones,
    // Bob first: Ann's app runs afterwards. Made buddies when asked, once
    // signed in, so that the acceptance reaches Ann's phone as a push: the
    // share dialog lists the buddies of the history.
    void annAndBob(bool buddies)
    {
        ServerAccounts accounts(net);
        ann = accounts.signUp("Ann Lee", "ann@example.org", "Ann-Pass-1");
        bob = accounts.signUp("Bob Stone", "bob@example.org", "Bob-Pass-2");
        // An ASSERT inside a called function ends that function alone. ASSERT_NO_FATAL_FAILURE
        // carries the stop on to the caller, which is why the tests wrap annAndBob() and
        // switchTo() in it too.
        ASSERT_NO_FATAL_FAILURE(AppSignIn::signIn(*phoneB, bob));
        ASSERT_NO_FATAL_FAILURE(AppSignIn::signIn(*phoneA, ann));
        if (!buddies)
            return;
        ASSERT_NO_FATAL_FAILURE(ServerAccounts::befriend(ann, bob));
        // befriend() works on the server, and Ann's history row arrives later by push. Without
        // this wait the share dialog could open before Bob is in the history it lists, and
        // tickRow() would find no row.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !phoneA->install()
                            .rows("ShareHistory", "FriendsEmailID = ?", { bob.email })
                            .isEmpty();
            },
            kWaitMs));
    }

    // Another phone's turn: what the running one had open goes first.
    void switchTo(AppOnInstall &phone)
    {
        // The order matters: first the open screens and pop-ups go, then the main connection
        // settles, then the other app starts. Starting earlier could let work begun for one phone
        // run on while the model already serves the other.
        leaveScreens();
        ASSERT_TRUE(settleMainConnection(kWaitMs));
        ASSERT_NO_FATAL_FAILURE(AppSignIn::start(phone));
    }

    void leaveScreens()
    {
        AppModel &model = AppModel::getInstance();
        // Works down from the top pop-up. A pop-up that close() has not taken off the model's
        // stack is removed by hand, as is a widget that is no Popup; otherwise the same widget
        // would stay on top and the loop would not end.
        while (QWidget *top = model.topPopup()) {
            if (auto *popup = qobject_cast<Popup *>(top))
                popup->close();
            if (model.topPopup() == top)
                model.removePopup(top);
        }
        stage->screens()->popToFirstScreen();
        // Gives closing screens a short turn of the event loop, then destroys what they released
        // with deleteLater().
        QTest::qWait(50);
        deferredDeletes();
    }

    // --- Rows and files ------------------------------------------------------------

    static QList<QVariantMap> rowsOf(
        const QString &dbPath, const QString &sql, const QVariantList &params = {})
    {
        // Reads through a connection of its own, so the checks see what is committed in the file
        // and not what the app holds in memory. Failures are EXPECTs: the test is marked failed,
        // but the caller goes on with an empty list.
        SqliteConnection db;
        SqliteResult r;
        EXPECT_TRUE(db.open(dbPath, SqliteConnection::ReadOnly)) << dbPath.toStdString();
        EXPECT_TRUE(db.run(sql, params, &r)) << db.errorText().toStdString();
        return r.rows;
    }

    QList<QVariantMap> serverRows(const QString &sql, const QVariantList &params = {})
    {
        // Asks the running server through its own database connection, so the rows are the
        // server's current state and need no file path.
        SqliteResult r;
        EXPECT_TRUE(net.tovraServer().core().db().run(sql, params, &r));
        return r.rows;
    }

    static void write(SqliteConnection &db, const QString &table, const QVariantMap &row)
    {
        // QVariantMap sorts by key and gives keys() and values() in the same order, so names,
        // marks and values line up. A map of NoteTitle and UNoteID for Notes becomes "INSERT INTO
        // Notes (NoteTitle, UNoteID) VALUES (?, ?)". Values are bound, but table and column names
        // go in as text and must be plain identifiers.
        QStringList marks;
        for (qsizetype i = 0; i < row.size(); ++i)
            marks << QStringLiteral("?");
        ASSERT_TRUE(db.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, row.keys().join(u", "), marks.join(u", ")),
            row.values()))
            << db.errorText().toStdString();
    }

    // A note of the running app with two camera pictures, as the camera
    // leaves them: the picture in the media folder, its thumbnail in the
    // thumbnail folder, the row naming the thumbnail.
    static PictureNote writePictureNote(const QString &title)
    {
        PictureNote n;
        n.id = DataAccess::newRecordId();
        n.title = title;
        SqliteConnection db;
        // The path is that of the running app, so the note lands on whichever phone was started
        // last. ASSERT cannot be used in a function that returns a value, hence the EXPECT.
        EXPECT_TRUE(
            db.open(DatabaseConnectionManager::mainDatabasePath(), SqliteConnection::ReadWrite));
        // The running app has the same database open. With a busy timeout SQLite waits for a lock
        // to clear instead of failing the insert at once.
        db.setBusyTimeout(DatabaseConnectionManager::kBusyTimeoutMs);
        const QString at = "2026-02-27 16:20:00.000";
        // Takes the row by value and returns the copy with the columns that notes and attachments
        // share. A value already in the row under one of these names is overwritten, so a
        // differing time has to be set after the call, as the picture rows do.
        const auto stamps = [&](QVariantMap row) {
            row["isSynced"] = 0;
            row["isDeleted"] = 0;
            row["LastModifiedDateTime"] = at;
            row["CreatedDateTime"] = at;
            return row;
        };
        write(db, "Notes", stamps({ { "UNoteID", n.id }, { "NoteTitle", n.title } }));
        // Puts the note in notebook "1", the same one openNote() navigates to. The row is written
        // without stamps() because it sets no CreatedDateTime.
        write(db, "NotebookXReference",
            { { "UXReferenceID", DataAccess::newRecordId() }, { "UBookID", "1" },
                { "UNoteID", n.id }, { "isSynced", 0 }, { "isDeleted", 0 },
                { "LastModifiedDateTime", at } });
        const struct
        {
            const char *base;
            const char *caption;
            int width, height;
        } pictures[]
            = { { "garden_1", "Beds in March", 640, 480 }, { "garden_2", "The shed", 300, 400 } };
        // The pictures are stamped 16:21 and 16:22, after the note's 16:20. The times differ so
        // that a query ordered by CreatedDateTime returns garden_1 before garden_2, in step with
        // the lists of PictureNote.
        int minute = 21;
        for (const auto &p : pictures) {
            const QString base = QString::fromLatin1(p.base);
            const QByteArray jpeg = photoJpeg(p.width, p.height);
            const QString rowName = MediaFolder::cameraPictureRowName(base);
            placeFile(MediaFolder::pathForNew(base + ".jpg"), jpeg);
            // The thumbnail is a fifth of the picture's size: 640 x 480 gives 128 x 96, and 300 x
            // 400 gives 60 x 80. Its bytes therefore differ from the full picture's, and a check
            // on the bytes can tell which of the two was transferred.
            placeFile(QDir(MediaFolder::thumbnailFolder()).filePath(rowName),
                photoJpeg(p.width / 5, p.height / 5));
            const QString id = DataAccess::newRecordId();
            // ItemSize is the byte count of the full picture although FileName names the
            // thumbnail. ServerFileID starts at 0; the sharing test later takes a value above 0 as
            // the sign that the picture was uploaded.
            QVariantMap row = stamps(
                { { "UNoteAttachmentID", id }, { "UNoteID", n.id }, { "AttachmentType", "PICTURE" },
                    { "AttachmentTitle", p.caption }, { "OriginalFileName", base + ".jpg" },
                    { "FileName", rowName }, { "ItemSize", jpeg.size() }, { "ServerFileID", 0 } });
            // Replaces the 16:20 that stamps() has just set; LastModifiedDateTime keeps it.
            row["CreatedDateTime"] = QStringLiteral("2026-02-27 16:%1:00.000").arg(minute++);
            write(db, "NoteAttachment", row);
            n.pictureIds << id;
            n.mediaNames << base + ".jpg";
            n.rowNames << rowName;
            n.pictures << jpeg;
        }
        return n;
    }

    // --- Screens -------------------------------------------------------------------

    // The note editor on the note, as a notes list opens it.
    NoteView *openNote(const QString &noteId, const QString &title)
    {
        NoteNavigationDataClass nav;
        nav.Action = "OPEN_NOTE";
        nav.noteID = noteId;
        nav.noteTitle = title;
        nav.notebookID = "1";
        stage->screens()->pushScreen(UiRegistry::screen(NoteView::NAME), QVariant::fromValue(nav));
        // The screen stack returns a plain screen, so the cast proves that the registered class
        // was made. Without it there is nothing to wait on, and the function leaves with null
        // after recording the failure.
        auto *view = qobject_cast<NoteView *>(stage->screens()->activeScreen());
        EXPECT_TRUE(view);
        if (!view)
            return nullptr;
        // Waits for exactly two cards, so this helper fits the notes of writePictureNote() and no
        // others. A timeout is recorded but the view is still returned, which is why callers check
        // HasFailure() before they go on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pictureCards(view).size() == 2; }, kWaitMs))
            << "the note shows " << view->itemRows().size() << " items";
        EXPECT_EQ(AppModel::getInstance().noteID, noteId);
        return view;
    }

    // Returns the picture cards in the order of the rows, passing over rows and tiles of other
    // kinds. The pointers hold until the editor rebuilds its rows, so collect them again after
    // running the event loop, or guard them with a QPointer.
    static QList<PictureItemRenderer *> pictureCards(NoteView *view)
    {
        QList<PictureItemRenderer *> out;
        // Pictures come two to a row.
        for (ListItemRenderer *row : view->itemRows())
            if (auto *pair = qobject_cast<NotePicRenderer *>(row))
                for (ListItemRenderer *tile : pair->tiles())
                    if (auto *card = qobject_cast<PictureItemRenderer *>(tile))
                        out << card;
        return out;
    }

    template <typename P> P *topAs(const QString &name, int timeoutMs = kWaitMs)
    {
        // The result of the wait is dropped on purpose: if the pop-up has not come, the cast below
        // gives null and the message names the one that is on top instead. Callers still have to
        // ASSERT on the returned pointer.
        AppModel &model = AppModel::getInstance();
        (void)QTest::qWaitFor([&] { return model.topPopupName() == name; }, timeoutMs);
        auto *popup = qobject_cast<P *>(model.topPopup());
        EXPECT_TRUE(popup) << "top pop-up: \"" << model.topPopupName().toStdString() << "\"";
        return popup;
    }

    template <typename W> static W *child(QWidget *popup, const char *name)
    {
        // Accepts a null pop-up and records a failure for it, so a missing pop-up and a missing
        // child are reported in the same way, with null as the result.
        W *w = popup ? popup->findChild<W *>(QLatin1String(name)) : nullptr;
        EXPECT_TRUE(w) << name;
        return w;
    }

    // Ticks the buddy's row of the share dialog as a finger does.
    static testing::AssertionResult tickRow(ShareNotePopup *popup, const QString &name)
    {
        // Searches the rows the list currently shows, so a buddy scrolled out of view would not be
        // found. With one buddy in the history this does not arise.
        ContactsRenderer *row = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (ListItemRenderer *r : popup->rList()->visibleRenderers())
                    if (auto *c = qobject_cast<ContactsRenderer *>(r);
                        c && c->nameLabel()->text() == name)
                        row = c;
                return row != nullptr;
            },
            kWaitMs);
        if (!row) {
            // The message gives the number of records beside the rows on show, which tells a list
            // without data from one whose rows were not drawn or carry another name.
            QStringList shown;
            for (ListItemRenderer *r : popup->rList()->visibleRenderers())
                if (auto *c = qobject_cast<ContactsRenderer *>(r))
                    shown << c->nameLabel()->text();
            return testing::AssertionFailure()
                << "no row of " << name.toStdString() << "; records " << popup->pickRecords().size()
                << ", rows shown: " << shown.join('|').toStdString();
        }
        // The click is sent to the row and not to its check box. The box being ticked afterwards
        // shows that the row itself handled the tap.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(3, 3));
        if (!row->checkBox()->isChecked())
            return testing::AssertionFailure() << "the row is not ticked";
        return testing::AssertionSuccess();
    }

    static testing::AssertionResult toastShown(
        AppOnInstall &phone, const QString &text, int timeoutMs = kWaitMs)
    {
        // Looks through all toasts kept since the last clearToasts(), so an earlier one with the
        // same text would satisfy it. Clear them before the step when that can happen.
        if (QTest::qWaitFor([&] { return phone.toasts().contains(text); }, timeoutMs))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "toasts: " << phone.toasts().join('|').toStdString();
    }

    // Resolves links and relative parts, so that two spellings of one folder compare equal. Qt
    // returns an empty string for a path that does not exist.
    static QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }
};

// --- Buddy request and acceptance -------------------------------------------------------

TEST_F(SharingScreensEndToEndTest, LookUpLeadsToARequestTheBuddyAccepts)
{
    // Both are signed in but not buddies, with Ann's app running, since annAndBob() signs her in
    // last.
    ASSERT_NO_FATAL_FAILURE(annAndBob(false));
    const QString typed = QStringLiteral("Hi Bob, it's Ann from the garden club");

    // --- Ann: the look-up finds Bob registered and no buddy of hers ---
    Popup *lookUp = UiRegistry::createPopup(QString(AddContactsPopUp::NAME), QVariantMap {});
    ASSERT_TRUE(qobject_cast<AddContactsPopUp *>(lookUp));
    lookUp->open(stage->screens()->activeScreen(), true);
    auto *addContacts = topAs<AddContactsPopUp>(QString(AddContactsPopUp::NAME));
    ASSERT_TRUE(addContacts);
    // Typed with capitals and a trailing space, while the request is expected to carry Bob's
    // address exactly as his account has it. The look-up therefore has to succeed on untidy input.
    QTest::keyClicks(addContacts->srch(), QStringLiteral("Bob@Example.org "));
    QTest::mouseClick(addContacts->btnSearch(), Qt::LeftButton);

    // Nothing here opens this pop-up: its arrival on top is the proof that the look-up led to it.
    // SEND_REQUEST is the state for someone who is registered and not yet a buddy.
    auto *request = topAs<AddInviteUserPopup>(QString(AddInviteUserPopup::NAME));
    ASSERT_TRUE(request) << phoneA->toasts().join('|').toStdString();
    EXPECT_EQ(request->currentState(), AddInviteUserPopup::SEND_REQUEST);
    EXPECT_EQ(request->emailId, bob.email);
    EXPECT_EQ(request->userName, bob.name) << "the name the server gave";
    auto *area = child<QPlainTextEdit>(request, "txtArea");
    ASSERT_TRUE(area);
    area->setFocus();
    QTest::keyClicks(area, typed);
    // Closing may delete the pop-up. The QPointer turns null then, so the wait below accepts both
    // a closed and a destroyed pop-up without touching freed memory.
    QPointer<AddInviteUserPopup> requestOpen = request;
    QTest::mouseClick(child<QPushButton>(request, "btnAction"), Qt::LeftButton);
    ASSERT_TRUE(toastShown(*phoneA, QString(AddInviteUserPopup::REQUEST_SENT)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requestOpen || !requestOpen->isOpen(); }, kWaitMs));
    ASSERT_TRUE(settleMainConnection(kWaitMs));

    // The server's request, and Ann's rows of it.
    const QList<QVariantMap> serverRequest = serverRows(
        "SELECT r.RequestID, r.Status, r.Message FROM Requests r JOIN Users f ON f.UserID = "
        "r.FromUserID JOIN Users t ON t.UserID = r.ToUserID WHERE f.Email = ? AND t.Email = ?",
        { ann.email, bob.email });
    // The joins give one row for each request from Ann to Bob, so a size of 1 shows that the tap
    // sent it once.
    ASSERT_EQ(serverRequest.size(), 1);
    // This id ties the three copies together: the server's row, Ann's SENT row and Bob's RECEIVED
    // row must all carry it.
    const qint64 requestId = serverRequest.first().value("RequestID").toLongLong();
    EXPECT_EQ(serverRequest.first().value("Message").toString(), typed);
    const QList<QVariantMap> sent = phoneA->install().rows("TOVRAInvitesRequests");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("ServerRequestID").toLongLong(), requestId);
    EXPECT_EQ(sent.first().value("RequestType").toString(), "SENT");
    EXPECT_EQ(sent.first().value("InviteRequestType").toString(), "REQUEST");
    EXPECT_EQ(sent.first().value("FromEmailID").toString(), ann.email);
    EXPECT_EQ(sent.first().value("FromUserName").toString(), ann.name);
    EXPECT_EQ(sent.first().value("ToEmailID").toString(), bob.email);
    EXPECT_EQ(sent.first().value("ToUserName").toString(), bob.name);
    EXPECT_EQ(sent.first().value("Message").toString(), typed);
    const QList<QVariantMap> annAsked = phoneA->install().rows("ShareHistory",
        "NotificationType = ?", { QString(ShareMessageCodec::CONTACT_REQUEST_MESSAGE) });
    ASSERT_EQ(annAsked.size(), 1);
    EXPECT_EQ(annAsked.first().value("FriendsEmailID").toString(), bob.email);
    // A history row for a request keeps the typed message in its NoteTitle column.
    EXPECT_EQ(annAsked.first().value("NoteTitle").toString(), typed);
    EXPECT_GT(annAsked.first().value("ShareID").toLongLong(), 0);
    // Asking alone makes nobody a buddy: the contact row is expected once Bob has accepted.
    EXPECT_TRUE(phoneA->install().rows("TOVRAContacts").isEmpty());

    // --- Bob: the pushed request, accepted from its row ---
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !phoneB->install()
                        .rows("TOVRAInvitesRequests", "RequestType = ?", { "RECEIVED" })
                        .isEmpty();
        },
        kWaitMs));
    // Bob's install took the push while Ann's app was the one running. The row is read here and
    // then supplies the values for his pop-up, so what he accepts is what was delivered and not
    // what the test typed.
    const QVariantMap received
        = phoneB->install().rows("TOVRAInvitesRequests", "RequestType = ?", { "RECEIVED" }).first();
    EXPECT_EQ(received.value("ServerRequestID").toLongLong(), requestId);
    EXPECT_EQ(received.value("FromEmailID").toString(), ann.email);
    EXPECT_EQ(received.value("Message").toString(), typed);
    ASSERT_NO_FATAL_FAILURE(switchTo(*phoneB));
    // From here on the toasts are those of Bob's acceptance.
    phoneB->clearToasts();
    Popup *acceptPopup = UiRegistry::createPopup(QString(AddInviteUserPopup::NAME),
        QVariantMap { { "reqType", QString(AddInviteUserPopup::ACCEPT) },
            { "emailId", received.value("FromEmailID") },
            { "userName", received.value("FromUserName") }, { "reqMsg", received.value("Message") },
            { "serverReqId", received.value("ServerRequestID") } });
    ASSERT_TRUE(qobject_cast<AddInviteUserPopup *>(acceptPopup));
    acceptPopup->open(stage->screens()->activeScreen(), true);
    auto *accept = topAs<AddInviteUserPopup>(QString(AddInviteUserPopup::NAME));
    ASSERT_TRUE(accept);
    // The same class serves both sides, but the accepting state has widgets of its own: reqTxtArea
    // and btnActionReq in place of txtArea and btnAction.
    EXPECT_EQ(accept->currentState(), AddInviteUserPopup::ACCEPT_REQUEST);
    EXPECT_EQ(child<QPlainTextEdit>(accept, "reqTxtArea")->toPlainText(), typed);
    QPointer<AddInviteUserPopup> acceptOpen = accept;
    QTest::mouseClick(child<QPushButton>(accept, "btnActionReq"), Qt::LeftButton);
    ASSERT_TRUE(toastShown(*phoneB, QString(AddInviteUserPopup::REQUEST_ACCEPTED)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !acceptOpen || !acceptOpen->isOpen(); }, kWaitMs));
    ASSERT_TRUE(settleMainConnection(kWaitMs));

    // Bob's buddy row holds Ann's values, once; the request is gone; the
    // acceptance is in his history.
    const QList<QVariantMap> bobsBuddies = phoneB->install().rows("TOVRAContacts");
    ASSERT_EQ(bobsBuddies.size(), 1);
    EXPECT_EQ(bobsBuddies.first().value("EmailID").toString(), ann.email);
    EXPECT_EQ(bobsBuddies.first().value("Name").toString(), ann.name);
    EXPECT_EQ(bobsBuddies.first().value("FriendsUserID").toString(), ann.userId);
    EXPECT_TRUE(phoneB->install().rows("TOVRAInvitesRequests").isEmpty());
    const QList<QVariantMap> bobAccepted = phoneB->install().rows("ShareHistory",
        "NotificationType = ?", { QString(ShareMessageCodec::CONTACT_ACCEPT_MESSAGE) });
    ASSERT_EQ(bobAccepted.size(), 1);
    EXPECT_EQ(bobAccepted.first().value("FriendsEmailID").toString(), ann.email);
    EXPECT_EQ(bobAccepted.first().value("FriendsName").toString(), ann.name);
    EXPECT_EQ(bobAccepted.first().value("NoteTitle").toString(),
        QString(ShareMessageCodec::REQUEST_ACCEPTED_TEXT));
    // Comparing the whole list checks the number of rows as well as the status. QVariant compares
    // numbers by value, so the integer type the database returns does not matter.
    EXPECT_EQ(serverRows("SELECT Status FROM Requests WHERE RequestID = ?", { requestId }),
        (QList<QVariantMap> { { { "Status", 1 } } }));

    // --- Ann's install: the pushed acceptance left Bob as her buddy ---
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !phoneA->install().rows("TOVRAContacts").isEmpty(); }, kWaitMs));
    const QList<QVariantMap> annsBuddies = phoneA->install().rows("TOVRAContacts");
    ASSERT_EQ(annsBuddies.size(), 1);
    EXPECT_EQ(annsBuddies.first().value("EmailID").toString(), bob.email);
    EXPECT_EQ(annsBuddies.first().value("Name").toString(), bob.name);
    EXPECT_EQ(annsBuddies.first().value("FriendsUserID").toString(), bob.userId);
    // The acceptance also clears the SENT row that was checked earlier on her phone.
    EXPECT_TRUE(phoneA->install().rows("TOVRAInvitesRequests").isEmpty());
    const QList<QVariantMap> annToldOf = phoneA->install().rows("ShareHistory",
        "NotificationType = ?", { QString(ShareMessageCodec::CONTACT_ACCEPT_MESSAGE) });
    ASSERT_EQ(annToldOf.size(), 1);
    EXPECT_EQ(annToldOf.first().value("FriendsEmailID").toString(), bob.email);
    // For Ann the acceptance is something that reached her, hence RECEIVED.
    EXPECT_EQ(annToldOf.first().value("ShareType").toString(), "RECEIVED");
    bool noticed = false;
    for (const AppInstall::Notice &n : phoneA->install().notices())
        noticed = noticed || n.kind == "CONTACT_REQUEST_ACCEPTED";
    EXPECT_TRUE(noticed);

    // The sign-in pull on Ann's phone now gives her the same buddy, once.
    ASSERT_NO_FATAL_FAILURE(switchTo(*phoneA));
    // The push has already added Bob, and the server's user data now names him again. The count of
    // 1 below shows that the pull updates or skips a known buddy instead of adding a second row.
    ASSERT_EQ(AppSignIn::request(
                  &GCM::RegisterGCM, AccountProtocol::downloadUserData(ann.userId, ann.email)),
        "SET_UP_SHARE_INFO");
    // The reply has arrived, but its rows may still be on their way into the database; counting
    // before this could miss a duplicate.
    ASSERT_TRUE(settleMainConnection(kWaitMs));
    EXPECT_EQ(phoneA->install().rows("TOVRAContacts").size(), 1);
}

// --- A note with two pictures, shared from the editor ----------------------------------

TEST_F(SharingScreensEndToEndTest, NoteSharedFromTheEditorAndItsPictureFetchedByTheBuddy)
{
    ASSERT_NO_FATAL_FAILURE(annAndBob(true));
    AppModel &model = AppModel::getInstance();
    // The title is chosen for its awkward characters. An apostrophe would end an SQL string built
    // by hand, and the caret is replaced when the title is sent. The server's copy is compared
    // with the encoded form below, Ann's own history row with the title as typed.
    const PictureNote n = writePictureNote(QStringLiteral("Garden; 'spring' ^ plans"));
    const QString annMedia = MediaFolder::folder();
    // Confirms that Ann's app is the running one, as the note has just been written to the running
    // app's database and folders.
    ASSERT_EQ(canonical(annMedia), canonical(phoneA->install().mediaFolder()));

    // --- Ann: the editor's share option, Bob ticked, Share ---
    NoteView *editor = openNote(n.id, n.title);
    ASSERT_TRUE(editor);
    // openNote() reports a wrong number of cards with an EXPECT, which does not stop the test;
    // this does.
    ASSERT_FALSE(HasFailure());
    QTest::mouseClick(editor->optionHead()->btnShare(), Qt::LeftButton);
    auto *share = topAs<ShareNotePopup>(QString(ShareNotePopup::NAME));
    ASSERT_TRUE(share);
    EXPECT_EQ(share->noteTitle, n.title);
    ASSERT_TRUE(tickRow(share, bob.name)) << phoneA->toasts().join(u'|').toStdString();
    EXPECT_EQ(share->txtShareEmailID(), bob.email);
    phoneA->clearToasts();
    QTest::mouseClick(share->btnBarShare(), Qt::LeftButton);
    ASSERT_TRUE(toastShown(*phoneA, kNoteShared, kLongWaitMs))
        << model.SyncStatus.value().toStdString();
    ASSERT_TRUE(settleMainConnection(kWaitMs));
    EXPECT_FALSE(model.isSharingNote);
    // Searching for "rror" catches both "Error" and "error".
    for (const QString &toast : phoneA->toasts())
        EXPECT_FALSE(toast.contains("rror")) << toast.toStdString();

    // The NOTE the server took: from Ann to Bob, the note, its title, the
    // package; and Ann's one sent row with the share id of the reply.
    const QList<QVariantMap> notes = serverRows(
        "SELECT m.MessageID, m.NoteID, m.NoteTitle, m.DbName, t.Email AS ToEmail FROM Messages "
        "m JOIN Users f ON f.UserID = m.FromUserID JOIN Users t ON t.UserID = m.ToUserID WHERE "
        "m.Kind = 'NOTE' AND f.Email = ?",
        { ann.email });
    // One recipient was ticked, so one message is expected.
    ASSERT_EQ(notes.size(), 1);
    const QVariantMap note = notes.first();
    EXPECT_EQ(note.value("NoteID").toString(), n.id);
    // The title's caret went out as the safe look-alike.
    EXPECT_EQ(note.value("NoteTitle").toString(), CaretCodec::userField(n.title));
    EXPECT_EQ(note.value("ToEmail").toString(), bob.email);
    const QString packageName = note.value("DbName").toString();
    EXPECT_TRUE(packageName.endsWith("tovraShareDB.sqlite")) << packageName.toStdString();
    const QList<QVariantMap> sentRows = phoneA->install().rows(
        "ShareHistory", "NoteID = ? AND ShareType = ?", { n.id, "SHARED" });
    ASSERT_EQ(sentRows.size(), 1);
    // The share id on Ann's phone is the server's message id. Bob's history row is found by the
    // same number, and his retrieval asks for it.
    EXPECT_EQ(sentRows.first().value("ShareID").toLongLong(), note.value("MessageID").toLongLong());
    EXPECT_EQ(sentRows.first().value("FriendsEmailID").toString(), bob.email);
    EXPECT_EQ(sentRows.first().value("NoteTitle").toString(), n.title);
    EXPECT_EQ(sentRows.first().value("DbName").toString(), packageName);
    // Both pictures are on the server under the ids Ann's rows now carry.
    const QList<QVariantMap> annPictures = rowsOf(DatabaseConnectionManager::mainDatabasePath(),
        "SELECT FileName, ServerFileID FROM NoteAttachment WHERE UNoteID = ? ORDER BY "
        "CreatedDateTime",
        { n.id });
    // Both rows were written with ServerFileID 0, so a positive value can have come from the share
    // alone.
    ASSERT_EQ(annPictures.size(), 2);
    for (const QVariantMap &row : annPictures)
        EXPECT_GT(row.value("ServerFileID").toLongLong(), 0)
            << row.value("FileName").toString().toStdString();

    // --- Bob: the shared note retrieved ---
    const QString shareId = note.value("MessageID").toString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !phoneB->install().rows("ShareHistory", "ShareID = ?", { shareId }).isEmpty();
        },
        kWaitMs));
    ASSERT_NO_FATAL_FAILURE(switchTo(*phoneB));
    // Asked again after the switch, because the folder follows the running app. mainDatabasePath()
    // does the same, so the query for bobPictures below reads Bob's database although it looks
    // like the one for Ann.
    const QString bobMedia = MediaFolder::folder();
    ASSERT_EQ(canonical(bobMedia), canonical(phoneB->install().mediaFolder()));
    // The rest depends on a merge being installed. Without one the test ends here as skipped, with
    // Ann's half already checked.
    if (!SharedNoteMerge::isInstalled())
        GTEST_SKIP() << "no merge of shared notes is installed yet";
    {
        Popup *retrieve = UiRegistry::createPopup(QString(DownloadingSharedNotePopup::NAME),
            QVariantMap { { "sharedID", shareId }, { "sharedNoteID", n.id } });
        // A placeholder is a Popup as well, so testing for null would not show that the real class
        // was made.
        ASSERT_TRUE(retrieve && !qobject_cast<PlaceholderPopup *>(retrieve));
        QPointer<Popup> open = retrieve;
        retrieve->open(stage->screens()->activeScreen(), true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isOpen(); }, kLongWaitMs))
            << model.SyncStatus.value().toStdString();
        ASSERT_TRUE(settleMainConnection(kWaitMs));
    }
    const QList<QVariantMap> bobPictures = rowsOf(DatabaseConnectionManager::mainDatabasePath(),
        "SELECT FileName, ServerFileID FROM NoteAttachment WHERE UNoteID = ? ORDER BY "
        "CreatedDateTime",
        { n.id });
    // Equal names, ids and order mean that Bob's rows point at the very files Ann uploaded.
    ASSERT_EQ(bobPictures, annPictures) << phoneB->toasts().join(u'|').toStdString();
    // Needed for the fetch below to prove something: with the picture already in the folder, the
    // tap would have nothing to download.
    ASSERT_TRUE(MediaFolder::find(n.mediaNames.at(1)).isEmpty())
        << "the full picture is not on Bob's phone yet";

    // --- Bob's editor: the second picture's card fetches it for the viewer ---
    BusActions bus;
    NoteView *bobsEditor = openNote(n.id, n.title);
    ASSERT_TRUE(bobsEditor);
    ASSERT_FALSE(model.bNoteEditable);
    // The editor builds its rows again as the note's parts come in: the
    // card is taken once they have settled.
    QPointer<PictureItemRenderer> card;
    // A card has to survive one round. The first pass finds it, waits 200 ms and returns false. On
    // the next pass settled is true if that card still exists and is visible, and the search must
    // then find the card again. If a rebuild destroyed it in between, the QPointer is null and the
    // round starts over.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const bool settled = card && card->isVisible();
            card = nullptr;
            for (PictureItemRenderer *c : pictureCards(bobsEditor))
                if (c->row().toMap().value("FileName").toString() == n.rowNames.at(1))
                    card = c;
            if (!settled)
                QTest::qWait(200);
            return settled && card;
        },
        kWaitMs));
    // A first opening shows the editor's hints over everything: Bob
    // double-taps them away, then taps the card.
    if (auto *coach = bobsEditor->findChild<NoteCoachOverlay *>(); coach && coach->isVisible()) {
        QPointer<NoteCoachOverlay> hints = coach;
        QTest::mouseDClick(coach, Qt::LeftButton, {}, coach->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !hints || !hints->isVisible(); }, kWaitMs));
    }
    // The tap goes to whatever widget lies at the card's centre. Clicking the card directly would
    // succeed even with an overlay on top, as a synthetic click does not look at what covers its
    // target.
    QWidget *window = card->window();
    const QPoint centre = card->mapTo(window, card->rect().center());
    QWidget *under = window->childAt(centre);
    ASSERT_TRUE(under == card || card->isAncestorOf(under)) << "the card is what a finger meets";
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window, centre));
    auto *download = topAs<DownloadingServerFilesPopup>(QString(DownloadingServerFilesPopup::NAME));
    ASSERT_TRUE(download);
    EXPECT_EQ(download->ServerFileID, annPictures.at(1).value("ServerFileID").toInt());
    // The pop-up is given the full picture's name, although the row behind the card holds the
    // thumbnail's.
    EXPECT_EQ(download->FileName, n.mediaNames.at(1));
    EXPECT_EQ(download->Action, DownloadingServerFilesPopup::SHOW_ATTACHMENT_ITEM);
    EXPECT_EQ(download->Mode, "PICTURE");
    QPointer<DownloadingServerFilesPopup> downloading = download;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !downloading || !downloading->isOpen(); }, kLongWaitMs))
        << phoneB->toasts().join('|').toStdString();

    const QString fetched = MediaFolder::find(n.mediaNames.at(1));
    ASSERT_FALSE(fetched.isEmpty()) << phoneB->toasts().join('|').toStdString();
    EXPECT_EQ(canonical(QFileInfo(fetched).absolutePath()), canonical(bobMedia));
    // Byte equality with the file on Ann's phone: the picture was neither re-encoded on the way
    // nor replaced by its thumbnail.
    EXPECT_EQ(fileBytes(fetched), n.pictures.at(1));
    EXPECT_TRUE(MediaFolder::find(n.mediaNames.at(0)).isEmpty()) << "only the picture tapped";
    const QList<OptionDataClass> shown = bus.withAction("SHOW_ATTACHMENT_ITEM");
    // One broadcast, so the viewer is asked for once.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().Mode, "PICTURE");
    EXPECT_EQ(shown.first().FileName, n.mediaNames.at(1));

    // The viewer shows the fetched picture.
    auto *viewer = topAs<PicDisplayPopup>(QString(PicDisplayPopup::NAME));
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->myImage()->source().toString(), PicDisplayPopup::sourceForPath(fetched));
    // Applies when the viewer's widget is a GestureImage; with another kind the checks on the
    // decoded picture are passed over and the source check above stands alone.
    if (auto *image = dynamic_cast<GestureImage *>(viewer->myImage()->widget())) {
        QImage expected;
        ASSERT_TRUE(expected.loadFromData(n.pictures.at(1)));
        EXPECT_EQ(image->image().size(), expected.size());
        EXPECT_FALSE(image->image().isNull());
    }
    // The range is checked with an ASSERT because QList::at() must not be given an index outside
    // the list. The entry is compared by the thumbnail's name, as notePics holds the note's rows.
    ASSERT_TRUE(viewer->xPic >= 0 && viewer->xPic < model.notePics.size());
    EXPECT_EQ(
        model.notePics.at(viewer->xPic).toMap().value("FileName").toString(), n.rowNames.at(1));
}

// --- An exported PDF sent in a chat -----------------------------------------------------

TEST_F(SharingScreensEndToEndTest, ExportedPdfSentToTheBuddyWhoDownloadsIt)
{
    ASSERT_NO_FATAL_FAILURE(annAndBob(true));
    AppModel &model = AppModel::getInstance();
    const PictureNote n = writePictureNote(QStringLiteral("Seed list"));

    // --- Ann: the editor's PDF export, then "Send via chat" ---
    NoteView *editor = openNote(n.id, n.title);
    ASSERT_TRUE(editor);
    ASSERT_FALSE(HasFailure());
    // The option is given as the event on the bus rather than by a tap in a menu; the open editor
    // is what answers it.
    OptionDataClass pdfOption;
    pdfOption.Action = "OPTION_CLICKED";
    pdfOption.Mode = "NOTE_EDIT";
    pdfOption.Option = "PDF";
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, pdfOption);
    // Waits for the type instead of a name. The export pop-up may be on top in the meantime, and
    // the RatingPopup appearing marks the end of the export.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<RatingPopup *>(model.topPopup()) != nullptr; }, kLongWaitMs))
        << model.topPopupName().toStdString() << " / " << phoneA->toasts().join('|').toStdString();
    auto *exported = qobject_cast<RatingPopup *>(model.topPopup());
    ASSERT_TRUE(exported);
    const QString pdfName = exported->notePdfName + ".pdf";
    const QString pdfPath = QDir(MediaFolder::folder()).filePath(pdfName);
    // These bytes are the reference for the rest of the test: the server's stored file and Bob's
    // download are both compared with them.
    const QByteArray pdf = fileBytes(pdfPath);
    ASSERT_TRUE(pdf.startsWith("%PDF-")) << pdfPath.toStdString();
    // The rating pop-up doubles as the result of an export, and its btnNever then carries the chat
    // option. Checking the label first makes sure that the click means sending.
    EXPECT_EQ(exported->btnNever()->text(), "Send via chat");
    QTest::mouseClick(exported->btnNever(), Qt::LeftButton);

    auto *share = topAs<ShareNotePopup>(QString(ShareNotePopup::NAME));
    ASSERT_TRUE(share);
    // The same dialog shares notes and PDFs; this flag is what tells the two apart.
    EXPECT_TRUE(share->isPdfChatShare);
    ASSERT_TRUE(tickRow(share, bob.name));
    phoneA->clearToasts();
    QTest::mouseClick(share->btnBarShare(), Qt::LeftButton);
    ASSERT_TRUE(toastShown(*phoneA, QString(ChatShareSend::PDF_SENT), kLongWaitMs))
        << model.SyncStatus.value().toStdString();
    // The toast does not mean that the rows are written. Waiting three times the row delay lets
    // the timers fire first, so that settling the connection then covers the writes they start.
    QTest::qWait(ChatShareSend::PDF_ROW_DELAY_MS * 3); // the rows follow by timers
    ASSERT_TRUE(settleMainConnection(kWaitMs));

    // The PDF is on the server; Ann's "FILE" row names it by its id.
    const QList<QVariantMap> messages = serverRows(
        "SELECT m.MessageID, m.FileName, m.FileSize, m.DbName FROM Messages m JOIN Users f ON "
        "f.UserID = m.FromUserID WHERE m.Kind = 'FILE' AND f.Email = ?",
        { ann.email });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().value("FileName").toString(), pdfName);
    EXPECT_EQ(messages.first().value("FileSize").toLongLong(), pdf.size());
    // For a FILE message DbName holds the server's id of the file as text, where a NOTE message
    // has the package's name there. Ann's sent row, Bob's received row and his download all use
    // this id.
    const QString serverFileId = messages.first().value("DbName").toString();
    const auto stored = net.tovraServer().core().files().byId(serverFileId.toLongLong());
    ASSERT_TRUE(stored) << serverFileId.toStdString();
    // Compares the stored file itself, so a message row without its upload would not pass.
    EXPECT_EQ(fileBytes(net.tovraServer().core().files().pathOf(stored->owner, stored->name)), pdf);
    const QList<QVariantMap> annSent = phoneA->install().rows(
        "ShareHistory", "NotificationType = ? AND ShareType = ?", { "FILE", "SHARED" });
    ASSERT_EQ(annSent.size(), 1);
    EXPECT_EQ(annSent.first().value("ShareID").toLongLong(),
        messages.first().value("MessageID").toLongLong());
    EXPECT_EQ(annSent.first().value("DbName").toString(), serverFileId);
    EXPECT_EQ(annSent.first().value("FileName").toString(), pdfName);
    EXPECT_EQ(annSent.first().value("FriendsEmailID").toString(), bob.email);

    // --- Bob: the received row, downloaded as a chat file bubble does ---
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !phoneB->install()
                        .rows("ShareHistory", "NotificationType = ? AND ShareType = ?",
                            { "FILE", "RECEIVED" })
                        .isEmpty();
        },
        kWaitMs));
    const QVariantMap received = phoneB->install()
                                     .rows("ShareHistory", "NotificationType = ? AND ShareType = ?",
                                         { "FILE", "RECEIVED" })
                                     .first();
    EXPECT_EQ(received.value("DbName").toString(), serverFileId);
    EXPECT_EQ(received.value("FileName").toString(), pdfName);
    EXPECT_EQ(received.value("ByEmailID").toString(), ann.email);
    ASSERT_NO_FATAL_FAILURE(switchTo(*phoneB));
    // The toasts are searched for errors at the end, so those from before the download are
    // dropped.
    phoneB->clearToasts();
    BusActions bus;
    // The download is described by the received row alone: DbName becomes the ServerFileID, and
    // size and name come from the same row. The request is for SHOW_CHAT_MEDIA, yet the event
    // expected afterwards is SHOW_ATTACHMENT_ITEM.
    Popup *opened = UiRegistry::createPopup(QString(DownloadingServerFilesPopup::NAME),
        QVariantMap { { "Action", QString(DownloadingServerFilesPopup::SHOW_CHAT_MEDIA) },
            { "Mode", "FILE" }, { "ServerFileID", received.value("DbName") },
            { "ServerFileSize", received.value("FileSize") },
            { "FileName", received.value("FileName") }, { "Type", QString() } });
    ASSERT_TRUE(qobject_cast<DownloadingServerFilesPopup *>(opened));
    QPointer<Popup> downloading = opened;
    opened->open(stage->screens()->activeScreen(), true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !downloading || !downloading->isOpen(); }, kLongWaitMs))
        << phoneB->toasts().join('|').toStdString();

    const QString fetched = MediaFolder::find(pdfName);
    ASSERT_FALSE(fetched.isEmpty()) << phoneB->toasts().join('|').toStdString();
    // Ann's phone holds a file of the same name, so the place is checked too: the copy found must
    // lie in the running app's folder, which is Bob's.
    EXPECT_EQ(canonical(QFileInfo(fetched).absolutePath()), canonical(MediaFolder::folder()));
    EXPECT_EQ(fileBytes(fetched), pdf);
    const QList<OptionDataClass> shown = bus.withAction("SHOW_ATTACHMENT_ITEM");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().Mode, "FILE");
    EXPECT_EQ(shown.first().FileName, pdfName);
    EXPECT_EQ(shown.first().Type, QString());
    // A download that was broken off also closes the pop-up, so the toasts are checked for
    // "cancelled" as well as for errors.
    for (const QString &toast : phoneB->toasts())
        EXPECT_FALSE(toast.contains("rror") || toast.contains("cancelled")) << toast.toStdString();
}

} // namespace
