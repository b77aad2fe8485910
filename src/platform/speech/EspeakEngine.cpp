/*
 * Each call asks SpeechLibrary for the speech module and forwards to its voice; without the
 * module, start() and render() give false and sampleRate() gives 0.
 */
#include "speech/EspeakEngine.h"

#include "speech/SpeechEngines.h"
#include "speech/SpeechLibrary.h"

bool EspeakEngine::start()
{
    SpeechEngines *engines = SpeechLibrary::engines();
    return engines && engines->startVoice();
}

int EspeakEngine::sampleRate()
{
    SpeechEngines *engines = SpeechLibrary::engines();
    return engines ? engines->voiceRate() : 0;
}

bool EspeakEngine::render(const QString &text, const BlockSink &block)
{
    SpeechEngines *engines = SpeechLibrary::engines();
    return engines && engines->speak(text, block);
}
