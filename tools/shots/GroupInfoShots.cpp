// The group info screen: as the group's admin (remove controls on the
// members), as a member, and as a former member who can only delete.

#include "ShotDatabase.h"
#include "Shots.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/views/GroupInfoView.h"
#include "sqlite/SqliteConnection.h"
#include "storage/StorageLocations.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>

namespace {

// This address is both the admin's row in the seeded group and the viewer in the admin shots, so
// the two have to stay the same.
const QString kOwn = QStringLiteral("mira.holt@example.org");

void seedGroup()
{
    SqliteConnection alert;
    if (!alert.open(DatabaseConnectionManager::alertDatabasePath()))
        return;
    for (const QString &create : AlertSchema::createStatements())
        alert.run(create);
    // Rows left by an earlier shot are removed first, so the group ends up with the same four
    // members each time.
    alert.run(QStringLiteral("DELETE FROM GroupUser"));
    alert.run(QStringLiteral("DELETE FROM BroadcastGroup"));
    // The number 4242 ties the data together: the member rows below carry it as ServerGroupID, and
    // groupInfo() passes it to the screen as profileEmailID.
    alert.run(QStringLiteral("INSERT INTO BroadcastGroup (GroupID, ServerGroupID, GroupTitle, "
                             "ProfilePic) VALUES ('g-1', 4242, 'Garden club', 'garden.jpg')"));
    // The columns are user id, name, address and admin flag, kept as text and turned into numbers
    // on insertion. The first entry becomes GroupUserID "gu-11", UserID 11 and IsAdmin 1.
    const QList<QStringList> members {
        { "11", "Mira Holt", kOwn, "1" },
        { "12", "Jon Berg", "jon.berg@example.org", "0" },
        { "13", "Ida Lund", "ida.lund@example.org", "0" },
        { "14", "Per Aas", "per.aas@example.org", "0" },
    };
    for (const QStringList &m : members)
        alert.run(QStringLiteral("INSERT INTO GroupUser (GroupUserID, ServerGroupID, UserID, "
                                 "Name, EmailID, IsAdmin, IsActive, AddedOn) "
                                 "VALUES (?, 4242, ?, ?, ?, ?, 1, '2026-03-01 09:15:00')"),
            { "gu-" + m[0], m[0].toInt(), m[1], m[2], m[3].toInt() });
}

// The group picture in the screen's cache, so nothing is fetched.
void cachePicture()
{
    // QImage::save() does not create folders, so the path is made before the picture is written.
    const QString folder = StorageLocations::externalMediaFolder();
    QDir().mkpath(folder);
    // A new QImage has undefined pixels; the gradient below covers the full rectangle before
    // anything is drawn on top of it.
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 480, 320);
    g.setColorAt(0, QColor(0x6A, 0xA8, 0x4F));
    g.setColorAt(1, QColor(0x2C, 0x6B, 0x4A));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 190));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(150, 170), 60, 60);
    p.drawEllipse(QPoint(300, 150), 80, 80);
    // The painter has to finish with the image before it is saved.
    p.end();
    // The file name is "temp_" followed by the picture name in the group's row and in
    // profilePicName, garden.jpg. If one changes, the others must follow, or the cached picture is
    // not found.
    image.save(QDir(folder).filePath(QStringLiteral("temp_garden.jpg")), "JPG", 95);
}

// The viewer's role follows from the id and address: 11 is the seeded admin, 12 an ordinary
// member, and 15 matches no seeded row and comes with active set to false.
void groupInfo(Stage &s, const QString &me, const QString &myId, bool active)
{
    // The database object lives until this function returns, so the seeding, both screens and the
    // event round at the end all run within its lifetime.
    const ShotDatabase database([](SqliteConnection &) {});
    if (!database.isReady())
        return;
    seedGroup();
    cachePicture();
    AppModel &model = AppModel::getInstance();
    model.gcmRegisteredEmailID = me;
    model.gcmRegisteredUserID = myId;
    model.gcmRegisteredUsername = QStringLiteral("Mira Holt");
    // Both flags are cleared before the screens are built, so they start out in the offline state.
    model.bWIFIConnected = model.bNetConnected = false;
    GroupInfoView::registerWithUi();
    // The chat screen goes underneath first, so the info screen is opened on top of it. Both are
    // looked up by name.
    s.screens()->pushScreen(UiRegistry::screen(QStringLiteral("UserChatView")));
    s.screens()->pushScreen(UiRegistry::screen(QStringLiteral("GroupInfoView")),
        QVariantMap { { "profileEmailID", "4242" }, { "profileName", "Garden club" },
            { "profilePicName", "garden.jpg" }, { "Mode", "GROUP" }, { "isActive", active } });
    QCoreApplication::processEvents();
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "group-info-admin", Qt::Vertical,
            [](Stage &s) { groupInfo(s, kOwn, QStringLiteral("11"), true); } },
        { "group-info-admin-landscape", Qt::Horizontal,
            [](Stage &s) { groupInfo(s, kOwn, QStringLiteral("11"), true); } },
        { "group-info-member", Qt::Vertical,
            [](Stage &s) {
                groupInfo(s, QStringLiteral("jon.berg@example.org"), QStringLiteral("12"), true);
            } },
        { "group-info-former-member", Qt::Vertical,
            [](Stage &s) {
                groupInfo(s, QStringLiteral("eva.dahl@example.org"), QStringLiteral("15"), false);
            } },
    };
} };

} // namespace
