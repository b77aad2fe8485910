/*
 * Shows a group's picture, creator line and participants, and lets the user rename it, change its
 * picture, add or remove members, leave it or delete it. Opening the screen registers it on the
 * event bus and asks for the group's details, whose answer builds the list. A command for the
 * server locks the controls and is handed to a GroupCommandWait, which lives on the push wrapper,
 * stores the effects of the reply and then tells the screen, if it is still there, to close or to
 * unlock. Deletion works on local tables alone. Leaving undoes the registrations once, whichever
 * way the screen goes.
 */
#include "com/views/GroupInfoView.h"

#include "bitmap/BitmapData.h"
#include "bitmap/PictureFormat.h"
#include "caret/CaretCodec.h"
#include "com/components/HeaderHeight.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/TextFit.h"
#include "com/components/popups/GCM_Share/TakeMorePopup.h"
#include "com/components/popups/InputPopup.h"
#include "com/components/renderers/GroupChat/GroupHeaderRenderer.h"
#include "com/components/renderers/GroupChat/GroupUserRenderer.h"
#include "com/components/renderers/ThumbnailCache.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/PictureServer.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/CameraEvent.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMAnswer.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/PushRouter.h"
#include "com/views/profile/ProfilePicture.h"
#include "storage/StorageLocations.h"
#include "ui/ListItemRenderer.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <optional>

namespace {

constexpr QLatin1StringView kGroupDetails { "GROUP_DETAILS" };
constexpr QLatin1StringView kAddUserToGroup { "ADD_USER_TO_GROUP" };
constexpr QLatin1StringView kInitiateExit { "INITIATE_EXIT_GROUP" };
constexpr QLatin1StringView kInitiateRemove { "INITIATE_REMOVE_FROM_GROUP" };
constexpr QLatin1StringView kInitiateDelete { "INITIATE_DELETE_GROUP" };
constexpr QLatin1StringView kExitGroup { "EXIT_GROUP" };
constexpr QLatin1StringView kRemoveFromGroup { "REMOVE_FROM_GROUP" };
constexpr QLatin1StringView kChangeGroupName { "CHANGE_GROUP_NAME" };
constexpr QLatin1StringView kChangeGroupPic { "CHANGE_GROUP_PIC" };
// Serves twice: as the success word of an add reply and as the element that ends the list of new
// ids in it.
constexpr QLatin1StringView kAddedToGroupWord { "ADD_TO_GROUP_SUCCESSFUL" };
constexpr QLatin1StringView kFileUploaded { "FILE_UPLOADED" };
constexpr QLatin1StringView kInfo { "INFO" };
constexpr QLatin1StringView kAddUserPopup { "AddUserToGroupPopup" };
constexpr QLatin1StringView kPicDisplayPopup { "PicDisplayPopup" };
constexpr QLatin1StringView kUserChatView { "UserChatView" };

QString text(const QVariantMap &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

// A whole number of a reply field; none for anything else.
std::optional<qint64> wholeNumber(const QString &field)
{
    bool ok = false;
    // Spaces around the number are allowed: " 42 " gives 42, while an empty field or "12a" gives
    // none.
    const qint64 n = field.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Pushed "has" tests look inside field 0 only, so a word in a later field
// (a name, a title) never decides.
bool fieldZeroHas(const QString &pushed, QLatin1StringView word)
{
    return pushed.section(CaretCodec::FieldSeparator, 0, 0).contains(word);
}

bool sameGroup(const QString &field, const QString &groupId)
{
    // The ids are compared as numbers. Both are tested first because toLongLong gives 0 for text
    // that is no number, and two unreadable ids would then pass as the same group.
    return PushRouter::isGroupId(field) && PushRouter::isGroupId(groupId)
        && field.toLongLong() == groupId.toLongLong();
}

void setPixelFont(QWidget *widget, int px, bool bold = false)
{
    QFont f = widget->font();
    f.setFamily(QStringLiteral("calibri"));
    // A size of 0 means the class sets none: family and weight change, the widget's size stays.
    if (px > 0)
        f.setPixelSize(px);
    f.setBold(bold);
    widget->setFont(f);
}

bool isOffline()
{
    const AppModel &model = AppModel::getInstance();
    // One working connection of either sort is enough to count as online.
    return !model.bWIFIConnected && !model.bNetConnected;
}

} // namespace

// --- The wait for one command's reply ---

// Lives on the push wrapper from the request to its final reply, so a reply
// after the screen was left is still stored. It holds everything the reply's
// effects need; the screen is only told the outcome while it is there.
class GroupCommandWait : public QObject
{
public:
    // Says which command was sent. The handler compares it with the success word of the reply, and
    // store chooses its effects by it.
    enum class Kind { Add, Exit, Remove, Rename, Picture };

    // The wrapper is the parent, so the wait outlives the screen. The group and user ids are
    // copied now because the screen may be gone, and the model changed, when the reply comes.
    GroupCommandWait(GCM *gcm, GroupInfoView *screen)
        : QObject(gcm)
        , m_gcm(gcm)
        , m_screen(screen)
    {
        const AppModel &model = AppModel::getInstance();
        m_groupId = screen->groupId();
        m_myUserId = model.gcmRegisteredUserID;
        m_myName = model.gcmRegisteredUsername;
    }

    // The screen fills in what its command needs before sending: newName for a rename, removedName
    // for a removal, the two lists for an add, pictureName for an upload and the picture command
    // after it.
    Kind kind = Kind::Exit;
    QString newName;
    QString removedName;
    QStringList addEmails;
    QStringList addNames;
    QString pictureName;

    void sendCommand(Kind k, const QString &request)
    {
        kind = k;
        if (!m_gcm) {
            deleteLater();
            return;
        }
        // The handler is in place before the request goes out, so a reply that arrives while
        // GroupMessage is still running is not missed.
        const bool waits = m_gcm->listenForAnswer(this, &GroupCommandWait::onGcmMessageHandler);
        m_gcm->GroupMessage(request);
        // Another request's handler takes the reply: nobody waits here.
        if (!waits)
            deleteLater();
    }

    // First of the two steps of a picture change. The file goes up here; the upload's reply then
    // starts the CHANGE_GROUP_PIC command on the same wait.
    void sendUpload(const QString &request)
    {
        if (!m_gcm) {
            deleteLater();
            return;
        }
        const bool waits = m_gcm->listenForAnswer(this, &GroupCommandWait::onGcmUploadDBHandler);
        m_gcm->FileTransfer(request);
        if (!waits)
            deleteLater();
    }

private:
    void onGcmUploadDBHandler(const GCMEvent &event)
    {
        const GCMAnswer answer
            = m_gcm->takeAnswer(event, this, &GroupCommandWait::onGcmUploadDBHandler);
        // Progress is not an outcome, so the wait stays for the final reply.
        if (answer.isProgress())
            return;
        const QString &reply = answer.text();
        if (reply.contains(GCMAnswer::ERROR)) {
            fail(GroupInfoView::UPLOAD_ERROR);
        } else if (reply == GCMAnswer::NO_INTERNET_CONNECTION) {
            fail(GroupInfoView::UPLOAD_NO_CONNECTION);
        } else if (reply.contains(kFileUploaded)) {
            const AppModel &model = AppModel::getInstance();
            // The wait is not finished here: it goes on with onGcmMessageHandler as its next
            // handler, and the screen stays locked across both steps. The picture counts as
            // changed once the second reply says so.
            sendCommand(Kind::Picture,
                GCMRequestText::verbFirst(kChangeGroupPic,
                    { m_groupId, pictureName, model.gcmRegisteredUserID, model.gcmRegisteredEmailID,
                        CaretCodec::userField(model.gcmRegisteredUsername),
                        model.gcmRegistrationID }));
        } else {
            // "ABORT_SUCCESSFUL" and any other final reply: not uploaded.
            fail(GroupInfoView::UPLOAD_ERROR);
        }
    }

    // Sorts the final reply: no connection and errors end with a toast, the success word of the
    // command that was sent is stored and reported, and anything else ends as a failure without a
    // toast.
    void onGcmMessageHandler(const GCMEvent &event)
    {
        const GCMAnswer answer
            = m_gcm->takeAnswer(event, this, &GroupCommandWait::onGcmMessageHandler);
        if (answer.isProgress())
            return;
        const QString &reply = answer.text();
        if (reply == GCMAnswer::NO_INTERNET_CONNECTION) {
            fail(GroupInfoView::NO_CONNECTION);
            return;
        }
        if (reply.contains(GCMAnswer::ERROR)) {
            fail(GroupInfoView::NETWORK_ERROR);
            return;
        }
        static const std::pair<QLatin1StringView, Kind> words[] {
            { QLatin1StringView("REMOVE_FROM_GROUP_SUCCESSFUL"), Kind::Remove },
            { QLatin1StringView("EXIT_GROUP_SUCCESSFUL"), Kind::Exit },
            { QLatin1StringView("CHANGE_GROUP_NAME_SUCCESSFUL"), Kind::Rename },
            { QLatin1StringView("CHANGE_GROUP_PIC_SUCCESSFUL"), Kind::Picture },
            { kAddedToGroupWord, Kind::Add },
        };
        // The words are looked for inside the reply, not compared with it, because a reply carries
        // ids as well. A removal, for instance, has the member's id in its second field.
        for (const auto &[word, k] : words) {
            if (!reply.contains(word))
                continue;
            // The reply of another command than the one sent stores nothing:
            // its effects would need state this wait does not hold.
            if (k != kind)
                break;
            store(reply);
            finish(true);
            return;
        }
        // None of the words (or not this command's): the screen is not left
        // busy for good.
        finish(false);
    }

    // Adds a line about the change to the group's own conversation, marked INFO both as sender and
    // as kind of message.
    void infoLine(GroupDAO &dao, const QString &line)
    {
        dao.insertGroupMessage(m_groupId.toLongLong(), line, kInfo, {}, {}, {}, kInfo);
    }

    void lastMessage(GroupDAO &dao, const QString &line)
    {
        dao.updateGroupLastMessage(line, kInfo, m_myName, m_groupId);
    }

    void store(const QString &reply)
    {
        // Each kind writes its line into the conversation, makes its change to the group tables
        // and sets the group's last message, so that the chat and the list of groups tell the same
        // story.
        GroupDAO dao;
        switch (kind) {
        case Kind::Remove: {
            const QString line = removedName + QStringLiteral(" removed from the group");
            // From "REMOVE_FROM_GROUP_SUCCESSFUL^12" this reads 12. A field that is no whole
            // number is passed on as 0.
            const auto id = wholeNumber(reply.section(CaretCodec::FieldSeparator, 1, 1));
            infoLine(dao, line);
            dao.updateGroupOnUserExit(QString::number(id.value_or(0)), m_groupId);
            lastMessage(dao, line);
            break;
        }
        case Kind::Exit: {
            const QString line = QStringLiteral("You left the group");
            infoLine(dao, line);
            dao.updateGroupOnUserExit(m_myUserId, m_groupId);
            lastMessage(dao, line);
            break;
        }
        case Kind::Rename: {
            const QString line
                = QStringLiteral("You changed the group name to '") + newName + u'\'';
            infoLine(dao, line);
            dao.updateGroupName(newName, m_groupId);
            lastMessage(dao, line);
            break;
        }
        // No name is written here: onItemCapturedHandler stored the picture's name before the
        // upload began.
        case Kind::Picture: {
            const QString line = QStringLiteral("You changed the group pic");
            infoLine(dao, line);
            lastMessage(dao, line);
            break;
        }
        case Kind::Add:
            storeAdded(dao, reply);
            break;
        }
    }

    // Only ids that pair with a sent address are stored; the summary goes
    // with the last one stored. A failing statement ends the walk.
    void storeAdded(GroupDAO &dao, const QString &reply)
    {
        // The data access reports a failure on the bus and not by a return value, so this flag is
        // how the loop learns of it. The flag is declared before errorWatch and so outlives it,
        // which matters because the handler holds a reference to it.
        bool failed = false;
        QObject errorWatch;
        TovraEvent::getInstance().addEventListener(TovraEvent::ON_ERROR, &errorWatch,
            [&failed](const TovraAbstractEvent &) { failed = true; });
        const QStringList elements = reply.split(CaretCodec::ListSeparator);
        QString lastLine;
        // Ids and addresses pair by position, so a bad id is skipped without shifting the rest.
        // With three addresses and the elements 11, x, 13 and the closing word, 11 goes to the
        // first address, 13 to the third, and the summary names the third.
        for (qsizetype i = 0; i < elements.size() && !failed; ++i) {
            if (elements.at(i) == kAddedToGroupWord || i >= addEmails.size())
                break;
            const auto id = wholeNumber(elements.at(i));
            if (!id)
                continue;
            const QString name = i < addNames.size() ? addNames.at(i) : QString();
            const QString line = name + QStringLiteral(" added to group");
            infoLine(dao, line);
            // Tested between the two statements, so a line that could not be written is not
            // followed by the member it announces.
            if (failed)
                break;
            dao.addGroupNewUsers(
                m_groupId.toLongLong(), QString::number(*id), name, addEmails.at(i), false);
            // Set after both writes, so the group's last message cannot name someone who was not
            // stored.
            if (!failed)
                lastLine = line;
        }
        if (!failed && !lastLine.isEmpty())
            lastMessage(dao, lastLine);
    }

    void fail(QLatin1StringView toast)
    {
        ToastNotification::ShowToastMessage(QString(toast));
        finish(false);
    }

    void finish(bool succeeded)
    {
        // The pointer alone is not enough: a screen that has been left can still exist for a
        // while, and it must not pop anything from the stack then.
        if (m_screen && !m_screen->m_left) {
            if (succeeded)
                m_screen->commandSucceeded();
            else
                m_screen->commandFailed();
        }
        // Deferred because finish runs inside this object's own handler, which still has to
        // return.
        deleteLater();
    }

    // Guarded, since the wrapper can be destroyed and renewed apart from the screen.
    QPointer<GCM> m_gcm;
    QPointer<GroupInfoView> m_screen;
    QString m_groupId;
    QString m_myUserId;
    QString m_myName;
};

// --- Pure parts ---

GroupInfoView::Sizes GroupInfoView::sizesFor(const QString &deviceRes)
{
    const QLatin1StringView logo("TovraIcon");
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return { 120, 62, 37, 36, logo };
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return { 90, 54, 30, 30, logo };
    if (deviceRes == ResolutionManager::HIGH)
        return { 80, 48, 28, 28, logo };
    // The font sizes of 0 leave the widgets at the size they have: setPixelFont skips the size and
    // fitTitle returns at once.
    if (deviceRes == ResolutionManager::MEDIUM)
        return { 75, 44, 0, 0, QLatin1StringView("TovraIconMed") };
    return { 65, 36, 24, 24, logo };
}

QString GroupInfoView::titleText(const QString &groupTitle)
{
    return u'\'' + groupTitle + u'\'' + GROUP_INFO;
}

QString GroupInfoView::safePictureName(const QString &name)
{
    // Both forms are tested because both become file names: the bare name is stored and sent, the
    // prefixed one names the cached copy. The result is the name unchanged or nothing; a bad name
    // is not repaired.
    if (ProfilePicture::safeName(name, ProfilePicture::Use::Sent).isEmpty()
        || ProfilePicture::safeName(PICTURE_PREFIX + name, ProfilePicture::Use::Sent).isEmpty()
        || !MediaFolder::isSafeName(name))
        return {};
    return name;
}

QUrl GroupInfoView::pictureUrl(const QString &name)
{
    if (safePictureName(name).isEmpty())
        return {};
    // Encodes the name as a single path segment, so "a b.jpg" becomes "a%20b.jpg" and a character
    // such as "?" or "#" cannot end the path early.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name));
    const QUrl url(
        PictureServer::base() + PictureServer::GROUP_PICTURE_PATH + encoded, QUrl::StrictMode);
    // An empty URL tells loadPicture to stay with the group icon and fetch nothing.
    if (!url.isValid() || url.host().isEmpty() || !ThumbnailFetch::isFetchable(url))
        return {};
    return url;
}

// Writes a downloaded picture to the media folder under its prefixed name, where loadPicture looks
// first the next time. Returns the path, or an empty string on any failure, in which case the
// caller goes on with the image in memory.
QString GroupInfoView::cachePicture(const QString &name, const QImage &image)
{
    const QString folder = StorageLocations::externalMediaFolder();
    if (folder.isEmpty() || safePictureName(name).isEmpty() || image.isNull()
        || !QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(PICTURE_PREFIX + name);
    const QByteArray bytes = JPEGEncoder(JpegQuality).encode(BitmapData::fromImage(image));
    if (bytes.isEmpty())
        return {};
    // QSaveFile writes through a link: a stray link of that name goes first,
    // so nothing outside the folder is written.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        return {};
    // QSaveFile puts the file in place at commit, so a write that breaks off leaves no half
    // picture under the name that later openings would read.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return path;
}

ListItemRenderer *GroupInfoView::list_RendererFunction(const QVariant &record, QWidget *parent)
{
    // showParticipants puts one record of the header type in front of the members; a record
    // without that type gets a member row.
    if (record.toMap().value(QStringLiteral("Type")).toString() == GroupHeaderRenderer::HEADER_TYPE)
        return new GroupHeaderRenderer(parent);
    return new GroupUserRenderer(parent);
}

void GroupInfoView::registerWithUi()
{
    UiRegistry::registerScreen(NAME, [] { return new GroupInfoView; });
}

// --- Building ---

GroupInfoView::GroupInfoView(QWidget *parent)
    : Screen(NAME, parent)
    , m_rect(new QWidget(this))
    , m_group1(new QPushButton(m_rect))
    , m_logo(new QLabel(m_group1))
    , m_title(new QLabel(m_rect))
    , m_bi(new BusyIndicator(m_rect))
    , m_btnChangePic(new QToolButton(m_rect))
    , m_btnEdit(new QToolButton(m_rect))
    , m_btnAddUser(new QToolButton(m_rect))
    , m_scroller(new QScrollArea(this))
    , m_grpPic(new QPushButton)
    , m_imgGroupPic(new QLabel(m_grpPic))
    , m_lblPic(new QLabel)
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
    , m_grpExit(new QPushButton(this))
    , m_lblExit(new QLabel(QString(EXIT_GROUP_LABEL), m_grpExit))
{
    // A QWidget subclass paints the background of its style sheet only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "GroupInfoView { background: #FFFFFF; }"
        "QWidget#rect { background: #33475B; }"
        "QWidget#rect QLabel { color: #FFFFFF; background: transparent; }"
        "QWidget#rect QToolButton, QPushButton#group1 { border: none; background: transparent; "
        "color: #FFFFFF; }"
        "QWidget#rect QToolButton:pressed, QPushButton#group1:pressed { background: #4F6B86; }"
        "QPushButton#grpPic { border: none; background: #F2F4F6; padding: 0px; }"
        "QLabel#lblPic { color: #33475B; }"
        "QPushButton#grpExit { border: none; border-top: 1px solid #C9D1D9; "
        "background: #FFFFFF; }"
        "QPushButton#grpExit:pressed { background: #F6DADA; }"
        "QLabel#lblExit { color: #C0392B; font-weight: bold; }"));

    m_rect->setObjectName(QStringLiteral("rect"));
    m_rect->setAttribute(Qt::WA_StyledBackground);
    m_group1->setObjectName(QStringLiteral("group1"));
    m_group1->setFlat(true);
    m_group1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto *backRow = new QHBoxLayout(m_group1);
    backRow->setContentsMargins(8, 0, 8, 0);
    backRow->addWidget(m_logo);
    // A tap on the logo has to reach the button around it. The picture and exit labels are made
    // transparent for the same reason.
    m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setObjectName(QStringLiteral("title"));
    // The title holds a name chosen by users; as plain text, markup characters in it are shown and
    // not interpreted.
    m_title->setTextFormat(Qt::PlainText);
    // Two lines in the header rather than lose "Group Info" after the name.
    m_title->setWordWrap(true);
    m_bi->setObjectName(QStringLiteral("bi"));
    m_btnChangePic->setObjectName(QStringLiteral("btnChangePic"));
    m_btnChangePic->setText(QStringLiteral("Picture"));
    m_btnEdit->setObjectName(QStringLiteral("btnEdit"));
    m_btnEdit->setToolTip(QStringLiteral("Rename"));
    m_btnAddUser->setObjectName(QStringLiteral("btnAddUser"));
    m_btnAddUser->setToolTip(QStringLiteral("Add participants"));
    // Stays hidden until showParticipants finds that the user is the admin of an active group.
    m_btnAddUser->hide();
    for (QToolButton *b : { m_btnChangePic, m_btnEdit, m_btnAddUser })
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto *header = new QHBoxLayout(m_rect);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    header->addWidget(m_group1);
    header->addWidget(m_title, 1);
    header->addWidget(m_bi, 0, Qt::AlignVCenter);
    header->addWidget(m_btnChangePic);
    header->addWidget(m_btnEdit);
    header->addWidget(m_btnAddUser);

    m_scroller->setObjectName(QStringLiteral("scroller"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    content->setStyleSheet(QStringLiteral("QWidget#content { background: #FFFFFF; }"));
    m_scroller->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_grpPic->setObjectName(QStringLiteral("grpPic"));
    // The picture spans the list's width, which a scroll bar that shows
    // narrows: a picture as wide as the screen would push the whole list
    // under the bar.
    m_grpPic->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The button can change width without a resize of the screen, as when the scroll bar appears;
    // eventFilter then places the picture again.
    m_grpPic->installEventFilter(this);
    m_imgGroupPic->setObjectName(QStringLiteral("imgGroupPic"));
    m_imgGroupPic->setAlignment(Qt::AlignCenter);
    m_imgGroupPic->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lblPic->setObjectName(QStringLiteral("lblPic"));
    m_lblPic->setTextFormat(Qt::PlainText);
    m_lblPic->setWordWrap(true);
    m_lblPic->setContentsMargins(12, 0, 12, 0);
    m_list->setObjectName(QStringLiteral("list"));
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    column->addWidget(m_grpPic);
    column->addWidget(m_lblPic);
    column->addWidget(m_list);
    column->addStretch(1);

    m_grpExit->setObjectName(QStringLiteral("grpExit"));
    m_lblExit->setObjectName(QStringLiteral("lblExit"));
    m_lblExit->setAlignment(Qt::AlignCenter);
    m_lblExit->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *exitRow = new QHBoxLayout(m_grpExit);
    exitRow->setContentsMargins(8, 8, 8, 8);
    exitRow->addWidget(m_lblExit);

    auto *screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(0);
    screen->addWidget(m_rect);
    screen->addWidget(m_scroller, 1);
    screen->addWidget(m_grpExit);

    connect(m_group1, &QPushButton::clicked, this, &GroupInfoView::group1_clickHandler);
    connect(m_btnChangePic, &QToolButton::clicked, this, &GroupInfoView::btnChangePic_clickHandler);
    connect(m_btnEdit, &QToolButton::clicked, this, &GroupInfoView::btnEdit_clickHandler);
    connect(m_btnAddUser, &QToolButton::clicked, this, &GroupInfoView::btnAddUser_clickHandler);
    connect(m_grpPic, &QPushButton::clicked, this, &GroupInfoView::grpPic_clickHandler);
    connect(m_grpExit, &QPushButton::clicked, this, &GroupInfoView::grpExit_clickHandler);

    // The group icon stands in from the start, before any record is known.
    setPicture(AppModel::getInstance().groupIcon(), QVariant());
}

GroupInfoView::~GroupInfoView()
{
    // For a screen destroyed without being deactivated first; after a normal exit m_left makes
    // this do nothing.
    leave();
}

// --- Opening ---

void GroupInfoView::onDataChanged()
{
    // Setting the record again brings control back here, and a second pass would repeat the
    // registrations and the query.
    if (m_opened)
        return;
    m_opened = true;
    AppModel &model = AppModel::getInstance();
    m_record = data().toMap();
    // For a group, the record's profileEmailID field holds the group id.
    m_groupId = text(m_record, "profileEmailID");
    m_profileName = text(m_record, "profileName");
    // A name that fails the test becomes empty here, so the rest of the screen treats the group as
    // one without a picture.
    m_profilePicName = safePictureName(text(m_record, "profilePicName"));
    m_isActive = m_record.value(QStringLiteral("isActive")).toBool();

    // The bus and the wrapper stay those of the chat below.
    TovraEvent &bus = TovraEvent::getInstance();
    // Removing first keeps this to one registration, so an event is not handled twice.
    bus.removeEventListener(TovraEvent::TOVRA_EVENT, this, &GroupInfoView::Tovra_Event_Handler);
    bus.addEventListener(TovraEvent::TOVRA_EVENT, this, &GroupInfoView::Tovra_Event_Handler);
    m_gcm = model.gcmLib ? model.gcmLib : model.renewGcmLib();
    m_gcm->removeEventListener(GCMEvent::RETRIEVE, this, &GroupInfoView::onGcmRetrieveHandler);
    // Listens for pushes only when nobody else does after its own removal; a listener already
    // there keeps them, and one push does not get two handlers.
    if (!m_gcm->hasEventListener(GCMEvent::RETRIEVE))
        m_gcm->addEventListener(GCMEvent::RETRIEVE, this, &GroupInfoView::onGcmRetrieveHandler);

    m_bi->show();
    // Asked after the bus listener is in place, because the GROUP_DETAILS answer arrives there.
    ShareDAO().getGroupDetails(m_groupId);
    m_title->setText(titleText(m_profileName));

    const Sizes s = sizesFor(model.deviceRes);
    for (QToolButton *b : { m_btnChangePic, m_btnEdit, m_btnAddUser }) {
        b->setFixedWidth(s.headButtonWidth);
        // The icon takes two fifths of the button's width: 120 gives 48.
        const int side = s.headButtonWidth * 2 / 5;
        b->setIconSize(QSize(side, side));
    }
    m_bi->setSide(s.busySide);
    setPixelFont(m_title, s.titleFont, true);
    setPixelFont(m_lblPic, s.infoFont);
    setPixelFont(m_lblExit, s.infoFont, true);
    setPixelFont(m_btnChangePic, s.infoFont > 0 ? s.infoFont * 2 / 3 : 0);
    // The button's own hint knows nothing of the label inside it.
    m_grpExit->setMinimumHeight(m_lblExit->sizeHint().height() * 2);
    m_btnEdit->setIcon(QPixmap::fromImage(HeaderIconModel::getInstance().getIcon("Edit")));
    // Needs the title's text and font, both set above.
    fitTitle();
    loadPicture();
}

void GroupInfoView::updateRecord(const char *key, const QVariant &value)
{
    m_record.insert(QLatin1String(key), value);
    // The stack entry keeps the record; the guard keeps this from reopening.
    setData(m_record);
}

void GroupInfoView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    const Stage *stage = Stage::current();
    const QSize stageSize = stage ? stage->size() : size();
    const AppModel &model = AppModel::getInstance();
    const int headerHeight = qMax(1,
        HeaderHeight::of(stageSize, model.deviceType, model.deviceRes, stage ? stage->dpi() : 0));
    // The steps below depend on this order: fitPicture reads the header's fixed height, and
    // fitTitle reads the title's width after the header has been laid out.
    m_rect->setFixedHeight(headerHeight);
    HeaderHeight::fitLogo(m_logo, m_group1,
        HeaderIconModel::getInstance().getIcon(sizesFor(model.deviceRes).logo), headerHeight, 16);
    fitPicture();
    // Lays the header out now; otherwise fitTitle would measure the room the title had before the
    // resize.
    m_rect->layout()->activate();
    fitTitle();
}

void GroupInfoView::fitPicture()
{
    // The picture spans the width, at most half the screen's height; on a
    // low screen (a turned phone) it gives way so that the list's head and
    // its first participant stand in view without a scroll, down to a fifth
    // of the height.
    const int width = qMax(1, this->width());
    int pictureHeight = qMin(width * 3 / 4, height() / 2);
    const int exitHeight = qMax(m_grpExit->minimumHeight(), m_grpExit->sizeHint().height());
    // The header's height as fixed for this size, before the layout sets it.
    const int view = height() - m_rect->minimumHeight() - exitHeight;
    const int gap = m_scroller->widget()->layout()->spacing();
    int below = 2 * gap + (m_lblPic->text().isEmpty() ? 0 : m_lblPic->heightForWidth(width));
    // The first two rows are the list's head and the first participant. Before the details arrive
    // there are none, and showParticipants calls this method again once there are.
    for (qsizetype i = 0; i < qMin<qsizetype>(2, m_rows.size()); ++i)
        below += m_rows.at(i)->minimumHeight();
    // On an upright 480 x 800 screen the wish is min(360, 400) = 360, and with 680 of view and 146
    // needed below, it stands. Turned to 800 x 480 the wish is 240, but a view of 360 less 146
    // leaves 214, so the picture takes 214, above the floor of 96.
    pictureHeight = qMax(qMin(pictureHeight, view - below), height() / 5);
    m_grpPic->setFixedHeight(qMax(1, pictureHeight));
    placePicture();
}

bool GroupInfoView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grpPic && event->type() == QEvent::Resize)
        placePicture();
    return Screen::eventFilter(watched, event);
}

void GroupInfoView::fitTitle()
{
    // The class's size where the title's lines fit the header, else a
    // smaller one, down to three quarters of it.
    const int full = sizesFor(AppModel::getInstance().deviceRes).titleFont;
    const QRect room = m_title->contentsRect();
    if (full <= 0 || room.width() <= 1)
        return;
    // Measured from the full size on each call and not from the present one, so a title that was
    // shrunk can grow again when it gets shorter or the screen wider.
    QFont f = m_title->font();
    f.setPixelSize(full);
    // For a full size of 37 the smallest size tried is 37 * 3 / 4 = 27.
    f.setPixelSize(TextFit::wrappedPixelSize(m_title->text(), f, room.size(), full * 3 / 4));
    if (f != m_title->font())
        m_title->setFont(f);
}

ScreenStack *GroupInfoView::stack() const
{
    // Climbs the parents to the nearest stack. A screen outside a stack gets null, so callers test
    // the result before they pop.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *s = qobject_cast<ScreenStack *>(w))
            return s;
    return nullptr;
}

// --- Bus ---

void GroupInfoView::Tovra_Event_Handler(const TovraAbstractEvent &event)
{
    const auto *data = event.dataAs<OptionDataClass>();
    if (!data)
        return;
    const QString &action = data->Action;
    // Handled before the busy test, since an answer with members must be shown even while a
    // command is running.
    if (action == kGroupDetails) {
        showParticipants(*data);
        return;
    }
    // One command at a time: its controls are disabled while it runs.
    if (m_busy)
        return;
    // The events use general fields: an add carries the addresses in Option and the names in Mode,
    // a removal has everything in Option, and a rename has the new name in Mode.
    if (action == kAddUserToGroup)
        sendAdd(data->Option, data->Mode);
    else if (action == kInitiateExit)
        sendExit();
    else if (action == kInitiateRemove)
        sendRemove(data->Option);
    else if (action == kInitiateDelete)
        deleteLocally();
    else if (action == InputPopup::GROUP_NAME_CHANGED)
        sendRename(data->Mode);
}

void GroupInfoView::showParticipants(const OptionDataClass &data)
{
    // An empty answer leaves the rows as they are and ends the wait indicator.
    if (data.resultArr.isEmpty()) {
        m_bi->hide();
        m_lblPic->setText(QString(NO_MEMBERS));
        m_lblExit->setText(QString(DELETE_GROUP_LABEL));
        return;
    }
    AppModel &model = AppModel::getInstance();
    bool adminSeen = false;
    // Each answer lists the members as they are now: someone who left is no
    // longer left out of the add pop-up's candidates.
    m_groupUserEmailIDs.clear();
    for (const QVariant &r : data.resultArr) {
        const QVariantMap row = r.toMap();
        const QString email = text(row, "EmailID");
        // The list starts with a separator, as in "^a^b"; btnAddUser_clickHandler cuts off that
        // first character before it hands the list on.
        m_groupUserEmailIDs += CaretCodec::FieldSeparator + email;
        // The first admin row gives the creator line and decides whether the user is the admin.
        // Rows after it still add their address above.
        if (adminSeen || !row.value(QStringLiteral("IsAdmin")).toBool())
            continue;
        adminSeen = true;
        if (email == model.gcmRegisteredEmailID) {
            m_userIsAdmin = true;
            // Shared with the rest of the program through the model, so leave() sets it back to
            // false.
            model.UserIsGroupAdmin = true;
        }
        m_lblPic->setText(
            CREATED_BY + text(row, "Name") + CREATED_ON + text(row, "AddedOnDateTime"));
    }
    // An inactive group offers deletion in place of leaving, and no button to add people even to
    // its admin.
    if (!m_isActive) {
        m_lblExit->setText(QString(DELETE_GROUP_LABEL));
    } else if (m_userIsAdmin) {
        m_btnAddUser->setIcon(
            QPixmap::fromImage(HeaderIconModel::getInstance().getIcon("AddContact")));
        m_btnAddUser->show();
    }

    m_records.clear();
    m_records.append(
        QVariantMap { { QStringLiteral("Type"), QString(GroupHeaderRenderer::HEADER_TYPE) },
            { QStringLiteral("Title"), QStringLiteral("Participants") },
            { QStringLiteral("Count"), data.resultArr.size() } });
    // This overload of append adds the members one by one, so that head and members form one flat
    // list and not a list within a list.
    m_records.append(data.resultArr);
    for (ListItemRenderer *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    for (const QVariant &record : std::as_const(m_records)) {
        ListItemRenderer *row = list_RendererFunction(record, m_list);
        // The record goes in before the hint is asked for, so the minimum height is that of the
        // filled row.
        row->setData(record);
        // A box layout asks a height-for-width row its own layout's height,
        // which the rows leave to their hint: the hint is the floor.
        row->setMinimumHeight(row->sizeHint().height());
        m_listLayout->addWidget(row);
        m_rows.append(row);
    }
    m_bi->hide();
    // The space needed below the picture depends on the rows just made, so the picture is measured
    // again.
    fitPicture();
}

// --- Commands ---

GroupCommandWait *GroupInfoView::newWait()
{
    // The wrapper may have been replaced since the screen opened. With none at hand the result is
    // null, and the callers return before they lock the screen or change a name.
    if (!m_gcm)
        m_gcm = AppModel::getInstance().gcmLib;
    return m_gcm ? new GroupCommandWait(m_gcm, this) : nullptr;
}

void GroupInfoView::sendAdd(const QString &emails, const QString &names)
{
    GroupCommandWait *wait = newWait();
    if (!wait)
        return;
    setBusy(true);
    // These lists stay as they came, while the encoded copies go out in the request. Both keep the
    // same order, because storeAdded matches the ids of the reply to these addresses by position.
    wait->addEmails = emails.split(CaretCodec::ListSeparator);
    wait->addNames = names.split(CaretCodec::ListSeparator);
    QStringList sent;
    for (const QString &email : std::as_const(wait->addEmails))
        sent << CaretCodec::userListItem(email);
    const AppModel &model = AppModel::getInstance();
    wait->sendCommand(GroupCommandWait::Kind::Add,
        GCMRequestText::verbFirst(kAddUserToGroup,
            { m_groupId, CaretCodec::userField(m_profileName), model.gcmRegisteredUserID,
                model.gcmRegisteredEmailID, CaretCodec::userField(model.gcmRegisteredUsername),
                model.gcmRegistrationID, CaretCodec::joinList(sent),
                m_profilePicName.isEmpty() ? QString(DEFAULT_PICTURE) : m_profilePicName }));
}

void GroupInfoView::sendRemove(const QString &option)
{
    // Id first, address last: a "^" in the name cannot move them.
    const QStringList parts = option.split(CaretCodec::FieldSeparator);
    if (parts.size() < 3)
        return;
    const QString userId = parts.first();
    const QString email = parts.last();
    const QString name = parts.mid(1, parts.size() - 2).join(CaretCodec::FieldSeparator);
    GroupCommandWait *wait = newWait();
    if (!wait)
        return;
    setBusy(true);
    wait->removedName = name;
    const AppModel &model = AppModel::getInstance();
    wait->sendCommand(GroupCommandWait::Kind::Remove,
        GCMRequestText::verbFirst(kRemoveFromGroup,
            { m_groupId, CaretCodec::userField(m_profileName), CaretCodec::userField(userId),
                CaretCodec::userField(email), CaretCodec::userField(name), model.gcmRegistrationID,
                model.gcmRegisteredUserID, model.gcmRegisteredEmailID }));
}

void GroupInfoView::sendExit()
{
    GroupCommandWait *wait = newWait();
    if (!wait)
        return;
    setBusy(true);
    const AppModel &model = AppModel::getInstance();
    // On success the wait stores the exit under the user id it copied when it was made.
    wait->sendCommand(GroupCommandWait::Kind::Exit,
        GCMRequestText::verbFirst(kExitGroup,
            { m_groupId, CaretCodec::userField(m_profileName), model.gcmRegisteredUserID,
                model.gcmRegisteredEmailID, CaretCodec::userField(model.gcmRegisteredUsername),
                model.gcmRegistrationID }));
}

void GroupInfoView::sendRename(const QString &name)
{
    if (name.isEmpty())
        return;
    GroupCommandWait *wait = newWait();
    if (!wait)
        return;
    setBusy(true);
    ToastNotification::ShowToastMessage(QString(UPDATING_NAME));
    wait->newName = name;
    // The title keeps the old name until the chat shows the new one.
    m_profileName = name;
    // The screen's record takes the new name before the server answers; the group's stored name
    // changes in GroupCommandWait::store, after the success word.
    updateRecord("profileName", name);
    const AppModel &model = AppModel::getInstance();
    wait->sendCommand(GroupCommandWait::Kind::Rename,
        GCMRequestText::verbFirst(kChangeGroupName,
            { m_groupId, CaretCodec::userField(name), model.gcmRegisteredUserID,
                model.gcmRegisteredEmailID, CaretCodec::userField(model.gcmRegisteredUsername),
                model.gcmRegistrationID }));
}

void GroupInfoView::deleteLocally()
{
    // Nothing is sent: the group goes from the local tables alone, so no wait object is made.
    setBusy(true);
    GroupDAO dao;
    dao.deleteFromGroupUser(m_groupId);
    dao.deleteFromBroadcastGroup(m_groupId);
    m_bi->hide();
    // The messages' table goes last: popping this screen builds the chat
    // below it again on its way out, and the chat asks for its page, which
    // would meet a table already gone ("no such table").
    const QString groupId = m_groupId;
    // From here on, locals are used in place of members, because popping can destroy this screen
    // while the method is still running.
    ScreenStack *screens = stack();
    if (screens && screens->activeScreen() == this) {
        // This screen and the chat below it.
        screens->popScreen();
        // The bottom screen is not popped. A stack of three goes down to one; a stack of two loses
        // this screen and keeps the one below.
        if (screens->length() >= 2)
            screens->popScreen();
    }
    // Uses the copied id, since m_groupId may have gone with the screen.
    dao.dropGroupTable(groupId);
}

void GroupInfoView::setBusy(bool busy)
{
    m_busy = busy;
    m_bi->setVisible(busy);
    // The header is locked as a whole, so the back button in it is out of reach too while a
    // command runs.
    for (QWidget *w : std::initializer_list<QWidget *> { m_grpExit, m_rect, m_scroller })
        w->setEnabled(!busy);
}

void GroupInfoView::commandFailed()
{
    // The screen stays open with its controls unlocked, ready for another try.
    setBusy(false);
}

void GroupInfoView::commandSucceeded()
{
    m_bi->hide();
    ScreenStack *screens = stack();
    // Pops only while this screen is on top; otherwise the call would close whatever had been
    // opened over it.
    if (screens && screens->activeScreen() == this)
        screens->popScreen();
}

// --- Controls ---

void GroupInfoView::group1_clickHandler()
{
    // The back button does nothing while a pop-up is open.
    if (!AppModel::getInstance().popupArray.isEmpty())
        return;
    ScreenStack *screens = stack();
    if (screens && screens->activeScreen() == this)
        screens->popScreen();
}

void GroupInfoView::btnEdit_clickHandler()
{
    if (!m_isActive || m_busy)
        return;
    const QVariantMap fields { { QStringLiteral("popupType"), QString(InputPopup::GROUP_NAME) },
        { QStringLiteral("title"), m_profileName } };
    // The pop-up does not rename by itself: the new name comes back on the bus as
    // GROUP_NAME_CHANGED and goes to sendRename.
    if (Popup *popup = UiRegistry::createPopup(QString(InputPopup::NAME), fields))
        popup->open(this, true);
}

void GroupInfoView::btnAddUser_clickHandler()
{
    if (!m_isActive || !m_userIsAdmin || m_busy)
        return;
    const QVariantMap fields { { QStringLiteral("excludedUserEmailIds"),
        m_groupUserEmailIDs.mid(1) } };
    if (Popup *popup = UiRegistry::createPopup(QString(kAddUserPopup), fields))
        popup->open(this, true);
}

void GroupInfoView::grpExit_clickHandler()
{
    if (m_busy)
        return;
    // The question follows the group's state: an inactive group is deleted, an active one is left.
    // Nothing happens here beyond asking; the commands start from the bus events.
    const bool deletes = !m_isActive;
    const QVariantMap fields {
        { QStringLiteral("btnType"),
            QString(deletes ? TakeMorePopup::DELETE_GROUP : TakeMorePopup::EXIT_GROUP) },
        { QStringLiteral("labMessage"), QString(deletes ? DELETE_QUESTION : EXIT_QUESTION) },
    };
    if (Popup *popup = UiRegistry::createPopup(QString(TakeMorePopup::NAME), fields))
        popup->open(this, true);
}

void GroupInfoView::btnChangePic_clickHandler()
{
    if (!m_isActive || m_busy)
        return;
    // One camera object at a time: a former one goes before the new one is made and listened to.
    delete m_camera;
    m_camera = new CameraActivity(this);
    m_camera->addEventListener(
        CameraEvent::ITEM_CAPTURED, this, &GroupInfoView::onItemCapturedHandler);
    QString base;
    if (m_profilePicName.isEmpty()) {
        base = NEW_PICTURE_PREFIX + QUuid::createUuid().toString(QUuid::WithoutBraces);
    } else {
        // The base goes to the camera without its ending: "team.jpg" gives "team", and a name
        // without ".jpg" is used whole. A group without a picture gets a new unique name instead.
        const qsizetype jpg = m_profilePicName.lastIndexOf(QLatin1String(".jpg"));
        base = jpg >= 0 ? m_profilePicName.left(jpg) : m_profilePicName;
    }
    const QString kind = CameraActivity::ATTACH_PROFILE_PIC;
    m_camera->captureFromAttachment(CaretCodec::join({ kind, kind, base, QStringLiteral("0") }));
}

void GroupInfoView::onItemCapturedHandler(const CameraEvent &event)
{
    // One capture gives one result, so the listener goes before the result is looked at.
    m_camera->removeEventListener(
        CameraEvent::ITEM_CAPTURED, this, &GroupInfoView::onItemCapturedHandler);
    if (event.data == CameraActivity::NOT_CAPTURED) {
        ToastNotification::ShowToastMessage(QString(NOT_ATTACHED));
        return;
    }
    if (!event.data.contains(u'@'))
        return;
    // A name that is no safe base name is never looked up, stored or sent.
    const QString name = safePictureName(event.data.section(u'@', 1, 1));
    // Tested again although the button tested it: another command may have started while the
    // camera was open.
    if (name.isEmpty() || m_busy)
        return;
    // The picture must already lie in the media folder under its prefixed name; without the file
    // nothing is sent or changed.
    const QString file = MediaFolder::find(PICTURE_PREFIX + name);
    if (file.isEmpty())
        return;
    GroupCommandWait *wait = newWait();
    if (!wait)
        return;
    setBusy(true);
    ToastNotification::ShowToastMessage(QString(UPDATING_PIC));
    // Screen, record and local table take the new name before the upload starts. A download still
    // running for the old name then finds that its name no longer matches.
    m_profilePicName = name;
    updateRecord("profilePicName", name);
    GroupDAO().updateGroupPicName(name, m_groupId);
    showPictureFile(file);
    wait->pictureName = name;
    wait->sendUpload(GCMRequestText::fileTransfer(name, name,
        AppModel::getInstance().gcmRegisteredEmailID, GCMRequestText::UPLOAD_GROUP_PROFILE_PIC));
}

// --- Picture ---

void GroupInfoView::loadPicture()
{
    // A fetch for an earlier picture is dropped first, so that it cannot deliver over the new one.
    delete m_fetch;
    m_fetch = nullptr;
    const QString name = m_profilePicName;
    const QString external = StorageLocations::externalMediaFolder();
    if (!name.isEmpty()) {
        // The sources are tried in order: the cached copy under the prefixed name, then a file
        // under the bare name, then the server. Without a name or a connection, the group icon
        // ends the search after the first.
        if (const QString cached = MediaFolder::existingFileIn(external, PICTURE_PREFIX + name);
            !cached.isEmpty()) {
            showPictureFile(cached);
            return;
        }
    }
    if (name.isEmpty() || isOffline()) {
        setPicture(AppModel::getInstance().groupIcon(), QVariant());
        return;
    }
    if (const QString stored = MediaFolder::existingFileIn(external, name); !stored.isEmpty()) {
        showPictureFile(stored);
        return;
    }
    const QUrl url = pictureUrl(name);
    // The icon is shown while the download runs, and it stays if there is no URL to fetch.
    setPicture(AppModel::getInstance().groupIcon(), QVariant());
    if (url.isEmpty())
        return;
    m_fetch = new ThumbnailFetch(url.toString(QUrl::FullyEncoded), QString(), this);
    connect(m_fetch, &ThumbnailFetch::imageReady, this, [this, name](const QImage &image) {
        // A picture chosen meanwhile stays.
        if (name != m_profilePicName)
            return;
        const QString file = cachePicture(name, image);
        // If the copy could not be written, the image itself becomes the source, so the full-size
        // pop-up still has something to show.
        setPicture(image, file.isEmpty() ? QVariant(image) : QVariant(file));
    });
}

void GroupInfoView::showPictureFile(const QString &path)
{
    // Dropping the fetch keeps a late download from replacing the file shown here.
    delete m_fetch;
    m_fetch = nullptr;
    const QImage image = PictureFormat::read(path);
    // A file that cannot be read as a picture falls back to the group icon.
    setPicture(image.isNull() ? AppModel::getInstance().groupIcon() : image,
        image.isNull() ? QVariant() : QVariant(path));
}

void GroupInfoView::setPicture(const QImage &image, const QVariant &source)
{
    m_picture = image;
    // The source is what the full-size pop-up receives: a file path where there is one, else the
    // image.
    m_pictureSource = source.isValid() ? source : QVariant(image);
    placePicture();
}

void GroupInfoView::placePicture()
{
    const QSize box = m_grpPic->size();
    m_imgGroupPic->setGeometry(0, 0, box.width(), box.height());
    // Before the first layout the button may have no area, and scaling to it would give nothing to
    // show.
    if (m_picture.isNull() || box.isEmpty()) {
        m_imgGroupPic->clear();
        return;
    }
    // Fills the box and cuts off what sticks out, measured from the top left corner. A 400 x 400
    // picture in a 360 x 180 box is scaled to 360 x 360, and its upper 180 pixels are kept.
    m_imgGroupPic->setPixmap(QPixmap::fromImage(
        m_picture.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
            .copy(QRect(QPoint(0, 0), box))));
}

void GroupInfoView::grpPic_clickHandler()
{
    // Without a picture of its own the group shows the icon, and there is nothing to enlarge.
    if (m_profilePicName.isEmpty())
        return;
    const QVariantMap fields { { QStringLiteral("isSinglePicView"), true },
        { QStringLiteral("picSourceObject"), m_pictureSource } };
    if (Popup *popup = UiRegistry::createPopup(QString(kPicDisplayPopup), fields))
        popup->open(this, true);
}

// --- Pushed notices ---

void GroupInfoView::onGcmRetrieveHandler(const GCMEvent &event)
{
    const QString &pushed = event.data;
    if (pushed == QLatin1String("DROPBOX_LINKED"))
        return;
    const QStringList fields = pushed.split(CaretCodec::FieldSeparator);
    // A field past the end reads as empty, so a short message fails the id tests below and needs
    // no length checks.
    const auto field
        = [&fields](qsizetype i) { return i < fields.size() ? fields.at(i) : QString(); };
    // The fields are the word, the group id and the picture's name, as in
    // "GROUP_PROFILE_CHANGED^12^team.jpg". The new picture is looked up in the media folder and
    // not downloaded here; if it is not there, the icon is shown.
    if (fieldZeroHas(pushed, QLatin1StringView("GROUP_PROFILE_CHANGED"))
        && sameGroup(field(1), m_groupId)) {
        const QString name = safePictureName(field(2));
        const QString file = name.isEmpty()
            ? QString()
            : MediaFolder::existingFileIn(
                StorageLocations::externalMediaFolder(), PICTURE_PREFIX + name);
        if (file.isEmpty())
            setPicture(AppModel::getInstance().groupIcon(), QVariant());
        else
            showPictureFile(file);
        return;
    }
    if (fieldZeroHas(pushed, QLatin1StringView("GROUP_NAME_CHANGED"))
        && sameGroup(field(1), m_groupId)) {
        m_profileName = field(2);
        // The record is updated with the title, so that the stack entry does not bring the old
        // name back.
        updateRecord("profileName", m_profileName);
        m_title->setText(titleText(m_profileName));
        fitTitle();
        return;
    }
    if ((fieldZeroHas(pushed, QLatin1StringView("REMOVE_FROM_GROUP"))
            || fieldZeroHas(pushed, QLatin1StringView("ADDED_TO_GROUP")))
        && sameGroup(field(1), m_groupId)) {
        // Whoever joined or left, the list shown is this group's: read again.
        ShareDAO().getGroupDetails(m_groupId);
        return;
    }
    // Unlike the notices above, this one may name a different group, so the id is tested for form
    // and not against the group shown.
    if (fieldZeroHas(pushed, QLatin1StringView("OPEN_GROUP"))) {
        if (!PushRouter::isGroupId(field(1)))
            return;
        OptionDataClass data;
        data.Mode = QStringLiteral("GROUP");
        data.Type = field(1);
        data.Option = QStringLiteral("GET_GROUP_INFO");
        data.Action = QStringLiteral("GET_GROUP_INFO");
        // Found before the pops, since this screen may be gone after the first one; from there on
        // only locals are used.
        ScreenStack *screens = stack();
        if (!screens)
            return;
        // Takes off this screen and the chat below it but leaves the bottom one, then opens the
        // chat of the named group. With three screens one is left under the new chat; with two,
        // one pop is enough.
        if (screens->length() >= 2)
            screens->popScreen();
        if (screens->length() >= 2)
            screens->popScreen();
        screens->pushScreen(UiRegistry::screen(kUserChatView), QVariant::fromValue(data));
    }
}

// --- Leaving ---

void GroupInfoView::onDeactivated()
{
    leave();
}

void GroupInfoView::leave()
{
    if (m_left)
        return;
    // Set before the clean-up, so that the destructor's call does nothing and a waiting command no
    // longer reports to this screen.
    m_left = true;
    // A pending command's wait stays on the wrapper.
    if (m_opened)
        AppModel::getInstance().UserIsGroupAdmin = false;
    // Handlers bound to this screen go now and not at its destruction, so an event that arrives in
    // between cannot act on a screen no longer shown.
    TovraEvent::getInstance().removeEventListener(
        TovraEvent::TOVRA_EVENT, this, &GroupInfoView::Tovra_Event_Handler);
    if (m_gcm)
        m_gcm->removeEventListener(GCMEvent::RETRIEVE, this, &GroupInfoView::onGcmRetrieveHandler);
    if (m_camera)
        m_camera->removeEventListeners(this);
    // Ends a download that is still running; its result would have no place to be shown.
    delete m_fetch;
    m_fetch = nullptr;
}
