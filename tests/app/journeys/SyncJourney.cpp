// Two phones of one person and their Dropbox: each signs in and links from
// the drawer's sync row, both make and change notes, both sync in turns with
// restarts between the rounds, and at the end every note made on either phone
// shows on both with its quick text and picture, and the note deleted on one
// shows on neither.

#include "JourneyRun.h"
#include "NoteJourneySteps.h"
#include "support/SyncCompare.h"

#include "clock/Clock.h"
#include "com/components/popups/RatingPopup.h"
#include "com/components/popups/Sync.h"
#include "com/components/renderers/NoteTitleRenderer.h"
#include "com/components/renderers/noteItems/PictureItemRenderer.h"
#include "com/components/renderers/noteItems/QuickNoteTitleRenderer.h"
#include "com/views/HomeDrawer.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>

namespace {

const QString kName = QStringLiteral("Sam Rivers");
const QString kEmail = QStringLiteral("sam.rivers@example.com");
const QString kPassword = QStringLiteral("rain-on-tin-7");

// The notes of the journey.
const QString kErrands = QStringLiteral("Errands");
const QString kErrandsText = QStringLiteral("Milk, eggs and bread");
const QString kErrandsMore = QStringLiteral(", and coffee");
const QString kErrandsTitleMore = QStringLiteral(" for Saturday");
const QString kOldPlans = QStringLiteral("Old plans");
const QString kOldPlansText = QStringLiteral("Paint the fence");
const QString kPlumber = QStringLiteral("Plumber");
const QString kPlumberText = QStringLiteral("Call about the leaking tap");
const QString kPlumberPicture = QStringLiteral("tap.jpg");
const QColor kPlumberGround = QColor(0x1E, 0x5A, 0x9C);
const QColor kPlumberMark = QColor(0xF2, 0xC9, 0x1D);
const QString kDentist = QStringLiteral("Dentist");
const QString kDentistText = QStringLiteral("Book a check-up for May");
const QString kDentistPicture = QStringLiteral("smile.jpg");
const QColor kDentistGround = QColor(0x2E, 0x7D, 0x32);
const QColor kDentistMark = QColor(0xE5, 0x39, 0x35);

const QString kSyncRow = QStringLiteral("Sync with Dropbox");
const QString kCompleted = QString(Sync::COMPLETED);

class SyncJourney : public NoteSteps
{
protected:
    void TearDown() override
    {
        SystemBrowser::setOpener(nullptr);
        NoteSteps::TearDown();
    }

    // --- finding ---

    // The field a person types into, inside an input of that name.
    QWidget *inputNamed(const QString &name)
    {
        QWidget *input = named(name);
        if (!input)
            return nullptr;
        for (auto *line : input->findChildren<QLineEdit *>())
            if (line->isVisible())
                return line;
        for (auto *edit : input->findChildren<QPlainTextEdit *>())
            if (edit->isVisible())
                return edit;
        for (auto *edit : input->findChildren<QTextEdit *>())
            if (edit->isVisible())
                return edit;
        return input;
    }

    void typeIntoInput(const QString &name, const QString &text)
    {
        QWidget *field = inputNamed(name);
        ASSERT_NE(field, nullptr) << "no " << name.toStdString() << " to type into";
        typeInto(field, text);
    }

    // --- the app's own hints ---

    // The app started, its first-use hints closed where they show.
    void startPhone()
    {
        startApp();
        closeHints();
        putOffRating();
    }

    // The prompt to rate the app, which comes once a start after some starts
    // (at the home screen), is put off as a person does.
    void putOffRating()
    {
        if (visible<RatingPopup>().isEmpty())
            return;
        tapText(QStringLiteral("Later"));
        ASSERT_TRUE(waitUntil([this] { return visible<RatingPopup>().isEmpty(); }))
            << "the rating prompt stays after Later";
    }

    // --- the browser beside the app ---

    // The authorisation page opens in the browser, which takes the screen:
    // the app goes inactive, and the page loads (the stand-in approves there).
    // The offscreen window system reports no change of the app's state, so
    // the journey reports what a desktop's would: inactive while the browser
    // has the screen, active when the person comes back to the window.
    void useBrowser()
    {
        SystemBrowser::setOpener([this](const QUrl &url) {
            m_pagesOpened << url;
            Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
            QNetworkReply *page = m_browser.get(QNetworkRequest(url));
            QObject::connect(page, &QNetworkReply::finished, page, [this, page] {
                m_pageStatus = page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                page->deleteLater();
            });
            return true;
        });
    }

    // The person comes back to the app's window once the page has said yes.
    void returnFromBrowser()
    {
        ASSERT_TRUE(waitUntil([this] { return m_pageStatus != 0; }))
            << "the authorisation page never loaded";
        ASSERT_EQ(m_pageStatus, 200) << "the authorisation page did not approve";
        stage().activateWindow();
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    }

    // --- notes ---

    QString pictureOnDisk(const QString &name, QColor ground, QColor mark)
    {
        QDir().mkpath(home() + QStringLiteral("/Pictures"));
        const QString path = home() + QStringLiteral("/Pictures/") + name;
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(ground);
        QPainter painter(&image);
        painter.fillRect(40, 40, 140, 90, mark);
        painter.end();
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }

    // A new note from the home screen's header: its title, its quick text and,
    // when given, a picture from the file dialog; Done, then back home.
    void writeNote(const QString &title, const QString &quickText, const QString &picture = {})
    {
        newNote();
        typeInto(waitForText(QStringLiteral("Note title")), title);
        typeInto(waitForText(QString(QuickNoteTitleRenderer::PLACEHOLDER)), quickText);
        if (!picture.isEmpty()) {
            willChooseFile(picture);
            tapNamed(QStringLiteral("btnAttach"));
            tapText(QStringLiteral("Attach Picture"));
            const QString shown = QFileInfo(picture).fileName();
            ASSERT_TRUE(waitToSee(shown)) << "the picture does not show in the note";
        }
        tapNamed(QStringLiteral("Done"));
        ASSERT_TRUE(waitToSee(QStringLiteral("Note Saved..."))) << "no word that the note was saved";
        shot(QStringLiteral("note-") + title);
        pressBack();
        enterScreen(QStringLiteral("Homescreen"));
    }

    // --- notes as a person finds them ---

    // The drawer's panel, fully slid in or out, and still.
    bool drawerAt(bool open)
    {
        const auto panels = stage().findChildren<HomeDrawer *>();
        for (HomeDrawer *panel : panels)
            if (panel->isVisible() && (panel->isOpen() || panel->isSliding()))
                return open && panel->isOpen() && !panel->isSliding();
        return !open;
    }

    void closeDrawer()
    {
        if (drawerAt(false))
            return;
        pressBack();
        ASSERT_TRUE(waitUntil([this] { return drawerAt(false); })) << "the drawer stays open";
    }

    // The drawer's Notes row: every note, newest first.
    void showAllNotes()
    {
        openDrawer();
        tapNamed(QStringLiteral("hNote"));
        enterScreen(QStringLiteral("ShowAllView"));
    }

    // A note from the home screen's recent notes.
    void openNote(const QString &title)
    {
        backHome();
        closeDrawer();
        tapText(title);
        enterScreen(QStringLiteral("CreateNoteView"));
        ASSERT_TRUE(waitToSee(title));
    }

    // Back from the note through the list to the home screen.
    void backHome()
    {
        for (int i = 0; i < 4 && activeScreenName() != QLatin1String("Homescreen"); ++i) {
            const QString from = activeScreenName();
            pressBack();
            waitUntil([&] { return activeScreenName() != from; }, 5000);
        }
        ASSERT_EQ(activeScreenName(), QStringLiteral("Homescreen"));
        putOffRating();
    }

    // The open note shows the quick text and, when named, the picture:
    // its tile with the file name and the picture drawn in it.
    void expectNoteShows(const QString &quickText, const QString &picture = {}, QColor mark = {})
    {
        EXPECT_TRUE(waitToSee(quickText)) << "the note lacks its quick text \""
                                          << quickText.toStdString() << "\"";
        if (picture.isEmpty())
            return;
        PictureItemRenderer *tile = nullptr;
        waitUntil([&] {
            const auto tiles = visible<PictureItemRenderer>(
                [&](PictureItemRenderer *t) { return t->titleText() == picture; });
            tile = tiles.isEmpty() ? nullptr : tiles.first();
            return tile && !tile->picture().isNull();
        });
        ASSERT_NE(tile, nullptr) << "the note shows no picture " << picture.toStdString();
        ASSERT_FALSE(tile->picture().isNull()) << "the picture's tile is empty";
        const QImage &shown = tile->picture();
        // The mark lies at the same place of the picture at any size.
        const QColor at = shown.pixelColor(shown.width() * 110 / 320, shown.height() * 85 / 240);
        EXPECT_LT(qAbs(at.red() - mark.red()) + qAbs(at.green() - mark.green())
                + qAbs(at.blue() - mark.blue()),
            60)
            << "the picture shows " << at.name().toStdString() << " where its mark "
            << mark.name().toStdString() << " is";
    }

    // Types at the end of the text of a field the note shows.
    template <typename Row> void appendTo(const QString &shownBefore, const QString &more)
    {
        QWidget *field = nullptr;
        waitUntil([&] {
            const auto rows = visible<Row>();
            field = rows.isEmpty() ? nullptr : rows.first()->template findChild<QPlainTextEdit *>();
            return field && field->isVisible();
        });
        ASSERT_NE(field, nullptr) << "no field to change";
        tap(field);
        ASSERT_TRUE(waitUntil([field] { return field->hasFocus(); }, 2000));
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, more);
        ASSERT_TRUE(sees(shownBefore + more)) << "the change does not show";
    }

    // Opens the note and adds to its title and its quick text; Done.
    void changeNote(const QString &title, const QString &titleMore, const QString &quickText,
        const QString &quickTextMore)
    {
        openNote(title);
        tapNamed(QStringLiteral("Edit"));
        closeHints();
        appendTo<NoteTitleRenderer>(title, titleMore);
        appendTo<QuickNoteTitleRenderer>(quickText, quickTextMore);
        tapNamed(QStringLiteral("Done"));
        ASSERT_TRUE(waitToSee(QStringLiteral("Note Saved...")));
        shot(QStringLiteral("changed-") + title);
        backHome();
    }

    void deleteNote(const QString &title)
    {
        openNote(title);
        tapNamed(QStringLiteral("btnDelete"));
        ASSERT_TRUE(waitToSee(QStringLiteral("Are you sure you want to delete this note ?")));
        shot(QStringLiteral("delete-") + title);
        tapText(QStringLiteral("Delete"));
        ASSERT_TRUE(waitUntil([this] { return activeScreenName() != QLatin1String("CreateNoteView"); }))
            << "the note stays open after its delete";
        shot(QStringLiteral("deleted-") + title);
        backHome();
    }

    // What the list of every note shows.
    bool listShows(const QString &title)
    {
        return findText(title) != nullptr;
    }

    // --- sync ---

    void openDrawer()
    {
        tapNamed(QStringLiteral("drawer"));
        ASSERT_TRUE(waitUntil([this] { return drawerAt(true); })) << "the drawer did not open";
        ASSERT_NE(waitForText(kSyncRow), nullptr) << "the drawer shows no sync row";
    }

    void openSyncFromDrawer()
    {
        openDrawer();
        tapNamed(QStringLiteral("grpSync"));
    }

    // Signs up from the sign-in pop-up the sync row opened, with the code the
    // server mails.
    void signUp()
    {
        tapNamed(QStringLiteral("btnSignUp"));
        typeIntoInput(QStringLiteral("txtName"), kName);
        typeIntoInput(QStringLiteral("txtEmailID"), kEmail);
        typeIntoInput(QStringLiteral("txtPassword"), kPassword);
        typeIntoInput(QStringLiteral("txtRetypePassword"), kPassword);
        shot(QStringLiteral("sign-up"));
        tapNamed(QStringLiteral("btnBar"));
        const QString code = mailedCode();
        ASSERT_FALSE(code.isEmpty()) << "no code was mailed";
        typeIntoInput(QStringLiteral("txtVerifyCode"), code);
        tapNamed(QStringLiteral("btnBar"));
    }

    void signIn()
    {
        tapNamed(QStringLiteral("btnSignIn"));
        typeIntoInput(QStringLiteral("txtLoginEmailID"), kEmail);
        typeIntoInput(QStringLiteral("txtLoginPassword"), kPassword);
        shot(QStringLiteral("sign-in"));
        tapNamed(QStringLiteral("btnBar"));
    }

    QString mailedCode()
    {
        const QRegularExpression code(QStringLiteral("^mail to %1: .*\\b([0-9]{5})\\b")
                .arg(QRegularExpression::escape(kEmail)));
        for (int i = 0; i < 20; ++i) {
            const QString line = waitForSignal(QStringLiteral("mail"), 30000);
            if (line.isEmpty())
                return {};
            if (const auto m = code.match(line); m.hasMatch())
                return m.captured(1);
        }
        return {};
    }

    Sync *syncPopup(int timeoutMs = kWaitMs)
    {
        Sync *popup = nullptr;
        waitUntil(
            [&] {
                const auto all = visible<Sync>();
                popup = all.isEmpty() ? nullptr : all.first();
                return popup != nullptr;
            },
            timeoutMs);
        return popup;
    }

    // Link in the Sync pop-up, the page in the browser, back to the window.
    void link()
    {
        useBrowser();
        Sync *popup = syncPopup();
        ASSERT_NE(popup, nullptr) << "the Sync pop-up did not open";
        shot(QStringLiteral("sync-unlinked"));
        tapText(QStringLiteral("Link"));
        returnFromBrowser();
        EXPECT_EQ(m_pagesOpened.size(), 1);
    }

    // Start in the Sync pop-up of a linked phone.
    void start()
    {
        Sync *popup = syncPopup();
        ASSERT_NE(popup, nullptr) << "the Sync pop-up did not open";
        shot(QStringLiteral("sync-linked"));
        tapText(QStringLiteral("Start"));
    }

    // The run to its end as a person sees it: the pop-up goes and the app
    // says the sync completed.
    void seeSyncComplete(const QString &name)
    {
        const bool ended = waitUntil(
            [this] { return visible<Sync>().isEmpty() || sees(QString(Sync::ERROR_PREFIX)); },
            120000);
        shot(QStringLiteral("synced-") + name);
        ASSERT_TRUE(ended) << "the sync run did not end";
        ASSERT_TRUE(visible<Sync>().isEmpty()) << "the sync failed";
        EXPECT_TRUE(toasts().contains(kCompleted))
            << "the app said: " << toasts().join(QStringLiteral(" | ")).toStdString();
    }

    void syncNow(const QString &name)
    {
        openDrawer();
        EXPECT_TRUE(sees(QStringLiteral("Synced on: "))) << "the drawer does not tell the last sync";
        tapNamed(QStringLiteral("grpSync"));
        start();
        seeSyncComplete(name);
    }

    QList<QUrl> m_pagesOpened;
    int m_pageStatus = 0;
    QNetworkAccessManager m_browser;
};

// Phone a: two notes, then the sync row: sign up, link, the first run.
TEST_F(SyncJourney, AMakesNotesSignsUpAndLinks)
{
    startPhone();
    writeNote(kErrands, kErrandsText);
    writeNote(kOldPlans, kOldPlansText);
    openSyncFromDrawer();
    signUp();
    link();
    seeSyncComplete(QStringLiteral("a-linked"));
}

// Phone b: the sync row, sign in, link; the first run brings a's notes.
TEST_F(SyncJourney, BSignsInAndLinks)
{
    startPhone();
    openSyncFromDrawer();
    signIn();
    link();
    seeSyncComplete(QStringLiteral("b-linked"));
    EXPECT_TRUE(waitToSee(kErrands));
    EXPECT_TRUE(waitToSee(kOldPlans));
    shot(QStringLiteral("b-home-after-link"));
}

// Round one, phone a: a new note with a picture, the delete of a note both
// phones have, then the first sync of the round.
TEST_F(SyncJourney, ARoundOne)
{
    startPhone();
    writeNote(kPlumber, kPlumberText, pictureOnDisk(kPlumberPicture, kPlumberGround, kPlumberMark));
    signal(QStringLiteral("a-picture"));
    deleteNote(kOldPlans);
    syncNow(QStringLiteral("a-round-one"));
    signal(QStringLiteral("a-synced"));
}

// Round one, phone b meanwhile: a new note with a picture and a change to a
// note both phones have; its sync comes after a's.
TEST_F(SyncJourney, BRoundOne)
{
    startPhone();
    // A picture is stored under a name made of the second it was taken in:
    // two phones that take theirs in the same second give them one name, and
    // the sync then keeps one picture for both notes. b takes its picture in
    // a later second than a.
    ASSERT_FALSE(waitForSignal(QStringLiteral("a-picture")).isNull());
    const qint64 heard = Clock::now().toSecsSinceEpoch();
    ASSERT_TRUE(waitUntil([heard] { return Clock::now().toSecsSinceEpoch() > heard; }, 5000));
    writeNote(kDentist, kDentistText, pictureOnDisk(kDentistPicture, kDentistGround, kDentistMark));
    changeNote(kErrands, kErrandsTitleMore, kErrandsText, kErrandsMore);
    ASSERT_FALSE(waitForSignal(QStringLiteral("a-synced")).isNull());
    syncNow(QStringLiteral("b-round-one"));
}

// Round two: a syncs again (it gets b's round), then b.
TEST_F(SyncJourney, ARoundTwo)
{
    startPhone();
    syncNow(QStringLiteral("a-round-two"));
    signal(QStringLiteral("a-synced"));
}

TEST_F(SyncJourney, BRoundTwo)
{
    startPhone();
    ASSERT_FALSE(waitForSignal(QStringLiteral("a-synced")).isNull());
    syncNow(QStringLiteral("b-round-two"));
}

// On either phone, started again: every note of both phones, with its quick
// text and picture, and not the deleted one.
TEST_F(SyncJourney, EverythingIsThere)
{
    startPhone();
    shot(QStringLiteral("home-at-the-end"));
    for (const QString &title : { kPlumber, kDentist, kErrands + kErrandsTitleMore })
        EXPECT_TRUE(waitToSee(title)) << title.toStdString() << " is not among the recent notes";
    // Deleted last of all, it would stand among the recent notes.
    EXPECT_FALSE(sees(kOldPlans)) << "the deleted note came back";
    showAllNotes();
    shot(QStringLiteral("all-notes"));
    EXPECT_FALSE(listShows(kOldPlans)) << "the deleted note came back";
    backHome();

    openNote(kPlumber);
    expectNoteShows(kPlumberText, kPlumberPicture, kPlumberMark);
    shot(QStringLiteral("end-note-") + kPlumber);
    openNote(kDentist);
    expectNoteShows(kDentistText, kDentistPicture, kDentistMark);
    shot(QStringLiteral("end-note-") + kDentist);
    openNote(kErrands + kErrandsTitleMore);
    expectNoteShows(kErrandsText + kErrandsMore);
    shot(QStringLiteral("end-note-") + kErrands);
    backHome();
}

// --- what the two phones left behind, read from their folders ---

// The app's private folder in a home (the platform's app data place).
QString appData(const QString &home)
{
    return home + QStringLiteral("/.local/share/Tovra/Tovra");
}

QString mainDatabase(const QString &home)
{
    return appData(home) + QStringLiteral("/tovraMainDB.sqlite");
}

// A media file as the app reads it: the shared media folder first, then its
// own.
QByteArray mediaFile(const QString &home, const QString &name)
{
    for (const QString &folder : { home + QStringLiteral("/tovra"), appData(home) + QStringLiteral("/tovra") }) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return {};
}

QByteArray fileAt(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stored name of the live picture of the note of that title.
QString pictureOf(const QString &home, const QString &title)
{
    const auto rows = JourneyApp::readRows(mainDatabase(home),
        QStringLiteral("SELECT a.FileName FROM NoteAttachment a JOIN Notes n ON n.UNoteID = a.UNoteID "
                       "WHERE n.NoteTitle = ? AND n.isDeleted = 0 AND a.isDeleted = 0 "
                       "AND a.AttachmentType = 'PICTURE'"),
        { title });
    return rows.size() == 1 ? rows.first().value(QStringLiteral("FileName")).toString() : QString();
}

} // namespace

TEST(Journey, Sync)
{
    JourneyRun run;
    ASSERT_TRUE(run.startServer());
    ASSERT_TRUE(run.startDropbox());
    ASSERT_TRUE(run.run(QStringLiteral("SyncJourney.AMakesNotesSignsUpAndLinks"), QStringLiteral("a")));
    ASSERT_TRUE(run.run(QStringLiteral("SyncJourney.BSignsInAndLinks"), QStringLiteral("b")));
    ASSERT_TRUE(run.run({ { QStringLiteral("SyncJourney.ARoundOne"), QStringLiteral("a") },
        { QStringLiteral("SyncJourney.BRoundOne"), QStringLiteral("b") } }));
    ASSERT_TRUE(run.run({ { QStringLiteral("SyncJourney.ARoundTwo"), QStringLiteral("a") },
        { QStringLiteral("SyncJourney.BRoundTwo"), QStringLiteral("b") } }));
    ASSERT_TRUE(run.run({ { QStringLiteral("SyncJourney.EverythingIsThere"), QStringLiteral("a") },
        { QStringLiteral("SyncJourney.EverythingIsThere"), QStringLiteral("b") } }));

    // Both phones hold the same rows, the deleted note among them as deleted.
    const QString a = run.home(QStringLiteral("a"));
    const QString b = run.home(QStringLiteral("b"));
    EXPECT_EQ(SyncCompare::differingRows(mainDatabase(a), mainDatabase(b), 10), QStringList());
    for (const QString &home : { a, b }) {
        const auto rows = JourneyApp::readRows(mainDatabase(home),
            QStringLiteral("SELECT n.isDeleted AS note, a.isDeleted AS item FROM Notes n "
                           "LEFT JOIN NoteAttachment a ON a.UNoteID = n.UNoteID "
                           "WHERE n.NoteTitle = ?"),
            { kOldPlans });
        EXPECT_FALSE(rows.isEmpty()) << "the deleted note left no row to sync its delete by";
        for (const QVariantMap &row : rows) {
            EXPECT_EQ(row.value(QStringLiteral("note")).toInt(), 1) << "the deleted note is live";
            EXPECT_EQ(row.value(QStringLiteral("item")).toInt(), 1) << "its quick text is live";
        }
    }
    // Each picture, as the phone that took it had it, on both phones.
    const struct
    {
        QString title;
        QString original;
    } pictures[] = { { kPlumber, a + QStringLiteral("/Pictures/") + kPlumberPicture },
        { kDentist, b + QStringLiteral("/Pictures/") + kDentistPicture } };
    for (const auto &picture : pictures) {
        SCOPED_TRACE(picture.title.toStdString());
        const QByteArray original = fileAt(picture.original);
        ASSERT_FALSE(original.isEmpty());
        const QString stored = pictureOf(a, picture.title);
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_EQ(pictureOf(b, picture.title), stored);
        EXPECT_TRUE(mediaFile(a, stored) == original) << "on a";
        EXPECT_TRUE(mediaFile(b, stored) == original) << "on b";
    }
}
