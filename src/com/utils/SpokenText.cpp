/*
 * Edits spoken sentences in place by searching for a word or a piece of text and putting a blank
 * or another text over it. The Latin-1 rewrites all search through find, which spares the
 * conversion of the needle, while removeWord adds a test for word borders. Nothing is remembered
 * between calls, so the order of the rewrites is the caller's and each one sees the text the last
 * one left.
 */
#include "com/utils/SpokenText.h"

namespace SpokenText {

qsizetype find(QStringView text, QLatin1StringView part, qsizetype from)
{
    const qsizetype n = part.size();
    if (n == 0)
        return from <= text.size() ? from : -1;
    // Most parts are framed by blanks: the scan looks for the first letter
    // that is not one and checks the whole part around it.
    qsizetype k = 0;
    // Stops at the last character at the latest, so a part made of blanks only uses its final
    // blank as the anchor.
    while (k + 1 < n && part[k] == QLatin1Char(' '))
        ++k;
    const char16_t anchor = uchar(part.data()[k]);
    const char16_t *t = text.utf16();
    // Negative when the text is shorter than the part; the loop is then not entered.
    const qsizetype last = text.size() - n;
    for (qsizetype p = from + k; p - k <= last; ++p) {
        // Qt's character search is vectorised; the word's own search is not.
        p = text.indexOf(QChar(anchor), p);
        if (p < 0 || p - k > last)
            return -1;
        const qsizetype at = p - k;
        qsizetype i = 0;
        while (i < n && t[at + i] == char16_t(uchar(part.data()[i])))
            ++i;
        if (i == n)
            return at;
    }
    return -1;
}

void replaceFirst(QString &text, const QString &what, const QString &by)
{
    const qsizetype at = text.indexOf(what);
    if (at >= 0)
        text.replace(at, what.size(), by);
}

void replaceFirst(QString &text, QLatin1StringView what, QLatin1StringView by)
{
    const qsizetype at = find(text, what);
    if (at >= 0)
        text.replace(at, what.size(), by);
}

void blankFirst(QString &text, std::initializer_list<QLatin1StringView> words)
{
    for (const QLatin1StringView word : words) {
        const qsizetype at = find(text, word);
        if (at >= 0)
            text.replace(at, word.size(), QStringLiteral(" "));
    }
}

void removeWord(QString &text, const QString &word)
{
    if (word.isEmpty())
        return;
    // A hit inside a longer word is passed over and the search goes on one character later.
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        const bool startsWord = at == 0 || text.at(at - 1) == u' ';
        const bool endsWord = end == text.size() || text.at(end) == u' ';
        if (startsWord && endsWord) {
            // The blanks around the word stay: "a b c" without "b" has three blanks between "a"
            // and "c".
            text.replace(at, word.size(), QStringLiteral(" "));
            return;
        }
    }
}

bool containsAny(const QString &text, std::initializer_list<QLatin1StringView> parts)
{
    for (const QLatin1StringView part : parts) {
        if (contains(text, part))
            return true;
    }
    return false;
}

namespace {
// The text between its leading and trailing blanks: [from, to).
void blankBounds(const QString &text, qsizetype &from, qsizetype &to)
{
    from = 0;
    to = text.size();
    while (from < to && text.at(from) == u' ')
        ++from;
    while (to > from && text.at(to - 1) == u' ')
        --to;
}
} // namespace

QString trimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = 0;
    blankBounds(text, from, to);
    return text.mid(from, to - from);
}

QString framed(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = 0;
    blankBounds(text, from, to);
    // One allocation for the framed copy.
    QString out;
    // The two extra places are the frame; a text of blanks only gives just those two.
    out.reserve(to - from + 2);
    out.append(u' ');
    out.append(QStringView(text).sliced(from, to - from));
    out.append(u' ');
    return out;
}

void replaceFirstEach(QString &text, std::span<const Rewrite> rewrites)
{
    for (const Rewrite &r : rewrites)
        replaceFirst(text, r.what, r.by);
}

} // namespace SpokenText
