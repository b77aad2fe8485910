#pragma once

#include <QVariant>
#include <QWidget>

// One screen of the screen stack. Its name (the object name) is what the
// rest of the app compares against ("Homescreen", "CreateNoteView").
//
// A screen gets the data it was pushed with before it becomes active. By
// default a screen that is covered by another or popped is destroyed, and a
// covered one is rebuilt from its factory and data when it becomes active
// again, as on the phone: whatever a screen does "when it is created" then
// runs again on its return. A screen that must keep its widgets while
// covered sets the policy Never.
class Screen : public QWidget
{
    Q_OBJECT
public:
    enum class DestructionPolicy { Auto, Never };

    explicit Screen(const QString &name, QWidget *parent = nullptr);

    QString screenName() const { return objectName(); }

    // The data travels with the stack entry: a rebuilt screen gets the data
    // its predecessor held when it was left.
    QVariant data() const { return m_data; }
    void setData(const QVariant &data);

    DestructionPolicy destructionPolicy() const { return m_policy; }
    void setDestructionPolicy(DestructionPolicy policy) { m_policy = policy; }

    bool isActive() const { return m_active; }

Q_SIGNALS:
    void dataChanged();
    void activated();
    void deactivated();

protected:
    virtual void onDataChanged() { }
    // Just before the stack shows the screen and lays it out: work whose
    // answer the screen needs soon may start here and run meanwhile.
    virtual void onShowing() { }
    virtual void onActivated() { }
    virtual void onDeactivated() { }

private:
    friend class ScreenStack;
    void activate();
    void deactivate();

    QVariant m_data;
    DestructionPolicy m_policy = DestructionPolicy::Auto;
    bool m_active = false;
};
