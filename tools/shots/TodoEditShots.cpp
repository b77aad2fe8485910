// The to-do list card on the home screen and on other screens, and the to-do
// list pop-up opened from a card, with stored and new items.

#include "Shots.h"
#include "clock/Clock.h"
#include "com/components/popups/edit/TodoPopup.h"
#include "com/components/renderers/noteItems/ToDoListRenderer.h"
#include "com/model/AppModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QDateTime>
#include <QVBoxLayout>

namespace {

// Fills maps with made-up to-do lists and shows them as cards on a white screen, or opens the
// first list in the pop-up above those cards. rows() builds the data through list() and item(),
// cards() pushes a CardScreen for it, and popup() calls cards() first because the pop-up opens on
// the active screen. shots() gives out the pictures for both orientations and is registered when
// the file's static objects are set up.
QVariantMap item(const QString &id, const QString &title, const QString &type, bool done)
{
    // The list id comes from the first character of the item id: "a1" gives "L-a", the id that
    // rows() passes to list(). An item id must therefore begin with the letter of its list.
    return { { "UTodoItemID", id }, { "UTodoID", "L-" + id.left(1) }, { "ItemTitle", title },
        { "ItemType", type }, { "TodoItemTypeID", 11 }, { "Status", done ? 1 : 0 } };
}

ItemRow list(const QString &id, const QString &title, QDate date, const QVariantList &items)
{
    // The date is stored as midnight in the zone of Clock.
    return ItemRow(QVariantMap { { "UTodoID", id }, { "UNoteID", "N-shots" },
        { "TodoTitle", title }, { "StartDate", QDateTime(date, QTime(0, 0), Clock::zone()) },
        { "isSynced", 0 }, { "TodoItems", items } });
}

QList<ItemRow> rows()
{
    // A mixed list with one ticked item, a long title with a single item, and a list with no
    // items. The far-off dates keep all three lists in the future.
    return {
        list("L-a", "Weekend shopping", QDate(2100, 3, 5),
            { item("a1", "Milk", "Grocery", true), item("a2", "Bread", "Grocery", false),
                item("a3", "Batteries for the kitchen clock", "Shopping", false),
                item("a4", "Stamps", "Other", false),
                item("a5", "Pay the water bill", "Bills", false) }),
        list("L-b", "Packing list for the long weekend trip to the lakes", QDate(2100, 4, 2),
            { item("b1", "Tent", "Travel", false) }),
        list("L-c", "Ideas", QDate(2100, 4, 9), {}),
    };
}

class CardScreen : public Screen
{
public:
    CardScreen(const QString &name, const QList<ItemRow> &rows)
        : Screen(name)
    {
        // The white Window colour set below is painted as background only with auto-fill on.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 8, 6, 0);
        layout->setSpacing(6);
        for (const ItemRow &row : rows) {
            auto *card = new ToDoListRenderer(this);
            card->setData(row.toVariant());
            layout->addWidget(card);
        }
        // The stretch takes the height left over, so the cards stay together at the top.
        layout->addStretch(1);
    }
};

void cards(Stage &s, const QString &screen)
{
    // Captured by value, so the function that makes the screen has its own list and does not
    // depend on this call's locals.
    const QList<ItemRow> all = rows();
    s.screens()->pushScreen([screen, all] { return new CardScreen(screen, all); });
}

void popup(Stage &s, const QString &screen)
{
    cards(s, screen);
    // AppModel outlives a single shot, so items left there by an earlier one are dropped first.
    AppModel::getInstance().arrTodoListItems.clear();
    auto *p = new TodoPopup;
    p->dataObj = rows().first();
    p->open(s.screens()->activeScreen(), true);
}

QList<Shot> shots()
{
    QList<Shot> out;
    for (const Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
        // The name becomes part of the picture's file name, so the two orientations need different
        // names or the second would overwrite the first.
        const bool v = o == Qt::Vertical;
        out.append({ v ? "todo-cards-home" : "todo-cards-home-landscape", o,
            [](Stage &s) { cards(s, "Homescreen"); } });
        out.append({ v ? "todo-cards-note" : "todo-cards-note-landscape", o,
            [](Stage &s) { cards(s, "CreateNoteView"); } });
        out.append({ v ? "todo-cards-search" : "todo-cards-search-landscape", o,
            [](Stage &s) { cards(s, "SearchView"); } });
        out.append({ v ? "todo-popup-home" : "todo-popup-home-landscape", o,
            [](Stage &s) { popup(s, "Homescreen"); } });
        out.append({ v ? "todo-popup-note" : "todo-popup-note-landscape", o,
            [](Stage &s) { popup(s, "CreateNoteView"); } });
    }
    return out;
}

const ShotRegistration registration { [] { return shots(); } };

} // namespace
