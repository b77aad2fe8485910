/*
 * Drives the home screen's sliding menu on a real Stage and checks what each action leaves behind:
 * the active screen and its data, the popup on top and the flags in AppModel. The fixture builds a
 * new stage for each test, while AppModel is one shared instance that is reset around it. Tests
 * set the sign-in, connection and density there, then get the screen through home(). A slide needs
 * the event loop to run, and requests made during it are ignored, so tests wait for it to end
 * before asking for more. The picture tests fetch from a loopback server in place of the real one.
 */
#include "com/views/HomeDrawer.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/PictureServer.h"
#include "com/model/ReadableSize.h"
#include "com/views/Homescreen.h"
#include "skins/SkinStyle.h"
#include "storage/StorageLocations.h"
#include "support/LoopbackHttpServer.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

// An upper bound, not a delay: qWaitFor returns as soon as its condition holds, so the full time
// is spent only when a slide never finishes.
constexpr int kSlideWaitMs = 3000;

class HomeDrawerTest : public MainDbFixture
{
protected:
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        // The model is reset before the Stage exists, so nothing built on the stage starts from
        // values an earlier test left.
        MainDbFixture::SetUp();
        resetModel();
        stage = std::make_unique<Stage>();
        stage->resize(360, 640);
        stage->show();
        createAlertDatabase();
    }

    // An empty string means no popup is up, so the same call serves to check a popup's name and
    // its absence.
    QString topPopupName() const
    {
        Popup *top = stage->popups()->topPopup();
        return top ? top->popupName() : QString();
    }

    void TearDown() override
    {
        // The stage goes first, while the model and the base fixture still stand for whatever its
        // screens touch as they are destroyed.
        stage.reset();
        settle();
        resetModel();
        MainDbFixture::TearDown();
    }

    // AppModel outlives every test in the process. A field that a new test changes must be put
    // back here, or its value leaks into the tests that run after it.
    static void resetModel()
    {
        AppModel &model = AppModel::getInstance();
        model.coachHome = true;
        model.isNewBuild = false;
        model.isHomeMenuOpen = false;
        model.isScreenLoading = false;
        model.gcmRegisteredEmailID.clear();
        model.gcmRegisteredUsername.clear();
        model.bWIFIConnected = false;
        model.bNetConnected = false;
        model.isAppVersionUpdated = true;
        // The swipe edge and the text sizes depend on this value, so a test that needs another
        // density sets it before it asks for the screen.
        model.deviceRes = "HIGH";
        model.LastSyncedOn.clear();
    }

    // Goes back to the bottom screen and pushes a Homescreen only if the stack is empty. Later
    // calls in one test therefore return to the existing screen and drawer, and model changes made
    // in between do not meet a newly built one.
    Homescreen *home()
    {
        stage->screens()->popToFirstScreen();
        if (!stage->screens()->activeScreen())
            stage->screens()->pushScreen([] { return new Homescreen; });
        auto *screen = dynamic_cast<Homescreen *>(stage->screens()->activeScreen());
        // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in
        // void functions.
        EXPECT_TRUE(screen);
        settle();
        return screen;
    }

    // open() only starts the slide. This runs the event loop until the drawer is fully in, and
    // returns false if that takes longer than kSlideWaitMs.
    static bool openFully(HomeDrawer *drawer)
    {
        drawer->open();
        return QTest::qWaitFor([drawer] { return drawer->isOpen(); }, kSlideWaitMs);
    }

    // Changes the model alone. A drawer that already exists shows the new user once its card is
    // filled again, by opening it or by fillUserCard().
    static void signIn()
    {
        AppModel &model = AppModel::getInstance();
        model.gcmRegisteredEmailID = "ann@example.org";
        model.gcmRegisteredUsername = "Ann";
    }

    Screen *top() const { return stage->screens()->activeScreen(); }
};

// The flag and the layer change when a slide starts, while isOpen() turns true only when it ends.
// The same handler opens a closed drawer and closes an open one.
TEST_F(HomeDrawerTest, OpeningAndClosingChangeTheLayerAndFlagAtOnceAndIgnoreRequestsWhileSliding)
{
    Homescreen *screen = home();
    HomeDrawer *drawer = screen->drawer();
    AppModel &model = AppModel::getInstance();
    ASSERT_FALSE(drawer->isOpen());

    screen->menuClick_Handler();
    EXPECT_TRUE(drawer->isSliding());
    EXPECT_TRUE(model.isHomeMenuOpen);
    EXPECT_TRUE(drawer->grpDrawer()->isVisible());
    EXPECT_FALSE(drawer->isOpen()) << "open only once slid fully in";
    screen->menuClick_Handler(); // ignored while sliding
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawer->isOpen(); }, kSlideWaitMs));
    // Fully in, the drawer's left edge is at 0; closed, it is parked one full width to the left,
    // just outside the window.
    EXPECT_EQ(drawer->x(), 0);

    screen->menuClick_Handler();
    EXPECT_FALSE(model.isHomeMenuOpen);
    EXPECT_FALSE(drawer->grpDrawer()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawer->isSliding(); }, kSlideWaitMs));
    EXPECT_EQ(drawer->x(), -drawer->width());
}

TEST_F(HomeDrawerTest, TheBackKeyAndALayerTapCloseTheDrawerAndKeepTheHomeScreen)
{
    Homescreen *screen = home();
    HomeDrawer *drawer = screen->drawer();
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(openFully(drawer));
        if (way == 0) {
            OptionDataClass back;
            back.Action = "BACK_CLICKED";
            back.Mode = "NOTE_EDIT";
            TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, back);
        } else {
            // The point is 5 px in from the layer's right edge, on the far side from where the
            // drawer slides in.
            QTest::mouseClick(drawer->grpDrawer(), Qt::LeftButton, {},
                QPoint(drawer->grpDrawer()->width() - 5, 100));
        }
        EXPECT_FALSE(AppModel::getInstance().isHomeMenuOpen);
        // The back key is used up by the drawer: the home screen is not popped with it.
        EXPECT_EQ(top(), screen);
        // Without this wait the second pass would call open() during the closing slide, where it
        // is ignored, and openFully() would time out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !drawer->isSliding(); }, kSlideWaitMs));
    }
}

// The swipe's start must lie strictly below the limit: at HIGH 49 opens and 50 does not, at
// VERY_VERY_HIGH 99 opens and 100 does not.
TEST_F(HomeDrawerTest, ASwipeOpensOnlyFromTheLeftEdgeOfItsDensityClass)
{
    struct Case
    {
        const char *deviceRes;
        qreal startX;
        bool opens;
    };
    const Case cases[] { { "HIGH", 49, true }, { "HIGH", 50, false }, { "LOW", 0, true },
        { "VERY_VERY_HIGH", 99, true }, { "VERY_VERY_HIGH", 100, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.deviceRes) + " " + std::to_string(int(c.startX)));
        AppModel::getInstance().deviceRes = c.deviceRes;
        HomeDrawer *drawer = home()->drawer();
        drawer->swipe(true, QPointF(c.startX, 300));
        EXPECT_EQ(AppModel::getInstance().isHomeMenuOpen, c.opens);
        if (c.opens) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return drawer->isOpen(); }, kSlideWaitMs));
            // The closing swipe starts at x 200, far outside the edge of each class tested, so the
            // edge limits opening only.
            EXPECT_TRUE(drawer->swipe(false, QPointF(200, 300)));
            EXPECT_FALSE(AppModel::getInstance().isHomeMenuOpen);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !drawer->isSliding(); }, kSlideWaitMs));
        }
    }
}

// Covers the 14 rows that lead to a screen. With the two group heads, which only fold, they make
// the 16 names checked below.
TEST_F(HomeDrawerTest, EveryRowPushesItsTargetWithItsMode)
{
    struct Case
    {
        const char *row;
        const char *screen;
        const char *mode; // null: pushed without data
        bool loading;
    };
    // The rows that lead to ShowAllView are the ones that also raise isScreenLoading; the others
    // must leave it down.
    const Case cases[] {
        { "hNotebook", "NotebookContextView", "SHOW_ALL_NOTEBOOK", false },
        { "hNote", "ShowAllView", "SHOW_ALL_NOTE", true },
        { "hTodo", "ShowAllView", "SHOW_ALL_TODO", true },
        { "hReminder", "ShowAllView", "SHOW_ALL_REMINDER", true },
        { "hEvent", "ShowAllView", "SHOW_ALL_EVENT", true },
        { "hChat", "SharedNoteView", "SHOW_CONTACTS", false },
        { "hShareCentral", "SharedNoteView", "SHOW_SHARED_NOTE", false },
        { "hSchedule", "DayWeekView", nullptr, false },
        { "hTag", "ContextClueView", "SHOW_ALL_TAG", false },
        { "hRecommendation", "ShowAllView", "SHOW_RECOMMENDATION", true },
        { "hLocations", "LocationsView", nullptr, false },
        { "hPictures", "ShowAllView", "SHOW_ALL_PICTURE", true },
        { "hAudio", "ShowAllView", "SHOW_ALL_AUDIO", true },
        { "hVideo", "ShowAllView", "SHOW_ALL_VIDEO", true },
    };
    // hChat and hShareCentral ask a signed-out user to sign in and push no screen, so the sign-in
    // has to come first.
    signIn();
    EXPECT_EQ(home()->drawer()->rowNames().size(), 16);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // Cleared on each pass, since hEvent leaves the flag set and hChat after it expects it
        // unset.
        AppModel::getInstance().isScreenLoading = false;
        home()->drawer()->rowTapped(QString::fromLatin1(c.row));
        ASSERT_TRUE(top());
        EXPECT_EQ(top()->screenName(), c.screen);
        if (c.mode)
            EXPECT_EQ(top()->data().value<OptionDataClass>().Mode, c.mode);
        else
            EXPECT_FALSE(top()->data().isValid());
        EXPECT_EQ(AppModel::getInstance().isScreenLoading, c.loading);
    }
}

TEST_F(HomeDrawerTest, TheGroupRowsFoldTheirRowsAndUnfoldThemAgain)
{
    HomeDrawer *drawer = home()->drawer();
    struct Group
    {
        const char *head;
        QStringList members;
    };
    const Group groups[] { { "hProductivity", { "hTodo", "hReminder", "hEvent" } },
        { "hMultimedia", { "hPictures", "hAudio", "hVideo" } } };
    for (const Group &g : groups) {
        SCOPED_TRACE(g.head);
        // Each name is the decorator expected after one tap. The rows start unfolded, so the first
        // tap hides them and gives Dropdown, and the second shows them and gives Dropup.
        for (const char *decorator : { "Dropdown", "Dropup" }) {
            drawer->rowTapped(QString::fromLatin1(g.head));
            // isHidden() reports the row's own state. isVisible() would also depend on its parents
            // being shown.
            for (const QString &m : g.members)
                EXPECT_EQ(drawer->row(m)->isHidden(), QString(decorator) == "Dropdown")
                    << m.toStdString();
            EXPECT_EQ(drawer->row(QString::fromLatin1(g.head))->property("decorator").toString(),
                decorator);
        }
        EXPECT_EQ(top()->screenName(), "Homescreen");
    }
}

TEST_F(HomeDrawerTest, SignedOutChatTargetsCloseTheDrawerAndAskToSignIn)
{
    Homescreen *screen = home();
    HomeDrawer *drawer = screen->drawer();
    // Opened fully first, because a sign-in request is ignored while the drawer slides.
    ASSERT_TRUE(openFully(drawer));
    drawer->rowTapped(u"hChat");
    EXPECT_FALSE(AppModel::getInstance().isHomeMenuOpen);
    EXPECT_EQ(topPopupName(), "GCMRegisterPopup");
    auto *popup = stage->findChild<PlaceholderPopup *>();
    ASSERT_TRUE(popup);
    // Unlike the sync row, which hands the same popup a text, the chat row opens it with no data
    // at all.
    EXPECT_FALSE(popup->data().isValid()) << "no mode text";
    EXPECT_EQ(top(), screen);
}

// The tap lands between the start and the end of the slide: no popup appears and the drawer stays
// on its way in.
TEST_F(HomeDrawerTest, SignInIsIgnoredWhileTheOpenDrawerSlides)
{
    HomeDrawer *drawer = home()->drawer();
    drawer->open();
    ASSERT_TRUE(drawer->isSliding());
    drawer->rowTapped(u"hShareCentral");
    EXPECT_TRUE(topPopupName().isEmpty());
    EXPECT_TRUE(AppModel::getInstance().isHomeMenuOpen);
}

TEST_F(HomeDrawerTest, TheTabsOpenTheirScreensOrSignIn)
{
    Homescreen *screen = home();
    screen->btnGetClues()->click();
    ASSERT_EQ(top()->screenName(), "ContextClueView");
    EXPECT_EQ(top()->data().value<OptionDataClass>().Mode, "SHOW_ALL_CLUES");

    // Returns from the clues screen, so that the next click can show that the signed-out chat tab
    // stays on the home screen.
    screen = home();
    screen->btnChat()->click();
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(topPopupName(), "GCMRegisterPopup");
    stage->findChild<Popup *>()->close();

    signIn();
    screen->btnShare()->click();
    ASSERT_EQ(top()->screenName(), "SharedNoteView");
    EXPECT_EQ(top()->data().value<OptionDataClass>().Mode, "SHOW_SHARED_NOTE");
}

// The card is filled when the drawer is built and again when it opens, so a sign-in made in
// between appears without a new screen.
TEST_F(HomeDrawerTest, TheUserCardNamesTheUserAndTheSyncRowItsLastSync)
{
    HomeDrawer *drawer = home()->drawer();
    EXPECT_EQ(drawer->labUserName()->text(), "Sign In");
    EXPECT_TRUE(drawer->labUserEmail()->isHidden());
    EXPECT_EQ(drawer->labSyncDate()->text(), "not synced to dropbox yet");

    signIn();
    AppModel::getInstance().LastSyncedOn = "27 Dec 2026 10:00";
    ASSERT_TRUE(openFully(drawer)) << "opening fills the card again";
    EXPECT_EQ(drawer->labUserName()->text(), "Ann");
    EXPECT_EQ(drawer->labUserEmail()->text(), "ann@example.org");
    EXPECT_FALSE(drawer->labUserEmail()->isHidden());
    EXPECT_EQ(drawer->labSyncDate()->text(), "Synced on: 27 Dec 2026 10:00");
}

// The sync row checks the connection first, then the sign-in, and only then offers the sync. Each
// step below removes one obstacle and expects the next answer.
TEST_F(HomeDrawerTest, TheUserCardAndSyncRowActByTheSignIn)
{
    HomeDrawer *drawer = home()->drawer();
    drawer->syncTapped();
    EXPECT_TRUE(toasts().contains("Oops.. Tovra finds no data connection."));
    // Signed out as well as offline, yet only the toast appears: the missing connection is
    // reported before the missing sign-in.
    EXPECT_TRUE(topPopupName().isEmpty());

    AppModel::getInstance().bWIFIConnected = true;
    drawer->syncTapped();
    auto *signInPopup = stage->findChild<PlaceholderPopup *>();
    ASSERT_TRUE(signInPopup);
    EXPECT_EQ(signInPopup->popupName(), "GCMRegisterPopup");
    EXPECT_EQ(signInPopup->data().toString(), "TOVRA_DROPBOX_LOGIN");
    signInPopup->close();
    // Gives the closed popup a turn of the event loop before the next popup is looked up.
    QTest::qWait(0);

    signIn();
    drawer->syncTapped();
    EXPECT_EQ(topPopupName(), "SyncPopup");
    stage->findChild<Popup *>()->close();
    QTest::qWait(0);

    drawer->userCardTapped();
    ASSERT_EQ(top()->screenName(), "ProfileView");
    EXPECT_EQ(top()->data().toMap().value("profileEmailID").toString(), "ann@example.org");
}

// The file name is the part of the email before the @ plus .jpg. A part that is empty, is "..", or
// holds a slash, a backslash or a line break gives both an empty file and an empty address.
TEST_F(HomeDrawerTest, UserPictureNamesStayInsideTheirFolderAndAreEncodedInTheAddress)
{
    struct Case
    {
        const char *email;
        const char *file; // under thumbnails/, null: none
        const char *urlEnd;
    };
    // In the second case the space becomes %20 and the # becomes %23. Left bare, the # would start
    // a fragment and cut the address off after "a b".
    const Case cases[] {
        { "ann@example.org", "ann.jpg", "/TovraUserProfilePic/ann.jpg" },
        { "a b#c@example.org", "a b#c.jpg", "/TovraUserProfilePic/a%20b%23c.jpg" },
        { "../x@example.org", nullptr, nullptr },
        { "..@example.org", nullptr, nullptr },
        { "a\\b@example.org", nullptr, nullptr },
        { "@example.org", nullptr, nullptr },
        { "a\nb@example.org", nullptr, nullptr },
    };
    const QString folder = StorageLocations::applicationStorageDirectory() + "/thumbnails/";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email);
        const QString file = HomeDrawer::userPictureFile(QString::fromLatin1(c.email));
        const QUrl url = HomeDrawer::userPictureUrl(QString::fromLatin1(c.email));
        if (!c.file) {
            EXPECT_TRUE(file.isEmpty());
            EXPECT_TRUE(url.isEmpty());
            continue;
        }
        EXPECT_EQ(file, QDir::cleanPath(folder + c.file));
        // Fully encoded, because the default form of toString() shows some escapes decoded, such
        // as %20 as a space.
        EXPECT_TRUE(url.toString(QUrl::FullyEncoded).endsWith(c.urlEnd))
            << url.toString().toStdString();
    }
}

// A small red picture, and its bytes as a PNG file.
QImage redPicture()
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    return red;
}

QByteArray pngOf(const QImage &picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// Walks the sources in order: a file on the phone, the default picture when there is no file and
// no connection, then the server.
TEST_F(HomeDrawerTest, TheUserPictureComesFromItsFileOfflineDefaultOrTheServer)
{
    const QImage red = redPicture();
    const QByteArray png = pngOf(red);

    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.serveFile("/gcm_server_php/TovraUserProfilePic/bob.jpg", "image/jpeg", png);
    PictureServer::setBase(server.url({}).toString());

    AppModel &model = AppModel::getInstance();
    signIn();
    const QString file = HomeDrawer::userPictureFile(model.gcmRegisteredEmailID);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    // The format is named because the file ends in .jpg, from which save() would otherwise choose
    // JPEG.
    ASSERT_TRUE(red.save(file, "PNG"));
    HomeDrawer *drawer = home()->drawer();
    EXPECT_EQ(drawer->imgUser()->property("source").toString(), file);

    model.gcmRegisteredEmailID = "bob@example.org";
    drawer->fillUserCard();
    EXPECT_EQ(drawer->imgUser()->property("source").toString(), "default") << "offline";

    model.bWIFIConnected = true;
    drawer->fillUserCard();
    const QString expected = server.url("/gcm_server_php/TovraUserProfilePic/bob.jpg").toString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return drawer->imgUser()->property("source").toString() == expected; }, 3000));
    // One request in all: neither the picture found on the phone nor the offline fill asked the
    // server.
    EXPECT_EQ(server.requested(), QStringList { "/gcm_server_php/TovraUserProfilePic/bob.jpg" });

    model.gcmRegisteredEmailID = "nobody@example.org";
    drawer->fillUserCard();
    // A fixed wait, since a failed fetch changes nothing on the card that could be waited for.
    QTest::qWait(200);
    EXPECT_EQ(drawer->imgUser()->property("source").toString(), expected)
        << "a failed fetch leaves the picture";
}

// A picture answer longer than any picture is dropped as it comes, not held
// whole: the card keeps the picture it shows.
TEST_F(HomeDrawerTest, AnOverlongPictureAnswerIsDroppedAsItComes)
{
    QByteArray body = pngOf(redPicture());
    // The body begins with a complete PNG, which a decoder could read while ignoring the rest. If
    // the default picture stays, it is the length that ruled the answer out.
    body.append(QByteArray(33 * 1024 * 1024, '\0')); // past the picture's end

    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.serveFile("/gcm_server_php/TovraUserProfilePic/bob.jpg", "image/jpeg", body);
    PictureServer::setBase(server.url({}).toString());
    AppModel &model = AppModel::getInstance();
    signIn();
    model.gcmRegisteredEmailID = "bob@example.org";
    model.bWIFIConnected = true;
    HomeDrawer *drawer = home()->drawer();
    drawer->fillUserCard();
    // Waits for the request first, so that the default picture below cannot merely mean that
    // nothing was asked. The second that follows leaves time for the answer to come in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requested().isEmpty(); }, 3000));
    QTest::qWait(1000);
    EXPECT_EQ(drawer->imgUser()->property("source").toString(), "default");
}

// Signed in on a phone whose picture the server lacks (a user who never set
// one): the card shows the default picture, not a blank gap by the name.
TEST_F(HomeDrawerTest, ASignedInCardWithNoPictureAnywhereShowsTheDefaultOne)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    PictureServer::setBase(server.url({}).toString());
    signIn();
    // Set before home(), because building the drawer already fills the card and this test never
    // calls fillUserCard() itself.
    AppModel::getInstance().bWIFIConnected = true;

    HomeDrawer *drawer = home()->drawer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requested().isEmpty(); }, 3000));
    QTest::qWait(100);
    EXPECT_EQ(drawer->imgUser()->property("source").toString(), "default");
    // The source property is only a label, so the pixmap is checked too, to show that something is
    // drawn.
    EXPECT_FALSE(drawer->imgUser()->pixmap().isNull());
}

} // namespace

// The menu's rows are finger targets and its texts readable at every density
// class, growing with it, as the screen behind it does.
TEST_F(HomeDrawerTest, RowsAndTextsGrowWithTheDensityClass)
{
    struct Seen
    {
        int rowHeight;
        int rowText;
        int nameText;
    };
    // Pushes a new Homescreen on each call, where home() would reuse the first, so that the sizes
    // come from a drawer built under the given density.
    const auto seenAt = [this](const char *density) {
        AppModel::getInstance().deviceRes = density;
        stage->screens()->popToFirstScreen();
        stage->screens()->pushScreen([] { return new Homescreen; });
        auto *screen = dynamic_cast<Homescreen *>(stage->screens()->activeScreen());
        EXPECT_TRUE(screen);
        settle();
        HomeDrawer *drawer = screen->drawer();
        EXPECT_TRUE(openFully(drawer));
        QPushButton *notes = drawer->row(u"hNote");
        EXPECT_TRUE(notes);
        const QLabel *name = drawer->findChild<QLabel *>(QStringLiteral("labUserName"));
        EXPECT_TRUE(name);
        // The zeros returned here also fail the comparisons below, so a missing widget cannot pass
        // as a small one.
        if (!notes || !name)
            return Seen {};
        // QFontInfo gives the pixel size really used; QFont::pixelSize() is -1 for a font set in
        // points.
        return Seen { notes->height(), QFontInfo(notes->font()).pixelSize(),
            QFontInfo(name->font()).pixelSize() };
    };
    const Seen low = seenAt("LOW");
    const Seen highest = seenAt("VERY_VERY_HIGH");
    EXPECT_GE(low.rowHeight, ReadableSize::LOW_TARGET_PX);
    EXPECT_GE(low.rowText, ReadableSize::LOW_TEXT_PX);
    EXPECT_GE(low.nameText, ReadableSize::LOW_TEXT_PX);
    EXPECT_GE(highest.rowHeight, 2 * low.rowHeight);
    EXPECT_GE(highest.rowText, 2 * low.rowText);
    EXPECT_GE(highest.nameText, 2 * low.nameText);
}

// Turned, the rows scroll: their bar must not draw a light stripe down the
// dark panel.
TEST_F(HomeDrawerTest, TheRowsScrollBarKeepsToThePanelsColour)
{
    // The app's own style, as the window runs it, under the drawer's sheet.
    QApplication::setStyle(new SkinStyle);
    // The style belongs to the whole application, so the guard puts Fusion back even when an
    // ASSERT leaves the test early.
    const auto plainAgain = qScopeGuard([] { QApplication::setStyle(QStringLiteral("Fusion")); });
    AppModel::getInstance().deviceRes = "LOW";
    // Wider than high, so that the rows no longer fit and the bar appears; the ASSERT on bar
    // proves that they do not.
    stage->resize(800, 480);
    HomeDrawer *drawer = home()->drawer();
    ASSERT_TRUE(openFully(drawer));
    QScrollBar *bar = nullptr;
    for (auto *area : drawer->findChildren<QScrollArea *>()) {
        if (area->verticalScrollBar()->isVisible())
            bar = area->verticalScrollBar();
    }
    ASSERT_TRUE(bar) << "the rows fit the turned phone: nothing to scroll";
    const QImage seen = bar->grab().toImage();
    // Nothing has been scrolled, so the handle sits at the top and a pixel 2 px above the bottom
    // edge belongs to the track.
    EXPECT_EQ(seen.pixelColor(seen.width() / 2, seen.height() - 2).rgb(), QColor(0x263238).rgb());
}
