#include "com/components/controls/command/voice/type/SMSCommand.h"

// Stand-in until the recogniser lands.
bool SMSCommand::CheckSMSCommand(const QString &, bool)
{
    return false;
}
bool SMSCommand::SendTextMessage(const QString &, bool)
{
    return false;
}
QString SMSCommand::getPhoneType(const QString &)
{
    return {};
}
QString SMSCommand::getContactName(const QString &)
{
    return {};
}
