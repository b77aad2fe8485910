#pragma once

#include <QJsonArray>
#include <QString>

// Commits the server's row changes (AlertRowOps) into the alert database the
// app shares with the native side: its own connection with a busy timeout,
// one transaction per batch, every value bound. A batch of a push is kept
// with its push id, so the same push delivered again changes nothing.
class AlertRowWriter
{
public:
    explicit AlertRowWriter(const QString &alertDatabasePath);

    struct Result
    {
        bool ok = false;
        QString error; // the database's text, or why an op was refused
        bool repeated = false; // the push was committed before: nothing done
        QJsonArray fetches; // the "fetch" ops, for the caller to download
    };

    // All or nothing: a refused op (unknown table, bad group id) or a failed
    // statement rolls the whole batch back. pushId 0: not a push.
    Result apply(const QJsonArray &ops, qint64 pushId = 0);

    // "UPDATE_GROUP_TABLE^gid" handled on the device: the group's messages
    // count as read.
    bool markGroupRead(const QString &groupId, QString *error = nullptr);

    QString path() const { return m_path; }

private:
    QString m_path;
};
