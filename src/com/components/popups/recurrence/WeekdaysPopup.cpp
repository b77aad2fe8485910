/*
 * Lets the user tick weekdays and passes the choice on through AppModel. completeCreation fills
 * m_days and binds the list to it, the row renderers hold a pointer to that same member, and
 * confirm reads the ticks back from it. The days leave as short names in arrWeekDays, followed by
 * a broadcast.
 */
#include "com/components/popups/recurrence/WeekdaysPopup.h"

#include "com/components/popups/recurrence/RecurrenceAnswer.h"
#include "com/model/AppModel.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/ListRenderer.h"
#include "ui/UiRegistry.h"

#include <QLabel>

WeekdaysPopup::WeekdaysPopup(QWidget *parent)
    : RecurrencePopupFrame(NAME, parent)
    , m_list(addList(checkBoxOptionRenderer::rowHeight()))
{
    labHead()->setText(QStringLiteral("Repeat On"));
    addButton(QStringLiteral("Done"));
    addButton(QStringLiteral("Cancel"));
    m_list->setItemRenderer(
        [this](QWidget *parent) { return new checkBoxOptionRenderer(&m_days, parent); });
}

void WeekdaysPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &) { return new WeekdaysPopup; });
}

QString WeekdaysPopup::shortDayName(const QString &fullName)
{
    // Thursday alone keeps four letters.
    return fullName.left(fullName.startsWith(QLatin1String("Thu")) ? 4 : 3);
}

void WeekdaysPopup::completeCreation()
{
    AppModel::getInstance().pushPopup(this);
    m_days = RecurrenceClass().arrDays;
    m_list->setList(&m_days);
}

void WeekdaysPopup::buttonTapped(int index)
{
    if (index == 0)
        confirm();
    else
        fadeOut();
}

void WeekdaysPopup::confirm()
{
    AppModel &model = AppModel::getInstance();
    bool first = true;
    for (const CheckBoxOption &day : m_days) {
        if (!day.Status)
            continue;
        // Emptied at the first ticked day rather than before the loop, so a pass without ticks
        // leaves the stored days alone. With Monday and Thursday ticked, a stored "Fri" gives way
        // to "Mon", "Thur".
        if (first)
            model.arrWeekDays.clear();
        first = false;
        model.arrWeekDays.append(shortDayName(day.OptionName));
    }
    if (model.arrWeekDays.isEmpty()) {
        ToastNotification::ShowToastMessage(SELECT_DAY);
        return;
    }
    // The pending option is copied before it is cleared, and both are settled before the
    // broadcast, so listeners read the finished state.
    model.strSelectedRecurrenceOption = model.tempSelectedRecurrenceOption;
    model.tempSelectedRecurrenceOption.clear();
    RecurrenceAnswer::broadcast(WEEKLY_REPEAT_TYPE_CHANGED, RecurrenceAnswer::RECURRENCE);
    fadeOut();
}
