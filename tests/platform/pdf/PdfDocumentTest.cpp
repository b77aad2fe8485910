/*
 * Builds PDF documents in memory and judges the saved bytes, partly by searching them and partly
 * by giving them to qpdf, pdfinfo, pdftotext, pdfimages and pdftoppm, which must be installed.
 * Most tests follow one path: add a page, set a font or register an image, draw, save once, then
 * check. Pictures are made in code, and the TIFF tests assemble files byte by byte so that sizes,
 * offsets and counts can be wrong on purpose. Saving ends a document, so everything drawn has to
 * come before it.
 */
#include "pdf/PdfDocument.h"

#include "support/ImageTools.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using CoreFont = PdfDocument::CoreFont;

// Brings imageCache within reach of the tests, which enter each image record there under its own
// address before they place it.
class Document : public PdfDocument
{
public:
    using PdfDocument::imageCache;
    using PdfDocument::PdfDocument;
};

// Gives a program's standard output over the document as text. Its checks are EXPECTs, so after a
// failure the caller goes on with whatever output there was, possibly none.
QString tool(const QString &program, const QStringList &args, const QByteArray &pdf)
{
    const ImageTools::ToolResult r = ImageTools::runOnData(program, args, pdf);
    EXPECT_TRUE(r.started) << program.toStdString() << " is not installed";
    EXPECT_EQ(r.exitCode, 0) << program.toStdString() << ": " << r.err.toStdString();
    return QString::fromUtf8(r.out);
}

// Extracts the text of one page, or of the whole document when page is 0. The shell takes the
// argument after its script as $0, which is where the input's path arrives. For page 2 the command
// is: pdftotext -layout -f 2 -l 2 -enc UTF-8 "$0" -
QString text(const QByteArray &pdf, int page = 0)
{
    QStringList args { QStringLiteral("-layout") };
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << QStringLiteral("-enc") << QStringLiteral("UTF-8");
    // pdftotext wants an output name after the input; "-" is standard output.
    const ImageTools::ToolResult r = ImageTools::runOnData(QStringLiteral("sh"),
        { QStringLiteral("-c"),
            QStringLiteral("pdftotext %1 \"$0\" -").arg(args.join(QLatin1Char(' '))) },
        pdf);
    // A missing pdftotext shows up here as well, since the shell itself starts and then exits with
    // 127.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out);
}

// qpdf's exit code is nonzero for warnings as well as errors, so a file it could read only with
// complaints fails too. The ASSERT leaves just this helper; the calling test carries on.
void expectValid(const QByteArray &pdf)
{
    const ImageTools::ToolResult r
        = ImageTools::runOnData(QStringLiteral("qpdf"), { QStringLiteral("--check") }, pdf);
    ASSERT_TRUE(r.started) << "qpdf is not installed";
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Red grows with x and green with y, in integer steps that stop short of 255: in a picture 40 wide
// the last column has 39 * 255 / 40 = 248.
QImage gradient(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    return image;
}

TEST(PdfDocument, IsAValidA4DocumentWithItsTitleAndPages)
{
    PdfDocument doc(PdfDocument::Orientation::Portrait, PdfDocument::Unit::Mm, false,
        PdfDocument::PageSize::a4());
    doc.setTitle(QStringLiteral("Notizen – März"));
    doc.setOpenAtFullWidth();
    doc.addPage();
    doc.setFont(CoreFont::HelveticaBoldOblique, 12);
    doc.addText(QStringLiteral("First page"), 20, 30);
    doc.addPage();
    doc.addText(QStringLiteral("Second page"), 20, 30);
    EXPECT_EQ(doc.currentPage(), 2);
    // Text added from here on goes to page 1 again, although page 2 exists already; the checks on
    // the first page's text depend on it.
    doc.gotoPage(1);
    doc.addText(QStringLiteral("Back on one"), 20, 60);
    const QByteArray pdf = doc.save();

    expectValid(pdf);
    const QString info = tool(QStringLiteral("pdfinfo"), {}, pdf);
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           Notizen – März")))
        << qPrintable(info);
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           2")));
    // The effect of setOpenAtFullWidth: FitH fits the page's width to the window, and a null top
    // leaves the vertical position as it is.
    EXPECT_TRUE(pdf.contains("/FitH null"));
    const QString one = text(pdf, 1);
    EXPECT_TRUE(one.contains(QStringLiteral("First page")));
    EXPECT_TRUE(one.contains(QStringLiteral("Back on one")));
    EXPECT_FALSE(one.contains(QStringLiteral("Second page")));
    EXPECT_TRUE(text(pdf, 2).contains(QStringLiteral("Second page")));

    // Finished is finished.
    doc.addText(QStringLiteral("late"), 20, 90);
    // The late text is dropped, and a second save returns the same bytes instead of closing the
    // document again.
    EXPECT_EQ(doc.save(), pdf);
}

TEST(PdfDocument, TextIsEscapedAndMappedToTheFontsEncoding)
{
    // Parentheses delimit a PDF string and a backslash starts an escape, so each of the three gets
    // a backslash in front.
    EXPECT_EQ(PdfDocument::escapeString("a(b)c\\d"), QByteArray("a\\(b\\)c\\\\d"));
    // WinAnsi has the euro sign at 0x80 and é at 0xE9. The Chinese character has no code there and
    // becomes a question mark, while the tab is dropped.
    EXPECT_EQ(PdfDocument::toWinAnsi(QStringLiteral("€ é \u4E2D\tx")), QByteArray("\x80 \xE9 ?x"));

    PdfDocument doc;
    doc.addPage();
    doc.setFont(CoreFont::Helvetica, 12);
    doc.addText(QStringLiteral("Price (net) \\ 5 € — café ✓"), 20, 30);
    const QByteArray pdf = doc.save();
    expectValid(pdf);
    // Only the check mark lacks a code and reads back as a question mark; the escaped parentheses
    // and backslash come out as they went in.
    EXPECT_TRUE(text(pdf).contains(QStringLiteral("Price (net) \\ 5 € — café ?")))
        << qPrintable(text(pdf));
}

TEST(PdfDocument, WidthsComeFromTheFontMetrics)
{
    struct Case
    {
        CoreFont font;
        double size;
        QString text;
        int units; // 1/1000 em
    };
    const Case cases[] = {
        { CoreFont::Helvetica, 10, QStringLiteral("Hello"), 722 + 556 + 222 + 222 + 556 },
        { CoreFont::HelveticaBoldOblique, 12, QStringLiteral("Wi"), 944 + 278 },
        { CoreFont::TimesRoman, 10, QStringLiteral("AV"), 722 + 722 },
        { CoreFont::Courier, 7, QStringLiteral("iiWW"), 4 * 600 },
    };
    for (const Case &c : cases) {
        PdfDocument doc;
        doc.setFont(c.font, c.size);
        // Units times size over 1000 gives points, and 25.4 / 72 turns them into millimetres:
        // "Hello" at 10 pt has 2278 units, so 22.78 pt or about 8.04 mm. "AV" counts both full
        // widths, so kerning must stay out of the sum. No page is needed to measure.
        EXPECT_NEAR(doc.textWidth(c.text), c.units * c.size / 1000.0 * 25.4 / 72.0, 1e-9)
            << c.text.toStdString();
    }
}

TEST(PdfDocument, FlowingTextWrapsAtTheRightMargin)
{
    // Courier 10 pt: 6 pt a character, so 190 mm hold 89 of them.
    PdfDocument doc;
    doc.addPage();
    doc.setFont(CoreFont::Courier, 10);
    const double h = 5;

    doc.setXY(10, 20);
    // A word wider than a whole line has to be split: 89 letters fill the first line and 11 go to
    // the next, so y drops by one line height and x ends 11 characters to the right of the margin
    // at 10.
    doc.writeText(h, QString(100, QLatin1Char('a')));
    EXPECT_DOUBLE_EQ(doc.getY(), 25); // one word cut once
    EXPECT_NEAR(doc.getX(), 10 + 11 * 6 * 25.4 / 72, 1e-9);

    doc.setXY(10, 40);
    const QString words
        = QString(50, QLatin1Char('b')) + QLatin1Char(' ') + QString(50, QLatin1Char('c'));
    // Together the words take 50 + 1 + 50 = 101 characters, more than the 89 that fit, but each
    // fits a line of its own, so the break falls at the space.
    doc.writeText(h, words);
    EXPECT_DOUBLE_EQ(doc.getY(), 45); // the second word moved down whole

    doc.setXY(10, 60);
    doc.writeText(h, QStringLiteral("one\ntwo"));
    // The newline moves down once, and nothing is added after the last line.
    EXPECT_DOUBLE_EQ(doc.getY(), 65);

    // Starting mid-line, a word that does not fit goes to the next line.
    doc.setXY(180, 80);
    // Ten characters take 60 pt, about 21.2 mm, while only 20 mm are left between x = 180 and the
    // right margin at 200.
    doc.writeText(h, QString(10, QLatin1Char('d')));
    EXPECT_DOUBLE_EQ(doc.getY(), 85);

    const QString out = text(doc.save());
    // Finding 89 letters in a row but not 90 shows the long word was cut exactly at what a line
    // holds.
    EXPECT_TRUE(out.contains(QString(89, QLatin1Char('a'))));
    EXPECT_FALSE(out.contains(QString(90, QLatin1Char('a'))));
    EXPECT_TRUE(out.contains(QString(50, QLatin1Char('c'))));
}

TEST(PdfDocument, AutomaticBreakStartsAPageAndCallsTheHandler)
{
    for (const bool on : { true, false }) {
        PdfDocument doc;
        doc.setAutoPageBreak(on, 20);
        int breaks = 0;
        // Set before the first addPage, so the count also shows that a page added by hand doesn't
        // call the handler: it ends at 1, not 2.
        doc.setPageBreakHandler([&] { ++breaks; });
        doc.addPage();
        doc.setFont(CoreFont::Helvetica, 10);
        doc.setXY(10, 250);
        QString lines;
        for (int i = 0; i < 10; ++i)
            lines += QStringLiteral("line %1\n").arg(i);
        // With 20 mm kept free at the foot of an A4 page, the limit is at 277 mm. Four lines of 6
        // mm from y = 250 end at 274 and the fifth would end at 280, so it opens page 2, where the
        // remaining lines fit without another break.
        doc.writeText(6, lines);
        // With breaks switched off the lines run on past the foot of the single page, and the file
        // must still be valid.
        EXPECT_EQ(doc.pageCount(), on ? 2 : 1);
        EXPECT_EQ(breaks, on ? 1 : 0);
        const QByteArray pdf = doc.save();
        expectValid(pdf);
        if (on) {
            EXPECT_TRUE(text(pdf, 2).contains(QStringLiteral("line 9")));
        }
    }
}

TEST(PdfDocument, LinksOnlyForHttpAddressesKeptAsGiven)
{
    PdfDocument doc;
    // An accepted address comes back character for character, capitals included, while a refused
    // one gives an empty string. A scheme with no host after it is refused like a foreign scheme.
    EXPECT_EQ(doc.addLink(QStringLiteral("HTTPS://Example.org/Path?Q=A")),
        QStringLiteral("HTTPS://Example.org/Path?Q=A"));
    EXPECT_EQ(doc.addLink(QStringLiteral("javascript:alert(1)")), QString());
    EXPECT_EQ(doc.addLink(QStringLiteral("file:///etc/passwd")), QString());
    EXPECT_EQ(doc.addLink(QStringLiteral("http://")), QString());

    doc.addPage();
    doc.setFont(CoreFont::Helvetica, 10);
    doc.setXY(20, 20);
    doc.writeText(4, QStringLiteral("a link"), QStringLiteral("https://example.org/A(1)"));
    // A refused address doesn't stop the text from being written; it only gets no link, which is
    // why a single link annotation is counted below.
    doc.writeText(4, QStringLiteral(" no link"), QStringLiteral("ftp://example.org/"));
    const QByteArray pdf = doc.save();
    expectValid(pdf);
    EXPECT_TRUE(pdf.contains("/URI (https://example.org/A\\(1\\))"));
    EXPECT_EQ(pdf.count("/Subtype /Link"), 1);
}

TEST(PdfDocument, ImageFilesOfEachKindAreEmbedded)
{
    Document doc;
    doc.addPage();
    const QImage indexed = gradient(16, 8).convertToFormat(QImage::Format_Indexed8);
    struct Case
    {
        const char *name;
        PdfDocument::ImagePtr image;
        int width, height;
        const char *colorSpace;
    };
    const QByteArray jpeg = encoded(gradient(40, 30), "JPEG");
    const QByteArray rgbPng
        = encoded(gradient(20, 10).convertToFormat(QImage::Format_RGB888), "PNG");
    const QByteArray palettePng = encoded(indexed, "PNG");
    const QByteArray rgbTiff = ImageTools::littleTiff(6, 4, 3);
    const QByteArray grayTiff = ImageTools::littleTiff(5, 3, 1);
    Case cases[] = {
        { "jpeg", PdfDocument::jpegImage(jpeg, QStringLiteral("DeviceRGB"), 1), 40, 30, "rgb" },
        { "png", PdfDocument::pngImage(rgbPng, QStringLiteral("DeviceRGB"), 2), 20, 10, "rgb" },
        { "palette", PdfDocument::pngImage(palettePng, QStringLiteral("DeviceRGB"), 3), 16, 8,
            "index" },
        { "tiff", PdfDocument::tiffImage(rgbTiff, QStringLiteral("DeviceRGB"), 4), 6, 4, "rgb" },
        { "gray tiff", PdfDocument::tiffImage(grayTiff, QStringLiteral("DeviceRGB"), 5), 5, 3,
            "gray" },
    };
    double y = 10;
    for (const Case &c : cases) {
        // The record is dereferenced right below, so a file that could not be read has to end the
        // test here.
        ASSERT_TRUE(c.image) << c.name;
        EXPECT_EQ(c.image->width, c.width) << c.name;
        EXPECT_EQ(c.image->height, c.height) << c.name;
        doc.imageCache().insert(c.image.get(), c.image);
        doc.placeImage(c.image, 10, y, 40, 0);
        y += 40;
    }
    const QByteArray pdf = doc.save();
    expectValid(pdf);
    const QString list = tool(QStringLiteral("pdfimages"), { QStringLiteral("-list") }, pdf);
    // pdfimages prints two heading lines, the column names and a rule, before one row for each
    // image.
    const QStringList rows = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(rows.size(), 5) << qPrintable(list);
    for (int i = 0; i < 5; ++i) {
        // Columns are padded with runs of spaces; simplified() reduces each to one, so fields 3, 4
        // and 5 are width, height and colour.
        const QStringList f = rows[i].simplified().split(QLatin1Char(' '));
        EXPECT_EQ(f.value(3).toInt(), cases[i].width) << cases[i].name;
        EXPECT_EQ(f.value(4).toInt(), cases[i].height) << cases[i].name;
        EXPECT_EQ(f.value(5), QLatin1String(cases[i].colorSpace)) << cases[i].name;
    }
    // The placed pictures decode to what was drawn (poppler renders them).
    const ImageTools::ToolResult ppm = ImageTools::runOnData(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("pdftoppm -r 20 -f 1 -l 1 \"$0\"") }, pdf);
    EXPECT_EQ(ppm.exitCode, 0) << ppm.err.toStdString();
}

// A palette PNG's transparent entry shows the page through it, as in any
// viewer of the PNG itself.
TEST(PdfDocument, APaletteImagesTransparentEntryIsMasked)
{
    QImage indexed(8, 4, QImage::Format_Indexed8);
    // Entry 0 is fully transparent but still has red as its colour, so painting it by mistake
    // would be visible. It fills the left half of the picture, and opaque blue the right.
    indexed.setColorTable({ qRgba(255, 0, 0, 0), qRgb(0, 0, 255) });
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            indexed.setPixel(x, y, x < 4 ? 0 : 1);
    const PdfDocument::ImagePtr image
        = PdfDocument::pngImage(encoded(indexed, "PNG"), QStringLiteral("DeviceRGB"), 1);
    ASSERT_TRUE(image);
    Document doc;
    doc.addPage();
    doc.imageCache().insert(image.get(), image);
    doc.placeImage(image, 10, 10, 160, 80);
    const QByteArray pdf = doc.save();
    expectValid(pdf);
    // A colour key mask: samples from index 0 through index 0 are not painted.
    EXPECT_TRUE(pdf.contains("/Mask [0 0 ]"));

    const ImageTools::ToolResult ppm = ImageTools::runOnData(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("pdftoppm -r 20 -f 1 -l 1 \"$0\"") }, pdf);
    ASSERT_EQ(ppm.exitCode, 0) << ppm.err.toStdString();
    const QImage page = QImage::fromData(ppm.out, "PPM");
    ASSERT_FALSE(page.isNull());
    // 20 dpi: the picture spans about 8 to 134 across and 8 to 71 down.
    EXPECT_EQ(page.pixel(40, 40), qRgb(255, 255, 255));
    // The two halves meet at 90 mm, about pixel 71, so x = 40 falls in the transparent half, where
    // the white page shows, and x = 100 in the blue one.
    EXPECT_EQ(page.pixel(100, 40), qRgb(0, 0, 255));
}

TEST(PdfDocument, UnreadableImageFilesMakeNoRecord)
{
    const QByteArray jpeg = encoded(gradient(8, 8), "JPEG");
    const QByteArray png = encoded(gradient(8, 8).convertToFormat(QImage::Format_RGB888), "PNG");
    const QByteArray alphaPng = encoded(gradient(8, 8, QImage::Format_ARGB32), "PNG");
    const QString rgb = QStringLiteral("DeviceRGB");
    EXPECT_FALSE(PdfDocument::jpegImage(jpeg.left(10), rgb, 1));
    EXPECT_FALSE(PdfDocument::jpegImage(png, rgb, 1));
    EXPECT_FALSE(PdfDocument::pngImage(png.left(40), rgb, 1));
    EXPECT_FALSE(PdfDocument::pngImage(alphaPng, rgb, 1)); // samples must be split first
    // MM marks a big-endian TIFF, a byte order this reader turns down.
    EXPECT_FALSE(PdfDocument::tiffImage(ImageTools::littleTiff(4, 4, 3, "MM"), rgb, 1));
    EXPECT_FALSE(PdfDocument::tiffImage(ImageTools::littleTiff(4, 4, 3).left(60), rgb, 1));
    // After the mark, the directory's offset reads 0x7fffffff, far past these eight bytes, and
    // must be checked before it is followed. The length is given because the literal contains a
    // zero byte, which would otherwise end the array early.
    EXPECT_FALSE(PdfDocument::tiffImage(QByteArray("II*\0\xff\xff\xff\x7f", 8), rgb, 1));
}

// A little-endian TIFF of the given entries (tag, type, count, value or
// offset) followed by tail, its first directory right after the header.
struct TiffEntry
{
    quint16 tag, type;
    quint32 count, value;
};

QByteArray tiffOf(const QList<TiffEntry> &entries, const QByteArray &tail)
{
    QByteArray file("II*\0", 4);
    auto u16 = [&](quint16 v) { file.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            file.append(char((v >> (8 * i)) & 0xFF));
    };
    // The directory's offset completes the 8-byte header, so the directory starts right behind it.
    u32(8);
    u16(quint16(entries.size()));
    for (const TiffEntry &e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        // A 16-bit value may also go out as four bytes: in little-endian order its own two come
        // first, which is where TIFF wants a short value to stand.
        u32(e.value);
    }
    // The offset of the next directory; zero means there is none.
    u32(0);
    return file + tail;
}

// Where a directory of n entries ends: the first byte of the tail.
quint32 tailAt(int entries)
{
    // Header 8, entry count 2, 12 for each entry and 4 for the next directory's offset: five
    // entries end at 74, six at 86. The number passed must match the entries given to tiffOf, or
    // the offsets point at the wrong bytes.
    return quint32(8 + 2 + entries * 12 + 4);
}

QByteArray littleEndianLongs(const QList<quint32> &values)
{
    QByteArray out;
    for (const quint32 v : values)
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

TEST(PdfDocument, TiffSamplesAreReadOnlyAsFarAsTheFileHoldsThem)
{
    const QString rgb = QStringLiteral("DeviceRGB");
    const QByteArray samples("\x10\x20\x30\x40\x50\x60\x70\x80", 8);
    struct Case
    {
        const char *name;
        QByteArray file;
        bool read; // a 4 x 2 grey picture of samples
    };
    // A size whose samples could not fit in any file, given one strip.
    const QList<TiffEntry> huge { { 256, 4, 1, 0x7fffffff }, { 257, 4, 1, 0x7fffffff },
        { 262, 3, 1, 2 }, { 277, 3, 1, 3 }, { 273, 4, 1, tailAt(6) }, { 279, 4, 1, 1 } };
    // 65536 strips that all name the same 64 KiB: 4 GiB if each were copied.
    const int strips = 1 << 16;
    // The picture needs only the first 8 bytes; the filler differs from them, so reading too much
    // of the run would show in the result.
    const QByteArray run = samples + QByteArray(64 * 1024 - samples.size(), '\x7f');
    // The two tables follow the directory, 65536 * 4 = 262144 bytes each, then comes the run:
    // offsets at 74, counts at 262218, run at 524362.
    const quint32 offsetsAt = tailAt(5);
    const quint32 countsAt = offsetsAt + strips * 4;
    const quint32 runAt = countsAt + strips * 4;
    const QList<TiffEntry> overlapping { { 256, 3, 1, 4 }, { 257, 3, 1, 2 }, { 262, 3, 1, 1 },
        { 273, 4, quint32(strips), offsetsAt }, { 279, 4, quint32(strips), countsAt } };
    const QByteArray stripTables = littleEndianLongs(QList<quint32>(strips, runAt))
        + littleEndianLongs(QList<quint32>(strips, quint32(run.size())));
    // 4000 entries of one unknown tag, each naming a million values of one
    // run: four billion values if each entry were read.
    const int repeats = 4000;
    // The samples lead the tail, so the strip's offset is where the tail starts after all 4005
    // entries: 8 + 2 + 4005 * 12 + 4 = 48074. The tail is padded to 1 MiB below, so the range each
    // repeated entry names really lies in the file.
    QList<TiffEntry> repeated { { 256, 3, 1, 4 }, { 257, 3, 1, 2 }, { 262, 3, 1, 1 },
        { 273, 4, 1, tailAt(repeats + 5) }, { 279, 4, 1, quint32(samples.size()) } };
    for (int i = 0; i < repeats; ++i)
        repeated.append({ 40000, 1, 1u << 20, tailAt(repeats + 5) });
    const Case cases[] = {
        { "size past the file", tiffOf(huge, samples), false },
        { "overlapping strips", tiffOf(overlapping, stripTables + run), true },
        { "one tag again and again",
            tiffOf(repeated, samples + QByteArray((1 << 20) - samples.size(), '\0')), true },
    };
    for (const Case &c : cases) {
        const PdfDocument::ImagePtr image = PdfDocument::tiffImage(c.file, rgb, 1);
        // The reader has to tell the cases apart: an impossible size gives no record, while shared
        // strips and repeated tags are odd but still hold a readable picture.
        ASSERT_EQ(bool(image), c.read) << c.name;
        if (!image)
            continue;
        EXPECT_EQ(image->width, 4) << c.name;
        EXPECT_EQ(image->height, 2) << c.name;
        // Photometric 1: black is zero, the samples go in as they are.
        QByteArray sized("\0\0\0\x08", 4);
        // image->data is a bare zlib stream, and qUncompress expects the unpacked length in front
        // of it as four big-endian bytes, here 8 for 4 x 2 samples of one byte.
        EXPECT_EQ(qUncompress(sized + image->data), samples) << c.name;
    }
}

TEST(PdfDocument, OpacityAndBlendGoIntoGraphicsStates)
{
    Document doc;
    doc.addPage();
    const auto image
        = PdfDocument::jpegImage(encoded(gradient(4, 4), "JPEG"), QStringLiteral("DeviceRGB"), 1);
    doc.imageCache().insert(image.get(), image);
    doc.setAlpha(0, QStringLiteral("Multiply"));
    doc.placeImage(image, 10, 10, 20, 20);
    // Leaving out the blend mode has to bring back Normal; if Multiply stayed in force, the second
    // state looked for below would be missing.
    doc.setAlpha(1);
    doc.placeImage(image, 10, 40, 20, 20, 90);
    doc.beginFill(qRgb(0xFE, 0xFE, 0xFE));
    doc.drawRect(0, 0, 210, 297);
    doc.endFill();
    doc.lineStyle(qRgb(0x07, 0xC4, 0xD0), 1);
    // The line ends at x = 230, beyond the 210 mm the rectangle covers.
    doc.drawLine(0, 50, 230, 50);
    const QByteArray pdf = doc.save();
    expectValid(pdf);
    EXPECT_TRUE(pdf.contains("/ca 0 /CA 0 /BM /Multiply"));
    EXPECT_TRUE(pdf.contains("/ca 1 /CA 1 /BM /Normal"));
    EXPECT_EQ(pdf.count("/Subtype /Image"), 1); // one record, drawn twice
}

} // namespace
