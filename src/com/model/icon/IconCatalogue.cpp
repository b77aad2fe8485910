/*
 * Turns a catalogue definition into fast lookups and draws its SVG pictures on helper threads or
 * on demand. The constructor checks the tables, builds a hash table of keys, decides which
 * pictures to hold and groups them into drawings. A lookup finds the key's row and the set's
 * column, then passes through rendered(), which draws the picture if no thread has done so yet. A
 * per-drawing state makes sure that one thread draws while others wait, and a global lock guards
 * the starting, holding and stopping of helpers.
 */
#include "com/model/icon/IconCatalogue.h"

#include "com/model/icon/IconDrawing.h"

#include <QHash>
#include <QSvgRenderer>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

const QImage NO_PICTURE;

// Guards the flag, the waiting list and each catalogue's m_helpers.
std::mutex g_helpersLock;
bool g_helpersHeld = false;
std::vector<IconCatalogue *> &waitingForHelpers()
{
    static std::vector<IconCatalogue *> waiting;
    return waiting;
}

// Called only while the constructor checks its tables, before any helper runs or the catalogue is
// listed as waiting, so a throw leaves no thread or pointer behind. New checks belong before that
// point too.
[[noreturn]] void malformed(const char *what, const char *name)
{
    throw std::logic_error(std::string("icon catalogue: ") + what + ' ' + (name ? name : "(null)"));
}

bool matches(const char *row, QStringView deviceRes)
{
    return row == nullptr || deviceRes == QLatin1StringView(row);
}

// FNV-1a over UTF-16 units, so a Latin-1 key and a UTF-16 key of the same
// text hash alike without converting either.
unsigned unit(QChar c)
{
    return c.unicode();
}

unsigned unit(char c)
{
    // Without the cast, a character above 127 would become negative where char is signed, and its
    // hash would differ from that of the same QChar.
    return uchar(c);
}

template <typename Text> unsigned keyHash(Text text)
{
    unsigned h = 2166136261u;
    for (const auto c : text) {
        h ^= unit(c);
        h *= 16777619u;
    }
    return h;
}

} // namespace

IconCatalogue::IconCatalogue(const IconCatalogueDefinition &definition, QStringView deviceRes)
    : m_definition(definition)
    , m_setCount(int(definition.sets.size()))
{
    // A key row has room for MAX_SETS cells, so more sets would read past its end.
    if (m_setCount < 1 || m_setCount > IconCatalogueDefinition::MAX_SETS)
        malformed("set count", nullptr);
    auto setIndex = [&](const char *name) {
        for (int i = 0; i < m_setCount; ++i) {
            if (name && std::strcmp(definition.sets[i], name) == 0)
                return i;
        }
        malformed("unknown set", name);
    };
    for (const auto &row : definition.served) {
        if (row.deviceRes)
            m_served.push_back({ QLatin1StringView(row.deviceRes), setIndex(row.set) });
        else
            m_servedOtherwise = setIndex(row.set);
    }
    // Exactly one catch-all row per density table, the last.
    auto checkCatchAll = [](auto rows, const char *table) {
        // The null name has to be on the last row and on no other: with five rows, only index 4
        // may have it.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if ((rows[i].deviceRes == nullptr) != (i + 1 == rows.size()))
                malformed("catch-all row not last, or missing, in", table);
        }
        if (rows.empty())
            malformed("empty table", table);
    };
    checkCatchAll(definition.served, "served");
    checkCatchAll(definition.held, "held");

    // Key cells, "same" resolved to the picture on its left.
    const auto keyCount = definition.keys.size();
    // One flat table: key k in set s is at k * m_setCount + s, so with three sets key 2, set 1 is
    // entry 7.
    m_cells.assign(keyCount * m_setCount, -1);
    m_keys.reserve(keyCount);
    m_keyHashes.reserve(keyCount);
    for (std::size_t k = 0; k < keyCount; ++k) {
        const auto &row = definition.keys[k];
        for (int s = 0; s < m_setCount; ++s) {
            const char *name = row.cells[s];
            if (!name)
                continue;
            if (std::strcmp(name, SAME) == 0) {
                // Cells are resolved from left to right, so several "same" in a row all end at the
                // same picture.
                if (s == 0 || m_cells[k * m_setCount + s - 1] < 0)
                    malformed("\"same\" without a picture on its left in", row.key);
                m_cells[k * m_setCount + s] = m_cells[k * m_setCount + s - 1];
                continue;
            }
            const int p = pictureIndex(QLatin1StringView(name));
            if (p < 0)
                malformed("unknown picture", name);
            m_cells[k * m_setCount + s] = short(p);
        }
        m_keys.push_back(QString::fromLatin1(row.key));
        m_keyHashes.push_back(keyHash(QLatin1StringView(row.key)));
    }

    // A power of two, so that the mask can replace a division, and at least twice the number of
    // keys: 17 keys give 64 slots. The empty slots are what ends the search in findKey().
    unsigned slotCount = 4;
    while (slotCount < keyCount * 2)
        slotCount *= 2;
    m_slotMask = slotCount - 1;
    m_slots.assign(slotCount, -1);
    for (std::size_t k = 0; k < keyCount; ++k) {
        if (findKey(QStringView(m_keys[k])) >= 0)
            malformed("duplicate key", definition.keys[k].key);
        unsigned slot = m_keyHashes[k] & m_slotMask;
        while (m_slots[slot] >= 0)
            slot = (slot + 1) & m_slotMask;
        m_slots[slot] = short(k);
    }

    // What the density group keeps: its sets' pictures (those of the set
    // serving its own class apart) and the pinned ones.
    enum Kept : char { Not, Served, BySet, Pinned };
    std::vector<Kept> keep(definition.pictures.size(), Not);
    const int served = setFor(deviceRes);
    for (const auto &row : definition.held) {
        if (!matches(row.deviceRes, deviceRes))
            continue;
        for (const char *set : row.sets) {
            if (!set)
                continue;
            const int s = setIndex(set);
            // A picture used by several held sets counts as Served if the serving set is one of
            // them, whichever comes first.
            for (std::size_t k = 0; k < keyCount; ++k) {
                if (const short p = m_cells[k * m_setCount + s]; p >= 0 && keep[p] != Served)
                    keep[p] = s == served ? Served : BySet;
            }
        }
        // The first matching row decides. Going on would also match the catch-all row and hold its
        // sets on every class.
        break;
    }
    for (const char *name : definition.alwaysHeld) {
        const int p = pictureIndex(QLatin1StringView(name));
        if (p < 0)
            malformed("unknown picture", name);
        if (keep[p] == Not)
            keep[p] = Pinned;
    }

    // The first screen waits only for the pictures it shows: the others are
    // rendered on a few threads meanwhile (QSvgRenderer and QPainter on a
    // QImage need no GUI thread); each drawing's pictures are written by
    // whoever claims the drawing. A file's pictures of the serving set come
    // first, then those of the other sets held, then those only pinned
    // (other classes' sizes, a dialog's large logo), each apart, so a
    // screen's picture never waits for the others (drawn with its larger
    // size, the home banner took three times as long).
    m_pictures.resize(definition.pictures.size());
    m_drawingOf.assign(definition.pictures.size(), -1);
    for (const Kept kind : { Served, BySet, Pinned }) {
        // Made anew for each kind, so a file needed by two kinds is parsed once for each.
        QHash<QString, int> drawingOf;
        for (std::size_t p = 0; p < definition.pictures.size(); ++p) {
            if (keep[p] != kind)
                continue;
            const QString file = QLatin1StringView(definition.pictures[p].file);
            auto found = drawingOf.constFind(file);
            if (found == drawingOf.cend()) {
                found = drawingOf.insert(file, int(m_drawings.size()));
                m_drawings.push_back({ file, {} });
            }
            m_drawings[*found].pictures.push_back(p);
            m_drawingOf[p] = *found;
        }
    }
    // make_unique sets all states to 0, to do.
    m_drawingState = std::make_unique<std::atomic<int>[]>(m_drawings.size());
    // Has to come last, as helpers read the members built above. Testing the flag and joining the
    // list under one lock keeps releaseHelpers() from slipping in between and leaving this
    // catalogue without helpers.
    const std::lock_guard lock(g_helpersLock);
    if (g_helpersHeld)
        waitingForHelpers().push_back(this);
    else
        startHelpers();
}

// Leaves the waiting list first, so that releaseHelpers() cannot start threads on a dead object,
// then joins the helpers before the members they use are destroyed.
IconCatalogue::~IconCatalogue()
{
    {
        const std::lock_guard lock(g_helpersLock);
        std::erase(waitingForHelpers(), this);
    }
    stopRendering();
}

// Both callers hold g_helpersLock.
void IconCatalogue::startHelpers()
{
    if (m_stopping)
        return;
    // One thread per eight drawings, rounded up, but no more than eight or the number of cores,
    // which counts as one when unknown. With 18 drawings on four cores that makes three.
    const std::size_t threads = std::min<std::size_t>(
        { std::max(1u, std::thread::hardware_concurrency()), 8, (m_drawings.size() + 7) / 8 });
    for (std::size_t t = 0; t < threads; ++t) {
        m_helpers.emplace_back([this] {
            for (std::size_t d;
                 !m_stopping && (d = m_nextDrawing.fetch_add(1)) < m_drawings.size();)
                renderDrawing(d);
        });
    }
}

void IconCatalogue::stopRendering()
{
    std::vector<std::thread> helpers;
    {
        const std::lock_guard lock(g_helpersLock);
        m_stopping = true;
        helpers = std::move(m_helpers);
    }
    // Joined without the lock, so other catalogues can be made meanwhile. A later call finds the
    // list empty.
    for (std::thread &t : helpers) {
        if (t.joinable())
            t.join();
    }
}

void IconCatalogue::holdHelpers()
{
    const std::lock_guard lock(g_helpersLock);
    g_helpersHeld = true;
}

void IconCatalogue::releaseHelpers()
{
    const std::lock_guard lock(g_helpersLock);
    g_helpersHeld = false;
    for (IconCatalogue *catalogue : std::exchange(waitingForHelpers(), {}))
        catalogue->startHelpers();
}

void IconCatalogue::renderDrawing(std::size_t drawing) const
{
    std::atomic<int> &state = m_drawingState[drawing];
    int expected = 0;
    // Exactly one thread moves the state from 0 to 1 and draws; the others wait for 2.
    if (!state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
        // Done, or another thread is on it.
        while ((expected = state.load(std::memory_order_acquire)) != 2)
            state.wait(expected, std::memory_order_acquire);
        return;
    }
    const Drawing &d = m_drawings[drawing];
    QSvgRenderer svg(QStringLiteral(":/icons/") + d.file);
    for (const std::size_t p : d.pictures) {
        const auto &picture = m_definition.pictures[p];
        m_pictures[p] = IconDrawing::renderAt(svg, picture.width, picture.height);
    }
    // The release store publishes the images written above to threads that read 2 with acquire.
    // Setting it earlier would let them read half-written images.
    state.store(2, std::memory_order_release);
    state.notify_all();
}

const QImage &IconCatalogue::rendered(std::size_t picture) const
{
    // A picture that is not held has no drawing and is returned as a null image.
    const int d = m_drawingOf[picture];
    if (d >= 0 && m_drawingState[d].load(std::memory_order_acquire) != 2)
        renderDrawing(std::size_t(d));
    return m_pictures[picture];
}

int IconCatalogue::setFor(QStringView deviceRes) const
{
    for (const ServedRow &row : m_served) {
        if (row.deviceRes == deviceRes)
            return row.set;
    }
    return m_servedOtherwise;
}

template <typename Text> int IconCatalogue::findKey(Text key) const
{
    if (m_slots.empty())
        return -1;
    const unsigned h = keyHash(key);
    for (unsigned slot = h & m_slotMask;; slot = (slot + 1) & m_slotMask) {
        const short k = m_slots[slot];
        if (k < 0)
            return -1;
        // The hash is compared first, and the text decides, since different keys may share a hash.
        if (m_keyHashes[k] == h && QStringView(m_keys[k]) == key)
            return k;
    }
}

const QImage &IconCatalogue::cell(int key, int set, const QImage &fallback) const
{
    // The fallback stands for an unknown key or an empty cell, not for a picture that exists but
    // is not held.
    if (key < 0)
        return fallback;
    const short p = m_cells[key * m_setCount + set];
    return p < 0 ? fallback : rendered(std::size_t(p));
}

const QImage &IconCatalogue::icon(
    QStringView key, QStringView deviceRes, const QImage &fallback) const
{
    return cell(findKey(key), setFor(deviceRes), fallback);
}

const QImage &IconCatalogue::icon(
    QLatin1StringView key, QStringView deviceRes, const QImage &fallback) const
{
    return cell(findKey(key), setFor(deviceRes), fallback);
}

const QImage &IconCatalogue::icon(
    const QVariant &key, QStringView deviceRes, const QImage &fallback) const
{
    // Read in place: converting would make a string for every lookup.
    if (key.metaType().id() != QMetaType::QString)
        return fallback;
    // The type check above makes this cast valid; an empty QVariant has already gone to the
    // fallback.
    return icon(QStringView(*static_cast<const QString *>(key.constData())), deviceRes, fallback);
}

int IconCatalogue::pictureIndex(QLatin1StringView name) const
{
    for (std::size_t p = 0; p < m_definition.pictures.size(); ++p) {
        if (name == QLatin1StringView(m_definition.pictures[p].name))
            return int(p);
    }
    return -1;
}

// Asking draws the picture if it is held, so isHeld() does so too.
const QImage &IconCatalogue::picture(QLatin1StringView name) const
{
    const int p = pictureIndex(name);
    return p < 0 || std::size_t(p) >= m_pictures.size() ? NO_PICTURE : rendered(std::size_t(p));
}
