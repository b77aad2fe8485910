#include "native/DesktopContacts.h"

#include "clock/Clock.h"
#include "sqlite/SqliteConnection.h"

#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

namespace DesktopContacts {

namespace {

// An address book larger than this is not read: a phone's contacts are
// a few megabytes at most.
constexpr qint64 kMaxFileBytes = 16LL * 1024 * 1024;
// Entries past this count are dropped and long names are cut, but an address over its length is
// skipped whole, since a shortened one would be a different address.
constexpr qsizetype kMaxEntries = 20000;
constexpr qsizetype kMaxAddressLength = 254;
constexpr qsizetype kMaxTextLength = 200;

// Splits at sep where it is neither escaped by "\" nor inside double quotes.
QStringList splitUnescaped(const QString &text, QChar sep, bool honourQuotes)
{
    // The backslash stays in the part along with the character it escapes, because callers
    // unescape each part afterwards: "a\;b;c" splits into "a\;b" and "c".
    QStringList parts;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size()) {
            current += c;
            current += text.at(++i);
        } else if (honourQuotes && c == u'"') {
            quoted = !quoted;
            current += c;
        } else if (c == sep && !quoted) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last part is added even when it is empty, so the result has at least one element and
    // head.first() is valid.
    parts.append(current);
    return parts;
}

// vCard's text escapes; a line break in a name becomes a blank.
QString unescape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it stands.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        // Any other escaped character stands for itself, so "\," gives a comma and "\\" a single
        // backslash.
        out += (next == u'n' || next == u'N') ? QChar(u' ') : next;
    }
    return out;
}

QString unquote(QString text)
{
    // The length test keeps a lone quote, which both starts and ends the text, from being taken
    // for a pair.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

// Whitespace and control characters folded to single blanks, and a bound.
QString plainText(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QChar(u' ') : c;
    // The cut comes last, so the bound applies to the text after its blanks were folded.
    return out.simplified().left(kMaxTextLength);
}

// The first ":" that is not inside a quoted parameter value.
qsizetype valueColon(const QString &line)
{
    // In X;P="a:b":c the colon at index 6 is inside quotes, so the result is 9.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == u'"')
            quoted = !quoted;
        else if (line.at(i) == u':' && !quoted)
            return i;
    }
    return -1;
}

// Lines with the folded continuations (a leading blank or tab) joined back.
QStringList unfoldedLines(QString text)
{
    // Some exports put a byte-order mark before the first card.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    // The pair goes first. Replacing single carriage returns first would make two breaks of each
    // pair, and a continuation would then join the empty line between instead of its own.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        // One leading blank is removed because it is the fold mark; further ones belong to the
        // text.
        if (!lines.isEmpty() && (line.startsWith(u' ') || line.startsWith(u'\t')))
            lines.last() += line.mid(1);
        else
            lines.append(line);
    }
    return lines;
}

// The words of the TYPE parameters, as a phone's contacts name them.
QString emailTypeOf(const QStringList &params)
{
    static const QSet<QString> notAKind
        = { QStringLiteral("INTERNET"), QStringLiteral("PREF"), QStringLiteral("X400") };
    QStringList kinds;
    QSet<QString> seen; // a line of many parameters must not cost their square
    for (const QString &param : params) {
        QStringList words;
        const qsizetype eq = param.indexOf(u'=');
        if (eq < 0) {
            words.append(param); // vCard 2.1: "EMAIL;HOME;INTERNET:"
        } else if (param.left(eq).trimmed().compare(QLatin1String("TYPE"), Qt::CaseInsensitive)
            == 0) {
            for (const QString &w : unquote(param.mid(eq + 1).trimmed()).split(u','))
                words.append(unquote(w.trimmed()));
        }
        for (const QString &w : std::as_const(words)) {
            const QString upper = w.trimmed().toUpper();
            if (upper.isEmpty() || notAKind.contains(upper))
                continue;
            const QString kind = upper.left(1) + upper.mid(1).toLower();
            if (!seen.contains(kind)) {
                seen.insert(kind);
                kinds.append(kind);
            }
        }
    }
    return plainText(kinds.join(u','));
}

// What was read so far of the open card; each outer BEGIN starts it afresh.
struct Card
{
    QString uid;
    QString formattedName;
    QString structuredName;
    QList<std::pair<QString, QString>> addresses; // address, type
};

// A card with several addresses gives several entries with the same id and name. The position also
// counts cards without an address, so a fallback id matches the card's place in the file.
void addCard(const Card &card, qsizetype position, QList<Entry> &entries)
{
    const QString id = card.uid.isEmpty() ? QString::number(position) : card.uid;
    const QString name = card.formattedName.isEmpty() ? card.structuredName : card.formattedName;
    for (const auto &[address, type] : card.addresses) {
        if (entries.size() >= kMaxEntries)
            return;
        entries.append(Entry { id, name, address, type });
    }
}

} // namespace

// Entries keep the file's order. A card that the text breaks off before its END gives nothing,
// because its addresses are handed over at END.
QList<Entry> readAddressBook(const QString &vcfText)
{
    QList<Entry> entries;
    Card card;
    bool inCard = false;
    int nested = 0; // cards inside a card (vCard 2.1 AGENT) are not read
    qsizetype position = 0;
    for (const QString &line : unfoldedLines(vcfText)) {
        const qsizetype colon = valueColon(line);
        // Skips lines with no colon and lines with no property name before it.
        if (colon <= 0)
            continue;
        const QStringList head = splitUnescaped(line.left(colon), u';', true);
        QString property = head.first().trimmed().toUpper();
        // Without a group lastIndexOf() gives -1, so mid(0) keeps the whole name; "ITEM1.EMAIL"
        // becomes "EMAIL".
        property = property.mid(property.lastIndexOf(u'.') + 1);
        const QString value = line.mid(colon + 1);

        if (property == u"BEGIN" && value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            if (inCard) {
                ++nested;
            } else {
                inCard = true;
                card = Card();
                ++position;
            }
            continue;
        }
        if (!inCard)
            continue;
        if (property == u"END" && value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            // The END of an inner card closes that level alone; otherwise the outer card would end
            // early and lose its remaining lines.
            if (nested > 0) {
                --nested;
            } else {
                addCard(card, position, entries);
                inCard = false;
            }
            continue;
        }
        if (nested > 0)
            continue;

        // A repeated name or UID replaces the earlier value, while each EMAIL line adds an
        // address.
        if (property == u"FN") {
            card.formattedName = plainText(unescape(value));
        } else if (property == u"N") {
            // family;given;additional;prefixes;suffixes
            const QStringList parts = splitUnescaped(value, u';', false);
            // Splitting comes before unescaping, so an escaped semicolon stays inside its part.
            // "Family;Given;;;" becomes "Given Family", and a missing part leaves no stray blank
            // because plainText() trims.
            const QString family = parts.value(0);
            const QString given = parts.value(1);
            card.structuredName = plainText(unescape(given) + u' ' + unescape(family));
        } else if (property == u"UID") {
            card.uid = plainText(unescape(value)).left(64);
        } else if (property == u"EMAIL") {
            QString address = unescape(value).trimmed();
            if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
                address = address.mid(7);
            // An address with a blank or control character inside is skipped rather than repaired.
            const bool plain = std::none_of(address.cbegin(), address.cend(),
                [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7f; });
            if (!plain || !address.contains(u'@') || address.size() > kMaxAddressLength)
                continue;
            card.addresses.append({ address, emailTypeOf(head.mid(1)) });
        }
    }
    return entries;
}

QString addressBookPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/contacts.vcf");
}

bool fillPhoneBook(const QString &vcfPath, const QString &alertDatabasePath, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };

    QList<Entry> entries;
    QFile file(vcfPath);
    // A missing file is no error: the list stays empty and the delete below still runs.
    if (file.exists()) {
        if (file.size() > kMaxFileBytes)
            return fail(QStringLiteral("The address book is too large"));
        if (!file.open(QIODevice::ReadOnly))
            return fail(file.errorString());
        entries = readAddressBook(QString::fromUtf8(file.readAll()));
    }

    // The alert database is the app's: it is never made here.
    SqliteConnection db;
    if (!db.open(alertDatabasePath, SqliteConnection::ReadWrite) || !db.setBusyTimeout(5000))
        return fail(db.errorText());
    // IMMEDIATE takes SQLite's write lock now, so a busy database shows before a row has been
    // touched.
    if (!db.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(db.errorText());
    // The error text is taken before the ROLLBACK, which could replace it. SQLite ends the
    // transaction by itself after some errors, hence the test before rolling back.
    const auto rollBack = [&db, &fail] {
        const QString why = db.errorText();
        if (db.inTransaction())
            db.exec(QStringLiteral("ROLLBACK"));
        return fail(why);
    };
    if (!db.run(QStringLiteral("DELETE FROM PhoneBook")))
        return rollBack();
    // Taken once, so the rows of one fill share the same time.
    const QString addedOn = Clock::nowUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (const Entry &entry : std::as_const(entries)) {
        if (!db.run(QStringLiteral("INSERT INTO PhoneBook (ID, Name, Email, EmailType, AddedOn, "
                                   "isuser) VALUES (?, ?, ?, ?, ?, 0)"),
                { entry.id, entry.name, entry.email, entry.emailType, addedOn }))
            return rollBack();
    }
    // COMMIT can fail too, and the old rows then come back through the rollback.
    if (!db.exec(QStringLiteral("COMMIT")))
        return rollBack();
    return true;
}

} // namespace DesktopContacts
