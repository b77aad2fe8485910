#pragma once

#include <QImage>
#include <QLineF>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <future>

class QPainter;

class AppModel;

// A screen's first-use hints: a dimmed layer with a packaged picture of
// hints, covering its parent wholly and following its size, taking the
// landscape picture while the parent is wider than high. A tap only reminds
// how to close it; a double tap closes it for good: the dismissal is kept in
// the screen's AppModel flag and under its configuration key, so it is not
// shown again.
class CoachOverlay : public QWidget
{
    Q_OBJECT

public:
    static constexpr QLatin1StringView TAP_TOAST { "Double tap to close ..." };
    // Hides the native side's own double-tap hint.
    static constexpr QLatin1StringView HIDE_DOUBLE_TAP_MSG { "HIDE_DOUBLE_TAP_MSG" };

    // A hint about a control: a ring round the named controls and an arrow
    // to it from its caption. Drawn where the controls are, as a picture
    // stretched over the screen cannot know where fixed-width buttons land.
    struct Mark
    {
        // Paths of object names under the screen ("ScreenHeader/Done"); the
        // ring takes in those shown, and is left out when none is.
        QStringList targets;
        QStringList caption;
        // The caption's centre, as fractions of the screen's width and
        // height, upright and turned.
        QPointF portrait;
        QPointF landscape;
    };

    // Which hints: the picture base ("Home_2" gives "Home_2_Land.png" and
    // "Home_2_Port.png"), the AppModel flag and the configuration key that
    // keep the dismissal, and the marks on the screen's controls.
    struct Hints
    {
        QString pictureBase;
        bool AppModel::*flag = nullptr;
        QString configKey;
        QList<Mark> marks;
    };

    // A caption's centre given in the pictures' own pixels (720 by 1280
    // upright, 1280 by 720 turned).
    static constexpr QPointF upright(qreal x, qreal y) { return { x / 720, y / 1280 }; }
    static constexpr QPointF turned(qreal x, qreal y) { return { x / 1280, y / 720 }; }

    CoachOverlay(QWidget *screen, Hints hints);
    ~CoachOverlay() override;

    // An overlay raised over the screen unless these hints were dismissed
    // before; null then (or without a screen).
    static CoachOverlay *showIfDue(QWidget *screen, const Hints &hints);
    // The packaged picture for a base and orientation.
    static QString pictureFor(const QString &pictureBase, bool landscape);

    const Hints &hints() const { return m_hints; }
    // Other hints on the overlay already shown (a screen that changes its
    // face): their picture now, their flag and key on dismissal.
    void setHints(Hints hints);
    // The picture shown now.
    QString picture() const { return m_picture; }
    // The picture is read off the UI thread and drawn once it is there; this
    // waits for it (a grab of the screen wants it drawn).
    void waitForPicture();
    // Where the ring of the mark is drawn, in the overlay's coordinates; null
    // when none of its controls is shown.
    QRect ringOf(int mark) const;
    // Where its caption is drawn.
    QRect captionOf(int mark) const;
    // The shaft of its arrow, from the caption to the ring; null when no
    // arrow is drawn (no ring, or the two too close).
    QLineF arrowOf(int mark) const;

signals:
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void followParent();
    void matchOrientation();
    QRect targetRect(const Mark &mark) const;
    QFont captionFont() const;
    void paintMark(QPainter &painter, int mark) const;
    void dismiss();

    Hints m_hints;
    QString m_picture;
    QPixmap m_pixmap;
    std::future<QImage> m_reading;
    bool m_dismissed = false;
};
