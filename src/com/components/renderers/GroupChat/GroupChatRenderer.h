#pragma once

#include "com/components/renderers/sharedNotes/ChatTextBubble.h"

// Group text rows, note rows and the centred INFO lines.
class GroupChatRenderer : public ChatTextBubble
{
    Q_OBJECT
public:
    explicit GroupChatRenderer(ChatBubbleHost *host, QWidget *parent = nullptr);
    ~GroupChatRenderer() override;

protected:
    Look lookFor(const QVariantMap &row) const override;
    bool canSelect(const QVariantMap &row) const override;
    QString copyTextOf(const QVariantMap &row) const override;
    void onRectClick() override;
};
