#include "com/utils/sync/PendingSyncFiles.h"

#include "storage/StorageLocations.h"
#include "text/JsonText.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <mutex>
#include <optional>

// Found by argument lookup from QSet<Entry>, so outside the unnamed namespace.
static size_t qHash(const PendingSyncFiles::Entry &e, size_t seed = 0)
{
    return qHashMulti(seed, int(e.direction), e.kind, e.fileName);
}

namespace {

const QString kEntries = QStringLiteral("entries");
const QString kDirection = QStringLiteral("direction");
const QString kKind = QStringLiteral("kind");
const QString kFileName = QStringLiteral("fileName");
const QString kUp = QStringLiteral("up");
const QString kDown = QStringLiteral("down");

using Entry = PendingSyncFiles::Entry;

// What the file held when it was last read or written here; another stamp
// means another list (a new storage directory, a file put there by hand).
struct FileStamp
{
    QString path;
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    bool operator==(const FileStamp &) const = default;
};

FileStamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    return { path, info.exists(), info.exists() ? info.size() : 0,
        info.exists() ? info.lastModified() : QDateTime() };
}

// The list as the file holds it, kept between calls so that a call reads the
// file only when it changed behind this class, and writes it once.
struct List
{
    FileStamp stamp;
    bool loaded = false;
    QList<Entry> entries;
    QSet<Entry> listed;
};

std::mutex listMutex;
int writeCount = 0;

List &theList()
{
    static List list;
    return list;
}

QList<Entry> parse(const QByteArray &bytes)
{
    QList<Entry> list;
    QSet<Entry> listed;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Anything but the shape written below counts as an empty list.
    for (const QJsonValue &value : doc.object().value(kEntries).toArray()) {
        const QJsonObject o = value.toObject();
        const QString direction = o.value(kDirection).toString();
        Entry entry;
        if (direction == kUp)
            entry.direction = PendingSyncFiles::Direction::Up;
        else if (direction == kDown)
            entry.direction = PendingSyncFiles::Direction::Down;
        else
            continue;
        entry.kind = o.value(kKind).toString();
        entry.fileName = o.value(kFileName).toString();
        if (entry.kind.isEmpty() || entry.fileName.isEmpty() || listed.contains(entry))
            continue;
        listed.insert(entry);
        list.append(entry);
    }
    return list;
}

// The list, read again when the file is not the one last seen. Called with
// listMutex held.
List &current()
{
    List &list = theList();
    const FileStamp now = stampOf(PendingSyncFiles::path());
    if (list.loaded && list.stamp == now)
        return list;
    list.stamp = now;
    list.loaded = true;
    list.entries.clear();
    QFile in(now.path);
    if (!now.path.isEmpty() && in.open(QIODevice::ReadOnly))
        list.entries = parse(in.readAll());
    list.listed = QSet<Entry>(list.entries.cbegin(), list.entries.cend());
    return list;
}

// The whole list in the stored shape, written by hand: a list of tens of
// thousands of files is written in a few milliseconds.
QByteArray toJson(const QList<Entry> &list)
{
    QByteArray out;
    out.reserve(64 + list.size() * 64);
    out += "{\"entries\":[";
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Entry &e = list.at(i);
        if (i > 0)
            out += ',';
        out += "{\"direction\":";
        out += e.direction == PendingSyncFiles::Direction::Up ? "\"up\"" : "\"down\"";
        out += ",\"fileName\":";
        appendJsonString(out, e.fileName);
        out += ",\"kind\":";
        appendJsonString(out, e.kind);
        out += '}';
    }
    out += "]}";
    return out;
}

// The list becomes the stored one; on a failure the stored one stays.
// listed: the set of the list's entries, when the caller has it at hand.
// Called with listMutex held.
bool save(List &stored, QList<Entry> list, std::optional<QSet<Entry>> listed = {})
{
    const QString file = stored.stamp.path;
    if (file.isEmpty())
        return false;
    if (list.isEmpty()) {
        QFile::remove(file);
    } else {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        const QByteArray bytes = toJson(list);
        if (out.write(bytes) != bytes.size()) {
            out.cancelWriting();
            return false;
        }
        if (!out.commit())
            return false;
    }
    ++writeCount;
    stored.stamp = stampOf(file);
    stored.listed = listed ? std::move(*listed) : QSet<Entry>(list.cbegin(), list.cend());
    stored.entries = std::move(list);
    return true;
}

} // namespace

QString PendingSyncFiles::path()
{
    const QString dir = StorageLocations::applicationStorageDirectory();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QString(FILE_NAME));
}

QList<PendingSyncFiles::Entry> PendingSyncFiles::entries(Direction direction, const QString &kind)
{
    const std::lock_guard lock(listMutex);
    QList<Entry> out;
    for (const Entry &e : current().entries) {
        if (e.direction == direction && (kind.isEmpty() || e.kind == kind))
            out.append(e);
    }
    return out;
}

void PendingSyncFiles::add(const Entry &entry)
{
    add(QList<Entry> { entry });
}

bool PendingSyncFiles::add(const QList<Entry> &entries)
{
    if (entries.isEmpty())
        return true;
    const std::lock_guard lock(listMutex);
    List &stored = current();
    QList<Entry> list;
    QSet<Entry> listed;
    for (const Entry &e : entries) {
        if (stored.listed.contains(e) || listed.contains(e))
            continue;
        if (list.isEmpty()) {
            list = stored.entries;
            listed = stored.listed;
        }
        listed.insert(e);
        list.append(e);
    }
    return list.isEmpty() || save(stored, std::move(list), std::move(listed));
}

void PendingSyncFiles::remove(const Entry &entry)
{
    remove(QList<Entry> { entry });
}

bool PendingSyncFiles::remove(const QList<Entry> &entries)
{
    const std::lock_guard lock(listMutex);
    List &stored = current();
    QSet<Entry> gone;
    for (const Entry &e : entries) {
        if (stored.listed.contains(e))
            gone.insert(e);
    }
    if (gone.isEmpty())
        return true;
    QList<Entry> list = stored.entries;
    list.removeIf([&](const Entry &e) { return gone.contains(e); });
    QSet<Entry> listed = stored.listed;
    listed.subtract(gone);
    return save(stored, std::move(list), std::move(listed));
}

QStringList PendingSyncFiles::withPending(
    Direction direction, const QString &kind, const QStringList &taken, const QStringList &live)
{
    QStringList names = taken;
    const QSet<QString> takenSet(taken.cbegin(), taken.cend());
    const QSet<QString> liveSet(live.cbegin(), live.cend());
    const std::lock_guard lock(listMutex);
    List &stored = current();
    QList<Entry> list = stored.entries;
    const qsizetype before = list.size();
    list.removeIf([&](const Entry &e) {
        if (e.direction != direction || e.kind != kind || takenSet.contains(e.fileName))
            return false;
        if (!liveSet.contains(e.fileName))
            return true; // its row is gone or deleted
        names << e.fileName;
        return false;
    });
    if (list.size() != before)
        save(stored, std::move(list));
    return names;
}

int PendingSyncFiles::count()
{
    const std::lock_guard lock(listMutex);
    return int(current().entries.size());
}

void PendingSyncFiles::clear()
{
    const std::lock_guard lock(listMutex);
    save(current(), {});
}

int PendingSyncFiles::writes()
{
    const std::lock_guard lock(listMutex);
    return writeCount;
}
