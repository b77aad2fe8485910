#pragma once

#include "ServerModule.h"

// Chat groups: creation with members, the admin's adds, removals, renaming, new
// picture and deletion, leaving, text and file messages, and the two pulls of
// a signed-in install ("GroupMessage" calls).
//
// The group's records are ChatGroups, GroupMembers and Messages (GroupID set).
// The module keeps two tables of its own:
//   GroupMessageForms  per group message: the GMID its sender's device gave
//                      it, the row's MessageType and ShareType, and the INFO
//                      line as its actor reads it ("You left the group")
//   GroupMemberSpans   which stretch of a group's messages (by MessageID) a
//                      member was in for, so nobody reads what was said
//                      before they joined or after they left
class GroupModule : public ServerModule
{
public:
    QString name() const override { return QStringLiteral("groups"); }
    bool createSchema(SqliteConnection &db) override;
    bool handles(const ServerRequest &request) const override;
    ServerOutcome handle(const ServerRequest &request, ServerContext &context) override;

    static constexpr qsizetype MaxTitleLength = 100;
    static constexpr qsizetype MaxMessageLength = 4000;
    static constexpr qsizetype MaxMembersPerRequest = 256;
};
