#include "com/views/profile/ProfileView.h"

#include "com/components/HeaderHeight.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/profile/EditProfileInfoPopup.h"
#include "com/model/PictureServer.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/views/profile/ProfilePicture.h"
#include "com/views/profile/ProfileSave.h"
#include "location/ScriptedPositionSource.h"
#include "support/FingerTarget.h"
#include "support/LoopbackHttpServer.h"
#include "support/PhoneStage.h"
#include "support/QtPrinters.h"
#include "support/SocialDbFixture.h"
#include "ui/LayoutCheck.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

const QString kEmail = QStringLiteral("ann@example.org");
const QString kBuddy = QStringLiteral("bob@example.org");
// Has to match the path under which the screen asks for pictures, or the loopback server has
// nothing to give in the "fetched" case.
const char *kPicPath = "/gcm_server_php/TovraUserProfilePic/";

// Encodes a one-colour 8 by 8 picture in memory: QBuffer writes straight into bytes, so no file is
// needed. A single colour lets one pixel tell which picture is on show.
QByteArray png(const QColor &color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The ASSERT macros leave the current function with a plain return, so this has to stay void. A
// failure here ends the helper and marks the test failed, but the calling test runs on. The folder
// is made first because QFile creates the file, not its parents.
void writeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Builds the path a cached picture would have; it neither creates the folder nor checks that the
// file is there, so callers save to it after mkpath or test it with QFile::exists.
QString cached(const QString &name)
{
    return QDir(MediaFolder::thumbnailFolder()).filePath(name);
}

// Gives 0 for a null picture. That is fully transparent, while QColor(...).rgb() has alpha 255, so
// a missing picture can't pass for one of the opaque test colours. For an 8 by 8 picture the pixel
// read is (4, 4).
QRgb centre(const QImage &image)
{
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

class ProfileViewTest : public SocialDbFixture
{
protected:
    // The one shared instance, not a copy: what a test changes here stays for the next one unless
    // SetUp or TearDown resets it.
    AppModel &model = AppModel::getInstance();
    // Held by pointer so that SetUp can build it after the registrations and TearDown can destroy
    // it, with its screens, before the rest is taken down.
    std::unique_ptr<Stage> stage;
    LoopbackHttpServer server;

    void SetUp() override
    {
        SocialDbFixture::SetUp();
        ProfileView::registerWithUi();
        EditProfileInfoPopup::registerWithUi();
        PicDisplayPopup::registerWithUi();
        ScriptedPositionSource::install();
        ASSERT_TRUE(server.isListening());
        PictureServer::setBase(server.url({}).toString());
        QDir(MediaFolder::thumbnailFolder()).removeRecursively();
        model.clearPopups();
        model.gcmRegisteredEmailID = kEmail;
        model.gcmRegisteredUsername = QStringLiteral("Ann");
        model.gcmRegistrationID = QStringLiteral("reg-9");
        model.bWIFIConnected = true;
        model.bNetConnected = false;
        model.renewGcmLib();
        exec("DELETE FROM Config WHERE Key IN ('UserStatus', 'UserPhoneNo', 'UserDOB', "
             "'UserLocation', 'UserPicName', 'GCMRegisteredUsername')");
        // The profile read answers only when it finds a row.
        config("UserPicName", "");
        stage = shownPhoneStage();
        ASSERT_TRUE(stage);
        bridge.clearCalls();
    }

    // The order matters: the screens go first, then objects waiting for deleteLater, then picture
    // fetches still under way. The server is a member and lives until after this method, so a
    // fetch that finishes during the wait still has it to talk to.
    void TearDown() override
    {
        stage.reset();
        // Deferred deletes are normally handled when control returns to an event loop; asking for
        // that event type by name carries them out at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)QTest::qWaitFor([] { return ProfilePicture::fetchesInFlight() == 0; }, 5000);
        // These settings belong to the process or to stored settings, not to the screen, so a
        // scripted source or a short time limit would otherwise carry over into the next test.
        PositionSource::setFactory({});
        ProfileView::setLookUpTimeLimitMs(0);
        QSettings().remove(QString(AccountProtocol::ReplyTimeLimitSetting));
        model.clearPopups();
        for (QString *f :
            { &model.gcmRegisteredEmailID, &model.gcmRegisteredUsername, &model.gcmRegistrationID })
            f->clear();
        model.bWIFIConnected = model.bNetConnected = false;
        SocialDbFixture::TearDown();
    }

    // Adds a row for user 1 and doesn't touch one that is already there. To change a value that is
    // stored, use UPDATE, as the test of the pushed notices does.
    void config(const QString &key, const QString &value)
    {
        exec("INSERT INTO Config (UserID, Key, Value) VALUES (1, ?, ?)", { key, value });
    }

    // The address is fixed to kBuddy, so a test that adds more than one version of the row deletes
    // the old one first. A key the map lacks is passed on as an invalid QVariant rather than as
    // empty text, which lets cases tell a missing value from an empty one.
    void addBuddy(const QVariantMap &row)
    {
        alertExec("INSERT INTO TOVRAContacts (FriendsUserID, EmailID, Name, Status, PhoneNo, "
                  "ProfileMessage, DateOfBirth, Location, ProfilePicName) "
                  "VALUES (7, ?, ?, 1, ?, ?, ?, ?, ?)",
            { kBuddy, row.value("Name"), row.value("PhoneNo"), row.value("ProfileMessage"),
                row.value("DateOfBirth"), row.value("Location"), row.value("ProfilePicName") });
    }

    // Null when the active screen is of another type, so comparing with it also shows whether the
    // profile has been left.
    ProfileView *top() const
    {
        return qobject_cast<ProfileView *>(stage->screens()->activeScreen());
    }

    // Pushes the screen as the drawer (own) or the chat (buddy) does.
    ProfileView *open(const QString &email, const QString &name = {})
    {
        // The name goes into the record only when one is given. openOwn gives none, and the name
        // shown then is the registered one from the model.
        QVariantMap record { { "profileEmailID", email } };
        if (!name.isEmpty())
            record.insert("profileName", name);
        // Emptied before the push: an answer kept from an earlier screen would satisfy waitFor
        // before this screen had read anything.
        answers.clear();
        stage->screens()->pushScreen(UiRegistry::screen("ProfileView"), record);
        // The screen starts a new bus.
        listen(TovraEvent::TOVRA_EVENT);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. The pointer may therefore be null, and callers check it before use.
        ProfileView *view = top();
        EXPECT_TRUE(view);
        return view;
    }

    // Returns once the stored values have been answered, so labels can be read right away. Buddy
    // tests call open directly, as their values are already in the labels when the push returns.
    ProfileView *openOwn()
    {
        ProfileView *view = open(kEmail);
        EXPECT_TRUE(waitFor("PROFILE_DATA").has_value());
        return view;
    }

    // Fetches the bus anew on each call. Opening a screen starts a new one, so a reference kept
    // from before would reach the wrong listeners.
    static void send(const OptionDataClass &data)
    {
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    }
    // Stands in for the editor pop-up: Mode picks the row and Option carries the new text, so a
    // test can change a value without opening the pop-up.
    static void answerEditor(const QString &mode, const QString &value)
    {
        OptionDataClass d;
        d.Action = "OPTION_CLICKED";
        d.Mode = mode;
        d.Option = value;
        send(d);
    }
    static void backKey()
    {
        OptionDataClass d;
        d.Action = "BACK_CLICKED";
        d.Mode = "NOTE_EDIT";
        send(d);
    }

    // Keeps the recorded order and returns just the argument text, so one comparison checks the
    // number of calls, their order and their content.
    QStringList callsTo(const QString &context, const QString &function) const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo(context))
            if (call.function == function)
                out << call.text();
        return out;
    }
    // Leaves out initGCM, which is set-up and not a request made by a save. The function name is
    // put in front, as in "FileTransfer: ann_1.jpg^...", so that an upload and a profile change
    // can be told apart.
    QStringList gcmRequests() const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function != QLatin1String("initGCM"))
                out << call.function + ": " + call.text();
        return out;
    }

    void pick(const QString &answer) { bridge.notify("Camera", "ITEM_CAPTURED", answer); }
    void found(const QString &answer) { bridge.notify("Location", "LOCATION_FOUND", answer); }
    void gcmReply(const QString &text) { bridge.notify("GCM", "REGISTER", text); }
    void push(const QString &text) { bridge.notify("GCM", "RETRIEVE_NOTE", text); }

    // Looks at the last entry alone and gives null when there is none or when it is of another
    // type, so an ASSERT on the result checks both at once.
    template <typename P> P *topPopup() const
    {
        return model.popupArray.isEmpty() ? nullptr
                                          : qobject_cast<P *>(model.popupArray.last().data());
    }

    // The controls only "Edit" shows.
    static QList<QWidget *> editOnly(const ProfileView &v)
    {
        return { v.lineHead(), v.btnCancel(), v.lblPic(), v.btnName(), v.btnStatus(), v.btnDOB(),
            v.btnNumber(), v.btnLocEdit(), v.btnLoc() };
    }
    // isVisibleTo asks whether a widget would show if the profile did, so the answer depends on
    // the screen's own show and hide calls and not on the window.
    static void expectEditControls(const ProfileView &v, bool shown)
    {
        for (QWidget *w : editOnly(v))
            EXPECT_EQ(w->isVisibleTo(&v), shown) << w->objectName().toStdString();
    }
    // The flag, the two disabled areas and the loading display have to change together; checking
    // them in one place catches a path that resets only some. The text is compared while locked,
    // and ignored otherwise because the label is hidden then.
    static void expectLocked(const ProfileView &v, bool locked, const QString &text = {})
    {
        EXPECT_EQ(v.isLocked(), locked);
        EXPECT_EQ(v.scroller()->isEnabled(), !locked);
        EXPECT_EQ(v.rect()->isEnabled(), !locked);
        EXPECT_EQ(v.hgLoading()->isVisibleTo(&v), locked);
        if (locked) {
            EXPECT_EQ(v.hgLoading()->loadingLbl()->text(), text);
        }
    }

    // Enters "Edit" through the handler of the button that also saves: the same call in "Edit"
    // would start a save, so it must run once on a screen still in "View". A null view is passed
    // on for the caller's ASSERT.
    ProfileView *openOwnInEdit()
    {
        ProfileView *view = openOwn();
        if (view)
            view->btnEditSave_clickHandler();
        return view;
    }
};

// --- Own profile and buddies ------------------------------------------------------

TEST_F(ProfileViewTest, OwnProfileShowsStoredValuesKeepsPlaceholdersAndStartsInView)
{
    // Phone and location are stored but empty, which must leave their placeholders standing, while
    // the date replaces its own. The name is not in these rows; it comes from the registered name
    // in the model.
    config("UserStatus", "Gardening");
    config("UserPhoneNo", "");
    config("UserDOB", "7/14/1988");
    config("UserLocation", "");
    config("UserPicName", "");
    ProfileView *view = openOwn();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isOwn());
    EXPECT_EQ(view->label1()->text(), "Ann");
    EXPECT_EQ(view->lblName()->text(), "Ann");
    EXPECT_EQ(view->label2()->text(), kEmail);
    EXPECT_EQ(view->lblStatus()->text(), "Gardening");
    EXPECT_EQ(view->lblDOB()->text(), "7/14/1988");
    EXPECT_EQ(view->lblNumber()->text(), "Add contact no.");
    EXPECT_EQ(view->lblLocation()->text(), "Add location");
    // The braced list needs one element type, hence the cast for the button.
    for (QWidget *w : { view->hg(), view->vgDOB(), view->vgPhone(), view->vgLocation(),
             static_cast<QWidget *>(view->btnEditSave()) })
        EXPECT_TRUE(w->isVisibleTo(view)) << w->objectName().toStdString();
    EXPECT_EQ(view->currentState(), "View");
    EXPECT_EQ(view->headIcon(), "Edit");
    expectEditControls(*view, false);
    expectLocked(*view, false);

    // No picture: the default one, and a tap in "View" opens nothing.
    EXPECT_TRUE(view->profilePicFileName().isEmpty());
    EXPECT_EQ(view->shownPicture(), ProfilePicture::defaultPicture());
    view->grpPic_clickHandler();
    EXPECT_TRUE(model.popupArray.isEmpty());
    EXPECT_TRUE(server.requested().isEmpty());
}

TEST_F(ProfileViewTest, EditLayoutHasNoFaults)
{
    // The "Change" band lies over the picture on purpose; nothing else may
    // overlap or be cut.
    ProfileView *view = openOwnInEdit();
    ASSERT_TRUE(view);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->lblPic()->isVisibleTo(view));
    for (const LayoutCheck::Problem &problem : LayoutCheck::check(view))
        EXPECT_TRUE(problem.isWarning()) << problem.toString().toStdString();
}

// Nothing is stored for the status. Phone and location fall back to a hint such as "Add location",
// but the status label has to stay empty, because its text would otherwise go out as if the user
// had written it.
TEST_F(ProfileViewTest, OwnStatusStartsEmptySoNoSaveSendsMadeUpText)
{
    config("UserPhoneNo", "+47 - 412345");
    ProfileView *view = openOwn();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->lblStatus()->text(), "");
    EXPECT_EQ(view->lblNumber()->text(), "+47 - 412345");
}

// Runs each case on a new row and a new screen. For "please Add one" the date row is hidden
// because "Add" occurs in the text, and the name stays "Bobby", as pushed, because the row has
// none.
TEST_F(ProfileViewTest, BuddyRowsShowOnlyRealValues)
{
    struct Case
    {
        const char *label;
        QVariantMap row; // empty: no buddy row at all
        QString name, status, dob, phone, location; // empty: row hidden
    };
    // The expected texts follow in the order name, status, date, phone, location. An empty status
    // means an empty label, while for the last three it means that the whole row is hidden.
    const QList<Case> cases {
        { "every value",
            { { "Name", "Bob Lind" }, { "ProfileMessage", "At sea" }, { "DateOfBirth", "3/9/1979" },
                { "PhoneNo", "+46 - 7012345" }, { "Location", "Malmo" } },
            "Bob Lind", "At sea", "3/9/1979", "+46 - 7012345", "Malmo" },
        { "placeholders",
            { { "Name", "Bob" }, { "DateOfBirth", "Add Date of Birth" },
                { "PhoneNo", "Add contact no." }, { "Location", "Add location" } },
            "Bob", "", "", "", "" },
        { "\"Add\" anywhere in the date", { { "DateOfBirth", "please Add one" } }, "Bobby", "", "",
            "", "" },
        { "empty values keep the pushed name", { { "Name", "" }, { "PhoneNo", "" } }, "Bobby", "",
            "", "", "" },
        { "no row", {}, "Bobby", "", "", "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Takes away the row of the case before; the "no row" case depends on it.
        alertExec("DELETE FROM TOVRAContacts");
        if (!c.row.isEmpty())
            addBuddy(c.row);
        ProfileView *view = open(kBuddy, "Bobby");
        ASSERT_TRUE(view);
        EXPECT_FALSE(view->isOwn());
        EXPECT_EQ(view->label1()->text(), c.name);
        EXPECT_EQ(view->lblName()->text(), c.name);
        EXPECT_EQ(view->label2()->text(), kBuddy);
        EXPECT_EQ(view->lblStatus()->text(), c.status);
        EXPECT_FALSE(view->hg()->isVisibleTo(view));
        EXPECT_EQ(view->vgDOB()->isVisibleTo(view), !c.dob.isEmpty());
        EXPECT_EQ(view->vgPhone()->isVisibleTo(view), !c.phone.isEmpty());
        EXPECT_EQ(view->vgLocation()->isVisibleTo(view), !c.location.isEmpty());
        // The text of a hidden row is not part of what is checked, so a label is compared only
        // when its row is expected to show.
        if (!c.dob.isEmpty()) {
            EXPECT_EQ(view->lblDOB()->text(), c.dob);
        }
        if (!c.phone.isEmpty()) {
            EXPECT_EQ(view->lblNumber()->text(), c.phone);
        }
        if (!c.location.isEmpty()) {
            EXPECT_EQ(view->lblLocation()->text(), c.location);
        }
        // A buddy's profile never enters "Edit".
        view->btnEditSave_clickHandler();
        EXPECT_EQ(view->currentState(), "View");
        expectEditControls(*view, false);
        stage->screens()->popScreen();
    }
}

// The address differs from the registered one in its first letter's case alone, "Ann@" against
// "ann@", and must count as somebody else's. The answer with the user's own values is then sent by
// hand, and this screen must leave its status empty.
TEST_F(ProfileViewTest, OwnTestIsExactAndIgnoresTheOtherProfilesAnswers)
{
    // A different case is another address.
    ProfileView *view = open("Ann@example.org", "Ann L");
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isOwn());
    EXPECT_FALSE(view->hg()->isVisibleTo(view));

    OptionDataClass own;
    own.Action = own.Mode = "PROFILE_DATA";
    own.resultArr = { QVariantMap { { "UserStatus", "Mine" } } };
    send(own);
    EXPECT_EQ(view->lblStatus()->text(), "");
}

// --- Edit state and the editor -----------------------------------------------------

TEST_F(ProfileViewTest, EditButtonsOpenTheEditorWithTheValueOrEmptyForAPlaceholder)
{
    // Date and phone are left unstored on purpose: their labels hold placeholders, and the editor
    // must then start with empty text instead of the hint.
    config("UserStatus", "Gardening");
    config("UserLocation", "Bergen");
    ProfileView *view = openOwnInEdit();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->currentState(), "Edit");
    EXPECT_EQ(view->headIcon(), "Done");
    expectEditControls(*view, true);

    struct Case
    {
        QPushButton *button;
        const char *mode;
        const char *strData;
    };
    const QList<Case> cases {
        { view->btnName(), "NAME", "Ann" },
        { view->btnStatus(), "STATUS", "Gardening" },
        { view->btnDOB(), "DOB", "" },
        { view->btnNumber(), "PHONE_NO", "" },
        { view->btnLocEdit(), "LOCATION", "Bergen" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        c.button->click();
        auto *editor = topPopup<EditProfileInfoPopup>();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->mode, c.mode);
        EXPECT_EQ(editor->strData, c.strData);
        EXPECT_TRUE(editor->isModal());
        // The closed editor has to be out of popupArray before the next click, since topPopup
        // reads the last entry and could otherwise hand back the editor of the previous case.
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(model.popupArray.isEmpty());
    }
}

// On "LOW" each row's buttons take a finger's tap, the row's box grown round
// them, and a tap off the drawn word still opens the row's editor.
TEST_F(ProfileViewTest, AtLowTheRowButtonsAreFingersTargets)
{
    stage.reset();
    stage = shownPhoneStage(QStringLiteral("phone-low"));
    ASSERT_TRUE(stage);
    ProfileView *view = openOwn();
    ASSERT_TRUE(view);
    QCoreApplication::processEvents();
    // In view the buttons are hidden and the rows are as high as in edit.
    ASSERT_FALSE(view->btnName()->isVisibleTo(view));
    const int viewHeight = view->btnName()->parentWidget()->height();
    view->btnEditSave_clickHandler();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->btnName()->parentWidget()->height(), viewHeight);
    for (QPushButton *b : { view->btnName(), view->btnStatus(), view->btnDOB(), view->btnNumber(),
             view->btnLocEdit(), view->btnLoc() }) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(FingerTarget::isAFingersTarget(b));
        const QWidget *box = b->parentWidget();
        EXPECT_TRUE(box->rect().contains(QRect(b->mapTo(box, QPoint()), b->size())));
    }
    EXPECT_EQ(FingerTarget::clicksOffTheContent(view->btnName()), 1);
    auto *editor = topPopup<EditProfileInfoPopup>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->mode, "NAME");
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FingerTarget::clicksOffTheContent(view->btnLoc()), 1);
    for (const LayoutCheck::Problem &problem : LayoutCheck::check(view))
        EXPECT_TRUE(problem.isWarning()) << problem.toString().toStdString();
}

TEST_F(ProfileViewTest, EditorAnswersGoToTheirRowByMode)
{
    ProfileView *view = openOwnInEdit();
    ASSERT_TRUE(view);
    // Gives a label the focus first, so that the check for no focus widget at the end tests the
    // answers' effect on it.
    view->lblStatus()->setFocus();
    answerEditor("STATUS", "Out walking");
    answerEditor("PHONE_NO", "+47 - 412345");
    answerEditor("LOCATION", "Tromso");
    answerEditor("DOB", "2/29/1996");
    // A mode that belongs to no row has to be dropped; the checks below show that no label took
    // its text.
    answerEditor("SOMETHING", "ignored");
    EXPECT_EQ(view->lblStatus()->text(), "Out walking");
    EXPECT_EQ(view->lblNumber()->text(), "+47 - 412345");
    EXPECT_EQ(view->lblLocation()->text(), "Tromso");
    EXPECT_EQ(view->lblDOB()->text(), "2/29/1996");
    // Four rows have changed by now but not the name, so the name flag must still be false. A
    // later save uses that flag to tell the server what has changed.
    EXPECT_EQ(view->label1()->text(), "Ann");
    EXPECT_FALSE(view->isProfileNameChanged());

    answerEditor("NAME", "Ann Lee");
    EXPECT_EQ(view->lblName()->text(), "Ann Lee");
    EXPECT_EQ(view->label1()->text(), "Ann Lee");
    EXPECT_TRUE(view->isProfileNameChanged());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// --- Pictures ---------------------------------------------------------------------

TEST_F(ProfileViewTest, PictureRuleCachedOfflineDefaultOrOneFetchThatIsCached)
{
    server.serveFile(QString(kPicPath) + "bob.jpg", "image/png", png(Qt::red));
    struct Case
    {
        const char *label;
        bool inCache;
        bool online;
        ProfilePicture::Origin expected;
    };
    const QList<Case> cases {
        { "cached", true, false, ProfilePicture::Origin::Cached },
        { "offline", false, false, ProfilePicture::Origin::Default },
        { "fetched", false, true, ProfilePicture::Origin::Fetched },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Emptied for each case, because the cached picture of the first case would be found by
        // the two that follow.
        QDir(MediaFolder::thumbnailFolder()).removeRecursively();
        if (c.inCache) {
            QImage blue(8, 8, QImage::Format_RGB32);
            blue.fill(Qt::blue);
            ASSERT_TRUE(QDir().mkpath(MediaFolder::thumbnailFolder()));
            // Saved as PNG in spite of the .jpg name: PNG loses nothing, so blue comes back
            // exactly and can be compared for equality.
            ASSERT_TRUE(blue.save(cached("bob.jpg"), "PNG"));
        }
        // Set before the screen is opened, since the choice between default picture and fetch is
        // made while it opens.
        model.bWIFIConnected = c.online;
        alertExec("DELETE FROM TOVRAContacts");
        addBuddy({ { "Name", "Bob" }, { "ProfilePicName", "bob.jpg" } });
        // The server's list grows over the whole loop, so each case counts the difference.
        const int before = int(server.requested().size());
        ProfileView *view = open(kBuddy, "Bob");
        ASSERT_TRUE(view);
        EXPECT_EQ(view->profilePicFileName(), "bob.jpg");
        // A fetch ends later, and the shown picture is null until then. The other two cases must
        // have their picture as soon as open returns, so they don't wait.
        if (c.expected == ProfilePicture::Origin::Fetched) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !view->shownPicture().isNull(); }, 5000));
        }
        const int fetched = int(server.requested().size()) - before;
        switch (c.expected) {
        case ProfilePicture::Origin::Cached:
            EXPECT_EQ(centre(view->shownPicture()), QColor(Qt::blue).rgb());
            EXPECT_EQ(view->pictureSource().toString(), cached("bob.jpg"));
            EXPECT_EQ(fetched, 0);
            break;
        case ProfilePicture::Origin::Default:
            EXPECT_EQ(view->shownPicture(), ProfilePicture::defaultPicture());
            EXPECT_FALSE(QFile::exists(cached("bob.jpg")));
            EXPECT_EQ(fetched, 0);
            break;
        case ProfilePicture::Origin::Fetched:
            // Red, give or take what the JPEG cache did to it.
            EXPECT_GT(qRed(centre(view->shownPicture())), 200);
            EXPECT_LT(qGreen(centre(view->shownPicture())), 60);
            EXPECT_EQ(fetched, 1);
            EXPECT_TRUE(QFile::exists(cached("bob.jpg")));
            // Existing is not enough: the file must also decode, or the next opening would find a
            // cached picture it can't show.
            EXPECT_FALSE(QImage(cached("bob.jpg")).isNull());
            break;
        }
        stage->screens()->popScreen();
    }
}

// A name with a slash, a backslash or ".." counts as no picture at all: the file name stays empty,
// the default is shown and a tap opens nothing. The device is online here, so the empty request
// list at the end shows that the name stopped the fetch and not the connection.
TEST_F(ProfileViewTest, UnsafePictureNamesShowTheDefaultAndFetchNothing)
{
    for (const char *name : { "../config.jpg", "a/b.jpg", "..", "x\\y.jpg" }) {
        SCOPED_TRACE(name);
        alertExec("DELETE FROM TOVRAContacts");
        addBuddy({ { "Name", "Bob" }, { "ProfilePicName", name } });
        ProfileView *view = open(kBuddy, "Bob");
        ASSERT_TRUE(view);
        // Leaves a wrongly started fetch a moment to reach the server, where the last check would
        // find it.
        QTest::qWait(20);
        EXPECT_TRUE(view->profilePicFileName().isEmpty());
        EXPECT_EQ(view->shownPicture(), ProfilePicture::defaultPicture());
        view->grpPic_clickHandler();
        EXPECT_TRUE(model.popupArray.isEmpty());
        stage->screens()->popScreen();
    }
    EXPECT_TRUE(server.requested().isEmpty());
}

// The picture is put in the cache, so it is shown without a fetch and the pop-up's source can be
// compared with that path. In "Edit" the same tap asks the camera side for a new picture; here no
// such call may be made.
TEST_F(ProfileViewTest, TapInViewOpensTheShownPictureAloneForBuddiesToo)
{
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(QDir().mkpath(MediaFolder::thumbnailFolder()));
    ASSERT_TRUE(blue.save(cached("bob.jpg"), "PNG"));
    addBuddy({ { "Name", "Bob" }, { "ProfilePicName", "bob.jpg" } });
    ProfileView *view = open(kBuddy, "Bob");
    ASSERT_TRUE(view);
    view->grpPic()->click();
    auto *popup = topPopup<PicDisplayPopup>();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isSinglePicView);
    EXPECT_EQ(popup->picSourceObject.toString(), cached("bob.jpg"));
    EXPECT_TRUE(popup->isModal());
    EXPECT_TRUE(bridge.callsTo("Camera").isEmpty());
}

TEST_F(ProfileViewTest, PickAnswersInEdit)
{
    ProfileView *view = openOwnInEdit();
    ASSERT_TRUE(view);

    view->grpPic()->click();
    // Third in the request is "ann", the part of the address before the "@". The list holds one
    // entry, so one tap makes one request.
    EXPECT_EQ(callsTo("Camera", "captureFromAttachment"),
        QStringList { "ATTACH_PROFILE_PIC^ATTACH_PROFILE_PIC^ann^0" });
    pick("NOT_CAPTURED");
    EXPECT_EQ(bridge.toasts(), QStringList { "Picture not attached ..." });
    EXPECT_FALSE(view->isProfilePicChanged());

    // A name that would leave its folder is dropped.
    view->grpPic()->click();
    pick("x@../../config");
    EXPECT_FALSE(view->isProfilePicChanged());
    EXPECT_TRUE(view->profilePicFileName().isEmpty());

    // A picked file: cleared at once, shown one frame later.
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(Qt::green);
    // The picked file lies on disk as "temp_ann_1.jpg" while the answer names "ann_1.jpg". The
    // screen has to look for the temp_ form until the picture is saved.
    const QString file = MediaFolder::pathForNew("temp_ann_1.jpg");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(green.save(file, "PNG"));
    view->grpPic()->click();
    pick("IMG@ann_1.jpg");
    EXPECT_TRUE(view->isProfilePicChanged());
    EXPECT_EQ(view->profilePicFileName(), "ann_1.jpg");
    EXPECT_TRUE(view->shownPicture().isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->shownPicture().isNull(); }, 1000));
    EXPECT_EQ(centre(view->shownPicture()), QColor(Qt::green).rgb());
    // Still the single toast from the cancelled pick: neither the dropped name nor the good pick
    // adds one.
    EXPECT_EQ(bridge.toasts().size(), 1);

    // A re-read of the stored profile keeps the pick that waits for its save.
    OptionDataClass stored;
    // Built like a real read of the stored values, with one map for each key. Its "old.jpg" would
    // replace the waiting pick if the screen took the name without looking at the changed flag.
    stored.Action = stored.Mode = "PROFILE_DATA";
    stored.resultArr = { QVariantMap { { "UserStatus", "" } },
        QVariantMap { { "UserPhoneNo", "" } }, QVariantMap { { "UserDOB", "" } },
        QVariantMap { { "UserLocation", "" } }, QVariantMap { { "UserPicName", "old.jpg" } } };
    send(stored);
    EXPECT_EQ(view->profilePicFileName(), "ann_1.jpg");
    EXPECT_EQ(centre(view->shownPicture()), QColor(Qt::green).rgb());
}

// --- Location capture -------------------------------------------------------------

TEST_F(ProfileViewTest, CaptureAnswers)
{
    // Short, so that the case without an answer ends quickly; the others answer at once, well
    // inside it. The wait further down is much longer and serves only as an upper bound.
    ProfileView::setLookUpTimeLimitMs(80);
    struct Case
    {
        const char *label;
        std::optional<QString> answer; // none: the look-up never answers
        QString location; // the label after it
        QString toast; // empty: none
    };
    // Shared start of the toast; the answer follows in single quotes, so "Error" gives this text
    // plus 'Error'. The comparison is exact, down to spelling and line break.
    const QString failed = "Location cannnot be captured...\n";
    const QList<Case> cases {
        { "address", "Storgata 1, Oslo", "Storgata 1, Oslo", "" },
        { "Error", "Error", "Add location", failed + "'Error'" },
        { "no address", "Can't get Address!", "Add location", failed + "'Can't get Address!'" },
        { "empty", "", "Add location", failed + "''" },
        { "no answer in time", std::nullopt, "Add location", failed + "'No answer'" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ProfileView *view = openOwnInEdit();
        ASSERT_TRUE(view);
        // Forgets earlier calls, so the toast and the look-up compared below belong to this
        // capture.
        bridge.clearCalls();
        view->btnLoc()->click();
        expectLocked(*view, true, "Capturing location...");
        ScriptedPositionSource *source = ScriptedPositionSource::last();
        ASSERT_TRUE(source);
        EXPECT_EQ(source->requestCount(), 1);
        // A second capture or a save cannot start meanwhile.
        view->btnLoc_clickHandler();
        view->btnEditSave_clickHandler();
        EXPECT_EQ(source->requestCount(), 1);
        EXPECT_TRUE(gcmRequests().isEmpty());

        // A capture has two steps under one lock: first the position, then the address for it. The
        // position alone must start the look-up and leave the screen locked.
        source->answerNow({ 59.9114912, 10.7579 });
        EXPECT_EQ(callsTo("Location", "searchLocation"), QStringList { "59.9114912^10.7579" });
        expectLocked(*view, true, "Capturing location...");
        if (c.answer)
            found(*c.answer);
        else
            ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isLocked(); }, 2000));
        expectLocked(*view, false);
        EXPECT_EQ(view->lblLocation()->text(), c.location);
        EXPECT_EQ(bridge.toasts(), c.toast.isEmpty() ? QStringList() : QStringList { c.toast });
        // A late answer changes nothing.
        found("Late Street");
        EXPECT_EQ(view->lblLocation()->text(), c.location);
        EXPECT_EQ(view->currentState(), "Edit");
        // Leaves the screen, so the next case begins above "Homescreen" again; its own toast is
        // then cleared.
        view->btnCancel_clickHandler();
        bridge.clearCalls();
    }
}

TEST_F(ProfileViewTest, CaptureAsksForTheAddressOfThePositionInItsShortestDegrees)
{
    // Coordinates must go out with the fewest digits that still give the number, so 18.52 has no
    // trailing digits and 180.0 becomes "180". Negative zero has to lose its sign: -0.0 gives "0",
    // not "-0".
    const struct
    {
        GeoPosition position;
        const char *text;
    } cases[] = {
        { { 18.52, 73.85 }, "18.52^73.85" },
        { { -0.5, 0.0 }, "-0.5^0" },
        { { 12.3456789, 180.0 }, "12.3456789^180" },
        { { -33.8688, -0.0 }, "-33.8688^0" },
    };
    // A locale that writes a decimal comma changes nothing.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ProfileView *view = openOwnInEdit();
        ASSERT_TRUE(view);
        bridge.clearCalls();
        view->btnLoc()->click();
        ASSERT_TRUE(ScriptedPositionSource::last());
        ScriptedPositionSource::last()->answerNow(c.position);
        EXPECT_EQ(callsTo("Location", "searchLocation"), QStringList { c.text });
        found("Main Road");
        EXPECT_EQ(view->lblLocation()->text(), "Main Road");
        view->btnCancel_clickHandler();
    }
    QLocale::setDefault(before);
}

// Covers the two ways a capture ends before an address is asked for: no connection, and no
// position.
TEST_F(ProfileViewTest, CaptureStopsOfflineOrWithoutAPosition)
{
    ProfileView *view = openOwnInEdit();
    ASSERT_TRUE(view);

    model.bWIFIConnected = false;
    view->btnLoc()->click();
    EXPECT_EQ(bridge.toasts(), QStringList { "\nOops.. Tovra finds no data connection\n" });
    expectLocked(*view, false);
    // No source was made at all, so the connection is checked before the position is requested.
    EXPECT_EQ(ScriptedPositionSource::last(), nullptr);

    bridge.clearCalls();
    // With Wi-Fi still off, the second connection flag alone must be enough to start.
    model.bNetConnected = true;
    view->btnLoc()->click();
    expectLocked(*view, true, "Capturing location...");
    ASSERT_TRUE(ScriptedPositionSource::last());
    // Must release the lock by itself: there is no address look-up whose answer could do it later.
    ScriptedPositionSource::last()->answerNowUnavailable();
    expectLocked(*view, false);
    EXPECT_EQ(bridge.toasts(), QStringList { "Please turn on location access ...." });
    EXPECT_TRUE(callsTo("Location", "searchLocation").isEmpty());
    EXPECT_EQ(view->lblLocation()->text(), "Add location");
}

// --- Saving -----------------------------------------------------------------------

TEST_F(ProfileViewTest, SaveLocksThenSuccessReturnsToViewWithThePickedPicture)
{
    config("UserDOB", "7/14/1988");
    ProfileView *view = openOwnInEdit();
    ASSERT_TRUE(view);
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(Qt::green);
    const QString file = MediaFolder::pathForNew("temp_ann_1.jpg");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(green.save(file, "PNG"));
    view->grpPic()->click();
    pick("IMG@ann_1.jpg");
    answerEditor("NAME", "Ann Lee");
    answerEditor("STATUS", "Back home");
    // Drops the call made by the pick, so the list below starts with the save.
    bridge.clearCalls();

    view->btnEditSave()->click();
    expectLocked(*view, true, "Saving changes...");
    // The stored date is kept for sending as it stands, while phone and location, which show
    // placeholders, become empty text. The hints must not be sent as values.
    EXPECT_EQ(view->dobLabel(), "7/14/1988");
    EXPECT_EQ(view->phoneLabel(), "");
    EXPECT_EQ(view->locationLabel(), "");
    // The picture goes first and alone. The profile change waits for "UPLOADED", so others are not
    // told of a picture that isn't on the server yet.
    EXPECT_EQ(gcmRequests(),
        QStringList { "FileTransfer: ann_1.jpg^ann_1.jpg^ann@example.org^UPLOAD_PROFILE_PIC" });
    // Locked: the editor, the pick and Cancel do nothing.
    view->btn_clickHandler("Status");
    view->btnCancel_clickHandler();
    EXPECT_TRUE(model.popupArray.isEmpty());
    EXPECT_EQ(top(), view);

    // Sets off the second request. It ends in PIC_TRUE_NAME_TRUE because both the picture and the
    // name were changed before the save.
    gcmReply("UPLOADED");
    EXPECT_EQ(gcmRequests().size(), 2);
    EXPECT_TRUE(gcmRequests().last().endsWith("PROFILE_INFO_CHANGED_PIC_TRUE_NAME_TRUE"));
    gcmReply("PROFILE_UPDATED");
    expectLocked(*view, false);
    EXPECT_EQ(view->currentState(), "View");
    EXPECT_EQ(view->headIcon(), "Edit");
    expectEditControls(*view, false);
    EXPECT_EQ(view->label1()->text(), "Ann Lee");
    EXPECT_FALSE(view->isProfilePicChanged());
    EXPECT_FALSE(view->isProfileNameChanged());
    EXPECT_TRUE(view->dobLabel().isEmpty());
    // After the save the picture comes from the cache under its final name and no longer from the
    // temp_ file.
    EXPECT_EQ(view->pictureSource().toString(), cached("ann_1.jpg"));
    EXPECT_EQ(centre(view->shownPicture()), QColor(Qt::green).rgb());
    EXPECT_EQ(model.gcmRegisteredUsername, "Ann Lee");
}

// Whatever ends the save, the screen must unlock, stay in "Edit" and keep the new texts and the
// name flag, and the model must keep the old name. Otherwise a second try would send less than the
// user had changed.
TEST_F(ProfileViewTest, FailedOrUnansweredSaveStaysInEditWithEveryChange)
{
    struct Case
    {
        const char *label;
        const char *reply; // null: no reply within the time limit
    };
    for (const Case &c :
        { Case { "error", "ERROR" }, Case { "no push service", "SERVICE_NOT_AVAILABLE" },
            Case { "no connection", "NO_INTERNET_CONNECTION" }, Case { "silence", nullptr } }) {
        SCOPED_TRACE(c.label);
        QSettings().setValue(QString(AccountProtocol::ReplyTimeLimitSetting), 1);
        model.renewGcmLib();
        ProfileView *view = openOwnInEdit();
        ASSERT_TRUE(view);
        answerEditor("NAME", "Ann Lee");
        answerEditor("LOCATION", "Tromso");
        view->btnEditSave()->click();
        expectLocked(*view, true, "Saving changes...");
        if (c.reply)
            gcmReply(c.reply);
        else
            ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isLocked(); }, 3000));
        expectLocked(*view, false);
        EXPECT_EQ(view->currentState(), "Edit");
        EXPECT_EQ(view->headIcon(), "Done");
        EXPECT_EQ(view->lblName()->text(), "Ann Lee");
        EXPECT_EQ(view->lblLocation()->text(), "Tromso");
        EXPECT_TRUE(view->isProfileNameChanged());
        EXPECT_EQ(model.gcmRegisteredUsername, "Ann");
        // The three replies are judged by the state of the screen alone; silence must also produce
        // this toast.
        if (!c.reply) {
            EXPECT_EQ(bridge.toasts().last(), "\nAn error occurred... Please try again...\n");
        }
        // The whole save can start again.
        bridge.clearCalls();
        view->btnEditSave()->click();
        // One request and not two steps: no picture was picked, so there is nothing to upload
        // first.
        EXPECT_EQ(gcmRequests().size(), 1);
        EXPECT_TRUE(view->isLocked());
        // This screen is still locked in its second save. Popping it and carrying out its deletion
        // now keeps it from reacting to the replies of the next case.
        stage->screens()->popScreen();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bridge.clearCalls();
    }
}

// --- Pushed notices ---------------------------------------------------------------

TEST_F(ProfileViewTest, ProfileChangedNoticesRefreshOwnAndBuddyValues)
{
    config("UserStatus", "Gardening");
    ProfileView *view = openOwn();
    ASSERT_TRUE(view);
    exec("UPDATE Config SET Value = 'Sailing' WHERE Key = 'UserStatus'");
    // Forgets the answer from opening the screen, so the wait below can be met only by the new
    // read that the notice causes.
    answers.clear();
    // The parts are the kind of notice, the address and the name. The name is taken from the
    // notice at once, while the status needs a new read of the database and is checked after the
    // wait.
    push("FRIEND_PROFILE_CHANGED^ann@example.org^Ann Lee");
    EXPECT_EQ(view->label1()->text(), "Ann Lee");
    EXPECT_EQ(view->lblName()->text(), "Ann Lee");
    EXPECT_EQ(model.gcmRegisteredUsername, "Ann Lee");
    ASSERT_TRUE(waitFor("PROFILE_DATA").has_value());
    EXPECT_EQ(view->lblStatus()->text(), "Sailing");
    EXPECT_EQ(bridge.toasts(), QStringList { "Friend profile changed" });
    stage->screens()->popScreen();

    addBuddy({ { "Name", "Bob" }, { "ProfileMessage", "At sea" } });
    view = open(kBuddy, "Bob");
    ASSERT_TRUE(view);
    // No wait is needed after the notice here, since a buddy's values are in the labels when the
    // push returns. The location had no value before, so its hidden row must now appear as well.
    alertExec("UPDATE TOVRAContacts SET ProfileMessage = 'Ashore', Location = 'Visby'");
    push("FRIEND_PROFILE_CHANGED^bob@example.org^Bob");
    EXPECT_EQ(view->lblStatus()->text(), "Ashore");
    EXPECT_EQ(view->lblLocation()->text(), "Visby");
    EXPECT_TRUE(view->vgLocation()->isVisibleTo(view));
    // Another buddy's change leaves this one alone.
    alertExec("UPDATE TOVRAContacts SET ProfileMessage = 'Elsewhere'");
    push("FRIEND_PROFILE_CHANGED^carl@example.org^Carl");
    EXPECT_EQ(view->lblStatus()->text(), "Ashore");
}

// A chat message makes the screen give way even in "Edit", with a change not yet saved. The two
// checks on the RETRIEVE listener show that it was there before and is taken off with the screen,
// so a later push can't reach a screen that is gone.
TEST_F(ProfileViewTest, ChatNoticeLeavesForTheChatAndTakesTheHandlersOff)
{
    ProfileView *view = openOwnInEdit();
    ASSERT_TRUE(view);
    answerEditor("STATUS", "Unsaved");
    // Kept in a local because the screen will be gone when the listener is checked again.
    GCM *gcm = model.gcmLib;
    EXPECT_TRUE(gcm->hasEventListener(GCMEvent::RETRIEVE));
    push("MESSAGE^carl@example.org^Carl");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Still two, as before the notice: the chat takes the profile's place instead of lying on top
    // of it.
    EXPECT_EQ(stage->screens()->length(), 2);
    EXPECT_EQ(stage->screens()->activeScreenName(), "UserChatView");
    EXPECT_EQ(top(), nullptr);
    EXPECT_FALSE(gcm->hasEventListener(GCMEvent::RETRIEVE));
    // Nothing was stored or sent.
    EXPECT_TRUE(gcmRequests().isEmpty());
}

// With a RETRIEVE listener already in place the screen must not add its own. The same message that
// opens the chat in the test above therefore changes nothing here, as the other listener does
// nothing.
TEST_F(ProfileViewTest, ScreenKeepsAPushListenerThatIsAlreadyThere)
{
    QObject other;
    model.gcmLib->addEventListener(GCMEvent::RETRIEVE, &other, [](const GCMEvent &) {});
    ProfileView *view = openOwn();
    ASSERT_TRUE(view);
    push("MESSAGE^carl@example.org^Carl");
    EXPECT_EQ(top(), view);
}

// --- Leaving ----------------------------------------------------------------------

TEST_F(ProfileViewTest, BackKeyAsksToSaveInEditAndLeavesInView)
{
    ProfileView *view = openOwnInEdit();
    ASSERT_TRUE(view);
    backKey();
    EXPECT_EQ(bridge.toasts(), QStringList { "Please save the changes ... " });
    EXPECT_EQ(top(), view);

    // The back area waits while a pop-up is open.
    stage->screens()->popScreen();
    view = openOwn();
    ASSERT_TRUE(view);
    // Calls the handler directly because the button that leads to it is hidden in "View"; the
    // handler has to check the state for itself.
    view->btn_clickHandler("Name");
    EXPECT_TRUE(model.popupArray.isEmpty()) << "no editor in View";
    // Any widget in the list counts as an open pop-up, so a plain one will do. It is a local, and
    // the list is cleared before the second tap, which then has to leave the screen.
    QWidget blocker;
    model.popupArray.append(&blocker);
    view->group1()->click();
    EXPECT_EQ(top(), view);
    model.popupArray.clear();
    view->group1()->click();
    EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
}

TEST_F(ProfileViewTest, CancelDeletesThePickedFileAndLeavesWithoutSaving)
{
    config("UserStatus", "Gardening");
    ProfileView *view = openOwnInEdit();
    ASSERT_TRUE(view);
    // The pick answer carries a name only, so the file it stands for has to be created here, under
    // the temp_ name that Cancel must delete.
    const QString file = MediaFolder::pathForNew("temp_ann_2.jpg");
    writeFile(file, png(Qt::green));
    view->grpPic()->click();
    pick("IMG@ann_2.jpg");
    answerEditor("STATUS", "Changed");
    bridge.clearCalls();
    view->btnCancel()->click();
    EXPECT_EQ(bridge.toasts(), QStringList { "Profile changes discarded..." });
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(cached("ann_2.jpg")));
    EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
    EXPECT_TRUE(gcmRequests().isEmpty());
    // Comes before the read so that a write still on its way would show up in it. The newest row
    // is read, which also catches a change stored as an added row.
    settle();
    EXPECT_EQ(
        scalar("SELECT Value FROM Config WHERE Key = 'UserStatus' ORDER BY rowid DESC").toString(),
        "Gardening");
}

// --- Layout -----------------------------------------------------------------------

TEST(ProfileViewLayout, PictureSideIsAQuarterOfTheShorterWayOfTheStage)
{
    // The shorter side divided by four: 480 / 4 = 120 whichever way the stage is turned, and 1200
    // / 4 = 300 for the wide one.
    EXPECT_EQ(ProfileView::pictureSide({ 480, 800 }), 120);
    EXPECT_EQ(ProfileView::pictureSide({ 800, 480 }), 120);
    EXPECT_EQ(ProfileView::pictureSide({ 1080, 1920 }), 270);
    EXPECT_EQ(ProfileView::pictureSide({ 1920, 1200 }), 300);
}

TEST(ProfileViewLayout, DensityTable)
{
    struct Case
    {
        const char *res;
        int head;
        const char *logo;
        int title, name, address, gap, hint, rowButton;
        bool extras;
    };
    const QList<Case> cases {
        { "VERY_VERY_HIGH", 120, "TovraIcon", 37, 36, 32, 20, 36, 100, true },
        { "VERY_HIGH", 90, "TovraIcon", 30, 30, 26, 15, 30, 100, false },
        { "HIGH", 80, "TovraIcon", 28, 28, 24, 12, 28, 0, false },
        { "MEDIUM", 75, "TovraIconMed", 0, 0, 0, 0, 0, 0, false },
        { "LOW", 65, "TovraIcon", 24, 24, 20, 8, 24, 0, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.res);
        const ProfileView::Sizes s = ProfileView::sizesFor(c.res);
        EXPECT_EQ(s.headButtonWidth, c.head);
        EXPECT_EQ(QString(s.logo), c.logo);
        EXPECT_EQ(s.titleFont, c.title);
        EXPECT_EQ(s.nameFont, c.name);
        EXPECT_EQ(s.addressFont, c.address);
        EXPECT_EQ(s.rowGap, c.gap);
        EXPECT_EQ(s.hintFont, c.hint);
        EXPECT_EQ(s.rowButtonWidth, c.rowButton);
        EXPECT_EQ(s.fieldExtras, c.extras);
        EXPECT_EQ(s.rowsMargins, c.extras ? QMargins(25, 20, 25, 20) : QMargins());
        EXPECT_EQ(s.rowTarget, QLatin1String(c.res) == "LOW" ? ReadableSize::LOW_TARGET_PX : 0);
    }
}

TEST_F(ProfileViewTest, HeaderAndPictureFollowTheStageOnEveryLayoutPass)
{
    ProfileView *view = openOwn();
    ASSERT_TRUE(view);
    // Lets the pending layout pass run, as sizes read straight after the push could be from before
    // it.
    QTest::qWait(10);
    const QSize portrait = stage->size();
    EXPECT_EQ(view->grpPic()->width(), ProfileView::pictureSide(portrait));
    EXPECT_EQ(view->grpPic()->height(), view->grpPic()->width());
    EXPECT_EQ(view->rect()->height(),
        HeaderHeight::of(portrait, model.deviceType, model.deviceRes, stage->dpi()));
    // Turning the stage leaves the shorter side, and so the picture size, as it was if the resize
    // is followed exactly. The header is worked out again from the new size.
    stage->resize(portrait.transposed());
    QTest::qWait(10);
    const QSize landscape = stage->size();
    // Makes sure that the resize really took effect; otherwise the checks below would only repeat
    // the portrait ones.
    ASSERT_GT(landscape.width(), landscape.height());
    EXPECT_EQ(view->grpPic()->width(), ProfileView::pictureSide(landscape));
    EXPECT_EQ(view->rect()->height(),
        HeaderHeight::of(landscape, model.deviceType, model.deviceRes, stage->dpi()));
}

} // namespace
