#pragma once

#include "com/components/renderers/sharedNotes/RowLook.h"
#include "com/model/Class/OptionDataClass.h"
#include "ui/ListItemRenderer.h"

#include <QDateTime>
#include <QImage>
#include <QLatin1StringView>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

class QLabel;
class RowPicture;
class StageFollower;
class ThumbnailFetch;

// The row of the recent-chat list: one conversation, with a partner
// (MyFriendsEmailID is the address) or a group (MyFriendsEmailID "GROUP",
// ShareID the group's server id). It shows the name or title, when the
// latest entry was made, who sent it and what it was, the unread count and a
// picture; a tap opens the conversation on the chat screen. It works from the
// record alone and never queries a database.
class ContactsChatRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView GROUP { "GROUP" };
    static constexpr QLatin1StringView CHAT_SCREEN { "UserChatView" };
    static constexpr QLatin1StringView NEW_GROUP_CREATED { "New group created" };
    static constexpr QLatin1StringView HAS_ADDED_YOU { " has added you" };
    static constexpr QLatin1StringView NAVIGATION_ERROR { "Chat Screen Navigation Error  - " };
    static constexpr QLatin1StringView GROUP_PICTURE_PATH {
        "/gcm_server_php/TovraGroupsProfilePic/"
    };
    static constexpr quint32 BADGE_COLOR = 0x0094A7;
    static constexpr quint32 DIVIDER_COLOR = 0xC8C8C8;
    static constexpr quint32 PRESSED_COLOR = 0xE6E6E6;

    static bool isGroup(const QVariantMap &record);

    // What a record shows. arrow is the key of the small arrow ("Received"
    // or "Sent"); badge 0 means no badge.
    struct Texts
    {
        QString name;
        QString message;
        QString time;
        QString arrow;
        bool bold = false;
        int badge = 0;
    };
    // signedInName is the signed-in user's name (a group's first line reads
    // differently for its creator).
    static Texts textsFor(const QVariantMap &record, const QString &signedInName);
    // The date text of the latest entry, its first " at " made ", ".
    static QString timeText(const QDateTime &when);

    // Sizes by density class.
    struct Metrics
    {
        int picture, radius;
        int top, bottom, left, right, gap;
        int nameFont, dateFont, messageFont, messageOffset;
        int badgeFont, badgeMargin, badgeRadius;
    };
    static Metrics metricsFor(const QString &density);

    // What a tap hands the chat screen.
    static OptionDataClass chatDataFor(const QVariantMap &record);

    // tovra/temp_<ProfilePic>, external storage first, when there; else
    // empty (and for a name that is no safe base name).
    static QString groupLocalPicturePath(const QString &profilePic);
    // The server's group picture, ".jpg" added when the name has none; empty
    // for an empty or unsafe name.
    static QUrl groupPictureUrl(const QString &profilePic);

    enum class PictureOrigin { Default, GroupDefault, Local, Server };

    explicit ContactsChatRenderer(QWidget *parent = nullptr);
    ~ContactsChatRenderer() override;

    // A map record binds; a null one changes nothing.
    void setData(const QVariant &data) override;
    QVariantMap record() const { return m_record; }

    // What the user sees.
    QLabel *picture() const { return m_picture; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *timeLabel() const { return m_time; }
    QLabel *arrowLabel() const { return m_arrow; }
    QLabel *messageLabel() const { return m_message; }
    QLabel *badgeLabel() const { return m_badge; } // hidden when there is none
    Texts texts() const { return m_texts; }
    PictureOrigin pictureOrigin() const { return m_origin; }
    QImage shownPicture() const { return m_image; }
    ThumbnailFetch *pictureFetch() const;
    bool isPressed() const { return m_tap.isPressed(); }

    // The tap: opens the conversation.
    void onClick();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The height this row takes once bound to `record`, without binding it:
    // a long list sizes the rows it has no widgets for.
    int heightFor(const QVariantMap &record) const;

Q_SIGNALS:
    // The server picture has arrived and is shown.
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void applyPicture();
    void showPicture(const QImage &image, PictureOrigin origin);
    void applyWidths();
    int heightWithName(const QFont &nameFont) const;

    QVariantMap m_record;
    Metrics m_metrics;
    Texts m_texts;
    QImage m_image;
    PictureOrigin m_origin = PictureOrigin::Default;
    RowPicture *m_rowPicture = nullptr;
    // What a default picture counts as for the record shown.
    PictureOrigin m_fallbackOrigin = PictureOrigin::Default;
    QLabel *m_picture = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_arrow = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_badge = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_column = nullptr;
    StageFollower *m_follower = nullptr;
    RowTap m_tap;
};
