#include "sqlite/SchemaStamp.h"

#include "sqlite/SqliteConnection.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace {

// 0 is no stamp: the user version of a file nobody stamped.
quint32 stampFor(qint64 cookie, QByteArrayView schemaDigest, int version)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(schemaDigest);
    hash.addData(QByteArray::number(version));
    const quint32 key = qFromBigEndian<quint32>(hash.resultView().data());
    // For one schema, every other cookie gives another stamp.
    return (key ^ quint32(cookie)) & 0x7fffffffu;
}

bool headerValue(SqliteConnection &db, const char *name, qint64 *value)
{
    SqliteResult r;
    if (!db.run(QStringLiteral("PRAGMA %1").arg(QLatin1StringView(name)), {}, &r)
        || r.rows.isEmpty())
        return false;
    bool ok = false;
    *value = r.rows.first().value(QLatin1StringView(name)).toLongLong(&ok);
    return ok;
}

} // namespace

namespace SchemaStamp {

QByteArray digest(QByteArrayView schemaText)
{
    return QCryptographicHash::hash(schemaText, QCryptographicHash::Sha1).toHex();
}

bool holds(SqliteConnection &db, QByteArrayView schemaDigest, int version)
{
    qint64 cookie = 0;
    qint64 stored = 0;
    if (!headerValue(db, "schema_version", &cookie) || !headerValue(db, "user_version", &stored))
        return false;
    const quint32 stamp = stampFor(cookie, schemaDigest, version);
    return stamp != 0 && stored == qint64(stamp);
}

bool write(SqliteConnection &db, QByteArrayView schemaDigest, int version)
{
    qint64 cookie = 0;
    if (!headerValue(db, "schema_version", &cookie))
        return false;
    // A number of our own: a pragma's value cannot be bound.
    return db.exec(
        QStringLiteral("PRAGMA user_version = %1").arg(stampFor(cookie, schemaDigest, version)));
}

} // namespace SchemaStamp
