#include "com/components/renderers/sharedNotes/RowPicture.h"

#include "bitmap/PictureFormat.h"
#include "com/components/renderers/ThumbnailCache.h"

#include <QPainter>
#include <QPainterPath>
#include <deque>

RowPicture::RowPicture(QObject *parent, Painter paint)
    : QObject(parent)
    , m_paint(std::move(paint))
{
}

RowPicture::~RowPicture()
{
    drop();
}

RowPicture::Source RowPicture::show(
    const QString &localPath, const QImage &fallback, const QUrl &serverUrl, bool offline)
{
    drop();
    if (!localPath.isEmpty()) {
        if (const QImage image = PictureFormat::read(localPath); !image.isNull()) {
            m_paint(image, Source::Local);
            return Source::Local;
        }
    }
    m_paint(fallback, Source::Fallback);
    if (offline || serverUrl.isEmpty())
        return Source::Fallback;
    // Without a clue id the fetch only decodes: nothing is written. A failed
    // fetch keeps the default picture. The address goes as encoded: decoded,
    // a blank in the name would make it no address at all.
    m_fetch = new ThumbnailFetch(serverUrl.toString(QUrl::FullyEncoded), QString(), this);
    connect(m_fetch, &ThumbnailFetch::imageReady, this, [this](const QImage &image) {
        if (!image.isNull())
            m_paint(image, Source::Server);
    });
    connect(m_fetch, &ThumbnailFetch::finished, this, [this] {
        if (m_fetch)
            m_fetch->deleteLater();
        m_fetch = nullptr;
    });
    return Source::Fallback;
}

void RowPicture::drop()
{
    if (m_fetch) {
        // Disconnected first, so nothing the fetch emits while being deleted can reach the
        // painter.
        m_fetch->disconnect(this);
        delete m_fetch;
    }
    m_fetch = nullptr;
}

QPixmap RowPicture::roundedSquare(const QImage &image, int side, int radius)
{
    // Most rows of a list show the same default picture: the last few
    // squares are kept, by the image's key (which changes with its pixels).
    struct Made
    {
        qint64 image;
        int side;
        int radius;
        QPixmap square;
    };
    static std::deque<Made> made;
    constexpr size_t kKept = 4;
    const qint64 key = image.cacheKey();
    for (const Made &m : made)
        if (m.image == key && m.side == side && m.radius == radius)
            return m.square;
    QPixmap out = drawRoundedSquare(image, side, radius);
    made.push_front({ key, side, radius, out });
    if (made.size() > kKept)
        made.pop_back();
    return out;
}

QPixmap RowPicture::drawRoundedSquare(const QImage &image, int side, int radius)
{
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    if (image.isNull() || side <= 0)
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    p.setClipPath(clip);
    const QSizeF scaled
        = QSizeF(image.size()).scaled(QSizeF(side, side), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled.width(),
                    scaled.height()),
        image);
    return out;
}

ThumbnailFetch *RowPicture::fetch() const
{
    return m_fetch;
}
