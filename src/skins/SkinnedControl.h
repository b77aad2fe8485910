#pragma once

#include <QString>

// A control of a higher layer that keeps its skin itself, picking it by its
// style name and having the skin make its parts (a button bar, whose skin
// makes its buttons). The skin style, the style sheet and those parts reach
// it through this, so they never need its class.
class SkinnedControl
{
public:
    virtual ~SkinnedControl() = default;

    // The style sheet's kind of the control ("ButtonBar").
    virtual QString skinKind() const = 0;
    // The state its skin draws now.
    virtual QString skinState() const = 0;
    // The opacity of the whole control in that state; its parts are drawn
    // with it.
    virtual qreal skinOpacity() const = 0;
    // Takes a style name and picks its skin for it anew.
    virtual void setStyleName(const QString &styleName) = 0;
};
