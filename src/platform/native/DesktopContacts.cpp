#include "native/DesktopContacts.h"

#include <QStandardPaths>

// Stand-in until the address book lands.
namespace DesktopContacts {

QString addressBookPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/contacts.vcf");
}

bool fillPhoneBook(const QString &, const QString &, QString *)
{
    return true;
}

} // namespace DesktopContacts
