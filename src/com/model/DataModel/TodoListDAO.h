#pragma once

#include "com/model/DataModel/DataAccess.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <optional>

class OptionDataClass;

// To-do lists of notes (table Todo) with their entries (table ToDoItems):
// create, rewrite, delete, tick an entry, move a list into another note, and
// the lists month by month, each with its entries.
//
// The entries of a list being saved are not arguments: the caller puts them
// into AppModel.arrTodoListItems (ToDoListItem values, or entry rows as a
// listing gave them) before create or update, and the save empties it once
// they are all stored. A failure leaves it as it was.
//
// Operations return nothing; writes answer "REFRESH_DATA" /
// "ITEM_DELETED_UPDATED", the month list "GET_ALL_TODO", both on
// "Tovra_Event"; failures show "Todo List DAO Error..." with the error text,
// once per operation. The object may be dropped right after the call.
class TodoListDAO
{
public:
    static constexpr QLatin1StringView GET_ALL_TODO { "GET_ALL_TODO" };
    static constexpr QLatin1StringView TOAST_PREFIX { "Todo List DAO Error..." };
    // The item kind of a list: its tag links' kind and the ItemType its
    // listing rows carry, by which the month rows tell to-do rows apart.
    static constexpr QLatin1StringView ITEM_TYPE { "Todo" };

    // An edited list as its editor hands it back.
    struct TodoRecord
    {
        QString TodoID;
        QString TodoTitle;
        QDateTime StartDate; // the list's date, local wall-clock time
        // Absent (the editors send none): the list keeps its stored context.
        std::optional<QString> selContextID;
        QVariantList acTags; // TagClass entries or tag rows
    };

    // A list in note AppModel.noteID from EvtRemName, EvtRemDate,
    // selContextID and acTags, its id also in AppModel.voiceItemID; then its
    // entries, one after another in their order, then its tags.
    void createTodo(const OptionDataClass &request);
    // Rewrites the list, then replaces its entries: the old ones go, each by
    // its own sync flag, the array's entries are stored as new rows.
    // isSynced is the list's; the list row is written unsynced either way.
    // done follows once the new entries and the tags are stored.
    void updateTodo(const TodoRecord &record, int isSynced, DataAccess::Then done = {});
    // The list by the caller's flag, its tag links, then its entries, each by
    // its own sync flag. done follows once all of them are gone.
    void deleteTodo(const QString &todoId, int isSynced, DataAccess::Then done = {});
    // Writes an entry's Status; no answer.
    void updateToDoItemStatus(const QString &todoItemId, bool ticked);
    // Moves a list into another note (the voice assistant's list into the
    // note it is attached to). "REFRESH_DATA" / "ITEM_DELETED_UPDATED", then
    // done, once the move is stored.
    void attachVoiceNote(const QString &todoId, const QString &noteId, DataAccess::Then done = {});

    // "GET_ALL_TODO": months newest first, each with its first page of lists,
    // newest first, every list with Count, ItemType "Todo", TodoCount and its
    // live entries as TodoItems (each with its category name as ItemType).
    void getMonths();
    // offset > 0: a further page of the month ("YYYY-MM") through
    // AppModel.Moredata and "LoadMore".
    void getAllTodos(const QString &month, int offset);

    static MonthPaging::Listing listing();
};
