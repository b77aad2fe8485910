// Adding participants over the group info screen: the partners outside the
// group with two ticked, nobody left to add, and a search without a match.

#include "ShotDatabase.h"
#include "Shots.h"
#include "com/components/popups/group/AddUserToGroupPopup.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "sqlite/SqliteConnection.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/ToastView.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Plain C strings keep the table constant; seedPartners() converts them with fromLatin1, so the
// texts must stay within Latin-1.
struct Partner
{
    const char *email;
    const char *name;
    const char *sharedOn;
};

// The times fall by an hour from row to row, so newest first and by name give the same order.
// Without Dev, who is a member, that is Ann, Bob, Cara, Eve.
const Partner PARTNERS[] {
    { "ann.lee@example.org", "Ann Lee", "2026-03-01 11:00:00" },
    { "bob.stone@example.org", "Bob Stone", "2026-03-01 10:00:00" },
    { "cara.moss@example.org", "Cara Moss", "2026-03-01 09:00:00" },
    { "dev.patel@example.org", "Dev Patel", "2026-03-01 08:00:00" },
    { "eve.hart@example.org", "Eve Hart", "2026-03-01 07:00:00" },
};

// The group's members: Dev is in it already.
const char *const MEMBERS = "me@example.org^dev.patel@example.org";

// Writes to the alert database, which is a separate file from the shot's own copy. If it can't be
// opened, nothing is seeded and the shot goes on.
void seedPartners(bool withPartners)
{
    SqliteConnection alertDb;
    if (!alertDb.open(DatabaseConnectionManager::alertDatabasePath()))
        return;
    // The tables have to exist before the DELETE below can run on a new database.
    for (const QString &create : AlertSchema::createStatements())
        alertDb.run(create);
    // The shots share one alert database: what other pictures left goes.
    alertDb.run(QStringLiteral("DELETE FROM ShareHistory"));
    // This check comes after the DELETE, so the picture without partners starts from an empty
    // table too.
    if (!withPartners)
        return;
    int n = 0;
    for (const Partner &p : PARTNERS) {
        // Counting starts at 1: Ann becomes group-shot-1 with ShareID 201, Eve group-shot-5 with
        // 205.
        ++n;
        alertDb.run(QStringLiteral("INSERT INTO ShareHistory (ShareHistoryID, ShareID, ByName, "
                                   "FriendsEmailID, FriendsName, ShareType, NotificationType, "
                                   "NoteTitle, isViewed, isDeleted, isContactUnfriended, "
                                   "SharedOn) VALUES (?, ?, 'Me', ?, ?, 'SHARED', 'TEXT', "
                                   "'Hello', 1, 0, 0, ?)"),
            { QStringLiteral("group-shot-%1").arg(n), 200 + n, QString::fromLatin1(p.email),
                QString::fromLatin1(p.name), QString::fromLatin1(p.sharedOn) });
    }
}

// Returns null when the shot's database isn't ready or no pop-up of this type could be created, so
// callers check before using it.
AddUserToGroupPopup *openAdd(Stage &s, bool withPartners = true)
{
    // The callback ignores the database it is given and only uses the moment to fill the alert
    // database, before the pop-up is made.
    const auto *holder = new ShotDatabaseHolder(
        &s, [withPartners](SqliteConnection &) { seedPartners(withPartners); });
    if (!holder->database.isReady())
        return nullptr;
    AppModel &model = AppModel::getInstance();
    // The same address as the first entry in MEMBERS, so the user counts as part of the group.
    model.gcmRegisteredEmailID = QStringLiteral("me@example.org");
    model.bWIFIConnected = true;
    s.screens()->pushScreen([] { return new PlaceholderScreen(QStringLiteral("GroupInfoView")); });
    // Lets pending events run first, so that a notice they raise is already there to be hidden
    // below.
    QCoreApplication::processEvents();
    // The home screen below lost its database to the shot's copy; its
    // complaint is no part of this picture.
    if (auto *toast = s.findChild<ToastView *>())
        toast->hide();
    // Must come before createPopup(), which looks the pop-up up by its name.
    AddUserToGroupPopup::registerWithUi();
    auto *popup = qobject_cast<AddUserToGroupPopup *>(
        UiRegistry::createPopup(QString(AddUserToGroupPopup::NAME),
            QVariantMap {
                { QString(AddUserToGroupPopup::EXCLUDED_KEY), QString::fromLatin1(MEMBERS) } }));
    if (popup)
        popup->open(s.screens()->activeScreen(), true);
    return popup;
}

void listTicked(Stage &s)
{
    AddUserToGroupPopup *popup = openAdd(s);
    if (!popup)
        return;
    // As the rows tick: the record's Selected.
    ObservableList<QVariant> &records = popup->pickRecords();
    // Rows 0 and 2 leave an unticked one between them; in the order Ann, Bob, Cara, Eve they are
    // Ann and Cara.
    for (int i : { 0, 2 }) {
        // toMap() gives a copy, so the changed record has to be put back with replace() to take
        // effect.
        QVariantMap record = records.value(i).toMap();
        record.insert(QStringLiteral("Selected"), true);
        records.replace(i, record);
    }
}

// Nothing is done with the pop-up after opening, so a null result needs no check here.
void noBuddy(Stage &s)
{
    openAdd(s, false);
}

void noMatch(Stage &s)
{
    AddUserToGroupPopup *popup = openAdd(s);
    if (!popup)
        return;
    // Search is opened by its button before the text goes in. No seeded name or address contains
    // "zoe".
    popup->btnSearch()->click();
    popup->txtSearch()->setText(QStringLiteral("zoe"));
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "add_participants_list", Qt::Vertical, listTicked },
        { "add_participants_no_buddy", Qt::Vertical, noBuddy, { "No Tovra buddy found" } },
        { "add_participants_no_match", Qt::Vertical, noMatch, { "No matching Tovra buddy found" } },
    };
} };

} // namespace
