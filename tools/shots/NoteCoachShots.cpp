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
#include <QEventLoop>
#include <QVariantMap>

namespace {

// Puts a NoteView on the stage, hands it a short list of items by broadcast and sees to it that
// the first-use hints lie over it. The shots differ in orientation and in the newNote flag, which
// picks the navigation data, the items and the hints. The order is fixed: clear the flags in the
// shared AppModel, push the screen, drop its notice, broadcast the items, then look for the
// overlay.
QVariant item(const QString &kind, const QString &title, int minute)
{
    return QVariantMap { { "AttachmentType", kind }, { "AttachmentTitle", title },
        { "CreatedDateTime", QDateTime(QDate(2025, 6, 9), QTime(9, minute)) } };
}

// A new note's notice has had its time when its hints are looked at.
void dropStoreNotice(Stage &s)
{
    // Waiting events run first, so a notice that they raise is wiped by the empty text as well.
    QCoreApplication::processEvents();
    s.showToast(QString());
}

void openWithHints(Stage &s, bool newNote)
{
    AppModel &model = AppModel::getInstance();
    // AppModel outlives a single shot and other note shots set these flags to true to keep the
    // hints away, so both are cleared before the screen is made.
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
    // The screen must be on the stage by now, since the items reach it through this event and not
    // with the push.
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);

    QWidget *screen = s.screens()->activeScreen();
    // Once the note screen puts up its own hints, those are the ones shown.
    if (screen && !screen->findChild<NoteCoachOverlay *>())
        NoteCoachOverlay::showIfDue(screen, newNote);
    QCoreApplication::processEvents();
    s.showToast(QString());
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "note-coach-edit", Qt::Vertical, [](Stage &s) { openWithHints(s, true); },
            { "New Note" } },
        { "note-coach-edit-landscape", Qt::Horizontal, [](Stage &s) { openWithHints(s, true); },
            { "New Note" } },
        { "note-coach-view", Qt::Vertical, [](Stage &s) { openWithHints(s, false); } },
        { "note-coach-view-landscape", Qt::Horizontal, [](Stage &s) { openWithHints(s, false); } },
    };
} };

} // namespace
