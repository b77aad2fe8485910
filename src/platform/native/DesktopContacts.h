#pragma once

#include <QList>
#include <QString>

// "GetAllContactEmails" on a desktop: the address book is a vCard file
// (contacts.vcf in the app's configuration folder); each e-mail address of
// each card becomes a PhoneBook row of the alert database.
namespace DesktopContacts {

// One e-mail address of one card.
struct Entry
{
    QString id; // the card's UID, else its position in the file from 1
    QString name; // FN, else the given and family names of N
    QString email;
    QString emailType; // the address's TYPE words ("Home", "Work,Mobile"), or ""

    bool operator==(const Entry &) const = default;
};

// Reads vCard 2.1, 3.0 and 4.0 text: folded lines, property groups
// ("item1.EMAIL"), TYPE parameters in either form and escaped values. Cards
// without an address give nothing; text outside cards is skipped.
QList<Entry> readAddressBook(const QString &vcfText);

// <configuration folder>/contacts.vcf
QString addressBookPath();
// Replaces the PhoneBook rows with the cards' addresses, in one transaction;
// a missing file leaves an empty phone book. False with *error, and the
// phone book as it was, when the file cannot be read or the database fails.
bool fillPhoneBook(
    const QString &vcfPath, const QString &alertDatabasePath, QString *error = nullptr);

} // namespace DesktopContacts
