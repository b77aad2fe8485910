#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// Data access around clues: the tags of a note offered as look-up keywords,
// the SearchResults table the native look-up fills, and the cached thumbnail
// of an attached clue. Answers go through AppModel and the bus, never as
// return values.
class RecommendationDAO
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX { "RecommDAO Err > " };
    static constexpr QLatin1StringView NO_CLUE { "No Clue to display" };
    static constexpr QLatin1StringView RECOMMENDATIONS { "RECOMMENDATIONS" };
    static constexpr QLatin1StringView FETCH_RECOMMENDATIONS { "FETCH_RECOMMENDATIONS" };
    static constexpr QLatin1StringView SHOW_RECOMMENDATIONS { "SHOW_RECOMMENDATIONS" };
    static constexpr QLatin1StringView VOICE_EVENT { "voiceTagRecommendation" };
    static constexpr QLatin1StringView ATTACHMENT_TYPE { "RECOMMENDATION" };
    // Tags offered first and preselected as keywords.
    static constexpr int PRESELECTED = 3;

    // The note's tags, linked to it directly or through its events, files
    // and to-do lists, without month and weekday names, each name once; the
    // first PRESELECTED get Status true. Into AppModel.strAllRecomTags, then
    // "FETCH_RECOMMENDATIONS" / "RECOMMENDATIONS" on the bus.
    void getTagsForRecommendations(const QString &noteID);
    // Every SearchResults row, stamped with the current kind, into
    // AppModel.acRecommendations; then the voice result event (fromVoice,
    // or on the home screen) or "SHOW_RECOMMENDATIONS" on the bus. Blocks.
    void getSearchResult(bool fromVoice);
    // Empties SearchResults. Blocks; no answer.
    void ClearAllRecommendations();

    // LocalThumbnail = fileName in the NoteRecommendation row of that id, on
    // the shared asynchronous main connection (inside the open note's
    // transaction while it is edited). No answer; a failure shows the toast
    // prefix, the error's number, a line break and its text.
    void UpdateRecommendationFilePath(const QString &recommendationId, const QString &fileName);

    // The twelve month and seven weekday names, lower case: never keywords.
    static const QStringList &calendarWords();
    static bool isCalendarWord(const QString &tagName);
    // Rows as the tag statement gives them, reduced to the offered list:
    // calendar words dropped, a name seen before dropped, the first
    // PRESELECTED marked.
    static QVariantList offeredTags(const QVariantList &rows);
};
