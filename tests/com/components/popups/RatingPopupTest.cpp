/*
 * Tests one dialog in its two uses, the prompt to rate the app and the notice about an exported
 * PDF, on a stage over a real database. The type set before open() decides the texts, the name on
 * the pop-up stack and what the three buttons do. For the prompt, tests follow the launch count
 * and the Config keys from start to start and record which store page is opened. For the PDF, they
 * follow the file name through its safety check to the viewer, to mail or to the chat share.
 * Database work is followed by settle() before its results are read.
 */
#include "com/components/popups/RatingPopup.h"

#include "com/TOVRA.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/AppModelEvent.h"
#include "com/model/DataModel/DatabaseDAO.h"
#include "com/model/NetworkManager.h"
#include "com/model/ResolutionManager.h"
#include "network/NetworkChangeNotice.h"
#include "storage/StorageLocations.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

namespace {

// A stage over the home screen on the real main database, with the rating
// fields of AppModel as a fresh run has them and the store opener recorded.
class RatingPopupTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        model.clearPopups();
        resetRatingFields();
        // deviceName chooses the store and gcmRegisteredEmailID decides whether chat asks for a
        // sign-in first. Blank means the Play store and not signed in.
        model.deviceName.clear();
        model.gcmRegisteredEmailID.clear();
        stage = std::make_unique<Stage>(DeviceProfile::byName("phone-low"));
        PopupStackBinding::bind(*stage);
        // As at start-up: the density class before the first screen.
        ResolutionManager resolution(stage->profile());
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        // Keeps a tap on "Rate Now" from leaving the test: the page is recorded and reported as
        // opened. The function holds this fixture's pointer, so TearDown() has to take it out
        // again.
        SystemBrowser::setOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }

    void TearDown() override
    {
        stage.reset();
        model.clearPopups();
        SystemBrowser::setOpener(nullptr);
        settle();
        resetRatingFields();
        model.deviceName.clear();
        model.gcmRegisteredEmailID.clear();
        MainDbFixture::TearDown();
    }

    void resetRatingFields()
    {
        model.LaunchCount = 0;
        model.appLaunchAnimation = 0;
        model.bDoRating = model.bAppRated = false;
        model.ratingPopupAt = 0;
    }

    // An empty type leaves the dialog's own default, the rating prompt. Both fields are set before
    // open(), so the dialog comes up with them in place.
    RatingPopup *openDialog(const QString &type = QString(), const QString &pdfName = QString())
    {
        auto *popup = new RatingPopup;
        if (!type.isEmpty())
            popup->type = type;
        popup->notePdfName = pdfName;
        popup->open(stage->screens()->activeScreen());
        return popup;
    }

    // Lists the open pop-ups bottom first and leaves out null entries.
    QStringList stackNames() const
    {
        QStringList names;
        for (const auto &p : model.popupArray)
            if (p)
                names << p->objectName();
        return names;
    }

    QString config(const QString &key)
    {
        return scalar(
            "SELECT Value FROM Config WHERE Key = ? ORDER BY ConfigRowID DESC LIMIT 1", { key })
            .toString();
    }

    // A start as the app makes it: the configuration step, loaded.
    void start()
    {
        DatabaseDAO().ManageConfig();
        settle();
    }

    QList<ScriptedNativeBridge::Call> pdfCalls() const { return bridge.callsTo("OpenPDF"); }

    // The exported file in the media folder.
    QString writePdf(const QString &folder, const QString &pdfName, int bytes)
    {
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile f(folder + "/" + pdfName + ".pdf");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Filler bytes, not a readable PDF: tests use the file's presence and its size, never its
        // content.
        f.write(QByteArray(bytes, 'p'));
        return f.fileName();
    }

    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    QList<QUrl> opened;
};

TEST_F(RatingPopupTest, ThePromptComesFromTheFifthStartAndLaterPutsItOffFiveStarts)
{
    struct Start
    {
        int number;
        bool due;
        // Also the object name by which findChild() gets the button. A start can be due and still
        // have nullptr, as 6 is, which leaves the prompt unanswered.
        const char *answer; // button name, or nullptr: the prompt is not opened
    };
    // Closing stores nothing, so the next start asks again; "Later" at 7
    // puts the prompt off until start 12.
    const Start starts[] = {
        { 1, false, nullptr },
        { 2, false, nullptr },
        { 3, false, nullptr },
        { 4, false, nullptr },
        { 5, true, "close" },
        { 6, true, nullptr },
        { 7, true, "LATER" },
        { 8, false, nullptr },
        { 9, false, nullptr },
        { 10, false, nullptr },
        { 11, false, nullptr },
        { 12, true, nullptr },
    };
    for (const Start &s : starts) {
        SCOPED_TRACE(s.number);
        start();
        // start() adds one to the count in the database, so the table must run through the starts
        // in order with none left out.
        ASSERT_EQ(model.LaunchCount, s.number);
        EXPECT_EQ(RatingPopup::isRatePromptDue(), s.due);
        if (!s.answer)
            continue;
        RatingPopup *popup = openDialog();
        QTest::mouseClick(popup->findChild<QPushButton *>(s.answer), Qt::LeftButton);
        EXPECT_TRUE(stackNames().isEmpty());
        // Closing leaves the prompt due within the same run, while "Later" ends it at once through
        // the run fields and not just from the next start.
        EXPECT_EQ(RatingPopup::isRatePromptDue(), QString(s.answer) == "close")
            << "an answer keeps the prompt away for the rest of the run";
        // The answer has to be stored before the next start reads Config, or "Later" at 7 would
        // not hold back start 8.
        settle();
    }
    // "Later" was chosen at start 7, and 7 + 5 = 12.
    EXPECT_EQ(config("RatingAt"), "12");
}

TEST_F(RatingPopupTest, EachAnswerStoresItsKeyAndSetsTheRunFields)
{
    struct Case
    {
        const char *button;
        QMap<QString, QString> stored; // Config after the answer
        bool doRating;
        bool appRated;
        bool storeOpened;
    };
    // What the first start stores. It puts Config back before each case and is also the expected
    // result of closing, which stores nothing.
    const QMap<QString, QString> firstLaunch { { "DoRating", "true" }, { "AppRated", "false" },
        { "RatingAt", "5" } };
    // "Later" at launch 9 stores 9 + 5 = 14. The stored DoRating and the run field bDoRating can
    // differ: "Rate Now" keeps the key "true" and marks the app as rated, yet clears the field so
    // that this run does not ask again. Only "Never" stores "false" for DoRating.
    const Case cases[] = {
        { "NOW", { { "DoRating", "true" }, { "AppRated", "true" }, { "RatingAt", "5" } }, false,
            true, true },
        { "LATER", { { "DoRating", "true" }, { "AppRated", "false" }, { "RatingAt", "14" } }, false,
            false, false },
        { "NEVER", { { "DoRating", "false" }, { "AppRated", "false" }, { "RatingAt", "5" } }, false,
            false, false },
        { "close", firstLaunch, true, false, false },
    };
    // Creates the Config rows; the UPDATE in the loop would change nothing without them.
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        for (auto it = firstLaunch.begin(); it != firstLaunch.end(); ++it)
            exec("UPDATE Config SET Value = ? WHERE Key = ?", { it.value(), it.key() });
        // Set by hand after the single start, so the model is at 9 whatever the database counts.
        model.LaunchCount = 9;
        model.bDoRating = true;
        model.bAppRated = false;
        opened.clear();

        RatingPopup *popup = openDialog();
        ASSERT_EQ(stackNames(), QStringList { "RatingPopup" });
        QTest::mouseClick(popup->findChild<QPushButton *>(c.button), Qt::LeftButton);
        settle();

        EXPECT_TRUE(stackNames().isEmpty());
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            EXPECT_EQ(config(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(model.bDoRating, c.doRating);
        EXPECT_EQ(model.bAppRated, c.appRated);
        EXPECT_EQ(opened.size(), c.storeOpened ? 1 : 0);
    }
}

TEST_F(RatingPopupTest, TheStoreFollowsTheDeviceDescription)
{
    const QUrl amazon(RatingPopup::AMAZON_STORE_URL);
    const QUrl nook(RatingPopup::NOOK_STORE_URL);
    const QUrl play(RatingPopup::PLAY_STORE_URL);
    // Letter case does not matter, and Amazon is tested before Nook, so "amazon nook hybrid" goes
    // to Amazon. A device that matches neither, or has no description at all, gets the Play store.
    const std::pair<const char *, QUrl> cases[] = {
        { "Amazon KFTHWI", amazon },
        { "AMAZON Fire HD", amazon },
        { "amazon nook hybrid", amazon },
        { "BNTV600 Nook HD+", nook },
        { "NOOK", nook },
        { "Pixel 7", play },
        { "", play },
    };
    for (const auto &[device, url] : cases)
        EXPECT_EQ(RatingPopup::storePageFor(device), url) << device;
    // The amzn and market schemes lead to the store app on the device, while the Nook page is an
    // ordinary web address.
    EXPECT_EQ(amazon.scheme(), "amzn");
    EXPECT_EQ(nook.scheme(), "https");
    EXPECT_EQ(play.scheme(), "market");

    // "Rate Now" opens the page of the device's store.
    model.deviceName = "Amazon KFTHWI";
    model.bDoRating = true;
    QTest::mouseClick(openDialog()->btnRate(), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl> { amazon });
}

TEST_F(RatingPopupTest, EachUseShowsItsTextsAndName)
{
    struct Case
    {
        QString type;
        QString head;
        QString message;
        QStringList buttons;
        QString name;
    };
    // The PDF name is passed in both cases, but the rating text must not show it. The name on the
    // stack differs as well, which lets other code tell the two uses apart.
    const Case cases[] = {
        { QString(), "Rate Tovra",
            "If you like Tovra, would you mind taking a moment to rate it? It will not take more "
            "than a minute.\n\nThanks for your support...",
            { "Rate Now", "Later", "Never" }, "RatingPopup" },
        { "EXPORT_PDF", "Note's Pdf exported...",
            "Pdf Title: Trip_27-12-2026\n\nThe exported pdf file has been saved in Tovra folder",
            { "View", "Mail", "Send via chat" }, "PDFPopup" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        RatingPopup *popup = openDialog(c.type, "Trip_27-12-2026");
        EXPECT_EQ(popup->labHead()->text(), c.head);
        EXPECT_EQ(popup->labMsg()->text(), c.message);
        EXPECT_EQ(QStringList({ popup->btnRate()->text(), popup->btnLater()->text(),
                      popup->btnNever()->text() }),
            c.buttons);
        EXPECT_EQ(stackNames(), QStringList { c.name });
        // QFontInfo gives the font really in use, not the one asked for, so a missing font would
        // show up here as its substitute.
        EXPECT_EQ(QFontInfo(popup->labMsg()->font()).family(), "Carlito") << "the font is there";
        EXPECT_FALSE(popup->btnClose()->icon().isNull());
        // Three equal buttons and the close button at the band's right end.
        EXPECT_EQ(popup->btnRate()->width(), popup->btnNever()->width());
        // QRect::right() is x + width - 1, so an edge flush with the dialog is at width() - 1.
        EXPECT_EQ(popup->btnClose()->geometry().right(), popup->width() - 1);
        EXPECT_EQ(popup->btnClose()->size(), QSize(80, 60));
        popup->close();
    }
}

TEST_F(RatingPopupTest, WidthFollowsOrientationAndClassButNeverBelow460)
{
    struct Case
    {
        const char *profile;
        Qt::Orientation orientation;
        int width;
    };
    // The share of the stage's width depends on density class and orientation, and 460 is the
    // floor: 85% of 480 is 408, which is raised to 460.
    const Case cases[] = {
        { "phone-low", Qt::Vertical, 460 }, // 85% of 480 is less
        { "phone-low", Qt::Horizontal, 560 }, // 70% of 800
        { "phone-very-high", Qt::Vertical, 576 }, // 80% of 720
        { "phone-very-very-high", Qt::Horizontal, 1248 }, // 65% of 1920
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        const DeviceProfile profile = DeviceProfile::byName(c.profile);
        stage->setProfile(profile, c.orientation);
        // Made for what its constructor does: it sets the density class for this profile, and that
        // must happen before the dialog opens and takes its width.
        ResolutionManager resolution(profile);
        RatingPopup *popup = openDialog();
        EXPECT_EQ(popup->width(), c.width);
        EXPECT_EQ(popup->geometry().center().x(), stage->rect().center().x());
        popup->close();
    }
}

TEST_F(RatingPopupTest, ViewKeepsTheDialogOpenAndMailStillWorks)
{
    RatingPopup *popup = openDialog("EXPORT_PDF", "Trip_27-12-2026");
    // "View" leaves the dialog open, so "Mail" can be tapped on the same one; "Mail" then closes
    // it.
    QTest::mouseClick(popup->btnRate(), Qt::LeftButton);
    EXPECT_EQ(stackNames(), QStringList { "PDFPopup" });
    QTest::mouseClick(popup->btnLater(), Qt::LeftButton);
    EXPECT_TRUE(stackNames().isEmpty());

    QStringList texts;
    for (const auto &call : pdfCalls())
        texts << call.function + ":" + call.text();
    // Both buttons use the same native function. The word after the caret tells it whether to open
    // the file or to mail it.
    EXPECT_EQ(texts,
        QStringList({ "openFile:Trip_27-12-2026.pdf^OPEN", "openFile:Trip_27-12-2026.pdf^Email" }));
}

TEST_F(RatingPopupTest, UnsafePdfNamesNeverReachTheViewer)
{
    const QString folder = StorageLocations::mediaFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(home.filePath("outside")));
    // A folder with a fitting name: it exists and lies inside, but it is not a file.
    ASSERT_TRUE(QDir().mkpath(folder + "/Folder.pdf"));
    writePdf(home.filePath("outside"), "secret", 10);
    writePdf(folder, "Trip", 10);
    // Link.pdf lies in the media folder but leads to a file outside it, while Alias.pdf leads to
    // one inside. Comparing names alone could not tell them apart.
    ASSERT_TRUE(QFile::link(home.filePath("outside/secret.pdf"), folder + "/Link.pdf"));
    ASSERT_TRUE(QFile::link(folder + "/Trip.pdf", folder + "/Alias.pdf"));

    struct Case
    {
        QString name;
        bool safe;
    };
    // A name may be safe without a file behind it: Trip_27-12-2026 and A^B were never written
    // here. Separators, control characters, dot names and an empty name are refused. The 252
    // letters become 256 with ".pdf", one more than the usual limit of 255 for a file name.
    const Case cases[] = {
        { "Trip_27-12-2026", true }, { "Alias", true }, // a link that stays inside
        { "A^B", true }, // the caret is dealt with in the request
        { "", false }, { ".", false }, { "..", false }, { "../outside/secret", false },
        { "sub/Trip", false }, { "..\\Trip", false }, { QString("Tr") + QChar(0) + "ip", false },
        { "Tr\nip", false }, { "Tr\x7Fip", false }, { "Link", false }, // a link that leads out
        { "Folder", false }, { QString(252, 'n'), false }, // too long with ".pdf"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = RatingPopup::pdfPathInside(folder, c.name);
        EXPECT_EQ(!path.isEmpty(), c.safe);
        if (c.safe) {
            // The folder is resolved but the file name is kept, so "Alias" gives Alias.pdf and not
            // the Trip.pdf it links to.
            EXPECT_EQ(path, QDir(folder).canonicalPath() + "/" + c.name + ".pdf");
        }

        bridge.clearCalls();
        RatingPopup *popup = openDialog("EXPORT_PDF", c.name);
        QTest::mouseClick(popup->btnRate(), Qt::LeftButton);
        QTest::mouseClick(popup->btnLater(), Qt::LeftButton);
        // One call from "View" and one from "Mail" for a safe name; an unsafe one must stop both
        // before the bridge.
        EXPECT_EQ(pdfCalls().size(), c.safe ? 2 : 0);
        EXPECT_TRUE(stackNames().isEmpty()) << "Mail closes whatever the name";
    }
    bridge.clearCalls();
    QTest::mouseClick(openDialog("EXPORT_PDF", "A^B")->btnRate(), Qt::LeftButton);
    ASSERT_EQ(pdfCalls().size(), 1);
    // The caret separates name and action in the request, so one within the name would split it in
    // the wrong place. It is sent as the look-alike U+02C6.
    EXPECT_EQ(pdfCalls().first().text(), QString("A\u02C6B.pdf^OPEN"));
}

TEST_F(RatingPopupTest, SendViaChatSignsInFirstThenSharesTheFileWithItsSize)
{
    RatingPopup *popup = openDialog("EXPORT_PDF", "Trip_27-12-2026");
    QTest::mouseClick(popup->btnNever(), Qt::LeftButton);
    // Without a registered address the sign-in opens above the dialog, which stays open and is
    // used again for the rest of the test.
    ASSERT_EQ(stackNames(), QStringList({ "PDFPopup", "GCMRegisterPopup" }));
    auto *signIn = qobject_cast<PlaceholderPopup *>(model.topPopup());
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->data().toMap().value("noteTitle"), "PDF_VIA_CHAT");
    signIn->close();

    // Signed in: the file of the media folder in use, external when it exists.
    model.gcmRegisteredEmailID = "ann@example.org";
    struct Case
    {
        const char *where;
        bool externalExists;
        int bytes;
    };
    // The order matters: once the external folder has been created it is the one in use, so the
    // internal case has to come first.
    const Case cases[] = { { "internal", false, 1234 }, { "external", true, 4321 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        if (c.externalExists) {
            ASSERT_TRUE(QDir().mkpath(StorageLocations::externalMediaFolder()));
        }
        ASSERT_EQ(StorageLocations::mediaFolder(),
            c.externalExists ? StorageLocations::externalMediaFolder()
                             : StorageLocations::internalMediaFolder());
        // The sizes differ, so a share that still looked at the internal file would report 1234
        // where 4321 is expected.
        writePdf(StorageLocations::mediaFolder(), "Trip_27-12-2026", c.bytes);

        QTest::mouseClick(popup->btnNever(), Qt::LeftButton);
        ASSERT_EQ(stackNames(), QStringList({ "PDFPopup", "GCMSharePopup" }));
        auto *share = qobject_cast<PlaceholderPopup *>(model.topPopup());
        ASSERT_TRUE(share);
        const QVariantMap data = share->data().toMap();
        EXPECT_EQ(data.value("isPdfChatShare"), true);
        // The PDF travels as a selection of one chat item, so both flags are set and the list
        // holds a single entry.
        EXPECT_EQ(data.value("isChatSelectionShare"), true);
        const QVariantList items = data.value("selectedChatArr").toList();
        ASSERT_EQ(items.size(), 1);
        const QVariantMap item = items.first().toMap();
        EXPECT_EQ(item.value("FileName"), "Trip_27-12-2026.pdf");
        EXPECT_EQ(item.value("FileSize").toLongLong(), c.bytes);
        EXPECT_EQ(item.value("ServerFileID"), "0");
        EXPECT_EQ(item.value("Title"), "Trip_27-12-2026");
        EXPECT_EQ(item.value("Type"), "FILE");
        share->close();
    }
}

TEST_F(RatingPopupTest, SendViaChatOfAMissingOrUnsafeFileOnlyTellsSo)
{
    model.gcmRegisteredEmailID = "ann@example.org";
    writePdf(home.filePath("outside"), "secret", 10);
    // The first name is acceptable but has no file; the second leads to a file that exists but
    // lies outside the media folder. Both must end in the same message, with no share pop-up and
    // the dialog still open.
    for (const char *name : { "Gone_27-12-2026", "../outside/secret" }) {
        SCOPED_TRACE(name);
        // Clears the message of the pass before, since exactly one is expected again.
        bridge.clearCalls();
        RatingPopup *popup = openDialog("EXPORT_PDF", name);
        QTest::mouseClick(popup->btnNever(), Qt::LeftButton);
        EXPECT_EQ(stackNames(), QStringList { "PDFPopup" });
        EXPECT_EQ(toasts(), QStringList { RatingPopup::PDF_MISSING });
        popup->close();
    }
}

TEST_F(RatingPopupTest, LeavingTheNoteScreenClosesTheExportedPdfDialog)
{
    openDialog("EXPORT_PDF", "Trip");
    // Nothing is awaited after the event, so the dialog has to close while it is being dispatched.
    // The checks cover both AppModel's stack and the stage's own manager.
    model.dispatchEvent(QString(AppModelEvent::UNLOAD_PDF_POPUP));
    EXPECT_TRUE(stackNames().isEmpty());
    EXPECT_FALSE(stage->popups()->hasPopups());
}

TEST_F(RatingPopupTest, BackClosesTheExportedPdfDialogButNotTheRatePrompt)
{
    NetworkChangeNotice notice { NetworkChangeNotice::Source::Manual };
    // The Back key is tested with the app object attached to the stage. It gets an empty list of
    // network interfaces and a manual change notice, so the machine's network plays no part. The
    // notice is declared first because the app is given its address and must be destroyed before
    // it.
    TOVRA app(*stage, TOVRA::Parts { [] { return QList<NetworkManager::Interface> {}; }, &notice });
    app.addedToStage();

    openDialog();
    // The prompt stays, so it has to be left through one of its own buttons.
    stage->pressKey(Qt::Key_Back);
    EXPECT_EQ(stackNames(), QStringList { "RatingPopup" });
    // Closed by hand so that the second half starts with an empty stack.
    model.topPopup()->findChild<QPushButton *>("close")->click();

    openDialog("EXPORT_PDF", "Trip");
    stage->pressKey(Qt::Key_Back);
    EXPECT_TRUE(stackNames().isEmpty());
}

} // namespace
