#include "ui/WidgetDisposal.h"

#include "events/EventDispatcher.h"

#include <QLayout>
#include <QTimer>
#include <QWidget>

namespace {

// True when container has no child widget left.
bool deleteBatch(QWidget *container, int perTurn)
{
    // From the last child: taking a QObject's last child out is cheap.
    const QObjectList children = container->children();
    int deleted = 0;
    for (auto it = children.crbegin(); it != children.crend() && deleted < perTurn; ++it) {
        if ((*it)->isWidgetType()) {
            delete *it;
            ++deleted;
        }
    }
    return deleted < perTurn;
}

} // namespace

void WidgetDisposal::inTurns(QWidget *container, QWidget *keeper, int perTurn)
{
    if (!container)
        return;
    if (!keeper || perTurn <= 0) {
        delete container;
        return;
    }
    ListenerOwners::retire(container);
    container->hide();
    container->setParent(keeper);
    // Rows leaving one by one would each rearrange the others.
    delete container->layout();
    // A timer, not a chain of posted calls: while such a chain runs, the
    // event loop holds back every timer until it ends.
    auto *turns = new QTimer(container);
    turns->setInterval(0);
    QObject::connect(turns, &QTimer::timeout, container, [container, turns, perTurn] {
        if (deleteBatch(container, perTurn)) {
            turns->stop();
            container->deleteLater();
        }
    });
    turns->start();
}
