#pragma once

class SqliteConnection;

// The tables that more than one family of verbs reads. A module keeps the
// tables only it uses in its own createSchema.
//
// Buddies        one row per direction: (UserID, FriendID) with Status 1
//                active or 2 unfriended; both rows change together.
// Requests       buddy requests ("REQUEST") and invitations ("INVITATION")
//                from FromUserID to ToEmail (ToUserID once a user has it);
//                Status 0 pending, 1 accepted, 2 declined.
// Messages       one row per one-to-one message, shared note or file message
//                (ToUserID set) or group message (GroupID set). Kind is the
//                alert database's ShareType word ("TEXT", "NOTE", "PICTURE",
//                "VIDEO", "VOICE", "FILE", "INFO", ...). Body the text, the
//                note fields and file fields as they travel.
// ChatGroups     groups and broadcast lists; Active 0 once deleted.
// GroupMembers   (GroupID, UserID) with IsAdmin, IsActive and the dates.
// Unfriendings   one row per unfriending by UserID of FriendID; ShareID its
//                place in the messages' sequence (0 in older data folders).
namespace ServerSchema {

bool create(SqliteConnection &db);

} // namespace ServerSchema
