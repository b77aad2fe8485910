// The keyword tags picked out of what a user typed or said: a note's title,
// a spoken item. The second half of the input (after a form feed) is a
// further text for the same extractor, as an item with a title and a body.
#include "FuzzCheck.h"

#include "com/utils/TringsClass.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QStringList stopWords { QStringLiteral("a"), QStringLiteral("the"),
        QStringLiteral("at"), QStringLiteral("with"), QStringLiteral("ain"),
        QStringLiteral("über") };
    const QString input = fuzzText(data, size);
    const qsizetype split = input.indexOf(QLatin1Char('\f'));
    TringsClass words;
    words.Activity = input.left(split);
    words.DecodeString(stopWords);
    words.Activity = split < 0 ? QString() : input.mid(split + 1);
    const QStringList tags = words.DecodeString(stopWords);

    QSet<QString> seen;
    for (const QString &tag : tags) {
        fuzzCheck(!tag.isEmpty() && !tag.contains(QLatin1Char(' ')), "a tag is one word");
        fuzzCheck(!stopWords.contains(tag), "no stop word is a tag");
        fuzzCheck(TringsClass::visibleLength(tag) <= TringsClass::maxKeywordLength,
            "a tag is at most twenty characters");
        fuzzCheck(!seen.contains(tag), "each tag once");
        seen.insert(tag);
    }
    return 0;
}
