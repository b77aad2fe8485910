/*
 * Decides whether a text asks to show something and broadcasts either a to-do list name or an
 * invalid-command notice. It has no test mode, so a true result means that one of the two has been
 * sent.
 */
#include "com/components/controls/command/voice/type/ToDoListCommand.h"

#include "com/components/controls/command/voice/VoiceCommandContext.h"
#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/components/controls/command/voice/VoiceCommandSearch.h"
#include "com/utils/SpokenText.h"

using namespace Qt::StringLiterals;
using namespace SpokenText;

namespace {

bool holdsShowWord(const QString &text)
{
    static const QLatin1StringView words[] = { "show"_L1, "get"_L1, "map"_L1, "display"_L1,
        "weather"_L1, "forecast"_L1, "temperature"_L1 };
    for (const QLatin1StringView word : words) {
        const QString w = word;
        // One blank on either side is enough, so "show list" matches at the start of the text and
        // " showing" matches too, while a lone "show" without blanks does not.
        if (text.contains(w + u' ') || text.contains(u' ' + w))
            return true;
    }
    return false;
}

} // namespace

bool ToDoListCommand::CheckToDoListCommand(const QString &text)
{
    const bool asksToShow = holdsShowWord(text)
        && !containsAny(text,
            { "reminders"_L1, "remind"_L1, "dinner"_L1, "lunch"_L1, "event"_L1, "appointment"_L1,
                "meet"_L1, "meeting"_L1, "visit"_L1, "create"_L1, "make"_L1, "look up info"_L1,
                "lookup info"_L1, "address"_L1, "email"_L1, "phone"_L1, "number"_L1, "contact"_L1,
                "mobile"_L1, "detail"_L1, "write"_L1, "tag"_L1, "tags"_L1 });
    // "detail" is among the excluded words, so "weather detail" fails the test above and is let
    // back in here.
    if (!asksToShow
        && !containsAny(
            text, { "weather detail"_L1, "forecast detail"_L1, "temperature detail"_L1 }))
        return false;

    if (containsAny(text, { "list"_L1, "todo"_L1 })) {
        // Only the first "show" goes; "show my shopping list" gives the name "my shopping list",
        // with the word "list" kept.
        QString listName = text;
        replaceFirst(listName, u"show"_s, QString());
        VoiceCommandSearch payload;
        payload.strToDoListName = trimBlanks(listName);
        payload.Mode = u"TODOLIST_COMMAND_RESPONSE"_s;
        VoiceCommandEvent::getInstance().broadcast(
            VoiceCommandEvent::VOICE_COMMAND_SEARCH, payload);
        return true;
    }
    VoiceCommandContext payload;
    payload.strInput = text;
    payload.strMsg = u"Error"_s;
    payload.Action = text;
    payload.Response = u"Invalid Voice Command"_s;
    payload.Mode = u"INVALID_COMMAND"_s;
    VoiceCommandEvent::getInstance().broadcast(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, payload);
    return true;
}
