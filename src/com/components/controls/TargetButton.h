#pragma once

#include <QPushButton>

// A push button whose face keeps its own size, drawn in the middle of a tap
// area at least a given side each way; a tap anywhere in the area is the
// button's. With no side set it is a plain push button.
class TargetButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    // The tap area's least side; 0 leaves the face its whole widget.
    void setLeastSide(int side);
    // Where the face is drawn.
    QRect face() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    int m_leastSide = 0;
};
