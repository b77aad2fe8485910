// The note screen: a new note with its placeholder quick text, an opened
// note with a few items in "view" and in "edit", and a new note with an
// inline event editor open.

#include "Shots.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/views/NoteView.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QDateTime>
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
    answer(items);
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

QVariant link(const QString &name, const QString &address, int minute)
{
    QVariantMap row = item("Weblink", address, minute).toMap();
    row.insert("FileName", name);
    row.insert("OriginalFileName", address);
    return row;
}

// One of the notes a first start brings.
NoteNavigationDataClass sampleNote()
{
    NoteNavigationDataClass nav;
    nav.Action = QStringLiteral("OPEN_NOTE");
    nav.noteID = QStringLiteral("SampleNote1");
    nav.notebookID = QStringLiteral("1");
    nav.noteTitle = QStringLiteral("Welcome to Tovra");
    nav.noteColorCode = 0xF7DC6F;
    return nav;
}

QVariantList sampleItems()
{
    return { item("QuickNote", "Tovra keeps your notes, pictures, voice clips and lists together",
                 0),
        item("PICTURE", "Sunrise", 1), item("PICTURE", "Market", 2),
        item("QuickNote", "Tap Edit to add to this note, or + on the home screen for a new one", 3),
        item("VOICE", "Welcome message", 4),
        link("Getting started", "https://www.example.com/start", 5) };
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
        { "note-sample", Qt::Vertical, [](Stage &s) { open(s, sampleNote(), sampleItems()); } },
        { "note-sample-landscape", Qt::Horizontal,
            [](Stage &s) { open(s, sampleNote(), sampleItems()); } },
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
