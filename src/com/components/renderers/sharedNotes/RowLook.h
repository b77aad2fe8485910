#pragma once

#include <QColor>
#include <QFont>

class QMouseEvent;
class QPainter;
class QWidget;

// What the rows of people, chats and shared notes share in how they look
// and how they take a tap.
namespace RowLook {

// The rows' font: "calibri" at px pixels, whatever the row's own font is.
QFont font(int px, bool bold = false);

// A label's text colour, set in its own palette: a style sheet of its own
// would cost the label a polish and a rule match of its own.
void colourText(QWidget *label, QColor colour);

// The line between a row's picture and its texts spans the middle 80 % of
// the row's height, so it is drawn rather than laid out.
void paintDivider(QPainter &painter, const QWidget *row, const QWidget *divider, QColor colour);

} // namespace RowLook

// A tap on a row: a press of the left button released inside the row. The
// row takes both events.
class RowTap
{
public:
    void press(QMouseEvent *event);
    // Whether the press and this release make a tap.
    bool release(const QWidget *row, QMouseEvent *event);
    void clear() { m_pressed = false; }
    bool isPressed() const { return m_pressed; }

private:
    bool m_pressed = false;
};
