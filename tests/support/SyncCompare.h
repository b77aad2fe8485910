#pragma once

// What two synced phones must agree on: the rows of the sixteen synced
// tables (every column but the sync mark) and the files behind the live
// attachment rows.

#include "sqlite/SqliteConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <map>

namespace SyncCompare {

inline const QStringList &syncedTables()
{
    static const QStringList tables { "EventReminder", "Alerts", "EventReminderTags",
        "NoteAttachment", "NoteAttachmentTags", "NoteRecommendation", "NoteTags", "Notebook",
        "NotebookXReference", "Notes", "Tag", "Todo", "TodoItemTags", "ToDoItems", "TodoTags",
        "Location" };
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

// One text per row of the table, sorted: columns by name, isSynced left out,
// NULL apart from the empty text.
inline QStringList tableRows(const QString &dbPath, const QString &table)
{
    QStringList out;
    for (const QVariantMap &row : rowsOf(dbPath, QStringLiteral("SELECT * FROM ") + table)) {
        QStringList cells;
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (it.key() == QLatin1String("isSynced"))
                continue;
            cells << it.key() + u'='
                    + (it.value().isNull() ? QStringLiteral("<null>") : it.value().toString());
        }
        out << cells.join(u'|');
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Rows one side has and the other lacks, "table: row" each, at most limit.
inline QStringList differingRows(const QString &a, const QString &b, int limit = 20)
{
    QStringList differ;
    for (const QString &table : syncedTables()) {
        const QStringList ra = tableRows(a, table);
        const QStringList rb = tableRows(b, table);
        QStringList onlyA, onlyB;
        std::set_difference(ra.begin(), ra.end(), rb.begin(), rb.end(), std::back_inserter(onlyA));
        std::set_difference(rb.begin(), rb.end(), ra.begin(), ra.end(), std::back_inserter(onlyB));
        for (const QString &r : onlyA)
            differ << table + QStringLiteral(" only first: ") + r;
        for (const QString &r : onlyB)
            differ << table + QStringLiteral(" only second: ") + r;
    }
    if (differ.size() > limit)
        differ = differ.mid(0, limit) << QStringLiteral("...");
    return differ;
}

inline int differingRowCount(const QString &a, const QString &b)
{
    int n = 0;
    for (const QString &table : syncedTables()) {
        const QStringList ra = tableRows(a, table);
        const QStringList rb = tableRows(b, table);
        QStringList d;
        std::set_symmetric_difference(
            ra.begin(), ra.end(), rb.begin(), rb.end(), std::back_inserter(d));
        n += int(d.size());
    }
    return n;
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
