/*
 * Climbs a widget's parents to the nearest SearchHost, using dynamic_cast because SearchHost is no
 * QObject.
 */
#include "com/components/SearchHost.h"

#include <QWidget>

SearchHost *SearchHost::hostOf(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *host = dynamic_cast<SearchHost *>(w))
            return host;
    }
    return nullptr;
}
