#pragma once

#include "com/model/DataModel/DataAccess.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

// The items of a note kept in NoteAttachment (quick texts, pictures, videos,
// voice recordings, files and web links) and the clues saved into a note
// (NoteRecommendation): writes, edits, deletes, and the browse screens'
// listings month by month.
//
// Every request keeps its own values (ids, type, tags) with the handlers it
// issues, so one object may serve a run of requests, as the note editor's
// does for its inserts, and may be dropped right after a call.
//
// File names handed in for stored media are reduced to their base name
// before they are stored; a name with nothing left is refused. Operations
// return nothing; failures show "NoteAttachmentDAO Error..." with the error
// text, once per operation, and stop what would have followed.
class NoteAttachmentDAO
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX { "NoteAttachmentDAO Error..." };
    static constexpr QLatin1StringView QUICK_NOTE { "QuickNote" };
    static constexpr QLatin1StringView WEBLINK { "Weblink" };
    static constexpr QLatin1StringView NEW_QUICK_TEXT { "Add Quick Text" };
    static constexpr QLatin1StringView GET_ALL_PREFIX { "GET_ALL_" };
    static constexpr QLatin1StringView GET_ALL_RECOMMENDATION { "GET_ALL_RECOMMENDATION" };
    // The AttachmentType of a clue row in its listing.
    static constexpr QLatin1StringView RECOMMENDATION { "RECOMMENDATION" };
    // Error text of a file name refused for having no base name.
    static constexpr QLatin1StringView REFUSED_FILE_NAME {
        "refused a file name without a plain base name"
    };

    // An item as the note editor hands it in.
    struct AttachmentRecord
    {
        QString OriginalFileName; // display name of the file; a link's address
        QString FileName; // stored file in the media folder; a link's name
        double ItemSize = 0; // bytes
        QVariantList acTags; // a link's tags (TagClass entries or tag rows)
    };

    // One clue row from AppModel.oRecommendationData as it is now; callers
    // may change the field right after the call. No answer on the bus; done
    // follows once the row is stored, never after a failure.
    void insertNoteRecommendation(const QString &noteId, DataAccess::Then done = {});
    // A row of the type titled "Add Quick Text"; then the note's items are
    // read again.
    void insertQuickNote(const QString &noteId, const QString &type);
    // AttachmentTitle and OriginalFileName both from OriginalFileName; for
    // "Weblink" the link's tags are linked; then the note's items are read
    // again.
    void insertNoteAttachment(
        const QString &noteId, const QString &type, const AttachmentRecord &record);
    // The link's address and name (its title stays); when the row was found
    // its tags are replaced by the list; then the editor reads again or the
    // screen refreshes.
    void updateWeblink(const QString &attachmentId, const QString &linkName, const QString &address,
        const QVariantList &tags = {});
    // The title (a quick text, a comment) of the row of that id and type;
    // when the row was found its tags are replaced by the list; then, except
    // for a quick text, the editor reads again or the screen refreshes. A
    // failed update shows the toast, then calls failed.
    void updateNoteAttachment(const QString &attachmentId, const QString &type,
        const QString &title, const QVariantList &tags = {}, DataAccess::Then failed = {});
    // Caller-flag delete (isSynced as read); once it has succeeded the row's
    // tag links go and "REFRESH_DATA" / "ITEM_DELETED_UPDATED" follows, then
    // done.
    void deleteNoteAttachment(
        const QString &attachmentId, int isSynced, DataAccess::Then done = {});
    // Caller-flag delete of the clue; "REFRESH_DATA" / "ITEM_DELETED_UPDATED",
    // then done.
    void deleteRecommendation(
        const QString &recommendationId, int isSynced, DataAccess::Then done = {});

    // "GET_ALL_" + the type: months of CreatedDateTime, newest first, each
    // with its first page, newest change first, with Count and
    // PicAudioVideoCount.
    void getMonths(const QString &type);
    // offset > 0: a further page of the month ("YYYY-MM") through
    // AppModel.Moredata and "LoadMore".
    void getAllAttachmentByType(const QString &type, const QString &month, int offset);
    // "GET_ALL_RECOMMENDATION": clues by the month of LastModifiedDateTime,
    // with AttachmentType "RECOMMENDATION", CreatedDateTime (local),
    // Count and RecommendationCount.
    void getRecommendationMonths();
    void getAllRecommendation(const QString &month, int offset);

    static MonthPaging::Listing listing(const QString &type);
    static MonthPaging::Listing recommendationListing();

    // The base name of a file name from outside: no folder, not "." or "..",
    // no control characters; empty when nothing safe is left.
    static QString safeFileName(const QString &name);

    // How the open note's items are read again for the note editor after a
    // write; none set: NotesDAO::getNoteItems. Tests count the reads here.
    static void setNoteItemsReader(std::function<void()> reader);
};

// The success toast of one walk of clue inserts: shown once, when the walk
// has ended and at least one of its inserts was stored, whichever comes
// last. A walk whose inserts all failed says no more than the store did.
class ClueAttachOutcome
{
public:
    explicit ClueAttachOutcome(const QString &toast);
    // The completion for one insert of the walk.
    DataAccess::Then onStored() const;
    // The walk has handed in its last insert.
    void end() const;

private:
    struct State
    {
        QString toast;
        bool ended = false;
        bool stored = false;
        bool toasted = false;
        void toastWhenDue();
    };
    std::shared_ptr<State> m_state;
};
