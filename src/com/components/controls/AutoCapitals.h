#pragma once

#include <QLocale>
#include <QString>

// Capitals at the start of sentences, as the text fields put them in while
// the user types: the whole text is rewritten after every change, so the
// result does not depend on where the change was made.
//
// In order, each step working on the result of the one before:
//  1. A text of one character is upper-cased. Otherwise, scanning from the
//     left, a ".", "?" or "!" followed by anything but a line break is taken
//     with that follower as a pair, the follower is upper-cased, and the scan
//     goes on after the pair ("see site.com" -> "see site.Com").
//  2. A character right after a carriage return or line feed, not itself a
//     line break, is upper-cased.
//  3. A text of three or more characters ending in a space whose last "." is
//     third from the end loses that space ("x.y " -> "x.y").
//  4. The first character of the text and the first character after every
//     ". ", "! " and "? " (exactly one space) is upper-cased by the rules of
//     the locale's language.
// Steps 1 and 2 use the language-neutral mapping. Each step is one pass over
// the text, so a rewrite costs time in proportion to the text.
namespace AutoCapitals {

struct Result
{
    QString text;
    // Where a caret at the given position stands in the rewritten text.
    qsizetype caret = 0;
};

Result rewrite(const QString &text, qsizetype caret, const QLocale &locale = QLocale());

inline QString capitalised(const QString &text, const QLocale &locale = QLocale())
{
    return rewrite(text, text.size(), locale).text;
}

} // namespace AutoCapitals
