/*
 * Matches a few fixed phrases as plain substrings and answers a match by broadcasting the text as
 * an invalid command; other text returns false with no broadcast.
 */
#include "com/components/controls/command/voice/type/LookUpCommand.h"

#include "com/components/controls/command/voice/VoiceCommandContext.h"
#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/utils/SpokenText.h"

using namespace Qt::StringLiterals;

bool LookUpCommand::CheckLookUpCommand(const QString &text, const QStringList &)
{
    if (!SpokenText::containsAny(
            text, { "look up info"_L1, "lookup info"_L1, "show tag"_L1, "show tags"_L1 }))
        return false;
    // There is no test mode here: a match broadcasts at once, so calling this merely to probe a
    // text already has an effect.
    VoiceCommandContext payload;
    payload.strMsg = u"Alert"_s;
    payload.Action = text;
    payload.Response = u"Invalid context. Context does not exists. Please try again"_s;
    payload.Mode = u"INVALID_COMMAND"_s;
    VoiceCommandEvent::getInstance().broadcast(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, payload);
    return true;
}
