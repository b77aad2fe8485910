// Being written.
#include "com/components/renderers/sharedNotes/AudioFileChatRenderer.h"

AudioFileChatRenderer::AudioFileChatRenderer(ChatBubbleHost *host, QWidget *parent)
    : ChatBubble(host, parent)
{
}

AudioFileChatRenderer::~AudioFileChatRenderer() = default;

void AudioFileChatRenderer::bindRow(const QVariantMap &) { }

QString AudioFileChatRenderer::copyTextOf(const QVariantMap &) const { return {}; }
