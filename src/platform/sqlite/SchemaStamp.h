#pragma once

#include <QByteArray>
#include <QByteArrayView>

class SqliteConnection;

// Whether a file's schema is still the one a program last checked whole.
// SQLite changes the schema cookie with every change to the schema, whoever
// makes it; the stamp ties that cookie to what the file was checked against
// (the schema text's digest and its version) and lives in the header's user
// version.
// Both are read from the header, without parsing the schema, so a start can
// tell an unchanged file from one that needs the whole check.
namespace SchemaStamp {

// The digest of a schema text (hex SHA-1, as CMake's file(SHA1) gives it).
QByteArray digest(QByteArrayView schemaText);

// False when the file carries no stamp for this digest and version, or its
// header cannot be read.
bool holds(SqliteConnection &db, QByteArrayView schemaDigest, int version);

// Stamps the schema the file has now. False with the connection's error.
bool write(SqliteConnection &db, QByteArrayView schemaDigest, int version);

} // namespace SchemaStamp
