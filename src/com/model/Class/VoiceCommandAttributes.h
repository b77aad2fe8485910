#pragma once

#include <QString>

// The spoken command in progress. The first ten fields come, in this order,
// from the ten fields of the native conversation reply.
class VoiceCommandAttributes
{
public:
    QString vAction = QStringLiteral("");
    QString vMsgContactName = QStringLiteral("");
    QString vMsgContactNumber = QStringLiteral("");
    QString vMsgContactNumberType = QStringLiteral("");
    QString vMsgContactEmail = QStringLiteral("");
    QString vMsgContactEmailType = QStringLiteral("");
    QString vMsgContactAddress = QStringLiteral("");
    QString vMsgContactAddressType = QStringLiteral("");
    QString vMsgContent = QStringLiteral("");
    QString vMsgText = QStringLiteral("");
    QString vPromptMsg = QStringLiteral(""); // the follow-up question
};
