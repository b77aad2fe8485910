#include "com/components/controls/ListenInCore.h"
#include "com/model/Class/OptionDataClass.h"

// Stand-in until spoken items land.
QString ListenInCore::getCommandType(const QString &)
{
    return QStringLiteral("invalid");
}
QString ListenInCore::getEventName(const QString &kind) const
{
    return kind;
}
bool ListenInCore::CheckForTodo()
{
    return false;
}
QString ListenInCore::getTitle(const QString &, const QString &title) const
{
    return title;
}
void ListenInCore::Done_clickHandler() { }
void ListenInCore::runItemAction() { }
void ListenInCore::storeEventReminder(const OptionDataClass &) { }
void ListenInCore::storeTodo(const OptionDataClass &) { }
void ListenInCore::showResponse(const QString &, const QString &) { }
