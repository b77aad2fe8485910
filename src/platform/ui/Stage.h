#pragma once

#include "events/EventDispatcher.h"
#include "ui/DeviceProfile.h"
#include "ui/KeyDownEvent.h"
#include "ui/SoftKeyboardEvent.h"

#include <QPointer>
#include <QWidget>

class NoticeStrip;
class PopupManager;
class ScreenStack;
class ToastView;

// The app's surface as a phone shows it: the strip of pushed notices across
// its top, like a status bar, the screen stack below it, the pop-ups over
// both and the toasts over everything, in one window of the device profile's
// size. Every key-down in the window goes first to the stage's key-down
// listeners; a back key no listener prevented pops the screen stack, and
// with one screen left asks to leave the app, as the phone's back does.
//
// The soft keyboard opens when a text field that needs it takes the focus
// and closes when the focus leaves text entry (or clearKeyboardFocus()
// runs); moving from one such field to another keeps it open. A desktop
// shows none: its area stays empty, but the notices come all the same, so
// screens behave as on a phone.
class Stage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ToastDurationMs = 2000;
    static constexpr int AlarmNoticeDurationMs = 15000;

    explicit Stage(
        const DeviceProfile &profile = DeviceProfile::desktop(), QWidget *parent = nullptr);
    ~Stage() override;

    // The most recently built stage still alive; nullptr when none.
    static Stage *current();
    // The stage the widget sits on (the widget itself or an ancestor);
    // nullptr when it is on none.
    static Stage *containing(const QWidget *widget);
    // That stage, else the current one (a widget not yet placed).
    static Stage *of(const QWidget *widget);
    // The current stage's profile, or the desktop one without a stage.
    static DeviceProfile currentProfile();

    ScreenStack *screens() const { return m_screens; }
    PopupManager *popups() const { return m_popups; }
    // The desktop native layer's pushed notices show here.
    NoticeStrip *notices() const { return m_notices; }
    EventDispatcher<KeyDownEvent> &keyDownNotice() { return m_keyDown; }
    EventDispatcher<SoftKeyboardEvent> &softKeyboardNotice() { return m_softKeyboard; }

    DeviceProfile profile() const { return m_profile; }
    // Resizes the window to the profile, keeping the orientation asked for.
    void setProfile(const DeviceProfile &profile, Qt::Orientation orientation = Qt::Vertical);
    // Turns the device: the stage's sides swap.
    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation orientation() const;
    qreal dpi() const { return m_profile.dpi; }
    int stageWidth() const { return width(); }
    int stageHeight() const { return height(); }

    // Shows the text near the bottom for a short while; "" takes it down.
    void showToast(const QString &text, int durationMs = ToastDurationMs);
    QString toastText() const;
    bool isToastShown() const;

    // An alarm's notice near the top, apart from the toasts so that neither
    // hides the other; alarms that ring while one shows join it, a line
    // each, and it stays up for its time from the latest.
    void showAlarmNotice(const QString &text);
    QString alarmNoticeText() const;
    bool isAlarmNoticeShown() const;

    // Takes the keyboard focus off every control (which also hides a soft
    // keyboard).
    void clearKeyboardFocus();

    // Whether a widget taking the focus brings up the soft keyboard: by
    // default the widgets that take text input (an editable QLineEdit or
    // QTextEdit); a widget can say otherwise.
    static bool needsSoftKeyboard(const QWidget *widget);
    static void setNeedsSoftKeyboard(QWidget *widget, bool needs);

    bool isSoftKeyboardOpen() const { return m_keyboardOpen; }
    // In stage coordinates; empty (all zero) while no keyboard shows.
    QRect softKeyboardRect() const;
    int softKeyboardTop() const { return softKeyboardRect().top(); }
    int softKeyboardHeight() const { return softKeyboardRect().height(); }

    // With this on, the screens give up the keyboard's height while it
    // shows; pop-ups keep the whole stage.
    bool resizesForSoftKeyboard() const { return m_resizesForKeyboard; }
    void setResizesForSoftKeyboard(bool resizes);

    // What a phone's keyboard would cover, in stage coordinates; a desktop
    // has none (an empty rectangle).
    void setSoftKeyboardGeometryForTesting(const QRect &area);

    // Delivers a key-down as if pressed; returns whether it was used (a
    // listener prevented its default, or the default back ran).
    bool pressKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

Q_SIGNALS:
    void stageResized(const QSize &size);
    // Back with one screen left: the phone would leave the app.
    void leaveRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inThisStage(QObject *object) const;
    void followFocus(QWidget *now);
    void openSoftKeyboard(QWidget *field);
    void closeSoftKeyboard();
    void layoutScreens();

    DeviceProfile m_profile;
    ScreenStack *m_screens;
    PopupManager *m_popups;
    ToastView *m_toast;
    ToastView *m_alarmNotice;
    NoticeStrip *m_notices;
    EventDispatcher<KeyDownEvent> m_keyDown;
    EventDispatcher<SoftKeyboardEvent> m_softKeyboard;
    QRect m_keyboardGeometry;
    QPointer<QWidget> m_keyboardField;
    bool m_keyboardOpen = false;
    bool m_resizesForKeyboard = false;
    quint64 m_lastOutsideTap = 0;
    const QEvent *m_keyInFlight = nullptr;
    QPointer<QWidget> m_keyTarget;
};
