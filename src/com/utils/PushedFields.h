#pragma once

#include <QString>

// Fields that arrive from outside (pushed notices, chat payloads) are
// untrusted: they are checked here before they name a table, a folder or an
// address.
namespace PushedFields {

// A group id is 1 to 18 ASCII digits.
bool isGroupId(const QString &text);
// One plain e-mail address of at most 254 characters.
bool isEmailAddress(const QString &text);
// The quoted name of a group's message table, "" for an id that is none.
QString groupTableName(const QString &groupID);

} // namespace PushedFields
