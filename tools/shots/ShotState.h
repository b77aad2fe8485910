#pragma once

// AppModel outlives every shot: what one shot sets there (a signed-in user,
// a network state, a note id) would reach the next shot and make its
// screens do what no user of that screen sees. Each shot starts from the
// values the model had before the first.
namespace ShotState {

// Takes the values of the model's plain fields as they are now.
void keepFirst();
// Puts them back.
void restoreFirst();

} // namespace ShotState
