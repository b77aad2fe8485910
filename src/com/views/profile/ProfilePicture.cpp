/*
 * Turns a picture name into an image, trying the thumbnails folder first and the picture server
 * second, and falling back to the default picture. show() answers at once or hands the caller to a
 * PictureDownload, which collects the body, decodes it, stores it as JPEG and then answers
 * everyone waiting. Names pass through safeName() before they become a path or an address. A
 * picked picture takes a separate path: it waits under its prefixed name until adoptPicked() moves
 * it into the cache or discardPicked() deletes it. The limits, the session and the map of running
 * downloads are plain statics without a lock, so all of this has to run on one thread.
 */
#include "com/views/profile/ProfilePicture.h"

#include "bitmap/BitmapData.h"
#include "bitmap/PictureFormat.h"
#include "caret/CaretCodec.h"
#include "com/components/renderers/ThumbnailCache.h"
#include "com/model/AppModel.h"
#include "com/model/PictureServer.h"
#include "com/model/icon/CardIconModel.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "com/utils/MediaFolder.h"
#include "network/HttpSession.h"
#include "storage/PlainFileName.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QList>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

namespace {

qint64 s_byteLimit = ProfilePicture::DefaultByteLimit;
int s_timeLimitMs = ProfilePicture::DefaultTimeLimitMs;

HttpSession *network()
{
    // The session is a child of the application object and dies with it. The QPointer then turns
    // null, so a later call makes a new session instead of using a dangling pointer.
    static QPointer<HttpSession> session;
    if (!session)
        session = new HttpSession(QCoreApplication::instance());
    return session;
}

struct Waiter
{
    // Tested just before the call, so a receiver destroyed while the download ran, or by an
    // earlier waiter's callback, is skipped.
    QPointer<QObject> receiver;
    ProfilePicture::Done done;
};

void deliver(const QList<Waiter> &waiters, const ProfilePicture::Shown &shown)
{
    for (const Waiter &w : waiters)
        if (w.receiver)
            w.done(shown);
}

QImage decode(QByteArray &body)
{
    // QBuffer works on the caller's array without copying it, so body has to outlive the reader.
    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!PictureFormat::choose(reader))
        reader.setDecideFormatFromContent(true);
    // The size is checked before read(), so a small body that declares huge dimensions is turned
    // away before its pixels are allocated.
    if (!reader.canRead() || !ThumbnailFetch::isDecodableSize(reader.size()))
        return {};
    return reader.read();
}

// QSaveFile writes beside the target under a temporary name and renames it
// only on commit, so a failed write leaves neither file nor fragment.
QString store(const QString &name, const QImage &image)
{
    const QString folder = MediaFolder::thumbnailFolder();
    const QString path = ProfilePicture::cachePath(name);
    if (folder.isEmpty() || path.isEmpty() || !QDir().mkpath(folder))
        return {};
    // The bytes are JPEG whatever the name's extension says, so a cached "photo.png" holds JPEG
    // data.
    const QByteArray bytes
        = JPEGEncoder(ProfilePicture::JpegQuality).encode(BitmapData::fromImage(image));
    if (bytes.isEmpty())
        return {};
    // QSaveFile writes through a link to its target: a stray link of that
    // name goes first, so nothing outside the folder is ever written.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        return {};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return path;
}

// One download of one name, with everyone waiting for it.
class PictureDownload : public QObject
{
public:
    // Maps a name to its download from the constructor until finish(). This is how show() finds a
    // download to join.
    static QHash<QString, PictureDownload *> &running()
    {
        static QHash<QString, PictureDownload *> downloads;
        return downloads;
    }

    PictureDownload(const QString &name, const QUrl &url)
        : QObject(QCoreApplication::instance())
        , m_name(name)
    {
        running().insert(name, this);
        NetworkAccess::Request request;
        request.url = url;
        request.maxRedirects = 5;
        NetworkAccess::Listener listener;
        listener.readyRead = [this] { take(); };
        listener.finished = [this] { done(); };
        listener.metaData = [this] {
            // Stops early when the announced length is already too big. take() still counts the
            // bytes that really arrive, so the limit does not depend on this header.
            if (m_reply->contentLength() > s_byteLimit)
                fail();
        };
        m_reply = network()->send(std::move(request), std::move(listener));
        // Limits the whole download, not the pause between two reads. The timer may still fire
        // between finish() and the deferred deletion, where m_finished makes it harmless.
        QTimer::singleShot(s_timeLimitMs, this, &PictureDownload::fail);
    }

    void add(Waiter waiter) { m_waiters.append(std::move(waiter)); }

private:
    void take()
    {
        if (!m_reply)
            return;
        // Counted before reading, so m_body never grows past the limit. With the default of
        // 8388608 bytes, 8388000 held and 1000 waiting make 8389000 and fail; exactly 8388608
        // passes.
        if (m_body.size() + m_reply->bytesAvailable() > s_byteLimit) {
            fail();
            return;
        }
        m_body += m_reply->readAll();
    }

    void done()
    {
        if (!m_reply)
            return;
        // Collects bytes that arrived without a readyRead of their own. This can exceed the limit
        // and end in fail(), which resets m_reply, hence the second null test before the status is
        // read.
        take();
        if (!m_reply)
            return;
        const int status = m_reply->status();
        if (m_reply->error() != NetworkAccess::NoError || status < 200 || status >= 300) {
            fail();
            return;
        }
        dropReply();
        const QImage image = decode(m_body);
        m_body.clear();
        if (image.isNull()) {
            fail();
            return;
        }
        // A picture that cannot be cached is still shown; the next showing
        // fetches it again.
        finish({ ProfilePicture::Origin::Fetched, image, store(m_name, image) });
    }

    void fail()
    {
        finish({ ProfilePicture::Origin::Default, ProfilePicture::defaultPicture(), {} });
    }

    // Every ending comes through here, and only the first one counts. The name leaves the map and
    // the waiters move to a local list before any callback runs, so a callback may call show() for
    // the same name without joining a finished download or changing the list being walked.
    // Deletion is deferred because callers such as done() still read members after this returns.
    void finish(const ProfilePicture::Shown &shown)
    {
        if (m_finished)
            return;
        m_finished = true;
        dropReply();
        running().remove(m_name);
        const QList<Waiter> waiters = std::move(m_waiters);
        m_waiters.clear();
        deleteLater();
        deliver(waiters, shown);
    }

    // Aborted if still running, with no more reports.
    void dropReply() { m_reply.reset(); }

    QString m_name;
    std::unique_ptr<NetworkAccess::Reply> m_reply;
    QByteArray m_body;
    QList<Waiter> m_waiters;
    bool m_finished = false;
};

} // namespace

QString ProfilePicture::safeName(const QString &name, Use use)
{
    const QStringView refused = use == Use::Sent ? QStringView(u"^") : QStringView();
    if (!isPlainFileName(name, MaxNameLength, refused))
        return {};
    // Refuses the whole Unicode control category, so tabs, line breaks and the range U+007F to
    // U+009F are out as well.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return {};
    return name;
}

QString ProfilePicture::cachePath(const QString &name)
{
    const QString folder = MediaFolder::thumbnailFolder();
    if (folder.isEmpty() || safeName(name).isEmpty())
        return {};
    return QDir(folder).filePath(name);
}

QString ProfilePicture::cachedFile(const QString &name)
{
    if (safeName(name).isEmpty())
        return {};
    return MediaFolder::existingFileIn(MediaFolder::thumbnailFolder(), name);
}

QString ProfilePicture::pickedFile(const QString &name)
{
    if (safeName(name).isEmpty())
        return {};
    return MediaFolder::find(PICK_PREFIX + name);
}

QUrl ProfilePicture::serverUrl(const QString &name)
{
    if (safeName(name).isEmpty())
        return {};
    // Encoding keeps the name a single path segment: "a b#1.jpg" becomes "a%20b%231.jpg", where a
    // bare "#" would start a fragment and cut the name short.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name));
    const QUrl url(PictureServer::base() + PictureServer::PICTURE_PATH + encoded, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

QString ProfilePicture::pickRequest(const QString &emailId)
{
    // An address without "@" is used whole, since section() then returns the full text.
    const QString local = emailId.section(u'@', 0, 0);
    return CaretCodec::join({ QString(PICK_ACTION), QString(PICK_ACTION),
        CaretCodec::userField(local), QStringLiteral("0") });
}

QString ProfilePicture::pickedName(const QString &answer)
{
    if (!answer.contains(u'@'))
        return {};
    const QString name = answer.section(u'@', 1, 1);
    // The name is tested with the prefix too, because the picked file carries it. A name of 246
    // characters passes alone but makes 251 with "temp_", over the limit of 250, so 245 is the
    // longest accepted.
    if (safeName(name, Use::Sent).isEmpty() || safeName(PICK_PREFIX + name, Use::Sent).isEmpty())
        return {};
    return name;
}

bool ProfilePicture::adoptPicked(const QString &name)
{
    const QString source = pickedFile(name);
    const QString target = cachePath(name);
    if (source.isEmpty() || target.isEmpty() || !QDir().mkpath(MediaFolder::thumbnailFolder()))
        return false;
    // The picker's file is its own: a name of it already cached (or a stray
    // link of that name) gives way.
    const QFileInfo existing(target);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well. The
    // target has to go first because QFile::rename does not overwrite an existing file.
    if ((existing.exists() || existing.isSymLink()) && !QFile::remove(target))
        return false;
    if (QFile::rename(source, target))
        return true;
    // The external media folder may be another file system.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    in.close();
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return false;
    // The source is deleted only after the commit, so a failed copy leaves the picked file in
    // place for another try. A failed delete does not change the result, as the cache already
    // holds the picture.
    QFile::remove(source);
    return true;
}

bool ProfilePicture::discardPicked(const QString &name)
{
    // Looks up the prefixed name only, so the cached picture of the same name stays.
    const QString path = pickedFile(name);
    return !path.isEmpty() && QFile::remove(path);
}

bool ProfilePicture::isOffline()
{
    const AppModel &model = AppModel::getInstance();
    return !model.bWIFIConnected && !model.bNetConnected;
}

QImage ProfilePicture::defaultPicture()
{
    return CardIconModel::getInstance().user_Pic_320_xx();
}

void ProfilePicture::show(const QString &name, QObject *receiver, Done done)
{
    if (!receiver || !done)
        return;
    if (safeName(name).isEmpty()) {
        done({ Origin::Default, defaultPicture(), {} });
        return;
    }
    // The cache is asked before the connection state, so known pictures still appear offline.
    const QString file = cachedFile(name);
    if (!file.isEmpty()) {
        const QImage image(file);
        // A cached file that no longer reads shows the default; it is the
        // name's file, so it is not fetched over.
        if (image.isNull())
            done({ Origin::Default, defaultPicture(), {} });
        else
            done({ Origin::Cached, image, file });
        return;
    }
    const QUrl url = serverUrl(name);
    if (isOffline() || url.isEmpty()) {
        done({ Origin::Default, defaultPicture(), {} });
        return;
    }
    PictureDownload *download = PictureDownload::running().value(name);
    if (!download)
        download = new PictureDownload(name, url);
    // A new download and a joined one are treated alike from here: the caller waits in the list
    // and is answered by finish().
    download->add({ receiver, std::move(done) });
}

int ProfilePicture::fetchesInFlight()
{
    return int(PictureDownload::running().size());
}

void ProfilePicture::setLimits(qint64 byteLimit, int timeLimitMs)
{
    s_byteLimit = byteLimit > 0 ? byteLimit : DefaultByteLimit;
    s_timeLimitMs = timeLimitMs > 0 ? timeLimitMs : DefaultTimeLimitMs;
}
