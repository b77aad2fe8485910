#include "com/components/popups/recurrence/RepeatPopup.h"

#include "com/components/popups/recurrence/EveryAlternatePopup.h"
#include "com/components/popups/recurrence/RecurrenceAnswer.h"
#include "com/components/popups/recurrence/WeekdaysPopup.h"
#include "com/model/AppModel.h"
#include "ui/ListRenderer.h"
#include "ui/UiRegistry.h"

#include <QLabel>

RepeatPopup::RepeatPopup(QWidget *parent)
    : RecurrencePopupFrame(NAME, parent)
    , m_list(addList(RadioOptionRenderer::rowHeight()))
{
    // On the stack from the start, before its rows ask who is on top.
    AppModel::getInstance().pushPopup(this);
    labHead()->setText(QStringLiteral("Repeat"));
    addButton(QStringLiteral("Done"));
    m_list->setItemRenderer(
        [this](QWidget *parent) { return new RadioOptionRenderer(&m_options, parent); });
}

void RepeatPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &) { return new RepeatPopup; });
}

void RepeatPopup::completeCreation()
{
    AppModel &model = AppModel::getInstance();
    // A pending option left by an earlier pop-up gives way to the committed
    // one, as the committed row does when it is drawn; rows out of view are
    // not drawn yet, so it is set here for all of them.
    model.tempSelectedRecurrenceOption.clear();
    if (RecurrenceClass::positionOf(model.strSelectedRecurrenceOption) >= 0)
        model.tempSelectedRecurrenceOption = model.strSelectedRecurrenceOption;
    m_options = RecurrenceClass().arrFrequencyOptionsNew;
    m_list->setList(&m_options);
    playScrollHint(m_list);
}

void RepeatPopup::buttonTapped(int index)
{
    if (index == 0)
        confirm();
}

void RepeatPopup::confirm()
{
    AppModel &model = AppModel::getInstance();
    // The follow-up becomes the top.
    if (model.topPopup() == this)
        model.removePopup(this);

    const QString pending = model.tempSelectedRecurrenceOption;
    if (pending == QLatin1String(RecurrenceClass::FREQUENCY_OPTION_NAMES[2])) {
        m_followUp = new WeekdaysPopup;
    } else if (EveryAlternatePopup::layoutFor(pending) != EveryAlternatePopup::Layout::None) {
        m_followUp = new EveryAlternatePopup;
        model.strSelectedDay.clear();
    } else if (!pending.isEmpty()) {
        model.strSelectedRecurrenceOption = pending;
        model.tempSelectedRecurrenceOption.clear();
        RecurrenceAnswer::broadcast(REPEAT_TYPE_CHANGED, RecurrenceAnswer::RECURRENCE);
    }
    // No option pending (the committed one was none of the fifteen): the
    // pop-up goes without a change.
    if (m_followUp) {
        // Opened for this pop-up's opener: this one is gone once faded, and
        // a pop-up closes with its opener.
        m_followUp->open(owner(), true);
    }
    fadeOut();
}
