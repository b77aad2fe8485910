// Being written.
#include "com/components/renderers/GroupChat/GroupChatRenderer.h"

GroupChatRenderer::GroupChatRenderer(ChatBubbleHost *host, QWidget *parent)
    : ChatBubble(host, parent)
{
}

GroupChatRenderer::~GroupChatRenderer() = default;

void GroupChatRenderer::bindRow(const QVariantMap &) { }

QString GroupChatRenderer::copyTextOf(const QVariantMap &) const { return {}; }
