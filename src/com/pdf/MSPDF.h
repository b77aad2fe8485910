#pragma once

#include "pdf/PdfDocument.h"

#include <QLatin1StringView>
#include <stdexcept>

class BitmapData;
class QWidget;

// The export's document: the PDF writer with pictures handled here. Files
// are recognised by their first bytes; a picture with an alpha channel goes
// in as an RGB image and a separate 8-bit soft mask; every image object is
// written by insertImages().
class MSPDF : public PdfDocument
{
public:
    static constexpr QLatin1StringView DEVICE_RGB { "DeviceRGB" };
    static constexpr QLatin1StringView DEVICE_GRAY { "DeviceGray" };
    static constexpr QLatin1StringView DEVICE_CMYK { "DeviceCMYK" };
    static constexpr QLatin1StringView INDEXED { "Indexed" };
    static constexpr quint16 JPEG_SOI = 0xFFD8;
    static constexpr QLatin1StringView UNSUPPORTED { "Image format not supported for now." };

    // Raised by addImageStream for a file of no recognised kind (or one of
    // a known kind that cannot be read).
    class UnsupportedImage : public std::runtime_error
    {
    public:
        explicit UnsupportedImage(const char *message = UNSUPPORTED.data());
    };
    static constexpr QLatin1StringView UNREADABLE { "The image file could not be read." };

    MSPDF(Orientation orientation = Orientation::Portrait, Unit unit = Unit::Mm,
        bool autoPageBreak = true, std::optional<PageSize> size = std::nullopt, int rotation = 0);
    ~MSPDF() override;

    // Embeds the image file held in data and places it. The same buffer
    // (the same shared data) added again reuses its record.
    virtual void addImageStream(const QByteArray &data, const QString &colorSpace,
        ResizeMode resize, double x, double y, double width, double height, double rotation = 0,
        double opacity = 1, const QString &blendMode = QStringLiteral("Normal"),
        const QString &link = {});
    // Embeds a bitmap (its mask first when it has alpha) and places it.
    virtual void addBitmapData(const BitmapData &bitmap, ResizeMode resize, double x, double y,
        double width, double height, double rotation = 0, double opacity = 1,
        const QString &blendMode = QStringLiteral("Normal"), const QString &link = {});
    // Draws a widget into a bitmap and embeds it.
    virtual void addDisplayObject(QWidget *view, ResizeMode resize, double x, double y,
        double width = 0, double height = 0, double rotation = 0, double opacity = 1,
        bool keepTransformation = true, const QString &imageFormat = QStringLiteral("PNG"),
        int quality = 100, const QString &blendMode = QStringLiteral("Normal"),
        const QString &link = {});

protected:
    void insertImages() override;

private:
    // Caches the record under the buffer, which is kept so its identity
    // cannot pass to another buffer while the document lives.
    void cache(const QByteArray &buffer, const ImagePtr &record);

    QList<QByteArray> m_buffers;
};
