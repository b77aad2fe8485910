#include "com/components/renderers/TagScrollRenderer.h"

#include "clock/Clock.h"
#include "com/components/controls/MyScroller.h"
#include "com/components/controls/ScrollEdgeHint.h"
#include "com/components/renderers/MultimediaItemRenderer.h"
#include "com/components/renderers/NoteTileRenderer.h"
#include "com/components/renderers/NotebookRenderer.h"
#include "com/components/renderers/noteItems/EventReminderItemRenderer.h"
#include "com/components/renderers/noteItems/PictureItemRenderer.h"
#include "com/components/renderers/noteItems/QuickNoteTitleRenderer.h"
#include "com/components/renderers/noteItems/ToDoListRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/utils/DateClass.h"
#include "ui/ScreenStack.h"
#include "ui/ScrollNearEnd.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QVBoxLayout>
#include <algorithm>

namespace {

struct Sizes
{
    int headingHeight;
    int fontPixels;
    int lineWeight;
};

// A resolution name other than the two tested, an empty one included, gets the smallest set: a 40
// pixel heading, 24 pixel text and a 1 pixel line.
Sizes sizesFor(const QString &deviceRes)
{
    if (deviceRes == QLatin1String("VERY_VERY_HIGH"))
        return { 80, 34, 2 };
    if (deviceRes == QLatin1String("VERY_HIGH"))
        return { 50, 26, 1 };
    return { 40, 24, 1 };
}

// Pads to six hex digits, because a style sheet needs the leading zeros: 0x0094A7 becomes
// "#0094a7", where an unpadded number would give "#94a7".
QString colorName(quint32 rgb)
{
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

// Answers false when there is no stage, no screen stack or no active screen, so a row built that
// early takes the accent colour.
bool activeIsHome()
{
    const Stage *stage = Stage::current();
    const Screen *active = stage && stage->screens() ? stage->screens()->activeScreen() : nullptr;
    return active && active->screenName() == QLatin1String("Homescreen");
}

// Link and quick-text cards paint no face of their own: elsewhere they sit on
// the home screen's white card or a white list. The strip is see-through, so
// over the voice search's mid-tone list they would show it, and their grey
// texts would not read.
ListItemRenderer *withWhiteFace(ListItemRenderer *card)
{
    card->setAutoFillBackground(true);
    QPalette face = card->palette();
    face.setColor(QPalette::Window, Qt::white);
    card->setPalette(face);
    return card;
}

ListItemRenderer *makeCard(TagScrollRenderer::Card card, QWidget *parent)
{
    using Card = TagScrollRenderer::Card;
    switch (card) {
    case Card::Picture:
        return new PictureItemRenderer(parent);
    case Card::Multimedia:
        return withWhiteFace(new MultimediaItemRenderer(parent));
    case Card::EventReminder:
        return new EventReminderItemRenderer(parent);
    case Card::Todo:
        return new ToDoListRenderer(parent);
    case Card::Notebook:
        return new NotebookRenderer(parent);
    case Card::QuickNote:
        return withWhiteFace(new QuickNoteTitleRenderer(parent));
    case Card::NoteTile:
        break;
    }
    return new NoteTileRenderer(parent);
}

// An event card has no width of its own: it takes the unsized width, or
// more where its date line needs more to stay on one line. One that would
// run past the end of the strip's window (`end`, or -1 while the row has no
// width yet) ends at it, as long as its date line still fits on one line.
int eventCardWidth(const EventReminderItemRenderer &card, int x, int end)
{
    const int least = card.leastWidth();
    const int own = std::max(EventReminderItemRenderer::UNSIZED_WIDTH, least);
    if (end < 0 || x + own <= end || end - x < least)
        return own;
    return end - x;
}

QDateTime created(const QVariant &row)
{
    static const QString key = QStringLiteral("CreatedDateTime");
    // A plain map is read where it is: made a row or taken out, it would be
    // copied.
    if (row.typeId() == QMetaType::QVariantMap)
        return static_cast<const QVariantMap *>(row.constData())->value(key).toDateTime();
    return ItemRow::of(row).value(key).toDateTime();
}

} // namespace

TagScrollRenderer::Card TagScrollRenderer::cardFor(const QVariantMap &row)
{
    const QString kind = row.value(QStringLiteral("AttachmentType")).toString();
    if (kind == u"PICTURE" || kind == u"VIDEO")
        return Card::Picture;
    if (kind == u"VOICE" || kind == u"FILE" || kind == u"Weblink" || kind == u"Contacts"
        || kind == u"RECOMMENDATION")
        return Card::Multimedia;
    if (kind == u"Reminder" || kind == u"Event")
        return Card::EventReminder;
    if (kind == u"TODO")
        return Card::Todo;
    if (kind == u"Notebook")
        return Card::Notebook;
    if (kind == u"QuickNote")
        return Card::QuickNote;
    return Card::NoteTile;
}

QVariantList TagScrollRenderer::sortResultByMonthWeekDay(const QVariantList &rows)
{
    return sortResultByMonthWeekDay(rows, Clock::zone());
}

QVariantList TagScrollRenderer::sortResultByMonthWeekDay(
    const QVariantList &rows, const QTimeZone &zone)
{
    // Keyed by the instant: a zone conversion per row costs more than the
    // whole sort at 100,000 rows, so the local month is worked out once a
    // group.
    struct Dated
    {
        bool valid;
        qint64 at; // ms since the epoch
        qsizetype index;
    };
    std::vector<Dated> sorted;
    sorted.reserve(std::size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QDateTime at = created(rows.at(i));
        sorted.push_back({ at.isValid(), at.isValid() ? at.toMSecsSinceEpoch() : 0, i });
    }
    // Newest first; a row without a date goes last.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Dated &a, const Dated &b) {
        if (a.valid != b.valid)
            return a.valid;
        return a.at > b.at;
    });
    QVariantList groups;
    QVariantList current;
    QDate first;
    bool firstValid = false;
    qint64 monthStart = 0; // the first instant of the group's local month
    auto close = [&] {
        if (current.isEmpty())
            return;
        const QString heading = firstValid ? DateClass::GetFullMonthName(first.month() - 1)
                + QLatin1Char(' ') + QString::number(first.year())
                                           : QString();
        groups.append(
            QVariant(QVariantList { QVariantMap { { QString(DATE_HEADING), heading } }, current }));
        current.clear();
    };
    for (const Dated &d : sorted) {
        // Newest first: a row before its group's month start begins a new one.
        const bool sameGroup
            = !current.isEmpty() && d.valid == firstValid && (!d.valid || d.at >= monthStart);
        if (!sameGroup) {
            close();
            firstValid = d.valid;
            if (d.valid) {
                // Stamps may come as UTC instants or local times; the month
                // is the local calendar's either way.
                const QDate day = QDateTime::fromMSecsSinceEpoch(d.at, zone).date();
                first = QDate(day.year(), day.month(), 1);
                monthStart = QDateTime(first, QTime(0, 0), zone).toMSecsSinceEpoch();
            }
        }
        current.append(rows.at(d.index));
    }
    close();
    return groups;
}

void TagScrollRenderer::registerWithUi()
{
    // The factory returns a filled row that has no parent yet.
    UiRegistry::registerWidget(NAME, [](const QVariant &data) {
        auto *row = new TagScrollRenderer;
        row->setData(data);
        return row;
    });
}

TagScrollRenderer::TagScrollRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_heading(new QLabel(this))
    , m_count(new QLabel(this))
    , m_line(new QFrame(this))
    , m_scroll(new MyScroller(this))
    , m_stripContent(new QWidget)
    , m_strip(new QHBoxLayout(m_stripContent))
{
    const Sizes sizes = sizesFor(AppModel::getInstance().deviceRes);
    m_headingHeight = sizes.headingHeight;
    m_color = activeIsHome() ? ON_HOME_COLOR : ACCENT_COLOR;
    setAttribute(Qt::WA_TranslucentBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(6, 0, 6, 0);
    for (QLabel *label : { m_heading, m_count }) {
        QFont font = label->font();
        font.setPixelSize(sizes.fontPixels);
        label->setFont(font);
        label->setFixedHeight(sizes.headingHeight);
        label->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(colorName(m_color)));
    }
    head->addWidget(m_heading);
    head->addStretch(1);
    head->addWidget(m_count);
    layout->addLayout(head);
    m_line->setFixedHeight(sizes.lineWeight);
    m_line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colorName(m_color)));
    layout->addWidget(m_line);

    m_strip->setContentsMargins(4, 4, 4, 4);
    m_strip->setSpacing(8);
    m_strip->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_scroll->setWidget(m_stripContent);
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The strip itself is see-through; a rule without a selector would reach
    // every card's controls too, and a check box on a see-through palette
    // draws no outline.
    m_scroll->setObjectName(QStringLiteral("strip"));
    m_stripContent->setObjectName(QStringLiteral("stripContent"));
    m_scroll->setStyleSheet(
        QStringLiteral("#strip, #strip > QWidget, #stripContent { background: transparent; }"));
    m_scroll->hide();
    layout->addWidget(m_scroll);
    // A strip made a few cards at a time grows as it nears its end.
    growNearScrollEnd(m_scroll->horizontalScrollBar(), this, [this] {
        if (m_cardsAtATime > 0)
            moreCards();
    });
}

TagScrollRenderer::~TagScrollRenderer() = default;

void TagScrollRenderer::clearStrip()
{
    for (ListItemRenderer *card : std::as_const(m_cards))
        delete card;
    m_cards.clear();
    m_rows.clear();
    m_scroll->hide();
}

void TagScrollRenderer::setData(const QVariant &data)
{
    clearStrip();
    m_heading->clear();
    m_count->clear();
    const QVariantList group = data.toList();
    if (group.size() < 2) {
        updateGeometry();
        return; // malformed: an empty row
    }
    m_heading->setText(group.at(0).toMap().value(DATE_HEADING).toString());
    const QVariant rows = group.at(1);
    if (rows.typeId() != QMetaType::QVariantList) {
        m_count->setText(QStringLiteral("0"));
        updateGeometry();
        return;
    }
    m_rows = rows.toList();
    m_count->setText(QString::number(m_rows.size()));
    addCards(m_cardsAtATime > 0 ? m_cardsAtATime : m_rows.size());
    m_scroll->setVisible(!m_cards.isEmpty());
    updateGeometry();
}

void TagScrollRenderer::addCards(qsizetype count)
{
    const qsizetype end = std::min(m_rows.size(), m_cards.size() + count);
    for (qsizetype i = m_cards.size(); i < end; ++i) {
        const QVariant &row = m_rows.at(i);
        ListItemRenderer *card = makeCard(cardFor(ItemRow::of(row).columns()), m_stripContent);
        // Every card is handed the row's shared record.
        card->setData(ItemRow::holdsRow(row) ? row : ItemRow(row.toMap()).toVariant());
        m_strip->addWidget(card, 0, Qt::AlignTop);
        m_cards.append(card);
        if (m_stripContent->isVisible())
            card->show();
    }
    fitCards();
    if (m_cardsAtATime > 0 && m_cards.size() < m_rows.size())
        growWhileUnfilled(m_scroll, Qt::Horizontal, this, [this] { moreCards(); });
}

bool TagScrollRenderer::moreCards()
{
    if (m_cards.size() >= m_rows.size())
        return false;
    addCards(std::max(1, m_cardsAtATime));
    return true;
}

QList<int> TagScrollRenderer::groupHeights(const QVariantList &groups, QWidget *host, int rowWidth)
{
    // Shown, as a row is, so its cards measure as they are drawn; it goes
    // before anything is painted.
    TagScrollRenderer probe(host);
    probe.setGeometry(0, -10000, rowWidth, probe.height());
    QList<int> heights;
    heights.reserve(groups.size());
    for (const QVariant &group : groups) {
        probe.hide();
        probe.setData(group);
        probe.show();
        heights.append(probe.sizeHint().height());
    }
    probe.hide();
    probe.setData(QVariant());
    return heights;
}

void TagScrollRenderer::fitCards()
{
    const QMargins margins = m_strip->contentsMargins();
    // The strip spans the row: its window ends where the row does.
    const int end = hasOwnSize() ? width() - margins.right() : -1;
    int x = margins.left();
    int height = 0;
    for (ListItemRenderer *card : std::as_const(m_cards)) {
        QSize hint = card->sizeHint();
        if (const auto *event = qobject_cast<const EventReminderItemRenderer *>(card))
            hint.setWidth(eventCardWidth(*event, x, end));
        // A card whose texts wrap needs the height of its width, which its
        // hint may fall short of.
        if (card->hasHeightForWidth())
            hint.setHeight(std::max(hint.height(), card->heightForWidth(hint.width())));
        card->setFixedSize(hint);
        height = std::max(height, hint.height());
        x += hint.width() + m_strip->spacing();
    }
    m_stripContent->adjustSize();
    m_scroll->setFixedHeight(height + margins.top() + margins.bottom());
}

void TagScrollRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    if (event->size().width() == event->oldSize().width())
        return;
    const int before = m_scroll->height();
    fitCards();
    if (m_scroll->height() != before)
        updateGeometry();
}

void TagScrollRenderer::showEvent(QShowEvent *event)
{
    ListItemRenderer::showEvent(event);
    // Shown cards measure in the fonts and widths they are drawn with.
    const int before = m_scroll->height();
    fitCards();
    if (m_scroll->height() != before)
        updateGeometry();
}

QSize TagScrollRenderer::sizeHint() const
{
    // Without a strip the height is, for example, 40 + 1 + 6 = 47, where the 6 is the layout's
    // spacing of 2 and its bottom margin of 4.
    int height = m_headingHeight + m_line->height() + 6;
    // Asks whether the strip would show if this row did. Plain isVisible() is false until the row
    // itself is on screen, and the hint is needed before that.
    if (m_scroll->isVisibleTo(this))
        height += m_scroll->height();
    return { ListItemRenderer::sizeHint().width(), height };
}

QString TagScrollRenderer::heading() const
{
    return m_heading->text();
}

QString TagScrollRenderer::countText() const
{
    return m_count->text();
}

bool TagScrollRenderer::hasStrip() const
{
    return !m_cards.isEmpty();
}

// The list is a copy but the cards still belong to the strip, and they last until the next
// setData.
QList<ListItemRenderer *> TagScrollRenderer::cards() const
{
    return m_cards;
}

void TagScrollRenderer::markCutEnds(const QColor &ground)
{
    // Sized as for a row twice the heading's height: over a strip of tall
    // tiles a mark of the strip's own height would hide a third.
    ScrollEdgeHint::attach(m_scroll, ground, QColor::fromRgb(m_color), 2 * m_headingHeight);
}
