#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The fresh copy of the main database a package is built from: the whole of
// tovraMainDB.sqlite written to ShareDAO::sharePackagePath() through SQLite
// (the backup API on a worker thread), never a copy of the live file, so a
// write in progress on the main connection is never caught half done. The
// one call the share screens make before ShareDAO::extractShareDB.
class SharePackageCopy
{
public:
    // ok false with SQLite's text when the copy could not be made; a partial
    // copy is removed first. done runs on the caller's thread, only while
    // owner lives.
    using Done = std::function<void(bool ok, const QString &errorText)>;

    static void copyMainDatabase(QObject *owner, Done done);
    // The same between two given files (tests, benchmarks).
    static void copy(const QString &from, const QString &to, QObject *owner, Done done);
};
