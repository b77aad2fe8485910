#pragma once

#include <QRect>

class QAbstractButton;

// A check or radio mark's tap area. At "LOW" the mark's widget grows to the
// smallest target a finger hits, with the mark drawn in its middle (a tap
// beside the drawn mark falls through to the row around it); elsewhere the
// widget keeps the mark's own size.
class MarkTapArea
{
public:
    MarkTapArea() = default;
    explicit MarkTapArea(QAbstractButton *mark);

    // The widget's geometry with the drawn mark centred on this point.
    QRect around(QPoint centre) const;
    QSize drawn() const { return m_drawn; }

private:
    QSize m_drawn;
    QSize m_area;
};
