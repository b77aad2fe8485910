/*
 * Recognises requests for encyclopedia, web, image and news searches and broadcasts the cleaned
 * words with the kind of search. A text first has to pass the trigger and exclusion tests, then
 * loses its question words, and the first matching kind takes it: encyclopedia, then images, then
 * the general search. With execute false the same path gives only the verdict, without a
 * broadcast.
 */
#include "com/components/controls/command/voice/type/WebCommands.h"

#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/components/controls/command/voice/VoiceCommandSearch.h"
#include "com/utils/SpokenText.h"

namespace {

using namespace SpokenText;

// The words carry their blanks, so only whole words count, and the text has to be framed by blanks
// for its first and last word to match.
bool hasTrigger(const QString &text)
{
    const bool asked = containsAny(text,
        { " what ", " when ", " where ", " who ", " which ", " how ", " bing ", " find ", " fetch ",
            " produce ", " google ", " searching ", " search ", " icon ", " icons ", " image ",
            " images ", " picture ", " pictures ", " wikipedia ", " wiki ", " web ", " news " });
    return asked && !containsAny(text, { " lookup info ", " look up info ", " tags ", " remind " });
}

// Refuses empty text in both modes, so a phrase made only of command words is not claimed.
bool answer(const QString &type, const QString &text, bool execute)
{
    if (text.isEmpty())
        return false;
    if (execute) {
        VoiceCommandSearch payload;
        payload.SearchType = type;
        payload.SearchString = text;
        payload.Mode = QStringLiteral("WEB_SEARCH_COMMAND");
        VoiceCommandEvent::getInstance().broadcast(
            QString(VoiceCommandEvent::VOICE_COMMAND_SEARCH), payload);
    }
    return true;
}

} // namespace

bool WebCommands::CheckWebCommands(const QString &input, bool execute)
{
    if (!hasTrigger(input))
        return false;
    // While testing, a weather phrase the geographic recogniser turned down is
    // not offered as a web search; once confirmed it is searched.
    if (!execute && input.contains(u" weather "))
        return false;
    if (containsAny(input,
            { "send message", "send a message", "send sms", "send a sms", "send text",
                "send a text" }))
        return false;

    QString text = input;
    // The two-blank forms only match a word that ends the phrase: the command
    // text ends in two blanks.
    replaceFirstEach(text,
        { { " what ", " " }, { " when  ", " " }, { " where  ", " " }, { " who  ", " " },
            { " how  ", " " }, { " which  ", " " }, { " the  ", " " }, { " web  ", " " },
            { " for  ", " " }, { " find  ", " " }, { " fetch  ", " " }, { " produce  ", " " },
            { " google ", " " }, { " search  ", " " }, { " searching ", " " } });

    // Tested before images, so a phrase with both "wiki" and "images" is an encyclopedia search.
    if (containsAny(text, { " wiki ", " wikipedia " })) {
        replaceFirstEach(text, { { " wikipedia ", " " }, { " wiki ", " " } });
        return answer(QStringLiteral("WIKI"), trimmed(text), execute);
    }

    if (containsAny(
            text, { " icon ", " icons ", " image ", " images ", " picture ", " pictures " })) {
        replaceFirstEach(text,
            { { " of ", " " }, { " the ", " " }, { " icon  ", " " }, { " icons ", " " },
                { " image  ", " " }, { " images ", " " }, { " picture  ", " " },
                { " pictures ", " " } });
        text = trimmed(text);
        // Test mode can stop before the engine is chosen: in trimmed text " bing " has a word on
        // both sides, so cutting it cannot empty the text and change the verdict.
        if (text.isEmpty() || !execute)
            return !text.isEmpty();
        // Trimmed, so "bing" as the first or last word names no engine.
        QString type = QStringLiteral("GOOGLE_IMAGES");
        if (text.contains(u" bing ")) {
            replaceFirst(text, " bing ", " ");
            text = trimmed(text);
            type = QStringLiteral("BING_IMAGES");
        }
        return answer(type, text, execute);
    }

    QString type = QStringLiteral("GOOGLE");
    // Here the text is not trimmed yet, so "bing" counts as the last word too. It wins over
    // "news", and "news" itself stays in the search string.
    if (text.contains(u" bing ")) {
        replaceFirst(text, " bing ", " ");
        type = QStringLiteral("BING");
    } else if (text.contains(u" news ")) {
        type = QStringLiteral("NEWS");
    }
    return answer(type, trimmed(text), execute);
}
