#pragma once

#include <QColor>
#include <QWidget>

class QAbstractScrollArea;

// The mark on an end of a sideways-scrolling row past which more of the row
// lies: the cut content fades into the row's background under an arrow
// pointing that way. It shows only while the row can still scroll towards
// its end, and lets every tap through to the row.
class ScrollEdgeHint : public QWidget
{
    Q_OBJECT
public:
    // A hint on each end of `area`, following its position and size; an
    // area that has its hints keeps them as they are. Over a
    // row taller than `band` (0: any height) the fade and its arrow are sized
    // as for a row `band` high, so they leave most of a tall card in sight.
    static void attach(
        QAbstractScrollArea *area, const QColor &background, const QColor &arrow, int band = 0);

    ScrollEdgeHint(QAbstractScrollArea *area, Qt::Edge edge, const QColor &background,
        const QColor &arrow, int band = 0);

    Qt::Edge edge() const { return m_edge; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QAbstractScrollArea *m_area;
    // The viewport watched: the one the area had when the hint came.
    QWidget *m_viewport;
    Qt::Edge m_edge;
    QColor m_background;
    QColor m_arrow;
    int m_band;
};
