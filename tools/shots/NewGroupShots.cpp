// The new-group screen: the title step without and with a picture, and the
// member step with two members ticked, upright and turned.

#include "ShotDatabase.h"
#include "Shots.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/utils/MediaFolder.h"
#include "com/views/BroadcastListView.h"
#include "native/ScriptedNativeBridge.h"
#include "sqlite/SqliteConnection.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

// The signed-in, online state a shot sets, given back when its stage goes.
class SignedIn : public QObject
{
public:
    // The owner becomes the QObject parent, so deleting the owner deletes this object and runs the
    // restoring destructor. Nobody has to keep a pointer to it.
    explicit SignedIn(QObject *owner)
        : QObject(owner)
    {
        AppModel &m = AppModel::getInstance();
        // The old values must be read before the sample ones overwrite them below, or the
        // destructor would put the sample account back.
        m_email = m.gcmRegisteredEmailID;
        m_name = m.gcmRegisteredUsername;
        m_wifi = m.bWIFIConnected;
        m.gcmRegisteredEmailID = QStringLiteral("mira.holt@example.org");
        m.gcmRegisteredUsername = QStringLiteral("Mira Holt");
        m.bWIFIConnected = true;
    }
    ~SignedIn() override
    {
        AppModel &m = AppModel::getInstance();
        m.gcmRegisteredEmailID = m_email;
        m.gcmRegisteredUsername = m_name;
        m.bWIFIConnected = m_wifi;
    }

private:
    QString m_email;
    QString m_name;
    bool m_wifi = false;
};

// Leaves the connection it is handed unused and fills the alert database through one of its own.
// Each person gets a row in both tables, tied together by the same email address.
void seedPartners(SqliteConnection &)
{
    SqliteConnection alert;
    // If the database cannot be opened the seeding is skipped quietly, and the shot goes on
    // without these people.
    if (!alert.open(DatabaseConnectionManager::alertDatabasePath()))
        return;
    // The create statements run first, so that the tables named below exist before they are
    // emptied and filled.
    for (const QString &create : AlertSchema::createStatements())
        alert.run(create);
    // Emptying both tables lets the seeding run again for the next shot: the IDs are the same each
    // time and would otherwise pile up or clash.
    for (const char *table : { "ShareHistory", "TOVRAContacts" })
        alert.run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    const QList<QStringList> people {
        { QStringLiteral("Anita Rao"), QStringLiteral("anita.rao@example.org") },
        { QStringLiteral("Daniel Moss"), QStringLiteral("dan.moss@example.org") },
        { QStringLiteral("Hannah Berg"), QStringLiteral("hannah@example.org") },
        { QStringLiteral("Jonathan Ames"), QStringLiteral("jon.ames@example.org") },
        { QStringLiteral("Marta Nagy"), QStringLiteral("marta.nagy@example.org") },
    };
    for (int i = 0; i < people.size(); ++i) {
        const QStringList &p = people.at(i);
        // The hour falls as the index rises and is padded to two digits: index 0 gives 12:00:00
        // and index 4 gives 08:00:00. The list is therefore in newest-first order, and the stamps
        // also sort correctly as text.
        alert.run(QStringLiteral(
                      "INSERT INTO ShareHistory (ShareHistoryID, ShareID, ByName, FriendsEmailID, "
                      "FriendsName, ShareType, NotificationType, NoteTitle, isViewed, isDeleted, "
                      "isContactUnfriended, SharedOn) VALUES (?, ?, 'Mira Holt', ?, ?, 'SHARED', "
                      "'TEXT', 'See you there', 1, 0, 0, ?)"),
            { QStringLiteral("SH-%1").arg(i), 100 + i, p[1], p[0],
                QStringLiteral("2026-03-01 %1:00:00").arg(12 - i, 2, 10, QLatin1Char('0')) });
        alert.run(QStringLiteral("INSERT INTO TOVRAContacts (FriendsUserID, EmailID, Name, Status, "
                                 "isActive) VALUES (?, ?, ?, 1, 1)"),
            { 200 + i, p[1], p[0] });
    }
}

// Runs the event loop until done() holds or three seconds have passed. The condition is tested
// first, so one that is already true costs no waiting. A timeout is not reported, so callers must
// cope with the condition still being false.
void settle(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // One more pass handles events that were queued by the change that made the condition true.
    QCoreApplication::processEvents();
}

// Prepares the database, the signed-in state and the bridge before it pushes the screen, so that
// they are in place when the screen starts. Returns null if the database is not ready or the
// active screen turns out to be of another type; callers must check before using the view.
BroadcastListView *openNewGroup(Stage &s, ScriptedNativeBridge **bridgeOut = nullptr)
{
    const auto *holder = new ShotDatabaseHolder(&s, seedPartners);
    if (!holder->database.isReady())
        return nullptr;
    new SignedIn(&s);
    // Requests go nowhere; the shot plays the answers.
    auto *bridge = new ScriptedNativeBridge;
    // With the stage as parent the bridge outlives this function, which the callers need in order
    // to play answers later, and it is deleted with the stage.
    bridge->setParent(&s);
    if (bridgeOut)
        *bridgeOut = bridge;
    BroadcastListView::registerWithUi();
    // Lies beneath the new-group screen, so that the stack has a shared-notes entry under it.
    s.screens()->pushScreen([] { return new PlaceholderScreen(QStringLiteral("SharedNoteView")); });
    s.screens()->pushScreen(UiRegistry::screen(QString(BroadcastListView::NAME)), QVariantMap {});
    QCoreApplication::processEvents();
    return qobject_cast<BroadcastListView *>(s.screens()->activeScreen());
}

// A picture as the capture service leaves it, then its answer.
void pickPicture(BroadcastListView *view, ScriptedNativeBridge *bridge)
{
    // The view's own click handler runs first, and the notification at the end plays the answer to
    // that request.
    view->grpPic_clickHandler();
    const QString name = QStringLiteral("GRP_shot.jpg");
    // The file on disk carries the "temp_" prefix, while the answer below gives the bare name:
    // temp_GRP_shot.jpg is written and GRP_shot.jpg is announced.
    const QString path = MediaFolder::pathForNew(QStringLiteral("temp_") + name);
    // Without a usable folder no answer is sent, and the view simply stays without a picture.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return;
    QImage image(320, 320, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 320, 320);
    g.setColorAt(0, QColor(0x3E, 0x9B, 0x8A));
    g.setColorAt(1, QColor(0x1F, 0x4E, 0x6B));
    // Covers every pixel, which matters because a QImage made from a size and format starts with
    // undefined contents.
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 210));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(110, 130), 45, 45);
    p.drawEllipse(QPoint(210, 130), 45, 45);
    // The two lower ellipses reach down to y = 360 in an image 320 high, so the bottom edge cuts
    // them off. They overlap between x = 140 and x = 180.
    p.drawEllipse(QRect(40, 200, 140, 160));
    p.drawEllipse(QRect(140, 200, 140, 160));
    p.end();
    // Must be written before the notification goes out, since that answer refers to the file.
    image.save(path, "JPG", 95);
    bridge->notify(QStringLiteral("Camera"), QStringLiteral("ITEM_CAPTURED"),
        QStringLiteral("ATTACH_PROFILE_PIC@") + name);
    settle([view] { return !view->shownPicture().isNull(); });
}

// Without a picture the title is left empty too, so that variant shows the untouched first step.
void titleStep(Stage &s, bool withPicture)
{
    ScriptedNativeBridge *bridge = nullptr;
    BroadcastListView *view = openNewGroup(s, &bridge);
    if (!view)
        return;
    if (withPicture) {
        pickPicture(view, bridge);
        view->txtGroupTitle()->setPlainText(QStringLiteral("Saturday hike"));
    }
}

void memberStep(Stage &s)
{
    ScriptedNativeBridge *bridge = nullptr;
    BroadcastListView *view = openNewGroup(s, &bridge);
    if (!view)
        return;
    pickPicture(view, bridge);
    view->txtGroupTitle()->setPlainText(QStringLiteral("Saturday hike"));
    // Moves on only after the picture and title are set, as both belong to the step being left.
    view->btnBarNext_clickHandler(0);
    // The contacts arrive through the event loop, and there are no rows to tick until they do.
    settle([view] { return !view->dsplyContactArr().isEmpty(); });
    // Ticks the first and third rows through their own click handler. If a row is missing the cast
    // gives null and that row is skipped.
    for (int index : { 0, 2 })
        if (auto *row = qobject_cast<ContactsRenderer *>(view->dg()->rendererAt(index)))
            row->onCheckBox_Click();
    QCoreApplication::processEvents();
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "new-group-title", Qt::Vertical, [](Stage &s) { titleStep(s, false); } },
        { "new-group-title-picture", Qt::Vertical, [](Stage &s) { titleStep(s, true); } },
        { "new-group-title-landscape", Qt::Horizontal, [](Stage &s) { titleStep(s, true); } },
        { "new-group-members", Qt::Vertical, memberStep },
        { "new-group-members-landscape", Qt::Horizontal, memberStep },
    };
} };

} // namespace
