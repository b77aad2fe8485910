/*
 * Lays the items of a note out in a PDF, a timer turn at a time, then saves the file and opens the
 * export dialog. StartCreatingPDF() draws the header and starts m_locTimer; locTimerHandler()
 * begins one item a turn, and m_tempY carries the height on the page, in mm, from block to block.
 * A picture keeps the timer stopped while a worker thread decodes it, until imageDone() starts it
 * again, and a long to-do list is spread over several turns. When the progress counter reaches the
 * item count, ExportMyPDF() follows. A cancel only sets a flag that the next step reads, and
 * m_ended keeps the run from finishing twice.
 */
#include "com/components/popups/note/PdfExportPopup.h"

#include "bitmap/BitmapData.h"
#include "bitmap/PictureFormat.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/popups/RatingPopup.h"
#include "com/model/AppModel.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/pdf/MSPDF.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "com/pdf/encoding/PNGEncoder.h"
#include "com/utils/DateUtils.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "storage/StorageLocations.h"
#include "thread/OffThread.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QTimer>

namespace {

int s_tickMs = PdfExportPopup::TICK_MS;
// Empty unless set, in which case StartCreatingPDF() builds an A4 portrait document itself.
PdfExportPopup::DocumentFactory s_factory;

const QString kPicture = QStringLiteral("PICTURE");
const QString kVideo = QStringLiteral("VIDEO");
const QString kQuickNote = QStringLiteral("QuickNote");

// Names the kinds that layOut() can draw, so the two must be kept in step. An item of another kind
// draws nothing and is not asked for room, but still counts as one in the progress.
bool isKnownKind(const QString &kind)
{
    static const QStringList kinds { kPicture, kVideo, QStringLiteral("FILE"), kQuickNote,
        QStringLiteral("VOICE"), QStringLiteral("Event"), QStringLiteral("Reminder"),
        QStringLiteral("TODO"), QStringLiteral("Weblink"), QStringLiteral("RECOMMENDATION") };
    return kinds.contains(kind);
}

// The same for the clue types that clueBlock() can draw.
bool isKnownClue(const QString &type)
{
    static const QStringList types { QStringLiteral("RelatedSearch"), QStringLiteral("News"),
        QStringLiteral("Images"), QStringLiteral("Videos"), QStringLiteral("Web") };
    return types.contains(type);
}

// Removes one occurrence, wherever in the name it stands. imageStep() stores names in this form
// and AddImageToPDF() compares them in it, so both have to go through here.
QString withoutFirstThumbPrefix(QString name)
{
    const qsizetype at = name.indexOf(MediaFolder::THUMBNAIL_PREFIX);
    if (at >= 0)
        name.remove(at, MediaFolder::THUMBNAIL_PREFIX.size());
    return name;
}

QString text(const QVariantMap &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

QString dateText(const QVariant &date)
{
    return DateUtils::GetTimenDateWithGMT(date.toDateTime());
}

// Only files the document knows by their first bytes, and only whole ones:
// a decoder would fill a cut-off picture with grey rather than refuse it.
bool looksWhole(const QByteArray &file)
{
    // The end mark may be followed by a few more bytes. A PNG needs this in any case: its IEND is
    // followed by a 4-byte checksum and so starts 8 bytes before the end.
    const QByteArray tail = file.right(16);
    if (file.startsWith("\xFF\xD8"))
        return tail.contains("\xFF\xD9");
    if (file.startsWith("\x89PNG\r\n\x1A\n"))
        return tail.contains("IEND");
    if (file.startsWith("GIF8"))
        return file.endsWith(';');
    // QByteArrayLiteral keeps the zero byte, so all four bytes are compared. This is the
    // little-endian TIFF header; for this format no end mark is looked for.
    return file.startsWith(QByteArrayLiteral("II*\0"));
}

QImage readImage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read once and decoded from memory, so the bytes that were checked are the bytes that are
    // decoded.
    const QByteArray bytes = file.readAll();
    if (!looksWhole(bytes))
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    PictureFormat::choose(reader);
    // A rotation noted in the file is not applied, so width and height are those of the stored
    // pixels.
    reader.setAutoTransform(false);
    return reader.read();
}

// An image as the document takes it: re-encoded, with its pixel size;
// empty bytes when the file could not be read.
struct EncodedImage
{
    QByteArray bytes;
    int width = 0;
    int height = 0;
};

// Runs on the worker thread started by loadImage(), so it must not touch the pop-up or its
// document.
EncodedImage encodedImage(const QString &path)
{
    const QImage image = readImage(path);
    if (image.isNull())
        return {};
    const BitmapData bitmap = BitmapData::fromImage(image);
    // Goes by the path and not by the content: ".png" or ".PNG" anywhere in it selects the PNG
    // encoder, anything else the JPEG one.
    const bool png = path.contains(QLatin1String(".png")) || path.contains(QLatin1String(".PNG"));
    return { png ? PNGEncoder::encode(bitmap) : JPEGEncoder(15).encode(bitmap), image.width(),
        image.height() };
}

// A camera picture takes a good part of a second to decode and re-encode:
// that is done here, off the UI thread, one picture at a time.
QThreadPool *imageReaders()
{
    // The pool is a child of the application object and is deleted with it; the QPointer then
    // reads null instead of dangling.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return pool;
}

} // namespace

void PdfExportPopup::setTickInterval(int ms)
{
    // A negative value becomes 0, which lets the timer fire on the next pass of the event loop.
    s_tickMs = qMax(0, ms);
}

int PdfExportPopup::tickInterval()
{
    return s_tickMs;
}

void PdfExportPopup::setDocumentFactory(DocumentFactory factory)
{
    s_factory = std::move(factory);
}

PdfExportPopup::PdfExportPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_background(new QWidget(this))
    , m_panel(new QWidget(m_background))
    , m_busy(new BusyIndicator(m_panel))
    , m_status(new QLabel(m_panel))
    , m_btnCancel1(new QPushButton(m_panel))
    , m_rectCancel1(new QWidget(m_btnCancel1))
    , m_locTimer(new QTimer(this))
{
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral(
        "QWidget#background { background: #33475B; }"
        "QWidget#panel { background: #FFFFFF; }"
        "QLabel#status { color: #33475B; }"
        "QPushButton#btnCancel1 { border: none; background: #33475B; border-radius: 4px; }"
        "QWidget#rectCancel1 { background: rgba(7, 196, 208, 90); }"));
    m_background->setObjectName(QStringLiteral("background"));
    m_background->setAttribute(Qt::WA_StyledBackground);
    m_panel->setObjectName(QStringLiteral("panel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextFormat(Qt::PlainText);
    m_btnCancel1->setObjectName(QStringLiteral("btnCancel1"));
    m_btnCancel1->setFocusPolicy(Qt::NoFocus);
    m_rectCancel1->setObjectName(QStringLiteral("rectCancel1"));
    m_rectCancel1->setAttribute(Qt::WA_StyledBackground);
    // The overlay lies on top of the button, so taps have to pass through it.
    m_rectCancel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rectCancel1->hide();

    auto *row = new QHBoxLayout(m_panel);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(m_busy, 0, Qt::AlignVCenter);
    row->addWidget(m_status, 1, Qt::AlignVCenter);
    row->addWidget(m_btnCancel1, 0, Qt::AlignVCenter);

    connect(m_btnCancel1, &QPushButton::pressed, this, [this] {
        // Measured on each press, since applyDensity() can resize the button after construction.
        m_rectCancel1->setGeometry(m_btnCancel1->rect());
        m_rectCancel1->show();
    });
    connect(m_btnCancel1, &QPushButton::released, m_rectCancel1, &QWidget::hide);
    connect(m_btnCancel1, &QPushButton::clicked, this, &PdfExportPopup::cancelTapped);
    connect(m_locTimer, &QTimer::timeout, this, &PdfExportPopup::locTimerHandler);
    applyDensity(AppModel::getInstance().deviceRes);
    updateStatus();
}

PdfExportPopup::~PdfExportPopup() = default;

void PdfExportPopup::registerWithUi()
{
    UiRegistry::registerPopup(REGISTRY_NAME, [](const QVariant &data) {
        auto *popup = new PdfExportPopup;
        popup->applyFields(data.toMap());
        return popup;
    });
}

void PdfExportPopup::applyFields(const QVariantMap &fields)
{
    // A missing key gives an empty list, an empty title or 0, and replaces what was set before.
    allNoteItems = fields.value(QStringLiteral("allNoteItems")).toList();
    txtNoteTitle = fields.value(QStringLiteral("txtNoteTitle")).toString();
    noteSelColor = fields.value(QStringLiteral("noteSelColor")).toInt();
}

// --- The pop-up ---

void PdfExportPopup::onOpened()
{
    applyDensity(AppModel::getInstance().deviceRes);
    // Centred again at the density's size.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    m_btnCancel1->setIcon(QPixmap::fromImage(HeaderIconModel::getInstance().getIcon("Cancel")));
    // The content is complete on the next turn, when the fields are set.
    QTimer::singleShot(0, this, [this] {
        // By the next turn the pop-up may be closed again, and m_started keeps a second opening
        // from beginning another run.
        if (!isOpen() || m_started)
            return;
        m_started = true;
        StartCreatingPDF(allNoteItems, txtNoteTitle, noteSelColor);
    });
}

void PdfExportPopup::onClosed()
{
    if (Stage *s = stage())
        s->clearKeyboardFocus();
    m_locTimer->stop();
    // Makes the answer of a picture still being decoded stale, so that loadImage() drops it; with
    // m_ended set, the two closing steps return at once as well.
    ++m_loadSerial;
    m_ended = true;
}

void PdfExportPopup::applyDensity(const QString &deviceRes)
{
    struct Sizes
    {
        int busy, font, gap, height, width, inset;
    };
    // These values serve every density not matched below. With them the panel is 460 - 2 * 4 = 452
    // wide and 90 - 2 * 4 = 82 high, and the cancel button is 48 + 8 = 56 on a side.
    Sizes s { 48, 24, 10, 90, 460, 4 };
    if (deviceRes == ResolutionManager::LOW)
        s = { 36, 17, 10, 70, 400, 3 };
    else if (deviceRes == ResolutionManager::MEDIUM)
        s = { 44, 22, 15, 80, 420, 4 };
    else if (deviceRes == ResolutionManager::VERY_HIGH)
        s = { 54, 26, 25, 110, 520, 6 };
    else if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        s = { 62, 30, 30, 180, 650, 10 };
    m_busy->setSide(s.busy);
    QFont font = m_status->font();
    font.setPixelSize(s.font);
    m_status->setFont(font);
    // The cast holds because the constructor gives the panel a QHBoxLayout; another layout type
    // there would make this undefined.
    static_cast<QHBoxLayout *>(m_panel->layout())->setSpacing(s.gap);
    m_btnCancel1->setIconSize(QSize(s.busy, s.busy));
    // On "LOW" the picture keeps its size inside a finger's target.
    const int cancel
        = deviceRes == ResolutionManager::LOW ? ReadableSize::LOW_TARGET_PX : s.busy + 8;
    m_btnCancel1->setFixedSize(cancel, cancel);
    // Remembered for updateLayout(), which cuts it down to the stage when that is smaller.
    m_wanted = QSize(s.width, s.height);
    resize(m_wanted);
    m_background->setGeometry(0, 0, s.width, s.height);
    m_panel->setGeometry(s.inset, s.inset, s.width - 2 * s.inset, s.height - 2 * s.inset);
}

void PdfExportPopup::updateLayout(const QSize &stageSize)
{
    // A fixed size; the stage centres it.
    resize(m_wanted.isValid() ? m_wanted.boundedTo(stageSize) : sizeHint().boundedTo(stageSize));
}

void PdfExportPopup::updateStatus()
{
    // Shows the item under way, one past those done, and stops at the total: with 3 items, a count
    // of 0 reads "1 of 3" and a count of 3 still "3 of 3".
    m_status->setText(QStringLiteral("Exporting item %1 of %2...")
                          .arg(qMin(m_pdfProgressCounter + 1, qMax(1, m_pdfItemCounter)))
                          .arg(m_pdfItemCounter));
}

void PdfExportPopup::setProgress(int count)
{
    // Listeners hear of real changes only, and after the label already shows the new count.
    if (m_pdfProgressCounter == count)
        return;
    m_pdfProgressCounter = count;
    updateStatus();
    Q_EMIT pdfProgressCounterChanged(count);
}

void PdfExportPopup::cancelTapped()
{
    // Nothing is torn down here. The next timer turn, or the answer of the picture being decoded,
    // sees the flag and calls exportCancelled(), so no block is interrupted halfway.
    m_isExportingCancelled = true;
    m_btnCancel1->setEnabled(false);
    m_rectCancel1->hide();
}

// --- Layout ---

void PdfExportPopup::StartCreatingPDF(
    const QVariantList &items, const QString &title, int /*color: pages are always light*/)
{
    m_pdfData = items;
    m_acImages.clear();
    m_todoEntries.clear();
    m_todoNext = 0;
    m_pending = -1;
    m_pdfItemCounter = int(items.size());
    Q_EMIT pdfItemCounterChanged(m_pdfItemCounter);
    // Set directly and not through setProgress(), so the reset sends no progress signal.
    m_pdfProgressCounter = 0;
    updateStatus();
    m_tempY = 0;
    m_inx = 0;
    m_title = title;

    m_myPDF = s_factory ? s_factory()
                        : std::make_unique<MSPDF>(PdfDocument::Orientation::Portrait,
                            PdfDocument::Unit::Mm, false, PdfDocument::PageSize::a4());
    MSPDF &pdf = *m_myPDF;
    // Text too long for its page goes on over the next, on the page's fill.
    pdf.setAutoPageBreak(true, TEXT_BOTTOM_MARGIN);
    // When text runs over, the page changes without startNewPage(), so the handler does the same
    // work: m_pageNumber has to be right for the next picture, and the fill has to lie under the
    // text.
    pdf.setPageBreakHandler([this] {
        m_pageNumber = m_myPDF->currentPage();
        m_myPDF->beginFill(PAGE_FILL, 1);
        m_myPDF->drawRect(0, 0, 210, 297);
        m_myPDF->endFill();
    });
    pdf.setTitle(title);
    pdf.setOpenAtFullWidth();
    pdf.addPage();
    m_pageNumber = pdf.currentPage();
    // The writer paints a fill when it ends, so it ends before anything is
    // drawn over it.
    pdf.beginFill(PAGE_FILL, 1);
    // 210 by 297 mm is the whole A4 page.
    pdf.drawRect(0, 0, 210, 297);
    pdf.endFill();
    pdf.setTextColor(TITLE_COLOR, 1);
    pdf.setFont(PdfDocument::CoreFont::HelveticaBoldOblique, 20);
    m_tempY = 20;
    pdf.setXY(25, 20);
    placeMark(QStringLiteral("tovraPdfLogo"), 0, title.size() >= 50 ? 10 : 2, 15);
    pdf.setLeftMargin(25);
    flow(8, title);
    // Cut to whole millimetres here and in the blocks below: a pen at 31.7 gives 41.
    m_tempY = int(pdf.getY() + 10);
    pdf.lineStyle(RULE_COLOR, 1, 1);
    pdf.drawLine(0, m_tempY, 230, m_tempY);
    // Only the header is drawn by now; the first item follows when the timer first fires.
    m_locTimer->start(s_tickMs);
}

// Leaves m_tempY as it is: each caller sets its own place on the new page.
void PdfExportPopup::startNewPage()
{
    MSPDF &pdf = *m_myPDF;
    // A fill is painted when it ends, so one still open has to end while its own page is current.
    pdf.endFill();
    pdf.addPage();
    m_pageNumber = pdf.currentPage();
    pdf.beginFill(PAGE_FILL, 1);
    pdf.drawRect(0, 0, 210, 297);
    pdf.endFill();
}

void PdfExportPopup::locTimerHandler()
{
    if (m_isExportingCancelled) {
        exportCancelled();
        return;
    }
    // Stopped for the length of the turn. The ways out below start it again when more is to come,
    // so turns cannot overtake a slow item.
    m_locTimer->stop();
    // The document is released when the run ends, so a late turn finds nothing to draw on.
    if (!m_myPDF)
        return;
    if (m_todoNext < m_todoEntries.size()) {
        // A long to-do list goes on where the last turn left it.
        todoEntries();
        if (m_todoNext < m_todoEntries.size()) {
            m_locTimer->start(0);
            return;
        }
        m_todoEntries.clear();
        m_todoNext = 0;
        // m_inx moved past the list in the turn that began it, so only the progress is left to
        // count.
        finishItem();
        return;
    }
    if (m_inx >= m_pdfData.size()) {
        // Nothing (more) to lay out: a note without items is its header.
        ExportMyPDF();
        return;
    }
    MSPDF &pdf = *m_myPDF;
    pdf.setTextColor(TITLE_COLOR, 1);
    // After a placed picture the height comes from m_tempY, which AddImageToPDF() has moved below
    // it; after text it comes from the writer's pen. Either way 16 mm are left before the next
    // block.
    if (m_lastItemPic) {
        m_tempY += 16;
        m_lastItemPic = false;
    } else {
        m_tempY = int(pdf.getY() + 16);
    }
    if (m_tempY >= PAGE_HEIGHT) {
        startNewPage();
        m_tempY = 10;
    }

    const QVariantMap row = m_pdfData.at(m_inx).toMap();
    const QString kind = text(row, "AttachmentType");
    if (isKnownKind(kind)
        && (kind != QLatin1String("RECOMMENDATION") || isKnownClue(text(row, "RecommendationType")))
        && !roomFor(kind, row)) {
        startNewPage();
        m_tempY = 20;
    }
    // Kept for AddImageToPDF(), which runs in a later turn and puts the play mark on a video's
    // picture.
    m_lastWasVideo = kind == kVideo;
    bool waitsForImage = false;
    if (kind == kPicture || kind == kVideo) {
        // Has to come first: the title and date lines move m_tempY, and imageStep() records that
        // height as the picture's place.
        layOut(row);
        waitsForImage = imageStep(row, kind == kVideo);
    } else {
        layOut(row);
    }
    // Moved on before the early returns below, or the same item would be laid out again on the
    // next turn.
    ++m_inx;
    // The timer stays stopped until imageDone(), so no later block can take the picture's place on
    // the page.
    if (waitsForImage)
        return;
    if (m_todoNext < m_todoEntries.size()) {
        m_locTimer->start(0);
        return;
    }
    finishItem();
}

void PdfExportPopup::finishItem()
{
    setProgress(m_pdfProgressCounter + 1);
    // Started in any case; exportCancelled() and ExportMyPDF() stop it again when the run is over.
    m_locTimer->start(s_tickMs);
    if (m_isExportingCancelled)
        exportCancelled();
    else if (m_pdfProgressCounter == m_pdfItemCounter)
        ExportMyPDF();
}

// Estimates the room in mm without measuring any text. Most kinds ask for 30; a quick note asks by
// its length, so 450 characters ask for 40 and 700 for 60, while 200 or fewer go wherever the last
// block ended. Longer text is no problem for the layout, since it breaks over the page by itself.
bool PdfExportPopup::roomFor(const QString &kind, const QVariantMap &row) const
{
    int room = 30;
    if (kind == kQuickNote) {
        const qsizetype length = text(row, "AttachmentTitle").size();
        if (length > 600)
            room = 60;
        else if (length > 400)
            room = 40;
        else if (length > 200)
            room = 30;
        else
            return true;
    }
    return m_tempY + room <= ROOM_LIMIT;
}

void PdfExportPopup::layOut(const QVariantMap &row)
{
    const QString kind = text(row, "AttachmentType");
    const QVariant created = row.value(QStringLiteral("CreatedDateTime"));
    // Joins the prefix to the item's own title, or to a file name when the title is empty: no
    // title and "a.jpg" give "Picture Title - a.jpg".
    auto titled = [&](const char *prefix, const char *key, const char *fallback) {
        const QString own = text(row, key);
        return QLatin1String(prefix) + (own.isEmpty() ? text(row, fallback) : own);
    };
    if (kind == kPicture) {
        placeMark(QStringLiteral("cardPicture"), 0, m_tempY - 12, 10);
        titleLine(titled("Picture Title - ", "AttachmentTitle", "OriginalFileName"));
        dateLine(created);
    } else if (kind == kVideo) {
        placeMark(QStringLiteral("cardVideo"), 0, m_tempY - 12, 10);
        titleLine(titled("Video Title - ", "AttachmentTitle", "OriginalFileName"));
        dateLine(created);
    } else if (kind == QLatin1String("FILE")) {
        placeMark(QStringLiteral("cardAttach"), 0, m_tempY - 12, 10);
        titleLine(QStringLiteral("File name - ") + text(row, "OriginalFileName"));
        dateLine(created);
    } else if (kind == kQuickNote) {
        placeMark(QStringLiteral("bullet160"), 2, m_tempY - 8, 4);
        titleLine(text(row, "AttachmentTitle"));
        dateLine(created);
    } else if (kind == QLatin1String("VOICE")) {
        placeMark(QStringLiteral("cardAudio"), 0, m_tempY - 12, 10);
        titleLine(titled("Audio Title - ", "AttachmentTitle", "FileName"));
        dateLine(created);
    } else if (kind == QLatin1String("Event")) {
        eventBlock(row, QStringLiteral("cardEvent"));
    } else if (kind == QLatin1String("Reminder")) {
        eventBlock(row, QStringLiteral("cardReminder"));
    } else if (kind == QLatin1String("TODO")) {
        todoBlock(row);
    } else if (kind == QLatin1String("Weblink")) {
        webLinkBlock(row);
    } else if (kind == QLatin1String("RECOMMENDATION")) {
        clueBlock(row);
    }
}

// Draws a square of the given side unless a height above 0 is passed. The bitmaps are kept for all
// later exports too, a null one included, which draws nothing.
void PdfExportPopup::placeMark(
    const QString &picture, double x, double y, double side, const QString &link, double height)
{
    // Converted once a run: a to-do list places its two marks by the thousand.
    static QHash<QString, BitmapData> bitmaps;
    auto it = bitmaps.constFind(picture);
    if (it == bitmaps.constEnd())
        it = bitmaps.insert(picture, BitmapData::fromImage(fixedPicture(picture)));
    // A reference into the hash, good only until the next insert, so it must not be kept beyond
    // this call.
    const BitmapData &bitmap = *it;
    if (bitmap.isNull())
        return;
    // The margin stays at 10 afterwards, so callers place the mark first and then set the margin
    // their text needs.
    m_myPDF->setLeftMargin(10);
    m_myPDF->addBitmapData(bitmap, PdfDocument::ResizeMode::None, x, y, side,
        height > 0 ? height : side, 0, 1, QStringLiteral("Normal"), link);
}

void PdfExportPopup::titleLine(const QString &title, const QString &link)
{
    MSPDF &pdf = *m_myPDF;
    pdf.setTextColor(TITLE_COLOR, 1);
    pdf.setFontSize(15);
    pdf.setLeftMargin(25);
    pdf.setXY(25, m_tempY);
    flow(6, title, link);
}

void PdfExportPopup::dateLine(const QVariant &created)
{
    MSPDF &pdf = *m_myPDF;
    // Starts from the pen, which flow() left after the last line of the title, however many lines
    // it took. The new m_tempY is what a picture or a to-do list continues from.
    m_tempY = int(pdf.getY() + 10);
    pdf.setXY(26, m_tempY);
    pdf.setFontSize(7);
    pdf.setTextColor(LINE_COLOR, 1);
    pdf.setLeftMargin(25);
    pdf.addText(QStringLiteral("added on ") + dateText(created), 26, m_tempY);
}

void PdfExportPopup::flow(double lineHeight, const QString &body, const QString &link)
{
    MSPDF &pdf = *m_myPDF;
    // The writer breaks before later lines only; a first line past the
    // bottom band starts the next page too.
    if (pdf.getY() + lineHeight > pdf.pageHeight() - TEXT_BOTTOM_MARGIN) {
        // The new page may move the pen, so the column is saved before and set again after.
        const double x = pdf.getX();
        startNewPage();
        pdf.setXY(x, pdf.topMargin());
    }
    pdf.writeText(lineHeight, body, link);
}

void PdfExportPopup::eventBlock(const QVariantMap &row, const QString &mark)
{
    MSPDF &pdf = *m_myPDF;
    placeMark(mark, 0, m_tempY - 12, 10);
    titleLine(text(row, "EventReminderTitle"));
    m_tempY = int(pdf.getY() + 10);
    pdf.setXY(26, m_tempY);
    pdf.setFontSize(10);
    pdf.setTextColor(LINE_COLOR, 1);
    pdf.setLeftMargin(25);
    // Only decides which line is shown. Filled, the line is a location whose text comes from
    // SelectedWeekDays; empty, it is the start date.
    const QString place = text(row, "UContextID");
    pdf.addText(place.isEmpty() ? QStringLiteral("on ") + dateText(row.value("StartDate"))
                                : QStringLiteral("Location - ") + text(row, "SelectedWeekDays"),
        26, m_tempY);
    m_tempY = int(pdf.getY() + 5);
    pdf.setXY(26, m_tempY);
    pdf.setFontSize(7);
    pdf.setTextColor(LINE_COLOR, 1);
    pdf.addText(QStringLiteral("added on ") + dateText(row.value("CreatedDateTime")), 26, m_tempY);
}

void PdfExportPopup::todoBlock(const QVariantMap &row)
{
    placeMark(QStringLiteral("cardTodoList"), 0, m_tempY - 12, 10);
    titleLine(text(row, "TodoTitle"));
    dateLine(row.value(QStringLiteral("CreatedDateTime")));
    m_tempY += 5;
    m_todoEntries = row.value(QStringLiteral("TodoItems")).toList();
    m_todoNext = 0;
    // Draws the first slice in the same turn. locTimerHandler() sees from m_todoNext whether
    // entries are left, and counts the item as done only after the last of them.
    todoEntries();
}

void PdfExportPopup::todoEntries()
{
    MSPDF &pdf = *m_myPDF;
    // A slice a turn, so a list of thousands leaves the screen alive.
    const qsizetype end = qMin(m_todoNext + TODO_ENTRIES_A_TURN, m_todoEntries.size());
    // The index is a member, so the next turn goes on at the entry where this one stopped.
    for (; m_todoNext < end; ++m_todoNext) {
        const QVariantMap entry = m_todoEntries.at(m_todoNext).toMap();
        // Checked once for each entry, ahead of its mark, so the test does not part a mark from
        // its title and type.
        if (m_tempY >= ROOM_LIMIT) {
            startNewPage();
            m_tempY = int(pdf.getY() + 5);
        }
        const bool done = entry.value(QStringLiteral("Status")).toBool();
        placeMark(done ? QStringLiteral("doneIcon") : QStringLiteral("notDoneIcon"), 15,
            m_tempY - 10, 10);
        m_tempY = int(pdf.getY() + 10);
        pdf.setXY(40, m_tempY);
        pdf.setLeftMargin(40);
        pdf.setFontSize(10);
        pdf.addText(text(entry, "ItemTitle"), 40, m_tempY);
        m_tempY = int(pdf.getY() + 5);
        pdf.setXY(40, m_tempY);
        pdf.setFontSize(7);
        pdf.addText(text(entry, "ItemType"), 40, m_tempY);
        m_tempY = int(pdf.getY() + 5);
    }
}

void PdfExportPopup::webLinkBlock(const QVariantMap &row)
{
    MSPDF &pdf = *m_myPDF;
    const QString address = webLinkAddress(text(row, "OriginalFileName"));
    // One link serves the mark, the title and the address line, so all three lead to the same
    // place.
    const QString link = pdf.addLink(address);
    placeMark(QStringLiteral("weblink"), 0, m_tempY - 12, 10, link);
    const QString name = text(row, "FileName");
    titleLine(name.isEmpty() ? address : name, link);
    m_tempY = int(pdf.getY() + 10);
    pdf.setXY(26, m_tempY);
    pdf.setFontSize(10);
    pdf.setTextColor(LINE_COLOR, 1);
    pdf.setLeftMargin(25);
    flow(4, address, link);
}

// Each branch chooses a mark, the address to link to and a second text; the drawing below is
// common to all types. A type not listed returns before a link is added or anything is drawn.
void PdfExportPopup::clueBlock(const QVariantMap &row)
{
    const QString type = text(row, "RecommendationType");
    QString mark, address, second;
    // Millimetres between the title and the second text.
    int advance = 10;
    if (type == QLatin1String("RelatedSearch")) {
        mark = QStringLiteral("search");
        address = text(row, "BingUrl");
        if (address.isEmpty())
            address = text(row, "SourceUrl");
        second = address;
    } else if (type == QLatin1String("News")) {
        mark = QStringLiteral("news");
        address = text(row, "Url");
        second = newsLine(text(row, "Source"), text(row, "PostedOnDate"), text(row, "Description"));
    } else if (type == QLatin1String("Images")) {
        mark = QStringLiteral("cardPicture");
        address = imagesClueLink(text(row, "DisplayUrl"), text(row, "SourceUrl"));
        advance = 5;
        second = text(row, "MediaUrl");
    } else if (type == QLatin1String("Videos")) {
        mark = QStringLiteral("cardVideo");
        address = text(row, "MediaUrl");
        second = address;
    } else if (type == QLatin1String("Web")) {
        mark = QStringLiteral("search");
        address = text(row, "Url");
        second = address + QLatin1Char('\n') + text(row, "Description");
    } else {
        return;
    }
    MSPDF &pdf = *m_myPDF;
    const QString link = pdf.addLink(address);
    placeMark(mark, 0, m_tempY - 12, 10, link);
    titleLine(text(row, "Title"), link);
    m_tempY = int(pdf.getY() + advance);
    pdf.setXY(26, m_tempY);
    pdf.setFontSize(10);
    pdf.setTextColor(LINE_COLOR, 1);
    pdf.setLeftMargin(25);
    flow(4, second, link);
}

// --- Rules ---

QString PdfExportPopup::pdfFileName(const QString &title, const QString &dateText)
{
    // Replaces character for character, so the length does not change: "a/b..c" becomes "a_b__c".
    auto safe = [](QString part) {
        static const QString refused = QStringLiteral("/\\^;@:*?\"<>|");
        for (QChar &c : part) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || refused.contains(c)
                || c.category() == QChar::Other_Control)
                c = u'_';
        }
        // replace() takes pairs from the left: "..." becomes "__.", which holds no pair any more,
        // and the loop ends.
        while (part.contains(QLatin1String("..")))
            part.replace(QLatin1String(".."), QLatin1String("__"));
        return part;
    };
    // Counted in UTF-16 units. If unit 50 is the first half of a surrogate pair, the cut moves
    // back to 49.
    qsizetype cut = qMin<qsizetype>(50, title.size());
    // Never half a character.
    if (cut > 0 && cut < title.size() && title.at(cut - 1).isHighSurrogate())
        --cut;
    // The title "Plan A/B" and the date text "10:30" give "Plan A_B_10_30". The underscore between
    // the two stays even when the title is empty.
    return safe(title.left(cut)) + QLatin1Char('_') + safe(dateText);
}

QString PdfExportPopup::webLinkAddress(const QString &stored)
{
    // The scheme is accepted anywhere in the text and in upper or lower case; text without one
    // gets the plain http prefix.
    if (stored.contains(QLatin1String("http://"), Qt::CaseInsensitive)
        || stored.contains(QLatin1String("https://"), Qt::CaseInsensitive))
        return stored;
    return QStringLiteral("http://") + stored;
}

QString PdfExportPopup::imagesClueLink(const QString &displayUrl, const QString &sourceUrl)
{
    // Unlike webLinkAddress(), this test is case-sensitive and does not ask for the slashes after
    // the colon.
    auto hasScheme = [](const QString &url) {
        return url.contains(QLatin1String("http:")) || url.contains(QLatin1String("https:"));
    };
    if (hasScheme(displayUrl))
        return displayUrl;
    if (hasScheme(sourceUrl))
        return sourceUrl;
    return QStringLiteral("http://") + sourceUrl;
}

// Only the first T and the first Z are touched, so "1-2T10:30Z" reads "1-2 10:30"; a text without
// them passes unchanged.
QString PdfExportPopup::newsLine(
    const QString &source, const QString &postedOn, const QString &description)
{
    QString posted = postedOn;
    const qsizetype t = posted.indexOf(u'T');
    if (t >= 0)
        posted[t] = u' ';
    const qsizetype z = posted.indexOf(u'Z');
    if (z >= 0)
        posted.remove(z, 1);
    return source + QLatin1Char(' ') + posted + QLatin1Char('\n') + description;
}

// Finds the largest whole height up to 100 mm at which the width stays within NARROW_IMAGE,
// keeping the proportions. A picture twice as wide as high starts at 200 by 100 and loses 2 mm of
// width with each step down. The pixel height must be above 0, as it is for a decoded picture.
QSizeF PdfExportPopup::searchedSize(int w, int h)
{
    const double ratio = double(w) / double(h);
    int height = 100;
    while (height > 1 && height * ratio > NARROW_IMAGE)
        --height;
    const double width = height * ratio;
    if (width > NARROW_IMAGE) // a strip too long even at 1 mm
        return { double(NARROW_IMAGE), NARROW_IMAGE / ratio };
    return { width, double(height) };
}

QImage PdfExportPopup::fixedPicture(const QString &name)
{
    static QHash<QString, QImage> rendered;
    auto it = rendered.constFind(name);
    if (it != rendered.constEnd())
        return *it;
    QImage image;
    QSvgRenderer renderer(QStringLiteral(":/icons/pdf/%1.svg").arg(name));
    if (renderer.isValid()) {
        image = QImage(64, 64, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, which would show through wherever the drawing
        // is transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    // An unreadable drawing is stored as a null image, so it is tried only once.
    rendered.insert(name, image);
    return image;
}

// --- Images ---

bool PdfExportPopup::imageStep(const QVariantMap &row, bool video)
{
    // Returns true when a load was started and the timer has to wait for it, false when the block
    // is complete without a picture.
    const QString stored = text(row, "FileName");
    QString name;
    QString path;
    const QString thumbs = MediaFolder::thumbnailFolder();
    if (video) {
        const qsizetype dot = stored.lastIndexOf(u'.');
        // Looks for a still picture named after the video: "clip.mp4" leads to "clip.jpg", and a
        // name without a dot just gains the ending.
        name = withoutFirstThumbPrefix((dot < 0 ? stored : stored.left(dot)) + ".jpg");
        path = MediaFolder::existingFileIn(StorageLocations::externalMediaFolder(), name);
        if (path.isEmpty())
            path = MediaFolder::existingFileIn(thumbs, MediaFolder::THUMBNAIL_PREFIX + name);
    } else {
        // A picture is sought in the external folder, then in the internal one, and last among the
        // thumbnails. If none has it, no placement is recorded.
        name = withoutFirstThumbPrefix(stored);
        path = MediaFolder::existingFileIn(StorageLocations::externalMediaFolder(), name);
        if (path.isEmpty())
            path = MediaFolder::existingFileIn(StorageLocations::internalMediaFolder(), name);
        if (path.isEmpty())
            path = MediaFolder::existingFileIn(thumbs, MediaFolder::THUMBNAIL_PREFIX + name);
        if (path.isEmpty())
            return false;
    }
    // The picture arrives in a later turn, so page, height and name are noted now; m_pending
    // points to this entry until imageDone().
    m_acImages.append({ name, 10, m_tempY, m_pageNumber });
    m_pending = m_acImages.size() - 1;
    m_myPDF->setLeftMargin(10);
    if (path.isEmpty()) {
        // A video without its thumbnail: its block stays without a picture.
        m_pending = -1;
        return false;
    }
    loadImage(path);
    return true;
}

void PdfExportPopup::loadImage(const QString &path)
{
    // Each load takes a new number, and an answer that carries an older one is dropped. Closing
    // and cancelling raise the number too, so nothing is drawn after them.
    const int serial = ++m_loadSerial;
    Q_EMIT imageRequested(path);
    // The answer comes back to this thread's loop, and goes nowhere once
    // the pop-up is gone.
    OffThread::run<EncodedImage>(
        imageReaders(), this, [path] { return encodedImage(path); },
        [this, path, serial](const EncodedImage &image) {
            if (serial == m_loadSerial)
                LoadCompleteHandler(path, image.bytes, image.width, image.height);
        });
}

void PdfExportPopup::LoadCompleteHandler(
    const QString &path, const QByteArray &bytes, int width, int height)
{
    // The timer is stopped while a picture loads, so a cancel tapped in that time is first seen
    // here.
    if (m_isExportingCancelled) {
        exportCancelled();
        return;
    }
    const QString fileName = path.mid(path.lastIndexOf(u'/') + 1);
    // An unreadable picture still counts as a finished item; otherwise the counter could not reach
    // the total and the export would not end.
    if (bytes.isEmpty()) {
        imageDone();
        return;
    }
    m_imgWidth = width;
    m_imgHeight = height;
    AddImageToPDF(bytes, fileName);
}

void PdfExportPopup::AddImageToPDF(const QByteArray &bytes, const QString &fileName)
{
    if (m_isExportingCancelled) {
        exportCancelled();
        return;
    }
    // The file found may have been the thumbnail, so its prefix goes before the name is compared
    // with the one imageStep() noted.
    const QString name = withoutFirstThumbPrefix(fileName);
    // The placement of this very block: the same picture may be in a note
    // twice.
    if (m_pending < 0 || m_pending >= m_acImages.size() || m_acImages.at(m_pending).Note != name
        || bytes.isEmpty()) {
        imageDone();
        return;
    }
    const PDFImgDataClass place = m_acImages.at(m_pending);
    MSPDF &pdf = *m_myPDF;
    const QString rgb = QString(MSPDF::DEVICE_RGB);
    try {
        if (m_imgWidth < NARROW_IMAGE) {
            // Pixels serve as millimetres; one taller than a page is shrunk
            // to fit one.
            double h = m_imgHeight;
            double w = m_imgWidth;
            // A picture on a new page starts at 5 mm, so even the tallest one ends exactly on
            // ROOM_LIMIT there.
            const double tallest = ROOM_LIMIT - 5;
            if (h > tallest) {
                // The width comes first, while h still holds the old height: at twice the limit a
                // width of 50 becomes 25.
                w = w * tallest / h;
                h = tallest;
            }
            if (m_tempY + h > ROOM_LIMIT) {
                startNewPage();
                m_tempY = 5;
                // The block stood on the last page when it was noted and nothing was laid out
                // since, so the page just added is the one after it.
                pdf.gotoPage(place.PageNumber + 1);
                pdf.addImageStream(
                    bytes, rgb, PdfDocument::ResizeMode::None, place.x, 5, w, h, 0, 1);
            } else {
                pdf.gotoPage(place.PageNumber);
                pdf.addImageStream(
                    bytes, rgb, PdfDocument::ResizeMode::None, place.x, place.y, w, h, 0, 1);
            }
            m_tempY = int(m_tempY + h);
        } else {
            // A wider picture is fitted into 100 mm of height and NARROW_IMAGE of width.
            const QSizeF size = searchedSize(m_imgWidth, m_imgHeight);
            const double w = size.width();
            const double h = size.height();
            if (m_tempY + h > ROOM_LIMIT) {
                startNewPage();
                m_tempY = 5;
                pdf.gotoPage(place.PageNumber + 1);
                pdf.addImageStream(
                    bytes, rgb, PdfDocument::ResizeMode::None, place.x, 5, w, h, 0, 1);
            } else {
                pdf.addImageStream(
                    bytes, rgb, PdfDocument::ResizeMode::None, place.x, place.y, w, h, 0, 1);
            }
            if (m_lastWasVideo) {
                // Centres a mark of 10 by 10 on the picture, whose left edge is at 10. For 80 by
                // 60 at a height of 5 the corner is at 10 + 35 = 45 and 5 + 25 = 30, which puts
                // the middle at 50 and 35.
                const QByteArray play
                    = PNGEncoder::encode(BitmapData::fromImage(fixedPicture("play")));
                pdf.addImageStream(play, rgb, PdfDocument::ResizeMode::None, 10 + (w - 10) / 2,
                    m_tempY + (h - 10) / 2, 10, 10, 0, 1);
            }
            m_tempY = int(m_tempY + h + 5);
        }
    } catch (const MSPDF::UnsupportedImage &) {
        // The item is counted without its picture. m_lastItemPic is still false, so the next block
        // takes its height from the writer's pen.
        imageDone();
        return;
    }
    m_lastItemPic = true;
    imageDone();
}

// Does for blocks that waited what finishItem() does for the others. A cancel needs no test here,
// since ExportMyPDF() and the next timer turn both look for it.
void PdfExportPopup::imageDone()
{
    m_pending = -1;
    setProgress(m_pdfProgressCounter + 1);
    if (m_pdfProgressCounter == m_pdfItemCounter) {
        m_locTimer->stop();
        ExportMyPDF();
    } else {
        m_locTimer->start(s_tickMs);
    }
}

// --- The end ---

void PdfExportPopup::ExportMyPDF()
{
    if (m_ended)
        return;
    m_locTimer->stop();
    // A cancel is honoured up to this point, even with all items laid out.
    if (m_isExportingCancelled) {
        m_myPDF.reset();
        exportCancelled();
        return;
    }
    ToastNotification::ShowToastMessage(PDF_CREATED);
    m_notePDFFileName = pdfFileName(m_title, MediaFolder::titleTime());
    const QByteArray bytes = m_myPDF->save();
    // Released before the writing starts; from here on the bytes are all that is needed.
    m_myPDF.reset();

    QString folder = StorageLocations::externalMediaFolder();
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    // Looks at the result and not at what mkpath() returned: if the external folder is not a
    // directory now, the internal one is used.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = StorageLocations::internalMediaFolder();
        if (!folder.isEmpty())
            QDir().mkpath(folder);
    }
    const QString path = RatingPopup::pdfPathInside(folder, m_notePDFFileName);
    bool written = false;
    // An empty path skips the write and so ends in the failure branch below.
    if (!path.isEmpty()) {
        // Written aside and renamed, so a failed write leaves no half file.
        QSaveFile file(path);
        // commit() is reached only when every byte was taken; otherwise the QSaveFile is destroyed
        // uncommitted and discards its temporary file.
        written
            = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    }
    if (!written) {
        m_ended = true;
        ToastNotification::ShowToastMessage(SAVE_FAILED);
        close();
        return;
    }
    Export_PDF_Now();
}

void PdfExportPopup::Export_PDF_Now()
{
    m_ended = true;
    // The opener and the file name are put in locals before close(), because the dialog opens
    // after this pop-up has closed.
    QWidget *opener = owner();
    setProgress(m_pdfItemCounter);
    const QString name = m_notePDFFileName;
    close();
    if (Popup *dialog = UiRegistry::createPopup(EXPORT_DIALOG,
            QVariantMap { { QStringLiteral("type"), QString(RatingPopup::EXPORT_PDF) },
                { QStringLiteral("notePdfName"), name } }))
        dialog->open(opener, true);
}

void PdfExportPopup::exportCancelled()
{
    // The timer, a picture's answer and the export can each lead here; only the first call
    // releases the document, shows the message and closes.
    if (m_ended)
        return;
    m_ended = true;
    m_locTimer->stop();
    ++m_loadSerial;
    m_myPDF.reset();
    ToastNotification::ShowToastMessage(CANCELLED);
    close();
}
