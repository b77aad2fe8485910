/*
 * Carries the server side of a screen with a chats view and a notes view: phone-book checks,
 * friend suggestions, pushed notices and the download of a shared note. Requests go out through
 * the wrapper held in AppModel, with a handler set to wait before the send. Replies are parsed
 * here, and their effects reach the screen through the host and its ShareDAO. Since the user may
 * have changed tabs meanwhile, handlers compare the host's current list before they touch it.
 * attach() and detach() bracket the listening; a check reply that comes after detach() still
 * updates the phone-book table.
 */
#include "com/views/ShareCentralTraffic.h"

#include "caret/CaretCodec.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/utils/share/SharedNoteDownload.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/PushRouter.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <functional>

namespace {

using L = QLatin1StringView;

// The host's screen mode and current list are compared with these texts, so the host has to use
// the same spelling.
constexpr L SHOW_CONTACTS { "SHOW_CONTACTS" };
constexpr L BUDDIES { "Buddies" };
constexpr L REQUESTS { "Requests" };
constexpr L SUGGESTIONS { "Suggestions" };
constexpr L PHONEBOOK { "Phonebook" };
constexpr L RECEIVED { "Received" };
constexpr L SHARED { "Shared" };
constexpr L USER_CHAT_VIEW { "UserChatView" };

// Kinds handed to ToastNotification when the list that shows their content is loaded again.
constexpr L KIND_REQUEST { "CONTACT_REQUEST" };
constexpr L KIND_ACCEPTED { "CONTACT_REQUEST_ACCEPTED" };
constexpr L KIND_MESSAGE { "MESSAGE" };
constexpr L KIND_UNFRIEND { "CONTACT_UNFRIEND" };
constexpr L KIND_SHARED_NOTE { "SHARED_NOTE" };

// These two split the suggestion reply; pushed notices and check replies are split with the
// separators of CaretCodec.
constexpr L RECORD_SEPARATOR { "@CBS@" };
constexpr L FIELD_SEPARATOR { "^@" };
constexpr L NO_BUDDY_SUGGESTION_FOUND { "NO_BUDDY_SUGGESTION_FOUND" };

// What a notice leads to; several words share one outcome. Nothing is an outcome of its own
// because GROUP_MESSAGE also contains MESSAGE: without its row the search would run on and open a
// chat.
enum class Notice : quint8 {
    DropboxLinked,
    ReloadBuddies,
    Location,
    GpsOff,
    Nothing,
    RefreshSharedNotes,
    RefreshContacts,
    ContactRequest,
    Chat,
    SharedNotes,
    OpenGroup,
};

struct NoticeRule
{
    PushMatch match;
    L word;
    Notice notice;
};

// In this order, the first match wins. Contains-tests read field 0 only, so
// words inside a chat text or a name never route the notice.
constexpr NoticeRule kNotices[] = {
    { PushMatch::Equal, L("DROPBOX_LINKED"), Notice::DropboxLinked },
    { PushMatch::InWord, L("REMOVE_FROM_GROUP"), Notice::ReloadBuddies },
    { PushMatch::InWord, L("ADDED_TO_GROUP"), Notice::ReloadBuddies },
    { PushMatch::InWord, L("LATEST_LOCATION_NAME"), Notice::Location },
    { PushMatch::Equal, L("GPS_STATUS^OFF"), Notice::GpsOff },
    { PushMatch::InWord, L("GROUP_MESSAGE_NEW"), Notice::ReloadBuddies },
    { PushMatch::InWord, L("REFRESH_FILE_MESSAGE"), Notice::ReloadBuddies },
    { PushMatch::InWord, L("GROUP_MESSAGE"), Notice::Nothing },
    { PushMatch::InWord, L("REFRESH_MESSAGE"), Notice::ReloadBuddies },
    { PushMatch::InWord, L("REFRESH_SHARED_NOTES"), Notice::RefreshSharedNotes },
    { PushMatch::InWord, L("REFRESH_CONTACTS"), Notice::RefreshContacts },
    { PushMatch::Equal, L("CONTACT_REQUEST"), Notice::ContactRequest },
    { PushMatch::InWord, L("CONTACT_REQUEST_ACCEPTED"), Notice::Chat },
    { PushMatch::InWord, L("MESSAGE"), Notice::Chat },
    { PushMatch::InWord, L("REFRESH_CONTACT_UNFRIEND"), Notice::ReloadBuddies },
    { PushMatch::InWord, L("CONTACT_UNFRIEND"), Notice::Chat },
    { PushMatch::InWord, L("RETRIEVE_SHARED_NOTE"), Notice::SharedNotes },
    { PushMatch::InWord, L("OPEN_GROUP"), Notice::OpenGroup },
};

// Walks the table from the top and returns a pointer into it, or null when no row fits.
// "REFRESH_MESSAGE" stops at its own row and reloads the buddies, although the later MESSAGE row
// would fit as well. A new word that contains an older one therefore has to stand above it.
const NoticeRule *matchNotice(const QString &text)
{
    for (const NoticeRule &rule : kNotices) {
        if (PushRouter::matches(PushRule { rule.match, rule.word, PushEffect::None }, text))
            return &rule;
    }
    return nullptr;
}

// One working connection of either kind is enough to count as online. The flags are read as
// AppModel holds them; nothing is probed here.
bool offline()
{
    const AppModel &model = AppModel::getInstance();
    return !model.bWIFIConnected && !model.bNetConnected;
}

void clearKind(L kind)
{
    ToastNotification::ClearNotification(QString(kind));
}

void toast(L text)
{
    ToastNotification::ShowToastMessage(QString(text));
}

// One awaited reply. It belongs to the wrapper, not to the screen: a reply
// that comes after the screen went is still taken off the wrapper, and the
// callback decides what of it may still happen.
class PendingReply : public QObject
{
public:
    using Callback = std::function<void(const QString &reply)>;

    // The wrapper is the QObject parent, so a waiter whose reply does not come is deleted together
    // with it.
    PendingReply(GCM *gcm, Callback callback)
        : QObject(gcm)
        , m_gcm(gcm)
        , m_callback(std::move(callback))
    {
    }

    // False when another handler already waits: that one gets the reply.
    bool listen() { return m_gcm->listenForAnswer(this, &PendingReply::onAnswer); }

private:
    void onAnswer(const GCMEvent &event)
    {
        // Progress of someone's transfer is no answer to this request.
        if (m_gcm->takeAnswer(event, this, &PendingReply::onAnswer).isProgress())
            return;
        // The callback moves to the stack because running it may start new work or take the
        // wrapper, and this child, down. deleteLater() puts the deletion off until control is back
        // in the event loop, as this method still runs on the object.
        const Callback callback = std::move(m_callback);
        deleteLater();
        if (callback)
            callback(event.data);
    }

    GCM *m_gcm;
    Callback m_callback;
};

// Sends with the callback waiting for the reply, under the one-waiter rule.
void await(GCM *gcm, PendingReply::Callback callback)
{
    // Call this before sending, so that the waiter stands when the answer comes. If it cannot be
    // registered it is deleted and its callback does not run.
    auto *pending = new PendingReply(gcm, std::move(callback));
    if (!pending->listen())
        delete pending;
}

// The stored phone-book spellings of each address the check sends in lower
// case.
using Spellings = QHash<QString, QStringList>;

// The stored effect of a check reply, which needs no screen. The table is
// matched exactly, so each address the server names marks the rows under
// every spelling the device keeps it in ("Ann@X.org" as well as "ann@x.org").
bool storeCheckReply(const QString &reply, const Spellings &spellings)
{
    // Without the done mark the reply is a failure: the table stays as it was and the caller
    // learns it from false.
    if (!reply.contains(ShareCentralTraffic::USER_CHECK_DONE))
        return false;
    QList<std::pair<QString, QString>> users;
    for (const auto &[address, name] : ShareCentralTraffic::checkPairs(reply)) {
        // An address without a known spelling is stored as the server wrote it. With two spellings
        // kept for one address, a single pair from the reply becomes two entries with the same
        // name.
        const QStringList stored = spellings.value(address.toLower(), { address });
        for (const QString &spelling : stored)
            users.append({ spelling, name });
    }
    ShareDAO().updatePhonebookTable(users);
    return true;
}

// Pushed texts may be shorter than expected; a missing field reads as an empty string instead of
// running past the end of the list.
QString fieldAt(const QStringList &fields, qsizetype index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

} // namespace

// The host is used by nearly all handlers, so it has to outlive the time this object is attached.
// Nothing is listened to until attach().
ShareCentralTraffic::ShareCentralTraffic(ShareCentralHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
}

// Covers an owner that did not detach. After an earlier detach() the pointers are null and the
// flag is off, so nothing is removed twice.
ShareCentralTraffic::~ShareCentralTraffic()
{
    detach();
}

void ShareCentralTraffic::attach(GCM *gcm)
{
    // Attaching again first takes the handler off the old wrapper; otherwise one push could be
    // handled twice.
    if (m_gcm)
        m_gcm->removeEventListener(
            GCMEvent::RETRIEVE, this, &ShareCentralTraffic::onGcmRetrieveHandler);
    m_gcm = gcm;
    m_detached = false;
    if (gcm)
        gcm->addEventListener(GCMEvent::RETRIEVE, this, &ShareCentralTraffic::onGcmRetrieveHandler);
    AppModel &model = AppModel::getInstance();
    const QString download(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE);
    // One listener for the download is enough, so an existing one is left in place. The flag
    // records that the registration is this object's own, and detach() removes it only then.
    if (!m_listensForDownload && !model.hasEventListener(download)) {
        model.addEventListener(download, this, &ShareCentralTraffic::onDownloadUnretrievedNote);
        m_listensForDownload = true;
    }
}

void ShareCentralTraffic::detach()
{
    // Waiting callbacks test this flag beside their QPointer, because the object can live on after
    // its screen has let go of it.
    m_detached = true;
    if (m_gcm)
        m_gcm->removeEventListener(
            GCMEvent::RETRIEVE, this, &ShareCentralTraffic::onGcmRetrieveHandler);
    m_gcm = nullptr;
    // The gather's wrapper was taken from AppModel when the request started and need not be the
    // one in m_gcm, so it has its own pointer and its own removal.
    if (m_gatherGcm)
        m_gatherGcm->removeEventListener(
            GCMEvent::REGISTER, this, &ShareCentralTraffic::onGcmMessageHandler);
    m_gatherGcm = nullptr;
    if (m_listensForDownload) {
        AppModel::getInstance().removeEventListener(
            QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE), this,
            &ShareCentralTraffic::onDownloadUnretrievedNote);
        m_listensForDownload = false;
    }
}

// --- Phone book ---

void ShareCentralTraffic::loadPhonebookAtEntry()
{
    if (!AppModel::getInstance().isPhonebookLoaded)
        gather();
    else
        // Online, the stored addresses go to the server again.
        m_host.shareDao().getAllContacts(!offline());
}

// Offline, the stored rows are shown as they are, since gather() would begin by emptying the
// table. Passing false reads the table without sending the addresses to the server, unlike the
// entry path when online.
void ShareCentralTraffic::loadPhonebookByTab()
{
    if (offline() || AppModel::getInstance().isPhonebookLoaded)
        m_host.shareDao().getAllContacts(false);
    else
        gather();
}

void ShareCentralTraffic::gather()
{
    // Emptied before the device is read, so contacts deleted there since the last time do not
    // linger in the table.
    m_host.shareDao().clearPhoneBookTable();
    GCM *gcm = requestWrapper();
    if (!gcm)
        return;
    // Remembered only when this object is the one waiting, so that detach() has a registration to
    // undo.
    if (gcm->listenForAnswer(this, &ShareCentralTraffic::onGcmMessageHandler))
        m_gatherGcm = gcm;
    gcm->GetAllEmailFromContact();
}

void ShareCentralTraffic::onGcmMessageHandler(const GCMEvent &event)
{
    // Progress leaves m_gatherGcm set and the wait goes on; the real answer passes through and
    // ends it.
    if (m_gatherGcm
        && m_gatherGcm->takeAnswer(event, this, &ShareCentralTraffic::onGcmMessageHandler)
               .isProgress())
        return;
    m_gatherGcm = nullptr;
    // The reply's text says nothing: the table is read as it now stands.
    AppModel::getInstance().isPhonebookLoaded = true;
    // The second half of the chain: when online, true sends the addresses just gathered on to the
    // server check.
    m_host.shareDao().getAllContacts(!offline());
}

void ShareCentralTraffic::prepareContactsForServer(const QVariantList &rows, bool hasRows)
{
    // The rows were asked for earlier; if another list is current by now, only the busy sign is
    // taken down and no check is sent.
    if (!isCurrent(PHONEBOOK)) {
        m_host.setBusyShown(false);
        return;
    }
    toast(VERIFYING);
    // Empty both when there are no rows and when none of them has an address; either way there is
    // nothing to ask the server.
    const QString list = hasRows ? contactAddressList(rows) : QString();
    if (list.isEmpty()) {
        toast(NO_CONTACT_EMAIL);
        m_host.setBusyShown(false);
        return;
    }
    GCM *gcm = requestWrapper();
    if (!gcm)
        return;
    // Maps each lower-case address to the distinct spellings in the rows. The request carries
    // lower case, and without this map the reply could not be led back to rows stored with
    // capitals. It is copied into the callback, as the reply comes after this method has returned.
    Spellings spellings;
    for (const QVariant &row : rows) {
        const QString email = row.toMap().value(QStringLiteral("Email")).toString();
        QStringList &known = spellings[email.toLower()];
        if (!email.isEmpty() && !known.contains(email))
            known.append(email);
    }
    // A reply after the screen went still marks the users in the table.
    await(gcm, [self = QPointer<ShareCentralTraffic>(this), spellings](const QString &reply) {
        if (self && !self->m_detached)
            self->onGcmUserCheckHandler(reply, spellings);
        else
            storeCheckReply(reply, spellings);
    });
    gcm->RegisterGCM(GCMRequestText::verbFirstSingleValue(QString(CHECK_TOVRA_USER), list));
}

void ShareCentralTraffic::onGcmUserCheckHandler(
    const QString &reply, const QHash<QString, QStringList> &spellings)
{
    // The table is written before the screen is told, so the reload below already finds the marks.
    if (!storeCheckReply(reply, spellings)) {
        m_host.setBusyShown(false);
        toast(CHECK_FAILED);
        return;
    }
    toast(CHECK_DONE);
    // False matters here: true would send the addresses to the server again and start the next
    // check from the end of this one.
    m_host.shareDao().getAllContacts(false);
}

QString ShareCentralTraffic::contactAddressList(const QVariantList &rows)
{
    // Rows without an address are left out and the order is kept. Two spellings of one address
    // give two entries, as duplicates are not merged.
    QStringList items;
    items.reserve(rows.size());
    for (const QVariant &row : rows) {
        const QString email = row.toMap().value(QStringLiteral("Email")).toString();
        // A device contact's text must not split the request's fields.
        if (!email.isEmpty())
            items << CaretCodec::userListItem(email);
    }
    return items.join(CaretCodec::ListSeparator).toLower();
}

QList<std::pair<QString, QString>> ShareCentralTraffic::checkPairs(const QString &reply)
{
    // The pairs stand in the second list piece, one per field, as address:name. A reply without
    // that piece gives an empty list.
    QList<std::pair<QString, QString>> pairs;
    const QStringList pieces = reply.split(CaretCodec::ListSeparator);
    if (pieces.size() < 2)
        return pairs;
    for (const QString &part : pieces.at(1).split(CaretCodec::FieldSeparator)) {
        const QStringList fields = part.split(QLatin1Char(':'));
        // Skips a field without a colon or whose first part is no address, so stray text does not
        // reach the phone-book table.
        if (fields.size() < 2 || !PushRouter::isEmailAddress(fields.at(0)))
            continue;
        pairs.append({ fields.at(0), fields.at(1) });
    }
    return pairs;
}

// --- Suggestions ---

void ShareCentralTraffic::requestSuggestions(const QVariantList &requestRows)
{
    // Kept until the reply comes, which is filtered against it. A later call replaces it, so the
    // filter uses the newest request rows even if an earlier waiter takes the reply.
    m_frndReqArr = requestRows;
    GCM *gcm = requestWrapper();
    if (!gcm)
        return;
    // Without the screen there is nothing to show the suggestions in.
    await(gcm, [self = QPointer<ShareCentralTraffic>(this)](const QString &reply) {
        if (self && !self->m_detached)
            self->onBuddySuggestionHandler(reply);
    });
    const AppModel &model = AppModel::getInstance();
    gcm->SendMessage(
        GCMRequestText::message({ CaretCodec::userField(model.gcmRegisteredUserID),
                                    CaretCodec::userField(model.gcmRegisteredEmailID),
                                    CaretCodec::userField(model.gcmRegisteredUsername) },
            QString(BUDDY_SUGGESTION)));
}

void ShareCentralTraffic::onBuddySuggestionHandler(const QString &reply)
{
    // The user left the tab meanwhile: the list there is another one.
    if (!chatsView() || !isCurrent(SUGGESTIONS)) {
        // The busy sign goes down on each way out of this handler, early returns included.
        m_host.setBusyShown(false);
        return;
    }
    if (reply == GCMAnswer::NO_INTERNET_CONNECTION) {
        m_host.setBusyShown(false);
        toast(NO_DATA_CONNECTION);
        return;
    }
    // An answer without suggestions shows the notice in the list's place; the connection and error
    // answers only raise a toast and leave the list alone.
    if (reply == NO_BUDDY_SUGGESTION_FOUND) {
        m_host.showNoDataNotice(QString(NO_DATA_NOTICE));
        m_host.setBusyShown(false);
        toast(NO_SUGGESTION_FOUND);
        return;
    }
    if (reply == GCMAnswer::ERROR) {
        m_host.setBusyShown(false);
        toast(SUGGESTION_ERROR);
        return;
    }
    // Empty when each person is already part of a request, but also when no record could be read.
    // The list on show is then not replaced.
    const QVariantList rows = suggestionRows(reply, m_frndReqArr);
    if (rows.isEmpty())
        toast(ALL_SUGGESTIONS_DROPPED);
    else
        m_host.showRows(rows);
    m_host.setBusyShown(false);
}

QVariantList ShareCentralTraffic::suggestionRows(
    const QString &reply, const QVariantList &requestRows)
{
    QVariantList rows;
    // A record reads name, address, user id, location. "Ann^@MAIL^@7^@Rome@CBS@" splits into one
    // record and an empty piece after the last separator. That empty piece ends the loop, so
    // whatever follows an empty record is not read.
    for (const QString &piece : reply.split(RECORD_SEPARATOR)) {
        if (piece.isEmpty())
            break;
        const QStringList fields = piece.split(FIELD_SEPARATOR);
        // Location is field 3, so four fields are the least that can be read; a shorter record is
        // skipped and the next one still counts.
        if (fields.size() < 4)
            continue;
        const QString &email = fields.at(1);
        bool named = false;
        for (const QVariant &request : requestRows) {
            const QVariantMap r = request.toMap();
            // The other party is the sender of a received request and the recipient of a sent one.
            // A suggestion is dropped when its address equals that party's, as the two already
            // have a request between them.
            const bool received = r.value(QStringLiteral("RequestType")).toString() == "RECEIVED";
            const QString party
                = r.value(received ? QStringLiteral("FromEmailID") : QStringLiteral("ToEmailID"))
                      .toString();
            if (party == email) {
                named = true;
                break;
            }
        }
        if (named)
            continue;
        rows.append(QVariantMap {
            { QStringLiteral("UserID"), fields.at(2) },
            { QStringLiteral("Email"), email },
            { QStringLiteral("Name"), fields.at(0) },
            { QStringLiteral("Location"), fields.at(3) },
            { QStringLiteral("TYPE"), QStringLiteral("SUGGESTION") },
        });
    }
    return rows;
}

// --- Pushed notices ---

void ShareCentralTraffic::onGcmRetrieveHandler(const GCMEvent &event)
{
    const QString &text = event.data;
    const NoticeRule *rule = matchNotice(text);
    if (!rule)
        return;
    const QStringList fields = text.split(CaretCodec::FieldSeparator);
    AppModel &model = AppModel::getInstance();
    ShareDAO &dao = m_host.shareDao();

    switch (rule->notice) {
    case Notice::DropboxLinked:
        ConfigDAO().getDropboxLinkedStatus();
        return;
    case Notice::ReloadBuddies:
        // On another list the reload is skipped, since its rows would land in a list that is not
        // the buddies.
        if (buddiesCurrent())
            reloadBuddies();
        return;
    case Notice::Location:
        model.strSelectedLocation = fieldAt(fields, 1);
        model.isGpsOn = true;
        return;
    case Notice::GpsOff:
        model.isGpsOn = false;
        return;
    case Notice::Nothing:
        return;
    case Notice::RefreshSharedNotes:
        // Reloads whichever list shows the change: the buddies in the chats view, or the received
        // notes outside it. On other lists the notice has no effect.
        if (buddiesCurrent()) {
            reloadBuddies();
        } else if (!chatsView() && isCurrent(RECEIVED)) {
            clearKind(KIND_SHARED_NOTE);
            dao.getAllSharedNotes(QStringLiteral("RECEIVED"));
        }
        return;
    case Notice::RefreshContacts: {
        if (!chatsView())
            return;
        // The invitation word contains REFRESH_CONTACTS and so arrives by the same rule; it has to
        // be told apart here.
        const bool invitation = PushRouter::matches(
            PushRule { PushMatch::InWord, L("REFRESH_CONTACTS_INVITATION"), PushEffect::None },
            text);
        // An invitation changes the requests, not the buddies, so with Buddies current it does
        // nothing. On Requests and Phonebook both words reload alike.
        if (isCurrent(BUDDIES) && !invitation) {
            clearKind(KIND_ACCEPTED);
            clearKind(KIND_MESSAGE);
            clearKind(KIND_UNFRIEND);
            reloadBuddies();
        } else if (isCurrent(REQUESTS)) {
            clearKind(KIND_REQUEST);
            dao.getTovraRequests();
        } else if (isCurrent(PHONEBOOK)) {
            dao.getAllContacts(false);
        }
        return;
    }
    case Notice::ContactRequest:
        if (!chatsView())
            m_host.switchToChatsView();
        // The list is named and emptied before the query, so old rows do not stand under Requests
        // and the answer finds its list current.
        m_host.setScreenAction(QString(REQUESTS));
        m_host.setCurrentList(QString(REQUESTS));
        m_host.emptyList();
        clearKind(KIND_REQUEST);
        dao.getTovraRequests();
        return;
    case Notice::Chat: {
        const QString address = fieldAt(fields, 1);
        // The address comes from the pushed text and becomes the chat's key, so anything that is
        // no address opens no screen.
        if (!PushRouter::isEmailAddress(address))
            return;
        OptionDataClass data;
        data.Type = address;
        data.Action = fieldAt(fields, 2);
        m_host.pushScreen(QString(USER_CHAT_VIEW), QVariant::fromValue(data));
        return;
    }
    case Notice::SharedNotes:
        // Tested before the tabs change, so a notice that is turned away leaves the screen as it
        // was.
        if (model.isMergingShareDB) {
            toast(SharedNoteDownload::MERGE_RUNNING);
            return;
        }
        m_host.showNotesTabs();
        if (chatsView()) {
            m_host.switchToNotesView();
            clearKind(KIND_SHARED_NOTE);
            dao.getAllSharedNotes(QStringLiteral("RECEIVED"));
        } else {
            m_host.setCurrentList(QString(SHARED));
            dao.getAllSharedNotes(QStringLiteral("SHARED"));
        }
        return;
    case Notice::OpenGroup: {
        const QString group = fieldAt(fields, 1);
        if (!PushRouter::isGroupId(group))
            return;
        // Sent before the chat screen is pushed, so that a listener can react first; without one
        // the event is not sent.
        const QString unload(AppModelEvent::UNLOAD_LISTEN_IN);
        if (model.hasEventListener(unload))
            model.dispatchEvent(unload);
        OptionDataClass data;
        data.Mode = QStringLiteral("GROUP");
        // Goes through a number and back, so the screen gets the id in plain decimal form.
        data.Type = QString::number(group.toLongLong());
        data.Option = QStringLiteral("GET_GROUP_INFO");
        data.Action = QStringLiteral("GET_GROUP_INFO");
        m_host.pushScreen(QString(USER_CHAT_VIEW), QVariant::fromValue(data));
        return;
    }
    }
}

// --- Shared-note download ---

void ShareCentralTraffic::onDownloadUnretrievedNote(const AppModelEvent &)
{
    // The event itself carries nothing that is read here: both ids have to be in AppModel before
    // it is dispatched.
    const AppModel &model = AppModel::getInstance();
    Stage *stage = Stage::current();
    // The download belongs to the screen on top, which need not be the one this object serves;
    // without a stage the owner is null.
    QWidget *owner = stage ? stage->screens()->activeScreen() : nullptr;
    // Refused with its toast while another merge runs.
    SharedNoteDownload::open(owner, model.sharedID, model.sharedNoteID);
}

// --- Helpers ---

bool ShareCentralTraffic::chatsView() const
{
    // Modes other than this one are handled as the notes side.
    return m_host.screenMode() == SHOW_CONTACTS;
}

bool ShareCentralTraffic::isCurrent(QLatin1StringView list) const
{
    return m_host.currentList() == list;
}

bool ShareCentralTraffic::buddiesCurrent() const
{
    return chatsView() && isCurrent(BUDDIES);
}

void ShareCentralTraffic::reloadBuddies()
{
    m_host.shareDao().getRecentContactsChat();
}

// Read anew for each request, since AppModel may hold another wrapper by then, or none; callers
// have to test for null before they send.
GCM *ShareCentralTraffic::requestWrapper() const
{
    return AppModel::getInstance().gcmLib;
}
