#pragma once

#include "com/components/renderers/sharedNotes/RowLook.h"
#include "ui/ListItemRenderer.h"

#include <QImage>
#include <QLatin1StringView>
#include <QPointer>
#include <QVariantMap>

class QAbstractScrollArea;
class QLabel;
class QPushButton;
class RowPicture;
class StageFollower;
class ThumbnailFetch;

// One participant of a group: picture, "You" or the name, the address, and
// the "Admin" badge, or for an admin viewer the remove control in the
// rightmost tenth of the row, which asks before the removal is sent.
class GroupUserRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView YOU { "You" };
    static constexpr QLatin1StringView ADMIN { "Admin" };
    static constexpr QLatin1StringView CONFIRM_POPUP { "TakeMorePopup" };
    static constexpr QLatin1StringView REMOVE_FROM_GROUP { "REMOVE_FROM_GROUP" };
    static constexpr QLatin1StringView REMOVE_QUESTION {
        "Do you want to remove this user from group..??"
    };
    static constexpr quint32 DIVIDER_COLOR = 0xC8C8C8;
    static constexpr quint32 PRESSED_COLOR = 0xE6E6E6;
    static constexpr quint32 BADGE_COLOR = 0x0094A7;

    // Sizes by density class.
    struct Metrics
    {
        int picture, radius;
        int nameFont, addressFont;
        int badgeHeight, badgeWidth;
        int top, bottom, left, right, gap;
        int reserve; // display width the text lines leave to the rest
    };
    static Metrics metricsFor(const QString &density);
    // Display width less the reserve, the picture and four gaps.
    static int textWidth(int displayWidth, const Metrics &metrics);

    // "You" for the signed-in address (blanks round it ignored), else the
    // trimmed name.
    static QString nameFor(const QVariantMap &record, const QString &signedInEmail);
    // What the confirmation carries for the group info screen to split at
    // "^": user id, name, address. A "^" typed into a name cannot shift them.
    static QString removalText(const QVariantMap &record);

    enum class PictureOrigin { Default, Local, Server };

    explicit GroupUserRenderer(QWidget *parent = nullptr);
    ~GroupUserRenderer() override;

    // A participant row of the group details; an invalid variant clears it.
    void setData(const QVariant &data) override;
    QVariantMap record() const { return m_record; }

    QString nameText() const;
    QString addressText() const;
    bool showsAdminBadge() const;
    bool showsRemoveControl() const;

    // What the user sees.
    QLabel *picture() const { return m_picture; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *addressLabel() const { return m_address; }
    QPushButton *badge() const { return m_badge; }
    QLabel *removeControl() const { return m_remove; }
    PictureOrigin pictureOrigin() const { return m_origin; }
    QImage shownPicture() const { return m_image; }
    ThumbnailFetch *pictureFetch() const;
    // Taps are handled: the viewer was the admin when the row was shown.
    bool handlesTaps() const { return m_handlesTaps; }
    bool isPressed() const { return m_tap.isPressed(); }

    // A tap at x within the row: a non-admin row's rightmost tenth asks to
    // remove the participant.
    void onCheckBox_Click(int x);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The server picture has arrived and is shown.
    void pictureChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void applyPicture();
    void showPicture(const QImage &image, PictureOrigin origin);
    void applyWidths();
    // The display width the text lines are measured against; 0 when the
    // row is on no display yet.
    int displayWidth() const;
    void watchViewport();

    QVariantMap m_record;
    Metrics m_metrics;
    QString m_nameText;
    QString m_addressText;
    bool m_adminBadge = false;
    bool m_removeControl = false;
    bool m_handlesTaps = false;
    RowTap m_tap;
    QImage m_image;
    PictureOrigin m_origin = PictureOrigin::Default;
    RowPicture *m_rowPicture = nullptr;
    QLabel *m_picture = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_column = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_address = nullptr;
    QPushButton *m_badge = nullptr;
    QLabel *m_remove = nullptr;
    StageFollower *m_follower = nullptr;
    // The list the row is seen through, and its viewport.
    QPointer<QAbstractScrollArea> m_area;
    QPointer<QWidget> m_viewport;
};
