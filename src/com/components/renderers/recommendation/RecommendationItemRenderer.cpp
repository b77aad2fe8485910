/*
 * Shows one search result with its picture, texts and a check box, and carries the user's tick or
 * tap out to the rest of the program. setData stamps the current look-up kind on its copy of the
 * record, and that kind then decides picture, second text and tap address. Ticks go from the box
 * through toggleSelected to writeToHost, which updates the host's list and action button; a tap on
 * the rest of the row goes to open. rowHeight and layoutParts measure with the same helpers, so a
 * change to spacing or fonts has to reach both.
 */
#include "com/components/renderers/recommendation/RecommendationItemRenderer.h"

#include "com/components/renderers/PicturePlaceholder.h"
#include "com/components/renderers/ThumbnailCache.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/utils/WebAddress.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "model/ObservableList.h"
#include "ui/ListRenderer.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

constexpr int kPictureLeft = 10;
// Used twice across the row, between picture and text and between text and check box, which is why
// textWidth subtracts it doubled.
constexpr int kSpacing = 10;
constexpr int kBoxRight = 12;
constexpr int kLargeBox = 80; // the skins' large check box, with its margin
constexpr int kFirstWidth = 480;
const QColor kTitleColor(0x33, 0x33, 0x33);
const QColor kRowColor(0xFA, 0xFA, 0xFA);
const QColor kPressedColor(0xDD, 0xDD, 0xDD);

QString field(const QVariantMap &record, const char *name)
{
    return record.value(QLatin1String(name)).toString();
}

// Reads the kind from the record, not from AppModel, so a record measured through the static
// functions must already carry RecommendationType.
QString kindOf(const QVariantMap &record)
{
    return field(record, "RecommendationType");
}

bool isMediaKind(const QString &kind)
{
    return kind == QLatin1String("Images") || kind == QLatin1String("Videos");
}

int boxSide(const RecommendationItemRenderer::Sizes &sizes)
{
    // A checkBox size of 0 means the skin draws the box, and the layout then reserves the large
    // box's side for it.
    return sizes.checkBox > 0 ? sizes.checkBox : kLargeBox;
}

// The labels and textHeight both get their font here; if they differed, the measured heights would
// no longer fit the drawn text.
QFont fontOf(int pixels)
{
    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(pixels);
    return font;
}

// The picture a row of that kind shows before any thumbnail arrives.
QImage iconFor(const QString &kind)
{
    const HeaderIconModel &icons = HeaderIconModel::getInstance();
    if (kind == QLatin1String("News"))
        return icons.news();
    if (kind == QLatin1String("Web") || kind == QLatin1String("RelatedSearch"))
        return icons.rltdSearch();
    // A null image has size 0 x 0, so a kind without an icon takes no picture width.
    return {};
}

QSizeF pictureSizeFor(const QVariantMap &record)
{
    const QString kind = kindOf(record);
    // Media rows take their size from the record's own numbers, so the space is known before the
    // thumbnail has been fetched.
    if (isMediaKind(kind))
        return RecommendationItemRenderer::thumbnailSize(record.value("ThumbWidth").toDouble(),
            record.value("ThumbHeight").toDouble(), AppModel::getInstance().deviceRes);
    return QSizeF(iconFor(kind).size());
}

int textHeight(const QString &text, int fontPixels, int width)
{
    // An absent text has to add nothing to the row, not the height of a blank line.
    if (text.isEmpty())
        return 0;
    const QFontMetrics metrics(fontOf(fontPixels));
    // The rectangle's great height leaves wrapping bounded by the width alone. A width of zero or
    // less, which textWidth can return for a narrow row, is raised to 1.
    return metrics.boundingRect(QRect(0, 0, qMax(1, width), 100000), Qt::TextWordWrap, text)
        .height();
}

// The width left for title and second text.
int textWidth(const QVariantMap &record, int rowWidth, const RecommendationItemRenderer::Sizes &s)
{
    const int picture = int(std::ceil(pictureSizeFor(record).width()));
    // For a row of 480, a picture of 120 and a box of 64 this is 480 - 10 - 120 - 20 - 64 - 12 =
    // 254. The text then runs from 140 to 394 and the box starts at 404. The result may be
    // negative, so callers clamp it.
    return rowWidth - kPictureLeft - picture - 2 * kSpacing - boxSide(s) - kBoxRight;
}

} // namespace

RecommendationItemRenderer::Sizes RecommendationItemRenderer::sizesFor(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::LOW)
        return { 26, 20, 10, 15, 52 };
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return { 30, 24, 25, 25, 64 };
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return { 36, 28, 30, 25, 0 };
    return { 28, 22, 15, 20, 64 };
}

QSizeF RecommendationItemRenderer::thumbnailSize(
    double width, double height, const QString &deviceRes)
{
    // Each step tests what the previous one left, and both sides shrink together, so the
    // proportions hold. 400 x 300 skips the first step, becomes 200 x 150, then 160 x 120. The
    // steps do not impose a fixed limit: 2000 x 1000 ends at 200 x 100.
    if (width > 450 || height > 450) {
        width /= 4;
        height /= 4;
    }
    if (width > 230 || height > 230) {
        width /= 2;
        height /= 2;
    }
    if (width > 150 || height > 150) {
        width *= 0.8;
        height *= 0.8;
    }
    // Each side is replaced on its own, so 0 x 120 becomes 140 x 120. This comes before the
    // density scale, which therefore applies to the defaults too: at a scale of 1.5, 140 x 100
    // becomes 210 x 150.
    if (width == 0)
        width = 140;
    if (height == 0)
        height = 100;
    double scale = 1;
    if (deviceRes == ResolutionManager::LOW)
        scale = 0.8;
    else if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        scale = 1.5;
    return { width * scale, height * scale };
}

QString RecommendationItemRenderer::secondText(const QVariantMap &record)
{
    const QString kind = kindOf(record);
    if (kind == QLatin1String("Web"))
        return field(record, "Description").trimmed();
    if (kind == QLatin1String("News")) {
        QString posted = field(record, "PostedOnDate");
        // Makes a timestamp readable without parsing it: the part "T10:20:00Z" becomes "
        // 10:20:00". A text lacking either letter passes through that step unchanged.
        if (const qsizetype t = posted.indexOf(QLatin1Char('T')); t >= 0)
            posted[t] = QLatin1Char(' ');
        if (const qsizetype z = posted.indexOf(QLatin1Char('Z')); z >= 0)
            posted.remove(z, 1);
        // The separators are added even when the fields are empty, so a News row's second text is
        // not empty and its label stays visible.
        return field(record, "Source") + QLatin1Char(' ') + posted + QLatin1Char('\n')
            + field(record, "Description");
    }
    return {};
}

QUrl RecommendationItemRenderer::tapAddress(const QVariantMap &record)
{
    const QString kind = kindOf(record);
    QString address;
    if (kind == QLatin1String("Videos") || kind == QLatin1String("Images")) {
        address = field(record, "MediaUrl");
        // Images fall back to the page they came from; a video without a media address has no
        // fallback.
        if (address.isEmpty() && kind == QLatin1String("Images"))
            address = field(record, "SourceUrl");
    } else if (kind == QLatin1String("RelatedSearch")) {
        address = field(record, "BingUrl");
        if (address.isEmpty())
            address = field(record, "SourceUrl");
    } else if (kind == QLatin1String("Web") || kind == QLatin1String("News")) {
        address = field(record, "Url");
    }
    return WebAddress::browserUrl(address);
}

// Static, so a row's height can be worked out from a record without a widget. Title, gap and
// second text are added up as layoutParts stacks them, and the tallest of picture, box and texts
// sets the height inside the padding.
int RecommendationItemRenderer::rowHeight(const QVariantMap &record, int width)
{
    const Sizes s = sizesFor(AppModel::getInstance().deviceRes);
    const int inner = textWidth(record, width, s);
    const QString title = field(record, "Title").trimmed();
    const QString second = secondText(record);
    int texts = textHeight(title, s.titleFont, inner) + textHeight(second, s.textFont, inner);
    if (!second.isEmpty())
        texts += s.gap;
    const int picture = int(std::ceil(pictureSizeFor(record).height()));
    return qMax(qMax(picture, boxSide(s)), texts) + 2 * s.padding;
}

RecommendationItemRenderer::RecommendationItemRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_title(new QLabel(this))
    , m_text(new QLabel(this))
    , m_box(new QCheckBox(this))
{
    setObjectName(QStringLiteral("RecommendationItemRenderer"));
    const Sizes s = sizesFor(AppModel::getInstance().deviceRes);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_text->setObjectName(QStringLiteral("lblText"));
    m_box->setObjectName(QStringLiteral("chkSelect"));
    m_box->setFocusPolicy(Qt::NoFocus);
    if (s.checkBox > 0)
        m_box->setStyleSheet(
            QStringLiteral("QCheckBox::indicator { width: %1px; height: %1px; }").arg(s.checkBox));
    else
        m_box->setProperty("styleName", QStringLiteral("tileOption_BIG"));
    m_title->setFont(fontOf(s.titleFont));
    m_text->setFont(fontOf(s.textFont));
    for (QLabel *label : { m_title, m_text }) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Presses on the texts fall through to the row, so tapping them opens the result just like
        // tapping the background.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, kTitleColor);
        label->setPalette(p);
    }
    // The box's own click flips the tick; it never reaches the row.
    connect(m_box, &QCheckBox::clicked, this, [this] { toggleSelected(); });
    resize(kFirstWidth, height());
}

RecommendationItemRenderer::~RecommendationItemRenderer() = default;

void RecommendationItemRenderer::setData(const QVariant &data)
{
    // Deleting the running fetch first keeps a late thumbnail of the previous record from landing
    // in a row that now shows another one.
    delete m_fetch;
    m_picture = QImage();
    m_record = data.toMap();
    // An empty record has no kind, so painting draws the background alone, and toggleSelected and
    // open return early.
    if (m_record.isEmpty()) {
        m_title->clear();
        m_text->clear();
        m_box->setChecked(false);
        update();
        return;
    }
    // Every row shows the kind of the current look-up.
    m_record.insert(
        QStringLiteral("RecommendationType"), AppModel::getInstance().strRecommendationType);
    m_title->setText(titleText());
    m_text->setText(secondLine());
    m_text->setVisible(!m_text->text().isEmpty());
    m_box->setChecked(m_record.value(QStringLiteral("Selected")).toBool());
    // Needed before layoutParts, which places the texts to the right of this width. The size stays
    // as it is when the thumbnail arrives, so setPicture needs a repaint but no new layout.
    m_pictureSize = pictureSizeFor(m_record);
    const QString kind = kindOf(m_record);
    if (isMediaKind(kind)) {
        m_fetch = new ThumbnailFetch(field(m_record, "ThumbMediaUrl"), QString(), this);
        connect(
            m_fetch, &ThumbnailFetch::imageReady, this, &RecommendationItemRenderer::setPicture);
    } else {
        m_picture = iconFor(kind);
    }
    layoutParts();
    update();
}

QString RecommendationItemRenderer::titleText() const
{
    return field(m_record, "Title").trimmed();
}

QString RecommendationItemRenderer::secondLine() const
{
    return secondText(m_record);
}

void RecommendationItemRenderer::setPicture(const QImage &image)
{
    m_picture = image;
    update();
}

// Finds the list and button by object name, in the top pop-up while bListenInOn is set and
// otherwise in the active screen's ClueComponent. If either is missing, or the list holds another
// type, it fills error, which must not be null, and changes nothing.
bool RecommendationItemRenderer::writeToHost(QString *error)
{
    const Stage *stage = Stage::current();
    QWidget *host = nullptr;
    if (AppModel::getInstance().bListenInOn) {
        host = stage && stage->popups() ? stage->popups()->topPopup() : nullptr;
    } else if (stage && stage->screens()) {
        if (QWidget *screen = stage->screens()->activeScreen())
            host = screen->findChild<QWidget *>(QStringLiteral("ClueComponent"));
    }
    auto *list = host ? host->findChild<ListRenderer *>(QStringLiteral("rList")) : nullptr;
    auto *rows = list ? dynamic_cast<ObservableList<QVariant> *>(list->list()) : nullptr;
    auto *button
        = host ? host->findChild<QWidget *>(QStringLiteral("btnRecommendationAction")) : nullptr;
    if (!rows || !button) {
        *error = QStringLiteral("no clue list to tick the result in");
        return false;
    }
    bool anySelected = false;
    for (qsizetype i = 0; i < rows->size(); ++i) {
        // The row is matched by widget, not by comparing records, so two equal results are ticked
        // separately. Only Selected is changed in the stored copy; the kind added by setData stays
        // out of the list.
        if (list->rendererAt(i) == this) {
            QVariantMap stored = rows->at(i).toMap();
            stored.insert(QStringLiteral("Selected"), m_record.value("Selected"));
            rows->replace(i, stored);
        }
        // Read again from the list after the replacement, so the new tick counts. The loop runs
        // through every row because the button stays enabled as long as one is ticked: unticking
        // one of two leaves it on, unticking the last turns it off.
        anySelected = anySelected || rows->at(i).toMap().value("Selected").toBool();
    }
    button->setEnabled(anySelected);
    return true;
}

void RecommendationItemRenderer::toggleSelected()
{
    if (m_record.isEmpty())
        return;
    // The new state comes from the record, not from the box, which has already flipped itself by
    // the time this runs. setChecked does not emit clicked, so setting the box below does not call
    // this method again.
    const bool selected = !m_record.value(QStringLiteral("Selected")).toBool();
    // Has to precede writeToHost, which copies Selected out of m_record.
    m_record.insert(QStringLiteral("Selected"), selected);
    m_box->setChecked(selected);
    QString error;
    if (!writeToHost(&error))
        ToastNotification::ShowToastMessage(QString(HOST_ERROR) + error);
}

void RecommendationItemRenderer::open()
{
    if (m_record.isEmpty())
        return;
    // The record is published before the address is checked, so it becomes the current
    // recommendation even when there is nothing to open.
    AppModel::getInstance().oRecommendationData = m_record;
    const QUrl url = tapAddress(m_record);
    if (url.isValid())
        SystemBrowser::openUrl(url);
}

// Runs after new data and on each resize. The box is centred vertically, while the texts start at
// the top padding and the second one follows the title's measured height.
void RecommendationItemRenderer::layoutParts()
{
    const Sizes s = sizesFor(AppModel::getInstance().deviceRes);
    const int side = boxSide(s);
    m_box->setGeometry(width() - kBoxRight - side, (height() - side) / 2, side, side);
    const int left = kPictureLeft + int(std::ceil(m_pictureSize.width())) + kSpacing;
    const int inner = qMax(1, textWidth(m_record, width(), s));
    const int titleHeight = textHeight(m_title->text(), s.titleFont, inner);
    m_title->setGeometry(left, s.padding, inner, titleHeight);
    m_text->setGeometry(left, s.padding + titleHeight + s.gap, inner,
        textHeight(m_text->text(), s.textFont, inner));
}

void RecommendationItemRenderer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_pressed ? kPressedColor : kRowColor);
    // The picture is stretched to the reserved size whatever its own pixels are, and centred
    // vertically: one 80 high in a row of 100 starts at 10.
    const QRectF target(kPictureLeft, (height() - m_pictureSize.height()) / 2,
        m_pictureSize.width(), m_pictureSize.height());
    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_picture);
    } else if (isMediaKind(kindOf(m_record)) && !target.isEmpty()) {
        // The thumbnail is on its way, or never coming.
        PicturePlaceholder::draw(painter, target.toRect());
    }
}

void RecommendationItemRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    layoutParts();
}

void RecommendationItemRenderer::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    update();
    event->accept();
}

void RecommendationItemRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    event->accept();
    // A tap needs both press and release inside the row. The pressed state is cleared first, so
    // the highlight goes even when the release falls outside and nothing opens.
    if (wasPressed && rect().contains(event->position().toPoint()))
        open();
}

void RecommendationItemRenderer::leaveEvent(QEvent *event)
{
    // Leaving the row drops the press, so a release that comes later does not open the result.
    m_pressed = false;
    update();
    ListItemRenderer::leaveEvent(event);
}
