// The month list of all notes (every month with its first page) and one
// first page, at 1,000, 10,000 and 100,000 notes, through
// NewNotesDAO against the same SQL on a bare sqlite3 handle. The ratio is
// what the queue, the row maps and the stamp conversion add; the bare times
// themselves show what the indexes do. The month list is also run as the
// n + 1 chain (months, then one page per month) on the bare handle.
//
// Notes are spread over 120 months, each with its notebook link, a quick
// text and a picture; every fourth has an event. Each size's file is built
// once per process.

#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/NewNotesDAO.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int kMonths = 120; // 2015-01 .. 2024-12
const char *const kPageMonth = "2020-06";

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

bool run(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "?");
        sqlite3_free(err);
        return false;
    }
    return true;
}

struct Inserter
{
    sqlite3_stmt *st = nullptr;
    Inserter(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
    ~Inserter() { sqlite3_finalize(st); }
    void text(int i, const QByteArray &v)
    {
        sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    void step()
    {
        sqlite3_step(st);
        sqlite3_reset(st);
    }
};

QString buildFixture(int notes)
{
    const QString path = workDir().filePath(QStringLiteral("notes%1.sqlite").arg(notes));
    QFile schemaFile(QStringLiteral(TOVRA_SOURCE_DIR "/assets/Data/seed/schema.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly))
        return {};
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    run(db, "PRAGMA page_size = 2048");
    run(db, schemaFile.readAll().constData());
    run(db,
        "INSERT INTO Notebook (UBookID, NotebookTitle, CreatedDateTime, LastModifiedDateTime) "
        "VALUES "
        "('1', 'TOVRA Notebook', '2015-01-01 00:00:00.000', '2015-01-01 00:00:00.000')");
    run(db, "BEGIN");
    {
        Inserter note(db,
            "INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime, LastModifiedDateTime) "
            "VALUES (?1, ?2, ?3, ?3)");
        Inserter link(db,
            "INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID, "
            "LastModifiedDateTime) "
            "VALUES (?1, '1', ?2, ?3)");
        Inserter item(db,
            "INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, "
            "AttachmentTitle, FileName, CreatedDateTime, LastModifiedDateTime) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)");
        Inserter event(db,
            "INSERT INTO EventReminder (UEventReminderID, UNoteID, EventReminderType, "
            "CreatedDateTime, LastModifiedDateTime) VALUES (?1, ?2, 'Event', ?3, ?3)");
        for (int i = 0; i < notes; ++i) {
            const int month = i % kMonths;
            const int second = i / kMonths; // spreads the month's notes over its days
            const QByteArray id = "N" + QByteArray::number(i);
            const QByteArray stamp = QStringLiteral("%1-%2-%3 %4:%5:%6.000")
                                         .arg(2015 + month / 12)
                                         .arg(month % 12 + 1, 2, 10, QChar('0'))
                                         .arg(1 + second % 28, 2, 10, QChar('0'))
                                         .arg(second / 28 % 24, 2, 10, QChar('0'))
                                         .arg(second / 672 % 60, 2, 10, QChar('0'))
                                         .arg(second % 60, 2, 10, QChar('0'))
                                         .toLatin1();
            note.text(1, id);
            note.text(2, "Note " + id);
            note.text(3, stamp);
            note.step();
            link.text(1, "X" + id);
            link.text(2, id);
            link.text(3, stamp);
            link.step();
            for (const char *type : { "QuickNote", "PICTURE" }) {
                item.text(1, id + type);
                item.text(2, id);
                item.text(3, type);
                item.text(4, QByteArray("A quick text of some length for note ") + id);
                item.text(5, id + ".jpg");
                item.text(6, stamp);
                item.step();
            }
            if (i % 4 == 0) {
                event.text(1, "E" + id);
                event.text(2, id);
                event.text(3, stamp);
                event.step();
            }
        }
    }
    run(db, "COMMIT");
    run(db, "ANALYZE");
    sqlite3_close(db);
    return path;
}

QString fixture(int notes)
{
    static std::map<int, QString> built;
    auto it = built.find(notes);
    if (it == built.end())
        it = built.emplace(notes, buildFixture(notes)).first;
    return it->second;
}

// Points the app's main database at the fixture of this size.
bool useFixture(int notes)
{
    static int current = -1;
    if (current == notes)
        return true;
    DatabaseConnectionManager::destroyInstance();
    const QString target = DatabaseConnectionManager::mainDatabasePath();
    QFile::remove(target);
    if (!QFile::copy(fixture(notes), target))
        return false;
    current = notes;
    return true;
}

// Bare handle: prepare, bind, step, read every column as the wrapper would.
int runBare(sqlite3 *db, const DataAccess::Statement &s)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = s.sql.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        return -1;
    std::vector<QByteArray> texts;
    for (int i = 0; i < s.params.size(); ++i) {
        const QVariant &v = s.params[i];
        if (v.typeId() == QMetaType::Int)
            sqlite3_bind_int64(st, i + 1, v.toInt());
        else {
            texts.push_back(v.toString().toUtf8());
            sqlite3_bind_text(
                st, i + 1, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
        }
    }
    int rows = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            else
                benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
        }
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

std::vector<std::pair<int, int>> readMonths(sqlite3 *db, const DataAccess::Statement &s)
{
    std::vector<std::pair<int, int>> out;
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = s.sql.toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.emplace_back(sqlite3_column_int(st, 1), sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    return out;
}

// What the DAO runs: the whole month list in one statement.
void BM_MonthList_Bare(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        fixture(int(state.range(0))).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const MonthPaging::Listing listing = NewNotesDAO::listing();
    for (auto _ : state) {
        if (runBare(db, *listing.whole) <= 0)
            state.SkipWithError("no rows");
    }
    sqlite3_close(db);
}

// The same answer as n + 1 statements: the months, then one page per month.
void BM_MonthListChain_Bare(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        fixture(int(state.range(0))).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const MonthPaging::Listing listing = NewNotesDAO::listing();
    for (auto _ : state) {
        int rows = 0;
        for (const auto &[year, month] : readMonths(db, listing.months))
            rows += runBare(db, listing.page(DataAccess::MonthWindow::of(year, month), 0));
        if (rows <= 0)
            state.SkipWithError("no rows");
    }
    sqlite3_close(db);
}

void BM_FirstPage_Bare(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        fixture(int(state.range(0))).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const DataAccess::Statement page = NewNotesDAO::listing().page(
        DataAccess::MonthWindow::fromText(QString::fromLatin1(kPageMonth)), 0);
    for (auto _ : state) {
        if (runBare(db, page) <= 0)
            state.SkipWithError("no rows");
    }
    sqlite3_close(db);
}

void BM_MonthList_DAO(benchmark::State &state)
{
    if (!useFixture(int(state.range(0)))) {
        state.SkipWithError("fixture");
        return;
    }
    QObject listener;
    int answered = 0;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &listener, [&](const TovraAbstractEvent &e) {
            if (const auto *d = e.dataAs<OptionDataClass>();
                d && d->Mode == QLatin1String("GET_ALL_NOTES"))
                ++answered;
        });
    for (auto _ : state) {
        const int before = answered;
        NewNotesDAO().getMonths();
        while (answered == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void BM_FirstPage_DAO(benchmark::State &state)
{
    if (!useFixture(int(state.range(0)))) {
        state.SkipWithError("fixture");
        return;
    }
    AppModel &model = AppModel::getInstance();
    for (auto _ : state) {
        model.loadingData = true;
        NewNotesDAO().getAllNotes(QString::fromLatin1(kPageMonth), 0);
        while (model.loadingData)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (model.Moredata.isEmpty())
        state.SkipWithError("no rows");
}

} // namespace

BENCHMARK(BM_MonthList_Bare)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthListChain_Bare)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthList_DAO)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPage_Bare)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstPage_DAO)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

namespace {

// Prints the usual table, then each DAO time over the bare handle's.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_time[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char *n : { "1000", "10000", "100000" }) {
            const std::string one = std::string("BM_MonthList_Bare/") + n;
            const std::string chain = std::string("BM_MonthListChain_Bare/") + n;
            if (m_time.count(one) && m_time.count(chain) && m_time[one] > 0)
                std::printf(
                    "%s / %s = %.2f\n", chain.c_str(), one.c_str(), m_time[chain] / m_time[one]);
        }
        for (const char *what : { "MonthList", "FirstPage" }) {
            for (const char *n : { "1000", "10000", "100000" }) {
                const std::string dao = std::string("BM_") + what + "_DAO/" + n;
                const std::string bare = std::string("BM_") + what + "_Bare/" + n;
                if (m_time.count(dao) && m_time.count(bare) && m_time[bare] > 0)
                    std::printf(
                        "%s / %s = %.2f\n", dao.c_str(), bare.c_str(), m_time[dao] / m_time[bare]);
            }
        }
    }

private:
    std::map<std::string, double> m_time;
};

} // namespace

// The connection delivers through the event loop, so an application object
// must exist first; the app's storage goes to a folder of the run's own.
int main(int argc, char **argv)
{
    qputenv("HOME", workDir().path().toUtf8());
    qputenv("XDG_DATA_HOME", QDir(workDir().path()).filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(workDir().path()).filePath("config").toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    DatabaseConnectionManager::destroyInstance();
    return 0;
}
