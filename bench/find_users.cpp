// The user search's phone-book Find, against the same SELECT (traced from an
// untimed Find, prepared once) stepped on a bare sqlite3 handle in the same
// run, two ways:
//  - "Find": the question answered, the pop-up's query through ShareDAO to
//    its answer on the bus (the rows the pop-up holds): what the data-access
//    wrapper, the row records and the broadcast add to SQLite's own work.
//  - "FindDrawn", a UI figure: from the tap on the find button to the first
//    20 rows in the list with the rows in view drawn, the pop-up open on an
//    offscreen stage, its list laid out. Until now this was the one figure;
//    the rows' widgets and their drawing are UI work, kept here to watch
//    what a Find holds the UI thread for.
// Both wait for the answer on the event loop. ui_max_ms is the longest the
// UI thread was busy at one go within ours (the call itself, or one turn of
// the loop, in its CPU time), the most over a repetition's runs.
//
// The alert database: 1,000 or 10,000 phone-book rows, one in ten of them a
// buddy and one in ten with a request sent, received or an invitation; the
// signed-in user's own address among them. Two searches: "mail" matches
// every row (the whole book becomes the held answer), "contact 12" about
// one row in a hundred.

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "StatementTrace.h"
#include "com/events/TovraEvent.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/GCM_Share/FindUserPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/ResolutionManager.h"
#include "ui/DeviceProfile.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using BenchDatabase::Inserter;
using BenchDatabase::run;

const QString kMe = QStringLiteral("me@tovra.test");

QByteArray contact(int i)
{
    return QByteArray("contact") + QByteArray::number(i).rightJustified(5, '0')
        + QByteArray("@mail.test");
}

// The alert database with `rows` phone-book rows, built at the app's path.
bool placeFixture(int rows)
{
    static int placed = 0;
    if (placed == rows)
        return true;
    placed = 0;
    DatabaseConnectionManager::destroyInstance();
    const QString path = DatabaseConnectionManager::alertDatabasePath();
    QFile::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    bool ok = run(db, "BEGIN");
    for (const QString &create : AlertSchema::createStatements())
        ok = ok && run(db, create.toUtf8().constData());
    if (ok) {
        Inserter phone(db, R"(INSERT INTO PhoneBook (ID, Name, Email, EmailType, AddedOn,
            isuser) VALUES (?1, ?2, ?3, 'HOME', '2026-01-01 10:00:00', ?4))");
        Inserter buddy(db, R"(INSERT INTO TOVRAContacts (FriendsUserID, EmailID, Name, Status,
            AddedOn, LastActivityOn, isActive) VALUES (?1, ?2, ?3, 1, '2026-01-01 10:00:00',
            '2026-01-02 10:00:00', 1))");
        Inserter request(db, R"(INSERT INTO TOVRAInvitesRequests (ServerRequestID, FromEmailID,
            FromUserName, ToEmailID, ToUserName, RequestType, InviteRequestType, Message, Status,
            OnDateTime) VALUES (?1, ?2, 'Someone', ?3, 'Someone', ?4, ?5, 'Hello there', 0,
            '2026-01-03 10:00:00'))");
        const QByteArray me = kMe.toLatin1();
        for (int i = 0; i < rows; ++i) {
            // Names out of address order, so the sort has work to do.
            const int who = (i * 7919) % rows;
            const QByteArray email = i == rows / 2 ? me : contact(who);
            phone.text(1, QByteArray::number(i));
            phone.text(2, "Contact " + QByteArray::number(who));
            phone.text(3, email);
            phone.text(4, i % 3 == 0 ? "true" : "false");
            phone.step();
            if (i % 10 == 1) {
                buddy.integer(1, 1000 + i);
                buddy.text(2, email);
                buddy.text(3, "Contact " + QByteArray::number(who));
                buddy.step();
            }
            if (i % 10 == 2) {
                static const char *const kinds[][2] = { { "SENT", "REQUEST" },
                    { "RECEIVED", "REQUEST" }, { "INVITATION", "INVITATION" } };
                const auto &kind = kinds[(i / 10) % 3];
                const bool received = (i / 10) % 3 == 1;
                request.integer(1, 9000 + i);
                request.text(2, received ? email : me);
                request.text(3, received ? me : email);
                request.text(4, kind[0]);
                request.text(5, kind[1]);
                request.step();
            }
        }
    }
    for (const QString &index : AlertSchema::indexStatements())
        ok = ok && run(db, index.toUtf8().constData());
    ok = run(db, "COMMIT") && ok;
    sqlite3_close(db);
    if (ok)
        placed = rows;
    return ok;
}

// Runs start, then the event loop until done holds (false after ten
// seconds); *uiMaxMs grows to the longest the UI thread was busy at one go:
// the call, or one turn of the loop, in CPU time.
bool answered(const std::function<void()> &start, const std::function<bool()> &done,
    double *uiMaxMs)
{
    double cpu = PairedTiming::threadCpuSeconds();
    start();
    *uiMaxMs = std::max(*uiMaxMs, (PairedTiming::threadCpuSeconds() - cpu) * 1e3);
    // Wakes the loop now and then, should no answer ever come.
    QTimer wake;
    wake.start(50);
    const QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        cpu = PairedTiming::threadCpuSeconds();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        *uiMaxMs = std::max(*uiMaxMs, (PairedTiming::threadCpuSeconds() - cpu) * 1e3);
    }
    return true;
}

// The pop-up over Share Central's stand-in, signed in, the phone book read.
struct FindScreen
{
    std::unique_ptr<Stage> stage;
    FindUserPopup *popup = nullptr;

    FindScreen()
    {
        AppModel &model = AppModel::getInstance();
        model.gcmRegisteredEmailID = kMe;
        model.isPhonebookLoaded = true;
        stage = std::make_unique<Stage>(DeviceProfile::byName(QStringLiteral("phone-high")));
        ResolutionManager resolution(stage->profile());
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(
            [] { return new PlaceholderScreen(QStringLiteral("SharedNoteView")); });
        stage->show();
        QCoreApplication::processEvents();
        popup = new FindUserPopup;
        popup->open(stage->screens()->activeScreen(), true);
        QCoreApplication::processEvents();
    }
    ~FindScreen()
    {
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppModel::getInstance().clearPopups();
    }

    // One Find, to its answer; the rows shown, or -1 when the list did not
    // take them.
    int find(const QString &text, double *uiMaxMs)
    {
        popup->txtSearchField()->setText(text);
        const bool shownAnswer = answered([this] { popup->btnFind()->click(); },
            [this] { return popup->hgLoading()->isHidden(); }, uiMaxMs);
        if (!shownAnswer)
            return -1;
        ListRenderer *list = popup->rList();
        const double cpu = PairedTiming::threadCpuSeconds();
        list->viewport()->repaint();
        *uiMaxMs = std::max(*uiMaxMs, (PairedTiming::threadCpuSeconds() - cpu) * 1e3);
        const int shown = int(popup->rows().size());
        if (!list->rendererAt(0) || shown > FindUserPopup::FIRST_PAGE)
            return -1;
        return shown;
    }
};

// The pop-up's query alone, to its answer on the bus; the rows it
// broadcast, or -1 when it answered nothing.
class Answer
{
public:
    Answer()
    {
        TovraEvent::getInstance().addEventListener(QString(TovraEvent::PHONEBOOK_EVENT), &m_owner,
            [this](const TovraAbstractEvent &event) {
                const auto *data = event.dataAs<OptionDataClass>();
                if (data && data->Action == ShareDAO::GET_PHONEBOOK_CONTACTS)
                    m_rows = int(data->resultArr.size());
            });
    }

    int find(const QString &text, double *uiMaxMs)
    {
        m_rows = -1;
        answered([&] { m_dao.getSearchContacts(text); }, [this] { return m_rows >= 0; }, uiMaxMs);
        return m_rows;
    }

private:
    QObject m_owner;
    ShareDAO m_dao;
    int m_rows = -1;
};

void runFind(benchmark::State &state, int rows, const QString &text, bool drawn)
{
    if (!placeFixture(rows)) {
        state.SkipWithError("fixture");
        return;
    }
    auto screen = std::make_unique<FindScreen>();
    double untimedUi = 0;
    const int shown = screen->find(text, &untimedUi); // opens the connection
    StatementTrace::startRecording();
    const int again = screen->find(text, &untimedUi);
    const auto traced = StatementTrace::onFile(StatementTrace::stopRecording(),
        DatabaseConnectionManager::alertDatabasePath().toStdString());
    if (shown <= 0 || again != shown) {
        state.SkipWithError("the pop-up did not show the rows seeded");
        return;
    }
    if (traced.empty()) {
        state.SkipWithError("the Find ran no statement");
        return;
    }
    const int held = int(screen->popup->pbResArr().size());
    // The pop-up takes every phone-book answer on the bus: the query alone
    // is timed without it.
    if (!drawn)
        screen.reset();
    Answer answer;
    if (answer.find(text, &untimedUi) != held) {
        state.SkipWithError("the query alone does not answer the pop-up's rows");
        return;
    }
    sqlite3 *bare = nullptr;
    sqlite3_open_v2(DatabaseConnectionManager::alertDatabasePath().toUtf8().constData(), &bare,
        SQLITE_OPEN_READONLY, nullptr);
    {
        StatementTrace::Replay replay(bare, traced, "TYPE");
        const int matched = replay.isValid() ? replay.run() : -1;
        if (matched <= 0) {
            state.SkipWithError("the bare replay does not run the Find's statement");
        } else {
            bool oursOk = true;
            bool bareOk = true;
            double uiMaxMs = 0;
            auto ours = drawn ? std::function<void()>([&] {
                oursOk = screen->find(text, &uiMaxMs) == shown && oursOk;
            })
                              : std::function<void()>([&] {
                                    oursOk = answer.find(text, &uiMaxMs) == held && oursOk;
                                });
            PairedTiming::compare(
                state, ours, [&] { bareOk = replay.run() == matched && bareOk; });
            state.counters["matched"] = matched;
            state.counters["shown"] = shown;
            state.counters["held"] = held;
            state.counters["statements"] = double(traced.size());
            state.counters["ui_max_ms"] = uiMaxMs;
            if (!oursOk || !bareOk)
                state.SkipWithError("a side lost its rows");
        }
    }
    sqlite3_close(bare);
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::startSqliteAsTheAppDoes();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchDatabase::useWorkDirAsHome();
    StatementTrace::install();
    QApplication app(argc, argv);
    struct Case
    {
        const char *name;
        int rows;
        QString text;
    };
    static const std::vector<Case> cases {
        { "/1000/all", 1000, QStringLiteral("mail") },
        { "/1000/few", 1000, QStringLiteral("contact 12") },
        { "/10000/all", 10000, QStringLiteral("mail") },
        { "/10000/few", 10000, QStringLiteral("contact 12") },
    };
    for (const bool drawn : { false, true }) {
        for (const Case &c : cases) {
            const std::string name = std::string(drawn ? "FindDrawn" : "Find") + c.name;
            auto *b = PairedTiming::paired(benchmark::RegisterBenchmark(name.c_str(),
                [&c, drawn](benchmark::State &state) { runFind(state, c.rows, c.text, drawn); }));
            b->Unit(benchmark::kMillisecond)->MinTime(0.2);
        }
    }
    const int rc = PairedTiming::runBenchmarks(argc, argv,
        "ours: Find = the pop-up's phone-book query through ShareDAO to its answer; "
        "FindDrawn (a UI figure) = FindUserPopup's Find from the tap to the first 20 rows drawn "
        "(offscreen); reference = its SELECT, replayed on a bare sqlite3 handle, prepared once "
        "(statements: what the Find ran on the alert file)");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
