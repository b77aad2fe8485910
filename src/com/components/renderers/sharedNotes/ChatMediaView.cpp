#include "com/components/renderers/sharedNotes/ChatMediaView.h"

#include "bitmap/PictureFormat.h"
#include "com/components/popups/GCM_Share/DownloadingServerFilesPopup.h"
#include "com/components/renderers/sharedNotes/ChatBubble.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/FileTransferProtocol.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/DDIconModel.h"
#include "com/utils/MediaFolder.h"
#include "storage/StorageLocations.h"
#include "ui/LayoutCheck.h"
#include "ui/Popup.h"
#include "ui/Stage.h"
#include "ui/StageFollower.h"
#include "ui/UiRegistry.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Measured from the view's top left corner, in both directions.
constexpr int kPlayOffset = 25;
constexpr int kBadgeRadius = 5;
constexpr int kBadgeBorder = 2;
constexpr qreal kBadgeOpacity = 0.6;
constexpr qreal kDimOpacity = 0.5;
constexpr int kInset = 6;

QString text(const QVariantMap &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

bool isVideo(const QString &kind)
{
    return kind == QLatin1String("VIDEO");
}

QString externalThumbnailFolder()
{
    const QString root = StorageLocations::externalStorageRoot();
    // Without the check for an empty root, the path would start at the root of the file system.
    return root.isEmpty() ? QString() : root + u'/' + MediaFolder::THUMBNAIL_FOLDER;
}

QString findThumbnail(const QString &name)
{
    // The folder on external storage is searched only when the first search finds nothing.
    const QString internal = MediaFolder::findThumbnail(name);
    return internal.isEmpty() ? MediaFolder::existingFileIn(externalThumbnailFolder(), name)
                              : internal;
}

const QImage &playMark(const QString &density)
{
    const DDIconModel &icons = DDIconModel::getInstance();
    if (density == ResolutionManager::LOW)
        return icons.play240();
    if (density == ResolutionManager::VERY_HIGH || density == ResolutionManager::VERY_VERY_HIGH)
        return icons.play320();
    return icons.play160();
}

// A file shown without a thumbnail may be a full-size photo: it is read no
// larger than it needs to be to cover the area (twice over, so a turn keeps
// it sharp).
QImage loadCovering(const QString &path, QSize area)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    PictureFormat::choose(reader);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && !area.isEmpty() && full.width() > area.width()
        && full.height() > area.height())
        reader.setScaledSize(full.scaled(area, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// The picture filling its area with its aspect kept; what overflows is cut.
class PictureArea : public QWidget
{
public:
    using QWidget::QWidget;
    // Set from outside along with opacity; the caller must then call update to have them painted.
    QImage image;
    qreal opacity = 1.0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(opacity);
        if (image.isNull()) {
            // Nothing on the device yet: a quiet frame under the badge.
            p.fillRect(rect(), QColor(0xD9D9D9));
            return;
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize scaled = image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // Centres the enlarged picture, so the cut is equal on both sides. An image of 400 by 200
        // in an area of 200 by 150 becomes 300 by 150 and starts at -50.
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
            scaled.width(), scaled.height());
        p.setClipRect(rect());
        p.drawImage(target, image);
    }
};

// The white panel with a border behind the download icon and the size text, which are its child
// labels.
class Badge : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x6B6868), kBadgeBorder));
        p.setBrush(Qt::white);
        // A pen is centred on its path, so the rectangle moves in by half the border; otherwise
        // the outer half would be cut off at the widget's edge.
        const qreal half = kBadgeBorder / 2.0;
        p.drawRoundedRect(
            QRectF(rect()).adjusted(half, half, -half, -half), kBadgeRadius, kBadgeRadius);
    }
};

} // namespace

ChatMediaView::Fonts ChatMediaView::fontsFor(const QString &density)
{
    if (density == ResolutionManager::LOW)
        return { 20, 17, 20 };
    if (density == ResolutionManager::MEDIUM)
        return { 22, 19, 22 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 25, 21, 24 };
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 32, 25, 29 };
    // Any density not named above ends here, an empty one included.
    return { 23, 19, 22 };
}

// The height is three quarters of the rounded width. A phone stage of 480 by 800 gives 240 by 180;
// a tablet of 1280 by 800 is wider than high, so 550.4 rounds to 550 and the height to 413.
QSize ChatMediaView::pictureAreaFor(QSize stage, const QString &deviceType)
{
    qreal factor = 0.5;
    if (deviceType == ResolutionManager::TABLET)
        factor = stage.width() > stage.height() ? 0.43 : 0.47;
    const int w = qRound(stage.width() * factor);
    return { w, qRound(w * 0.75) };
}

ChatMediaView::Lookup ChatMediaView::lookUp(const QString &kind, const QString &fileName)
{
    Lookup found;
    // An unsafe name leaves both paths empty, so to the callers it looks like a file that is not
    // on the device.
    if (!MediaFolder::isSafeName(fileName))
        return found;
    found.thumbnail = findThumbnail(isVideo(kind) ? MediaFolder::videoThumbnailName(fileName)
                                                  : MediaFolder::pictureThumbnailName(fileName));
    // The thumbnail has to be looked up first, since its result chooses where the file is sought:
    // in the external media folder alone without one, through MediaFolder::find with one.
    found.file = found.thumbnail.isEmpty()
        ? MediaFolder::existingFileIn(StorageLocations::externalMediaFolder(), fileName)
        : MediaFolder::find(fileName);
    return found;
}

void ChatMediaView::placeOnSide(QHBoxLayout *row, bool own)
{
    // Old stretches go first, so that binding again does not pile them up. The loop runs backwards
    // because taking an item shifts those after it, and takeAt hands over ownership, hence the
    // delete.
    for (int i = row->count() - 1; i >= 0; --i) {
        if (row->itemAt(i)->spacerItem())
            delete row->takeAt(i);
    }
    // In a left-to-right row, a stretch in front pushes an own bubble to the right, and one at the
    // end keeps a buddy's on the left.
    row->insertStretch(own ? 0 : row->count(), 1);
}

QString ChatMediaView::senderTimeLine(const QVariantMap &row, bool own)
{
    const QString time = ChatBubble::timeText(row.value(QStringLiteral("SharedDateTime")));
    // A buddy's line reads like "Ann - 12 May, 10:30"; an own one is the time alone.
    return own ? time : text(row, "SentByName") + QLatin1String(" - ") + time;
}

ChatMediaView::ChatMediaView(QWidget *parent)
    : QWidget(parent)
    , m_picture(new PictureArea(this))
    , m_caption(new QLabel(this))
    , m_time(new QLabel(this))
    , m_play(new QLabel(this))
    , m_badge(new Badge(this))
    , m_badgeIcon(new QLabel(m_badge))
    , m_badgeText(new QLabel(m_badge))
{
    setObjectName(QStringLiteral("mediaBody"));
    m_caption->setObjectName(QStringLiteral("caption"));
    m_time->setObjectName(QStringLiteral("timeLine"));
    m_badge->setObjectName(QStringLiteral("downloadBadge"));
    m_play->setObjectName(QStringLiteral("playMark"));
    for (QLabel *label : { m_caption, m_time, m_badgeText, m_badgeIcon, m_play })
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Marks on the picture.
    LayoutCheck::markOverlay(m_badge);
    LayoutCheck::markOverlay(m_play);
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Presses belong to the bubble (long press, taps).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_caption->setWordWrap(true);
    const QString grey = QStringLiteral("color: #6B6868;");
    m_caption->setStyleSheet(grey);
    m_time->setStyleSheet(grey);
    m_badgeText->setStyleSheet(grey);
    m_badgeIcon->setAlignment(Qt::AlignCenter);
    m_badgeText->setAlignment(Qt::AlignCenter);

    auto *badgeLayout = new QVBoxLayout(m_badge);
    badgeLayout->setContentsMargins(8, 6, 8, 6);
    badgeLayout->setSpacing(2);
    badgeLayout->addWidget(m_badgeIcon);
    badgeLayout->addWidget(m_badgeText);
    auto *opacity = new QGraphicsOpacityEffect(m_badge);
    opacity->setOpacity(kBadgeOpacity);
    m_badge->setGraphicsEffect(opacity);
    m_badge->hide();
    m_play->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kInset, kInset, kInset, kInset);
    layout->setSpacing(4);
    layout->addWidget(m_picture);
    layout->addWidget(m_caption);
    layout->addWidget(m_time);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8);
    shadow->setOffset(1, 2);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);

    m_follower = new StageFollower(this, [this] { applySizes(); });
    applySizes();
}

ChatMediaView::~ChatMediaView()
{
    // The refresh callback captures this view, so it must be removed before the view is gone.
    stopWaiting();
}

void ChatMediaView::bind(
    const QVariantMap &row, const QString &caption, const QString &timeLine, bool own)
{
    // The same message bound again keeps its wait and its missing thumbnail.
    const bool sameRow = !m_row.isEmpty()
        && m_row.value(QStringLiteral("rowid")) == row.value(QStringLiteral("rowid"))
        && text(m_row, "FileName") == text(row, "FileName");
    // Another message must not be refreshed by a download begun for the previous one.
    if (!sameRow)
        stopWaiting();
    // Has to be read before the flag is reset below.
    const bool thumbWasMissing = sameRow && !m_thumbDownloaded;
    m_row = row;
    m_kind = text(row, "NotificationType");
    m_own = own;
    m_thumbDownloaded = true;
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
    m_time->setText(timeLine);
    m_time->setAlignment(own ? Qt::AlignRight : Qt::AlignLeft);

    const QString density = AppModel::getInstance().deviceRes;
    const Fonts fonts = fontsFor(density);
    m_caption->setFont(ChatBubble::chatFont(fonts.caption));
    m_time->setFont(ChatBubble::chatFont(fonts.time));
    m_badgeText->setFont(ChatBubble::chatFont(fonts.badge));
    m_badgeIcon->setPixmap(QPixmap::fromImage(CardIconModel::getInstance().getIcon("Download")));
    m_badgeText->setText(
        FileTransferProtocol::sizeText(row.value(QStringLiteral("FileSize")).toLongLong()));

    const Lookup found = lookUp(m_kind, text(row, "FileName"));
    if (!found.thumbnail.isEmpty()) {
        showPicture(found.thumbnail, found.file.isEmpty());
    } else {
        // Without a thumbnail the view is dimmed even if a picture's file was found, so a tap
        // leads to the download and asks for the thumbnail too.
        m_thumbDownloaded = false;
        // A video file is no picture: the area stays empty.
        showPicture(isVideo(m_kind) ? QString() : found.file, true);
    }
    // Keeps the request for the thumbnail alive when the same message is bound again, even if the
    // lookup has now found one.
    if (thumbWasMissing)
        m_thumbDownloaded = false;
    // Must follow showPicture, which has just set m_dimmed.
    setBadgeShown(m_dimmed);

    if (isVideo(m_kind))
        m_play->setPixmap(QPixmap::fromImage(playMark(density)));
    m_play->setVisible(isVideo(m_kind));
    applySizes();
    update();
}

void ChatMediaView::showPicture(const QString &path, bool dimmed)
{
    m_shownPath = path;
    m_dimmed = dimmed;
    auto *area = static_cast<PictureArea *>(m_picture);
    // Reads for twice the area: 240 by 180 on screen allows for 480 by 360.
    area->image = loadCovering(path, m_area * 2);
    // The opacity acts on the picture alone; the caption and time line keep their full strength.
    area->opacity = dimmed ? kDimOpacity : 1.0;
    area->update();
}

void ChatMediaView::setBadgeShown(bool shown)
{
    m_badge->setVisible(shown);
    if (shown) {
        // The badge's size depends on its text, so it is fitted before being centred.
        m_badge->adjustSize();
        m_badge->raise();
        placeOverlays();
    }
}

bool ChatMediaView::hasBadge() const
{
    // Asks for the badge's own state. isVisible would also be false whenever a parent is not
    // shown; the play mark and caption are tested the same way.
    return !m_badge->isHidden();
}

QString ChatMediaView::badgeText() const
{
    return m_badgeText->text();
}

bool ChatMediaView::hasPlayMark() const
{
    return !m_play->isHidden();
}

QString ChatMediaView::captionText() const
{
    return m_caption->text();
}

bool ChatMediaView::hasCaption() const
{
    return !m_caption->isHidden();
}

QString ChatMediaView::timeLineText() const
{
    return m_time->text();
}

// Takes the screen size from the stage, then from AppModel, then from a fixed fallback, so the
// area is never empty. The fallback gives 240 by 180 unless the device is a tablet.
void ChatMediaView::applySizes()
{
    const Stage *stage = Stage::of(this);
    QSize screen = stage && stage->width() > 0 ? stage->size() : QSize();
    if (screen.isEmpty()) {
        const AppModel &model = AppModel::getInstance();
        screen = QSize(model.stageWidth, model.stageHeight);
    }
    if (screen.isEmpty())
        screen = QSize(480, 800);
    m_area = pictureAreaFor(screen, AppModel::getInstance().deviceType);
    m_picture->setFixedSize(m_area);
    m_caption->setFixedWidth(m_area.width());
    m_time->setFixedWidth(m_area.width());
    // Tells the layout around this view that its preferred size has changed.
    updateGeometry();
    placeOverlays();
}

void ChatMediaView::placeOverlays()
{
    m_play->adjustSize();
    m_play->move(kPlayOffset, kPlayOffset);
    m_play->raise();
    if (!m_badge->isHidden()) {
        m_badge->adjustSize();
        // Centred on the whole view, caption and time line included, and not on the picture. A
        // badge 80 wide in a view 200 wide sits at 60.
        m_badge->move((width() - m_badge->width()) / 2, (height() - m_badge->height()) / 2);
    }
}

void ChatMediaView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The badge's centre moves with the view's size, for instance when a caption wraps onto more
    // lines.
    placeOverlays();
}

void ChatMediaView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(m_own ? ChatBubble::OWN_COLOR : ChatBubble::BUDDY_COLOR));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
}

void ChatMediaView::tap(QWidget *popupOwner)
{
    const QString fileName = text(m_row, "FileName");
    // Also covers a view that was never bound, as its row has no name.
    if (!MediaFolder::isSafeName(fileName))
        return;
    const QString mediaName = MediaFolder::mediaNameOf(fileName);
    if (m_dimmed) {
        // A second tap while waiting opens the pop-up again but adds no second listener. The
        // listener is in place before the pop-up opens, so a refresh raised from then on is heard.
        if (!m_waiting) {
            m_waiting = AppModel::getInstance().addEventListener(
                REFRESH_CHAT_MEDIA, this, [this](const AppModelEvent &) { refreshChatMedia(); });
        }
        const QVariantMap fields {
            { QStringLiteral("ServerFileID"), text(m_row, "DbName").toInt() },
            { QStringLiteral("ServerFileSize"), m_row.value(QStringLiteral("FileSize")) },
            { QStringLiteral("Action"), QString(SHOW_CHAT_MEDIA) },
            { QStringLiteral("Mode"), m_kind },
            { QStringLiteral("FileName"), mediaName },
            { QStringLiteral("Type"),
                m_thumbDownloaded ? QString() : QString(DOWNLOAD_THUMB_ALSO) },
        };
        // The view's own window serves as owner when the caller passes none.
        if (Popup *popup = UiRegistry::createPopup(DownloadingServerFilesPopup::NAME, fields))
            popup->open(popupOwner ? popupOwner : window(), true);
        return;
    }
    // The view opens nothing itself: the request goes out as a broadcast for whoever listens.
    OptionDataClass show;
    show.Action = SHOW_ATTACHMENT_ITEM;
    show.Mode = m_kind;
    show.Type = QString();
    show.FileName = mediaName;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, show);
}

void ChatMediaView::letGoOfRow()
{
    stopWaiting();
    m_row = {};
}

void ChatMediaView::stopWaiting()
{
    if (m_waiting)
        AppModel::getInstance().removeEventListener(m_waiting);
    // Zero marks that nothing is awaited, which makes a repeated call harmless and lets the next
    // tap register again.
    m_waiting = 0;
}

void ChatMediaView::refreshChatMedia()
{
    // The screen raises the event for whatever it shows, and a download that
    // failed or was cancelled raises nothing: stop waiting either way, and
    // undim only when the file itself is now on the device.
    stopWaiting();
    // Looks on the device again using the bound row; nothing is read from the event itself.
    const Lookup found = lookUp(m_kind, text(m_row, "FileName"));
    if (found.file.isEmpty())
        return;
    // Showing a picture undimmed also clears m_dimmed, so the next tap shows the file and no
    // longer downloads it.
    if (!found.thumbnail.isEmpty())
        showPicture(found.thumbnail, false);
    else if (isVideo(m_kind))
        return; // a video without its thumbnail stays dimmed; a tap fetches both again
    else
        showPicture(found.file, false);
    // showPicture leaves the badge alone, so it is hidden here, and only on the paths that
    // undimmed the view.
    setBadgeShown(false);
    update();
}
