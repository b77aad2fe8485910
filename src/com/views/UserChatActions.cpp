/*
 * Carries out what the chat screen's header buttons, menus and attachment capture ask for,
 * reaching the screen through ChatScreenHost. Delete, forward, clear and unfriend work in two
 * steps: the first stores the choice in m_headerOptionSelected and opens a popup, and a later
 * DELETE_SELECTED_CHATS event from AppModel makes deleteSelectedChats act on the stored choice.
 * Capture and unfriend also wait for an answer, from a CameraActivity or the GCM object, and stop
 * listening once it comes. attach has to run before the menus or that event work; detach takes the
 * listeners off.
 */
#include "com/views/UserChatActions.h"

#include "caret/CaretCodec.h"
#include "com/components/controls/OptionDropdownMenu.h"
#include "com/components/controls/dropdown/ChatScreenDropdownMenu.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/CameraEvent.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/vemtik/nativeExtension/Android/Vibrate.h"
#include "com/views/UserChatHost.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QSettings>
#include <QWidget>
#include <algorithm>

namespace {

constexpr QLatin1StringView SELECT_ONE { "Please select atleast 1 item..." };
constexpr QLatin1StringView TEXT_COPIED { "\nText Copied...\n" };
constexpr QLatin1StringView SELECTION_OFF { "Selection Mode Off" };
constexpr QLatin1StringView ITEMS_DELETED { "Selected chat items deleted.." };
constexpr QLatin1StringView CONVERSATION_CLEARED { "Full conversation cleared..." };
constexpr QLatin1StringView OFFLINE
    = QLatin1StringView("No internet connection... \n\nPlease connect and try again ...");
constexpr QLatin1StringView DELETED_AND_UNDOWNLOADED
    = QLatin1StringView("\nDeleted and undownloaded notes cannot be shared...\n");
constexpr QLatin1StringView DELETED_NOTES { "\nDeleted notes cannot be shared...\n" };
constexpr QLatin1StringView UNDOWNLOADED_NOTES { "\nUndownloaded notes cannot be shared...\n" };
constexpr QLatin1StringView NOT_ATTACHED { "File not attached ..." };
constexpr QLatin1StringView SIZE_EXCEEDED
    = QLatin1StringView("\nNot captured... Size limit exceeded... Max size allowed is 25 MB...\n");
constexpr QLatin1StringView WALLPAPER_REMOVED { "\nWallpaper Removed..\n" };
constexpr QLatin1StringView NO_UNFRIEND_SUPPORT { "Sorry, you cannot unfriend Tovra support" };
constexpr QLatin1StringView CLEAR_QUESTION { "Clear full conversation..?" };
constexpr QLatin1StringView UNFRIEND_QUESTION
    = QLatin1StringView("Unfriend this Tovra buddy and \ndelete it's chat history..?");
constexpr QLatin1StringView REMOVING_BUDDY { "Removing Tovra buddy..." };
constexpr QLatin1StringView UNFRIEND_OFFLINE { "\nOops.. Tovra finds no data connection.\n" };
constexpr QLatin1StringView UNFRIEND_ERROR { "An error occured.\nPlease try again..." };

// Used both when a wallpaper is set and when it is removed, so that the two write the same
// setting.
constexpr QLatin1StringView WALLPAPER_KEY { "UserWallpaperFileName" };
constexpr int LEAVE_VIBRATION_MS = 50;

// Pairs the text of a menu entry with the word that the native capture request uses for it.
struct CaptureWord
{
    const char *option;
    const char *kind;
};

// The first text must equal the menu entry exactly. An option not found here is taken by
// optionClicked as one of its other choices.
constexpr CaptureWord CAPTURE_WORDS[] {
    { "Attach Picture", "ATTACH_PICTURE_CHAT" },
    { "Attach Video", "ATTACH_VIDEO_CHAT" },
    { "Attach Audio", "ATTACH_AUDIO_CHAT" },
    { "Attach File", "ATTACH_FILE_CHAT" },
    { "Wallpaper", "ATTACH_CHAT_WALLPAPER" },
};

// Extensions are written in lower case with their dot, because kindOfExtension lowers its input
// and then compares the whole text.
struct KindOfFile
{
    const char *kind;
    std::initializer_list<const char *> extensions;
};

// No extension stands in two groups, so their order does not matter. Anything absent, such as
// ".pdf", counts as "FILE".
const KindOfFile KINDS[] {
    { "VOICE",
        { ".wav", ".wma", ".mp3", ".amr", ".aiff", ".vox", ".act", ".m4a", ".m4p", ".au",
            ".ogg" } },
    { "VIDEO",
        { ".mp4", ".3gp", ".mkv", ".avi", ".aaf", ".wrap", ".wmv", ".flv", ".fla", ".mov", ".mpeg",
            ".mpg" } },
    { "PICTURE", { ".jpeg", ".jpg", ".bmp", ".tif", ".png", ".dib", ".tiff", ".gif" } },
};

// A missing field reads as an empty string, so callers cannot tell it from a field that is present
// but empty.
QString text(const QVariantMap &row, const char *field)
{
    return row.value(QLatin1StringView(field)).toString();
}

// A missing field counts as false. A text value follows QVariant's rule: empty, "0" and "false"
// are false, other text is true.
bool isTrue(const QVariantMap &row, const char *field)
{
    return row.value(QLatin1StringView(field)).toBool();
}

// The kinds whose row stands for a file, and so is forwarded with a file name, size and server ID.
bool isMedia(const QString &kind)
{
    return kind == u"PICTURE" || kind == u"VIDEO" || kind == u"VOICE" || kind == u"FILE";
}

void toast(QLatin1StringView message)
{
    ToastNotification::ShowToastMessage(QString(message));
}

// Goes by the two flags kept in AppModel and does not test the network itself. One flag being set
// is enough to count as online.
bool isOffline()
{
    const AppModel &model = AppModel::getInstance();
    return !model.bWIFIConnected && !model.bNetConnected;
}

// A media file's deletion is not waited for, nor its failure reported.
void removeMediaFile(const QString &name)
{
    const QString path = MediaFolder::find(name);
    if (!path.isEmpty())
        QFile::remove(path);
}

void removeThumbnail(const QString &thumbnailName)
{
    const QString path = MediaFolder::findThumbnail(thumbnailName);
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace

// The host is held by reference and not owned, so it has to outlive its use here. Nothing is
// listened to until attach is called.
UserChatActions::UserChatActions(ChatScreenHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
}

// Null until attach has run with an overlay available.
ChatScreenDropdownMenu *UserChatActions::menu() const
{
    return m_menu;
}

AttachDropdownMenu *UserChatActions::attachMenu() const
{
    return m_attachMenu;
}

UserChatActions::~UserChatActions()
{
    detach();
}

// May be called again, after detach or when the overlay appears late: each part is made only if it
// is still missing.
void UserChatActions::attach()
{
    m_detached = false;
    // Without an overlay both menus stay unmade, but the listener is still added. A later call can
    // then make the menus.
    QWidget *overlay = m_host.overlayParent();
    if (!m_menu && overlay) {
        m_menu = new ChatScreenDropdownMenu(overlay);
        m_menu->setAnchor(m_host.menuButton());
    }
    if (!m_attachMenu && overlay) {
        m_attachMenu = new AttachDropdownMenu(overlay);
        m_attachMenu->setAnchor(m_host.attachButton());
    }
    // Zero means not listening. A second registration would run a confirmed action twice for one
    // event.
    if (m_deleteListener == 0)
        m_deleteListener = AppModel::getInstance().addEventListener(
            QString(AppModelEvent::DELETE_SELECTED_CHATS), this,
            [this](const AppModelEvent &) { deleteSelectedChats(); });
}

void UserChatActions::detach()
{
    if (m_detached)
        return;
    // Set before the work, so that the destructor's call after an earlier detach returns at once.
    // attach resets it.
    m_detached = true;
    closeMenus();
    if (m_deleteListener != 0) {
        AppModel::getInstance().removeEventListener(m_deleteListener);
        // Back to zero, so that the next attach registers again.
        m_deleteListener = 0;
    }
    // The capture object itself is kept; only its answer is no longer heard.
    if (m_camera)
        m_camera->removeEventListener(
            CameraEvent::ITEM_CAPTURED, this, &UserChatActions::onItemCapturedHandler);
    if (m_unfriendGcm)
        m_unfriendGcm->removeEventListener(
            GCMEvent::REGISTER, this, &UserChatActions::onGcmRegisterHandler);
}

void UserChatActions::closeMenus()
{
    if (m_menu)
        m_menu->close();
    if (m_attachMenu)
        m_attachMenu->close();
}

void UserChatActions::updateLayout()
{
    if (m_menu)
        m_menu->updateLayout();
}

// --- Header buttons ---

void UserChatActions::headerButtonClicked(const QString &buttonName)
{
    // While a popup is open the buttons do nothing, so the selection a question was asked about
    // cannot be changed from here.
    if (AppModel::getInstance().hasPopups())
        return;
    m_host.clearFocus();
    // The final branch takes whatever name is left as forward, so a new button needs its own
    // branch before it.
    if (buttonName == u"Menu")
        openMenu();
    else if (buttonName == u"Attach")
        openAttachMenu();
    else if (buttonName == u"Copy_Text")
        copySelection();
    else if (buttonName == DELETE_CHAT)
        deleteSelection();
    else
        forwardSelection();
}

void UserChatActions::openMenu()
{
    if (!m_menu)
        return;
    // Built anew at each opening, since the buddy's status and the wallpaper may have changed
    // since the last one.
    m_menu->setEntries(m_host.isGroupChat(), m_host.userIsActiveStatus(),
        !AppModel::getInstance().userWallpaperFileName.isEmpty());
    QWidget *overlay = m_host.overlayParent();
    QWidget *button = m_host.menuButton();
    // The menu's right edge goes to the button's right edge: a button starting at 400 and 60 wide
    // gives 460. Without a button it is the overlay's right edge, and without an overlay the
    // menu's own width, which puts its left edge at 0.
    int right = overlay ? overlay->width() : m_menu->width();
    if (button && overlay)
        right = button->mapTo(overlay, QPoint(button->width(), 0)).x();
    m_menu->placeRightAligned(right, m_host.headerBottom());
    m_menu->open();
}

void UserChatActions::openAttachMenu()
{
    if (!m_attachMenu)
        return;
    m_attachMenu->setMenuOptions();
    // Its right edge at the button row's left edge plus one button's width.
    QWidget *overlay = m_host.overlayParent();
    QWidget *row = m_host.headerButtonRow();
    QWidget *button = m_host.menuButton();
    int right = m_attachMenu->width();
    if (overlay && row)
        right = row->mapTo(overlay, QPoint(0, 0)).x() + (button ? button->width() : 0);
    // With the row at 300 and a button 60 wide, the right edge is 360, so a menu 200 wide starts
    // at 160. One 400 wide would start at -40 and is held at 0.
    m_attachMenu->move(std::max(0, right - m_attachMenu->width()), m_host.headerBottom());
    m_attachMenu->open();
}

// --- Selection mode ---

QList<int> UserChatActions::selectedIndexes() const
{
    // Filled from the top, so the indexes ascend and first() is the uppermost selected row.
    QList<int> indexes;
    const QList<QVariantMap> &rows = m_host.chatRows();
    for (int i = 0; i < rows.size(); ++i) {
        if (isTrue(rows.at(i), "isSelected"))
            indexes << i;
    }
    return indexes;
}

void UserChatActions::deselectAll()
{
    // Walks a finished list of indexes, so the marks that change during the loop do not affect
    // which rows are visited.
    for (int index : selectedIndexes())
        m_host.deselectRow(index);
}

// The common end of cancelling, copying, deleting and forwarding. The vibration helper is made the
// first time it is needed and then reused.
void UserChatActions::leaveSelectionMode()
{
    if (!m_vibrate)
        m_vibrate = new Vibrate(this);
    m_vibrate->vibrate(LEAVE_VIBRATION_MS);
    m_host.setSelectionStateOff();
}

// Leaves selection mode without acting on the rows, and so has to deselect them itself first.
void UserChatActions::backInSelectionMode()
{
    deselectAll();
    leaveSelectionMode();
    toast(SELECTION_OFF);
}

void UserChatActions::copySelection()
{
    // Taken before anything changes, because the row to deselect below comes from this list.
    const QList<int> selected = selectedIndexes();
    if (selected.isEmpty()) {
        toast(SELECT_ONE);
        return;
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_host.selectedChatText());
    m_host.deselectRow(selected.first());
    leaveSelectionMode();
    toast(TEXT_COPIED);
}

// Only checks and asks. The rows go in confirmDelete, once the confirming event arrives.
void UserChatActions::deleteSelection()
{
    if (selectedIndexes().isEmpty()) {
        toast(SELECT_ONE);
        return;
    }
    // Stored before the popup opens, because deleteSelectedChats takes nothing from the event and
    // has only this word to tell what was asked.
    m_headerOptionSelected = DELETE_CHAT;
    // The question is the pop-up's own.
    m_host.openPopup(QStringLiteral("TakeMorePopup"), QVariantMap {});
}

// Works on the rows alone and changes nothing. Notes that cannot be shared are counted and skipped
// rather than ending the loop, so that the caller can choose its message from both totals.
UserChatActions::ForwardList UserChatActions::forwardList(
    const QList<QVariantMap> &rows, bool group)
{
    ForwardList list;
    // Keeps a note that was sent several times from being forwarded more than once: selected rows
    // with notes 5, 5 and 8 give two records.
    QSet<QString> notes;
    for (const QVariantMap &row : rows) {
        if (!isTrue(row, "isSelected"))
            continue;
        const QString kind = text(row, "NotificationType");
        QVariantMap record;
        if (kind == u"NOTE") {
            // Tested before the download mark, so a note that is both deleted and not downloaded
            // is counted once, as deleted.
            if (isTrue(row, "isNoteDeleted")) {
                ++list.deletedNotes;
                continue;
            }
            // Group tables keep no download mark: their notes count as not
            // downloaded.
            if (!isTrue(row, "isNoteViewed")) {
                ++list.undownloadedNotes;
                continue;
            }
            const QString noteId = text(row, "NoteID");
            if (notes.contains(noteId))
                continue;
            notes.insert(noteId);
            record = { { QStringLiteral("NoteID"), noteId },
                { QStringLiteral("Title"), text(row, "NoteTitle") },
                { QStringLiteral("Type"), QStringLiteral("NOTE") } };
        } else if (isMedia(kind)) {
            // The row's DbName is passed on as ServerFileID. Media rows are not checked for
            // duplicates, so the same file selected twice gives two records.
            record = { { QStringLiteral("FileName"), text(row, "FileName") },
                { QStringLiteral("FileSize"), row.value(QStringLiteral("FileSize")) },
                { QStringLiteral("ServerFileID"), text(row, "DbName") },
                { QStringLiteral("Title"), text(row, "NoteTitle") },
                { QStringLiteral("Type"), kind } };
        } else if (group && kind == u"TEXT") {
            // A group message is passed under its GMID, with its text as the title and "MESSAGE"
            // as the type. Text from a chat with one buddy takes the branch below.
            record = { { QStringLiteral("NoteID"), text(row, "GMID") },
                { QStringLiteral("Title"), text(row, "Message") },
                { QStringLiteral("Type"), QStringLiteral("MESSAGE") } };
        } else {
            // Every remaining kind keeps its own word as the type and passes its NoteID and
            // NoteTitle as they are.
            record = { { QStringLiteral("NoteID"), text(row, "NoteID") },
                { QStringLiteral("Title"), text(row, "NoteTitle") },
                { QStringLiteral("Type"), kind } };
        }
        list.records << record;
    }
    return list;
}

void UserChatActions::forwardSelection()
{
    // Checked before the selection, so someone offline with nothing selected is told about the
    // connection first.
    if (isOffline()) {
        toast(OFFLINE);
        return;
    }
    if (selectedIndexes().isEmpty()) {
        toast(SELECT_ONE);
        return;
    }
    // When the confirming event comes, this word makes deleteSelectedChats only end the selection;
    // no rows are removed.
    m_headerOptionSelected = FORWARD_CHAT;
    const ForwardList list = forwardList(m_host.chatRows(), m_host.isGroupChat());
    // One unshareable note stops the whole forward: three good notes and one deleted note open no
    // popup. The case of both kinds comes first, or the message about deleted notes alone would
    // hide the other.
    if (list.deletedNotes > 0 && list.undownloadedNotes > 0) {
        toast(DELETED_AND_UNDOWNLOADED);
        return;
    }
    if (list.deletedNotes > 0) {
        toast(DELETED_NOTES);
        return;
    }
    if (list.undownloadedNotes > 0) {
        toast(UNDOWNLOADED_NOTES);
        return;
    }
    // The records keep the order of the rows in the chat.
    m_host.openPopup(QStringLiteral("GCMSharePopup"),
        QVariantMap { { QStringLiteral("selectedChatArr"), list.records },
            { QStringLiteral("isChatSelectionShare"), true } });
}

// --- Option words ---

QString UserChatActions::captureRequestFor(const QString &option)
{
    for (const CaptureWord &word : CAPTURE_WORDS) {
        if (option == QLatin1StringView(word.option)) {
            const QString kind = QLatin1StringView(word.kind);
            // "Attach Video" gives ATTACH_VIDEO_CHAT twice, then the native file name and "0",
            // joined as one request.
            return CaretCodec::join(
                { kind, kind, QString(CameraActivity::NativeFileName), QStringLiteral("0") });
        }
    }
    // Empty tells optionClicked that the option is not a capture.
    return {};
}

void UserChatActions::optionClicked(const QString &option)
{
    // Capture words are tried first, and the rest are compared one by one. An option that matches
    // nothing is ignored.
    const QString request = captureRequestFor(option);
    if (!request.isEmpty())
        startCapture(request);
    else if (option == ChatScreenDropdownMenu::VIEW_PROFILE)
        viewProfile();
    else if (option == CLEAR_CONVERSATION) {
        // The same popup serves deleting, clearing and unfriending, so the stored word and not the
        // popup tells them apart afterwards.
        m_headerOptionSelected = CLEAR_CONVERSATION;
        m_host.openPopup(QStringLiteral("TakeMorePopup"),
            QVariantMap { { QStringLiteral("labMessage"), QString(CLEAR_QUESTION) } });
    } else if (option == ChatScreenDropdownMenu::FRIEND) {
        m_host.openPopup(QStringLiteral("AddContactsPopup"),
            QVariantMap { { QStringLiteral("srchEmail"), m_host.chatData().Type } });
    } else if (option == UNFRIEND)
        askToUnfriend();
    else if (option == ChatScreenDropdownMenu::REMOVE_WALLPAPER)
        removeWallpaper();
}

void UserChatActions::viewProfile()
{
    // Type holds the partner's address, or the group's ID in a group chat; Action holds the name
    // shown, and Option the group's picture name.
    const OptionDataClass data = m_host.chatData();
    if (m_host.isGroupChat()) {
        m_host.pushScreen(QStringLiteral("GroupInfoView"),
            QVariantMap { { QStringLiteral("profileEmailID"), data.Type },
                { QStringLiteral("profileName"), data.Action },
                { QStringLiteral("profilePicName"), data.Option },
                { QStringLiteral("Mode"), QStringLiteral("GROUP") },
                { QStringLiteral("isActive"), m_host.userIsActiveStatus() } });
        return;
    }
    m_host.pushScreen(QStringLiteral("ProfileView"),
        QVariantMap { { QStringLiteral("profileEmailID"), data.Type },
            { QStringLiteral("profileName"), data.Action } });
}

QString UserChatActions::supportAddress()
{
    // Read at each call, so a changed setting counts from the next unfriend on. The built-in
    // address is used when none is stored.
    return QSettings()
        .value(QString(SUPPORT_ADDRESS_SETTING), QString(DEFAULT_SUPPORT_ADDRESS))
        .toString();
}

void UserChatActions::askToUnfriend()
{
    const QString partner = m_host.chatData().Type.trimmed();
    // Both sides are trimmed and compared without regard to case, so a difference in spacing or
    // capitals does not let the support contact be unfriended.
    if (partner.compare(supportAddress().trimmed(), Qt::CaseInsensitive) == 0) {
        toast(NO_UNFRIEND_SUPPORT);
        return;
    }
    m_headerOptionSelected = UNFRIEND;
    m_host.openPopup(QStringLiteral("TakeMorePopup"),
        QVariantMap { { QStringLiteral("labMessage"), QString(UNFRIEND_QUESTION) } });
}

// --- Wallpaper ---

void UserChatActions::removeWallpaper()
{
    AppModel &model = AppModel::getInstance();
    if (model.userWallpaperFileName.isEmpty())
        return;
    // Has to come before the name is cleared below, because the file is found by that name. The
    // setting and the model are then emptied together, so the menu entries follow the change at
    // its next opening.
    removeMediaFile(model.userWallpaperFileName);
    ConfigDAO().updateProfileDetails(QString(), QString(WALLPAPER_KEY));
    model.userWallpaperFileName.clear();
    m_host.showWallpaper(QString());
    toast(WALLPAPER_REMOVED);
}

void UserChatActions::takeWallpaper(const QString &name)
{
    // Shows the new picture first, then removes the old file, and last stores the new name in both
    // the setting and the model. The old name must be read before the model is overwritten.
    AppModel &model = AppModel::getInstance();
    m_host.showWallpaper(MediaFolder::find(name));
    // A pick that came back under the stored name is that same file.
    const QString previous = model.userWallpaperFileName;
    if (!previous.isEmpty() && previous != name)
        removeMediaFile(previous);
    ConfigDAO().updateProfileDetails(name, QString(WALLPAPER_KEY));
    model.userWallpaperFileName = name;
}

// --- Capture ---

void UserChatActions::startCapture(const QString &request)
{
    // A context per request; the earlier one's answer is no longer awaited.
    if (m_camera) {
        // deleteLater leaves the old object alive until the event loop runs, and an answer could
        // still arrive in between, so its listener goes first.
        m_camera->removeEventListener(
            CameraEvent::ITEM_CAPTURED, this, &UserChatActions::onItemCapturedHandler);
        m_camera->deleteLater();
    }
    m_camera = new CameraActivity(this);
    // Added before the request is made, so that an answer raised during the call itself is not
    // missed.
    m_camera->addEventListener(
        CameraEvent::ITEM_CAPTURED, this, &UserChatActions::onItemCapturedHandler);
    m_camera->captureFromAttachment(request);
}

QString UserChatActions::kindOfExtension(const QString &extension)
{
    // ".JPG" becomes ".jpg" and gives "PICTURE". Text without the dot, or no text at all, matches
    // nothing and gives "FILE".
    const QString lower = extension.toLower();
    for (const KindOfFile &kind : KINDS) {
        for (const char *known : kind.extensions) {
            if (lower == QLatin1StringView(known))
                return QLatin1StringView(kind.kind);
        }
    }
    return QStringLiteral("FILE");
}

void UserChatActions::onItemCapturedHandler(const CameraEvent &event)
{
    // One request has one answer, so listening ends before the answer is even read, whichever way
    // this method returns.
    if (m_camera)
        m_camera->removeEventListener(
            CameraEvent::ITEM_CAPTURED, this, &UserChatActions::onItemCapturedHandler);
    const QString &answer = event.data;
    // Without an "@" there are no fields to read. Only the word for nothing captured gets a toast;
    // other such answers end silently.
    if (!answer.contains(u'@')) {
        if (answer == CameraActivity::NOT_CAPTURED)
            toast(NOT_ATTACHED);
        return;
    }
    // As used below, field 0 is the request kind, 1 the title, 2 the extension or the mark for a
    // file that is too large, 3 the stored name and 5 the size. An answer that cannot be split is
    // dropped.
    const std::optional<QStringList> fields = CameraActivity::capturedFields(answer, 2);
    if (!fields)
        return;
    if (fields->value(2) == CameraActivity::SizeExceeded) {
        toast(SIZE_EXCEEDED);
        return;
    }
    // One leading slash is taken off: "/a.jpg" becomes "a.jpg", while "//a.jpg" keeps its second
    // slash and goes on to the lookup below.
    QString name = fields->value(3);
    if (name.startsWith(u'/'))
        name.remove(0, 1);
    // Only one plain name of a file that is in the media folder is taken.
    if (MediaFolder::find(name).isEmpty()) {
        toast(NOT_ATTACHED);
        return;
    }
    // A wallpaper comes through the same capture path but is applied here and never offered for
    // sending.
    if (fields->value(0) == CameraActivity::ATTACH_CHAT_WALLPAPER) {
        takeWallpaper(name);
        return;
    }
    // A size that is not a whole number is passed on as 0 rather than stopping the attachment.
    bool sized = false;
    const qint64 size = fields->value(5).toLongLong(&sized);
    const QString kind = kindOfExtension(fields->value(2));
    const OptionDataClass data = m_host.chatData();
    // Type is passed as friendEmailID in both kinds of chat; groupID is filled only for a group.
    QVariantMap popupData { { QStringLiteral("fileName"), name },
        { QStringLiteral("fileType"), kind },
        { QStringLiteral("fileSize"), sized ? size : qint64(0) },
        { QStringLiteral("fileTitle"), QString() }, { QStringLiteral("friendName"), data.Action },
        { QStringLiteral("friendEmailID"), data.Type },
        { QStringLiteral("groupID"), m_host.isGroupChat() ? data.Type : QString() } };
    // A recording is titled with field 1, and a file with fields 1 and 2 together, as "report" and
    // ".pdf" make "report.pdf". Pictures and videos keep an empty title.
    if (kind == u"VOICE")
        popupData[QStringLiteral("fileTitle")] = fields->value(1);
    else if (kind == u"FILE")
        popupData[QStringLiteral("fileTitle")] = fields->value(1) + fields->value(2);
    m_host.openPopup(QStringLiteral("AttachChatItemPopup"), popupData);
}

// --- Confirmed actions ---

void UserChatActions::deleteSelectedChats()
{
    // Runs for the confirming event and goes only by the stored word. After a forward there is
    // nothing to delete, so the selection is just ended.
    if (m_headerOptionSelected == DELETE_CHAT)
        confirmDelete();
    else if (m_headerOptionSelected == FORWARD_CHAT) {
        deselectAll();
        leaveSelectionMode();
    } else if (m_headerOptionSelected == CLEAR_CONVERSATION)
        confirmClear();
    else if (m_headerOptionSelected == UNFRIEND)
        startUnfriend();
}

void UserChatActions::confirmDelete()
{
    const bool group = m_host.isGroupChat();
    QStringList ids;
    // The indexes are gathered first and removed after the loop. The rows are the host's own list,
    // so taking out row 2 during the loop would move row 3 into its place and skip it.
    QList<int> removed;
    const QList<QVariantMap> &rows = m_host.chatRows();
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap &row = rows.at(i);
        if (!isTrue(row, "isSelected"))
            continue;
        // Group messages are deleted by GMID and others by ShareHistoryID, which matches the
        // choice of DAO below.
        ids << text(row, group ? "GMID" : "ShareHistoryID");
        const QString kind = text(row, "NotificationType");
        const QString fileName = text(row, "FileName");
        // The thumbnails go; the attachment files stay.
        if (kind == u"VIDEO")
            removeThumbnail(MediaFolder::videoThumbnailName(fileName));
        else if (kind == u"PICTURE")
            removeThumbnail(MediaFolder::pictureThumbnailName(fileName));
        removed << i;
    }
    // The rows leave the screen first; the stored records follow below, using the IDs already
    // collected.
    m_host.removeRows(removed);
    leaveSelectionMode();
    if (group)
        GroupDAO().deleteSelectedChatData(ids, m_host.chatData().Type);
    else
        ShareDAO().deleteSelectedChatData(ids);
    toast(ITEMS_DELETED);
}

void UserChatActions::confirmClear()
{
    m_host.clearRows();
    // Type is the group's ID or the partner's address. The last argument of clearConversation is
    // true when the partner's status is no longer active.
    const OptionDataClass data = m_host.chatData();
    if (m_host.isGroupChat())
        GroupDAO().clearGroupConversation(data.Type);
    else
        ShareDAO().clearConversation(
            AppModel::getInstance().gcmRegisteredEmailID, data.Type, !m_host.userIsActiveStatus());
    toast(CONVERSATION_CLEARED);
}

void UserChatActions::conversationCleared()
{
    // The kept buddy-request rows show again; a former buddy's chat is gone.
    if (m_host.userIsActiveStatus())
        m_host.reloadFromNewest();
    else
        m_host.popScreen();
}

void UserChatActions::startUnfriend()
{
    AppModel &model = AppModel::getInstance();
    GCM *gcm = model.gcmLib;
    // Without the GCM object nothing is sent, so this returns before the busy strip is shown.
    if (!gcm)
        return;
    m_host.showBusyStrip(QString(REMOVING_BUDDY));
    // Listening starts before the request goes out. The pointer is kept only when a listener was
    // really added, so that detach removes just what was set here.
    if (gcm->listenForAnswer(this, &UserChatActions::onGcmRegisterHandler))
        m_unfriendGcm = gcm;
    gcm->RegisterGCM(CaretCodec::join({ QStringLiteral("UNFRIEND_CONTACT"),
        model.gcmRegisteredUserID, CaretCodec::userField(model.gcmRegisteredUsername),
        model.gcmRegisteredEmailID, m_host.chatData().Type, model.gcmRegistrationID }));
}

void UserChatActions::onGcmRegisterHandler(const GCMEvent &event)
{
    // The listener is taken off before the reply is read, and the pointer is cleared so that a
    // later detach does not remove it again.
    if (m_unfriendGcm)
        m_unfriendGcm->removeEventListener(
            GCMEvent::REGISTER, this, &UserChatActions::onGcmRegisterHandler);
    m_unfriendGcm.clear();
    const QString &reply = event.data;
    // This reply must match as a whole, while the others are searched for inside the text. Success
    // is tested before "ERROR", so a reply holding both counts as success.
    if (reply == u"NO_INTERNET_CONNECTION") {
        m_host.hideBusyStrip();
        toast(UNFRIEND_OFFLINE);
    } else if (reply.contains(u"UNFRIEND_SUCCESSFUL")) {
        // Its "NAVIGATE_BACK" answer takes the screen back.
        ShareDAO().deleteUserChatHistory(
            AppModel::getInstance().gcmRegisteredEmailID, m_host.chatData().Type);
        // The busy strip is left up here, unlike in the two failing cases, because the screen is
        // about to be taken back.
        toast(CONVERSATION_CLEARED);
    } else if (reply.contains(u"ERROR")) {
        m_host.hideBusyStrip();
        toast(UNFRIEND_ERROR);
    }
}
