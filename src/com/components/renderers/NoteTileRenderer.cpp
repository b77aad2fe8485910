/*
 * Turns one note row into a painted card. setData derives the background key, badges, picture and
 * label texts from the row's columns, relayout places the three labels, and paintEvent draws the
 * images beneath them. Sizes depend on the current density class, so setData refreshes the metrics
 * before it measures any text. The static helpers that choose and cut content read no tile state.
 * Taps arrive through the gesture area at tapAt, which refuses them, opens the colour pop-up or
 * goes on to openNote.
 */
#include "com/components/renderers/NoteTileRenderer.h"

#include "bitmap/PictureFormat.h"
#include "com/components/renderers/noteItems/PictureItemRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/icon/IconModel.h"
#include "com/utils/DateUtils.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "storage/StorageLocations.h"
#include "ui/GestureArea.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>

namespace {

const QString SAMPLE = QStringLiteral("Sample");
const QString VERY_VERY_HIGH = QStringLiteral("VERY_VERY_HIGH");

// A missing column and an empty one both come back as an empty string, so callers need only one
// isEmpty() test.
QString field(const QVariantMap &row, const char *name)
{
    return row.value(QLatin1StringView(name)).toString();
}

// Used both for measuring in titleFor and previewFor and for the labels themselves; if the two
// differed, texts would be cut at the wrong place.
QFont labelFont(const QString &deviceRes, bool bold)
{
    QFont f;
    f.setPixelSize(NoteTileRenderer::metricsFor(deviceRes).labelPixels);
    f.setBold(bold);
    return f;
}

// The existing file of that name inside the folder; empty for an unsafe
// name or a missing file.
QString existing(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || !MediaFolder::isSafeName(name))
        return {};
    return MediaFolder::existingFileIn(folder, name);
}

// The internal folder is searched only when the external one has no such file, so an external copy
// wins over an internal one of the same name.
QString inMediaFolder(const QString &name)
{
    const QString external = existing(StorageLocations::externalMediaFolder(), name);
    return external.isEmpty() ? existing(StorageLocations::internalMediaFolder(), name) : external;
}

// Strips one leading prefix, so that picturePathFor can put the prefix in front itself without
// doubling it.
QString withoutPrefix(const QString &name)
{
    return name.startsWith(MediaFolder::THUMBNAIL_PREFIX)
        ? name.mid(MediaFolder::THUMBNAIL_PREFIX.size())
        : name;
}

} // namespace

NoteTileRenderer::Metrics NoteTileRenderer::metricsFor(const QString &deviceRes)
{
    // The values are tile size, picture height, picture width and label pixels, in that order.
    if (deviceRes == QLatin1String("LOW"))
        return { { 188, 230 }, 125, 188 - 4, 19 };
    if (deviceRes == QLatin1String("MEDIUM"))
        return { { 211, 257 }, 140, 211 - 4, 20 };
    if (deviceRes == QLatin1String("VERY_HIGH"))
        return { { 280, 342 }, 180, 280 - 6, 26 };
    if (deviceRes == VERY_VERY_HIGH)
        return { { 390, 476 }, 250, 390 - 3, 30 };
    // Any other class, including an empty string, lands here: the tile is as large as for
    // VERY_HIGH, but the picture area is 175 high and the labels 24 pixels.
    return { { 280, 342 }, 175, 280 - 6, 24 };
}

QString NoteTileRenderer::backgroundKeyFor(qint64 colorCode)
{
    // The position in this table is the mapping, so reordering it changes the notes' backgrounds.
    // 58868 at index 7 gives "NoteTile8", which is also the fallback; a row without a colour reads
    // as 0 and takes that fallback.
    static const qint64 palette[] = { 14079702, 16309759, 16775884, 14085887, 11008460, 4047359,
        11500895, 58868, 16413569, 16765440, 13076181, 7318626 };
    for (int i = 0; i < 12; ++i) {
        if (palette[i] == colorCode)
            return QStringLiteral("NoteTile%1").arg(i + 1);
    }
    return QStringLiteral("NoteTile8");
}

QStringList NoteTileRenderer::badgeKeysFor(const QVariantMap &row)
{
    static const std::pair<const char *, const char *> badges[] = {
        { "EventCount", "Note_Event" },
        { "AudioCount", "Note_Audio" },
        { "FileCount", "Note_Attach" },
        { "ReminderCount", "Note_Reminder" },
        { "VideoCount", "Note_Video" },
        { "TodoCount", "Note_Todo" },
    };
    QStringList keys;
    for (const auto &[count, key] : badges) {
        // A missing or non-numeric count converts to 0 and so gives no badge.
        if (row.value(QLatin1StringView(count)).toLongLong() > 0)
            keys.append(QLatin1StringView(key));
    }
    return keys;
}

QString NoteTileRenderer::cutToWidth(const QString &text, const QFont &font, int width)
{
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(text) <= width)
        return text;
    // The longest start that fits with the mark; the advance grows with length.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        // Rounding up is what ends the loop: with low 3 and high 4, rounding down would give mid 3
        // and low = mid would change nothing.
        const qsizetype mid = (low + high + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid) + ELLIPSIS) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    // When not even one character fits beside the mark, low stays 0 and the bare "..." is
    // returned, even if that is wider than the width.
    return text.left(low) + ELLIPSIS;
}

QString NoteTileRenderer::cutToHeight(const QString &text, const QFont &font, int width, int height)
{
    const QFontMetrics fm(font);
    const auto fits = [&](const QString &t) {
        // The rectangle is made extremely tall so that only the width governs the wrapping; the
        // resulting height is then compared with the limit.
        return fm.boundingRect(QRect(0, 0, width, 1 << 20),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t)
                   .height()
            <= height;
    };
    if (fits(text))
        return text;
    // Without this exit the search would end at 0 and return a "..." that does not fit either.
    if (fm.height() > height)
        return {};
    // The longest start that fits with the mark; the lines grow with length.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        // The trial string is trimmed exactly as the returned one is, so what was measured is what
        // gets shown.
        if (fits(text.left(mid).trimmed() + ELLIPSIS))
            low = mid;
        else
            high = mid - 1;
    }
    return text.left(low).trimmed() + ELLIPSIS;
}

QString NoteTileRenderer::titleFor(const QVariantMap &row, const QString &deviceRes)
{
    const int w = metricsFor(deviceRes).tile.width();
    // The limit is the length of the unwrapped text, roughly three lines' worth, or two when a
    // preview must fit below. For LOW that is 3 * 188 - 60 = 504 pixels without quick text and 2 *
    // 188 - 60 = 316 with it.
    int width = 3 * w - 60;
    if (!field(row, "QNoteText").isEmpty())
        width = deviceRes == VERY_VERY_HIGH ? 2 * w - 110 : 2 * w - 60;
    return cutToWidth(field(row, "NoteTitle"), labelFont(deviceRes, true), width);
}

QString NoteTileRenderer::previewFor(
    const QString &quickText, int titleHeight, const QString &deviceRes)
{
    if (quickText.isEmpty())
        return {};
    QString text = quickText;
    // The mark depends on the character count alone: 47 characters stay as they are, 48 gain "..."
    // even if the result fits. If the width cut below applies, it drops this mark and adds its
    // own.
    if (text.size() >= (deviceRes == VERY_VERY_HIGH ? 60 : 48))
        text += ELLIPSIS;
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    // A run of breaks, "\r\n" included, becomes one gap of two spaces, so the text can be measured
    // as a single line.
    text.replace(lineBreaks, QStringLiteral("  "));
    const int w = metricsFor(deviceRes).tile.width();
    // A title height under 25 pixels, which includes 0 for no title, allows the longer preview:
    // 524 pixels instead of 336 for LOW.
    return cutToWidth(
        text, labelFont(deviceRes, false), titleHeight < 25 ? 3 * w - 40 : 2 * w - 40);
}

QString NoteTileRenderer::picturePathFor(const QVariantMap &row)
{
    const QString pic = field(row, "PicName");
    if (pic.isEmpty())
        return {};
    // Sample notes look only in the samples folder; a miss there does not fall through to the
    // user's media.
    if (field(row, "UNoteID").contains(SAMPLE))
        return existing(PictureItemRenderer::samplesFolder(), pic);

    const qsizetype dot = pic.lastIndexOf(QLatin1Char('.'));
    const QString base = withoutPrefix(dot < 0 ? pic : pic.left(dot));
    const QString thumbs = MediaFolder::thumbnailFolder();
    // For "a.png" the order is the prefixed "a.jpg" among the thumbnails, "a.jpg" in the media
    // folders, "a.png" among the thumbnails, then "a.png" in the media folders. The small
    // thumbnail is thus preferred to the full picture.
    QString found = existing(thumbs, MediaFolder::THUMBNAIL_PREFIX + base + QStringLiteral(".jpg"));
    if (found.isEmpty())
        found = inMediaFolder(base + QStringLiteral(".jpg"));
    if (found.isEmpty())
        found = existing(thumbs, pic);
    if (found.isEmpty())
        found = inMediaFolder(withoutPrefix(pic));
    return found;
}

bool NoteTileRenderer::inColorCorner(const QPointF &position, const QSize &tile)
{
    // Both bounds are exclusive; on a 188 x 230 tile the corner is x above 150.4 and y below 36.8.
    return position.x() > 0.8 * tile.width() && position.y() < 0.16 * tile.height();
}

NoteTileRenderer::NoteTileRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_date(new QLabel(this))
    , m_title(new QLabel(this))
    , m_preview(new QLabel(this))
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    for (QLabel *label : { m_date, m_title, m_preview }) {
        // The labels cover much of the tile, so presses on them have to pass through to reach it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    m_title->setWordWrap(true);
    m_preview->setWordWrap(true);
    m_date->setStyleSheet(QStringLiteral("color: #5A5A5A;"));
    m_title->setStyleSheet(QStringLiteral("color: #222222;"));
    m_preview->setStyleSheet(QStringLiteral("color: #444444;"));
    // Set here as well as in setData, so that sizeHint is already right for a tile without data.
    m_metrics = metricsFor(AppModel::getInstance().deviceRes);

    auto *gestures = new GestureArea(this);
    connect(gestures, &GestureArea::tapped, this, &NoteTileRenderer::tapAt);
}

void NoteTileRenderer::setData(const QVariant &data)
{
    const QString res = AppModel::getInstance().deviceRes;
    m_metrics = metricsFor(res);
    // An invalid value empties the row; the fields then read as blank and tapAt ignores taps.
    m_row = data.isValid() ? ItemRow::of(data).columns() : QVariantMap();
    m_sample = field(m_row, "UNoteID").contains(SAMPLE);
    m_backgroundKey = backgroundKeyFor(m_row.value(QStringLiteral("ColorCode")).toLongLong());
    m_badgeKeys = badgeKeysFor(m_row);
    m_picturePath = picturePathFor(m_row);
    // Decoded once and kept, because paintEvent may run many times for the same row.
    m_picture = m_picturePath.isEmpty() ? QImage() : PictureFormat::read(m_picturePath);

    QFont dateFont;
    dateFont.setPixelSize(qMax(10, m_metrics.labelPixels * 2 / 3));
    m_date->setFont(dateFont);
    m_title->setFont(labelFont(res, true));
    m_preview->setFont(labelFont(res, false));
    m_date->setText(
        DateUtils::GetTimenDate(m_row.value(QStringLiteral("LastModifiedDateTime")).toDateTime()));
    m_title->setText(titleFor(m_row, res));
    const int inner = m_metrics.tile.width() - 16;
    // The title's font and text must be set before this point, since its wrapped height decides
    // how long the preview may be.
    const int titleHeight = m_title->text().isEmpty() ? 0 : m_title->heightForWidth(inner);
    m_wholePreview = previewFor(field(m_row, "QNoteText"), titleHeight, res);
    // New data need not change the tile's size, so no resize event can be relied on to place the
    // labels.
    relayout();
    update();
}

QSize NoteTileRenderer::sizeHint() const
{
    return m_metrics.tile;
}

QString NoteTileRenderer::dateText() const
{
    return m_date->text();
}

QString NoteTileRenderer::titleText() const
{
    return m_title->text();
}

QString NoteTileRenderer::previewText() const
{
    return m_preview->text();
}

QRect NoteTileRenderer::pictureRect() const
{
    if (m_picture.isNull())
        return {};
    // The area sits at the tile's bottom left; for LOW it starts at y = 230 - 125 = 105.
    return { 0, m_metrics.tile.height() - m_metrics.pictureHeight, m_metrics.pictureWidth,
        m_metrics.pictureHeight };
}

void NoteTileRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    relayout();
}

// Works from the metrics' tile size rather than the widget's current size, from top to bottom:
// each label's height sets where the next one starts.
void NoteTileRenderer::relayout()
{
    const int margin = 8;
    const int inner = m_metrics.tile.width() - 2 * margin;
    int y = margin;
    m_date->setGeometry(margin, y, inner, m_date->sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, so 1 leads to the first free row and 4
    // is the gap.
    y = m_date->geometry().bottom() + 1 + 4;
    const int titleHeight = m_title->text().isEmpty() ? 0 : m_title->heightForWidth(inner);
    m_title->setGeometry(margin, y, inner, titleHeight);
    y += titleHeight + 2;
    // The preview keeps clear of the picture area when there is a picture.
    const int bottom = m_picture.isNull() ? m_metrics.tile.height() - margin
                                          : m_metrics.tile.height() - m_metrics.pictureHeight;
    const int room = qMax(0, bottom - y);
    m_preview->setGeometry(margin, y, inner, room);
    // Cuts from the whole preview each time; cutting the label's current text would keep it short
    // after more room became available.
    m_preview->setText(cutToHeight(m_wholePreview, m_preview->font(), inner, room));
}

void NoteTileRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect tile(QPoint(0, 0), m_metrics.tile);
    const IconModel &icons = IconModel::getInstance();
    const QImage &background = icons.getIcon(m_backgroundKey);
    if (!background.isNull())
        p.drawImage(QRectF(tile), background);

    if (!m_picture.isNull()) {
        const QRect box = pictureRect();
        p.save();
        p.setClipRect(box);
        // Scales the picture to cover the box, and the clip removes the excess: 400 x 200 in a 184
        // x 125 box is drawn 250 x 125, losing 33 pixels on either side.
        const QSizeF drawn
            = QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF(box.center().x() + 0.5 - drawn.width() / 2,
                               box.center().y() + 0.5 - drawn.height() / 2),
                        drawn),
            m_picture);
        p.restore();
    }

    int x = 6;
    for (const QString &key : m_badgeKeys) {
        const QImage &badge = icons.getIcon(key);
        // A badge without an image takes no space, so the following ones close up.
        if (badge.isNull())
            continue;
        p.drawImage(QPoint(x, tile.height() - badge.height() - 4), badge);
        x += badge.width() + 4;
    }

    if (m_sample) {
        const QImage &mark = icons.getIcon(QStringLiteral("Sample"));
        if (!mark.isNull()) {
            const QPoint centre = tile.center();
            p.drawImage(
                QPoint(centre.x() - mark.width() / 2 - 5, centre.y() - mark.height() / 2 + 5),
                mark);
        }
    }
}

void NoteTileRenderer::tapAt(const QPointF &position)
{
    // Comes before the other checks, so a tile without a row shows no message and opens nothing.
    if (m_row.isEmpty())
        return;
    // The voice results reach tiles over a note being edited: another note
    // opened there, or its colour stored, would run inside that edit's open
    // transaction and be undone by its Discard.
    if (NotesDAO::noteBeingEdited()) {
        ToastNotification::ShowToastMessage(QString(SAVE_THE_NOTE));
        return;
    }
    if (inColorCorner(position, m_metrics.tile)) {
        const QVariantMap fields {
            { QStringLiteral("noteID"), field(m_row, "UNoteID") },
            { QStringLiteral("selColor"), m_row.value(QStringLiteral("ColorCode")).toInt() },
        };
        // If no pop-up can be created, the tap ends here and does not open the note instead.
        if (Popup *popup = UiRegistry::createPopup(QString(COLOR_POPUP), fields))
            popup->open(this, true);
        return;
    }
    openNote();
}

void NoteTileRenderer::openNote()
{
    // The row is copied first: closing the listen-in pop-up may take this
    // tile with it.
    const QVariantMap row = m_row;
    AppModel &model = AppModel::getInstance();
    // From this call on, only the locals may be used, since the tile itself may be gone.
    if (model.hasEventListener(QString(UNLOAD_LISTEN_IN_RESULT)))
        model.dispatchEvent(QString(UNLOAD_LISTEN_IN_RESULT));

    NoteNavigationDataClass nav;
    nav.Action = QStringLiteral("OPEN_NOTE");
    nav.Type = QStringLiteral("OLD_NOTE");
    nav.noteColorCode = row.value(QStringLiteral("ColorCode")).toDouble();
    nav.noteID = field(row, "UNoteID");
    nav.noteTitle = field(row, "NoteTitle");
    nav.notebookID = field(row, "NotebookID");
    nav.notebookName = field(row, "NotebookName");
    nav.createDate = row.value(QStringLiteral("CreatedDateTime")).toDateTime();
    nav.modifiedDate = row.value(QStringLiteral("LastModifiedDateTime")).toDateTime();

    Stage *stage = Stage::current();
    if (!stage || !stage->screens())
        return;
    ScreenStack *screens = stage->screens();
    // From the search screen the stack first goes back to its first screen, so leaving the note
    // does not lead back to the search.
    if (screens->activeScreenName() == SEARCH_SCREEN)
        screens->popToFirstScreen();
    // The navigation data travels by value inside the QVariant, so it does not depend on this tile
    // or on the local object.
    screens->pushScreen(UiRegistry::screen(QString(NOTE_SCREEN)), QVariant::fromValue(nav));
}
