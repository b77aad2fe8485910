#pragma once

#include "com/components/renderers/sharedNotes/ChatBubble.h"

class ChatMediaView;

// One-to-one picture and video messages: thumbnail, caption, time line; dimmed with a download
// badge while the file is not on the device.
class MediaChatRenderer : public ChatBubble
{
    Q_OBJECT
public:
    explicit MediaChatRenderer(ChatBubbleHost *host, QWidget *parent = nullptr);
    ~MediaChatRenderer() override;

    ChatMediaView *media() const { return m_media; }
    QVariantMap takeRow() override;

protected:
    void bindRow(const QVariantMap &row) override;
    // NoteTitle, or the row's kind when it has none.
    QString copyTextOf(const QVariantMap &row) const override;
    void onRectClick() override;

private:
    ChatMediaView *m_media = nullptr;
};
