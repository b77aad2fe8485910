// Ann's account from sign-up on: she writes a note, fills in her profile
// and finds it as she left it after a restart; her buddy Bob sees her new
// name. On a new phone she types a wrong password, resets it with the code
// mailed to her and is signed in with her profile and her buddy, whom her
// chats list though they never wrote; on a third one the old password is
// refused and the new one lets her in. Her first phone keeps her note, her
// profile and her buddy all along. The app offers no sign-out, so each
// later sign-in is on a phone of its own.

#include "JourneyRun.h"
#include "SocialSteps.h"
#include "com/components/controls/NativeInput.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/views/HomeDrawer.h"
#include "com/views/Homescreen.h"
#include "com/views/profile/ProfileView.h"
#include "support/WarningLog.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kNewName = QStringLiteral("Ann Rivers");
const QString kStatus = QStringLiteral("Off to the hills");
const QString kPhone = QStringLiteral("+44 - 7700900123");
const QString kLocation = QStringLiteral("Bristol");
const QString kBirthday = QStringLiteral("4/12/1990");
const QString kNote = QStringLiteral("Passport renewal");
const QString kNewPassword = QStringLiteral("ann-secret-2");
// Her picture: one colour, so that it is told apart on any screen.
const QColor kPictureColour(230, 120, 30);
// The picture's name: her address up to the "@", as a JPEG.
const QString kPictureName = QStringLiteral("ann.jpg");

const QString kWrongPassword
    = QStringLiteral("\nLogin Failed.. Email ID or password is incorrect..\n");

class Account : public SocialApp
{
protected:
    void TearDown() override
    {
        SocialApp::TearDown();
        // Nothing on the way went wrong in the app's own words or its log.
        for (const QString &t : toasts())
            EXPECT_FALSE(t.contains(QStringLiteral("Err"), Qt::CaseInsensitive)
                || t.contains(QStringLiteral("failed"), Qt::CaseInsensitive)
                || t.contains(QStringLiteral("discarded"), Qt::CaseInsensitive))
                << "toast: " << t.toStdString();
        for (const QString &line : m_warnings.lines)
            if (!line.startsWith(QLatin1String("PulseAudioService:")))
                ADD_FAILURE() << "warning: " << line.toStdString();
    }

    bool onScreen(const char *name)
    {
        return waitUntil([&] { return activeScreenName() == QLatin1String(name); });
    }

    QString textOf(const char *name) const
    {
        const auto *label = qobject_cast<const QLabel *>(named(QLatin1String(name)));
        return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }

    QString configValue(const QString &key) const
    {
        const QList<QVariantMap> rows = readRows(DatabaseConnectionManager::mainDatabasePath(),
            QStringLiteral("SELECT Value FROM Config WHERE Key = ?"), { key });
        return rows.isEmpty() ? QStringLiteral("<no row>")
                              : rows.first().value(QStringLiteral("Value")).toString();
    }

    // No password of Ann's, old or new, in any stored configuration value.
    void noPasswordStored()
    {
        const QList<QVariantMap> rows = readRows(DatabaseConnectionManager::mainDatabasePath(),
            QStringLiteral("SELECT Key, Value FROM Config"));
        ASSERT_FALSE(rows.isEmpty());
        for (const QVariantMap &row : rows) {
            const QString value = row.value(QStringLiteral("Value")).toString();
            EXPECT_FALSE(value.contains(kAnn.password) || value.contains(kNewPassword))
                << row.value(QStringLiteral("Key")).toString().toStdString() << " holds it";
        }
    }

    void waitForDrawer(bool open)
    {
        auto *home = screen<Homescreen>();
        ASSERT_NE(home, nullptr) << activeScreenName().toStdString();
        ASSERT_TRUE(waitUntil([&] {
            return !home->drawer()->isSliding() && home->drawer()->isOpen() == open;
        })) << "the drawer did not "
            << (open ? "open" : "close");
    }

    // The drawer's user card, as the home screen's menu shows it.
    void openDrawer()
    {
        const QList<QPushButton *> menu = visible<QPushButton>(
            [](QPushButton *b) { return b->objectName() == QLatin1String("drawer"); });
        ASSERT_EQ(menu.size(), 1) << describeScreen().toStdString();
        tap(menu.first());
        waitForDrawer(true);
    }

    void expectDrawerCard(const QString &name)
    {
        EXPECT_EQ(textOf("labUserName"), name);
        EXPECT_EQ(textOf("labUserEmail"), kAnn.email);
    }

    void openOwnProfile()
    {
        openDrawer();
        tapNamed(QStringLiteral("grpUser"));
        ASSERT_TRUE(onScreen("ProfileView")) << activeScreenName().toStdString();
    }

    // The fields the profile screen shows, as left by the edits below.
    void expectProfile(const QString &name)
    {
        EXPECT_TRUE(waitUntil([&] { return textOf("lblStatus") == kStatus; }))
            << textOf("lblStatus").toStdString();
        EXPECT_EQ(textOf("label1"), name);
        EXPECT_EQ(textOf("lblName"), name);
        EXPECT_EQ(textOf("label2"), kAnn.email);
        EXPECT_EQ(textOf("lblDOB"), kBirthday);
        EXPECT_EQ(textOf("lblNumber"), kPhone);
        EXPECT_EQ(textOf("lblLocation"), kLocation);
        EXPECT_TRUE(showsHerPicture()) << "her picture does not show";
    }

    // Replaces what the field holds, as a person selects it all and types.
    void retype(const QString &name, const QString &text)
    {
        QWidget *field = typingBox(name);
        ASSERT_NE(field, nullptr) << name.toStdString() << " has no box to type into";
        tap(field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        pause(30);
    }

    // One field's editor, opened from its row's edit button and confirmed.
    void editField(const char *button, const char *heading, const std::function<void()> &fill)
    {
        tapNamed(QLatin1String(button));
        ASSERT_TRUE(waitToSee(QLatin1String(heading))) << visibleTexts().join(u'|').toStdString();
        fill();
        tapNamed(QStringLiteral("btnOk"));
        ASSERT_TRUE(waitUntil([&] { return !sees(QLatin1String(heading)); }))
            << "the editor stays: " << visibleTexts().join(u'|').toStdString()
            << "; toasts: " << toasts().join(u'|').toStdString();
    }

    // Bob, in this phone's table of buddies.
    void expectBuddyStored()
    {
        const QList<QVariantMap> rows = readRows(DatabaseConnectionManager::alertDatabasePath(),
            QStringLiteral("SELECT Name, Status FROM TOVRAContacts WHERE EmailID = ?"),
            { kBob.email });
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().value(QStringLiteral("Name")).toString(), kBob.name);
        EXPECT_EQ(rows.first().value(QStringLiteral("Status")).toInt(), 1);
    }

    // Bob, in the buddies tab of the chats.
    void expectBuddyListed()
    {
        EXPECT_TRUE(waitToSee(QStringLiteral("Tovra Buddies (1)")))
            << visibleTexts().join(u'|').toStdString();
        EXPECT_TRUE(waitToSee(kBob.name)) << visibleTexts().join(u'|').toStdString();
    }

    // The chats, picked on the home screen once signed in.
    void openChats()
    {
        ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("btnBar")) == nullptr; }))
            << "the pop-up stays";
        ASSERT_TRUE(onScreen("Homescreen")) << activeScreenName().toStdString();
        rateLater();
        tapText(QStringLiteral("Chats"));
        ASSERT_TRUE(onScreen("SharedNoteView")) << activeScreenName().toStdString();
        closeHints();
    }

    // The account pop-up, from the home screen's chats.
    void openSignIn()
    {
        tapText(QStringLiteral("Chats"));
        ASSERT_TRUE(waitToSee(QStringLiteral("Welcome to Tovra")))
            << visibleTexts().join(u'|').toStdString();
        tapNamed(QStringLiteral("btnSignIn"));
        ASSERT_NE(waitForNamed(QStringLiteral("txtLoginEmailID")), nullptr);
    }

    void signIn(const QString &password)
    {
        typeIntoNamed(QStringLiteral("txtLoginEmailID"), kAnn.email);
        typeIntoNamed(QStringLiteral("txtLoginPassword"), password);
        tapNamed(QStringLiteral("btnBar"));
    }

    // Refused in the app's own words; the address stays, the password goes.
    void expectRefused(qsizetype toastsBefore)
    {
        ASSERT_TRUE(waitUntil([&] { return toasts().mid(toastsBefore).contains(kWrongPassword); }))
            << toasts().join(u'|').toStdString();
        EXPECT_EQ(toasts().mid(toastsBefore).count(kWrongPassword), 2);
        EXPECT_TRUE(waitUntil([&] {
            QWidget *button = named(QStringLiteral("btnBar"));
            return button && button->isEnabled();
        })) << "the form stays locked";
        const auto *email = qobject_cast<NativeInput *>(named(QStringLiteral("txtLoginEmailID")));
        const auto *password
            = qobject_cast<NativeInput *>(named(QStringLiteral("txtLoginPassword")));
        ASSERT_TRUE(email && password) << describeScreen().toStdString();
        EXPECT_EQ(email->text(), kAnn.email);
        // An empty field shows its prompt.
        EXPECT_TRUE(password->text().isEmpty() || password->text() == password->prompt())
            << password->text().toStdString();
        EXPECT_TRUE(model().gcmRegisteredEmailID.isEmpty());
    }

    // The pop-up's main button, whose word names the step it is at.
    QString barText() const
    {
        const auto *bar = qobject_cast<const QPushButton *>(named(QStringLiteral("btnBar")));
        return bar ? bar->text() : QStringLiteral("<no btnBar>");
    }

    void expectSignedInAs(const QString &name)
    {
        EXPECT_EQ(model().gcmRegisteredEmailID, kAnn.email);
        EXPECT_EQ(model().gcmRegisteredUsername, name);
        EXPECT_EQ(configValue(QStringLiteral("GCMRegisteredEmailID")), kAnn.email);
        EXPECT_EQ(configValue(QStringLiteral("GCMRegisteredUsername")), name);
    }

    // A picture of her own, as a file she can pick.
    QString pictureFile()
    {
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(kPictureColour);
        const QString path = m_pictures.filePath(QStringLiteral("ann-on-the-hills.png"));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // The profile screen shows her picture (a JPEG: about its colour).
    bool showsHerPicture(int timeoutMs = kWaitMs)
    {
        return waitUntil(
            [&] {
                const auto *view = screen<ProfileView>();
                const QImage shown = view ? view->shownPicture() : QImage();
                if (shown.isNull())
                    return false;
                const QColor c = shown.pixelColor(shown.width() / 2, shown.height() / 2);
                return qAbs(c.red() - kPictureColour.red()) < 12
                    && qAbs(c.green() - kPictureColour.green()) < 12
                    && qAbs(c.blue() - kPictureColour.blue()) < 12;
            },
            timeoutMs);
    }

    WarningLog m_warnings;
    QTemporaryDir m_pictures;
};

// Ann writes a note, then fills in every field of her profile while Bob,
// her buddy, looks at it.
TEST_F(Account, EditsProfile)
{
    startOnHome();
    tapNamed(QStringLiteral("btnNewNote"));
    ASSERT_TRUE(onScreen("CreateNoteView"));
    closeHints();
    typeInto(waitForText(QStringLiteral("Note title")), kNote);
    tapNamed(QStringLiteral("Done"));
    ASSERT_TRUE(waitUntil([&] { return toasts().contains(QStringLiteral("Note Saved...")); }))
        << toasts().join(u'|').toStdString();
    pressBack();
    ASSERT_TRUE(onScreen("Homescreen")) << activeScreenName().toStdString();
    rateLater();
    EXPECT_TRUE(waitToSee(kNote)) << visibleTexts().join(u'|').toStdString();

    openDrawer();
    expectDrawerCard(kAnn.name);
    shot(QStringLiteral("drawer-before"));
    tapNamed(QStringLiteral("grpUser"));
    ASSERT_TRUE(onScreen("ProfileView")) << activeScreenName().toStdString();
    EXPECT_EQ(textOf("label1"), kAnn.name);
    EXPECT_EQ(textOf("label2"), kAnn.email);
    EXPECT_EQ(textOf("lblDOB"), QStringLiteral("Add Date of Birth"));
    shot(QStringLiteral("profile-before"));

    tapNamed(QStringLiteral("btnEditSave"));
    ASSERT_NE(waitForNamed(QStringLiteral("btnName")), nullptr) << "no edit state";
    editField("btnName", "Edit Name", [&] { retype(QStringLiteral("txtInput"), kNewName); });
    EXPECT_EQ(textOf("label1"), kNewName);
    editField("btnStatus", "Change Status", [&] { retype(QStringLiteral("txtStatus"), kStatus); });
    editField("btnDOB", "Add Date of Birth", [&] {
        typeIntoNamed(QStringLiteral("txtDOBMonth"), QStringLiteral("4"));
        typeIntoNamed(QStringLiteral("txtDOBDay"), QStringLiteral("12"));
        typeIntoNamed(QStringLiteral("txtDOBYear"), QStringLiteral("1990"));
    });
    editField("btnNumber", "Change Phone No.", [&] {
        typeIntoNamed(QStringLiteral("txtISD"), QStringLiteral("+44"));
        typeIntoNamed(QStringLiteral("txtNumber"), QStringLiteral("7700900123"));
    });
    editField(
        "btnLocEdit", "Edit Location", [&] { retype(QStringLiteral("txtInput"), kLocation); });

    // Her picture: she leaves the first chooser without one, the app says
    // so in its own words; from the second she picks one, which shows.
    tapNamed(QStringLiteral("grpPic"));
    EXPECT_TRUE(waitUntil([&] {
        return toasts().contains(QStringLiteral("Picture not attached ..."));
    })) << toasts().join(u'|').toStdString();
    willChooseFile(pictureFile());
    tapNamed(QStringLiteral("grpPic"));
    EXPECT_TRUE(showsHerPicture()) << "the picked picture does not show";
    shot(QStringLiteral("profile-edited"));

    waitForSignal(QStringLiteral("watching"));
    tapNamed(QStringLiteral("btnEditSave"));
    ASSERT_TRUE(waitUntil(
        [&] { return toasts().contains(QStringLiteral("Profile changes saved successfully...")); },
        30000))
        << toasts().join(u'|').toStdString();
    expectProfile(kNewName);
    EXPECT_EQ(named(QStringLiteral("btnName")), nullptr) << "still in the edit state";
    shot(QStringLiteral("profile-saved"));

    // Stored as shown.
    expectSignedInAs(kNewName);
    EXPECT_EQ(configValue(QStringLiteral("UserStatus")), kStatus);
    EXPECT_EQ(configValue(QStringLiteral("UserDOB")), kBirthday);
    EXPECT_EQ(configValue(QStringLiteral("UserPhoneNo")), kPhone);
    EXPECT_EQ(configValue(QStringLiteral("UserLocation")), kLocation);
    EXPECT_EQ(configValue(QStringLiteral("UserPicName")), kPictureName);
    noPasswordStored();
    signal(QStringLiteral("saved"));

    // Back home, the drawer has the new name.
    pressBack();
    ASSERT_TRUE(onScreen("Homescreen")) << activeScreenName().toStdString();
    rateLater();
    openDrawer();
    expectDrawerCard(kNewName);
    shot(QStringLiteral("drawer-after"));
    waitForSignal(QStringLiteral("seen"));
}

// Bob looks at Ann's profile while she changes it: the screen shows her new
// values as they come; back in his chats, her new name.
TEST_F(Account, SeesNewName)
{
    startOnHome();
    tapText(QStringLiteral("Chats"));
    ASSERT_TRUE(onScreen("SharedNoteView"));
    closeHints();
    tapText(kAnn.name);
    ASSERT_TRUE(onScreen("UserChatView")) << activeScreenName().toStdString();
    closeHints();
    tapNamed(QStringLiteral("profileArea"));
    ASSERT_TRUE(onScreen("ProfileView")) << activeScreenName().toStdString();
    EXPECT_EQ(textOf("label1"), kAnn.name);
    EXPECT_EQ(named(QStringLiteral("btnEditSave")), nullptr)
        << "a buddy's profile is not his to edit";
    signal(QStringLiteral("watching"));
    waitForSignal(QStringLiteral("saved"));
    EXPECT_TRUE(waitUntil([&] {
        return toasts().contains(QStringLiteral("Friend profile changed"));
    })) << toasts().join(u'|').toStdString();
    EXPECT_TRUE(waitUntil([&] { return textOf("lblStatus") == kStatus; }))
        << textOf("lblStatus").toStdString();
    EXPECT_EQ(textOf("label1"), kNewName);
    EXPECT_EQ(textOf("lblName"), kNewName);
    EXPECT_EQ(textOf("lblNumber"), kPhone);
    EXPECT_EQ(textOf("lblLocation"), kLocation);
    EXPECT_EQ(textOf("lblDOB"), kBirthday);
    EXPECT_TRUE(showsHerPicture()) << "her new picture does not reach him";
    shot(QStringLiteral("bob-sees-profile"));

    pressBack();
    ASSERT_TRUE(onScreen("UserChatView")) << activeScreenName().toStdString();
    EXPECT_TRUE(waitToSee(kNewName)) << visibleTexts().join(u'|').toStdString();
    pressBack();
    ASSERT_TRUE(onScreen("SharedNoteView")) << activeScreenName().toStdString();
    EXPECT_TRUE(waitToSee(kNewName)) << visibleTexts().join(u'|').toStdString();
    EXPECT_FALSE(sees(kAnn.name)) << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("bob-sees-new-name"));
    signal(QStringLiteral("seen"));

    // Bob never set a picture: his drawer's card shows the default one
    // beside his name, not a blank.
    pressBack();
    ASSERT_TRUE(onScreen("Homescreen")) << activeScreenName().toStdString();
    openDrawer();
    EXPECT_TRUE(waitUntil([&] {
        const auto *picture = qobject_cast<QLabel *>(named(QStringLiteral("imgUser")));
        return picture && picture->property("source").toString() == u"default"
            && !picture->pixmap().isNull();
    })) << "his card shows no picture";
    shot(QStringLiteral("bob-drawer"));
}

// After a restart Ann's profile and the drawer are as she left them.
TEST_F(Account, FindsProfile)
{
    startOnHome();
    EXPECT_TRUE(waitToSee(kNote)) << visibleTexts().join(u'|').toStdString();
    openDrawer();
    expectDrawerCard(kNewName);
    tapNamed(QStringLiteral("grpUser"));
    ASSERT_TRUE(onScreen("ProfileView")) << activeScreenName().toStdString();
    expectProfile(kNewName);
    shot(QStringLiteral("profile-after-restart"));
}

// On a new phone: a wrong password, then the forgotten-password steps with
// the mailed code; the reset signs her in with her profile.
TEST_F(Account, ResetsPassword)
{
    startOnHome();
    openSignIn();
    const qsizetype before = toasts().size();
    signIn(QStringLiteral("not-my-password"));
    expectRefused(before);
    shot(QStringLiteral("wrong-password"));

    tapNamed(QStringLiteral("labForgotPassword"));
    ASSERT_NE(waitForNamed(QStringLiteral("txtForgotEmailID")), nullptr)
        << visibleTexts().join(u'|').toStdString();
    EXPECT_EQ(barText(), QStringLiteral("Send"));
    typeIntoNamed(QStringLiteral("txtForgotEmailID"), kAnn.email);
    shot(QStringLiteral("forgot-email"));
    tapNamed(QStringLiteral("btnBar"));
    const QString code = mailedCode(kAnn.email);
    ASSERT_EQ(code.size(), 5) << code.toStdString();
    ASSERT_NE(waitForNamed(QStringLiteral("txtForgotCode")), nullptr)
        << visibleTexts().join(u'|').toStdString();
    EXPECT_TRUE(toasts().contains(
        QStringLiteral("\nReset code sent to your registered email account...\n")))
        << toasts().join(u'|').toStdString();
    EXPECT_EQ(barText(), QStringLiteral("Verify"));
    typeIntoNamed(QStringLiteral("txtForgotCode"), code);
    shot(QStringLiteral("forgot-code"));
    tapNamed(QStringLiteral("btnBar"));
    ASSERT_NE(waitForNamed(QStringLiteral("txtForgotPassword")), nullptr)
        << visibleTexts().join(u'|').toStdString();
    EXPECT_EQ(barText(), QStringLiteral("Save"));
    typeIntoNamed(QStringLiteral("txtForgotPassword"), kNewPassword);
    typeIntoNamed(QStringLiteral("txtForgotPasswordRetype"), kNewPassword);
    shot(QStringLiteral("forgot-new-password"));
    tapNamed(QStringLiteral("btnBar"));
    ASSERT_TRUE(waitUntil([&] { return toasts().contains(QStringLiteral("Login Successful...")); }))
        << toasts().join(u'|').toStdString();
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("btnBar")) == nullptr; }))
        << "the pop-up stays";
    expectSignedInAs(kNewName);
    EXPECT_EQ(configValue(QStringLiteral("UserStatus")), kStatus);
    EXPECT_EQ(configValue(QStringLiteral("UserPhoneNo")), kPhone);
    noPasswordStored();
    shot(QStringLiteral("reset-signed-in"));

    // Her buddy came with the sign-in, though they never wrote: her chats
    // list him. The pop-up leaves her at home, where she picks the chats
    // again.
    expectBuddyStored();
    openChats();
    expectBuddyListed();
    shot(QStringLiteral("reset-chats"));
    pressBack();
    ASSERT_TRUE(onScreen("Homescreen"));
    rateLater();
    openOwnProfile();
    expectProfile(kNewName);
    shot(QStringLiteral("reset-profile"));
}

// On a third phone the old password is refused, the new one accepted.
TEST_F(Account, SignsInAgain)
{
    startOnHome();
    openSignIn();
    const qsizetype before = toasts().size();
    signIn(kAnn.password);
    expectRefused(before);
    typeIntoNamed(QStringLiteral("txtLoginPassword"), kNewPassword);
    tapNamed(QStringLiteral("btnBar"));
    ASSERT_TRUE(waitUntil([&] { return toasts().contains(QStringLiteral("Login Successful...")); }))
        << toasts().join(u'|').toStdString();
    expectSignedInAs(kNewName);
    noPasswordStored();
    expectBuddyStored();
    openChats();
    expectBuddyListed();
    shot(QStringLiteral("signed-in-again"));
    // A new group can have him as a member.
    tapNamed(QStringLiteral("btnBroadcast"));
    ASSERT_TRUE(onScreen("BroadcastListView")) << activeScreenName().toStdString();
    closeHints();
    ASSERT_TRUE(waitToSee(QStringLiteral("New Group"))) << visibleTexts().join(u'|').toStdString();
    typeIntoNamed(QStringLiteral("txtGroupTitle"), QStringLiteral("Hikers"));
    tapText(QStringLiteral("Next"));
    EXPECT_TRUE(waitToSee(kBob.name)) << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("signed-in-again-new-group"));
}

// Ann's first phone, after all that: her note, her profile and her buddy.
TEST_F(Account, KeepsAll)
{
    startOnHome();
    EXPECT_TRUE(waitToSee(kNote)) << visibleTexts().join(u'|').toStdString();
    expectSignedInAs(kNewName);
    tapText(QStringLiteral("Chats"));
    ASSERT_TRUE(onScreen("SharedNoteView")) << activeScreenName().toStdString();
    closeHints();
    EXPECT_TRUE(waitToSee(kBob.name)) << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("first-phone-at-the-end"));
    pressBack();
    ASSERT_TRUE(onScreen("Homescreen")) << activeScreenName().toStdString();
    rateLater();
    openOwnProfile();
    expectProfile(kNewName);
}

} // namespace

TEST(Journey, Account)
{
    JourneyRun run;
    ASSERT_TRUE(run.startServer());
    ASSERT_TRUE(runRounds(run,
        befriendingRounds()
            + JourneyRounds {
                { { QStringLiteral("Account.EditsProfile"), QStringLiteral("a") },
                    { QStringLiteral("Account.SeesNewName"), QStringLiteral("b") } },
                { { QStringLiteral("Account.FindsProfile"), QStringLiteral("a") },
                    { QStringLiteral("Account.ResetsPassword"), QStringLiteral("a-new") } },
                { { QStringLiteral("Account.SignsInAgain"), QStringLiteral("a-third") },
                    { QStringLiteral("Account.KeepsAll"), QStringLiteral("a") } },
            }));
}
