#include "com/components/popups/GCM_Share/DownloadingServerFilesPopup.h"

#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/ProgressBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/GCM_Share/ShareMessageCodec.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/FileTransferProtocol.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "storage/StorageLocations.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>

namespace {

using Self = DownloadingServerFilesPopup;
using Sizes = DownloadingServerFilesPopup::Sizes;
using Codec = ShareMessageCodec;

const QColor BACKGROUND { 0xFF, 0xFF, 0xFF };
const QColor BORDER { 0xC8, 0xCE, 0xD4 };
const QColor TEXT { 0x22, 0x22, 0x22 };

// The layout's own values, where the density table leaves one open.
constexpr int LAID_OUT_BAR_HEIGHT = ProgressBarSkin::SIZE.height();
constexpr int LAID_OUT_GAP = 10;
constexpr QSize LAID_OUT_FRAME { 420, 90 };
constexpr int LAID_OUT_BORDER = 4;

struct DensityRow
{
    QLatin1StringView density;
    int barWidth;
    std::optional<int> barHeight;
    int bi;
    int font;
    std::optional<int> gap;
    std::optional<QSize> frame;
    std::optional<QRect> inner;
    std::optional<int> cancelRight;
};

const DensityRow DENSITY_SIZES[] {
    { ResolutionManager::LOW, 220, {}, 36, 16, {}, {}, {}, {} },
    { ResolutionManager::MEDIUM, 250, {}, 44, 21, 15, {}, {}, {} },
    { ResolutionManager::HIGH, 270, {}, 48, 23, {}, QSize(460, 90), QRect(4, 4, 452, 82), {} },
    { ResolutionManager::VERY_HIGH, 300, 7, 54, 24, 25, QSize(520, 110), QRect(6, 6, 508, 98), {} },
    { ResolutionManager::VERY_VERY_HIGH, 360, 10, 62, 34, 30, QSize(650, 180),
        QRect(8, 8, 634, 164), 30 },
};

QRect innerOf(const QSize &frame)
{
    return QRect(LAID_OUT_BORDER, LAID_OUT_BORDER, frame.width() - 2 * LAID_OUT_BORDER,
        frame.height() - 2 * LAID_OUT_BORDER);
}

// The frame: its border colour, the inner panel's white drawn on top.
class FrameBackground : public QWidget
{
public:
    explicit FrameBackground(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("backLbl"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), BORDER);
    }
};

class InnerPanel : public QWidget
{
public:
    explicit InnerPanel(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("innerPanel"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), BACKGROUND);
    }
};

QLabel *textLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, TEXT);
    label->setPalette(p);
    // A long status is cut by the frame, never widens it.
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// One plain base name that fits a request field and lands directly inside
// the media folder.
bool resolvesInMediaFolder(const QString &name)
{
    return MediaFolder::isSafeName(name) && !MediaFolder::pathForNew(name).isEmpty()
        && !Codec::fileDownloadRequest(name).isEmpty();
}

} // namespace

DownloadingServerFilesPopup::Sizes DownloadingServerFilesPopup::sizesFor(const QString &density)
{
    for (const DensityRow &row : DENSITY_SIZES) {
        if (density != row.density)
            continue;
        const QSize frame = row.frame.value_or(LAID_OUT_FRAME);
        const int gap = row.gap.value_or(LAID_OUT_GAP);
        return { QSize(row.barWidth, row.barHeight.value_or(LAID_OUT_BAR_HEIGHT)), row.bi, row.font,
            gap, frame, row.inner.value_or(innerOf(frame)), row.cancelRight.value_or(gap) };
    }
    // An unknown class takes the "HIGH" row.
    return sizesFor(QString(ResolutionManager::HIGH));
}

DownloadingServerFilesPopup::DownloadingServerFilesPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_frame(new FrameBackground(this))
    , m_inner(new InnerPanel(m_frame))
    , m_bi(new BusyIndicator(m_inner))
    , m_labStatus(textLabel(QStringLiteral("labStatus"), m_inner))
    , m_progressBar(new ProgressBar(m_inner))
    , m_labProgress(textLabel(QStringLiteral("labProgress"), m_inner))
    , m_btnCancel(new CancelButton(QStringLiteral("btnCancel"), m_inner))
{
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_bi->setObjectName(QStringLiteral("bi"));
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_btnCancel->picture()->setObjectName(QStringLiteral("imgCancel"));
    m_btnCancel->highlight()->setObjectName(QStringLiteral("rectCancel"));
    // A size text that does not fit goes onto a second line, never cut.
    m_labStatus->setWordWrap(true);
    m_progressBar->setMinimum(0);
    m_progressBar->setMaximum(100);

    // The status line runs over the cancel control's column, so the size
    // text keeps to one line; the control sits beside the bar.
    auto *grid = new QGridLayout(m_inner);
    grid->setVerticalSpacing(2);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(4, 1);
    grid->addWidget(m_bi, 0, 0, 5, 1, Qt::AlignVCenter);
    grid->addWidget(m_labStatus, 1, 1, 1, 2, Qt::AlignBottom);
    grid->addWidget(m_progressBar, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_labProgress, 3, 1, Qt::AlignTop);
    grid->addWidget(m_btnCancel, 2, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(1, 1);

    connect(m_btnCancel, &QAbstractButton::clicked, this, &Self::btnCancel_clickHandler);

    // Initialise: the shared step text starts empty, the cancel picture and
    // the sizes of this density.
    AppModel::getInstance().SyncStatus = QString();
    m_btnCancel->setPicture(HeaderIconModel::getInstance().getIcon(QStringLiteral("Cancel")));
    applyDensity(AppModel::getInstance().deviceRes);
}

DownloadingServerFilesPopup::~DownloadingServerFilesPopup()
{
    stopListening();
}

void DownloadingServerFilesPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) {
        auto *popup = new DownloadingServerFilesPopup;
        const QVariantMap map = data.toMap();
        popup->ServerFileID
            = FileTransferProtocol::int32Field(map.value(QStringLiteral("ServerFileID")));
        popup->ServerFileSize
            = FileTransferProtocol::int32Field(map.value(QStringLiteral("ServerFileSize")));
        popup->Action = map.value(QStringLiteral("Action")).toString();
        popup->Mode = map.value(QStringLiteral("Mode")).toString();
        popup->FileName = map.value(QStringLiteral("FileName")).toString();
        popup->Type = map.value(QStringLiteral("Type")).toString();
        return popup;
    });
}

void DownloadingServerFilesPopup::applyDensity(const QString &density)
{
    const Sizes s = sizesFor(density);
    m_frameSize = s.frame;
    m_frame->setFixedSize(s.frame);
    m_inner->setGeometry(s.inner);
    // The busy indicator sits close to the frame: the room goes to the text.
    auto *grid = static_cast<QGridLayout *>(m_inner->layout());
    grid->setContentsMargins(s.gap / 2, 0, s.cancelRight, 0);
    grid->setHorizontalSpacing(s.gap);
    m_bi->setSide(s.bi);
    DialogLook::setPixelFont(m_labStatus, s.font);
    DialogLook::setPixelFont(m_labProgress, s.font);
    m_progressBar->setFixedSize(s.bar);
    // On "LOW" a finger's target, room allowing.
    const int least = density == ResolutionManager::LOW ? ReadableSize::LOW_TARGET_PX : 0;
    const int cancel = qMin(s.inner.height(), qMax(least, s.bi));
    m_btnCancel->setFixedSize(cancel, cancel);
}

// The stage calls this on opening and on every resize of the screen, and
// centres the pop-up after it: that is how it follows the screen's size.
void DownloadingServerFilesPopup::updateLayout(const QSize &stageSize)
{
    resize(m_frameSize.boundedTo(stageSize));
    m_frame->move((width() - m_frame->width()) / 2, (height() - m_frame->height()) / 2);
}

void DownloadingServerFilesPopup::onOpened()
{
    if (m_step != Step::NotStarted)
        return;
    m_sizeText = FileTransferProtocol::sizePart(ServerFileSize);
    m_labProgress->setText(QStringLiteral("0") + COMPLETED);
    start();
}

void DownloadingServerFilesPopup::start()
{
    // The caller's name is what the file is stored under (and cancelled by):
    // nothing is asked for a name that could land outside the media folder.
    if (!resolvesInMediaFolder(FileName)) {
        fail(FAILED);
        return;
    }
    if (Action == SHOW_CHAT_MEDIA && Type == DOWNLOAD_THUMB_ALSO) {
        const QString request = Codec::thumbnailDownloadRequest(FileName, Mode);
        const QString thumbnail = Codec::downloadThumbnailName(FileName, Mode);
        if (request.isEmpty() || !MediaFolder::isSafeName(thumbnail)
            || MediaFolder::thumbnailFolder().isEmpty()) {
            fail(FAILED);
            return;
        }
        m_step = Step::Thumbnail;
        GCM *gcm = listen(&Self::onGcmDownloadHandler);
        AppModel &model = AppModel::getInstance();
        model.SyncStatus = DOWNLOADING_THUMBNAIL;
        model.progressStatus = 0;
        model.dispatchEvent(QString(AppModelEvent::DOWNLOAD_PROGRESS_STATUS));
        // Until the file step the status line tells what is being fetched.
        m_labStatus->setText(DOWNLOADING_THUMBNAIL);
        if (!gcm) {
            fail(FAILED);
            return;
        }
        gcm->FileTransfer(request);
        return;
    }
    if (Action == SHOW_CHAT_MEDIA) {
        startFile();
        return;
    }
    m_step = Step::Name;
    GCM *gcm = listen(&Self::getServerFileNameHandler);
    if (!gcm) {
        fail(FAILED);
        return;
    }
    gcm->RegisterGCM(Codec::serverFileNameRequest(ServerFileID));
    showDownloadingFile();
}

void DownloadingServerFilesPopup::startFile()
{
    const QString request = Codec::fileDownloadRequest(FileName);
    if (request.isEmpty() || !resolvesInMediaFolder(FileName)) {
        fail(FAILED);
        return;
    }
    m_step = Step::File;
    GCM *gcm = listen(&Self::onDownloadServerFileHandler);
    if (!gcm) {
        fail(FAILED);
        return;
    }
    gcm->FileTransfer(request);
    showDownloadingFile();
}

GCM *DownloadingServerFilesPopup::listen(Handler handler)
{
    stopListening();
    GCM *gcm = AppModel::getInstance().gcmLib;
    if (!gcm)
        return nullptr;
    // Another requester still waiting keeps the wrapper; the request goes
    // out all the same.
    if (gcm->listenForAnswer(this, handler)) {
        m_gcm = gcm;
        m_listening = handler;
    }
    return gcm;
}

bool DownloadingServerFilesPopup::isListening() const
{
    return m_gcm && m_listening;
}

void DownloadingServerFilesPopup::stopListening()
{
    if (m_gcm)
        m_gcm->removeEventListeners(this);
    m_gcm = nullptr;
    m_listening = nullptr;
}

void DownloadingServerFilesPopup::showDownloadingFile()
{
    m_labStatus->setText(DOWNLOADING_FILE + m_sizeText);
}

void DownloadingServerFilesPopup::showProgress(std::optional<int> percent)
{
    if (!percent)
        return;
    m_progressBar->setValue(*percent);
    m_labProgress->setText(QString::number(*percent) + COMPLETED);
}

void DownloadingServerFilesPopup::onGcmDownloadHandler(const GCMEvent &event)
{
    if (m_step != Step::Thumbnail || !m_gcm)
        return;
    const GCMAnswer answer = m_gcm->takeAnswer(event, this, &Self::onGcmDownloadHandler);
    const Codec::DownloadReply reply
        = Codec::readDownloadReply(answer.text(), Codec::DownloadStep::Thumbnail);
    switch (reply.kind) {
    case Codec::DownloadReply::ThumbnailDone:
        // A thumbnail that failed does not keep the file from coming.
        stopListening();
        // The bar and its line start again for the file.
        m_progressBar->setValue(0);
        m_labProgress->setText(QStringLiteral("0") + COMPLETED);
        startFile();
        return;
    case Codec::DownloadReply::NoConnection:
        failAndDelete(NO_CONNECTION);
        return;
    case Codec::DownloadReply::Aborted:
        failAndDelete(CANCELLED);
        return;
    case Codec::DownloadReply::Progress:
        showProgress(reply.percent);
        return;
    default:
        // Not this step's word: the thumbnail is still awaited.
        if (answer.isFinal() && !m_gcm->listenForAnswer(this, &Self::onGcmDownloadHandler))
            m_listening = nullptr;
        return;
    }
}

void DownloadingServerFilesPopup::getServerFileNameHandler(const GCMEvent &event)
{
    if (m_step != Step::Name || !m_gcm)
        return;
    // A transfer's progress is no answer to the name request.
    const GCMAnswer answer = m_gcm->takeAnswer(event, this, &Self::getServerFileNameHandler);
    if (answer.isProgress())
        return;
    stopListening();
    const Codec::DownloadReply reply
        = Codec::readDownloadReply(answer.text(), Codec::DownloadStep::Name);
    switch (reply.kind) {
    case Codec::DownloadReply::NoConnection:
        fail(NO_CONNECTION);
        return;
    case Codec::DownloadReply::Aborted:
        // The cancel tapped while the name was awaited: no transfer began.
        fail(CANCELLED);
        return;
    case Codec::DownloadReply::Name:
        if (!resolvesInMediaFolder(reply.fileName)) {
            fail(FAILED);
            return;
        }
        FileName = reply.fileName;
        if (m_cancelSent) {
            fail(CANCELLED);
            return;
        }
        startFile();
        return;
    default:
        fail(FAILED);
        return;
    }
}

void DownloadingServerFilesPopup::onDownloadServerFileHandler(const GCMEvent &event)
{
    if (m_step != Step::File || !m_gcm)
        return;
    const GCMAnswer answer = m_gcm->takeAnswer(event, this, &Self::onDownloadServerFileHandler);
    const Codec::DownloadReply reply
        = Codec::readDownloadReply(answer.text(), Codec::DownloadStep::File);
    switch (reply.kind) {
    case Codec::DownloadReply::NoConnection:
        failAndDelete(NO_CONNECTION);
        return;
    case Codec::DownloadReply::Error:
        failAndDelete(FAILED);
        return;
    case Codec::DownloadReply::Aborted:
        failAndDelete(CANCELLED);
        return;
    case Codec::DownloadReply::Progress:
        showProgress(reply.percent);
        return;
    default:
        stopListening();
        // The screens treat a file that is there as whole: only a stored,
        // non-empty file is shown.
        if (fileIsStored())
            done();
        else
            failAndDelete(FAILED);
        return;
    }
}

bool DownloadingServerFilesPopup::fileIsStored() const
{
    // Where the transfer writes it: the media folder now in use.
    const QString path = MediaFolder::existingFileIn(MediaFolder::folder(), FileName);
    return !path.isEmpty() && QFileInfo(path).size() > 0;
}

void DownloadingServerFilesPopup::done()
{
    OptionDataClass data;
    if (Action == SHOW_CHAT_MEDIA) {
        data.Action = SHOW_ATTACHMENT_ITEM;
        data.Type = QString();
    } else {
        data.Action = Action;
        data.Type = Type;
    }
    data.Mode = Mode;
    data.FileName = FileName;
    m_step = Step::Ended;
    close();
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

void DownloadingServerFilesPopup::btnCancel_clickHandler()
{
    if (m_cancelSent || m_step == Step::Ended || m_step == Step::NotStarted)
        return;
    m_cancelSent = true;
    m_btnCancel->setEnabled(false);
    GCM *gcm = AppModel::getInstance().gcmLib;
    if (!gcm) {
        failAndDelete(CANCELLED);
        return;
    }
    // The answer goes to the step that waits; with none waiting the file
    // handling takes it.
    if (!isListening()) {
        m_step = Step::File;
        if (gcm->listenForAnswer(this, &Self::onDownloadServerFileHandler)) {
            m_gcm = gcm;
            m_listening = &Self::onDownloadServerFileHandler;
        }
    }
    sendCancel(gcm);
}

void DownloadingServerFilesPopup::sendCancel(GCM *gcm)
{
    const QString request = Codec::downloadCancelRequest(FileName);
    if (gcm && !request.isEmpty())
        gcm->FileTransfer(request);
}

void DownloadingServerFilesPopup::fail(QLatin1StringView notice)
{
    m_step = Step::Ended;
    stopListening();
    ToastNotification::ShowToastMessage(notice);
    close();
}

void DownloadingServerFilesPopup::failAndDelete(QLatin1StringView notice)
{
    m_step = Step::Ended;
    stopListening();
    ToastNotification::ShowToastMessage(notice);
    DeleteFile();
}

bool DownloadingServerFilesPopup::deletePartialFiles()
{
    bool deleted = true;
    // Only a regular file directly inside the folder: never a folder, never
    // what a link leads to elsewhere.
    for (const QString &folder :
        { StorageLocations::externalMediaFolder(), StorageLocations::internalMediaFolder() }) {
        const QString path = MediaFolder::existingFileIn(folder, FileName);
        if (!path.isEmpty() && !QFile::remove(path))
            deleted = false;
    }
    return deleted;
}

void DownloadingServerFilesPopup::DeleteFile()
{
    if (!deletePartialFiles())
        ToastNotification::ShowToastMessage(DELETE_ERROR);
    close();
}

void DownloadingServerFilesPopup::onClosed()
{
    if (m_closedOnce)
        return;
    m_closedOnce = true;
    const bool midFile = m_step == Step::File;
    m_step = Step::Ended;
    stopListening();
    // Closed while the file was coming (the back key): the transfer is
    // stopped and what it wrote so far goes, so no screen takes a partial
    // file for the whole one.
    if (midFile) {
        if (!m_cancelSent) {
            m_cancelSent = true;
            sendCancel(AppModel::getInstance().gcmLib);
        }
        if (!deletePartialFiles())
            ToastNotification::ShowToastMessage(DELETE_ERROR);
    }
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    ToastNotification::ShutdownS3TransferManager();
    AppModel &model = AppModel::getInstance();
    if (model.topPopup() == this)
        model.removePopup(this);
}
