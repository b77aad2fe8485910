/*
 * Turns touch and mouse input on a chat row into either a long press that starts selection mode or
 * a tap, and keeps the row's selected flag in the bubble's own copy and in the host's list. Both
 * kinds of input meet in pressDown, pressEnd and release, which share one timer, one scroll
 * listener and one pressed flag. What a tap does is decided when the finger lifts, from the
 * selection flag in AppModel that the bubbles share. After a selection tap the host's rows are
 * counted again to settle the copy text and the Copy button.
 */
#include "com/components/renderers/sharedNotes/ChatBubble.h"

#include "clock/StepTimer.h"
#include "com/components/renderers/sharedNotes/ChatBubbleHost.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/utils/DateUtils.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/vemtik/nativeExtension/Android/Vibrate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>

namespace {

using namespace Qt::StringLiterals;

const QString kRowId = u"rowid"_s;
const QString kSelected = u"isSelected"_s;

} // namespace

ChatBubble::ChatBubble(ChatBubbleHost *host, QWidget *parent)
    : ListItemRenderer(parent)
    , m_host(host)
    , m_press(new StepTimer(PRESS_MS, this))
{
    // Qt delivers touch events to a widget only with this attribute set; event() depends on them.
    setAttribute(Qt::WA_AcceptTouchEvents);
    connect(m_press, &StepTimer::timeout, this, &ChatBubble::pressFired);
}

ChatBubble::~ChatBubble()
{
    // The listener's callback captures this bubble, so its registration must not outlive it.
    stopScrollListening();
}

// The row is stored first because isSelected reads it, and the look is settled before bindRow
// draws. A value that holds no map becomes an empty row, so bindRow must cope with one.
void ChatBubble::setData(const QVariant &data)
{
    m_row = data.toMap();
    m_selectedLook = isSelected();
    bindRow(m_row);
    update();
}

// Gives 0 when the row has no rowid, so callers that must tell the two apart check for the key
// itself.
qint64 ChatBubble::rowId() const
{
    return m_row.value(kRowId).toLongLong();
}

bool ChatBubble::isOwnRow(const QVariantMap &row)
{
    const QString shareType = row.value(u"ShareType"_s).toString();
    if (shareType == "SHARED"_L1)
        return true;
    if (shareType != "GROUP_MESSAGE"_L1)
        return false;
    // The comparison is exact, letter case included.
    return row.value(u"SentByEmail"_s).toString() == AppModel::getInstance().gcmRegisteredEmailID;
}

bool ChatBubble::isSelected() const
{
    return m_row.value(kSelected).toBool();
}

// Changes the look alone. The flag in the row is written by selectionTap through writeRowField.
void ChatBubble::setSelectedLook(bool selected)
{
    if (m_selectedLook == selected)
        return;
    m_selectedLook = selected;
    update();
}

QString ChatBubble::timeText(const QVariant &sharedDateTime)
{
    QString details = DateUtils::GetDateTimeDetails(sharedDateTime.toDateTime());
    // Only the first match is replaced, four characters by two: "12 May at 10:30" becomes "12 May,
    // 10:30". A text without it comes back unchanged.
    const qsizetype at = details.indexOf(" at "_L1);
    if (at >= 0)
        details.replace(at, 4, ", "_L1);
    return details;
}

bool ChatBubble::isPressTiming() const
{
    return m_press->isActive();
}

bool ChatBubble::canSelect(const QVariantMap &) const
{
    return true;
}

void ChatBubble::writeRowField(const QString &key, const QVariant &value)
{
    m_row.insert(key, value);
    // Without the rowid check, a row lacking one would count as id 0 and could match another such
    // row in the list.
    if (!m_host || !m_row.contains(kRowId))
        return;
    const qint64 id = rowId();
    // chatRows returns a reference, so the insert below changes the host's own list and not a
    // copy.
    for (QVariantMap &row : m_host->chatRows()) {
        if (row.value(kRowId).toLongLong() == id) {
            row.insert(key, value);
            return;
        }
    }
}

void ChatBubble::drawBubble(QPainter &painter, const QRectF &body, Tail tail, qreal radius,
    qreal tailSize, const QColor &fill)
{
    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    if (tail != Tail::None) {
        // Square the corner under the tail, then add the tail itself.
        const bool right = tail == Tail::Right;
        const qreal edge = right ? body.right() : body.left();
        // The square is held to half the shorter side, as the rounding of a small body is. A body
        // 100 by 12 with radius 8 gives a square of 6.
        const qreal side = std::min(radius, std::min(body.width(), body.height()) / 2);
        QPainterPath corner;
        corner.addRect(right ? QRectF(edge - side, body.top(), side, side)
                             : QRectF(edge, body.top(), side, side));
        // Uniting the shapes leaves one outline, so the stroke below draws no line between body
        // and tail.
        path = path.united(corner);
        QPainterPath triangle;
        triangle.moveTo(edge, body.top());
        triangle.lineTo(right ? edge + tailSize : edge - tailSize, body.top());
        // The tail never reaches below the body, however large tailSize is.
        triangle.lineTo(edge, body.top() + std::min(tailSize, body.height()));
        triangle.closeSubpath();
        path = path.united(triangle);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, fill);
    QColor outline = QColor::fromRgb(OUTLINE_COLOR);
    outline.setAlphaF(0.5);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(path);
    painter.restore();
}

QFont ChatBubble::chatFont(int pixelSize, bool bold)
{
    QFont font(u"calibri"_s);
    // Qt refuses a pixel size of zero or less, so 1 is the floor.
    font.setPixelSize(std::max(1, pixelSize));
    font.setBold(bold);
    return font;
}

bool ChatBubble::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->points().isEmpty())
            break;
        // Accepting the begin is what brings the later updates and the end here, and it keeps Qt
        // from making mouse events of the same touch, which would count the press twice.
        event->accept();
        pressDown();
        return true;
    }
    case QEvent::TouchUpdate: {
        auto *touch = static_cast<QTouchEvent *>(event);
        // Sliding off ends the press for good: coming back does not revive it, since m_pressed is
        // set again only by a new press.
        if (m_pressed && !touch->points().isEmpty()
            && !rect().contains(touch->points().first().position().toPoint()))
            pressEnd();
        event->accept();
        return true;
    }
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        const bool over = !touch->points().isEmpty()
            && rect().contains(touch->points().first().position().toPoint());
        event->accept();
        release(over);
        return true;
    }
    case QEvent::TouchCancel:
        pressEnd();
        event->accept();
        return true;
    default:
        break;
    }
    return ListItemRenderer::event(event);
}

void ChatBubble::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        ListItemRenderer::mousePressEvent(event);
        return;
    }
    // The press is the bubble's alone: the list under it must not take it.
    event->accept();
    pressDown();
}

void ChatBubble::mouseMoveEvent(QMouseEvent *event)
{
    // A held button grabs the mouse, so moving off the bubble is a leave.
    if (m_pressed && !rect().contains(event->position().toPoint()))
        pressEnd();
    event->accept();
}

void ChatBubble::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        ListItemRenderer::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    release(rect().contains(event->position().toPoint()));
}

void ChatBubble::leaveEvent(QEvent *event)
{
    if (m_pressed)
        pressEnd();
    ListItemRenderer::leaveEvent(event);
}

void ChatBubble::hideEvent(QHideEvent *event)
{
    // Off the screen: nothing of a press may fire later.
    pressEnd();
    ListItemRenderer::hideEvent(event);
}

void ChatBubble::paintEvent(QPaintEvent *)
{
    if (!m_selectedLook)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(SELECTED_COLOR));
}

void ChatBubble::pressDown()
{
    // Set before the mode check, because a tap in selection mode still needs it; only the timing
    // is left out then.
    m_pressed = true;
    AppModel &model = AppModel::getInstance();
    if (model.isChatSelectionModeOn)
        return;
    m_press->start();
    // One registration at most: a press that begins while the listener is still there reuses it.
    if (m_scrollListener == 0) {
        m_scrollListener
            = model.addEventListener(QString(IS_SCROLLING), this, [this](const AppModelEvent &) {
                  // A scrolled list is no press: neither long nor a tap.
                  m_press->stop();
                  // With this cleared, the lift that follows is not taken for a tap by release.
                  m_pressed = false;
                  stopScrollListening();
              });
    }
}

void ChatBubble::pressEnd()
{
    m_pressed = false;
    m_press->stop();
    stopScrollListening();
}

void ChatBubble::release(bool over)
{
    // Worked out before pressEnd, which clears m_pressed.
    const bool tap = m_pressed && over;
    pressEnd();
    if (!tap)
        return;
    // Read at the lift and not at the press, so a press that has just turned the mode on ends in
    // selectionTap.
    if (AppModel::getInstance().isChatSelectionModeOn)
        selectionTap();
    else
        onRectClick();
}

void ChatBubble::stopScrollListening()
{
    // Zero means no listener, so the several ways a press can end may each call this.
    if (m_scrollListener == 0)
        return;
    AppModel::getInstance().removeEventListener(m_scrollListener);
    m_scrollListener = 0;
}

// Leaves m_pressed set, which lets the coming lift still count.
void ChatBubble::pressFired()
{
    stopScrollListening();
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    Vibrate().vibrate(Vibrate::ChatDuration);
    if (m_host)
        m_host->setChatSelectionOn();
    AppModel::getInstance().isChatSelectionModeOn = true;
    ToastNotification::ShowToastMessage(QString(SELECTION_MODE_ON));
    // The finger still down: lifting it over this bubble selects it.
}

void ChatBubble::selectionTap()
{
    if (m_row.isEmpty() || !canSelect(m_row))
        return;
    const bool selected = !isSelected();
    // Written before the walk, which reads the host's rows and not m_row.
    writeRowField(kSelected, selected);
    setSelectedLook(selected);
    walkSelection();
}

// With one selected row its text is set and the button shown; with two or more the text is emptied
// and the button hidden; with none only the text is emptied.
void ChatBubble::walkSelection()
{
    if (!m_host)
        return;
    int selected = 0;
    // The const view keeps the loop from detaching the shared list, which would copy it.
    for (const QVariantMap &row : std::as_const(m_host->chatRows())) {
        if (!row.value(kSelected).toBool())
            continue;
        if (++selected == 1) {
            m_host->setSelectedChatText(copyTextOf(row));
            continue;
        }
        // The second selected row settles the result, so the rest need not be read.
        m_host->setCopyButtonShown(false);
        m_host->setSelectedChatText(QString());
        return;
    }
    if (selected == 1)
        m_host->setCopyButtonShown(true);
    else
        m_host->setSelectedChatText(QString());
}
