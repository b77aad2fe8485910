/*
 * Checks how vCard text turns into entries and how those entries replace the rows of the PhoneBook
 * table. The first two tests hand text straight to readAddressBook and compare lists. The others
 * use a fixture that builds an alert database from AlertSchema in a temporary folder, puts one old
 * row in it, runs fillPhoneBook on contacts.vcf and reads the table back through a separate
 * connection. That old row tells a replaced, an emptied and an untouched table apart.
 */
#include "native/DesktopContacts.h"

#include "clock/Clock.h"
#include "com/model/DataModel/AlertSchema.h"
#include "sqlite/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace DesktopContacts {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// Entry. Without it a failed list comparison would not show the four texts in readable form.
void PrintTo(const Entry &e, std::ostream *out)
{
    *out << '{' << e.id.toStdString() << " | " << e.name.toStdString() << " | "
         << e.email.toStdString() << " | " << e.emailType.toStdString() << '}';
}
} // namespace DesktopContacts

namespace {

using DesktopContacts::Entry;

TEST(DesktopContactsTest, CardsGiveOneEntryPerAddress)
{
    struct Case
    {
        const char *what;
        const char *vcf;
        QList<Entry> entries;
    };
    // An id is the card's position counted from 1, unless the card has a UID. Cards without an
    // address count too, so Dee, after No Mail, gets "2". INTERNET and pref are not reported as
    // kinds, while an unknown word such as cell is. Unfolding drops the line break and one blank
    // or tab: "Eliza", break, two blanks, "Marie" keeps one blank, and "HO" plus "ME" becomes
    // HOME. The byte-order mark is a literal of its own because the b of "begin" would otherwise
    // be read as another digit of the hex escape.
    const Case cases[] = {
        { "several addresses, types in each form",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
            "EMAIL;TYPE=HOME,INTERNET:ann@home.org\r\n"
            "EMAIL;type=work;type=pref:ann@work.org\r\n"
            "item1.EMAIL;TYPE=INTERNET:ann@other.org\r\n"
            "TEL;TYPE=CELL:+1 555\r\nEND:VCARD\r\n",
            { { "1", "Ann Lee", "ann@home.org", "Home" },
                { "1", "Ann Lee", "ann@work.org", "Work" },
                { "1", "Ann Lee", "ann@other.org", "" } } },
        { "vCard 2.1 bare parameters and 4.0 quoted ones",
            "BEGIN:VCARD\nVERSION:2.1\nFN:Bob\nEMAIL;WORK;INTERNET:bob@w.org\nEND:VCARD\n"
            "BEGIN:VCARD\nVERSION:4.0\nFN:Cy\nEMAIL;PREF=1;TYPE=\"work,cell\":cy@c.org\n"
            "END:VCARD\n",
            { { "1", "Bob", "bob@w.org", "Work" }, { "2", "Cy", "cy@c.org", "Work,Cell" } } },
        { "a card without an address gives nothing, the next keeps its position",
            "BEGIN:VCARD\nFN:No Mail\nTEL:123\nEND:VCARD\nBEGIN:VCARD\nFN:Dee\n"
            "EMAIL:dee@d.org\nEND:VCARD\n",
            { { "2", "Dee", "dee@d.org", "" } } },
        { "folded lines join back, CRLF or LF, blank or tab",
            "BEGIN:VCARD\r\nFN:Eliza\r\n  Marie Long\r\nEMAIL;TYPE=HO\r\n "
            "ME:eliza.marie@\r\n\tlong.org\r\n"
            "END:VCARD",
            { { "1", "Eliza Marie Long", "eliza.marie@long.org", "Home" } } },
        { "a byte-order mark and lower-case names",
            "\xEF\xBB\xBF"
            "begin:vcard\r\nfn:Gil\r\nemail;type=home:gil@g.org\r\nend:vcard\r\n",
            { { "1", "Gil", "gil@g.org", "Home" } } },
        { "escapes, the UID as id, N when FN is missing",
            "BEGIN:VCARD\nUID:urn:uuid:42\nN:Doe;Jane;;;\nEMAIL:jane@doe.org\nEND:VCARD\n"
            "BEGIN:VCARD\nFN:Doe\\, Jon\\nJr\nEMAIL:mailto:jon@doe.org\nEND:VCARD\n",
            { { "urn:uuid:42", "Jane Doe", "jane@doe.org", "" },
                { "2", "Doe, Jon Jr", "jon@doe.org", "" } } },
        { "no addresses: text outside cards, values that are not addresses, a card inside a card",
            "EMAIL:loose@x.org\nBEGIN:VCARD\nFN:Fay\nEMAIL:not-an-address\nEMAIL:\n"
            "AGENT:\nBEGIN:VCARD\nEMAIL:agent@x.org\nEND:VCARD\nEND:VCARD\n",
            {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DesktopContacts::readAddressBook(QString::fromUtf8(c.vcf)), c.entries);
    }
}

TEST(DesktopContactsTest, ManyTypeWordsGiveEachKindOnceWithinTheBound)
{
    // Thousands of words on one line, most of them repeats: each kind once,
    // in the order it came, cut at the length every text is cut at.
    QString line = QStringLiteral("EMAIL;TYPE=home,WORK;HOME");
    QStringList kinds { QStringLiteral("Home"), QStringLiteral("Work") };
    for (int i = 0; i < 3000; ++i) {
        // Each round names one new kind twice, bare in lower case and as a TYPE value in upper
        // case, and repeats work. Only K0, K1 and so on may be added to the result.
        line += QStringLiteral(";k%1;TYPE=K%1,work").arg(i);
        kinds.append(QStringLiteral("K%1").arg(i));
    }
    const QList<Entry> entries = DesktopContacts::readAddressBook(
        QStringLiteral("BEGIN:VCARD\nFN:Kim\n") + line + QStringLiteral(":kim@k.org\nEND:VCARD\n"));
    ASSERT_EQ(entries.size(), 1);
    // The cut goes by characters, not by whole words. "Home,Work" takes 9, K0 to K9 with their
    // commas 30, K10 to K49 160, which makes 199, so the expected text ends in the comma after
    // K49.
    EXPECT_EQ(entries.first().emailType, kinds.join(u',').left(200));
}

class DesktopContactsPhoneBookTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on the schema
    // and the old row being there.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SqliteConnection db;
        ASSERT_TRUE(db.open(alertDb()));
        for (const QString &sql : AlertSchema::createStatements())
            ASSERT_TRUE(db.exec(sql));
        ASSERT_TRUE(db.run(QStringLiteral("INSERT INTO PhoneBook (ID, Name, Email) VALUES "
                                          "('9', 'Old', 'old@x.org')")));
    }

    QString alertDb() const { return dir.filePath(QStringLiteral("tovraAlertDB.sqlite")); }
    QString vcf() const { return dir.filePath(QStringLiteral("contacts.vcf")); }

    // Returns nothing because ASSERT_TRUE can only be used in a void function. The file closes
    // when it goes out of scope, so the text is on disk before fillPhoneBook reads it.
    void writeVcf(const QByteArray &text)
    {
        QFile file(vcf());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Gives one text per row, its columns joined by '|', in the order the rows were inserted. A
    // NULL column shows as an empty text.
    QStringList phoneBook()
    {
        SqliteConnection db;
        SqliteResult result;
        EXPECT_TRUE(db.open(alertDb()));
        EXPECT_TRUE(db.run(QStringLiteral("SELECT ID, Name, Email, EmailType, AddedOn, isuser "
                                          "FROM PhoneBook ORDER BY RowID"),
            {}, &result));
        QStringList rows;
        for (const QVariantMap &r : std::as_const(result.rows)) {
            QStringList values;
            for (const char *column : { "ID", "Name", "Email", "EmailType", "AddedOn", "isuser" })
                values.append(r.value(QLatin1String(column)).toString());
            rows.append(values.join(u'|'));
        }
        return rows;
    }

    QTemporaryDir dir;
};

TEST_F(DesktopContactsPhoneBookTest, TheCardsReplaceThePhoneBook)
{
    // Berlin is one hour ahead of UTC on this date, so an AddedOn of 06:06:07 would mean that
    // local time was stored. The expected rows hold 05:06:07.
    ScopedClock clock(QDateTime(QDate(2027, 3, 4), QTime(5, 6, 7), Qt::UTC), "Europe/Berlin");
    // The quotes and the SQL text in the names must come back letter for letter, which holds only
    // if names never become part of a statement.
    writeVcf("BEGIN:VCARD\nFN:Mary O'Hara\nEMAIL;TYPE=WORK:mary@o.org\nEMAIL:m@o.org\nEND:VCARD\n"
             "BEGIN:VCARD\nFN:Robert'); DROP TABLE PhoneBook;--\nEMAIL:bob@x.org\nEND:VCARD\n");

    QString error;
    EXPECT_TRUE(DesktopContacts::fillPhoneBook(vcf(), alertDb(), &error)) << error.toStdString();
    EXPECT_EQ(phoneBook(),
        (QStringList { QStringLiteral("1|Mary O'Hara|mary@o.org|Work|2027-03-04 05:06:07|0"),
            QStringLiteral("1|Mary O'Hara|m@o.org||2027-03-04 05:06:07|0"),
            QStringLiteral(
                "2|Robert'); DROP TABLE PhoneBook;--|bob@x.org||2027-03-04 05:06:07|0") }));
}

TEST_F(DesktopContactsPhoneBookTest, AMissingAddressBookLeavesAnEmptyPhoneBook)
{
    // No contacts.vcf was written. That counts as an address book without cards and not as a
    // failure, so the old row has to go.
    EXPECT_TRUE(DesktopContacts::fillPhoneBook(vcf(), alertDb()));
    EXPECT_EQ(phoneBook(), QStringList());
}

TEST_F(DesktopContactsPhoneBookTest, FailuresKeepThePhoneBookAsItWas)
{
    const QStringList before = phoneBook();
    ASSERT_EQ(before.size(), 1);

    // An address book that cannot be read.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("contacts.vcf")));
    QString error;
    // A folder under the file's name exists but cannot be opened as a file, which sets this case
    // apart from a missing address book.
    EXPECT_FALSE(DesktopContacts::fillPhoneBook(vcf(), alertDb(), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("contacts.vcf")));

    // A row the database refuses: the rows written before it go too.
    SqliteConnection db;
    ASSERT_TRUE(db.open(alertDb()));
    // The trigger is stored in the database file, so it also fires for inserts made through the
    // connection that fillPhoneBook opens.
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON PhoneBook "
                                       "WHEN NEW.Email = 'bad@x.org' "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    writeVcf("BEGIN:VCARD\nFN:New\nEMAIL:new@x.org\nEMAIL:bad@x.org\nEND:VCARD\n");
    error.clear();
    EXPECT_FALSE(DesktopContacts::fillPhoneBook(vcf(), alertDb(), &error));
    EXPECT_TRUE(error.contains(QLatin1String("refused"))) << error.toStdString();
    EXPECT_EQ(phoneBook(), before);

    // No alert database: none is made.
    const QString missing = dir.filePath(QStringLiteral("none.sqlite"));
    EXPECT_FALSE(DesktopContacts::fillPhoneBook(vcf(), missing));
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace
