/*
 * Keeps the list in its file alone: nothing is cached, so each operation loads the whole list,
 * works on it in memory and writes it back if it changed. load lets through well-formed entries
 * without duplicates, and save replaces the file in one step. Because a change is a read followed
 * by a write, two of them must not overlap.
 */
#include "com/utils/sync/PendingSyncFiles.h"

#include "storage/StorageLocations.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

namespace {

const QString kEntries = QStringLiteral("entries");
const QString kDirection = QStringLiteral("direction");
const QString kKind = QStringLiteral("kind");
const QString kFileName = QStringLiteral("fileName");
const QString kUp = QStringLiteral("up");
const QString kDown = QStringLiteral("down");

// The separator keeps the fields apart, so that kind and name cannot run together into the key of
// another entry. Upwards a video "a.mp4" gives "0", "VIDEO" and "a.mp4" joined by it.
QString keyOf(const PendingSyncFiles::Entry &e)
{
    return QString::number(int(e.direction)) + QChar(0x1f) + e.kind + QChar(0x1f) + e.fileName;
}

// A missing or unreadable file gives an empty list. Entries with an unknown direction, no kind or
// no name are passed over one by one, and of two equal entries the first stays, so the order of
// adding is kept.
QList<PendingSyncFiles::Entry> load()
{
    QList<PendingSyncFiles::Entry> list;
    QSet<QString> listed;
    const QString file = PendingSyncFiles::path();
    if (file.isEmpty())
        return list;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return list;
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll());
    // Anything but the shape written below counts as an empty list.
    for (const QJsonValue &value : doc.object().value(kEntries).toArray()) {
        const QJsonObject o = value.toObject();
        const QString direction = o.value(kDirection).toString();
        PendingSyncFiles::Entry entry;
        if (direction == kUp)
            entry.direction = PendingSyncFiles::Direction::Up;
        else if (direction == kDown)
            entry.direction = PendingSyncFiles::Direction::Down;
        else
            continue;
        entry.kind = o.value(kKind).toString();
        entry.fileName = o.value(kFileName).toString();
        if (entry.kind.isEmpty() || entry.fileName.isEmpty() || listed.contains(keyOf(entry)))
            continue;
        listed.insert(keyOf(entry));
        list.append(entry);
    }
    return list;
}

bool save(const QList<PendingSyncFiles::Entry> &list)
{
    const QString file = PendingSyncFiles::path();
    if (file.isEmpty())
        return false;
    // An empty list is stored as no file at all, which load reads back as empty.
    if (list.isEmpty()) {
        QFile::remove(file);
        return true;
    }
    QJsonArray array;
    for (const PendingSyncFiles::Entry &e : list) {
        array.append(QJsonObject {
            { kDirection, e.direction == PendingSyncFiles::Direction::Up ? kUp : kDown },
            { kKind, e.kind },
            { kFileName, e.fileName },
        });
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes
        = QJsonDocument(QJsonObject { { kEntries, array } }).toJson(QJsonDocument::Compact);
    // A short write is dropped before commit, so the former list stays in place.
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace

QString PendingSyncFiles::path()
{
    const QString dir = StorageLocations::applicationStorageDirectory();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QString(FILE_NAME));
}

QList<PendingSyncFiles::Entry> PendingSyncFiles::entries(Direction direction, const QString &kind)
{
    QList<Entry> out;
    for (const Entry &e : load()) {
        if (e.direction == direction && (kind.isEmpty() || e.kind == kind))
            out.append(e);
    }
    return out;
}

void PendingSyncFiles::add(const Entry &entry)
{
    QList<Entry> list = load();
    if (list.contains(entry))
        return;
    list.append(entry);
    save(list);
}

// The set of keys spares a search through the list for each new entry, and it also catches
// duplicates within the batch itself. With three entries listed and two given, one of them known,
// the list grows to four and is written once.
bool PendingSyncFiles::add(const QList<Entry> &entries)
{
    if (entries.isEmpty())
        return true;
    QList<Entry> list = load();
    QSet<QString> listed;
    listed.reserve(list.size() + entries.size());
    for (const Entry &e : list)
        listed.insert(keyOf(e));
    const qsizetype before = list.size();
    for (const Entry &e : entries) {
        if (!listed.contains(keyOf(e))) {
            listed.insert(keyOf(e));
            list.append(e);
        }
    }
    // The list can only grow here, so an equal size means that nothing was new and no write is
    // needed.
    return list.size() == before || save(list);
}

void PendingSyncFiles::remove(const Entry &entry)
{
    QList<Entry> list = load();
    if (list.removeAll(entry) > 0)
        save(list);
}

// With taken a and b, live b and c, and pending b, c and d of this kind, the result is a, b, c: b
// is not named twice, c is added from the list, and d is dropped from it.
QStringList PendingSyncFiles::withPending(
    Direction direction, const QString &kind, const QStringList &taken, const QStringList &live)
{
    QStringList names = taken;
    const QSet<QString> takenSet(taken.cbegin(), taken.cend());
    const QSet<QString> liveSet(live.cbegin(), live.cend());
    QList<Entry> list = load();
    const qsizetype before = list.size();
    // The test also collects names as it goes: true drops the entry, false keeps it. Entries of
    // the other direction or of another kind are kept untouched.
    list.removeIf([&](const Entry &e) {
        if (e.direction != direction || e.kind != kind || takenSet.contains(e.fileName))
            return false;
        if (!liveSet.contains(e.fileName))
            return true; // its row is gone or deleted
        names << e.fileName;
        return false;
    });
    if (list.size() != before)
        save(list);
    return names;
}

int PendingSyncFiles::count()
{
    return int(load().size());
}

void PendingSyncFiles::clear()
{
    save({});
}
