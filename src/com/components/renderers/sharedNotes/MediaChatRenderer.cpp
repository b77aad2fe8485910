// Being written.
#include "com/components/renderers/sharedNotes/MediaChatRenderer.h"

MediaChatRenderer::MediaChatRenderer(ChatBubbleHost *host, QWidget *parent)
    : ChatBubble(host, parent)
{
}

MediaChatRenderer::~MediaChatRenderer() = default;

void MediaChatRenderer::bindRow(const QVariantMap &) { }

QString MediaChatRenderer::copyTextOf(const QVariantMap &) const { return {}; }
