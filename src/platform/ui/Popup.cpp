#include "ui/Popup.h"

#include "ui/PopupManager.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

Popup::Popup(const QString &name, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(name);
    hide();
}

Popup::~Popup()
{
    // A plain delete while open: the derived part is gone already, so the
    // stage forgets the pop-up without calling into it.
    if (m_open && m_manager)
        m_manager->forgetDestroyed(this);
}

bool Popup::event(QEvent *event)
{
    // deleteLater() of an open pop-up, or of an opener it closes with: close
    // now, while the whole object is there to run its closing.
    if (event->type() == QEvent::DeferredDelete && m_open) {
        m_dying = true;
        close();
    }
    return QFrame::event(event);
}

void Popup::ownerDestroyed()
{
    m_owner = nullptr;
    close();
}

void Popup::settle()
{
    if (m_dying || m_open)
        return;
    if (m_deleteOnClose) {
        deleteLater();
    } else if (m_owner) {
        setParent(m_owner);
        hide();
    } else if (m_hadOwner) {
        deleteLater();
    }
    // Opened by no widget: it stays with the stage, hidden.
}

void Popup::open(QWidget *owner, bool modal)
{
    if (m_open)
        return;
    PopupManager *manager = PopupManager::of(owner);
    if (!manager)
        return;
    m_stage = manager->stage();
    m_manager = manager;
    manager->addPopup(this, owner, modal);
}

void Popup::close()
{
    if (m_open && m_manager)
        m_manager->removePopup(this);
}

void Popup::updateLayout(const QSize &stageSize)
{
    QSize s = sizeHint().expandedTo(minimumSizeHint()).boundedTo(stageSize);
    if (hasHeightForWidth())
        s.setHeight(qMin(heightForWidth(s.width()), stageSize.height()));
    resize(s);
}

QPropertyAnimation *Popup::fadeOutThen(int durationMs, std::function<void()> finished)
{
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(durationMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, [done = std::move(finished)] {
        if (done)
            done();
    });
    fade->start();
    return fade;
}
