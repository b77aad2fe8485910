/*
 * Supplies the rows of a one-to-one chat to the layout in ChatTextBubble. lookFor turns a row into
 * side, colour, message and time line, and the base class measures and draws the result. A note
 * row gets a heading and a state line as well, and it is the one kind of row whose tap does
 * anything, by way of openSharedNote.
 */
#include "com/components/renderers/sharedNotes/ChatRenderer.h"

namespace {

using namespace Qt::StringLiterals;

QString field(const QVariantMap &row, const char *name)
{
    return row.value(QLatin1String(name)).toString();
}

bool isNote(const QVariantMap &row)
{
    return field(row, "NotificationType") == ChatTextBubble::NOTE;
}

} // namespace

ChatRenderer::ChatRenderer(ChatBubbleHost *host, QWidget *parent)
    : ChatTextBubble(host, parent)
{
    setObjectName(u"ChatRenderer"_s);
}

ChatRenderer::~ChatRenderer() = default;

ChatTextBubble::Look ChatRenderer::lookFor(const QVariantMap &row) const
{
    Look look;
    const bool own = isOwnRow(row);
    look.place = own ? Place::Right : Place::Left;
    look.fill = QColor::fromRgb(own ? OWN_COLOR : BUDDY_COLOR);
    look.timeLine = timeLineOf(row);
    if (!isNote(row)) {
        // Texts and the request, accept and unfriend notices alike.
        look.message = field(row, "NoteTitle");
        return look;
    }
    look.heading = QString(SHARED_NOTE_HEADING);
    look.message = QString(NOTE_TITLE) + field(row, "NoteTitle");
    // Deleted wins over viewed, so a note with both flags reads "Note is deleted".
    const QLatin1StringView state = row.value(u"isNoteDeleted"_s).toBool() ? NOTE_DELETED
        : row.value(u"isNoteViewed"_s).toBool()                            ? NOTE_OPEN
                                                                           : NOTE_DOWNLOAD;
    // The state text ends in a line break, so it takes the first of the two time lines and the
    // time follows on the second.
    look.timeLine.prepend(QString(state));
    return look;
}

// Request and accept notices cannot be selected; a row of another kind, or with no kind, can.
bool ChatRenderer::canSelect(const QVariantMap &row) const
{
    const QString kind = field(row, "NotificationType");
    return kind != "CONTACT_REQUEST_MESSAGE"_L1 && kind != "CONTACT_ACCEPT_MESSAGE"_L1;
}

QString ChatRenderer::copyTextOf(const QVariantMap &row) const
{
    return copyTextFrom(row, u"NoteTitle"_s);
}

void ChatRenderer::onRectClick()
{
    const QVariantMap r = row();
    if (!isNote(r))
        return;
    openSharedNote({ field(r, "NoteID"), field(r, "ShareID"), isOwnRow(r),
        r.value(u"isNoteViewed"_s).toBool(), r.value(u"isNoteDeleted"_s).toBool() });
}
