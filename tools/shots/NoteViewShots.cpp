// The note screen: a new note with its placeholder quick text, an opened
// note with a few items in "view" and in "edit", and a new note with an
// inline event editor open.

#include "Shots.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/views/NoteView.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QVariantMap>

namespace {

QVariant item(const QString &kind, const QString &title, int minute)
{
    return QVariantMap { { "AttachmentType", kind }, { "AttachmentTitle", title },
        { "CreatedDateTime", QDateTime(QDate(2025, 6, 9), QTime(9, minute)) } };
}

// The items as the store answers them.
void answer(const QVariantList &items)
{
    OptionDataClass data;
    data.Action = QStringLiteral("SHOW_ALL_ITEMS");
    data.Mode = QStringLiteral("NOTE_VIEW");
    data.resultArrAll = items;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

void open(Stage &s, const NoteNavigationDataClass &nav, const QVariantList &items)
{
    // The first-use hints have shots of their own.
    AppModel::getInstance().coachNoteEdit = true;
    AppModel::getInstance().coachNoteView = true;
    s.screens()->pushScreen([] { return new NoteView; }, QVariant::fromValue(nav));
    if (!nav.noteID.isEmpty()) {
        // The note's own read answers first; the items below stand in for it.
        settleAnswers();
        s.showToast(QString());
    }
    if (!items.isEmpty())
        answer(items);
}

// A note the packaged database holds, shown as its own read answers it.
void openStored(Stage &s, const NoteNavigationDataClass &nav)
{
    open(s, nav, {});
    // The read comes in steps, some after a pause: until the screen stops
    // showing it is busy.
    const auto busy = [&] {
        const QWidget *screen = s.screens()->activeScreen();
        const auto *indicator = screen ? screen->findChild<BusyIndicator *>() : nullptr;
        return indicator && indicator->isVisible();
    };
    QElapsedTimer waited;
    waited.start();
    do {
        settleAnswers();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    } while (busy() && waited.elapsed() < 5000);
    settleAnswers();
}

NoteNavigationDataClass openedNote()
{
    NoteNavigationDataClass nav;
    nav.Action = QStringLiteral("OPEN_NOTE");
    nav.noteID = QStringLiteral("N1");
    nav.notebookID = QStringLiteral("1");
    nav.noteTitle = QStringLiteral("Weekend by the sea");
    nav.noteColorCode = 0x7FB3D5;
    return nav;
}

// One of the notes a first start brings.
NoteNavigationDataClass sampleNote()
{
    NoteNavigationDataClass nav;
    nav.Action = QStringLiteral("OPEN_NOTE");
    nav.noteID = QStringLiteral("NoteSample1");
    nav.notebookID = QStringLiteral("1");
    nav.noteTitle = QStringLiteral("Welcome to Tovra");
    nav.noteColorCode = 14079702;
    return nav;
}

QVariantList openedItems()
{
    return { item("PICTURE", "Harbour", 1), item("VIDEO", "Boat ride", 2),
        item("QuickNote", "Book the ferry for Saturday", 3), item("PICTURE", "Lighthouse", 4) };
}

// The new note's writes answer first, and its notice has had its time.
void dropStoreNotice(Stage &s)
{
    settleAnswers();
    s.showToast(QString());
}

// A tool word as the tool bar sends it.
void word(const QString &option)
{
    OptionDataClass data;
    data.Action = QStringLiteral("OPTION_CLICKED");
    data.Mode = QStringLiteral("NOTE_EDIT");
    data.Option = option;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "note-new", Qt::Vertical,
            [](Stage &s) {
                NoteNavigationDataClass nav;
                nav.Action = QStringLiteral("CREATE_NOTE");
                open(s, nav, { item("QuickNote", "Add Quick Text", 0) });
            },
            { "New Note" } },
        { "note-opened", Qt::Vertical, [](Stage &s) { open(s, openedNote(), openedItems()); } },
        { "note-sample", Qt::Vertical, [](Stage &s) { openStored(s, sampleNote()); } },
        { "note-sample-landscape", Qt::Horizontal,
            [](Stage &s) { openStored(s, sampleNote()); } },
        { "note-opened-edit", Qt::Vertical,
            [](Stage &s) {
                open(s, openedNote(), openedItems());
                if (auto *v = qobject_cast<NoteView *>(s.screens()->activeScreen()))
                    v->onEditClicked();
            } },
        { "note-inline-event", Qt::Vertical,
            [](Stage &s) {
                NoteNavigationDataClass nav;
                nav.Action = QStringLiteral("CREATE_NOTE");
                open(s, nav, { item("QuickNote", "Add Quick Text", 0) });
                dropStoreNotice(s);
                word(QStringLiteral("Event"));
            },
            { "New Note" } },
    };
} };

} // namespace
