#pragma once

#include "speech/SpeechRecognizer.h"
#include "speech/SpeechSynthesizer.h"

#include <QObject>
#include <QString>

// The "VoiceInput" context on a desktop: continuous recognition from the
// default microphone and spoken replies, in the forms the phone's native
// side answers.
//
// - listen: "restartListening" starts or resumes recognition ("VOICE_READY"
//   while listening, "VOICE_PROCESSING" when speech begins,
//   "VOICE_RECOGNIZED" with the words at its end, numbers in digits as
//   SpokenNumbers writes them); "false" stops it and
//   "audioMuteTrue" pauses it until the next "restartListening", both
//   dropping the phrase in progress; "VOICE_ERROR" for a missing or failing
//   microphone or model.
// - readMessage, and response texts that are no command: spoken in order
//   (a trailing "^Notify" is not said, any other "^" is read as a blank),
//   each followed by "VOICE_CONVERSATION" "TTS_COMPLETED"; the microphone
//   is ignored while speaking.
// - "PhoneBookResponse^ANECall" and "SendEmailResponse^ANECall" answer
//   "PhoneBookResponse" and "SendEmailResponse". A desktop has no address
//   book to call or text from: a contact command ("name^ItemType") answers
//   the ten fields of a contact not found; "SendSMS" and "SendEmail" do
//   nothing.
//
// What is heard and said stays in memory: nothing of it is logged or written.
class DesktopVoiceService : public QObject
{
    Q_OBJECT
public:
    explicit DesktopVoiceService(QObject *parent = nullptr);
    ~DesktopVoiceService() override;

    // The synthesiser starts and the model's files exist.
    bool isSupported() const;

    void listen(const QString &option);
    void response(const QString &text);
    void readMessage(const QString &text);

    SpeechRecognizer &recognizer() { return m_recognizer; }
    SpeechSynthesizer &synthesizer() { return m_synthesizer; }

    // The "VOICE_CONVERSATION" answer to a contact command when nobody of
    // that name is known; empty when the command names nobody or is none.
    static QString contactNotFound(const QString &command);
    // Whether the word is the item type of a contact command (call, text
    // message, e-mail or phone-book look-up).
    static bool isContactItemType(const QString &word);
    // What is said of a text given to readMessage or response.
    static QString textToSay(const QString &text);

Q_SIGNALS:
    // A notice for the "VoiceInput" context: its code and text.
    void notice(const QString &code, const QString &text);

private:
    void speak(const QString &text);
    void spoken();

    SpeechRecognizer m_recognizer;
    SpeechSynthesizer m_synthesizer;
    bool m_listening = false; // recognition wanted (until "false" or a mute)
    int m_unspoken = 0; // texts given to the synthesiser and not heard yet
};
