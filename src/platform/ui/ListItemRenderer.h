#pragma once

#include <QVariant>
#include <QWidget>

// One row of a ListRenderer, drawn from one item of its list. The list keeps
// only the rows in view (and a few beyond) and hands each row the item it
// shows now: a row scrolled out of view is given another item, so a renderer
// keeps nothing of an earlier item that its new data does not replace.
class ListItemRenderer : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows `data`; an invalid QVariant only clears the row.
    virtual void setData(const QVariant &data) = 0;

protected:
    // Whether the row has a size of its own yet (laid out or shown): a row
    // without one places texts given to it at its first size, not at Qt's
    // default width first and then again.
    bool hasOwnSize() const
    {
        return testAttribute(Qt::WA_Resized) || !testAttribute(Qt::WA_PendingResizeEvent);
    }
};
