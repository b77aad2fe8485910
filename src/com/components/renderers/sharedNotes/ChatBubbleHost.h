#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// What a chat bubble reaches on the conversation screen: the rows of its
// list, the Copy button, the copy text and the selection state. The chat
// screen implements it; tests give a small fake.
class ChatBubbleHost
{
public:
    virtual ~ChatBubbleHost() = default;

    // The rows shown, oldest first (the screen's dsplyChatArr). A bubble
    // writes isSelected (and a missing NoteTitle) into its own row here.
    virtual QList<QVariantMap> &chatRows() = 0;
    // A group conversation (rows of a GRP_ table).
    virtual bool isGroupChat() const = 0;
    // The view state "chatSelectionOn": Copy, Delete and Forward shown, the
    // profile area and the attach button hidden. The bubble sets
    // AppModel.isChatSelectionModeOn itself.
    virtual void setChatSelectionOn() = 0;
    virtual QString selectedChatText() const = 0;
    virtual void setSelectedChatText(const QString &text) = 0;
    // btnCopy.
    virtual void setCopyButtonShown(bool shown) = 0;
    // Where the bubble's pop-ups open (the screen, never the bubble).
    virtual QWidget *popupOwner() = 0;
};
