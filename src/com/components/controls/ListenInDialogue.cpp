#include "com/components/controls/ListenInCore.h"

// Stand-in until the dialogue lands.
void ListenInCore::promptVoiceResponse(const QString &) { }
void ListenInCore::onConversationHandler(const voiceToTextEvent &) { }
void ListenInCore::onDialogueAnswer(const QString &) { }
bool ListenInCore::isDialogueInProgress()
{
    return false;
}
bool ListenInCore::isNumeric(const QString &)
{
    return false;
}
