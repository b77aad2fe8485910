#include "com/components/renderers/LocationRenderer.h"

#include "com/components/popups/DialogLook.h"
#include "com/model/AppModel.h"
#include "com/model/ReadableSize.h"
#include "com/model/icon/ShelveIconModel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

const QString kStatus = QStringLiteral("Status");

} // namespace

// With no "@" the whole name is used. "Cafe @ Main Street" gives "Cafe", while a 30-character name
// gives its first 25 characters and "...", 28 in all.
QString LocationRenderer::labelFor(const QString &locationName)
{
    const qsizetype at = locationName.indexOf(QLatin1Char('@'));
    const QString shortName = (at < 0 ? locationName : locationName.left(at)).trimmed();
    if (shortName.size() > MAX_LABEL)
        return shortName.left(MAX_LABEL) + QStringLiteral("...");
    return shortName;
}

LocationRenderer::LocationRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_marker(new QFrame(this))
    , m_label(new QLabel(this))
    , m_picture(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 4, 4);
    row->setSpacing(4);
    m_marker->setFixedWidth(4);
    row->addWidget(m_marker);

    auto *stack = new QVBoxLayout;
    stack->setSpacing(4);
    m_label->setObjectName(QStringLiteral("lblLocation"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    DialogLook::setPixelFont(m_label, ReadableSize::textPxFor(AppModel::getInstance().deviceRes));
    stack->addWidget(m_label);
    m_picture->setAlignment(Qt::AlignCenter);
    const QImage &icon = ShelveIconModel::getInstance().getIcon("Notebooks");
    if (!icon.isNull())
        m_picture->setPixmap(QPixmap::fromImage(icon));
    stack->addWidget(m_picture, 0, Qt::AlignHCenter);
    auto *line = new QFrame(this);
    line->setFixedSize(24, 1);
    line->setStyleSheet(QStringLiteral("background: #FFFFFF;"));
    stack->addWidget(line, 0, Qt::AlignHCenter);
    row->addLayout(stack, 1);
    setData(QVariant());
}

// Selection has no setter of its own: the owner changes Status in the map and passes the map in
// again, which recolours the marker.
void LocationRenderer::setData(const QVariant &data)
{
    m_place = data.toMap();
    m_label->setText(labelFor(m_place.value(QStringLiteral("LocationName")).toString()));
    m_marker->setStyleSheet(QStringLiteral("background: %1;").arg(markerColor().name()));
}

QString LocationRenderer::label() const
{
    return m_label->text();
}

bool LocationRenderer::isSelected() const
{
    return m_place.value(kStatus).toBool();
}

QColor LocationRenderer::markerColor() const
{
    // The constants carry no alpha byte; this fromRgb overload ignores alpha, so the colour is
    // opaque. MARKER equals the shelf's background, so the strip of an unselected place blends
    // into it.
    return QColor::fromRgb(isSelected() ? SELECTED_MARKER : MARKER);
}

void LocationRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    ListItemRenderer::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped(m_place);
}
