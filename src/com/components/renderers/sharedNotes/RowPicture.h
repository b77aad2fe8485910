#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <functional>

class ThumbnailFetch;

// The picture of a list row: a local file when one reads, else the row's
// default; then, online and with a server address, the server's picture
// replaces the default once it arrives. Server pictures are decoded only,
// never stored. Rows are recycled, so each show() first drops the fetch of
// the record before: a late picture never lands on another record.
class RowPicture : public QObject
{
    Q_OBJECT
public:
    enum class Source { Fallback, Local, Server };
    // Draws what is shown now: at once for a local or default picture, later
    // for the server's.
    using Painter = std::function<void(const QImage &image, Source source)>;

    RowPicture(QObject *parent, Painter paint);
    ~RowPicture() override;

    // localPath may be empty; an empty serverUrl fetches nothing. Returns
    // what is shown at once.
    Source show(
        const QString &localPath, const QImage &fallback, const QUrl &serverUrl, bool offline);
    // Stops a running fetch; its picture is never shown.
    void drop();
    // The server picture being fetched now; nullptr when none.
    ThumbnailFetch *fetch() const;

    // The picture zoomed to fill a square of that side, its corners rounded.
    static QPixmap roundedSquare(const QImage &image, int side, int radius);

private:
    static QPixmap drawRoundedSquare(const QImage &image, int side, int radius);

    Painter m_paint;
    QPointer<ThumbnailFetch> m_fetch;
};
