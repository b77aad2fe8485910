#pragma once

#include "com/components/renderers/sharedNotes/ChatBubble.h"

// One-to-one text rows, shared-note rows and the buddy-request and unfriend notices.
class ChatRenderer : public ChatBubble
{
    Q_OBJECT
public:
    explicit ChatRenderer(ChatBubbleHost *host, QWidget *parent = nullptr);
    ~ChatRenderer() override;

protected:
    void bindRow(const QVariantMap &row) override;
    QString copyTextOf(const QVariantMap &row) const override;
};
