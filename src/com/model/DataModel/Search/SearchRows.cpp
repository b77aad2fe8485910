#include "com/model/DataModel/Search/SearchRows.h"

#include "com/model/DataModel/DataAccess.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace SearchRows {

namespace {

// Rows stepped before a batch goes to a helper: small enough that the last
// batch, made on the worker itself, adds little after the scan ends, large
// enough that handing batches over (a helper woken for each) costs the scan
// little. The first batches are the smallest, so an answer of a hundred
// rows is made by the helpers too, not by the worker alone after its scan.
int batchRowsAfter(qsizetype stepped)
{
    return stepped < 128 ? 8 : stepped < 1024 ? 32 : 256;
}

// Rows a maker claims of a batch at a time: once its scan is done, the
// worker makes every row no helper has begun, so it waits at most for the
// few rows each busy helper is making, never for a whole batch or for a
// helper still to wake.
constexpr int kClaimRows = 4;
// Rows of a last batch worth a helper's waking up for.
constexpr int kSharedLastRows = 16;

// Texts longer than this rarely repeat down a column and would cost a copy.
constexpr qsizetype kLongestRepeated = 96;

enum class Reading { AsStored, Local, Utc };

// One key of every record: the column that supplies its value (the last of
// equal names), or none for a fixed value.
struct Key
{
    QString name;
    int column = -1;
    Reading reading = Reading::AsStored;
    QVariant fixed;
    bool handedBack = false; // the form's key column
    bool place = false; // the form's place key
    bool required = false; // the form's required stamp
};

std::vector<Key> keysOf(const SqliteStatement &st, const Form &form)
{
    std::vector<Key> all;
    const int n = st.columnCount();
    all.reserve(size_t(n) + 1);
    for (int i = 0; i < n; ++i) {
        Key key { st.columnName(i), i, Reading::AsStored, QVariant(), false, false, false };
        if (form.localStamps.contains(key.name))
            key.reading = Reading::Local;
        else if (form.utcStamps.contains(key.name))
            key.reading = Reading::Utc;
        all.push_back(std::move(key));
    }
    if (form.unselected)
        all.push_back({ QStringLiteral("Status"), -1, Reading::AsStored, QVariant(false), false,
            false, false });
    if (!form.placeKey.isEmpty())
        all.push_back({ form.placeKey, -1, Reading::AsStored, QVariant(QVariantList()), false,
            false, false });
    // Stable, so equal names keep their order and the last one wins.
    std::stable_sort(
        all.begin(), all.end(), [](const Key &a, const Key &b) { return a.name < b.name; });
    std::vector<Key> keys;
    keys.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        if (i + 1 == all.size() || all[i + 1].name != all[i].name)
            keys.push_back(std::move(all[i]));
    for (Key &key : keys) {
        key.handedBack = !form.keyColumn.isEmpty() && key.name == form.keyColumn;
        key.place = !form.placeKey.isEmpty() && key.name == form.placeKey;
        key.required = key.reading != Reading::AsStored && !form.requiredStamp.isEmpty()
            && key.name == form.requiredStamp;
    }
    return keys;
}

// Stepped rows, cell by cell: a text's bytes in one buffer, a number or a
// null in its cell, any other value as it came. What the worker writes as
// it steps and what the records' maker writes are on cache lines of their
// own, and no two batches share one: a helper making one batch's records
// would otherwise take the line away from the worker filling the next, at
// every cell.
struct alignas(64) Batch
{
    enum class Kind : qint8 { Null, Integer, Real, Text, Other };
    struct Cell
    {
        // A text's offset into bytes, the integer, the real's bits, or an
        // index into others.
        qint64 value;
        qint32 size; // a text's bytes
        Kind kind;
    };
    // Room for the whole batch is taken here, on the worker: the first
    // batches are small, so a rare word's few rows cost little. A batch
    // kept from an earlier read keeps the room it had.
    void start(quint64 readNumber, int columnCount, int rowCapacity, bool keyed)
    {
        read = readNumber;
        columns = columnCount;
        capacity = rowCapacity;
        rows = 0;
        nextRow.store(0, std::memory_order_relaxed);
        madeRows.store(0, std::memory_order_relaxed);
        bytes.clear();
        others.clear();
        const size_t cellsNeeded = size_t(capacity) * size_t(columns);
        if (cellsNeeded > cellRoom) {
            cells = std::make_unique_for_overwrite<Cell[]>(cellsNeeded);
            cellRoom = cellsNeeded;
        }
        records.reserve(capacity);
        if (keyed)
            keys.reserve(capacity);
    }

    size_t room() const { return bytes.capacity() + cellRoom * sizeof(Cell); }

    // No more rows come: room for the records (and keys, and places) is
    // made, for the makers to fill row by row in any order.
    void seal(bool keyed, bool placed)
    {
        records.resize(rows);
        out = records.data();
        if (keyed) {
            keys.resize(rows);
            outKeys = keys.data();
        }
        if (placed) {
            places.resize(size_t(rows));
            outPlaces = places.data();
        }
    }

    // Every row no maker has claimed counts as made without being made.
    void abandon()
    {
        const int claimed = nextRow.exchange(rows, std::memory_order_relaxed);
        if (claimed < rows)
            madeRows.fetch_add(rows - claimed, std::memory_order_relaxed);
    }

    // Returns once every claimed row is made.
    void waitUntilMade()
    {
        for (int made; (made = madeRows.load(std::memory_order_acquire)) < rows;)
            madeRows.wait(made, std::memory_order_acquire);
    }

    quint64 read = 0; // which read the rows are of
    int columns = 0;
    int capacity = 0;
    int rows = 0;
    std::string bytes;
    // Each row's cells in turn; written in place, as a copy pushed on
    // costs a store and a reload of every cell.
    std::unique_ptr<Cell[]> cells;
    size_t cellRoom = 0;
    std::vector<QVariant> others;
    // Made by the helpers and the worker into room the worker reserved: a
    // helper that asks for large blocks makes glibc sweep its small free
    // ones each time.
    // A row left out keeps an invalid record.
    alignas(64) QVariantList records;
    QStringList keys;
    std::vector<QVariant *> places;
    QVariant *out = nullptr;
    QString *outKeys = nullptr;
    QVariant **outPlaces = nullptr;
    // The next row to claim, and how many are made.
    std::atomic<int> nextRow { 0 };
    std::atomic<int> madeRows { 0 };

    void take(const SqliteStatement &st)
    {
        Cell *cell = cells.get() + size_t(rows) * size_t(columns);
        for (int c = 0; c < columns; ++c, ++cell) {
            sqlite3_value *stored = st.columnStoredValue(c);
            switch (sqlite3_value_type(stored)) {
            case SQLITE_NULL:
                *cell = { 0, 0, Kind::Null };
                break;
            case SQLITE_INTEGER:
                *cell = { sqlite3_value_int64(stored), 0, Kind::Integer };
                break;
            case SQLITE_FLOAT:
                *cell = { std::bit_cast<qint64>(sqlite3_value_double(stored)), 0, Kind::Real };
                break;
            case SQLITE_TEXT: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(stored));
                const int size = sqlite3_value_bytes(stored);
                *cell = { qint64(bytes.size()), qint32(size), Kind::Text };
                bytes.append(text, size_t(size));
                break;
            }
            default:
                *cell = { qint64(others.size()), 0, Kind::Other };
                others.push_back(st.columnValue(c));
            }
        }
        // The first row tells how much text the batch will hold.
        if (++rows == 1)
            bytes.reserve(bytes.size() * size_t(capacity) * 5 / 4);
    }
};

// What makeRecords remembers down a batch: the last text of each column
// (to share its string), the last stamp of each stamp key (to share its
// reading), and the keys' names.
struct Recent
{
    struct Text
    {
        qsizetype offset = -1;
        qsizetype size = -1;
        QString text;
    };
    struct Stamp
    {
        qsizetype offset = -1;
        qsizetype size = -1;
        QVariant reading;
    };
    std::vector<Text> texts;
    std::vector<Stamp> stamps;
    std::vector<size_t> stampKeys;
    // The keys' names of the read they were copied for, and its zone's
    // stamp maker: each thread's own, as a maker copies its date-time for
    // every stamp.
    std::vector<QString> names;
    std::optional<DataAccess::LocalStamps> localStamps;
    quint64 namesRead = 0;
};

// Kept by each thread between its batches: asked for anew, a kilobyte or
// more makes glibc sweep every small block freed before it, and a helper
// frees a released answer's hundreds of thousands.
Recent &recentOfThisThread(const Batch &batch, const std::vector<Key> &keys, const QTimeZone &zone)
{
    thread_local Recent recent;
    recent.texts.assign(size_t(batch.columns), {});
    recent.stamps.assign(keys.size(), {});
    recent.stampKeys.clear();
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k].reading != Reading::AsStored)
            recent.stampKeys.push_back(k);
    // A copy of its own, kept for the read's later batches: every record's
    // key shares it, and a name all the helpers shared would have their
    // counts of it fight over one cache line, row by row.
    if (recent.namesRead != batch.read) {
        recent.names.clear();
        for (const Key &key : keys)
            recent.names.emplace_back(key.name.constData(), key.name.size());
        recent.localStamps.emplace(zone);
        recent.namesRead = batch.read;
    }
    return recent;
}

// A stepped cell's value as a record would hold it.
QVariant storedValue(const Batch &batch, const Batch::Cell &cell)
{
    switch (cell.kind) {
    case Batch::Kind::Null:
        return QVariant();
    case Batch::Kind::Integer:
        return QVariant(cell.value);
    case Batch::Kind::Real:
        return QVariant(std::bit_cast<double>(cell.value));
    case Batch::Kind::Other:
        return batch.others[size_t(cell.value)];
    case Batch::Kind::Text:
        break;
    }
    return QVariant(QString::fromUtf8(batch.bytes.data() + cell.value, cell.size));
}

// Makes the batch's records; a text equal to the one above it in its column
// shares that one's string, and a stamp that one's reading (a phone book's
// rows often carry the one time they were all added at), or that of an
// equal text last read alike in another stamp column (an item not changed
// since it was made has one time for both).
void makeRecords(Batch &batch, const std::vector<Key> &keys, const QTimeZone &zone)
{
    int from = batch.nextRow.fetch_add(kClaimRows, std::memory_order_relaxed);
    if (from >= batch.rows)
        return;
    Recent &recent = recentOfThisThread(batch, keys, zone);
    std::vector<Recent::Stamp> &lastStamps = recent.stamps;
    const std::vector<size_t> &stampKeys = recent.stampKeys;
    auto sameText = [&](const Recent::Stamp &stamp, const Batch::Cell &cell) {
        return stamp.size == cell.size
            && std::memcmp(batch.bytes.data() + stamp.offset, batch.bytes.data() + cell.value,
                   size_t(cell.size))
            == 0;
    };
    std::vector<Recent::Text> &last = recent.texts;
    auto valueOf = [&](int column, const Batch::Cell &cell) -> QVariant {
        if (cell.kind != Batch::Kind::Text)
            return storedValue(batch, cell);
        const char *text = batch.bytes.data() + cell.value;
        Recent::Text &above = last[size_t(column)];
        if (above.size == cell.size
            && std::memcmp(batch.bytes.data() + above.offset, text, size_t(cell.size)) == 0)
            return QVariant(above.text);
        QString fresh = QString::fromUtf8(text, cell.size);
        if (cell.size <= kLongestRepeated)
            above = { cell.value, cell.size, fresh };
        return QVariant(std::move(fresh));
    };
    auto makeRow = [&](int r) {
        const Batch::Cell *cells = batch.cells.get() + size_t(r) * size_t(batch.columns);
        // Keys arrive sorted, so each one goes in at the end without a search.
        std::map<QString, QVariant> values;
        QVariant *place = nullptr;
        for (size_t k = 0; k < keys.size(); ++k) {
            const Key &key = keys[k];
            QVariant value;
            if (key.reading == Reading::AsStored) {
                value = key.column < 0 ? key.fixed : valueOf(key.column, cells[key.column]);
            } else {
                // A stamp is always a column's.
                const Batch::Cell *cell
                    = cells[key.column].kind != Batch::Kind::Text ? nullptr : &cells[key.column];
                Recent::Stamp &above = lastStamps[k];
                const Recent::Stamp *same = cell && sameText(above, *cell) ? &above : nullptr;
                for (size_t j = 0; cell && !same && j < stampKeys.size(); ++j) {
                    const Recent::Stamp &other = lastStamps[stampKeys[j]];
                    if (keys[stampKeys[j]].reading == key.reading && sameText(other, *cell))
                        same = &other;
                }
                if (same) {
                    value = same->reading;
                    if (same != &above)
                        above = { cell->value, cell->size, value };
                } else {
                    // A local stamp is read from its stored bytes, with no
                    // text made of them only to be parsed and dropped.
                    if (key.reading == Reading::Local && cell)
                        value = QVariant((*recent.localStamps)(
                            QByteArrayView(batch.bytes.data() + cell->value, cell->size)));
                    else if (key.reading == Reading::Local)
                        value = QVariant(DataAccess::localFromUtcText(
                            valueOf(key.column, cells[key.column]), zone));
                    else
                        value = QVariant(
                            DataAccess::fromUtcText(valueOf(key.column, cells[key.column])));
                    if (cell)
                        above = { cell->value, cell->size, value };
                }
            }
            if (key.required && !value.toDateTime().isValid())
                return;
            if (key.handedBack)
                batch.outKeys[r] = value.toString();
            const auto at = values.emplace_hint(values.end(), recent.names[k], std::move(value));
            if (key.place)
                place = &at->second;
        }
        // The map's nodes stay where they are, in the record's own map.
        batch.out[r] = QVariant(QVariantMap(std::move(values)));
        if (place)
            batch.outPlaces[r] = place;
    };
    do {
        const int to = std::min(from + kClaimRows, batch.rows);
        for (int r = from; r < to; ++r)
            makeRow(r);
        if (batch.madeRows.fetch_add(to - from, std::memory_order_release) + (to - from)
            == batch.rows)
            batch.madeRows.notify_all();
        from = batch.nextRow.fetch_add(kClaimRows, std::memory_order_relaxed);
    } while (from < batch.rows);
    // Nothing of this batch's is held past it.
    recent.texts.clear();
    recent.stamps.clear();
}

// Batches kept by the reading thread from one read to the next, up to a
// bound: the scan writes every cell into a batch's room, and fresh memory
// costs a page fault for each 4 KiB, about what stepping those rows costs.
class Spare
{
public:
    std::shared_ptr<Batch> take()
    {
        if (m_batches.empty())
            return std::make_shared<Batch>();
        std::shared_ptr<Batch> batch = std::move(m_batches.back());
        m_batches.pop_back();
        m_room -= batch->room();
        return batch;
    }

    // The read's batches, their records and keys already taken or not made.
    void keep(std::vector<std::shared_ptr<Batch>> &batches)
    {
        for (std::shared_ptr<Batch> &batch : batches) {
            // A helper's task that has not run yet still holds its batch
            // (it will find no row to claim); the batch is its to drop.
            if (batch.use_count() > 1)
                continue;
            std::atomic_thread_fence(std::memory_order_acquire);
            batch->records.clear();
            batch->keys.clear();
            batch->places.clear();
            batch->others.clear();
            if (m_room + batch->room() > kKeptRoom)
                continue;
            m_room += batch->room();
            m_batches.push_back(std::move(batch));
        }
        batches.clear();
    }

private:
    static constexpr size_t kKeptRoom = size_t(4) << 20;
    std::vector<std::shared_ptr<Batch>> m_batches;
    size_t m_room = 0;
};

Spare &spareOfThisThread()
{
    thread_local Spare spare;
    return spare;
}

// The batches of one read as the worker seals them, for the helpers to
// make: a helper started once goes on from batch to batch until the read is
// over, so the worker starts a few helpers per read, not one per batch (a
// start takes the pool's lock, which a busy machine makes the scan wait for).
class Sealed
{
public:
    Sealed(std::shared_ptr<const std::vector<Key>> layout, QTimeZone zone)
        : m_layout(std::move(layout))
        , m_zone(std::move(zone))
    {
    }

    // One waiting helper is woken for it, which wakes the next while
    // batches are waiting: waking them all at once would cost the worker's
    // scan a wake-up of each.
    void add(std::shared_ptr<Batch> batch)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_batches.push_back(std::move(batch));
        }
        signal(false);
    }

    // No batch comes any more: the helpers share what is left.
    void close()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_closed = true;
        }
        signal(true);
    }

    // Every row is claimed: the helpers leave, and let go of the batches.
    void end()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_over = true;
            m_batches.clear();
        }
        signal(true);
    }

    // A helper: makes a batch no other helper has taken, then the next,
    // waiting for one while the scan goes on, so each batch's rows are made
    // in turn by one thread (a text repeated down a column is shared, and
    // no two threads write records side by side). Once no batch comes any
    // more, it joins the last batch with rows left, until the read is over.
    void help()
    {
        for (;;) {
            const unsigned seen = m_signals.load(std::memory_order_acquire);
            std::shared_ptr<Batch> batch;
            bool more = false;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                if (m_over)
                    return;
                if (m_taken < m_batches.size()) {
                    batch = m_batches[m_taken++];
                    more = m_taken < m_batches.size();
                } else if (m_closed) {
                    for (auto it = m_batches.rbegin(); !batch && it != m_batches.rend(); ++it)
                        if ((*it)->nextRow.load(std::memory_order_relaxed) < (*it)->rows)
                            batch = *it;
                    if (!batch)
                        return;
                }
            }
            if (!batch) {
                m_signals.wait(seen, std::memory_order_acquire);
                continue;
            }
            // Batches are waiting: another helper is woken for them.
            if (more)
                signal(false);
            makeRecords(*batch, *m_layout, m_zone);
        }
    }

private:
    void signal(bool all)
    {
        m_signals.fetch_add(1, std::memory_order_release);
        if (all)
            m_signals.notify_all();
        else
            m_signals.notify_one();
    }

    const std::shared_ptr<const std::vector<Key>> m_layout;
    const QTimeZone m_zone;
    std::mutex m_lock;
    std::vector<std::shared_ptr<Batch>> m_batches;
    size_t m_taken = 0; // batches a helper has taken as its own
    bool m_closed = false;
    bool m_over = false;
    std::atomic<unsigned> m_signals { 0 };
};

// A pool of that many threads of its own.
class OwnPool : public QThreadPool
{
public:
    explicit OwnPool(int threads) { setMaxThreadCount(threads); }
};

// The helpers: a few threads of their own, so a search never waits behind
// other work of the global pool.
QThreadPool &helpers()
{
    static OwnPool pool(std::clamp(QThread::idealThreadCount() - 1, 1, 6));
    return pool;
}

// Where answers are freed: a thread of its own. On a helper, an answer's
// tens of thousands of frees took a maker's place from the next read, and
// ran beside its makers on every one of them.
QThreadPool &releaser()
{
    static OwnPool pool(1);
    return pool;
}

} // namespace

Form searchForm()
{
    return { DataAccess::Stamps::recordStamps(), {}, true, {}, {}, {} };
}

struct SteppedRead::State
{
    std::shared_ptr<const std::vector<Key>> layout;
    QTimeZone zone;
    bool keyed = false;
    bool placed = false;
    bool required = false;
    bool ok = false;
    bool finished = false;
    SqliteError error;
    // Every batch stays here until the end, so its large blocks are freed
    // (or kept) on this thread, but for one a helper still holds.
    std::vector<std::shared_ptr<Batch>> batches;
    std::shared_ptr<Sealed> sealed;
};

SteppedRead::SteppedRead(SqliteConnection &db, const QString &sql, const QVariantList &params,
    const Form &form, const QTimeZone &zone)
    : d(std::make_unique<State>())
{
    State &s = *d;
    s.zone = zone;
    s.keyed = !form.keyColumn.isEmpty();
    s.placed = !form.placeKey.isEmpty();
    s.required = !form.requiredStamp.isEmpty();
    SqliteStatement *st = db.cachedStatement(sql);
    if (!st) {
        s.error = db.error();
        s.finished = true;
        return;
    }
    Spare &spare = spareOfThisThread();
    static std::atomic<quint64> reads { 0 };
    const quint64 readNumber = ++reads;
    std::shared_ptr<Batch> batch;
    int helping = 0;
    const int mostHelping = helpers().maxThreadCount();
    // A helper more for each batch sealed, up to the pool's threads.
    auto hand = [&](std::shared_ptr<Batch> full) {
        if (!s.sealed)
            s.sealed = std::make_shared<Sealed>(s.layout, zone);
        s.sealed->add(std::move(full));
        if (helping < mostHelping) {
            ++helping;
            helpers().start([sealed = s.sealed] { sealed->help(); });
        }
    };
    qsizetype stepped = 0;
    bool ok = st->bindAll(params);
    while (ok) {
        const SqliteStatement::Step step = st->step();
        if (step == SqliteStatement::Step::Error) {
            ok = false;
            break;
        }
        if (step == SqliteStatement::Step::Done)
            break;
        if (!s.layout)
            s.layout = std::make_shared<const std::vector<Key>>(keysOf(*st, form));
        if (!batch) {
            batch = s.batches.emplace_back(spare.take());
            batch->start(readNumber, st->columnCount(), batchRowsAfter(stepped), s.keyed);
        }
        batch->take(*st);
        ++stepped;
        if (batch->rows == batch->capacity) {
            batch->seal(s.keyed, s.placed);
            hand(std::exchange(batch, {}));
        }
    }
    if (!ok)
        s.error = st->error();
    s.ok = ok;
    // A kept statement holds no lock and no value between runs.
    st->reset();
    st->clearBindings();
    // A long last batch is shared with the helpers too.
    if (batch) {
        batch->seal(s.keyed, s.placed);
        if (ok && batch->rows >= kSharedLastRows)
            hand(batch);
    }
    if (!ok)
        for (const auto &b : s.batches)
            b->abandon();
    // The helpers leave once they have claimed what is there.
    if (s.sealed)
        s.sealed->close();
}

SteppedRead::~SteppedRead()
{
    if (!d->finished) {
        QVariantList dropped;
        finish(&dropped, &d->error);
    }
}

bool SteppedRead::stepped(SqliteError *error) const
{
    if (!d->ok)
        *error = d->error;
    return d->ok;
}

QStringList SteppedRead::steppedKeys() const
{
    const State &s = *d;
    QStringList keys;
    // Read from the stepped cells, which stay as they are until finish().
    if (!s.ok || !s.keyed || !s.layout || s.finished)
        return keys;
    int keyColumn = -1;
    for (const Key &key : *s.layout)
        if (key.handedBack)
            keyColumn = key.column;
    for (const auto &b : s.batches)
        for (int r = 0; r < b->rows; ++r)
            keys.append(keyColumn < 0
                    ? QString()
                    : storedValue(*b, b->cells[size_t(r) * size_t(b->columns) + size_t(keyColumn)])
                          .toString());
    return keys;
}

bool SteppedRead::finish(
    QVariantList *rows, SqliteError *error, QStringList *keys, std::vector<QVariant *> *places)
{
    State &s = *d;
    rows->clear();
    if (keys)
        keys->clear();
    if (places)
        places->clear();
    if (s.finished) {
        *error = s.error;
        return false;
    }
    s.finished = true;
    // Every row no helper has begun is made here while the helpers finish
    // theirs; the rows they are making are waited for, failure or not,
    // since they use the batches.
    if (s.ok)
        for (const auto &b : s.batches)
            makeRecords(*b, *s.layout, s.zone);
    if (s.sealed)
        s.sealed->end();
    for (const auto &b : s.batches)
        b->waitUntilMade();
    if (s.ok) {
        qsizetype total = 0;
        for (const auto &b : s.batches)
            total += b->records.size();
        rows->reserve(total);
        if (keys)
            keys->reserve(total);
        if (places)
            places->reserve(size_t(total));
        for (const auto &b : s.batches) {
            if (!s.required) {
                rows->append(std::move(b->records));
                if (keys)
                    keys->append(std::move(b->keys));
                if (places)
                    places->insert(places->end(), b->places.begin(), b->places.end());
                continue;
            }
            for (int r = 0; r < b->rows; ++r) {
                if (!b->out[r].isValid())
                    continue;
                rows->append(std::move(b->out[r]));
                if (keys && s.keyed)
                    keys->append(std::move(b->outKeys[r]));
                if (places && s.placed)
                    places->push_back(b->outPlaces[r]);
            }
        }
    } else {
        *error = s.error;
    }
    // Only the batches no helper still holds are kept.
    spareOfThisThread().keep(s.batches);
    return s.ok;
}

bool read(SqliteConnection &db, const QString &sql, const QVariantList &params, const Form &form,
    const QTimeZone &zone, QVariantList *rows, SqliteError *error, QStringList *keys,
    std::vector<QVariant *> *places)
{
    return SteppedRead(db, sql, params, form, zone).finish(rows, error, keys, places);
}

bool read(SqliteConnection &db, const QString &sql, const QVariantList &params, const Form &form,
    const QTimeZone &zone, QList<QVariantMap> *rows, SqliteError *error)
{
    QVariantList records;
    const bool ok = read(db, sql, params, form, zone, &records, error);
    rows->clear();
    rows->reserve(records.size());
    // Moved out of each record, which holds its map in itself: no count
    // of a map another thread made is touched.
    for (QVariant &record : records)
        rows->append(std::move(*static_cast<QVariantMap *>(record.data())));
    return ok;
}

void release(std::shared_ptr<const void> held)
{
    releaser().start([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace SearchRows
