#pragma once

#include "com/components/renderers/sharedNotes/ChatTextBubble.h"

// One-to-one text rows, shared-note rows and the buddy-request and unfriend notices.
class ChatRenderer : public ChatTextBubble
{
    Q_OBJECT
public:
    explicit ChatRenderer(ChatBubbleHost *host, QWidget *parent = nullptr);
    ~ChatRenderer() override;

protected:
    Look lookFor(const QVariantMap &row) const override;
    bool canSelect(const QVariantMap &row) const override;
    QString copyTextOf(const QVariantMap &row) const override;
    void onRectClick() override;
};
