/*
 * Drives the modal pop-up that fetches a shared note's package and merges it into the notes
 * database inside one transaction. Opening it resets the merge flags in AppModel, registers
 * listeners, starts a timer that copies AppModel.SyncStatus to the screen, then opens the
 * transaction and asks NotesDAO for the package. From there AppModel events take over: progress
 * events swap and fill two alternative rows, and a success, cancel or failure event commits or
 * rolls back and closes. m_ownsTransaction tells whether the transaction still has to be ended
 * here; onClosed rolls it back if no ending did. Each ending must therefore clear that flag before
 * it closes the pop-up.
 */
#include "com/components/popups/GCM_Share/DownloadingSharedNotePopup.h"

#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/ProgressBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/DialogLook.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/AlertManager.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/SharePackageFile.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/utils/share/MergeSharedDatabase.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/LayoutCheck.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <optional>

namespace {

using Sizes = DownloadingSharedNotePopup::Sizes;

const QColor BACKGROUND { 0xFF, 0xFF, 0xFF };
const QColor BORDER { 0xC8, 0xCE, 0xD4 };
const QColor TEXT { 0x22, 0x22, 0x22 };
// Used for painting and for layout: applyDensity takes it off the row height and adds it to the
// margins, so the rows never cover the border line.
constexpr int BORDER_WEIGHT = 3;
// The cancel buttons are square, a little wider than the busy indicator.
constexpr double CANCEL_SIDE = 1.4;

// The layout's own values, where the density table leaves one open.
constexpr int LAID_OUT_PROGRESS_FONT = 20;
constexpr int LAID_OUT_BAR_HEIGHT = ProgressBarSkin::SIZE.height();
constexpr int LAID_OUT_ROW_GAP = 10;
constexpr QSize LAID_OUT_FRAME { 420, 90 };
constexpr Sizes LAID_OUT { 24, LAID_OUT_PROGRESS_FONT, 48, 48, { 270, LAID_OUT_BAR_HEIGHT },
    LAID_OUT_ROW_GAP, LAID_OUT_FRAME };

// One density's sizes. An empty optional means the density states no value of its own, and
// sizesFor fills it from LAID_OUT.
struct DensityRow
{
    QLatin1StringView density;
    int statusFont;
    std::optional<int> progressFont;
    int bi;
    int bi2;
    int barWidth;
    std::optional<int> barHeight;
    std::optional<int> rowGap;
    std::optional<QSize> frame; // width x height
};

const DensityRow DENSITY_SIZES[] {
    { ResolutionManager::LOW, 17, 16, 36, 36, 220, {}, {}, {} },
    { ResolutionManager::MEDIUM, 22, {}, 44, 44, 250, {}, 15, {} },
    { ResolutionManager::HIGH, 24, 22, 48, 48, 270, {}, {}, QSize(460, 90) },
    { ResolutionManager::VERY_HIGH, 26, 24, 54, 54, 300, 7, 25, QSize(520, 110) },
    { ResolutionManager::VERY_VERY_HIGH, 32, 30, 62, 54, 360, 10, 30, QSize(650, 180) },
};

// The frame: a filled rectangle inside a border line, behind the rows.
class FrameBackground : public QWidget
{
public:
    explicit FrameBackground(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("backLbl"));
        // The background spans the whole frame and has nothing to click, so it takes no mouse
        // events.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        LayoutCheck::markOverlay(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), BORDER);
        p.fillRect(rect().adjusted(BORDER_WEIGHT, BORDER_WEIGHT, -BORDER_WEIGHT, -BORDER_WEIGHT),
            BACKGROUND);
    }
};

QLabel *textLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Step texts come from shared state, so they are shown literally; markup in them is not
    // interpreted.
    label->setTextFormat(Qt::PlainText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, TEXT);
    label->setPalette(p);
    // A long step text is cut by the frame, never widens it.
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

// Looks up the row of the density and fills its gaps. "MEDIUM", for example, states a status font
// of 22 and a gap of 15 but no progress font and no frame, so it gets 20 and 420 x 90 from
// LAID_OUT. A density not in the table gets LAID_OUT unchanged.
DownloadingSharedNotePopup::Sizes DownloadingSharedNotePopup::sizesFor(const QString &density)
{
    for (const DensityRow &row : DENSITY_SIZES) {
        if (density != row.density)
            continue;
        return { row.statusFont, row.progressFont.value_or(LAID_OUT.progressFont), row.bi, row.bi2,
            QSize(row.barWidth, row.barHeight.value_or(LAID_OUT.bar.height())),
            row.rowGap.value_or(LAID_OUT.rowGap), row.frame.value_or(LAID_OUT.frame) };
    }
    return LAID_OUT;
}

// Builds both rows in one panel: m_hg for steps without a percentage, m_hgProgress for transfers.
// Initialisers pass earlier members as parents, and C++ initialises members in declaration order,
// so a parent must stay declared before its children.
DownloadingSharedNotePopup::DownloadingSharedNotePopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_hgLoading(new QWidget(this))
    , m_backLbl(new FrameBackground(m_hgLoading))
    , m_gLoading(new QWidget(m_hgLoading))
    , m_hg(new QWidget(m_gLoading))
    , m_bi(new BusyIndicator(m_hg))
    , m_labStatus(textLabel(QStringLiteral("labStatus"), m_hg))
    , m_btnCancel1(new CancelButton(QStringLiteral("btnCancel1"), m_hg))
    , m_hgProgress(new QWidget(m_gLoading))
    , m_bi2(new BusyIndicator(m_hgProgress))
    , m_labStatus2(textLabel(QStringLiteral("labStatus2"), m_hgProgress))
    , m_progressBar(new ProgressBar(m_hgProgress))
    , m_labProgress(textLabel(QStringLiteral("labProgress"), m_hgProgress))
    , m_btnCancel2(new CancelButton(QStringLiteral("btnCancel2"), m_hgProgress))
{
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    m_hgLoading->setObjectName(QStringLiteral("hgLoading"));
    m_gLoading->setObjectName(QStringLiteral("gLoading"));
    m_hg->setObjectName(QStringLiteral("hg"));
    m_bi->setObjectName(QStringLiteral("bi"));
    m_hgProgress->setObjectName(QStringLiteral("hgProgress"));
    m_bi2->setObjectName(QStringLiteral("bi2"));
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_btnCancel1->picture()->setObjectName(QStringLiteral("imgCancel1"));
    m_btnCancel1->highlight()->setObjectName(QStringLiteral("rectCancel1"));
    m_btnCancel2->picture()->setObjectName(QStringLiteral("imgCancel2"));
    m_btnCancel2->highlight()->setObjectName(QStringLiteral("rectCancel2"));
    // The merge reports whole percentages.
    m_progressBar->setMaximum(100);

    auto *busy = new QHBoxLayout(m_hg);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->addWidget(m_bi, 0, Qt::AlignVCenter);
    busy->addWidget(m_labStatus, 1, Qt::AlignVCenter);
    busy->addWidget(m_btnCancel1, 0, Qt::AlignVCenter);

    auto *progress = new QHBoxLayout(m_hgProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    column->addStretch(1);
    column->addWidget(m_labStatus2);
    column->addWidget(m_progressBar);
    column->addWidget(m_labProgress);
    column->addStretch(1);
    progress->addWidget(m_bi2, 0, Qt::AlignVCenter);
    progress->addLayout(column, 1);
    progress->addWidget(m_btnCancel2, 0, Qt::AlignVCenter);

    auto *rows = new QVBoxLayout(m_gLoading);
    rows->setSpacing(0);
    rows->addWidget(m_hg);
    rows->addWidget(m_hgProgress);
    // One row has to start hidden: showProgressStatus decides which way to swap by looking at m_hg
    // alone.
    m_hgProgress->hide();

    auto *frame = new QVBoxLayout(m_hgLoading);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_gLoading);
    // The background belongs to no layout. applyDensity gives it its geometry, and it has to stay
    // at the bottom of the stack or it would paint over the rows.
    m_backLbl->lower();

    auto *whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(m_hgLoading);

    // The two buttons differ: the one in the busy row only requests the cancel, the one in the
    // progress row also aborts the transfer.
    connect(
        m_btnCancel1, &QAbstractButton::clicked, this, &DownloadingSharedNotePopup::cancelMerge);
    connect(
        m_btnCancel2, &QAbstractButton::clicked, this, &DownloadingSharedNotePopup::abortAndCancel);
    // SyncStatus is a plain field that announces no change, so the text is polled. The timer is
    // started in onOpened and stopped in onClosed.
    m_statusTimer.setInterval(STATUS_REFRESH_MS);
    connect(&m_statusTimer, &QTimer::timeout, this, &DownloadingSharedNotePopup::refreshStatus);

    applyDensity(AppModel::getInstance().deviceRes);
}

DownloadingSharedNotePopup::~DownloadingSharedNotePopup() = default;

// Lets the pop-up be opened by name. The data is a map with "sharedID" and "sharedNoteID"; a key
// that is absent leaves its field an empty string.
void DownloadingSharedNotePopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) {
        auto *popup = new DownloadingSharedNotePopup;
        const QVariantMap map = data.toMap();
        popup->sharedID = map.value(QStringLiteral("sharedID")).toString();
        popup->sharedNoteID = map.value(QStringLiteral("sharedNoteID")).toString();
        return popup;
    });
}

void DownloadingSharedNotePopup::applyDensity(const QString &density)
{
    const Sizes s = sizesFor(density);
    m_frame = s.frame;
    m_hgLoading->setFixedSize(s.frame);
    m_backLbl->setGeometry(QRect(QPoint(0, 0), s.frame));
    // The height left between the border lines; both rows get it, so swapping them does not move
    // the frame.
    const int inner = s.frame.height() - 2 * BORDER_WEIGHT;
    const int side = BORDER_WEIGHT + s.rowGap;
    m_gLoading->layout()->setContentsMargins(side, BORDER_WEIGHT, side, BORDER_WEIGHT);
    m_hg->setFixedHeight(inner);
    m_hgProgress->setFixedHeight(inner);
    m_hg->layout()->setSpacing(s.rowGap);
    m_hgProgress->layout()->setSpacing(s.rowGap);

    m_bi->setSide(s.bi);
    m_bi2->setSide(s.bi2);
    DialogLook::setPixelFont(m_labStatus, s.statusFont);
    DialogLook::setPixelFont(m_labStatus2, s.progressFont);
    DialogLook::setPixelFont(m_labProgress, s.progressFont);
    m_progressBar->setFixedSize(s.bar);

    // Follows the larger indicator but never exceeds the row. On "HIGH" 48 * 1.4 = 67.2 gives 67,
    // within the inner height of 90 - 6 = 84.
    const int cancel = qMin(inner, qRound(qMax(s.bi, s.bi2) * CANCEL_SIDE));
    m_btnCancel1->setFixedSize(cancel, cancel);
    m_btnCancel2->setFixedSize(cancel, cancel);
}

void DownloadingSharedNotePopup::updateLayout(const QSize &stageSize)
{
    // A frame larger than the screen is cut to it in each direction: 520 x 110 on a stage 480 wide
    // asks for 480 x 110.
    resize(m_frame.boundedTo(stageSize));
}

// Listeners are tied to this pop-up: a second registration of the same
// handler has no effect, and another object listening to the same events
// never keeps it from hearing them.
void DownloadingSharedNotePopup::listen()
{
    AppModel &model = AppModel::getInstance();
    using Self = DownloadingSharedNotePopup;
    model.removeEventListener(
        QString(AppModelEvent::DOWNLOADING_SHARED_NOTE), this, &Self::downloadingSharedNote);
    model.addEventListener(
        QString(AppModelEvent::DOWNLOADING_SHARED_NOTE), this, &Self::downloadingSharedNote);
    model.addEventListener(
        QString(AppModelEvent::SHOW_PROGRESS_STATUS), this, &Self::showProgressStatus);
    model.addEventListener(
        QString(AppModelEvent::DOWNLOAD_PROGRESS_STATUS), this, &Self::downloadProgressStatus);
    model.addEventListener(QString(AppModelEvent::MERGE_CANCELLED), this, &Self::mergeCancelled);
    model.addEventListener(QString(MergeSharedDatabase::MERGE_FAILED), this, &Self::mergeFailed);
}

void DownloadingSharedNotePopup::onOpened()
{
    // A repeated call must not open a second transaction or fetch the package twice.
    if (m_started)
        return;
    m_started = true;
    AppModel &model = AppModel::getInstance();
    model.SyncStatus = QString();
    model.isMergingShareDB = true;
    // A cancel left over from an earlier retrieval must not stop this one.
    model.isMergingCancelled = false;
    // The listeners must be in place before startRetrieval, which can already raise an ending
    // event before it returns.
    listen();

    const QImage &cancel = HeaderIconModel::getInstance().getIcon(QStringLiteral("Cancel"));
    m_btnCancel1->setPicture(cancel);
    m_btnCancel2->setPicture(cancel);
    model.SyncStatus = DOWNLOADING_SHARED_NOTE;
    refreshStatus();
    // Started before the retrieval, because the retrieval may close the pop-up at once and
    // onClosed is where the timer stops; started afterwards it would go on ticking.
    m_statusTimer.start();
    startRetrieval();
}

void DownloadingSharedNotePopup::startRetrieval()
{
    // Begun now, the merge would join the open transaction and be committed
    // or rolled back with whatever else it holds.
    if (NotesDAO::isEditing()) {
        // m_ownsTransaction is still false here, so the closing does not roll back the transaction
        // that the editing holds.
        ToastNotification::ShowToastMessage(SAVE_THE_NOTE);
        close();
        return;
    }
    // Set before the package is requested: an ending that runs inside getDbToMerge clears the
    // flag, and setting it afterwards would claim a transaction already ended.
    m_ownsTransaction = true;
    NotesDAO().beginConnection();
    // May end the retrieval (and close this pop-up) before it returns.
    NotesDAO().getDbToMerge(sharedID);
}

// Writes to the label of the row in use, and only when the text differs, so most ticks of the
// timer change nothing. isHidden tells of the row itself, so a hidden parent does not alter the
// choice.
void DownloadingSharedNotePopup::refreshStatus()
{
    const QString &status = AppModel::getInstance().SyncStatus;
    if (!m_hg->isHidden()) {
        if (m_labStatus->text() != status)
            m_labStatus->setText(status);
    } else if (m_labStatus2->text() != status) {
        m_labStatus2->setText(status);
    }
}

// A toggle: the event does not say which row is wanted, so each one swaps them. The first shows
// the progress row at 0, the next goes back to the busy row. Events must come in pairs, as an
// extra one would leave the wrong row showing.
void DownloadingSharedNotePopup::showProgressStatus(const AppModelEvent &)
{
    const AppModel &model = AppModel::getInstance();
    if (!m_hg->isHidden()) {
        m_hg->hide();
        m_hgProgress->show();
        m_labStatus2->setText(model.SyncStatus);
        m_labProgress->setText(QStringLiteral("0") + DOWNLOADED);
        m_progressBar->setValue(0);
    } else {
        m_hg->show();
        m_hgProgress->hide();
        m_labStatus2->clear();
        m_labProgress->clear();
        m_labStatus->setText(model.SyncStatus);
    }
}

void DownloadingSharedNotePopup::downloadProgressStatus(const AppModelEvent &)
{
    if (m_hgProgress->isHidden())
        return;
    // The step ("Downloading file 2 of 3") changes just before each report.
    refreshStatus();
    const int percent = AppModel::getInstance().progressStatus;
    // A value outside 0 to 100 is dropped, so the bar and its text keep the last valid percentage.
    if (percent < 0 || percent > 100)
        return;
    m_progressBar->setValue(percent);
    m_labProgress->setText(QString::number(percent) + DOWNLOADED);
}

// Only raises the shared flag. The pop-up stays open and the transaction untouched until
// MERGE_CANCELLED arrives, and mergeCancelled then checks this same flag.
void DownloadingSharedNotePopup::cancelMerge()
{
    AppModel::getInstance().isMergingCancelled = true;
    disableCancels();
}

// The merger sends the abort only while a transfer runs, so the abort's
// answer can never end a merge that is still writing.
void DownloadingSharedNotePopup::abortAndCancel()
{
    // This object only sends the abort. The pop-up is its parent and deletes it along with itself.
    auto *abort = new MergeSharedDatabase(QString(), QString(), false, this);
    abort->abortFileDownload();
    cancelMerge();
}

void DownloadingSharedNotePopup::disableCancels()
{
    // Both are disabled although one shows, since the rows may still swap before the end and the
    // other button must not cancel a second time.
    m_btnCancel1->setEnabled(false);
    m_btnCancel2->setEnabled(false);
}

void DownloadingSharedNotePopup::mergeCancelled(const AppModelEvent &)
{
    AppModel &model = AppModel::getInstance();
    if (!model.isMergingCancelled)
        return;
    model.isMergingCancelled = false;
    // Cleared before close(), otherwise onClosed would roll back a second time.
    m_ownsTransaction = false;
    NotesDAO().rollbackConnection();
    close();
}

// Raised after the merge's "ON_ERROR": nothing of the package may stay.
void DownloadingSharedNotePopup::mergeFailed(const AppModelEvent &)
{
    // Unlike a cancel, a failure needs no flag to be accepted; it ends the retrieval whenever it
    // comes.
    m_ownsTransaction = false;
    NotesDAO().rollbackConnection();
    close();
}

// The successful ending: deletes the package, closes, then commits. It does not look at
// isMergingCancelled, so a cancel tapped after the merge has finished no longer undoes it.
void DownloadingSharedNotePopup::downloadingSharedNote(const AppModelEvent &)
{
    AppModel &model = AppModel::getInstance();
    // Copied: closing hands the pop-up to its deletion.
    const QString noteID = sharedNoteID;
    // Must come before close(): with the flag still set, onClosed would roll back the merge that
    // is about to be committed.
    m_ownsTransaction = false;
    disableCancels();
    model.isMergingShareDB = false;
    // Found only under its safe base name, inside a package folder.
    if (const QString package = SharePackageFile::locate(model.sharedDbName); !package.isEmpty())
        QFile::remove(package);
    model.sharedDbName.clear();
    // Also under a dialog the merge raised: the retrieval is over either way.
    close();
    // The share is filed and the note opened once the merge is stored: a
    // commit a full disk fails takes the merge back, and the share stays
    // unviewed, as after a failed merge, to be fetched again.
    NotesDAO().commitConnection([noteID] {
        // The callback holds its own copy of the id and no pointer to the pop-up, which may be
        // gone by the time the commit is through.
        NotesDAO().updateShareHistoryStatus(noteID);
        AppModel::getInstance().noteID = noteID;
        NotesDAO().getNoteInfo(noteID);
        AlertManager().getAlerts();
    });
}

// Shared clean-up for every way of closing. The guard keeps a second call from repeating it, for
// instance one caused by the removal at the end.
void DownloadingSharedNotePopup::onClosed()
{
    if (m_closedOnce)
        return;
    m_closedOnce = true;
    m_statusTimer.stop();
    AppModel &model = AppModel::getInstance();
    // Done before the merge is stopped below, so that no event raised while stopping reaches the
    // handlers here and rolls back as well.
    model.removeEventListeners(this);
    // Removed before the retrieval ended (its opener went): the merge stops
    // and what it wrote goes with the rollback queued behind its writes.
    if (m_ownsTransaction) {
        m_ownsTransaction = false;
        if (MergeSharedDatabase *merge = MergeSharedDatabase::running())
            merge->mergingCancelledHandler(QStringLiteral("MergingDB"));
        NotesDAO().rollbackConnection();
    }
    model.isMergingShareDB = false;
    model.isMergingCancelled = false;
    ToastNotification::ShutdownS3TransferManager();
    // Keyboard focus must not stay on a button of a pop-up that is going away.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // Taken off the model only while it is the top pop-up; a dialog above it is left alone.
    if (model.topPopup() == this)
        model.removePopup(this);
}
