// Groups on two app installs through the loopback server, each step taken
// where a user takes it: Ann makes a group with a picture on Share Central's
// new-group screen and adds Bob from the group info screen; Bob's Buddies
// list shows the group once; Bob renames it while Ann looks at its info; Bob
// leaves, and Ann's group info lists her alone.
//
// One app runs at a time in the test process. While the other phone has its
// turn, a phone is out of coverage (its link to the server is down, so the
// server keeps its pushes); when its user opens the screen that is to hear a
// push, the push is held in the phone's channel until the screen is up, as
// a push that comes while the user looks.

#include "com/components/controls/ButtonBar.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/GCM_Share/AddContactsPopUp.h"
#include "com/components/popups/GCM_Share/FindUserPopup.h"
#include "com/components/popups/GCM_Share/TakeMorePopup.h"
#include "com/components/popups/InputPopup.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/popups/group/AddUserToGroupPopup.h"
#include "com/components/renderers/GroupChat/GroupHeaderRenderer.h"
#include "com/components/renderers/GroupChat/GroupUserRenderer.h"
#include "com/components/renderers/sharedNotes/ContactsChatRenderer.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/PictureServer.h"
#include "com/views/BroadcastListView.h"
#include "com/views/CoachOverlay.h"
#include "com/views/GroupInfoView.h"
#include "com/views/SharedNoteView.h"
#include "native/CurrentBridge.h"
#include "native/NativeBridge.h"
#include "support/AppOnInstall.h"
#include "support/AppSignIn.h"
#include "support/AsyncDrain.h"
#include "support/EndToEndFiles.h"
#include "support/PhoneStage.h"
#include "support/PhoneTurns.h"
#include "support/PushHold.h"
#include "support/ServerAccounts.h"
#include "support/ServerInstallHarness.h"
#include "support/TempAppDir.h"
#include "support/Touch.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace {

using EndToEndFiles::fileBytes;
using EndToEndFiles::photoJpeg;
using EndToEndFiles::placeFile;

constexpr int kWaitMs = 20000;

const QString kTitle = QStringLiteral("Garden club");
const QString kNewTitle = QStringLiteral("Allotment crew");

class GroupsEndToEndTest : public ::testing::Test
{
protected:
    TempAppDir env; // puts HOME and XDG back once the installs are gone
    LoopbackServerHarness net;
    std::unique_ptr<AppOnInstall> phoneA;
    std::unique_ptr<AppOnInstall> phoneB;
    std::unique_ptr<Stage> stage;
    QString pictureBaseBefore;

    ServerAccount ann;
    ServerAccount bob;

    void SetUp() override
    {
        ASSERT_TRUE(net.isRunning()) << net.errorText().toStdString();
        phoneA = std::make_unique<AppOnInstall>(net.add(), QStringLiteral("02:00:00:00:00:0a"));
        phoneB = std::make_unique<AppOnInstall>(net.add(), QStringLiteral("02:00:00:00:00:0b"));
        AlertPopup::registerWithUi();
        InputPopup::registerWithUi();
        TakeMorePopup::registerWithUi();
        PicDisplayPopup::registerWithUi();
        AddContactsPopUp::registerWithUi();
        FindUserPopup::registerWithUi();
        SharedNoteView::registerWithUi();
        BroadcastListView::registerWithUi();
        GroupInfoView::registerWithUi();
        AddUserToGroupPopup::registerWithUi();
        // Pictures the screens and rows fetch come from the loopback server.
        pictureBaseBefore = PictureServer::base();
        PictureServer::setBase(phoneA->install().channel().httpBase().toString());
        stage = shownPhoneStage();
        ASSERT_TRUE(stage);
    }

    void TearDown() override
    {
        stage.reset();
        deferredDeletes();
        AppModel &model = AppModel::getInstance();
        model.bWIFIConnected = model.bNetConnected = false;
        model.UserIsGroupAdmin = false;
        phoneA.reset();
        phoneB.reset();
        deferredDeletes();
        PictureServer::setBase(pictureBaseBefore);
    }

    static void deferredDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // --- Phones ----------------------------------------------------------------

    // Ann and Bob, buddies, both signed in; Ann's app runs.
    void annAndBobBuddies()
    {
        ServerAccounts accounts(net);
        ann = accounts.signUp("Ann Lee", "ann@example.org", "Ann-Pass-1");
        bob = accounts.signUp("Bob Stone", "bob@example.org", "Bob-Pass-2");
        ASSERT_NO_FATAL_FAILURE(AppSignIn::signIn(*phoneB, bob));
        ASSERT_NO_FATAL_FAILURE(AppSignIn::signIn(*phoneA, ann));
        ASSERT_NO_FATAL_FAILURE(ServerAccounts::befriend(ann, bob));
        // Ann's buddy row (Bob's id for the groups) and her history with him
        // (the people a group is made of).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !phoneA->install()
                            .rows("TOVRAContacts", "EmailID = ?", { bob.email })
                            .isEmpty()
                    && !phoneA->install()
                            .rows("ShareHistory", "FriendsEmailID = ?", { bob.email })
                            .isEmpty();
            },
            kWaitMs));
    }

    void switchTo(AppOnInstall &phone)
    {
        AppOnInstall &away = &phone == phoneA.get() ? *phoneB : *phoneA;
        ASSERT_NO_FATAL_FAILURE(PhoneTurns::switchTo(*stage, phone, away, kWaitMs));
    }

    QList<QVariantMap> serverRows(const QString &sql, const QVariantList &params = {})
    {
        SqliteResult r;
        EXPECT_TRUE(net.tovraServer().core().db().run(sql, params, &r));
        return r.rows;
    }

    // --- What a user sees and touches ---------------------------------------------

    Screen *active() const { return stage->screens()->activeScreen(); }

    testing::AssertionResult waitForScreen(const QString &name)
    {
        if (QTest::qWaitFor([&] { return stage->screens()->activeScreenName() == name; }, kWaitMs))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
            << "active screen: \"" << stage->screens()->activeScreenName().toStdString()
            << "\", waiting for \"" << name.toStdString()
            << "\"; toasts: " << toastsOfRunning().toStdString();
    }

    QString toastsOfRunning() const
    {
        const AppOnInstall *phone = phoneA->isRunning() ? phoneA.get() : phoneB.get();
        return phone->toasts().join(u'|');
    }

    Popup *waitForPopup(const QString &name)
    {
        AppModel &model = AppModel::getInstance();
        (void)QTest::qWaitFor([&] { return model.topPopupName() == name; }, kWaitMs);
        auto *popup = qobject_cast<Popup *>(model.topPopup());
        EXPECT_TRUE(popup && model.topPopupName() == name)
            << "top pop-up: \"" << model.topPopupName().toStdString() << "\"";
        return model.topPopupName() == name ? popup : nullptr;
    }

    template <typename W = QWidget> static W *named(QObject *root, const char *name)
    {
        W *w = root ? root->findChild<W *>(QLatin1String(name)) : nullptr;
        EXPECT_TRUE(w) << "no " << name;
        return w;
    }

    static testing::AssertionResult tap(QWidget *w, QPoint at = {})
    {
        return Touch::tap(w, at, kWaitMs);
    }
    static testing::AssertionResult typeInto(QWidget *w, const QString &text)
    {
        return Touch::typeInto(w, text);
    }

    static void dismissCoach(QWidget *screen) { Touch::dismissCoach(screen, kWaitMs); }

    // Share Central on its chats view, as the navigation menu opens it.
    void openShareCentral()
    {
        OptionDataClass data;
        data.Mode = QStringLiteral("SHOW_CONTACTS");
        stage->screens()->pushScreen(
            UiRegistry::screen(QStringLiteral("SharedNoteView")), QVariant::fromValue(data));
        ASSERT_TRUE(waitForScreen(QStringLiteral("SharedNoteView")));
        ASSERT_FALSE(qobject_cast<PlaceholderScreen *>(active())) << "Share Central is not built";
        ASSERT_NO_FATAL_FAILURE(dismissCoach(active()));
    }

    // The recent-chat rows of Share Central's Buddies list with that title.
    QList<ContactsChatRenderer *> chatRowsNamed(const QString &title) const
    {
        QList<ContactsChatRenderer *> rows;
        for (ContactsChatRenderer *row : active()->findChildren<ContactsChatRenderer *>())
            if (row->isVisible() && row->height() > 0 && row->texts().name == title)
                rows << row;
        return rows;
    }

    // From the group's row on Share Central to its info screen: the row opens
    // the group chat (a placeholder screen until the chat is built), whose
    // header opens the info with the chat's record of the group.
    void openGroupInfo(const QString &groupId, const QString &title, bool isActive = true)
    {
        ASSERT_NO_FATAL_FAILURE(openShareCentral());
        ContactsChatRenderer *row = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<ContactsChatRenderer *> rows = chatRowsNamed(title);
                row = rows.value(0);
                return row != nullptr;
            },
            kWaitMs))
            << "no row of " << title.toStdString();
        ASSERT_TRUE(tap(row));
        ASSERT_TRUE(waitForScreen(QStringLiteral("UserChatView")));
        ASSERT_NO_FATAL_FAILURE(openInfoFromChat(groupId, title, isActive));
    }

    // The group chat's header: the info with the chat's record of the group.
    void openInfoFromChat(const QString &groupId, const QString &title, bool isActive = true)
    {
        const QList<QVariantMap> stored = running().install().rows(
            "BroadcastGroup", "ServerGroupID = ?", { groupId.toLongLong() });
        ASSERT_EQ(stored.size(), 1);
        const QVariantMap info { { "profileEmailID", groupId }, { "profileName", title },
            { "profilePicName", stored.first().value("ProfilePic").toString() },
            { "Mode", "GROUP" }, { "isActive", isActive } };
        stage->screens()->pushScreen(
            UiRegistry::screen(QStringLiteral("GroupInfoView")), QVariant(info));
        ASSERT_TRUE(waitForScreen(QStringLiteral("GroupInfoView")));
        ASSERT_FALSE(qobject_cast<PlaceholderScreen *>(active()))
            << "the group info screen is not built";
    }

    AppOnInstall &running() const { return phoneA->isRunning() ? *phoneA : *phoneB; }

    // The participant list as the info screen shows it: the header's count,
    // then each row's name; empty on another screen.
    QStringList participantsShown() const
    {
        QStringList out;
        if (auto *info = qobject_cast<GroupInfoView *>(active()))
            for (ListItemRenderer *row : info->rows()) {
                if (auto *head = qobject_cast<GroupHeaderRenderer *>(row))
                    out << head->countText();
                else if (auto *user = qobject_cast<GroupUserRenderer *>(row))
                    out << user->nameText();
            }
        return out;
    }

    // The information lines of the group's conversation on a phone, oldest first.
    static QStringList infoLines(AppOnInstall &phone, const QString &groupId)
    {
        QStringList out;
        for (const QVariantMap &row :
            phone.install().rows("GRP_" + groupId, "MessageType = ?", { "INFO" }))
            out << row.value("Message").toString();
        return out;
    }

    // The stored members of the group on a phone, by address, active ones.
    static QStringList activeMembers(AppOnInstall &phone, const QString &groupId)
    {
        QStringList out;
        for (const QVariantMap &row : phone.install().rows(
                 "GroupUser", "ServerGroupID = ? AND IsActive = 1", { groupId.toLongLong() }))
            out << row.value("EmailID").toString();
        out.sort();
        return out;
    }
};

} // namespace

TEST_F(GroupsEndToEndTest, GroupMadeWithAPictureJoinedRenamedAndLeftByTheBuddy)
{
    ASSERT_NO_FATAL_FAILURE(annAndBobBuddies());
    // --- Ann: Share Central's new-group button, a title, a picture, Create ---
    ASSERT_NO_FATAL_FAILURE(openShareCentral());
    auto *central = qobject_cast<SharedNoteView *>(active());
    ASSERT_TRUE(central);
    ASSERT_TRUE(tap(central->btnBroadcast()));
    ASSERT_TRUE(waitForScreen(QString(BroadcastListView::NAME)));
    auto *newGroup = qobject_cast<BroadcastListView *>(active());
    ASSERT_TRUE(newGroup);
    EXPECT_EQ(newGroup->currentState(), BroadcastListView::GRP_TITLE);
    ASSERT_TRUE(tap(newGroup->txtGroupTitle()->viewport()));
    ASSERT_TRUE(typeInto(newGroup->txtGroupTitle(), kTitle));

    // The phone's picker leaves the picture in the media folder as "temp_"
    // and the name, and answers with the name. The answer is given here, as
    // a phone's would come, ahead of the desktop's own chooser, which is left
    // without a pick.
    const QString pictureName
        = "GRP_" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".jpg";
    const QByteArray picture = photoJpeg(320, 240);
    ASSERT_NO_FATAL_FAILURE(
        placeFile(QDir(phoneA->install().mediaFolder()).filePath("temp_" + pictureName), picture));
    phoneA->install().bridge().setFileChooser([](const QString &) { return QString(); });
    ASSERT_TRUE(tap(newGroup->grpPicBig()));
    NativeContext *camera = CurrentBridge::instance().currentContext(QStringLiteral("Camera"));
    ASSERT_TRUE(camera) << "the picture tap opened no picker";
    Q_EMIT camera->status(QStringLiteral("ITEM_CAPTURED"), "ATTACH_PROFILE_PIC@" + pictureName);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !newGroup->shownPicture().isNull(); }, kWaitMs));
    EXPECT_EQ(newGroup->grpProfilePicName(), pictureName);
    EXPECT_EQ(newGroup->shownPicture().size(), QImage::fromData(picture).size());

    ASSERT_FALSE(newGroup->btnBarNext()->buttons().isEmpty());
    ASSERT_TRUE(tap(newGroup->btnBarNext()->buttons().first()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return newGroup->currentState() == BroadcastListView::GRP_CONTACTS; }, kWaitMs));
    EXPECT_EQ(newGroup->labGrpTitle()->text(), kTitle);
    // Bob is offered; nobody is ticked: the group starts with Ann alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !newGroup->mainContactArr().isEmpty(); }, kWaitMs));
    EXPECT_EQ(
        newGroup->mainContactArr().first().toMap().value("MyFriendsEmailID").toString(), bob.email);
    ASSERT_GE(newGroup->btnBarAction()->buttons().size(), 2);
    QPointer<BroadcastListView> creating = newGroup;
    ASSERT_TRUE(tap(newGroup->btnBarAction()->buttons().at(1)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !creating && stage->screens()->activeScreenName() == "SharedNoteView"; },
        kWaitMs))
        << "toasts: " << toastsOfRunning().toStdString();

    // The server has the group with its picture; Ann's phone stores it with
    // her as its admin.
    const QList<QVariantMap> groups = serverRows(
        "SELECT g.GroupID, g.Title, g.Picture FROM ChatGroups g JOIN Users u ON u.UserID = "
        "g.CreatedBy WHERE u.Email = ?",
        { ann.email });
    ASSERT_EQ(groups.size(), 1) << toastsOfRunning().toStdString();
    const QString groupId = groups.first().value("GroupID").toString();
    EXPECT_EQ(groups.first().value("Title").toString(), kTitle);
    EXPECT_EQ(groups.first().value("Picture").toString(), pictureName);
    const QList<QVariantMap> annGroups = phoneA->install().rows("BroadcastGroup");
    ASSERT_EQ(annGroups.size(), 1);
    EXPECT_EQ(annGroups.first().value("ServerGroupID").toString(), groupId);
    EXPECT_EQ(annGroups.first().value("GroupTitle").toString(), kTitle);
    EXPECT_EQ(annGroups.first().value("ProfilePic").toString(), pictureName);
    EXPECT_EQ(annGroups.first().value("LastMessage").toString(), "New group created");
    EXPECT_FALSE(phoneA->toasts().contains(QString(BroadcastListView::NOT_ATTACHED)))
        << "the desktop's own answer to the pick reached the screen";
    EXPECT_EQ(activeMembers(*phoneA, groupId), QStringList { ann.email });

    // --- Ann: the group's info, the add button, Bob ticked, "Add to Group" ---
    stage->screens()->popToFirstScreen();
    ASSERT_NO_FATAL_FAILURE(openGroupInfo(groupId, kTitle));
    auto *info = qobject_cast<GroupInfoView *>(active());
    ASSERT_TRUE(info);
    ASSERT_TRUE(QTest::qWaitFor([&] { return info->btnAddUser()->isVisible(); }, kWaitMs))
        << "the admin's add button";
    EXPECT_EQ(info->title()->text(), "'" + kTitle + "' Group Info");
    EXPECT_EQ(participantsShown(), (QStringList { "1 of 100", "You" }));
    ASSERT_TRUE(tap(info->btnAddUser()));
    auto *add
        = qobject_cast<AddUserToGroupPopup *>(waitForPopup(QString(AddUserToGroupPopup::NAME)));
    ASSERT_TRUE(add);
    ContactsRenderer *bobsRow = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (ListItemRenderer *r : add->rList()->visibleRenderers())
                if (auto *c = qobject_cast<ContactsRenderer *>(r);
                    c && c->nameLabel()->text() == bob.name)
                    bobsRow = c;
            return bobsRow != nullptr;
        },
        kWaitMs));
    ASSERT_TRUE(tap(bobsRow, QPoint(3, 3)));
    EXPECT_TRUE(bobsRow->checkBox()->isChecked());
    EXPECT_EQ(add->btnBarAdd()->text(), "Add to Group");
    QPointer<GroupInfoView> adding = info;
    ASSERT_TRUE(tap(add->btnBarAdd()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !adding && stage->screens()->activeScreenName() == "UserChatView"; }, kWaitMs))
        << "toasts: " << toastsOfRunning().toStdString();
    EXPECT_EQ(activeMembers(*phoneA, groupId), (QStringList { ann.email, bob.email }));
    const QList<QVariantMap> bobOnAnnsPhone = phoneA->install().rows(
        "GroupUser", "ServerGroupID = ? AND EmailID = ?", { groupId.toLongLong(), bob.email });
    ASSERT_EQ(bobOnAnnsPhone.size(), 1);
    EXPECT_EQ(bobOnAnnsPhone.first().value("UserID").toString(), bob.userId);
    EXPECT_EQ(bobOnAnnsPhone.first().value("Name").toString(), bob.name);
    EXPECT_EQ(serverRows("SELECT u.Email FROM GroupMembers m JOIN Users u ON u.UserID = m.UserID "
                         "WHERE m.GroupID = ? AND m.IsActive = 1 ORDER BY m.rowid",
                  { groupId.toLongLong() }),
        (QList<QVariantMap> { { { "Email", ann.email } }, { { "Email", bob.email } } }));

    // --- Bob: the group is in his Buddies list once, with Ann's picture ---
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !phoneB->install()
                        .rows("BroadcastGroup", "ServerGroupID = ?", { groupId.toLongLong() })
                        .isEmpty();
        },
        kWaitMs));
    ASSERT_NO_FATAL_FAILURE(switchTo(*phoneB));
    ASSERT_NO_FATAL_FAILURE(openShareCentral());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chatRowsNamed(kTitle).isEmpty(); }, kWaitMs))
        << "Bob's Buddies list has no row of the group";
    EXPECT_EQ(chatRowsNamed(kTitle).size(), 1);
    EXPECT_EQ(
        fileBytes(QDir(phoneB->install().mediaFolder()).filePath("temp_" + pictureName)), picture);

    // --- Bob: the group info's rename ---
    stage->screens()->popToFirstScreen();
    ASSERT_NO_FATAL_FAILURE(openGroupInfo(groupId, kTitle));
    info = qobject_cast<GroupInfoView *>(active());
    ASSERT_TRUE(info);
    ASSERT_TRUE(QTest::qWaitFor([&] { return participantsShown().size() == 3; }, kWaitMs));
    EXPECT_EQ(participantsShown(), (QStringList { "2 of 100", ann.name, "You" }));
    EXPECT_FALSE(info->btnAddUser()->isVisible()) << "Bob is no admin";
    // The picture Ann picked, as it came to Bob's phone with the group.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info->shownPicture().isNull(); }, kWaitMs));
    EXPECT_EQ(info->shownPicture().size(), QImage::fromData(picture).size());
    ASSERT_TRUE(tap(info->btnEdit()));
    auto *rename = qobject_cast<InputPopup *>(waitForPopup(QString(InputPopup::NAME)));
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->labHead()->text(), "Change Group Name");
    EXPECT_EQ(rename->txtInput()->text(), kTitle);
    ASSERT_TRUE(typeInto(rename->txtInput(), kNewTitle));
    QPointer<GroupInfoView> renaming = info;
    ASSERT_TRUE(tap(rename->btnSave()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !renaming && stage->screens()->activeScreenName() == "UserChatView"; },
        kWaitMs))
        << "toasts: " << toastsOfRunning().toStdString();
    EXPECT_EQ(phoneB->install()
                  .rows("BroadcastGroup", "ServerGroupID = ?", { groupId.toLongLong() })
                  .value(0)
                  .value("GroupTitle")
                  .toString(),
        kNewTitle);
    EXPECT_TRUE(
        infoLines(*phoneB, groupId).contains("You changed the group name to '" + kNewTitle + "'"))
        << infoLines(*phoneB, groupId).join(u'|').toStdString();

    // --- Ann, looking at the group's info: the pushed name shows ---
    {
        PushHold held(phoneA->install());
        ASSERT_NO_FATAL_FAILURE(switchTo(*phoneA));
        ASSERT_NO_FATAL_FAILURE(openGroupInfo(groupId, kTitle));
        info = qobject_cast<GroupInfoView *>(active());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->title()->text(), "'" + kTitle + "' Group Info");
        held.release();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return info && info->title()->text() == "'" + kNewTitle + "' Group Info"; },
            kWaitMs))
            << (info ? info->title()->text().toStdString() : std::string("the screen went"));
        EXPECT_EQ(active(), info);
    }

    // --- Bob leaves the group from its info ---
    ASSERT_NO_FATAL_FAILURE(switchTo(*phoneB));
    ASSERT_NO_FATAL_FAILURE(openGroupInfo(groupId, kNewTitle));
    info = qobject_cast<GroupInfoView *>(active());
    ASSERT_TRUE(info);
    ASSERT_TRUE(tap(info->grpExit()));
    auto *confirm = qobject_cast<TakeMorePopup *>(waitForPopup(QString(TakeMorePopup::NAME)));
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->btnType, TakeMorePopup::EXIT_GROUP);
    QPointer<GroupInfoView> leaving = info;
    ASSERT_TRUE(tap(confirm->firstButton()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !leaving && stage->screens()->activeScreenName() == "UserChatView"; },
        kWaitMs))
        << "toasts: " << toastsOfRunning().toStdString();
    EXPECT_EQ(activeMembers(*phoneB, groupId), QStringList { ann.email });
    EXPECT_EQ(infoLines(*phoneB, groupId).value(infoLines(*phoneB, groupId).size() - 1),
        "You left the group");

    // --- Ann, looking at the group's info: Bob's leaving leaves her alone ---
    PushHold held(phoneA->install());
    ASSERT_NO_FATAL_FAILURE(switchTo(*phoneA));
    ASSERT_NO_FATAL_FAILURE(openGroupInfo(groupId, kNewTitle));
    QPointer<GroupInfoView> looking = qobject_cast<GroupInfoView *>(active());
    ASSERT_TRUE(looking);
    ASSERT_TRUE(QTest::qWaitFor([&] { return participantsShown().size() == 3; }, kWaitMs));
    EXPECT_EQ(participantsShown(), (QStringList { "2 of 100", "You", bob.name }));
    held.release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return looking && participantsShown() == QStringList { "1 of 100", "You" };
        },
        kWaitMs))
        << participantsShown().join(u'|').toStdString();
    ASSERT_EQ(active(), looking.data()) << "the push moves no screen";
    EXPECT_EQ(activeMembers(*phoneA, groupId), QStringList { ann.email });
    EXPECT_TRUE(looking->btnAddUser()->isVisible()) << "Ann is still its admin";
}
