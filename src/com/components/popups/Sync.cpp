/*
 * Drives the Dropbox dialog: it links the device to an account, starts a sync run, shows the run's
 * progress and clears everything away on closing. The constructor builds the parts and starts
 * watching the model's SyncStatus text, while onOpened makes the one DropboxClient, publishes it
 * through AppModel and picks Link or Start. The buttons and a return to the app hand the work to
 * the validator, and its outcome comes back as started, error and completed events. Closing must
 * stop the listeners first, then end the run, then delete the client. Sizes follow the device
 * density, and the logo shrinks when the parts outgrow the room.
 */
#include "com/components/popups/Sync.h"

#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/SyncPopupName.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/DBStatusClass.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/AlertManager.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/utils/DateUtils.h"
#include "com/utils/sync/PendingSyncFiles.h"
#include "com/utils/sync/SyncRun.h"
#include "com/utils/sync/ValidateDropBoxAccount.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "network/DropboxClient.h"
#include "ui/AppForeground.h"
#include "ui/PopupManager.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <optional>

namespace {

using L = QLatin1StringView;

// The first two are the names UpdateConfig takes as its second argument after a completed sync;
// the third is what the event's Status must equal for that sync to count.
const QString LAST_SYNCED_ON = QStringLiteral("LastSyncedOn");
const QString DB_REV = QStringLiteral("DBRev");
const QString SYNC_COMPLETED_WORD = QStringLiteral("SYNC_COMPLETED");
const QString BUSY_TEXT = QStringLiteral("Please wait ...");

// The layout's own sizes, where the density table leaves one open.
constexpr Sync::Sizes LAID_OUT { 20, 70, 24, 24, 28, 128 };

// An empty optional takes its value from LAID_OUT, so a density states just what differs. The logo
// has no such fallback and needs a number in each row.
struct DensityRow
{
    L density;
    std::optional<int> gap;
    std::optional<int> buttonHeight;
    std::optional<int> buttonFont;
    std::optional<int> messageFont;
    std::optional<int> titleFont;
    int logo;
};

// Read through sizesFor, LOW gives gap 14, button height 50, button font 26, message font 20,
// title font 28 (laid out) and logo 114. MEDIUM changes nothing but the logo.
const DensityRow DENSITY_SIZES[] {
    { ResolutionManager::LOW, 14, 50, 26, 20, {}, 114 },
    { ResolutionManager::MEDIUM, {}, {}, {}, {}, {}, 114 },
    { ResolutionManager::HIGH, {}, {}, {}, {}, {}, 128 },
    { ResolutionManager::VERY_HIGH, {}, {}, {}, {}, {}, 192 },
    { ResolutionManager::VERY_VERY_HIGH, 30, 95, 28, 30, 30, 256 },
};

const QImage &logoOfSize(int size)
{
    return HeaderIconModel::getInstance().largeLogo(size);
}

// Plain text keeps a status that happens to contain angle brackets from being read as markup. The
// parent owns the label.
QLabel *plainLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Without a focus policy a tap leaves the keyboard focus where it was. The width stretches with
// the column; the height is set later by applyDensity.
QPushButton *barButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// A missing key gives an empty string, because an invalid QVariant converts to one.
QString tokenText(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key)).toString();
}

} // namespace

// An unknown or empty density matches no row and gets the laid-out sizes, logo 128 included.
Sync::Sizes Sync::sizesFor(const QString &density)
{
    for (const DensityRow &row : DENSITY_SIZES) {
        if (density != row.density)
            continue;
        return { row.gap.value_or(LAID_OUT.gap), row.buttonHeight.value_or(LAID_OUT.buttonHeight),
            row.buttonFont.value_or(LAID_OUT.buttonFont),
            row.messageFont.value_or(LAID_OUT.messageFont),
            row.titleFont.value_or(LAID_OUT.titleFont), row.logo };
    }
    return LAID_OUT;
}

// Percentages of the stage's width and height, not pixels. Turning the device swaps the two, and
// the highest density takes a smaller share in both directions.
QSize Sync::shareOfStage(const QString &density, Qt::Orientation orientation)
{
    const bool landscape = orientation == Qt::Horizontal;
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return landscape ? QSize(55, 80) : QSize(80, 55);
    return landscape ? QSize(60, 90) : QSize(90, 60);
}

// The validator is a child of the dialog and lives as long as it does; the client is made on
// opening and goes on closing.
Sync::Sync(QWidget *parent)
    : Popup(QString::fromLatin1(SYNC_POPUP_NAME), parent)
    , m_validator(new ValidateDropBoxAccount(this))
{
    buildView();
}

Sync::~Sync()
{
    // Deleted while open, without closing first: the run and the client
    // still go with it.
    if (m_started && !m_closing)
        onClosed();
}

DropboxClient *Sync::client() const
{
    return m_client;
}

// Data that is not a map converts to an empty one, so the flag is then false and the four token
// fields are empty.
void Sync::registerWithUi()
{
    UiRegistry::registerPopup(QString::fromLatin1(SYNC_POPUP_NAME), [](const QVariant &data) {
        auto *popup = new Sync;
        const QVariantMap map = data.toMap();
        popup->fromTovraLogin = map.value(QStringLiteral("fromTovraLogin")).toBool();
        popup->reqTokenKey = tokenText(map, "reqTokenKey");
        popup->reqTokenSecret = tokenText(map, "reqTokenSecret");
        popup->accTokenKey = tokenText(map, "accTokenKey");
        popup->accTokenSecret = tokenText(map, "accTokenSecret");
        return popup;
    });
}

void Sync::buildView()
{
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral("Sync { background: #FFFFFF; border: 3px solid #C8CED4; }"
                       "QScrollArea, QWidget#body { background: #FFFFFF; border: none; }"
                       "QLabel#labTitle { color: #33475B; }"
                       "QLabel#labMessage { color: #222222; }"
                       "QPushButton#btnLink, QPushButton#btnStart, QPushButton#btnSkip {"
                       " border: none; border-radius: 6px; background: #1C6FB8; color: #FFFFFF;"
                       " padding: 0 24px; }"
                       "QPushButton#btnSkip { background: #33475B; }"
                       "QPushButton#btnLink:pressed, QPushButton#btnStart:pressed,"
                       " QPushButton#btnSkip:pressed { background: #14528A; }"
                       "QPushButton#btnLink:disabled, QPushButton#btnStart:disabled,"
                       " QPushButton#btnSkip:disabled { background: #9DB5CC; color: #EEF3F8; }"));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A phone shows no scroll bar: where the parts are a little taller than
    // the pop-up (landscape), a wheel or drag still reaches the last one.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent, as setWidget() below gives the scroll area ownership of it.
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("body"));
    m_body->setAttribute(Qt::WA_StyledBackground);
    m_scroll->setWidget(m_body);

    m_imgLogo = plainLabel("imgLogo", m_body);
    m_labTitle = plainLabel("labTitle", m_body);
    m_labTitle->setText(QStringLiteral("Dropbox Sync"));
    m_labTitle->setWordWrap(true);
    m_labMessage = plainLabel("labMessage", m_body);
    m_labMessage->setWordWrap(true);
    m_hgLoading = new WorkingLabel(m_body);
    m_hgLoading->setObjectName(QStringLiteral("hgLoading"));
    // The strip's own cancel button stays hidden, which leaves Skip as the way out. The text is
    // set once here, so later steps need only show or hide the strip.
    m_hgLoading->btnCancel1()->hide();
    m_hgLoading->showBusy(BUSY_TEXT);
    m_hgLoading->hide();
    m_btnLink = barButton("btnLink", QStringLiteral("Link"), m_body);
    m_btnStart = barButton("btnStart", QStringLiteral("Start"), m_body);
    m_btnSkip = barButton("btnSkip", QStringLiteral("Skip"), m_body);

    m_column = new QVBoxLayout(m_body);
    // The parts sit in the middle of the pop-up, whatever room they leave.
    m_column->addStretch(1);
    m_column->addWidget(m_imgLogo, 0, Qt::AlignHCenter);
    m_column->addWidget(m_labTitle);
    m_column->addWidget(m_labMessage);
    m_column->addWidget(m_hgLoading, 0, Qt::AlignHCenter);
    m_column->addWidget(m_btnLink);
    m_column->addWidget(m_btnStart);
    m_column->addWidget(m_btnSkip);
    m_column->addStretch(1);

    auto *root = new QVBoxLayout(this);
    // As wide as the 3px border in the style sheet, so the scroll area does not cover it.
    root->setContentsMargins(3, 3, 3, 3);
    root->addWidget(m_scroll);
    // The body reports when the parts ask for different room, the viewport when the room itself
    // changes; eventFilter answers both with fitLogo.
    m_body->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);

    // Until the pop-up opens it offers nothing but Skip.
    m_btnLink->hide();
    m_btnStart->hide();

    connect(m_btnLink, &QPushButton::clicked, this, &Sync::onLink);
    connect(m_btnStart, &QPushButton::clicked, this, &Sync::onStart);
    connect(m_btnSkip, &QPushButton::clicked, this, [this] { close(); });

    AppModel &model = AppModel::getInstance();
    // The present text is shown first, then each change follows through the observer until
    // stopListening removes it.
    showStatus(model.SyncStatus);
    model.SyncStatus.observe(this, [this](const QString &status) { showStatus(status); });
}

// No step yet: no empty line between the title and the buttons.
void Sync::showStatus(const QString &status)
{
    m_labMessage->setText(status);
    m_labMessage->setHidden(status.isEmpty());
}

void Sync::applyDensity()
{
    const QString density = AppModel::getInstance().deviceRes;
    // Fonts ask for another layout pass: apply them only on a change.
    if (density == m_appliedDensity)
        return;
    // Stored before the sizes are applied, because showLogo looks up its source image by this
    // value.
    m_appliedDensity = density;
    const Sizes s = sizesFor(density);
    m_column->setSpacing(s.gap);
    m_column->setContentsMargins(s.gap, s.gap, s.gap, s.gap);
    for (QPushButton *b : { m_btnLink, m_btnStart, m_btnSkip }) {
        b->setFixedHeight(s.buttonHeight);
        DialogLook::setPixelFont(b, s.buttonFont, true);
    }
    DialogLook::setPixelFont(m_labMessage, s.messageFont);
    DialogLook::setPixelFont(m_labTitle, s.titleFont, true);
    // Zero makes showLogo draw even when the side is unchanged. A 256 logo shrunk to 128 would
    // otherwise stay, as a reduced copy, after a change to the density whose own logo is 128.
    m_logoSide = 0;
    showLogo(s.logo);
}

void Sync::showLogo(int side)
{
    // Setting a pixmap can request a new layout, which leads back here through fitLogo; stopping
    // at an equal side ends that circle.
    if (side == m_logoSide)
        return;
    m_logoSide = side;
    // Scaling starts from the full image each time, never from the pixmap on show, so shrinking
    // and growing again loses no sharpness. A null image is passed on unscaled.
    const QImage &logo = logoOfSize(sizesFor(m_appliedDensity).logo);
    m_imgLogo->setPixmap(QPixmap::fromImage(logo.isNull() || logo.width() == side
            ? logo
            : logo.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Turned, a run's busy strip and step text can leave the parts taller than
// the pop-up, with Skip cut off at its foot: the logo gives up the
// difference, down to half its size.
void Sync::fitLogo()
{
    // Layout requests can arrive before a density is applied, when there is no full size to
    // measure against.
    if (m_appliedDensity.isEmpty())
        return;
    const int full = sizesFor(m_appliedDensity).logo;
    // The least the column can take, its wrapped texts at the width they get.
    const int width = m_scroll->viewport()->width();
    const int parts = m_column->hasHeightForWidth() ? m_column->minimumHeightForWidth(width)
                                                    : m_column->minimumSize().height();
    // Swapping the shown logo's height for the full one makes the result independent of an earlier
    // shrink. With a square logo of full size 192 now at 150, parts of 700 need 742; a viewport of
    // 680 is 62 short, so the side becomes 130. Were it 120 short, the floor of 96 would hold.
    const int needed = parts - m_imgLogo->minimumSizeHint().height() + full;
    const int over = needed - m_scroll->viewport()->height();
    showLogo(over > 0 ? qMax(full / 2, full - over) : full);
}

bool Sync::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only watched, not consumed: the body still gets its layout request and the
    // viewport its resize.
    if ((watched == m_body && event->type() == QEvent::LayoutRequest)
        || (watched == m_scroll->viewport() && event->type() == QEvent::Resize))
        fitLogo();
    return Popup::eventFilter(watched, event);
}

void Sync::updateLayout(const QSize &stageSize)
{
    // A square stage counts as vertical. For example, a 1280 by 800 stage below the highest
    // density takes 60 and 90 percent, giving 768 by 720.
    applyDensity();
    const Qt::Orientation orientation
        = stageSize.width() > stageSize.height() ? Qt::Horizontal : Qt::Vertical;
    const QSize share = shareOfStage(AppModel::getInstance().deviceRes, orientation);
    setFixedSize(
        stageSize.width() * share.width() / 100, stageSize.height() * share.height() / 100);
}

void Sync::centerPopup()
{
    // Does nothing while the dialog is closed or has no stage, so the resize and return handlers
    // may call it freely.
    if (Stage *s = stage(); s && isOpen())
        s->popups()->layoutPopup(this);
}

bool Sync::online()
{
    const AppModel &model = AppModel::getInstance();
    return model.bWIFIConnected || model.bNetConnected;
}

void Sync::noInternet()
{
    // The toast and the error event carry the same text. Button states are left to the caller,
    // since onStart keeps them and onReturned changes them.
    const QString text = QString(NO_INTERNET);
    ToastNotification::ShowToastMessage(text);
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, ErrorDataClass { text });
}

bool Sync::runGoing() const
{
    // The validator's run, or any run: there is only the one client.
    return m_validator->runActive() || SyncRun::running();
}

// --- opening -----------------------------------------------------------------

void Sync::onOpened()
{
    // A second opening call would add the listeners again and replace the client, so one object
    // opens once.
    if (m_started)
        return;
    m_started = true;
    AppModel &model = AppModel::getInstance();

    // Before the parts.
    model.SyncStatus = QString();
    // AppModel outlives the dialog, so values left by an earlier run are emptied before this one
    // can read them.
    model.DBRev_Cloud = QString();
    model.folderCreated = false;
    model.addEventListener(QString(AppModelEvent::SYNC_STARTED), this, &Sync::onSyncStarted);
    model.addEventListener(QString(AppModelEvent::SYNC_ERROR), this, &Sync::onSyncError);
    if (Stage *s = stage())
        connect(s, &Stage::stageResized, this, [this] { centerPopup(); });
    connect(&AppForeground::instance(), &AppForeground::returned, this, &Sync::onReturned);

    // The parts.
    model.SyncStatus = QString();
    applyDensity();
    model.isNewDevice = false;
    if (!online())
        ToastNotification::ShowToastMessage(QString(NO_CONNECTION_AT_OPEN));
    // The client has to exist before getDropboxKeys runs, or the stored tokens would reach the
    // validator alone.
    const DropboxClient::AppKey app = DropboxClient::appKeyFromSettings();
    m_client = new DropboxClient(app.key, app.secret, this);
    model.dropAPI = m_client;
    if (model.isLinkedToDropbox)
        getDropboxKeys();
    else
        model.isNewDevice = true;

    // Complete. Tokens a sign-in handed over go nowhere: each device links
    // its own Dropbox in the browser.
    model.DBRev_New = QString();
    TovraEvent::getInstance().addEventListener(
        TovraEvent::SYNC_COMPLETED, this, &Sync::onSyncCompleted);
    if (model.isLinkedToDropbox) {
        model.isNewDevice = false;
        m_btnLink->hide();
        m_btnStart->show();
        m_btnSkip->show();
    } else {
        m_btnLink->show();
        m_btnStart->hide();
        m_btnSkip->show();
    }
    centerPopup();
}

void Sync::getDropboxKeys()
{
    QString error;
    const std::optional<ConfigDAO::DropboxTokens> tokens = ConfigDAO::storedDropboxTokens(&error);
    // Without tokens the validator and the client stay as they were. A toast appears only when an
    // error text came back; an empty one passes silently.
    if (!tokens) {
        // The text never carries a token.
        if (!error.isEmpty())
            ToastNotification::ShowToastMessage(QString(KEYS_ERROR));
        return;
    }
    // The same four values go to the validator and to the client, so both work with one link.
    m_validator->accTokenKey = tokens->Access_Key;
    m_validator->accTokenSecret = tokens->Access_Secret;
    m_validator->reqTokenKey = tokens->Request_Key;
    m_validator->reqTokenSecret = tokens->Request_Secret;
    if (m_client) {
        m_client->setAccessToken(tokens->Access_Key, tokens->Access_Secret);
        m_client->setRequestToken(tokens->Request_Key, tokens->Request_Secret);
    }
}

// --- the buttons and the return ------------------------------------------------

void Sync::onLink()
{
    // Stays set until onClosed clears it.
    AppModel::getInstance().bSyncRunning = true;
    m_hgLoading->show();
    m_btnLink->setEnabled(false);
    // Tells onReturned that coming back to the app may complete a link. It is set before the
    // request because onSyncError clears it, and setting it afterwards would undo that if the
    // request failed at once.
    bRequestSent = true;
    m_validator->getRequestToken();
}

void Sync::onStart()
{
    // Checked before anything changes, so Start stays usable for another try once there is a
    // connection.
    if (!online()) {
        noInternet();
        return;
    }
    AppModel::getInstance().bSyncRunning = true;
    // Both buttons go off before the run starts, so that an error raised during the call can
    // switch them on again without being overridden here.
    m_btnStart->setEnabled(false);
    m_btnSkip->setEnabled(false);
    m_hgLoading->show();
    m_validator->StartSyncProcess();
}

void Sync::onReturned()
{
    centerPopup();
    // A linked device has nothing to check on return, so its buttons stay as they are.
    if (AppModel::getInstance().isLinkedToDropbox)
        return;
    if (!online()) {
        noInternet();
        m_btnStart->setEnabled(false);
        m_btnSkip->setEnabled(true);
        return;
    }
    // Without a pressed Link this return has nothing to do with linking, and the buttons stay
    // untouched.
    if (!bRequestSent)
        return;
    // Start replaces Link but stays disabled while the access token is checked. The check comes
    // last, so a failure reported at once finds these states set and can bring Link back.
    m_btnLink->hide();
    m_btnStart->show();
    m_btnStart->setEnabled(false);
    m_btnSkip->setEnabled(true);
    m_validator->CheckAccessToken();
}

// --- the run's events ----------------------------------------------------------

void Sync::onSyncStarted(const AppModelEvent &)
{
    // Holds Skip for a run that did not begin in onStart as well.
    m_btnSkip->setEnabled(false);
}

void Sync::onSyncError(const AppModelEvent &)
{
    AppModel &model = AppModel::getInstance();
    // Assigning the prefixed text also updates the label, through the observer set up in
    // buildView.
    model.SyncStatus = QString(ERROR_PREFIX) + model.SyncStatus.value();
    // Skip comes back in each of the cases below; pressing it while a run goes on closes the
    // dialog and so ends that run.
    m_btnSkip->setEnabled(true);
    if (runGoing()) {
        // One file failed and the run goes on: no second run meanwhile.
        m_btnLink->hide();
        m_btnLink->setEnabled(false);
        m_btnStart->show();
        m_btnStart->setEnabled(false);
        return;
    }
    // With no run left, a linked device may start again and an unlinked one must link first.
    if (model.isLinkedToDropbox) {
        m_btnStart->show();
        m_btnStart->setEnabled(true);
        m_btnLink->hide();
        m_btnLink->setEnabled(false);
    } else {
        m_btnLink->show();
        m_btnLink->setEnabled(true);
        m_btnStart->hide();
        m_btnStart->setEnabled(false);
        // The linking failed: a later return to the app must not hide Link
        // again before it is pressed.
        bRequestSent = false;
    }
    // Reached only when no run is going; the early return above leaves the busy strip showing.
    m_hgLoading->hide();
}

void Sync::onSyncCompleted(const TovraAbstractEvent &event)
{
    // A payload of another type or with another status is ignored, and the dialog stays open.
    const auto *status = event.dataAs<DBStatusClass>();
    if (!status || status->Status != SYNC_COMPLETED_WORD)
        return;
    AppModel &model = AppModel::getInstance();
    model.isNewDevice = false;
    // The model and the configuration receive the same formatted text.
    model.LastSyncedOn = DateUtils::GetTimenDate(QDateTime::currentDateTime());
    ConfigDAO().UpdateConfig(model.LastSyncedOn, LAST_SYNCED_ON);
    // What follows uses the model and temporary objects, not the dialog's widgets or client.
    // onClosed leaves DBRev_New alone, so it can still be stored below.
    close();
    // With 0 files pending the plain message is shown; with 3, the number 3 is put into the other
    // one.
    const int pending = PendingSyncFiles::count();
    ToastNotification::ShowToastMessage(
        pending == 0 ? QString(COMPLETED) : QString(COMPLETED_WITH_PENDING).arg(pending));
    // Its own object: a data-access object runs one statement at a time.
    if (!model.DBRev_New.isEmpty())
        ConfigDAO().UpdateConfig(model.DBRev_New, DB_REV);
    // Sent after the configuration is written, so a listener that reloads from it finds the new
    // values.
    OptionDataClass refresh;
    refresh.Action = QString(DataAccess::REFRESH_DATA);
    refresh.Mode = QString(DataAccess::ITEM_DELETED_UPDATED);
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, refresh);
    AlertManager().getAlerts();
}

// --- closing -------------------------------------------------------------------

void Sync::stopListening()
{
    // Undoes what buildView and onOpened subscribed to. The stage's lambda goes too, because this
    // object was given as its context.
    AppModel &model = AppModel::getInstance();
    model.removeEventListeners(this);
    model.SyncStatus.unobserve(this);
    TovraEvent::getInstance().removeEventListeners(this);
    if (Stage *s = stage())
        disconnect(s, nullptr, this, nullptr);
    disconnect(&AppForeground::instance(), nullptr, this, nullptr);
}

void Sync::onClosed()
{
    // Closing and the destructor can both lead here; the second call must not end a run that began
    // since.
    if (m_closing)
        return;
    m_closing = true;
    stopListening();
    // Keeps keyboard focus from resting on a part of the closed dialog.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // Whatever step is still out finds neither its run nor the client.
    SyncRun::end(SyncRun::current());
    AppModel &model = AppModel::getInstance();
    // The shared pointer is emptied before the client is deleted, so it never points at a dead
    // object. A different client stored there meanwhile is left in place.
    if (model.dropAPI == m_client)
        model.dropAPI = nullptr;
    delete m_client.data();
    model.bSyncRunning = false;
}
