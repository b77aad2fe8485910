/*
 * Builds a PDF in memory. Callers place text, rectangles, lines and pictures in page units
 * measured from the top-left corner, and each drawing call turns them into PDF operators in
 * points, measured from the bottom-left, and appends them to the current page. Fonts, graphics
 * states and images are noted by number as they are used, and the operators refer to them by names
 * built from those numbers. save() then writes those resources, the pages and the cross-reference
 * table as numbered objects and keeps the result, so drawing after it no longer changes the
 * output. The image readers pass JPEG and PNG data through still compressed, while TIFF samples
 * are gathered and deflated.
 */
#include "pdf/PdfDocument.h"

#include "pdf/CoreFontMetrics.h"

#include <QMap>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>
#include <vector>
#include <zlib.h>

namespace {

// An inch is 72 points or 25.4 mm, so the 210 mm width of an A4 page becomes 595.28 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
// Defaults of a fresh document, in millimetres: 1 cm side and top margins,
// 2 cm above the bottom for the automatic break.
constexpr double kMarginMm = 10.0;
constexpr double kBottomMarginMm = 20.0;

// Unicode of WinAnsiEncoding codes 128–159 (0: unused code).
constexpr char16_t kWinAnsiHigh[32] = {
    0x20AC,
    0,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0,
    0x017D,
    0,
    0,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0,
    0x017E,
    0x0178,
};

// Formats with 'f' because PDF numbers have no exponent form, then strips trailing zeros to keep
// the content short: 12.50 becomes "12.5" and 3.00 becomes "3".
QByteArray num(double v, int decimals = 2)
{
    // Values that would round to zero are set to zero first, otherwise -0.004 would come out as
    // "-0".
    if (std::abs(v) < 0.5 * std::pow(10.0, -decimals))
        v = 0;
    QByteArray text = QByteArray::number(v, 'f', decimals);
    // Only text with a decimal point is stripped; without this test a call with 0 decimals would
    // turn "100" into "1".
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    return text;
}

// PDF takes RGB components from 0 to 1, so 128 becomes 0.502. The caller adds the operator: "rg"
// for fills and text, "RG" for strokes.
QByteArray colorOperands(QRgb color)
{
    return num(qRed(color) / 255.0, 3) + ' ' + num(qGreen(color) / 255.0, 3) + ' '
        + num(qBlue(color) / 255.0, 3);
}

// Produces a zlib stream, the format FlateDecode expects. Even empty input gives a few bytes, so
// an empty result means that compression failed.
QByteArray deflate(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
            reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()),
            Z_BEST_COMPRESSION)
        != Z_OK)
        return {};
    // compressBound() gave the worst case; compress2() has since stored the real length in size.
    out.resize(qsizetype(size));
    return out;
}

// Reads past the end give 0 instead of failing, so callers must treat 0 as a possible sign of
// truncated data.
quint32 bigEndian32(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

quint16 bigEndian16(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint16((p[0] << 8) | p[1]);
}

// Starts at the last byte, which is the most significant one: the bytes 01 02 read as 0x0201, or
// 513. As in the big-endian readers, a range outside the data gives 0.
quint32 littleEndian(const QByteArray &data, qsizetype at, int bytes)
{
    if (at < 0 || at + bytes > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

struct Annotation
{
    // x and y are the lower-left corner; save() adds the width and height to get the opposite
    // corner that /Rect needs.
    double x, y, width, height; // points, PDF space
    QByteArray uri;
};

struct Page
{
    // Plain operators, one append per line; they are compressed only in save(), so any page can
    // still be extended until then.
    QByteArray content;
    std::vector<Annotation> annotations;
};

struct GraphicsState
{
    double opacity;
    QString blend;
    // Strict ordering for use as a map key. Comparing doubles works here because stateFor() rounds
    // the opacity before it builds a key.
    bool operator<(const GraphicsState &o) const
    {
        return std::tie(opacity, blend) < std::tie(o.opacity, o.blend);
    }
};

} // namespace

struct PdfDocument::Private
{
    // Multiply by k to go from page units to points and divide to go back. It is 1 when the unit
    // is the point.
    double k = kPointsPerMm; // points per unit
    double widthPt = 0;
    double heightPt = 0;
    int rotation = 0;

    std::vector<Page> pages;
    // Zero-based, and -1 until the first addPage(); the public page numbers start at 1.
    int current = -1; // index into pages

    QString title;
    bool openAtFullWidth = false;

    double x = 0;
    double y = 0;
    double leftMargin = 0;
    double topMargin = 0;
    double rightMargin = 0;
    bool autoBreak = true;
    double bottomMargin = 0;
    std::function<void()> onPageBreak;

    CoreFont font = CoreFont::Helvetica;
    // In points whatever the page unit is, unlike lineWidth, which is in page units.
    double fontSize = 12;
    QRgb textColor = qRgb(0, 0, 0);
    double textOpacity = 1;
    QRgb fillColor = qRgb(0, 0, 0);
    double fillOpacity = 1;
    bool filling = false;
    QByteArray fillPath;
    QRgb lineColor = qRgb(0, 0, 0);
    double lineWidth = 0.2;
    double lineOpacity = 1;
    // Applies to pictures only; text, fills and lines have their own opacities. The blend mode
    // below is shared by all of them.
    double opacity = 1;
    QString blend = QStringLiteral("Normal");

    // Fonts that have drawn text. Only these get a font object in save().
    std::map<int, bool> fontsUsed; // CoreFont index
    std::map<GraphicsState, int> states;
    QHash<const void *, ImagePtr> cache;
    // An image must have a resource number of its own: a second one with the same number replaces
    // the first here, and "/I" names on earlier pages would then show the new picture.
    std::map<int, ImagePtr> placed; // by resource number

    // Output while finishing.
    QByteArray out;
    // Byte position of each object in out, with entry 0 for the free entry that heads the table. A
    // reserved number holds -1 until startObject() fills it in, which must happen before the table
    // is written.
    std::vector<qsizetype> offsets { 0 }; // by object number
    QByteArray finished;

    // Null before the first page. The pointer goes stale when addPage() grows the vector, so fetch
    // it again instead of keeping it.
    Page *page() { return current >= 0 ? &pages[std::size_t(current)] : nullptr; }

    double fontSizeUnits() const { return fontSize / k; }

    // Gives equal settings the same number, so the file holds one state object per distinct pair.
    // Opacity is clamped to 0–1 and rounded to three decimals, the precision save() writes:
    // 0.33333 and 0.333 share a state. Numbers start at 1 and never change, as page content
    // already names them.
    int stateFor(double alpha, const QString &blendMode)
    {
        const GraphicsState key { std::round(std::clamp(alpha, 0.0, 1.0) * 1000) / 1000,
            blendMode.isEmpty() ? QStringLiteral("Normal") : blendMode };
        auto it = states.find(key);
        if (it == states.end())
            it = states.emplace(key, int(states.size()) + 1).first;
        return it->second;
    }

    // Drops the operators silently when there is no page yet.
    void append(const QByteArray &ops)
    {
        if (Page *p = page())
            p->content += ops + '\n';
    }

    // Hands out a number without writing anything, so that other objects can refer to one whose
    // content is not known yet.
    int reserveObject()
    {
        offsets.push_back(-1);
        return int(offsets.size()) - 1;
    }

    // Records where the object begins, so it must be called right before its body is written, and
    // the body must end with "endobj" before the next object starts.
    void startObject(int number)
    {
        offsets[std::size_t(number)] = out.size();
        out += QByteArray::number(number) + " 0 obj\n";
    }
};

PdfDocument::PdfDocument(Orientation orientation, Unit unit, bool autoPageBreak,
    std::optional<PageSize> size, int rotation)
    : d(std::make_unique<Private>())
{
    // Page sizes come in millimetres and are stored in points; k affects only the coordinates that
    // callers pass and receive.
    d->k = unit == Unit::Mm ? kPointsPerMm : 1.0;
    const PageSize page = size.value_or(PageSize::a4());
    double w = page.widthMm * kPointsPerMm;
    double h = page.heightMm * kPointsPerMm;
    // Swaps only when the shape disagrees with the orientation. A4 in landscape arrives as 210 by
    // 297 and becomes 297 by 210, while a size that is already wide is left alone.
    if ((orientation == Orientation::Landscape) != (w > h))
        std::swap(w, h);
    d->widthPt = w;
    d->heightPt = h;
    // Written unchanged as /Rotate, for which PDF allows only multiples of 90.
    d->rotation = rotation;
    // Converted to page units like all stored margins: 10 in millimetres, 28.35 in points.
    d->leftMargin = d->topMargin = d->rightMargin = kMarginMm * kPointsPerMm / d->k;
    d->bottomMargin = kBottomMarginMm * kPointsPerMm / d->k;
    d->autoBreak = autoPageBreak;
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::setTitle(const QString &title)
{
    d->title = title;
}

void PdfDocument::setOpenAtFullWidth()
{
    d->openAtFullWidth = true;
}

// The new page goes to the end of the document even if gotoPage() had selected an earlier one, and
// the position moves to its top-left margins.
void PdfDocument::addPage()
{
    if (!d->finished.isEmpty())
        return;
    // Must run before current changes, so that the rectangles collected so far land on the page
    // they were drawn for.
    if (d->filling)
        endFill();
    d->pages.emplace_back();
    d->current = int(d->pages.size()) - 1;
    d->x = d->leftMargin;
    d->y = d->topMargin;
}

int PdfDocument::currentPage() const
{
    return d->current + 1;
}

int PdfDocument::pageCount() const
{
    return int(d->pages.size());
}

// Numbers outside 1 to pageCount() are ignored. The drawing position stays as it was, since it
// belongs to the document and not to a page.
void PdfDocument::gotoPage(int page)
{
    if (page >= 1 && page <= int(d->pages.size()))
        d->current = page - 1;
}

// Starts collecting rectangles instead of drawing them; endFill() paints them. Calling it again
// before that discards what was collected.
void PdfDocument::beginFill(QRgb color, double opacity)
{
    d->filling = true;
    d->fillColor = color;
    d->fillOpacity = opacity;
    d->fillPath.clear();
}

void PdfDocument::drawRect(double x, double y, double width, double height)
{
    // PDF's y axis points up, so the top edge is measured from the page height and the height is
    // negative to extend downwards. On a 297 mm page, y 10 and height 20 give 813.54 and -56.69.
    const QByteArray rect = num(x * d->k) + ' ' + num((pageHeight() - y) * d->k) + ' '
        + num(width * d->k) + ' ' + num(-height * d->k) + " re";
    if (d->filling) {
        d->fillPath += rect + '\n';
        return;
    }
    // Outside a fill: the outline, in the line style.
    d->append("q /GS" + QByteArray::number(d->stateFor(d->lineOpacity, d->blend)) + " gs "
        + colorOperands(d->lineColor) + " RG " + num(d->lineWidth * d->k) + " w " + rect + " S Q");
}

// Paints all collected rectangles as one path with a single "f", so overlapping ones of a
// translucent fill do not darken each other. q and Q keep the colour and state from reaching later
// operators.
void PdfDocument::endFill()
{
    if (!d->filling)
        return;
    // Cleared even when nothing was collected, so that later rectangles are outlined again.
    d->filling = false;
    if (d->fillPath.isEmpty())
        return;
    d->append("q /GS" + QByteArray::number(d->stateFor(d->fillOpacity, d->blend)) + " gs "
        + colorOperands(d->fillColor) + " rg\n" + d->fillPath + "f Q");
    d->fillPath.clear();
}

void PdfDocument::setTextColor(QRgb color, double opacity)
{
    d->textColor = color;
    d->textOpacity = opacity;
}

void PdfDocument::setFont(CoreFont font, double sizePt)
{
    d->font = font;
    d->fontSize = sizePt;
}

void PdfDocument::setFontSize(double sizePt)
{
    d->fontSize = sizePt;
}

void PdfDocument::setXY(double x, double y)
{
    d->x = x;
    d->y = y;
}

double PdfDocument::getX() const
{
    return d->x;
}

double PdfDocument::getY() const
{
    return d->y;
}

// Also moves the current position right if it would lie outside the new margin, but never back to
// the left.
void PdfDocument::setLeftMargin(double margin)
{
    d->leftMargin = margin;
    if (d->x < margin)
        d->x = margin;
}

void PdfDocument::setRightMargin(double margin)
{
    d->rightMargin = margin;
}

void PdfDocument::setTopMargin(double margin)
{
    d->topMargin = margin;
}

double PdfDocument::topMargin() const
{
    return d->topMargin;
}

double PdfDocument::leftMargin() const
{
    return d->leftMargin;
}

double PdfDocument::rightMargin() const
{
    return d->rightMargin;
}

double PdfDocument::pageWidth() const
{
    return d->widthPt / d->k;
}

double PdfDocument::pageHeight() const
{
    return d->heightPt / d->k;
}

// The margin is stored even when breaks are switched off, and it replaces the earlier one.
void PdfDocument::setAutoPageBreak(bool on, double bottomMargin)
{
    d->autoBreak = on;
    d->bottomMargin = bottomMargin;
}

bool PdfDocument::autoPageBreak() const
{
    return d->autoBreak;
}

void PdfDocument::setPageBreakHandler(std::function<void()> handler)
{
    d->onPageBreak = std::move(handler);
}

// Adds up the advance widths without kerning, so the width of a string is the sum of its
// characters' widths, which writeText() relies on. Widths totalling 2000 at 12 points make 24
// points, or 8.47 mm.
double PdfDocument::textWidth(const QString &text) const
{
    const auto &widths = CoreFontMetrics::kFonts[int(d->font)].widths;
    double units = 0;
    // The cast to uchar matters: codes from 128 up are negative where char is signed and would
    // index before the table.
    for (const char c : toWinAnsi(text))
        units += widths[uchar(c)];
    return units * d->fontSize / 1000.0 / d->k;
}

// y is the baseline, not the top of the text. Neither the position nor the page changes; wrapping
// and breaks belong to writeText().
void PdfDocument::addText(const QString &text, double x, double y)
{
    const QByteArray bytes = toWinAnsi(text);
    if (bytes.isEmpty())
        return;
    // Without this mark save() would write no object for the font that "/F" names below. Both use
    // the font index plus one.
    d->fontsUsed[int(d->font)] = true;
    d->append("q /GS" + QByteArray::number(d->stateFor(d->textOpacity, d->blend)) + " gs "
        + colorOperands(d->textColor) + " rg BT /F" + QByteArray::number(int(d->font) + 1) + ' '
        + num(d->fontSize) + " Tf " + num(x * d->k) + ' ' + num((pageHeight() - y) * d->k) + " Td ("
        + escapeString(bytes) + ") Tj ET Q");
}

// Flows text from the current position, wrapping at spaces between the left and right margins and
// starting pages as needed. It leaves the position after the last character, so a following call
// continues on the same line, perhaps in another font or colour.
void PdfDocument::writeText(double lineHeight, const QString &text, const QString &link)
{
    // Empty when the link is missing or not accepted; the text is then written without an
    // annotation.
    const QString uri = addLink(link);
    // Draws one piece of a line at the current position, in a cell of the
    // line's height with the text centred on it, and moves x past it.
    auto put = [&](const QString &piece) {
        const double width = textWidth(piece);
        // The baseline sits 0.3 em below the middle of the cell, which centres the letters by eye.
        // In points, a line height of 10 and a 12 point font give 5 + 3.6 = 8.6 below the top.
        const double baseline = d->y + 0.5 * lineHeight + 0.3 * d->fontSizeUnits();
        addText(piece, d->x, baseline);
        if (!uri.isEmpty() && width > 0) {
            // One link area per piece, so a link that wraps stays clickable on each line. The
            // subtraction gives the bottom edge of the cell, as PDF rectangles start there.
            if (Page *p = d->page())
                p->annotations.push_back({ d->x * d->k, (pageHeight() - d->y - lineHeight) * d->k,
                    width * d->k, lineHeight * d->k, uri.toLatin1() });
        }
        d->x += width;
    };
    auto newLine = [&] {
        d->x = d->leftMargin;
        d->y += lineHeight;
        // Breaks when the next line would not fit whole. On a 297 mm page with a 20 mm bottom
        // margin the limit is 277, so a 10 mm line still fits at y 267 but not at 268. The check
        // runs only on moving down, not for the first line of a call.
        if (d->autoBreak && d->y + lineHeight > pageHeight() - d->bottomMargin) {
            addPage();
            // Called with the new page already current, so it can draw on it. The position is set
            // again afterwards because the handler may move it, and the margins are read then, so
            // changes it makes to them count.
            if (d->onPageBreak)
                d->onPageBreak();
            d->x = d->leftMargin;
            d->y = d->topMargin;
        }
    };
    const qsizetype n = text.size();
    qsizetype start = 0; // first character of the piece being measured
    qsizetype lastSpace = -1;
    double width = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            // An empty piece, as between two line breaks, draws nothing but still advances by one
            // line.
            put(text.mid(start, i - start));
            newLine();
            start = ++i;
            lastSpace = -1;
            width = 0;
            continue;
        }
        // Noted before the width test, so a space that itself overflows the line becomes the break
        // and is dropped.
        if (c == u' ')
            lastSpace = i;
        width += textWidth(QString(c));
        // Worked out anew for each character because put() and newLine() move x, and the page
        // break handler may change the margin.
        const double room = pageWidth() - d->rightMargin - d->x;
        if (width > room) {
            // No space to break at in this piece. If something precedes it on the line, the whole
            // piece is measured again on the next line; otherwise it is cut before the character
            // that overflowed.
            if (lastSpace < 0) {
                if (d->x > d->leftMargin) {
                    // Not at the start of a line: the word goes to the next.
                    newLine();
                    // Back to the start of the piece, since its width must be counted again from
                    // zero against the full line.
                    i = start;
                    width = 0;
                    continue;
                }
                // A word longer than the line is cut.
                if (i == start)
                    ++i;
                put(text.mid(start, i - start));
            } else {
                // The space at the break is neither drawn nor carried over to the next line.
                put(text.mid(start, lastSpace - start));
                i = lastSpace + 1;
            }
            newLine();
            start = i;
            lastSpace = -1;
            width = 0;
            continue;
        }
        ++i;
    }
    if (start < n)
        put(text.mid(start));
}

void PdfDocument::lineStyle(QRgb color, double thickness, double opacity)
{
    d->lineColor = color;
    d->lineWidth = thickness;
    d->lineOpacity = opacity;
}

void PdfDocument::drawLine(double x1, double y1, double x2, double y2)
{
    d->append("q /GS" + QByteArray::number(d->stateFor(d->lineOpacity, d->blend)) + " gs "
        + colorOperands(d->lineColor) + " RG " + num(d->lineWidth * d->k) + " w " + num(x1 * d->k)
        + ' ' + num((pageHeight() - y1) * d->k) + " m " + num(x2 * d->k) + ' '
        + num((pageHeight() - y2) * d->k) + " l S Q");
}

// Checks and normalises a link without storing anything; the callers add the annotation. Only
// absolute http and https addresses with a host are accepted, and anything else gives an empty
// string. The result is plain ASCII, so toLatin1() loses nothing.
QString PdfDocument::addLink(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"http" && scheme != u"https") || parsed.host().isEmpty())
        return {};
    // Kept as given (paths and queries can be case-sensitive); only what
    // is not plain ASCII is encoded.
    const bool plain = std::all_of(
        url.cbegin(), url.cend(), [](QChar c) { return c.unicode() > 32 && c.unicode() < 127; });
    return plain ? url : QString::fromLatin1(parsed.toEncoded());
}

// An empty blend mode means "Normal". The mode goes into the file as a PDF name, so it must be one
// PDF knows.
void PdfDocument::setAlpha(double opacity, const QString &blendMode)
{
    d->opacity = opacity;
    d->blend = blendMode.isEmpty() ? QStringLiteral("Normal") : blendMode;
}

// x and y are the top-left corner. If one side is zero or negative it is derived from the other;
// with both given, the picture is stretched to them unless FitToBox keeps its proportions.
void PdfDocument::placeImage(const ImagePtr &image, double x, double y, double width, double height,
    double rotation, ResizeMode resize, const QString &link)
{
    if (!image || image->width <= 0 || image->height <= 0)
        return;
    double w = width;
    double h = height;
    // A missing side follows the picture's proportions.
    if (w <= 0 && h <= 0) {
        // With no size given, pixels count as 96 to the inch: a picture 96 pixels wide becomes
        // 25.4 mm, or 72 points.
        w = image->width * 25.4 / 96.0 * kPointsPerMm / d->k;
        h = image->height * 25.4 / 96.0 * kPointsPerMm / d->k;
    } else if (w <= 0) {
        w = h * image->width / image->height;
    } else if (h <= 0) {
        h = w * image->height / image->width;
    } else if (resize == ResizeMode::FitToBox) {
        // The smaller scale wins so that both sides fit: a 200 by 100 picture in a 50 by 50 box is
        // scaled by 0.25 to 50 by 25. Smaller pictures are enlarged as well.
        const double scale = std::min(w / image->width, h / image->height);
        w = image->width * scale;
        h = image->height * scale;
    }
    // Keeps the image alive until save() and makes it part of the file even if it is not in the
    // cache.
    d->placed[image->resourceNumber] = image;
    const double px = x * d->k;
    const double py = (pageHeight() - y) * d->k;
    QByteArray ops = "q /GS" + QByteArray::number(d->stateFor(d->opacity, d->blend)) + " gs ";
    if (rotation != 0) {
        // Turned about the picture's top-left corner, counter-clockwise.
        const double a = rotation * std::numbers::pi / 180.0;
        // The first matrix moves the origin to the corner and turns the axes. The second, applied
        // within it, scales the picture and shifts it down by its height, so that its top-left
        // corner sits on that origin. Five decimals keep large pictures from drifting.
        ops += num(std::cos(a), 5) + ' ' + num(std::sin(a), 5) + ' ' + num(-std::sin(a), 5) + ' '
            + num(std::cos(a), 5) + ' ' + num(px) + ' ' + num(py) + " cm ";
        ops += num(w * d->k) + " 0 0 " + num(h * d->k) + " 0 " + num(-h * d->k) + " cm";
    } else {
        // PDF paints an image into a unit square that starts at the bottom-left, hence the height
        // is subtracted from the top edge.
        ops += num(w * d->k) + " 0 0 " + num(h * d->k) + ' ' + num(px) + ' ' + num(py - h * d->k)
            + " cm";
    }
    ops += " /I" + QByteArray::number(image->resourceNumber) + " Do Q";
    d->append(ops);
    const QString uri = addLink(link);
    if (!uri.isEmpty()) {
        if (Page *p = d->page())
            p->annotations.push_back({ px, py - h * d->k, w * d->k, h * d->k, uri.toLatin1() });
    }
}

// Walks the segments only as far as the frame header, to learn the size, depth and component
// count, and embeds the whole file undecoded. Returns null if the data is malformed or ends before
// such a header.
PdfDocument::ImagePtr PdfDocument::jpegImage(
    const QByteArray &file, const QString &colorSpace, int resource)
{
    if (bigEndian16(file, 0) != 0xFFD8)
        return nullptr;
    qsizetype at = 2;
    while (at + 4 <= file.size()) {
        if (uchar(file.at(at)) != 0xFF)
            return nullptr;
        const uchar marker = uchar(file.at(at + 1));
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        // These markers stand alone, with no length field after them.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker. A segment at offset 2 with
        // length 16 is therefore followed by one at 2 + 2 + 16 = 20, and less than 2 cannot be
        // right.
        const quint16 length = bigEndian16(file, at + 2);
        if (length < 2)
            return nullptr;
        // The frame headers lie in C0 to CF, but C4, C8 and CC in that range are other segments
        // and must be skipped.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
            && marker != 0xCC;
        if (frame) {
            // Ten bytes from the marker on are read below: marker, length, precision, height,
            // width and component count.
            if (at + 2 + 8 > file.size())
                return nullptr;
            auto image = std::make_shared<ImageRecord>();
            image->resourceNumber = resource;
            image->bitsPerComponent = uchar(file.at(at + 4));
            image->height = bigEndian16(file, at + 5);
            image->width = bigEndian16(file, at + 7);
            const int components = uchar(file.at(at + 9));
            // The file's own component count decides for one and four components; the caller's
            // colour space is used for the rest.
            image->colorSpace = components == 1 ? QStringLiteral("DeviceGray")
                : components == 4               ? QStringLiteral("DeviceCMYK")
                                                : colorSpace;
            image->filter = QStringLiteral("DCTDecode");
            image->data = file;
            if (image->width <= 0 || image->height <= 0)
                return nullptr;
            return image;
        }
        at += 2 + length;
    }
    return nullptr;
}

// Reads the header fields and collects the chunks without decompressing them. Returns null for
// kinds that cannot be embedded this way.
PdfDocument::ImagePtr PdfDocument::pngImage(
    const QByteArray &file, const QString &colorSpace, int resource)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!file.startsWith(signature) || file.mid(12, 4) != "IHDR")
        return nullptr;
    auto image = std::make_shared<ImageRecord>();
    image->resourceNumber = resource;
    image->width = int(bigEndian32(file, 16));
    image->height = int(bigEndian32(file, 20));
    // The fallbacks for a short file are chosen to fail the checks below: no accepted colour type
    // is -1, and interlace 1 is refused.
    const int depth = file.size() > 24 ? uchar(file.at(24)) : 0;
    const int colorType = file.size() > 25 ? uchar(file.at(25)) : -1;
    const int interlace = file.size() > 28 ? uchar(file.at(28)) : 1;
    // Alpha channels and interlacing need the samples decoded; not here.
    if (image->width <= 0 || image->height <= 0 || depth > 8 || interlace != 0
        || (colorType != 0 && colorType != 2 && colorType != 3))
        return nullptr;
    const int colors = colorType == 2 ? 3 : 1;
    image->bitsPerComponent = depth;
    image->colorSpace = colorType == 0 ? QStringLiteral("DeviceGray")
        : colorType == 3               ? QStringLiteral("Indexed")
                                       : colorSpace;
    image->filter = QStringLiteral("FlateDecode");
    // PNG rows carry a filter byte each, and predictor 15 tells the reader to undo those filters.
    // It needs the row layout for that, so the three values must match the header.
    image->decodeParameters = QStringLiteral("/DecodeParms <</Predictor 15 /Colors %1 "
                                             "/BitsPerComponent %2 /Columns %3>>")
                                  .arg(colors)
                                  .arg(depth)
                                  .arg(image->width);
    image->writesPngEntries = true;
    // The 8 byte signature and the 25 byte header chunk end here.
    qsizetype at = 33;
    while (at + 8 <= file.size()) {
        const quint32 length = bigEndian32(file, at);
        const QByteArray type = file.mid(at + 4, 4);
        // A chunk has 12 bytes besides its data: length, type and checksum. Subtracting on the
        // right also catches a file that ends within them, as the difference is then too small or
        // negative.
        if (qsizetype(length) > file.size() - at - 12)
            return nullptr;
        const QByteArray data = file.mid(at + 8, qsizetype(length));
        if (type == "PLTE") {
            image->palette = data;
        } else if (type == "tRNS") {
            QList<int> key;
            if (colorType == 0 && data.size() >= 2)
                key = { bigEndian16(data, 0) };
            else if (colorType == 2 && data.size() >= 6)
                key = { bigEndian16(data, 0), bigEndian16(data, 2), bigEndian16(data, 4) };
            else if (colorType == 3) {
                // For indexed pictures the chunk holds one alpha value per palette entry. A colour
                // key can only hide entries completely, so the first with alpha 0 is used: alphas
                // 255, 0 give the key 1. Partial transparency is not carried over.
                const qsizetype transparent = data.indexOf('\0');
                if (transparent >= 0)
                    key = { int(transparent) };
            }
            if (!key.isEmpty())
                image->transparency = key;
        } else if (type == "IDAT") {
            // The compressed stream may be split at any byte over several chunks, so they are
            // joined in file order before use.
            image->data += data;
        } else if (type == "IEND") {
            break;
        }
        at += 12 + qsizetype(length);
    }
    if (image->data.isEmpty())
        return nullptr;
    // The indexed colour space takes 1 to 256 whole RGB entries; any other
    // palette (no valid PNG has one) would make it one no reader takes.
    const qsizetype paletteBytes = image->palette.size();
    if (colorType == 3 && (paletteBytes < 3 || paletteBytes > 768 || paletteBytes % 3 != 0))
        return nullptr;
    return image;
}

// Reads the first directory of the file, gathers the strips into one block of samples and deflates
// it. Every offset comes from the file, so each is checked against its size before use; a picture
// that does not fit this layout gives null.
PdfDocument::ImagePtr PdfDocument::tiffImage(
    const QByteArray &file, const QString &colorSpace, int resource)
{
    // Intel byte order, uncompressed, one plane of 8-bit samples.
    if (!file.startsWith(QByteArray("II*\0", 4)))
        return nullptr;
    const quint32 ifd = littleEndian(file, 4, 4);
    const quint32 entries = littleEndian(file, qsizetype(ifd), 2);
    // A directory is a two-byte count followed by 12 bytes per entry, and must lie in the file
    // completely. A bad directory offset reads as 0 entries and ends here too.
    if (entries == 0 || qsizetype(ifd) + 2 + qsizetype(entries) * 12 > file.size())
        return nullptr;
    // Where each tag's values lie. Only the few tags read below are read:
    // every entry may point its values at the same long run of the file.
    struct Values
    {
        qsizetype at;
        quint32 count;
        int size;
    };
    QMap<int, Values> tags;
    for (quint32 e = 0; e < entries; ++e) {
        const qsizetype at = qsizetype(ifd) + 2 + qsizetype(e) * 12;
        const int tag = int(littleEndian(file, at, 2));
        const int type = int(littleEndian(file, at + 2, 2));
        const quint32 count = littleEndian(file, at + 4, 4);
        // Only 16-bit, 32-bit and byte values are understood; entries of other types are skipped,
        // as if the tag were absent.
        const int size = type == 3 ? 2 : type == 4 ? 4 : type == 1 ? 1 : 0;
        if (size == 0 || count == 0 || count > 1u << 20)
            continue;
        // Values that fit in four bytes stand in the entry itself, longer ones at the offset given
        // there. Two 16-bit values are inline, three are not.
        const qsizetype valueAt
            = qsizetype(count) * size <= 4 ? at + 8 : qsizetype(littleEndian(file, at + 8, 4));
        if (valueAt + qsizetype(count) * size > file.size())
            return nullptr;
        tags.insert(tag, { valueAt, count, size });
    }
    // Reads only the first value of a tag, or the fallback if the tag was not recorded.
    auto first = [&](int tag, quint32 fallback) {
        const auto found = tags.constFind(tag);
        return found == tags.cend() ? fallback : littleEndian(file, found->at, found->size);
    };
    auto all = [&](int tag) {
        QList<quint32> values;
        const auto found = tags.constFind(tag);
        if (found != tags.cend())
            for (quint32 i = 0; i < found->count; ++i)
                values.append(
                    littleEndian(file, found->at + qsizetype(i) * found->size, found->size));
        return values;
    };
    const int width = int(first(256, 0));
    const int height = int(first(257, 0));
    const int samples = int(first(277, 1));
    const int photometric = int(first(262, 1));
    // Three samples must go with photometric 2 and one sample with 0 or 1; mixed combinations are
    // refused.
    if (width <= 0 || height <= 0 || first(259, 1) != 1 || first(284, 1) != 1 || first(258, 8) != 8
        || (samples != 1 && samples != 3) || photometric > 2
        || (samples == 3) != (photometric == 2))
        return nullptr;
    // Uncompressed samples lie in the file: a size past it is no picture
    // (and its product could pass what a qsizetype holds).
    if (qsizetype(width) * samples > file.size() / height)
        return nullptr;
    const qsizetype expected = qsizetype(width) * samples * height;
    const QList<quint32> offsets = all(273);
    const QList<quint32> counts = all(279);
    if (offsets.isEmpty() || offsets.size() != counts.size())
        return nullptr;
    // Strips may overlap; only what the picture needs is gathered.
    QByteArray samplesData;
    for (qsizetype i = 0; i < offsets.size(); ++i) {
        if (qsizetype(offsets[i]) + qsizetype(counts[i]) > file.size())
            return nullptr;
        // Never more than what is still missing, so samplesData cannot grow past expected however
        // many strips point at the same bytes.
        const qsizetype wanted = std::min(qsizetype(counts[i]), expected - samplesData.size());
        samplesData += file.mid(qsizetype(offsets[i]), wanted);
    }
    if (samplesData.size() < expected)
        return nullptr;
    samplesData.truncate(expected);
    // DeviceGray has 0 as black, so these samples are inverted: 0 becomes 255.
    if (photometric == 0) // white is zero
        for (char &c : samplesData)
            c = char(255 - uchar(c));
    auto image = std::make_shared<ImageRecord>();
    image->resourceNumber = resource;
    image->width = width;
    image->height = height;
    image->colorSpace = samples == 1 ? QStringLiteral("DeviceGray") : colorSpace;
    image->bitsPerComponent = 8;
    image->filter = QStringLiteral("FlateDecode");
    image->data = deflate(samplesData);
    return image->data.isEmpty() ? nullptr : image;
}

QHash<const void *, PdfDocument::ImagePtr> &PdfDocument::imageCache()
{
    return d->cache;
}

const QHash<const void *, PdfDocument::ImagePtr> &PdfDocument::imageCache() const
{
    return d->cache;
}

// Writes every cached or placed image once and stores its object number, which save() needs for
// the resource dictionary. It must therefore run before that dictionary is built.
void PdfDocument::insertImages()
{
    std::vector<ImagePtr> images;
    for (const ImagePtr &image : d->cache)
        images.push_back(image);
    // An image can be both cached and placed; comparing the pointers keeps it from being written
    // twice.
    for (const auto &[resource, image] : d->placed)
        if (std::find(images.begin(), images.end(), image) == images.end())
            images.push_back(image);
    // The cache has no fixed order, so sorting makes the object order predictable. It also decides
    // which object precedes a masked image.
    std::sort(images.begin(), images.end(),
        [](const ImagePtr &a, const ImagePtr &b) { return a->resourceNumber < b->resourceNumber; });
    for (const ImagePtr &image : images) {
        image->objectNumber = newObject();
        QByteArray dict = "<</Type /XObject /Subtype /Image /Width "
            + QByteArray::number(image->width) + " /Height " + QByteArray::number(image->height);
        // Refers to the object written just before this one, so the mask's resource number must
        // sort directly ahead of the image's.
        if (image->masked)
            dict += " /SMask " + QByteArray::number(image->objectNumber - 1) + " 0 R";
        // The second number is the highest index, not the count: a palette of 12 bytes has 4
        // colours and gives 3. The palette is named before it exists, so it must be the very next
        // object, as it is below.
        if (image->colorSpace == u"Indexed")
            dict += " /ColorSpace [/Indexed /DeviceRGB "
                + QByteArray::number(image->palette.size() / 3 - 1) + ' '
                + QByteArray::number(image->objectNumber + 1) + " 0 R]";
        else
            dict += " /ColorSpace /" + image->colorSpace.toLatin1();
        dict += " /BitsPerComponent " + QByteArray::number(image->bitsPerComponent);
        if (!image->filter.isEmpty())
            dict += " /Filter /" + image->filter.toLatin1();
        if (image->writesPngEntries && !image->decodeParameters.isEmpty())
            dict += ' ' + image->decodeParameters.toLatin1();
        // A PNG's tRNS key: a colour-key mask of one range per component.
        if (image->writesPngEntries && image->transparency) {
            dict += " /Mask [";
            for (const int value : *image->transparency)
                dict += QByteArray::number(value) + ' ' + QByteArray::number(value) + ' ';
            dict += ']';
        }
        dict += " /Length " + QByteArray::number(image->data.size()) + ">>";
        writeLine(dict);
        writeStream(image->data);
        writeLine("endobj");
        if (image->colorSpace == u"Indexed") {
            newObject();
            writeLine("<</Length " + QByteArray::number(image->palette.size()) + ">>");
            writeStream(image->palette);
            writeLine("endobj");
        }
    }
}

// Reserves and starts an object in one step, for those written immediately. The caller writes the
// body and "endobj".
int PdfDocument::newObject()
{
    const int number = d->reserveObject();
    d->startObject(number);
    return number;
}

void PdfDocument::writeLine(const QByteArray &line)
{
    d->out += line + '\n';
}

void PdfDocument::writeBytes(const QByteArray &bytes)
{
    d->out += bytes;
}

// The line break before "endstream" is not part of the data, so /Length must be the size of bytes
// alone.
void PdfDocument::writeStream(const QByteArray &bytes)
{
    d->out += "stream\n" + bytes + "\nendstream\n";
}

// Writes the document once and returns the same bytes on later calls. Resources come before the
// pages, and the page tree after them, when all page numbers are known. Offsets are positions in
// out, so everything must go through it in order.
QByteArray PdfDocument::save()
{
    if (!d->finished.isEmpty())
        return d->finished;
    if (d->filling)
        endFill();
    if (d->pages.empty())
        addPage();

    d->out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    d->offsets.assign(1, 0);
    // Reserved early because each page names both as parent and resources, while their own
    // contents depend on objects written later.
    const int pagesObject = d->reserveObject();
    const int resourcesObject = d->reserveObject();

    // From font index to object number; the resource dictionary below turns it into the "/F" names
    // used in page content.
    std::map<int, int> fontObjects;
    for (const auto &[font, used] : d->fontsUsed) {
        const int n = newObject();
        fontObjects[font] = n;
        writeLine(QByteArray("<</Type /Font /Subtype /Type1 /BaseFont /")
            + CoreFontMetrics::kFonts[font].postScriptName + " /Encoding /WinAnsiEncoding>>");
        writeLine("endobj");
    }
    // The states the pages name; every page uses at least one.
    std::map<int, int> stateObjects;
    for (const auto &[state, index] : d->states) {
        const int n = newObject();
        // Keyed by the number that the "/GS" names in page content carry, not by the position in
        // the states map.
        stateObjects[index] = n;
        writeLine("<</Type /ExtGState /ca " + num(state.opacity, 3) + " /CA "
            + num(state.opacity, 3) + " /BM /" + state.blend.toLatin1() + ">>");
        writeLine("endobj");
    }

    insertImages();

    d->startObject(resourcesObject);
    QByteArray resources = "<</ProcSet [/PDF /Text /ImageB /ImageC /ImageI]";
    if (!fontObjects.empty()) {
        resources += " /Font <<";
        for (const auto &[font, n] : fontObjects)
            resources
                += " /F" + QByteArray::number(font + 1) + ' ' + QByteArray::number(n) + " 0 R";
        resources += ">>";
    }
    QByteArray xobjects;
    // Placed and cached images merged by resource number, so each name appears once; on a clash
    // the cached image wins.
    std::map<int, ImagePtr> named = d->placed;
    for (const ImagePtr &image : d->cache)
        named[image->resourceNumber] = image;
    for (const auto &[resource, image] : named)
        if (image->objectNumber > 0)
            xobjects += " /I" + QByteArray::number(resource) + ' '
                + QByteArray::number(image->objectNumber) + " 0 R";
    if (!xobjects.isEmpty())
        resources += " /XObject <<" + xobjects + ">>";
    if (!stateObjects.empty()) {
        resources += " /ExtGState <<";
        for (const auto &[index, n] : stateObjects)
            resources += " /GS" + QByteArray::number(index) + ' ' + QByteArray::number(n) + " 0 R";
        resources += ">>";
    }
    writeLine(resources + ">>");
    writeLine("endobj");

    std::vector<int> pageObjects;
    for (const Page &page : d->pages) {
        // The page needs the number of its content stream, so its own number is only reserved here
        // and its body follows the stream.
        const int pageObject = d->reserveObject();
        const int contentObject = newObject();
        const QByteArray stream = deflate(page.content);
        writeLine("<</Filter /FlateDecode /Length " + QByteArray::number(stream.size()) + ">>");
        writeStream(stream);
        writeLine("endobj");
        d->startObject(pageObject);
        QByteArray dict = "<</Type /Page /Parent " + QByteArray::number(pagesObject)
            + " 0 R /MediaBox [0 0 " + num(d->widthPt) + ' ' + num(d->heightPt) + "] /Resources "
            + QByteArray::number(resourcesObject) + " 0 R";
        if (d->rotation != 0)
            dict += " /Rotate " + QByteArray::number(d->rotation);
        if (!page.annotations.empty()) {
            dict += " /Annots [";
            // The address goes into a literal string, so parentheses in it have to be escaped or
            // they could end it early.
            for (const Annotation &a : page.annotations)
                dict += "<</Type /Annot /Subtype /Link /Rect [" + num(a.x) + ' ' + num(a.y) + ' '
                    + num(a.x + a.width) + ' ' + num(a.y + a.height)
                    + "] /Border [0 0 0] /A <</S /URI /URI (" + escapeString(a.uri) + ")>>>>";
            dict += ']';
        }
        writeLine(dict + " /Contents " + QByteArray::number(contentObject) + " 0 R>>");
        writeLine("endobj");
        pageObjects.push_back(pageObject);
    }

    d->startObject(pagesObject);
    QByteArray kids;
    // The order of the kids is the page order that readers show.
    for (const int n : pageObjects)
        kids += QByteArray::number(n) + " 0 R ";
    writeLine("<</Type /Pages /Kids [" + kids.trimmed() + "] /Count "
        + QByteArray::number(qsizetype(pageObjects.size())) + ">>");
    writeLine("endobj");

    const int info = newObject();
    QByteArray infoDict = "<</Producer (Tovra)";
    if (!d->title.isEmpty()) {
        // UTF-16BE with its byte-order mark, so any title survives.
        QByteArray hex = "FEFF";
        for (const QChar c : d->title)
            hex += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
        infoDict += " /Title <" + hex + '>';
    }
    writeLine(infoDict + ">>");
    writeLine("endobj");

    const int catalog = newObject();
    QByteArray catalogDict = "<</Type /Catalog /Pages " + QByteArray::number(pagesObject) + " 0 R";
    // front() is valid here because save() adds a page to an empty document.
    if (d->openAtFullWidth)
        catalogDict
            += " /OpenAction [" + QByteArray::number(pageObjects.front()) + " 0 R /FitH null]";
    writeLine(catalogDict + ">>");
    writeLine("endobj");

    // The position of the table itself, which "startxref" repeats so that readers can find it from
    // the end of the file.
    const qsizetype xref = d->out.size();
    writeLine("xref");
    writeLine("0 " + QByteArray::number(qsizetype(d->offsets.size())));
    // Entries must be exactly 20 bytes long, so the space before the line break has to stay here
    // and in the loop below. An object at offset 15 gives "0000000015 00000 n ".
    writeLine("0000000000 65535 f ");
    for (std::size_t i = 1; i < d->offsets.size(); ++i)
        writeLine(QByteArray::number(d->offsets[i]).rightJustified(10, '0') + " 00000 n ");
    writeLine("trailer");
    writeLine("<</Size " + QByteArray::number(qsizetype(d->offsets.size())) + " /Root "
        + QByteArray::number(catalog) + " 0 R /Info " + QByteArray::number(info) + " 0 R>>");
    writeLine("startxref");
    writeLine(QByteArray::number(xref));
    writeBytes("%%EOF\n");
    // A non-empty finished also marks the document as closed: addPage() then does nothing.
    d->finished = d->out;
    d->out.clear();
    return d->finished;
}

// Converts to the single-byte codes that the fonts and the width table use. Control characters are
// dropped and characters without a code become "?"; one outside the basic plane gives two, as each
// surrogate half is handled separately.
QByteArray PdfDocument::toWinAnsi(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 127)
            continue;
        // Here the code equals the Unicode value. The gap from 128 to 159 is looked up in the
        // table instead: U+2013 is at index 22 and becomes 150.
        if (u < 127 || (u >= 160 && u <= 255)) {
            out += char(u);
            continue;
        }
        const auto *hit = std::find(std::begin(kWinAnsiHigh), std::end(kWinAnsiHigh), u);
        out += hit != std::end(kWinAnsiHigh) && u != 0 ? char(128 + (hit - kWinAnsiHigh)) : '?';
    }
    return out;
}

// Prepares bytes for a PDF literal string in parentheses: "a(b)" becomes "a\(b\)". The caller adds
// the outer parentheses.
QByteArray PdfDocument::escapeString(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        // A raw carriage return inside a literal string is read back as a line feed, so it is
        // written as an escape.
        if (c == '\r') {
            out += "\\r";
            continue;
        }
        out += c;
    }
    return out;
}
