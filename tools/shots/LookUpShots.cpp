// The address look-up over the home screen: the empty form, the buddy check
// of a search result, a look-up waiting for the server, and the two outcomes
// that stay on screen (a buddy; a request or invitation already there).

#include "ShotDatabase.h"
#include "Shots.h"
#include "com/components/popups/GCM_Share/AddContactsPopUp.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "native/ScriptedNativeBridge.h"
#include "sqlite/SqliteConnection.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

// The seeded rows and the look-ups share these two constants. An outcome shot depends on the
// address it opens with matching a stored row, so both sides must use the same text.
const QString BUDDY = QStringLiteral("bob.lee@example.org");
const QString ASKED = QStringLiteral("carla.diaz@example.org");

// One buddy and one request sent, in the alert tables.
void seedSocial(SqliteConnection &)
{
    // The connection passed in is not used, since the alert tables live in a database file of
    // their own. If that file cannot be opened, nothing is seeded.
    SqliteConnection alertDb;
    if (!alertDb.open(DatabaseConnectionManager::alertDatabasePath()))
        return;
    // The tables must exist before the two inserts below can succeed.
    for (const QString &create : AlertSchema::createStatements())
        alertDb.run(create);
    alertDb.run(QStringLiteral("INSERT INTO TOVRAContacts (FriendsUserID, EmailID, Name, Status, "
                               "isActive) VALUES (7, ?, 'Bob Lee', 1, 1)"),
        { BUDDY });
    // The sender is the address that prepare() registers as the signed-in user, so this row reads
    // as a request sent by that user.
    alertDb.run(QStringLiteral("INSERT INTO TOVRAInvitesRequests (ServerRequestID, FromEmailID, "
                               "ToEmailID, ToUserName, RequestType, InviteRequestType, Message, "
                               "Status) VALUES (11, 'me@example.org', ?, 'Carla Diaz', 'SENT', "
                               "'REQUEST', 'Hi', 0)"),
        { ASKED });
}

// Sets up what each look-up shot needs: seeded data, a scripted bridge and a signed-in user. It
// returns null when the database is not ready, and callers must then open nothing.
ScriptedNativeBridge *prepare(Stage &s)
{
    // The holder is created on the heap and given the stage, because the pop-up still needs the
    // database after this function has returned.
    const auto *holder = new ShotDatabaseHolder(&s, seedSocial);
    if (!holder->database.isReady())
        return nullptr;
    auto *bridge = new ScriptedNativeBridge;
    // The stage owns the bridge, so the bridge goes away with the stage. Its destroyed signal then
    // runs the sign-out below.
    bridge->setParent(&s);
    AppModel &model = AppModel::getInstance();
    model.gcmRegisteredEmailID = QStringLiteral("me@example.org");
    model.gcmRegisteredUsername = QStringLiteral("Me");
    // Called last, once the bridge exists and the address and name are in place.
    model.renewGcmLib();
    // The next shot starts with nobody signed in again.
    QObject::connect(bridge, &QObject::destroyed, [] {
        AppModel &m = AppModel::getInstance();
        m.gcmRegisteredEmailID.clear();
        m.gcmRegisteredUsername.clear();
    });
    return bridge;
}

// The fields are filled before open(), so the pop-up starts with them already set. With the
// defaults all three stay empty, which gives the plain form.
AddContactsPopUp *openLookUp(
    Stage &s, const QString &openType = {}, const QString &email = {}, const QString &name = {})
{
    auto *popup = new AddContactsPopUp;
    popup->openType = openType;
    popup->srchEmail = email;
    popup->frndName = name;
    popup->open(s.screens()->activeScreen(), true);
    return popup;
}

void emptyForm(Stage &s)
{
    if (prepare(s))
        openLookUp(s);
}

void checkIsBuddy(Stage &s)
{
    if (prepare(s))
        openLookUp(s, QString(AddContactsPopUp::CHECK_IS_BUDDY), BUDDY, QStringLiteral("Bob Lee"));
}

// The server has not answered yet.
void checking(Stage &s)
{
    if (!prepare(s))
        return;
    // This address is in neither seeded table and no reply is sent through the bridge, so the
    // look-up is left waiting.
    AddContactsPopUp *popup = openLookUp(s);
    popup->srch()->setText(QStringLiteral("Dana.Wu@Example.org"));
    popup->btnSearch()->click();
}

// Both outcome shots get the same server reply. What differs is the address: Bob's is stored as a
// contact and Carla's as a sent request, so the local rows decide which result appears.
void outcome(Stage &s, const QString &email)
{
    ScriptedNativeBridge *bridge = prepare(s);
    if (!bridge)
        return;
    openLookUp(s, {}, email);
    // The reply is sent after the pop-up has opened, so that there is a look-up for it to answer.
    bridge->notify(QStringLiteral("GCM"), QStringLiteral("REGISTERED"),
        QStringLiteral("USER_ALREADY_EXISTS^NOT_FOUND"));
}

void buddy(Stage &s)
{
    outcome(s, BUDDY);
}
void requested(Stage &s)
{
    outcome(s, ASKED);
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "lookup_empty", Qt::Vertical, emptyForm },
        { "lookup_check_is_buddy", Qt::Vertical, checkIsBuddy },
        { "lookup_checking", Qt::Vertical, checking },
        { "lookup_buddy", Qt::Vertical, buddy },
        { "lookup_request", Qt::Vertical, requested },
        { "lookup_request_landscape", Qt::Horizontal, requested },
    };
} };

} // namespace
