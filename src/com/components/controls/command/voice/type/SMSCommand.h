#pragma once

#include <QString>

// "text anna saying running late": a text message to a contact.
class SMSCommand
{
public:
    SMSCommand() = delete;

    // True when the text asks for a text message and names a contact before
    // "saying" or "that". The number kind goes to AppModel::strItemType in
    // both modes; with execute true "name@message" has been broadcast.
    static bool CheckSMSCommand(const QString &text, bool execute);
    // What follows the trigger test.
    static bool SendTextMessage(const QString &text, bool execute);
    // The item type of the words before the keyword.
    static QString getPhoneType(const QString &contactPart);
    // Those words, framed by blanks, without kind and filler words; two
    // names joined by a comma.
    static QString getContactName(const QString &framedContactPart);
};
