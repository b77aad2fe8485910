#pragma once

#include <QLatin1StringView>
#include <QString>
#include <initializer_list>

// The text rules of spoken commands. Sentences arrive in lower case framed by
// blanks, and each rewrite acts once: a word said twice keeps its second
// occurrence, so a command word repeated inside a dictated message survives.
namespace SpokenText {

// Replaces the first occurrence of `what` (exact, case-sensitive) by `by`.
void replaceFirst(QString &text, const QString &what, const QString &by);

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

} // namespace SpokenText
