#include "ui/Stage.h"

#include "native/CurrentBridge.h"
#include "native/DesktopNativeBridge.h"
#include "native/NativeBridge.h"
#include "ui/NoticeStrip.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/ToastView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace {

constexpr const char *NeedsSoftKeyboardProperty = "needsSoftKeyboard";

QList<QPointer<Stage>> &liveStages()
{
    static QList<QPointer<Stage>> stages;
    return stages;
}

} // namespace

Stage *Popup::stage() const
{
    return static_cast<Stage *>(m_stage.data());
}

Stage::Stage(const DeviceProfile &profile, QWidget *parent)
    : QWidget(parent)
    , m_profile(profile.isValid() ? profile : DeviceProfile::desktop())
    , m_screens(new ScreenStack(this))
    , m_popups(new PopupManager(this))
    , m_toast(nullptr)
    , m_alarmNotice(nullptr)
    , m_notices(new NoticeStrip(this))
{
    setObjectName(QStringLiteral("Stage"));
    setAutoFillBackground(true);
    resize(m_profile.size);
    qApp->installEventFilter(this);
    liveStages().append(this);
    PopupManager::setFinder([](const QWidget *widget) -> PopupManager * {
        Stage *stage = Stage::of(widget);
        return stage ? stage->popups() : nullptr;
    });
    // The notices own a band at the top, as a phone's status bar does: the
    // screens are laid out below it, so no notice covers a screen's header.
    connect(m_notices, &NoticeStrip::heightChanged, this, &Stage::layoutScreens);
    connect(qApp, &QApplication::focusChanged, this,
        [this](QWidget *, QWidget *now) { followFocus(now); });

    // The desktop native layer shows its toasts in this window.
    if (auto *desktop = qobject_cast<DesktopNativeBridge *>(&CurrentBridge::instance())) {
        connect(desktop, &DesktopNativeBridge::toastRequested, this,
            [this](const QString &text) { showToast(text); });
        // An alarm stays up longer than a toast, as a phone's alarm notice
        // waits for the user.
        connect(desktop, &DesktopNativeBridge::alarmNotice, this, [this](const QString &text) {
            QApplication::beep();
            showAlarmNotice(text);
        });
        // Its pushed notices line up in the strip; a tap on one goes back to
        // it as the phone's notification tap does.
        connect(desktop, &DesktopNativeBridge::noticeArrived, m_notices, &NoticeStrip::addNotice);
        connect(desktop, &DesktopNativeBridge::noticesCleared, m_notices, &NoticeStrip::clearKind);
        connect(m_notices, &NoticeStrip::tapped, desktop, &DesktopNativeBridge::tapNotice);
    }
}

Stage::~Stage()
{
    // The children going move the focus; this part of the stage is gone by then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    qApp->removeEventFilter(this);
    liveStages().removeAll(this);
    // Pop-ups leave the pop-up stack before the stage's children go.
    const QList<Popup *> open = m_popups->popups();
    for (auto it = open.crbegin(); it != open.crend(); ++it)
        (*it)->close();
}

Stage *Stage::current()
{
    auto &stages = liveStages();
    stages.removeAll(nullptr);
    return stages.isEmpty() ? nullptr : stages.last().data();
}

Stage *Stage::containing(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *stage = qobject_cast<Stage *>(const_cast<QWidget *>(w)))
            return stage;
    }
    return nullptr;
}

Stage *Stage::of(const QWidget *widget)
{
    Stage *stage = containing(widget);
    return stage ? stage : current();
}

DeviceProfile Stage::currentProfile()
{
    const Stage *stage = current();
    return stage ? stage->profile() : DeviceProfile::desktop();
}

void Stage::setProfile(const DeviceProfile &profile, Qt::Orientation orientation)
{
    if (!profile.isValid())
        return;
    m_profile = profile;
    resize(orientation == Qt::Horizontal ? profile.landscapeSize() : profile.size);
}

void Stage::setOrientation(Qt::Orientation orientation)
{
    setProfile(m_profile, orientation);
}

Qt::Orientation Stage::orientation() const
{
    return width() > height() ? Qt::Horizontal : Qt::Vertical;
}

namespace {

// Made at the first notice: their style sheets would hold up every start's
// first paint.
ToastView &madeOnce(ToastView *&view, QWidget *stage, ToastView::Anchor anchor)
{
    if (!view)
        view = new ToastView(stage, anchor);
    return *view;
}

bool isShown(const ToastView *view)
{
    return view && view->isVisible();
}

} // namespace

void Stage::showToast(const QString &text, int durationMs)
{
    madeOnce(m_toast, this, ToastView::Anchor::Bottom).showText(text, durationMs);
}

QString Stage::toastText() const
{
    return isShown(m_toast) ? m_toast->text() : QString();
}

bool Stage::isToastShown() const
{
    return isShown(m_toast);
}

void Stage::showAlarmNotice(const QString &text)
{
    const QString line = text.trimmed();
    if (line.isEmpty())
        return;
    const QString shown = isAlarmNoticeShown() ? alarmNoticeText() + u'\n' + line : line;
    madeOnce(m_alarmNotice, this, ToastView::Anchor::Top).showText(shown, AlarmNoticeDurationMs);
}

QString Stage::alarmNoticeText() const
{
    return isShown(m_alarmNotice) ? m_alarmNotice->text() : QString();
}

bool Stage::isAlarmNoticeShown() const
{
    return isShown(m_alarmNotice);
}

void Stage::clearKeyboardFocus()
{
    if (QWidget *focus = QApplication::focusWidget(); focus && inThisStage(focus))
        focus->clearFocus();
    // Also when the window is not active and the focus moved no notice.
    closeSoftKeyboard();
}

bool Stage::needsSoftKeyboard(const QWidget *widget)
{
    if (!widget)
        return false;
    const QVariant own = widget->property(NeedsSoftKeyboardProperty);
    if (own.isValid())
        return own.toBool();
    // Qt's own sign of text entry: editable line and text edits set it, a
    // read-only one clears it.
    return widget->testAttribute(Qt::WA_InputMethodEnabled);
}

void Stage::setNeedsSoftKeyboard(QWidget *widget, bool needs)
{
    if (widget)
        widget->setProperty(NeedsSoftKeyboardProperty, needs);
}

QRect Stage::softKeyboardRect() const
{
    return m_keyboardOpen ? m_keyboardGeometry.intersected(rect()) : QRect();
}

void Stage::setResizesForSoftKeyboard(bool resizes)
{
    m_resizesForKeyboard = resizes;
    layoutScreens();
}

void Stage::setSoftKeyboardGeometryForTesting(const QRect &area)
{
    m_keyboardGeometry = area;
    layoutScreens();
}

void Stage::followFocus(QWidget *now)
{
    if (now && inThisStage(now) && needsSoftKeyboard(now)) {
        if (m_keyboardOpen)
            m_keyboardField = now;
        else
            openSoftKeyboard(now);
    } else {
        closeSoftKeyboard();
    }
}

void Stage::openSoftKeyboard(QWidget *field)
{
    const SoftKeyboardEvent opening(
        SoftKeyboardEvent::OPENING, field, m_keyboardGeometry.intersected(rect()));
    m_softKeyboard.dispatchEvent(opening);
    if (opening.isDefaultPrevented() || !opening.field())
        return;
    m_keyboardOpen = true;
    m_keyboardField = field;
    layoutScreens();
    m_softKeyboard.dispatchEvent(
        SoftKeyboardEvent(SoftKeyboardEvent::OPENED, field, softKeyboardRect()));
}

void Stage::closeSoftKeyboard()
{
    if (!m_keyboardOpen)
        return;
    QWidget *field = m_keyboardField;
    m_keyboardOpen = false;
    m_keyboardField = nullptr;
    layoutScreens();
    m_softKeyboard.dispatchEvent(SoftKeyboardEvent(SoftKeyboardEvent::CLOSED, field, QRect()));
}

void Stage::layoutScreens()
{
    QRect area = rect();
    if (m_resizesForKeyboard)
        area.setHeight(qMax(0, height() - softKeyboardHeight()));
    area.setTop(qMin(m_notices->takenHeight(), area.bottom()));
    m_screens->setGeometry(area);
}

bool Stage::pressKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const KeyDownEvent event = KeyDownEvent::fromQtKey(qtKey, modifiers);
    m_keyDown.dispatchEvent(event);
    if (event.isDefaultPrevented())
        return true;
    if (!event.isBack())
        return false;
    if (m_screens->length() > 1)
        m_screens->popScreen();
    else
        Q_EMIT leaveRequested();
    return true;
}

void Stage::resizeEvent(QResizeEvent *)
{
    // The strip first: the screens go below it.
    if (!m_notices->isHidden())
        m_notices->place();
    layoutScreens();
    m_popups->layoutAll();
    // A hidden toast is placed when it shows: measuring its text here would
    // make the first paint wait for the font set-up.
    for (ToastView *notice : { m_toast, m_alarmNotice })
        if (isShown(notice))
            notice->place();
    Q_EMIT stageResized(size());
}

bool Stage::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!inThisStage(watched))
            break;
        // A key the control ignored travels on to its parents and passes
        // here again; it is the stage's only once.
        auto *target = static_cast<QWidget *>(watched);
        if (event == m_keyInFlight && m_keyTarget && m_keyTarget != target
            && target->isAncestorOf(m_keyTarget))
            break;
        m_keyInFlight = event;
        m_keyTarget = target;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Back held down is one back, as on the phone: its repeats are
        // swallowed, for listeners and controls alike.
        if (key->isAutoRepeat() && KeyDownEvent::fromQtKey(key->key()).isBack())
            return true;
        return pressKey(key->key(), key->modifiers());
    }
    case QEvent::KeyRelease:
        if (inThisStage(watched))
            m_keyInFlight = nullptr;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!inThisStage(watched) || !m_popups->hasPopups())
            break;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        Popup *top = m_popups->topPopup();
        const QPoint at = mapFromGlobal(mouse->globalPosition().toPoint());
        if (!top || top->geometry().contains(at))
            break;
        // A modal cover takes the tap, so nothing under it hears it; past a
        // modeless pop-up the tap goes on, and may pass here again on its way
        // up to the parents.
        if (top->isModal()) {
            m_popups->outsideTap();
            return true;
        }
        if (mouse->timestamp() != m_lastOutsideTap) {
            m_lastOutsideTap = mouse->timestamp();
            m_popups->outsideTap();
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool Stage::inThisStage(QObject *object) const
{
    if (!object || !object->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(object);
    return widget == this || isAncestorOf(widget);
}
