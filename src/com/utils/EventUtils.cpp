#include "com/utils/EventUtils.h"

#include "com/utils/SpokenText.h"

#include <iterator>

using namespace Qt::StringLiterals;

namespace {

struct Rewrite
{
    QLatin1StringView what;
    QLatin1StringView by = " "_L1;
};

// Each acts once, in this order: a shorter phrase that comes first takes the
// word a longer one would have needed (" set " before " set up ").
const Rewrite titleRewrites[] = {
    // repetition
    { " till "_L1 },
    { " every "_L1 },
    { " month "_L1 },
    { " day "_L1 },
    { " year "_L1 },
    { " months "_L1 },
    { " days "_L1 },
    { " years "_L1 },
    // weekdays
    { " monday "_L1 },
    { " tuesday "_L1 },
    { " wednesday "_L1 },
    { " thursday "_L1 },
    { " friday "_L1 },
    { " saturday "_L1 },
    { " sunday "_L1 },
    { " mon "_L1 },
    { " tues "_L1 },
    { " tue "_L1 },
    { " wed "_L1 },
    { " thu "_L1 },
    { " thur "_L1 },
    { " thurs "_L1 },
    { " fri "_L1 },
    { " sat "_L1 },
    { " sun "_L1 },
    // pronouns and the morning mark
    { " i "_L1 },
    { " am "_L1 },
    { " me "_L1 },
    // command verbs
    { " new "_L1 },
    { " create an "_L1 },
    { " create a "_L1 },
    { " create "_L1 },
    { " make an "_L1 },
    { " make a "_L1 },
    { " make "_L1 },
    { " set an "_L1 },
    { " set a "_L1 },
    { " set "_L1 },
    { " setup "_L1, " set up "_L1 },
    { " set up an "_L1 },
    { " set up a "_L1 },
    { " set up "_L1 },
    { " schedule an "_L1 },
    { " schedule a "_L1 },
    { " schedule "_L1 },
    // item kinds
    { " an event "_L1, " event "_L1 },
    { " a event "_L1, " event "_L1 },
    { " an appointment "_L1, " event "_L1 },
    { " a appointment "_L1, " event "_L1 },
    { " a reminder "_L1, " reminder "_L1 },
    { " event with "_L1 },
    { " event for "_L1 },
    { " event of "_L1 },
    { " event "_L1 },
    { " appointment with "_L1 },
    { " appointment for "_L1 },
    { " appointment of "_L1 },
    { " appointment "_L1 },
    { " reminder with "_L1 },
    { " reminder for "_L1 },
    { " reminder of "_L1 },
    { " reminder to "_L1 },
    { " reminder "_L1 },
    { " remind "_L1 },
    { " todo for "_L1 },
    { " todo of "_L1 },
    { " todo "_L1 },
    { " list for "_L1 },
    { " list of "_L1 },
    { " list "_L1 },
    // reminder phrases and time words
    { " remind me about "_L1 },
    { " remind me for "_L1 },
    { " remind me to "_L1 },
    { " remind me "_L1 },
    { " remind for "_L1 },
    { " remind to "_L1 },
    { " set reminder "_L1 },
    { " create todo "_L1 },
    { " create list "_L1 },
    { " while "_L1 },
    { " when "_L1 },
    { " today "_L1 },
    { " tomorrow "_L1 },
    { " schedule "_L1 },
    { " alarm "_L1 },
    { " alert "_L1 },
    // ordinal endings the digits leave behind
    { " st "_L1 },
    { " nd "_L1 },
    { " rd "_L1 },
    { " th "_L1 },
    // fillers
    { " to "_L1 },
    { " for "_L1 },
    { " and "_L1 },
    { " about "_L1 },
    { " by "_L1 },
};
static_assert(std::size(titleRewrites) == 95);

// The first `word` at the start or after a blank and followed by a blank
// becomes one blank; "band " is not "and ".
void blankLeadingWord(QString &text, QLatin1StringView word)
{
    const QString withBlank = QString(word) + u' ';
    for (qsizetype at = text.indexOf(withBlank); at >= 0; at = text.indexOf(withBlank, at + 1)) {
        if (at == 0 || text.at(at - 1) == u' ') {
            text.replace(at, withBlank.size(), u" "_s);
            return;
        }
    }
}

} // namespace

QString EventUtils::GetTitle(const QString &phrase) const
{
    QString title = u" "_s + phrase + u" "_s;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        title.replace(QChar(digit), u' ');

    for (const Rewrite &rewrite : titleRewrites)
        SpokenText::replaceFirst(title, rewrite.what, rewrite.by);

    for (const QLatin1StringView word : { " of "_L1, " on "_L1, " at "_L1, " the "_L1 })
        title.replace(word, " "_L1, Qt::CaseInsensitive);
    // One pass: a run of three or four blanks keeps two.
    title.replace("  "_L1, " "_L1);
    title = SpokenText::trimBlanks(title);

    blankLeadingWord(title, "and"_L1);
    title = SpokenText::trimBlanks(title);
    blankLeadingWord(title, "for"_L1);
    return SpokenText::trimBlanks(title);
}
