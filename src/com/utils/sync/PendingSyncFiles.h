#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

// Attachment files that a sync run could not move: an upload that failed
// (a fault, an unreadable file, a dropped connection) and a file of a merged
// row that was not fetched. The next run sends or fetches them again, also
// when it merges nothing, and each leaves the list once it has moved.
//
// The list is a small JSON file in the application storage directory,
// outside the main database, so the database copy on Dropbox never carries
// it. It is written whole through a temporary file, once per call that
// changes it, and kept in memory between calls (read again only when the
// file changed behind it); a list that cannot be read counts as empty. Any
// thread: the calls run one at a time.
class PendingSyncFiles
{
public:
    static constexpr QLatin1StringView FILE_NAME { "syncPending.json" };

    enum class Direction { Up, Down };

    // A file row as the file steps hold it: the kind word ("THUMB",
    // "PICTURE", "VOICE", "VIDEO", "VIDEO_THUMB", "FILE", "RECOMMENDATION")
    // and the FileName of that kind's list.
    struct Entry
    {
        Direction direction = Direction::Up;
        QString kind;
        QString fileName;
        bool operator==(const Entry &) const = default;
    };

    static QString path();
    // In the order added; an empty kind gives every kind of that direction.
    static QList<Entry> entries(Direction direction, const QString &kind = QString());
    // An entry already listed is not added twice.
    static void add(const Entry &entry);
    // Many at once, in one write; false when the list could not be written
    // (then nothing of them is listed).
    static bool add(const QList<Entry> &entries);
    static void remove(const Entry &entry);
    // Many at once, in one write; false when the list could not be written
    // (then all of them stay listed).
    static bool remove(const QList<Entry> &entries);
    // The names of a kind's list: the row names taken, then those of the
    // kind's pending entries whose row is live and not taken. An entry whose
    // row is neither taken nor live leaves the list.
    static QStringList withPending(Direction direction, const QString &kind,
        const QStringList &taken, const QStringList &live);
    // Entries of both directions.
    static int count();
    static void clear();
    // How many times this process has written the list.
    static int writes();
};
