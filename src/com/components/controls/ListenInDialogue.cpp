/*
 * Carries a spoken dialogue from the native side's contact command to the user's reply. A
 * "^"-separated command fills AppModel's vcValues and is spoken, mostly with a follow-up question;
 * when the speech has ended the microphone opens, and the reply is judged against the question
 * held in vPromptMsg. vcValues is the dialogue's state: a non-empty vMsgText means one is running,
 * and endDialogue resets it, so whatever a request needs from it must be read before that. A reply
 * that is no mail text and holds neither a yes nor a no word ends the dialogue and runs as a new
 * phrase.
 */
#include "com/components/controls/ListenInCore.h"
#include "com/model/AppModel.h"
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"

#include <QRegularExpression>
#include <array>

namespace {

// These texts are state as well as speech: vPromptMsg holds the open question and the handlers
// compare it with the same constants to learn what a reply refers to.
constexpr QLatin1StringView AskSendSms { "Would you like to send?" };
constexpr QLatin1StringView AskTextNumber { "Do you want to text on this number?" };
constexpr QLatin1StringView AskReadAgain { "Would you like me to read again?" };
constexpr QLatin1StringView AskReadThat { "Do you want me to read that?" };
// Starts in lower case because buildContactPrompt puts ". Do you " in front of it.
constexpr QLatin1StringView AskCallNumber { "want to make call on this number?" };
constexpr QLatin1StringView AskSubject { "What is the subject?" };
constexpr QLatin1StringView AskMessage { "What is the message of this mail?" };
constexpr QLatin1StringView AskMailAddress { "Do you want to send mail on this email address?" };
// A marker kept in vPromptMsg, not a spoken question: it records that the address was accepted,
// and the next SendEmailResponse turns it into the subject question.
constexpr QLatin1StringView MailAddressConfirmed { "OK" };
constexpr QLatin1StringView SpeechError { "Speech Error..." };

// The blanks make each entry match as a whole word. onDialogueAnswer pads the reply the same way,
// so a bare "yes" matches and "yesterday" does not.
constexpr std::array YesWords { QLatin1StringView(" ok "), QLatin1StringView(" ya "),
    QLatin1StringView(" yes "), QLatin1StringView(" yep "), QLatin1StringView(" yap "),
    QLatin1StringView(" okay "), QLatin1StringView(" yeah "), QLatin1StringView(" sure "),
    QLatin1StringView(" why not "), QLatin1StringView(" go ahead ") };
constexpr std::array NoWords { QLatin1StringView(" no "), QLatin1StringView(" na "),
    QLatin1StringView(" nah "), QLatin1StringView(" nope "), QLatin1StringView(" leave "),
    QLatin1StringView(" cancel ") };

// Recognisers capitalise as they like, and a refused message must never go
// out: any no word outweighs a yes word.
template <std::size_t N>
bool holdsAny(const QString &padded, const std::array<QLatin1StringView, N> &words)
{
    for (QLatin1StringView w : words) {
        if (padded.contains(w, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

VoiceInput *voice()
{
    return AppModel::getInstance().voiceInput;
}

// The question only decides whether the text goes through awaitingAnswer. It is not spoken by
// itself, so callers put it into the text first.
void speak(const QString &text, const QString &question)
{
    if (VoiceInput *v = voice())
        v->readMessage(question.isEmpty() ? text : VoiceInput::awaitingAnswer(text));
}

void respond(const QString &text)
{
    if (VoiceInput *v = voice())
        v->response(text);
}

// The spoken text and question of a contact command the native side answered.
void buildContactPrompt(VoiceCommandAttributes &vc)
{
    // Two results go back into vc: vMsgText with the question appended, and vPromptMsg with the
    // question alone. An empty question marks a plain statement.
    QString text = vc.vMsgText;
    QString question;
    if (vc.vAction.contains(QLatin1String("CallContact"))) {
        if (vc.vMsgContactName.isEmpty() && vc.vMsgContactNumber.isEmpty())
            text = QStringLiteral(
                "Sorry, I am unable to understand to whom you want to call. Please try again.");
        if (text.contains(QLatin1String("I don't have")))
            question = AskCallNumber;
        text += question.isEmpty() ? QStringLiteral(". ") : QStringLiteral(". Do you ") + question;
    } else if (vc.vAction.contains(QLatin1String("PhoneBook"))) {
        if (!text.contains(QLatin1String("not find any")))
            question = AskReadAgain;
        // Tested last, so it wins over the read-again question.
        if (text.contains(QLatin1String("but having")))
            question = AskReadThat;
        text += QStringLiteral(". ") + question;
    } else if (vc.vAction.contains(QLatin1String("SendTextMessage"))) {
        text += QStringLiteral(". Message is - ") + vc.vMsgContent;
        question = AskSendSms;
        if (vc.vMsgContactName.isEmpty()) {
            text = QStringLiteral("Sorry, I am unable to understand to whom you want to send "
                                  "message. Please try again.");
            question.clear();
        }
        if (!ListenInCore::isNumeric(vc.vMsgContactNumber)) {
            if (text.contains(QLatin1String("I don't have")))
                question = AskTextNumber;
            if (text.contains(QLatin1String("I do not find any")))
                question.clear();
        }
        text += QStringLiteral(". ") + question;
    } else if (vc.vAction == QLatin1String("SendEmail")) {
        question = AskSubject;
        if (text.contains(QLatin1String("not found"))
            || text.contains(QLatin1String("I do not find any"))) {
            question.clear();
        } else {
            if (vc.vMsgContactName.isEmpty()) {
                text = QStringLiteral("Sorry, I am unable to understand to whom you want to email. "
                                      "Please try again.");
                question.clear();
            }
            // The address is appended, so vPromptMsg is longer than AskMailAddress;
            // onDialogueAnswer therefore looks for this question with contains, not with equality.
            if (text.contains(QLatin1String("but having")))
                question = AskMailAddress + QStringLiteral(" ") + vc.vMsgContactEmail;
        }
        text += QStringLiteral(". ") + question;
    }
    vc.vMsgText = text;
    vc.vPromptMsg = question;
}

// The found contact read out again.
void readContactAgain(VoiceCommandAttributes &vc)
{
    QString text = vc.vMsgText;
    // The first reading is recognised by "but having" or by the question. Later ones depend on the
    // question alone, since vMsgText is replaced below and loses those words.
    if (!text.contains(QLatin1String("but having")) && vc.vPromptMsg != AskReadAgain)
        return;
    const QString phone = QStringLiteral("The phone number of ") + vc.vMsgContactName
        + QStringLiteral(" is ") + vc.vMsgContactNumber;
    const QString mail = QStringLiteral("The email address of ") + vc.vMsgContactName
        + QStringLiteral(" is ") + vc.vMsgContactEmail;
    // The words of the previous text choose the detail to read. The sentences built here hold the
    // same words, so a repeat normally takes the same branch: "The phone number of ..." has
    // "number" but not "email" and gives the phone number again.
    if (!vc.vMsgContactAddress.isEmpty() && !text.contains(QLatin1String("mail"))
        && !text.contains(QLatin1String("number"))
        && text.contains(QLatin1String("postal address"))) {
        text = QStringLiteral("The ") + vc.vMsgContactAddressType
            + QStringLiteral(" postal address of ") + vc.vMsgContactName + QStringLiteral(" is ")
            + vc.vMsgContactAddress;
    } else if (!vc.vMsgContactNumber.isEmpty() && !text.contains(QLatin1String("email"))) {
        text = phone;
    } else if (!vc.vMsgContactEmail.isEmpty() && !text.contains(QLatin1String("number"))) {
        text = mail;
    } else if (!vc.vMsgContactNumber.isEmpty() && !vc.vMsgContactEmail.isEmpty()) {
        text = phone + QStringLiteral(", and the email address of ") + vc.vMsgContactName
            + QStringLiteral(" is ") + vc.vMsgContactEmail;
    }
    vc.vMsgText = text;
    vc.vPromptMsg = AskReadAgain;
    speak(text + QStringLiteral(". ") + vc.vPromptMsg, vc.vPromptMsg);
}

} // namespace

void ListenInCore::promptVoiceResponse(const QString &text)
{
    // Attached before the request goes out, so the native answer finds its handler.
    attachConversationHandler();
    respond(text);
}

void ListenInCore::onConversationHandler(const voiceToTextEvent &event)
{
    const QString &data = event.data;
    if (data.isEmpty())
        return;
    VoiceCommandAttributes &vc = AppModel::getInstance().vcValues;
    if (data.contains(QLatin1Char('^'))) {
        // Fields are read by position; a text of any other shape is not read.
        const auto fields = VoiceInput::contactCommandFields(data);
        if (!fields)
            return;
        const QStringList &f = *fields;
        vc.vAction = f[0];
        vc.vMsgContactName = f[1];
        vc.vMsgContactNumber = f[2];
        vc.vMsgContactNumberType = f[3];
        vc.vMsgContactEmail = f[4];
        vc.vMsgContactEmailType = f[5];
        vc.vMsgContactAddress = f[6];
        vc.vMsgContactAddressType = f[7];
        vc.vMsgContent = f[8];
        vc.vMsgText = f[9];
        buildContactPrompt(vc);
        speak(vc.vMsgText, vc.vPromptMsg);
    } else if (data == VoiceInput::PhoneBookResponse) {
        readContactAgain(vc);
    } else if (data == VoiceInput::SendEmailResponse) {
        // vPromptMsg tells which step was just settled. The subject question is still in it after
        // the subject was given, so finding it here means the message is due next.
        if (vc.vPromptMsg == MailAddressConfirmed) {
            vc.vPromptMsg = AskSubject;
            speak(vc.vPromptMsg, vc.vPromptMsg);
        } else if (vc.vPromptMsg == AskSubject) {
            vc.vPromptMsg = AskMessage;
            vc.vMsgText = vc.vPromptMsg;
            speak(vc.vPromptMsg, vc.vPromptMsg);
        }
    } else if (data == VoiceInput::TTS_COMPLETED) {
        // Only a dialogue waits for the user's answer; outside one the user
        // may have stopped ListenIn, and the microphone stays off.
        if (isDialogueInProgress()) {
            voiceCommandInput.clear();
            if (VoiceInput *v = voice())
                v->listen(QString(VoiceInput::RestartListening));
        }
    }
}

void ListenInCore::onDialogueAnswer(const QString &text)
{
    if (text.isEmpty())
        return;
    // This and question below refer to the live AppModel value, not to a copy: after endDialogue
    // both read as empty.
    const VoiceCommandAttributes &vc = AppModel::getInstance().vcValues;
    vResponse = QStringLiteral(" ") + text + QStringLiteral(" ");
    const QString &question = vc.vPromptMsg;

    // Subject and message are free text and are taken before the yes and no words are looked for,
    // or a subject such as "no meeting today" would end the dialogue. The address question does
    // want a yes or no and is left to the code below.
    if (vc.vAction.contains(QLatin1String("SendEmail")) && !question.isEmpty()
        && !question.contains(AskMailAddress)) {
        if (question == AskSubject) {
            sMailSubject = text.trimmed();
            // vPromptMsg stays at AskSubject on purpose: the SendEmailResponse step needs it to
            // move on to the message question.
            respond(QString(VoiceInput::SendEmailResponseCommand));
            return;
        }
        if (question == AskMessage) {
            sMailMessage = text.trimmed();
            // The address of this dialogue's contact: one confirmed in an
            // earlier dialogue must not receive this mail.
            sEMailAddress = vc.vMsgContactEmail;
            respond(VoiceInput::sendEmailCommand(sEMailAddress, sMailSubject, sMailMessage));
        }
        endDialogue();
        return;
    }

    // Must come before the yes test: " ok cancel " holds a word of both lists and ends the
    // dialogue.
    if (holdsAny(vResponse, NoWords)) {
        endDialogue();
        return;
    }

    if (holdsAny(vResponse, YesWords)) {
        if (vc.vAction.contains(QLatin1String("CallContact"))) {
            endDialogue();
        } else if (vc.vAction.contains(QLatin1String("SendEmail"))
            && question.contains(AskMailAddress)) {
            sEMailAddress = vc.vMsgContactEmail;
            AppModel::getInstance().vcValues.vPromptMsg = MailAddressConfirmed;
            respond(QString(VoiceInput::SendEmailResponseCommand));
        } else if (vc.vAction.contains(QLatin1String("SendTextMessage"))
            && (question == AskSendSms || question == AskTextNumber)) {
            // The command is built from vc first, because endDialogue empties those fields.
            respond(VoiceInput::sendSmsCommand(
                vc.vMsgContactName, vc.vMsgContactNumber, vc.vMsgContent.trimmed()));
            endDialogue();
        } else if (vc.vAction.contains(QLatin1String("PhoneBook"))) {
            // The dialogue stays open here, since readContactAgain still needs the contact fields
            // and the current text.
            if (vc.vMsgText.contains(QLatin1String("but having")) || question == AskReadAgain)
                respond(QString(VoiceInput::PhoneBookCommand));
        } else {
            endDialogue();
        }
        return;
    }

    voiceCommandInput = text;
    AppModel::getInstance().strVoiceInput = text;
    // Ended first: the new phrase may start a dialogue of its own.
    endDialogue();
    if (text != SpeechError)
        createActivity(text, true);
}

// Emptying vMsgText is what closes the dialogue: isDialogueInProgress turns false, and a later
// TTS_COMPLETED no longer opens the microphone. The mail members of this object keep their values.
void ListenInCore::endDialogue()
{
    AppModel::getInstance().vcValues = VoiceCommandAttributes();
}

bool ListenInCore::isDialogueInProgress()
{
    return !AppModel::getInstance().vcValues.vMsgText.isEmpty();
}

// Needs at least two digits and allows one separator: "55" and "555-1234" pass, while "5",
// "555-123-4567" and a number with a leading "+" do not.
bool ListenInCore::isNumeric(const QString &value)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+.?[0-9]+")),
        QRegularExpression::DotMatchesEverythingOption);
    return form.match(value).hasMatch();
}
