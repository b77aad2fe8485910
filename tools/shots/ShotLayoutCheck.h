#pragma once

#include "ui/DeviceProfile.h"

class QDir;
class Stage;

// The layout check of the tour: once a shot is arranged, its widget tree is
// checked (ui/LayoutCheck.h) and every problem goes to stderr and to
// "layout-<profile>.txt" in the output folder, one tab-separated line each:
// profile, shot, kind, "fault" or "warning", screen or pop-up, widget,
// overlapped widget, text, detail.
namespace ShotLayoutCheck {

// Starts the report of one profile's run, or of one slice of it (part of
// parts, each slice its own file); false when it cannot be written.
bool begin(const QDir &out, const DeviceProfile &profile, int part = 1, int parts = 1);
void checkShot(const DeviceProfile &profile, const char *shot, const Stage &stage);
// Faults (not warnings) found since begin().
int faults();

} // namespace ShotLayoutCheck
