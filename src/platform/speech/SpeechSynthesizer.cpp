#include "speech/SpeechSynthesizer.h"

struct SpeechSynthesizer::Private
{
};

SpeechSynthesizer::SpeechSynthesizer(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
}

SpeechSynthesizer::~SpeechSynthesizer() = default;

void SpeechSynthesizer::setSinkFactory(SpeechSink::Factory) { }

bool SpeechSynthesizer::isAvailable()
{
    return false;
}

void SpeechSynthesizer::say(const QString &text)
{
    Q_EMIT started(text);
    Q_EMIT finished(text);
}

bool SpeechSynthesizer::isSpeaking() const
{
    return false;
}
