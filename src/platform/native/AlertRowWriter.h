#pragma once

#include <QJsonArray>
#include <QString>

// Commits the server's row changes (AlertRowOps) into the alert database the
// app shares with the native side: its own connection with a busy timeout,
// one transaction per batch, every value bound. A batch of a push is kept
// with its push id, so the same push delivered again changes nothing.
//
// Only the nine alert tables (in any letter case, as SQLite matches them)
// and GRP_<1 to 18 digits> are written. Column names are looked up in the
// table's own column list and spelled from it; a column the table lacks (an
// older variant of it) is left out of the values, and a condition on such a
// column matches no row. An empty where matches no row either and an upsert
// without a key is refused, so a change never reaches a whole table by
// accident. Each call opens the file
// on a connection of its own and closes it before it returns.
class AlertRowWriter
{
public:
    static constexpr int BusyTimeoutMs = 5000;
    // Where the push ids of committed batches are kept, in the alert database.
    static constexpr QLatin1StringView PushLogTable { "NativePushLog" };

    explicit AlertRowWriter(const QString &alertDatabasePath);

    struct Result
    {
        bool ok = false;
        QString error; // the database's text, or why an op was refused
        bool repeated = false; // the push was committed before: nothing done
        // The "fetch" ops, for the caller to download: {path, into, name} with
        // a path on the server ("/..."), into "thumbnails" or "media" and a
        // plain file name. A repeated push gives them again, in case the
        // first delivery stopped before its downloads.
        QJsonArray fetches;
    };

    // All or nothing: a refused op (unknown table, bad group id, a value that
    // is a list or an object, a fetch whose name is not plain) or a failed
    // statement rolls the whole batch back. pushId 0: not a push. A missing
    // file is not created: ok false.
    Result apply(const QJsonArray &ops, qint64 pushId = 0);

    // "UPDATE_GROUP_TABLE^gid" handled on the device: the group's received
    // rows count as read (isViewed 1, which is what the app's unread count
    // looks at) and its BroadcastGroup row's NewMsgCount goes back to 0. A
    // group without a message table yet has nothing unread.
    bool markGroupRead(const QString &groupId, QString *error = nullptr);

    QString path() const { return m_path; }

    // "GRP_" and the group's number (leading zeros dropped, as the app names
    // the table); "" unless the id is 1 to 18 ASCII digits.
    static QString groupTableName(const QString &groupId);
    // The statement that makes a group's message table with the app's
    // columns and declared types; "" for a bad id.
    static QString createGroupTableStatement(const QString &groupId);

private:
    QString m_path;
};
