/*
 * Turns a spoken call request into a contact name and a number kind. CheckCallCommand decides by
 * trigger and exclusion words, then CallContact strips the sentence down to the name and finds the
 * kind. The kind goes to AppModel before the broadcast, because delivery is synchronous and
 * handlers run before broadcast returns.
 */
#include "com/components/controls/command/voice/type/CallCommand.h"

#include "com/components/controls/command/voice/VoiceCommandContext.h"
#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/model/AppModel.h"
#include "com/utils/SpokenText.h"

using namespace Qt::StringLiterals;
using namespace SpokenText;

bool CallCommand::CheckCallCommand(const QString &text, bool execute)
{
    // The text is not framed here, so the triggers have a blank only behind them: "call anna"
    // matches at its very start.
    if (!containsAny(
            text, { "call "_L1, "col "_L1, "holla "_L1, "holler "_L1, "connect "_L1, "hit "_L1 }))
        return false;
    // These match inside words too, so "meet" also covers "meeting" and "remind" covers
    // "reminders".
    if (containsAny(text,
            { "create"_L1, "make"_L1, "schedule"_L1, "meet"_L1, "appointment"_L1, "event"_L1,
                "remind"_L1, "reminder"_L1, "todo"_L1 }))
        return false;
    return CallContact(text, execute);
}

bool CallCommand::CallContact(const QString &text, bool execute)
{
    QString sentence = text;
    blankFirst(
        sentence, { " new "_L1, "holla "_L1, "holler "_L1, "hit "_L1, "connect "_L1, " to "_L1 });

    // From here there are two copies: sentence keeps the words that tell the kind, while name
    // loses the command words. "call anna on mobile" leaves "anna mobile" here and "anna" once the
    // kind is taken out.
    QString name = sentence;
    blankFirst(name,
        { "call "_L1, "col "_L1, " a "_L1, " to "_L1, " at "_L1, " on "_L1, " his "_L1, " her "_L1,
            " number "_L1, " phone "_L1, " can "_L1, " you "_L1, " please "_L1, " no "_L1 });
    // Blanking a word can leave two blanks side by side, as in "please call anna".
    replaceFirst(name, QStringLiteral("  "), QStringLiteral(" "));
    replaceFirst(name, QStringLiteral("  "), QStringLiteral(" "));
    name = trimBlanks(name);
    if (name.isEmpty())
        return false;
    if (!execute)
        return true;

    // The kind is read from the whole sentence, so "mother" selects the other
    // number; only whole words leave the name, so "mother" stays whole.
    QString itemType;
    QString kindSuffix;
    if (containsAny(sentence, { "mobile"_L1, "cell"_L1 })
        || (sentence.contains("contact"_L1) && !sentence.contains("other"_L1))) {
        removeWord(name, QStringLiteral("mobile"));
        removeWord(name, QStringLiteral("cell"));
        removeWord(name, QStringLiteral("contact"));
        itemType = QStringLiteral("CallContactAtMobile");
        kindSuffix = QStringLiteral(" on mobile");
    } else {
        // "call home" names a contact called home.
        static const struct
        {
            QLatin1StringView word;
            QLatin1StringView itemType;
            QLatin1StringView suffix;
        } kinds[] = {
            { "home"_L1, "CallContactAtHome"_L1, " on home number"_L1 },
            { "work"_L1, "CallContactAtWork"_L1, " on work number"_L1 },
            { "other"_L1, "CallContactAtOther"_L1, " on other number"_L1 },
        };
        itemType = QStringLiteral("CallContact");
        // The first row found wins, so a sentence with both "home" and "work" calls the home
        // number.
        for (const auto &kind : kinds) {
            if (!sentence.contains(kind.word))
                continue;
            // A name that is nothing but the kind word is kept: "call home" gives the name "home"
            // and the kind CallContactAtHome.
            if (name != kind.word)
                removeWord(name, kind.word);
            itemType = kind.itemType;
            kindSuffix = kind.suffix;
            break;
        }
    }
    name = trimBlanks(name);
    AppModel::getInstance().strItemType = itemType;

    VoiceCommandContext payload;
    payload.Response = QStringLiteral("Calling ") + name + kindSuffix;
    payload.strResult = name;
    payload.Mode = QStringLiteral("CALL_COMMAND_RESPONSE");
    VoiceCommandEvent::getInstance().broadcast(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, payload);
    return true;
}
