/*
 * Sends messages, pictures, PDFs and shared notes through the message module over a real test
 * database and file store, and checks what comes back and what is left behind. The fixture signs
 * in four people and builds caret-joined requests. Each test passes these to send() under an
 * install and reads the outcome: the reply, the rollback flag and the pushes with their rows.
 * Message ids, buddy states and file reading rights live in the shared database, so uploads and
 * buddy rows must be in place before a send that needs them. Later sends in a test see what
 * earlier ones stored.
 */
#include "modules/MessageModule.h"

#include "ServerModuleFixture.h"
#include "ServerRows.h"
#include "caret/CaretCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace {

// The request builders share one layout: field 1 is the sender's address, 3 the recipients, 7 the
// registration and 8 the kind of message, counted from 0. Other positions differ by kind.
class MessageModuleTest : public ServerModuleFixture
{
protected:
    // The order matters: the base fixture comes first, then the module under test, then the
    // people, because befriend() needs the user ids that signing in gives them.
    void SetUp() override
    {
        ServerModuleFixture::SetUp();
        useModule(new MessageModule);
        ann = signedIn(QStringLiteral("Ann"), QStringLiteral("ann@example.org"));
        bob = signedIn(QStringLiteral("Bob"), QStringLiteral("bob@example.org"));
        cal = signedIn(QStringLiteral("Cal"), QStringLiteral("cal@example.org"));
        dan = signedIn(QStringLiteral("Dan"), QStringLiteral("dan@example.org"));
        befriend(ann, bob);
        befriend(ann, cal);
        befriend(bob, cal);
        befriend(ann, dan, 2); // parted
    }

    // Writes the pair as two mirrored rows, one from each side, so either person can be looked up
    // as UserID. Status 1 is a standing buddy and 2 a parted one. A failed insert ends this helper
    // but not the calling test, as ASSERT returns from the current function.
    void befriend(const Person &a, const Person &b, int status = 1)
    {
        for (const auto &[one, other] : { std::pair { a, b }, std::pair { b, a } }) {
            ASSERT_TRUE(m_db.run(QStringLiteral("INSERT INTO Buddies (UserID, FriendID, Status, "
                                                "AddedOn, ChangedOn) VALUES (?, ?, ?, '', '')"),
                { one.user.id, other.user.id, status }));
        }
    }

    // A file in the store as its uploader left it; returns its server file id.
    qint64 upload(const QString &owner, const QString &name, const Person &by,
        const QByteArray &bytes = "bytes")
    {
        const QString path = files().pathOf(owner, name);
        // EXPECT and not ASSERT, here and below, because ASSERT returns without a value and so
        // does not compile in a function that returns an id.
        EXPECT_FALSE(path.isEmpty());
        // Opening a file for writing does not create its folder, so the owner's folder has to be
        // made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the bytes to disk before the upload is recorded, so the recorded size
        // matches what a reader of the file finds.
        file.close();
        EXPECT_TRUE(files().recordUpload(owner, name, by.user.id, bytes.size()));
        return files().idOf(owner, name);
    }

    // One row of the package's NoteAttachment table. The module reads these rows to decide which
    // files a shared note carries along.
    struct Attachment
    {
        QString type, fileName;
        qint64 serverFileId;
    };

    // A share package holding the note's attachment rows, uploaded by its sender.
    void uploadPackage(const Person &by, const QString &name, const QList<Attachment> &items)
    {
        const QString path = dataFolder() + QStringLiteral("/package-") + name;
        {
            // The inner block ends the connection's life before the file is read back below, so
            // the upload takes a finished database and not one still open for writing.
            SqliteConnection package;
            ASSERT_TRUE(package.open(path));
            ASSERT_TRUE(package.exec(QStringLiteral(
                "CREATE TABLE NoteAttachment (UNoteAttachmentID TEXT, UNoteID TEXT, "
                "AttachmentType TEXT, FileName TEXT, ServerFileID INTEGER DEFAULT 0)")));
            // The rows share the attachment id 'a', which the table allows as it has no key. The
            // note id is 'note-1', the same one that note() puts in its request.
            for (const Attachment &item : items) {
                ASSERT_TRUE(package.run(QStringLiteral("INSERT INTO NoteAttachment VALUES "
                                                       "('a', 'note-1', ?, ?, ?)"),
                    { item.type, item.fileName, item.serverFileId }));
            }
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The package is stored under the sender's own address, where pictures and voice files in
        // these tests go under TovraServerFiles.
        upload(by.user.email, name, by, file.readAll());
    }

    static QString join(const QStringList &fields) { return CaretCodec::join(fields); }

    // A text has nine fields and starts with "0" where media and PDFs carry a file id. The body
    // goes in as given, so a caller whose text holds a caret must pass it through userField first.
    // The recipient name is "Bob" whatever the address says.
    QString text(const Person &from, const QString &to, const QString &body)
    {
        return join({ QStringLiteral("0"), from.user.email, CaretCodec::userField(from.user.name),
            to, from.user.idText(), body, QStringLiteral("Bob"), from.registration,
            QStringLiteral("MESSAGE") });
    }

    // Gives eleven fields, or ten when withName is false, since the recipient's name comes last
    // and may be left off. The size is a string so that a test can send one of its choosing.
    QString media(const Person &from, const QString &to, qint64 fileId, const QString &kind,
        const QString &fileName, const QString &size = QStringLiteral("2048"), bool withName = true)
    {
        QStringList fields { QString::number(fileId), from.user.email, from.user.name, to,
            from.user.idText(), QStringLiteral("a title"), fileName, from.registration, kind,
            size };
        if (withName)
            fields.append(QStringLiteral("Bob"));
        return join(fields);
    }

    // Ten fields, with no recipient name at the end. The recipients may be several addresses
    // parted by semicolons, and the size is a string so that an unreadable one such as "3k" can be
    // sent.
    QString pdf(const Person &from, const QString &to, qint64 fileId,
        const QString &size = QStringLiteral("3000"))
    {
        return join({ QString::number(fileId), from.user.email, from.user.name, to,
            from.user.idText(), QStringLiteral("Trip"), QStringLiteral("Trip.pdf"),
            from.registration, QStringLiteral("EXPORTED_PDF"), size });
    }

    // Differs from the other builders in two places: field 0 holds recipient names, and field 4
    // holds the note id where the others carry the sender's user id. The package is given by file
    // name, not by a server file id.
    QString note(const Person &from, const QString &to, const QString &package)
    {
        return join({ QStringLiteral("Bob;Cal"), from.user.email, from.user.name, to,
            QStringLiteral("note-1"), QStringLiteral("Groceries"), package, from.registration,
            QStringLiteral("NOTE") });
    }

    // The table name is joined into the statement because SQL cannot bind a table name as a
    // parameter. Callers pass fixed names.
    qint64 count(const QString &table)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }

    // Takes the first operation on ShareHistory, as a push may also hold fetches. Without one it
    // returns an empty object, whose fields then read as undefined.
    static QJsonObject shareRow(const QJsonArray &ops)
    {
        for (const QJsonValue &op : ops) {
            if (op[QStringLiteral("table")] == QStringLiteral("ShareHistory"))
                return op.toObject();
        }
        return {};
    }

    // Keeps the order in which the push lists its downloads. An empty list means the device is
    // asked to fetch nothing.
    static QList<QJsonObject> fetches(const QJsonArray &ops)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &op : ops) {
            if (op[QStringLiteral("op")] == QStringLiteral("fetch"))
                out.append(op.toObject());
        }
        return out;
    }

    // Filled by SetUp. Ann, Bob and Cal are all buddies of one another, while Dan has parted from
    // Ann and has no row with the other two.
    Person ann, bob, cal, dan;
    const QString package
        = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000ABCDtovraShareDB.sqlite");
};

} // namespace

// Runs the cases one after another on the same database, good sends first, so the ids in the
// replies climb from case to case.
TEST_F(MessageModuleTest, RepliesOfEachForm)
{
    const qint64 pic = upload(QStringLiteral("TovraServerFiles"), QStringLiteral("pic.jpg"), ann);
    const qint64 clip = upload(QStringLiteral("TovraServerFiles"), QStringLiteral("clip.mp4"), ann);
    const qint64 memo = upload(QStringLiteral("TovraServerFiles"), QStringLiteral("memo.m4a"), ann);
    const qint64 doc = upload(QStringLiteral("TovraServerFiles"), QStringLiteral("doc.txt"), ann);
    // The PDF is stored under Ann's address, unlike the four media files above, which go under
    // TovraServerFiles.
    const qint64 trip = upload(ann.user.email, QStringLiteral("Trip.pdf"), ann);
    uploadPackage(ann, package, {});

    struct Case
    {
        const char *what;
        QString call, text, reply; // "{1}", "{2}": the next message ids
    };
    const QString sm = QStringLiteral("SendMessage");
    const QString reg = QStringLiteral("Register");
    const QString two = QStringLiteral("bob@example.org;cal@example.org");
    const Case cases[] = {
        { "text", sm, text(ann, bob.user.email, QStringLiteral("hi")),
            QStringLiteral("MESSAGE_SENT^{1}") },
        { "picture", sm,
            media(ann, bob.user.email, pic, QStringLiteral("PICTURE"), QStringLiteral("pic.jpg")),
            QStringLiteral("MESSAGE_SENT^{1}") },
        { "video, no recipient name", sm,
            media(ann, bob.user.email, clip, QStringLiteral("VIDEO"), QStringLiteral("clip.mp4"),
                QStringLiteral("10"), false),
            QStringLiteral("MESSAGE_SENT^{1}") },
        { "voice", sm,
            media(ann, bob.user.email, memo, QStringLiteral("VOICE"), QStringLiteral("memo.m4a")),
            QStringLiteral("MESSAGE_SENT^{1}") },
        { "file", sm,
            media(ann, bob.user.email, doc, QStringLiteral("FILE"), QStringLiteral("doc.txt")),
            QStringLiteral("MESSAGE_SENT^{1}") },
        { "pdf to two", sm, pdf(ann, two, trip), QStringLiteral("PDF_SENT^{1},{2}") },
        { "note to two", sm, note(ann, two, package), QStringLiteral("NOTE_SHARED^{1},{2}") },
        { "file name", reg,
            join({ QStringLiteral("GET_SERVER_FILE_NAME"), QString::number(pic),
                QString::number(pic), QString::number(pic) }),
            QStringLiteral("SERVER_FILE_NAME^pic.jpg") },
        { "text, a field too many", sm,
            text(ann, bob.user.email, QStringLiteral("hi")) + QStringLiteral("^x"),
            QStringLiteral("MESSAGE_SEND_ERROR^0") },
        { "picture without its size", sm,
            media(ann, bob.user.email, pic, QStringLiteral("PICTURE"), QStringLiteral("pic.jpg"))
                .section(u'^', 0, 8),
            QStringLiteral("MESSAGE_SEND_ERROR^0") },
        { "picture of no stored file", sm,
            media(ann, bob.user.email, 999, QStringLiteral("PICTURE"), QStringLiteral("nope.jpg")),
            QStringLiteral("MESSAGE_SEND_ERROR^0") },
        { "pdf of an unread size", sm, pdf(ann, bob.user.email, trip, QStringLiteral("3k")),
            QStringLiteral("PDF_SEND_ERROR^0") },
        { "note of no package", sm, note(ann, bob.user.email, QStringLiteral("missing.sqlite")),
            QStringLiteral("NOTE_SHARE_ERROR^0") },
        { "unknown file id", reg,
            join({ QStringLiteral("GET_SERVER_FILE_NAME"), QStringLiteral("999"),
                QStringLiteral("999"), QStringLiteral("999") }),
            QStringLiteral("SERVER_FILE_NAME_ERROR") },
    };
    // A send stores one message for each recipient. The five single sends take ids 1 to 5, so the
    // PDF to two expects "PDF_SENT^6,7" and the note to two "NOTE_SHARED^8,9". The next id is read
    // afresh before each send, so a case need not know how many came before it.
    for (const Case &c : cases) {
        const qint64 next
            = value(QStringLiteral("SELECT IFNULL(MAX(MessageID), 0) FROM Messages")).toLongLong()
            + 1;
        QString expected = c.reply;
        expected.replace(QLatin1String("{1}"), QString::number(next))
            .replace(QLatin1String("{2}"), QString::number(next + 1));
        const ServerOutcome outcome = send(ann.install, c.call, c.text);
        EXPECT_EQ(outcome.reply, expected) << c.what;
        // The expected rollback is taken from the reply itself: an answer with ERROR in it must
        // also undo the database work, and a good answer must not.
        EXPECT_EQ(outcome.rollback, expected.contains(QLatin1String("ERROR"))) << c.what;
        // Nothing comes back to the sending install as rows. What recipients need travels in the
        // pushes instead.
        EXPECT_TRUE(outcome.rows.isEmpty()) << c.what;
    }
}

// Follows one exchange through both ways a device learns of it, the push at the time of sending
// and the later history pull, and checks that both name the same rows.
TEST_F(MessageModuleTest, TextChatBothWaysPushesAndPullsTheSameRows)
{
    const ServerOutcome first = send(ann.install, QStringLiteral("SendMessage"),
        text(ann, bob.user.email, QStringLiteral("Lunch at one?")));
    ASSERT_EQ(first.reply, QStringLiteral("MESSAGE_SENT^1"));
    // Bob writes Ann's address partly in capitals and the message must still reach her, so
    // addresses are matched without regard to case. His text holds a caret, which is encoded so
    // that it does not split the request.
    const ServerOutcome second = send(bob.install, QStringLiteral("SendMessage"),
        text(bob, QStringLiteral("ANN@example.org"),
            CaretCodec::userField(QStringLiteral("Yes ^ see you"))));
    ASSERT_EQ(second.reply, QStringLiteral("MESSAGE_SENT^2"));

    // Only the addressee hears of it, with the notice a click answers.
    ASSERT_EQ(first.pushes.size(), 1);
    const ServerPush &toBob = first.pushes.first();
    EXPECT_EQ(toBob.user, bob.user.id);
    // An empty install means the push is meant for the user and not tied to one device.
    EXPECT_TRUE(toBob.install.isEmpty());
    EXPECT_EQ(toBob.text, QStringLiteral("REFRESH_MESSAGE^ann@example.org"));
    EXPECT_EQ(toBob.notice, QStringLiteral("MESSAGE^ann@example.org^Ann"));
    EXPECT_EQ(toBob.noticeKind, QStringLiteral("MESSAGE"));
    EXPECT_EQ(toBob.noticeText, QStringLiteral("Ann: Lunch at one?"));
    ASSERT_EQ(second.pushes.size(), 1);
    EXPECT_EQ(second.pushes.first().user, ann.user.id);

    const QJsonObject received = shareRow(toBob.rows);
    EXPECT_EQ(received[QStringLiteral("op")], QStringLiteral("upsert"));
    // The row's key is built from the message id: message 1 becomes "srv-msg-1". A fixed key lets
    // a repeated upsert land on the same row.
    EXPECT_EQ(received[QStringLiteral("key")].toObject(),
        QJsonObject({ { QStringLiteral("ShareHistoryID"), QStringLiteral("srv-msg-1") } }));
    const QJsonObject values = received[QStringLiteral("values")].toObject();
    EXPECT_EQ(values[QStringLiteral("ShareType")], QStringLiteral("RECEIVED"));
    EXPECT_EQ(values[QStringLiteral("NotificationType")], QStringLiteral("MESSAGE"));
    EXPECT_EQ(values[QStringLiteral("NoteTitle")], QStringLiteral("Lunch at one?"));
    EXPECT_EQ(values[QStringLiteral("ShareID")].toInteger(), 1);
    EXPECT_EQ(values[QStringLiteral("ByEmailID")], QStringLiteral("ann@example.org"));
    // On a received row the friend is the sender, so this equals ByEmailID. On Ann's own copy the
    // friend is the recipient, Bob, as checked further down.
    EXPECT_EQ(values[QStringLiteral("FriendsEmailID")], QStringLiteral("ann@example.org"));
    EXPECT_EQ(values[QStringLiteral("ToEmailID")], QStringLiteral("bob@example.org"));
    EXPECT_EQ(values[QStringLiteral("isViewed")].toInt(), 0);
    // Compared with a constant, so the test depends on the server's time standing still at this
    // moment.
    EXPECT_EQ(values[QStringLiteral("SharedOn")], QStringLiteral("2026-12-28 10:00:00.000"));
    EXPECT_TRUE(fetches(toBob.rows).isEmpty());

    // Ann's pull: her own row is found by the share id her install stamped
    // on it, Bob's by the id his push used.
    const QJsonArray pulled = ServerRows::history(*this, ann.user.id);
    ASSERT_EQ(pulled.size(), 2);
    const QJsonObject sent = pulled.at(0).toObject();
    // Sent rows are keyed by share id, share type and kind together, and srv-msg-1 is written
    // among the values, so the row Ann's device already has is updated and not doubled.
    EXPECT_EQ(sent[QStringLiteral("key")].toObject(),
        QJsonObject({ { QStringLiteral("ShareID"), 1 },
            { QStringLiteral("ShareType"), QStringLiteral("SHARED") },
            { QStringLiteral("NotificationType"), QStringLiteral("MESSAGE") } }));
    EXPECT_EQ(sent[QStringLiteral("values")][QStringLiteral("FriendsName")], QStringLiteral("Bob"));
    EXPECT_EQ(sent[QStringLiteral("values")][QStringLiteral("ShareHistoryID")],
        QStringLiteral("srv-msg-1"));
    // The rows come in message order, so index 1 is Bob's reply.
    EXPECT_EQ(pulled.at(1).toObject()[QStringLiteral("key")],
        second.pushes.first().rows.at(0).toObject()[QStringLiteral("key")]);
    // The title keeps its encoded form through storage and pull. It is not decoded on the way.
    EXPECT_EQ(pulled.at(1)[QStringLiteral("values")][QStringLiteral("NoteTitle")],
        CaretCodec::userField(QStringLiteral("Yes ^ see you")));
    // A third person's history holds none of it.
    EXPECT_TRUE(ServerRows::history(*this, cal.user.id).isEmpty());
    // Asking for message 1 by its id as Cal gives nothing either, so knowing an id is not enough.
    EXPECT_TRUE(ServerRows::message(*this, 1, cal.user.id).isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Messages WHERE FromUserID = ? AND "
                                   "ToUserID = ? AND Kind = 'TEXT'"),
                  { ann.user.id, bob.user.id })
                  .toInt(),
        1);
}

// The message is sent while the two are still buddies, since a parted pair is refused, and the
// buddy state is changed afterwards. The history must outlive the friendship.
TEST_F(MessageModuleTest, PulledHistoryMarksAPartedBuddy)
{
    ASSERT_EQ(send(ann.install, QStringLiteral("SendMessage"),
                  text(ann, bob.user.email, QStringLiteral("hello")))
                  .reply,
        QStringLiteral("MESSAGE_SENT^1"));
    // There is no WHERE clause, so this parts all pairs in the table, in both directions.
    ASSERT_TRUE(m_db.run(QStringLiteral("UPDATE Buddies SET Status = 2")));
    const QJsonArray pulled = ServerRows::history(*this, bob.user.id);
    ASSERT_EQ(pulled.size(), 1);
    EXPECT_EQ(
        pulled.at(0)[QStringLiteral("values")][QStringLiteral("isContactUnfriended")].toInt(), 1);
    // What a pull brings was announced when it came.
    EXPECT_EQ(pulled.at(0)[QStringLiteral("values")][QStringLiteral("isViewed")].toInt(), 1);
}

TEST_F(MessageModuleTest, MediaMessagesLetTheAddresseeReadFileAndThumbnail)
{
    struct Case
    {
        QString kind, fileName, thumbOwner, thumbName, deviceName;
    };
    // The place of a thumbnail depends on the kind. For pic.jpg it is th_pic.jpg under FN. For
    // clip.mp4 it is clip.jpg under the sender's address, which the device saves as th_clip.jpg. A
    // voice message has none, shown by an empty owner.
    const Case cases[] = {
        { QStringLiteral("PICTURE"), QStringLiteral("pic.jpg"), QStringLiteral("FN"),
            QStringLiteral("th_pic.jpg"), QStringLiteral("th_pic.jpg") },
        { QStringLiteral("VIDEO"), QStringLiteral("clip.mp4"), ann.user.email,
            QStringLiteral("clip.jpg"), QStringLiteral("th_clip.jpg") },
        { QStringLiteral("VOICE"), QStringLiteral("memo.m4a"), QString(), QString(), QString() },
    };
    for (const Case &c : cases) {
        const qint64 id = upload(QStringLiteral("TovraServerFiles"), c.fileName, ann);
        if (!c.thumbOwner.isEmpty())
            upload(c.thumbOwner, c.thumbName, ann);
        const ServerOutcome outcome = send(ann.install, QStringLiteral("SendMessage"),
            media(ann, bob.user.email, id, c.kind, c.fileName));
        // ASSERT here ends the whole test, not just this case, because the lines below read the
        // first push and would fail on an empty list.
        ASSERT_FALSE(outcome.rollback) << c.kind.toStdString();
        ASSERT_EQ(outcome.pushes.size(), 1);
        EXPECT_EQ(outcome.pushes.first().notice, QStringLiteral("MESSAGE^ann@example.org^Ann"));

        EXPECT_TRUE(files().canRead(bob.user.id, QStringLiteral("TovraServerFiles"), c.fileName));
        EXPECT_FALSE(files().canRead(cal.user.id, QStringLiteral("TovraServerFiles"), c.fileName));
        const QJsonObject row = shareRow(outcome.pushes.first().rows);
        EXPECT_EQ(row[QStringLiteral("values")][QStringLiteral("NotificationType")], c.kind);
        // For media, DbName carries the server file id as text. For a shared note the same column
        // holds the package's file name.
        EXPECT_EQ(row[QStringLiteral("values")][QStringLiteral("DbName")], QString::number(id));
        EXPECT_EQ(row[QStringLiteral("values")][QStringLiteral("FileName")], c.fileName);
        // 2048 is the size that media() sends by default, not the length of the uploaded bytes.
        EXPECT_EQ(row[QStringLiteral("values")][QStringLiteral("FileSize")].toInteger(), 2048);
        const QList<QJsonObject> fetched = fetches(outcome.pushes.first().rows);
        if (c.thumbOwner.isEmpty()) {
            EXPECT_TRUE(fetched.isEmpty());
            continue;
        }
        EXPECT_TRUE(files().canRead(bob.user.id, c.thumbOwner, c.thumbName));
        EXPECT_FALSE(files().canRead(cal.user.id, c.thumbOwner, c.thumbName));
        ASSERT_EQ(fetched.size(), 1);
        EXPECT_EQ(fetched.first()[QStringLiteral("path")],
            MessageModule::filePath({ c.thumbOwner, c.thumbName }));
        EXPECT_EQ(fetched.first()[QStringLiteral("into")], QStringLiteral("thumbnails"));
        EXPECT_EQ(fetched.first()[QStringLiteral("name")], c.deviceName);
    }
    // Owner and name are percent-encoded one by one: "@" becomes %40, a space %20 and "#" %23,
    // while the slashes between the parts stay as they are.
    EXPECT_EQ(MessageModule::filePath({ ann.user.email, QStringLiteral("a b#.jpg") }),
        QStringLiteral("/files/ann%40example.org/a%20b%23.jpg"));

    // Bob may look the name up and pass the picture on; Cal learns nothing
    // until he does.
    const qint64 pic = files().idOf(QStringLiteral("TovraServerFiles"), QStringLiteral("pic.jpg"));
    const QString lookUp = join({ QStringLiteral("GET_SERVER_FILE_NAME"), QString::number(pic),
        QString::number(pic), QString::number(pic) });
    // This must run before Bob forwards the picture, since the forward gives Cal the right to read
    // it and the same request then succeeds.
    EXPECT_EQ(send(cal.install, QStringLiteral("Register"), lookUp).reply,
        QStringLiteral("SERVER_FILE_NAME_ERROR"));
    EXPECT_EQ(send(bob.install, QStringLiteral("Register"), lookUp).reply,
        QStringLiteral("SERVER_FILE_NAME^pic.jpg"));
    // Ann uploaded the file, so this shows that the right to read is enough to send it on. The
    // thumbnail's right has to travel with it.
    const ServerOutcome forward = send(bob.install, QStringLiteral("SendMessage"),
        media(bob, cal.user.email, pic, QStringLiteral("PICTURE"), QStringLiteral("pic.jpg")));
    ASSERT_FALSE(forward.rollback);
    EXPECT_TRUE(files().canRead(
        cal.user.id, QStringLiteral("TovraServerFiles"), QStringLiteral("pic.jpg")));
    EXPECT_TRUE(files().canRead(cal.user.id, QStringLiteral("FN"), QStringLiteral("th_pic.jpg")));
    EXPECT_EQ(send(cal.install, QStringLiteral("Register"), lookUp).reply,
        QStringLiteral("SERVER_FILE_NAME^pic.jpg"));
}

TEST_F(MessageModuleTest, SharedNoteLetsOnlyTheAddresseeReadPackageAndItsFiles)
{
    const qint64 pic = upload(QStringLiteral("TovraServerFiles"), QStringLiteral("pic.jpg"), ann);
    upload(ann.user.email, QStringLiteral("th_pic.jpg"), ann);
    const qint64 memo = upload(QStringLiteral("TovraServerFiles"), QStringLiteral("memo.m4a"), ann);
    upload(ann.user.email, QStringLiteral("diary.jpg"), ann); // not in the note
    // Dan uploads this file and Ann has no right to it, yet her package below lists it by its real
    // id.
    const qint64 secret
        = upload(QStringLiteral("TovraServerFiles"), QStringLiteral("secret.jpg"), dan);
    // A picture row leads to two files: the id points to pic.jpg, while the file name is its
    // thumbnail under Ann's address. The voice row leads to memo.m4a alone. The QuickNote row has
    // id 0, and naming diary.jpg there must not open that file to Bob.
    uploadPackage(ann, package,
        { { QStringLiteral("PICTURE"), QStringLiteral("th_pic.jpg"), pic },
            { QStringLiteral("VOICE"), QStringLiteral("memo.m4a"), memo },
            { QStringLiteral("PICTURE"), QStringLiteral("secret.jpg"), secret },
            { QStringLiteral("QuickNote"), QStringLiteral("diary.jpg"), 0 } });

    const ServerOutcome outcome
        = send(ann.install, QStringLiteral("SendMessage"), note(ann, bob.user.email, package));
    // The share succeeds although one listed file is not Ann's to read. That file is left out and
    // the rest of the note still goes.
    ASSERT_EQ(outcome.reply, QStringLiteral("NOTE_SHARED^1"));

    const QList<std::pair<QString, QString>> passedOn = { { ann.user.email, package },
        { QStringLiteral("TovraServerFiles"), QStringLiteral("pic.jpg") },
        { ann.user.email, QStringLiteral("th_pic.jpg") },
        { QStringLiteral("TovraServerFiles"), QStringLiteral("memo.m4a") } };
    // Cal is a buddy of both Ann and Bob, so his refusal shows that reading rights follow the
    // address list and not friendship.
    for (const auto &[owner, name] : passedOn) {
        EXPECT_TRUE(files().canRead(bob.user.id, owner, name)) << name.toStdString();
        EXPECT_FALSE(files().canRead(cal.user.id, owner, name)) << name.toStdString();
    }
    // Ann cannot pass on what is not hers to read, nor what the note lacks.
    EXPECT_FALSE(files().canRead(
        bob.user.id, QStringLiteral("TovraServerFiles"), QStringLiteral("secret.jpg")));
    EXPECT_FALSE(files().canRead(bob.user.id, ann.user.email, QStringLiteral("diary.jpg")));

    ASSERT_EQ(outcome.pushes.size(), 1);
    const ServerPush &push = outcome.pushes.first();
    EXPECT_EQ(push.user, bob.user.id);
    EXPECT_EQ(push.text, QStringLiteral("REFRESH_SHARED_NOTES^ann@example.org"));
    EXPECT_EQ(push.notice, QStringLiteral("RETRIEVE_SHARED_NOTE"));
    EXPECT_EQ(push.noticeKind, QStringLiteral("SHARED_NOTE"));
    const QJsonObject values = shareRow(push.rows)[QStringLiteral("values")].toObject();
    EXPECT_EQ(values[QStringLiteral("NotificationType")], QStringLiteral("NOTE"));
    EXPECT_EQ(values[QStringLiteral("ShareType")], QStringLiteral("RECEIVED"));
    EXPECT_EQ(values[QStringLiteral("NoteID")], QStringLiteral("note-1"));
    EXPECT_EQ(values[QStringLiteral("NoteTitle")], QStringLiteral("Groceries"));
    EXPECT_EQ(values[QStringLiteral("DbName")], package);
    EXPECT_EQ(values[QStringLiteral("isNoteViewed")].toInt(), 0);
    EXPECT_EQ(values[QStringLiteral("isViewed")].toInt(), 0);
    // The merge fetches the note's thumbnails itself.
    EXPECT_TRUE(fetches(push.rows).isEmpty());
}

// Each case breaks one rule, and a refusal must leave no message, no new reader and no push, even
// where part of the request was good.
TEST_F(MessageModuleTest, RefusedSendsStoreNothing)
{
    const qint64 pic = upload(QStringLiteral("TovraServerFiles"), QStringLiteral("pic.jpg"), ann);
    const qint64 dans = upload(QStringLiteral("TovraServerFiles"), QStringLiteral("dan.jpg"), dan);
    const qint64 trip = upload(ann.user.email, QStringLiteral("Trip.pdf"), ann);
    uploadPackage(ann, package, {});
    // The upload itself is in order and recorded, so the send that names it is refused for its
    // content, which is not a database.
    upload(ann.user.email, QStringLiteral("junk.sqlite"), ann, QByteArray(4096, 'x'));
    // Eve is signed in but has no buddy row with Ann, which sets her apart from Dan, whose row
    // says parted, and from an address with no user.
    const Person eve = signedIn(QStringLiteral("Eve"), QStringLiteral("eve@example.org"));
    // Counted after the uploads above, so that any later change can come only from a send.
    const qint64 readersBefore = count(QStringLiteral("FileReaders"));

    // These are copies of Ann with one field swapped for Bob's. The requests are still sent from
    // Ann's install, so each one contradicts who is signed in there.
    Person claimsBob = ann;
    claimsBob.user.email = bob.user.email;
    Person claimsBobsId = ann;
    claimsBobsId.user.id = bob.user.id;
    Person claimsBobsPhone = ann;
    claimsBobsPhone.registration = bob.registration;
    // Keeps Ann's details in the request but sends it from a new install on which nobody has
    // signed in.
    Person nobody = ann;
    nobody.install = newInstall();

    struct Case
    {
        const char *what;
        QString install, text;
    };
    const QString hi = QStringLiteral("hi");
    const Case cases[] = {
        { "not a buddy", ann.install, text(ann, eve.user.email, hi) },
        { "a parted buddy", ann.install, text(ann, dan.user.email, hi) },
        { "no such user", ann.install, text(ann, QStringLiteral("zed@example.org"), hi) },
        { "oneself", ann.install, text(ann, ann.user.email, hi) },
        { "another's address", ann.install, text(claimsBob, cal.user.email, hi) },
        { "another's user id", ann.install, text(claimsBobsId, cal.user.email, hi) },
        { "another's registration", ann.install, text(claimsBobsPhone, cal.user.email, hi) },
        { "nobody signed in", nobody.install, text(nobody, bob.user.email, hi) },
        { "an empty text", ann.install, text(ann, bob.user.email, QStringLiteral("  ")) },
        { "a text too long", ann.install,
            text(ann, bob.user.email, QString(MessageModule::MaxTextChars + 1, u'x')) },
        { "note, one bad of two", ann.install,
            note(ann, QStringLiteral("bob@example.org;eve@example.org"), package) },
        { "note, one address twice", ann.install,
            note(ann, QStringLiteral("bob@example.org;BOB@example.org"), package) },
        { "note, a package that is no database", ann.install,
            note(ann, bob.user.email, QStringLiteral("junk.sqlite")) },
        { "note, another's package", bob.install,
            join({ QStringLiteral("Ann"), bob.user.email, bob.user.name, ann.user.email,
                QStringLiteral("n"), QStringLiteral("t"), package, bob.registration,
                QStringLiteral("NOTE") }) },
        { "pdf, one unknown of two", ann.install,
            pdf(ann, QStringLiteral("bob@example.org;zed@example.org"), trip) },
        { "pdf, too big", ann.install,
            pdf(ann, bob.user.email, trip, QString::number(ServerFiles::MaxFileBytes + 1)) },
        { "picture not hers to read", ann.install,
            media(
                ann, bob.user.email, dans, QStringLiteral("PICTURE"), QStringLiteral("dan.jpg")) },
        { "picture named outside its folder", ann.install,
            media(ann, bob.user.email, pic, QStringLiteral("PICTURE"),
                QStringLiteral("../pic.jpg")) },
    };
    for (const Case &c : cases) {
        const ServerOutcome outcome = send(c.install, QStringLiteral("SendMessage"), c.text);
        EXPECT_TRUE(outcome.reply.contains(QLatin1String("ERROR"))) << c.what;
        EXPECT_TRUE(outcome.rollback) << c.what;
        EXPECT_TRUE(outcome.pushes.isEmpty()) << c.what;
        // The cases share one database and the count must stay at 0 throughout, so a row left by
        // one case also fails those after it. The label of the first failure is the one to look
        // at.
        EXPECT_EQ(count(QStringLiteral("Messages")), 0) << c.what;
        EXPECT_EQ(count(QStringLiteral("FileReaders")), readersBefore) << c.what;
    }
}

// A notice is split at carets by its reader, so a name holding "^REFRESH_MESSAGE" could add a
// field that looks like a command.
TEST_F(MessageModuleTest, SenderNameInTheNoticeCannotReadAsAnotherWord)
{
    const Person odd
        = signedIn(QStringLiteral("Eve^REFRESH_MESSAGE"), QStringLiteral("odd@example.org"));
    befriend(odd, bob);
    const ServerOutcome outcome = send(odd.install, QStringLiteral("SendMessage"),
        text(odd, bob.user.email, QStringLiteral("hi")));
    ASSERT_EQ(outcome.pushes.size(), 1);
    const QStringList fields = CaretCodec::split(outcome.pushes.first().notice);
    // Three fields, the word, the address and the name, show that the caret in the name did not
    // make a fourth.
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields.at(1), odd.user.email);
    EXPECT_FALSE(fields.at(2).contains(QLatin1String("REFRESH_MESSAGE")));
    EXPECT_TRUE(fields.at(2).startsWith(QLatin1String("Eve")));
    // The stored rows keep the name as it is.
    EXPECT_EQ(
        shareRow(outcome.pushes.first().rows)[QStringLiteral("values")][QStringLiteral("ByName")],
        QStringLiteral("Eve^REFRESH_MESSAGE"));
}

// Messages refer to files by id, so an id has to keep meaning the same owner and name when the
// bytes are uploaded again.
TEST_F(MessageModuleTest, ServerFileIdsStayWithTheirName)
{
    const qint64 id = upload(QStringLiteral("TovraServerFiles"), QStringLiteral("pic.jpg"), ann);
    ASSERT_GT(id, 0);
    const qint64 other = upload(QStringLiteral("TovraServerFiles"), QStringLiteral("b.jpg"), ann);
    EXPECT_NE(other, id);
    // A new upload of the name keeps its id.
    EXPECT_EQ(
        upload(QStringLiteral("TovraServerFiles"), QStringLiteral("pic.jpg"), ann, "new"), id);
    const auto stored = files().byId(id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->owner, QStringLiteral("TovraServerFiles"));
    EXPECT_EQ(stored->name, QStringLiteral("pic.jpg"));
    EXPECT_EQ(stored->uploader, ann.user.id);
    // 0 stands for no file, as idOf() returns it below, so looking it up must find nothing.
    // Neither may an id that has not been given out yet.
    EXPECT_FALSE(files().byId(0).has_value());
    EXPECT_FALSE(files().byId(other + 1).has_value());
    // Nothing stored, no id.
    EXPECT_EQ(files().idOf(QStringLiteral("TovraServerFiles"), QStringLiteral("none.jpg")), 0);
}
