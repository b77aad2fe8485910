#include "com/vemtik/nativeExtension/Android/VoiceInput.h"

VoiceInput::VoiceInput(QObject *parent)
    : QObject(parent)
{
}
