// The contact row in a column: the share dialog's pick rows ticked and
// unticked (over the note editor, where they carry their check box), and the
// user search's rows, one per phone-book status and two server results (over
// Share Central, where no check box shows).

#include "Shots.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/model/AppModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QVBoxLayout>

namespace {

QVariantMap pick(const char *name, const char *email, bool selected)
{
    return { { "MyFriendsName", name }, { "MyFriendsEmailID", email }, { "Selected", selected } };
}

QVariantMap phoneBook(const char *status, const char *name, const char *email)
{
    return { { "TYPE", "SEARCH_PHONEBOOK" }, { "Name", name }, { "Email", email },
        { "RequestStatus", status },
        { "RequestMessage", "Hi Ann, I'd like to make you my Tovra buddy." } };
}

QVariantMap server(const char *name, const char *email, const char *location)
{
    return { { "TYPE", "SEARCH_GLOBAL" }, { "Name", name }, { "Email", email },
        { "Location", location } };
}

// A screen of that name holding the rows, one under the other.
class ColumnScreen : public Screen
{
public:
    ColumnScreen(const QString &name, const QList<QVariantMap> &records)
        : Screen(name)
    {
        setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        for (const QVariantMap &record : records) {
            auto *row = new ContactsRenderer(this);
            row->setData(record);
            // Each row as tall as a list gives it.
            row->setFixedHeight(row->heightForWidth(width()));
            layout->addWidget(row);
        }
        layout->addStretch(1);
    }
};

void column(Stage &s, const QString &screen, const QList<QVariantMap> &records)
{
    // Offline: the server rows show the default picture, nothing is fetched.
    AppModel &model = AppModel::getInstance();
    model.bWIFIConnected = false;
    model.bNetConnected = false;
    s.screens()->pushScreen([screen, records] { return new ColumnScreen(screen, records); });
}

void picks(Stage &s)
{
    column(s, QStringLiteral("CreateNoteView"),
        { pick("Ann Lee", "ann.lee@example.org", true),
            pick("Bob Stone", "bob.stone@example.org", false),
            pick("Cyrus Alexander Montgomery-Whitfield the Third", "cyrus.montgomery@example.org",
                true) });
}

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

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "contact_rows_pick", Qt::Vertical, picks },
        { "contact_rows_search", Qt::Vertical, search },
    };
} };

} // namespace
