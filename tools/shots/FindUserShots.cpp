// The user search over Share Central: empty, with phone-book results (a
// buddy, a request sent, one received, an invitation and a plain contact),
// with server results, and while the server is searched.

#include "ShotDatabase.h"
#include "Shots.h"
#include "com/components/popups/GCM_Share/FindUserPopup.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "native/ScriptedNativeBridge.h"
#include "sqlite/SqliteConnection.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The searches all start in openFind, which fills the tables, marks a user as signed in, puts a
// placeholder screen on the stage and opens the pop-up over it. The shot functions then type,
// click and, for the server results, play a reply into the scripted bridge. This address ties the
// parts together: SignedIn makes it the registered e-mail, and seedPhoneBook writes it as one end
// of each request row, so both have to use the same value.
const QString ME = QStringLiteral("me@example.org");

// The signed-in state a shot sets, given back when its stage goes.
class SignedIn : public QObject
{
public:
    explicit SignedIn(QObject *owner)
        : QObject(owner)
    {
        AppModel &m = AppModel::getInstance();
        // The old values are read before the writes below replace them; in the other order the
        // destructor would give back the shot's own values.
        m_email = m.gcmRegisteredEmailID;
        m_wifi = m.bWIFIConnected;
        m_loaded = m.isPhonebookLoaded;
        m.gcmRegisteredEmailID = ME;
        m.bWIFIConnected = true;
        m.isPhonebookLoaded = true; // the table below stands for the device's contacts
    }
    // Runs when the owner deletes its child objects, so openFind can create this object without
    // keeping a pointer to it.
    ~SignedIn() override
    {
        AppModel &m = AppModel::getInstance();
        m.gcmRegisteredEmailID = m_email;
        m.bWIFIConnected = m_wifi;
        m.isPhonebookLoaded = m_loaded;
    }

private:
    QString m_email;
    bool m_wifi = false;
    bool m_loaded = false;
};

// The connection handed in is left unused: these rows belong in the alert database, opened here by
// its own path. If it can't be opened, the function returns without seeding.
void seedPhoneBook(SqliteConnection &)
{
    SqliteConnection alertDb;
    if (!alertDb.open(DatabaseConnectionManager::alertDatabasePath()))
        return;
    // The tables have to exist before the DELETE and INSERT statements below can work on them.
    for (const QString &create : AlertSchema::createStatements())
        alertDb.run(create);
    // The shots share one alert file: each starts from the same rows.
    for (const char *table : { "PhoneBook", "TOVRAContacts", "TOVRAInvitesRequests" })
        alertDb.run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // One person for each state. The rows below make Anita a contact, Daniel the target of a sent
    // request, Hannah the sender of a received one and Jonathan an invited person; Marta gets no
    // further row and stays a plain contact.
    const QList<QStringList> people {
        { QStringLiteral("Anita Rao"), QStringLiteral("anita.rao@example.org") },
        { QStringLiteral("Daniel Moss"), QStringLiteral("dan.moss@example.org") },
        { QStringLiteral("Hannah Berg"), QStringLiteral("hannah@example.org") },
        { QStringLiteral("Jonathan Ames"), QStringLiteral("jon.ames@example.org") },
        { QStringLiteral("Marta Nagy"), QStringLiteral("marta.nagy@example.org") },
    };
    // The address is bound twice, as ID and as Email, with the name between them to match the
    // column order.
    for (const QStringList &p : people)
        alertDb.run(QStringLiteral("INSERT INTO PhoneBook (ID, Name, Email, EmailType, isuser) "
                                   "VALUES (?, ?, ?, 'HOME', 'true')"),
            { p[1], p[0], p[1] });
    alertDb.run(QStringLiteral("INSERT INTO TOVRAContacts (EmailID, Name, Status, isActive) "
                               "VALUES ('anita.rao@example.org', 'Anita Rao', 1, 1)"));
    // The first two values carry the direction: ME comes first for what was sent and second for
    // what was received. Status is fixed at 0.
    const QString request = QStringLiteral(
        "INSERT INTO TOVRAInvitesRequests (FromEmailID, ToEmailID, InviteRequestType, "
        "RequestType, Message, Status) VALUES (?, ?, ?, ?, ?, 0)");
    alertDb.run(request,
        { ME, QStringLiteral("dan.moss@example.org"), QStringLiteral("REQUEST"),
            QStringLiteral("SENT"), QStringLiteral("Hi Daniel") });
    alertDb.run(request,
        { QStringLiteral("hannah@example.org"), ME, QStringLiteral("REQUEST"),
            QStringLiteral("RECEIVED"), QStringLiteral("Hi, it's Hannah") });
    alertDb.run(request,
        { ME, QStringLiteral("jon.ames@example.org"), QStringLiteral("INVITATION"),
            QStringLiteral("INVITATION"), QStringLiteral("Try Tovra") });
}

// Either both pointers are set or both are null, so callers need to test just the pop-up.
struct Opened
{
    FindUserPopup *popup = nullptr;
    ScriptedNativeBridge *bridge = nullptr;
};

Opened openFind(Stage &s)
{
    // Checked before AppModel is touched, so a database that isn't ready leaves the sign-in state
    // as it was.
    const auto *holder = new ShotDatabaseHolder(&s, seedPhoneBook);
    if (!holder->database.isReady())
        return {};
    new SignedIn(&s);
    // Requests go nowhere; the shot plays the replies.
    auto *bridge = new ScriptedNativeBridge;
    // Owned by the stage, so the bridge is still there when a shot calls notify after openFind has
    // returned.
    bridge->setParent(&s);
    AppModel::getInstance().renewGcmLib();
    // Has to come before createPopup, which asks for the pop-up by its name.
    FindUserPopup::registerWithUi();
    // Opened from Share Central, whose rows show no check boxes.
    s.screens()->pushScreen([] { return new PlaceholderScreen(QStringLiteral("SharedNoteView")); });
    QCoreApplication::processEvents();
    auto *popup
        = qobject_cast<FindUserPopup *>(UiRegistry::createPopup(QString(FindUserPopup::NAME)));
    if (!popup)
        return {};
    popup->open(s.screens()->activeScreen(), true);
    QCoreApplication::processEvents();
    return { popup, bridge };
}

void empty(Stage &s)
{
    openFind(s);
}

void phoneBook(Stage &s)
{
    const Opened o = openFind(s);
    if (!o.popup)
        return;
    // All five seeded names contain this letter, so a match on any part of the name can list every
    // kind of row at once.
    o.popup->txtSearchField()->setText(QStringLiteral("a"));
    o.popup->btnFind()->click();
}

void server(Stage &s)
{
    const Opened o = openFind(s);
    if (!o.popup)
        return;
    // The global choice is made before Find is clicked, so the click already acts on it.
    o.popup->hgGlobal_clickHandler();
    o.popup->txtSearchField()->setText(QStringLiteral("Lee"));
    o.popup->btnFind()->click();
    // The reply follows the click. Records are separated by ^$ and their fields by ^^, in the
    // order address, name, place. The second record has "Add location" in the place field, and the
    // third leaves it empty and has no closing ^$.
    o.bridge->notify(QStringLiteral("GCM"), QStringLiteral("REGISTER"),
        QStringLiteral("ann.lee@example.org^^Ann Lee^^Pune, India^$"
                       "lee.chan@example.org^^Lee Chan^^Add location^$"
                       "bo.lee@example.org^^Bo Lee^^"));
}

// The same steps as server() but with no notify, so no reply comes and the search stays pending.
void searching(Stage &s)
{
    const Opened o = openFind(s);
    if (!o.popup)
        return;
    o.popup->hgGlobal_clickHandler();
    o.popup->txtSearchField()->setText(QStringLiteral("ann.lee@example.org"));
    o.popup->btnFind()->click();
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "find_user_empty", Qt::Vertical, empty },
        { "find_user_phonebook", Qt::Vertical, phoneBook },
        { "find_user_server", Qt::Vertical, server },
        { "find_user_searching", Qt::Vertical, searching },
        { "find_user_phonebook-landscape", Qt::Horizontal, phoneBook },
        { "find_user_server-landscape", Qt::Horizontal, server },
    };
} };

} // namespace
