/*
 * Recognises a spoken keyword search over the app's own items and passes it on as a broadcast.
 * Text that names a web source is turned down, and with execute false the answer comes back before
 * anything is sent.
 */
#include "com/components/controls/command/voice/type/ItemSearchCommand.h"

#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/components/controls/command/voice/VoiceCommandSearch.h"
#include "com/utils/SpokenText.h"

using namespace Qt::StringLiterals;
using namespace SpokenText;

bool ItemSearchCommand::SearchItemCommands(const QString &text, bool execute)
{
    if (!text.contains(" search "_L1))
        return false;
    // Those name a web search, which the web recogniser takes.
    if (containsAny(text,
            { " web "_L1, " internet "_L1, " wiki "_L1, " wikipedia "_L1, " google "_L1,
                " bing "_L1, " yahoo "_L1 }))
        return false;

    QString searchText = text;
    // For " search milk " the cut leaves "  milk ", which trims to "milk"; a bare " search "
    // leaves nothing and is refused.
    replaceFirst(searchText, u"search "_s, u" "_s);
    searchText = trimBlanks(searchText);
    if (searchText.isEmpty())
        return false;
    if (!execute)
        return true;

    VoiceCommandSearch payload;
    payload.SearchType = u"ITEM_SEARCH"_s;
    payload.SearchString = searchText;
    payload.Mode = u"ITEM_SEARCH_COMMAND"_s;
    VoiceCommandEvent::getInstance().broadcast(VoiceCommandEvent::VOICE_COMMAND_SEARCH, payload);
    return true;
}
