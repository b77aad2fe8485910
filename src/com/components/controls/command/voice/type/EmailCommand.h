#pragma once

#include <QString>

// "email anna": an e-mail to a contact, dictated in the dialogue that follows.
class EmailCommand
{
public:
    EmailCommand() = delete;

    // True whenever the text asks for an e-mail, named contact or not. With
    // execute true the mail kind is in AppModel::strItemType and the contact
    // (possibly empty) has been broadcast; with execute false nothing is
    // written.
    static bool CheckEmailCommand(const QString &text, bool execute);
    // Takes the command words out, writes the kind and broadcasts.
    static void SendEmailMessage(const QString &text);
    static QString getMailType(const QString &text);
    // The name out of the cleaned text framed by blanks; two names joined by
    // a comma.
    static QString getContactName(const QString &framedText);
};
