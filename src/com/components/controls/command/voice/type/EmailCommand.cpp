#include "com/components/controls/command/voice/type/EmailCommand.h"

// Stand-in until the recogniser lands.
bool EmailCommand::CheckEmailCommand(const QString &, bool)
{
    return false;
}
void EmailCommand::SendEmailMessage(const QString &) { }
QString EmailCommand::getMailType(const QString &)
{
    return {};
}
QString EmailCommand::getContactName(const QString &)
{
    return {};
}
