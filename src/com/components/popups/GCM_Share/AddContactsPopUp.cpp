#include "com/components/popups/GCM_Share/AddContactsPopUp.h"

#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/GCM_Share/GCM_Register_SharePopup.h"
#include "com/components/popups/GCM_Share/ShareMessageCodec.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace {

using Sizes = AddContactsPopUp::Sizes;
using L = QLatin1StringView;

// The layout's own values, where the density table leaves one open.
constexpr Sizes LAID_OUT { 80, 30, 24, 26, 12, 60, 22 };

// An empty optional means the density has no value of its own and sizesFor() takes the one in
// LAID_OUT.
struct DensityRow
{
    L density;
    int headHeight;
    int headFont;
    std::optional<int> fieldFont;
    int messageFont;
    std::optional<int> messageMargin;
    std::optional<int> buttonHeight;
    std::optional<int> buttonFont;
};

// The MEDIUM row, for example, resolves to head 70 and 26, field font 24, message 23 with margin
// 12, and button 60 and 22.
const DensityRow DENSITY_SIZES[] {
    { ResolutionManager::LOW, 60, 24, 22, 21, {}, 55, 20 },
    { ResolutionManager::MEDIUM, 70, 26, {}, 23, {}, 60, {} },
    { ResolutionManager::HIGH, 80, 30, 27, 26, {}, {}, {} },
    { ResolutionManager::VERY_HIGH, 100, 32, 30, 29, {}, {}, {} },
    { ResolutionManager::VERY_VERY_HIGH, 110, 40, 36, 36, 34, 95, 30 },
};

// Shares of the stage's width, used by widthFor(); the low density gets a larger share in both
// orientations.
constexpr double PORTRAIT_LOW = 0.85;
constexpr double PORTRAIT = 0.75;
constexpr double LANDSCAPE_LOW = 0.75;
constexpr double LANDSCAPE = 0.65;

// The search button: its picture over a highlight shown while pressed.
class SearchButton : public QAbstractButton
{
public:
    explicit SearchButton(QWidget *parent)
        : QAbstractButton(parent)
        , m_highlight(new QWidget(this))
        , m_picture(new QLabel(this))
    {
        setObjectName(QStringLiteral("btnSearch"));
        // Without this a tap would take the focus from the field, and the pop-up would lose its
        // held height and be centred again.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        m_highlight->setObjectName(QStringLiteral("rectSearch"));
        m_highlight->setAttribute(Qt::WA_StyledBackground);
        m_highlight->setStyleSheet(QStringLiteral("background: #D5E5F4; border-radius: 4px;"));
        // Both children let the mouse through, so the press reaches the button itself and its
        // signals fire.
        m_highlight->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_highlight->hide();
        m_picture->setObjectName(QStringLiteral("imgSearch"));
        m_picture->setAlignment(Qt::AlignCenter);
        m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(this, &QAbstractButton::pressed, m_highlight, &QWidget::show);
        connect(this, &QAbstractButton::released, m_highlight, &QWidget::hide);
    }

    QWidget *highlight() const { return m_highlight; }

    // The full-size picture is kept, so each resize scales from the source and not from an already
    // shrunken copy.
    void setPicture(const QImage &image)
    {
        m_image = image;
        placePicture();
    }

protected:
    // QAbstractButton leaves painting to its subclass; here the two child widgets draw everything.
    void paintEvent(QPaintEvent *) override { }
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractButton::resizeEvent(event);
        m_highlight->setGeometry(rect());
        placePicture();
    }

private:
    // The picture is only ever shrunk, to fit within 80% of the button. On a 60 by 60 button the
    // limit is 48 by 48: a 96 by 48 picture becomes 48 by 24, a 32 by 32 one stays as it is.
    void placePicture()
    {
        m_picture->setGeometry(rect());
        if (m_image.isNull() || width() <= 0 || height() <= 0) {
            m_picture->clear();
            return;
        }
        const QSize inside = size() * 0.8;
        const QImage shown = m_image.width() > inside.width() || m_image.height() > inside.height()
            ? m_image.scaled(inside, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : m_image;
        m_picture->setPixmap(QPixmap::fromImage(shown));
    }

    // Declaration order sets creation order, whatever the initialiser list says, and a later
    // sibling lies on top: the highlight must stay declared before the picture.
    QWidget *m_highlight;
    QLabel *m_picture;
    QImage m_image;
};

QLabel *textLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Messages are shown literally; without this QLabel would guess and could render markup in
    // them.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton *button(const QString &name, L text, QWidget *parent)
{
    auto *b = new QPushButton(QString(text), parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// A density without a row gets LAID_OUT as a whole.
AddContactsPopUp::Sizes AddContactsPopUp::sizesFor(const QString &density)
{
    for (const DensityRow &row : DENSITY_SIZES) {
        if (density != row.density)
            continue;
        return { row.headHeight, row.headFont, row.fieldFont.value_or(LAID_OUT.fieldFont),
            row.messageFont, row.messageMargin.value_or(LAID_OUT.messageMargin),
            row.buttonHeight.value_or(LAID_OUT.buttonHeight),
            row.buttonFont.value_or(LAID_OUT.buttonFont) };
    }
    return LAID_OUT;
}

// A square stage counts as portrait. At 1080 by 1920 and a density other than low, the share is
// 1080 * 0.75 = 810, which is then raised to MIN_WIDTH if smaller.
int AddContactsPopUp::widthFor(const QSize &stageSize, const QString &density)
{
    const bool low = density == ResolutionManager::LOW;
    const bool portrait = stageSize.height() >= stageSize.width();
    const double share
        = portrait ? (low ? PORTRAIT_LOW : PORTRAIT) : (low ? LANDSCAPE_LOW : LANDSCAPE);
    const int width = qMax(MIN_WIDTH, int(stageSize.width() * share));
    // The stage's width is applied after the minimum, so on a stage narrower than MIN_WIDTH the
    // stage wins; a zero-width stage still gives 1.
    return qMax(1, qMin(width, stageSize.width()));
}

AddContactsPopUp::AddContactsPopUp(QWidget *parent)
    : Popup(NAME, parent)
    , m_labHead(textLabel(QStringLiteral("labHead"), this))
    , m_labMsg(textLabel(QStringLiteral("labMsg"), this))
    , m_row(new QWidget(this))
    , m_rowLayout(new QHBoxLayout(m_row))
    , m_srch(new QLineEdit(m_row))
    , m_btnSearch(new SearchButton(m_row))
    , m_rectSearch(static_cast<SearchButton *>(m_btnSearch)->highlight())
    , m_btnViewBuddy(button(QStringLiteral("btnViewBuddy"), VIEW, m_row))
    , m_btnAction(button(QStringLiteral("btnAction"), PHONE_BOOK, this))
    , m_hgLoading(new WorkingLabel(this))
{
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral(
        "AddContactsPopUp { background: #FFFFFF; border: 1px solid #C8CED4; }"
        "QLabel#labHead { background: #33475B; color: #FFFFFF; }"
        "QLabel#labMsg { color: #333333; }"
        "QLineEdit#srch { background: #FFFFFF; color: #222222; border: 1px solid #BDBDBD;"
        " border-bottom-color: #9E9E9E; padding: 4px 8px; }"
        "QLineEdit#srch:read-only { background: #F2F4F6; }"
        "QPushButton { background: #1C6FB8; color: #FFFFFF; border: none; border-radius: 4px; }"
        "QPushButton:pressed { background: #155A96; }"
        "QPushButton#btnViewBuddy { margin-left: 8px; }"));

    m_labHead->setText(QString(HEADING));
    // Its band holds two lines: a heading too wide for one breaks, whole.
    m_labHead->setWordWrap(true);
    m_labMsg->setText(QString(MESSAGE));
    m_labMsg->setWordWrap(true);
    m_srch->setObjectName(QStringLiteral("srch"));
    m_srch->setPlaceholderText(QString(PLACEHOLDER));
    m_srch->setFrame(false);
    m_srch->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_srch->installEventFilter(this);
    m_row->setObjectName(QStringLiteral("searchRow"));
    // The stretch factors alone share the row out.
    m_srch->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_btnViewBuddy->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_btnViewBuddy->hide();
    m_hgLoading->setObjectName(QStringLiteral("hgLoading"));
    // A look-up cannot be cancelled half way: the reply has no request id.
    m_hgLoading->btnCancel1()->hide();
    m_hgLoading->showBusy(QString(LOOKING_UP));
    m_hgLoading->hide();

    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(8);
    m_rowLayout->addWidget(m_srch, 1);
    m_rowLayout->addWidget(m_btnSearch, 0);
    m_rowLayout->addWidget(m_btnViewBuddy, 0);

    // The strip places itself unless its host's own layout holds it.
    auto *bodyWidget = new QWidget(this);
    bodyWidget->setObjectName(QStringLiteral("body"));
    m_hgLoading->setParent(bodyWidget);
    auto *body = new QVBoxLayout(bodyWidget);
    body->setContentsMargins(16, 12, 16, 16);
    body->setSpacing(12);
    body->addWidget(m_labMsg);
    body->addWidget(m_row);
    body->addWidget(m_btnAction);
    body->addWidget(m_hgLoading, 0, Qt::AlignHCenter);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(m_labHead);
    column->addWidget(bodyWidget);

    connect(m_btnSearch, &QAbstractButton::clicked, this, &AddContactsPopUp::searchClicked);
    connect(m_srch, &QLineEdit::returnPressed, this, &AddContactsPopUp::searchClicked);
    connect(m_btnViewBuddy, &QPushButton::clicked, this, &AddContactsPopUp::viewBuddyClicked);
    connect(m_btnAction, &QPushButton::clicked, this, &AddContactsPopUp::phoneBookClicked);
}

// onClosed() normally detaches these already; this covers a pop-up destroyed without being closed.
// m_gcm is set only while an answer is awaited.
AddContactsPopUp::~AddContactsPopUp()
{
    AppModel::getInstance().removeEventListeners(this);
    if (m_gcm)
        m_gcm->removeEventListener(
            GCMEvent::REGISTER, this, &AddContactsPopUp::onGcmRegisterHandler);
}

// The opening data is a map. A missing key gives an empty string, and an empty openType means the
// ordinary look-up.
void AddContactsPopUp::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) {
        auto *popup = new AddContactsPopUp;
        const QVariantMap map = data.toMap();
        popup->openType = map.value(QStringLiteral("openType")).toString();
        popup->srchEmail = map.value(QStringLiteral("srchEmail")).toString();
        popup->frndName = map.value(QStringLiteral("frndName")).toString();
        return popup;
    });
}

// Before the pop-up is first shown: the opener has set its fields by now.
void AddContactsPopUp::initialise()
{
    // Both updateLayout() and onOpened() call this, so whichever comes first does the work; a
    // second run would repeat the listener registration.
    if (m_initialised)
        return;
    m_initialised = true;
    static_cast<SearchButton *>(m_btnSearch)
        ->setPicture(CardIconModel::getInstance().getIcon(QStringLiteral("Search")));
    // In this mode the person is already chosen, so the prompt and the phone book button go, and
    // the message stays blank until an outcome.
    if (openType == CHECK_IS_BUDDY) {
        m_labHead->setText(QString(FIND_HEADING));
        m_labMsg->clear();
        m_btnAction->hide();
        m_srch->setPlaceholderText(QString(FIND_PLACEHOLDER));
    }
    // The local checks answer through these three events, possibly while the check call is still
    // running, so the listeners must be in place before creationComplete() starts one.
    AppModel &model = AppModel::getInstance();
    using Self = AddContactsPopUp;
    model.addEventListener(QString(AppModelEvent::IS_IN_CONTACT), this, &Self::onInContact);
    model.addEventListener(
        QString(AppModelEvent::IS_INVITED_OR_REQUESTED), this, &Self::onInvitedOrRequested);
    model.addEventListener(QString(AppModelEvent::IS_NOT_IN_CONTACT), this, &Self::onNotInContact);
    applyDensity(model.deviceRes);
}

void AddContactsPopUp::applyDensity(const QString &density)
{
    // Each layout pass comes through here, so an unchanged density costs nothing.
    if (density == m_density)
        return;
    m_density = density;
    const Sizes s = sizesFor(density);
    m_labHead->setFixedHeight(s.headHeight);
    DialogLook::setPixelFont(m_labHead, s.headFont, true);
    DialogLook::setPixelFont(m_srch, s.fieldFont);
    DialogLook::setPixelFont(m_labMsg, s.messageFont);
    m_labMsg->setContentsMargins(s.messageMargin, 0, s.messageMargin, 0);
    for (QPushButton *b : { m_btnAction, m_btnViewBuddy }) {
        b->setFixedHeight(s.buttonHeight);
        DialogLook::setPixelFont(b, s.buttonFont);
    }
    // Measured after the fonts are set, since the hint depends on them. With a button height of 60
    // and a hint of 48, the field is 60 high and the search button 60 by 60.
    const int field = qMax(s.buttonHeight, m_srch->sizeHint().height());
    m_srch->setFixedHeight(field);
    m_btnSearch->setFixedSize(field, field);
}

void AddContactsPopUp::onOpened()
{
    initialise();
    // Only the first opening hooks up the keyboard and starts a look-up.
    if (m_created)
        return;
    m_created = true;
    if (Stage *s = stage()) {
        // Remembered so that onClosed() detaches from this same stage, whatever stage() returns by
        // then.
        m_keyboardStage = s;
        s->softKeyboardNotice().addEventListener(
            SoftKeyboardEvent::OPENED, this, &AddContactsPopUp::onKeyboard);
        s->softKeyboardNotice().addEventListener(
            SoftKeyboardEvent::CLOSED, this, &AddContactsPopUp::onKeyboard);
    }
    creationComplete();
}

// The pop-up is on the pop-up stack by now (it goes there as it opens).
void AddContactsPopUp::creationComplete()
{
    // The field shows the friend's name while the check uses srchEmail. Read-only also makes
    // searchClicked() return at once.
    if (openType == CHECK_IS_BUDDY) {
        showBusy(true);
        m_srch->setText(frndName);
        m_srch->setReadOnly(true);
        // Local tables only; the outcome may close the pop-up before this
        // returns.
        m_dao.checkUserIsFriend(srchEmail);
        return;
    }
    if (srchEmail.isEmpty())
        return;
    // An opener's address is taken as it comes, only trimmed.
    m_srch->setText(srchEmail.trimmed());
    // An opener's value of blanks alone passes the empty test above but is trimmed to nothing, and
    // so gets the notice chosen for this path. A refused address stays in the field to be
    // corrected.
    const QString address = m_srch->text();
    if (passesChecks(address, NEEDS_NAME_OR_ADDRESS))
        sendCheck(address);
}

void AddContactsPopUp::searchClicked()
{
    // Once an outcome shows, the view-buddy button is the way on.
    if (m_srch->isReadOnly() || m_btnSearch->isHidden() || !isOpen())
        return;
    // The name belonged to the previous address; the reply may bring a new one.
    frndName.clear();
    m_srch->setText(m_srch->text().trimmed().toLower());
    srchEmail = m_srch->text();
    if (passesChecks(srchEmail, NEEDS_ADDRESS))
        sendCheck(srchEmail);
}

// The first failing test decides, so one toast at most appears. The empty notice is the caller's
// because the typed and the opener's path word it differently.
bool AddContactsPopUp::passesChecks(const QString &address, QLatin1StringView emptyNotice) const
{
    QString notice;
    if (address.isEmpty())
        notice = emptyNotice;
    else if (address == AppModel::getInstance().gcmRegisteredEmailID)
        notice = OWN_ADDRESS;
    else if (!GCM_Register_SharePopup::isEmailValid(address))
        notice = INVALID_ADDRESS;
    if (notice.isEmpty())
        return true;
    ToastNotification::ShowToastMessage(notice);
    return false;
}

// Only a checked address gets here: the pattern leaves no room for a caret.
void AddContactsPopUp::sendCheck(const QString &address)
{
    showBusy(true);
    GCM *gcm = AppModel::getInstance().gcmLib;
    if (!gcm)
        return;
    // The listener goes in before the request is sent, so an early answer is not missed. m_gcm is
    // kept only when listenForAnswer() agrees, and closing detaches through it.
    if (gcm->listenForAnswer(this, &AddContactsPopUp::onGcmRegisterHandler))
        m_gcm = gcm;
    gcm->RegisterGCM(ShareMessageCodec::addressCheckRequest(address));
}

void AddContactsPopUp::showBusy(bool shown)
{
    m_hgLoading->setVisible(shown);
    if (shown)
        m_hgLoading->raise();
}

void AddContactsPopUp::onGcmRegisterHandler(const GCMEvent &event)
{
    GCM *gcm = m_gcm ? m_gcm.data() : AppModel::getInstance().gcmLib;
    // A progress report is not the answer: m_gcm and the busy strip stay as they are and the wait
    // goes on.
    if (gcm && gcm->takeAnswer(event, this, &AddContactsPopUp::onGcmRegisterHandler).isProgress())
        return;
    // The wait is over, so neither closing nor the destructor has a listener to remove.
    m_gcm = nullptr;
    const auto reply = ShareMessageCodec::readAddressCheckReply(event.data);
    using Kind = ShareMessageCodec::AddressCheckReply::Kind;
    switch (reply.kind) {
    case Kind::NoConnection:
        showBusy(false);
        ToastNotification::ShowToastMessage(QString(NO_CONNECTION));
        break;
    // The alert opens above this pop-up, which stays open beneath it. If no such pop-up can be
    // made, only the busy strip goes.
    case Kind::NoPlayServices: {
        showBusy(false);
        const QVariantMap fields { { QStringLiteral("labMessage"), QString(NO_PLAY_SERVICES) },
            { QStringLiteral("itemType"), QString(PLAY_SERVICE) } };
        if (Popup *alert = UiRegistry::createPopup(QString(ALERT_POPUP), fields))
            alert->open(this, true);
        break;
    }
    case Kind::NotRegistered:
        // An empty name in the reply leaves the one the opener may have given.
        if (!reply.name.isEmpty())
            frndName = reply.name;
        // Set before the check, because its outcome may arrive inside the call and
        // onNotInContact() reads the flag.
        isInvitation = true;
        showBusy(false);
        m_dao.checkUserIsInvitedOrRequested(m_srch->text());
        break;
    // A registered person is looked for among the friends, an unregistered one above among
    // invitations and requests.
    case Kind::Registered:
        if (!reply.name.isEmpty())
            frndName = reply.name;
        // The busy strip stays until the outcome.
        m_dao.checkUserIsFriend(m_srch->text());
        break;
    case Kind::Ignored:
        break;
    }
}

// Reached from both modes: after a server look-up and from the direct check of CHECK_IS_BUDDY.
void AddContactsPopUp::onInContact(const AppModelEvent &)
{
    showOutcome(QString(IS_BUDDY));
}

void AddContactsPopUp::onInvitedOrRequested(const AppModelEvent &)
{
    showOutcome(QString(HAS_REQUEST));
    // The address shown must stay the one the outcome belongs to.
    m_srch->setReadOnly(true);
}

// Both outcomes: the view-buddy button is the way on, beside the field.
void AddContactsPopUp::showOutcome(const QString &message)
{
    m_btnAction->hide();
    showBusy(false);
    m_btnSearch->hide();
    m_btnViewBuddy->show();
    m_rowLayout->setStretchFactor(m_srch, FIELD_SHARE);
    m_rowLayout->setStretchFactor(m_btnViewBuddy, BUTTON_SHARE);
    // The field is narrower now; an address longer than it reads from its
    // start, not from where the caret was left at its end.
    m_srch->home(false);
    m_labMsg->setText(message);
}

void AddContactsPopUp::onNotInContact(const AppModelEvent &)
{
    // The event comes from the shared model, so it can find this pop-up already closed; no second
    // dialog may open then.
    if (!isOpen())
        return;
    // Read before close(), so that the next dialog gets the same opener whatever closing does to
    // it.
    QWidget *opener = owner();
    close();
    showBusy(false);
    // An address the server did not know makes reqType "Invite"; a registered person who is not
    // yet a contact makes it "Add".
    const QVariantMap fields {
        { QStringLiteral("reqType"),
            isInvitation ? QStringLiteral("Invite") : QStringLiteral("Add") },
        { QStringLiteral("userName"), frndName },
        { QStringLiteral("emailId"), srchEmail.trimmed() },
    };
    if (Popup *request = UiRegistry::createPopup(QString(REQUEST_POPUP), fields))
        request->open(opener, true);
}

void AddContactsPopUp::viewBuddyClicked()
{
    if (!isOpen())
        return;
    AppModel &model = AppModel::getInstance();
    // The outcome is told by the word "request" in the label. HAS_REQUEST must keep that word and
    // IS_BUDDY must not contain it, or the button leads to the wrong place.
    if (m_labMsg->text().contains(QStringLiteral("request"))) {
        OptionDataClass data;
        data.Action = QStringLiteral("OPTION_CLICKED");
        data.Mode = QStringLiteral("NOTE_EDIT");
        data.Option = QStringLiteral("My_Requests");
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
        close();
        // onClosed() may have taken the pop-up off the stack already, hence the test. It must be
        // gone before closeFindUserBeneath(), which looks only at the top.
        if (model.topPopup() == this)
            model.removePopup(this);
        closeFindUserBeneath();
        return;
    }
    // The chat screen receives the address in Type and the name in Action, copied here so that
    // nothing is read from the pop-up later.
    OptionDataClass chat;
    chat.Type = srchEmail.trimmed();
    chat.Action = frndName.trimmed();
    close();
    if (model.topPopup() == this)
        model.removePopup(this);
    closeFindUserBeneath();
    // After the tap has been handled; the stage outlives this pop-up.
    Stage *s = stage() ? stage() : Stage::current();
    if (!s)
        return;
    // The stage is the timer's context, so the call is dropped if the stage goes first. The lambda
    // captures no member of this pop-up.
    QTimer::singleShot(0, s, [s, chat] {
        if (ScreenStack *screens = s->screens())
            screens->pushScreen(UiRegistry::screen(QString(CHAT_VIEW)), QVariant::fromValue(chat));
    });
}

void AddContactsPopUp::closeFindUserBeneath()
{
    AppModel &model = AppModel::getInstance();
    // Acts only when the find-user pop-up is the one now on top; any other pop-up stays open.
    if (model.topPopupName() != FIND_USER_POPUP)
        return;
    QWidget *top = model.topPopup();
    // The local pointer keeps the removal below on this same widget even if closing it has changed
    // the top. A top that is not a Popup is only removed from the stack.
    if (auto *popup = qobject_cast<Popup *>(top); popup && popup->isOpen())
        popup->close();
    model.removePopup(top);
}

void AddContactsPopUp::phoneBookClicked()
{
    if (!isOpen())
        return;
    AppModel &model = AppModel::getInstance();
    // Taken off the stack before the broadcast, so a handler that asks for the top pop-up no
    // longer finds this one.
    if (model.topPopup() == this)
        model.removePopup(this);
    OptionDataClass data;
    Stage *s = stage() ? stage() : Stage::current();
    // Without a stage or a screen stack the name is empty, which leads to the general branch
    // below.
    const QString front = s && s->screens() ? s->screens()->activeScreenName() : QString();
    // With the note screen in front the phone book is asked for directly; from any other screen
    // the request goes out as a clicked option.
    if (front == NOTE_VIEW) {
        data.Action = QStringLiteral("SHOW_PHONEBOOK");
        data.Mode = QStringLiteral("CONTACTS");
    } else {
        data.Action = QStringLiteral("OPTION_CLICKED");
        data.Mode = QStringLiteral("NOTE_EDIT");
        data.Option = QStringLiteral("Show_Phonebook");
    }
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    close();
}

void AddContactsPopUp::onClosed()
{
    // The clean-up runs once, however often closing is reported.
    if (m_closedOnce)
        return;
    m_closedOnce = true;
    AppModel &model = AppModel::getInstance();
    model.removeEventListeners(this);
    // A late reply would only start a local check whose outcome reaches no
    // pop-up; the wrapper is free for the next request instead.
    if (m_gcm)
        m_gcm->removeEventListener(
            GCMEvent::REGISTER, this, &AddContactsPopUp::onGcmRegisterHandler);
    m_gcm = nullptr;
    if (auto *s = qobject_cast<Stage *>(m_keyboardStage.data()))
        s->softKeyboardNotice().removeEventListeners(this);
    m_keyboardStage = nullptr;
    // Clearing the field's focus also passes through eventFilter() and so ends the held height.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // A button handler may have removed the pop-up beforehand; the test keeps another pop-up on
    // top untouched.
    if (model.topPopup() == this)
        model.removePopup(this);
}

void AddContactsPopUp::updateLayout(const QSize &stageSize)
{
    // The layout can run before the opening, and the height below depends on the texts and widgets
    // that initialise() chooses.
    initialise();
    applyDensity(AppModel::getInstance().deviceRes);
    const int width = widthFor(stageSize, m_density);
    setFixedWidth(width);
    // Applies pending changes first, so the height is taken from the current fonts, texts and
    // visible widgets.
    layout()->activate();
    // The message wraps, so the height depends on the width and must be asked for after it is
    // fixed.
    const int content = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                      : layout()->totalSizeHint().height();
    // Content of 420 on a stage 400 high is held to 400.
    setFixedHeight(qMax(1, qMin(content, stageSize.height())));
}

bool AddContactsPopUp::event(QEvent *event)
{
    // The base class handles the move first; only then is the pop-up put back, because the stage's
    // centring arrives here as a move.
    const bool handled = Popup::event(event);
    if (event->type() == QEvent::Move)
        keepVerticalPlace();
    return handled;
}

// This only watches the field's focus; the event itself goes on to the base class and is not
// swallowed.
bool AddContactsPopUp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_srch) {
        if (event->type() == QEvent::FocusIn)
            fieldFocusChanged(true);
        else if (event->type() == QEvent::FocusOut)
            fieldFocusChanged(false);
    }
    return Popup::eventFilter(watched, event);
}

// While the field has the focus the pop-up keeps its height on the stage
// (centred again only horizontally); losing it centres it once more.
void AddContactsPopUp::fieldFocusChanged(bool focused)
{
    // The keyboard closing and the field's own FocusOut can both report the same loss; the second
    // report ends here.
    if (focused == m_fieldFocused)
        return;
    m_fieldFocused = focused;
    if (focused) {
        // The height at the moment of focus is the one kept; -1 stands for none held.
        m_heldY = y();
        return;
    }
    m_heldY = -1;
    m_keyboardTop = -1;
    // With the focus flag already cleared, the move this causes is no longer undone by
    // keepVerticalPlace().
    if (isOpen() && stage())
        stage()->popups()->layoutPopup(this);
}

void AddContactsPopUp::onKeyboard(const SoftKeyboardEvent &event)
{
    // Keyboard notices reach all listeners on the stage; those that concern another part of it are
    // left alone.
    if (!event.isInside(this))
        return;
    if (event.type() == SoftKeyboardEvent::OPENED) {
        // An empty area gives no edge to stay above, so -1 leaves the held height unshifted.
        m_keyboardTop = event.keyboardArea.isEmpty() ? -1 : event.keyboardArea.top();
        keepVerticalPlace();
        return;
    }
    // Cleared before the focus is given up, so no later placing counts a keyboard that has gone.
    m_keyboardTop = -1;
    // The keyboard went down: the field gives up the focus with it.
    if (m_srch->hasFocus())
        m_srch->clearFocus();
    else
        fieldFocusChanged(false);
}

void AddContactsPopUp::keepVerticalPlace()
{
    // move() below sends a Move event, which leads back here through event(); m_placing stops that
    // loop.
    if (m_placing || !m_fieldFocused || m_heldY < 0 || !isOpen())
        return;
    // Held at 300 with a height of 400 and the keyboard's top at 600, the pop-up goes to 600 - 400
    // = 200; a stage 1000 high allows up to 600, so 200 stands.
    int top = m_heldY;
    // Moved up for the soft keyboard, never resized by it.
    if (m_keyboardTop >= 0)
        top = qMin(top, m_keyboardTop - height());
    if (const QWidget *s = stage())
        top = qMin(top, s->height() - height());
    // Applied last, so the top edge wins when the room is too small: with the keyboard's top at
    // 350 the sum is -50, and the pop-up sits at 0 with its lower part covered.
    top = qMax(0, top);
    if (y() == top)
        return;
    m_placing = true;
    move(x(), top);
    m_placing = false;
}
