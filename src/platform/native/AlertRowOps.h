#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// What the server asks the native side to commit into the alert database
// before a reply or push text is handed on: one JSON object per change.
//
//   {"op":"upsert","table":T,"key":{COL:V..},"values":{COL:V..}}
//        the row whose key columns equal the key gets the values; none: a new
//        row of key + values (server ids as keys, so a repeat adds nothing)
//   {"op":"update","table":T,"where":{..},"values":{..}}
//   {"op":"delete","table":T,"where":{..}}          (an empty where deletes nothing)
//   {"op":"increment","table":T,"where":{..},"column":C,"by":N}
//   {"op":"groupTable","group":GID}                 creates GRP_<GID> when missing
//   {"op":"fetch","path":SERVER_PATH,"into":"thumbnails"|"media","name":NAME}
//        downloads a picture into the app's thumbnail or media folder
//
// T is one of the alert database's tables or GRP_<digits>; columns the table
// lacks are left out (older column variants); values are bound, never spliced.
namespace AlertRowOps {

inline constexpr QLatin1StringView IntoThumbnails { "thumbnails" };
inline constexpr QLatin1StringView IntoMedia { "media" };

QJsonObject upsert(const QString &table, const QVariantMap &key, const QVariantMap &values);
QJsonObject update(const QString &table, const QVariantMap &where, const QVariantMap &values);
QJsonObject remove(const QString &table, const QVariantMap &where);
QJsonObject increment(
    const QString &table, const QVariantMap &where, const QString &column, int by = 1);
QJsonObject groupTable(const QString &groupId);
QJsonObject fetch(const QString &serverPath, QLatin1StringView into, const QString &name);

// "GRP_" + the id, for an id of 1 to 18 ASCII digits; "" otherwise.
QString groupTableName(const QString &groupId);

} // namespace AlertRowOps
