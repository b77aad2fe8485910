// The note screen's first-use hints over a new and an opened note, upright
// and turned.

#include "Shots.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/views/NoteCoachOverlay.h"
#include "com/views/NoteView.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QVariantMap>

namespace {

QVariant item(const QString &kind, const QString &title, int minute)
{
    return QVariantMap { { "AttachmentType", kind }, { "AttachmentTitle", title },
        { "CreatedDateTime", QDateTime(QDate(2025, 6, 9), QTime(9, minute)) } };
}

// The tour has no note store: the screen's first read or write is refused
// with a notice, which this waits for (a little at most) and takes down.
void dropStoreNotice(Stage &s)
{
    QElapsedTimer waited;
    waited.start();
    while (!s.isToastShown() && waited.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    s.showToast(QString());
}

void openWithHints(Stage &s, bool newNote)
{
    AppModel &model = AppModel::getInstance();
    model.coachNoteEdit = false;
    model.coachNoteView = false;
    NoteNavigationDataClass nav;
    nav.Action = newNote ? QStringLiteral("CREATE_NOTE") : QStringLiteral("OPEN_NOTE");
    if (!newNote) {
        nav.noteID = QStringLiteral("N1");
        nav.notebookID = QStringLiteral("1");
        nav.noteTitle = QStringLiteral("Weekend by the sea");
        nav.noteColorCode = 0x7FB3D5;
    }
    s.screens()->pushScreen([] { return new NoteView; }, QVariant::fromValue(nav));
    dropStoreNotice(s);
    OptionDataClass data;
    data.Action = QStringLiteral("SHOW_ALL_ITEMS");
    data.Mode = QStringLiteral("NOTE_VIEW");
    data.resultArrAll = newNote ? QVariantList { item("QuickNote", "Add Quick Text", 0) }
                                : QVariantList { item("PICTURE", "Harbour", 1),
                                      item("QuickNote", "Book the ferry for Saturday", 2) };
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);

    QWidget *screen = s.screens()->activeScreen();
    // Once the note screen puts up its own hints, those are the ones shown.
    if (screen && !screen->findChild<NoteCoachOverlay *>())
        NoteCoachOverlay::showIfDue(screen, newNote);
    // Later refused writes of the store-less tour toast too.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    s.showToast(QString());
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "note-coach-edit", Qt::Vertical, [](Stage &s) { openWithHints(s, true); } },
        { "note-coach-edit-landscape", Qt::Horizontal, [](Stage &s) { openWithHints(s, true); } },
        { "note-coach-view", Qt::Vertical, [](Stage &s) { openWithHints(s, false); } },
        { "note-coach-view-landscape", Qt::Horizontal, [](Stage &s) { openWithHints(s, false); } },
    };
} };

} // namespace
