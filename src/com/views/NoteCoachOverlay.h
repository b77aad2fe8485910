#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

// The first-use hints over the note screen: a dimmed layer with a picture of
// hints for the kind of screen, "edit" for a new note and "view" for an
// opened one. It covers its parent wholly and follows its size, taking the
// landscape picture while the parent is wider than high. A tap only reminds
// how to close it; a double tap closes it for good: the dismissal is kept in
// AppModel and in the configuration, so it is not shown again.
class NoteCoachOverlay : public QWidget
{
    Q_OBJECT

public:
    static constexpr QLatin1StringView EDIT { "edit" };
    static constexpr QLatin1StringView VIEW { "view" };
    static constexpr QLatin1StringView TAP_TOAST { "Double tap to close ..." };
    // Hides the native side's own double-tap hint.
    static constexpr QLatin1StringView HIDE_DOUBLE_TAP_MSG { "HIDE_DOUBLE_TAP_MSG" };
    static constexpr QLatin1StringView CONFIG_EDIT { "CoachNoteEditScreen" };
    static constexpr QLatin1StringView CONFIG_VIEW { "CoachNoteViewScreen" };

    NoteCoachOverlay(QWidget *screen, const QString &kind);
    ~NoteCoachOverlay() override;

    // The overlay the note screen shows at creation, on top of the screen,
    // unless this kind was dismissed before; null then (or without a screen).
    static NoteCoachOverlay *showIfDue(QWidget *screen, bool newNote);
    // The packaged picture for a kind and orientation.
    static QString pictureFor(const QString &kind, bool landscape);

    QString kind() const { return m_kind; }
    // The picture shown now; empty before the first layout pass.
    QString picture() const { return m_picture; }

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
    void dismiss();

    QString m_kind;
    QString m_picture;
    QPixmap m_pixmap;
    bool m_dismissed = false;
};
