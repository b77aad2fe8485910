#include "com/utils/sync/UploadDB.h"

#include "SyncStepFixture.h"
#include "com/utils/share/SharePackageCopy.h"
#include "com/utils/sync/FolderStructure.h"

#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Answers every request, once its body has arrived whole, with a 404 whose
// JSON says that the cloud copy's path was not found.
class NotFoundServer : public QObject
{
public:
    NotFoundServer()
    {
        // No port is given, so the system picks a free one; url() reads it back from the server.
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // A socket handed out by the server is the server's child; reparented, it lives as
                // long as this object, whose read() uses it.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
    }

private:
    void read(QTcpSocket *socket)
    {
        // A request may come in several pieces, so the bytes are gathered per socket and read()
        // returns early until the request is whole.
        QByteArray &buffer = pending[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        // Header names may come in either case, hence toLower. "content-length:" is 15 characters
        // long, so mid(15) is the value, and trimmed() drops the space before it and the "\r" that
        // the split leaves. Without the header the length stays 0.
        for (const QByteArray &line : buffer.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // The 4 is the blank line "\r\n\r\n" itself: a head of 100 bytes with a body of 20 is
        // whole at 124 bytes.
        if (buffer.size() < end + 4 + length)
            return;
        const QByteArray body = R"({"error": "Path '/Apps/TOVRA/File/info001' not found"})";
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        // buffer refers into this hash, so the entry is removed only after its last use.
        pending.remove(socket);
    }

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> pending;
};

class UploadDBTest : public SyncStepFixture
{
protected:
    void SetUp() override
    {
        SyncStepFixture::SetUp();
        linkAndBeginRun();
    }

    // A backup of the main database made here, as the step makes its own.
    QByteArray backupOfMain()
    {
        const QString to = home.filePath("expected.sqlite");
        // The copy ends in a callback; an empty optional means that it has not ended yet, which
        // differs from an end with false.
        std::optional<bool> ok;
        SharePackageCopy::copy(
            mainPath(), to, &recorder, [&](bool done, const QString &) { ok = done; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ok.has_value(); }, kWaitMs));
        EXPECT_TRUE(ok.value_or(false));
        return readAll(to);
    }
};

// Runs the step twice, first with no cloud copy and then over an older one. Both passes must end
// alike: one status word, a new revision in DBRev_Local and DBRev_New, and the uploaded bytes
// equal to a backup.
TEST_F(UploadDBTest, PutsABackupOfTheMainDatabaseUpAndKeepsItsRevision)
{
    for (const bool cloudCopyThere : { false, true }) {
        SCOPED_TRACE(cloudCopyThere ? "replacing the cloud copy" : "no cloud copy yet");
        log.clear();
        AppModel &model = AppModel::getInstance();
        model.DBRev_Local = QStringLiteral("000000001");
        model.DBRev_New = QString();
        if (cloudCopyThere)
            putOnDropbox("Apps/TOVRA/File", "info001", "an older copy");
        // The title differs between the passes ("a", then "b"), so the second pass cannot succeed
        // on the bytes that the first one uploaded.
        mainSql(QStringLiteral("UPDATE Notes SET NoteTitle = ?"), { cloudCopyThere ? "b" : "a" });
        // Made after the title change and before the step starts, so both backups are of the same
        // content.
        const QByteArray expected = backupOfMain();
        // The pointer turns null when the step is deleted, which the last check of the pass waits
        // for.
        QPointer<UploadDB> step = new UploadDB(&recorder);
        step->UploadFreshDB();
        EXPECT_EQ(model.SyncStatus, QString(UploadDB::UPLOADING_DATA));
        // An error entry also lets the test go on, so that the comparison of the log below shows
        // the error's text.
        ASSERT_TRUE(waitForEntry(QStringLiteral("status")) || hasEntry("error"));
        EXPECT_EQ(log, QStringList { "status DB_UPLOADED" });
        EXPECT_EQ(model.SyncStatus, QString(UploadDB::FILES_UPLOADED));

        const QString rev = model.DBRev_Local;
        EXPECT_NE(rev, QStringLiteral("000000001"));
        EXPECT_EQ(model.DBRev_New, rev);
        const QByteArray up = fromDropbox("Apps/TOVRA/File/info001", rev);
        EXPECT_FALSE(up.isEmpty());
        // Compared inside EXPECT_TRUE, so a mismatch does not print two whole databases.
        EXPECT_TRUE(up == expected) << "byte-equal to a backup of the main database";
        EXPECT_EQ(readAll(UploadDB::copyPath()), up) << "the upload copy stays in place";
        EXPECT_TRUE(QTest::qWaitFor([&] { return step.isNull(); }, kWaitMs));
    }
}

TEST_F(UploadDBTest, FaultsOfTheDeleteAndTheUploadEndTheRunWithTheirTexts)
{
    // The upload's own fault comes from a content server that words it as
    // Dropbox words a missing path.
    NotFoundServer content;

    struct Case
    {
        const char *name;
        // Runs right before the step starts: requestCount() + 1 means the very next request, which
        // is the step's delete.
        std::function<void()> inject;
        QString text; // what follows "error " up to the status
        QString status;
    };
    const QUrl api(standIn.baseUrl());
    const Case cases[] = {
        { "delete dropped", [&] { standIn.dropAt(standIn.requestCount() + 1); },
            QString(FolderStructure::AUTH_FAILED), QString(UploadDB::UPLOADING_DATA) },
        { "delete refused", [&] { standIn.failAt(standIn.requestCount() + 1, 503); }, QString(),
            QString(UploadDB::UPLOADING_DATA) },
        { "upload says not found", [&] { client.setBaseAddresses(api, content.url(), api); },
            QString(UploadDB::UPLOAD_ERROR)
                + R"({"error": "path '/apps/tovra/file/info001' not found"})",
            QString(UploadDB::UPLOADING_FILES) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // SetUp has begun a run already; it is ended so that each case has a run of its own, whose
        // number must be inactive afterwards.
        SyncRun::end(SyncRun::current());
        const int r = SyncRun::begin();
        AppModel::getInstance().DBRev_Local = QStringLiteral("keep");
        c.inject();
        (new UploadDB(&recorder))->UploadFreshDB();
        ASSERT_TRUE(waitForEntry(QStringLiteral("error")));
        // Leaves time for a surplus entry to show up before the log is counted.
        QTest::qWait(20);
        ASSERT_EQ(log.size(), 2) << log.join(" | ").toStdString();
        EXPECT_EQ(log.at(0), "SYNC_ERROR");
        const QString tail = "\n" + ErrorPrefix + c.status;
        EXPECT_TRUE(log.at(1).endsWith(tail)) << log.at(1).toStdString();
        if (c.text.isEmpty()) {
            // The stand-in's own body, lower-cased.
            const QString prefix = "error " + QString(UploadDB::UPLOAD_ERROR);
            ASSERT_TRUE(log.at(1).startsWith(prefix));
            // Cuts the known prefix off the front and the tail off the end, which leaves the
            // fault's own text.
            const QString fault = log.at(1).mid(prefix.size()).chopped(tail.size());
            EXPECT_TRUE(fault.contains("internal server error")) << fault.toStdString();
            EXPECT_EQ(fault, fault.toLower());
        } else {
            EXPECT_EQ(log.at(1), "error " + c.text + tail);
        }
        EXPECT_FALSE(SyncRun::active(r));
        EXPECT_EQ(AppModel::getInstance().DBRev_Local, "keep");
        standIn.clearFaults();
    }
}

TEST_F(UploadDBTest, WithoutAClientAfterTheCopyAToastAndNoError)
{
    AppModel &model = AppModel::getInstance();
    // The pop-up lets go of the client while the copy is being made.
    model.SyncStatus.observe(&recorder, [](const QString &text) {
        // The step sets this text before it needs the client for the upload, so dropping the
        // client here makes it find none once the copy is done.
        if (text == UploadDB::UPLOADING_FILES)
            AppModel::getInstance().dropAPI = nullptr;
    });
    (new UploadDB(&recorder))->UploadFreshDB();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts().isEmpty(); }, kWaitMs));
    QTest::qWait(20);
    EXPECT_EQ(toasts(), QStringList { QString(UploadDB::NO_CLIENT_TOAST) });
    EXPECT_TRUE(log.isEmpty()) << log.join(" | ").toStdString();
    EXPECT_TRUE(requestsTo("/1/files_put").isEmpty());
}

TEST_F(UploadDBTest, ACopyThatCannotBeMadeStopsTheRun)
{
    // With the source file gone the copy fails, so the error must carry the status of the copying
    // phase and no put request may follow.
    ASSERT_TRUE(QFile::remove(mainPath()));
    (new UploadDB(&recorder))->UploadFreshDB();
    ASSERT_TRUE(waitForEntry(QStringLiteral("error")));
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log.at(1).startsWith("error " + QString(UploadDB::UPLOAD_ERROR)));
    EXPECT_TRUE(log.at(1).endsWith("\n" + ErrorPrefix + UploadDB::UPLOADING_FILES));
    EXPECT_TRUE(requestsTo("/1/files_put").isEmpty());
    EXPECT_FALSE(SyncRun::active(run));
}

} // namespace
