#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// The pushed notices of the window, as a phone's notification shade shows
// them: a strip along the top of the stage, over the screens and under the
// pop-ups, one line per notice, newest first. A few lines show, the rest are
// counted. A new notice opens the strip; after a while it folds into a slim
// line with the newest text, so the screen's header is not covered for
// long, and a click on that line opens it again. A click on a notice's line
// removes it and hands its tap text on (tapped). Hidden while it holds none.
class NoticeStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxLines = 3;
    static constexpr int OpenMs = 6000;
    // Older notices beyond this many are dropped.
    static constexpr int MaxKept = 99;

    explicit NoticeStrip(QWidget *stage);

    struct Notice
    {
        QString kind;
        QString text;
        QString tapText;
    };

    // A notice with the same kind and tap text as one held (a second message
    // from the same buddy) takes its place at the top.
    void addNotice(const QString &kind, const QString &text, const QString &tapText);
    // "clearNotification": every notice of the kind goes.
    void clearKind(const QString &kind);
    QList<Notice> notices() const { return m_notices; } // newest first

    // The texts on show, top to bottom, as the user reads them.
    QStringList shownLines() const;
    bool isFolded() const { return m_folded; }
    void fold();
    void unfold();

    // Keeps the strip across the top of the stage, sized for its lines.
    void place();

Q_SIGNALS:
    void tapped(const QString &tapText);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void tapLine(int index);
    void refresh();

    QList<Notice> m_notices;
    QList<QPushButton *> m_lines;
    QLabel *m_more;
    QPushButton *m_summary;
    QTimer *m_foldTimer;
    bool m_folded = false;
};
