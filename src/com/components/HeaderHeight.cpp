/*
 * Works out a header's pixel height from the stage's size and the device's class; the logo and the
 * note tool bar are then sized from that height. Nothing is remembered between calls.
 */
#include "com/components/HeaderHeight.h"

#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "ui/Stage.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <cmath>

namespace HeaderHeight {

int of(const QSize &stageSize, const QString &deviceType, const QString &deviceRes, qreal dpi)
{
    // A square stage counts as portrait.
    const bool landscape = stageSize.width() > stageSize.height();
    const bool tablet = deviceType == ResolutionManager::TABLET;
    const bool veryVeryHigh = deviceRes == ResolutionManager::VERY_VERY_HIGH;
    const bool dpi160 = dpi < 200;

    double share;
    if (landscape) {
        // On a landscape tablet the density class is tested before the dpi, so very-very-high
        // gives 0.12 even below 200 dpi.
        if (tablet)
            share = veryVeryHigh ? 0.12 : dpi160 ? 0.1 : 0.135;
        else
            share = veryVeryHigh || dpi160 ? 0.125 : 0.14;
    } else {
        if (tablet)
            share = dpi160 ? 0.062 : 0.072;
        else
            share = dpi160 ? 0.07 : 0.076;
    }
    // For example, a 720 by 1280 phone at 320 dpi takes 0.076, and 97.28 rounds to 97.
    return int(std::lround(stageSize.height() * share));
}

int of(const QSize &stageSize)
{
    const AppModel &model = AppModel::getInstance();
    return of(stageSize, model.deviceType, model.deviceRes, Stage::currentProfile().dpi);
}

void fitLogo(QLabel *logo, QWidget *backArea, const QImage &picture, int headerHeight, int sideRoom)
{
    if (picture.isNull())
        return;
    // Integer arithmetic: a height of 97 gives 58, and a height of 1 gives 0, which qMax raises to
    // 1.
    const QPixmap scaled = QPixmap::fromImage(
        picture.scaledToHeight(qMax(1, headerHeight * 3 / 5), Qt::SmoothTransformation));
    logo->setPixmap(scaled);
    backArea->setFixedWidth(scaled.width() + sideRoom);
}

int noteToolBar(int headerHeight)
{
    return int(std::lround(headerHeight * 0.9));
}

} // namespace HeaderHeight
