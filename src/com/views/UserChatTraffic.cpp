#include "com/views/UserChatTraffic.h"

#include "caret/CaretCodec.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/NoteShareHistory.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"
#include "com/vemtik/nativeExtension/Android/OpenPDF.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/PushRouter.h"
#include "com/views/UserChatHost.h"
#include "storage/StorageLocations.h"

#include <QDir>
#include <QList>
#include <QVariantMap>

namespace {

using L = QLatin1StringView;

constexpr L GROUP { "GROUP" };
constexpr L GET_GROUP_INFO { "GET_GROUP_INFO" };
constexpr L MESSAGE { "MESSAGE" };
constexpr L TEXT { "TEXT" };
constexpr L GROUP_MESSAGE { "GROUP_MESSAGE" };
constexpr L MESSAGE_SENT { "MESSAGE_SENT" };
constexpr L SHARED_NOTE_VIEW { "SharedNoteView" };
constexpr L DOWNLOADING_SHARED_NOTE_POPUP { "DownloadingSharedNotePopup" };
constexpr L GROUP_PICTURE_PREFIX { "temp_" };

void toast(L text)
{
    ToastNotification::ShowToastMessage(QString(text));
}

bool offline()
{
    const AppModel &model = AppModel::getInstance();
    return !model.bWIFIConnected && !model.bNetConnected;
}

QString fieldAt(const QStringList &fields, qsizetype index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

// A group id as the tables and commands use it: the integer, no leading zeros.
QString groupNumber(const QString &id)
{
    return QString::number(id.toLongLong());
}

} // namespace

// The sends that wait for the server's reply, oldest first. The replies carry
// no request id and come in the order the sends went out, so each final reply
// belongs to the oldest waiting send. It lives on the wrapper: the handler is
// attached once, for the first send, and taken off with the last reply.
class ChatSendWait : public QObject
{
public:
    struct Send
    {
        QString rowID; // ShareHistoryID or GMID
        QString text;
        QString groupID; // empty for a one-to-one send
    };

    explicit ChatSendWait(GCM *gcm)
        : QObject(gcm)
        , m_gcm(gcm)
    {
    }

    ~ChatSendWait() override { stopListening(); }

    GCM *gcm() const { return m_gcm; }

    // False when another component's handler waits on the wrapper: under the
    // one-waiter rule the next reply is that one's, so nothing is awaited.
    bool await(const Send &send)
    {
        if (!m_listening) {
            if (!m_gcm || !m_gcm->listenForAnswer(this, &ChatSendWait::onReply))
                return false;
            m_listening = true;
        }
        m_sends.append(send);
        return true;
    }

    QStringList rowIDs() const
    {
        QStringList ids;
        for (const Send &send : m_sends)
            ids << send.rowID;
        return ids;
    }

private:
    void onReply(const GCMEvent &event)
    {
        // Someone's transfer progress is no reply to a text.
        if (GCMAnswer(event.data).isProgress())
            return;
        if (m_sends.isEmpty()) {
            stopListening();
            return;
        }
        // Any other final reply, one this code ignores included, answers the
        // oldest send: the server answers each send once, and a send left
        // waiting would take the next send's reply.
        const Send send = m_sends.takeFirst();
        if (m_sends.isEmpty())
            stopListening();
        handle(send, event.data);
    }

    static void handle(const Send &send, const QString &reply)
    {
        if (reply == GCMAnswer::NO_INTERNET_CONNECTION) {
            toast(UserChatTraffic::NO_DATA_CONNECTION);
        } else if (reply.contains(GCMAnswer::ERROR)) {
            toast(UserChatTraffic::NETWORK_ERROR);
        } else if (reply.contains(MESSAGE_SENT)) {
            if (!send.groupID.isEmpty()) {
                GroupDAO().updateGroupLastMessage(send.text, QString(MESSAGE),
                    AppModel::getInstance().gcmRegisteredUsername, send.groupID);
                return;
            }
            // An id that is not a whole number stores nothing.
            const auto shareID = NoteShareHistory::serverShareId(
                fieldAt(reply.split(CaretCodec::FieldSeparator), 1));
            if (shareID)
                NotesDAO().updateShareIntoHistory(send.rowID, QString::number(*shareID));
        }
    }

    void stopListening()
    {
        if (m_listening && m_gcm)
            m_gcm->removeEventListener(GCMEvent::REGISTER, this, &ChatSendWait::onReply);
        m_listening = false;
    }

    QPointer<GCM> m_gcm;
    QList<Send> m_sends;
    bool m_listening = false;
};

enum class UserChatTraffic::Notice : quint8 {
    DropboxLinked,
    LocationName,
    GpsOff,
    GroupPicture,
    GroupName,
    GroupTap,
    GroupMessage,
    PartnerMessage,
    PartnerSharedNotes,
    PartnerContacts,
    ContactRequest,
    RequestAccepted,
    BuddyMessage,
    UnfriendedSelf,
    PartnerUnfriended,
    BuddyUnfriend,
    GroupMembers,
    SharedNotes,
    OpenGroup,
};

namespace {

using Notice = UserChatTraffic::Notice;

struct NoticeRule
{
    PushMatch match;
    L word;
    Notice notice;
    // "^" fields the notice needs; a shorter notice is taken and ignored.
    qsizetype minFields;
};

// In this order, the first match wins. Word tests read field 0 only, so a
// word inside a chat text or a name never routes the notice; the order keeps
// "GROUP_MESSAGE_TAP" from the group refresh, "REFRESH_MESSAGE" and
// "REFRESH_FILE_MESSAGE" from "MESSAGE", "REFRESH_CONTACT_UNFRIEND" from
// "CONTACT_UNFRIEND".
constexpr NoticeRule kNotices[] = {
    { PushMatch::Equal, L("DROPBOX_LINKED"), Notice::DropboxLinked, 1 },
    { PushMatch::InWord, L("LATEST_LOCATION_NAME"), Notice::LocationName, 2 },
    { PushMatch::Equal, L("GPS_STATUS^OFF"), Notice::GpsOff, 1 },
    { PushMatch::InWord, L("GROUP_PROFILE_CHANGED"), Notice::GroupPicture, 3 },
    { PushMatch::InWord, L("GROUP_NAME_CHANGED"), Notice::GroupName, 3 },
    { PushMatch::InWord, L("GROUP_MESSAGE_TAP"), Notice::GroupTap, 2 },
    { PushMatch::InWord, L("REFRESH_FILE_MESSAGE"), Notice::GroupMessage, 2 },
    { PushMatch::InWord, L("GROUP_MESSAGE_NEW"), Notice::GroupMessage, 2 },
    { PushMatch::InWord, L("GROUP_MESSAGE"), Notice::GroupMessage, 2 },
    { PushMatch::InWord, L("REFRESH_MESSAGE"), Notice::PartnerMessage, 2 },
    { PushMatch::InWord, L("REFRESH_SHARED_NOTES"), Notice::PartnerSharedNotes, 2 },
    { PushMatch::InWord, L("REFRESH_CONTACTS"), Notice::PartnerContacts, 2 },
    { PushMatch::Equal, L("CONTACT_REQUEST"), Notice::ContactRequest, 1 },
    { PushMatch::InWord, L("CONTACT_REQUEST_ACCEPTED"), Notice::RequestAccepted, 3 },
    { PushMatch::InWord, L("MESSAGE"), Notice::BuddyMessage, 3 },
    { PushMatch::Equal, L("REFRESH_CONTACT_UNFRIEND_SELF"), Notice::UnfriendedSelf, 1 },
    { PushMatch::InWord, L("REFRESH_CONTACT_UNFRIEND"), Notice::PartnerUnfriended, 2 },
    { PushMatch::InWord, L("CONTACT_UNFRIEND"), Notice::BuddyUnfriend, 3 },
    { PushMatch::InWord, L("REMOVE_FROM_GROUP"), Notice::GroupMembers, 3 },
    { PushMatch::InWord, L("ADDED_TO_GROUP"), Notice::GroupMembers, 3 },
    { PushMatch::InWord, L("RETRIEVE_SHARED_NOTE"), Notice::SharedNotes, 1 },
    { PushMatch::InWord, L("OPEN_GROUP"), Notice::OpenGroup, 2 },
};

const NoticeRule *matchNotice(const QString &text)
{
    for (const NoticeRule &rule : kNotices) {
        if (PushRouter::matches(PushRule { rule.match, rule.word, PushEffect::None }, text))
            return &rule;
    }
    return nullptr;
}

QVariant screenData(const OptionDataClass &data)
{
    return QVariant::fromValue(data);
}

} // namespace

UserChatTraffic::UserChatTraffic(ChatScreenHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
}

UserChatTraffic::~UserChatTraffic()
{
    detach();
}

void UserChatTraffic::attach(GCM *gcm)
{
    if (m_gcm)
        m_gcm->removeEventListener(
            GCMEvent::RETRIEVE, this, &UserChatTraffic::onGcmRetrieveHandler);
    m_gcm = gcm;
    m_detached = false;
    if (gcm)
        gcm->addEventListener(GCMEvent::RETRIEVE, this, &UserChatTraffic::onGcmRetrieveHandler);
    AppModel &model = AppModel::getInstance();
    const QString download(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE);
    if (!m_listensForDownload && !model.hasEventListener(download)) {
        model.addEventListener(download, this, &UserChatTraffic::onDownloadUnretrievedNote);
        m_listensForDownload = true;
    }
}

void UserChatTraffic::detach()
{
    m_detached = true;
    if (m_gcm)
        m_gcm->removeEventListener(
            GCMEvent::RETRIEVE, this, &UserChatTraffic::onGcmRetrieveHandler);
    m_gcm = nullptr;
    // Replies that come after the screen went store nothing.
    delete m_wait;
    if (m_listensForDownload) {
        AppModel::getInstance().removeEventListener(
            QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE), this,
            &UserChatTraffic::onDownloadUnretrievedNote);
        m_listensForDownload = false;
    }
}

// --- Sending ---

void UserChatTraffic::sendClicked()
{
    const bool group = m_host.isGroupChat();
    if (!m_host.userIsActiveStatus()) {
        toast(group ? NOT_A_MEMBER : NOT_A_FRIEND);
        return;
    }
    const QString text = m_host.messageText().trimmed();
    // The input keeps the trimmed text, also when nothing is sent.
    m_host.setMessageText(text);
    if (text.isEmpty()) {
        toast(EMPTY_TEXT);
        return;
    }
    if (offline()) {
        toast(OFFLINE);
        return;
    }
    const OptionDataClass data = m_host.chatData();
    if (group && !PushRouter::isGroupId(data.Type))
        return;
    m_txtToSend = text;
    m_host.clearMessageInput();

    // The row is written first, so it is at the end of the list before the
    // command goes; a row that could not be written is not sent (the data
    // access has told why).
    if (group) {
        const QString gmid = GroupDAO().insertGroupMessage(
            data.Type.toLongLong(), text, QString(TEXT), {}, {}, {}, QString(TEXT));
        if (!gmid.isEmpty())
            sendGroupMessage(gmid);
        return;
    }
    const QString rowID
        = NotesDAO().insertShareIntoHistory(0, text, data.Type, data.Action, {}, QString(MESSAGE));
    GCM *gcm = AppModel::getInstance().gcmLib;
    if (rowID.isEmpty() || !gcm)
        return;
    awaitReply(gcm, rowID, {});
    const AppModel &model = AppModel::getInstance();
    gcm->SendMessage(GCMRequestText::message(
        { QStringLiteral("0"), CaretCodec::userField(model.gcmRegisteredEmailID),
            CaretCodec::userField(model.gcmRegisteredUsername), CaretCodec::userField(data.Type),
            CaretCodec::userField(model.gcmRegisteredUserID), CaretCodec::userField(text),
            CaretCodec::userField(data.Action), CaretCodec::userField(model.gcmRegistrationID) },
        QString(MESSAGE)));
}

void UserChatTraffic::sendGroupMessage(const QString &gmid)
{
    const OptionDataClass data = m_host.chatData();
    GCM *gcm = AppModel::getInstance().gcmLib;
    if (!gcm || gmid.isEmpty() || !PushRouter::isGroupId(data.Type))
        return;
    const QString group = groupNumber(data.Type);
    awaitReply(gcm, gmid, group);
    const AppModel &model = AppModel::getInstance();
    gcm->GroupMessage(GCMRequestText::verbFirst(QString(GroupDAO::SEND_GROUP_MESSAGE),
        { group, CaretCodec::userField(m_txtToSend),
            CaretCodec::userField(model.gcmRegisteredUserID),
            CaretCodec::userField(model.gcmRegisteredEmailID),
            CaretCodec::userField(model.gcmRegisteredUsername),
            CaretCodec::userField(model.gcmRegistrationID), QString(GROUP_MESSAGE), QString(TEXT),
            QStringLiteral("NOTE_ID"), QStringLiteral("NOTE_TITLE"), QStringLiteral("DB_NAME"),
            QStringLiteral("FILE_NAME"), QStringLiteral("FILE_PATH"), QStringLiteral("FILE_SIZE"),
            CaretCodec::userField(data.Action), gmid }));
}

bool UserChatTraffic::awaitReply(GCM *gcm, const QString &rowID, const QString &groupID)
{
    if (!m_wait || m_wait->gcm() != gcm) {
        delete m_wait;
        m_wait = new ChatSendWait(gcm);
    }
    // With another component waiting, the send still goes out; its row then
    // keeps share id 0.
    return m_wait->await({ rowID, m_txtToSend, groupID });
}

QStringList UserChatTraffic::awaitedSends() const
{
    return m_wait ? m_wait->rowIDs() : QStringList();
}

// --- Pushed notices ---

void UserChatTraffic::onGcmRetrieveHandler(const GCMEvent &event)
{
    if (m_detached)
        return;
    const NoticeRule *rule = matchNotice(event.data);
    if (!rule)
        return;
    const QStringList fields = event.data.split(CaretCodec::FieldSeparator);
    if (fields.size() < rule->minFields)
        return;
    handleNotice(rule->notice, fields);
}

void UserChatTraffic::handleNotice(Notice notice, const QStringList &fields)
{
    AppModel &model = AppModel::getInstance();
    const QString one = fieldAt(fields, 1);
    const QString two = fieldAt(fields, 2);

    switch (notice) {
    case Notice::DropboxLinked:
        ConfigDAO().getDropboxLinkedStatus();
        return;
    case Notice::LocationName:
        model.strSelectedLocation = one;
        model.isGpsOn = true;
        return;
    case Notice::GpsOff:
        model.isGpsOn = false;
        return;
    case Notice::GroupPicture:
        if (isOpenGroup(one))
            groupPictureChanged(two);
        return;
    case Notice::GroupName:
        if (isOpenGroup(one)) {
            OptionDataClass data = m_host.chatData();
            data.Action = two;
            m_host.setChatData(data);
            m_host.setTitle(two);
        }
        return;
    case Notice::GroupTap:
        if (isOpenGroup(one)) {
            m_host.refreshStep();
            m_host.markRead();
        } else if (PushRouter::isGroupId(one)) {
            // The tapped group's own conversation takes this screen's place,
            // as "OPEN_GROUP" does; it reads its title, rows and read mark.
            openGroupChat(one);
        }
        return;
    case Notice::GroupMessage:
    case Notice::GroupMembers:
        if (!isOpenGroup(one))
            return;
        m_host.refreshStep();
        m_host.markRead();
        if (notice == Notice::GroupMembers && !two.isEmpty() && two == model.gcmRegisteredUserID)
            m_host.askStatus();
        return;
    case Notice::PartnerMessage:
    case Notice::PartnerSharedNotes:
    case Notice::PartnerContacts:
        if (!isOpenPartner(one))
            return;
        if (notice == Notice::PartnerContacts)
            m_host.askStatus();
        m_host.refreshStep();
        if (notice != Notice::PartnerSharedNotes)
            m_host.markRead();
        return;
    case Notice::ContactRequest: {
        OptionDataClass data;
        data.Mode = QStringLiteral("SHOW_CONTACTS");
        data.Action = QStringLiteral("Buddy Requests");
        m_host.popToFirstAndPush(QString(SHARED_NOTE_VIEW), screenData(data));
        return;
    }
    case Notice::RequestAccepted:
        if (!PushRouter::isEmailAddress(one))
            return;
        m_host.closeMenus();
        // Also for the open partner; the status answer, not the notice,
        // enables sending.
        switchToBuddy(one, two);
        return;
    case Notice::BuddyMessage:
    case Notice::BuddyUnfriend:
        if (!PushRouter::isEmailAddress(one))
            return;
        if (notice == Notice::BuddyUnfriend)
            m_host.closeMenus();
        showBuddyMessage(one, two);
        return;
    case Notice::UnfriendedSelf:
        m_host.closeMenus();
        m_host.popScreen();
        return;
    case Notice::PartnerUnfriended:
        if (!PushRouter::isEmailAddress(one))
            return;
        m_host.closeMenus();
        if (!isOpenPartner(one))
            return;
        m_host.setPartnerUnfriended();
        m_host.refreshStep();
        m_host.markRead();
        return;
    case Notice::SharedNotes: {
        if (model.isMergingShareDB) {
            toast(MERGE_RUNNING);
            return;
        }
        OptionDataClass data;
        data.Mode = QStringLiteral("SHARED_NOTES");
        m_host.popToFirstAndPush(QString(SHARED_NOTE_VIEW), screenData(data));
        return;
    }
    case Notice::OpenGroup:
        if (PushRouter::isGroupId(one))
            openGroupChat(one);
        return;
    }
}

bool UserChatTraffic::isOpenPartner(const QString &address) const
{
    return !m_host.isGroupChat() && PushRouter::isEmailAddress(address)
        && address == m_host.chatData().Type;
}

bool UserChatTraffic::isOpenGroup(const QString &groupID) const
{
    const QString open = m_host.chatData().Type;
    return m_host.isGroupChat() && PushRouter::isGroupId(groupID) && PushRouter::isGroupId(open)
        && groupID.toLongLong() == open.toLongLong();
}

void UserChatTraffic::showBuddyMessage(const QString &address, const QString &name)
{
    if (!isOpenPartner(address)) {
        switchToBuddy(address, name);
        return;
    }
    OptionDataClass data = m_host.chatData();
    data.Action = name;
    m_host.setChatData(data);
    m_host.setHeaderTexts(name, address);
    m_host.applyPictureRule();
    m_host.refreshStep();
    m_host.markRead();
}

void UserChatTraffic::switchToBuddy(const QString &address, const QString &name)
{
    OptionDataClass data = m_host.chatData();
    data.Mode.clear();
    data.Type = address;
    data.Action = name;
    data.Option.clear();
    m_host.setChatData(data);
    m_host.setHeaderTexts(name, address);
    m_host.clearHeaderPicture();
    m_host.applyPictureRule();
    m_host.markRead();
    m_host.reloadFromNewest();
    // The previous conversation's status must not decide what can be sent.
    m_host.askStatus();
}

void UserChatTraffic::openGroupChat(const QString &groupID)
{
    OptionDataClass data;
    data.Mode = GROUP;
    data.Type = groupNumber(groupID);
    data.Option = GET_GROUP_INFO;
    data.Action = GET_GROUP_INFO;
    m_host.replaceWith(QStringLiteral("UserChatView"), screenData(data));
}

void UserChatTraffic::groupPictureChanged(const QString &picture)
{
    const QString stored = QString(GROUP_PICTURE_PREFIX) + picture;
    // A name that is no plain file name counts as a missing picture and is
    // not kept.
    if (!MediaFolder::isSafeName(picture) || !MediaFolder::isSafeName(stored)) {
        m_host.showHeaderPictureFile(QString());
        return;
    }
    OptionDataClass data = m_host.chatData();
    data.Option = picture;
    m_host.setChatData(data);
    m_host.showHeaderPictureFile(
        MediaFolder::existingFileIn(StorageLocations::externalMediaFolder(), stored));
}

// --- Shared notes and attachments ---

void UserChatTraffic::onDownloadUnretrievedNote(const AppModelEvent &)
{
    const AppModel &model = AppModel::getInstance();
    // Two merges never share one transaction.
    if (model.isMergingShareDB) {
        toast(MERGE_RUNNING);
        return;
    }
    m_host.openPopup(QString(DOWNLOADING_SHARED_NOTE_POPUP),
        QVariantMap { { QStringLiteral("sharedID"), model.sharedID },
            { QStringLiteral("sharedNoteID"), model.sharedNoteID } });
}

void UserChatTraffic::offerDeletedNoteDownload()
{
    m_host.openPopup(QString(AlertPopup::NAME),
        QVariantMap { { QStringLiteral("labMessage"), QString(DELETED_NOTE_QUESTION) },
            { QStringLiteral("labHead"), QString(DELETED_NOTE_HEAD) },
            { QStringLiteral("itemType"), QString(AlertPopup::DOWNLOAD_DELETED_SHARED_NOTE) } });
}

void UserChatTraffic::showAttachment(const OptionDataClass &data)
{
    // A bubble that waited for this file's download redraws first.
    AppModel::getInstance().dispatchEvent(QString(AppModelEvent::REFRESH_CHAT_MEDIA));
    const QString &kind = data.Mode;
    const QString &name = data.FileName;
    if (!MediaFolder::isSafeName(name))
        return;
    if (kind == u"PICTURE") {
        QString path = MediaFolder::find(name);
        // A missing file: the viewer opens on the internal folder and shows nothing.
        const QString internal = StorageLocations::internalMediaFolder();
        if (path.isEmpty() && !internal.isEmpty())
            path = QDir(internal).filePath(name);
        m_host.openPopup(QString(PicDisplayPopup::NAME),
            QVariantMap { { QStringLiteral("isSinglePicView"), true },
                { QStringLiteral("picPath"), PicDisplayPopup::sourceForPath(path) } });
        return;
    }
    if (kind != u"VIDEO" && kind != u"VOICE" && kind != u"FILE")
        return;
    // The native requests are split at "^"; the file must be in the media folder.
    if (name.contains(CaretCodec::FieldSeparator) || MediaFolder::find(name).isEmpty())
        return;
    if (kind == u"FILE") {
        if (!m_openPdf)
            m_openPdf = new OpenPDF(this);
        m_openPdf->open(OpenPDF::openRequest(name, OpenPDF::FILE));
        return;
    }
    if (!m_camera)
        m_camera = new CameraActivity(this);
    if (kind == u"VIDEO")
        m_camera->playVideo(name);
    else
        m_camera->playAudio(name);
}
