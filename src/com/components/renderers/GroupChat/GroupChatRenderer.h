#pragma once

#include "com/components/renderers/sharedNotes/ChatBubble.h"

// Group text rows, note rows and the centred INFO lines.
class GroupChatRenderer : public ChatBubble
{
    Q_OBJECT
public:
    explicit GroupChatRenderer(ChatBubbleHost *host, QWidget *parent = nullptr);
    ~GroupChatRenderer() override;

protected:
    void bindRow(const QVariantMap &row) override;
    QString copyTextOf(const QVariantMap &row) const override;
};
