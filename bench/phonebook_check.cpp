// Share Central's phone-book check, from the server's "USER_CHECK_DONE"
// reply to the phone-book list's answer on the bus: every address of the
// reply marked as a user through updatePhonebookTable, then
// getAllContacts(false). All of it runs on the UI thread before the reply's
// delivery returns, so "ui_blocked_ms" (the wall time of that delivery) is
// the time the screen cannot answer a tap. Against the same statements
// (traced from an untimed check, prepared once) stepped on a bare sqlite3
// handle in the same run: "ratio" is what the wrapper, the row records and
// the broadcast add to SQLite's own work.
//
// The alert database: 1,000 or 10,000 phone-book rows, one in ten of them a
// buddy and one in ten with a request sent, received or an invitation; the
// signed-in user's own address among them. The reply names every address.

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "StatementTrace.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/views/ShareCentralTraffic.h"
#include "native/ScriptedNativeBridge.h"

#include <QApplication>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <sqlite3.h>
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

// The alert database with `rows` phone-book rows, at the app's path.
bool placeFixture(int rows)
{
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
            isuser) VALUES (?1, ?2, ?3, 'HOME', '2026-01-01 10:00:00', 'false'))");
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
    return ok;
}

// Share Central on its phone-book tab, as far as the check reaches it.
class PhoneBookTab : public ShareCentralHost
{
public:
    QString screenMode() const override { return QStringLiteral("SHOW_CONTACTS"); }
    QString currentList() const override { return QStringLiteral("Phonebook"); }
    void setCurrentList(const QString &) override { }
    void setScreenAction(const QString &) override { }
    void emptyList() override { }
    void setBusyShown(bool) override { }
    void showNoDataNotice(const QString &) override { }
    void showRows(const QVariantList &) override { }
    void switchToChatsView() override { }
    void switchToNotesView() override { }
    void showNotesTabs() override { }
    void pushScreen(const QString &, const QVariant &) override { }
    ShareDAO &shareDao() override { return m_dao; }

private:
    ShareDAO m_dao;
};

struct CheckRun
{
    ScriptedNativeBridge bridge;
    PhoneBookTab host;
    std::unique_ptr<ShareCentralTraffic> traffic;
    QObject listener;
    QVariantList raw;
    QString reply;
    int listed = -1;

    CheckRun()
    {
        AppModel &model = AppModel::getInstance();
        model.gcmRegisteredEmailID = kMe;
        model.bWIFIConnected = true;
        model.renewGcmLib();
        traffic = std::make_unique<ShareCentralTraffic>(host);
        traffic->attach(model.gcmLib);
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &listener, [this](const TovraAbstractEvent &e) {
                const auto *data = e.dataAs<OptionDataClass>();
                if (!data)
                    return;
                if (data->Action == ShareDAO::GET_CONTACTS)
                    raw = data->resultArr;
                else if (data->Action == ShareDAO::GET_ALL_CONTACTS)
                    listed = int(data->resultArr.size());
            });
        host.shareDao().getAllContacts(true);
        QStringList pairs;
        for (const QVariant &row : raw) {
            const QString email = row.toMap().value(QStringLiteral("Email")).toString();
            pairs << email + QStringLiteral(":Server ") + email.section(u'@', 0, 0);
        }
        reply = QStringLiteral("USER_CHECK_DONE;") + pairs.join(u'^');
    }
    ~CheckRun()
    {
        traffic.reset();
        TovraEvent::getInstance().removeEventListeners(&listener);
    }

    // Untimed: the request goes out and its handler waits.
    void send()
    {
        bridge.clearCalls();
        traffic->prepareContactsForServer(raw, true);
    }
    // The reply arrives; every step runs before this returns.
    int deliver()
    {
        listed = -1;
        bridge.notify(QStringLiteral("GCM"), QStringLiteral("REGISTER"), reply);
        return listed;
    }
};

void runCheck(benchmark::State &state, int rows)
{
    if (!placeFixture(rows)) {
        state.SkipWithError("fixture");
        return;
    }
    CheckRun check;
    if (check.raw.size() != rows) {
        state.SkipWithError("the raw phone book is not the one seeded");
        return;
    }
    check.send();
    const int listed = check.deliver(); // opens what it needs
    check.send();
    StatementTrace::startRecording();
    const int again = check.deliver();
    const auto traced = StatementTrace::onFile(StatementTrace::stopRecording(),
        DatabaseConnectionManager::alertDatabasePath().toStdString());
    if (listed <= 0 || again != listed) {
        state.SkipWithError("the check did not end in the phone-book list");
        return;
    }
    const auto updates = std::count_if(traced.begin(), traced.end(),
        [](const StatementTrace::Traced &t) { return t.sql.rfind("UPDATE PhoneBook", 0) == 0; });
    if (updates != rows) {
        state.SkipWithError("the check ran other statements than one update per address");
        return;
    }
    sqlite3 *bare = nullptr;
    sqlite3_open_v2(DatabaseConnectionManager::alertDatabasePath().toUtf8().constData(), &bare,
        SQLITE_OPEN_READWRITE, nullptr);
    {
        StatementTrace::Replay replay(bare, traced, "TYPE");
        const int matched = replay.isValid() ? replay.run() : -1;
        if (matched != listed) {
            state.SkipWithError("the bare replay does not list the same rows");
        } else {
            using Clock = std::chrono::steady_clock;
            bool oursOk = true;
            bool bareOk = true;
            double blockedSeconds = 0;
            PairedTiming::Options options;
            options.beforeOurs = [&] { check.send(); };
            PairedTiming::compare(
                state,
                [&] {
                    const auto t0 = Clock::now();
                    oursOk = check.deliver() == listed && oursOk;
                    blockedSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
                },
                [&] { bareOk = replay.run() == matched && bareOk; }, options);
            const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
            state.counters["ui_blocked_ms"] = blockedSeconds / n * 1e3;
            state.counters["updated"] = rows;
            state.counters["listed"] = listed;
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
    for (const int rows : { 1000, 10000 }) {
        auto *b = PairedTiming::paired(benchmark::RegisterBenchmark(
            QStringLiteral("PhoneBookCheck/%1").arg(rows).toStdString().c_str(),
            [rows](benchmark::State &state) { runCheck(state, rows); }));
        b->Unit(benchmark::kMillisecond)->MinTime(0.2);
    }
    const int rc = PairedTiming::runBenchmarks(argc, argv,
        "ours = the check reply through ShareCentralTraffic: updatePhonebookTable per address, "
        "then getAllContacts(false) on the bus; reference = the same statements replayed on a "
        "bare sqlite3 handle, prepared once");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
