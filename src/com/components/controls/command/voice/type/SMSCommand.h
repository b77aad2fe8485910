#pragma once

#include <QString>

// "text anna saying running late": a text message to a contact.
class SMSCommand
{
public:
    SMSCommand() = delete;

    static bool CheckSMSCommand(const QString &text, bool execute);
    static bool SendTextMessage(const QString &text, bool execute);
    static QString getPhoneType(const QString &contactPart);
    static QString getContactName(const QString &framedContactPart);
};
