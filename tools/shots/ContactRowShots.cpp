// The contact row in a column: the share dialog's pick rows ticked and
// unticked (over the note editor, where they carry their check box), and the
// user search's rows, one per phone-book status and two server results, then
// Share Central's buddy requests, suggestions, buddies and phone book (over
// Share Central, where no check box shows), and the new group's picks.

#include "Shots.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/model/AppModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QVBoxLayout>

namespace {

// A row of the share dialog or the new group. It has no TYPE, and its name and address use other
// keys than the records below.
QVariantMap pick(const char *name, const char *email, bool selected)
{
    return { { "MyFriendsName", name }, { "MyFriendsEmailID", email }, { "Selected", selected } };
}

// A phone-book hit of the user search; the status is what sets these rows apart, as the message is
// the same in each.
QVariantMap phoneBook(const char *status, const char *name, const char *email)
{
    return { { "TYPE", "SEARCH_PHONEBOOK" }, { "Name", name }, { "Email", email },
        { "RequestStatus", status },
        { "RequestMessage", "Hi Ann, I'd like to make you my Tovra buddy." } };
}

// A server hit of the user search: it has a location where the phone-book hit has a request
// status.
QVariantMap server(const char *name, const char *email, const char *location)
{
    return { { "TYPE", "SEARCH_GLOBAL" }, { "Name", name }, { "Email", email },
        { "Location", location } };
}

// INVITATION is kept as the InviteRequestType, while SENT and RECEIVED both become REQUEST. The
// type is made a QString first because comparing the bare pointer would not compare the text. The
// sender is the same person in each record.
QVariantMap request(const char *type, int status, const char *toName, const char *toEmail)
{
    return { { "TYPE", "MY_REQUESTS" }, { "RequestType", type },
        { "InviteRequestType",
            QString::fromLatin1(type) == u"INVITATION" ? "INVITATION" : "REQUEST" },
        { "Status", status }, { "ToUserName", toName }, { "ToEmailID", toEmail },
        { "FromUserName", "Hana Berg" }, { "FromEmailID", "hana.berg@example.org" },
        { "Message", "Hi, please add me as your Tovra buddy." }, { "ServerRequestID", 5 } };
}

QVariantMap suggestion(const char *name, const char *email, const char *location)
{
    return { { "TYPE", "SUGGESTION" }, { "Name", name }, { "Email", email },
        { "Location", location } };
}

// A buddy's address is under EmailID, not under Email as in the suggestions and the phone book.
QVariantMap buddy(const char *name, const char *email)
{
    return { { "TYPE", "MY_CONTACTS" }, { "Name", name }, { "EmailID", email },
        { "Selected", false } };
}

// A phone-book entry of Share Central; isUser tells entries with an account from those without,
// and the status applies to both.
QVariantMap contact(bool isUser, const char *status, const char *name, const char *email)
{
    return { { "TYPE", "ALL_CONTACTS" }, { "Name", name }, { "Email", email }, { "isuser", isUser },
        { "RequestStatus", status },
        { "RequestMessage", "Hi, I'd like to make you my Tovra buddy." },
        { "ServerRequestID", 9 } };
}

// A screen of that name holding the rows, one under the other.
class ColumnScreen : public Screen
{
public:
    // The screen's name matters as much as the records, because the rows show or hide parts by the
    // screen they are on.
    ColumnScreen(const QString &name, const QList<QVariantMap> &records)
        : Screen(name)
    {
        setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        for (const QVariantMap &record : records) {
            auto *row = new ContactsRenderer(this);
            // The data has to be set before the height is asked for, since the height depends on
            // the content.
            row->setData(record);
            // Each row as tall as a list gives it.
            row->setFixedHeight(row->heightForWidth(width()));
            layout->addWidget(row);
        }
        // Keeps the rows together at the top when they do not fill the screen.
        layout->addStretch(1);
    }
};

// The common path of the shots here: each function below only picks a screen name and records and
// passes them on.
void column(Stage &s, const QString &screen, const QList<QVariantMap> &records)
{
    // Offline: the server rows show the default picture, nothing is fetched.
    AppModel &model = AppModel::getInstance();
    model.bWIFIConnected = false;
    model.bNetConnected = false;
    // Name and records are captured by value, so the function that builds the screen does not
    // depend on the caller's temporaries.
    s.screens()->pushScreen([screen, records] { return new ColumnScreen(screen, records); });
}

// A ticked and an unticked row, then a ticked one with a name long enough to test how the row
// handles a lack of width.
void picks(Stage &s)
{
    column(s, QStringLiteral("CreateNoteView"),
        { pick("Ann Lee", "ann.lee@example.org", true),
            pick("Bob Stone", "bob.stone@example.org", false),
            pick("Cyrus Alexander Montgomery-Whitfield the Third", "cyrus.montgomery@example.org",
                true) });
}

// The five statuses come first, from SENT to NO, followed by two server hits, one with a real
// place and one with the text "Add location".
void search(Stage &s)
{
    column(s, QString(ContactsRenderer::SHARE_CENTRAL),
        { phoneBook("SENT", "Ann Lee", "ann.lee@example.org"),
            phoneBook("RECEIVED", "Bob Stone", "bob.stone@example.org"),
            phoneBook("FRIEND", "Cy Park", "cy.park@example.org"),
            phoneBook("INVITED", "Dina Rao", "dina.rao@example.org"),
            phoneBook("NO", "Eve Moss", "eve.moss@example.org"),
            server("Farah Khan", "farah.khan@example.org", "Pune, India"),
            server("Gus Lind", "gus.lind@example.org", "Add location") });
}

// The second request has an address but no name, and the received one has neither, since there the
// sender's fields are the ones that count.
void requests(Stage &s)
{
    column(s, QString(ContactsRenderer::SHARE_CENTRAL),
        { request("SENT", 2, "Ann Lee", "ann.lee@example.org"),
            request("SENT", 0, "", "bob.stone@example.org"), request("RECEIVED", 0, "", ""),
            request("INVITATION", 0, "Cy Park", "cy.park@example.org"),
            suggestion("Farah Khan", "farah.khan@example.org", "Pune, India"),
            suggestion("Gus Lind", "gus.lind@example.org", "Add location"),
            buddy("Ivy Oak", "ivy.oak@example.org") });
}

// Three entries with an account and two without. NO appears in both groups, so the same status can
// be compared with and without an account.
void contacts(Stage &s)
{
    column(s, QString(ContactsRenderer::SHARE_CENTRAL),
        { contact(true, "SENT", "Ann Lee", "ann.lee@example.org"),
            contact(true, "RECEIVED", "Bob Stone", "bob.stone@example.org"),
            contact(true, "NO", "Cy Park", "cy.park@example.org"),
            contact(false, "INVITED", "Dina Rao", "dina.rao@example.org"),
            contact(false, "NO", "Eve Moss", "eve.moss@example.org") });
}

// These picks also carry the FriendsUserID, which the share dialog's rows go without; it is added
// to the record that pick() returns.
void newGroup(Stage &s)
{
    QVariantMap ann = pick("Ann Lee", "ann.lee@example.org", true);
    ann.insert("FriendsUserID", "11");
    QVariantMap bob = pick("Bob Stone", "bob.stone@example.org", false);
    bob.insert("FriendsUserID", "12");
    column(s, QString(ContactsRenderer::NEW_GROUP_SCREEN), { ann, bob });
}

// The functions already take a Stage and return nothing, so they are listed directly, with no
// lambda around them.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "contact_rows_pick", Qt::Vertical, picks },
        { "contact_rows_search", Qt::Vertical, search },
        { "contact_rows_requests", Qt::Vertical, requests },
        { "contact_rows_phone_book", Qt::Vertical, contacts },
        { "contact_rows_new_group", Qt::Vertical, newGroup },
    };
} };

} // namespace
