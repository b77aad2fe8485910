#pragma once

#include <QFrame>
#include <QPointer>
#include <functional>

class PopupManager;
class QPropertyAnimation;
class Stage;

// A pop-up shown as an overlay inside the stage, centred, above a cover that
// takes every tap outside it while it is modal. Its name (the object name) is
// what the pop-up stack and the back key rules look at.
//
// A pop-up belongs to its opener: it closes when the opener is destroyed. It
// is deleted once closed, unless setDeleteOnClose(false); a kept one goes
// back to its opener, hidden, so it never outlives the screen that made it.
//
// However it goes (close(), deleteLater(), its opener or its stage going), a
// pop-up closes while it is still whole: onClosed() and closed() run and the
// stage's popupClosed() hands out the whole object. Only a plain delete of an
// open pop-up cannot wait for that: its derived part is gone by the time the
// base part runs, so the stage then reports popupDestroyed() by name instead.
class Popup : public QFrame
{
    Q_OBJECT
public:
    explicit Popup(const QString &name, QWidget *parent = nullptr);
    ~Popup() override;

    QString popupName() const { return objectName(); }

    // Over the stage of the owner, or the current stage when the owner is on
    // none (an application object has no widget).
    void open(QWidget *owner = nullptr, bool modal = true);
    // Removes the pop-up from the stage, for whatever reason it goes.
    void close();
    bool isOpen() const { return m_open; }
    bool isModal() const { return m_modal; }
    QWidget *owner() const { return m_owner; }
    // Defined with the stage (Stage.cpp): the pop-up itself knows only its
    // stage's pop-up manager.
    Stage *stage() const;

    // Whether a tap outside closes the pop-up; off by default.
    bool closesOnOutsideTap() const { return m_closesOnOutsideTap; }
    void setClosesOnOutsideTap(bool closes) { m_closesOnOutsideTap = closes; }

    bool deleteOnClose() const { return m_deleteOnClose; }
    void setDeleteOnClose(bool del) { m_deleteOnClose = del; }

    // Sizes the pop-up for the stage; the stage then centres it. Runs on
    // opening, on every layout pass of the pop-up and on every resize of the
    // stage. The default takes the size hint, bounded by the stage.
    virtual void updateLayout(const QSize &stageSize);

Q_SIGNALS:
    void opened();
    void closed();
    // A tap outside while this pop-up is the top one.
    void outsideTapped();

protected:
    // Fades the whole pop-up out over durationMs, then runs finished (which
    // as a rule closes it). The animation belongs to the pop-up.
    QPropertyAnimation *fadeOutThen(int durationMs, std::function<void()> finished);

    virtual void onOpened() { }
    virtual void onClosed() { }
    bool event(QEvent *event) override;

private:
    friend class PopupManager;
    void ownerDestroyed();
    // Once closed: deleted, or back to the opener.
    void settle();

    bool m_open = false;
    // Its deferred deletion is under way: closing schedules no other.
    bool m_dying = false;
    bool m_hadOwner = false;
    bool m_modal = true;
    bool m_closesOnOutsideTap = false;
    bool m_deleteOnClose = true;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_stage; // a Stage
    QPointer<PopupManager> m_manager; // the stage's
};
