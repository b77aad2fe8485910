#pragma once

#include "com/model/Class/TagClass.h"

#include <QList>
#include <QString>
#include <functional>

// Writes the keyword tags of saved items: the Tag rows and the four link
// tables that join them to notes, attachments, to-do lists and events or
// reminders. Every statement runs on the shared asynchronous main connection,
// in the order issued; a chain goes on from each statement's answer. Each call
// keeps its own chain state, shared with the handlers in flight, so one object
// may serve several calls and may go out of scope as soon as a call returns.
//
// Tag names are stored lower-cased and found again by the lower-cased name,
// so keywords that differ only in letter case are one tag. Rows marked
// deleted are not found: a keyword whose tag was deleted gets a fresh tag.
//
// Nothing is broadcast; failures show "Tag DAO Error..." with the error text,
// and deleteTag() ends with the AppModel event "oneTagDeleted".
class TagDAO
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX { "Tag DAO Error..." };

    // The link table of an item kind: "Notes", the attachment kinds, "Todo"
    // (the link holds the list's UTodoID), anything else events and reminders.
    struct LinkTable
    {
        QString table;
        QString idColumn;
        QString itemColumn;
    };
    static LinkTable linkTableFor(const QString &itemKind);

    // Removes every link of the item (unsynced rows go, synced ones are marked
    // deleted), then, when keywords are given and both removals succeeded,
    // links the item to them as InsertTags() does.
    void deleteTagReference(
        const QString &itemId, const QString &itemKind, const QList<TagClass> &keywords = {});
    // Links the item to the keywords: first to every existing tag of their
    // names, then, in keyword order, each missing tag is created and linked.
    // Older links stay.
    void InsertTags(
        const QList<TagClass> &keywords, const QString &itemId, const QString &itemKind);
    // One link row; its answer is not waited for.
    void insertReference(const QString &itemId, const QString &itemKind, const QString &tagId);
    // Removes every Tag row of the lower-cased name with all their links, one
    // tag id after another, then raises "oneTagDeleted" once.
    void deleteTag(const QString &tagName);

    // Runs the step once every linking of keywords under way has ended, at
    // once when none is: a read of the tags then lists what a save has only
    // just begun to link.
    static void afterLinking(std::function<void()> step);
};
