#pragma once

#include "com/components/renderers/sharedNotes/ChatBubble.h"

// Voice clips and files of both kinds of conversation: kind picture, name and size, time line, and a download icon while the file is not on the device.
class AudioFileChatRenderer : public ChatBubble
{
    Q_OBJECT
public:
    explicit AudioFileChatRenderer(ChatBubbleHost *host, QWidget *parent = nullptr);
    ~AudioFileChatRenderer() override;

protected:
    void bindRow(const QVariantMap &row) override;
    QString copyTextOf(const QVariantMap &row) const override;
};
