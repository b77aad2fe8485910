#pragma once

#include <QLatin1StringView>
#include <QString>

// Data access around the clues of notes. For now only what the cards need:
// recording the cached thumbnail of an attached clue.
class RecommendationDAO
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX { "RecommDAO Err > " };

    // LocalThumbnail = fileName in the NoteRecommendation row of that id, on
    // the shared asynchronous main connection (inside the open note's
    // transaction while it is edited). No answer; a failure shows the toast
    // prefix, the error's number, a line break and its text.
    void UpdateRecommendationFilePath(const QString &recommendationId, const QString &fileName);
};
