/*
 * Tests how the chat screen's menu, attach, selection and unfriend actions behave when driven by
 * option words, header buttons and events. RecorderHost plays the screen: it keeps rows and state
 * in public members and writes the calls worth checking to a log, so a test can compare both the
 * calls and their order. The fixture opens a conversation on a new host, and the tests then act in
 * two steps: a click starts something, and a bridge notification or a model event delivers the
 * answer or confirmation. Results are read back from the log, the bridge's recorded calls, the
 * database tables and the files on disk. AppModel, the event bus and QSettings are shared by the
 * whole process, so SetUp puts the fields these tests use back to known values.
 */
#include "com/views/UserChatActions.h"

#include "com/components/controls/OptionDropdownMenu.h"
#include "com/components/controls/dropdown/ChatScreenDropdownMenu.h"
#include "com/events/AppModelEvent.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/views/UserChatHost.h"
#include "native/AlertRowWriter.h"
#include "storage/StorageLocations.h"
#include "support/SocialDbFixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <memory>

namespace {

// The signed-in user's address; SetUp stores it in the model, and history rows use it as sender or
// receiver.
const QString kMe = QStringLiteral("ann@example.org");
const QString kBob = QStringLiteral("bob@example.org");
// Serves both as the group conversation's Type and as the suffix of its message table, here
// GRP_4242.
const QString kGroup = QStringLiteral("4242");

// The chat screen as the actions see it: its rows, state and the calls the
// actions make on it, logged in order.
class RecorderHost : public ChatScreenHost
{
public:
    // Builds a real widget tree because the menus are placed against it. The button row starts at
    // x 280 and both buttons are 100 wide, so the attach button ends at 380 and the menu button at
    // 480. The menu test checks those two edges and the header's bottom at 60, so changing a size
    // here means changing the numbers there.
    RecorderHost()
    {
        screen.resize(480, 800);
        header.setParent(&screen);
        header.setGeometry(0, 0, 480, 60);
        buttonRow.setParent(&header);
        buttonRow.setGeometry(280, 0, 200, 60);
        attachBtn.setParent(&buttonRow);
        attachBtn.setGeometry(0, 0, 100, 60);
        menuBtn.setParent(&buttonRow);
        menuBtn.setGeometry(100, 0, 100, 60);
        // In Qt a child widget does not become visible while its window is hidden, so the window
        // has to be shown before a menu can open inside it.
        screen.show();
    }

    QList<QVariantMap> &chatRows() override { return rows; }
    // The mode alone decides this; one-to-one chats are opened with an empty Mode.
    bool isGroupChat() const override { return data.Mode == u"GROUP"; }
    void setChatSelectionOn() override { selectionOn = true; }
    // Returns what the test stored, not text taken from the selected rows, so copyText and the
    // isSelected flags can be set to disagree on purpose.
    QString selectedChatText() const override { return copyText; }
    void setSelectedChatText(const QString &text) override { copyText = text; }
    // Like the other overrides with an empty body, this leaves no trace in the log, so an exact
    // log comparison says nothing about whether it was called.
    void setCopyButtonShown(bool) override { }
    QWidget *popupOwner() override { return &screen; }

    OptionDataClass chatData() const override { return data; }
    void setChatData(const OptionDataClass &d) override { data = d; }
    bool userIsActiveStatus() const override { return active; }
    void setUserActiveStatus(bool a) override { active = a; }
    // Changes the state without logging, so a test has to look at active to notice it.
    void setPartnerUnfriended() override { active = false; }
    void setHeaderTexts(const QString &, const QString &) override { }
    void setTitle(const QString &) override { }
    void applyPictureRule() override { }
    void clearHeaderPicture() override { }
    void showHeaderPictureFile(const QString &) override { }
    void refreshStep() override { log << "refreshStep"; }
    void reloadFromNewest() override { log << "reloadFromNewest"; }
    void markRead() override { }
    void askStatus() override { }
    // The log line keeps the indexes in the order the caller passed them, for example "removeRows
    // 0,2", while the removal itself uses a sorted copy.
    void removeRows(const QList<int> &indexes) override
    {
        QStringList shown;
        for (int i : indexes)
            shown << QString::number(i);
        log << "removeRows " + shown.join(',');
        QList<int> sorted = indexes;
        // Highest index first, so that a removal does not shift the ones still to come. With rows
        // a, b, c and indexes 0 and 2, taking 0 first would leave two rows and make index 2
        // invalid.
        std::sort(sorted.begin(), sorted.end(), std::greater<int>());
        for (int i : sorted)
            rows.removeAt(i);
    }
    void clearRows() override
    {
        log << "clearRows";
        rows.clear();
    }
    // The index must be a valid position in rows, because the list is accessed without a check.
    void deselectRow(int index) override
    {
        log << "deselectRow " + QString::number(index);
        rows[index]["isSelected"] = false;
    }
    bool isSelectionModeOn() const override { return selectionOn; }
    void setSelectionStateOff() override
    {
        log << "selectionOff";
        selectionOn = false;
    }
    QString messageText() const override { return {}; }
    void setMessageText(const QString &) override { }
    void clearMessageInput() override { }
    void clearFocus() override { log << "clearFocus"; }
    void closeMenus() override { }
    QWidget *menuButton() override { return &menuBtn; }
    QWidget *attachButton() override { return &attachBtn; }
    QWidget *headerButtonRow() override { return &buttonRow; }
    QWidget *overlayParent() override { return &screen; }
    int headerBottom() const override { return 60; }
    void showWallpaper(const QString &path) override { log << "wallpaper " + path; }
    void showBusyStrip(const QString &text) override { log << "busy " + text; }
    void hideBusyStrip() override { log << "busyHidden"; }
    void popScreen() override { log << "popScreen"; }
    void popAfterLayout() override { log << "popAfterLayout"; }
    // The data argument is dropped; only the screen name reaches the log.
    void popToFirstAndPush(const QString &name, const QVariant &) override
    {
        log << "popToFirstAndPush " + name;
    }
    void replaceWith(const QString &name, const QVariant &) override
    {
        log << "replaceWith " + name;
    }
    void pushScreen(const QString &name, const QVariant &d) override
    {
        log << "push " + name;
        // Holds the data of the latest push; an earlier value is overwritten.
        pushedData = d.toMap();
    }
    // No pop-up is created and null is returned, so nothing here can press its buttons. Tests
    // confirm by dispatching DELETE_SELECTED_CHATS on the model instead, and check the pop-up's
    // contents through popupData, which holds the latest call's data.
    Popup *openPopup(const QString &name, const QVariant &d) override
    {
        log << "popup " + name;
        popupData = d.toMap();
        return nullptr;
    }

    // The order of these widgets matters. Members are destroyed last to first, so the buttons go
    // before the button row, the row before the header and the header before the screen. In the
    // reverse order a parent would try to delete a child that is a member and not on the heap.
    QWidget screen;
    QWidget header;
    QWidget buttonRow;
    QPushButton attachBtn { QStringLiteral("Attach") };
    QPushButton menuBtn { QStringLiteral("Menu") };
    QList<QVariantMap> rows;
    OptionDataClass data;
    bool active = true;
    bool selectionOn = false;
    QString copyText;
    QStringList log;
    QVariantMap popupData;
    QVariantMap pushedData;
};

// Builds a one-to-one row whose other fields derive from the id: "a" gives NoteID "note-a" and
// title "title a". The defaults describe a note that is viewed and not deleted, which the forward
// checks accept, so a test changes just the field it is about.
QVariantMap chatRow(const QString &id, const QString &kind, bool selected = false)
{
    return { { "ShareHistoryID", id }, { "NotificationType", kind }, { "NoteID", "note-" + id },
        { "NoteTitle", "title " + id }, { "isSelected", selected }, { "isNoteViewed", 1 },
        { "isNoteDeleted", 0 } };
}

// Holds one open conversation at a time as a pair of host and actions. open() may be called
// repeatedly within a test and replaces both, so references to the old host or its log must not be
// kept across it.
class UserChatActionsTest : public SocialDbFixture
{
protected:
    AppModel &model = AppModel::getInstance();
    // Declared before actions because actions is built on a reference to it; destruction in
    // reverse order then ends the user of the reference first.
    std::unique_ptr<RecorderHost> host;
    std::unique_ptr<UserChatActions> actions;

    void SetUp() override
    {
        // The base fixture is set up first, since the lines after it rely on its storage and
        // database.
        SocialDbFixture::SetUp();
        model.clearPopups();
        model.gcmRegisteredEmailID = kMe;
        model.gcmRegisteredUsername = QStringLiteral("Ann");
        model.gcmRegisteredUserID = QStringLiteral("11");
        model.gcmRegistrationID = QStringLiteral("reg-9");
        // The connection is up through Wi-Fi alone, so a test goes offline by setting this one
        // flag to false.
        model.bWIFIConnected = true;
        model.bNetConnected = false;
        model.userWallpaperFileName.clear();
        // Renewed after the registration fields above are filled in; the unfriend test does the
        // same after changing the user name.
        model.renewGcmLib();
        // QSettings outlives a test, so a support address left by an earlier one would otherwise
        // replace the default.
        QSettings().remove(QString(UserChatActions::SUPPORT_ADDRESS_SETTING));
        // QFile does not create missing folders, so putMedia and putThumbnail would fail to open
        // their files without these two.
        ASSERT_TRUE(QDir().mkpath(StorageLocations::externalMediaFolder()));
        ASSERT_TRUE(QDir().mkpath(MediaFolder::thumbnailFolder()));
        openOneToOne();
    }

    void TearDown() override
    {
        // Actions go before the host they refer to, and both before the base fixture takes down
        // what they work on.
        actions.reset();
        host.reset();
        model.userWallpaperFileName.clear();
        SocialDbFixture::TearDown();
    }

    // Opens a conversation from scratch. Mode is "GROUP" or empty, Type is the partner's address
    // or the group id, and Action is the display name.
    void open(const QString &mode, const QString &type, const QString &action)
    {
        // The old actions must be gone before the next line destroys the host they refer to.
        actions.reset();
        host = std::make_unique<RecorderHost>();
        // The conversation data is complete before the actions are constructed and attached, so
        // they never see a half-filled host.
        host->data.Mode = mode;
        host->data.Type = type;
        host->data.Action = action;
        actions = std::make_unique<UserChatActions>(*host);
        actions->attach();
        // The screen's bus handler hands the cleared conversation on.
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &host->screen, [this](const TovraAbstractEvent &e) {
                // An event carrying another payload type yields null here and is ignored. The
                // handler reads the actions member when the event arrives and holds no pointer of
                // its own to a particular object.
                const auto *d = e.dataAs<OptionDataClass>();
                if (d && d->Action == u"REFRESH_DATA" && d->Mode == u"CONVERSATION_CLEARED")
                    actions->conversationCleared();
            });
    }
    // An empty mode makes isGroupChat() false.
    void openOneToOne() { open({}, kBob, QStringLiteral("Bob")); }
    void openGroup() { open(QStringLiteral("GROUP"), kGroup, QStringLiteral("Trip")); }

    // Writes a file into the media folder and returns its full path. A failed open is reported but
    // does not stop the test, because EXPECT is used and not ASSERT.
    static QString putMedia(const QString &name, const QByteArray &content = "data")
    {
        const QString path = QDir(StorageLocations::externalMediaFolder()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    static QString putThumbnail(const QString &name)
    {
        const QString path = QDir(MediaFolder::thumbnailFolder()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("th");
        return path;
    }

    // Lists the texts of the attachment requests in call order and leaves out other functions
    // called on the Camera channel.
    QStringList cameraRequests() const
    {
        QStringList out;
        for (const auto &c : bridge.callsTo("Camera"))
            if (c.function == u"captureFromAttachment")
                out << c.text();
        return out;
    }
    // Collects the first argument of each recorded vibration. A call without arguments would show
    // up as 0, so it still makes a comparison with 50 fail.
    QList<int> vibrations() const
    {
        QList<int> out;
        for (const auto &c : bridge.callsTo("Vibrate"))
            out << c.args.value(0).toInt();
        return out;
    }
    QStringList registerTexts() const
    {
        QStringList out;
        for (const auto &c : bridge.callsTo("GCM"))
            if (c.function == u"Register")
                out << c.text();
        return out;
    }

    // The pick of that word answered with that text.
    void pick(const QString &option, const QString &answer)
    {
        // The click has to come first: it installs the handler that waits for the answer, and that
        // handler serves a single notification.
        actions->optionClicked(option);
        bridge.notify("Camera", "ITEM_CAPTURED", answer);
    }

    // Creates the stored setting beforehand, so a test can tell a changed value from an untouched
    // one.
    void addConfigWallpaperRow(const QString &value)
    {
        exec("INSERT INTO Config (UserID, Key, Value) VALUES (1, 'UserWallpaperFileName', ?)",
            { value });
    }
    // Drains first and reads afterwards, so the value is not fetched ahead of the drain. A missing
    // row and an empty value both come back as an empty string.
    QString storedWallpaper()
    {
        EXPECT_TRUE(drain());
        return scalar("SELECT Value FROM Config WHERE Key = 'UserWallpaperFileName'").toString();
    }

    // FriendsEmailID is Bob's address whatever the sender and receiver are. The title repeats the
    // id, and rows count as unsynced unless told otherwise, which makes them open to deletion.
    void addHistory(const QString &id, const QString &by, const QString &to, const QString &kind,
        int isSynced = 0)
    {
        addShareHistory({ { "ShareHistoryID", id }, { "ByEmailID", by }, { "ToEmailID", to },
            { "FriendsEmailID", kBob }, { "NotificationType", kind }, { "NoteTitle", id },
            { "isSynced", isSynced }, { "isDeleted", 0 } });
    }
    // Sorting by rowid gives the rows in the order they were inserted, so expected lists are
    // written in that order too.
    QStringList storedHistory()
    {
        QStringList ids;
        for (const auto &r : alertQuery("SELECT ShareHistoryID FROM ShareHistory ORDER BY rowid"))
            ids << r.value("ShareHistoryID").toString();
        return ids;
    }
};

TEST_F(UserChatActionsTest, AttachAndWallpaperWordsSendTheirCameraRequest)
{
    const QList<std::pair<QString, QString>> cases {
        { "Attach Picture", "ATTACH_PICTURE_CHAT^ATTACH_PICTURE_CHAT^FN^0" },
        { "Attach Video", "ATTACH_VIDEO_CHAT^ATTACH_VIDEO_CHAT^FN^0" },
        { "Attach Audio", "ATTACH_AUDIO_CHAT^ATTACH_AUDIO_CHAT^FN^0" },
        { "Attach File", "ATTACH_FILE_CHAT^ATTACH_FILE_CHAT^FN^0" },
        { "Wallpaper", "ATTACH_CHAT_WALLPAPER^ATTACH_CHAT_WALLPAPER^FN^0" },
    };
    for (const auto &[word, request] : cases) {
        SCOPED_TRACE(word.toStdString());
        // Clears the calls of the previous word; otherwise the comparison with a one-element list
        // would fail from the second word on.
        bridge.clearCalls();
        actions->optionClicked(word);
        EXPECT_EQ(cameraRequests(), QStringList { request });
    }
    bridge.clearCalls();
    // Beginning with "Attach" is not enough: a word outside the list sends no request.
    actions->optionClicked(QStringLiteral("Attach Something"));
    EXPECT_TRUE(cameraRequests().isEmpty());
}

// The kind follows the extension and not the menu word that was used: a .WMA picked through
// "Attach File" arrives as VOICE, and a .png picked through "Attach Video" as PICTURE.
TEST_F(UserChatActionsTest, ThePickedFileGoesToTheAttachmentPopupByItsExtension)
{
    putMedia("AUD_1.WMA");
    putMedia("IMG_2.png");
    putMedia("FILE_3.pdf");
    putMedia("VID_4.mp4");
    putMedia("FILE_5");
    struct Case
    {
        const char *label;
        bool group;
        QString option;
        QString answer;
        QString fileName;
        QString fileType;
        qint64 fileSize;
        QString fileTitle;
    };
    // An answer is split at "@". In "ATTACH_FILE_CHAT@Memo@.WMA@/AUD_1.WMA@@2048@2048" the parts
    // are the request's tag, title, extension, stored name with a leading slash, an empty part and
    // the size twice. Pictures and videos pass an empty title, voice clips the bare title, and
    // files the title plus extension, as in "Budget 2025.pdf". A size such as "many" becomes 0.
    const QList<Case> cases {
        { "capitals .WMA by Attach File is a voice clip", false, "Attach File",
            "ATTACH_FILE_CHAT@Memo@.WMA@/AUD_1.WMA@@2048@2048", "AUD_1.WMA", "VOICE", 2048,
            "Memo" },
        { ".png by Attach Video is a picture, without title", false, "Attach Video",
            "ATTACH_VIDEO_CHAT@beach@.png@/IMG_2.png@@900@900", "IMG_2.png", "PICTURE", 900, "" },
        { "a file's title keeps its extension", false, "Attach File",
            "ATTACH_FILE_CHAT@Budget 2025@.pdf@/FILE_3.pdf@@77@77", "FILE_3.pdf", "FILE", 77,
            "Budget 2025.pdf" },
        { "a video in a group names the group", true, "Attach Video",
            "ATTACH_VIDEO_CHAT@trip@.MOV@/VID_4.mp4@@5@5", "VID_4.mp4", "VIDEO", 5, "" },
        { "a size that is no number counts as 0", false, "Attach File",
            "ATTACH_FILE_CHAT@README@@/FILE_5@@many", "FILE_5", "FILE", 0, "README" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Reopening gives each case an empty log, so the next check can demand exactly one entry.
        c.group ? openGroup() : openOneToOne();
        pick(c.option, c.answer);
        ASSERT_EQ(host->log, QStringList { "popup AttachChatItemPopup" });
        // For a group, friendName and friendEmailID carry the group's name and id, and groupID
        // repeats the id; for a single partner groupID is empty.
        const QVariantMap expected { { "fileName", c.fileName }, { "fileType", c.fileType },
            { "fileSize", c.fileSize }, { "fileTitle", c.fileTitle },
            { "friendName", c.group ? "Trip" : "Bob" },
            { "friendEmailID", c.group ? kGroup : kBob },
            { "groupID", c.group ? kGroup : QString() } };
        EXPECT_EQ(host->popupData, expected);
        // One answer per request: the handler has gone.
        bridge.notify("Camera", "ITEM_CAPTURED", c.answer);
        EXPECT_EQ(host->log.size(), 1);
    }
    EXPECT_TRUE(bridge.toasts().isEmpty());
}

// Bad answers end in a toast or in silence but never reach the host. A cancelled pick is silent,
// an oversized file has its own message, and the remaining ones share "File not attached ...".
TEST_F(UserChatActionsTest, AnswersThatBringNoUsableFileOpenNothing)
{
    putMedia("FILE_1.pdf");
    // A folder exists under this name, so a check for mere existence would accept "/sub"; the
    // answer has to name a file.
    ASSERT_TRUE(QDir().mkpath(StorageLocations::externalMediaFolder() + "/sub"));
    const QString notAttached = "File not attached ...";
    const QList<std::pair<QString, QString>> cases {
        { "NOT_CAPTURED", notAttached },
        { "CANCELLED", "" },
        { "ATTACH_FILE_CHAT@big@SizeExceeded@@@0@30000000",
            "\nNot captured... Size limit exceeded... Max size allowed is 25 MB...\n" },
        // The stored name must be one name of a file in the media folder.
        { "ATTACH_FILE_CHAT@x@.pdf@/missing.pdf@@1@1", notAttached },
        { "ATTACH_FILE_CHAT@x@.pdf@/../FILE_1.pdf@@1@1", notAttached },
        { "ATTACH_FILE_CHAT@x@.pdf@/sub/FILE_1.pdf@@1@1", notAttached },
        { "ATTACH_FILE_CHAT@x@.pdf@/sub@@1@1", notAttached },
        { "ATTACH_FILE_CHAT@x", notAttached },
    };
    for (const auto &[answer, toastText] : cases) {
        SCOPED_TRACE(answer.toStdString());
        bridge.clearCalls();
        pick("Attach File", answer);
        EXPECT_EQ(bridge.toasts(), toastText.isEmpty() ? QStringList() : QStringList { toastText });
        EXPECT_TRUE(host->log.isEmpty());
    }
}

// The wallpaper's name lives in two places, the model and the Config table, and both must follow a
// change. They hold the bare file name, whereas the host receives the full path.
TEST_F(UserChatActionsTest, APickedWallpaperReplacesTheOldOneUnlessItIsTheSameFile)
{
    addConfigWallpaperRow("WALL_old.jpg");
    model.userWallpaperFileName = "WALL_old.jpg";
    const QString old = putMedia("WALL_old.jpg");
    const QString fresh = putMedia("WALL_new.png");

    // A picked file of any kind is the wallpaper, whatever its extension says.
    pick("Wallpaper", "ATTACH_CHAT_WALLPAPER@sky@.png@/WALL_new.png@@10@10");
    EXPECT_EQ(host->log, QStringList { "wallpaper " + fresh });
    // The replaced picture is removed from disk, so old wallpapers do not pile up in the media
    // folder.
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_EQ(model.userWallpaperFileName, "WALL_new.png");
    EXPECT_EQ(storedWallpaper(), "WALL_new.png");

    // Picked again under the stored name: that file is the new wallpaper.
    host->log.clear();
    pick("Wallpaper", "ATTACH_CHAT_WALLPAPER@sky@.png@/WALL_new.png@@10@10");
    EXPECT_EQ(host->log, QStringList { "wallpaper " + fresh });
    // The old and new names are equal here, so the removal of the old file has to be skipped;
    // otherwise the wallpaper just picked would be deleted.
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_EQ(storedWallpaper(), "WALL_new.png");
    EXPECT_TRUE(bridge.toasts().isEmpty());
}

// Whether a wallpaper is set is decided by the model's field. In the first half that field is
// empty while Config still names a file, and nothing is touched.
TEST_F(UserChatActionsTest, RemovingTheWallpaperDeletesItsFileOnlyWhileOneIsSet)
{
    addConfigWallpaperRow("WALL_old.jpg");
    // None set: nothing at all.
    actions->optionClicked("Remove_Wallpaper");
    EXPECT_TRUE(host->log.isEmpty());
    EXPECT_TRUE(bridge.toasts().isEmpty());
    EXPECT_EQ(storedWallpaper(), "WALL_old.jpg");

    model.userWallpaperFileName = "WALL_old.jpg";
    const QString old = putMedia("WALL_old.jpg");
    actions->optionClicked("Remove_Wallpaper");
    EXPECT_FALSE(QFile::exists(old));
    // The empty path after the word tells the host to show no picture.
    EXPECT_EQ(host->log, QStringList { "wallpaper " });
    EXPECT_TRUE(model.userWallpaperFileName.isEmpty());
    EXPECT_EQ(storedWallpaper(), "");
    EXPECT_EQ(bridge.toasts(), QStringList { "\nWallpaper Removed..\n" });
}

TEST_F(UserChatActionsTest, SelectionButtonsRefuseWithoutASelectionAndForwardOffline)
{
    struct Case
    {
        const char *button;
        bool selected;
        bool online;
        QString toast;
    };
    // The same text answers a missing selection for copy, delete and forward.
    const QString none = "Please select atleast 1 item...";
    const QList<Case> cases {
        { "Copy_Text", false, true, none },
        { "Delete_Chat", false, true, none },
        { "Forward_Chat", false, true, none },
        // Offline is told before the missing selection.
        { "Forward_Chat", false, false,
            "No internet connection... \n\nPlease connect and try again ..." },
        { "Forward_Chat", true, false,
            "No internet connection... \n\nPlease connect and try again ..." },
    };
    // A marker value: if a refused copy wrote to the clipboard after all, the check at the end
    // would no longer find "kept".
    QGuiApplication::clipboard()->setText("kept");
    for (const Case &c : cases) {
        SCOPED_TRACE(
            std::string(c.button) + (c.selected ? " selected" : "") + (c.online ? "" : " offline"));
        openOneToOne();
        bridge.clearCalls();
        model.bWIFIConnected = c.online;
        host->rows = { chatRow("a", "MESSAGE", c.selected) };
        // There is text to copy even though no row is selected in the first case, so the refusal
        // must come from the rows' flags and not from an empty text.
        host->copyText = "title a";
        actions->headerButtonClicked(c.button);
        EXPECT_EQ(bridge.toasts(), QStringList { c.toast });
        // Focus is cleared even when the button's action is refused, which is why this entry also
        // leads the logs of the successful cases.
        EXPECT_EQ(host->log, QStringList { "clearFocus" });
        // A refused button is not remembered as the chosen option, so a later confirmation event
        // has nothing to act on.
        EXPECT_TRUE(actions->headerOptionSelected().isEmpty());
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

TEST_F(UserChatActionsTest, HeaderButtonsDoNothingWhileAPopupIsOpen)
{
    QWidget popup;
    popup.setObjectName("AlertPopup");
    model.pushPopup(&popup);
    // The row is selected so that copy, delete and forward would have something to act on; the
    // open pop-up is then what holds them back.
    host->rows = { chatRow("a", "MESSAGE", true) };
    for (const char *button : { "Menu", "Attach", "Copy_Text", "Delete_Chat", "Forward_Chat" })
        actions->headerButtonClicked(button);
    EXPECT_TRUE(host->log.isEmpty());
    EXPECT_TRUE(bridge.toasts().isEmpty());
    EXPECT_FALSE(actions->menu()->isOpen());
    EXPECT_FALSE(actions->attachMenu()->isOpen());
    // The pop-up is a local widget, so it has to leave the model's list before it goes out of
    // scope.
    model.clearPopups();
}

TEST_F(UserChatActionsTest, TheMenuShowsTheEntriesOfTheConversationRightAlignedUnderItsButton)
{
    // Set before the menu is opened, because the entry for removing the wallpaper belongs to a
    // chat that has one.
    model.userWallpaperFileName = "WALL_1.jpg";
    openGroup();
    actions->headerButtonClicked("Menu");
    ChatScreenDropdownMenu *menu = actions->menu();
    ASSERT_TRUE(menu->isOpen());
    EXPECT_EQ(menu->shownEntries(),
        QStringList({ "hView", "hClear", "hChangeWallpaper", "hRemoveWallpaper" }));
    EXPECT_EQ(menu->entry("hView")->caption()->text(), "View Group Info");
    // QRect::right() is left + width - 1, so adding 1 gives the true edge: 480, the right side of
    // the menu button and of the screen.
    EXPECT_EQ(menu->geometry().right() + 1, 480);
    EXPECT_EQ(menu->y(), 60);

    // A tap on an entry closes the menu and sends its word.
    QStringList words;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &listener, [&](const TovraAbstractEvent &e) {
            if (const auto *d = e.dataAs<OptionDataClass>())
                words << d->Action + "/" + d->Mode + "/" + d->Option;
        });
    menu->entry("hRemoveWallpaper")->click();
    EXPECT_FALSE(menu->isOpen());
    // One tap sends exactly one option event; the three parts are its action, mode and option
    // word.
    EXPECT_EQ(words, QStringList { "OPTION_CLICKED/NOTE_EDIT/Remove_Wallpaper" });

    // The attach menu hangs with its right edge at the attach button's.
    actions->headerButtonClicked("Attach");
    ASSERT_TRUE(actions->attachMenu()->isOpen());
    // The button row starts at 280 and the attach button is 100 wide, which puts its right edge at
    // 380.
    EXPECT_EQ(actions->attachMenu()->geometry().right() + 1, 380);
    EXPECT_EQ(actions->attachMenu()->rows().size(), 4);
}

TEST_F(UserChatActionsTest, CopyPutsTheTextOnTheClipboardAndLeavesSelectionMode)
{
    host->selectionOn = true;
    // The selected row sits at index 1, so the log proves that its real position is passed on and
    // not simply 0.
    host->rows = { chatRow("a", "MESSAGE"), chatRow("b", "MESSAGE", true) };
    host->copyText = "title b";
    actions->headerButtonClicked("Copy_Text");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "title b");
    EXPECT_EQ(host->log, QStringList({ "clearFocus", "deselectRow 1", "selectionOff" }));
    EXPECT_EQ(vibrations(), QList<int> { 50 });
    EXPECT_EQ(bridge.toasts(), QStringList { "\nText Copied...\n" });
}

TEST_F(UserChatActionsTest, TheForwardListTakesTheSelectedRowsByKindAndRefusesNotesItCannotSend)
{
    // Overrides the two flags that decide whether a note can be forwarded. Giving two rows the
    // same noteId but different ids produces a duplicate.
    auto note = [](const QString &id, const QString &noteId, int viewed, int deleted) {
        QVariantMap row = chatRow(id, "NOTE", true);
        row["NoteID"] = noteId;
        row["isNoteViewed"] = viewed;
        row["isNoteDeleted"] = deleted;
        return row;
    };
    QVariantMap picture = chatRow("p", "PICTURE", true);
    // DbName comes out as ServerFileID in the forwarded record, and a picture's record carries
    // file fields in place of a NoteID.
    picture.insert({ { "FileName", "IMG_1.jpg" }, { "FileSize", 1234 }, { "DbName", "77" } });
    // Group rows use other keys: GMID becomes the record's NoteID, Message its Title, and the kind
    // TEXT is sent as MESSAGE.
    QVariantMap groupText { { "GMID", "g1" }, { "NotificationType", "TEXT" },
        { "Message", "hello all" }, { "isSelected", true } };
    // There is no isNoteViewed key, so the note counts as not downloaded and forwarding is
    // refused.
    QVariantMap groupNote { { "GMID", "g2" }, { "NotificationType", "NOTE" }, { "NoteID", "n9" },
        { "isSelected", true } };

    struct Case
    {
        const char *label;
        bool group;
        QList<QVariantMap> rows;
        QString toast; // empty: the share pop-up opens
        QVariantList records;
    };
    // In the first case rows 1 and 2 share NoteID n1, so the first one stays in its place with
    // "title 1" and the second is dropped; x is not selected. The result is n1, m and p in that
    // order. A single unsuitable note blocks the whole forward, even beside a valid message, and
    // when both faults occur one combined toast names them.
    const QList<Case> cases {
        { "a note twice goes once, after the other selected rows in list order", false,
            { note("1", "n1", 1, 0), chatRow("m", "MESSAGE", true), chatRow("x", "MESSAGE"),
                note("2", "n1", 1, 0), picture },
            {},
            { QVariantMap { { "NoteID", "n1" }, { "Title", "title 1" }, { "Type", "NOTE" } },
                QVariantMap {
                    { "NoteID", "note-m" }, { "Title", "title m" }, { "Type", "MESSAGE" } },
                QVariantMap { { "FileName", "IMG_1.jpg" }, { "FileSize", 1234 },
                    { "ServerFileID", "77" }, { "Title", "title p" }, { "Type", "PICTURE" } } } },
        { "a deleted note", false, { chatRow("m", "MESSAGE", true), note("1", "n1", 1, 1) },
            "\nDeleted notes cannot be shared...\n", {} },
        { "an undownloaded note", false, { note("1", "n1", 0, 0) },
            "\nUndownloaded notes cannot be shared...\n", {} },
        { "both", false, { note("1", "n1", 0, 0), note("2", "n2", 1, 1) },
            "\nDeleted and undownloaded notes cannot be shared...\n", {} },
        { "a group's text is a message; its notes were never downloaded", true, { groupText }, {},
            { QVariantMap {
                { "NoteID", "g1" }, { "Title", "hello all" }, { "Type", "MESSAGE" } } } },
        { "a group note", true, { groupText, groupNote },
            "\nUndownloaded notes cannot be shared...\n", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        c.group ? openGroup() : openOneToOne();
        bridge.clearCalls();
        host->selectionOn = true;
        host->rows = c.rows;
        actions->headerButtonClicked("Forward_Chat");
        // The button is remembered even if the notes are refused, unlike the refusals for no
        // selection or no connection.
        EXPECT_EQ(actions->headerOptionSelected(), "Forward_Chat");
        if (c.toast.isEmpty()) {
            EXPECT_TRUE(bridge.toasts().isEmpty());
            EXPECT_EQ(host->log, QStringList({ "clearFocus", "popup GCMSharePopup" }));
            EXPECT_EQ(host->popupData.value("selectedChatArr").toList(), c.records);
            EXPECT_EQ(host->popupData.value("isChatSelectionShare"), QVariant(true));
        } else {
            EXPECT_EQ(bridge.toasts(), QStringList { c.toast });
            EXPECT_EQ(host->log, QStringList { "clearFocus" });
            // The selection survives a refused forward, so the user can unselect the offending
            // note and try again.
            EXPECT_TRUE(host->selectionOn);
        }
    }
}

TEST_F(UserChatActionsTest, EveryWayOutOfSelectionModeVibratesAndTurnsItOff)
{
    struct Case
    {
        const char *label;
        std::function<void()> leave;
        QStringList log;
        QStringList toasts;
    };
    // The lambdas capture the fixture and not the current host or actions, because openOneToOne()
    // replaces both before each case runs. The logs differ on purpose: going back and finishing a
    // forward deselect rows 0 and 2, copying deselects just row 0, and deleting removes the rows
    // without deselecting them.
    const QList<Case> cases {
        { "back key or back area", [this] { actions->backInSelectionMode(); },
            { "deselectRow 0", "deselectRow 2", "selectionOff" }, { "Selection Mode Off" } },
        { "Copy", [this] { actions->headerButtonClicked("Copy_Text"); },
            { "clearFocus", "deselectRow 0", "selectionOff" }, { "\nText Copied...\n" } },
        { "confirmed Delete",
            [this] {
                actions->headerButtonClicked("Delete_Chat");
                model.dispatchEvent(QString(AppModelEvent::DELETE_SELECTED_CHATS));
            },
            { "clearFocus", "popup TakeMorePopup", "removeRows 0,2", "selectionOff" },
            { "Selected chat items deleted.." } },
        { "forward done",
            [this] {
                actions->headerButtonClicked("Forward_Chat");
                // The event is the same one that confirms a deletion; what it does depends on the
                // button pressed before. After Forward_Chat it ends the selection and leaves the
                // rows in place.
                model.dispatchEvent(QString(AppModelEvent::DELETE_SELECTED_CHATS));
            },
            { "clearFocus", "popup GCMSharePopup", "deselectRow 0", "deselectRow 2",
                "selectionOff" },
            {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        openOneToOne();
        bridge.clearCalls();
        host->selectionOn = true;
        host->rows = { chatRow("a", "MESSAGE", true), chatRow("b", "MESSAGE"),
            chatRow("c", "MESSAGE", true) };
        c.leave();
        EXPECT_EQ(host->log, c.log);
        EXPECT_FALSE(host->selectionOn);
        // Exactly one vibration per exit; a second one would mean that selection mode was ended
        // twice.
        EXPECT_EQ(vibrations(), QList<int> { 50 });
        EXPECT_EQ(bridge.toasts(), c.toasts);
    }
}

// Deleting works on three levels with different rules. Selected rows all leave the list, just the
// unsynced ones leave the table, and thumbnails are removed while the media files themselves stay.
TEST_F(UserChatActionsTest, ConfirmedDeleteRemovesOnlyUnsyncedRowsAndThumbnails)
{
    addHistory("s1", kMe, kBob, "PICTURE");
    // The synced row of the selection: its thumbnail goes, but its stored record has to remain.
    addHistory("s2", kBob, kMe, "VIDEO", 1);
    addHistory("s3", kMe, kBob, "MESSAGE");
    addHistory("s4", kBob, kMe, "VOICE");
    const QString picThumb = putThumbnail("th_IMG_1.jpg");
    // A video's thumbnail is a .jpg named after the video, so VID_2.mp4 maps to th_VID_2.jpg;
    // swapping the prefix without the extension would miss it.
    const QString vidThumb = putThumbnail("th_VID_2.jpg");
    const QString picture = putMedia("IMG_1.jpg");
    const QString voice = putMedia("AUD_4.m4a");
    auto row = [](const QString &id, const QString &kind, const QString &file, bool selected) {
        QVariantMap r = chatRow(id, kind, selected);
        r["FileName"] = file;
        return r;
    };
    host->rows = { row("s1", "PICTURE", "IMG_1.jpg", true), row("s2", "VIDEO", "VID_2.mp4", true),
        row("s3", "MESSAGE", "", false), row("s4", "VOICE", "AUD_4.m4a", true) };
    host->selectionOn = true;
    actions->headerButtonClicked("Delete_Chat");
    // The question is the pop-up's own.
    EXPECT_EQ(host->popupData, QVariantMap {});
    model.dispatchEvent(QString(AppModelEvent::DELETE_SELECTED_CHATS));

    // Of the four rows, s1, s2 and s4 were selected, which leaves s3.
    EXPECT_EQ(host->rows.size(), 1);
    // The synced row leaves the list but stays stored.
    EXPECT_EQ(storedHistory(), QStringList({ "s2", "s3" }));
    EXPECT_FALSE(QFile::exists(picThumb));
    EXPECT_FALSE(QFile::exists(vidThumb));
    EXPECT_TRUE(QFile::exists(picture));
    EXPECT_TRUE(QFile::exists(voice));

    // A group's rows go by GMID from its own table.
    openGroup();
    // The group's table has to exist before rows can be added or deleted.
    alertExec(AlertRowWriter::createGroupTableStatement(kGroup));
    const QString table = "GRP_" + kGroup;
    addRow(table, { { "GMID", "g1" }, { "Message", "one" }, { "isSynced", 0 } });
    addRow(table, { { "GMID", "g2" }, { "Message", "two" }, { "isSynced", 1 } });
    addRow(table, { { "GMID", "g3" }, { "Message", "three" }, { "isSynced", 0 } });
    auto groupRow = [](const QString &gmid, bool selected) {
        return QVariantMap { { "GMID", gmid }, { "NotificationType", "TEXT" },
            { "isSelected", selected } };
    };
    host->rows = { groupRow("g1", true), groupRow("g2", true), groupRow("g3", false) };
    actions->headerButtonClicked("Delete_Chat");
    model.dispatchEvent(QString(AppModelEvent::DELETE_SELECTED_CHATS));
    QStringList left;
    for (const auto &r : alertQuery("SELECT GMID FROM " + table + " ORDER BY rowid"))
        left << r.value("GMID").toString();
    // g1 was selected and unsynced, so it is gone. g2 stays because it is synced, g3 because it
    // was not selected.
    EXPECT_EQ(left, QStringList({ "g2", "g3" }));
}

// Clearing spares synced rows in both cases. For a buddy the contact request and acceptance stay
// as well, so just m1 goes; for a former buddy req, m1 and acc all go, and the chat closes instead
// of reloading.
TEST_F(UserChatActionsTest, ClearingKeepsABuddysRequestRowsAndClosesAFormerBuddysChat)
{
    struct Case
    {
        const char *label;
        bool buddy;
        QStringList stored;
        QString last;
    };
    const QList<Case> cases {
        { "buddy", true, { "req", "acc", "synced" }, "reloadFromNewest" },
        { "former buddy", false, { "synced" }, "popScreen" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one database, so rows left by the previous case have to go before the
        // ids are inserted again.
        alertExec("DELETE FROM ShareHistory");
        addHistory("req", kBob, kMe, "CONTACT_REQUEST_MESSAGE");
        addHistory("m1", kMe, kBob, "MESSAGE");
        addHistory("acc", kMe, kBob, "CONTACT_ACCEPT_MESSAGE");
        addHistory("synced", kBob, kMe, "MESSAGE", 1);
        // Belongs to a chat with someone else although its FriendsEmailID is Bob's, so it shows
        // that clearing selects by sender and receiver.
        addHistory("other", kMe, "cy@example.org", "MESSAGE");
        openOneToOne();
        bridge.clearCalls();
        // Has to follow openOneToOne(), since the new host starts with active set to true.
        host->active = c.buddy;
        host->rows = { chatRow("m1", "MESSAGE") };
        actions->optionClicked("Clear_Conversation");
        EXPECT_EQ(host->popupData.value("labMessage"), "Clear full conversation..?");
        model.dispatchEvent(QString(AppModelEvent::DELETE_SELECTED_CHATS));
        EXPECT_EQ(host->log, QStringList({ "popup TakeMorePopup", "clearRows", c.last }));
        QStringList expected = c.stored;
        expected << "other";
        EXPECT_EQ(storedHistory(), expected);
        EXPECT_EQ(bridge.toasts(), QStringList { "Full conversation cleared..." });
    }

    openGroup();
    alertExec(AlertRowWriter::createGroupTableStatement(kGroup));
    // The row is marked as synced and is still deleted: clearing a group empties its table, unlike
    // clearing a one-to-one chat. Afterwards the log shows neither a reload nor a closed screen.
    addRow("GRP_" + kGroup, { { "GMID", "g1" }, { "isSynced", 1 } });
    host->rows = { QVariantMap { { "GMID", "g1" } } };
    actions->optionClicked("Clear_Conversation");
    model.dispatchEvent(QString(AppModelEvent::DELETE_SELECTED_CHATS));
    EXPECT_EQ(host->log, QStringList({ "popup TakeMorePopup", "clearRows" }));
    EXPECT_EQ(alertScalar("SELECT COUNT(*) FROM GRP_" + kGroup).toInt(), 0);
}

// Unfriending runs in three steps: the question, the command sent once it is confirmed, and the
// server's reply. Contact and history are untouched until the reply reports success.
TEST_F(UserChatActionsTest, UnfriendSendsItsCommandAndReadsTheReplyInOrder)
{
    struct Case
    {
        QString reply;
        QStringList log; // after the busy strip
        QStringList toasts;
        bool removed;
    };
    const QString cleared = "Full conversation cleared...";
    // The order of the checks shows in the mixed replies: "UNFRIEND_SUCCESSFUL^ERROR" contains
    // both words and counts as success. An unknown reply changes nothing and shows nothing, yet it
    // uses up the handler.
    const QList<Case> cases {
        { "NO_INTERNET_CONNECTION", { "busyHidden" },
            { "\nOops.. Tovra finds no data connection.\n" }, false },
        // Only the whole text counts as no connection; success is tested before errors.
        { "NO_INTERNET_CONNECTION UNFRIEND_SUCCESSFUL", {}, { cleared }, true },
        { "UNFRIEND_SUCCESSFUL^ERROR", {}, { cleared }, true },
        { "SERVER_ERROR", { "busyHidden" }, { "An error occured.\nPlease try again..." }, false },
        { "SOMETHING_ELSE", {}, {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        alertExec("DELETE FROM ShareHistory");
        alertExec("DELETE FROM TOVRAContacts");
        addHistory("m1", kMe, kBob, "MESSAGE");
        addHistory("m2", kBob, kMe, "MESSAGE", 1);
        alertExec(
            "INSERT INTO TOVRAContacts (EmailID, Name, Status) VALUES (?, 'Bob', 1)", { kBob });
        // "^" separates the fields of the command, so one inside the name would shift the fields
        // after it. The expected text shows it replaced by the similar character U+02C6.
        model.gcmRegisteredUsername = "Ann ^ Lee";
        model.renewGcmLib();
        openOneToOne();
        bridge.clearCalls();
        answers.clear();
        actions->optionClicked("Unfriend");
        EXPECT_EQ(host->popupData.value("labMessage"),
            "Unfriend this Tovra buddy and \ndelete it's chat history..?");
        model.dispatchEvent(QString(AppModelEvent::DELETE_SELECTED_CHATS));
        // The fields are the command, user id, name, own address, partner's address and
        // registration id, in that order.
        EXPECT_EQ(registerTexts(),
            QStringList {
                QString("UNFRIEND_CONTACT^11^Ann \u02C6 Lee^%1^%2^reg-9").arg(kMe, kBob) });
        EXPECT_TRUE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));

        bridge.notify("GCM", "REGISTERED", c.reply);
        QStringList log { "popup TakeMorePopup", "busy Removing Tovra buddy..." };
        log << c.log;
        EXPECT_EQ(host->log, log);
        EXPECT_EQ(bridge.toasts(), c.toasts);
        // The handler served one reply.
        EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));
        // The contact row was inserted afresh for this case, so a count of 0 can only come from
        // the removal.
        EXPECT_EQ(alertScalar("SELECT COUNT(*) FROM TOVRAContacts").toInt(), c.removed ? 0 : 1);
        // After success m1 is deleted, while m2 stays because it is synced, following the same
        // rule as clearing the chat.
        EXPECT_EQ(storedHistory(), c.removed ? QStringList { "m2" } : QStringList({ "m1", "m2" }));
        EXPECT_EQ(answersFor("CONTACT_REMOVED", "NAVIGATE_BACK").size(), c.removed ? 1 : 0);
    }
}

TEST_F(UserChatActionsTest, TheSupportAccountCannotBeUnfriended)
{
    // The first case runs without a stored setting and so meets the default address. It has to
    // come first, because the second case stores a setting that is not removed within the loop.
    // The second pair differs in capitals, so the comparison must ignore case.
    const QList<std::pair<QString, QString>> cases {
        { QString(), QString(UserChatActions::DEFAULT_SUPPORT_ADDRESS) },
        { "help@tovra.example", "Help@Tovra.example" },
    };
    for (const auto &[setting, partner] : cases) {
        SCOPED_TRACE(partner.toStdString());
        if (!setting.isEmpty())
            QSettings().setValue(QString(UserChatActions::SUPPORT_ADDRESS_SETTING), setting);
        open({}, partner, "Tovra Support");
        bridge.clearCalls();
        actions->optionClicked("Unfriend");
        EXPECT_EQ(bridge.toasts(), QStringList { "Sorry, you cannot unfriend Tovra support" });
        // The refusal comes before the question: no pop-up is opened and no command can follow.
        EXPECT_TRUE(host->log.isEmpty());
        EXPECT_TRUE(actions->headerOptionSelected().isEmpty());
    }
}

TEST_F(UserChatActionsTest, ProfileFriendAndGroupInfoOpenWithTheConversationsData)
{
    actions->optionClicked("View_Profile");
    EXPECT_EQ(host->log, QStringList { "push ProfileView" });
    // The whole map is compared, so an extra key fails the test as much as a missing one.
    EXPECT_EQ(
        host->pushedData, QVariantMap({ { "profileEmailID", kBob }, { "profileName", "Bob" } }));

    host->log.clear();
    actions->optionClicked("Friend");
    EXPECT_EQ(host->log, QStringList { "popup AddContactsPopup" });
    EXPECT_EQ(host->popupData, QVariantMap({ { "srchEmail", kBob } }));

    openGroup();
    // Set after the actions were attached, yet expected in the pushed data, so the host's data
    // must be read at the time of the click. Option supplies the group's picture name, and active
    // is passed on as isActive.
    host->data.Option = "trip.jpg";
    host->active = false;
    actions->optionClicked("View_Profile");
    EXPECT_EQ(host->log, QStringList { "push GroupInfoView" });
    EXPECT_EQ(host->pushedData,
        QVariantMap({ { "profileEmailID", kGroup }, { "profileName", "Trip" },
            { "profilePicName", "trip.jpg" }, { "Mode", "GROUP" }, { "isActive", false } }));
}

// Leaves several things pending at once, namely a file pick, an unfriend reply and an open menu,
// and then checks that detach() ends them all.
TEST_F(UserChatActionsTest, LeavingTheScreenDropsEveryListener)
{
    actions->optionClicked("Attach File");
    host->rows = { chatRow("a", "MESSAGE", true) };
    actions->optionClicked("Unfriend");
    model.dispatchEvent(QString(AppModelEvent::DELETE_SELECTED_CHATS));
    actions->headerButtonClicked("Menu");
    // Makes sure the reply handler really was waiting; without this the check after detach() could
    // pass for the wrong reason.
    ASSERT_TRUE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));
    actions->detach();
    EXPECT_FALSE(actions->menu()->isOpen());
    EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));
    EXPECT_FALSE(model.hasEventListener(QString(AppModelEvent::DELETE_SELECTED_CHATS)));
    // The file exists so that the late answer would be usable. With a missing file the log would
    // stay empty anyway, and the last check would prove nothing.
    putMedia("FILE_1.pdf");
    host->log.clear();
    bridge.notify("Camera", "ITEM_CAPTURED", "ATTACH_FILE_CHAT@a@.pdf@/FILE_1.pdf@@1@1");
    EXPECT_TRUE(host->log.isEmpty());
}

} // namespace
