#include "com/components/renderers/noteItems/PictureItemRenderer.h"

#include "bitmap/PictureFormat.h"
#include "com/components/renderers/NotePicRenderer.h"
#include "com/components/renderers/PicturePlaceholder.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/icon/DDIconModel.h"
#include "com/utils/DateUtils.h"
#include "com/utils/MediaFolder.h"
#include "storage/StorageLocations.h"
#include "ui/GestureArea.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QString SAMPLE = QStringLiteral("Sample");

// The static sits inside the function so that it is built on first use, and the returned reference
// is what the setter assigns through.
QString &samplesOverride()
{
    static QString folder;
    return folder;
}

QString field(const QVariantMap &row, const char *name)
{
    return row.value(QLatin1StringView(name)).toString();
}

// The word may stand anywhere in the note's id, but the match is case-sensitive.
bool isSample(const QVariantMap &row)
{
    return field(row, "UNoteID").contains(SAMPLE);
}

// A candidate in a folder: its path when the name is safe, and whether the
// file is there (resolving inside the folder).
struct Candidate
{
    QString path;
    bool exists = false;
};

// Has three outcomes: nothing for a missing folder or an unsafe name, the resolved path for a file
// that is there, and otherwise the path where it would have been. The last lets a lookup report
// where it looked.
Candidate candidateIn(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || !MediaFolder::isSafeName(name))
        return {};
    const QString found = MediaFolder::existingFileIn(folder, name);
    if (!found.isEmpty())
        return { found, true };
    return { QDir(folder).filePath(name), false };
}

QFont tileFont(int pixels)
{
    QFont f(QStringLiteral("calibri"));
    f.setPixelSize(pixels);
    return f;
}

} // namespace

PictureItemRenderer::PictureItemRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_title(new QLabel(this))
    , m_date(new QLabel(this))
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_title->setFont(tileFont(16));
    m_title->setStyleSheet(QStringLiteral("color: #464646;"));
    m_date->setFont(tileFont(13));
    m_date->setStyleSheet(QStringLiteral("color: #898989;"));
    // The labels cover part of the tile; letting the mouse through them makes a tap on the text
    // count as a tap on the tile.
    for (QLabel *label : { m_title, m_date })
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_stage = Stage::current();
    const int stageWidth = m_stage ? m_stage->width() : 0;
    // A first estimate, so that sizeHint has a width to work with before relayout computes the
    // real one. Without a stage it stays 0.
    m_pictureWidth = stageWidth * 0.3;
    if (auto *stage = qobject_cast<Stage *>(m_stage.data())) {
        stage->installEventFilter(this);
        // The width depends on the screen, which may settle after the tile
        // is shown.
        connect(stage->screens(), &ScreenStack::activeScreenChanged, this, [this] {
            if (isVisible())
                relayout();
        });
    }

    auto *gestures = new GestureArea(this);
    connect(gestures, &GestureArea::tapped, this, [this] { tapped(); });
}

void PictureItemRenderer::registerWithUi()
{
    NotePicRenderer::setTileFactory(
        [](QWidget *parent) -> ListItemRenderer * { return new PictureItemRenderer(parent); });
}

QString PictureItemRenderer::samplesFolder()
{
    return samplesOverride().isEmpty() ? QString(MediaFolder::SAMPLE_FOLDER) : samplesOverride();
}

void PictureItemRenderer::setSamplesFolderForTesting(const QString &folder)
{
    samplesOverride() = folder;
}

// Goes through the folders in turn and stops at the first file found. A picture "a.jpg" is first
// looked for among the thumbnails with the thumbnail prefix in front, then under its media name in
// the external and the internal folder. The name of the last attempt is returned, so a picture
// found as a thumbnail leaves with the prefixed name, while a video found that way keeps its own
// name and only the path points to the thumbnail.
PictureItemRenderer::Lookup PictureItemRenderer::lookUp(const QVariantMap &row)
{
    Lookup result;
    QString f = field(row, "FileName");
    result.fileName = f;
    // Another user's name is never turned into a path: a missing file.
    if (!MediaFolder::isSafeName(f))
        return result;

    // Samples are looked for in their own folder alone and return before the video test, so a
    // sample has no play mark.
    if (isSample(row)) {
        const Candidate c = candidateIn(samplesFolder(), f);
        result.path = c.path;
        result.exists = c.exists;
        return result;
    }

    const QString thumbs = MediaFolder::thumbnailFolder();
    const QString external = StorageLocations::externalMediaFolder();
    const QString internal = StorageLocations::internalMediaFolder();
    const bool video = field(row, "AttachmentType") == QLatin1String("VIDEO");
    // Set before the search, so a video without a thumbnail file still gets its mark.
    result.playMark = video;

    Candidate c;
    if (video) {
        c = candidateIn(thumbs, MediaFolder::videoThumbnailName(f));
    } else {
        if (!f.contains(MediaFolder::THUMBNAIL_PREFIX))
            f = MediaFolder::THUMBNAIL_PREFIX + f;
        c = candidateIn(thumbs, f);
    }
    // No thumbnail was found, so the full media file is tried as the picture's source, external
    // folder first.
    if (!c.exists) {
        f = MediaFolder::mediaNameOf(f);
        c = candidateIn(external, f);
        if (!c.exists)
            c = candidateIn(internal, f);
    }
    if (!c.exists) {
        // The new place in this round is the thumbnail folder under the plain media name. If
        // everything misses, c ends as the candidate of the internal folder, which is the path
        // reported.
        for (const QString &folder : { thumbs, external, internal }) {
            c = candidateIn(folder, f);
            if (c.exists)
                break;
        }
    }
    result.fileName = f;
    result.path = c.path;
    result.exists = c.exists;
    return result;
}

qreal PictureItemRenderer::pictureWidthFor(
    const QString &screenName, const QSize &stage, const QString &deviceRes)
{
    const bool landscape = stage.width() > stage.height();
    const bool low = deviceRes == QLatin1String("LOW");
    if (screenName == NOTE_SCREEN) {
        if (landscape)
            return low ? (stage.width() - 80) * 0.465 : (stage.width() - 200) * 0.46;
        return stage.width() * (low ? 0.445 : 0.44);
    }
    return (landscape ? stage.width() : stage.height()) * 0.3;
}

QSize PictureItemRenderer::stripTileSize(const QSize &stage, const QString &deviceRes)
{
    const qreal picture = pictureWidthFor(QString(), stage, deviceRes);
    const int w = qRound(picture);
    QLabel title;
    title.setFont(tileFont(16));
    title.setWordWrap(true);
    title.setText(QStringLiteral("Picture"));
    QLabel date;
    date.setFont(tileFont(13));
    date.setText(QStringLiteral("Jan 1 2025"));
    return { w + 2 * MARGIN,
        MARGIN + qRound(picture * 0.75) + 4 + title.heightForWidth(w) + 2 + date.sizeHint().height()
            + MARGIN };
}

void PictureItemRenderer::setData(const QVariant &data)
{
    m_row = data;
    m_picture = QImage();
    m_lookup = Lookup();
    if (!data.isValid() || !data.canConvert<QVariantMap>()) {
        m_title->clear();
        m_date->clear();
        update();
        return;
    }
    ItemRow row = ItemRow::of(data);
    m_lookup = lookUp(row.columns());
    if (MediaFolder::isSafeName(row.value(QStringLiteral("FileName")).toString())
        && row.value(QStringLiteral("FileName")).toString() != m_lookup.fileName)
        row.setValue(QStringLiteral("FileName"), m_lookup.fileName);
    if (m_lookup.exists)
        m_picture = PictureFormat::read(m_lookup.path);

    const QVariantMap &columns = row.columns();
    QString title = field(columns, "AttachmentTitle");
    if (title.isEmpty())
        title = field(columns, "OriginalFileName");
    m_title->setText(title);
    m_date->setText(DateUtils::GetDateTimeDetails(columns.value("CreatedDateTime").toDateTime()));
    if (isVisible())
        relayout();
    update();
}

// Must add up to what relayout places. For a picture width of 384 the box is 288 high, the tile is
// 394 wide, and its height is 5 + 288 + 4 + title + 2 + date + 5. An empty title takes no height,
// but the gaps around it stay.
QSize PictureItemRenderer::sizeHint() const
{
    const int w = qRound(m_pictureWidth);
    const int pictureHeight = qRound(m_pictureWidth * 0.75);
    const int titleHeight = m_title->text().isEmpty() ? 0 : m_title->heightForWidth(w);
    const int dateHeight = m_date->sizeHint().height();
    return { w + 2 * MARGIN, MARGIN + pictureHeight + 4 + titleHeight + 2 + dateHeight + MARGIN };
}

QRect PictureItemRenderer::pictureRect() const
{
    return { MARGIN, MARGIN, qRound(m_pictureWidth), qRound(m_pictureWidth * 0.75) };
}

QRect PictureItemRenderer::playMarkRect() const
{
    if (!hasPlayMark())
        return {};
    const QImage mark = playMark();
    const QRect box = pictureRect();
    return { MARGIN + (box.width() - mark.width()) / 2, MARGIN + (box.height() - mark.height()) / 2,
        mark.width(), mark.height() };
}

QString PictureItemRenderer::titleText() const
{
    return m_title->text();
}

QString PictureItemRenderer::dateText() const
{
    return m_date->text();
}

bool PictureItemRenderer::stretchesPicture() const
{
    return screenName() == SEARCH_SCREEN;
}

// Show covers changes that happened while the tile was hidden, and LayoutRequest those of the
// labels. The event still goes on to the base class.
bool PictureItemRenderer::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        relayout();
    return ListItemRenderer::event(event);
}

bool PictureItemRenderer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_stage && event->type() == QEvent::Resize && isVisible())
        relayout();
    return ListItemRenderer::eventFilter(watched, event);
}

void PictureItemRenderer::relayout()
{
    // With the stage gone, the last width is kept.
    if (m_stage) {
        m_pictureWidth
            = pictureWidthFor(screenName(), m_stage->size(), AppModel::getInstance().deviceRes);
    }
    const QRect box = pictureRect();
    const int titleHeight = m_title->text().isEmpty() ? 0 : m_title->heightForWidth(box.width());
    // QRect::bottom() is the last row inside the box, hence the + 1 before the gap of 4. A box
    // from 5 with height 288 ends at 292, so the title starts at 297, as sizeHint counts it.
    m_title->setGeometry(MARGIN, box.bottom() + 1 + 4, box.width(), titleHeight);
    m_date->setGeometry(
        MARGIN, m_title->geometry().bottom() + 1 + 2, box.width(), m_date->sizeHint().height());
    const QSize size = sizeHint();
    // Fixing the size only when it differs keeps a LayoutRequest from leading to relayout over and
    // over.
    if (minimumSize() != size)
        setFixedSize(size);
}


void PictureItemRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect box = pictureRect();
    if (!m_picture.isNull()) {
        p.save();
        p.setClipRect(box);
        if (stretchesPicture()) {
            p.drawImage(QRectF(box), m_picture);
        } else {
            // Covers the box keeping its proportions; the rest is cut off.
            const QSizeF drawn
                = QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(QPointF(box.center().x() + 0.5 - drawn.width() / 2,
                                    box.center().y() + 0.5 - drawn.height() / 2),
                drawn);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, m_picture);
        }
        p.restore();
    } else {
        PicturePlaceholder::draw(p, box);
    }
    if (hasPlayMark())
        p.drawImage(playMarkRect().topLeft(), playMark());
    QColor frame(0xAF, 0xAA, 0xAA);
    frame.setAlphaF(0.5);
    p.setPen(QPen(frame, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

// Accepting the press keeps Qt from passing it on to the parent widget, and makes this tile the
// one that gets the release.
void PictureItemRenderer::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void PictureItemRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

QImage PictureItemRenderer::playMark() const
{
    const QString res = AppModel::getInstance().deviceRes;
    const DDIconModel &icons = DDIconModel::getInstance();
    if (res == QLatin1String("LOW"))
        return icons.play160();
    if (res == QLatin1String("VERY_HIGH") || res == QLatin1String("VERY_VERY_HIGH"))
        return icons.play320();
    return icons.play240();
}

// Empty when there is no stage or no screen stack. Callers then treat the tile as being outside
// the note screen, which means the 0.3 width and the options on a tap.
QString PictureItemRenderer::screenName() const
{
    Stage *stage = qobject_cast<Stage *>(m_stage.data());
    return stage && stage->screens() ? stage->screens()->activeScreenName() : QString();
}

// Acts on the screen and the edit mode at the moment of the tap. Only a note screen that is not
// editable goes on to show the attachment; everywhere else the options pop-up opens with the whole
// row.
void PictureItemRenderer::tapped()
{
    if (!m_row.isValid())
        return;
    const QVariantMap row = m_row.toMap();
    const AppModel &model = AppModel::getInstance();
    if (screenName() != NOTE_SCREEN || model.bNoteEditable) {
        Popup *options
            = UiRegistry::createPopup(OPTION_POPUP, QVariantMap { { "dataObj", m_row } });
        options->open(this, true);
        return;
    }
    const QString f = field(row, "FileName");
    // Nothing of another user's unsafe name is shown or fetched.
    if (!MediaFolder::isSafeName(f))
        return;
    const QString name = MediaFolder::mediaNameOf(f);
    // Downloads only when the server has the file and no local copy is found. A row without a
    // server id goes straight to showAttachment, even if its file is missing.
    if (row.value(QStringLiteral("ServerFileID")).toLongLong() > 0
        && MediaFolder::find(name).isEmpty()) {
        // Action, Mode, FileName and Type are the same values that showAttachment would broadcast;
        // keep the two sets in step.
        const QVariantMap handed {
            { "ServerFileID", row.value(QStringLiteral("ServerFileID")) },
            { "ServerFileSize", row.value(QStringLiteral("ItemSize")) },
            { "Action", QString(SHOW_ATTACHMENT_ITEM) },
            { "Mode", field(row, "AttachmentType") },
            { "FileName", name },
            { "Type", isSample(row) ? SAMPLE : QString() },
        };
        Popup *download = UiRegistry::createPopup(DOWNLOAD_POPUP, handed);
        download->open(this, true);
        return;
    }
    showAttachment(name);
}

void PictureItemRenderer::showAttachment(const QString &fileName)
{
    const QVariantMap row = m_row.toMap();
    OptionDataClass data;
    data.Action = SHOW_ATTACHMENT_ITEM;
    data.Mode = field(row, "AttachmentType");
    data.FileName = fileName;
    data.Type = isSample(row) ? SAMPLE : QString();
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}
