/*
 * Lets the user pick an alert offset, with AppModel's temporary reminder option holding the choice
 * until it is confirmed. completeCreation() starts that choice from the committed option and fills
 * the rows; buttonTapped() commits it for the first button only and fades out for either.
 */
#include "com/components/popups/recurrence/RemindAtPopup.h"

#include "com/components/popups/recurrence/RecurrenceAnswer.h"
#include "com/model/AppModel.h"
#include "ui/ListRenderer.h"
#include "ui/UiRegistry.h"

#include <QLabel>

RemindAtPopup::RemindAtPopup(QWidget *parent)
    : RecurrencePopupFrame(NAME, parent)
    , m_list(addList(RadioOptionRenderer::rowHeight()))
{
    // On the stack from the start, before its rows ask who is on top.
    AppModel::getInstance().pushPopup(this);
    labHead()->setText(QStringLiteral("Alert"));
    addButton(QStringLiteral("Done"));
    addButton(QStringLiteral("Cancel"));
    m_list->setItemRenderer(
        [this](QWidget *parent) { return new RadioOptionRenderer(&m_options, parent); });
}

void RemindAtPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &) { return new RemindAtPopup; });
}

void RemindAtPopup::completeCreation()
{
    AppModel &model = AppModel::getInstance();
    // Overwrites a choice left pending by an earlier opening that was cancelled.
    model.tempSelectedReminderOption = model.strSelectedReminderOption;
    m_options = RecurrenceClass().arrRemindAt;
    m_list->setList(&m_options);
    playScrollHint(m_list);
}

void RemindAtPopup::buttonTapped(int index)
{
    if (index == 0) {
        AppModel &model = AppModel::getInstance();
        // With nothing pending the committed offset stays, but the answer is still broadcast; the
        // commit comes first so that listeners read the new value.
        if (!model.tempSelectedReminderOption.isEmpty())
            model.strSelectedReminderOption = model.tempSelectedReminderOption;
        RecurrenceAnswer::broadcast(ALERT_BEFORE_CHANGED, REPEAT_BEFORE);
    }
    fadeOut();
}
