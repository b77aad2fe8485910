#include "com/views/BroadcastListView.h"

#include "caret/CaretCodec.h"
#include "com/components/ScreenHeader.h"
#include "com/components/controls/ButtonBar.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/CameraEvent.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMAnswer.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/profile/ProfilePicture.h"
#include "ui/ListRenderer.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using L = QLatin1StringView;

// The Action and Mode that a screen message must both carry for onScreenMessage() to take it as
// the contact list.
constexpr L kGetTovraContacts { "GET_TOVRA_CONTACTS" };
constexpr L kPhonebook { "PHONEBOOK" };
constexpr L kPicDisplayPopup { "PicDisplayPopup" };
constexpr L kNewGroupCreated { "New group created" };
constexpr L kInfo { "INFO" };
constexpr L kFileUploaded { "FILE_UPLOADED" };

constexpr L kNext { "Next" };
constexpr L kCancel { "Cancel" };
constexpr L kBack { "Back" };
constexpr L kCreate { "Create" };
constexpr L kCaption { "Tap to add a group picture" };
constexpr L kTitlePrompt { "Group title" };

// Contains-tests look into field 0 only: a word in a later field (a name,
// a message) never decides what a notice is.
const PushRule kPushRules[] = {
    { PushMatch::Equal, L("DROPBOX_LINKED"), PushEffect::DropboxLinked },
    { PushMatch::InWord, L("LATEST_LOCATION_NAME"), PushEffect::LocationName },
    { PushMatch::Equal, L("GPS_STATUS^OFF"), PushEffect::GpsOff },
    // Before "MESSAGE": a group's message opens no one-to-one chat.
    { PushMatch::InWord, L("GROUP_MESSAGE"), PushEffect::GroupCount },
    { PushMatch::Equal, L("CONTACT_REQUEST"), PushEffect::BuddyRequests, UnloadListenIn,
        PushNavigation::FromFirstScreen },
    { PushMatch::InWord, L("CONTACT_REQUEST_ACCEPTED"), PushEffect::Chat, UnloadListenIn,
        PushNavigation::OnTop },
    { PushMatch::InWord, L("MESSAGE"), PushEffect::Chat, UnloadListenIn, PushNavigation::OnTop },
    { PushMatch::InWord, L("CONTACT_UNFRIEND"), PushEffect::Chat, UnloadListenIn,
        PushNavigation::OnTop },
    { PushMatch::InWord, L("RETRIEVE_SHARED_NOTE"), PushEffect::SharedNotes,
        UnloadListenIn | MergeGuard, PushNavigation::FromFirstScreen },
    { PushMatch::InWord, L("OPEN_GROUP"), PushEffect::OpenGroup, UnloadListenIn,
        PushNavigation::OnTop },
};

// Offline means that neither connection is up; one of the two is enough to go on.
bool isOffline()
{
    const AppModel &model = AppModel::getInstance();
    return !model.bWIFIConnected && !model.bNetConnected;
}

// Climbs from the parent upwards and gives the nearest enclosing stack, or null when the widget
// sits in none, so callers have to allow for null.
ScreenStack *stackOf(const QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto *stack = qobject_cast<ScreenStack *>(w))
            return stack;
    return nullptr;
}

// A px of 0 or less keeps the widget's present size, but family and weight are set regardless:
// leaving out `bold` turns bold off.
void setPixelFont(QWidget *widget, int px, bool bold = false)
{
    QFont f = widget->font();
    f.setFamily(QStringLiteral("calibri"));
    if (px > 0)
        f.setPixelSize(px);
    f.setBold(bold);
    widget->setFont(f);
}

QImage defaultPicture()
{
    const QImage &icon = AppModel::getInstance().groupIcon();
    if (!icon.isNull())
        return icon;
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(QColor(0xC8, 0xD0, 0xD8));
    return image;
}

// The label becomes a square, while the image keeps its proportions inside it: 300 by 200 at side
// 120 is drawn 120 by 80. A side of 0 or less leaves the label as it was.
void showScaled(QLabel *label, const QImage &image, int side)
{
    if (side <= 0)
        return;
    label->setFixedSize(side, side);
    label->setPixmap(QPixmap::fromImage(
        image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

// One creation's exchange with the server. It lives on the wrapper it sends
// on, so a reply after the screen was left still reaches it: a creation
// that succeeds is stored then too, but the gone screen and the screen stack
// are never touched.
class NewGroupRequest : public QObject
{
public:
    // The wrapper is the parent, so the request is deleted with it at the latest. The sender is
    // read from the model here, once, and serves both the upload and the create command.
    NewGroupRequest(GCM *gcm, BroadcastListView *screen, BroadcastListView::Creation creation)
        : QObject(gcm)
        , m_gcm(gcm)
        , m_screen(screen)
        , m_creation(std::move(creation))
        , m_sender(ShareSender::fromModel())
    {
    }

    // With a new picture the create command waits for the upload's outcome; otherwise it goes out
    // at once. The handler is registered before the transfer starts, so that an early answer finds
    // it.
    void start()
    {
        if (m_creation.uploadPicture) {
            m_gcm->listenForAnswer(this, &NewGroupRequest::onGcmUploadDBHandler);
            m_gcm->FileTransfer(
                BroadcastListView::uploadText(m_creation.pictureName, m_sender.email));
        } else {
            sendCreate();
        }
    }

    // Called when the screen is left or destroyed. The exchange goes on, but screen() gives null
    // from here on.
    void forgetScreen() { m_screen = nullptr; }

    void onGcmUploadDBHandler(const GCMEvent &event)
    {
        const GCMAnswer answer
            = m_gcm->takeAnswer(event, this, &NewGroupRequest::onGcmUploadDBHandler);
        // Progress reports are no answer: the handler stays for the outcome.
        if (answer.isProgress())
            return;
        switch (BroadcastListView::readUploadReply(answer.text())) {
        case BroadcastListView::UploadOutcome::Uploaded:
            // Left meanwhile: nobody waits for the group any more, so no
            // command goes out for it.
            if (!screen()) {
                // Ends the request without a group: at this point only the picture has reached the
                // server.
                finish();
                return;
            }
            sendCreate();
            return;
        case BroadcastListView::UploadOutcome::NoConnection:
            fail(QString(BroadcastListView::UPLOAD_NO_INTERNET));
            return;
        case BroadcastListView::UploadOutcome::Failed:
            fail(QString(BroadcastListView::UPLOAD_ERROR));
            return;
        }
    }

    // Handles the reply to the create command. A refusal ends in fail() with the notice chosen by
    // readCreateReply(); a success is stored first and reported to the screen afterwards.
    void onGcmMessageHandler(const GCMEvent &event)
    {
        const GCMAnswer answer
            = m_gcm->takeAnswer(event, this, &NewGroupRequest::onGcmMessageHandler);
        if (answer.isProgress())
            return;
        const BroadcastListView::CreateReply reply
            = BroadcastListView::readCreateReply(answer.text());
        if (!reply.created) {
            fail(reply.notice);
            return;
        }
        const AppModel &model = AppModel::getInstance();
        const QList<ShareRecipient> &members = m_creation.members;
        // The id and the creation time come from the server's reply, title, picture and members
        // from the copy made when Create was pressed, and the owner from the model as it is now.
        GroupDAO().createNewGroup(reply.serverGroupID, m_creation.title,
            QString(BroadcastListView::GROUP_TYPE), m_creation.pictureName,
            model.gcmRegisteredUserID, model.gcmRegisteredUsername, QString(kNewGroupCreated),
            QString(kInfo), reply.createdOn, ShareMessageCodec::userIdList(members),
            ShareMessageCodec::emailList(members), ShareMessageCodec::nameList(members));
        // Fetched before finish(), which clears m_screen. The screen is told last, since
        // onCreated() may pop it, and by then the request has let go of it.
        BroadcastListView *shown = screen();
        finish();
        if (shown)
            shown->onCreated();
    }

private:
    // The screen while it is still the one the user works on.
    BroadcastListView *screen() const
    {
        // Null in three cases: the screen was destroyed (the QPointer clears itself), it was
        // forgotten, or it still exists but is already retired.
        return m_screen && !ListenerOwners::isRetired(m_screen) ? m_screen.data() : nullptr;
    }

    // Second step of the exchange, reached straight from start() or after a successful upload. As
    // there, listening comes before sending.
    void sendCreate()
    {
        m_gcm->listenForAnswer(this, &NewGroupRequest::onGcmMessageHandler);
        m_gcm->GroupMessage(BroadcastListView::createGroupText(m_creation, m_sender));
    }

    // The message is shown even if the user has left the screen; only the return to an editable
    // form depends on the screen. As in the success path, the pointer is taken before finish()
    // clears it.
    void fail(const QString &notice)
    {
        ToastNotification::ShowToastMessage(notice);
        BroadcastListView *shown = screen();
        finish();
        if (shown)
            shown->onCreateFailed();
    }

    // Common end of the exchange. It runs inside one of this object's own handlers, so deletion is
    // put off to the event loop; a direct delete would destroy the object while its code is still
    // running.
    void finish()
    {
        if (m_gcm)
            m_gcm->removeEventListeners(this);
        m_screen = nullptr;
        deleteLater();
    }

    QPointer<GCM> m_gcm;
    QPointer<BroadcastListView> m_screen;
    // A copy of its own: what the user changes on the screen later does not alter what is sent or
    // stored.
    BroadcastListView::Creation m_creation;
    ShareSender m_sender;
};

// --- Pure parts ---

BroadcastListView::Sizes BroadcastListView::sizesFor(const QString &deviceRes)
{
    // The order is title input, title label, caption, bar height, bar font. The two trailing zeros
    // leave the button bars' own height and font alone; applySizes() skips them.
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return { 40, 50, 40, 95, 30 };
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return { 34, 44, 34, 0, 0 };
    if (deviceRes == ResolutionManager::MEDIUM)
        return { 26, 36, 26, 0, 0 };
    if (deviceRes == ResolutionManager::LOW)
        return { 24, 32, 24, 0, 0 };
    // "HIGH" and any class the table does not name.
    return { 30, 40, 30, 0, 0 };
}

QString BroadcastListView::createGroupText(const Creation &creation, const ShareSender &sender)
{
    // The three member lists at the end are made from this one list. Title and user name are free
    // text and therefore pass through userField() before they become fields of the command.
    const QList<ShareRecipient> &members = creation.members;
    return GCMRequestText::verbFirst(QString(CREATE_GROUP),
        { CaretCodec::userField(creation.title), creation.pictureName, sender.userId, sender.email,
            CaretCodec::userField(sender.name), sender.registrationId,
            ShareMessageCodec::userIdList(members), ShareMessageCodec::emailList(members),
            ShareMessageCodec::nameList(members) });
}

// The picture name is given twice, as the local file and as the name on the server, so the name
// sent later in "CREATE_GROUP" matches the uploaded file.
QString BroadcastListView::uploadText(const QString &pictureName, const QString &ownerEmail)
{
    return GCMRequestText::fileTransfer(
        pictureName, pictureName, ownerEmail, GCMRequestText::UPLOAD_GROUP_PROFILE_PIC);
}

BroadcastListView::UploadOutcome BroadcastListView::readUploadReply(const QString &reply)
{
    // Tested first, so a reply that holds both the error word and the success word counts as
    // failed.
    if (reply.contains(GCMAnswer::ERROR))
        return UploadOutcome::Failed;
    if (reply == GCMAnswer::NO_INTERNET_CONNECTION)
        return UploadOutcome::NoConnection;
    // Only the transfer's own success word: an abort or any other final
    // reply means the picture is not on the server.
    if (reply.contains(kFileUploaded))
        return UploadOutcome::Uploaded;
    // Anything unrecognised, an empty reply included, is a failure, and no group is created with a
    // picture that may not have arrived.
    return UploadOutcome::Failed;
}

// Expects the new group's id in field 1 and its creation time in field 2. A reply with the fields
// "X", "57", "T" gives created, id 57 and time "T"; with "0" in place of "57" it gives
// CREATE_ERROR.
BroadcastListView::CreateReply BroadcastListView::readCreateReply(const QString &reply)
{
    CreateReply out;
    if (reply == GCMAnswer::NO_INTERNET_CONNECTION) {
        out.notice = CREATE_NO_INTERNET;
        return out;
    }
    // Set ahead of the checks, so that each early return below already carries a notice; only the
    // successful end clears it.
    out.notice = CREATE_ERROR;
    if (reply.contains(GCMAnswer::ERROR))
        return out;
    // The id names the group's message table: only a whole number above 0.
    const QStringList fields = CaretCodec::split(reply);
    // value() gives an empty string when the field is absent, so a short reply ends in the id
    // check instead of reading past the list.
    const QString id = fields.value(1);
    if (!PushRouter::isGroupId(id))
        return out;
    // toLongLong() yields 0 for digits that do not fit into 64 bits, so an overlong id is turned
    // away by the next test as well.
    const qint64 number = id.toLongLong();
    if (number <= 0)
        return out;
    out.created = true;
    out.notice.clear();
    out.serverGroupID = number;
    // May be empty when the reply has no third field; the creation still counts.
    out.createdOn = fields.value(2);
    return out;
}

PushTable BroadcastListView::pushTable()
{
    return kPushRules;
}

// Registers a factory under the screen's name; a screen is built when the factory is called,
// without a parent.
void BroadcastListView::registerWithUi()
{
    UiRegistry::registerScreen(QString(NAME), [] { return new BroadcastListView; });
}

// --- Building ---

namespace {

BrowseFrameSettings newGroupSettings()
{
    BrowseFrameSettings s;
    s.screenName = QString(BroadcastListView::NAME);
    // The bus of the screen below stays; only this screen's handlers change.
    s.busDiscarded = BuildStage::Never;
    s.handlersAdded = BuildStage::ChildrenBuilt;
    s.outsideTapHandler = BuildStage::CreationComplete;
    s.closesMenuOnLeaving = true;
    s.navigatesToLocations = false;
    return s;
}

} // namespace

// The initialisers follow the order of declaration in the header, which matters here: a pane or
// button has to exist before it is passed as the parent of the widgets inside it.
BroadcastListView::BroadcastListView(QWidget *parent)
    : BrowseScreen(newGroupSettings(), parent)
    , m_titlePane(new QWidget(this))
    , m_grpPicBig(new QPushButton(m_titlePane))
    , m_imgBig(new QLabel(m_grpPicBig))
    , m_lblPicCaption(new QLabel(QString(kCaption), m_titlePane))
    , m_txtGroupTitle(new QPlainTextEdit(m_titlePane))
    , m_btnBarNext(new ButtonBar(this))
    , m_smallPicRow(new QWidget(this))
    , m_grpPicSmall(new QPushButton(m_smallPicRow))
    , m_imgSmall(new QLabel(m_grpPicSmall))
    , m_labGrpTitle(new QLabel(m_smallPicRow))
    , m_dg(new ListRenderer(this))
    , m_btnBarAction(new ButtonBar(this))
    , m_busyStrip(new WorkingLabel(this))
{
    // The header and the menu get the readable "New Group", while the registry and the frame know
    // the screen as "BroadcastListView".
    scrHead()->screenName = HEADER_NAME;
    navigationDdMenu()->screenName = HEADER_NAME;
    setStyleSheet(QStringLiteral(
        "BroadcastListView { background: #FFFFFF; }"
        "QPushButton#grpPicBig, QPushButton#grpPicSmall { border: none; background: transparent; }"
        "QPushButton#grpPicBig:pressed, QPushButton#grpPicSmall:pressed { background: #DCE3EA; }"
        "QLabel#lblPicCaption { color: #5A6B7C; }"
        "QPlainTextEdit#txtGroupTitle { border: 1px solid #C9D1D9; border-radius: 6px; "
        "background: #FFFFFF; color: #222222; padding: 6px; }"
        "QWidget#smallPicRow { background: #F2F4F6; border-bottom: 1px solid #C9D1D9; }"
        "QLabel#labGrpTitle { color: #33475B; }"));

    // The frame's no-data label is not used here.
    column()->removeWidget(labNoData());

    m_titlePane->setObjectName(QStringLiteral("titlePane"));
    m_grpPicBig->setObjectName(QStringLiteral("grpPicBig"));
    m_imgBig->setObjectName(QStringLiteral("imgBig"));
    m_imgBig->setAlignment(Qt::AlignCenter);
    // The label covers the button. Without this it would receive the presses itself and the button
    // might never report a click; the small picture needs the same.
    m_imgBig->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *bigInside = new QVBoxLayout(m_grpPicBig);
    bigInside->setContentsMargins(0, 0, 0, 0);
    bigInside->addWidget(m_imgBig, 0, Qt::AlignCenter);
    m_lblPicCaption->setObjectName(QStringLiteral("lblPicCaption"));
    m_lblPicCaption->setAlignment(Qt::AlignCenter);
    m_txtGroupTitle->setObjectName(QStringLiteral("txtGroupTitle"));
    m_txtGroupTitle->setPlaceholderText(QString(kTitlePrompt));
    m_txtGroupTitle->setTabChangesFocus(true);
    // Routes the field's key presses through eventFilter(), which catches Enter before the text
    // field sees it.
    m_txtGroupTitle->installEventFilter(this);
    auto *titleColumn = new QVBoxLayout(m_titlePane);
    titleColumn->setContentsMargins(24, 24, 24, 24);
    titleColumn->setSpacing(12);
    titleColumn->addWidget(m_grpPicBig, 0, Qt::AlignHCenter);
    titleColumn->addWidget(m_lblPicCaption);
    titleColumn->addWidget(m_txtGroupTitle);
    titleColumn->addStretch(1);

    m_smallPicRow->setObjectName(QStringLiteral("smallPicRow"));
    m_smallPicRow->setAttribute(Qt::WA_StyledBackground);
    m_grpPicSmall->setObjectName(QStringLiteral("grpPicSmall"));
    m_imgSmall->setObjectName(QStringLiteral("imgSmall"));
    m_imgSmall->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *smallInside = new QVBoxLayout(m_grpPicSmall);
    smallInside->setContentsMargins(0, 0, 0, 0);
    smallInside->addWidget(m_imgSmall, 0, Qt::AlignCenter);
    m_labGrpTitle->setObjectName(QStringLiteral("labGrpTitle"));
    // The title is user input: with automatic format detection, a title such as "<b>x</b>" would
    // be shown as bold text instead of as typed.
    m_labGrpTitle->setTextFormat(Qt::PlainText);
    m_labGrpTitle->setWordWrap(true);
    auto *smallRow = new QHBoxLayout(m_smallPicRow);
    smallRow->setContentsMargins(12, 8, 12, 8);
    smallRow->setSpacing(12);
    smallRow->addWidget(m_grpPicSmall);
    smallRow->addWidget(m_labGrpTitle, 1);

    m_dg->setObjectName(QStringLiteral("dg"));
    m_dg->setFrameShape(QFrame::NoFrame);
    m_dg->setItemRenderer([](QWidget *p) { return new ContactsRenderer(p); });
    // The list widget works on the screen's own list by address. The list must therefore stay the
    // same object, and the destructor unhooks it before the member is destroyed.
    m_dg->setList(&m_dsplyContactArr);

    m_btnBarNext->setObjectName(QStringLiteral("btnBarNext"));
    // The handler goes by position: 0 is Next, 1 is Cancel. A change of order here needs the same
    // change in btnBarNext_clickHandler().
    m_btnBarNext->setItems({ { QString(kNext), {} }, { QString(kCancel), {} } });
    m_btnBarAction->setObjectName(QStringLiteral("btnBarAction"));
    // Positions again decide in btnBar_clickHandler(): 0 Back, 1 Create, 2 Cancel.
    m_btnBarAction->setItems(
        { { QString(kBack), {} }, { QString(kCreate), {} }, { QString(kCancel), {} } });
    // The bars show no chosen item: each click acts once.
    connect(m_btnBarNext, &ButtonBar::selectedIndexChanged, this, [this](int index) {
        // The reset to -1 below is itself a change of index; if it is signalled, it ends here.
        if (index < 0)
            return;
        m_btnBarNext->setSelectedIndex(-1);
        btnBarNext_clickHandler(index);
    });
    connect(m_btnBarAction, &ButtonBar::selectedIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        // Cleared before the handler runs, because the handler may close the screen, and so that a
        // second press of the same button counts as a change again.
        m_btnBarAction->setSelectedIndex(-1);
        btnBar_clickHandler(index);
    });

    // The strip stays out of the column, so showing or hiding it moves nothing in the layout;
    // setBusy() raises it above its siblings.
    m_busyStrip->setObjectName(QStringLiteral("hgLoading"));
    m_busyStrip->hide();

    // The widgets of both states share one column, and setState() shows one set at a time. Title
    // pane and member list both have stretch 1, so whichever is visible takes the spare height.
    column()->addWidget(m_titlePane, 1);
    column()->addWidget(m_smallPicRow);
    column()->addWidget(m_dg, 1);
    column()->addWidget(m_btnBarNext);
    column()->addWidget(m_btnBarAction);

    // Both pictures lead to one handler, which decides by the current state whether to pick a
    // picture or to enlarge it.
    connect(m_grpPicBig, &QPushButton::clicked, this, &BroadcastListView::grpPic_clickHandler);
    connect(m_grpPicSmall, &QPushButton::clicked, this, &BroadcastListView::grpPic_clickHandler);
    connect(m_dg->scrollBar(), &QScrollBar::valueChanged, this,
        &BroadcastListView::propertyChangeHandler);

    showPicture({});
    applySizes();
    setState(QString(GRP_TITLE));
    // Comes last, when the widgets, their connections and the first state are in place:
    // newGroupSettings() names ChildrenBuilt as the stage at which the handlers are added.
    childrenBuilt();
}

BroadcastListView::~BroadcastListView()
{
    // The rows' list goes before the list widget, which a retired screen's
    // list would not tell.
    m_dg->setList(nullptr);
    // A pending request outlives the screen on its wrapper.
    if (m_request)
        m_request->forgetScreen();
}

void BroadcastListView::applySizes()
{
    const Sizes s = sizesFor(AppModel::getInstance().deviceRes);
    setPixelFont(m_txtGroupTitle, s.titleInput);
    setPixelFont(m_labGrpTitle, s.titleLabel, true);
    setPixelFont(m_lblPicCaption, s.caption);
    for (ButtonBar *bar : { m_btnBarNext, m_btnBarAction }) {
        if (s.barHeight > 0)
            bar->setFixedHeight(s.barHeight);
        if (s.barFont > 0)
            setPixelFont(bar, s.barFont);
    }
    m_txtGroupTitle->setFixedHeight(QFontMetrics(m_txtGroupTitle->font()).lineSpacing() * 3 + 16);
    const ContactsRenderer::Metrics row
        = ContactsRenderer::metricsFor(AppModel::getInstance().deviceRes);
    m_dg->setItemExtent(ContactsRenderer::rowExtent(row));
}

void BroadcastListView::resizeEvent(QResizeEvent *event)
{
    BrowseScreen::resizeEvent(event);
    // The pictures follow the screen's shorter side.
    showPicture(m_picture);
}

// --- States ---

void BroadcastListView::setState(const QString &state)
{
    m_state = state;
    // A state other than "GrpTitle" gets the member widgets. Only visibility changes, so the typed
    // title and the chosen picture survive going back and forth.
    const bool title = state == GRP_TITLE;
    m_titlePane->setVisible(title);
    m_btnBarNext->setVisible(title);
    m_smallPicRow->setVisible(!title);
    m_dg->setVisible(!title);
    m_btnBarAction->setVisible(!title);
}

bool BroadcastListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtGroupTitle && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter closes the keyboard; a title is one paragraph.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Returning true swallows the key, so Enter puts no line break into the title.
            m_txtGroupTitle->clearFocus();
            return true;
        }
    }
    return BrowseScreen::eventFilter(watched, event);
}

void BroadcastListView::btnBarNext_clickHandler(int index)
{
    m_txtGroupTitle->clearFocus();
    // Position 0 is Next; any other position leaves the screen.
    if (index != 0) {
        closeScreen();
        return;
    }
    const QString title = m_txtGroupTitle->toPlainText();
    if (title.isEmpty()) {
        ToastNotification::ShowToastMessage(QString(ENTER_TITLE));
        return;
    }
    m_labGrpTitle->setText(title);
    showPicture(m_picture);
    setState(QString(GRP_CONTACTS));
    // Hiding the title pane can pass the focus on to another widget, so whatever holds it now is
    // made to give it up.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    // Needs the state set above: both the delayed query and the handling of its answer check for
    // "GrpContacts".
    loadMembers();
}

void BroadcastListView::btnBar_clickHandler(int index)
{
    if (index == 0) {
        // Title and picture are kept, but the chosen members are not: the next passage through
        // Next calls loadMembers(), which starts over.
        setState(QString(GRP_TITLE));
    } else if (index == 1) {
        create();
    } else {
        closeScreen();
    }
}

void BroadcastListView::closeScreen()
{
    // Pops only while this screen is on top. If another screen has been opened above it, popping
    // would remove that one instead. Outside a stack nothing happens.
    ScreenStack *stack = stackOf(this);
    if (stack && stack->activeScreen() == this)
        stack->popScreen();
}

// --- Member list ---

void BroadcastListView::loadMembers()
{
    // Every passage starts from no selection.
    m_mainContactArr.clear();
    // Assigned into the existing list rather than replacing it, as the list widget holds its
    // address.
    m_dsplyContactArr = QList<QVariant>();
    m_lastNewValue = 0;
    setPicked({});
    // Once the new state is on screen.
    QTimer::singleShot(0, this, [this] {
        // Back may have been pressed before the timer fires, in which case the query is no longer
        // wanted. The timer is bound to this object, so it does not fire for a destroyed screen.
        // No result is read here; showTovraContactsResults() takes in the rows.
        if (m_state == GRP_CONTACTS)
            GroupDAO().getRecentContactsChat(true);
    });
}

void BroadcastListView::onScreenMessage(const OptionDataClass &data)
{
    if (data.Action == kGetTovraContacts && data.Mode == kPhonebook)
        showTovraContactsResults(data);
}

void BroadcastListView::showTovraContactsResults(const OptionDataClass &data)
{
    // An answer for a list that is no longer shown is dropped.
    if (m_state != GRP_CONTACTS)
        return;
    // A running creation uses the same strip, so an arriving list must not hide it.
    if (!m_busy)
        m_busyStrip->hide();
    // An empty answer leaves the list as loadMembers() prepared it, which is empty too.
    if (data.resultArr.isEmpty())
        return;
    // The full result is kept here and the display list gets only its beginning. With 45 contacts
    // the rows shown grow from 20 to 30, 40 and 45 as the user scrolls.
    m_mainContactArr = data.resultArr;
    m_dsplyContactArr = QList<QVariant>(m_mainContactArr.mid(0, FirstPage));
    m_lastNewValue = 0;
    // New records replace the old ones, so a choice made on the old rows no longer applies.
    setPicked({});
}

// Adds the next page when the list is scrolled near its end. With a maximum of 1000 and a margin
// of 100, loading starts at position 900. A maximum of 0 means that everything fits and there is
// nothing to scroll.
void BroadcastListView::propertyChangeHandler(int position)
{
    const QScrollBar *bar = m_dg->scrollBar();
    // The bar's maximum is the content's height less the visible height.
    if (bar->maximum() <= 0 || position < bar->maximum() - PagingMargin)
        return;
    const qsizetype shown = m_dsplyContactArr.size();
    // Stops when all contacts are shown, or when the position is the one that loaded the last
    // page, so a repeated signal adds no second page.
    if (shown >= m_mainContactArr.size() || position == m_lastNewValue)
        return;
    // mid() cuts off at the end: with 40 of 45 shown it returns the last 5.
    m_dsplyContactArr.appendItems(m_mainContactArr.mid(shown, NextPage));
    m_lastNewValue = position;
}

void BroadcastListView::setPicked(const QList<ShareRecipient> &picked)
{
    // The three strings are derived from this list and are rebuilt with it, so the choice should
    // be changed through this method. create() sends m_picked, not the strings.
    m_picked = picked;
    strFriendsUserID = ShareMessageCodec::userIdList(picked);
    strShareEmailID = ShareMessageCodec::emailList(picked);
    strShareFriendNames = ShareMessageCodec::nameList(picked);
}

// --- Picture ---

void BroadcastListView::showPicture(const QImage &image)
{
    m_picture = image;
    const int shorter = std::min(width(), height());
    const QImage shown = image.isNull() ? defaultPicture() : image;
    // A turned phone keeps room below the picture for the title and the
    // buttons.
    const int big = width() > height() ? shorter / 4 : shorter * 2 / 5;
    showScaled(m_imgBig, shown, std::max(80, big));
    m_grpPicBig->setFixedSize(m_imgBig->size());
    showScaled(m_imgSmall, shown, std::max(40, shorter / 8));
    m_grpPicSmall->setFixedSize(m_imgSmall->size());
}

void BroadcastListView::grpPic_clickHandler()
{
    // The name and the picture are left alone while a creation is under way.
    if (m_busy)
        return;
    if (m_state == GRP_CONTACTS) {
        // With only the default picture on show there is nothing to enlarge. In this state a tap
        // never starts a new pick.
        if (m_grpProfilePicName.isEmpty() || m_picture.isNull())
            return;
        const QVariantMap fields { { QStringLiteral("isSinglePicView"), true },
            { QStringLiteral("picSourceObject"), m_picture } };
        if (Popup *popup = UiRegistry::createPopup(QString(kPicDisplayPopup), fields))
            popup->open(this, true);
        return;
    }
    // Created on the first pick and reused afterwards; as a child of the screen it is deleted with
    // it.
    if (!m_camera)
        m_camera = new CameraActivity(this);
    m_camera->addEventListener(
        CameraEvent::ITEM_CAPTURED, this, &BroadcastListView::onItemCapturedHandler);
    // A fresh UUID for each pick keeps a new picture from taking the file name of an earlier one.
    const QString name
        = QString(PICTURE_PREFIX) + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_camera->captureFromAttachment(CameraActivity::captureRequest(
        CameraActivity::ATTACH_PROFILE_PIC, CameraActivity::ATTACH_PROFILE_PIC, name, 0));
}

void BroadcastListView::onItemCapturedHandler(const CameraEvent &event)
{
    // One pick, one answer: the listener goes before the early returns below, so that a cancelled
    // or unusable pick leaves none behind. The next tap registers it again.
    m_camera->removeEventListener(
        CameraEvent::ITEM_CAPTURED, this, &BroadcastListView::onItemCapturedHandler);
    if (event.data == CameraActivity::NOT_CAPTURED) {
        ToastNotification::ShowToastMessage(QString(NOT_ATTACHED));
        return;
    }
    // The name travels in the commands and names a file: one safe base name
    // whose picked file is there, or the pick counts as none.
    const QString name = ProfilePicture::pickedName(event.data);
    const QString file = name.isEmpty() ? QString() : ProfilePicture::pickedFile(name);
    // A pick without a usable file changes nothing: an earlier name and picture stay in force.
    if (file.isEmpty())
        return;
    m_grpProfilePicName = name;
    // Lets create() ask for an upload. It is not reset after a failed creation, so another attempt
    // uploads the picture again.
    m_isProfilePicChanged = true;
    m_pictureFile = file;
    // Shows the default in place of the previous picture until the new file has been read.
    showPicture({});
    // After the next screen update: the capture service may still be writing.
    QTimer::singleShot(0, this, [this] {
        // Looked up again by the name current at this moment, so if another pick came in between,
        // the newer one is shown.
        const QString now = ProfilePicture::pickedFile(m_grpProfilePicName);
        if (now.isEmpty())
            return;
        const QImage image(now);
        // A file that cannot be decoded gives a null image, and the default picture stays.
        if (!image.isNull())
            showPicture(image);
    });
}

// --- Create ---

void BroadcastListView::create()
{
    // Read from the input field again, not from the label, so the text is sent as typed. The
    // checks run from what the user can mend, title and connection, to the wrapper itself.
    const QString title = m_txtGroupTitle->toPlainText();
    if (title.isEmpty()) {
        ToastNotification::ShowToastMessage(QString(WRITE_TITLE));
        return;
    }
    if (isOffline()) {
        ToastNotification::ShowToastMessage(QString(NO_CONNECTION));
        return;
    }
    GCM *gcm = AppModel::getInstance().gcmLib;
    if (!gcm || m_busy) {
        // A press during a running creation is ignored silently; only a missing wrapper is
        // reported.
        if (!gcm)
            ToastNotification::ShowToastMessage(QString(CREATE_ERROR));
        return;
    }
    Creation creation;
    creation.title = title;
    creation.uploadPicture = m_isProfilePicChanged && !m_grpProfilePicName.isEmpty();
    creation.pictureName = m_grpProfilePicName;
    creation.members = m_picked;
    // Busy is set and m_request stored before start(). Should an answer arrive while start() is
    // still running, onCreateFailed() or onCreated() resets both; in the opposite order the screen
    // would stay locked.
    setBusy(true);
    m_request = new NewGroupRequest(gcm, this, std::move(creation));
    m_request->start();
}

void BroadcastListView::setBusy(bool busy)
{
    m_busy = busy;
    // Disabling this bar blocks Back, Create and Cancel together. Picture taps are held off by
    // m_busy in grpPic_clickHandler().
    m_btnBarAction->setEnabled(!busy);
    m_txtGroupTitle->setEnabled(!busy);
    if (busy) {
        m_busyStrip->showBusy(QString(CREATING));
        m_busyStrip->show();
        m_busyStrip->raise();
    } else {
        m_busyStrip->hide();
    }
}

void BroadcastListView::onCreateFailed()
{
    // The request deletes itself, so only the pointer is dropped. State, title, picture and
    // members stay, and Create can be pressed again.
    m_request = nullptr;
    setBusy(false);
}

void BroadcastListView::onCreated()
{
    m_request = nullptr;
    // Unlocked before closing, because closeScreen() leaves the screen open when it is not on top
    // of the stack.
    setBusy(false);
    closeScreen();
}

// --- Pushed notices and leaving ---

void BroadcastListView::onGcmRetrieveHandler(const GCMEvent &event)
{
    // Routing only decides what the text means; the effect is carried out below, by this screen
    // for group counts and through the stack's host for the rest.
    const PushAction action
        = PushRouter::route(pushTable(), event.data, PushRouter::currentState());
    if (action.effect == PushEffect::GroupCount) {
        // Nothing here shows the count; the unread rows are counted all the same.
        GroupDAO().getMsgCount(action.fields.value(1));
        return;
    }
    StackPushHost host(stackOf(this));
    PushRouter::apply(action, host);
}

void BroadcastListView::onLeaving()
{
    // The request is let go, not cancelled. If it is still uploading, it ends without creating the
    // group; if the create command is out, a good reply is still stored.
    if (m_request)
        m_request->forgetScreen();
    // Null when no pick was ever started. Otherwise a picture delivered after leaving no longer
    // reaches this screen.
    if (m_camera)
        m_camera->removeEventListener(
            CameraEvent::ITEM_CAPTURED, this, &BroadcastListView::onItemCapturedHandler);
}
