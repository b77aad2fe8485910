/*
 * Turns one attachment or recommendation row into a card: a picture or icon, a thin rule, a title
 * and a second text, with a contact marker on person cards. setData stores the row and runs
 * showRow, which settles density, screen form and kind before the texts, the picture and the
 * layout that depend on them. Static functions map columns and density to texts and sizes, while
 * the members keep the unshortened texts, the source picture and the last text widths, so the card
 * can be laid out again without reading the row. A missing thumbnail file name starts a fetch
 * owned by the card, whose picture arrives later through setPicture. A tap clears the keyboard
 * focus, checks the form again and then opens a pop-up, changes screen or broadcasts a show
 * request.
 */
#include "com/components/renderers/MultimediaItemRenderer.h"

#include "bitmap/PictureFormat.h"
#include "com/components/renderers/ThumbnailCache.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/DDIconModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/utils/DateUtils.h"
#include "com/utils/MediaFolder.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace {

const QColor TitleColor(0x46, 0x46, 0x46);
const QColor SecondColor(0x89, 0x89, 0x89);
const QColor TileColor(0xE6, 0xE6, 0xE6);
const QColor RuleColor(0xC8, 0xC8, 0xC8);
const QColor BorderColor(0xAF, 0xAA, 0xAA, 128);
// Corner values here are diameters: the drawing code halves them to get the radius, so 10 draws a
// corner of radius 5.
constexpr int TileCorner = 10;
constexpr int BorderWidth = 2;
constexpr int RuleWidth = 2;

// Shared by all cards of the process; while it is empty, sampleFolder falls back to MediaFolder's
// own folder.
QString s_sampleFolder;

// An absent column reads as an empty string, so callers cannot tell it from a column that is
// present but empty.
QString text(const QVariantMap &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

QString orElse(const QString &first, const QString &second)
{
    return first.isEmpty() ? second : first;
}

// Empty when there is no stage or no screen stack yet; formFor then answers Form::Other.
QString activeScreenName()
{
    const Stage *stage = Stage::current();
    return stage && stage->screens() ? stage->screens()->activeScreenName() : QString();
}

// The screen the card is on; a card outside any screen (in a pop-up) goes by
// the active one.
QString screenNameFor(const QWidget *card)
{
    for (const QWidget *w = card; w; w = w->parentWidget())
        if (const auto *screen = qobject_cast<const Screen *>(w))
            return screen->screenName();
    return activeScreenName();
}

QString density()
{
    return AppModel::getInstance().deviceRes;
}

// A local picture, held to the same size bounds as a fetched one.
QImage readBounded(const QString &path)
{
    // A null image stands for every failure here: no path, a refused size or a failed read.
    // Callers test isNull to choose their substitute icon.
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    PictureFormat::choose(reader);
    // The reader reports the size without decoding the pixels, so an oversized picture is turned
    // away before memory is spent on it.
    if (!ThumbnailFetch::isDecodableSize(reader.size()))
        return {};
    return reader.read();
}

// Stretches the image to the given size without keeping its proportions; those must already be in
// the size, as thumbnailSize arranges. A null image gives a plain tile-coloured shape, which
// serves as the placeholder while a fetch runs, and a size that rounds to nothing gives a null
// image.
QImage rounded(const QImage &image, const QSizeF &size, int corner)
{
    const QSize pixels = size.toSize();
    if (pixels.isEmpty())
        return {};
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this the corners outside the clip would show
    // them.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), corner / 2.0, corner / 2.0);
    p.setClipPath(clip);
    if (image.isNull())
        p.fillRect(out.rect(), TileColor);
    else
        p.drawImage(QRectF(QPointF(0, 0), size), image);
    return out;
}

} // namespace

MultimediaItemRenderer::Form MultimediaItemRenderer::formFor(const QString &screenName)
{
    if (screenName == u"Homescreen")
        return Form::Home;
    if (screenName == u"CreateNoteView")
        return Form::NoteScreen;
    return Form::Other;
}

// AttachmentType decides first, and RecommendationType is read only for RECOMMENDATION rows. So
// RECOMMENDATION with News is Kind::News, RECOMMENDATION with an unlisted type is Kind::OtherClue,
// and an unlisted attachment type is Kind::Other. The comparisons are case-sensitive.
MultimediaItemRenderer::Kind MultimediaItemRenderer::kindOf(const QVariantMap &row)
{
    const QString type = text(row, "AttachmentType");
    if (type == u"VOICE")
        return Kind::Voice;
    if (type == u"FILE")
        return Kind::File;
    if (type == u"Weblink")
        return Kind::Weblink;
    if (type == u"Contacts")
        return Kind::Person;
    if (type != u"RECOMMENDATION")
        return Kind::Other;
    const QString clue = text(row, "RecommendationType");
    if (clue == u"Web")
        return Kind::Web;
    if (clue == u"RelatedSearch")
        return Kind::RelatedSearch;
    if (clue == u"News")
        return Kind::News;
    if (clue == u"Images")
        return Kind::Images;
    if (clue == u"Videos")
        return Kind::Videos;
    return Kind::OtherClue;
}

// OtherClue counts as a clue too, so a recommendation of an unlisted type still takes its title
// from the Title column and is cut on the home screen. A new recommendation kind has to be added
// here as well as in kindOf.
bool MultimediaItemRenderer::isClue(Kind kind)
{
    switch (kind) {
    case Kind::Web:
    case Kind::RelatedSearch:
    case Kind::News:
    case Kind::Images:
    case Kind::Videos:
    case Kind::OtherClue:
        return true;
    default:
        return false;
    }
}

bool MultimediaItemRenderer::isSample(const QVariantMap &row)
{
    return text(row, "UNoteID").contains(QLatin1String("Sample"));
}

QString MultimediaItemRenderer::genericTitle(const QVariantMap &row)
{
    const QString title = text(row, "AttachmentTitle");
    if (!title.isEmpty())
        return title;
    // Only OriginalFileName has its escaped blanks replaced; the FileName fallback is returned as
    // stored.
    QString original = text(row, "OriginalFileName");
    if (original.isEmpty())
        return text(row, "FileName");
    // A run of escapes collapses to one blank: "a%20%20b.pdf" becomes "a b.pdf". Being static, the
    // pattern is built once and not per card.
    static const QRegularExpression blanks(QStringLiteral("(%20)+"));
    return original.replace(blanks, QStringLiteral(" "));
}

QString MultimediaItemRenderer::genericSecondLine(const QVariantMap &row)
{
    return DateUtils::GetDateTimeDetails(row.value(QStringLiteral("CreatedDateTime")).toDateTime());
}

// Follows the same split as secondLineFor: a web link shows its FileName, or its address when that
// is empty, while a clue uses Title with no fallback.
QString MultimediaItemRenderer::titleFor(const QVariantMap &row)
{
    const Kind kind = kindOf(row);
    if (kind == Kind::Weblink)
        return orElse(text(row, "FileName"), text(row, "OriginalFileName"));
    if (kind == Kind::Person)
        return text(row, "Name");
    if (isClue(kind))
        return text(row, "Title");
    return genericTitle(row);
}

QString MultimediaItemRenderer::secondLineFor(const QVariantMap &row)
{
    switch (kindOf(row)) {
    case Kind::Weblink:
        return text(row, "OriginalFileName");
    case Kind::Web:
        // The line break is there even when one side is empty; fitTexts drops a blank last line
        // when it has to shorten the text.
        return text(row, "Url") + QLatin1Char('\n') + text(row, "Description");
    case Kind::RelatedSearch:
        return orElse(text(row, "BingUrl"), text(row, "SourceUrl"));
    case Kind::News: {
        QString posted = text(row, "PostedOnDate");
        // Makes the stamp readable by changing the first T to a blank and removing the first Z:
        // "D1T09:30Z" reads "D1 09:30". A text with neither letter passes unchanged.
        if (const qsizetype t = posted.indexOf(QLatin1Char('T')); t >= 0)
            posted[t] = QLatin1Char(' ');
        if (const qsizetype z = posted.indexOf(QLatin1Char('Z')); z >= 0)
            posted.remove(z, 1);
        return text(row, "Source") + QLatin1Char(' ') + posted + QLatin1Char('\n')
            + text(row, "Description");
    }
    case Kind::Images:
        return orElse(text(row, "DisplayUrl"), text(row, "SourceUrl"));
    case Kind::Videos:
        return text(row, "MediaUrl");
    case Kind::Person:
        return text(row, "Email");
    default:
        return genericSecondLine(row);
    }
}

// Limits in characters, title first and second text after it. showTexts applies them only to clues
// on the home screen.
MultimediaItemRenderer::Cuts MultimediaItemRenderer::homeCuts(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 150, 350 };
    if (density == ResolutionManager::LOW)
        return { 70, 70 };
    return { 80, 120 };
}

// The ellipsis comes on top of the limit: with a limit of 120, a text of 121 characters becomes
// its first 120 plus ELLIPSIS, while one of exactly 120 stays whole.
QString MultimediaItemRenderer::cut(const QString &text, int limit)
{
    return text.size() > limit ? text.left(limit) + ELLIPSIS : text;
}

// The reductions run in sequence, each testing what the one before left, and both sides get the
// same factor so the proportions hold. 1000 x 600 is quartered to 250 x 150, then halved to 125 x
// 75, and the third test no longer applies; the highest density makes that 187.5 x 112.5 and the
// low one 100 x 60.
QSizeF MultimediaItemRenderer::thumbnailSize(
    double width, double height, const QString &density, bool home)
{
    const bool low = density == ResolutionManager::LOW;
    // The home screen at low density uses one fixed size, whatever the picture measures.
    if (home && low)
        return { 120, 90 };
    double w = width;
    double h = height;
    if (w > 450 || h > 450) {
        w /= 4;
        h /= 4;
    }
    if (w > 230 || h > 230) {
        w /= 2;
        h /= 2;
    }
    if (w > 150 || h > 150) {
        w *= 0.8;
        h *= 0.8;
    }
    // A row without stored dimensions reads as 0 and gets 140 x 100 here. This comes after the
    // reductions but before the density factor, so the defaults are scaled by density like real
    // sizes.
    if (w == 0)
        w = 140;
    if (h == 0)
        h = 100;
    if (density == ResolutionManager::VERY_VERY_HIGH) {
        w *= 1.5;
        h *= 1.5;
    } else if (low) {
        w *= 0.8;
        h *= 0.8;
    }
    return { w, h };
}

// Passed to rounded, which halves it: 20 gives a radius of 10.
int MultimediaItemRenderer::clipCorner(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return 20;
    if (density == ResolutionManager::VERY_HIGH)
        return 15;
    return 10;
}

int MultimediaItemRenderer::personPictureSide(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return 96;
    if (density == ResolutionManager::MEDIUM || density == ResolutionManager::LOW)
        return 64;
    return 80;
}

// The values are positional, so they must keep the order in which Metrics takes them. The last set
// serves a density that none of the tests names.
MultimediaItemRenderer::Metrics MultimediaItemRenderer::metricsFor(const QString &density)
{
    if (density == ResolutionManager::LOW)
        return { 10, 15, 60, 23, 26, 20, 50, 30 };
    if (density == ResolutionManager::MEDIUM)
        return { 10, 15, 75, 25, 28, 20, 50, 30 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 15, 20, 100, 27, 30, 22, 70, 30 };
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 20, 25, 140, 36, 38, 30, 90, 50 };
    return { 13, 18, 85, 25, 28, 20, 62, 30 };
}

QString MultimediaItemRenderer::mediaNameOf(const QString &fileName)
{
    return MediaFolder::mediaNameOf(fileName);
}

void MultimediaItemRenderer::setSampleFolder(const QString &folder)
{
    s_sampleFolder = folder;
}

// Setting an empty folder through setSampleFolder brings the default back.
QString MultimediaItemRenderer::sampleFolder()
{
    if (!s_sampleFolder.isEmpty())
        return s_sampleFolder;
    return MediaFolder::SAMPLE_FOLDER;
}

QString MultimediaItemRenderer::localThumbnailPath(const QVariantMap &row)
{
    const QString folder = isSample(row) ? sampleFolder() : MediaFolder::thumbnailFolder();
    return MediaFolder::existingFileIn(folder, text(row, "LocalThumbnail"));
}

QString MultimediaItemRenderer::personPicturePath(const QVariantMap &row)
{
    // Only an explicit NO skips the lookup; a row with no isFriend column still has its picture
    // looked for.
    if (text(row, "isFriend") == u"NO")
        return {};
    const QString email = text(row, "Email");
    // With no @ in the text indexOf gives -1, and left(-1) returns the whole string, so a bare
    // name is used as it is. A text that starts with @ leaves nothing, and no file is looked for.
    const QString local = email.left(email.indexOf(QLatin1Char('@')));
    if (local.isEmpty())
        return {};
    return MediaFolder::existingFileIn(
        MediaFolder::thumbnailFolder(), local + QStringLiteral(".jpg"));
}

MultimediaItemRenderer::MultimediaItemRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_tile(new QLabel(this))
    , m_pictureLabel(new QLabel(this))
    , m_rule(new QLabel(this))
    , m_title(new QLabel(this))
    , m_second(new QLabel(this))
    , m_markerLabel(new QLabel(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_markerLabel->setObjectName(QStringLiteral("buddyMarker"));
    m_tile->setAlignment(Qt::AlignCenter);
    // A label does not fill its background by default; without this the Window colour set below
    // would not show and the rule would be invisible.
    m_rule->setAutoFillBackground(true);
    QPalette rule = m_rule->palette();
    rule.setColor(QPalette::Window, RuleColor);
    m_rule->setPalette(rule);
    for (QLabel *label : { m_title, m_second }) {
        label->setWordWrap(true);
        // The texts come from row data. Under the default automatic format, a title that looks
        // like markup would be rendered as rich text instead of being shown as written.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    QPalette title = m_title->palette();
    title.setColor(QPalette::WindowText, TitleColor);
    m_title->setPalette(title);
    QPalette second = m_second->palette();
    second.setColor(QPalette::WindowText, SecondColor);
    m_second->setPalette(second);
    m_density = density();
    // A card made without a parent finds no screen above it and goes by the active one; showEvent
    // corrects the form once the card has its place.
    m_form = formFor(screenNameFor(this));
}

MultimediaItemRenderer::~MultimediaItemRenderer()
{
    dropFetch();
}

void MultimediaItemRenderer::registerWithUi()
{
    // The card gets its data before it has a parent, so its first layout may use another screen's
    // form and a provisional width. refreshForm and resizeEvent put that right later.
    UiRegistry::registerWidget(QString(NAME), [](const QVariant &data) -> QWidget * {
        auto *card = new MultimediaItemRenderer(nullptr);
        card->setData(data);
        return card;
    });
}

void MultimediaItemRenderer::setData(const QVariant &data)
{
    // Clearing comes first, so data that is then refused leaves an empty card and not the previous
    // row.
    clear();
    if (!data.isValid() || !(ItemRow::holdsRow(data) || data.canConvert<QVariantMap>()))
        return;
    m_row = ItemRow::of(data);
    // A row without columns is treated as no row. Resetting the handle lets the other methods rely
    // on m_row.isNull() alone.
    if (m_row.isNull() || m_row.columns().isEmpty()) {
        m_row = ItemRow();
        return;
    }
    showRow();
}

// Density, form and text widths are left alone: showRow reads the first two again, and
// textWidthsFor falls back on the old widths while the card has no usable one.
void MultimediaItemRenderer::clear()
{
    dropFetch();
    m_row = ItemRow();
    m_kind = Kind::Other;
    m_picture = QImage();
    m_marker = QImage();
    m_pictureSize = QSizeF();
    m_titleText.clear();
    m_secondText.clear();
    m_title->clear();
    m_second->clear();
    m_tile->clear();
    m_pictureLabel->clear();
    m_markerLabel->clear();
}

// Keeps a fetch begun for an earlier row from putting its picture on the next one. The fetch is
// deleted at once, so this must not be reached from its own imageReady signal; setPicture, the
// slot, does not call it.
void MultimediaItemRenderer::dropFetch()
{
    if (m_fetch) {
        m_fetch->disconnect(this);
        delete m_fetch;
    }
    m_fetch = nullptr;
}

// The order matters: texts and picture depend on density, form and kind, and relayout needs the
// picture size that loadPicture sets. updateGeometry then tells the hosting layout that the wanted
// height may have changed.
void MultimediaItemRenderer::showRow()
{
    m_density = density();
    m_form = formFor(screenNameFor(this));
    m_kind = kindOf(m_row.columns());
    showTexts();
    dropFetch();
    loadPicture();
    relayout();
    updateGeometry();
    update();
}

void MultimediaItemRenderer::showTexts()
{
    const QVariantMap &row = m_row.columns();
    const Metrics metrics = metricsFor(m_density);
    QString title = titleFor(row);
    QString second = secondLineFor(row);
    if (m_form == Form::Home && isClue(m_kind)) {
        const Cuts cuts = homeCuts(m_density);
        title = cut(title, cuts.title);
        second = cut(second, cuts.secondLine);
    }
    // Kept beside the labels because fitTexts may put shortened texts in them; these are what it
    // restores and what textHeight measures.
    m_titleText = title;
    m_secondText = second;
    m_title->setText(title);
    m_second->setText(second);
    QFont titleFont(QStringLiteral("calibri"));
    titleFont.setPixelSize(m_form == Form::Home ? metrics.titleFontHome : metrics.titleFont);
    m_title->setFont(titleFont);
    QFont secondFont(QStringLiteral("calibri"));
    secondFont.setPixelSize(metrics.secondFont);
    m_second->setFont(secondFont);
}

void MultimediaItemRenderer::refreshForm()
{
    const Form form = formFor(screenNameFor(this));
    // Returns early when the form is unchanged, so calling this on each show and each tap costs
    // little.
    if (m_row.isNull() || form == m_form)
        return;
    // Made before its screen was active: the looks follow the screen it is on
    // now, while the picture (and any fetch) stays.
    m_form = form;
    showTexts();
    if (isPictureKind(m_kind)) {
        const QVariantMap &row = m_row.columns();
        m_pictureSize = thumbnailSize(row.value(QStringLiteral("ThumbWidth")).toDouble(),
            row.value(QStringLiteral("ThumbHeight")).toDouble(), m_density, m_form == Form::Home);
        // Draws the held source picture again at the new size. While a fetch is still running that
        // picture is null, and the placeholder is redrawn instead.
        setPicture(m_picture);
    }
    relayout();
    updateGeometry();
    update();
}

void MultimediaItemRenderer::showEvent(QShowEvent *event)
{
    ListItemRenderer::showEvent(event);
    refreshForm();
}

// Works in two ways. Tiled kinds only choose an icon and leave the switch for the shared drawing
// at the end; picture and person cards set m_pictureSize, call setPicture and return. The size
// must be set before setPicture, which scales to it.
void MultimediaItemRenderer::loadPicture()
{
    const QVariantMap &row = m_row.columns();
    const int tileSide = metricsFor(m_density).tile;
    m_pictureSize = QSizeF(tileSide, tileSide);
    switch (m_kind) {
    case Kind::Voice:
        m_picture = CardIconModel::getInstance().getIcon("Card_Audio");
        break;
    case Kind::File:
        m_picture = CardIconModel::getInstance().getIcon("Card_Attach");
        break;
    case Kind::Weblink:
        m_picture = CardIconModel::getInstance().getIcon("Weblink");
        break;
    case Kind::Web:
    case Kind::RelatedSearch:
        m_picture = HeaderIconModel::getInstance().rltdSearch();
        break;
    case Kind::News:
        m_picture = HeaderIconModel::getInstance().news();
        break;
    case Kind::Images:
    case Kind::Videos: {
        m_pictureSize = thumbnailSize(row.value(QStringLiteral("ThumbWidth")).toDouble(),
            row.value(QStringLiteral("ThumbHeight")).toDouble(), m_density, m_form == Form::Home);
        // A row that names a local thumbnail is not fetched: if the file is missing or unreadable,
        // the general icon stands in.
        if (!text(row, "LocalThumbnail").isEmpty()) {
            const QImage local = readBounded(localThumbnailPath(row));
            setPicture(local.isNull() ? AppModel::getInstance().otherIcon() : local);
            return;
        }
        // The placeholder already has the final size, so the card keeps its height when the
        // fetched picture arrives.
        setPicture(QImage());
        // Held in m_fetch so that the next row, or the end of the card, can drop it before it
        // answers.
        m_fetch
            = new ThumbnailFetch(text(row, "ThumbMediaUrl"), text(row, "URecommendationID"), this);
        connect(m_fetch, &ThumbnailFetch::imageReady, this, &MultimediaItemRenderer::setPicture);
        return;
    }
    case Kind::Person: {
        const int side = personPictureSide(m_density);
        m_pictureSize = QSizeF(side, side);
        QImage stored = readBounded(personPicturePath(row));
        setPicture(stored.isNull() ? CardIconModel::getInstance().getIcon("User_Pic") : stored);
        // Anything but YES, a missing column included, gets the add marker; tap makes the same
        // split.
        m_marker = DDIconModel::getInstance().getIcon(
            text(row, "isFriend") == u"YES" ? "My_Contacts" : "Add_Contacts");
        m_markerLabel->setPixmap(QPixmap::fromImage(m_marker));
        m_markerLabel->adjustSize();
        return;
    }
    default:
        // Kinds without an icon of their own show an empty tile.
        m_picture = QImage();
        break;
    }
    // A tiled kind: the picture centred in the rounded tile.
    QImage tile(QSize(tileSide, tileSide), QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(TileColor);
    p.drawRoundedRect(QRectF(0, 0, tileSide, tileSide), TileCorner / 2.0, TileCorner / 2.0);
    if (!m_picture.isNull()) {
        // Icons are shrunk to 80 percent of the tile but not enlarged. In a tile of 100, an icon
        // of 160 x 80 is drawn 80 x 40 at (10, 30), and one of 40 x 40 keeps its size.
        QSizeF shown = m_picture.size();
        if (shown.width() > tileSide * 0.8 || shown.height() > tileSide * 0.8)
            shown.scale(tileSide * 0.8, tileSide * 0.8, Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(
            QRectF(QPointF((tileSide - shown.width()) / 2, (tileSide - shown.height()) / 2), shown),
            m_picture);
    }
    // Painting has to be finished before the image is converted to a pixmap.
    p.end();
    m_tile->setPixmap(QPixmap::fromImage(tile));
}

void MultimediaItemRenderer::setPicture(const QImage &image)
{
    // The unscaled source is kept so refreshForm can render it again at another size. No
    // updateGeometry is needed: the card's height depends on m_pictureSize, which this leaves
    // unchanged.
    m_picture = image;
    m_pictureLabel->setPixmap(
        QPixmap::fromImage(rounded(image, m_pictureSize, clipCorner(m_density))));
    relayout();
    update();
}

// Decides which of the two picture labels shows and whose size the layout counts with. It is false
// for an empty card as well.
bool MultimediaItemRenderer::showsTile() const
{
    return !m_row.isNull() && !isPictureKind(m_kind) && m_kind != Kind::Person;
}

QString MultimediaItemRenderer::titleText() const
{
    return m_titleText;
}

QString MultimediaItemRenderer::secondLineText() const
{
    return m_secondText;
}

int MultimediaItemRenderer::stageWidth() const
{
    if (const Stage *s = Stage::current(); s && s->width() > 0)
        return s->width();
    return AppModel::getInstance().stageWidth;
}

// The QSize is used as a pair: its width is the title's width and its height is the second text's
// width. With a stage of 1000, a card of 700, k plus p at 150 and homeExtra at 30, the home title
// gets min(740, 550) = 550.
QSize MultimediaItemRenderer::textWidthsFor(int width) const
{
    const Metrics metrics = metricsFor(m_density);
    const int p = showsTile() ? metrics.tile : qCeil(m_pictureSize.width());
    const int own = width - metrics.k - p;
    // On the home screen the text follows the stage, yet never runs past a
    // card narrower than that (the voice search pop-up's column).
    const int title = m_form == Form::Home
        ? qMin(int(0.92 * stageWidth()) - metrics.k - p - metrics.homeExtra, own)
        : own;
    // Before the card has a width (or a stage) the widths stay as they were.
    if (title <= 0)
        return { m_titleWidth, m_secondWidth };
    // At low density, clues and web links give up 20 pixels of the second text's width instead of
    // 10.
    const bool narrow
        = m_density == ResolutionManager::LOW && (isClue(m_kind) || m_kind == Kind::Weblink);
    return { title, qMax(1, title - (narrow ? 20 : 10)) };
}

// Places the parts from left to right: picture, rule, then the texts one above the other. It runs
// after a change of row, picture, form or size, and reads the current width() and height(), so it
// can be repeated freely.
void MultimediaItemRenderer::relayout()
{
    if (m_row.isNull())
        return;
    const Metrics metrics = metricsFor(m_density);
    const bool tiled = showsTile();
    const int p = tiled ? metrics.tile : qCeil(m_pictureSize.width());
    const QSize widths = textWidthsFor(width());
    m_titleWidth = widths.width();
    m_secondWidth = widths.height();

    m_tile->setVisible(tiled);
    m_pictureLabel->setVisible(!tiled);
    m_markerLabel->setVisible(m_kind == Kind::Person);
    int x = metrics.inset;
    const int top = metrics.inset;
    const int pictureHeight = tiled ? metrics.tile : qCeil(m_pictureSize.height());
    if (tiled) {
        m_tile->setGeometry(x, top, metrics.tile, metrics.tile);
        x += metrics.tile + metrics.gap;
    } else {
        m_pictureLabel->setGeometry(x, top, p, pictureHeight);
        x += p + metrics.gap;
    }
    // The rule is half as high as the picture and centred on it: for a height of 100 it is 50 long
    // and starts 25 below the top.
    const int ruleHeight = qMax(1, pictureHeight / 2);
    m_rule->setGeometry(x, top + (pictureHeight - ruleHeight) / 2, RuleWidth, ruleHeight);
    x += RuleWidth + metrics.gap;
    const int markerInset = m_density == ResolutionManager::VERY_VERY_HIGH ? 10 : 5;
    if (m_kind == Kind::Person) {
        // A long name ends before the buddy marker instead of running under it.
        const int room = width() - markerInset - m_markerLabel->sizeHint().width() - metrics.gap - x;
        // On a card too narrow to leave room beside the marker, the widths stay as computed
        // instead of turning negative.
        if (room > 0) {
            m_titleWidth = qMin(m_titleWidth, room);
            m_secondWidth = qMin(m_secondWidth, room);
        }
    }
    const int titleWidth = qMax(1, m_titleWidth);
    // Must come after the final widths are stored, since it reads them from the members, and
    // before the heights are asked for, since it changes the labels' text and wrapping.
    fitTexts(height() - 2 * top);
    const int titleHeight = m_title->heightForWidth(titleWidth);
    m_title->setGeometry(x, top, titleWidth, titleHeight);
    m_second->setGeometry(x, top + titleHeight, qMax(1, m_secondWidth),
        m_second->heightForWidth(qMax(1, m_secondWidth)));
    if (m_kind == Kind::Person) {
        const QSize marker = m_markerLabel->sizeHint();
        m_markerLabel->setGeometry(width() - markerInset - marker.width(),
            (height() - marker.height()) / 2, marker.width(), marker.height());
    }
}

void MultimediaItemRenderer::fitTexts(int room)
{
    const int titleWidth = qMax(1, m_titleWidth);
    const int secondWidth = qMax(1, m_secondWidth);
    // An earlier call may have left shortened, unwrapped texts. Restoring them first lets a card
    // that has grown show its whole text again.
    m_title->setWordWrap(true);
    m_second->setWordWrap(true);
    m_title->setText(m_titleText);
    m_second->setText(m_secondText);
    // A card that has no height yet has no positive room and keeps the whole texts.
    if (room <= 0
        || m_title->heightForWidth(titleWidth) + m_second->heightForWidth(secondWidth) <= room)
        return;
    // Too low for the wrapped texts: the title on one line, then as many of
    // the second text's lines as fit, each cut with an ellipsis where it
    // does not fit its width.
    const QFontMetrics titleMetrics(m_title->font());
    const QFontMetrics secondMetrics(m_second->font());
    m_title->setWordWrap(false);
    m_second->setWordWrap(false);
    m_title->setText(titleMetrics.elidedText(m_titleText, Qt::ElideRight, titleWidth));
    const int lineRoom = room - titleMetrics.height();
    // With 70 pixels of room, a title line of 30 and a line spacing of 18, the remaining 40 hold 2
    // lines. At least one line is kept, even when the title has used up the room.
    const int fitting = qMax(1, lineRoom / qMax(1, secondMetrics.lineSpacing()));
    QStringList lines = m_secondText.split(QLatin1Char('\n'));
    // Blank lines at the end are removed before counting; otherwise an empty description would
    // count as a dropped line and add an ellipsis with nothing behind it.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    const bool dropped = lines.size() > fitting;
    lines = lines.mid(0, fitting);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // A line that stands for the dropped ones shows that more follows.
        if (dropped && i == lines.size() - 1)
            line += QChar(0x2026);
        lines[i] = secondMetrics.elidedText(line, Qt::ElideRight, secondWidth);
    }
    m_second->setText(lines.join(QLatin1Char('\n')));
}

int MultimediaItemRenderer::textHeight(int width) const
{
    // Measured at the width asked about: a list measures a card before it
    // gives it that width.
    const QSize widths = textWidthsFor(width);
    // Labels showing elided texts do not tell the height of the whole texts.
    const auto wrapped = [](const QLabel *label, const QString &text, int w) {
        // Word wrap doubles as the sign that fitTexts left the whole text in the label. When it is
        // off, a temporary label with the same font measures the full text, so a card once
        // squeezed still asks for its full height.
        if (label->wordWrap())
            return label->heightForWidth(w);
        QLabel whole;
        whole.setFont(label->font());
        whole.setWordWrap(true);
        whole.setText(text);
        return whole.heightForWidth(w);
    };
    return wrapped(m_title, m_titleText, qMax(1, widths.width()))
        + wrapped(m_second, m_secondText, qMax(1, widths.height()));
}

// The taller of picture and texts, plus the inset above and below. An empty card asks for no
// height.
int MultimediaItemRenderer::heightForWidth(int width) const
{
    if (m_row.isNull())
        return 0;
    const Metrics metrics = metricsFor(m_density);
    const int picture = showsTile() ? metrics.tile : qCeil(m_pictureSize.height());
    return qMax(picture, textHeight(width)) + 2 * metrics.inset;
}

int MultimediaItemRenderer::minimumWidthFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return 560;
    if (density == ResolutionManager::VERY_HIGH)
        return 420;
    return 320;
}

QSize MultimediaItemRenderer::sizeHint() const
{
    // The hint does not go below the density's minimum: at medium density a card 200 wide still
    // hints 320, with the height measured for 320.
    const int w = qMax(minimumWidthFor(m_density), width());
    return { w, heightForWidth(w) };
}

void MultimediaItemRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    const int before = m_titleWidth;
    relayout();
    // The parent layout is asked again only when the title width changed, as that can alter the
    // wrapped height. A change of height alone just rearranges the card.
    if (m_titleWidth != before)
        updateGeometry();
}

void MultimediaItemRenderer::paintEvent(QPaintEvent *)
{
    if (m_row.isNull() || !drawsBorder())
        return;
    QPainter p(this);
    QPen pen(BorderColor);
    pen.setWidth(BorderWidth);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen 2 wide is centred on the outline, so moving the rectangle in by 1 keeps the border
    // inside the card.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void MultimediaItemRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the card, or of another button, is no tap and goes to the base class.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        ListItemRenderer::mouseReleaseEvent(event);
        return;
    }
    // The card takes the tap: the hosting list does not handle it as well.
    event->accept();
    tap();
}

void MultimediaItemRenderer::tap()
{
    if (m_row.isNull())
        return;
    if (Stage *stage = Stage::current())
        stage->clearKeyboardFocus();
    // Taken by value, so the columns stay usable while pop-ups open or screens change below.
    const QVariantMap row = m_row.columns();
    // The route below depends on the form, so it is checked against the screen the card is on at
    // the moment of the tap.
    refreshForm();
    if (m_form == Form::NoteScreen) {
        tapOnNoteScreen(row);
        return;
    }
    if (m_kind == Kind::Person) {
        const QString email = text(row, "Email");
        if (text(row, "isFriend") == u"YES") {
            Stage *stage = Stage::current();
            if (!stage || !stage->screens())
                return;
            OptionDataClass chat;
            chat.Type = email.trimmed();
            chat.Action = text(row, "Name").trimmed();
            ScreenStack *screens = stage->screens();
            // The chat replaces the current screen instead of stacking on it. The pop may take
            // away the screen this card sits on, so the chat data is filled in beforehand and no
            // member of the card is touched afterwards.
            screens->popScreen();
            screens->pushScreen(
                UiRegistry::screen(QString(USER_CHAT_VIEW)), QVariant::fromValue(chat));
        } else {
            openPopup(QString(ADD_CONTACTS_POPUP), { { QStringLiteral("srchEmail"), email } });
        }
        return;
    }
    openPopup(QString(ITEM_OPTION_POPUP), { { QStringLiteral("dataObj"), m_row.toVariant() } });
}

// While the note can be edited, a tap offers the item's options. Otherwise it shows the content
// directly: clues and web links by address, other items by file name, after a download if the file
// is not found locally.
void MultimediaItemRenderer::tapOnNoteScreen(const QVariantMap &row)
{
    AppModel &model = AppModel::getInstance();
    if (model.bNoteEditable) {
        // Set before the pop-up is created, so the model already holds the tapped row when the
        // pop-up starts.
        model.oRecommendationData = row;
        openPopup(QString(ITEM_OPTION_POPUP), { { QStringLiteral("dataObj"), m_row.toVariant() } });
        return;
    }
    const QString type = text(row, "AttachmentType");
    if (isClue(m_kind)) {
        QString address;
        switch (m_kind) {
        case Kind::Videos:
            address = text(row, "MediaUrl");
            break;
        case Kind::Images:
            address = orElse(text(row, "MediaUrl"), text(row, "SourceUrl"));
            break;
        case Kind::RelatedSearch:
            address = orElse(text(row, "BingUrl"), text(row, "SourceUrl"));
            break;
        case Kind::Web:
        case Kind::News:
            address = text(row, "Url");
            break;
        // A clue of an unlisted type leaves the address empty; the request still carries its
        // RecommendationType as the option.
        default:
            break;
        }
        showItem(QStringLiteral("RECOMMENDATION"), address, text(row, "RecommendationType"));
        return;
    }
    if (m_kind == Kind::Weblink) {
        showItem(type, text(row, "OriginalFileName"));
        return;
    }
    const QString name = mediaNameOf(text(row, "FileName"));
    // A missing or non-numeric ServerFileID converts to 0, and such an item goes straight to
    // showItem at the end without a local lookup.
    if (row.value(QStringLiteral("ServerFileID")).toLongLong() > 0) {
        // A name that is no plain base name is neither looked for nor fetched.
        if (!MediaFolder::isSafeName(name))
            return;
        if (!MediaFolder::find(name).isEmpty()) {
            showItem(type, name);
            return;
        }
        // Action, Mode, FileName and Type carry the same values that showItem would put in its
        // event, so the pop-up has what it needs to show the item after the download.
        openPopup(QString(DOWNLOAD_POPUP),
            { { QStringLiteral("ServerFileID"), row.value(QStringLiteral("ServerFileID")) },
                { QStringLiteral("ServerFileSize"), row.value(QStringLiteral("ItemSize")) },
                { QStringLiteral("Action"), QString(SHOW_ATTACHMENT_ITEM) },
                { QStringLiteral("Mode"), type }, { QStringLiteral("FileName"), name },
                { QStringLiteral("Type"), isSample(row) ? QStringLiteral("Sample") : QString() } });
        return;
    }
    showItem(type, name);
}

// Opens nothing itself: the request goes out as a broadcast, and whoever listens for TOVRA_EVENT
// acts on it. The sample mark is read from m_row, so the card must still hold its row.
void MultimediaItemRenderer::showItem(
    const QString &mode, const QString &fileName, const QString &option)
{
    OptionDataClass data;
    data.Action = SHOW_ATTACHMENT_ITEM;
    data.Mode = mode;
    data.Option = option;
    data.Type = isSample(m_row.columns()) ? QStringLiteral("Sample") : QString();
    data.FileName = fileName;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

void MultimediaItemRenderer::openPopup(const QString &name, const QVariantMap &fields)
{
    // If the registry gives no pop-up for the name, the tap has no further effect.
    if (Popup *popup = UiRegistry::createPopup(name, fields))
        popup->open(this, true);
}
