#pragma once

#include "events/EventDispatcher.h"

#include <QLatin1StringView>
#include <QMargins>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class StageFollower;

// The body of a picture or video bubble, shared by the one-to-one and the
// group class: the picture area, the caption, the time line, the play mark
// of a video and, while the file is not on the device, the dimmed picture
// with the download badge. The bubble classes say what the caption and the
// time line read and which side the body stands on.
//
// A FileName that is not one safe base name counts as nothing on the
// device, and a tap on it opens nothing: no name from a row reaches a
// download.
//
// A tap on a dimmed body waits for the screen's "RefreshChatMedia", which
// comes whenever any item of the chat is shown. The refresh always ends the
// wait, but undims only when the file itself is now on the device: after a
// failed or cancelled download the body stays dimmed and a tap downloads
// again.
class ChatMediaView : public QWidget
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView REFRESH_CHAT_MEDIA { "RefreshChatMedia" };
    static constexpr QLatin1StringView SHOW_ATTACHMENT_ITEM { "SHOW_ATTACHMENT_ITEM" };
    static constexpr QLatin1StringView SHOW_CHAT_MEDIA { "SHOW_CHAT_MEDIA" };
    static constexpr QLatin1StringView DOWNLOAD_THUMB_ALSO { "DOWNLOAD_THUMB_ALSO" };

    // Around the body in its row: the space above and below, and off the sides.
    static constexpr QMargins ROW_MARGINS { 10, 8, 10, 8 };

    // The body on the right (own) or the left of its row. A stretch, not an
    // alignment, pushes it over, so wrapped lines still give it their height.
    static void placeOnSide(QHBoxLayout *row, bool own);

    // A group buddy's time line begins with the sender: "Ann - at 3:07 pm".
    static QString senderTimeLine(const QVariantMap &row, bool own);

    struct Fonts
    {
        int caption;
        int time;
        int badge;
    };
    static Fonts fontsFor(const QString &density);
    // Phones half the screen's width; tablets 0.43 of it turned, 0.47 upright;
    // three quarters of that high.
    static QSize pictureAreaFor(QSize stage, const QString &deviceType);

    // What binding finds on the device for a row.
    struct Lookup
    {
        QString thumbnail; // path; empty when none
        QString file; // path; empty when missing
    };
    // Thumbnails in application storage, then on the external root; the
    // file on the external root, then in application storage when a
    // thumbnail was found, on the external root only when not.
    static Lookup lookUp(const QString &kind, const QString &fileName);

    explicit ChatMediaView(QWidget *parent = nullptr);
    ~ChatMediaView() override;

    void bind(const QVariantMap &row, const QString &caption, const QString &timeLine, bool own);
    // Leaving the screen: no wait for its file, and no copy of the row kept;
    // what it shows stays.
    void letGoOfRow();

    // A tap outside selection mode: the download pop-up over the owner
    // while dimmed (then waiting for "RefreshChatMedia"), else the show
    // request.
    void tap(QWidget *popupOwner);

    bool isThumbDownloaded() const { return m_thumbDownloaded; }
    bool isDimmed() const { return m_dimmed; }
    bool hasBadge() const;
    QString badgeText() const;
    bool isWaiting() const { return m_waiting != 0; }
    bool hasPlayMark() const;
    // The file shown in the picture area; empty when none.
    QString shownFile() const { return m_shownPath; }
    QString captionText() const;
    bool hasCaption() const;
    QString timeLineText() const;
    bool isOwnSide() const { return m_own; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applySizes();
    void showPicture(const QString &path, bool dimmed);
    void setBadgeShown(bool shown);
    void placeOverlays();
    void refreshChatMedia();
    void stopWaiting();

    QVariantMap m_row;
    QString m_kind;
    bool m_own = false;
    bool m_thumbDownloaded = true;
    bool m_dimmed = false;
    QString m_shownPath;
    QSize m_area;

    QWidget *m_picture = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_play = nullptr;
    QWidget *m_badge = nullptr;
    QLabel *m_badgeIcon = nullptr;
    QLabel *m_badgeText = nullptr;
    StageFollower *m_follower = nullptr;
    quint64 m_waiting = 0;
};
