#include "com/components/renderers/GroupChat/GroupUserRenderer.h"

// Being written.

GroupUserRenderer::GroupUserRenderer(QWidget *parent)
    : ListItemRenderer(parent)
{
}

GroupUserRenderer::~GroupUserRenderer() = default;

void GroupUserRenderer::setData(const QVariant &data)
{
    m_record = data.toMap();
}

QString GroupUserRenderer::nameText() const
{
    return {};
}

QString GroupUserRenderer::addressText() const
{
    return {};
}

bool GroupUserRenderer::showsAdminBadge() const
{
    return false;
}

bool GroupUserRenderer::showsRemoveControl() const
{
    return false;
}
