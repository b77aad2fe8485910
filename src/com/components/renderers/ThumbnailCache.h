#pragma once

#include "network/NetworkAccess.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

class HttpSession;
class QTimer;

// One fetch of a clue's remote thumbnail, kept on the device once loaded:
// the picture is encoded again (PNG when the address names a ".png"/".PNG",
// else JPEG at quality 15), written to the thumbnails folder as "th_" + a new
// 36-character id + ".png"/".jpg", and the name recorded in the clue's
// LocalThumbnail. Any failure ends the fetch quietly; the next showing tries
// again.
//
// What comes from the network is held to these limits before anything of it
// is used:
//   - only http and https addresses are fetched, and redirects are followed
//     only to http(s), at most MaxRedirects of them;
//   - at most byteLimit() bytes are taken (an announced larger body is
//     refused before it is read), and the whole fetch ends after timeLimitMs();
//   - the picture's size is read from its header and must be known, at most
//     MaxSide on each side and MaxPixels in all, before it is decoded;
//   - the file is written only under the name made here, inside the
//     thumbnails folder.
//
// A fetch without a clue id (a look-up result no note holds yet) only
// decodes the picture: nothing is written, and the outcome is Shown.
//
// Deleting the fetch stops it: the reply is aborted and nothing is written
// or recorded, so a card handed a new row simply drops its fetch.
class ThumbnailFetch : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 DefaultByteLimit = 4 * 1024 * 1024;
    static constexpr int DefaultTimeLimitMs = 20000;
    static constexpr int MaxRedirects = 5;
    static constexpr int MaxSide = 4096;
    static constexpr qint64 MaxPixels = 8 * 1024 * 1024;
    static constexpr int JpegQuality = 15;

    enum class Outcome {
        Running,
        Stored, // written and recorded
        Shown, // decoded only: no clue id to keep it for
        Refused, // not an http(s) address, or a redirect elsewhere
        Failed, // network error, HTTP error, over the limits, no picture
        TimedOut,
    };

    // Starts at once; nothing starts for an address that is not http(s) (the
    // outcome is Refused and finished() follows from the event loop).
    ThumbnailFetch(
        const QString &address, const QString &recommendationId, QObject *parent = nullptr);
    ~ThumbnailFetch() override;

    QUrl address() const { return m_url; }
    QString recommendationId() const { return m_recommendationId; }
    Outcome outcome() const { return m_outcome; }
    // The decoded picture (also when it could not be stored).
    QImage image() const { return m_image; }
    // "th_" + id + ".png"/".jpg" once stored.
    QString storedName() const { return m_storedName; }

    // Limits for fetches started from now on (tests shorten them);
    // a value <= 0 brings back the default.
    static void setLimits(qint64 byteLimit, int timeLimitMs);
    static qint64 byteLimit();
    static int timeLimitMs();

    static bool isFetchable(const QUrl &url);
    // Whether a picture of that announced size may be decoded.
    static bool isDecodableSize(const QSize &size);
    // ".png" for an address naming a PNG, else ".jpg".
    static QString extensionFor(const QString &address);
    // The shared session of every fetch (made on first use, lives with the app).
    static HttpSession *network();

Q_SIGNALS:
    // Once, whatever the outcome; not after the fetch was deleted.
    void finished(ThumbnailFetch::Outcome outcome);
    // The decoded picture, before it is stored.
    void imageReady(const QImage &image);

private:
    void onReadyRead();
    void onFinished();
    void onRedirected(const QUrl &target);
    void finish(Outcome outcome);
    void dropReply();
    bool store(const QImage &image);

    QUrl m_url;
    QString m_address;
    QString m_recommendationId;
    std::unique_ptr<NetworkAccess::Reply> m_reply;
    QTimer *m_timer = nullptr;
    QByteArray m_body;
    QImage m_image;
    QString m_storedName;
    Outcome m_outcome = Outcome::Running;
    int m_redirects = 0;
};
