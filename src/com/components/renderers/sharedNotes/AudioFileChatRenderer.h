#pragma once

#include "com/components/renderers/sharedNotes/ChatBubble.h"

class QLabel;
class StageFollower;

// Voice clips and files of both kinds of conversation: kind picture, name and size, time line, and
// a download icon while the file is not on the device.
//
// A FileName that is not one safe base name counts as missing, and a tap on
// it opens nothing. The "RefreshChatMedia" after a tap on the download icon
// ends the wait; the icon goes only when the file is now on the device, so a
// failed or cancelled download keeps the icon and its tap.
class AudioFileChatRenderer : public ChatBubble
{
    Q_OBJECT
public:
    struct Sizes
    {
        int name; // font
        int time; // font
        qreal divider; // line weight
        int widthLess; // the name line is at most the screen's width less this
    };
    static Sizes sizesFor(const QString &density);
    // NoteTitle + " ( " + the size text + " ) ".
    static QString nameLineFor(const QString &title, qint64 bytes);

    explicit AudioFileChatRenderer(ChatBubbleHost *host, QWidget *parent = nullptr);
    ~AudioFileChatRenderer() override;

    QString nameLine() const;
    QString timeLine() const;
    // "Card_Audio_Black" or "Card_Attach_Black".
    QString kindIcon() const { return m_kindIcon; }
    bool hasDownloadIcon() const;
    bool isWaiting() const { return m_waiting != 0; }
    int nameWidthLimit() const;

protected:
    void bindRow(const QVariantMap &row) override;
    // NoteTitle; a group row without one gives its Message (a group text row
    // keeps its text there).
    QString copyTextOf(const QVariantMap &row) const override;
    void onRectClick() override;

private:
    void applyWidth();
    void refreshChatMedia();
    void stopWaiting();

    QWidget *m_body = nullptr;
    QLabel *m_kind = nullptr;
    QWidget *m_divider = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_download = nullptr;
    StageFollower *m_follower = nullptr;
    QString m_kindIcon;
    QVariant m_boundRowId;
    QString m_boundFileName;
    quint64 m_waiting = 0;
};
