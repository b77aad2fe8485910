/*
 * Turns a spoken e-mail request into a mail kind and a contact name. CheckEmailCommand accepts or
 * refuses the sentence, and SendEmailMessage strips the command words. getMailType and
 * getContactName then both work on that stripped text: the first needs "home", "work" or "other"
 * still in it, the second drops them from its own copy.
 */
#include "com/components/controls/command/voice/type/EmailCommand.h"

#include "com/components/controls/command/voice/VoiceCommandContext.h"
#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/model/AppModel.h"
#include "com/utils/SpokenText.h"

using namespace Qt::StringLiterals;
using namespace SpokenText;

bool EmailCommand::CheckEmailCommand(const QString &text, bool execute)
{
    QString sentence = framed(text);
    if (!containsAny(sentence,
            { " mail to "_L1, " email to "_L1, " send mail "_L1, " send email "_L1, " email "_L1,
                " e-mail "_L1, " mail "_L1, " notify "_L1, " write "_L1 }))
        return false;
    // Questions and fetches are contact look-ups; " text " is a text message.
    if (containsAny(sentence,
            { " get "_L1, " find "_L1, " acquire "_L1, " search "_L1, " show "_L1, " display "_L1,
                " obtain "_L1, " what "_L1, " fetch "_L1, " read "_L1, " text "_L1 }))
        return false;
    // Taking " new " out early lets "send new email" reach the rewrites as "send email".
    replaceFirst(sentence, u" new "_s, u" "_s);
    // The dialogue asks for the contact when none was said.
    if (execute)
        SendEmailMessage(sentence);
    return true;
}

void EmailCommand::SendEmailMessage(const QString &text)
{
    QString sentence = text;
    // The order of the rows matters: " notify " turns into " email ", which a later row takes out.
    // " send an email to anna " shrinks to " email to anna ", then " to anna ", then " anna ".
    // Each replacement keeps a blank, so the next word can still match with its leading blank.
    static const Rewrite rewrites[] = {
        { " about "_L1, " "_L1 },
        { " send an "_L1, " "_L1 },
        { " send a "_L1, " "_L1 },
        { " send the "_L1, " "_L1 },
        { " compose "_L1, " "_L1 },
        { " send "_L1, " "_L1 },
        { " write an "_L1, " "_L1 },
        { " write a "_L1, " "_L1 },
        { " write "_L1, " "_L1 },
        { " new email "_L1, " email "_L1 },
        { " new mail "_L1, " email "_L1 },
        { " notify "_L1, " email "_L1 },
        { " email message "_L1, " email "_L1 },
        { " send an email message "_L1, " email "_L1 },
        { " send a email message "_L1, " email "_L1 },
        { " send email "_L1, " email "_L1 },
        { " send the email message "_L1, " email "_L1 },
        { " send the email "_L1, " email "_L1 },
        { " email "_L1, " "_L1 },
        { " e-mail id "_L1, " "_L1 },
        { " e-mail "_L1, " "_L1 },
        { " to "_L1, " "_L1 },
        { " mail "_L1, " "_L1 },
    };
    replaceFirstEach(sentence, rewrites);
    sentence = trimBlanks(sentence);

    AppModel::getInstance().strItemType = getMailType(sentence);
    // The trim took the outer blanks away; they are put back because getContactName matches words
    // with a blank on both sides, and the first or last word would be missed.
    const QString name = getContactName(u" "_s + sentence + u" "_s);

    VoiceCommandContext payload;
    payload.Response = u"Sending email to "_s + name;
    payload.strResult = name;
    payload.Mode = u"EMAIL_COMMAND_RESPONSE"_s;
    VoiceCommandEvent::getInstance().broadcast(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, payload);
}

QString EmailCommand::getMailType(const QString &text)
{
    // Tested as plain substrings in a fixed order, so "home" beats "work" and "work" beats
    // "other".
    if (text.contains("home"_L1))
        return u"SendEmailAtHome"_s;
    if (text.contains("work"_L1))
        return u"SendEmailAtWork"_s;
    if (text.contains("other"_L1))
        return u"SendEmailAtOther"_s;
    return u"SendEmail"_s;
}

QString EmailCommand::getContactName(const QString &framedText)
{
    QString name = framedText;
    // " anna at home " loses " home " first and then " at ", which leaves "anna".
    blankFirst(name,
        { " address "_L1, " home "_L1, " work "_L1, " email "_L1, " other "_L1, " contact "_L1,
            " his "_L1, " her "_L1, " at "_L1, " on "_L1, " the "_L1, " their "_L1 });
    name = trimBlanks(name);
    // Runs after the trim, so an "and" at either end is not taken for a joint; "anna and ben"
    // becomes "anna,ben".
    replaceFirst(name, u" and "_s, u","_s);
    return name;
}
