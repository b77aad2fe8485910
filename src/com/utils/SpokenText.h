#pragma once

#include <QLatin1StringView>
#include <QString>
#include <initializer_list>
#include <span>

// The text rules of spoken commands. Sentences arrive in lower case framed by
// blanks, and each rewrite acts once: a word said twice keeps its second
// occurrence, so a command word repeated inside a dictated message survives.
namespace SpokenText {

// Where `part` first occurs in `text` from `from` on (0 or more), or -1:
// QString::indexOf without its conversion of the Latin-1 needle.
qsizetype find(QStringView text, QLatin1StringView part, qsizetype from = 0);
inline bool contains(QStringView text, QLatin1StringView part)
{
    return find(text, part) >= 0;
}

// Replaces the first occurrence of `what` (exact, case-sensitive) by `by`.
void replaceFirst(QString &text, const QString &what, const QString &by);
// The same for Latin-1 texts, without making strings of them.
void replaceFirst(QString &text, QLatin1StringView what, QLatin1StringView by);

// Each of `words`, in order, on its first occurrence, by one blank.
void blankFirst(QString &text, std::initializer_list<QLatin1StringView> words);

// Replaces by one blank the first occurrence of `word` that has a blank or an
// end of the text on each side; the same letters inside a longer word stay.
void removeWord(QString &text, const QString &word);

// Plain substring tests.
bool containsAny(const QString &text, std::initializer_list<QLatin1StringView> parts);

// Blanks off both ends; other white space stays, as it does in a word test.
QString trimBlanks(const QString &text);

// Trimmed, with exactly one blank at each end.
QString framed(const QString &text);

// One rewrite of a table, acting on the first occurrence.
struct Rewrite
{
    QLatin1StringView what;
    QLatin1StringView by;
};

// Each rewrite in order, each on the result of the one before.
void replaceFirstEach(QString &text, std::span<const Rewrite> rewrites);

// The command grammar's forms of the same rules, over plain literals.
// Every occurrence (one left-to-right pass per word, no overlap, as
// QString::replace does) or the first; the grammar's trimming cuts blanks,
// tabs, line ends and form feeds, where the contact commands cut blanks only.
inline bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words) {
        if (contains(text, QLatin1String(w)))
            return true;
    }
    return false;
}

inline void replaceFirst(QString &text, const char *word, const char *by)
{
    const QLatin1String pattern(word);
    const qsizetype at = find(text, pattern);
    if (at >= 0)
        text.replace(at, pattern.size(), QLatin1String(by));
}

// One pass per word, in the given order, each on the result of the one before.
inline void replaceAll(QString &text, std::initializer_list<const char *> words, const char *by)
{
    for (const char *w : words)
        text.replace(QLatin1String(w), QLatin1String(by));
}

struct Cut
{
    const char *word;
    const char *by;
};

inline void replaceFirstEach(QString &text, std::initializer_list<Cut> cuts)
{
    for (const Cut &c : cuts)
        replaceFirst(text, c.word, c.by);
}

// Blanks, tabs, line ends and form feeds only: a no-break space or a vertical
// tab stays part of the text.
inline QString trimmed(const QString &text)
{
    const auto isCut
        = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isCut(text.at(begin)))
        ++begin;
    while (end > begin && isCut(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace SpokenText
