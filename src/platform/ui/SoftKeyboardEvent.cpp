/*
 * The test is false for a null container or a deleted field.
 */
#include "ui/SoftKeyboardEvent.h"

#include <QWidget>

bool SoftKeyboardEvent::isInside(const QWidget *container) const
{
    const QWidget *field = m_field;
    return container && field && (field == container || container->isAncestorOf(field));
}
