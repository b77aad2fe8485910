// The voice result pop-up over the home screen: the sentence of a spoken
// reminder and the notes to file it into, one made today, one this year and
// one with a title too long for its row.

#include "ShotDatabase.h"
#include "Shots.h"
#include "clock/Clock.h"
#include "com/components/popups/voice/SelectNotePopup.h"
#include "sqlite/SqliteConnection.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

namespace {

void seedNotes(SqliteConnection &db)
{
    const QDateTime now = Clock::nowUtc();
    const struct
    {
        const char *id;
        const char *title;
        qint64 secondsAgo;
    } notes[] {
        { "shot-shopping", "Shopping", 25 * 60 },
        { "shot-house", "House move: boxes, keys and the new address for the bank", 9 * 86400 },
        { "shot-garden", "Garden", 120 * 86400 },
    };
    for (const auto &n : notes) {
        const QString stamp
            = now.addSecs(-n.secondsAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        db.run("INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime, LastModifiedDateTime, "
               "isSynced, isDeleted) VALUES (?, ?, ?, ?, 0, 0)",
            { n.id, n.title, stamp, stamp });
        db.run("INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID, "
               "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, '1', ?, ?, 0, 0)",
            { QStringLiteral("X") + n.id, n.id, stamp });
    }
}

void openResult(Stage &s)
{
    const auto *holder = new ShotDatabaseHolder(&s, seedNotes);
    if (!holder->database.isReady())
        return;
    auto *popup = new SelectNotePopup;
    popup->Response = QStringLiteral("Reminder saved for tomorrow at 5:00 PM: call the plumber");
    popup->open(s.screens()->activeScreen());
    // The notes come from the database's own answer: the new-note row and
    // the three seeded ones.
    QElapsedTimer waited;
    waited.start();
    while (popup->rowWidgets().size() < 4 && waited.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    for (QWidget *toast : s.findChildren<QWidget *>(QStringLiteral("Toast")))
        toast->hide();
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "voice-result", Qt::Vertical, openResult },
        { "voice-result-landscape", Qt::Horizontal, openResult },
    };
} };

} // namespace
