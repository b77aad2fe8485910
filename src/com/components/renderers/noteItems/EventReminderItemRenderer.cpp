#include "com/components/renderers/noteItems/EventReminderItemRenderer.h"

#include "clock/Clock.h"
#include "com/components/controls/TextColour.h"
#include "com/components/controls/WrappedLabel.h"
#include "com/components/popups/edit/EventReminderPopup.h"
#include "com/model/AppModel.h"
#include "com/model/ReadableSize.h"
#include "com/model/icon/CardIconModel.h"
#include "com/utils/DateUtils.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

struct Metrics
{
    int side;
    int margin;
    int titleFont;
    int dateFont;
};

Metrics metricsFor(const QString &density)
{
    if (density == QLatin1String("LOW"))
        return { 40, 6, 14, ReadableSize::LOW_TEXT_PX };
    if (density == QLatin1String("MEDIUM"))
        return { 48, 8, 16, 12 };
    if (density == QLatin1String("VERY_HIGH"))
        return { 72, 12, 24, 18 };
    if (density == QLatin1String("VERY_VERY_HIGH"))
        return { 96, 16, 32, 24 };
    return { 60, 10, 20, 15 };
}

void setFontPx(QLabel *label, int px, bool bold)
{
    QFont f = label->font();
    f.setPixelSize(px);
    f.setBold(bold);
    label->setFont(f);
}

constexpr int BORDER = 2;
constexpr int SEPARATOR_GAP = 8;

// What the border, the margins, the square and its separator take of a
// card's width.
int besideTheTexts(int margin, int side)
{
    return 2 * margin + side + 2 * SEPARATOR_GAP + 1 + 2 * BORDER;
}

// A card's width that shows a text line `line` wide on one line: a pixel
// each side for the label's own rounding of the advances.
int widthAroundLine(int line, int margin, int side)
{
    return line + 2 + besideTheTexts(margin, side);
}

} // namespace

EventReminderItemRenderer::EventReminderItemRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_title(new WrappedLabel(this))
    , m_date(new WrappedLabel(this))
{
    setObjectName(QStringLiteral("EventReminderItemRenderer"));
    for (QLabel *label : { m_title, m_date }) {
        label->setTextFormat(Qt::PlainText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        TextColour::keep(label, QColor::fromRgb(0x464646));
    }
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(true);
    m_date->setObjectName(QStringLiteral("dateLine"));
    // A narrow card (a month strip's at "LOW", a place's long name) breaks
    // the line rather than lose its time or its place.
    m_date->setWordWrap(true);
    m_stage = Stage::current();
    applyDensity();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString EventReminderItemRenderer::dateLineOf(const QVariantMap &row)
{
    const QVariant context = row.value(QStringLiteral("UContextID"));
    // A row with a non-empty UContextID is described by its place, and its StartDate is not looked
    // at.
    if (!context.isNull() && !context.toString().isEmpty())
        return QString(LOCATION_PREFIX) + row.value(QStringLiteral("SelectedWeekDays")).toString();
    QDateTime start = row.value(QStringLiteral("StartDate")).toDateTime();
    // Converting changes the zone, not the moment. An invalid date skips this and is passed on as
    // it is.
    if (start.isValid())
        start = start.toTimeZone(Clock::zone());
    return DateUtils::GetDateTimeDetails(start);
}

int EventReminderItemRenderer::widthForOneLineDate(const QString &density)
{
    const Metrics m = metricsFor(density);
    // A label's own font, without making one.
    QFont font = QApplication::font("QLabel");
    font.setPixelSize(m.dateFont);
    // Two-digit day and hour, in another year: no line is longer.
    const QDateTime widest(QDate(2099, 9, 30), QTime(12, 59), Clock::zone());
    const int line = QFontMetrics(font).horizontalAdvance(DateUtils::GetDateTimeDetails(widest));
    return widthAroundLine(line, m.margin, m.side);
}

int EventReminderItemRenderer::leastWidth() const
{
    const int line = m_date->fontMetrics().horizontalAdvance(m_date->text());
    return widthAroundLine(line, m_margin, m_side);
}

void EventReminderItemRenderer::setData(const QVariant &data)
{
    if (!data.isValid() || data.isNull()) {
        m_row = ItemRow();
        m_title->clear();
        m_date->clear();
        m_picture = QImage();
        update();
        return;
    }
    m_row = ItemRow::of(data);
    const QVariantMap &columns = m_row.columns();
    m_reminder = columns.value(QStringLiteral("EventReminderType")).toString()
        == QLatin1String("Reminder");
    m_picture = CardIconModel::getInstance().getIcon(iconKey());
    m_title->setText(columns.value(QStringLiteral("EventReminderTitle")).toString());
    m_date->setText(dateLineOf(columns));
    applyForm();
    // A card already laid out keeps its size: its new texts are placed now.
    if (hasOwnSize())
        placeTexts();
    updateGeometry();
    update();
}

QColor EventReminderItemRenderer::kindColor() const
{
    return QColor::fromRgb(m_reminder ? REMINDER_COLOR : EVENT_COLOR);
}

QString EventReminderItemRenderer::iconKey() const
{
    return m_reminder ? QStringLiteral("Card_Reminder") : QStringLiteral("Card_Event");
}

QString EventReminderItemRenderer::activeScreenName() const
{
    // Prefers the stage remembered at construction and falls back on the current one; with
    // neither, the name is empty.
    auto *stage = qobject_cast<Stage *>(m_stage.data());
    if (!stage)
        stage = Stage::current();
    return stage && stage->screens() ? stage->screens()->activeScreenName() : QString();
}

void EventReminderItemRenderer::applyForm()
{
    m_homeForm = activeScreenName() == HOME_SCREEN;
}

void EventReminderItemRenderer::applyDensity()
{
    const Metrics m = metricsFor(AppModel::getInstance().deviceRes);
    m_side = m.side;
    m_margin = m.margin;
    setFontPx(m_title, m.titleFont, true);
    setFontPx(m_date, m.dateFont, false);
}

int EventReminderItemRenderer::textWidth(int cardWidth) const
{
    const int fixed = besideTheTexts(m_margin, m_side);
    if (m_homeForm) {
        auto *stage = qobject_cast<Stage *>(m_stage.data());
        const int stageWidth = stage ? stage->width() : cardWidth;
        // Never wider than the card itself: a narrower list would cut it.
        return qMax(40, qMin(stageWidth * 92 / 100, cardWidth) - fixed);
    }
    return qMax(40, cardWidth - fixed);
}

int EventReminderItemRenderer::wrappedHeight(const QLabel *label, int textWidth)
{
    // A wrapped label's own size hint picks its own width, often far
    // narrower: only the height at the card's text width counts.
    const int height = label->heightForWidth(textWidth);
    return height > 0 ? height : label->sizeHint().height();
}

int EventReminderItemRenderer::heightForWidth(int width) const
{
    const int text = textWidth(width);
    const int textHeight = wrappedHeight(m_title, text) + wrappedHeight(m_date, text);
    return qMax(m_side, textHeight) + 2 * m_margin + 2 * BORDER;
}

QSize EventReminderItemRenderer::sizeHint() const
{
    // A card not laid out yet (a month group's strip asks first) still has
    // Qt's made-up default width.
    const int w = testAttribute(Qt::WA_Resized) && width() > 0 ? width() : UNSIZED_WIDTH;
    return { w, heightForWidth(w) };
}

void EventReminderItemRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    placeTexts();
    if (heightForWidth(width()) != height())
        updateGeometry();
}

void EventReminderItemRenderer::placeTexts()
{
    const int text = textWidth(width());
    const int left = BORDER + m_margin + m_side + 2 * SEPARATOR_GAP + 1;
    const int title = wrappedHeight(m_title, text);
    const int dateHeight = wrappedHeight(m_date, text);
    const int top = qMax(BORDER + m_margin, (height() - title - dateHeight) / 2);
    m_title->setGeometry(left, top, text, title);
    m_date->setGeometry(left, top + title, text, dateHeight);
}

void EventReminderItemRenderer::showEvent(QShowEvent *event)
{
    ListItemRenderer::showEvent(event);
    applyForm();
}

void EventReminderItemRenderer::hideEvent(QHideEvent *event)
{
    ListItemRenderer::hideEvent(event);
    // A press cut short by hiding must not count as a tap later.
    m_pressed = false;
}

void EventReminderItemRenderer::paintEvent(QPaintEvent *)
{
    if (m_row.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The two-pixel pen is centred on the line, so an inset of one keeps the whole border inside
    // the widget.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (m_homeForm) {
        p.fillRect(rect(), QColor::fromRgb(HOME_BACKGROUND));
    } else {
        p.fillRect(rect(), QColor::fromRgb(CARD_BACKGROUND));
        QColor border = QColor::fromRgb(BORDER_COLOR);
        border.setAlphaF(0.5);
        p.setPen(QPen(border, BORDER));
        p.drawRect(card);
    }
    const QRectF square(BORDER + m_margin, (height() - m_side) / 2.0, m_side, m_side);
    QPainterPath path;
    path.addRoundedRect(square, CORNER_RADIUS, CORNER_RADIUS);
    p.fillPath(path, kindColor());
    if (!m_picture.isNull()) {
        QSize size = m_picture.size();
        // Only a picture larger than the square is shrunk, to fit three quarters of it: for a side
        // of 60, 120 x 80 becomes 45 x 30. Smaller ones keep their size.
        if (size.width() > m_side || size.height() > m_side)
            size.scale(m_side * 3 / 4, m_side * 3 / 4, Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(square.center());
        p.drawImage(target, m_picture);
    }
    const qreal x = square.right() + SEPARATOR_GAP;
    p.setPen(QPen(QColor::fromRgb(0xC8CED4), 1));
    // The line stops a fifth of the side short at both ends, so a square of 60 gets a line of 36.
    p.drawLine(QPointF(x, square.top() + m_side / 5.0), QPointF(x, square.bottom() - m_side / 5.0));
}

void EventReminderItemRenderer::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    // Accepting the press is what brings the matching release to this card.
    event->accept();
}

void EventReminderItemRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    // The tap stops here: the list and the screen beneath never see it.
    event->accept();
    // Sliding off the card before lifting cancels the tap.
    const bool tapped = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (!tapped || m_row.isNull())
        return;
    if (auto *stage = qobject_cast<Stage *>(m_stage.data()))
        stage->clearKeyboardFocus();
    auto *popup = new EventReminderPopup;
    // The row is handed over before open(), so the pop-up has it when it opens.
    popup->dataObj = m_row.toVariant();
    popup->open(this, true);
}
