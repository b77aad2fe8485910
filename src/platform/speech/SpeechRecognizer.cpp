#include "speech/SpeechRecognizer.h"

struct SpeechRecognizer::Private
{
    SpeechModel model;
};

SpeechRecognizer::SpeechRecognizer(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
}

SpeechRecognizer::~SpeechRecognizer() = default;

void SpeechRecognizer::setModel(const SpeechModel &model)
{
    d->model = model;
}

const SpeechModel &SpeechRecognizer::model() const
{
    return d->model;
}

void SpeechRecognizer::setCaptureRate(int) { }
void SpeechRecognizer::setMicrophoneFactory(Microphone::Factory) { }

void SpeechRecognizer::start()
{
    Q_EMIT failed(QStringLiteral("no recogniser"));
}

void SpeechRecognizer::pause() { }
void SpeechRecognizer::stop() { }
void SpeechRecognizer::setDeaf(bool) { }

bool SpeechRecognizer::isListening() const
{
    return false;
}

bool SpeechRecognizer::isDeaf() const
{
    return false;
}
