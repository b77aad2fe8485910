#pragma once

#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QVariant>

class EventReminder;
class QLabel;

// The modal pop-up in which a stored event or reminder is edited: a head,
// the edit control built from dataObj and, away from the note screen, a link
// that opens the item's note. It closes on the AppModel event "closePopup",
// which the control raises when its work is done, and on a tap outside while
// it is the top pop-up.
//
// The opener sets dataObj (the item's row, an ItemRow so that the card and
// the pop-up hold one record) before opening.
class EventReminderPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "EventReminderPopup" };
    static constexpr QLatin1StringView EVENT_HEAD { "Event Details" };
    static constexpr QLatin1StringView REMINDER_HEAD { "Reminder Details" };
    static constexpr QLatin1StringView OPEN_NOTE { "Open Note" };
    static constexpr QLatin1StringView NOTE_SCREEN { "CreateNoteView" };
    static constexpr int MIN_WIDTH = 440;
    static constexpr quint32 LINK_COLOR = 0x0094A7;
    static constexpr quint32 LINK_PRESSED_COLOR = 0x929496;

    explicit EventReminderPopup(QWidget *parent = nullptr);
    ~EventReminderPopup() override;

    // "EventReminderPopup" by name; the data, a map, carries "dataObj".
    static void registerWithUi();

    QVariant dataObj;

    EventReminder *control() const { return m_control; }
    QLabel *labHead() const { return m_labHead; }
    QLabel *labNote() const { return m_labNote; }

    // 95 % of the stage width, at least MIN_WIDTH.
    static int widthFor(int stageWidth);
    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void closeFromControl();
    void openNote();
    void setLinkPressed(bool pressed);

    QLabel *m_labHead = nullptr;
    QLabel *m_labNote = nullptr;
    EventReminder *m_control = nullptr;
    bool m_linkPressed = false;
};
