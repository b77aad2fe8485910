#pragma once

// What the database benchmarks share: a folder of the run's own for the
// app's storage, fixture files built once per size from the seed schema, and
// placing one as the app's main database.

#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "sqlite/SqliteConnection.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sqlite3.h>

namespace BenchDatabase {

inline QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// SQLite set up as in the app, whose first use of it is one of its own
// connections (which turns SQLite's memory statistics off, possible only
// before SQLite starts): call first in main(), before a fixture is built
// with bare sqlite3 or a statement trace is installed (either starts
// SQLite), or the run keeps a global lock on every allocation that the app
// lacks. Memory figures kept after the open mean it came too late.
inline void startSqliteAsTheAppDoes()
{
    SqliteConnection first;
    first.open(QStringLiteral(":memory:"));
    if (sqlite3_memory_used() != 0)
        std::fprintf(stderr, "bench: SQLite started before the app set it up: its memory "
                             "statistics are on, unlike in the app\n");
}

// Takes "--notes=N" (a smaller main database for a quick run) out of the
// arguments, which Google Benchmark would refuse; notes keeps its value
// without it.
inline void takeNotesOption(int &argc, char **argv, int &notes)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--notes=", 8) == 0)
            notes = std::max(1, std::atoi(argv[i] + 8));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

// The app's storage goes to the work folder; call before the application
// object exists.
inline void useWorkDirAsHome()
{
    qputenv("HOME", workDir().path().toUtf8());
    qputenv("XDG_DATA_HOME", QDir(workDir().path()).filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(workDir().path()).filePath("config").toUtf8());
}

inline bool run(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "?");
        sqlite3_free(err);
        return false;
    }
    return true;
}

// One prepared insert, bound and stepped per row.
struct Inserter
{
    sqlite3_stmt *st = nullptr;
    Inserter(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
    ~Inserter() { sqlite3_finalize(st); }
    Inserter(const Inserter &) = delete;
    Inserter &operator=(const Inserter &) = delete;
    void text(int i, const QByteArray &v)
    {
        sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    void integer(int i, int v) { sqlite3_bind_int(st, i, v); }
    void step()
    {
        sqlite3_step(st);
        sqlite3_reset(st);
    }
};

// A new file `name` in the work folder with the seed schema, handed open to
// fill; closed afterwards. Empty when the schema cannot be read.
inline QString buildFromSchema(const QString &name, const std::function<void(sqlite3 *)> &fill)
{
    const QString path = workDir().filePath(name);
    QFile schemaFile(QStringLiteral(TOVRA_SOURCE_DIR "/assets/Data/seed/schema.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly))
        return {};
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    run(db, "PRAGMA page_size = 2048");
    run(db, schemaFile.readAll().constData());
    fill(db);
    sqlite3_close(db);
    return path;
}

// The fixture of each size, built on first use.
inline QString cachedFixture(int size, const std::function<QString(int)> &build)
{
    static std::map<int, QString> built;
    auto it = built.find(size);
    if (it == built.end())
        it = built.emplace(size, build(size)).first;
    return it->second;
}

// A copy of file that SQLite has analysed, made on first use and kept for
// the run; empty when it cannot be made. The bare side of a comparison reads
// it, so it plans with all that ANALYZE tells SQLite, while the app reads its
// file as the app leaves it: the app runs no ANALYZE, and no fixture does.
inline QString analysedCopy(const QString &file)
{
    static std::map<QString, QString> made;
    if (const auto it = made.find(file); it != made.end())
        return it->second;
    const QString copy = workDir().filePath(QFileInfo(file).fileName() + ".analysed");
    QFile::remove(copy);
    QString out;
    if (QFile::copy(file, copy)) {
        sqlite3 *db = nullptr;
        if (sqlite3_open(copy.toUtf8().constData(), &db) == SQLITE_OK && run(db, "ANALYZE"))
            out = copy;
        sqlite3_close(db);
    }
    made.emplace(file, out);
    return out;
}

// A copy of the fixture becomes the app's main database, connections closed
// first. False when it cannot be copied.
inline bool placeMainDatabase(const QString &fixture)
{
    DatabaseConnectionManager::destroyInstance();
    const QString target = DatabaseConnectionManager::mainDatabasePath();
    QFile::remove(target);
    return !fixture.isEmpty() && QFile::copy(fixture, target);
}

// A fresh alert database with every table and index, as the app makes it,
// where the app looks for it unless another path is given.
inline bool createAlertDatabase(const QString &path = DatabaseConnectionManager::alertDatabasePath())
{
    QFile::remove(path);
    sqlite3 *alertDb = nullptr;
    sqlite3_open(path.toUtf8().constData(), &alertDb);
    bool ok = true;
    for (const QString &create : AlertSchema::createStatements() + AlertSchema::indexStatements())
        ok = ok && run(alertDb, create.toUtf8().constData());
    sqlite3_close(alertDb);
    return ok;
}

// The one number a query answers; -1 when it fails.
inline qint64 rowCount(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

// An existing file opened to write to; null when it cannot be.
inline sqlite3 *openToWrite(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK)
        return db;
    sqlite3_close(db);
    return nullptr;
}

// An event or reminder of a note (`row`: its id, the note, its date, the
// stamp) and its alarm (`alarm`: its id, the row's, the date, the stamp),
// one `days` ahead of today at 9:00.
inline void addAlarmed(Inserter &row, Inserter &alarm, const QByteArray &note,
    const QByteArray &rowId, const QByteArray &alarmId, int days, const QByteArray &stamp)
{
    const QByteArray at
        = QDateTime(QDateTime::currentDateTimeUtc().date().addDays(days), QTime(9, 0))
              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
              .toLatin1();
    row.text(1, rowId);
    row.text(2, note);
    row.text(3, at);
    row.text(4, stamp);
    row.step();
    alarm.text(1, alarmId);
    alarm.text(2, rowId);
    alarm.text(3, at);
    alarm.text(4, stamp);
    alarm.step();
}

// Notes as the note editor leaves them: a row in Notes, its link to the
// default notebook, its quick text; every eighth an event of the note with
// its alarm (a week apart, ahead of today). One a minute back from now.
inline bool addNotes(const QString &mainDb, int notes)
{
    sqlite3 *db = openToWrite(mainDb);
    if (!db)
        return false;
    bool ok = run(db, "BEGIN");
    {
        Inserter note(db, R"(INSERT INTO Notes (UNoteID, NoteTitle, ColorCode, CreatedDateTime,
            LastModifiedDateTime, isSynced, isDeleted) VALUES (?1, ?2, 14079702, ?3, ?3, 0, 0))");
        Inserter link(db, R"(INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID,
            LastModifiedDateTime, isSynced, isDeleted)
            VALUES (?1, (SELECT UBookID FROM Notebook WHERE NotebookTitle = 'TOVRA Notebook'
                LIMIT 1), ?2, ?3, 0, 0))");
        Inserter text(db, R"(INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID,
            AttachmentType, AttachmentTitle, CreatedDateTime, LastModifiedDateTime, isSynced,
            isDeleted) VALUES (?1, ?2, 'QuickNote', ?3, ?4, ?4, 0, 0))");
        Inserter event(db, R"(INSERT INTO EventReminder (UEventReminderID, UNoteID,
            EventReminderType, EventReminderTitle, StartDate, EndDate, UntilDate, StartTime,
            EndTime, AlertBeforeType, FrequencyID, FrequencyValue, SelectedWeekDays, Alert,
            CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted)
            VALUES (?1, ?2, 'Event', 'A meeting', ?3, ?3, ?3, '9:00:00 AM', '10:00:00 AM',
                'On-Time', 1, 0, '', 1, ?4, ?4, 0, 0))");
        Inserter alarm(db, R"(INSERT INTO Alerts (UAlertID, UEventReminderID, EventReminderType,
            OnDate, RemindAt, FrequencyID, FrequencyValue, Status, LastModifiedDateTime,
            isSynced, isDeleted)
            VALUES (?1, ?2, 'Event', ?3, ?3, 1, 0, 'Active', ?4, 0, 0))");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString form = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
        for (int i = 0; i < notes; ++i) {
            const QByteArray id = "bench-note-" + QByteArray::number(i);
            const QByteArray stamp = now.addSecs(-60LL * (notes - i)).toString(form).toLatin1();
            note.text(1, id);
            note.text(2, "Note " + QByteArray::number(i));
            note.text(3, stamp);
            note.step();
            link.text(1, id + "-x");
            link.text(2, id);
            link.text(3, stamp);
            link.step();
            text.text(1, id + "-q");
            text.text(2, id);
            text.text(3, "A quick text of some length for note " + QByteArray::number(i));
            text.text(4, stamp);
            text.step();
            if (i % 8 == 0)
                addAlarmed(event, alarm, id, id + "-e", id + "-a", 1 + i / 8 % 365, stamp);
        }
    }
    ok = run(db, "COMMIT") && ok;
    // A statement that does not fit the schema fails quietly row by row:
    // count what came in.
    ok = ok && rowCount(db, "SELECT count(*) FROM Notes WHERE UNoteID LIKE 'bench-note-%'") == notes
        && rowCount(db, "SELECT count(*) FROM NotebookXReference WHERE UNoteID LIKE 'bench-note-%'")
            == notes
        && rowCount(db, "SELECT count(*) FROM NoteAttachment WHERE UNoteID LIKE 'bench-note-%'")
            == notes
        && rowCount(db, "SELECT count(*) FROM Alerts WHERE UAlertID LIKE 'bench-note-%'")
            == (notes + 7) / 8;
    sqlite3_close(db);
    return ok;
}

} // namespace BenchDatabase
