#pragma once

#include "com/components/renderers/sharedNotes/RowLook.h"
#include "ui/ListItemRenderer.h"

#include <QImage>
#include <QLatin1StringView>
#include <QVariantMap>

class QLabel;
class QGraphicsOpacityEffect;

// One shared note in Share Central's "Received" and "Sent" lists: its title,
// to whom it went or from whom it came and when, and whether a received note
// is still to be downloaded. The look follows the record as given; a tap
// opens the note, starts the download of a note never fetched, or offers to
// fetch a deleted one again.
class SharedNotesItemRenderer_NEW : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView SHARED { "SHARED" };
    static constexpr QLatin1StringView ALERT_POPUP { "AlertPopup" };
    static constexpr QLatin1StringView DOWNLOAD_HEAD { "Download Shared Note" };
    static constexpr QLatin1StringView DELETED_LINE { "This note has been deleted.." };
    static constexpr QLatin1StringView AGAIN_SENT { "Do you want to download it again..??" };
    static constexpr QLatin1StringView AGAIN_RECEIVED { "Do you want to download it ..??" };
    static constexpr quint32 BACKGROUND = 0xFEFEFE;
    static constexpr quint32 PRESSED = 0xEEEEEE;
    static constexpr quint32 TITLE_COLOR = 0x464646;
    static constexpr qreal DELETED_OPACITY = 0.45;

    // Sizes by density class.
    struct Metrics
    {
        int gap; // between the two lines
        int margin; // above and below
        int titleFont, secondFont;
    };
    static Metrics metricsFor(const QString &density);

    // What a record shows.
    struct Look
    {
        QString title;
        QString second;
        QString iconKey; // "Note_Upload" or "Note_Download"
        bool bold = false; // with the "Download" marker
        bool faded = false; // title and icon at 45 %
    };
    static Look lookFor(const QVariantMap &record);
    // GetDateTimeDetails with its first " at " made ", ".
    static QString shareTimeText(const QDateTime &when);
    static bool isSent(const QVariantMap &record);

    explicit SharedNotesItemRenderer_NEW(QWidget *parent = nullptr);

    void setData(const QVariant &data) override;
    QVariantMap record() const { return m_record; }

    QLabel *icon() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *secondLabel() const { return m_second; }
    QLabel *marker() const { return m_marker; } // hidden when the row has none
    Look look() const { return m_look; }

    // The row's icon function: the left picture; sets the marker and the
    // title weight.
    QImage getIcon();
    // The row's message function: the second line.
    QString getMessage() const { return m_look.second; }

    // The tap.
    void onClick();

    QSize sizeHint() const override;
    // The height this row takes once bound to `record`, without binding it.
    int heightFor(const QVariantMap &record) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int heightWithTitle(const QFont &titleFont) const;

    Metrics m_metrics;
    QVariantMap m_record;
    Look m_look;
    QLabel *m_icon = nullptr;
    void elideLines();

    QLabel *m_title = nullptr;
    // The lines' whole texts; the labels show them cut to their width.
    QString m_titleText;
    QString m_secondText;
    QLabel *m_second = nullptr;
    QLabel *m_marker = nullptr;
    QGraphicsOpacityEffect *m_titleFade = nullptr;
    QGraphicsOpacityEffect *m_iconFade = nullptr;
    RowTap m_tap;
};
