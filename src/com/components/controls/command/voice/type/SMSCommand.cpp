#include "com/components/controls/command/voice/type/SMSCommand.h"

#include "com/components/controls/command/voice/VoiceCommandContext.h"
#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/model/AppModel.h"
#include "com/utils/SpokenText.h"

#include <QStringList>

using namespace Qt::StringLiterals;
using namespace SpokenText;

bool SMSCommand::CheckSMSCommand(const QString &text, bool execute)
{
    // "message" also covers "messages", "send message" and "send a message".
    if (!containsAny(text, { "sms"_L1, "text "_L1, "tell"_L1, "message"_L1, "write"_L1 }))
        return false;
    if (text.contains("context"_L1) || !containsAny(text, { "saying"_L1, "that"_L1 }))
        return false;
    return SendTextMessage(text, execute);
}

bool SMSCommand::SendTextMessage(const QString &text, bool execute)
{
    QString sentence = text;
    replaceFirst(sentence, u" new "_s, u" "_s);

    // Every command word becomes "message " and then goes, so the contact
    // comes first; each acts once, so the same word in the message stays.
    static const Rewrite rewrites[] = {
        { "send an "_L1, ""_L1 },
        { "send a "_L1, ""_L1 },
        { "send"_L1, ""_L1 },
        { "write to "_L1, ""_L1 },
        { "write"_L1, ""_L1 },
        { "text to "_L1, "text "_L1 },
        { "text a "_L1, "text "_L1 },
        { "text message "_L1, "text "_L1 },
        { "tell to "_L1, "tell "_L1 },
        { "tell a "_L1, "tell "_L1 },
        { "tell message "_L1, "tell "_L1 },
        { "sms to "_L1, "sms "_L1 },
        { "sms a "_L1, "sms "_L1 },
        { "sms message "_L1, "sms "_L1 },
        { "text "_L1, "message "_L1 },
        { "sms "_L1, "message "_L1 },
        { "tell "_L1, "message "_L1 },
        { "message to "_L1, "message "_L1 },
        { "messages "_L1, "message "_L1 },
        { "message "_L1, ""_L1 },
        { " saying that "_L1, " saying "_L1 },
    };
    replaceFirstEach(sentence, rewrites);
    sentence = trimBlanks(sentence);

    const QStringList words = sentence.split(u' ');
    qsizetype keyword = -1;
    qsizetype keywordAt = 0;
    for (qsizetype i = 0, at = 0; i < words.size(); at += words.at(i).size() + 1, ++i) {
        if (words.at(i) == "saying"_L1 || words.at(i) == "that"_L1) {
            keyword = i;
            keywordAt = at;
            break;
        }
    }
    // "thats" is no keyword: no contact part, so no name below.
    const QString contactPart = keyword < 0 ? QString() : trimBlanks(sentence.left(keywordAt));

    QString rest = sentence;
    replaceFirst(rest, contactPart, QString());
    if (trimBlanks(rest).isEmpty())
        return false;

    const QString message
        = keyword < 0 ? QString() : trimBlanks(words.sliced(keyword + 1).join(u' '));

    // The controller's handler reads the kind while the broadcast runs; the
    // list of heard commands relies on it being written in test mode too.
    AppModel::getInstance().strItemType = getPhoneType(contactPart);

    const QString name = getContactName(u" "_s + contactPart + u" "_s);
    if (name.isEmpty())
        return false;
    if (!execute)
        return true;

    VoiceCommandContext payload;
    payload.Response = u"Sending text message to "_s + name;
    payload.strResult = trimBlanks(name + u"@"_s + message);
    payload.Mode = u"SMS_COMMAND_RESPONSE"_s;
    VoiceCommandEvent::getInstance().broadcast(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, payload);
    return true;
}

QString SMSCommand::getPhoneType(const QString &contactPart)
{
    // "phone" after the others: "home phone" is the home number.
    static const struct
    {
        QLatin1StringView word;
        QLatin1StringView itemType;
    } kinds[] = {
        { "mobile"_L1, "SendTextMessageAtMobile"_L1 },
        { "cell"_L1, "SendTextMessageAtMobile"_L1 },
        { "home"_L1, "SendTextMessageAtHome"_L1 },
        { "work"_L1, "SendTextMessageAtWork"_L1 },
        { "other"_L1, "SendTextMessageAtOther"_L1 },
        { "phone"_L1, "SendTextMessageAtMobile"_L1 },
    };
    for (const auto &kind : kinds) {
        if (contactPart.contains(kind.word))
            return kind.itemType;
    }
    return u"SendTextMessage"_s;
}

QString SMSCommand::getContactName(const QString &framedContactPart)
{
    QString name = framedContactPart;
    blankFirst(name,
        { " mobile "_L1, " phone "_L1, " cell "_L1, " home "_L1, " work "_L1, " email "_L1,
            " other "_L1, " contact "_L1, " number "_L1, " his "_L1, " her "_L1, " at "_L1,
            " on "_L1, " the "_L1, " their "_L1 });
    name = trimBlanks(name);
    // Two contacts travel to the phone book joined by a comma.
    replaceFirst(name, u" and "_s, u","_s);
    return name;
}
