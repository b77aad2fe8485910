/*
 * Builds the shell the recurrence pop-ups share and runs their life from creation to closing. The
 * constructor lays out heading, body and button bar and queues complete(), which has the subclass
 * fill its content, asks the stage for a layout pass and starts a requested scroll hint. Size is
 * decided in updateLayout() and the vertical position in place(), which also corrects moves made
 * from outside. fadeOut() ends in close(), and onClosed() cleans up focus, animation and stack
 * entry.
 */
#include "com/components/popups/recurrence/RecurrencePopupFrame.h"

#include "com/components/popups/DialogLook.h"
#include "com/model/AppModel.h"
#include "ui/ListRenderer.h"
#include "ui/PopupManager.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace {

constexpr int MinWidth = 410;
constexpr int WideWidth = 680;
constexpr int WideFrom = 620;
constexpr int StartMaxWidth = 600;
constexpr int StartMaxHeight = 700;
constexpr int ScrollHintMs = 600;
constexpr int ScrollHintPast = 100;

int percentOf(int side, int percent)
{
    // Multiplying first keeps the precision; the division then drops the fraction, so 75 % of 833
    // is 624.
    return side * percent / 100;
}

} // namespace

RecurrencePopupFrame::RecurrencePopupFrame(const QString &name, QWidget *parent)
    : Popup(name, parent)
    , m_labHead(new QLabel(this))
    , m_body(new QWidget(this))
    , m_bodyLayout(new QVBoxLayout(m_body))
    , m_buttonBar(new QWidget(this))
{
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("RecurrencePopupFrame { background: #FFFFFF; }"
                                 "QLabel#labHead { background: #33475B; color: #FFFFFF; }"
                                 "QWidget#buttonBar { border-top: 1px solid #C8CED4; }"
                                 "QPushButton { border: none; background: #FFFFFF;"
                                 " color: #1C6FB8; }"
                                 "QPushButton:pressed { background: #D5E5F4; }"));

    m_labHead->setObjectName(QStringLiteral("labHead"));
    m_labHead->setAlignment(Qt::AlignCenter);
    m_labHead->setContentsMargins(16, 14, 16, 14);
    m_labHead->setTextFormat(Qt::PlainText);
    // An explicit minimum replaces the width the text would ask for, so a long heading does not
    // force the layout wider.
    m_labHead->setMinimumWidth(1);
    DialogLook::setPixelFont(m_labHead, 30, true);
    m_body->setObjectName(QStringLiteral("body"));
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    m_buttonBar->setObjectName(QStringLiteral("buttonBar"));
    // A plain QWidget paints its style sheet border only with this attribute.
    m_buttonBar->setAttribute(Qt::WA_StyledBackground);
    m_buttonBar->setFixedHeight(80);
    auto *bar = new QHBoxLayout(m_buttonBar);
    // The top margin of 1 keeps the buttons from covering the bar's border line.
    bar->setContentsMargins(0, 1, 0, 0);
    bar->setSpacing(1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_labHead);
    column->addWidget(m_body, 1);
    column->addWidget(m_buttonBar);

    // The opener sets its fields and opens the pop-up in this turn of the
    // loop; filling waits for them.
    QTimer::singleShot(0, this, &RecurrencePopupFrame::complete);
}

RecurrencePopupFrame::~RecurrencePopupFrame() = default;

QVariantAnimation *RecurrencePopupFrame::scrollHintAnimation() const
{
    return m_scrollHint;
}

QPushButton *RecurrencePopupFrame::addButton(const QString &label)
{
    auto *button = new QPushButton(label, m_buttonBar);
    // The count before appending is the button's index, so the first button added reports 0 to
    // buttonTapped().
    const int index = int(m_buttons.size());
    button->setObjectName(QStringLiteral("btn%1").arg(index));
    // Tapping a button leaves the focus where it was, for example in a text input of the body.
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    DialogLook::setPixelFont(button, 28);
    // A second tap during the fade would otherwise commit and broadcast the answer again.
    connect(button, &QPushButton::clicked, this, [this, index] {
        if (!m_fading)
            buttonTapped(index);
    });
    m_buttonBar->layout()->addWidget(button);
    m_buttons.append(button);
    return button;
}

ListRenderer *RecurrencePopupFrame::addList(int rowHeight)
{
    auto *list = new ListRenderer(m_body);
    list->setObjectName(QStringLiteral("optionList"));
    list->setFrameShape(QFrame::NoFrame);
    list->setItemExtent(rowHeight);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bodyLayout->addWidget(list, 1);
    return list;
}

void RecurrencePopupFrame::complete()
{
    if (m_creationComplete)
        return;
    // Set before the layout pass below, since updateLayout() keeps to the provisional size while
    // this is false.
    m_creationComplete = true;
    // Outside taps are this pop-up's to judge: only the top entry goes.
    connect(this, &Popup::outsideTapped, this, [this] {
        if (AppModel::getInstance().topPopup() == this)
            fadeOut();
    });
    completeCreation();
    if (Stage *s = stage())
        s->popups()->layoutPopup(this);
    // Once laid out, so the list knows how far it scrolls.
    if (m_hintList) {
        // Polishing and activating the layout settle the geometry now; the hint reads the viewport
        // height and scroll range straight away.
        m_hintList->ensurePolished();
        if (QLayout *l = layout())
            l->activate();
        startScrollHint(m_hintList);
    }
}

void RecurrencePopupFrame::fadeOut()
{
    // A repeated call must not start a second fade, whose end would close the pop-up once more.
    if (m_fading || !isOpen())
        return;
    m_fading = true;
    m_fade = fadeOutThen(FADE_MS, [this] { close(); });
}

QSize RecurrencePopupFrame::fullSize(const QSize &stage, int maxHeight)
{
    // A stage 840 wide gives 630, which is above 620 and becomes 680; one 800 wide gives 600 and
    // keeps it. At 400 the share of 300 is raised to 410 and then cut back to the stage's 400.
    const int share = percentOf(stage.width(), 75);
    int width = share > WideFrom ? WideWidth : qMax(share, MinWidth);
    width = qMin(width, stage.width());
    const int height = std::min({ percentOf(stage.height(), 85), maxHeight, stage.height() });
    return { width, height };
}

QSize RecurrencePopupFrame::startSize(const QSize &stage)
{
    const int width
        = qMin(qBound(MinWidth, percentOf(stage.width(), 75), StartMaxWidth), stage.width());
    const int height = qMin(percentOf(stage.height(), 85), StartMaxHeight);
    return { width, height };
}

void RecurrencePopupFrame::updateLayout(const QSize &stageSize)
{
    if (!m_creationComplete) {
        if (hasStartSize())
            resize(startSize(stageSize));
        else
            Popup::updateLayout(stageSize);
        return;
    }
    const int cap = maxHeight();
    if (cap > 0) {
        resize(fullSize(stageSize, cap));
        return;
    }
    // Sized to the content, in the rule's width.
    const QSize rule = fullSize(stageSize, MAX_HEIGHT);
    // The content decides the height here, limited only by the stage; MAX_HEIGHT above serves just
    // to obtain the width.
    const int height = qMin(sizeHint().height(), stageSize.height());
    resize(rule.width(), height);
}

void RecurrencePopupFrame::place()
{
    Stage *s = stage();
    if (!s || !isOpen())
        return;
    // Computed from the stage and not from the current y(), so that calling this repeatedly does
    // not shift the pop-up further each time.
    const int centred = (s->height() - height()) / 2;
    const int target = placeY(centred);
    if (target == y())
        return;
    // move() can call moveEvent() before it returns, and the flag keeps that from leading back
    // into this method.
    m_placing = true;
    move(x(), target);
    m_placing = false;
}

void RecurrencePopupFrame::moveEvent(QMoveEvent *event)
{
    Popup::moveEvent(event);
    // A move from outside, such as the stage's centring, would otherwise undo what placeY() asks
    // for.
    if (!m_placing)
        place();
}

void RecurrencePopupFrame::playScrollHint(ListRenderer *list)
{
    // Only noted here; complete() starts the glide once the list has its final size.
    m_hintList = list;
}

void RecurrencePopupFrame::startScrollHint(ListRenderer *list)
{
    QScrollBar *bar = list->scrollBar();
    // Past the measured height: the list rests at its end, then glides up.
    const int from = list->viewport()->height() + ScrollHintPast;
    bar->setValue(from);
    auto *hint = new QVariantAnimation(this);
    hint->setDuration(ScrollHintMs);
    // The bar clamps its value, so the animation must start from the same clamped one. A viewport
    // 600 high asks for 700; with a maximum of 400 the glide starts at 400, and with a maximum of
    // 0 nothing moves.
    hint->setStartValue(qMin(from, bar->maximum()));
    hint->setEndValue(0);
    hint->setEasingCurve(QEasingCurve::OutCubic);
    // The animation belongs to the pop-up, so it may outlive the list's scroll bar.
    const QPointer<QScrollBar> target(bar);
    connect(hint, &QVariantAnimation::valueChanged, this, [target](const QVariant &v) {
        if (target)
            target->setValue(v.toInt());
    });
    m_scrollHint = hint;
    // The animation deletes itself at its end, which turns m_scrollHint null again.
    hint->start(QAbstractAnimation::DeleteWhenStopped);
}

void RecurrencePopupFrame::onClosed()
{
    if (m_scrollHint)
        m_scrollHint->stop();
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    AppModel &model = AppModel::getInstance();
    // RepeatPopup takes itself off the stack before it opens a follow-up, so another pop-up may be
    // on top by now and must keep its entry.
    if (model.topPopup() == this)
        model.removePopup(this);
}
