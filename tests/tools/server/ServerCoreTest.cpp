/*
 * Drives a ServerCore directly, without sockets, against a database in a temporary folder, with
 * the launch module and a small test module loaded. A test signs users in through the directory,
 * sends a caret-separated text through send(), then compares the result with the rows and pending
 * pushes left behind. NoteModule writes before it refuses or throws, so a rollback that did not
 * happen would show up as a leftover row. Restart tests drop the core and call openCore() again on
 * the same folder.
 */
#include "ServerCore.h"

#include "LaunchModule.h"
#include "sqlite/SqliteConnection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Verbs that make each thing the core must handle happen on purpose.
//   T_NOTE^text^user      a Notes row; pushes to the user and to the sender's
//                         other installs; reply "NOTED^<row>"
//   T_TO^install^text     a push to that one install, except the sender's own
//   T_REFUSE^text         a Notes row, then a refusal
//   T_THROW^text          a Notes row, then a throw
//   T_MAIL^to             a mailed code
//   T_QUIET               nothing back
class NoteModule : public ServerModule
{
public:
    QString name() const override { return QStringLiteral("note"); }
    // IF NOT EXISTS matters because the restart tests open the same database again with the Notes
    // table already in it.
    bool createSchema(SqliteConnection &db) override
    {
        return db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Notes (Text TEXT NOT NULL)"));
    }
    // Both conditions count: a T_ verb under another call is not taken, which is why T_NOTE sent
    // as GroupMessage is answered with ERROR in the refusal test.
    bool handles(const ServerRequest &request) const override
    {
        return request.call == QLatin1String("Register")
            && request.verb().startsWith(QLatin1String("T_"));
    }
    ServerOutcome handle(const ServerRequest &request, ServerContext &context) override
    {
        const QString verb = request.verb();
        // Stores field 1 of the request and returns whether the insert worked. It writes through
        // the context's connection, so the row shares the fate of the request's transaction.
        const auto note = [&] {
            return context.db().run(
                QStringLiteral("INSERT INTO Notes (Text) VALUES (?)"), { request.field(1) });
        };
        if (verb == QLatin1String("T_NOTE")) {
            if (!note())
                return ServerOutcome::error();
            // Read straight after the insert, because SQLite keeps just the latest row id of the
            // connection. The first note in an empty table gives "NOTED^1".
            const qint64 row = context.db().lastInsertRowId();
            // The install is dereferenced without a check, so T_NOTE has to come from an install
            // the directory knows.
            const qint64 sender = context.directory().install(request.install)->user;
            ServerOutcome out = ServerOutcome::replyWith(
                QStringLiteral("NOTED^%1").arg(row), QJsonArray { QStringLiteral("own row") });
            ServerPush toUser;
            toUser.user = request.field(2).toLongLong();
            toUser.text = QStringLiteral("HEARD^") + request.field(1);
            toUser.rows = QJsonArray { QStringLiteral("their row") };
            toUser.notice = QStringLiteral("MESSAGE^x^y");
            toUser.noticeText = QStringLiteral("A note");
            toUser.noticeKind = QStringLiteral("MESSAGE");
            // Addressed to the sender's user, not to an install: with Ann on two phones and the
            // request from ann-phone-1, exceptInstall leaves ann-phone-2 as the one receiver.
            ServerPush toSelf;
            toSelf.user = sender;
            toSelf.exceptInstall = request.install;
            toSelf.text = QStringLiteral("SENT_ELSEWHERE^") + request.field(1);
            // The order counts: the first test expects pushedInstalls to list Bob's phone before
            // Ann's other phone.
            out.pushes = { toUser, toSelf };
            return out;
        }
        if (verb == QLatin1String("T_TO")) {
            ServerPush push;
            push.install = request.field(1);
            // Sending to oneself makes install and exceptInstall equal, and the exception wins, so
            // nothing is stored.
            push.exceptInstall = request.install;
            push.text = request.field(2);
            ServerOutcome out = ServerOutcome::replyWith(QStringLiteral("DONE"));
            out.pushes = { push };
            return out;
        }
        // Leaves both a written row and a push behind on purpose; the error outcome has to discard
        // the two together.
        if (verb == QLatin1String("T_REFUSE")) {
            note();
            ServerOutcome out = ServerOutcome::error(QStringLiteral("NOTE_ERROR"));
            ServerPush push;
            push.user = 1;
            push.text = QStringLiteral("never");
            out.pushes = { push };
            return out;
        }
        if (verb == QLatin1String("T_THROW")) {
            note();
            throw std::runtime_error("broken");
        }
        if (verb == QLatin1String("T_MAIL")) {
            // The body ends in a line break so that the mail test can tell the stored text from
            // the printed line, where the break becomes a space.
            context.mail(request.field(1), QStringLiteral("Your code"), QStringLiteral("12345\n"));
            return ServerOutcome::replyWith(QStringLiteral("MAILED"));
        }
        // The mail is handed over before the refusal, so this shows that mail waits for the
        // commit: it must reach neither the Outbox table nor the printer.
        if (verb == QLatin1String("T_MAIL_REFUSE")) {
            context.mail(request.field(1), QStringLiteral("Your code"), QStringLiteral("99999"));
            return ServerOutcome::error();
        }
        // T_QUIET ends here, as does a T_ verb without a branch above: an empty outcome, with no
        // reply text and no pushes.
        return {};
    }
};

class ServerCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        openCore();
    }

    // Also used by the tests to restart. The modules and the mail printer are put in place before
    // open(), so the schema and the first request find them ready. An ASSERT that fails in here
    // leaves just this helper, not the test that called it.
    void openCore()
    {
        m_core = std::make_unique<ServerCore>(m_folder.path());
        m_core->addModule(std::make_unique<LaunchModule>());
        m_core->addModule(std::make_unique<NoteModule>());
        m_core->setMailPrinter([this](const QString &line) { printed.append(line); });
        ASSERT_TRUE(m_core->open()) << m_core->errorText().toStdString();
    }

    // A user signed in on the given installs (said hello before).
    qint64 user(const QString &name, const QStringList &installs)
    {
        const qint64 id = m_core->directory().addUser(
            name, name.toLower() + QStringLiteral("@example.org"), QStringLiteral("x"), true);
        EXPECT_GT(id, 0);
        for (const QString &install : installs) {
            // An install is admitted first and bound to its user second. The key is built from the
            // install's name, which gives each install its own.
            EXPECT_TRUE(m_core->directory().admit(install,
                QStringLiteral("key-of-") + install + QStringLiteral("-0123456789"),
                QStringLiteral("d")));
            EXPECT_TRUE(m_core->directory().bindInstall(install, id));
        }
        return id;
    }

    ServerCore::Result send(const QString &install, const QString &text,
        const QString &call = QStringLiteral("Register"))
    {
        return m_core->handle(ServerRequest::of(install, call, text));
    }

    // Gives the first column of the first row, or a null QVariant when no row matches. A failed
    // query marks the test as failed but lets it run on.
    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        SqliteResult result;
        EXPECT_TRUE(m_core->db().run(sql, params, &result))
            << m_core->db().errorText().toStdString();
        return result.rows.isEmpty() ? QVariant() : result.rows.first().first();
    }

    // Keeps the order of pendingPushes(). Reading does not take a push off the list, so a test can
    // look at the same install's pushes again.
    QStringList pushTexts(const QString &install)
    {
        QStringList texts;
        for (const StoredPush &push : m_core->pendingPushes(install))
            texts.append(push.text);
        return texts;
    }

    // Declared before the core so that it is destroyed after it: the database is closed by the
    // time the folder is removed.
    QTemporaryDir m_folder;
    std::unique_ptr<ServerCore> m_core;
    QStringList printed;
};

TEST_F(ServerCoreTest, CommittedRequestStoresItsPushesForEachReceivingInstall)
{
    // Ann gets two installs so that the copy to her other phone has somewhere to go. Carl takes no
    // part and shows that a push does not leak to a third user.
    const qint64 ann = user(
        QStringLiteral("Ann"), { QStringLiteral("ann-phone-1"), QStringLiteral("ann-phone-2") });
    const qint64 bob = user(QStringLiteral("Bob"), { QStringLiteral("bob-phone-1") });
    user(QStringLiteral("Carl"), { QStringLiteral("carl-phone-1") });
    Q_UNUSED(ann);

    const ServerCore::Result result
        = send(QStringLiteral("ann-phone-1"), QStringLiteral("T_NOTE^hello^%1").arg(bob));
    EXPECT_EQ(result.reply, QStringLiteral("NOTED^1"));
    EXPECT_EQ(result.rows, QJsonArray { QStringLiteral("own row") });
    // QStringList compares in order, so this checks the sequence of the two pushes as well as
    // their receivers.
    EXPECT_EQ(result.pushedInstalls,
        (QStringList { QStringLiteral("bob-phone-1"), QStringLiteral("ann-phone-2") }));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Notes")).toInt(), 1);

    // The sender's own install is left out; nobody else hears anything.
    EXPECT_EQ(
        pushTexts(QStringLiteral("bob-phone-1")), QStringList { QStringLiteral("HEARD^hello") });
    EXPECT_EQ(pushTexts(QStringLiteral("ann-phone-2")),
        QStringList { QStringLiteral("SENT_ELSEWHERE^hello") });
    EXPECT_TRUE(pushTexts(QStringLiteral("ann-phone-1")).isEmpty());
    EXPECT_TRUE(pushTexts(QStringLiteral("carl-phone-1")).isEmpty());

    // The notice fields must survive the trip through the database next to the text, and the rows
    // are those of the receiver, not the sender's "own row".
    const StoredPush push = m_core->pendingPushes(QStringLiteral("bob-phone-1")).first();
    EXPECT_EQ(push.rows, QJsonArray { QStringLiteral("their row") });
    EXPECT_EQ(push.notice, QStringLiteral("MESSAGE^x^y"));
    EXPECT_EQ(push.noticeText, QStringLiteral("A note"));
    EXPECT_EQ(push.noticeKind, QStringLiteral("MESSAGE"));
}

TEST_F(ServerCoreTest, PushToOneInstallSkipsTheSenderAndUnknownInstalls)
{
    user(QStringLiteral("Ann"), { QStringLiteral("ann-phone-1") });
    user(QStringLiteral("Bob"), { QStringLiteral("bob-phone-1") });
    // The receiver differs per case, the sender is Ann's phone throughout. The reply stays "DONE"
    // even when the push reaches nobody, so a sender cannot tell from it whether the install
    // exists.
    const struct
    {
        QString to;
        QStringList pushed;
    } cases[] = {
        { QStringLiteral("bob-phone-1"), { QStringLiteral("bob-phone-1") } },
        { QStringLiteral("ann-phone-1"), {} },
        { QStringLiteral("nobody-phone"), {} },
    };
    for (const auto &c : cases) {
        const ServerCore::Result result
            = send(QStringLiteral("ann-phone-1"), QStringLiteral("T_TO^%1^ping").arg(c.to));
        EXPECT_EQ(result.reply, QStringLiteral("DONE"));
        EXPECT_EQ(result.pushedInstalls, c.pushed) << c.to.toStdString();
    }
    // Of the three requests just the one to Bob's phone stores a row; the push to the sender and
    // the one to an unknown install leave none.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Pushes")).toInt(), 1);
}

TEST_F(ServerCoreTest, RefusalsAndFailuresKeepNothing)
{
    user(QStringLiteral("Ann"), { QStringLiteral("ann-phone-1") });
    user(QStringLiteral("Bob"), { QStringLiteral("bob-phone-1") });
    // T_REFUSE comes back with its own error text, while a throw and a plain error() both become
    // "ERROR". The later cases are requests that neither module takes: an unknown verb, a wrong
    // call, an empty text, and DOWNLOAD, which stands first in a Register text and last in the
    // other two calls.
    const struct
    {
        QString call;
        QString text;
        QString reply;
    } cases[] = {
        { QStringLiteral("Register"), QStringLiteral("T_REFUSE^kept?"),
            QStringLiteral("NOTE_ERROR") },
        { QStringLiteral("Register"), QStringLiteral("T_THROW^kept?"), QStringLiteral("ERROR") },
        { QStringLiteral("Register"), QStringLiteral("T_MAIL_REFUSE^ann@example.org"),
            QStringLiteral("ERROR") },
        { QStringLiteral("Register"), QStringLiteral("NO_SUCH_VERB^a^b"), QStringLiteral("ERROR") },
        { QStringLiteral("GroupMessage"), QStringLiteral("T_NOTE^x^1"), QStringLiteral("ERROR") },
        { QStringLiteral("Register"), QString(), QStringLiteral("ERROR") },
        { QStringLiteral("Register"), QStringLiteral("DOWNLOAD^a^b"), QStringLiteral("ERROR") },
        { QStringLiteral("FileTransfer"), QStringLiteral("n.zip^n.zip^ann@example.org^DOWNLOAD"),
            QStringLiteral("ERROR") },
        { QStringLiteral("SendMessage"), QStringLiteral("0^a^b^c^1^x^y^reg^DOWNLOAD"),
            QStringLiteral("ERROR") },
    };
    for (const auto &c : cases) {
        const ServerCore::Result result = send(QStringLiteral("ann-phone-1"), c.text, c.call);
        EXPECT_EQ(result.reply, c.reply) << c.text.toStdString();
        EXPECT_TRUE(result.rows.isEmpty());
        EXPECT_TRUE(result.pushedInstalls.isEmpty());
    }
    // T_REFUSE and T_THROW had each inserted a note by the time they failed, so zero here means
    // both inserts were rolled back.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Notes")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Pushes")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Outbox")).toInt(), 0);
    EXPECT_TRUE(printed.isEmpty());
    // SQLite does not nest BEGIN, so a transaction left open by the throw would make the next
    // request fail.
    EXPECT_FALSE(m_core->db().inTransaction());

    // The core goes on after a failure.
    EXPECT_EQ(send(QStringLiteral("ann-phone-1"), QStringLiteral("T_NOTE^after^2")).reply,
        QStringLiteral("NOTED^1"));
}

TEST_F(ServerCoreTest, MailIsKeptAndPrintedOnOneLineOnceCommitted)
{
    // This install was never admitted or signed in, yet its request is handled: the core itself
    // does not demand a known install.
    EXPECT_EQ(send(QStringLiteral("someone-phone"), QStringLiteral("T_MAIL^ann@example.org")).reply,
        QStringLiteral("MAILED"));
    // The printed line joins address, subject and body, and "12345\n" shows up as "12345 " so that
    // one mail stays on one line.
    EXPECT_EQ(
        printed, QStringList { QStringLiteral("mail to ann@example.org: Your code: 12345 ") });
    EXPECT_EQ(value(QStringLiteral("SELECT Body FROM Outbox WHERE ToAddress = ?"),
                  { QStringLiteral("ann@example.org") })
                  .toString(),
        QStringLiteral("12345\n"));
}

TEST_F(ServerCoreTest, PushesWaitUntilAcknowledgedAndOutliveARestart)
{
    const qint64 bob = user(QStringLiteral("Bob"), { QStringLiteral("bob-phone-1") });
    user(QStringLiteral("Ann"), { QStringLiteral("ann-phone-1") });
    // Ann has a single install here, so the copy meant for her other phones finds no receiver and
    // each note leaves one push, for Bob.
    for (const QString &text :
        { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") })
        send(QStringLiteral("ann-phone-1"), QStringLiteral("T_NOTE^%1^%2").arg(text).arg(bob));

    QList<StoredPush> pending = m_core->pendingPushes(QStringLiteral("bob-phone-1"));
    ASSERT_EQ(pending.size(), 3);
    // The rising ids give the order of sending, which a client depends on when it works through
    // the list.
    EXPECT_LT(pending[0].id, pending[1].id);
    EXPECT_LT(pending[1].id, pending[2].id);
    // The second argument is an id to start after: with the first push's id given, two of the
    // three remain.
    EXPECT_EQ(m_core->pendingPushes(QStringLiteral("bob-phone-1"), pending[0].id).size(), 2);

    // Only the receiving install can take its push off the list.
    EXPECT_FALSE(m_core->acknowledge(QStringLiteral("ann-phone-1"), pending[0].id));
    EXPECT_TRUE(m_core->acknowledge(QStringLiteral("bob-phone-1"), pending[0].id));
    // A second acknowledgement of the same push finds nothing to remove and reports false.
    EXPECT_FALSE(m_core->acknowledge(QStringLiteral("bob-phone-1"), pending[0].id));

    const qint64 lastId = pending[2].id;
    // The old core has to go first. A plain assignment in openCore() would build the new one while
    // the old one still held the database.
    m_core.reset();
    openCore();
    pending = m_core->pendingPushes(QStringLiteral("bob-phone-1"));
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[0].text, QStringLiteral("HEARD^two"));
    EXPECT_EQ(pending[1].id, lastId);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Notes")).toInt(), 3);

    // Ids are never handed out again, even once every push is acknowledged.
    EXPECT_TRUE(m_core->acknowledge(QStringLiteral("bob-phone-1"), pending[0].id));
    EXPECT_TRUE(m_core->acknowledge(QStringLiteral("bob-phone-1"), lastId));
    // The restart happens with the Pushes table empty. A plain SQLite row id would then begin at 1
    // again, and a client that remembers the last id it saw would miss the new push.
    m_core.reset();
    openCore();
    send(QStringLiteral("ann-phone-1"), QStringLiteral("T_NOTE^four^%1").arg(bob));
    pending = m_core->pendingPushes(QStringLiteral("bob-phone-1"));
    ASSERT_EQ(pending.size(), 1);
    EXPECT_GT(pending[0].id, lastId);
}

TEST_F(ServerCoreTest, LaunchReportIsKeptWithoutAReply)
{
    const qint64 ann = user(QStringLiteral("Ann"), { QStringLiteral("ann-phone-1") });
    const qint64 bob = user(QStringLiteral("Bob"), { QStringLiteral("bob-phone-1") });
    // A report may carry the sender's own user id or 0. The text "1 OR 1" checks that the id must
    // be a whole number and not merely start with one.
    const struct
    {
        QString text;
        QString reply;
    } cases[] = {
        { QStringLiteral("APP_LAUNCH_INFO^aa:bb^Desk Linux^%1").arg(ann), QString() },
        { QStringLiteral("APP_LAUNCH_INFO^aa:cc^Desk Linux^0"), QString() },
        // Someone else's id, a missing field, a user id that is not one.
        { QStringLiteral("APP_LAUNCH_INFO^aa:dd^Desk^%1").arg(bob), QStringLiteral("ERROR") },
        { QStringLiteral("APP_LAUNCH_INFO^aa:dd^Desk"), QStringLiteral("ERROR") },
        { QStringLiteral("APP_LAUNCH_INFO^aa:dd^Desk^1 OR 1"), QStringLiteral("ERROR") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(send(QStringLiteral("ann-phone-1"), c.text).reply, c.reply)
            << c.text.toStdString();

    // Two accepted reports, two rows; the three refused ones leave nothing.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Launches")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM Launches WHERE UserID = ?"), { ann }),
        QStringLiteral("Desk Linux"));
    // The device follows the latest accepted report, so it is aa:cc from the second case and not
    // aa:dd from the refused ones.
    EXPECT_EQ(m_core->directory().install(QStringLiteral("ann-phone-1"))->device,
        QStringLiteral("aa:cc"));
}

// The home screen asks once a run whether it holds its install's push
// registration id: "OK", or the id to hold from now on.
TEST_F(ServerCoreTest, RegistrationCheckAnswersOkOrTheInstallsId)
{
    const qint64 ann = user(QStringLiteral("Ann"), { QStringLiteral("ann-phone-1") });
    user(QStringLiteral("Bob"), { QStringLiteral("bob-phone-1") });
    const QString registration
        = m_core->directory().install(QStringLiteral("ann-phone-1"))->registration;
    ASSERT_FALSE(registration.isEmpty());
    // Builds the nine-field text of a SendMessage call, always from Ann's phone. Counted from 0,
    // the address is field 1, the user id field 4, the registration held field 7 and the verb
    // field 8; the rest are filled with "0".
    const auto check = [&](const QString &email, qint64 id, const QString &held) {
        return send(QStringLiteral("ann-phone-1"),
            QStringList { "0", email, "0", "0", QString::number(id), "0", "0", held,
                "APP_UPDATE_REGISTRATION_CHECK" }
                .join(u'^'),
            QStringLiteral("SendMessage"))
            .reply;
    };
    EXPECT_EQ(check(QStringLiteral("ann@example.org"), ann, registration), QStringLiteral("OK"));
    // An outdated registration is not an error: the answer is the current one, which the client is
    // to hold instead.
    EXPECT_EQ(
        check(QStringLiteral("ann@example.org"), ann, QStringLiteral("reg-old")), registration);
    // Someone else's address or id: refused.
    EXPECT_EQ(check(QStringLiteral("bob@example.org"), ann, registration), QStringLiteral("ERROR"));
    // The address is right and the id is not, so one matching claim does not make up for a wrong
    // one.
    EXPECT_EQ(
        check(QStringLiteral("ann@example.org"), ann + 1, registration), QStringLiteral("ERROR"));
}

} // namespace
