#pragma once

class QWidget;

namespace WidgetDisposal {

// Child widgets deleted in one turn of the event loop.
constexpr int PER_TURN = 100;

// Deletes container's child widgets, perTurn of them at a time, one batch
// per turn of the event loop, then container itself: a list that built a
// thousand rows goes without one long freeze. The container is hidden and
// kept under keeper meanwhile (it goes with keeper if keeper goes first);
// its listeners are retired at once. Without a keeper it is deleted now.
void inTurns(QWidget *container, QWidget *keeper, int perTurn = PER_TURN);

} // namespace WidgetDisposal
