#pragma once

#include <QString>
#include <QVariant>

struct sqlite3_context;
struct sqlite3_value;

// Values crossing an application-defined SQL function, read and stored as
// the wrapper reads and binds them, so a statement calling a C++ rule
// stores exactly what binding the rule's value would.
namespace SqliteFunctionValues {

// An argument as SqliteStatement::columnValue() reads a stored cell.
QVariant argument(sqlite3_value *value);

// A text result as SqliteStatement::bind(QString) binds it.
void resultText(sqlite3_context *context, const QString &text);

// A result as SqliteStatement::bind(QVariant) binds it; a type that bind
// refuses fails the statement.
void result(sqlite3_context *context, const QVariant &value);

} // namespace SqliteFunctionValues
