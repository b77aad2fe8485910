/*
 * Recognises a request to start an app, cuts out the trigger words and broadcasts the rest as the
 * app's name. Both modes run the same tests, so a call with execute false tells whether the text
 * would be claimed.
 */
#include "com/components/controls/command/voice/type/AppLaunchCommand.h"

#include "com/components/controls/command/voice/VoiceCommandContext.h"
#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/utils/SpokenText.h"

using namespace Qt::StringLiterals;
using namespace SpokenText;

bool AppLaunchCommand::CheckAppLaunch(const QString &text, bool execute)
{
    QString appName = framed(text);
    if (!containsAny(appName, { " open "_L1, " launch "_L1 }))
        return false;
    // Opening an event, a reminder or a to-do list is about the app's own items.
    if (containsAny(appName, { " event "_L1, " reminder "_L1, " todo "_L1 }))
        return false;

    // A blank takes each trigger's place so that its neighbours stay apart: "please open
    // calculator" leaves "please calculator".
    replaceFirst(appName, u" open "_s, u" "_s);
    replaceFirst(appName, u" launch "_s, u" "_s);
    appName = trimBlanks(appName);
    // A bare "open" leaves no name and is not claimed.
    if (appName.isEmpty())
        return false;
    if (!execute)
        return true;

    VoiceCommandContext payload;
    payload.Response = u"Launch "_s + appName;
    payload.strResult = appName;
    payload.Mode = u"LAUNCH_APP_RESPONSE"_s;
    VoiceCommandEvent::getInstance().broadcast(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, payload);
    return true;
}
