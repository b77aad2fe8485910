#pragma once

#include <QString>

// "GetAllContactEmails" on a desktop: the address book is a vCard file
// (contacts.vcf in the app's configuration folder); each e-mail address of
// each card becomes a PhoneBook row of the alert database.
namespace DesktopContacts {

// <configuration folder>/contacts.vcf
QString addressBookPath();
// Replaces the PhoneBook rows with the cards' addresses; a missing file
// leaves an empty phone book. False with *error when the database fails.
bool fillPhoneBook(const QString &vcfPath, const QString &alertDatabasePath, QString *error = nullptr);

} // namespace DesktopContacts
