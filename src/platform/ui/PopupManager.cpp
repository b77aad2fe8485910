/*
 * Keeps the open pop-ups of one stage in a list whose order is also their stacking order, each
 * entry with its cover and its link to the opener. addPopup() moves a pop-up onto the stage, lays
 * it out, shows it and then announces it; removePopup() undoes this and leaves the pop-up's fate
 * to settle(). On the way out the entry leaves the list before any signal, so listeners see the
 * stack without it and a repeated close finds nothing to do.
 */
#include "ui/PopupManager.h"

#include "ui/LayoutCheck.h"
#include "ui/Popup.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

// Dims what lies under a modal pop-up and keeps taps from reaching it.
class ModalCover : public QWidget
{
public:
    // The cover handles no mouse events, so Qt passes a press on it up to its parent, the stage,
    // and not to the widgets it lies over.
    explicit ModalCover(QWidget *stage)
        : QWidget(stage)
    {
        setObjectName(QStringLiteral("ModalCover"));
        LayoutCheck::markOverlay(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 110));
    }
};

// One finder serves all managers; until it is set, of() gives null and Popup::open() does nothing.
PopupManager::Finder g_finder = nullptr;

} // namespace

void PopupManager::setFinder(Finder finder)
{
    g_finder = finder;
}

PopupManager *PopupManager::of(const QWidget *widget)
{
    return g_finder ? g_finder(widget) : nullptr;
}

PopupManager::PopupManager(QWidget *stage)
    : QObject(stage)
    , m_stage(stage)
{
}

PopupManager::~PopupManager()
{
    // Works on a copy, since each close() takes an entry out of m_popups. The newest goes first.
    const QList<Popup *> open = popups();
    for (auto it = open.crbegin(); it != open.crend(); ++it)
        (*it)->close();
}

void PopupManager::addPopup(Popup *popup, QWidget *owner, bool modal)
{
    Q_ASSERT(popup);
    if (indexOf(popup) >= 0)
        return;
    Open entry;
    entry.popup = popup;
    if (modal)
        entry.cover = new ModalCover(m_stage);
    popup->setParent(m_stage);
    popup->m_open = true;
    popup->m_modal = modal;
    popup->m_owner = owner;
    // m_owner turns null when the opener dies. This flag lets settle() tell that case, where the
    // pop-up is deleted, from one opened by no widget, which stays with the stage.
    popup->m_hadOwner = owner != nullptr;
    // Screens own their pop-ups: a pop-up goes when its opener goes.
    if (owner && owner != m_stage)
        entry.ownerLink
            = connect(owner, &QObject::destroyed, popup, [popup] { popup->ownerDestroyed(); });
    popup->installEventFilter(this);
    // Must come before layoutPopup(), which finds the cover through the list.
    m_popups.append(entry);

    restack();
    layoutPopup(popup);
    if (entry.cover)
        entry.cover->show();
    popup->show();
    popup->setFocus();

    Q_EMIT popupOpened(popup);
    popup->onOpened();
    Q_EMIT popup->opened();
}

void PopupManager::removePopup(Popup *popup)
{
    const int i = indexOf(popup);
    if (i < 0)
        return;
    const Open entry = m_popups.takeAt(i);
    // Null for a pop-up that is not modal, which delete accepts.
    delete entry.cover.data();
    popup->removeEventFilter(this);
    // Without this, the old opener's end would still close a kept pop-up that another widget has
    // opened since.
    disconnect(entry.ownerLink);
    popup->hide();
    popup->m_open = false;

    // A listener may delete the pop-up or open it again.
    const QPointer<Popup> alive(popup);
    Q_EMIT popupClosed(popup);
    if (alive)
        popup->onClosed();
    if (alive)
        Q_EMIT popup->closed();
    // Last, because it may delete the pop-up or move it to its opener; it does nothing when a
    // listener has opened it again.
    if (alive)
        popup->settle();
}

void PopupManager::forgetDestroyed(Popup *popup)
{
    // The entry still matches: ~Popup() calls this before the QWidget part is destroyed, and only
    // then do the QPointers clear.
    const int i = indexOf(popup);
    if (i < 0)
        return;
    // Only the QObject and QWidget parts are still sound: no virtual calls,
    // and no signal hands the pointer out.
    const QString name = popup->objectName();
    const Open entry = m_popups.takeAt(i);
    delete entry.cover.data();
    disconnect(entry.ownerLink);
    popup->m_open = false;
    Q_EMIT popupDestroyed(name, identityOf(popup));
}

QList<Popup *> PopupManager::popups() const
{
    QList<Popup *> list;
    for (const Open &o : m_popups) {
        if (o.popup)
            list.append(o.popup);
    }
    return list;
}

Popup *PopupManager::topPopup() const
{
    for (auto it = m_popups.crbegin(); it != m_popups.crend(); ++it) {
        if (it->popup)
            return it->popup;
    }
    return nullptr;
}

void PopupManager::layoutAll()
{
    for (const Open &o : m_popups) {
        if (o.popup)
            layoutPopup(o.popup);
    }
}

void PopupManager::layoutPopup(Popup *popup)
{
    // updateLayout() is virtual and can lead back here through a layout request; the flag ends
    // such a nested pass. It holds for all pop-ups of the stage, not just this one.
    if (m_layingOut)
        return;
    m_layingOut = true;
    const QSize stage = m_stage->size();
    popup->updateLayout(stage);
    // Whatever size a pop-up gives itself, the stage bounds it: a phone
    // shows no part of a dialog past its screen's edges.
    if (popup->width() > stage.width() || popup->height() > stage.height()) {
        // The minimum goes down first, since resize() cannot go below it: on a 400 x 700 stage a
        // minimum of 500 x 300 becomes 400 x 300. The lower minimum stays afterwards.
        popup->setMinimumSize(popup->minimumSize().boundedTo(stage));
        popup->resize(popup->size().boundedTo(stage));
    }
    // A 300 x 200 pop-up on that stage lands at (50, 250); the bound above keeps both values from
    // going negative.
    popup->move((stage.width() - popup->width()) / 2, (stage.height() - popup->height()) / 2);
    const int i = indexOf(popup);
    if (i >= 0 && m_popups[i].cover)
        m_popups[i].cover->setGeometry(m_stage->rect());
    m_layingOut = false;
}

void PopupManager::outsideTap()
{
    Popup *top = topPopup();
    if (!top)
        return;
    // Sent whether or not the tap closes the pop-up, and before it does.
    Q_EMIT top->outsideTapped();
    if (top->closesOnOutsideTap())
        top->close();
}

bool PopupManager::eventFilter(QObject *watched, QEvent *event)
{
    // Arrives when a pop-up's content changes its size needs, so a pop-up that grows while open is
    // sized and centred again.
    if (event->type() == QEvent::LayoutRequest) {
        if (auto *popup = qobject_cast<Popup *>(watched); popup && indexOf(popup) >= 0)
            layoutPopup(popup);
    }
    return QObject::eventFilter(watched, event);
}

int PopupManager::indexOf(const Popup *popup) const
{
    for (int i = 0; i < m_popups.size(); ++i) {
        if (m_popups[i].popup == popup)
            return i;
    }
    return -1;
}

void PopupManager::restack()
{
    // Raising from oldest to newest puts each cover right under its own pop-up and over all
    // earlier ones: cover A, A, cover B, B.
    for (const Open &o : m_popups) {
        if (o.cover)
            o.cover->raise();
        if (o.popup)
            o.popup->raise();
    }
    // Toasts and alarm notices stay above pop-ups.
    for (const QString &name : { QStringLiteral("Toast"), QStringLiteral("AlarmNotice") })
        if (auto *notice = m_stage->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly))
            notice->raise();
}
