/*
 * Drives one dialog that can send a buddy request, accept a received one or invite a person by
 * mail, with only the widgets of the current mode visible. The opener's fields choose the mode and
 * fill the texts once, before the first layout; later layout passes only size the form for the
 * stage and the device density. Pressing an action button puts the form into its waiting state and
 * hands a copy of the data to a separate exchange object, which sends the message, reads the
 * reply, writes the local tables and history and shows a toast. The exchange reaches back to the
 * dialog only to end the waiting state and, on success, to close it. Focus in a text area holds
 * the dialog's vertical place, so that moves down are undone while the user types.
 */
#include "com/components/popups/GCM_Share/AddInviteUserPopup.h"

#include "caret/CaretCodec.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/GCM_Share/ShareMessageCodec.h"
#include "com/components/popups/KeyboardLift.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/PopupManager.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace {

using L = QLatin1StringView;
using Sizes = AddInviteUserPopup::Sizes;

// Floor for the computed width in pixels; widthFor still lets a narrower stage win over it.
constexpr int MIN_WIDTH = 460;
// Share of the pop-up's width given to the text area groups; updateLayout splits the remainder
// into equal side margins for the labels.
constexpr int GROUP_PERCENT = 90;

// The layout's own values, where the density table leaves one open.
constexpr Sizes LAID_OUT { 70, 26, 24, 26, 70, 24, 24, 24, 160, 12 };

// One row of size overrides per density. The plain ints must be given in each row; an empty
// optional falls back to the same field of LAID_OUT in sizesFor, so a zero here would be taken as
// a real size and not as "unset".
struct DensityRow
{
    // Compared for equality with the device density, so at most one row applies.
    L density;
    int headHeight;
    int headFont;
    int messageFont;
    std::optional<int> captionFont;
    std::optional<int> buttonHeight;
    std::optional<int> sendButtonFont;
    std::optional<int> buttonFont;
    std::optional<int> areaFont;
    std::optional<int> areaHeight;
    std::optional<int> rowGap;
};

// The values are positional and follow the member order of DensityRow. In the HIGH row, for
// example, only the first four are set (80, 28, 26, 28), so the button height comes out as 70, the
// area height as 160 and the row gap as 12, all from LAID_OUT.
const DensityRow DENSITY_SIZES[] {
    { ResolutionManager::LOW, 60, 24, 22, 24, 55, 20, {}, {}, {}, {} },
    { ResolutionManager::MEDIUM, 70, 25, 23, 25, 60, {}, {}, {}, {}, {} },
    { ResolutionManager::HIGH, 80, 28, 26, 28, {}, {}, {}, {}, {}, {} },
    { ResolutionManager::VERY_HIGH, 80, 30, 27, {}, {}, {}, {}, {}, {}, {} },
    { ResolutionManager::VERY_VERY_HIGH, 110, 40, 36, 40, 95, 30, 30, 37, 250, 25 },
};

// What one send has to remember until its reply: the pop-up may be gone by
// then.
struct Pending
{
    // Read from the model once per send and used for both the message and the later table entries,
    // so the two agree even if the model changes in between.
    ShareSender sender;
    QString emailId;
    QString userName;
    QString text; // the request message or invitation text, as sent
    // Only an acceptance fills this in; requests and invitations pass 0 and get their server id
    // from the reply.
    qint32 serverReqId = 0;
};

// One send and its reply. Not a child of the pop-up, so a reply after the
// pop-up closed is still written and announced; the pop-up is only touched
// while it is there. Deletes itself after its final reply, or with the
// pop-up when no reply can reach it (another listener holds the wrapper).
class BuddyRequestExchange : public QObject
{
public:
    // Decides three things: which handler listens for the reply, how a response is parsed, and
    // which failure notice is shown.
    enum class Kind { Request, Acceptance, Invitation };

    // Takes no parent, so whoever creates an exchange must call send(), which arranges for its
    // deletion.
    BuddyRequestExchange(AddInviteUserPopup *popup, Kind kind, Pending pending)
        : m_popup(popup)
        , m_kind(kind)
        , m_pending(std::move(pending))
    {
    }

    // Registers for the reply first and sends second. Without a wrapper nothing can be sent, so it
    // reports the failure at once, while the caller is still inside its own send method.
    void send(const QString &text)
    {
        GCM *gcm = AppModel::getInstance().gcmLib;
        if (!gcm) {
            fail();
            deleteLater();
            return;
        }
        m_gcm = gcm;
        // No reply can come once the wrapper is gone, so the exchange ends with it instead of
        // staying behind without an owner.
        connect(gcm, &QObject::destroyed, this, &QObject::deleteLater);
        // A contact request is answered in a different format from the other two kinds, hence the
        // separate handler. The same member function has to be passed to takeAnswer later, so keep
        // the pairs in step.
        const bool listening = m_kind == Kind::Request
            ? gcm->listenForAnswer(this, &BuddyRequestExchange::onGcmMessageHandler)
            : gcm->listenForAnswer(this, &BuddyRequestExchange::onGcmResponseHandler);
        if (!listening) {
            if (m_popup)
                connect(m_popup, &QObject::destroyed, this, &QObject::deleteLater);
            else
                deleteLater();
        }
        // Must come after listenForAnswer, or a quick reply could arrive with nobody listening.
        gcm->SendMessage(text);
    }

private:
    // Handles the reply to a contact request. A progress event returns early and leaves the
    // exchange waiting; any other event is final and ends in deleteLater.
    void onGcmMessageHandler(const GCMEvent &event)
    {
        if (!m_gcm
            || m_gcm->takeAnswer(event, this, &BuddyRequestExchange::onGcmMessageHandler)
                   .isProgress())
            return;
        const ShareMessageCodec::RequestReply reply
            = ShareMessageCodec::readRequestReply(event.data);
        if (reply.delivered) {
            // The rows are built from the stored copy and not from the pop-up's fields, because
            // the pop-up may no longer exist here.
            const Pending &p = m_pending;
            ShareDAO().insertContactRequestSentInfo(p.sender.email, p.sender.name, p.text,
                p.emailId, p.userName, QString::number(reply.serverRequestID));
            NotesDAO().insertShareIntoHistory(reply.shareID, p.text, p.emailId, p.userName,
                QString(), QString(ShareMessageCodec::CONTACT_REQUEST_MESSAGE));
            ToastNotification::ShowToastMessage(AddInviteUserPopup::REQUEST_SENT);
            succeed();
        } else {
            fail();
        }
        // Deferred deletion, since this object's own handler is still running.
        deleteLater();
    }

    // Handles replies to acceptances and invitations. As with requests, progress events are passed
    // over and the first final event finishes the exchange, whatever its outcome.
    void onGcmResponseHandler(const GCMEvent &event)
    {
        if (!m_gcm
            || m_gcm->takeAnswer(event, this, &BuddyRequestExchange::onGcmResponseHandler)
                   .isProgress())
            return;
        using Reply = ShareMessageCodec::ResponseReply;
        // The parser is told what was sent, so that it can read the reply in that context.
        const Reply reply = ShareMessageCodec::readResponseReply(event.data,
            m_kind == Kind::Acceptance ? ShareMessageCodec::ResponseTo::Acceptance
                                       : ShareMessageCodec::ResponseTo::Invitation);
        const Pending &p = m_pending;
        switch (reply.kind) {
        // The pending request is removed and the sender of it becomes a contact. The contact's
        // name and profile come from the reply, not from the userName the pop-up was opened with.
        case Reply::Accepted: {
            ShareDAO dao;
            dao.deleteTovraRequest(p.emailId, p.sender.email);
            dao.insertTovraContact(reply.friendUserID, p.emailId, reply.name, reply.phone,
                reply.profileMessage, reply.dateOfBirth, reply.location, reply.pictureName);
            dao.updateChatHistoryOnFriendAccept(p.emailId);
            NotesDAO().insertShareIntoHistory(reply.shareID,
                QString(ShareMessageCodec::REQUEST_ACCEPTED_TEXT), p.emailId, reply.name, QString(),
                QString(ShareMessageCodec::CONTACT_ACCEPT_MESSAGE));
            ToastNotification::ShowToastMessage(AddInviteUserPopup::REQUEST_ACCEPTED);
            succeed();
            break;
        }
        // The request is updated by its server id, the one the acceptance was sent with. This
        // counts as a finished exchange, so the pop-up closes here as well.
        case Reply::Declined:
            ShareDAO().updateTovraRequest(p.serverReqId);
            ToastNotification::ShowToastMessage(AddInviteUserPopup::REQUEST_DECLINED);
            succeed();
            break;
        case Reply::InvitationSent:
            // Stores the invitation text as it was sent, under the request id the server has just
            // given.
            ShareDAO().insertTovraInvitationData(
                reply.serverRequestID, p.text, p.emailId, p.userName);
            // The history shows the request wording, not the invitation.
            NotesDAO().insertShareIntoHistory(reply.shareID,
                ShareMessageCodec::defaultRequestMessage(p.userName), p.emailId, p.userName,
                QString(), QString(ShareMessageCodec::CONTACT_REQUEST_MESSAGE));
            ToastNotification::ShowToastMessage(AddInviteUserPopup::INVITATION_SENT);
            succeed();
            break;
        case Reply::AcceptError:
        case Reply::DeclineError:
        case Reply::InvitationError:
        case Reply::Unrecognised:
            // Also a reply of no word of this request (no connection, a
            // stray answer): the user can try again.
            fail();
            break;
        }
        deleteLater();
    }

    // Means that the server's answer has been dealt with, not that the answer was favourable: a
    // declined request ends here too. Does nothing when the pop-up has been destroyed.
    void succeed()
    {
        if (!m_popup)
            return;
        m_popup->endWaiting();
        m_popup->close();
    }

    // Leaves the pop-up open with its button enabled again, so another press can start a new
    // exchange. The toast is shown even when the pop-up has gone.
    void fail()
    {
        if (m_popup)
            m_popup->endWaiting();
        ToastNotification::ShowToastMessage(m_kind == Kind::Request
                ? QString(AddInviteUserPopup::REQUEST_FAILED)
                : QString(AddInviteUserPopup::ERRORED));
    }

    // Becomes null by itself when the pop-up is destroyed, which is what the tests in succeed()
    // and fail() rely on.
    QPointer<AddInviteUserPopup> m_popup;
    // Guarded as well, because the wrapper may be destroyed between the send and an event; the
    // handlers check it before use.
    QPointer<GCM> m_gcm;
    Kind m_kind;
    Pending m_pending;
};

// Builds a label for text that may hold names and addresses. Plain text format keeps characters
// such as "<" from being read as markup, and word wrap makes the height depend on the width, which
// updateLayout takes into account.
QLabel *textLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

NativeTextField *textArea(const QString &name, QWidget *parent)
{
    auto *area = new NativeTextField(parent);
    area->setObjectName(name);
    area->setMultiline(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return area;
}

// A group holding one text area, as wide as the pop-up gives it.
QWidget *areaGroup(const QString &name, NativeTextField *area, QWidget *parent)
{
    auto *group = new QWidget(parent);
    group->setObjectName(name);
    area->setParent(group);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    return group;
}

// Wraps an action button in a row that carries the separating line. The button arrives without a
// parent and is owned by the row from here on.
QWidget *buttonRow(const QString &name, QPushButton *button, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    // A plain QWidget draws the border from the style sheet only with this attribute set.
    row->setAttribute(Qt::WA_StyledBackground);
    button->setParent(row);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Pressing the button does not give it the input focus.
    button->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(row);
    // The one pixel at the top keeps the button's opaque background off the row's border line.
    layout->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(button);
    return row;
}

// Created without a parent; buttonRow must adopt it.
QPushButton *actionButton(const QString &name, L label)
{
    auto *button = new QPushButton(QString(label));
    button->setObjectName(name);
    return button;
}

} // namespace

// Without a name the address stands in for the person, and the wording also says that the address
// belongs to a user. With the name "Ann" the line starts "Ann is not your Tovra buddy."
QString AddInviteUserPopup::requestLine(const QString &email, const QString &name)
{
    if (name.isEmpty())
        return email + L(" is a user of Tovra but not your Tovra buddy. \nSend a buddy request");
    return name + L(" is not your Tovra buddy. \nSend a buddy request");
}

QString AddInviteUserPopup::requestPlaceholder(const QString &name)
{
    return L("Hi ") + name + L(",\nI'd like to make you my Tovra buddy. ");
}

QString AddInviteUserPopup::mailToLine(const QString &email, const QString &name)
{
    return L("Mail To : ") + name + L("( ") + email + L(" )");
}

QString AddInviteUserPopup::notUserLine(const QString &email)
{
    return email + L(" is not a Tovra user,\nInvite him/her to use Tovra ");
}

// Looks the density up in the table and fills the gaps from LAID_OUT. "LOW" has its own button
// height 55 and send font 20 but takes 24 for the other buttons' font; a density without a row
// gets LAID_OUT as a whole. The returned values are positional, so their order must match Sizes.
AddInviteUserPopup::Sizes AddInviteUserPopup::sizesFor(const QString &density)
{
    for (const DensityRow &row : DENSITY_SIZES) {
        if (density != row.density)
            continue;
        return { row.headHeight, row.headFont, row.messageFont,
            row.captionFont.value_or(LAID_OUT.captionFont),
            row.buttonHeight.value_or(LAID_OUT.buttonHeight),
            row.sendButtonFont.value_or(LAID_OUT.sendButtonFont),
            row.buttonFont.value_or(LAID_OUT.buttonFont), row.areaFont.value_or(LAID_OUT.areaFont),
            row.areaHeight.value_or(LAID_OUT.areaHeight), row.rowGap.value_or(LAID_OUT.rowGap) };
    }
    return LAID_OUT;
}

// A square stage counts as portrait. An 800 x 480 stage that is not "LOW" gives 65 %, which is
// 520. A "LOW" stage of 480 x 800 gives 85 %, which is 408, raised to 460. A stage 400 wide would
// also be raised to 460 and is then cut back to 400.
int AddInviteUserPopup::widthFor(const QSize &stageSize, const QString &density)
{
    const bool landscape = stageSize.width() > stageSize.height();
    const bool low = density == ResolutionManager::LOW;
    const int percent = landscape ? (low ? 75 : 65) : (low ? 85 : 75);
    const int width = qMax(MIN_WIDTH, stageSize.width() * percent / 100);
    // The stage width caps the minimum, and the outer limit keeps the result at 1 or more even for
    // a stage of width 0.
    return qMax(1, qMin(width, stageSize.width()));
}

AddInviteUserPopup::AddInviteUserPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_labHead(textLabel(QStringLiteral("labHead"), this))
    , m_labMsg(textLabel(QStringLiteral("labMsg"), this))
    , m_grpSendReq(nullptr)
    , m_txtArea(textArea(QStringLiteral("txtArea"), this))
    , m_btnHg(nullptr)
    , m_btnAction(actionButton(QStringLiteral("btnAction"), SEND_LABEL))
    , m_labFrm(textLabel(QStringLiteral("labFrm"), this))
    , m_reqTxtInputName(textLabel(QStringLiteral("reqTxtInputName"), this))
    , m_reqTxtInputEmail(textLabel(QStringLiteral("reqTxtInputEmail"), this))
    , m_reqTxtInput(new QLineEdit(this))
    , m_grpAccReq(nullptr)
    , m_reqTxtArea(textArea(QStringLiteral("reqTxtArea"), this))
    , m_btnHgReq(nullptr)
    , m_btnActionReq(actionButton(QStringLiteral("btnActionReq"), ACCEPT_LABEL))
    , m_inviteTxtInput(textLabel(QStringLiteral("inviteTxtInput"), this))
    , m_labMsg2(textLabel(QStringLiteral("labMsg2"), this))
    , m_grpInvite(nullptr)
    , m_inviteTxtArea(textArea(QStringLiteral("inviteTxtArea"), this))
    , m_btnHgInvite(nullptr)
    , m_btnActionInvite(actionButton(QStringLiteral("btnActionInvite"), INVITE_LABEL))
    , m_hgLoading(new WorkingLabel(this))
    , m_lift(new KeyboardLift(this))
    , m_state(SEND_REQUEST)
{
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral(
        "AddInviteUserPopup { background: #FFFFFF; border: 1px solid #C8CED4; }"
        "QLabel { color: #222222; }"
        "QLabel#labHead { background: #33475B; color: #FFFFFF; padding: 0 10px; }"
        "QLabel#labFrm { color: #5A6570; }"
        "NativeTextField { background: #FFFFFF; color: #222222; border: 1px solid #AAB4BE; }"
        "NativeTextField:focus { border: 2px solid #1C6FB8; }"
        "QWidget#btnHg, QWidget#btnHgReq, QWidget#btnHgInvite { border-top: 1px solid #C8CED4; }"
        "QPushButton { border: none; background: #FFFFFF; color: #1C6FB8; }"
        "QPushButton:pressed { background: #D5E5F4; }"
        "QPushButton:disabled { color: #A0A8B0; }"));

    // The groups and rows are built here rather than in the initialiser list because each one
    // adopts an area or a button created there.
    m_grpSendReq = areaGroup(QStringLiteral("grpSendReq"), m_txtArea, this);
    m_grpAccReq = areaGroup(QStringLiteral("grpAccReq"), m_reqTxtArea, this);
    m_grpInvite = areaGroup(QStringLiteral("grpInvite"), m_inviteTxtArea, this);
    m_btnHg = buttonRow(QStringLiteral("btnHg"), m_btnAction, this);
    m_btnHgReq = buttonRow(QStringLiteral("btnHgReq"), m_btnActionReq, this);
    m_btnHgInvite = buttonRow(QStringLiteral("btnHgInvite"), m_btnActionInvite, this);
    m_reqTxtInput->setObjectName(QStringLiteral("reqTxtInput"));
    m_reqTxtInput->setReadOnly(true);
    m_reqTxtArea->setReadOnly(true);
    m_inviteTxtArea->setPlaceholderText(QString(INVITATION_PLACEHOLDER));
    m_labFrm->setText(QString(FROM_CAPTION));
    // Undoes the wrapping set by textLabel, as the heading has a fixed height.
    m_labHead->setWordWrap(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_labHead);
    // Labels get no alignment and so fill the column's width; the other widgets are centred, which
    // the narrower text groups need. The casts give the braced list the single element type it
    // must have.
    for (QWidget *w : { static_cast<QWidget *>(m_labMsg), static_cast<QWidget *>(m_labFrm),
             static_cast<QWidget *>(m_reqTxtInputName), static_cast<QWidget *>(m_reqTxtInputEmail),
             static_cast<QWidget *>(m_reqTxtInput), static_cast<QWidget *>(m_inviteTxtInput),
             static_cast<QWidget *>(m_labMsg2), m_grpSendReq, m_grpAccReq, m_grpInvite })
        column->addWidget(
            w, 0, w->inherits("QLabel") ? Qt::Alignment() : Qt::Alignment(Qt::AlignHCenter));
    column->addWidget(m_btnHg);
    column->addWidget(m_btnHgReq);
    column->addWidget(m_btnHgInvite);

    // The strip lies over the form, centred, while a send waits.
    m_hgLoading->setObjectName(QStringLiteral("hgLoading"));
    // The waiting strip offers no cancel button, so a send in progress cannot be called off from
    // it.
    m_hgLoading->btnCancel1()->hide();
    m_hgLoading->showBusy(QString(BUSY_TEXT));
    m_hgLoading->hide();

    connect(m_btnAction, &QPushButton::clicked, this, &AddInviteUserPopup::sendRequest);
    connect(m_btnActionReq, &QPushButton::clicked, this, &AddInviteUserPopup::acceptRequest);
    connect(m_btnActionInvite, &QPushButton::clicked, this, &AddInviteUserPopup::sendInvitation);
    // Each of the three areas reports to the same handler, which needs no distinction because one
    // mode shows only one of them.
    for (NativeTextField *area : { m_txtArea, m_reqTxtArea, m_inviteTxtArea }) {
        connect(area, &NativeTextField::focusGained, this, [this] { areaFocus(true); });
        connect(area, &NativeTextField::focusLost, this, [this] { areaFocus(false); });
    }

    // Puts the form into a defined mode until the opener's fields are known; otherwise the widgets
    // of all modes would be visible together.
    enterState(SEND_REQUEST);
}

AddInviteUserPopup::~AddInviteUserPopup() = default;

void AddInviteUserPopup::registerWithUi()
{
    // Data that is not a map, or lacks a key, leaves empty strings and a serverReqId of 0. An
    // empty reqType then leads to the invitation form, the fallback of initialise().
    UiRegistry::registerPopup(NAME, [](const QVariant &data) {
        auto *popup = new AddInviteUserPopup;
        const QVariantMap map = data.toMap();
        popup->reqType = map.value(QStringLiteral("reqType")).toString();
        popup->emailId = map.value(QStringLiteral("emailId")).toString();
        popup->userName = map.value(QStringLiteral("userName")).toString();
        popup->reqMsg = map.value(QStringLiteral("reqMsg")).toString();
        popup->serverReqId = map.value(QStringLiteral("serverReqId")).toInt();
        return popup;
    });
}

// Sets the visibility of each mode's widgets from the state alone, so it can be called again at
// any time. A state other than the three known ones hides them all, the heading included.
void AddInviteUserPopup::enterState(QLatin1StringView state)
{
    m_state = state;
    const bool request = state == SEND_REQUEST;
    const bool accept = state == ACCEPT_REQUEST;
    const bool invite = state == SEND_INVITATION;
    m_labHead->setVisible(request || accept || invite);
    for (QWidget *w : { static_cast<QWidget *>(m_labMsg), m_grpSendReq, m_btnHg })
        w->setVisible(request);
    for (QWidget *w : { static_cast<QWidget *>(m_labFrm), static_cast<QWidget *>(m_reqTxtInputName),
             static_cast<QWidget *>(m_reqTxtInputEmail), m_grpAccReq, m_btnHgReq })
        w->setVisible(accept);
    for (QWidget *w : { static_cast<QWidget *>(m_inviteTxtInput), m_grpInvite, m_btnHgInvite })
        w->setVisible(invite);
    // Reads userName, so the field must be set before this call. The "not a user" line appears
    // only for an invitation to somebody without a name.
    m_labMsg2->setVisible(invite && userName.isEmpty());
    // Nothing of any mode shows in the one-line field.
    m_reqTxtInput->hide();
}

// Once, on the first layout pass before the pop-up is first shown: the
// texts are in place before the density's fonts are set.
void AddInviteUserPopup::initialise()
{
    // Both updateLayout and onOpened call this; whichever comes first does the work. Changes to
    // reqType or reqMsg after that do not reach the form, while emailId, userName and serverReqId
    // are read again at each send.
    if (m_created)
        return;
    m_created = true;
    if (reqType == ADD) {
        enterState(SEND_REQUEST);
        m_labHead->setText(QString(REQUEST_HEADING));
        m_labMsg->setText(requestLine(emailId, userName));
        // Only a prompt: it is not part of the text that toPlainText returns, so an untouched area
        // counts as empty in sendRequest.
        m_txtArea->setPlaceholderText(requestPlaceholder(userName));
    } else if (reqType == ACCEPT) {
        enterState(ACCEPT_REQUEST);
        m_labHead->setText(QString(ACCEPT_HEADING));
        m_reqTxtInputName->setText(userName);
        m_reqTxtInputEmail->setText(emailId);
        // The received message goes in as plain text, and the area is read-only.
        m_reqTxtArea->setPlainText(reqMsg);
    } else {
        enterState(SEND_INVITATION);
        m_labHead->setText(QString(INVITE_HEADING));
        m_inviteTxtInput->setText(mailToLine(emailId, userName));
        m_labMsg2->setText(notUserLine(emailId));
    }
}

void AddInviteUserPopup::onOpened()
{
    initialise();
    m_lift->start();
}

// Takes the focus out of the form when it lies on one of its descendants; focus elsewhere is left
// alone.
void AddInviteUserPopup::onClosed()
{
    m_lift->stop();
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void AddInviteUserPopup::applyDensity(const QString &density)
{
    const Sizes s = sizesFor(density);
    m_labHead->setFixedHeight(s.headHeight);
    DialogLook::setPixelFont(m_labHead, s.headFont, true);
    for (QLabel *l : { m_labMsg, m_labMsg2, m_inviteTxtInput })
        DialogLook::setPixelFont(l, s.messageFont);
    for (QLabel *l : { m_labFrm, m_reqTxtInputName, m_reqTxtInputEmail })
        DialogLook::setPixelFont(l, s.captionFont);
    DialogLook::setPixelFont(m_reqTxtInput, s.captionFont);
    for (QWidget *row : { m_btnHg, m_btnHgReq, m_btnHgInvite })
        row->setFixedHeight(s.buttonHeight);
    DialogLook::setPixelFont(m_btnAction, s.sendButtonFont);
    DialogLook::setPixelFont(m_btnActionReq, s.buttonFont);
    DialogLook::setPixelFont(m_btnActionInvite, s.buttonFont);
    for (NativeTextField *area : { m_txtArea, m_reqTxtArea, m_inviteTxtArea }) {
        DialogLook::setPixelFont(area, s.areaFont);
        // The prompt is drawn on the viewport, in its own font.
        DialogLook::setPixelFont(area->viewport(), s.areaFont);
        area->setFixedHeight(s.areaHeight);
    }
    layout()->setSpacing(s.rowGap);
}

// The order matters: texts first, then fonts, then widths, and the height last, because the height
// of the wrapped labels follows from all of these.
void AddInviteUserPopup::updateLayout(const QSize &stageSize)
{
    initialise();
    const QString &density = AppModel::getInstance().deviceRes;
    // Fonts are set on a change only: setting them asks for another pass.
    if (density != m_appliedDensity) {
        m_appliedDensity = density;
        applyDensity(density);
    }
    const int width = widthFor(stageSize, density);
    // With a width of 520 the groups get 468, and each label gets a side margin of 26, so label
    // text and text areas line up.
    const int inner = width * GROUP_PERCENT / 100;
    for (QWidget *group : { m_grpSendReq, m_grpAccReq, m_grpInvite })
        group->setFixedWidth(inner);
    for (QLabel *l :
        { m_labMsg, m_labMsg2, m_inviteTxtInput, m_labFrm, m_reqTxtInputName, m_reqTxtInputEmail })
        l->setContentsMargins((width - inner) / 2, 0, (width - inner) / 2, 0);
    setFixedWidth(width);
    // Wrapped labels make the layout's height depend on its width, so the plain size hint serves
    // only when no such widget takes part. The result is then limited to the stage's height.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : layout()->sizeHint().height();
    setFixedHeight(qMax(1, qMin(height, stageSize.height())));
}

// Lets the pop-up go up but not down while the hold is on. With a held y of 200, a move to 260 is
// taken back to 200, whereas a move to 120 makes 120 the new limit. The correcting move() causes
// another move event, which finds y equal to the held value and ends there.
void AddInviteUserPopup::moveEvent(QMoveEvent *event)
{
    Popup::moveEvent(event);
    // While a text area has the focus the pop-up keeps its height on the
    // stage (the keyboard lift may still move it up).
    if (!m_txtAreaFocused || m_heldY < 0)
        return;
    if (y() > m_heldY)
        move(x(), m_heldY);
    else
        m_heldY = y();
}

// Starts the hold at the current y, or drops it with -1. The hold is released before layoutPopup
// is called, since moveEvent would otherwise refuse a downward move back into place.
void AddInviteUserPopup::areaFocus(bool focused)
{
    m_txtAreaFocused = focused;
    m_heldY = focused ? y() : -1;
    if (!focused && isOpen()) {
        if (Stage *s = stage())
            s->popups()->layoutPopup(this);
    }
}

// Disabling the button prevents a second send before the reply. The button is remembered so that
// endWaiting can restore the right one without knowing the mode.
void AddInviteUserPopup::beginWaiting(QPushButton *button)
{
    m_waitingButton = button;
    button->setEnabled(false);
    m_hgLoading->showBusy(QString(BUSY_TEXT));
    m_hgLoading->show();
    m_hgLoading->raise();
}

// May be called with nothing waiting: the null check skips the button and the strip is simply
// hidden.
void AddInviteUserPopup::endWaiting()
{
    if (m_waitingButton)
        m_waitingButton->setEnabled(true);
    m_waitingButton = nullptr;
    m_hgLoading->hide();
}

void AddInviteUserPopup::sendRequest()
{
    // Has to precede the send, because exchange->send() can fail immediately and call endWaiting;
    // the other way round, the form would stay in its waiting state.
    beginWaiting(m_btnAction);
    const QString typed = m_txtArea->toPlainText().trimmed();
    // Shows the user the trimmed text. Input of nothing but spaces becomes empty, which brings the
    // prompt back and selects the default message below.
    m_txtArea->setPlainText(typed);
    // The converted text is used both for the message and for the exchange's copy, so the tables
    // record what was sent.
    const QString message = CaretCodec::userField(
        typed.isEmpty() ? ShareMessageCodec::defaultRequestMessage(userName) : typed);
    const ShareSender sender = ShareSender::fromModel();
    auto *exchange = new BuddyRequestExchange(
        this, BuddyRequestExchange::Kind::Request, { sender, emailId, userName, message, 0 });
    exchange->send(ShareMessageCodec::contactRequest(sender, emailId, userName, message));
}

// Nothing is typed in this mode, so the text stays empty; serverReqId tells which request is being
// accepted and goes into both the message and the stored data.
void AddInviteUserPopup::acceptRequest()
{
    beginWaiting(m_btnActionReq);
    const ShareSender sender = ShareSender::fromModel();
    auto *exchange = new BuddyRequestExchange(this, BuddyRequestExchange::Kind::Acceptance,
        { sender, emailId, userName, QString(), serverReqId });
    exchange->send(ShareMessageCodec::acceptRequest(sender, emailId, userName, serverReqId));
}

// Follows the same steps as sendRequest with the invitation's own area and default text. The reply
// goes to the response handler, which it shares with acceptances.
void AddInviteUserPopup::sendInvitation()
{
    beginWaiting(m_btnActionInvite);
    const QString typed = m_inviteTxtArea->toPlainText().trimmed();
    m_inviteTxtArea->setPlainText(typed);
    const QString text = CaretCodec::userField(
        typed.isEmpty() ? ShareMessageCodec::defaultInvitationText(userName) : typed);
    const ShareSender sender = ShareSender::fromModel();
    auto *exchange = new BuddyRequestExchange(
        this, BuddyRequestExchange::Kind::Invitation, { sender, emailId, userName, text, 0 });
    exchange->send(ShareMessageCodec::invitation(sender, emailId, userName, text));
}
