#pragma once

// A share package file for tests, written the way a sender's build leaves
// one: the main database's tables (the packaged seed database's schema) less
// those a build drops, empty but for what every package carries (the
// DBVersion row, FrequencyType, TodoItemType). Rows are added per table with
// bound values; then the file can be damaged the ways a hostile sender
// could. Every call opens its own short connection, so nothing holds the
// file between calls and a merger may open it at any time.
//
// Header-only: TOVRA_SEED_DB is a compile definition of the test runner.

#include "com/model/DataModel/SharePackageFile.h"
#include "com/utils/share/SharePackageCheck.h"
#include "sqlite/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

#ifndef TOVRA_SEED_DB
#error "SharePackageFixture needs the TOVRA_SEED_DB compile definition"
#endif

class SharePackageFixture
{
public:
    // The tables a build drops from its copy of the main database.
    static const QStringList &droppedTables()
    {
        static const QStringList tables { "DropboxInfo", "Notebook", "NotebookXReference",
            "RecommendationType", "SearchConfig", "SearchResults", "Stopwords", "TodoTags",
            "UserInfo" };
        return tables;
    }

    // A well-formed package file name.
    static QString packageName(const QString &uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E")
    {
        return uuid + QString(SharePackageCheck::PACKAGE_SUFFIX);
    }

    // Where the native transfer leaves a fetched package of that name: the
    // first package folder (made when missing), as a merger looks it up.
    static QString downloadedPath(const QString &name = packageName())
    {
        const QStringList folders = SharePackageFile::packageFolders();
        if (folders.isEmpty()) {
            ADD_FAILURE() << "no package folder";
            return {};
        }
        QDir().mkpath(folders.first());
        return QDir(folders.first()).filePath(name);
    }

    // Writes the empty package at path (an existing file is replaced).
    explicit SharePackageFixture(const QString &path, int dbVersion = 5)
        : m_path(path)
    {
        QFile::remove(path);
        if (!QFile::copy(QStringLiteral(TOVRA_SEED_DB), path)) {
            ADD_FAILURE() << "cannot copy the seed database to " << path.toStdString();
            return;
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        SqliteConnection db = connect();
        for (const QString &table : droppedTables())
            run(db, "DROP TABLE " + table);
        for (const QString &table : SharePackageCheck::mergedTables())
            if (table != QLatin1String("Config"))
                run(db, "DELETE FROM " + table);
        run(db, "DELETE FROM Config WHERE Key <> 'DBVersion'");
        run(db, "UPDATE Config SET Value = ? WHERE Key = 'DBVersion'",
            { QString::number(dbVersion) });
        run(db, "VACUUM");
    }

    QString path() const { return m_path; }

    // --- Rows ---

    // One row; the map's keys are column names, its values are bound.
    void add(const QString &table, const QVariantMap &row)
    {
        QStringList marks;
        for (qsizetype i = 0; i < row.size(); ++i)
            marks << "?";
        exec("INSERT INTO " + table + " (" + row.keys().join(", ") + ") VALUES (" + marks.join(", ")
                + ")",
            row.values());
    }

    // The ids of what addNote() writes.
    struct NoteIds
    {
        QString note, tag, noteTag, picture, video, quickText, weblink, attachmentTag, clue, event,
            alert, eventTag, placeReminder, location, todo, todoItem, todoTag;
    };

    // Ids derived from a note id, so tests can name rows without keeping them.
    static NoteIds idsOf(const QString &noteId)
    {
        const auto id = [&](const char *what) { return noteId + "-" + what; };
        return { noteId, id("tag"), id("notetag"), id("picture"), id("video"), id("quicktext"),
            id("weblink"), id("attachmenttag"), id("clue"), id("event"), id("alert"),
            id("eventtag"), id("placereminder"), id("location"), id("todo"), id("todoitem"),
            id("todotag") };
    }

    // One note with a row in every merged table: a tag on the note and on
    // the picture, a picture (FileName noteId + "_pic.jpg"), a video
    // (noteId + "_clip.mp4"), a quick text (no file), a web link (its name as
    // FileName), a clue, an event without a place (dates in UTC wall-clock
    // time) with an alert and a tag, a reminder bound to a place, and a to-do
    // list with one item and a tag. Stamps are UTC text.
    NoteIds addNote(const QString &noteId, const QString &title = "Shared note")
    {
        const NoteIds ids = idsOf(noteId);
        const QString at = "2026-03-01 08:00:00.000";
        const auto stamps = [&](QVariantMap row, bool created = true) {
            row["isSynced"] = 1;
            row["isDeleted"] = 0;
            row["LastModifiedDateTime"] = at;
            if (created)
                row["CreatedDateTime"] = at;
            return row;
        };
        add("Notes", stamps({ { "UNoteID", ids.note }, { "NoteTitle", title } }));
        add("Tag", stamps({ { "UTagID", ids.tag }, { "TagName", "Trip" } }));
        add("NoteTags",
            stamps(
                { { "UNoteTagsID", ids.noteTag }, { "UNoteID", ids.note }, { "UTagID", ids.tag } },
                false));
        const auto attachment = [&](const QString &id, const char *type, const QString &title,
                                    const QString &original, const QString &fileName) {
            add("NoteAttachment",
                stamps({ { "UNoteAttachmentID", id }, { "UNoteID", ids.note },
                    { "AttachmentType", type }, { "AttachmentTitle", title },
                    { "OriginalFileName", original }, { "FileName", fileName },
                    { "ItemSize", 1024 }, { "ServerFileID", 0 } }));
        };
        attachment(ids.picture, "PICTURE", "Beach.jpg", "Beach.jpg", noteId + "_pic.jpg");
        attachment(ids.video, "VIDEO", "Waves.mp4", "Waves.mp4", noteId + "_clip.mp4");
        attachment(ids.quickText, "QuickNote", "Bring sun cream", "", "");
        attachment(
            ids.weblink, "Weblink", "Trip plan", "https://example.org/trip?day=1", "Trip plan");
        add("NoteAttachmentTags",
            stamps({ { "UNoteAttachmentTagsID", ids.attachmentTag },
                       { "UNoteAttachmentID", ids.picture }, { "UTagID", ids.tag } },
                false));
        add("NoteRecommendation",
            stamps({ { "URecommendationID", ids.clue }, { "UNoteID", ids.note },
                       { "RecommendationType", "Web" }, { "Title", "A clue" },
                       { "Url", "https://example.org/clue" } },
                false));
        add("EventReminder",
            stamps({ { "UEventReminderID", ids.event }, { "UNoteID", ids.note },
                { "UContextID", "" }, { "EventReminderType", "Event" },
                { "EventReminderTitle", "Dinner" }, { "StartDate", "2026-03-02 18:00:00.000" },
                { "EndDate", "2026-03-02 19:00:00.000" }, { "StartTime", "7:00 pm" },
                { "EndTime", "8:00 pm" }, { "FrequencyID", 1 }, { "Alert", 1 } }));
        add("Alerts",
            stamps({ { "UAlertID", ids.alert }, { "UEventReminderID", ids.event },
                       { "EventReminderType", "Event" }, { "OnDate", "2026-03-02 18:00:00.000" },
                       { "RemindAt", "2026-03-02 17:45:00.000" }, { "FrequencyID", 1 },
                       { "Status", "Active" } },
                false));
        add("EventReminderTags",
            stamps({ { "UEventReminderTagsID", ids.eventTag }, { "UEventReminderID", ids.event },
                       { "UTagID", ids.tag } },
                false));
        add("Location",
            stamps({ { "ULocationID", ids.location }, { "UserID", 1 },
                { "LocationName", "Station" }, { "DegLat", 52.52 }, { "DegLng", 13.405 } }));
        add("EventReminder",
            stamps({ { "UEventReminderID", ids.placeReminder }, { "UNoteID", ids.note },
                { "UContextID", ids.location }, { "EventReminderType", "Reminder" },
                { "EventReminderTitle", "Buy tickets" } }));
        add("Todo",
            stamps({ { "UTodoID", ids.todo }, { "UNoteID", ids.note }, { "TodoTitle", "Pack" },
                { "UContextID", "" } }));
        add("ToDoItems",
            stamps({ { "UTodoItemID", ids.todoItem }, { "UTodoID", ids.todo },
                { "ItemTitle", "Passport" }, { "TodoItemTypeID", 1 }, { "Status", 0 } }));
        add("TodoItemTags",
            stamps({ { "UTodoItemTagsID", ids.todoTag }, { "UTodoItemID", ids.todo },
                       { "UTagID", ids.tag } },
                false));
        return ids;
    }

    // Any other statement on the package (a change to one row, a schema trick).
    void exec(const QString &sql, const QVariantList &params = {})
    {
        SqliteConnection db = connect();
        run(db, sql, params);
    }

    // Every row of a table, in rowid order.
    QList<QVariantMap> rows(const QString &table) const
    {
        SqliteConnection db = connect();
        SqliteResult r;
        EXPECT_TRUE(db.run("SELECT * FROM " + table + " ORDER BY rowid", {}, &r))
            << db.errorText().toStdString();
        return r.rows;
    }

    // The package's rows by merged table (those present), as a merger reads
    // them: every column of every row.
    SharePackageCheck::Content content() const
    {
        SqliteConnection db = connect();
        SharePackageCheck::Content out;
        for (const QString &table : SharePackageCheck::mergedTables()) {
            SqliteResult r;
            if (db.run("SELECT * FROM " + table + " ORDER BY rowid", {}, &r))
                out.insert(table, r.rows);
        }
        return out;
    }

    // --- Damage ---

    void dropTable(const QString &table) { exec("DROP TABLE " + table); }

    // The table rebuilt without that column (rows kept, indexes gone).
    void dropColumn(const QString &table, const QString &column)
    {
        SqliteConnection db = connect();
        SqliteResult r;
        ASSERT_TRUE(db.run("SELECT name FROM pragma_table_info(?)", { table }, &r));
        QStringList keep;
        for (const QVariantMap &row : r.rows)
            if (row["name"].toString() != column)
                keep << row["name"].toString();
        run(db, "CREATE TABLE Rebuilt AS SELECT " + keep.join(", ") + " FROM " + table);
        run(db, "DROP TABLE " + table);
        run(db, "ALTER TABLE Rebuilt RENAME TO " + table);
    }

    // The table rebuilt without its constraints (rows kept), so it can hold
    // a key twice.
    void dropKeys(const QString &table)
    {
        SqliteConnection db = connect();
        run(db, "CREATE TABLE Rebuilt AS SELECT * FROM " + table);
        run(db, "DROP TABLE " + table);
        run(db, "ALTER TABLE Rebuilt RENAME TO " + table);
    }

    // A view of that name in place of the table, showing the same rows.
    void replaceTableWithView(const QString &table)
    {
        SqliteConnection db = connect();
        run(db, "ALTER TABLE " + table + " RENAME TO Hidden" + table);
        run(db, "CREATE VIEW " + table + " AS SELECT * FROM Hidden" + table);
    }

    // A trigger that would write into another table when the package changes.
    void addTrigger(const QString &name, const QString &onTable)
    {
        exec("CREATE TRIGGER " + name + " AFTER UPDATE ON " + onTable
            + " BEGIN DELETE FROM Tag; END");
    }

    // The file cut after its first bytes.
    void truncate(qint64 bytes)
    {
        QFile file(m_path);
        ASSERT_TRUE(file.resize(bytes));
    }

    // The file replaced by these bytes.
    void overwrite(const QByteArray &bytes)
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    qint64 size() const { return QFileInfo(m_path).size(); }

private:
    QString m_path;

    SqliteConnection connect() const
    {
        SqliteConnection db;
        EXPECT_TRUE(db.open(m_path, SqliteConnection::ReadWrite)) << db.errorText().toStdString();
        // A test file needs no durability; without syncs a package is quick to write.
        db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        return db;
    }

    static void run(SqliteConnection &db, const QString &sql, const QVariantList &params = {})
    {
        EXPECT_TRUE(db.run(sql, params)) << db.errorText().toStdString() << "\n"
                                         << sql.toStdString();
    }
};
