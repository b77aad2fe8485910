#pragma once

#include "com/components/popups/recurrence/RecurrencePopupFrame.h"
#include "com/components/renderers/RadioOptionRenderer.h"

// The repeat choice: the fifteen repeat options, the committed one marked.
// Its confirm commits a plain option at once ("REPEAT_TYPE_CHANGED" on
// "TIME_EVENT"); "Weekly" goes on to WeekdaysPopup, the every-N and weekday
// options to EveryAlternatePopup, which commit in its place. Either way it
// leaves AppModel's pop-up stack first and fades out.
class RepeatPopup : public RecurrencePopupFrame
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "RepeatPopup" };
    static constexpr QLatin1StringView REPEAT_TYPE_CHANGED { "REPEAT_TYPE_CHANGED" };

    explicit RepeatPopup(QWidget *parent = nullptr);

    static void registerWithUi();

    ListRenderer *list() const { return m_list; }
    const RadioOptionList &options() const { return m_options; }
    // The follow-up opened by the last confirm, while it is alive.
    RecurrencePopupFrame *followUp() const { return m_followUp; }

protected:
    void completeCreation() override;
    void buttonTapped(int index) override;
    bool hasStartSize() const override { return true; }

private:
    void confirm();

    RadioOptionList m_options;
    ListRenderer *m_list = nullptr;
    QPointer<RecurrencePopupFrame> m_followUp;
};
