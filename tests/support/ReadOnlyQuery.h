#pragma once

#include "sqlite/SqliteConnection.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QVariantMap>

// One statement on a read-only connection of the caller's own, beside the
// app's: the rows, or none while the file is not there or not ready.
inline QList<QVariantMap> readOnlyQuery(const QString &file, const QString &sql)
{
    if (!QFileInfo::exists(file))
        return {};
    SqliteConnection db;
    SqliteResult r;
    if (!db.open(file, SqliteConnection::ReadOnly))
        return {};
    db.setBusyTimeout(1000);
    if (!db.run(sql, {}, &r))
        return {};
    return r.rows;
}
