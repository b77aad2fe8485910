/*
 * Draws one chip of a horizontal row and turns a release inside it into a broadcast. setData fills
 * the label and the selected flag, and both colours are derived from that flag at paint time.
 * Layout runs apart from the data: the stage follower, resizes and shows all end in layoutPass,
 * which sets the tile width on the enclosing list instead of resizing the chip itself.
 */
#include "com/components/renderers/voice/ListenInClueOptionRenderer.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/StageFollower.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <exception>

namespace {

constexpr int kMargins = 12;

} // namespace

ListenInClueOptionRenderer::Sizes ListenInClueOptionRenderer::sizesFor(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::LOW)
        return { 50, 22 };
    if (deviceRes == ResolutionManager::MEDIUM)
        return { 60, 24 };
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return { 85, 30 };
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return { 110, 38 };
    // HIGH and any unknown class end up here.
    return { 70, 27 };
}

// The strict comparison treats a square stage as portrait. A 1280 x 720 stage gives (1280 - 12) /
// 5 = 253.6, cut to 253; a 720 x 1280 one gives 708 * 0.28 = 198.24, cut to 198. The floor of 1
// covers a stage narrower than the margins.
int ListenInClueOptionRenderer::chipWidth(const QSize &stage)
{
    const double usable = stage.width() - kMargins;
    const double width = stage.width() > stage.height() ? usable / 5 : usable * 0.28;
    return qMax(1, int(width));
}

ListenInClueOptionRenderer::ListenInClueOptionRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_follower(new StageFollower(this, [this] { layoutPass(); }))
{
    setObjectName(QStringLiteral("ListenInClueOptionRenderer"));
    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(sizesFor(AppModel::getInstance().deviceRes).font);
    setFont(font);
}

void ListenInClueOptionRenderer::setData(const QVariant &data)
{
    const QVariantMap record = data.toMap();
    m_label = record.value(QStringLiteral("label")).toString();
    m_selected = record.value(QStringLiteral("selected")).toBool();
    update();
}

QColor ListenInClueOptionRenderer::background() const
{
    // fromRgb ignores the alpha byte, so constants written without one still come out opaque.
    return QColor::fromRgb(m_selected ? SELECTED_BACKGROUND : UNSELECTED_BACKGROUND);
}

QColor ListenInClueOptionRenderer::textColour() const
{
    return QColor::fromRgb(m_selected ? SELECTED_TEXT : UNSELECTED_TEXT);
}

bool ListenInClueOptionRenderer::followsStage() const
{
    return m_follower->isFollowing();
}

void ListenInClueOptionRenderer::tap()
{
    if (m_label.isEmpty())
        return;
    OptionDataClass data;
    data.Action = m_label;
    // A listener's failure is no reason to lose the tap's other effects.
    try {
        TovraEvent::getInstance().broadcast(TovraEvent::CLUE_OPTION_SELECTED, data);
    } catch (const std::exception &) {
    }
}

void ListenInClueOptionRenderer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A thin gap keeps neighbouring chips of one style apart.
    painter.fillRect(rect().adjusted(1, 0, -1, 0), background());
    painter.setPen(textColour());
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

void ListenInClueOptionRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A release outside the chip cancels the tap.
    if (rect().contains(event->position().toPoint()))
        tap();
}

void ListenInClueOptionRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    layoutPass();
}

void ListenInClueOptionRenderer::showEvent(QShowEvent *event)
{
    ListItemRenderer::showEvent(event);
    layoutPass();
}

ListRenderer *ListenInClueOptionRenderer::row() const
{
    // Any ancestor may be the list, since a chip need not be its direct child.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *list = qobject_cast<ListRenderer *>(w))
            return list;
    return nullptr;
}

void ListenInClueOptionRenderer::layoutPass()
{
    ListRenderer *list = row();
    const Stage *stage = Stage::of(this);
    if (!list || !stage)
        return;
    const int width = chipWidth(stage->size());
    // A new extent can resize the chips and so lead back here through resizeEvent; writing only a
    // changed value ends that round.
    if (list->itemExtent() != width)
        list->setItemExtent(width);
    // Comes after the width, because a scroll bar clamps a value to its current range and that
    // range depends on the tiles.
    const ScreenStack *screens = stage->screens();
    if (screens && screens->activeScreenName() == HOME_SCREEN)
        list->scrollBar()->setValue(AppModel::getInstance().voiceRecHorPos);
}
