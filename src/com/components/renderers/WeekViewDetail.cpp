#include "com/components/renderers/WeekViewDetail.h"

#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

struct Openers
{
    WeekViewDetail::ItemOpener evtRem;
    WeekViewDetail::ItemOpener todo;
};

// One set of openers serves every line; as a function-local static it is made on first use, so it
// does not depend on the order of static initialisation.
Openers &openers()
{
    static Openers o;
    return o;
}

struct Sizes
{
    int line;
    int dayWidth;
    int dayFont;
    int weekdayFont;
    int titleFont;
    int detailFont;
    int icon;
    int gap;
};

Sizes sizesFor(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::LOW)
        return { 62, 56, 22, 12, 15, 12, 30, 4 };
    if (deviceRes == ResolutionManager::MEDIUM)
        return { 74, 66, 26, 14, 17, 14, 36, 5 };
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return { 118, 104, 40, 22, 26, 21, 58, 8 };
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return { 156, 136, 52, 28, 34, 27, 76, 10 };
    // HIGH and any unknown class name end here.
    return { 96, 84, 32, 18, 21, 17, 46, 6 };
}

void setPixelFont(QWidget *w, int px, bool bold = false)
{
    QFont f = w->font();
    f.setPixelSize(px);
    f.setBold(bold);
    w->setFont(f);
}

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// The ignored width policy and the minimum of 1 keep a long text from widening the line; the label
// takes the width its layout gives it and the rest of the text is clipped.
QLabel *textLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(1);
    return label;
}

} // namespace

// The coloured block: paints its colour and turns touches into the line's
// press, release and tap.
class WeekItemBlock : public QWidget
{
public:
    WeekItemBlock(WeekViewDetail *line, QWidget *parent)
        : QWidget(parent)
        , m_line(line)
    {
        setObjectName(QStringLiteral("weekBlock"));
    }

    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An unknown kind that is not expired has an invalid colour, and its block is left
        // unpainted while its labels still show.
        if (!color.isValid())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(rect(), 4, 4);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_down = true;
        m_line->press();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The finger leaving the block ends the press without a tap.
        if (m_down && !rect().contains(event->position().toPoint())) {
            // With the flag cleared, moving back in does not press again, and the later mouse
            // release is ignored.
            m_down = false;
            m_line->release();
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_down)
            return;
        m_down = false;
        // The look is restored before the tap, so the block no longer shows as pressed while the
        // opener runs. The tap comes last; nothing of the block is used after it.
        m_line->release();
        if (rect().contains(event->position().toPoint()))
            m_line->tap();
    }
    // A block hidden in mid-press forgets it, so a release that comes later cannot count as a tap
    // on whatever row is shown by then.
    void hideEvent(QHideEvent *) override { m_down = false; }

private:
    WeekViewDetail *m_line;
    bool m_down = false;
};

// The comparison is exact, including case. For to-do lists both colours are the same, so a
// released block looks as it did before the press.
WeekViewDetail::KindLook WeekViewDetail::lookFor(const QString &eventType)
{
    if (eventType == EVENT)
        return { QColor(0x6FAC62), QColor(0x7DB471), QLatin1StringView("Card_Event") };
    if (eventType == REMINDER)
        return { QColor(0xFA7381), QColor(0xFF8181), QLatin1StringView("Card_Reminder") };
    if (eventType == TODO)
        return { QColor(0x3DC1FF), QColor(0x3DC1FF), QLatin1StringView("Card_TodoList") };
    return {};
}

int WeekViewDetail::titleLimit(const QString &deviceRes)
{
    return deviceRes == ResolutionManager::LOW ? 25 : 35;
}

// The two dots come on top of the limit: on LOW a title of 40 characters becomes 25 + 2 = 27,
// while one of exactly 25 stays whole.
QString WeekViewDetail::cutTitle(const QString &title, const QString &deviceRes)
{
    const int limit = titleLimit(deviceRes);
    if (title.size() <= limit)
        return title;
    return title.left(limit) + ELLIPSIS;
}

int WeekViewDetail::dayEndSpace(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::LOW)
        return 20;
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return 30;
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return 40;
    return 25;
}

void WeekViewDetail::setItemOpeners(ItemOpener openEvtRem, ItemOpener openTodo)
{
    openers() = { std::move(openEvtRem), std::move(openTodo) };
}

WeekViewDetail::WeekViewDetail(QWidget *parent)
    : ListItemRenderer(parent)
    , m_block(new WeekItemBlock(this, this))
    , m_dayColumn(new QWidget(this))
    , m_dayNumber(textLabel(m_dayColumn))
    , m_weekday(textLabel(m_dayColumn))
    , m_picture(new QLabel(m_block))
    , m_pictureFade(new QGraphicsOpacityEffect(m_picture))
    , m_title(textLabel(m_block))
    , m_left(textLabel(m_block))
    , m_due(textLabel(m_block))
    , m_secondLine(new QHBoxLayout)
    , m_outer(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("WeekViewDetail"));
    setAutoFillBackground(false);
    m_dayNumber->setObjectName(QStringLiteral("dayNumber"));
    m_weekday->setObjectName(QStringLiteral("weekday"));
    m_title->setObjectName(QStringLiteral("title"));
    // The line has room for a second title line: a cut title still reads
    // whole where a wide font would cut it again.
    m_title->setWordWrap(true);
    m_left->setObjectName(QStringLiteral("timeOrStatus"));
    m_due->setObjectName(QStringLiteral("due"));
    m_picture->setObjectName(QStringLiteral("picture"));
    m_dayNumber->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_weekday->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_due->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_picture->setAlignment(Qt::AlignCenter);
    m_pictureFade->setOpacity(1.0);
    m_picture->setGraphicsEffect(m_pictureFade);
    for (QLabel *l : { m_title, m_left, m_due })
        setTextColor(l, QColor(TEXT_COLOR));
    for (QLabel *l : { m_dayNumber, m_weekday })
        setTextColor(l, QColor(0x33475B));
    m_titleColor = QColor(TEXT_COLOR);
    // The day column takes no touches.
    m_dayColumn->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *day = new QVBoxLayout(m_dayColumn);
    day->setContentsMargins(0, 0, 0, 0);
    day->setSpacing(0);
    day->addWidget(m_dayNumber);
    day->addWidget(m_weekday);
    day->addStretch(1);

    m_secondLine->setContentsMargins(0, 0, 0, 0);
    m_secondLine->setSpacing(4);
    m_secondLine->addWidget(m_left);
    m_secondLine->addWidget(m_due);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addLayout(m_secondLine);

    auto *inBlock = new QHBoxLayout(m_block);
    inBlock->addWidget(m_picture);
    inBlock->addLayout(texts, 1);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(m_dayColumn);
    line->addWidget(m_block, 1);

    m_outer->setSpacing(0);
    m_outer->addLayout(line, 1);

    applySizes(AppModel::getInstance().deviceRes);
    setData(QVariant());
}

WeekViewDetail::~WeekViewDetail() = default;

QWidget *WeekViewDetail::block() const
{
    return m_block;
}

QColor WeekViewDetail::blockColor() const
{
    return m_block->color;
}

qreal WeekViewDetail::pictureOpacity() const
{
    return m_pictureFade->opacity();
}

std::pair<int, int> WeekViewDetail::secondLineShares() const
{
    return { m_secondLine->stretch(0), m_secondLine->stretch(1) };
}

void WeekViewDetail::applySizes(const QString &deviceRes)
{
    const Sizes s = sizesFor(deviceRes);
    m_lineHeight = s.line;
    m_dayColumn->setFixedWidth(s.dayWidth);
    setPixelFont(m_dayNumber, s.dayFont, true);
    setPixelFont(m_weekday, s.weekdayFont);
    setPixelFont(m_title, s.titleFont, true);
    setPixelFont(m_left, s.detailFont);
    setPixelFont(m_due, s.detailFont);
    m_picture->setFixedSize(s.icon, s.icon);
    m_block->layout()->setContentsMargins(s.gap * 2, s.gap, s.gap * 2, s.gap);
    m_block->layout()->setSpacing(s.gap * 2);
    // The bottom margin set here is only the base; setData() replaces it with one that includes
    // the space after a day.
    m_outer->setContentsMargins(0, s.gap / 2, s.gap, s.gap / 2);
}

void WeekViewDetail::setData(const QVariant &data)
{
    m_row = ItemRow::holdsRow(data) ? ItemRow::of(data).columns() : data.toMap();
    const QString &res = AppModel::getInstance().deviceRes;

    QString dayText;
    QString weekdayText;
    if (m_row.value(QStringLiteral("Heading")).toBool()) {
        const QStringList words = m_row.value(QStringLiteral("HeadTitle")).toString().split(u' ');
        dayText = words.value(0);
        weekdayText = words.value(1);
    }
    m_dayNumber->setText(dayText);
    m_weekday->setText(weekdayText);

    m_title->setText(cutTitle(m_row.value(QStringLiteral("Title")).toString(), res));
    const QString kind = m_row.value(QStringLiteral("EventType")).toString();
    const bool todo = kind == TODO;
    m_left->setText(
        m_row.value(todo ? QStringLiteral("ItemStatus") : QStringLiteral("Time")).toString());
    m_secondLine->setStretch(0, todo ? 60 : 24);
    m_secondLine->setStretch(1, todo ? 40 : 74);
    m_due->setText(m_row.value(QStringLiteral("DueDate")).toString());

    m_dayEnd = m_row.value(QStringLiteral("DataEnd")).toBool() ? dayEndSpace(res) : 0;
    QMargins margins = m_outer->contentsMargins();
    margins.setBottom(sizesFor(res).gap / 2 + m_dayEnd);
    m_outer->setContentsMargins(margins);

    m_expired = m_row.value(QStringLiteral("DueDate")).toString() == EXPIRED;
    const KindLook look = lookFor(kind);
    const QImage &icon = look.iconKey.isEmpty()
        ? AppModel::getInstance().otherIcon()
        : CardIconModel::getInstance().getIcon(look.iconKey);
    const int side = m_picture->width();
    m_picture->setPixmap(icon.isNull() || m_row.isEmpty()
            ? QPixmap()
            : QPixmap::fromImage(
                icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    showLook(false);
    m_block->setVisible(!m_row.isEmpty());
    updateGeometry();
}

void WeekViewDetail::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    setTextColor(m_title, color);
}

// Expired wins over the kind, both before and after a press. Otherwise an event goes from 0x6FAC62
// through the pressed colour to 0x7DB471 and keeps that last colour until the next setData().
void WeekViewDetail::showLook(bool afterRelease)
{
    const KindLook look = lookFor(m_row.value(QStringLiteral("EventType")).toString());
    if (m_expired) {
        m_block->color = QColor(EXPIRED_COLOR);
        m_pictureFade->setOpacity(EXPIRED_OPACITY);
        setTitleColor(QColor(EXPIRED_TITLE_COLOR));
    } else {
        m_block->color = afterRelease ? look.releasedColor : look.color;
        m_pictureFade->setOpacity(1.0);
        setTitleColor(QColor(TEXT_COLOR));
    }
    m_block->update();
}

void WeekViewDetail::press()
{
    m_block->color = QColor(PRESSED_COLOR);
    m_block->update();
}

void WeekViewDetail::release()
{
    showLook(true);
}

// Kind and id are copied out of the row first, so the opener's argument does not depend on m_row
// while it runs. An unknown kind or an unset opener makes the tap do nothing.
void WeekViewDetail::tap()
{
    const QString kind = m_row.value(QStringLiteral("EventType")).toString();
    const QString id = m_row.value(QStringLiteral("intRefID")).toString();
    const Openers &o = openers();
    if ((kind == EVENT || kind == REMINDER) && o.evtRem)
        o.evtRem(id);
    else if (kind == TODO && o.todo)
        o.todo(id);
}

// The line's height comes on top of the margins: the last line of a day on HIGH asks for 96 + 3 +
// 28 = 127 pixels.
QSize WeekViewDetail::sizeHint() const
{
    const QMargins m = m_outer->contentsMargins();
    return { 400, m_lineHeight + m.top() + m.bottom() };
}
