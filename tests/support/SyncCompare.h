#pragma once

// What two synced phones must agree on: the rows of the sixteen synced
// tables (every column but the sync mark) and the files behind the live
// attachment rows.

#include "sqlite/SqliteConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <map>

namespace SyncCompare {

// The sixteen tables with their key columns.
inline const QList<std::pair<QString, QString>> &syncedTables()
{
    static const QList<std::pair<QString, QString>> tables {
        { "EventReminder", "UEventReminderID" }, { "Alerts", "UAlertID" },
        { "EventReminderTags", "UEventReminderTagsID" }, { "NoteAttachment", "UNoteAttachmentID" },
        { "NoteAttachmentTags", "UNoteAttachmentTagsID" },
        { "NoteRecommendation", "URecommendationID" }, { "NoteTags", "UNoteTagsID" },
        { "Notebook", "UBookID" }, { "NotebookXReference", "UXReferenceID" },
        { "Notes", "UNoteID" }, { "Tag", "UTagID" }, { "Todo", "UTodoID" },
        { "TodoItemTags", "UTodoItemTagsID" }, { "ToDoItems", "UTodoItemID" },
        { "TodoTags", "UTodoTagsID" }, { "Location", "ULocationID" }
    };
    return tables;
}

inline QList<QVariantMap> rowsOf(
    const QString &dbPath, const QString &sql, const QVariantList &params = {})
{
    SqliteConnection db;
    SqliteResult r;
    if (!db.open(dbPath, SqliteConnection::ReadOnly))
        return {};
    db.setBusyTimeout(3000);
    if (!db.run(sql, params, &r))
        return {};
    return r.rows;
}

struct StoredRow
{
    bool deleted = false;
    QString text; // every column but the sync mark, by name
};

// The rows of a table by key: columns by name, isSynced left out, NULL apart
// from the empty text.
inline std::map<QString, StoredRow> tableRows(
    const QString &dbPath, const QString &table, const QString &key)
{
    std::map<QString, StoredRow> out;
    for (const QVariantMap &row : rowsOf(dbPath, QStringLiteral("SELECT * FROM ") + table)) {
        QStringList cells;
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (it.key() == QLatin1String("isSynced"))
                continue;
            cells << it.key() + u'='
                    + (it.value().isNull() ? QStringLiteral("<null>") : it.value().toString());
        }
        out[row.value(key).toString()]
            = { row.value(QStringLiteral("isDeleted")).toInt() == 1, cells.join(u'|') };
    }
    return out;
}

// Where the two devices disagree, "table key: what" each: a row held by
// both with other values, or a live row one of them lacks. A deleted row the
// other never had is no difference: a deletion of a row that never went
// anywhere is not sent.
inline QStringList differingRows(const QString &a, const QString &b, int limit = 1 << 30)
{
    QStringList differ;
    for (const auto &[table, key] : syncedTables()) {
        const auto ra = tableRows(a, table, key);
        const auto rb = tableRows(b, table, key);
        for (const auto &[id, row] : ra) {
            const auto other = rb.find(id);
            if (other == rb.end()) {
                if (!row.deleted)
                    differ << table + u' ' + id + QStringLiteral(": only on the first: ")
                            + row.text;
            } else if (other->second.text != row.text) {
                differ << table + u' ' + id + QStringLiteral(": ") + row.text
                        + QStringLiteral(" / ") + other->second.text;
            }
        }
        for (const auto &[id, row] : rb) {
            if (!row.deleted && ra.find(id) == ra.end())
                differ << table + u' ' + id + QStringLiteral(": only on the second: ") + row.text;
        }
    }
    if (differ.size() > limit)
        differ = differ.mid(0, limit) << QStringLiteral("...");
    return differ;
}

inline int differingRowCount(const QString &a, const QString &b)
{
    return int(differingRows(a, b).size());
}

inline QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// The files a device's live attachment rows stand for, by where they lie
// ("media/x.jpg", "thumbs/th_x.jpg"), each with its hash ("" when missing).
inline std::map<QString, QByteArray> attachmentFiles(
    const QString &dbPath, const QString &media, const QString &thumbs)
{
    std::map<QString, QByteArray> files;
    for (const QVariantMap &row : rowsOf(dbPath,
             QStringLiteral("SELECT FileName, AttachmentType FROM NoteAttachment WHERE "
                            "isDeleted = 0 AND AttachmentType IN ('PICTURE', 'VOICE', "
                            "'VIDEO', 'FILE')"))) {
        const QString name = row.value("FileName").toString();
        const QString type = row.value("AttachmentType").toString();
        if (name.isEmpty() || name.contains(u'/'))
            continue;
        if (type == QLatin1String("PICTURE")) {
            files[QStringLiteral("thumbs/") + name] = fileHash(QDir(thumbs).filePath(name));
            const QString picture = name.startsWith(QLatin1String("th_")) ? name.mid(3) : name;
            files[QStringLiteral("media/") + picture] = fileHash(QDir(media).filePath(picture));
        } else {
            files[QStringLiteral("media/") + name] = fileHash(QDir(media).filePath(name));
        }
    }
    return files;
}

} // namespace SyncCompare
