#pragma once

#include <QSize>
#include <QString>

// The height every screen gives its header in its layout pass: a share of the
// stage's height that depends on the orientation, the device type, the
// density class and whether the screen is of the 160-dpi class (below 200
// dots per inch).
namespace HeaderHeight {

// Pixels for a stage of that size (landscape when wider than tall).
int of(const QSize &stageSize, const QString &deviceType, const QString &deviceRes, qreal dpi);
// The same from AppModel's device type and density class and the current
// stage's profile.
int of(const QSize &stageSize);

// The note tool bar sits under the note header at nine tenths of its height.
int noteToolBar(int headerHeight);

} // namespace HeaderHeight
