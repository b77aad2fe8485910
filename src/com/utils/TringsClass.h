#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Picks the keywords out of a typed or spoken text, so saved items can be
// found again by tag. One extractor per text: each DecodeString() appends the
// new keywords to the result it keeps and returns that result.
class TringsClass
{
public:
    // The input; DecodeString() turns its line breaks into spaces.
    QString Activity;

    // Keywords of Activity in the order they first appear: lower case, split
    // at punctuation and symbols (letters, digits and everything from U+00DF
    // on stay), numbers on their own, stop words, repeats and words longer
    // than 20 characters dropped. Stop words match exactly as given.
    QStringList DecodeString(const QStringList &stopWords);

    // Longest keyword kept, in characters as a reader counts them.
    static constexpr int maxKeywordLength = 20;

    // Characters as a reader counts them: a letter with its combining marks,
    // or an emoji sequence, is one.
    static int visibleLength(const QString &text);

private:
    QStringList m_result;
    QSet<QString> m_seen;
};
