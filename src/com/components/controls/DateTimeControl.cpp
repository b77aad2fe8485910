#include "com/components/controls/DateTimeControl.h"

#include "clock/Clock.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/utils/DateClass.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace {

const QColor TEXT { 0x22, 0x22, 0x22 };
const QColor SEPARATOR_COLOR { 0xC8, 0xCE, 0xD4 };

constexpr int EDGE_PADDING = 5; // top, bottom and right
constexpr double SEPARATOR_HEIGHT = 0.7;

// The separator's height follows its row's, so it must not hold the row up:
// were it counted in the row's height, each row taller than its content, even
// for one pass, would keep itself tall through it and shrink back over many.
// It counts for nothing in the row's height and asks for its share in its
// hint, which the row's vertical centring gives it.
class Separator : public QFrame
{
public:
    using QFrame::QFrame;
    void setHeightShare(int height)
    {
        if (height == m_height)
            return;
        m_height = height;
        updateGeometry();
    }
    QSize sizeHint() const override { return { minimumWidth(), m_height }; }
    QSize minimumSizeHint() const override { return { minimumWidth(), 0 }; }

private:
    int m_height = 0;
};

struct RowSizes
{
    int leftPaddingAndGap;
    int textSize;
    int separatorWeight;
};

RowSizes sizesFor(const QString &density)
{
    if (density == ResolutionManager::LOW)
        return { 8, 22, 2 };
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 15, 30, 3 };
    // Every density other than the two above gets these sizes.
    return { 15, 24, 2 };
}

} // namespace

DateTimeControl::DateTimeControl(
    const QString &kind, const QDateTime &date, const QString &timeText, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_date(date)
    , m_picture(new QLabel(this))
    , m_separator(new Separator(this))
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("DateTimeControl"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_separator->setObjectName(QStringLiteral("separator"));
    m_text->setObjectName(QStringLiteral("text"));

    m_separator->setFrameShape(QFrame::NoFrame);
    m_separator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    m_separator->setAutoFillBackground(true);
    QPalette sp = m_separator->palette();
    sp.setColor(QPalette::Window, SEPARATOR_COLOR);
    m_separator->setPalette(sp);

    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->setAttribute(Qt::WA_TranslucentBackground);
    m_text->setAutoFillBackground(false);
    // A date is short and must read whole: its row gives it its width. A
    // time text may be cut by a narrow row.
    if (kind != DATE)
        m_text->setMinimumWidth(1);
    QPalette tp = m_text->palette();
    tp.setColor(QPalette::WindowText, TEXT);
    m_text->setPalette(tp);

    auto *row = new QHBoxLayout(this);
    row->addWidget(m_picture, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_separator, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // No alignment in the layout: the text takes the rest of the row.
    row->addWidget(m_text, 1);
    applyDensity(AppModel::getInstance().deviceRes);

    m_text->setText(kind == DATE ? dateText(Clock::toLocal(date).date()) : timeText);
    // Any kind but the two gets the catalogue's fallback.
    m_picture->setPixmap(QPixmap::fromImage(CardIconModel::getInstance().getIcon(kind)));
}

void DateTimeControl::applyDensity(const QString &density)
{
    const RowSizes s = sizesFor(density);
    layout()->setContentsMargins(s.leftPaddingAndGap, EDGE_PADDING, EDGE_PADDING, EDGE_PADDING);
    layout()->setSpacing(s.leftPaddingAndGap);
    m_separator->setFixedWidth(s.separatorWeight);
    QFont f = m_text->font();
    f.setFamily(QStringLiteral("calibri"));
    f.setPixelSize(s.textSize);
    f.setBold(false);
    m_text->setFont(f);
}

// The kind passed here decides what changes, not the one given at construction; the picture and
// kind() stay as they were.
void DateTimeControl::setValue(
    const QString &kind, int day, int month, int year, const QString &text)
{
    if (kind == DATE) {
        m_date = localMidnight(day, month, year);
        // The text of the date kept, so a day past the month's end reads as
        // the day it became.
        m_text->setText(dateText(Clock::toLocal(m_date).date()));
    } else {
        m_text->setText(text);
    }
    update();
}

QString DateTimeControl::getTimeValue() const
{
    return m_text->text();
}

QString DateTimeControl::dateText(const QDate &date)
{
    if (!date.isValid())
        return {};
    // The month name is looked up from 0, while QDate counts from 1, so September (9) asks for 8.
    return QString::number(date.day()) + SEPARATOR + DateClass::GetMonthName(date.month() - 1)
        + SEPARATOR + QString::number(date.year());
}

// Counting starts on the first of January and adds months before days. Starting on a first keeps
// addMonths() from shortening the day to fit a month. Month 12 becomes January of the next year,
// and day 0 the last day of the month before. Year 0 does not exist in QDate, so it yields an
// invalid date and dateText() then shows nothing.
QDateTime DateTimeControl::localMidnight(int day, int month, int year)
{
    const QDate date = QDate(year, 1, 1).addMonths(month).addDays(qint64(day) - 1);
    // startOfDay: where midnight falls in a clock change, the day's first
    // moment.
    return date.isValid() ? date.startOfDay(Clock::zone()) : QDateTime();
}

void DateTimeControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    static_cast<Separator *>(m_separator)
        ->setHeightShare(qRound(event->size().height() * SEPARATOR_HEIGHT));
}
