#include "native/DesktopVoiceService.h"

#include "caret/CaretCodec.h"
#include "speech/SpokenNumbers.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

constexpr auto Conversation = "VOICE_CONVERSATION"_L1;
constexpr auto NotifySuffix = "^Notify"_L1;

bool isTextMessage(const QString &itemType)
{
    return itemType.startsWith("SendTextMessage"_L1);
}

} // namespace

DesktopVoiceService::DesktopVoiceService(QObject *parent)
    : QObject(parent)
{
    // The recogniser says nothing once it was told to stop or pause; the
    // checks here keep a phrase that was on its way then from slipping out.
    connect(&m_recognizer, &SpeechRecognizer::ready, this, [this] {
        if (m_listening)
            Q_EMIT notice(u"VOICE_READY"_s, QString());
    });
    connect(&m_recognizer, &SpeechRecognizer::speechStarted, this, [this] {
        if (m_listening)
            Q_EMIT notice(u"VOICE_PROCESSING"_s, QString());
    });
    connect(&m_recognizer, &SpeechRecognizer::recognized, this, [this](const QString &words) {
        // The phrase readers read times, days and counts in digits, as a
        // phone's recogniser writes them.
        if (m_listening && !words.trimmed().isEmpty())
            Q_EMIT notice(u"VOICE_RECOGNIZED"_s, SpokenNumbers::written(words));
    });
    connect(&m_recognizer, &SpeechRecognizer::failed, this,
        [this](const QString &reason) { Q_EMIT notice(u"VOICE_ERROR"_s, reason); });
    connect(&m_synthesizer, &SpeechSynthesizer::finished, this, &DesktopVoiceService::spoken);
}

DesktopVoiceService::~DesktopVoiceService()
{
    // The members go before this object stops taking their signals.
    disconnect(&m_synthesizer, nullptr, this, nullptr);
    disconnect(&m_recognizer, nullptr, this, nullptr);
}

bool DesktopVoiceService::isSupported() const
{
    return SpeechModel::fromSettings().isComplete() && SpeechSynthesizer::isAvailable();
}

void DesktopVoiceService::listen(const QString &option)
{
    if (option == "restartListening"_L1) {
        m_listening = true;
        m_recognizer.start();
    } else if (option == "false"_L1) {
        m_listening = false;
        m_recognizer.stop();
    } else if (option == "audioMuteTrue"_L1) {
        m_listening = false;
        m_recognizer.pause();
    }
}

void DesktopVoiceService::response(const QString &text)
{
    if (text == "PhoneBookResponse^ANECall"_L1) {
        Q_EMIT notice(Conversation, u"PhoneBookResponse"_s);
        return;
    }
    if (text == "SendEmailResponse^ANECall"_L1) {
        Q_EMIT notice(Conversation, u"SendEmailResponse"_s);
        return;
    }
    const QStringList fields = CaretCodec::split(text);
    if (fields.size() == 2 && isContactItemType(fields.at(1))) {
        const QString answer = contactNotFound(text);
        if (!answer.isEmpty())
            Q_EMIT notice(Conversation, answer);
        return;
    }
    // Sending a text message or a mail needs a phone or a mail account.
    if (fields.size() > 1 && (fields.first() == "SendSMS"_L1 || fields.first() == "SendEmail"_L1))
        return;
    speak(text);
}

void DesktopVoiceService::readMessage(const QString &text)
{
    speak(text);
}

void DesktopVoiceService::speak(const QString &text)
{
    // Deaf from the first text to the last one heard: the app must not hear
    // itself.
    ++m_unspoken;
    m_recognizer.setDeaf(true);
    m_synthesizer.say(textToSay(text));
}

void DesktopVoiceService::spoken()
{
    if (m_unspoken > 0 && --m_unspoken == 0)
        m_recognizer.setDeaf(false);
    Q_EMIT notice(Conversation, u"TTS_COMPLETED"_s);
}

QString DesktopVoiceService::textToSay(const QString &text)
{
    QString said = text;
    if (said.endsWith(NotifySuffix))
        said.chop(NotifySuffix.size());
    // A reply carries an item type field after its text, empty when no
    // contact was asked for; a field break reads as a pause.
    said.replace(CaretCodec::FieldSeparator, u' ');
    return said.trimmed();
}

bool DesktopVoiceService::isContactItemType(const QString &word)
{
    static const QRegularExpression types(QRegularExpression::anchoredPattern(
        u"(CallContact|SendTextMessage)(At(Mobile|Home|Work|Other))?"
        u"|SendEmail(At(Home|Work|Other))?"
        u"|PhoneBook((Home|Work|Other)?(Email|Phone|Address)|MobilePhone)?Search"_s));
    return types.match(word).hasMatch();
}

QString DesktopVoiceService::contactNotFound(const QString &command)
{
    const QStringList fields = CaretCodec::split(command);
    if (fields.size() != 2 || !isContactItemType(fields.at(1)))
        return {};
    const QString &itemType = fields.at(1);
    // A text message's reply carries "name@message".
    QString name = fields.at(0).trimmed();
    QString message;
    if (isTextMessage(itemType)) {
        message = name.section(u'@', 1).trimmed();
        name = name.section(u'@', 0, 0).trimmed();
    }
    if (name.isEmpty())
        return {};
    // Command word, name, number, number type, e-mail, e-mail type, postal
    // address, address type, message, text to speak.
    return CaretCodec::join({ itemType, name, QString(), QString(), QString(), QString(), QString(),
        QString(), message, u"I do not find any contact named "_s + name });
}
