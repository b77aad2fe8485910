/*
 * Builds the JSON objects that describe changes to the alert database; nothing is carried out
 * here. The builders start from op(), which sets the operation and table, then add their own
 * fields, with column maps converted by object(). They copy names and values as given;
 * groupTableName() is the one that checks its input.
 */
#include "native/AlertRowOps.h"

#include <QRegularExpression>

namespace AlertRowOps {

namespace {

// An empty table leaves the "table" key out altogether, which groupTable() and fetch() rely on.
QJsonObject op(const char *name, const QString &table)
{
    QJsonObject o;
    o.insert(QStringLiteral("op"), QLatin1String(name));
    if (!table.isEmpty())
        o.insert(QStringLiteral("table"), table);
    return o;
}

QJsonObject object(const QVariantMap &map)
{
    return QJsonObject::fromVariantMap(map);
}

} // namespace

QJsonObject upsert(const QString &table, const QVariantMap &key, const QVariantMap &values)
{
    QJsonObject o = op("upsert", table);
    o.insert(QStringLiteral("key"), object(key));
    o.insert(QStringLiteral("values"), object(values));
    return o;
}

QJsonObject update(const QString &table, const QVariantMap &where, const QVariantMap &values)
{
    QJsonObject o = op("update", table);
    o.insert(QStringLiteral("where"), object(where));
    o.insert(QStringLiteral("values"), object(values));
    return o;
}

QJsonObject remove(const QString &table, const QVariantMap &where)
{
    QJsonObject o = op("delete", table);
    o.insert(QStringLiteral("where"), object(where));
    return o;
}

QJsonObject increment(const QString &table, const QVariantMap &where, const QString &column, int by)
{
    QJsonObject o = op("increment", table);
    o.insert(QStringLiteral("where"), object(where));
    o.insert(QStringLiteral("column"), column);
    o.insert(QStringLiteral("by"), by);
    return o;
}

QJsonObject groupTable(const QString &groupId)
{
    QJsonObject o = op("groupTable", QString());
    o.insert(QStringLiteral("group"), groupId);
    return o;
}

QJsonObject fetch(const QString &serverPath, QLatin1StringView into, const QString &name)
{
    QJsonObject o = op("fetch", QString());
    o.insert(QStringLiteral("path"), serverPath);
    o.insert(QStringLiteral("into"), into);
    o.insert(QStringLiteral("name"), name);
    return o;
}

QString groupTableName(const QString &groupId)
{
    // Static, so the pattern is set up once. "42" gives "GRP_42", while "" and "4a" give an empty
    // string. Test for that before using the result as a table, because op() would then drop the
    // "table" key.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    return digits.match(groupId).hasMatch() ? QStringLiteral("GRP_") + groupId : QString();
}

} // namespace AlertRowOps
