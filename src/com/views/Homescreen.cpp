#include "com/views/Homescreen.h"

#include "com/components/HomeScreenHeader.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "ui/Stage.h"

#include <QVBoxLayout>

namespace {
// The screens of the 160-dpi class get slimmer headers.
constexpr qreal MEDIUM_DPI = 160;
} // namespace

Homescreen::Homescreen(QWidget *parent)
    : Screen(NAME, parent)
    , m_header(new HomeScreenHeader(this))
{
    setStyleSheet(QStringLiteral("Homescreen { background: #F4F6F8; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addStretch(1);
}

double Homescreen::headerFraction(bool landscape, bool tablet, const QString &density, qreal dpi)
{
    const bool mediumDpi = dpi > 0 && dpi <= MEDIUM_DPI;
    const bool largest = density == ResolutionManager::VERY_VERY_HIGH;
    if (landscape) {
        if (tablet)
            return largest ? 0.12 : mediumDpi ? 0.1 : 0.135;
        return largest || mediumDpi ? 0.125 : 0.14;
    }
    if (tablet)
        return mediumDpi ? 0.062 : 0.072;
    return mediumDpi ? 0.07 : 0.076;
}

void Homescreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    const AppModel &model = AppModel::getInstance();
    const Stage *stage = Stage::current();
    const int stageHeight = stage ? stage->height() : height();
    const bool landscape = stage ? stage->width() > stage->height() : width() > height();
    const double fraction = headerFraction(landscape, model.deviceType == ResolutionManager::TABLET,
        model.deviceRes, stage ? stage->dpi() : 0);
    m_header->setFixedHeight(qMax(1, int(stageHeight * fraction)));
}
