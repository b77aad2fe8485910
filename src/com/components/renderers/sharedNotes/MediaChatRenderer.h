#pragma once

#include "com/components/renderers/sharedNotes/ChatBubble.h"

// One-to-one picture and video messages: thumbnail, caption, time line; dimmed with a download badge while the file is not on the device.
class MediaChatRenderer : public ChatBubble
{
    Q_OBJECT
public:
    explicit MediaChatRenderer(ChatBubbleHost *host, QWidget *parent = nullptr);
    ~MediaChatRenderer() override;

protected:
    void bindRow(const QVariantMap &row) override;
    QString copyTextOf(const QVariantMap &row) const override;
};
