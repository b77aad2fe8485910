#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// How the merge of the cloud copy treats each of the sixteen synced tables,
// and the statements it runs on them. Table and column names come only from
// the table below; every value is bound.
struct SyncTableRule
{
    QString table; // as the main database spells it
    QString steps; // the name in the table's step methods (Sync_<steps>)
    QString key;
    QStringList columns; // written besides key, isSynced, isDeleted, LastModifiedDateTime
    bool created = false; // CreatedDateTime written on insert
    QString sampleOnUpdate; // column tested for "Sample"; empty: none
    QString sampleOnInsert;
    bool builtInIds = false; // ids "1" and "2" are never inserted
    int syncedOnUpdate = 1; // MASTERS_OWN: the master row's own value
    int syncedOnInsert = 1;
    QString status; // SyncStatus while the table is merged
    QString fileColumn; // must be a plain base name (empty value allowed: fileMayBeEmpty)
    bool fileMayBeEmpty = false;
    bool noteIdNotNull = false; // both reads take only rows whose UNoteID is not null

    static constexpr int MASTERS_OWN = -1;
};

// One statement with its bound values.
struct SyncStatement
{
    QString sql;
    QVariantList params;
};

// A row whose columns are read one at a time where the rules ask for them
// (a statement's current row), instead of a map of every column.
class SyncRowView
{
public:
    virtual ~SyncRowView() = default;
    // An invalid QVariant for a column the row lacks, as a map would give.
    virtual QVariant value(const QString &column) const = 0;
};

// What the decision rule reads of a row held on both sides: the flags as
// flag() reads them, LastModifiedDateTime as its stored text.
struct SyncStamp
{
    int isSynced = 0;
    int isDeleted = 0;
    QByteArray modified; // UTF-8; empty for null
};

namespace SyncTableRules {

// In merge order.
const QList<SyncTableRule> &all();
const SyncTableRule *find(const QString &table);

// Columns the master copy must hold for the table; ServerFileID may lack.
QStringList requiredMasterColumns(const SyncTableRule &rule);
bool mayLack(const SyncTableRule &rule, const QString &column);

// Reads by named columns, each aliased to its own name so the row's fields
// are named as here whatever the file's spelling. The local read takes only
// what the decision needs.
QString localRead(const SyncTableRule &rule);
QString masterRead(const SyncTableRule &rule, bool withServerFileID = true);
// The master read with each row's rowid first, in rowid order.
QString masterReadByRowid(const SyncTableRule &rule, bool withServerFileID);
QString updateSql(const SyncTableRule &rule);
QString insertSql(const SyncTableRule &rule);
// What updateSql() (update) or insertSql() binds, in order: a column of
// the master row, or (empty column) the constant isSynced.
struct BoundValue
{
    QString column;
    int constant = 0;
};
QList<BoundValue> boundOrder(const SyncTableRule &rule, bool update);
// Where a value the statements above write may differ from the master's own
// (trimmed, expired, defaulted); every other column is written as the
// master holds it. valueFor() gives it; now is the local wall-clock moment
// that decides whether an active alert has expired.
bool changesValue(const SyncTableRule &rule, const QString &column, bool update);
QVariant valueFor(const SyncTableRule &rule, const QString &column, const SyncRowView &master,
    const QDateTime &now, bool update);

// A master row held on both sides: whether it is written over the local row.
// A deletion wins both ways: a deleted master row over a live local one,
// and a local deletion is never undone by a live master row. A row changed
// here since the last sync (isSynced 0) is kept when its LastModifiedDateTime
// is later than the master's, and yields otherwise; over a synced row the
// greater isSynced wins, then the later LastModifiedDateTime.
bool masterWins(const SyncStamp &master, const SyncStamp &local);
// isSynced and isDeleted as numbers: the text's number, an empty one 0.
int flag(const QVariant &value);
// Rows the table never writes: "Sample" rows, built-in ids (insert only),
// file names that are not plain base names.
bool skipsUpdate(const SyncTableRule &rule, const SyncRowView &master);
bool skipsInsert(const SyncTableRule &rule, const SyncRowView &master);
// The master columns skipsUpdate() (update) or skipsInsert() reads.
QStringList skipReads(const SyncTableRule &rule, bool update);

// What the merge runs once its tables are done: the live rows that hang off
// a deleted note (its to-do lists and their items and tags, attachments and
// clues, events with their alarms and tags, its tags and notebook link) are
// soft-deleted as a delete while linked does, so that a child one device
// added to a note the other deleted goes with the note on both.
const QList<SyncStatement> &childrenOfDeletedNotes();

} // namespace SyncTableRules
