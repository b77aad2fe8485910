#include "com/components/renderers/GroupChat/GroupChatRenderer.h"

namespace {

using namespace Qt::StringLiterals;

QString field(const QVariantMap &row, const char *name)
{
    return row.value(QLatin1String(name)).toString();
}

} // namespace

GroupChatRenderer::GroupChatRenderer(ChatBubbleHost *host, QWidget *parent)
    : ChatTextBubble(host, parent)
{
    setObjectName(u"GroupChatRenderer"_s);
}

GroupChatRenderer::~GroupChatRenderer() = default;

ChatTextBubble::Look GroupChatRenderer::lookFor(const QVariantMap &row) const
{
    Look look;
    look.message = field(row, "Message");
    look.timeLine = timeLineOf(row);
    // The look goes by MessageType; selecting goes by the kind.
    if (field(row, "MessageType") == "INFO"_L1) {
        look.place = Place::Centre;
        look.tail = false;
        look.fill = QColor::fromRgb(OWN_COLOR);
        return look;
    }
    const bool own = isOwnRow(row);
    look.place = own ? Place::Right : Place::Left;
    look.fill = QColor::fromRgb(own ? OWN_COLOR : BUDDY_COLOR);
    if (!own)
        look.heading = field(row, "SentByName");
    return look;
}

bool GroupChatRenderer::canSelect(const QVariantMap &row) const
{
    const QString kind = field(row, "NotificationType");
    return kind != "INFO"_L1 && kind != "CONTACT_ACCEPT_MESSAGE"_L1;
}

QString GroupChatRenderer::copyTextOf(const QVariantMap &row) const
{
    return copyTextFrom(row, u"Message"_s);
}

void GroupChatRenderer::onRectClick()
{
    const QVariantMap r = row();
    // A group table keeps neither a download mark nor a share id: a shared
    // note is always fetched, without one.
    if (field(r, "NotificationType") == NOTE)
        openSharedNote({ field(r, "NoteID"), QString(), false, false, false });
}
