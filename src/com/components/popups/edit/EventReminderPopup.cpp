/*
 * Wraps the edit control for one stored item and sizes itself to it. The constructor makes the
 * head and the note link and starts listening for the close event; the control follows in build,
 * once the pop-up is opened and dataObj is known. The link is a plain label whose taps come
 * through eventFilter and lead to openNote. Whichever way it closes, onClosed drops the listener,
 * hides the control and clears the stage's keyboard focus.
 */
#include "com/components/popups/edit/EventReminderPopup.h"

#include "com/components/controls/edit/EventReminder.h"
#include "com/components/popups/DialogLook.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/DataModel/NotesDAO.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

EventReminderPopup::EventReminderPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_labHead(new QLabel(EVENT_HEAD, this))
    , m_labNote(new QLabel(OPEN_NOTE, this))
{
    setClosesOnOutsideTap(true);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("EventReminderPopup { background: #FFFFFF; }"
                                 "QLabel#labHead { background: #33475B; color: #FFFFFF; }"
                                 "QLabel#labNote { color: #FFFFFF; }"));
    m_labHead->setObjectName(QStringLiteral("labHead"));
    m_labHead->setAlignment(Qt::AlignCenter);
    m_labHead->setContentsMargins(12, 10, 12, 10);
    m_labNote->setObjectName(QStringLiteral("labNote"));
    m_labNote->setAlignment(Qt::AlignCenter);
    m_labNote->setContentsMargins(12, 8, 12, 8);
    // The label's background comes from its palette, which setLinkPressed changes; the style sheet
    // sets only its text colour.
    m_labNote->setAutoFillBackground(true);
    // A label has no clicked signal, so its presses and releases are caught in eventFilter.
    m_labNote->installEventFilter(this);
    setLinkPressed(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_labHead);
    column->addWidget(m_labNote);

    // Heard from the first step of creation until removal.
    AppModel::getInstance().addEventListener(
        AppModelEvent::CLOSE_POPUP, this, [this](const AppModelEvent &) { closeFromControl(); });
}

EventReminderPopup::~EventReminderPopup()
{
    // Listening starts in the constructor, so a pop-up that was never opened has a listener to
    // remove too.
    AppModel::getInstance().removeEventListeners(this);
}

void EventReminderPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) {
        auto *popup = new EventReminderPopup;
        // A map without "dataObj" leaves it invalid; build then adds no control.
        popup->dataObj = data.toMap().value(QStringLiteral("dataObj"));
        return popup;
    });
}

int EventReminderPopup::widthFor(int stageWidth)
{
    // Whole-number arithmetic: a stage width of 1000 gives 950, while 460 gives 437 and is raised
    // to 440.
    return qMax(stageWidth * 95 / 100, MIN_WIDTH);
}

void EventReminderPopup::onOpened()
{
    build();
}

void EventReminderPopup::build()
{
    // An existing control is kept, so a repeated call does not insert a second one.
    if (m_control || !dataObj.isValid())
        return;
    const ItemRow row = ItemRow::of(dataObj);
    // Stored back so that the control and openNote work from the same row.
    dataObj = row.toVariant();
    // A type other than exactly "Event", a missing one included, is handled as a reminder.
    const bool event
        = row.value(QStringLiteral("EventReminderType")).toString() == QLatin1String("Event");
    m_labHead->setText(event ? QString(EVENT_HEAD) : QString(REMINDER_HEAD));
    m_control = new EventReminder(
        event ? QString(EventReminder::EVENT) : QString(EventReminder::REMINDER), dataObj, this);
    // The cast holds because the constructor installed a QVBoxLayout. Index 1 places the control
    // between the head and the link.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_control);
    // Must come before updateLayout below, as a layout counts no height for hidden widgets.
    m_control->show();

    Stage *s = stage();
    // Without a stage or its screens the name stays empty, and the link is shown.
    const QString active = s && s->screens() ? s->screens()->activeScreenName() : QString();
    m_labNote->setVisible(active != NOTE_SCREEN);
    const AppModel &model = AppModel::getInstance();
    const DialogLook::Sizes sizes = DialogLook::sizesFor(model.deviceRes, model.stageWidth);
    DialogLook::setPixelFont(m_labHead, sizes.headFont, true);
    DialogLook::setPixelFont(m_labNote, sizes.buttonFont);
    // The control and the fonts have changed the content's height, so the size is worked out from
    // them now.
    if (s)
        updateLayout(s->size());
}

void EventReminderPopup::closeFromControl()
{
    // Removed before closing, so that another close event cannot start this a second time. close()
    // then leads to onClosed, which can repeat these steps without effect.
    AppModel::getInstance().removeEventListeners(this);
    if (m_control)
        m_control->hide();
    close();
}

void EventReminderPopup::onClosed()
{
    AppModel::getInstance().removeEventListeners(this);
    if (m_control)
        m_control->hide();
    if (Stage *s = stage())
        s->clearKeyboardFocus();
}

void EventReminderPopup::setLinkPressed(bool pressed)
{
    m_linkPressed = pressed;
    QPalette palette = m_labNote->palette();
    // fromRgb ignores the alpha byte, so colours written as six hex digits come out opaque.
    palette.setColor(QPalette::Window, QColor::fromRgb(pressed ? LINK_PRESSED_COLOR : LINK_COLOR));
    m_labNote->setPalette(palette);
}

bool EventReminderPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_labNote) {
        if (event->type() == QEvent::MouseButtonPress) {
            setLinkPressed(true);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // Qt sends the release to the widget that took the press, even if the finger has left
            // it. Sliding off the link before lifting therefore cancels the tap.
            const bool inside = m_labNote->rect().contains(
                static_cast<QMouseEvent *>(event)->position().toPoint());
            setLinkPressed(false);
            if (inside)
                openNote();
            return true;
        }
    }
    return Popup::eventFilter(watched, event);
}

void EventReminderPopup::openNote()
{
    // The id is copied out before close(), and the pop-up's own members are not used after it.
    const QString noteId = ItemRow::of(dataObj).value(QStringLiteral("UNoteID")).toString();
    close();
    NotesDAO().getNoteInfo(noteId);
}

void EventReminderPopup::updateLayout(const QSize &stageSize)
{
    const int width = widthFor(stageSize.width());
    setFixedWidth(width);
    // Height follows the content; the title line wraps, so ask at this width.
    // The column is not invalidated here: that asks for another layout pass,
    // which runs this again, for as long as the pop-up is open; its children
    // invalidate it themselves when their sizes change.
    QLayout *column = layout();
    // A box layout answers -1 for the height at a width when none of its items depends on width;
    // the size hint then decides.
    const int content = qMax(column->totalHeightForWidth(width), column->totalSizeHint().height());
    // Content taller than the stage is held to the stage's height.
    setFixedHeight(qMin(content, stageSize.height()));
}
