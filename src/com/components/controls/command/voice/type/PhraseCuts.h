#pragma once

#include <QString>
#include <initializer_list>

// The text operations of the command grammar: plain substring tests, and
// replacements of the first occurrence or of every occurrence in one
// left-to-right pass (no overlap, as QString::replace does).
namespace PhraseCuts {

inline bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words) {
        if (text.contains(QLatin1String(w)))
            return true;
    }
    return false;
}

inline void replaceFirst(QString &text, const char *word, const char *by)
{
    const QLatin1String pattern(word);
    const qsizetype at = text.indexOf(pattern);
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

} // namespace PhraseCuts
