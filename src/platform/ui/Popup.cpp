#include "ui/Popup.h"

#include "ui/PopupManager.h"
#include "ui/Stage.h"

Popup::Popup(const QString &name, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(name);
    hide();
}

Popup::~Popup()
{
    // Destroyed while open (its owner went, or the stage): it still leaves
    // the stage's pop-ups.
    m_deleteOnClose = false;
    if (m_open && stage())
        stage()->popups()->removePopup(this);
}

Stage *Popup::stage() const
{
    return static_cast<Stage *>(m_stage.data());
}

void Popup::open(QWidget *owner, bool modal)
{
    if (m_open)
        return;
    Stage *stage = nullptr;
    for (QWidget *w = owner; w && !stage; w = w->parentWidget())
        stage = qobject_cast<Stage *>(w);
    if (!stage)
        stage = Stage::current();
    if (!stage)
        return;
    m_stage = stage;
    stage->popups()->addPopup(this, owner, modal);
}

void Popup::close()
{
    if (m_open && stage())
        stage()->popups()->removePopup(this);
}

void Popup::updateLayout(const QSize &stageSize)
{
    QSize s = sizeHint().expandedTo(minimumSizeHint()).boundedTo(stageSize);
    if (hasHeightForWidth())
        s.setHeight(qMin(heightForWidth(s.width()), stageSize.height()));
    resize(s);
}
