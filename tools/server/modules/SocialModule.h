#pragma once

#include "ServerModule.h"

// Buddies: look-ups (by address, by name, the phone-book check, suggestions),
// buddy requests with their acceptance and decline, invitations of people
// who are not users yet, and unfriending.
//
//   Register     SEARCH_USER_BY_EMAIL^text^text^text
//                SEARCH_USER_BY_NAME^text^text^text
//                CHECK_TOVRA_USER^a;b;c^a;b;c^a;b;c
//                UNFRIEND_CONTACT^uid^name^email^partner^registration
//   SendMessage  0^email^name^to^uid^message^toName^registration^CONTACT_REQUEST
//                0^email^name^from^uid^requestId^fromName^registration^ACCEPT_REQUEST
//                (the same layout with DECLINE_REQUEST)
//                0^email^name^to^uid^text^toName^registration^SEND_INVITATION
//                uid^email^name^0^0^0^0^0^BUDDY_SUGGESTION
class SocialModule : public ServerModule
{
public:
    QString name() const override;
    bool createSchema(SqliteConnection &db) override;
    bool handles(const ServerRequest &request) const override;
    ServerOutcome handle(const ServerRequest &request, ServerContext &context) override;

    // Longest request or invitation text kept; a longer one is refused.
    static constexpr qsizetype MaxMessageChars = 2000;
    // Most records a search or suggestion answer lists, and most addresses
    // one phone-book check looks at.
    static constexpr int MaxResults = 50;
    static constexpr int MaxCheckedAddresses = 2000;
    // Invitations go out as mail to people outside: a few a day per user.
    static constexpr int MaxInvitationsPerDay = 50;
};
