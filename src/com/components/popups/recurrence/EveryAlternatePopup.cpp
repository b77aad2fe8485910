/*
 * Asks for the count and/or weekday that a pending repeat option still lacks, then commits them to
 * AppModel. The constructor builds all the widgets with the day list hidden; completeCreation()
 * reads the pending option, shows the parts its layout needs and starts listening to the stage. A
 * button tap ends in confirm(), which reads the pending option from AppModel again instead of
 * using m_layout, so that text must not change while the pop-up is open. onClosed() drops the
 * stage listeners.
 */
#include "com/components/popups/recurrence/EveryAlternatePopup.h"

#include "com/components/popups/DialogLook.h"
#include "com/components/popups/recurrence/RecurrenceAnswer.h"
#include "com/model/AppModel.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/KeyDownEvent.h"
#include "ui/ListRenderer.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

QString optionAt(int position)
{
    return QString::fromLatin1(RecurrenceClass::FREQUENCY_OPTION_NAMES[position]);
}

// Ahead of the application's back handling: the input gives up the focus first.
constexpr int KeyPriority = 2;

} // namespace

EveryAlternatePopup::Layout EveryAlternatePopup::layoutFor(const QString &repeatOption)
{
    // Positions other than 5 to 9 and 14 end as Layout::None, which RepeatPopup reads as needing
    // no follow-up from this class.
    const int position = RecurrenceClass::positionOf(repeatOption);
    if (position >= 5 && position <= 8)
        return Layout::Count;
    if (position == 9)
        return Layout::CountAndDay;
    if (position == 14)
        return Layout::DayOnly;
    return Layout::None;
}

QString EveryAlternatePopup::unitFor(const QString &repeatOption)
{
    // The positions are the ones layoutFor() groups, so a change in the order of the option table
    // has to be made in both, and in the indices confirm() uses.
    switch (RecurrenceClass::positionOf(repeatOption)) {
    case 5:
        return QStringLiteral("Days");
    case 6:
        return QStringLiteral("Weeks");
    case 7:
        return QStringLiteral("Month");
    case 8:
        return QStringLiteral("Years");
    case 9:
        return QStringLiteral("Weeks on");
    default:
        return QString();
    }
}

EveryAlternatePopup::EveryAlternatePopup(QWidget *parent)
    : RecurrencePopupFrame(NAME, parent)
    , m_numberRow(new QWidget(body()))
    , m_lblEvery(new QLabel(QStringLiteral("Every"), m_numberRow))
    , m_rptNum(new QLineEdit(m_numberRow))
    , m_rptDuration(new QLabel(m_numberRow))
    , m_dayList(nullptr)
{
    // A weekday left over from an earlier pop-up would otherwise pass confirm()'s test for a
    // missing day.
    AppModel::getInstance().strSelectedDay.clear();
    labHead()->setText(QStringLiteral("Repeat Every"));

    m_numberRow->setObjectName(QStringLiteral("numberRow"));
    m_lblEvery->setObjectName(QStringLiteral("lblEvery"));
    m_rptNum->setObjectName(QStringLiteral("rptNum"));
    m_rptDuration->setObjectName(QStringLiteral("rptDuration"));
    m_rptNum->setMaxLength(MAX_DIGITS);
    // The pattern also accepts no digits at all, so the user can clear the field; confirm() is
    // what refuses an empty entry.
    m_rptNum->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(MAX_DIGITS)), m_rptNum));
    m_rptNum->setInputMethodHints(Qt::ImhDigitsOnly);
    m_rptNum->setAlignment(Qt::AlignCenter);
    m_rptNum->setFixedWidth(110);
    for (QWidget *w : { static_cast<QWidget *>(m_lblEvery), static_cast<QWidget *>(m_rptNum),
             static_cast<QWidget *>(m_rptDuration) })
        DialogLook::setPixelFont(w, 28);
    auto *row = new QHBoxLayout(m_numberRow);
    row->setContentsMargins(24, 28, 24, 28);
    row->setSpacing(16);
    row->addWidget(m_lblEvery);
    row->addWidget(m_rptNum);
    row->addWidget(m_rptDuration, 1);
    bodyLayout()->addWidget(m_numberRow);

    m_dayList = addList(RadioOptionRenderer::rowHeight());
    // Each row gets the address of m_days, so completeCreation() replaces the content of that
    // member and never the object itself.
    m_dayList->setItemRenderer(
        [this](QWidget *parent) { return new RadioOptionRenderer(&m_days, parent); });
    m_dayList->hide();

    addButton(QStringLiteral("Done"));
}

EveryAlternatePopup::~EveryAlternatePopup() = default;

void EveryAlternatePopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &) { return new EveryAlternatePopup; });
}

void EveryAlternatePopup::completeCreation()
{
    // From here on this pop-up is an entry of the stack, which both the outside tap and
    // onKeyDown() compare with the top.
    AppModel &model = AppModel::getInstance();
    model.pushPopup(this);
    const QString pending = model.tempSelectedRecurrenceOption;
    m_layout = layoutFor(pending);

    if (m_layout == Layout::DayOnly) {
        labHead()->setText(SELECT_WEEKDAY_HEAD);
        m_numberRow->hide();
        // setText() is not held to the validator, so the blank stays in the hidden input and
        // confirm() stores a count of 0 for this layout.
        m_rptNum->setText(QStringLiteral(" "));
    } else {
        m_rptDuration->setText(unitFor(pending));
    }
    if (m_layout == Layout::CountAndDay || m_layout == Layout::DayOnly) {
        QList<RadioOption> days;
        for (const RecurrenceClass::DayOption &day : RecurrenceClass().arrDays)
            days.append({ day.OptionName, false });
        m_days = days;
        m_dayList->setList(&m_days);
        m_dayList->show();
    } else {
        // The number row alone keeps to its own height.
        bodyLayout()->addStretch();
    }

    // The stage is remembered so that onClosed() removes the listeners from the very object they
    // were added to.
    if (Stage *s = stage()) {
        m_listeningOn = s;
        s->softKeyboardNotice().addEventListener(
            SoftKeyboardEvent::OPENED, this, &EveryAlternatePopup::onKeyboard);
        s->softKeyboardNotice().addEventListener(
            SoftKeyboardEvent::CLOSED, this, &EveryAlternatePopup::onKeyboard);
        s->keyDownNotice().addEventListener(
            QStringLiteral("keyDown"), this, &EveryAlternatePopup::onKeyDown, KeyPriority);
    }
}

int EveryAlternatePopup::maxHeight() const
{
    // With 0 the frame sizes the pop-up to its content, which suits the lone number row; the
    // scrolling weekday list needs a capped height instead.
    return m_layout == Layout::CountAndDay || m_layout == Layout::DayOnly ? WEEKDAY_MAX_HEIGHT : 0;
}

int EveryAlternatePopup::placeY(int centredY) const
{
    // The keyboard limit comes after the lift and wins over it. On a stage 1000 high, a count
    // pop-up 300 high is centred at 350 and lifted to 250; a keyboard whose top is at 500 then
    // pulls it to 200. With the keyboard top at 200 the result is 0, never a negative position.
    int y = centredY;
    if (m_layout == Layout::Count && centredY > LIFT_ROOM)
        y -= LIFT;
    if (m_keyboardTop >= 0)
        y = qMin(y, qMax(0, m_keyboardTop - height()));
    return y;
}

void EveryAlternatePopup::onKeyboard(const SoftKeyboardEvent &event)
{
    if (!event.isInside(this))
        return;
    if (event.type() == SoftKeyboardEvent::OPENED) {
        // An empty area gives no edge to stay above, so it counts as no keyboard, which -1 stands
        // for.
        m_keyboardTop = event.keyboardArea.isEmpty() ? -1 : event.keyboardArea.top();
    } else {
        m_keyboardTop = -1;
        m_rptNum->clearFocus();
    }
    // The position is worked out from the centre again, so repeated notices don't add up and a
    // closed keyboard lets the pop-up return.
    place();
}

void EveryAlternatePopup::onKeyDown(const KeyDownEvent &event)
{
    // Without focus in the input, back is left to the application's own handling.
    if (!event.isBack() || !isOpen() || !m_rptNum->hasFocus())
        return;
    m_rptNum->clearFocus();
    // On top, the application's back handling removes it at once next, and
    // a second close here would take the pop-up under it as well.
    if (AppModel::getInstance().topPopup() == this)
        return;
    close();
    event.preventDefault();
}

void EveryAlternatePopup::buttonTapped(int)
{
    confirm();
}

void EveryAlternatePopup::confirm()
{
    AppModel &model = AppModel::getInstance();
    const QString pending = model.tempSelectedRecurrenceOption;
    const bool dayOnly = pending == optionAt(14);
    const bool withDay = dayOnly || pending == optionAt(9);
    const QString text = m_rptNum->text();

    // Tested before the conversion below, because an empty text also reads as 0 and would get the
    // notice for an invalid number.
    if (text.isEmpty() && !dayOnly) {
        ToastNotification::ShowToastMessage(ENTER_NUMBER);
        return;
    }
    if (withDay && model.strSelectedDay.isEmpty()) {
        ToastNotification::ShowToastMessage(SELECT_A_DAY);
        return;
    }
    // With at most three digits these are all the ways to type zero, so they get their own notice;
    // "007" passes and reads 7.
    if (text == QLatin1String("0") || text == QLatin1String("00") || text == QLatin1String("000")) {
        ToastNotification::ShowToastMessage(GREATER_THAN_ZERO);
        return;
    }
    // Text that is not a number, the weekday layout's blank included, reads 0.
    const int value = text.toInt();
    if (value == 0 && !dayOnly) {
        ToastNotification::ShowToastMessage(VALID_NUMBER);
        return;
    }
    // The weekday-only layout arrives here with 0, since its zero is exempt from the check above.
    model.num = value;
    if (withDay)
        model.arrWeekDays = QStringList { model.strSelectedDay };
    // The model is complete before the broadcast, because listeners run inside that call and would
    // otherwise find the old option.
    model.strSelectedRecurrenceOption = pending;
    model.tempSelectedRecurrenceOption.clear();
    RecurrenceAnswer::broadcast(WEEKLY_REPEAT_TYPE_CHANGED, QStringLiteral("RECURRENCE"));
    fadeOut();
}

void EveryAlternatePopup::onClosed()
{
    // The pointer is null if the stage was destroyed first, and then there is nothing left to
    // unregister from.
    if (auto *s = qobject_cast<Stage *>(m_listeningOn.data())) {
        s->softKeyboardNotice().removeEventListeners(this);
        s->keyDownNotice().removeEventListeners(this);
    }
    m_listeningOn = nullptr;
    m_keyboardTop = -1;
    // The base class still has to stop the scroll hint, release the focus and take the pop-up off
    // the stack.
    RecurrencePopupFrame::onClosed();
}
