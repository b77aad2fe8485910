#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The text strings exchanged with the native extension: fields joined by "^",
// lists inside a field joined by ";" (addresses, names, user ids) or ","
// (ids the server returns). The extension reads fields by position, so
// nothing is escaped on the wire.
//
// User text must never split a field. Wherever text the user typed enters a
// caret field it goes through userField(), which turns "^" into the look-alike
// "ˆ" (U+02C6 MODIFIER LETTER CIRCUMFLEX ACCENT). Where a ";" list carries user
// text (names), each item goes through userListItem(), which also turns ";"
// into "；" (U+FF1B FULLWIDTH SEMICOLON). The change is one-way and visible
// only as a slightly different glyph; nothing turns it back.
namespace CaretCodec {

inline constexpr QChar FieldSeparator = u'^';
inline constexpr QChar ListSeparator = u';';
inline constexpr QChar IdListSeparator = u',';
inline constexpr QChar CaretLookAlike = u'\u02C6';
inline constexpr QChar SemicolonLookAlike = u'\uFF1B';

QString join(const QStringList &fields);
QStringList split(const QString &text);

// The fields of a reply that must carry at least minFields of them; a shorter
// reply is a failure of that request (std::nullopt), never a misread field.
std::optional<QStringList> fields(const QString &text, qsizetype minFields);

QString userField(const QString &text);
QString userListItem(const QString &text);

QString joinList(const QStringList &items);
QStringList splitList(const QString &field, QChar separator = ListSeparator);

} // namespace CaretCodec
