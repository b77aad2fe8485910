#include "com/utils/PushedFields.h"

#include <QRegularExpression>

namespace PushedFields {

bool isGroupId(const QString &text)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool isEmailAddress(const QString &text)
{
    // A dot-atom local part without "/" and a dotted host name: nothing that
    // could climb out of a folder or end a field.
    static const QRegularExpression address(
        QStringLiteral("\\A([A-Za-z0-9!#$%&'*+=?_`{|}~-]+(?:\\.[A-Za-z0-9!#$%&'*+=?_`{|}~-]+)*)@"
                       "[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+\\z"));
    if (text.size() > 254)
        return false;
    const QRegularExpressionMatch m = address.match(text);
    return m.hasMatch() && m.capturedLength(1) <= 64;
}

QString groupTableName(const QString &groupID)
{
    if (!isGroupId(groupID))
        return QString();
    return QStringLiteral("\"GRP_") + groupID + QLatin1Char('"');
}

} // namespace PushedFields
