#pragma once

#include "com/components/controls/checkBoxOptionRenderer.h"
#include "com/components/popups/recurrence/RecurrencePopupFrame.h"

// The weekdays of a "Weekly" repeat, opened by RepeatPopup with "Weekly"
// pending: seven check-box rows, all unticked. Its confirm commits "Weekly"
// with the ticked days ("WEEKLY_REPEAT_TYPE_CHANGED" on "TIME_EVENT"); with
// none ticked the days chosen before stay, and with none before either it
// refuses with a notice and stays open.
class WeekdaysPopup : public RecurrencePopupFrame
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "WeekdaysPopup" };
    static constexpr QLatin1StringView WEEKLY_REPEAT_TYPE_CHANGED { "WEEKLY_REPEAT_TYPE_CHANGED" };
    static constexpr QLatin1StringView SELECT_DAY { "Ah.. Please select day..." };

    explicit WeekdaysPopup(QWidget *parent = nullptr);

    static void registerWithUi();

    // "Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat".
    static QString shortDayName(const QString &fullName);

    ListRenderer *list() const { return m_list; }
    const CheckBoxOptionList &days() const { return m_days; }

protected:
    void completeCreation() override;
    void buttonTapped(int index) override;

private:
    void confirm();

    CheckBoxOptionList m_days;
    ListRenderer *m_list = nullptr;
};
