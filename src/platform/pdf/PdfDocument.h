#pragma once

#include <QByteArray>
#include <QHash>
#include <QRgb>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QImage;

// A small PDF writer: A4 (or any) pages in millimetres from the top-left
// corner, the standard core fonts with their real metrics, text, lines,
// filled rectangles, links, opacity and blend states and placed images.
// Content streams are deflated with zlib.
//
// The drawing operations are virtual so a test can record the layout a
// caller asks for while the real document is still written. Image objects
// are written by insertImages() when the document is finished; a subclass
// replaces that step with its own through the object primitives below.
class PdfDocument
{
public:
    enum class Orientation { Portrait, Landscape };
    enum class Unit { Mm, Pt };
    enum class CoreFont {
        Helvetica,
        HelveticaBold,
        HelveticaOblique,
        HelveticaBoldOblique,
        TimesRoman,
        TimesBold,
        TimesItalic,
        TimesBoldItalic,
        Courier,
        CourierBold,
        CourierOblique,
        CourierBoldOblique,
    };
    // How a placed image fills its box.
    enum class ResizeMode { None, FitToBox, Stretch };
    struct PageSize
    {
        double widthMm = 210;
        double heightMm = 297;
        static PageSize a4() { return {}; }
    };

    // One image object and what placing it needs.
    struct ImageRecord
    {
        virtual ~ImageRecord() = default;
        int resourceNumber = 0;
        int objectNumber = 0;
        int width = 0;
        int height = 0;
        bool masked = false;
        QString colorSpace = QStringLiteral("DeviceRGB");
        int bitsPerComponent = 8;
        QString filter; // empty: none
        QString decodeParameters; // a whole "/DecodeParms ..." entry, or empty
        std::optional<QList<int>> transparency;
        QByteArray palette;
        QByteArray data;
        // PNG and GIF records write their decode parameters and colour key.
        bool writesPngEntries = false;
    };
    using ImagePtr = std::shared_ptr<ImageRecord>;

    PdfDocument(Orientation orientation = Orientation::Portrait, Unit unit = Unit::Mm,
        bool autoPageBreak = true, std::optional<PageSize> size = std::nullopt, int rotation = 0);
    virtual ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // Document.
    virtual void setTitle(const QString &title);
    // Viewers open the document at the full width of the page.
    virtual void setOpenAtFullWidth();

    // Pages, counted from 1.
    virtual void addPage();
    virtual int currentPage() const;
    virtual int pageCount() const;
    virtual void gotoPage(int page);

    // Filled rectangles: begin the fill, draw the rectangle(s), end the fill
    // (which paints them).
    virtual void beginFill(QRgb color, double opacity = 1.0);
    virtual void drawRect(double x, double y, double width, double height);
    virtual void endFill();

    // Text. A single text has its baseline at y and does not move the
    // current position; flowing text starts at the current position, wraps
    // at the right margin by the font's metrics and leaves the current y at
    // its last line.
    virtual void setTextColor(QRgb color, double opacity = 1.0);
    virtual void setFont(CoreFont font, double sizePt);
    virtual void setFontSize(double sizePt);
    virtual void setXY(double x, double y);
    virtual double getX() const;
    virtual double getY() const;
    virtual void setLeftMargin(double margin);
    virtual void setRightMargin(double margin);
    virtual void setTopMargin(double margin);
    virtual double topMargin() const;
    double leftMargin() const;
    double rightMargin() const;
    // Page size in the document's unit.
    double pageWidth() const;
    double pageHeight() const;
    // With the break on, flowing text that would pass the bottom margin goes
    // on at the top of a new page; the handler runs right after that page is
    // added (to paint its background again, say).
    void setAutoPageBreak(bool on, double bottomMargin = 20);
    bool autoPageBreak() const;
    void setPageBreakHandler(std::function<void()> handler);
    virtual void writeText(double lineHeight, const QString &text, const QString &link = {});
    virtual void addText(const QString &text, double x, double y);
    // The width of text in the current font and size, in the document's unit.
    virtual double textWidth(const QString &text) const;

    // Lines.
    virtual void lineStyle(QRgb color, double thickness, double opacity = 1.0);
    virtual void drawLine(double x1, double y1, double x2, double y2);

    // A link action to an address; only http and https addresses make one
    // (an empty text otherwise, which links nothing).
    virtual QString addLink(const QString &url);

    // Opacity (0–1) and blend mode ("Normal", "Multiply", …) for what is
    // drawn next.
    virtual void setAlpha(double opacity, const QString &blendMode = QStringLiteral("Normal"));
    // Places the image on the current page.
    virtual void placeImage(const ImagePtr &image, double x, double y, double width, double height,
        double rotation = 0, ResizeMode resize = ResizeMode::None, const QString &link = {});

    // Image records parsed from a file held in a buffer; null when the file
    // cannot be read as that kind.
    static ImagePtr jpegImage(const QByteArray &file, const QString &colorSpace, int resource);
    static ImagePtr pngImage(const QByteArray &file, const QString &colorSpace, int resource);
    static ImagePtr tiffImage(const QByteArray &file, const QString &colorSpace, int resource);

    // The finished document (images written, trailer and all). Finishing
    // twice gives the same bytes; drawing after it changes nothing.
    QByteArray save();

    // WinAnsiEncoding bytes of text; what the encoding cannot show becomes
    // "?" and control characters are dropped.
    static QByteArray toWinAnsi(const QString &text);
    // A PDF literal string body: "(", ")" and "\" escaped.
    static QByteArray escapeString(const QByteArray &bytes);

protected:
    // The cache of image records, keyed by the identity of the source object
    // they were made from.
    QHash<const void *, ImagePtr> &imageCache();
    const QHash<const void *, ImagePtr> &imageCache() const;

    // Writes every image object; runs once, when the document is finished.
    virtual void insertImages();
    // Object primitives for insertImages(): starts an object and gives its
    // number; writes a line (with its line feed), raw bytes, a stream.
    int newObject();
    void writeLine(const QByteArray &line);
    void writeBytes(const QByteArray &bytes);
    void writeStream(const QByteArray &bytes);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
