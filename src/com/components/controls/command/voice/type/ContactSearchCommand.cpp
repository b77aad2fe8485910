#include "com/components/controls/command/voice/type/ContactSearchCommand.h"

#include "com/components/controls/command/voice/VoiceCommandContext.h"
#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/model/AppModel.h"
#include "com/utils/SpokenText.h"

using namespace Qt::StringLiterals;
using namespace SpokenText;

namespace {

// The home, work or other variant of a look-up, else `any`; the place word
// leaves the name.
QString placeKind(const QString &sentence, QString &name, QLatin1StringView home,
    QLatin1StringView work, QLatin1StringView other, QLatin1StringView any)
{
    static const QLatin1StringView places[] = { " home "_L1, " work "_L1, " other "_L1 };
    const QLatin1StringView kinds[] = { home, work, other };
    for (int i = 0; i < 3; ++i) {
        if (sentence.contains(places[i])) {
            replaceFirst(name, places[i], u" "_s);
            return kinds[i];
        }
    }
    return any;
}

} // namespace

bool ContactSearchCommand::CheckContactSearchCommand(const QString &text, bool execute)
{
    const QString sentence = framed(text);
    if (!containsAny(sentence,
            { " address "_L1, " contact "_L1, " detail "_L1, " details "_L1, " mobile "_L1,
                " cell "_L1, " phone "_L1, " number "_L1, " email "_L1, " e-mail "_L1, " mail "_L1,
                " info "_L1 }))
        return false;
    // Looking up info is a context request, not a phone-book one.
    if (containsAny(sentence, { " lookup info "_L1, " look up info "_L1 }))
        return false;

    QString name = sentence;
    blankFirst(name,
        { " get "_L1, " me "_L1, " my "_L1, " information "_L1, " info "_L1, " find "_L1,
            " fetch "_L1, " acquire "_L1, " display "_L1, " details "_L1, " detail "_L1,
            " search "_L1, " searching "_L1, " show "_L1, " read "_L1, " obtain "_L1, " what's "_L1,
            " what "_L1, " is "_L1, " id "_L1, " of "_L1, " for "_L1, " the "_L1, " the "_L1,
            " address "_L1, " address "_L1 });
    name.replace("find"_L1, " "_L1);
    // Possessives: "anna's" is anna.
    replaceFirst(name, u"'s "_s, u" "_s);
    replaceFirst(name, u"'s "_s, u" "_s);

    // The first row that matches wins: an e-mail word beats a phone word,
    // and a phone word beats " address ".
    QString itemType;
    if (sentence.contains(" contact "_L1)
        && containsAny(sentence, { " detail "_L1, " details "_L1 })) {
        replaceFirst(name, u" contact "_s, u" "_s);
        itemType = u"PhoneBookSearch"_s;
    } else if (containsAny(sentence, { " email "_L1, " e-mail "_L1, " mail "_L1 })) {
        blankFirst(name, { " email "_L1, " mail "_L1, " e-mail "_L1 });
        itemType = placeKind(sentence, name, "PhoneBookHomeEmailSearch"_L1,
            "PhoneBookWorkEmailSearch"_L1, "PhoneBookOtherEmailSearch"_L1,
            "PhoneBookEmailSearch"_L1);
    } else if (containsAny(sentence,
                   { " mobile "_L1, " phone "_L1, " cell "_L1, " contact "_L1, " number "_L1 })) {
        blankFirst(name, { " phone "_L1, " number "_L1, " no "_L1 });
        if (containsAny(sentence, { " mobile "_L1, " cell "_L1 })
            || (sentence.contains(" contact "_L1) && !sentence.contains(" other "_L1))) {
            blankFirst(name, { " mobile "_L1, " cell "_L1, " contact "_L1 });
            itemType = u"PhoneBookMobilePhoneSearch"_s;
        } else {
            itemType = placeKind(sentence, name, "PhoneBookHomePhoneSearch"_L1,
                "PhoneBookWorkPhoneSearch"_L1, "PhoneBookOtherPhoneSearch"_L1,
                "PhoneBookPhoneSearch"_L1);
        }
    } else if (sentence.contains(" address "_L1)) {
        itemType = placeKind(sentence, name, "PhoneBookHomeAddressSearch"_L1,
            "PhoneBookWorkAddressSearch"_L1, "PhoneBookOtherAddressSearch"_L1,
            "PhoneBookAddressSearch"_L1);
    } else {
        // Only " detail ", " details " or " info " asked: all the details, so
        // no kind left over from an earlier command reaches the phone book.
        itemType = u"PhoneBookSearch"_s;
    }
    name = trimBlanks(name);
    // The controller's handler reads the kind while the broadcast runs, and
    // the list of heard commands wants it in test mode too.
    AppModel::getInstance().strItemType = itemType;

    if (name.isEmpty())
        return false;
    if (!execute)
        return true;

    VoiceCommandContext payload;
    payload.Response = name;
    payload.Mode = u"CONTACT_SEARCH_COMMAND"_s;
    VoiceCommandEvent::getInstance().broadcast(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, payload);
    return true;
}
