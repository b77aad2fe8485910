#pragma once

#include "com/components/popups/recurrence/RecurrencePopupFrame.h"
#include "com/components/renderers/RadioOptionRenderer.h"

// The alert offset: the eight offsets, the committed one marked (a stored
// text that is none of them marks no row). The first button commits the
// pending offset, if any, and answers "ALERT_BEFORE_CHANGED" on
// "TIME_EVENT"; the other leaves the committed offset as it was.
class RemindAtPopup : public RecurrencePopupFrame
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "RemindAtPopup" };
    static constexpr QLatin1StringView ALERT_BEFORE_CHANGED { "ALERT_BEFORE_CHANGED" };
    static constexpr QLatin1StringView REPEAT_BEFORE { "REPEAT_BEFORE" };
    static constexpr int REMIND_AT_MAX_HEIGHT = 820;

    explicit RemindAtPopup(QWidget *parent = nullptr);

    static void registerWithUi();

    ListRenderer *list() const { return m_list; }
    const RadioOptionList &options() const { return m_options; }

protected:
    void completeCreation() override;
    void buttonTapped(int index) override;
    int maxHeight() const override { return REMIND_AT_MAX_HEIGHT; }
    bool hasStartSize() const override { return true; }

private:
    RadioOptionList m_options;
    ListRenderer *m_list = nullptr;
};
