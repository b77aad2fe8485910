#pragma once

#include <QSize>
#include <QString>

class QImage;
class QLabel;
class QWidget;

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

// The logo in a header's back area at 3/5 of the header's height, and the
// back area as wide as the logo and sideRoom; a missing picture changes
// neither.
void fitLogo(
    QLabel *logo, QWidget *backArea, const QImage &picture, int headerHeight, int sideRoom);

// The note tool bar sits under the note header at nine tenths of its height.
int noteToolBar(int headerHeight);

} // namespace HeaderHeight
