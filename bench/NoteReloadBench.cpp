// The note screen's reload after one insert, for notes of 100, 1,000 and
// 5,000 items (quick texts and pictures mixed): the items read
// (NotesDAO::getNoteItems until its "SHOW_ALL_ITEMS" answer), grouped into
// display rows (NotePicRenderer::displayRows) and given to the item list
// (NoteItemList::setRows on a shown phone-sized list, its posted layout
// requests included), against the same SELECTs on a bare sqlite3 handle
// reading every column.
//
// Before each timed run of either side the item added by the previous run
// is taken out and a new one is added (untimed, on the bare handle), and the
// list is put back to the rows it showed before that insert, so every run
// reloads a note that has just grown by one item at its end.
//
// The reading waits NotesDAO::NOTE_ITEMS_PAUSE_MS between its first and
// second read on purpose; "ratio" includes that pause, "work_ratio" leaves
// it out. "display_rows_ms" is NotePicRenderer::displayRows alone,
// "set_rows_ms" NoteItemList::setRows with the layout requests it posted.

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "StatementTrace.h"
#include "com/components/NoteItemList.h"
#include "com/components/renderers/NotePicRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/NotesDAO.h"
#include "ui/ListItemRenderer.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <sqlite3.h>

namespace {

using BenchDatabase::Inserter;
using BenchDatabase::run;

const char *const kNote = "N1";
const QDateTime kFirst(QDate(2025, 5, 1), QTime(8, 0));

QByteArray stamp(int i)
{
    return kFirst.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
}

// Two pictures for every quick text, so pairs and single rows both show.
const char *kindOf(int i)
{
    return i % 3 == 0 ? "QuickNote" : "PICTURE";
}

const char *const kInsertItem = R"(INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID,
    AttachmentType, AttachmentTitle, OriginalFileName, FileName, ItemSize, CreatedDateTime,
    LastModifiedDateTime, isSynced)
    VALUES (?1, 'N1', ?2, 'A quick text of some length, as people write them', ?3, ?3, ?4, ?5,
    ?5, 0))";

void fillFixture(sqlite3 *db, int items)
{
    run(db, R"(INSERT INTO Notebook (UBookID, NotebookTitle, CreatedDateTime,
        LastModifiedDateTime) VALUES ('1', 'TOVRA Notebook', '2015-01-01 00:00:00.000',
        '2015-01-01 00:00:00.000'))");
    run(db, "BEGIN");
    {
        Inserter note(db, R"(INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime,
            LastModifiedDateTime, isSynced) VALUES (?1, 'Note', ?2, ?2, 0))");
        note.text(1, kNote);
        note.text(2, stamp(0));
        note.step();
        run(db, R"(INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID,
            LastModifiedDateTime, isSynced) VALUES ('X1', '1', 'N1', '2025-05-01', 0))");
        Inserter item(db, kInsertItem);
        for (int i = 0; i < items; ++i) {
            const QByteArray id = "I" + QByteArray::number(i);
            item.text(1, id);
            item.text(2, kindOf(i));
            item.text(3, id + ".jpg");
            item.integer(4, 1000 + i);
            item.text(5, stamp(i));
            item.step();
        }
    }
    run(db, "COMMIT");
}

bool placeFixture(int items)
{
    const QString fixture = BenchDatabase::cachedFixture(items, [](int size) {
        return BenchDatabase::buildFromSchema(QStringLiteral("notereload%1.sqlite").arg(size),
            [size](sqlite3 *db) { fillFixture(db, size); });
    });
    return BenchDatabase::placeMainDatabase(fixture) && BenchDatabase::createAlertDatabase();
}

void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A card as the list shows a quick text: its title, wrapped.
class TextCard : public ListItemRenderer
{
public:
    explicit TextCard(QWidget *parent)
        : ListItemRenderer(parent)
        , m_label(new QLabel(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 6, 4, 6);
        m_label->setWordWrap(true);
        layout->addWidget(m_label);
    }
    void setData(const QVariant &data) override
    {
        m_label->setText(data.toMap().value(QStringLiteral("AttachmentTitle")).toString());
    }

private:
    QLabel *m_label;
};

// The newest item of the note, replaced before every run.
struct Extra
{
    sqlite3 *db;
    int base;
    int serial = 0;
    void replace()
    {
        sqlite3_stmt *del = nullptr;
        sqlite3_prepare_v2(
            db, "DELETE FROM NoteAttachment WHERE UNoteAttachmentID LIKE 'E%'", -1, &del, nullptr);
        sqlite3_step(del);
        sqlite3_finalize(del);
        Inserter item(db, kInsertItem);
        const QByteArray id = "E" + QByteArray::number(++serial);
        item.text(1, id);
        item.text(2, "QuickNote");
        item.text(3, id + ".jpg");
        item.integer(4, 0);
        item.text(5, stamp(base + serial));
        item.step();
    }
};

void BM_NoteReload(benchmark::State &state)
{
    const int items = int(state.range(0));
    if (!placeFixture(items)) {
        state.SkipWithError("fixture");
        return;
    }
    AppModel::getInstance().noteID = QString::fromLatin1(kNote);

    NoteItemList list;
    list.setRowFactory([](const QVariant &row, QWidget *parent) -> ListItemRenderer * {
        if (row.typeId() == QMetaType::QVariantList)
            return new NotePicRenderer(parent);
        return new TextCard(parent);
    });
    list.resize(360, 640);
    list.show();

    QObject listener;
    int answers = 0;
    QVariantList loaded;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &listener, [&](const TovraAbstractEvent &e) {
            const auto *d = e.dataAs<OptionDataClass>();
            if (!d || d->Action != NotesDAO::SHOW_ALL_ITEMS)
                return;
            loaded = d->resultArrAll;
            ++answers;
        });
    double rowsSeconds = 0;
    double listSeconds = 0;
    auto reload = [&] {
        const int asked = answers + 1;
        NotesDAO().getNoteItems();
        waitUntil([&] { return answers == asked; });
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        const QVariantList rows = NotePicRenderer::displayRows(loaded);
        const auto t1 = Clock::now();
        list.setRows(rows);
        QCoreApplication::sendPostedEvents();
        rowsSeconds += std::chrono::duration<double>(t1 - t0).count();
        listSeconds += std::chrono::duration<double>(Clock::now() - t1).count();
        return int(loaded.size());
    };

    sqlite3 *bare = nullptr;
    sqlite3_open(DatabaseConnectionManager::mainDatabasePath().toUtf8().constData(), &bare);
    sqlite3_busy_timeout(bare, 5000);
    Extra extra { bare, items };
    {
        reload(); // opens the connection and fills its statement cache
        const QVariantList before = list.rows();
        extra.replace();
        StatementTrace::startRecording();
        const int read = reload();
        const auto traced = StatementTrace::stopRecording();
        StatementTrace::Replay replay(bare, traced, "UNoteAttachmentID");
        const int bareRows = replay.isValid() ? replay.run() : -1;
        if (read != items + 1 || bareRows != read) {
            state.SkipWithError("the bare replay does not bring the DAO's items");
        } else {
            rowsSeconds = 0;
            listSeconds = 0;
            PairedTiming::Options options;
            options.countUiCpu = true;
            options.beforeOurs = [&] {
                list.setRows(before);
                QCoreApplication::sendPostedEvents();
                extra.replace();
            };
            options.beforeReference = [&] { extra.replace(); };
            const auto totals = PairedTiming::compare(
                state, [&] { reload(); }, [&] { replay.run(); }, options);
            const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
            if (totals.referenceSeconds > 0)
                state.counters["work_ratio"]
                    = (totals.oursSeconds - n * NotesDAO::NOTE_ITEMS_PAUSE_MS / 1000.0)
                    / totals.referenceSeconds;
            state.counters["display_rows_ms"] = rowsSeconds / n * 1e3;
            state.counters["set_rows_ms"] = listSeconds / n * 1e3;
            state.counters["items"] = read;
            state.counters["rows"] = double(list.rowCount());
            state.counters["widgets"] = double(list.builtRows().size());
            state.counters["statements"] = double(traced.size());
        }
    }
    sqlite3_close(bare);
    DatabaseConnectionManager::destroyInstance();
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::startSqliteAsTheAppDoes();
    BenchDatabase::useWorkDirAsHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    StatementTrace::install();
    QApplication app(argc, argv);
    PairedTiming::paired(benchmark::RegisterBenchmark("NoteReload", BM_NoteReload))
        ->Arg(100)
        ->Arg(1000)
        ->Arg(5000)
        ->Unit(benchmark::kMillisecond);
    const int rc = PairedTiming::runBenchmarks(argc, argv,
        "ours = NotesDAO::getNoteItems until its answer, displayRows and NoteItemList::setRows "
        "(ui_cpu_ms: the UI thread's CPU); reference = the SELECTs it ran, replayed on a bare "
        "sqlite3 handle, prepared once, every column read");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
