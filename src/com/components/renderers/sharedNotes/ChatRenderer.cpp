// Being written.
#include "com/components/renderers/sharedNotes/ChatRenderer.h"

ChatRenderer::ChatRenderer(ChatBubbleHost *host, QWidget *parent)
    : ChatBubble(host, parent)
{
}

ChatRenderer::~ChatRenderer() = default;

void ChatRenderer::bindRow(const QVariantMap &) { }

QString ChatRenderer::copyTextOf(const QVariantMap &) const { return {}; }
