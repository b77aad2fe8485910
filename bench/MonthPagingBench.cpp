// Paging along the biggest month of 100,000 notes (43,200 notes, one a
// minute) as a month row of a browse screen does it: a NoteScrollRenderer
// bound to the month's record in AppModel.acMonthWiseData, holding k pages,
// asks its strip for the next page; ours is the time until that page is in
// the strip and in the screen's record (the DAO's read on its worker, the
// answer on the bus, the append). The reference is bare sqlite3 answering
// the same page with the best plan: the rows after the last one held, keyed
// on its (CreatedDateTime, rowid), every column read, the month's and all
// notes' counts carried from the rows held as ours carries them, prepared
// once, on an analysed copy. Both sides must bring the same notes, or the pair is an
// error.
//
// A page costs what it holds when ours stays flat from k = 1 to k = 5,000
// (40,000 rows held). Each repetition binds the row to k pages, untimed, and
// then pages on as a user scrolling along it does, kPagesOn pages, one an
// iteration; "held" is the rows held when it starts paging on.
//
// The fixture is made as the stall walk makes it (BenchDatabase::addNotes:
// each note with its notebook link and quick text, every eighth an event
// with its alarm), no ANALYZE. --notes=N makes it of N notes (a quick run's;
// its biggest month must hold more than kPagesOn + 1 pages past the k held).

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "com/components/renderers/MonthRowPager.h"
#include "com/components/renderers/NoteScrollRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/NewNotesDAO.h"

#include <QApplication>
#include <QLocale>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sqlite3.h>
#include <thread>

namespace {

int g_notes = 100000; // --notes=N
// Pages read on from the k held in each repetition: enough pairs for a
// steady median, few enough that the depth stays near k.
constexpr int kPagesOn = 64;

struct Fixture
{
    QString file;
    QString month; // "MM"
    QString year; // "YYYY"
    int total = 0; // notes in that month
};

const Fixture &fixture()
{
    static const Fixture made = [] {
        Fixture f;
        const QString path
            = BenchDatabase::buildFromSchema(QStringLiteral("pagedmonth.sqlite"), [](sqlite3 *db) {
                  BenchDatabase::run(db, R"(INSERT INTO Notebook (UBookID, NotebookTitle,
                    CreatedDateTime, LastModifiedDateTime) VALUES ('1', 'TOVRA Notebook',
                    '2015-01-01 00:00:00.000', '2015-01-01 00:00:00.000'))");
              });
        if (path.isEmpty() || !BenchDatabase::addNotes(path, g_notes))
            return f;
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, R"(SELECT strftime('%m', CreatedDateTime) AS m,
            strftime('%Y', CreatedDateTime) AS y, COUNT(*) AS c FROM Notes WHERE isDeleted = 0
            GROUP BY y, m ORDER BY c DESC LIMIT 1)",
            -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) {
            f.month = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            f.year = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
            f.total = sqlite3_column_int(st, 2);
            f.file = path;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return f;
    }();
    return made;
}

QString monthFirst(const Fixture &f)
{
    return f.year + QLatin1Char('-') + f.month + QStringLiteral("-01");
}

QString monthNext(const Fixture &f)
{
    const DataAccess::MonthWindow w = DataAccess::MonthWindow::of(f.year.toInt(), f.month.toInt());
    return w.nextText();
}

// The month's rows in the list's order, with the summary columns; the
// untimed rows a strip holds before its next page.
class BareMonth
{
public:
    explicit BareMonth(const QString &file)
    {
        sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        const Fixture &f = fixture();
        const QString from = QStringLiteral(" FROM ") + NewNotesDAO::summaryFrom();
        const QString monthCount = QStringLiteral(R"((SELECT COUNT(*) FROM Notes c
            WHERE c.isDeleted = 0 AND c.CreatedDateTime >= ?1 AND c.CreatedDateTime < ?2))");
        const QByteArray held = "SELECT "
            + (NewNotesDAO::summaryColumns() + QStringLiteral(", ") + monthCount
                + QStringLiteral(" AS Count") + from)
                  .toUtf8()
            + R"( WHERE n.isDeleted = 0 AND n.CreatedDateTime >= ?1 AND n.CreatedDateTime < ?2
                ORDER BY n.CreatedDateTime DESC, n.rowid DESC LIMIT ?3)";
        // A page after a row held carries that row's counts, as the app's
        // does: the two counts are plain values here.
        QString carried = NewNotesDAO::summaryColumns();
        const QString notesCount = NewNotesDAO::liveNotesCount() + QStringLiteral(" AS NotesCount");
        if (!carried.contains(notesCount)) {
            std::fprintf(
                stderr, "the note summary no longer counts the notes as this bench carries\n");
            return;
        }
        carried.replace(notesCount, QStringLiteral("?6 AS NotesCount"));
        const QByteArray after = "SELECT "
            + (carried + QStringLiteral(", ?7 AS Count") + from).toUtf8()
            + R"( WHERE n.isDeleted = 0 AND n.CreatedDateTime >= ?1
                AND (n.CreatedDateTime, n.rowid) < (?4, ?5)
                ORDER BY n.CreatedDateTime DESC, n.rowid DESC LIMIT ?3)";
        sqlite3_prepare_v2(m_db, held.constData(), -1, &m_held, nullptr);
        sqlite3_prepare_v2(m_db, after.constData(), -1, &m_after, nullptr);
        sqlite3_prepare_v2(m_db, "SELECT CreatedDateTime, rowid FROM Notes WHERE UNoteID = ?1", -1,
            &m_key, nullptr);
        m_first = monthFirst(f).toUtf8();
        m_next = monthNext(f).toUtf8();
    }
    ~BareMonth()
    {
        sqlite3_finalize(m_held);
        sqlite3_finalize(m_after);
        sqlite3_finalize(m_key);
        sqlite3_close(m_db);
    }
    BareMonth(const BareMonth &) = delete;
    BareMonth &operator=(const BareMonth &) = delete;

    bool isValid() const { return m_held && m_after && m_key; }

    // The first `count` rows, as shared row handles.
    QVariantList firstRows(int count)
    {
        QVariantList out;
        out.reserve(count + count / 2);
        bindWindow(m_held, count);
        while (sqlite3_step(m_held) == SQLITE_ROW)
            out.append(ItemRow(rowOf(m_held)).toVariant());
        sqlite3_reset(m_held);
        if (!out.isEmpty()) {
            const QVariantMap last = out.last().toMap();
            m_notesCount = last.value(QStringLiteral("NotesCount")).toLongLong();
            m_count = last.value(QStringLiteral("Count")).toLongLong();
        }
        return out;
    }

    // Keys the page on the row with this id.
    void keyOn(const QString &id)
    {
        const QByteArray utf8 = id.toUtf8();
        sqlite3_bind_text(m_key, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(m_key) == SQLITE_ROW) {
            m_keyStamp = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_key, 0)));
            m_keyRowid = sqlite3_column_int64(m_key, 1);
        }
        sqlite3_reset(m_key);
    }

    // The page after the keyed row: its ids, every column read.
    QStringList page(int size)
    {
        QStringList ids;
        bindWindow(m_after, size);
        sqlite3_bind_text(
            m_after, 4, m_keyStamp.constData(), int(m_keyStamp.size()), SQLITE_STATIC);
        sqlite3_bind_int64(m_after, 5, m_keyRowid);
        sqlite3_bind_int64(m_after, 6, m_notesCount);
        sqlite3_bind_int64(m_after, 7, m_count);
        while (sqlite3_step(m_after) == SQLITE_ROW)
            ids.append(rowOf(m_after).value(QStringLiteral("UNoteID")).toString());
        sqlite3_reset(m_after);
        return ids;
    }

private:
    void bindWindow(sqlite3_stmt *st, int limit)
    {
        sqlite3_bind_text(st, 1, m_first.constData(), int(m_first.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, m_next.constData(), int(m_next.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 3, limit);
    }

    static QVariantMap rowOf(sqlite3_stmt *st)
    {
        QVariantMap row;
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                row.insert(name, sqlite3_column_int64(st, i));
                break;
            case SQLITE_FLOAT:
                row.insert(name, sqlite3_column_double(st, i));
                break;
            case SQLITE_NULL:
                row.insert(name, QVariant());
                break;
            default:
                row.insert(name,
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                        sqlite3_column_bytes(st, i)));
            }
        }
        return row;
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_held = nullptr;
    sqlite3_stmt *m_after = nullptr;
    sqlite3_stmt *m_key = nullptr;
    QByteArray m_first;
    QByteArray m_next;
    QByteArray m_keyStamp;
    qint64 m_keyRowid = 0;
    qint64 m_notesCount = 0;
    qint64 m_count = 0;
};

// Runs what is queued (the row's first layout and paint, the rows of the
// run before handed to the release helper) and gives the helper time to
// free them, so no timed page pays for it; then has the allocator gather
// the small blocks freed (a month of rows), which it would otherwise do
// inside the first timed page that allocates a big block.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

QStringList idsOf(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &row : rows)
        out.append(row.toMap().value(QStringLiteral("UNoteID")).toString());
    return out;
}

void BM_MonthPage(benchmark::State &state)
{
    const Fixture &f = fixture();
    if (f.file.isEmpty() || !BenchDatabase::placeMainDatabase(f.file)
        || !BenchDatabase::createAlertDatabase()) {
        state.SkipWithError("fixture");
        return;
    }
    BareMonth bare(BenchDatabase::analysedCopy(f.file));
    if (!bare.isValid()) {
        state.SkipWithError("bare statements");
        return;
    }
    const int size = DataAccess::pageSize(DataAccess::PageKind::Notes);
    const int pages = int(state.range(0));
    const int held = std::min(pages * size, f.total - (kPagesOn + 1) * size);
    const QVariantList heldRows = bare.firstRows(held);
    if (heldRows.size() != held) {
        state.SkipWithError("the fixture's month is short");
        return;
    }
    bare.keyOn(heldRows.last().toMap().value(QStringLiteral("UNoteID")).toString());

    // The app opens its database at start, long before a month is paged: no
    // timed page pays for the opening (the reference's is opened untimed too).
    if (const auto conn = DataAccess::mainConnection())
        conn->waitForIdle();

    AppModel &model = AppModel::getInstance();
    NoteScrollRenderer row;
    row.resize(480, NoteScrollRenderer::rowHeightFor(model.deviceRes));
    row.show();
    // A screen's record of the month as paged so far: a list of its own, as
    // the screen's record is after its first page. The row then pages on as
    // a user scrolling along it makes it do: each iteration the next page.
    {
        model.loadingData = false;
        model.loadingMoreData = false;
        QVariantList data;
        data.reserve(held + held / 2);
        data.append(heldRows);
        const QVariantMap record { { QStringLiteral("Month"), f.month },
            { QStringLiteral("Year"), f.year }, { QStringLiteral("Data"), data } };
        data = QVariantList();
        model.acMonthWiseData = QVariantList { record };
        row.setData(model.acMonthWiseData.at(0));
    }
    settle();
    const ObservableList<QVariant> &rows = row.pager()->rows();
    const auto lastId = [&rows](qsizetype back) {
        return rows.at(rows.size() - 1 - back).toMap().value(QStringLiteral("UNoteID")).toString();
    };
    bool asked = true;
    const auto ours = [&] {
        if (!row.strip()->requestNextPage()) {
            asked = false;
            return;
        }
        while (model.loadingData || row.pager()->isWaiting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    PairedTiming::Options options;
    options.countUiCpu = true;
    // The page after the last row held: the one ours reads next, or has just
    // read, at the same depth.
    options.beforeReference = [&] { bare.keyOn(lastId(0)); };
    PairedTiming::compare(
        state, ours, [&] { benchmark::DoNotOptimize(bare.page(size)); }, options);
    state.counters["held"] = held;
    if (!asked) {
        state.SkipWithError("the strip asked for no page");
    } else {
        // The last page ours took is the page after the row before it.
        bare.keyOn(lastId(size));
        const QStringList refPage = bare.page(size);
        const QStringList oursPage = idsOf(rows.items().mid(rows.size() - size));
        if (refPage.isEmpty() || oursPage != refPage)
            state.SkipWithError("the sides brought different notes");
        else if (rows.at(rows.size() - 1).toMap().value(QStringLiteral("Count")).toInt() != f.total)
            state.SkipWithError("the last page carries a wrong month count");
    }
    model.acMonthWiseData = QVariantList();
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::takeNotesOption(argc, argv, g_notes);
    BenchDatabase::startSqliteAsTheAppDoes();
    BenchDatabase::useWorkDirAsHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const int pages : { 1, 50, 100, 200, 1000, 2500, 5000 }) {
        PairedTiming::paired(benchmark::RegisterBenchmark("MonthPage", BM_MonthPage))
            ->Arg(pages)
            ->Iterations(kPagesOn)
            ->Unit(benchmark::kMicrosecond);
    }
    const int rc = PairedTiming::runBenchmarks(argc, argv,
        "ours = a month row of " + QLocale(QLocale::English).toString(g_notes).toStdString()
            + " notes' biggest month holding k pages, from its strip's request to the next page "
              "appended (ui_cpu_ms: the UI thread's CPU); reference = bare sqlite3 reading the "
              "same page after the last row held, keyed on (stamp, rowid), the counts carried "
              "from the rows held, prepared once, on an analysed copy");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
