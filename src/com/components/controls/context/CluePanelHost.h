#pragma once

#include <QString>

// The clue store's two calls the note screen makes. The note screen's
// default reads the note's tag words itself and answers
// "FETCH_RECOMMENDATIONS"; the application puts the clue panel's store
// (ClueComponent::clueStore) in its place.
class NoteClueSource
{
public:
    virtual ~NoteClueSource() = default;
    // Clears the results of an earlier look-up.
    virtual void ClearAllRecommendations() = 0;
    // Gathers the note's tags into AppModel.strAllRecomTags, then answers
    // "FETCH_RECOMMENDATIONS" / "RECOMMENDATIONS".
    virtual void getTagsForRecommendations(const QString &noteID) = 0;
};

// A screen that holds the clue panel as its child and does the attaching
// and the closing itself (the note editor). The panel finds it as its
// parent widget; on any other parent it attaches through the note chooser
// and hides itself.
class CluePanelHost
{
public:
    virtual ~CluePanelHost() = default;
    // Attaches the ticked results to the open note.
    virtual void AttachRecommendation() = 0;
    // Takes the panel down.
    virtual void unloadClueComp() = 0;
    // The height of the screen's header, which the panel's own header
    // matches where its sizes give none.
    virtual int headerHeight() const = 0;
};
