#include "com/utils/TringsClass.h"

#include <QTextBoundaryFinder>

namespace {

// Line breaks split words. Besides the carriage return, Qt's text controls
// hand over line feeds and paragraph separators, so those count too.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\r' || u == u'\n' || u == 0x2028 || u == 0x2029;
}

// Punctuation, symbols and the Latin-1 capitals and signs become spaces. Tabs
// and the other control codes below 31, the letters and digits, and every
// character from U+00DF on are kept.
bool isSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 31 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96)
        || (u >= 123 && u <= 222);
}

bool isNumber(const QString &word)
{
    for (QChar c : word) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

int TringsClass::visibleLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QStringList TringsClass::DecodeString(const QStringList &stopWords)
{
    for (QChar &c : Activity) {
        if (isLineBreak(c))
            c = u' ';
    }

    QString text = Activity.toLower();
    for (QChar &c : text) {
        if (isSeparator(c))
            c = u' ';
    }

    const QSet<QString> stop(stopWords.cbegin(), stopWords.cend());
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (isNumber(word) || stop.contains(word) || m_seen.contains(word)
            || visibleLength(word) > maxKeywordLength)
            continue;
        m_seen.insert(word);
        m_result.append(word);
    }
    return m_result;
}
