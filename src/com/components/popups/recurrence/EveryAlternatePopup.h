#pragma once

#include "com/components/popups/recurrence/RecurrencePopupFrame.h"
#include "com/components/renderers/RadioOptionRenderer.h"
#include "events/EventDispatcher.h"

class KeyDownEvent;
class QLineEdit;
class SoftKeyboardEvent;

// The count N of an every-N repeat and/or the weekday of a weekday repeat,
// opened by RepeatPopup with that option pending. The layout follows the
// pending option once creation completes: a number row alone, the number
// row with a weekday list, or the weekday list alone ("Alternate
// DayOfWeek"). Every button confirms: the checks refuse with a notice and
// keep the entry, else the choice is committed ("WEEKLY_REPEAT_TYPE_CHANGED"
// on "TIME_EVENT") and the pop-up fades out.
//
// The number input takes digits only, at most three, so an accepted count
// is 1 to 999.
class EveryAlternatePopup : public RecurrencePopupFrame
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "EveryAlternatePopup" };
    static constexpr QLatin1StringView WEEKLY_REPEAT_TYPE_CHANGED { "WEEKLY_REPEAT_TYPE_CHANGED" };
    static constexpr QLatin1StringView SELECT_WEEKDAY_HEAD { "Select WeekDay" };
    static constexpr QLatin1StringView ENTER_NUMBER { "Ah.. Please enter a number..." };
    static constexpr QLatin1StringView SELECT_A_DAY { "Ah.. Please select a day..." };
    static constexpr QLatin1StringView GREATER_THAN_ZERO {
        "Sorry.. Please enter a number greater than 0 "
    };
    static constexpr QLatin1StringView VALID_NUMBER { "Sorry.. Please enter a valid number..." };
    static constexpr int MAX_DIGITS = 3;
    static constexpr int WEEKDAY_MAX_HEIGHT = 800;
    // The number row alone sits this far above the centre when more than
    // LIFT_ROOM is free above and below it.
    static constexpr int LIFT = 100;
    static constexpr int LIFT_ROOM = 150;

    enum class Layout {
        None, // not an option of this pop-up
        Count, // "Every < x > Days" to "Every < x > Years"
        CountAndDay, // "Every < x > DayOfWeek"
        DayOnly, // "Alternate DayOfWeek"
    };
    static Layout layoutFor(const QString &repeatOption);
    // The unit after the number: "Days", "Weeks", "Month", "Years", and for
    // the weekday option "Weeks on"; empty for any other option.
    static QString unitFor(const QString &repeatOption);

    explicit EveryAlternatePopup(QWidget *parent = nullptr);
    ~EveryAlternatePopup() override;

    static void registerWithUi();

    Layout layout() const { return m_layout; }
    QLineEdit *rptNum() const { return m_rptNum; }
    QLabel *rptDuration() const { return m_rptDuration; }
    QWidget *numberRow() const { return m_numberRow; }
    ListRenderer *dayList() const { return m_dayList; }
    const RadioOptionList &days() const { return m_days; }

protected:
    void completeCreation() override;
    void buttonTapped(int index) override;
    int maxHeight() const override;
    int placeY(int centredY) const override;
    void onClosed() override;

private:
    void confirm();
    void onKeyboard(const SoftKeyboardEvent &event);
    void onKeyDown(const KeyDownEvent &event);

    Layout m_layout = Layout::None;
    QWidget *m_numberRow = nullptr;
    QLabel *m_lblEvery = nullptr;
    QLineEdit *m_rptNum = nullptr;
    QLabel *m_rptDuration = nullptr;
    RadioOptionList m_days;
    ListRenderer *m_dayList = nullptr;
    int m_keyboardTop = -1;
    QPointer<QWidget> m_listeningOn; // the stage whose notices it hears
};
