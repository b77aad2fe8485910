#pragma once

#include "ui/Popup.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>

class ListRenderer;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;
class QWidget;

// What the four repeat and alert pop-ups share: a heading, a body (mostly a
// list), a bar of buttons whose first confirms, the size rule by the stage,
// the fade-out that ends in closing, and the stack rules of AppModel's
// pop-up list: a tap outside fades the pop-up out only while it is the top
// entry, the back key (handled by the application) closes it at once, and
// removal takes only its own entry off.
//
// Creation completes on the pop-up's first turn of the event loop after it
// was made, so what the opener sets just after open() is seen by then.
class RecurrencePopupFrame : public Popup
{
    Q_OBJECT
public:
    static constexpr int FADE_MS = 250;
    static constexpr int MAX_HEIGHT = 850;

    ~RecurrencePopupFrame() override;

    QLabel *labHead() const { return m_labHead; }
    QWidget *body() const { return m_body; }
    QWidget *buttonBar() const { return m_buttonBar; }
    const QList<QPushButton *> &buttons() const { return m_buttons; }
    bool isCreationComplete() const { return m_creationComplete; }

    // Plays the fade-out; at its end the pop-up closes. Taps on the buttons
    // are ignored from now on.
    void fadeOut();
    bool isFading() const { return m_fading; }
    // Null until a fade started; tests and the tour run it to its end.
    QPropertyAnimation *fadeAnimation() const { return m_fade; }

    // Width 75 % of the stage, at least 410 px (never wider than the stage),
    // 680 px once 75 % is above 620 px; height 85 % of the stage, at most
    // maxHeight and never above the stage.
    static QSize fullSize(const QSize &stage, int maxHeight);
    // The size before creation completes: 75 % wide within 410 to 600 px
    // (never wider than the stage), 85 % high, at most 700 px.
    static QSize startSize(const QSize &stage);

    void updateLayout(const QSize &stageSize) override;

protected:
    RecurrencePopupFrame(const QString &name, QWidget *parent);

    // Adds a button to the bar, left to right; the first added confirms.
    QPushButton *addButton(const QString &label);
    // A scrolling list in the body, rows of the given height.
    ListRenderer *addList(int rowHeight);
    QVBoxLayout *bodyLayout() const { return m_bodyLayout; }

    // Fills the pop-up; runs once, on the first turn of the loop.
    virtual void completeCreation() = 0;
    virtual void buttonTapped(int index) = 0;
    // The height cap once created; 0 sizes the pop-up to its content.
    virtual int maxHeight() const { return MAX_HEIGHT; }
    // Whether the pop-up starts at startSize() before creation completes.
    virtual bool hasStartSize() const { return false; }
    // Leaves AppModel's stack if on top. Subclasses drop their own listeners
    // and call this.
    void onClosed() override;
    // Where the top edge goes, given where centring puts it; by default the
    // centred place. The stage centres the pop-up on every layout pass.
    virtual int placeY(int centredY) const { return centredY; }
    // Moves the pop-up to placeY() of its centred place.
    void place();
    void moveEvent(QMoveEvent *event) override;

    // Glides the list from just past its content back to the top, once,
    // when creation has completed.
    void playScrollHint(ListRenderer *list);

private:
    void complete();
    void startScrollHint(ListRenderer *list);

    QLabel *m_labHead = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_buttonBar = nullptr;
    QList<QPushButton *> m_buttons;
    QPropertyAnimation *m_fade = nullptr;
    bool m_creationComplete = false;
    bool m_fading = false;
    bool m_placing = false;
    QPointer<QVariantAnimation> m_scrollHint;
    QPointer<ListRenderer> m_hintList;

public:
    // Null unless the hint is playing; tests and the tour run it to its end.
    QVariantAnimation *scrollHintAnimation() const;
};
