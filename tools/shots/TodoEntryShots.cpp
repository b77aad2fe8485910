// The to-do item entry pop-up with a chosen category, and the new to-do list
// editor holding items on the note screen.

#include "Shots.h"
#include "com/components/controls/AddTodoList.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/popups/TodoSuggestions.h"
#include "com/components/renderers/TodoCategoryRenderer.h"
#include "com/components/renderers/noteItems/ItemTitleRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/views/NoteView.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLineEdit>

namespace {

// Brings the to-do entry pop-up and the to-do list editor into a filled state by the signals and
// events the app itself uses. openEntry emits a category tile's tapped signal and types an item.
// openEditor pushes a new note, sends it its items, picks the to-do option by broadcast, then
// fills the model's list and announces the change. Each step builds on the screen left by the one
// before, so their order has to stay.
void openEntry(Stage &s)
{
    auto *popup = new TodoSuggestions;
    popup->open(s.screens()->activeScreen());
    if (TodoCategoryRenderer *tile = popup->tile(QStringLiteral("Grocery")))
        Q_EMIT tile->tapped(tile);
    popup->txtOtherItem()->setText(QStringLiteral("Oat milk"));
}

// Leaves ItemID unset; openEditor numbers the items as it appends them.
ToDoListItem entry(const char *title, const char *type, int typeId, bool done)
{
    ToDoListItem item;
    item.ItemTitle = QString::fromUtf8(title);
    item.ItemType = QString::fromLatin1(type);
    item.TodoItemTypeID = typeId;
    item.Status = done;
    return item;
}

void openEditor(Stage &s)
{
    AppModel &model = AppModel::getInstance();
    // Both hint flags are set before the note screen is pushed, so its first-use hints stay out of
    // the picture.
    model.coachNoteEdit = true;
    model.coachNoteView = true;
    AddTodoList::registerWithUi();
    NoteNavigationDataClass nav;
    nav.Action = QStringLiteral("CREATE_NOTE");
    s.screens()->pushScreen([] { return new NoteView; }, QVariant::fromValue(nav));
    OptionDataClass items;
    items.Action = QStringLiteral("SHOW_ALL_ITEMS");
    items.Mode = QStringLiteral("NOTE_VIEW");
    items.resultArrAll = { QVariantMap {
        { "AttachmentType", "QuickNote" }, { "AttachmentTitle", "Add Quick Text" } } };
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, items);
    // The new note's writes answer first, and its notice has had its time.
    settleAnswers();
    s.showToast(QString());

    OptionDataClass option;
    option.Action = QStringLiteral("OPTION_CLICKED");
    option.Mode = QStringLiteral("NOTE_EDIT");
    option.Option = QStringLiteral("ToDo List");
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, option);
    auto *v = qobject_cast<NoteView *>(s.screens()->activeScreen());
    // Null when the active screen is no NoteView or its addTodo is of another class. The shot then
    // ends with the note screen as it is, without an error.
    auto *editor = v ? qobject_cast<AddTodoList *>(v->addTodo()) : nullptr;
    if (!editor)
        return;
    editor->titleLine()->field()->setPlainText(QStringLiteral("Saturday errands"));
    const QList<ToDoListItem> list { entry("Pay the electricity bill", "Bills", 3, false),
        entry("Oat milk, eggs and bread", "Grocery", 11, true),
        entry("Return the two library books before noon", "Library", 21, false),
        entry("", "Gifts", 10, false), entry("Evening run", "Gym/Exercise", 12, false) };
    // Each item is copied because the list is const and the id is still to be written.
    for (ToDoListItem item : list) {
        // Ids go on from the rows already in the model: with an empty list the five items get 1 to
        // 5.
        item.ItemID = int(model.arrTodoListItems.size()) + 1;
        model.arrTodoListItems.append(TodoSuggestions::itemRow(item).toVariant());
    }
    // Appending to the model's list sends no event by itself, so the change is announced here. It
    // goes out as a TIME_EVENT, unlike the two broadcasts above.
    OptionDataClass changed;
    changed.Action = TodoSuggestions::ITEM_ADDED;
    changed.Mode = TodoSuggestions::TODO_MODE;
    TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, changed);
}

// "New Note" is listed as a subject of the editor shots. A toast containing that text is therefore
// expected; without the entry, render would report it as a stray and fail the picture.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "todo-entry-chosen", Qt::Vertical, openEntry },
        { "todo-entry-chosen-landscape", Qt::Horizontal, openEntry },
        { "todo-editor-items", Qt::Vertical, openEditor, { "New Note" } },
        { "todo-editor-items-landscape", Qt::Horizontal, openEditor, { "New Note" } },
    };
} };

} // namespace
