// Chat on two app installs through the loopback server, each step taken
// where a user takes it: the conversation screen's message input and Send;
// its attach menu, the desktop's file chooser (the test's own) and the
// attachment pop-up's Send. Ann and Bob exchange texts, a picture and a voice
// clip both ways, one to one and in a group. On both phones every message
// shows once and in order: as it arrives while the chat is open, when the
// chat is opened again and after older pages were pulled in. A received
// picture shows dimmed with its download badge until a tap fetches it; then
// it shows undimmed and the picture viewer opens.
//
// One app runs at a time in the test process (see PhoneTurns): the phone
// whose turn it is not is out of coverage, and the pushes an open chat is to
// hear are held in the phone's channel until the chat is up.

#include "com/components/controls/ButtonBar.h"
#include "com/components/controls/OptionDropdownMenu.h"
#include "com/components/controls/dropdown/ChatScreenDropdownMenu.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/GCM_Share/AttachChatItemPopup.h"
#include "com/components/popups/GCM_Share/DownloadingServerFilesPopup.h"
#include "com/components/popups/GCM_Share/TakeMorePopup.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/renderers/GroupChat/GroupChatRenderer.h"
#include "com/components/renderers/GroupChat/GroupMediaRenderer.h"
#include "com/components/renderers/MenuOptionRenderer.h"
#include "com/components/renderers/sharedNotes/AudioFileChatRenderer.h"
#include "com/components/renderers/sharedNotes/ChatMediaView.h"
#include "com/components/renderers/sharedNotes/ChatRenderer.h"
#include "com/components/renderers/sharedNotes/ChatTextBubble.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/components/renderers/sharedNotes/MediaChatRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/PictureServer.h"
#include "com/utils/MediaFolder.h"
#include "com/views/BroadcastListView.h"
#include "com/views/SharedNoteView.h"
#include "com/views/UserChatActions.h"
#include "com/views/UserChatTraffic.h"
#include "com/views/UserChatView.h"
#include "support/AppOnInstall.h"
#include "support/AppSignIn.h"
#include "support/AsyncDrain.h"
#include "support/EndToEndFiles.h"
#include "support/PhoneStage.h"
#include "support/PhoneTurns.h"
#include "support/PushHold.h"
#include "support/ServerAccounts.h"
#include "support/ServerInstallHarness.h"
#include "support/SpeechClips.h"
#include "support/TempAppDir.h"
#include "support/Touch.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using EndToEndFiles::fileBytes;
using EndToEndFiles::photoJpeg;
using EndToEndFiles::placeFile;
using Touch::tap;
using Touch::typeInto;

constexpr int kWaitMs = 20000;
constexpr int kLongWaitMs = 60000;

const QString kChat = QStringLiteral("UserChatView");
const QString kAttachPopup = QStringLiteral("AttachChatItemPopup");
const QString kGroupTitle = QStringLiteral("Garden club");

// The kinds of rows a conversation's transcript holds: messages, not the
// buddy-request notices or the group's information lines.
bool isMessageKind(const QString &kind)
{
    static const QStringList kinds { "MESSAGE", "TEXT", "PICTURE", "VIDEO", "VOICE", "FILE" };
    return kinds.contains(kind);
}

// The size text of the chat's attachments.
QString sizeText(qint64 bytes)
{
    if (bytes > 1048576)
        return QString::number(bytes / 1048576) + " MB";
    if (bytes >= 1024)
        return QString::number(bytes / 1024) + " KB";
    return QString::number(bytes) + " bytes";
}

// A row's line in a transcript: sender, kind, text (and the file's name).
struct Line
{
    QString sender;
    QString kind;
    QString text;
    QString file;

    QString toString() const
    {
        return sender + u' ' + kind + u' ' + text
            + (file.isEmpty() ? QString() : " [" + file + "]");
    }
};

Line lineOf(const QVariantMap &row, bool group)
{
    Line line;
    line.sender = row.value(group ? "SentByEmail" : "ByEmailID").toString();
    line.kind = row.value("NotificationType").toString();
    if (line.kind == "FILES")
        line.kind = "FILE";
    // Texts: the one-to-one title column, the group's message; files: the title.
    line.text = group && line.kind == "TEXT" ? row.value("Message").toString()
                                             : row.value("NoteTitle").toString();
    if (line.kind != "MESSAGE" && line.kind != "TEXT")
        line.file = row.value("FileName").toString();
    return line;
}

bool isTranscriptRow(const QVariantMap &row, bool group)
{
    return isMessageKind(lineOf(row, group).kind)
        && !(group && row.value("MessageType").toString() == "INFO");
}

QStringList transcriptOf(const QList<QVariantMap> &rows, bool group)
{
    QStringList out;
    for (const QVariantMap &row : rows)
        if (isTranscriptRow(row, group))
            out << lineOf(row, group).toString();
    return out;
}

// A short voice clip: half a second of a tone, as a 16-bit WAV.
void writeVoiceClip(const QString &path)
{
    SpeechClip clip;
    clip.rate = 8000;
    for (int i = 0; i < 4000; ++i)
        clip.samples.push_back(float(0.3 * std::sin(2 * M_PI * 440 * i / 8000.0)));
    ASSERT_TRUE(clip.writeWav(path)) << path.toStdString();
}

class ChatEndToEndTest : public ::testing::Test
{
protected:
    TempAppDir env; // puts HOME and XDG back once the installs are gone
    LoopbackServerHarness net;
    std::unique_ptr<AppOnInstall> phoneA;
    std::unique_ptr<AppOnInstall> phoneB;
    std::unique_ptr<Stage> stage;
    QString pictureBaseBefore;
    QTemporaryDir picks; // the files users pick, outside the apps' folders

    ServerAccount ann;
    ServerAccount bob;

    void SetUp() override
    {
        ASSERT_TRUE(net.isRunning()) << net.errorText().toStdString();
        ASSERT_TRUE(picks.isValid());
        phoneA = std::make_unique<AppOnInstall>(net.add(), QStringLiteral("02:00:00:00:00:0a"));
        phoneB = std::make_unique<AppOnInstall>(net.add(), QStringLiteral("02:00:00:00:00:0b"));
        UserChatView::registerWithUi();
        AttachChatItemPopup::registerWithUi();
        DownloadingServerFilesPopup::registerWithUi();
        PicDisplayPopup::registerWithUi();
        TakeMorePopup::registerWithUi();
        AlertPopup::registerWithUi();
        SharedNoteView::registerWithUi();
        BroadcastListView::registerWithUi();
        // Group pictures come from the loopback server.
        pictureBaseBefore = PictureServer::base();
        PictureServer::setBase(phoneA->install().channel().httpBase().toString());
        stage = shownPhoneStage();
        ASSERT_TRUE(stage);
    }

    void TearDown() override
    {
        held.reset();
        stage.reset();
        PhoneTurns::deferredDeletes();
        AppModel &model = AppModel::getInstance();
        model.bWIFIConnected = model.bNetConnected = false;
        model.isChatSelectionModeOn = false;
        model.loadingMoreData = false;
        model.UserIsGroupAdmin = false;
        phoneA.reset();
        phoneB.reset();
        PhoneTurns::deferredDeletes();
        PictureServer::setBase(pictureBaseBefore);
    }

    // --- Phones ----------------------------------------------------------------

    // Ann and Bob, buddies, both signed in; Ann's app runs. Ann's phone hears
    // the acceptance (her history with Bob: the people a group is made of);
    // Bob's sign-in pulls his new buddy.
    void annAndBobBuddies()
    {
        ServerAccounts accounts(net);
        ann = accounts.signUp("Ann Lee", "ann@example.org", "Ann-Pass-1");
        bob = accounts.signUp("Bob Stone", "bob@example.org", "Bob-Pass-2");
        ASSERT_NO_FATAL_FAILURE(AppSignIn::signIn(*phoneA, ann));
        ASSERT_NO_FATAL_FAILURE(ServerAccounts::befriend(ann, bob));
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
        ASSERT_NO_FATAL_FAILURE(AppSignIn::signIn(*phoneB, bob));
        ASSERT_TRUE(settleMainConnection(kWaitMs));
        ASSERT_FALSE(
            phoneB->install().rows("TOVRAContacts", "EmailID = ?", { ann.email }).isEmpty());
        ASSERT_NO_FATAL_FAILURE(AppSignIn::start(*phoneA));
    }

    AppOnInstall &running() const { return phoneA->isRunning() ? *phoneA : *phoneB; }
    AppOnInstall &other(AppOnInstall &phone) const
    {
        return &phone == phoneA.get() ? *phoneB : *phoneA;
    }

    void switchTo(AppOnInstall &phone)
    {
        ASSERT_NO_FATAL_FAILURE(PhoneTurns::switchTo(*stage, phone, other(phone), kWaitMs));
    }

    // `phone`'s turn, its pushes held from the moment it is back in
    // coverage until held->release(): the user opens the chat first.
    std::optional<PushHold> held;
    void turnTo(AppOnInstall &phone)
    {
        held.reset();
        held.emplace(phone.install());
        ASSERT_NO_FATAL_FAILURE(switchTo(phone));
    }

    QString toasts() const { return running().toasts().join(u'|'); }

    QList<QVariantMap> serverRows(const QString &sql, const QVariantList &params = {})
    {
        SqliteResult r;
        EXPECT_TRUE(net.tovraServer().core().db().run(sql, params, &r));
        return r.rows;
    }

    // --- Screens ----------------------------------------------------------------

    Screen *active() const { return stage->screens()->activeScreen(); }

    testing::AssertionResult waitForScreen(const QString &name)
    {
        if (QTest::qWaitFor([&] { return stage->screens()->activeScreenName() == name; }, kWaitMs))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
            << "active screen: \"" << stage->screens()->activeScreenName().toStdString()
            << "\", waiting for \"" << name.toStdString()
            << "\"; toasts: " << toasts().toStdString();
    }

    template <typename P = Popup> P *waitForPopup(const QString &name, int timeoutMs = kWaitMs)
    {
        AppModel &model = AppModel::getInstance();
        (void)QTest::qWaitFor([&] { return model.topPopupName() == name; }, timeoutMs);
        auto *popup = qobject_cast<P *>(model.topPopup());
        EXPECT_TRUE(popup && model.topPopupName() == name)
            << "top pop-up: \"" << model.topPopupName().toStdString() << "\"; toasts "
            << toasts().toStdString();
        return model.topPopupName() == name ? popup : nullptr;
    }

    template <typename W = QWidget> static W *named(QObject *root, const char *name)
    {
        W *w = root ? root->findChild<W *>(QLatin1String(name)) : nullptr;
        EXPECT_TRUE(w) << "no " << name;
        return w;
    }

    static OptionDataClass withBuddy(const ServerAccount &buddy)
    {
        OptionDataClass data;
        data.Type = buddy.email;
        data.Action = buddy.name;
        return data;
    }

    static OptionDataClass inGroup(const QString &groupId)
    {
        OptionDataClass data;
        data.Mode = "GROUP";
        data.Type = groupId;
        data.Action = "GET_GROUP_INFO";
        data.Option = "GET_GROUP_INFO";
        return data;
    }

    // The conversation pushed as the chats list pushes it, page 0 shown.
    UserChatView *openChat(const OptionDataClass &data)
    {
        stage->screens()->pushScreen(UiRegistry::screen(kChat), QVariant::fromValue(data));
        EXPECT_TRUE(waitForScreen(kChat));
        auto *view = qobject_cast<UserChatView *>(active());
        EXPECT_TRUE(view) << "the chat screen is not built";
        if (!view)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isBusyShown(); }, kWaitMs))
            << "page 0 never came";
        return view;
    }

    // The same conversation again, as when its user comes back to it.
    UserChatView *reopenChat(const OptionDataClass &data)
    {
        PhoneTurns::leaveScreens(*stage);
        return openChat(data);
    }

    // --- What the chat shows ------------------------------------------------------

    // Through the bubbles' side of the screen, whatever the screen's own.
    static bool isGroup(UserChatView *view)
    {
        const ChatBubbleHost &host = *view;
        return host.isGroupChat();
    }

    static QStringList shown(UserChatView *view)
    {
        if (!view)
            return { "(the screen went)" };
        const QList<QVariantMap> rows = view->dsplyChatArr();
        return transcriptOf(rows, isGroup(view));
    }

    static ChatMediaView *mediaOf(QWidget *bubble)
    {
        if (auto *one = qobject_cast<MediaChatRenderer *>(bubble))
            return one->media();
        if (auto *group = qobject_cast<GroupMediaRenderer *>(bubble))
            return group->media();
        return nullptr;
    }

    // The texts a user reads on a bubble: what a text bubble draws, the
    // caption and badge of a picture, the labels of a voice clip or file.
    static QString bubbleText(QWidget *bubble)
    {
        if (!bubble)
            return {};
        if (auto *textBubble = qobject_cast<ChatTextBubble *>(bubble)) {
            const ChatTextBubble::Look look = textBubble->look();
            return QStringList { look.heading, look.message, look.timeLine }.join(u'\n');
        }
        if (ChatMediaView *media = mediaOf(bubble))
            return QStringList { media->captionText(),
                media->hasBadge() ? media->badgeText() : QString(), media->timeLineText() }
                .join(u'\n');
        QStringList texts;
        for (QLabel *label : bubble->findChildren<QLabel *>())
            if (label->isVisibleTo(bubble) && !label->text().isEmpty())
                texts << label->text();
        return texts.join(u'\n');
    }

    // Waits until the chat's messages are `expected`, then checks that each
    // row has its own bubble, of its kind, in row order down the list, with
    // the message's text on it.
    testing::AssertionResult showsOnceInOrder(UserChatView *view, const QStringList &expected)
    {
        QPointer<UserChatView> screen = view;
        if (!QTest::qWaitFor([&] { return screen && shown(screen) == expected; }, kWaitMs))
            return testing::AssertionFailure()
                << "shown:\n  " << shown(screen).join("\n  ").toStdString() << "\nexpected:\n  "
                << expected.join("\n  ").toStdString() << "\ntoasts " << toasts().toStdString()
                << "\nstored one-to-one rows " << running().install().rows("ShareHistory").size();
        // The bubbles follow once the rows are in.
        QTest::qWait(50);
        const QList<QVariantMap> rows = view->dsplyChatArr();
        const QList<ChatBubble *> bubbles = view->bubbles();
        if (bubbles.size() != rows.size())
            return testing::AssertionFailure()
                << rows.size() << " rows, " << bubbles.size() << " bubbles";
        const bool group = isGroup(view);
        QWidget *content = named<QScrollArea>(view, "chatScroller")
            ? named<QScrollArea>(view, "chatScroller")->widget()
            : nullptr;
        qint64 previousRowId = -1;
        int previousTop = -1;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QVariantMap &row = rows.at(i);
            ChatBubble *bubble = bubbles.at(i);
            const qint64 rowId = row.value("rowid").toLongLong();
            if (rowId <= previousRowId)
                return testing::AssertionFailure()
                    << "row " << i << " has rowid " << rowId << " after " << previousRowId;
            previousRowId = rowId;
            if (!bubble || bubble->rowId() != rowId)
                return testing::AssertionFailure() << "bubble " << i << " is not row " << rowId;
            const int top = content ? bubble->mapTo(content, QPoint(0, 0)).y() : 0;
            if (content && top <= previousTop)
                return testing::AssertionFailure() << "bubble " << i << " is not below the last";
            previousTop = top;
            if (!isTranscriptRow(row, group))
                continue;
            const Line line = lineOf(row, group);
            const bool media = line.kind == "PICTURE" || line.kind == "VIDEO";
            const bool voiceOrFile = line.kind == "VOICE" || line.kind == "FILE";
            const bool rightClass = media
                ? (group ? qobject_cast<GroupMediaRenderer *>(bubble) != nullptr
                         : qobject_cast<MediaChatRenderer *>(bubble) != nullptr)
                : voiceOrFile ? qobject_cast<AudioFileChatRenderer *>(bubble) != nullptr
                : group       ? qobject_cast<GroupChatRenderer *>(bubble) != nullptr
                              : qobject_cast<ChatRenderer *>(bubble) != nullptr;
            if (!rightClass)
                return testing::AssertionFailure()
                    << line.toString().toStdString() << " is shown in a "
                    << bubble->metaObject()->className();
            if (!line.text.isEmpty() && !bubbleText(bubble).contains(line.text))
                return testing::AssertionFailure()
                    << line.toString().toStdString() << ": the bubble reads \""
                    << bubbleText(bubble).toStdString() << "\"";
        }
        return testing::AssertionSuccess();
    }

    // Older pages pulled in until the top: each pull brings at most 25 rows,
    // 25 unless it reached the top. The number of pulls that brought rows.
    int pullToTheTop(UserChatView *view)
    {
        AppModel &model = AppModel::getInstance();
        int pages = 0;
        for (int pull = 0; pull < 20; ++pull) {
            const qsizetype before = view->dsplyChatArr().size();
            view->pullPastTop();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !model.loadingMoreData.value() && !view->isBusyShown(); }, kWaitMs))
                << "the older page never finished";
            const qsizetype added = view->dsplyChatArr().size() - before;
            EXPECT_LE(added, 25);
            if (added == 0)
                return pages;
            ++pages;
            if (added < 25)
                return pages;
        }
        ADD_FAILURE() << "the pulls never reached the top";
        return pages;
    }

    // --- What a user does in the chat -----------------------------------------------

    // Types the text and taps Send; the server's reply has come.
    // Types the text and taps Send; unless told not to wait, until the
    // server's reply has come.
    void sendText(UserChatView *view, const QString &text, bool awaitReply = true)
    {
        ASSERT_TRUE(view);
        auto *input = named<QPlainTextEdit>(view, "txtMessage");
        ASSERT_TRUE(input);
        ASSERT_TRUE(tap(input->viewport(), {}, kWaitMs));
        ASSERT_TRUE(typeInto(input, text));
        ASSERT_TRUE(tap(named(view, "btnSend"), {}, kWaitMs));
        EXPECT_TRUE(input->toPlainText().isEmpty());
        if (awaitReply) {
            ASSERT_NO_FATAL_FAILURE(repliesCame(view));
        }
    }

    void repliesCame(UserChatView *view)
    {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return view->traffic()->awaitedSends().isEmpty(); }, kWaitMs))
            << "replies awaited for " << view->traffic()->awaitedSends().join(u',').toStdString()
            << "; toasts " << toasts().toStdString();
    }

    // The attach menu's entry, the file the user chooses on the desktop, the
    // attachment pop-up (with a comment for pictures and videos) and its Send;
    // the pop-up closes once the server took the message. The stored name
    // of the sent file (the chat's last row).
    QString sendAttachment(UserChatView *view, const QString &entry, const QString &chosenPath,
        const QString &comment = {})
    {
        if (!view)
            return {};
        auto asked = std::make_shared<QStringList>();
        running().install().bridge().setFileChooser([asked, chosenPath](const QString &kind) {
            *asked << kind;
            return chosenPath;
        });
        const qsizetype rowsBefore = view->dsplyChatArr().size();
        EXPECT_TRUE(tap(named(view, "btnAttach"), {}, kWaitMs));
        AttachDropdownMenu *menu = view->actions()->attachMenu();
        EXPECT_TRUE(menu && QTest::qWaitFor([&] { return menu->isOpen(); }, kWaitMs))
            << "the attach menu did not open";
        if (!menu)
            return {};
        MenuOptionRenderer *row = nullptr;
        for (MenuOptionRenderer *r : menu->rows())
            if (r->data().type == entry)
                row = r;
        EXPECT_TRUE(row) << "no " << entry.toStdString() << " in the attach menu";
        if (!row || !tap(row, {}, kWaitMs))
            return {};
        auto *popup = waitForPopup(kAttachPopup);
        if (!popup)
            return {};
        EXPECT_EQ(asked->size(), 1) << "the desktop asked " << asked->join(u',').toStdString();
        if (!comment.isEmpty()) {
            QLineEdit *field = nullptr;
            for (QLineEdit *line : popup->findChildren<QLineEdit *>())
                if (line->isVisible())
                    field = line;
            EXPECT_TRUE(field) << "no comment input";
            if (field) {
                EXPECT_TRUE(tap(field, {}, kWaitMs));
                EXPECT_TRUE(typeInto(field, comment));
            }
        }
        auto *bar = popup->findChild<ButtonBar *>();
        EXPECT_TRUE(bar && !bar->buttons().isEmpty()) << "no Send";
        if (!bar || bar->buttons().isEmpty())
            return {};
        QPointer<Popup> sending = popup;
        EXPECT_TRUE(tap(bar->buttons().first(), {}, kWaitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sending || !sending->isOpen(); }, kLongWaitMs))
            << "the pop-up stayed; toasts " << toasts().toStdString();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return view->dsplyChatArr().size() > rowsBefore; }, kWaitMs))
            << "no row for the sent file";
        const QList<QVariantMap> rows = view->dsplyChatArr();
        return rows.isEmpty() ? QString() : rows.last().value("FileName").toString();
    }

    // A received picture: dimmed with its download badge; a tap downloads it
    // over the loopback store and opens the viewer; the bubble is undimmed.
    void downloadPicture(UserChatView *view, const QString &fileName, const QByteArray &picture)
    {
        ASSERT_TRUE(view);
        ChatBubble *bubble = nullptr;
        QVariantMap row;
        const QList<QVariantMap> rows = view->dsplyChatArr();
        const QList<ChatBubble *> bubbles = view->bubbles();
        for (qsizetype i = 0; i < rows.size() && i < bubbles.size(); ++i)
            if (rows.at(i).value("FileName").toString() == fileName) {
                bubble = bubbles.at(i);
                row = rows.at(i);
            }
        ASSERT_TRUE(bubble) << "no bubble of " << fileName.toStdString();
        ASSERT_TRUE(MediaFolder::find(fileName).isEmpty()) << "the picture is on the phone already";
        // The thumbnail came with the message.
        ASSERT_FALSE(MediaFolder::findThumbnail("th_" + fileName).isEmpty());
        ChatMediaView *media = mediaOf(bubble);
        ASSERT_TRUE(media) << bubble->metaObject()->className();
        EXPECT_TRUE(media->isDimmed());
        EXPECT_TRUE(media->hasBadge());
        EXPECT_EQ(media->badgeText(), sizeText(row.value("FileSize").toLongLong()));

        named<QScrollArea>(view, "chatScroller")->ensureWidgetVisible(bubble);
        ASSERT_TRUE(tap(bubble, {}, kWaitMs));
        auto *download
            = waitForPopup<DownloadingServerFilesPopup>(QString(DownloadingServerFilesPopup::NAME));
        ASSERT_TRUE(download);
        EXPECT_EQ(download->FileName, fileName);
        EXPECT_EQ(download->Mode, "PICTURE");
        EXPECT_EQ(download->Action, DownloadingServerFilesPopup::SHOW_CHAT_MEDIA);
        EXPECT_EQ(download->Type, QString()) << "the thumbnail is there";
        QPointer<DownloadingServerFilesPopup> downloading = download;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !downloading || !downloading->isOpen(); }, kLongWaitMs))
            << toasts().toStdString();

        const QString fetched = MediaFolder::find(fileName);
        ASSERT_FALSE(fetched.isEmpty()) << toasts().toStdString();
        EXPECT_EQ(fileBytes(fetched), picture);
        auto *viewer = waitForPopup<PicDisplayPopup>(QString(PicDisplayPopup::NAME));
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->myImage()->source().toString(), PicDisplayPopup::sourceForPath(fetched));
        QPointer<ChatMediaView> same = media;
        ASSERT_TRUE(same) << "the bubble went";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !same->isDimmed(); }, kWaitMs));
        EXPECT_FALSE(same->hasBadge());
        viewer->close();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return AppModel::getInstance().topPopupName().isEmpty(); }, kWaitMs));
    }

    // --- Group ------------------------------------------------------------------------

    // Ann's new group with Bob, made on Share Central's new-group screen;
    // its server id.
    QString annMakesGroupWithBob()
    {
        OptionDataClass data;
        data.Mode = QStringLiteral("SHOW_CONTACTS");
        stage->screens()->pushScreen(
            UiRegistry::screen(QStringLiteral("SharedNoteView")), QVariant::fromValue(data));
        EXPECT_TRUE(waitForScreen(QStringLiteral("SharedNoteView")));
        auto *central = qobject_cast<SharedNoteView *>(active());
        EXPECT_TRUE(central);
        if (!central)
            return {};
        Touch::dismissCoach(central, kWaitMs);
        EXPECT_TRUE(tap(central->btnBroadcast(), {}, kWaitMs));
        EXPECT_TRUE(waitForScreen(QString(BroadcastListView::NAME)));
        auto *newGroup = qobject_cast<BroadcastListView *>(active());
        EXPECT_TRUE(newGroup);
        if (!newGroup)
            return {};
        EXPECT_TRUE(tap(newGroup->txtGroupTitle()->viewport(), {}, kWaitMs));
        EXPECT_TRUE(typeInto(newGroup->txtGroupTitle(), kGroupTitle));
        EXPECT_TRUE(tap(newGroup->btnBarNext()->buttons().value(0), {}, kWaitMs));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return newGroup->currentState() == BroadcastListView::GRP_CONTACTS; }, kWaitMs));
        ContactsRenderer *bobsRow = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (ListItemRenderer *r : newGroup->dg()->visibleRenderers())
                    if (auto *c = qobject_cast<ContactsRenderer *>(r);
                        c && c->nameLabel()->text() == bob.name)
                        bobsRow = c;
                return bobsRow != nullptr;
            },
            kWaitMs))
            << "Bob is not offered";
        if (!bobsRow)
            return {};
        EXPECT_TRUE(tap(bobsRow, QPoint(3, 3), kWaitMs));
        EXPECT_TRUE(bobsRow->checkBox()->isChecked());
        QPointer<BroadcastListView> creating = newGroup;
        EXPECT_TRUE(tap(newGroup->btnBarAction()->buttons().value(1), {}, kWaitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !creating; }, kWaitMs))
            << "toasts: " << toasts().toStdString();
        const QList<QVariantMap> groups = serverRows(
            "SELECT g.GroupID FROM ChatGroups g JOIN Users u ON u.UserID = g.CreatedBy WHERE "
            "u.Email = ?",
            { ann.email });
        EXPECT_EQ(groups.size(), 1);
        return groups.value(0).value("GroupID").toString();
    }
};

Line text(const ServerAccount &from, const QString &said, bool group)
{
    return { from.email, group ? "TEXT" : "MESSAGE", said, {} };
}

Line file(const ServerAccount &from, const QString &kind, const QString &title, const QString &name)
{
    return { from.email, kind, title, name };
}

QStringList lines(const QList<Line> &list)
{
    QStringList out;
    for (const Line &l : list)
        out << l.toString();
    return out;
}

} // namespace

// --- One to one and group: texts, a picture and a voice clip both ways ------------------

// Each run in a one-to-one conversation and in a group of the two.
class ChatConversationTest : public ChatEndToEndTest, public ::testing::WithParamInterface<bool>
{
protected:
    bool group() const { return GetParam(); }
    OptionDataClass annSees;
    OptionDataClass bobSees;

    // Ann and Bob buddies, in a group when the run is one; Ann's app runs
    // and Bob's phone is out of coverage.
    void conversation()
    {
        ASSERT_NO_FATAL_FAILURE(annAndBobBuddies());
        annSees = withBuddy(bob);
        bobSees = withBuddy(ann);
        if (group()) {
            const QString groupId = annMakesGroupWithBob();
            ASSERT_FALSE(groupId.isEmpty());
            // Bob's phone, still in coverage, stores the group it was added to.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return !phoneB->install()
                                .rows("GroupUser",
                                    "ServerGroupID = ? AND EmailID = ? AND IsActive = 1",
                                    { groupId.toLongLong(), bob.email })
                                .isEmpty();
                },
                kWaitMs));
            annSees = bobSees = inGroup(groupId);
            stage->screens()->popToFirstScreen();
        }
        phoneB->install().channel().disconnectFromServer();
    }
};

INSTANTIATE_TEST_SUITE_P(Conversations, ChatConversationTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &info) {
        return info.param ? std::string("Group") : std::string("OneToOne");
    });

// Ann and Bob talk by turns: Ann a text, Bob a text; Ann a picture, which Bob
// fetches from its bubble; Bob a voice clip.

TEST_P(ChatConversationTest, TextsAPictureAndAVoiceClipShowOnceAndInOrderOnBothPhones)
{
    const bool group = this->group();
    ASSERT_NO_FATAL_FAILURE(conversation());
    const QString picturePath = QDir(picks.path()).filePath("shed.jpg");
    const QByteArray picture = photoJpeg(640, 480);
    ASSERT_NO_FATAL_FAILURE(placeFile(picturePath, picture));
    const QString clipPath = QDir(picks.path()).filePath("Memo.wav");
    ASSERT_NO_FATAL_FAILURE(writeVoiceClip(clipPath));

    // --- Ann: a text ---
    QList<Line> said;
    UserChatView *view = openChat(annSees);
    ASSERT_TRUE(view);
    ASSERT_TRUE(showsOnceInOrder(view, {}));
    ASSERT_NO_FATAL_FAILURE(sendText(view, "Hi Bob, are you at the allotment?"));
    said << text(ann, "Hi Bob, are you at the allotment?", group);
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));

    // --- Bob: the text comes while he looks; he answers ---
    ASSERT_NO_FATAL_FAILURE(turnTo(*phoneB));
    view = openChat(bobSees);
    ASSERT_TRUE(view);
    ASSERT_TRUE(showsOnceInOrder(view, {}));
    held->release();
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));
    ASSERT_NO_FATAL_FAILURE(sendText(view, "Yes, by the shed"));
    said << text(bob, "Yes, by the shed", group);
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));

    // --- Ann: Bob's answer comes while she looks; she sends a picture ---
    ASSERT_NO_FATAL_FAILURE(turnTo(*phoneA));
    view = openChat(annSees);
    ASSERT_TRUE(view);
    ASSERT_TRUE(showsOnceInOrder(view, lines(said).mid(0, 1)));
    held->release();
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));
    const QString pictureName = sendAttachment(view, "Attach Picture", picturePath, "Our shed");
    ASSERT_FALSE(pictureName.isEmpty());
    EXPECT_TRUE(pictureName.endsWith(".jpg")) << pictureName.toStdString();
    said << file(ann, "PICTURE", "Our shed", pictureName);
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));

    // --- Bob: the picture comes dimmed; a tap fetches it; a voice clip back ---
    ASSERT_NO_FATAL_FAILURE(turnTo(*phoneB));
    view = openChat(bobSees);
    ASSERT_TRUE(view);
    held->release();
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));
    ASSERT_NO_FATAL_FAILURE(downloadPicture(view, pictureName, picture));
    const QString clipName = sendAttachment(view, "Attach Audio", clipPath);
    ASSERT_FALSE(clipName.isEmpty());
    EXPECT_TRUE(clipName.endsWith(".wav")) << clipName.toStdString();
    said << file(bob, "VOICE", "Memo", clipName);
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));
    // Opened again, the chat reads the same from its newest page.
    view = reopenChat(bobSees);
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));

    // --- Ann: the voice clip comes while she looks; opened again, the same ---
    ASSERT_NO_FATAL_FAILURE(turnTo(*phoneA));
    view = openChat(annSees);
    ASSERT_TRUE(view);
    ASSERT_TRUE(showsOnceInOrder(view, lines(said).mid(0, 3)));
    held->release();
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));
    view = reopenChat(annSees);
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));
}

// --- Older pages after refreshes ----------------------------------------------------------

// Ann sends 55 short texts; they reach Bob while he looks. Bob answers twice.
// Each phone opens the chat on its newest 25 rows; Ann's gets Bob's two
// answers by refresh before she pulls the older pages: every page holds
// exactly the next older rows (25, then the rest), so each message shows
// once and in order.
TEST_P(ChatConversationTest, OlderPagesAfterRefreshesHoldExactlyTheNextOlderRows)
{
    // More than two pages below Ann's first: an older page that started 25
    // rows down from the newest would overlap the rows the refresh added.
    constexpr int kSeeds = 55;
    const bool group = this->group();
    ASSERT_NO_FATAL_FAILURE(conversation());
    QList<Line> said;
    UserChatView *view = openChat(annSees);
    ASSERT_TRUE(view);
    for (int i = 1; i <= kSeeds; ++i) {
        const QString t = QStringLiteral("Seed row %1").arg(i, 2, 10, QLatin1Char('0'));
        // The last three go out before any of their replies is back.
        ASSERT_NO_FATAL_FAILURE(sendText(view, t, i <= kSeeds - 3));
        said << text(ann, t, group);
    }
    EXPECT_GE(view->traffic()->awaitedSends().size(), 2) << "the sends did not overlap";
    ASSERT_NO_FATAL_FAILURE(repliesCame(view));
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));
    if (!group) {
        // Each row carries the share id the server gave its own text.
        QMap<QString, qint64> serverIds;
        for (const QVariantMap &m : serverRows(
                 "SELECT Body, MessageID FROM Messages WHERE GroupID IS NULL AND Kind = 'TEXT'"))
            serverIds.insert(m.value("Body").toString(), m.value("MessageID").toLongLong());
        ASSERT_EQ(serverIds.size(), kSeeds);
        for (const QVariantMap &row : phoneA->install().rows(
                 "ShareHistory", "ShareType = ? AND NotificationType = ?", { "SHARED", "MESSAGE" }))
            EXPECT_EQ(row.value("ShareID").toLongLong(),
                serverIds.value(row.value("NoteTitle").toString(), -1))
                << row.value("NoteTitle").toString().toStdString();
    }

    // --- Bob: the texts come while he looks; two answers ---
    ASSERT_NO_FATAL_FAILURE(turnTo(*phoneB));
    view = openChat(bobSees);
    ASSERT_TRUE(view);
    held->release();
    // They come while he looks: the newest at the end of the list,
    // those that came before its first refresh read the newest page a pull
    // away.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shown(view).value(shown(view).size() - 1) == lines(said).last(); }, kWaitMs))
        << shown(view).join(u'|').toStdString();
    (void)pullToTheTop(view);
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));
    for (const QString &t : { QStringLiteral("Got them all"), QStringLiteral("Fifty-five!") }) {
        ASSERT_NO_FATAL_FAILURE(sendText(view, t));
        said << text(bob, t, group);
    }
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));
    view = reopenChat(bobSees);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->dsplyChatArr().size(), 25);
    ASSERT_TRUE(showsOnceInOrder(view, lines(said).mid(said.size() - 25)));
    EXPECT_EQ(pullToTheTop(view), 2);
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));

    // --- Ann: her newest page, Bob's answers by refresh, then the older pages ---
    ASSERT_NO_FATAL_FAILURE(turnTo(*phoneA));
    view = openChat(annSees);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->dsplyChatArr().size(), 25);
    const QStringList annSent = lines(said.mid(0, kSeeds));
    ASSERT_TRUE(showsOnceInOrder(view, annSent.mid(kSeeds - 25)));
    held->release();
    ASSERT_TRUE(showsOnceInOrder(view, annSent.mid(kSeeds - 25) + lines(said.mid(kSeeds))));
    EXPECT_EQ(pullToTheTop(view), 2);
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));
    // A pull at the top asks again and finds nothing more.
    EXPECT_EQ(pullToTheTop(view), 0);
    ASSERT_TRUE(showsOnceInOrder(view, lines(said)));
}
