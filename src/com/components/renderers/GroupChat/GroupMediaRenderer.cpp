// Being written.
#include "com/components/renderers/GroupChat/GroupMediaRenderer.h"

GroupMediaRenderer::GroupMediaRenderer(ChatBubbleHost *host, QWidget *parent)
    : ChatBubble(host, parent)
{
}

GroupMediaRenderer::~GroupMediaRenderer() = default;

void GroupMediaRenderer::bindRow(const QVariantMap &) { }

QString GroupMediaRenderer::copyTextOf(const QVariantMap &) const { return {}; }
