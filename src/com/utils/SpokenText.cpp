#include "com/utils/SpokenText.h"

namespace SpokenText {

void replaceFirst(QString &text, const QString &what, const QString &by)
{
    const qsizetype at = text.indexOf(what);
    if (at >= 0)
        text.replace(at, what.size(), by);
}

void blankFirst(QString &text, std::initializer_list<QLatin1StringView> words)
{
    for (const QLatin1StringView word : words) {
        const qsizetype at = text.indexOf(word);
        if (at >= 0)
            text.replace(at, word.size(), QStringLiteral(" "));
    }
}

void removeWord(QString &text, const QString &word)
{
    if (word.isEmpty())
        return;
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        const bool startsWord = at == 0 || text.at(at - 1) == u' ';
        const bool endsWord = end == text.size() || text.at(end) == u' ';
        if (startsWord && endsWord) {
            text.replace(at, word.size(), QStringLiteral(" "));
            return;
        }
    }
}

bool containsAny(const QString &text, std::initializer_list<QLatin1StringView> parts)
{
    for (const QLatin1StringView part : parts) {
        if (text.contains(part))
            return true;
    }
    return false;
}

QString trimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == u' ')
        ++from;
    while (to > from && text.at(to - 1) == u' ')
        --to;
    return text.mid(from, to - from);
}

QString framed(const QString &text)
{
    return QStringLiteral(" ") + trimBlanks(text) + QStringLiteral(" ");
}

} // namespace SpokenText
