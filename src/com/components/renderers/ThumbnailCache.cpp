#include "com/components/renderers/ThumbnailCache.h"

#include "bitmap/BitmapData.h"
#include "bitmap/PictureFormat.h"
#include "com/model/DataModel/RecommendationDAO.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "com/pdf/encoding/PNGEncoder.h"
#include "com/utils/MediaFolder.h"
#include "network/HttpSession.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUuid>

namespace {

// Shared by all fetches. A new byte limit also applies to a running fetch at its next check, while
// the time limit is read once when the timer starts.
qint64 s_byteLimit = ThumbnailFetch::DefaultByteLimit;
int s_timeLimitMs = ThumbnailFetch::DefaultTimeLimitMs;

} // namespace

void ThumbnailFetch::setLimits(qint64 byteLimit, int timeLimitMs)
{
    // Zero or a negative value brings back the default.
    s_byteLimit = byteLimit > 0 ? byteLimit : DefaultByteLimit;
    s_timeLimitMs = timeLimitMs > 0 ? timeLimitMs : DefaultTimeLimitMs;
}

qint64 ThumbnailFetch::byteLimit()
{
    return s_byteLimit;
}

int ThumbnailFetch::timeLimitMs()
{
    return s_timeLimitMs;
}

bool ThumbnailFetch::isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool ThumbnailFetch::isDecodableSize(const QSize &size)
{
    // The product is formed in 64 bits, so that two large sides cannot overflow an int and slip
    // under the pixel limit.
    return size.isValid() && !size.isEmpty() && size.width() <= MaxSide && size.height() <= MaxSide
        && qint64(size.width()) * size.height() <= MaxPixels;
}

// Looks for the text anywhere in the address, so "photo.png?size=2" still counts as PNG.
// Everything else, "photo.Png" included, becomes ".jpg". The result also selects the encoder in
// store.
QString ThumbnailFetch::extensionFor(const QString &address)
{
    return address.contains(QLatin1String(".png")) || address.contains(QLatin1String(".PNG"))
        ? QStringLiteral(".png")
        : QStringLiteral(".jpg");
}

HttpSession *ThumbnailFetch::network()
{
    static QPointer<HttpSession> session;
    if (!session)
        session = new HttpSession(QCoreApplication::instance());
    return session;
}

ThumbnailFetch::ThumbnailFetch(
    const QString &address, const QString &recommendationId, QObject *parent)
    : QObject(parent)
    , m_url(QUrl(address, QUrl::StrictMode))
    , m_address(address)
    , m_recommendationId(recommendationId)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { finish(Outcome::TimedOut); });
    if (!isFetchable(m_url)) {
        QTimer::singleShot(0, this, [this] { finish(Outcome::Refused); });
        return;
    }
    NetworkAccess::Request request;
    request.url = m_url;
    request.redirects = NetworkAccess::Redirects::Ask;
    request.maxRedirects = MaxRedirects;
    NetworkAccess::Listener listener;
    listener.readyRead = [this] { onReadyRead(); };
    listener.finished = [this] { onFinished(); };
    listener.redirected = [this](const QUrl &target) { onRedirected(target); };
    listener.metaData = [this] {
        if (m_reply->contentLength() > s_byteLimit)
            finish(Outcome::Failed);
    };
    m_reply = network()->send(std::move(request), std::move(listener));
    m_timer->start(s_timeLimitMs);
}

ThumbnailFetch::~ThumbnailFetch()
{
    dropReply();
}

void ThumbnailFetch::dropReply()
{
    // Aborted if still running, with no more reports.
    m_reply.reset();
}

void ThumbnailFetch::onRedirected(const QUrl &target)
{
    // The target is already resolved against the address that redirected.
    if (!isFetchable(target) || ++m_redirects > MaxRedirects) {
        finish(Outcome::Refused);
        return;
    }
    m_reply->followRedirect();
}

void ThumbnailFetch::onReadyRead()
{
    if (!m_reply)
        return;
    // Checked before reading, so the collected body doesn't grow past the limit.
    if (m_body.size() + m_reply->bytesAvailable() > s_byteLimit) {
        finish(Outcome::Failed);
        return;
    }
    m_body += m_reply->readAll();
}

void ThumbnailFetch::onFinished()
{
    if (!m_reply || m_outcome != Outcome::Running)
        return;
    onReadyRead();
    if (m_outcome != Outcome::Running)
        return;
    const int status = m_reply->status();
    const bool ok = m_reply->error() == NetworkAccess::NoError && status >= 200 && status < 300;
    dropReply();
    if (!ok) {
        finish(Outcome::Failed);
        return;
    }
    QBuffer buffer(&m_body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!PictureFormat::choose(reader))
        reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || !isDecodableSize(reader.size())) {
        finish(Outcome::Failed);
        return;
    }
    QImage image = reader.read();
    m_body.clear();
    if (image.isNull()) {
        finish(Outcome::Failed);
        return;
    }
    m_image = image;
    Q_EMIT imageReady(m_image);
    if (m_recommendationId.isEmpty()) {
        finish(Outcome::Shown);
        return;
    }
    finish(store(m_image) ? Outcome::Stored : Outcome::Failed);
}

bool ThumbnailFetch::store(const QImage &image)
{
    const QString folder = MediaFolder::thumbnailFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const QString extension = extensionFor(m_address);
    const BitmapData bitmap = BitmapData::fromImage(image);
    const QByteArray bytes = extension == QLatin1String(".png")
        ? PNGEncoder::encode(bitmap)
        : JPEGEncoder(JpegQuality).encode(bitmap);
    if (bytes.isEmpty())
        return false;
    // A fresh UUID keeps thumbnails from overwriting one another, even when they come from the
    // same address.
    const QString name = QString(MediaFolder::THUMBNAIL_PREFIX)
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + extension;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves no half-written thumbnail.
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    m_storedName = name;
    // Updated after the commit, so that the record doesn't name a file that was not written.
    if (!m_recommendationId.isEmpty())
        RecommendationDAO().UpdateRecommendationFilePath(m_recommendationId, name);
    return true;
}

void ThumbnailFetch::finish(Outcome outcome)
{
    if (m_outcome != Outcome::Running)
        return;
    // Set before the clean-up and the signal, so that a call arriving during either returns at the
    // check above. The signal goes last, when timer, reply and body are already released.
    m_outcome = outcome;
    m_timer->stop();
    dropReply();
    m_body.clear();
    Q_EMIT finished(outcome);
}
