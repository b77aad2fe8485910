#pragma once

#include <QString>
#include <memory>

class SqliteConnection;

// Puts the main database in place at start-up: a first start copies the
// packaged database; a later start brings a file written by an older version
// of the app up to the current schema version, adding columns to the main
// database and tables to the alert database.
//
// The packaged database is built from the seed SQL at build time and ships
// inside the program as the Qt resource packagedDatabasePath().
//
// The upgrade is safe to repeat: a column or table is added only when it is
// missing and a row only when its key is, and the new version is recorded
// last, so a start that stops half-way (a crash, a failed statement) is
// completed by the next one.
class DatabaseManager
{
public:
    static constexpr int currentDBVersion = 5;
    static constexpr QLatin1StringView ERROR_PREFIX { "Database Manager Error... " };

    DatabaseManager();
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager &) = delete;
    DatabaseManager &operator=(const DatabaseManager &) = delete;

    // Whether the file exists.
    static bool checkDBCreated(const QString &file);

    // Copies the packaged database onto the main database file, replacing
    // any file there. The copy is written under a temporary name and renamed
    // when complete, so the main file is never half written. False when it
    // cannot be done: the file is as it was and errorText() says why.
    bool setUpMainDatabase();
    // The alert database's tables (DatabaseDAO::createTovraAlertDB).
    void setUpAlertDatabase();
    // Reads the recorded schema version and runs the upgrade chain up to
    // currentDBVersion on a private blocking connection, kept open for the
    // life of this object. The legacy Dropbox token file, when there is one,
    // is read later from the event loop and its tokens moved to protected
    // storage. A file that cannot be read or parsed, or that lacks any of the
    // four tokens (an element missing, empty or only blanks), is refused: it
    // stays in place, nothing is stored, Dropbox is not marked linked, and
    // the toast "Database Manager Error... " says why.
    //
    // A file stamped by this check (SchemaStamp) whose schema has not changed
    // since is taken as it is, its schema left unread.
    //
    // False when the main database could not be opened, read or upgraded:
    // the file is left as it was and errorText() says why; start-up must not
    // go on onto it.
    bool AlterTable();

    // What AlterTable() would find of a stamped file without upgrading or
    // creating anything, on a connection of its own: Current when the stamp
    // holds and the schema reads, Faulty (with why, behind ERROR_PREFIX) when
    // the stamp holds and the schema cannot be read, Unchecked otherwise (no
    // file, an empty one, one it cannot open, no stamp): AlterTable() then
    // decides. It shows nothing and writes nothing, so it may run on any
    // thread while the start goes on.
    struct StampedCheck
    {
        enum Outcome { Unchecked, Current, Faulty } outcome = Unchecked;
        QString error;
    };
    static StampedCheck checkStamped();

    // Why the last setUpMainDatabase() or AlterTable() failed, behind
    // ERROR_PREFIX; empty after a success.
    QString errorText() const { return m_error; }

    static QString packagedDatabasePath();
    // The digest of the packaged schema text, taken when the program was
    // built (SchemaStamp::digest).
    static QByteArrayView packagedSchemaDigest();
    // The copy of the main database taken before an upgrade from a version
    // below 4, under the external storage root.
    static QString backupFilePath();

    // Reads the four tokens (reqTokenKey, reqTokenSecret, accTokenKey,
    // accTokenSecret; a missing one as an empty text) from a legacy token
    // file. A document type declaration is refused, so no entity of the file
    // is ever expanded. False with *error (never holding a token) when the
    // file cannot be read or parsed.
    static bool readLegacyTokenFile(const QString &path, QStringList *tokens, QString *error);

private:
    bool openPrivateConnection();
    // The stamped file's part of both checks, on db.
    static StampedCheck stampedOn(SqliteConnection &db);
    void writeBackup();
    void addLocationColumns();
    bool addVersionThreeContent();
    bool addGroupTables();
    bool recordCurrentVersion();
    // The schema text the file is checked against; empty (with a toast)
    // when it cannot be read.
    static QByteArray packagedSchema();
    void stampSchema();
    bool addMissingIndexes(const QByteArray &schema);
    static void importLegacyTokens();

    bool fail(const QString &text);

    std::shared_ptr<SqliteConnection> m_db;
    QString m_error;
};
