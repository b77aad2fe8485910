#include "com/components/controls/MarkTapArea.h"

#include "com/model/AppModel.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "skins/SkinStyle.h"

#include <QAbstractButton>

MarkTapArea::MarkTapArea(QAbstractButton *mark)
{
    // The skin's sheet decides the mark's drawn size.
    mark->ensurePolished();
    m_drawn = mark->sizeHint();
    m_area = m_drawn;
    if (AppModel::getInstance().deviceRes != ResolutionManager::LOW)
        return;
    m_area = m_drawn.expandedTo(QSize(ReadableSize::LOW_TARGET_PX, ReadableSize::LOW_TARGET_PX));
    // The mark sits at the left of its widget, centred in height.
    const int inset = (m_area.width() - m_drawn.width()) / 2;
    if (inset > 0) {
        SkinStyle::keepSkinUnderSheet(mark);
        mark->setStyleSheet(QStringLiteral("padding-left: %1px;").arg(inset));
    }
}

QRect MarkTapArea::around(QPoint centre) const
{
    QRect area(QPoint(), m_area);
    area.moveCenter(centre);
    return area;
}
