#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

// The pushed notices of the window, as a phone shows them: a slim band
// across the top of the stage, like a status bar, with the newest notice and
// how many more wait. The stage lays its screens out below the strip, so a
// notice never covers a screen's header; under the pop-ups it stays.
//
// A tap on the band opens the one notice there is, or, with several, pulls
// the shade down: one line per notice, newest first, a few shown and the
// rest counted, each opened by a single tap. The open shade takes its room
// from the screens too, and folds again at a tap on its band, on one of its
// notices or anywhere else in the window. Opening a notice removes it and
// hands its tap text on (tapped); clearing its kind removes it too. Hidden
// while it holds none.
class NoticeStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxLines = 3;
    // Older notices beyond this many are dropped.
    static constexpr int MaxKept = 99;
    // The band and every line are at least the smallest target a finger hits
    // on the smallest screens, however slim their text.
    static constexpr int LeastTapHeight = 48;

    explicit NoticeStrip(QWidget *stage);

    struct Notice
    {
        QString kind;
        QString text;
        QString tapText;
    };

    // A notice with the same kind and tap text as one held (a second message
    // from the same buddy) takes its place at the top. The shade stays as it
    // is: a new notice does not pull it down.
    void addNotice(const QString &kind, const QString &text, const QString &tapText);
    // "clearNotification": every notice of the kind goes.
    void clearKind(const QString &kind);
    QList<Notice> notices() const { return m_notices; } // newest first

    // The texts on show, top to bottom, as the user reads them: the band,
    // then the shade's lines.
    QStringList shownLines() const;
    bool isFolded() const { return m_folded; }
    void fold();
    // Pulls the shade down (also over a single notice).
    void unfold();

    // The height the strip takes from the top of the stage: 0 while hidden.
    int takenHeight() const;
    // Keeps the strip across the top of the stage, sized for what it shows.
    void place();

Q_SIGNALS:
    void tapped(const QString &tapText);
    // takenHeight() changed: the stage lays its screens out again.
    void heightChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeParts();
    void bandTapped();
    void open(int index);
    void refresh();
    void noteHeight();
    void watchOutsideTaps(bool watch);

    QList<Notice> m_notices;
    QPushButton *m_band = nullptr;
    QList<QPushButton *> m_lines;
    QLabel *m_more = nullptr;
    bool m_folded = true;
    bool m_watching = false;
    int m_lastHeight = 0;
};
