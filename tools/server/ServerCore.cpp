/*
 * Runs each app request as one database transaction and keeps the pushes that result until the
 * installs acknowledge them. Modules are added first; open() then creates the tables, and handle()
 * gives a request to the first module that claims it. The module works through a Context that
 * lends it the core's database, directory and files. Its changes, mails and pushes are committed
 * together or not at all, and mail lines are printed after the commit. Clients later fetch their
 * pushes with pendingPushes() and delete them with acknowledge().
 */
#include "ServerCore.h"

#include "ServerSchema.h"
#include "clock/Clock.h"

#include <QDir>
#include <QJsonDocument>
#include <QSet>
#include <cstdio>
#include <exception>

namespace {

const QString Error = QStringLiteral("ERROR");

bool createCoreSchema(SqliteConnection &db)
{
    // AUTOINCREMENT: a push id is never handed out twice, even after its
    // row is gone, so a client can tell a redelivery from a new push.
    return db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Pushes ("
                                  " PushID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                  " InstallID TEXT NOT NULL,"
                                  " Text TEXT NOT NULL,"
                                  " Rows TEXT NOT NULL DEFAULT '[]',"
                                  " Notice TEXT NOT NULL DEFAULT '',"
                                  " NoticeText TEXT NOT NULL DEFAULT '',"
                                  " NoticeKind TEXT NOT NULL DEFAULT '',"
                                  " StoredOn TEXT NOT NULL);"
                                  "CREATE INDEX IF NOT EXISTS PushesByInstall"
                                  " ON Pushes (InstallID, PushID);"
                                  "CREATE TABLE IF NOT EXISTS Outbox ("
                                  " MailID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                  " ToAddress TEXT NOT NULL,"
                                  " Subject TEXT NOT NULL,"
                                  " Body TEXT NOT NULL,"
                                  " SentOn TEXT NOT NULL);"));
}

// Control characters become blanks so that one mail stays one printed line: "a\nb" is shown as "a
// b". The parameter is a copy, and the Outbox keeps the text as it was.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    return text;
}

// Two forms count: the verb itself, or a FileTransfer call with "DOWNLOAD" as its last field.
// handle() answers both with "ERROR" before any module is asked. The isEmpty() test guards last(),
// which needs at least one field.
bool isBareDownload(const ServerRequest &request)
{
    if (request.verb() == QLatin1String("DOWNLOAD"))
        return true;
    return request.call == QLatin1String("FileTransfer") && !request.fields.isEmpty()
        && request.fields.last() == QLatin1String("DOWNLOAD");
}

} // namespace

// Made anew for each request and gone when handle() returns, so a module must not keep a reference
// to it. The directory and files exist only after a successful open(), which handle() ensures by
// checking the database first.
class ServerCore::Context : public ServerContext
{
public:
    explicit Context(ServerCore &core)
        : m_core(core)
    {
    }

    SqliteConnection &db() override { return m_core.m_db; }
    ServerDirectory &directory() override { return *m_core.m_directory; }
    ServerFiles &files() override { return *m_core.m_files; }
    QDateTime now() const override { return Clock::nowUtc(); }
    QString dataFolder() const override { return m_core.m_dataFolder; }

    void mail(const QString &to, const QString &subject, const QString &body) override
    {
        // Kept with the request's other effects; printed only once they commit.
        if (!m_core.m_db.run(QStringLiteral("INSERT INTO Outbox (ToAddress, Subject, Body, SentOn) "
                                            "VALUES (?, ?, ?, ?)"),
                { to, subject, body, now().toString(Qt::ISODate) }))
            m_failed = true;
        lines.append(
            QStringLiteral("mail to %1: %2: %3").arg(oneLine(to), oneLine(subject), oneLine(body)));
    }

    bool failed() const { return m_failed; }
    QStringList lines;

private:
    ServerCore &m_core;
    bool m_failed = false;
};

ServerCore::ServerCore(const QString &dataFolder)
    : m_dataFolder(QDir::cleanPath(dataFolder))
    , m_printMail([](const QString &line) {
        std::fputs(line.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    })
{
}

ServerCore::~ServerCore() = default;

// The order of adding matters, since the first module that claims a request gets it. Add modules
// before open(), the one place where their tables are created.
void ServerCore::addModule(std::unique_ptr<ServerModule> module)
{
    m_modules.push_back(std::move(module));
}

void ServerCore::setMailPrinter(std::function<void(const QString &)> printer)
{
    m_printMail = std::move(printer);
}

// On failure the database is closed again and m_error holds the reason; handle() then answers
// "ERROR" to everything.
bool ServerCore::open()
{
    if (!QDir().mkpath(m_dataFolder)) {
        m_error = QStringLiteral("cannot create %1").arg(m_dataFolder);
        return false;
    }
    const QString path = QDir(m_dataFolder).filePath(DatabaseName);
    // The busy timeout is set first so that the switch to WAL waits up to 5 seconds for another
    // connection's lock instead of failing at once.
    const bool opened = m_db.open(
        path, SqliteConnection::ReadWrite | SqliteConnection::Create, [](SqliteConnection &db) {
            // NORMAL under WAL: a killed process loses no commit (only a
            // power cut can take the last ones).
            return db.setBusyTimeout(5000) && db.exec(QStringLiteral("PRAGMA journal_mode = WAL"))
                && db.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        });
    if (!opened) {
        m_error = m_db.errorText();
        return false;
    }
    // All tables are created in one transaction, so a failing module leaves no half-made set
    // behind. IMMEDIATE takes the write lock now and not at the first write.
    bool ok = m_db.exec(QStringLiteral("BEGIN IMMEDIATE")) && ServerDirectory::createSchema(m_db)
        && ServerFiles::createSchema(m_db) && ServerSchema::create(m_db) && createCoreSchema(m_db);
    for (const auto &module : m_modules) {
        if (!ok)
            break;
        ok = module->createSchema(m_db);
        if (!ok)
            m_error = QStringLiteral("%1: %2").arg(module->name(), m_db.errorText());
    }
    if (ok)
        ok = m_db.exec(QStringLiteral("COMMIT"));
    if (!ok) {
        // A module's failure has already been noted with its name. Other errors are read here,
        // before the rollback can replace the connection's error text.
        if (m_error.isEmpty())
            m_error = m_db.errorText();
        // BEGIN itself may have failed, and SQLite rolls back by itself on some errors; in both
        // cases there is no transaction left to end.
        if (m_db.inTransaction())
            m_db.exec(QStringLiteral("ROLLBACK"));
        m_db.close();
        return false;
    }
    m_directory = std::make_unique<ServerDirectory>(m_db);
    m_files = std::make_unique<ServerFiles>(m_db, m_dataFolder);
    return true;
}

ServerCore::Result ServerCore::handle(const ServerRequest &request)
{
    Result result;
    // Set up front, so each early return below answers "ERROR" with no rows and no pushed
    // installs.
    result.reply = Error;
    if (!m_db.isOpen() || request.verb().isEmpty() || isBareDownload(request))
        return result;
    ServerModule *module = nullptr;
    for (const auto &m : m_modules) {
        if (m->handles(request)) {
            module = m.get();
            break;
        }
    }
    // The write lock is taken before the module runs, so what it reads cannot be changed by
    // another connection before it writes.
    if (!module || !m_db.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return result;

    Context context(*this);
    ServerOutcome outcome;
    bool ok = true;
    try {
        outcome = module->handle(request, context);
    } catch (const std::exception &) {
        ok = false;
    }
    if (ok && outcome.rollback) {
        // A refusal: its reply alone, nothing of what the module did.
        m_db.exec(QStringLiteral("ROLLBACK"));
        result.reply = outcome.reply;
        return result;
    }
    QStringList installs;
    // Pushes are stored inside the module's transaction, so none can exist for a change that was
    // not kept. The inTransaction() test catches a transaction that has already ended, by SQLite's
    // own rollback or by the module; the push rows would otherwise be saved one by one outside it.
    ok = ok && !context.failed() && m_db.inTransaction() && storePushes(outcome.pushes, &installs)
        && m_db.exec(QStringLiteral("COMMIT"));
    if (!ok) {
        if (m_db.inTransaction())
            m_db.exec(QStringLiteral("ROLLBACK"));
        return result;
    }
    // Past the commit nothing can be undone any more, so no mail is announced that the Outbox
    // lacks.
    for (const QString &line : std::as_const(context.lines))
        m_printMail(line);
    result.reply = outcome.reply;
    result.rows = outcome.rows;
    result.pushedInstalls = installs;
    return result;
}

// Writes one row per receiving install. A push to a user with installs a, b and c and
// exceptInstall b is stored for a and c. installs gets each receiver once, in order of first
// appearance, however many pushes it has. The first failed insert returns false, and handle()
// rolls back the rest.
bool ServerCore::storePushes(const QList<ServerPush> &pushes, QStringList *installs)
{
    const QString storedOn = Clock::nowUtc().toString(Qt::ISODate);
    QSet<QString> seen;
    for (const ServerPush &push : pushes) {
        QStringList targets;
        // A user takes precedence over a single install when both are set. A push to an unknown
        // install or to a user without installs is dropped and does not count as a failure.
        if (push.user != 0) {
            for (const ServerInstall &at : m_directory->installsOf(push.user))
                targets.append(at.id);
        } else if (!push.install.isEmpty() && m_directory->install(push.install)) {
            targets.append(push.install);
        }
        const QString rows
            = QString::fromUtf8(QJsonDocument(push.rows).toJson(QJsonDocument::Compact));
        for (const QString &target : std::as_const(targets)) {
            if (target == push.exceptInstall)
                continue;
            if (!m_db.run(QStringLiteral("INSERT INTO Pushes (InstallID, Text, Rows, Notice, "
                                         "NoticeText, NoticeKind, StoredOn) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    { target, push.text, rows, push.notice, push.noticeText, push.noticeKind,
                        storedOn }))
                return false;
            if (!seen.contains(target)) {
                seen.insert(target);
                installs->append(target);
            }
        }
    }
    return true;
}

// Gives the pushes after afterId in the order they were stored: with ids 4, 7 and 9, afterId 4
// returns 7 and 9, and 0 returns all three. Nothing is deleted, so a push comes again until it is
// acknowledged. A failed query looks the same as an empty queue.
QList<StoredPush> ServerCore::pendingPushes(const QString &install, qint64 afterId)
{
    QList<StoredPush> pushes;
    SqliteResult result;
    if (!m_db.run(QStringLiteral("SELECT PushID, Text, Rows, Notice, NoticeText, NoticeKind "
                                 "FROM Pushes WHERE InstallID = ? AND PushID > ? ORDER BY PushID"),
            { install, afterId }, &result))
        return pushes;
    for (const QVariantMap &row : result.rows) {
        StoredPush p;
        p.id = row.value(QStringLiteral("PushID")).toLongLong();
        p.install = install;
        p.text = row.value(QStringLiteral("Text")).toString();
        // Text that does not hold a JSON array gives an empty one.
        p.rows = QJsonDocument::fromJson(row.value(QStringLiteral("Rows")).toString().toUtf8())
                     .array();
        p.notice = row.value(QStringLiteral("Notice")).toString();
        p.noticeText = row.value(QStringLiteral("NoticeText")).toString();
        p.noticeKind = row.value(QStringLiteral("NoticeKind")).toString();
        pushes.append(p);
    }
    return pushes;
}

// Matching the install as well keeps one install from deleting another's push. A repeated
// acknowledgement deletes nothing and so returns false.
bool ServerCore::acknowledge(const QString &install, qint64 pushId)
{
    return m_db.run(QStringLiteral("DELETE FROM Pushes WHERE PushID = ? AND InstallID = ?"),
               { pushId, install })
        && m_db.changes() == 1;
}

// Deletes a batch under a single commit and returns how many rows went. Unknown or repeated
// entries are skipped: with pushes 5 for a and 6 for b, the list a/5, a/5, b/6 gives 2.
int ServerCore::acknowledge(const QList<std::pair<QString, qint64>> &acks)
{
    if (acks.isEmpty() || !m_db.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return 0;
    int gone = 0;
    for (const auto &[install, pushId] : acks) {
        if (acknowledge(install, pushId))
            ++gone;
    }
    // Without the commit the rows are all still there, so the count is dropped and 0 returned.
    if (!m_db.exec(QStringLiteral("COMMIT"))) {
        m_db.exec(QStringLiteral("ROLLBACK"));
        return 0;
    }
    return gone;
}
