// The profile screen: the own profile in "View" and "Edit", a buddy with
// every row, a buddy with none, and the strip of a running location capture.

#include "ShotDatabase.h"
#include "Shots.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/utils/MediaFolder.h"
#include "com/views/profile/ProfileView.h"
#include "location/ScriptedPositionSource.h"
#include "sqlite/SqliteConnection.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

// Fills a throwaway database, the shared AppModel and the thumbnail folder with invented people,
// then pushes the profile screen on top of them. The order matters: the database must be ready,
// and the model, picture and contact row in place, before the screen is pushed and looks for them.
// The own-profile shots go through openOwn(), which waits for the data to arrive, and may then
// click into editing or a location capture. The buddy shots write a contact to the alert database
// instead. These two addresses tell the cases apart: the viewer is kOwn throughout, and the
// profile asked for is one or the other.
const QString kOwn = QStringLiteral("mira.holt@example.org");
const QString kBuddy = QStringLiteral("jon.berg@example.org");

// Handed to ShotDatabase as its seeding callback. The rows belong to UserID 1, and the location is
// left empty while the other values are set. The picture name has to match the file that openOwn()
// puts in the cache.
void seedConfig(SqliteConnection &db)
{
    const QList<std::pair<const char *, const char *>> rows {
        { "UserStatus", "Planning the garden this week" },
        { "UserPhoneNo", "+47 - 41234567" },
        { "UserDOB", "7/14/1988" },
        { "UserLocation", "" },
        { "UserPicName", "mira.jpg" },
    };
    for (const auto &[key, value] : rows)
        db.run(QStringLiteral("INSERT INTO Config (UserID, Key, Value) VALUES (1, ?, ?)"),
            { QLatin1String(key), QLatin1String(value) });
}

// A picture in the cache, so nothing is fetched.
void cachePicture(const QString &name, const QColor &from, const QColor &to)
{
    // mkpath() creates missing parent folders and also succeeds when the folder is already there,
    // so repeated shots can share it.
    const QString folder = MediaFolder::thumbnailFolder();
    QDir().mkpath(folder);
    // A new QImage holds undefined pixels. The gradient fill below covers the full 320 by 320
    // area, so none of them show.
    QImage image(320, 320, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 320, 320);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 200));
    p.setPen(Qt::NoPen);
    // A head and shoulders: the circle spans y 60 to 200, and the lower ellipse starts at y 220
    // and would reach 400, so the image edge at 320 cuts it off.
    p.drawEllipse(QPoint(160, 130), 70, 70);
    p.drawEllipse(QRect(60, 220, 200, 180));
    p.end();
    image.save(QDir(folder).filePath(name), "JPG", 95);
}

// Leaves exactly one contact, kBuddy, in the alert database when its statements succeed. If the
// database can't be opened it returns silently and the screen is pushed without the contact.
void addBuddy(bool withRows)
{
    SqliteConnection alert;
    if (!alert.open(DatabaseConnectionManager::alertDatabasePath()))
        return;
    // The schema comes first because the DELETE and INSERT below need their table to exist.
    for (const QString &create : AlertSchema::createStatements())
        alert.run(create);
    // Clears contacts left by an earlier shot, so the fixed FriendsUserID 7 can't meet an older
    // copy of itself.
    alert.run(QStringLiteral("DELETE FROM TOVRAContacts"));
    if (withRows) {
        alert.run(QStringLiteral(
                      "INSERT INTO TOVRAContacts (FriendsUserID, EmailID, Name, Status, PhoneNo, "
                      "ProfileMessage, DateOfBirth, Location, ProfilePicName) "
                      "VALUES (7, ?, 'Jon Berg', 1, '+46 - 7012345', 'On the night train', "
                      "'3/9/1979', 'Malmo, Sweden', 'jon.jpg')"),
            { kBuddy });
    } else {
        // The detail columns get prompt texts such as 'Add location' rather than empty strings;
        // only the picture name is empty. This is the record behind the shot without rows.
        alert.run(QStringLiteral(
                      "INSERT INTO TOVRAContacts (FriendsUserID, EmailID, Name, Status, PhoneNo, "
                      "ProfileMessage, DateOfBirth, Location, ProfilePicName) "
                      "VALUES (7, ?, 'Jon Berg', 1, 'Add contact no.', 'Busy', "
                      "'Add Date of Birth', 'Add location', '')"),
            { kBuddy });
    }
}

// Runs the event loop until the condition holds or five seconds have passed, and doesn't tell the
// caller which it was. A condition that is true from the start skips the loop, but the last
// processEvents() still runs and delivers what is pending.
void waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

// Needs a live ShotDatabase in the caller. Returns null when the active screen turns out not to be
// a ProfileView, so callers check before they click.
ProfileView *openOwn(Stage &s)
{
    AppModel &model = AppModel::getInstance();
    model.gcmRegisteredEmailID = kOwn;
    model.gcmRegisteredUsername = QStringLiteral("Mira Holt");
    model.bWIFIConnected = model.bNetConnected = false;
    cachePicture(QStringLiteral("mira.jpg"), QColor(0x4F, 0x8A, 0xB8), QColor(0x2C, 0x4A, 0x6B));
    ProfileView::registerWithUi();
    // The screen is looked up by name, which is why registerWithUi() has to run first.
    s.screens()->pushScreen(
        UiRegistry::screen("ProfileView"), QVariantMap { { "profileEmailID", kOwn } });
    auto *view = qobject_cast<ProfileView *>(s.screens()->activeScreen());
    // A picture file name that is no longer empty serves as the sign that the stored profile has
    // been loaded.
    if (view)
        waitUntil([view] { return !view->profilePicFileName().isEmpty(); });
    return view;
}

void own(Stage &s, bool edit)
{
    // The object must have a name: an unnamed temporary would be destroyed at the end of this
    // statement, before openOwn() runs.
    const ShotDatabase database(seedConfig);
    if (!database.isReady())
        return;
    ProfileView *view = openOwn(s);
    if (view && edit)
        view->btnEditSave()->click();
}

// The location button is clicked after the switch to editing, with the scripted source already
// installed.
void capturing(Stage &s)
{
    const ShotDatabase database(seedConfig);
    if (!database.isReady())
        return;
    ProfileView *view = openOwn(s);
    if (!view)
        return;
    view->btnEditSave()->click();
    // A position that never comes keeps the strip up for the picture.
    ScriptedPositionSource::install();
    AppModel &model = AppModel::getInstance();
    // openOwn() left the model offline. The flag is up just for the click, which runs its slots
    // before returning, and goes down again straight after.
    model.bWIFIConnected = true;
    view->btnLoc()->click();
    model.bWIFIConnected = false;
    // An empty factory is put back so that later shots don't inherit the scripted source.
    PositionSource::setFactory({});
}

void buddy(Stage &s, bool withRows)
{
    // Nothing is seeded here, since the buddy's details come from the alert database that
    // addBuddy() fills.
    const ShotDatabase database([](SqliteConnection &) {});
    if (!database.isReady())
        return;
    AppModel &model = AppModel::getInstance();
    model.gcmRegisteredEmailID = kOwn;
    model.bWIFIConnected = model.bNetConnected = false;
    cachePicture(QStringLiteral("jon.jpg"), QColor(0xC9, 0x7B, 0x4A), QColor(0x6B, 0x3A, 0x2C));
    addBuddy(withRows);
    ProfileView::registerWithUi();
    s.screens()->pushScreen(UiRegistry::screen("ProfileView"),
        QVariantMap { { "profileEmailID", kBuddy }, { "profileName", "Jon" } });
    QCoreApplication::processEvents();
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "profile-own-view", Qt::Vertical, [](Stage &s) { own(s, false); } },
        { "profile-own-edit", Qt::Vertical, [](Stage &s) { own(s, true); } },
        { "profile-own-view-landscape", Qt::Horizontal, [](Stage &s) { own(s, false); } },
        { "profile-buddy", Qt::Vertical, [](Stage &s) { buddy(s, true); } },
        { "profile-buddy-no-rows", Qt::Vertical, [](Stage &s) { buddy(s, false); } },
        { "profile-capturing", Qt::Vertical, capturing },
    };
} };

} // namespace
