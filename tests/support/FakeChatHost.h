#pragma once

#include "com/components/renderers/sharedNotes/ChatBubbleHost.h"

#include <QWidget>
#include <optional>

// The conversation screen as a bubble sees it: its rows, the Copy button and
// copy text, and how often selection mode was asked for.
class FakeChatHost : public ChatBubbleHost
{
public:
    QList<QVariantMap> &chatRows() override { return rows; }
    bool isGroupChat() const override { return group; }
    void setChatSelectionOn() override { ++selectionOnCalls; }
    QString selectedChatText() const override { return copyText; }
    void setSelectedChatText(const QString &text) override { copyText = text; }
    void setCopyButtonShown(bool shown) override { copyShown = shown; }
    QWidget *popupOwner() override { return owner; }

    QList<QVariantMap> rows;
    bool group = false;
    int selectionOnCalls = 0;
    QString copyText;
    std::optional<bool> copyShown; // unset until a bubble said
    QWidget *owner = nullptr;
};
