/*
 * Runs DesktopFileTransfer against a small HTTP server on the loopback interface that lives in the
 * test's own thread. A test lays out files on disk or in the store, passes a request whose fields
 * are separated by '^' to start, or calls one of the fetch methods, and turns the event loop with
 * waitFor until an answer arrives. It then compares the answered words, the requests the store
 * recorded and the files left in the temporary folder. The server makes progress only while that
 * loop turns, so a test that stops turning it also stops the server.
 */
#include "native/DesktopFileTransfer.h"

#include "com/model/DataModel/AlertSchema.h"
#include "sqlite/SqliteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The loopback server's file store as the transfers see it: PUT keeps a
// body under its path and answers the file's id, GET gives a kept body back.
// A path can be made to refuse with a status, to stall half-way, to drop
// the connection half-way, or to hang up without a word.
class FileStoreDouble : public QObject
{
public:
    // Status answers with the route's status. Stall takes in a whole PUT and never answers, or
    // sends half of a GET's file and leaves the connection open. Drop cuts a PUT at its first body
    // bytes and a GET after half the file. HangUp records the request and closes without sending
    // anything.
    enum class Mode { Normal, Status, Stall, Drop, HangUp };
    struct Route
    {
        // These defaults are also what a path without a route gets, since read looks routes up
        // with value().
        Mode mode = Mode::Normal;
        int status = 200;
        QByteArray body; // a PUT's answer instead of the next id
    };
    // One request as the server saw it, with its path percent-decoded and the two headers that
    // identify the installation.
    struct Seen
    {
        QByteArray method;
        QString path;
        QByteArray install;
        QByteArray key;
    };

    FileStoreDouble()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The socket is a child of the server by default. From here on it belongs to this
                // object.
                socket->setParent(this);
                // Tests wait for this count to fall back to 0 to learn that the client has really
                // let go of its connections.
                ++open;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    --open;
                    // Clears what a client left behind when it went away in the middle of a
                    // request. The map is keyed by the socket's address, which a later socket may
                    // reuse.
                    m_buffers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
        // Port 0 lets the system pick a free port, which base() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl base() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    }
    void route(const QString &path, Route r) { m_routes.insert(path, std::move(r)); }
    void keep(const QString &path, const QByteArray &body) { files.insert(path, body); }

    // Bodies by decoded server path, filled by keep and by finished PUTs, and read by GETs.
    QHash<QString, QByteArray> files;
    QList<Seen> seen;
    int open = 0;
    // The id given to the next finished PUT whose route has no answer of its own.
    qint64 nextId = 41;

private:
    // Runs for every piece that arrives and parses the buffer from its start each time, until the
    // head and the announced body are complete. Each request is recorded once, just before it is
    // answered, stalled or cut.
    void read(QTcpSocket *socket)
    {
        // This reference ends when record removes the buffer. Everything needed after that, such
        // as the body and the headers, is copied out first.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes
        // off.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        QHash<QByteArray, QByteArray> headers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            // Header names are case-insensitive in HTTP, so they are stored in lower case and
            // looked up that way.
            if (colon > 0)
                headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                    lines.at(i).mid(colon + 1).trimmed());
        }
        const QByteArray method = requestLine.value(0);
        const QString path = QUrl::fromPercentEncoding(requestLine.value(1));
        // A request without this header, such as a GET, gets 0 and so passes the completeness
        // check below at once.
        const qint64 length = headers.value("content-length").toLongLong();
        const QByteArray body = buffer.mid(headEnd + 4);
        const Route r = m_routes.value(path);
        // This has to come before the completeness check, or a dropped upload would first be
        // received whole.
        if (method == "PUT" && r.mode == Mode::Drop && !body.isEmpty()) {
            record(socket, method, path, headers);
            socket->abort();
            return;
        }
        if (body.size() < length)
            return; // the rest of the body is on its way
        record(socket, method, path, headers);

        if (r.mode == Mode::HangUp) {
            // abort() closes at once and discards unsent data, whereas disconnectFromHost() first
            // writes out what is pending.
            socket->abort();
        } else if (r.mode == Mode::Status) {
            answer(socket, r.status, "refused");
        } else if (method == "PUT") {
            // The body has arrived and the request is recorded, but no answer follows. The
            // connection stays open until the client gives up.
            if (r.mode == Mode::Stall)
                return;
            files.insert(path, body.left(length));
            // A null body means that the route set none, so the next id is given. An empty but
            // non-null body would be sent as it is.
            answer(socket, 201, r.body.isNull() ? QByteArray::number(nextId++) : r.body);
        } else if (!files.contains(path)) {
            answer(socket, 404, "unknown");
        } else if (r.mode == Mode::Stall || r.mode == Mode::Drop) {
            // The head announces the full size while only half the bytes follow, so the client can
            // tell that the file is incomplete.
            const QByteArray file = files.value(path);
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(file.size())
                + "\r\n\r\n" + file.left(file.size() / 2));
            socket->flush();
            if (r.mode == Mode::Drop)
                socket->disconnectFromHost();
        } else {
            answer(socket, 200, files.value(path));
        }
    }

    void record(QTcpSocket *socket, const QByteArray &method, const QString &path,
        const QHash<QByteArray, QByteArray> &headers)
    {
        // Emptied here so that later bytes on the same connection are not added to a request
        // already dealt with.
        m_buffers.remove(socket);
        seen.append(
            { method, path, headers.value("x-tovra-install"), headers.value("x-tovra-key") });
    }

    // Announces the close and then makes it, so a client has to open a new connection for its next
    // request. The answer is still written out before the socket closes.
    static void answer(QTcpSocket *socket, int status, const QByteArray &body)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    // Bytes of requests that are not complete yet, one buffer for each socket.
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Runs the event loop until done() holds. Unlike QTest::qWaitFor it never
// sleeps between events, so a transfer handed between threads in small
// blocks moves at the loop's pace, not at one block per nap.
bool waitFor(const std::function<bool()> &done)
{
    bool late = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&late] { late = true; });
    // Twenty seconds is the limit for one wait. The timer also wakes the loop below, which would
    // otherwise block for good if no event came.
    guard.start(20000);
    // The condition is tested before the loop blocks, so one that already holds returns without
    // waiting for an event.
    while (!done() && !late)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Asks once more, because the condition may have come true in the same round as the timeout.
    return !late || done();
}

// Large enough that a transfer reports its progress more than once.
QByteArray fileBody(char fill = 'x', qsizetype size = 3 * 1024 * 1024)
{
    QByteArray body(size, fill);
    // The marker is 12 characters long and replaces 12, so the body keeps its size. A size below
    // 12 would come out longer than asked for.
    body.replace(0, 12, "tovra-bytes:");
    return body;
}

// An unreadable or missing file gives an empty array, so callers compare with a body that is not
// empty or test for emptiness.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DesktopFileTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The frmServer folder inside the media folder is not made here, so a package download has
        // to create it.
        for (const char *folder : { "home/tovra", "storage/thumbnails" })
            ASSERT_TRUE(QDir(root.path()).mkpath(QLatin1String(folder)));
        // The last two texts must come back in the headers that the store records for every
        // upload.
        transfer.setServer(store.base(), QStringLiteral("install-1"), QStringLiteral("secret-1"));
        transfer.setFolders(media(), thumbnails(), storage());
        // Collects the words of all transfers in one list, in the order they were given.
        QObject::connect(&transfer, &DesktopFileTransfer::answer,
            [this](const QString &text) { answers.append(text); });
    }

    QString media() const { return root.filePath(QStringLiteral("home/tovra")); }
    QString thumbnails() const { return root.filePath(QStringLiteral("storage/thumbnails")); }
    QString storage() const { return root.filePath(QStringLiteral("storage")); }

    static void put(const QString &path, const QByteArray &body)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
    }

    // Runs one request to its final answer (the first that is not progress).
    QStringList run(const QString &request)
    {
        const qsizetype before = answers.size();
        transfer.start(request);
        // The words do not say which transfer they belong to, so a final word from another running
        // transfer would end this wait as well.
        EXPECT_TRUE(waitFor([&] {
            for (qsizetype i = before; i < answers.size(); ++i)
                if (!answers.at(i).startsWith(QLatin1String("TRANSFER_PROGRESS^")))
                    return true;
            return false;
        }));
        // Returns the progress words too, with the final word after them, and leaves out what was
        // answered before this request.
        return answers.mid(before);
    }

    // An alert database of buddies: each address with its picture's name.
    static void writeBuddies(
        const QString &alertDb, const QList<std::pair<QString, QString>> &addressAndPicture)
    {
        SqliteConnection db;
        ASSERT_TRUE(db.open(alertDb));
        for (const QString &sql : AlertSchema::createStatements())
            ASSERT_TRUE(db.exec(sql));
        for (const auto &[address, picture] : addressAndPicture)
            ASSERT_TRUE(db.run(QStringLiteral("INSERT INTO TOVRAContacts (EmailID, Name, Status, "
                                              "ProfilePicName) VALUES (?, 'n', 1, ?)"),
                { address, picture }));
    }

    // Hidden and system files are listed so that leftovers under unusual names show up. Subfolders
    // are neither listed nor searched, and sorting by name gives a fixed order to compare with.
    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir root;
    FileStoreDouble store;
    DesktopFileTransfer transfer;
    QStringList answers;
};

// Progress words: "TRANSFER_PROGRESS^n", n from 1 to 100, rising, no repeats.
void expectProgressThenFinal(const QStringList &words, bool reportsProgress, const QString &final)
{
    ASSERT_FALSE(words.isEmpty());
    EXPECT_EQ(words.last(), final);
    const QStringList progress = words.mid(0, words.size() - 1);
    if (!reportsProgress) {
        EXPECT_TRUE(progress.isEmpty()) << progress.join(u' ').toStdString();
        return;
    }
    EXPECT_FALSE(progress.isEmpty());
    // Starting from 0 makes the first report at least 1. After a 40, another 40 or a 39 fails.
    int last = 0;
    for (const QString &word : progress) {
        ASSERT_TRUE(word.startsWith(QLatin1String("TRANSFER_PROGRESS^"))) << word.toStdString();
        bool ok = false;
        // section takes everything after the first '^', so a word with a further field fails to
        // convert.
        const int percent = word.section(u'^', 1).toInt(&ok);
        EXPECT_TRUE(ok && percent >= 1 && percent <= 100 && percent > last) << word.toStdString();
        last = percent;
    }
}

TEST_F(DesktopFileTransferTest, EachUploadReadsItsFolderAndAnswersItsWords)
{
    struct Case
    {
        const char *request;
        const char *localFile; // relative to the test folder
        const char *serverPath;
        bool progress;
        const char *final;
    };
    // The action decides the folders on both sides. UPLOAD_THUMB adds "th_" to the name and stores
    // under FN whatever the address says, UPLOAD uses the third field as the server folder, and
    // the two picture actions read a local "temp_" file but store it without that prefix. Only
    // UPLOAD_ALL_FILES passes on the id from the store.
    const Case cases[] = {
        { "pic.jpg^pic.jpg^ann@x.org^UPLOAD_THUMB", "storage/thumbnails/th_pic.jpg",
            "/files/FN/th_pic.jpg", true, "THUMB_UPLOADED" },
        { "clip.jpg^clip.jpg^ann@x.org^UPLOAD_THUMB", "storage/thumbnails/th_clip.jpg",
            "/files/FN/th_clip.jpg", true, "THUMB_UPLOADED" },
        { "clip.mp4^clip.mp4^ann@x.org^UPLOAD_ALL_FILES", "home/tovra/clip.mp4",
            "/files/TovraServerFiles/clip.mp4", true, "FILE_UPLOADED^41" },
        { "0A1B-pkgtovraShareDB.sqlite^0A1B-pkgtovraShareDB.sqlite^ann@x.org^UPLOAD",
            "home/tovra/0A1B-pkgtovraShareDB.sqlite",
            "/files/ann@x.org/0A1B-pkgtovraShareDB.sqlite", false, "UPLOAD_SUCCESSFUL" },
        { "me 1.jpg^me 1.jpg^ann@x.org^UPLOAD_PROFILE_PIC", "home/tovra/temp_me 1.jpg",
            "/gcm_server_php/TovraUserProfilePic/me 1.jpg", false, "PROFILE_PIC_UPLOADED" },
        { "GRP_7.jpg^GRP_7.jpg^ann@x.org^UPLOAD_GROUP_PROFILE_PIC", "home/tovra/temp_GRP_7.jpg",
            "/gcm_server_php/TovraGroupsProfilePic/GRP_7.jpg", false, "FILE_UPLOADED" },
    };
    char fill = 'a';
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        // Each case gets a different fill letter, so a body taken from the wrong file would not
        // match.
        const QByteArray body = fileBody(fill++);
        put(root.filePath(QLatin1String(c.localFile)), body);
        store.seen.clear();
        // Each finished PUT uses up an id. Without the reset clip.mp4, the third case, would be
        // answered with 43 instead of 41.
        store.nextId = 41;

        expectProgressThenFinal(run(QLatin1String(c.request)), c.progress, QLatin1String(c.final));
        ASSERT_EQ(store.seen.size(), 1);
        EXPECT_EQ(store.seen.first().method, "PUT");
        EXPECT_EQ(store.seen.first().path, QLatin1String(c.serverPath));
        EXPECT_EQ(store.seen.first().install, "install-1");
        EXPECT_EQ(store.seen.first().key, "secret-1");
        // Compared inside EXPECT_TRUE so that a mismatch does not print two bodies of three
        // megabytes.
        EXPECT_TRUE(store.files.value(QLatin1String(c.serverPath)) == body);
    }
}

TEST_F(DesktopFileTransferTest, EachDownloadLandsWhereTheAppLooksAndAnswersItsWords)
{
    struct Case
    {
        const char *request;
        const char *serverPath;
        const char *localFile;
        bool progress;
        const char *final;
    };
    // The local file takes the request's first name. Thumbnails come from FN even when the third
    // field is an address, while the other two actions use that field as the server folder.
    const Case cases[] = {
        // A note's video names its thumbnail first and the video second.
        { "th_clip.jpg^clip.mp4^bob@y.org^THUMB_DOWNLOAD", "/files/FN/th_clip.jpg",
            "storage/thumbnails/th_clip.jpg", true, "THUMB_DOWNLOAD" },
        { "th_p.jpg^th_p.jpg^FN^THUMB_DOWNLOAD", "/files/FN/th_p.jpg",
            "storage/thumbnails/th_p.jpg", true, "THUMB_DOWNLOAD" },
        { "pkg.sqlite^pkg.sqlite^bob@y.org^DOWNLOAD_SHARED_DB", "/files/bob@y.org/pkg.sqlite",
            "home/tovra/frmServer/pkg.sqlite", false, "SHARED_DB_DOWNLOADED" },
        { "clip.mp4^clip.mp4^TovraServerFiles^DOWNLOAD_SERVER_FILES",
            "/files/TovraServerFiles/clip.mp4", "home/tovra/clip.mp4", true, "FILE_DOWNLOADED" },
    };
    char fill = 'k';
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        const QByteArray body = fileBody(fill++);
        store.keep(QLatin1String(c.serverPath), body);
        store.seen.clear();

        expectProgressThenFinal(run(QLatin1String(c.request)), c.progress, QLatin1String(c.final));
        ASSERT_EQ(store.seen.size(), 1);
        EXPECT_EQ(store.seen.first().method, "GET");
        EXPECT_EQ(store.seen.first().path, QLatin1String(c.serverPath));
        const QString local = root.filePath(QLatin1String(c.localFile));
        EXPECT_TRUE(readAll(local) == body);
        // Bytes are gathered under a ".part" name first. Once the final word is given, only the
        // finished name may be left.
        EXPECT_FALSE(QFile::exists(local + QStringLiteral(".part")));
    }
}

TEST_F(DesktopFileTransferTest, APackageGoesToStorageWhenTheMediaFolderIsInside)
{
    const QString inner = QDir(storage()).filePath(QStringLiteral("tovra"));
    // Replaces the folders from SetUp. The media folder is now storage/tovra, and the package is
    // expected directly in storage instead of in a frmServer folder.
    transfer.setFolders(inner, thumbnails(), storage());
    store.keep(QStringLiteral("/files/bob@y.org/pkg.sqlite"), "package");

    EXPECT_EQ(run(QStringLiteral("pkg.sqlite^pkg.sqlite^bob@y.org^DOWNLOAD_SHARED_DB")),
        QStringList { QStringLiteral("SHARED_DB_DOWNLOADED") });
    EXPECT_EQ(readAll(QDir(storage()).filePath(QStringLiteral("pkg.sqlite"))), "package");
}

TEST_F(DesktopFileTransferTest, RefusalsAndLostConnectionsAnswerTheActionsErrorAndKeepNothing)
{
    put(QDir(media()).filePath(QStringLiteral("up.bin")), "bytes");
    store.keep(QStringLiteral("/files/TovraServerFiles/half.bin"), fileBody());
    // The file is there on purpose, so the failure comes from the 403 and not from an unknown
    // path.
    store.keep(QStringLiteral("/files/FN/th_gone.jpg"), "old");
    struct Case
    {
        const char *request;
        const char *serverPath; // routed as below
        FileStoreDouble::Mode mode;
        int status;
        const char *final;
    };
    using Mode = FileStoreDouble::Mode;
    const Case cases[] = {
        { "up.bin^up.bin^ann@x.org^UPLOAD_ALL_FILES", "/files/TovraServerFiles/up.bin",
            Mode::Status, 403, "FILE_UPLOAD_ERROR" },
        { "up.bin^up.bin^ann@x.org^UPLOAD", "/files/ann@x.org/up.bin", Mode::Status, 413,
            "UPLOAD_ERROR" },
        { "up.bin^up.bin^ann@x.org^UPLOAD_ALL_FILES", "/files/TovraServerFiles/up.bin", Mode::Drop,
            0, "FILE_UPLOAD_ERROR" },
        // An upload the store does not answer with an id cannot be named later.
        { "up.bin^up.bin^ann@x.org^UPLOAD_ALL_FILES", "/files/TovraServerFiles/up.bin",
            Mode::Normal, 0, "FILE_UPLOAD_ERROR" },
        { "th_gone.jpg^th_gone.jpg^FN^THUMB_DOWNLOAD", "/files/FN/th_gone.jpg", Mode::Status, 403,
            "THUMB_DOWNLOAD_ERROR" },
        { "nothing.db^nothing.db^bob@y.org^DOWNLOAD_SHARED_DB", "/files/bob@y.org/nothing.db",
            Mode::Normal, 0, "SHARED_DB_DOWNLOAD_ERROR" },
        { "half.bin^half.bin^TovraServerFiles^DOWNLOAD_SERVER_FILES",
            "/files/TovraServerFiles/half.bin", Mode::Drop, 0, "FILE_DOWNLOAD_ERROR" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        FileStoreDouble::Route r { c.mode, c.status, {} };
        // A 201 whose text is "stored" is a success for HTTP, but it holds no number that
        // FILE_UPLOADED could carry.
        if (QByteArray(c.request).contains("UPLOAD_ALL_FILES") && c.mode == Mode::Normal)
            r.body = "stored";
        // up.bin is uploaded to the same path in three cases, and each new route replaces the one
        // before.
        store.route(QLatin1String(c.serverPath), r);

        const QStringList words = run(QLatin1String(c.request));
        ASSERT_FALSE(words.isEmpty());
        // Progress may come before the failure, as with the half-sent file, so only the last word
        // is fixed.
        EXPECT_EQ(words.last(), QLatin1String(c.final));
        EXPECT_TRUE(words.last().contains(QLatin1String("ERROR")));
    }
    // Nothing half-written is left where the app would take it for a file.
    EXPECT_EQ(filesIn(media()), QStringList { QStringLiteral("up.bin") });
    EXPECT_EQ(filesIn(thumbnails()), QStringList());
    // The listing above does not look into subfolders, so the package folder needs its own check.
    EXPECT_FALSE(QDir(media()).exists(QStringLiteral("frmServer/nothing.db")));
}

TEST_F(DesktopFileTransferTest, NamesThatLeaveTheirFolderAreRefusedBeforeAnyRequest)
{
    put(root.filePath(QStringLiteral("home/secret.txt")), "outside");
    put(QDir(media()).filePath(QStringLiteral("ok.bin")), "inside");
    // The link has a plain name inside the media folder but points outside it, so checking the
    // name alone would let it through.
    QFile::link(root.filePath(QStringLiteral("home/secret.txt")),
        QDir(media()).filePath(QStringLiteral("link.bin")));
    // The bad part moves through the fields: the local name, the server name, then the address.
    // After a missing file and the downloads come requests with empty or too few fields, where the
    // action is still taken from the last one. A plain DOWNLOAD gets an error word of its own,
    // while an unknown action or an empty request gets the general one.
    const struct
    {
        const char *request;
        const char *final;
    } cases[] = {
        { "../secret.txt^x.bin^ann@x.org^UPLOAD_ALL_FILES", "FILE_UPLOAD_ERROR" },
        { "link.bin^link.bin^ann@x.org^UPLOAD_ALL_FILES", "FILE_UPLOAD_ERROR" },
        { "ok.bin^../ok.bin^ann@x.org^UPLOAD_ALL_FILES", "FILE_UPLOAD_ERROR" },
        { "ok.bin^ok.bin^../ann^UPLOAD", "UPLOAD_ERROR" },
        { "ok.bin^ok.bin^a/b^UPLOAD", "UPLOAD_ERROR" },
        { "missing.bin^missing.bin^ann@x.org^UPLOAD", "UPLOAD_ERROR" },
        { "..^x^bob@y.org^DOWNLOAD_SHARED_DB", "SHARED_DB_DOWNLOAD_ERROR" },
        { "../../evil^x^TovraServerFiles^DOWNLOAD_SERVER_FILES", "FILE_DOWNLOAD_ERROR" },
        { "sub/x.jpg^x.jpg^FN^THUMB_DOWNLOAD", "THUMB_DOWNLOAD_ERROR" },
        { "^^^THUMB_DOWNLOAD", "THUMB_DOWNLOAD_ERROR" },
        { "a^b^THUMB_DOWNLOAD", "THUMB_DOWNLOAD_ERROR" },
        { "x.db^x.db^bob@y.org^DOWNLOAD", "DOWNLOAD_ERROR" },
        { "x^y^z^SOMETHING_ELSE", "FILE_TRANSFER_ERROR" },
        { "", "FILE_TRANSFER_ERROR" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request);
        const qsizetype before = answers.size();
        transfer.start(QLatin1String(c.request));
        // Even a refusal that needs no network has to come later through the event loop, so a
        // caller never gets its answer while still inside start.
        EXPECT_EQ(answers.size(), before) << "answered inside the call";
        ASSERT_TRUE(waitFor([&] { return answers.size() > before; }));
        EXPECT_EQ(answers.mid(before), QStringList { QLatin1String(c.final) });
    }
    // Every case failed before a connection was used, including those whose action is known.
    EXPECT_TRUE(store.seen.isEmpty());
    EXPECT_EQ(readAll(root.filePath(QStringLiteral("home/secret.txt"))), "outside");
}

TEST_F(DesktopFileTransferTest, ACancelAnswersOnceAndTheTransferFallsSilent)
{
    using Mode = FileStoreDouble::Mode;
    put(QDir(media()).filePath(QStringLiteral("big.bin")), fileBody());
    store.route(QStringLiteral("/files/TovraServerFiles/big.bin"), { Mode::Stall, 0, {} });
    store.keep(QStringLiteral("/files/TovraServerFiles/slow.bin"), fileBody());
    store.route(QStringLiteral("/files/TovraServerFiles/slow.bin"), { Mode::Stall, 0, {} });
    store.keep(QStringLiteral("/files/FN/th_after.jpg"), "after");
    struct Case
    {
        const char *request;
        const char *cancel;
        const char *partFile; // what a download would have left
    };
    // A cancel names a direction by its last field. The first one need not match a file, as
    // "AbortUpload" shows.
    const Case cases[] = {
        { "big.bin^big.bin^ann@x.org^UPLOAD_ALL_FILES",
            "AbortUpload^TovraServerFiles^TovraServerFiles^CANCEL_S3_UPLOAD", nullptr },
        { "slow.bin^slow.bin^TovraServerFiles^DOWNLOAD_SERVER_FILES",
            "slow.bin^TovraServerFiles^TovraServerFiles^CANCEL_S3_DOWNLOAD", "slow.bin.part" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        answers.clear();
        store.seen.clear();
        transfer.start(QLatin1String(c.request));
        // The store records a stalled request once it has arrived whole, so by then the upload has
        // sent everything and is waiting for its answer.
        ASSERT_TRUE(waitFor([&] { return !store.seen.isEmpty(); }));
        if (c.partFile) {
            // Bytes came: the download is under way.
            ASSERT_TRUE(waitFor([&] { return !answers.isEmpty(); }));
        }

        const qsizetype before = answers.size();
        transfer.start(QLatin1String(c.cancel));
        // Waits for the closed connection as well as for the word, because the abort must also end
        // the network request.
        ASSERT_TRUE(waitFor([&] { return answers.size() > before && store.open == 0; }));
        // Another transfer runs to its end; nothing of the cancelled one comes between.
        const QStringList after
            = run(QStringLiteral("th_after.jpg^th_after.jpg^FN^THUMB_DOWNLOAD"));
        EXPECT_EQ(answers.mid(before, 1), QStringList { QStringLiteral("ABORT_SUCCESSFUL") });
        // The list after the abort word equals what run returned only if no word came between the
        // abort and the next start.
        EXPECT_EQ(answers.mid(before + 1), after);
        // A late error from the cancelled transfer would end run early and stand here instead.
        EXPECT_EQ(after.last(), QStringLiteral("THUMB_DOWNLOAD"));
        for (const QString &word : answers.mid(0, before))
            EXPECT_TRUE(word.startsWith(QLatin1String("TRANSFER_PROGRESS^"))) << word.toStdString();
        if (c.partFile) {
            EXPECT_FALSE(QDir(media()).exists(QLatin1String(c.partFile)));
            EXPECT_FALSE(QDir(media()).exists(QStringLiteral("slow.bin")));
        }
        EXPECT_EQ(transfer.running(), 0);
    }
}

TEST_F(DesktopFileTransferTest, ACancelOfOneDirectionLeavesTheOtherRunning)
{
    using Mode = FileStoreDouble::Mode;
    put(QDir(media()).filePath(QStringLiteral("up.bin")), fileBody());
    store.keep(QStringLiteral("/files/TovraServerFiles/down.bin"), "whole file");
    store.route(QStringLiteral("/files/ann@x.org/up.bin"), { Mode::Stall, 0, {} });
    transfer.start(QStringLiteral("up.bin^up.bin^ann@x.org^UPLOAD"));
    ASSERT_TRUE(waitFor([&] { return store.seen.size() == 1; }));

    // No download is running and "x" names nothing, yet the cancel is still answered with success.
    EXPECT_EQ(run(QStringLiteral("x^TovraServerFiles^TovraServerFiles^CANCEL_S3_DOWNLOAD")),
        QStringList { QStringLiteral("ABORT_SUCCESSFUL") });
    // The stalled upload still counts as running, so the cancel did not reach it.
    EXPECT_EQ(transfer.running(), 1);
    EXPECT_EQ(
        run(QStringLiteral("down.bin^down.bin^TovraServerFiles^DOWNLOAD_SERVER_FILES")).last(),
        QStringLiteral("FILE_DOWNLOADED"));
    EXPECT_EQ(transfer.running(), 1);
}

TEST_F(DesktopFileTransferTest, ShutdownStopsEveryTransferWithoutAWord)
{
    using Mode = FileStoreDouble::Mode;
    put(QDir(media()).filePath(QStringLiteral("up.bin")), fileBody());
    store.route(QStringLiteral("/files/TovraServerFiles/up.bin"), { Mode::Stall, 0, {} });
    store.keep(QStringLiteral("/files/bob@y.org/pkg.db"), fileBody());
    store.route(QStringLiteral("/files/bob@y.org/pkg.db"), { Mode::Stall, 0, {} });
    store.keep(QStringLiteral("/files/FN/th_after.jpg"), "after");

    transfer.start(QStringLiteral("up.bin^up.bin^ann@x.org^UPLOAD_ALL_FILES"));
    transfer.start(QStringLiteral("pkg.db^pkg.db^bob@y.org^DOWNLOAD_SHARED_DB"));
    ASSERT_TRUE(waitFor([&] { return store.seen.size() == 2; }));
    const QString part = QDir(media()).filePath(QStringLiteral("frmServer/pkg.db.part"));
    // Waits until bytes are on disk, so that shutdown really has a partial file to remove. A
    // missing file has size 0 here.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(part).size() > 0; }));
    const qsizetype before = answers.size();

    transfer.shutdown();
    // The count is 0 as soon as the call returns, without another turn of the event loop.
    EXPECT_EQ(transfer.running(), 0);
    ASSERT_TRUE(waitFor([&] { return store.open == 0; }));
    // The object accepts new requests after a shutdown. Since this run's words are all that
    // follow, the stopped transfers said nothing.
    const QStringList after = run(QStringLiteral("th_after.jpg^th_after.jpg^FN^THUMB_DOWNLOAD"));
    EXPECT_EQ(answers.mid(before), after);
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_FALSE(QDir(media()).exists(QStringLiteral("frmServer/pkg.db")));
}

TEST_F(DesktopFileTransferTest, AFetchTakesOnlyPicturePathsAndPlainNames)
{
    store.keep(QStringLiteral("/gcm_server_php/TovraUserProfilePic/ann.jpg"), "ann's face");
    store.keep(QStringLiteral("/gcm_server_php/TovraGroupsProfilePic/g.jpg"), "group face");
    store.keep(QStringLiteral("/files/FN/th_m.jpg"), "thumb");
    store.keep(QStringLiteral("/files/ann@x.org/th_n o.jpg"), "encoded");
    struct Case
    {
        const char *path;
        const char *into;
        const char *name;
        bool ok;
        const char *landsAt; // relative to the test folder
    };
    // "media" adds "temp_" to the name, "thumbnails" keeps it, and "storage" is not accepted as a
    // target. The path is judged after decoding, so "a%2Fb.jpg" counts as two parts and is
    // refused. A path that starts with two slashes would name another host if resolved as a
    // relative URL.
    const Case cases[] = {
        { "/gcm_server_php/TovraUserProfilePic/ann.jpg", "thumbnails", "ann.jpg", true,
            "storage/thumbnails/ann.jpg" },
        { "/gcm_server_php/TovraGroupsProfilePic/g.jpg", "media", "temp_g.jpg", true,
            "home/tovra/temp_g.jpg" },
        { "/files/FN/th_m.jpg", "thumbnails", "th_m.jpg", true, "storage/thumbnails/th_m.jpg" },
        { "/files/ann%40x.org/th_n%20o.jpg", "thumbnails", "th_n o.jpg", true,
            "storage/thumbnails/th_n o.jpg" },
        { "/files/ann%40x.org/a%2Fb.jpg", "thumbnails", "b.jpg", false, nullptr },
        { "/gcm_server_php/TovraUserProfilePic/none.jpg", "thumbnails", "none.jpg", false,
            nullptr },
        { "/gcm_server_php/TovraUserProfilePic/ann.jpg", "thumbnails", "../ann.jpg", false,
            nullptr },
        { "/gcm_server_php/TovraUserProfilePic/ann.jpg", "storage", "ann.jpg", false, nullptr },
        { "/gcm_server_php/TovraUserProfilePic/../x", "thumbnails", "x.jpg", false, nullptr },
        { "/files/FN/a/b", "thumbnails", "b.jpg", false, nullptr },
        { "//elsewhere.example/pic.jpg", "thumbnails", "pic.jpg", false, nullptr },
        { "/admin", "thumbnails", "admin.jpg", false, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Stays empty until the callback runs, which separates no answer yet from an answer of
        // false.
        std::optional<bool> result;
        transfer.fetch(QLatin1String(c.path), QLatin1String(c.into), QLatin1String(c.name),
            [&result](bool ok) { result = ok; });
        EXPECT_FALSE(result.has_value()) << "answered inside the call";
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.ok);
        if (c.landsAt) {
            EXPECT_FALSE(readAll(root.filePath(QLatin1String(c.landsAt))).isEmpty());
        }
    }
    // The four that succeed and none.jpg, which has an allowed path but gets a 404.
    EXPECT_EQ(store.seen.size(), 5); // the refused ones never reached the server
    EXPECT_TRUE(answers.isEmpty()); // fetches say nothing on the transfer channel
    EXPECT_EQ(filesIn(thumbnails()),
        (QStringList {
            QStringLiteral("ann.jpg"), QStringLiteral("th_m.jpg"), QStringLiteral("th_n o.jpg") }));
}

TEST_F(DesktopFileTransferTest, BuddyPicturesAreNamedByTheLocalPartOfTheirAddress)
{
    const QString alertDb = QDir(storage()).filePath(QStringLiteral("tovraAlertDB.sqlite"));
    writeBuddies(alertDb,
        {
            { "ann@x.org", "pic_ann.jpg" },
            { "bob@y.org", "" }, // no picture
            { "../evil@x.org", "pic_ann.jpg" }, // a local part that climbs out
            { "carl@x.org", "missing.jpg" }, // not on the server
            { "dora@z.org", "../pic_ann.jpg" },
            { "eve@x.org", "pic_eve.jpg" },
        });
    store.keep(QStringLiteral("/gcm_server_php/TovraUserProfilePic/pic_ann.jpg"), "ann");
    store.keep(QStringLiteral("/gcm_server_php/TovraUserProfilePic/pic_eve.jpg"), "eve");

    int done = 0;
    transfer.fetchBuddyPictures(alertDb, [&done] { ++done; });
    ASSERT_TRUE(waitFor([&] { return done > 0; }));
    EXPECT_EQ(filesIn(thumbnails()),
        (QStringList { QStringLiteral("ann.jpg"), QStringLiteral("eve.jpg") }));
    EXPECT_EQ(readAll(QDir(thumbnails()).filePath(QStringLiteral("eve.jpg"))), "eve");
    // The requests are for ann, carl and eve. The empty name, the address that climbs out and the
    // picture name that climbs out are skipped without asking the server.
    EXPECT_EQ(store.seen.size(), 3);
    EXPECT_EQ(done, 1);

    // No buddy with a picture: done all the same.
    int again = 0;
    // This database does not exist, and done still has to be called.
    transfer.fetchBuddyPictures(
        QDir(storage()).filePath(QStringLiteral("none.sqlite")), [&again] { ++again; });
    EXPECT_TRUE(waitFor([&] { return again == 1; }));
}

// Many buddies: read off the caller's thread, a few fetches under way at a
// time, all of them made in the end, and done once.
TEST_F(DesktopFileTransferTest, BuddyPicturesComeAFewAtATime)
{
    const QString alertDb = QDir(storage()).filePath(QStringLiteral("tovraAlertDB.sqlite"));
    // One more than three full rounds, so the last picture comes alone after the others.
    const int buddies = 3 * DesktopFileTransfer::BUDDY_PICTURES_AT_ONCE + 1;
    QStringList expected;
    QList<std::pair<QString, QString>> rows;
    for (int i = 0; i < buddies; ++i) {
        // The zero-padded number makes the order by name the order of creation, which the
        // comparison with the sorted folder listing needs.
        const QString name = QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0'));
        rows.append({ name + QStringLiteral("@x.org"), name + QStringLiteral(".png") });
        // Every fourth is not on the server: a failure begins the next too.
        if (i % 4 != 1) {
            store.keep("/gcm_server_php/TovraUserProfilePic/" + name + ".png", name.toUtf8());
            expected << name + QStringLiteral(".jpg");
        }
    }
    writeBuddies(alertDb, rows);

    // Another connection holds the file: the screen that asked goes on
    // meanwhile, and the pictures come once the file is free.
    SqliteConnection holder;
    ASSERT_TRUE(holder.open(alertDb));
    ASSERT_TRUE(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    bool turned = false;
    // The COMMIT can run only when the event loop turns. A read made inside fetchBuddyPictures
    // would meet the lock with no chance of its release.
    QTimer::singleShot(0, [&] {
        turned = true;
        holder.exec(QStringLiteral("COMMIT"));
    });

    int done = 0;
    transfer.fetchBuddyPictures(alertDb, [&done] { ++done; });
    EXPECT_FALSE(turned);
    ASSERT_TRUE(waitFor([&] { return transfer.running() > 0; }));
    EXPECT_TRUE(turned);
    // The first time any fetch is seen running, the full number is already under way, so the first
    // group starts together.
    EXPECT_EQ(transfer.running(), DesktopFileTransfer::BUDDY_PICTURES_AT_ONCE);
    int most = 0;
    ASSERT_TRUE(waitFor([&] {
        // The condition is asked between rounds of events, which makes it a place to sample the
        // count while the pictures come in.
        most = std::max(most, transfer.running());
        return done > 0;
    }));
    EXPECT_LE(most, DesktopFileTransfer::BUDDY_PICTURES_AT_ONCE);
    // Pictures that end in a 404 are asked for as well, so every buddy accounts for one request.
    EXPECT_EQ(store.seen.size(), buddies);
    EXPECT_EQ(filesIn(thumbnails()), expected);
    EXPECT_EQ(transfer.running(), 0);
    // Gives a second call of done the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 1);
}

// A server that takes the connection and hangs up, or none at all: the run
// ends with the fetches already under way, done once, instead of asking for
// every picture in turn.
TEST_F(DesktopFileTransferTest, BuddyPicturesStopWhenTheServerGivesNoAnswer)
{
    const QString alertDb = QDir(storage()).filePath(QStringLiteral("tovraAlertDB.sqlite"));
    // Five times the limit leaves a wide gap between a run that stops early and one that asks for
    // every picture.
    const int buddies = 5 * DesktopFileTransfer::BUDDY_PICTURES_AT_ONCE;
    QList<std::pair<QString, QString>> rows;
    for (int i = 0; i < buddies; ++i) {
        const QString name = QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0'));
        rows.append({ name + QStringLiteral("@x.org"), name + QStringLiteral(".png") });
        store.keep("/gcm_server_php/TovraUserProfilePic/" + name + ".png", name.toUtf8());
        store.route("/gcm_server_php/TovraUserProfilePic/" + name + ".png",
            { FileStoreDouble::Mode::HangUp });
    }
    writeBuddies(alertDb, rows);

    int done = 0;
    transfer.fetchBuddyPictures(alertDb, [&done] { ++done; });
    ASSERT_TRUE(waitFor([&] { return done > 0; }));
    // Qt sends a GET again, once, when the connection closes under it.
    EXPECT_LE(store.seen.size(), 2 * DesktopFileTransfer::BUDDY_PICTURES_AT_ONCE);
    EXPECT_TRUE(filesIn(thumbnails()).isEmpty());
    EXPECT_EQ(transfer.running(), 0);

    // No server listening at all.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    const quint16 port = gone.serverPort();
    // Listening and closing again yields a port number where nothing answers, so connections are
    // refused instead of timing out.
    gone.close();
    transfer.setServer(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)),
        QStringLiteral("install-1"), QStringLiteral("secret-1"));
    int again = 0;
    transfer.fetchBuddyPictures(alertDb, [&again] { ++again; });
    ASSERT_TRUE(waitFor([&] { return again > 0; }));
    EXPECT_EQ(transfer.running(), 0);
    QCoreApplication::processEvents();
    // The first run's callback must not be called again by the second run.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(again, 1);
}

} // namespace
