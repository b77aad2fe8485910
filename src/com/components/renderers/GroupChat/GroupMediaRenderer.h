#pragma once

#include "com/components/renderers/sharedNotes/ChatBubble.h"

// Group picture and video messages, as MediaChatRenderer with the group's caption, side and time line.
class GroupMediaRenderer : public ChatBubble
{
    Q_OBJECT
public:
    explicit GroupMediaRenderer(ChatBubbleHost *host, QWidget *parent = nullptr);
    ~GroupMediaRenderer() override;

protected:
    void bindRow(const QVariantMap &row) override;
    QString copyTextOf(const QVariantMap &row) const override;
};
