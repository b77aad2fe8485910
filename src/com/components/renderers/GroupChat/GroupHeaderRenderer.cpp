#include "com/components/renderers/GroupChat/GroupHeaderRenderer.h"

// Being written.

GroupHeaderRenderer::GroupHeaderRenderer(QWidget *parent)
    : ListItemRenderer(parent)
{
}

GroupHeaderRenderer::~GroupHeaderRenderer() = default;

void GroupHeaderRenderer::setData(const QVariant &) { }

QString GroupHeaderRenderer::titleText() const
{
    return {};
}

QString GroupHeaderRenderer::countText() const
{
    return {};
}
