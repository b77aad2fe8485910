#pragma once

#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteError.h"

#include <QList>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <tuple>
#include <vector>

// The search's rows, read on the connection's worker: the statement steps
// there while helper threads turn the rows already stepped into records, so
// a common word's thousands of rows cost little more than SQLite's own scan.
// The records are those SqliteStatement::readAll makes (every column by its
// name, the last of equal names winning), finished in the form given.
namespace SearchRows {

struct Form
{
    // Stored UTC texts read as local instants in the zone given (as
    // DataAccess::toLocalStampsIn reads them), and as UTC instants.
    QStringList localStamps;
    QStringList utcStamps;
    // Status = false on every row, in place of any column of that name.
    bool unselected = true;
    // A column whose texts read() also hands back, row by row, for a caller
    // that matches rows by it (no search of each record for it).
    QString keyColumn;
    // A key of the form's own, an empty list on every row, in place of any
    // column of that name: read() hands back where each record holds its
    // value, for a caller that fills it in later (no search of each record
    // for it, and no insert into a map another thread made).
    QString placeKey;
    // A row whose stamp under this key does not read as a date is left out.
    QString requiredStamp;
};

// The record stamps local, every row unselected.
Form searchForm();

// A read taken in two steps: the statement is stepped through when it is
// made, while helpers make its records, which finish() then takes, so the
// connection may run another statement while the last records are made.
// Made, finished and dropped on one thread (one not finished is finished
// as it goes).
class SteppedRead
{
public:
    SteppedRead(SqliteConnection &db, const QString &sql, const QVariantList &params,
        const Form &form, const QTimeZone &zone);
    ~SteppedRead();
    SteppedRead(const SteppedRead &) = delete;
    SteppedRead &operator=(const SteppedRead &) = delete;

    // False with *error when the statement failed.
    bool stepped(SqliteError *error) const;
    // The form's key column of every row stepped, in statement order, as
    // read() hands them back (rows the required stamp leaves out too);
    // made when asked, before finish().
    QStringList steppedKeys() const;
    // What read() gives; once.
    bool finish(QVariantList *rows, SqliteError *error, QStringList *keys = nullptr,
        std::vector<QVariant *> *places = nullptr);

    struct State;

private:
    std::unique_ptr<State> d;
};

// Runs the statement (kept prepared on the connection) with the values,
// its records (QVariantMaps) in *rows in statement order, with keys the
// form's key column of each and with places where each holds the place key's
// value: valid while the record is neither copied nor changed otherwise.
// False with *error on a failure, *rows then empty.
bool read(SqliteConnection &db, const QString &sql, const QVariantList &params, const Form &form,
    const QTimeZone &zone, QVariantList *rows, SqliteError *error, QStringList *keys = nullptr,
    std::vector<QVariant *> *places = nullptr);
// As read, the records as maps.
bool read(SqliteConnection &db, const QString &sql, const QVariantList &params, const Form &form,
    const QTimeZone &zone, QList<QVariantMap> *rows, SqliteError *error);

// Drops the last references to a large answer on a thread of its own, not
// on this thread nor on the connection's worker, where the next search's
// statement would wait behind the frees, nor on a helper, where its records
// would. Answers are freed in the order they are released.
void release(std::shared_ptr<const void> held);
template <typename... Held> void releaseAll(Held &&...held)
{
    release(std::make_shared<const std::tuple<std::decay_t<Held>...>>(std::forward<Held>(held)...));
}

} // namespace SearchRows
