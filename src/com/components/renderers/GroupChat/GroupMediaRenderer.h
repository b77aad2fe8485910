#pragma once

#include "com/components/renderers/sharedNotes/ChatBubble.h"

class ChatMediaView;

// Group picture and video messages, as MediaChatRenderer with the group's caption, side and time
// line.
class GroupMediaRenderer : public ChatBubble
{
    Q_OBJECT
public:
    explicit GroupMediaRenderer(ChatBubbleHost *host, QWidget *parent = nullptr);
    ~GroupMediaRenderer() override;

    ChatMediaView *media() const { return m_media; }
    QVariantMap takeRow() override;

protected:
    void bindRow(const QVariantMap &row) override;
    // Message, or the row's kind when it has none.
    QString copyTextOf(const QVariantMap &row) const override;
    void onRectClick() override;

private:
    ChatMediaView *m_media = nullptr;
};
