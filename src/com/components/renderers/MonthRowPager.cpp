#include "com/components/renderers/MonthRowPager.h"

#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/DataModel/Search/SearchRows.h"
#include "ui/ListRenderer.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

constexpr QLatin1StringView MONTH { "Month" };
constexpr QLatin1StringView YEAR { "Year" };
constexpr QLatin1StringView DATA { "Data" };
constexpr QLatin1StringView COUNT { "Count" };

// One request is open in the whole app; this is the row that sent it.
QPointer<MonthRowPager> &waitingRow()
{
    static QPointer<MonthRowPager> row;
    return row;
}

qsizetype indexOfMonth(
    const ObservableList<QVariant> &months, const QString &month, const QString &year)
{
    for (qsizetype i = 0; i < months.size(); ++i) {
        const QVariantMap record = months.at(i).toMap();
        if (record.value(MONTH).toString() == month && record.value(YEAR).toString() == year)
            return i;
    }
    return -1;
}

// Rows as shared handles: a tile that changes its row changes it for every
// holder of the strip.
QVariantList asItemRows(const QVariantList &rows)
{
    QVariantList out;
    out.reserve(rows.size());
    for (const QVariant &row : rows)
        out.append(ItemRow::holdsRow(row) ? row : ItemRow(row.toMap()).toVariant());
    return out;
}

// Same columns row by row, whether held as maps or as handles.
bool sameRows(const ObservableList<QVariant> &held, const QVariantList &rows)
{
    if (held.size() != rows.size())
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariant &a = held.at(i);
        const QVariant &b = rows.at(i);
        // A paged month holds tens of thousands of rows, mostly the very
        // handles handed back: those need no columns compared.
        if (ItemRow::holdsRow(a) && ItemRow::holdsRow(b)
            && ItemRow::of(a).sameRecord(ItemRow::of(b)))
            continue;
        if (a.toMap() != b.toMap())
            return false;
    }
    return true;
}

// Appends `page` to the Data of the month record `item`. The record and its
// list are taken out of the item while the list grows, so unless another
// holder shares them (who then keeps its rows as they were) the rows held are
// not copied: a page deep in a month costs what the page holds.
void appendToRecord(QVariant &item, const QVariantList &page)
{
    QVariantMap record = item.toMap();
    item = QVariant();
    QVariant &slot = record[DATA];
    QVariantList data = slot.toList();
    slot = QVariant();
    data.append(page);
    slot = data;
    item = record;
}

} // namespace

MonthRowPager::MonthRowPager(PageReader reader)
    : m_reader(std::move(reader))
{
    AppModel &model = AppModel::getInstance();
    model.loadingData.observe(this, [this](bool loading) {
        // Cleared with no "LoadMore" first: the page was empty or failed.
        if (!loading && isWaiting()) {
            const ListPageReply reply = m_reply;
            endWait();
            reply.fail();
        }
    });
    model.acMonthWiseData.observe(this, [this](const ListChange &change) {
        // A new month list: whatever comes for the old one is not ours.
        if (change.kind == ListChange::Kind::Reset && isWaiting()) {
            const ListPageReply reply = m_reply;
            endWait();
            reply.fail();
        }
    });
}

MonthRowPager::~MonthRowPager()
{
    if (isWaiting())
        endWait();
    AppModel &model = AppModel::getInstance();
    model.loadingData.unobserve(this);
    model.acMonthWiseData.unobserve(this);
    releaseAway(m_rows.items(), m_rows.size());
}

void MonthRowPager::releaseAway(QVariantList held, qsizetype rows)
{
    if (rows < RELEASE_AWAY_FROM || !QCoreApplication::instance())
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [held = std::move(held)]() mutable { SearchRows::releaseAll(std::move(held)); },
        Qt::QueuedConnection);
}

qsizetype MonthRowPager::rowsOfMonths(const QVariantList &months)
{
    qsizetype rows = 0;
    for (const QVariant &month : months)
        rows += month.toMap().value(DATA).toList().size();
    return rows;
}

void MonthRowPager::replaceMonths(ObservableList<QVariant> &months, const QVariantList &next)
{
    const QVariantList before = months.items();
    months = next;
    releaseAway(before, rowsOfMonths(before));
}

MonthRowPager *MonthRowPager::install(ListRenderer *strip, PageReader reader)
{
    Q_ASSERT(strip);
    auto pager = std::make_unique<MonthRowPager>(std::move(reader));
    MonthRowPager *row = pager.get();
    // A child of the strip, so its listeners retire with the strip's screen;
    // the strip deletes it before its children go.
    row->setParent(strip);
    strip->setList(&row->m_rows);
    strip->setPager(std::move(pager));
    return row;
}

void MonthRowPager::setRecord(const QVariant &record)
{
    if (!record.canConvert<QVariantMap>()) {
        if (isWaiting())
            endWait();
        m_month.clear();
        m_year.clear();
        const QVariantList held = m_rows.items();
        m_rows.clear();
        releaseAway(held, held.size());
        return;
    }
    const QVariantMap map = record.toMap();
    const QString month = map.value(MONTH).toString();
    const QString year = map.value(YEAR).toString();
    const QVariantList data = map.value(DATA).toList();
    // The record this row has just extended holds the rows the strip holds.
    if (month == m_month && year == m_year
        && (m_extending ? data.size() == m_rows.size() : sameRows(m_rows, data)))
        return;
    if (isWaiting())
        endWait();
    m_month = month;
    m_year = year;
    const QVariantList held = m_rows.items();
    m_rows = asItemRows(data);
    releaseAway(held, held.size());
}

QString MonthRowPager::monthText() const
{
    return m_year + QLatin1Char('-') + m_month;
}

int MonthRowPager::total() const
{
    return m_rows.isEmpty() ? 0 : m_rows.first().toMap().value(COUNT).toInt();
}

bool MonthRowPager::isWaiting() const
{
    return waitingRow() == this;
}

bool MonthRowPager::isAnyRowWaiting()
{
    return !waitingRow().isNull();
}

bool MonthRowPager::hasMore(int held) const
{
    return total() > held;
}

bool MonthRowPager::requestPage(int offset, const ListPageReply &reply)
{
    AppModel &model = AppModel::getInstance();
    if (model.loadingData || model.loadingMoreData || !m_reader || m_month.isEmpty())
        return false;
    waitingRow() = this;
    m_askedMonth = m_month;
    m_askedYear = m_year;
    m_reply = reply;
    model.addEventListener(AppModelEvent::LOAD_MORE, this, &MonthRowPager::onLoadMore);
    model.loadingData = true;
    model.loadingMoreData = true;
    // The reader may answer, or fail, before it returns.
    m_reader(monthText(), offset);
    return true;
}

void MonthRowPager::onLoadMore(const AppModelEvent &)
{
    if (!isWaiting())
        return;
    AppModel &model = AppModel::getInstance();
    const ListPageReply reply = m_reply;
    const QString month = m_askedMonth;
    const QString year = m_askedYear;
    endWait();

    const qsizetype at = indexOfMonth(model.acMonthWiseData, month, year);
    if (at < 0) {
        reply.fail(); // the screen lists that month no more
        return;
    }
    const QVariantList page = asItemRows(model.Moredata);
    reply.deliver(page);
    // The screen's record grows too: a row bound to it again shows the page,
    // and the strip, handed the same rows back, stays where it is.
    m_extending = true;
    model.acMonthWiseData.modify(at, [&page](QVariant &item) { appendToRecord(item, page); });
    m_extending = false;
}

void MonthRowPager::endWait()
{
    AppModel &model = AppModel::getInstance();
    model.removeEventListener(AppModelEvent::LOAD_MORE, this, &MonthRowPager::onLoadMore);
    m_reply = ListPageReply();
    m_askedMonth.clear();
    m_askedYear.clear();
    if (waitingRow() == this) {
        waitingRow() = nullptr;
        model.loadingMoreData = false;
    }
}
