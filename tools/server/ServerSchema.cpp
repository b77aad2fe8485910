/*
 * Creates the shared tables and indexes, then adds the columns that an older database lacks.
 * CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so a later column has to appear
 * both in the CREATE text and in an ALTER step below it. Running it again on a current database
 * changes nothing. The first failure ends the run with false, and no transaction is opened here to
 * take back the steps already done.
 */
#include "ServerSchema.h"

#include "sqlite/SqliteConnection.h"

#include <QStringList>

namespace ServerSchema {

bool create(SqliteConnection &db)
{
    // Each index follows the table it belongs to, since the statements run in order. AUTOINCREMENT
    // keeps SQLite from giving a deleted row's id to a new one, so event keys built from RequestID
    // and UnfriendID stay unique. NOCASE on ToEmail makes address comparisons, and the index on
    // it, ignore ASCII case.
    const bool created = db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS Buddies ("
                       " UserID INTEGER NOT NULL,"
                       " FriendID INTEGER NOT NULL,"
                       " Status INTEGER NOT NULL DEFAULT 1,"
                       " AddedOn TEXT NOT NULL,"
                       " ChangedOn TEXT NOT NULL,"
                       " PRIMARY KEY (UserID, FriendID));"
                       "CREATE TABLE IF NOT EXISTS Requests ("
                       " RequestID INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " FromUserID INTEGER NOT NULL,"
                       " ToEmail TEXT NOT NULL COLLATE NOCASE,"
                       " ToUserID INTEGER NULL,"
                       " Type TEXT NOT NULL,"
                       " Message TEXT NOT NULL DEFAULT '',"
                       " Status INTEGER NOT NULL DEFAULT 0,"
                       " OnDateTime TEXT NOT NULL,"
                       " ShareID INTEGER NOT NULL DEFAULT 0,"
                       " AnswerShareID INTEGER NOT NULL DEFAULT 0,"
                       " AnsweredOn TEXT NOT NULL DEFAULT '');"
                       "CREATE INDEX IF NOT EXISTS RequestsTo ON Requests (ToEmail, Status);"
                       "CREATE TABLE IF NOT EXISTS Messages ("
                       " MessageID INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " FromUserID INTEGER NOT NULL,"
                       " ToUserID INTEGER NULL,"
                       " GroupID INTEGER NULL,"
                       " Kind TEXT NOT NULL,"
                       " Body TEXT NOT NULL DEFAULT '',"
                       " NoteID TEXT NOT NULL DEFAULT '',"
                       " NoteTitle TEXT NOT NULL DEFAULT '',"
                       " DbName TEXT NOT NULL DEFAULT '',"
                       " FileName TEXT NOT NULL DEFAULT '',"
                       " FileSize INTEGER NOT NULL DEFAULT 0,"
                       " SentOn TEXT NOT NULL);"
                       "CREATE INDEX IF NOT EXISTS MessagesTo ON Messages (ToUserID);"
                       "CREATE INDEX IF NOT EXISTS MessagesFrom ON Messages (FromUserID);"
                       "CREATE INDEX IF NOT EXISTS MessagesOfGroup ON Messages (GroupID);"
                       "CREATE TABLE IF NOT EXISTS ChatGroups ("
                       " GroupID INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " Title TEXT NOT NULL,"
                       " Type TEXT NOT NULL DEFAULT 'GROUP',"
                       " Picture TEXT NOT NULL DEFAULT '',"
                       " CreatedBy INTEGER NOT NULL,"
                       " CreatedOn TEXT NOT NULL,"
                       " Active INTEGER NOT NULL DEFAULT 1);"
                       "CREATE TABLE IF NOT EXISTS GroupMembers ("
                       " GroupID INTEGER NOT NULL,"
                       " UserID INTEGER NOT NULL,"
                       " IsAdmin INTEGER NOT NULL DEFAULT 0,"
                       " IsActive INTEGER NOT NULL DEFAULT 1,"
                       " AddedOn TEXT NOT NULL,"
                       " RemovedOn TEXT NOT NULL DEFAULT '',"
                       " PRIMARY KEY (GroupID, UserID));"
                       // Each unfriending, so its conversation row has a server id
                       // and the unfriender's later pulls leave out what came before.
                       "CREATE TABLE IF NOT EXISTS Unfriendings ("
                       " UnfriendID INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " UserID INTEGER NOT NULL,"
                       " FriendID INTEGER NOT NULL,"
                       " OnDateTime TEXT NOT NULL,"
                       " ShareID INTEGER NOT NULL DEFAULT 0);"));
    // The steps below inspect and alter these tables, so they can't go on without them. On a new
    // database they find every column present and alter nothing.
    if (!created)
        return false;
    // A data folder made before requests kept their share ids.
    SqliteResult columns;
    if (!db.run(QStringLiteral("SELECT name FROM pragma_table_info('Requests')"), {}, &columns))
        return false;
    // The lookup in this list is case-sensitive, so the names tested below must be spelled exactly
    // as in the CREATE text.
    QStringList names;
    for (const QVariantMap &row : columns.rows)
        names << row.value(QStringLiteral("name")).toString();
    // SQLite adds a NOT NULL column only with a default that is not NULL. Existing rows then read
    // 0, which buddyEvents takes as no share id and writes no event for. Each column is tested on
    // its own, so a run that stopped between the two picks up at the second.
    for (const QString &column : { QStringLiteral("ShareID"), QStringLiteral("AnswerShareID") }) {
        // A column name can't be a bound parameter, so it is put into the text; it comes only from
        // the fixed list above.
        if (!names.contains(column)
            && !db.exec(QStringLiteral("ALTER TABLE Requests ADD COLUMN %1 INTEGER NOT NULL "
                                       "DEFAULT 0")
                            .arg(column)))
            return false;
    }
    // A data folder made before acceptances kept their time.
    if (!names.contains(QStringLiteral("AnsweredOn"))
        && !db.exec(
            QStringLiteral("ALTER TABLE Requests ADD COLUMN AnsweredOn TEXT NOT NULL DEFAULT ''")))
        return false;
    // A data folder made before unfriendings kept their share id: those
    // keep 0 and leave nothing out of a pull.
    SqliteResult unfriendings;
    // One row comes back when the column is there and none when it is missing, so an empty result,
    // not a failed query, is what calls for the ALTER.
    if (!db.run(QStringLiteral("SELECT 1 FROM pragma_table_info('Unfriendings') WHERE name = "
                               "'ShareID'"),
            {}, &unfriendings))
        return false;
    // Unfriendings left at 0 also give no conversation event, because unfriendedSelect asks for a
    // ShareID above 0.
    if (unfriendings.rows.isEmpty()
        && !db.exec(QStringLiteral(
            "ALTER TABLE Unfriendings ADD COLUMN ShareID INTEGER NOT NULL DEFAULT 0")))
        return false;
    return true;
}

} // namespace ServerSchema
