#pragma once

#include <QString>

// "email anna": an e-mail to a contact, dictated in the dialogue that follows.
class EmailCommand
{
public:
    EmailCommand() = delete;

    static bool CheckEmailCommand(const QString &text, bool execute);
    static void SendEmailMessage(const QString &text);
    static QString getMailType(const QString &text);
    static QString getContactName(const QString &framedText);
};
