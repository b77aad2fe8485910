// Two installs talking through the loopback server over real sockets: the
// replies they get, the rows their native layers commit, and a third
// install that hears nothing of it.

#include "native/DesktopServerChannel.h"
#include "sqlite/SqliteConnection.h"
#include "support/ServerInstallHarness.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Test literals are read as UTF-8, so non-ASCII text would survive. It is short because nearly
// every protocol field and SQL string goes through it.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// googletest builds a new fixture for each TEST_F, so every test starts with its own harness and
// three freshly signed-up installs. Nobody is anybody's buddy until the test calls befriend.
class ConversationTest : public ::testing::Test
{
protected:
    // One signed-up user together with the install he uses. Copies share that install, since the
    // pointer does not own it. userId and registration stay empty until signUp reads them from the
    // server's reply.
    struct Person
    {
        AppInstall *install = nullptr;
        QString name;
        QString email;
        QString userId;
        QString registration;
    };

    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so a server that did not
        // start is reported once, with its own error text.
        ASSERT_TRUE(m_net.isRunning()) << m_net.errorText().toStdString();
        ann = person(s("Ann"), s("ann@example.org"));
        bob = person(s("Bob"), s("bob@example.org"));
        cal = person(s("Cal"), s("cal@example.org"));
    }

    Person person(const QString &name, const QString &email)
    {
        // This returns a value, so it can use only EXPECT checks: ASSERT needs a void function.
        // The connection comes first because signUp already talks to the server through it.
        Person p;
        // The address is kept for the whole test while further installs are added, so the harness
        // must not move earlier ones when add() is called again.
        p.install = &m_net.add();
        p.name = name;
        p.email = email;
        EXPECT_TRUE(p.install->connect());
        signUp(p);
        return p;
    }

    // Only a missing reply fails here. A refusal from the server is still an answer and is handed
    // back for the caller to judge, which lets the same helper serve the tests that expect ERROR.
    // After a missing reply the caller gets an empty string and carries on.
    QString answer(const Person &p, const char *call, const QString &text)
    {
        const std::optional<QString> got = p.install->send(QString::fromLatin1(call), text);
        EXPECT_TRUE(got.has_value()) << call << " " << text.toStdString();
        return got.value_or(QString());
    }

    // True once the install has been pushed this text (count times).
    static bool heard(const Person &p, const QString &text, int count = 1, int timeoutMs = 5000)
    {
        // qWaitFor keeps the event loop running between checks, so queued socket work can proceed
        // while the test waits. Whole push texts are compared and the list is never cleared here,
        // so a text that came earlier still counts. To wait for a repeat, pass the total expected
        // so far, such as 2.
        return QTest::qWaitFor([&] { return p.install->pushes().count(text) >= count; }, timeoutMs);
    }

    // Reads the newest mail to this address straight from the server's own Outbox table, so no
    // mailbox is needed. The result is empty if there is no mail or no code in it, and the
    // VERIFY_CODE step then fails on its reply.
    QString lastCode(const QString &email)
    {
        SqliteResult result;
        EXPECT_TRUE(m_net.tovraServer().core().db().run(
            s("SELECT Body FROM Outbox WHERE ToAddress = ? ORDER BY MailID DESC LIMIT 1"),
            { email }, &result));
        if (result.rows.isEmpty())
            return {};
        // The word boundaries demand a run of exactly five digits: "code 04213." gives 04213,
        // while 123456 does not match. The code stays text, so a leading zero is kept.
        static const QRegularExpression code(s("\\b([0-9]{5})\\b"));
        return code.match(result.rows.first().value(s("Body")).toString()).captured(1);
    }

    // Runs the whole registration in the order the server expects, each step building on the one
    // before. It is void so that ASSERT can be used, and therefore fills in the Person by
    // reference. A failed ASSERT leaves only signUp; the caller goes on.
    void signUp(Person &p)
    {
        const QString form = p.name + u'^' + p.email + s("^correct horse");
        ASSERT_EQ(answer(p, "Register", s("FIRST_VERIFICATION^") + form),
            s("EMAIL_ID_AVAILABLE^NOT_FOUND"));
        // The reply holds the verb, the registration and the user id, in that order. value() gives
        // an empty string for a field that is not there, so a short reply fails the check below
        // instead of reading past the end.
        const QStringList sent = answer(p, "Register", s("REGISTER_NEW^") + form).split(u'^');
        ASSERT_EQ(sent.value(0), s("VERIFICATION_CODE_SENT"));
        p.registration = sent.value(1);
        p.userId = sent.value(2);
        // The code can be read only now, because it comes from the mail that REGISTER_NEW caused.
        // Password, registration and user id must be the ones from the steps above.
        const QString verify = QStringList { s("VERIFY_CODE"), lastCode(p.email), p.email,
            s("correct horse"), p.registration, p.userId, s("00:11:22:33:44:55") }
                                   .join(u'^');
        ASSERT_EQ(answer(p, "Register", verify), s("VALID_USER_CONFIRMED"));
        ASSERT_EQ(answer(p, "Register",
                      s("DOWNLOAD_REQUEST_DATA^") + p.userId + u'^' + p.email + u'^' + p.email),
            s("SET_UP_SHARE_INFO"));
    }

    // The nine-field person-to-person form.
    static QString message(const Person &from, const QString &f0, const QString &to,
        const QString &f4, const QString &f5, const QString &f6, const char *type)
    {
        return QStringList { f0, from.email, from.name, to, f4, f5, f6, from.registration,
            QString::fromLatin1(type) }
            .join(u'^');
    }

    // Makes two people buddies and checks both devices on the way. It leaves one expected push on
    // each side: the invitation for the one asked, the contact refresh for the one asking. Tests
    // that count pushes depend on this, so mind which person is passed first.
    void befriend(const Person &from, const Person &to)
    {
        const QString sent = answer(from, "SendMessage",
            message(from, s("0"), to.email, from.userId, s("Hello from ") + from.name, to.name,
                "CONTACT_REQUEST"));
        ASSERT_TRUE(sent.startsWith(s("CONTACT_REQUEST_SENT^"))) << sent.toStdString();
        // The server's id for the request links the steps: it finds the row on the receiving
        // device and goes back to the server in the acceptance.
        const QString requestId = sent.split(u'^').value(1);
        // Wait for the push before reading the table. The row is written by the other install as
        // the news arrives, so an earlier read could find nothing.
        ASSERT_TRUE(heard(to, s("REFRESH_CONTACTS_INVITATION^") + from.email));
        const auto received
            = to.install->rows(s("TOVRAInvitesRequests"), s("ServerRequestID = ?"), { requestId });
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received.first().value(s("RequestType")).toString(), s("RECEIVED"));

        // Here f5 carries the request id, where a chat or a request carries its text.
        const QString accepted = answer(to, "SendMessage",
            message(to, s("0"), from.email, to.userId, requestId, from.name, "ACCEPT_REQUEST"));
        ASSERT_TRUE(accepted.startsWith(s("REQUEST_ACCEPT_RESPONSE_SENT^")))
            << accepted.toStdString();
        EXPECT_EQ(accepted.split(u'^').value(1), from.userId);
        ASSERT_TRUE(heard(from, s("REFRESH_CONTACTS^") + to.email));
        const auto buddy = from.install->rows(s("TOVRAContacts"), s("EmailID = ?"), { to.email });
        ASSERT_EQ(buddy.size(), 1);
        // Status 1 is a current buddy. After an unfriending the same column holds 2 on the other
        // side.
        EXPECT_EQ(buddy.first().value(s("Status")).toInt(), 1);
        EXPECT_EQ(buddy.first().value(s("Name")).toString(), to.name);
    }

    // Returns the raw reply unchecked, because callers use it both for chats that must succeed and
    // for chats that must be refused.
    QString chat(const Person &from, const Person &to, const QString &text)
    {
        return answer(from, "SendMessage",
            message(from, s("0"), to.email, from.userId, text, to.name, "MESSAGE"));
    }

    // Declared before the people, so it is destroyed after them and their install pointers never
    // outlive it.
    LoopbackServerHarness m_net;
    Person ann, bob, cal;
};

} // namespace

// One long story whose order matters: the note and the chats need the friendship, and the
// unfriending has to come after everything that relies on it.
TEST_F(ConversationTest, BuddiesShareANoteChatAloneAndInAGroupThenPart)
{
    befriend(ann, bob);

    // A note with a picture: the picture and the package go up, the share names them.
    QFile picture(ann.install->mediaFolder() + s("/garden.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(QByteArray(4096, 'p'));
    picture.close();
    const QString uploaded
        = answer(ann, "FileTransfer", s("garden.jpg^garden.jpg^TovraServerFiles^UPLOAD_ALL_FILES"));
    ASSERT_TRUE(uploaded.startsWith(s("FILE_UPLOADED^"))) << uploaded.toStdString();
    const QString pictureId = uploaded.section(u'^', 1);
    const QString package = s("0A1B2C3D-0000-4000-8000-00000000ABCDtovraShareDB.sqlite");
    {
        // The block ends the connection's life before the package is uploaded, so the file is no
        // longer being worked on when it is sent.
        SqliteConnection db;
        ASSERT_TRUE(db.open(ann.install->mediaFolder() + u'/' + package));
        ASSERT_TRUE(db.exec(s("CREATE TABLE NoteAttachment (UNoteAttachmentID TEXT, UNoteID TEXT, "
                              "AttachmentType TEXT, FileName TEXT, ServerFileID INTEGER)")));
        // The row ties the picture to the note by its file name and by the id the server gave it
        // at upload. The id is bound as a number to suit the INTEGER column.
        ASSERT_TRUE(db.run(
            s("INSERT INTO NoteAttachment VALUES ('a1', 'note-1', 'PICTURE', 'garden.jpg', ?)"),
            { pictureId.toLongLong() }));
    }
    // The third field says where the file is kept: the package goes under Ann's address, the
    // picture went under TovraServerFiles. Each download below must repeat the same place, so Bob
    // asks with Ann's address and not his own.
    EXPECT_EQ(
        answer(ann, "FileTransfer", package + u'^' + package + u'^' + ann.email + s("^UPLOAD")),
        s("UPLOAD_SUCCESSFUL"));
    // A note uses the form differently from a chat: f0 is the recipient's name, f4 the note id, f5
    // the title and f6 the package file.
    const QString shared = answer(ann, "SendMessage",
        message(ann, bob.name, bob.email, s("note-1"), s("Garden plans"), package, "NOTE"));
    ASSERT_TRUE(shared.startsWith(s("NOTE_SHARED^"))) << shared.toStdString();
    ASSERT_TRUE(heard(bob, s("REFRESH_SHARED_NOTES^") + ann.email));
    const auto note = bob.install->rows(s("ShareHistory"), s("NoteID = ?"), { s("note-1") });
    ASSERT_EQ(note.size(), 1);
    EXPECT_EQ(note.first().value(s("ShareType")).toString(), s("RECEIVED"));
    EXPECT_EQ(note.first().value(s("isNoteViewed")).toInt(), 0);
    EXPECT_EQ(note.first().value(s("DbName")).toString(), package);
    EXPECT_EQ(answer(bob, "FileTransfer",
                  package + u'^' + package + u'^' + ann.email + s("^DOWNLOAD_SHARED_DB")),
        s("SHARED_DB_DOWNLOADED"));
    EXPECT_EQ(answer(bob, "FileTransfer",
                  s("garden.jpg^garden.jpg^TovraServerFiles^DOWNLOAD_SERVER_FILES")),
        s("FILE_DOWNLOADED"));
    // Matches the 4096 bytes Ann wrote, so an empty or cut-off download would show. The contents
    // are not compared.
    EXPECT_EQ(QFileInfo(bob.install->mediaFolder() + s("/garden.jpg")).size(), 4096);
    // Nobody else may read them.
    EXPECT_TRUE(answer(
        cal, "FileTransfer", package + u'^' + package + u'^' + ann.email + s("^DOWNLOAD_SHARED_DB"))
                    .contains(s("ERROR")));
    EXPECT_TRUE(answer(
        cal, "FileTransfer", s("garden.jpg^garden.jpg^TovraServerFiles^DOWNLOAD_SERVER_FILES"))
                    .contains(s("ERROR")));

    // Chatting alone, both ways.
    EXPECT_TRUE(chat(ann, bob, s("Seedlings are up")).startsWith(s("MESSAGE_SENT^")));
    EXPECT_TRUE(chat(bob, ann, s("Great")).startsWith(s("MESSAGE_SENT^")));
    ASSERT_TRUE(heard(bob, s("REFRESH_MESSAGE^") + ann.email));
    ASSERT_TRUE(heard(ann, s("REFRESH_MESSAGE^") + bob.email));
    // Bob already holds a RECEIVED row for note-1. The NoteID condition keeps it out, so the count
    // covers the chat alone.
    const auto chatted = bob.install->rows(s("ShareHistory"),
        s("ShareType = 'RECEIVED' AND ByEmailID = ? AND NoteID = ''"), { ann.email });
    ASSERT_EQ(chatted.size(), 1);
    EXPECT_EQ(chatted.first().value(s("isViewed")).toInt(), 0);
    // last() must not be called on an empty list, hence the fatal check first. The tap text
    // carries the sender's address and name.
    ASSERT_FALSE(bob.install->notices().isEmpty());
    EXPECT_EQ(bob.install->notices().last().tapText, s("MESSAGE^") + ann.email + s("^Ann"));

    // A group of the two: made, joined, talked in.
    const QString created = answer(ann, "GroupMessage",
        QStringList { s("CREATE_GROUP"), s("Garden club"), QString(), ann.userId, ann.email,
            ann.name, ann.registration, bob.userId, bob.email, bob.name }
            .join(u'^'));
    ASSERT_TRUE(created.startsWith(s("CREATE_GROUP_SUCCESSFUL^"))) << created.toStdString();
    // Takes the second field alone, whatever follows it. The id stays text because it is used in
    // requests, in push texts and in the name of the group's table.
    const QString gid = created.section(u'^', 1, 1);
    ASSERT_TRUE(heard(bob, s("ADDED_TO_GROUP^") + gid + u'^' + bob.userId));
    const auto group = bob.install->rows(s("BroadcastGroup"));
    ASSERT_EQ(group.size(), 1);
    EXPECT_EQ(group.first().value(s("GroupTitle")).toString(), s("Garden club"));
    // A text message still fills the note and file places. The literal words from NOTE_ID to
    // FILE_SIZE only hold those positions, so that the group title and the message id land in the
    // last two of the seventeen fields.
    const QString said = answer(ann, "GroupMessage",
        s("SEND_GROUP_MESSAGE^") + gid + s("^Meet at six^") + ann.userId + u'^' + ann.email + u'^'
            + ann.name + u'^' + ann.registration
            + s("^GROUP_MESSAGE^TEXT^NOTE_ID^NOTE_TITLE^DB_NAME^FILE_NAME^FILE_PATH^FILE_SIZE^"
                "Garden club^gm-1"));
    ASSERT_TRUE(said.startsWith(s("MESSAGE_SENT^"))) << said.toStdString();
    ASSERT_TRUE(heard(bob, s("GROUP_MESSAGE_NEW^") + gid));
    // Each group has its own message table on the device, named after the server's group id: group
    // 7 is stored in GRP_7.
    EXPECT_EQ(bob.install->rows(s("GRP_") + gid, s("Message = ?"), { s("Meet at six") }).size(), 1);
    EXPECT_EQ(bob.install->rows(s("BroadcastGroup")).first().value(s("NewMsgCount")).toInt(), 1);

    // Parting: the other side keeps the buddy as unfriended.
    EXPECT_EQ(answer(ann, "Register",
                  QStringList { s("UNFRIEND_CONTACT"), ann.userId, ann.name, ann.email, bob.email,
                      ann.registration }
                      .join(u'^')),
        s("UNFRIEND_SUCCESSFUL"));
    ASSERT_TRUE(heard(bob, s("REFRESH_CONTACT_UNFRIEND^") + ann.email));
    const auto parted = bob.install->rows(s("TOVRAContacts"), s("EmailID = ?"), { ann.email });
    ASSERT_EQ(parted.size(), 1);
    // The row is still there; only its Status has gone from 1 to 2.
    EXPECT_EQ(parted.first().value(s("Status")).toInt(), 2);
    // Parted buddies cannot chat.
    EXPECT_TRUE(chat(bob, ann, s("Still there?")).contains(s("ERROR")));

    // The third install heard nothing and holds nothing of it.
    EXPECT_TRUE(cal.install->pushes().isEmpty());
    // These tables cover what the steps above stored for Ann or Bob. Cal was signed up and
    // connected all the while, so empty tables mean he was left out, not that he was offline.
    for (const char *table :
        { "TOVRAContacts", "TOVRAInvitesRequests", "ShareHistory", "BroadcastGroup", "GroupUser" })
        EXPECT_TRUE(cal.install->rows(QString::fromLatin1(table)).isEmpty()) << table;
}

TEST_F(ConversationTest, RefusalsStoreNothingAndReachNobody)
{
    befriend(ann, bob);
    // The request texts are built in full beforehand, so the person named inside a text need not
    // be the one whose install sends it.
    const struct
    {
        const char *what;
        // The install that sends the text. In the cases using someone else's name, Cal's install
        // sends a form with Ann's real address, id and registration. Ann could chat with Bob using
        // that same form, so what is wrong there is the connection it arrives on.
        Person *by;
        const char *call;
        QString text;
    } cases[] = {
        { "chat with a stranger", &cal, "SendMessage",
            message(cal, s("0"), bob.email, cal.userId, s("hi"), bob.name, "MESSAGE") },
        { "a message in someone else's name", &cal, "SendMessage",
            message(ann, s("0"), bob.email, ann.userId, s("I am Ann"), bob.name, "MESSAGE") },
        { "a request in someone else's name", &cal, "SendMessage",
            message(ann, s("0"), bob.email, ann.userId, s("hi"), bob.name, "CONTACT_REQUEST") },
        { "a group with a stranger", &cal, "GroupMessage",
            QStringList { s("CREATE_GROUP"), s("Club"), QString(), cal.userId, cal.email, cal.name,
                cal.registration, bob.userId, bob.email, bob.name }
                .join(u'^') },
        { "an unknown verb", &ann, "Register", s("NO_SUCH_VERB^a^b^c") },
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(answer(*c.by, c.call, c.text).contains(s("ERROR"))) << c.what;
    }
    // Pushes would have come by now if any had been stored.
    EXPECT_TRUE(answer(ann, "Register", s("NO_SUCH_VERB")).contains(s("ERROR")));
    // Counts the whole list and not one text, so a stray push of any kind would show. The single
    // entry is there because Bob was the one asked in befriend.
    EXPECT_EQ(bob.install->pushes().size(), 1); // the buddy request only
    EXPECT_TRUE(cal.install->pushes().isEmpty());
    EXPECT_EQ(
        bob.install
            ->rows(s("ShareHistory"), s("ShareType = 'RECEIVED' AND NotificationType = 'MESSAGE'"))
            .size(),
        0);
}

TEST_F(ConversationTest, PushesWaitThroughARestartAndComeOnce)
{
    befriend(ann, bob);
    // Bob must be gone before Ann writes, or the push would reach him at once and nothing would be
    // left waiting. Ann's message is still expected to succeed.
    bob.install->channel().disconnectFromServer();
    EXPECT_TRUE(chat(ann, bob, s("while you were away")).startsWith(s("MESSAGE_SENT^")));
    // The server goes down with the push still waiting for Bob.
    ann.install->channel().disconnectFromServer();
    ASSERT_TRUE(m_net.restart()) << m_net.errorText().toStdString();
    ASSERT_TRUE(bob.install->connect());
    const QString pushed = s("REFRESH_MESSAGE^") + ann.email;
    // befriend left Bob only the invitation, a different text, so this wait can be met only by the
    // push that outlived the restart.
    ASSERT_TRUE(heard(bob, pushed));
    // Reconnecting again brings nothing twice.
    bob.install->channel().disconnectFromServer();
    ASSERT_TRUE(bob.install->connect());
    // A wait that should fail always runs to its end, so it gets 500 ms instead of the usual five
    // seconds. The count is 2 because the first delivery is still in the list.
    EXPECT_FALSE(heard(bob, pushed, 2, 500));
    EXPECT_EQ(
        bob.install
            ->rows(s("ShareHistory"),
                s("ShareType = 'RECEIVED' AND ByEmailID = ? AND NotificationType = 'MESSAGE'"),
                { ann.email })
            .size(),
        1);
}

// The admin's group screens leave two rows of a member taken out and added
// again (the old one inactive); what the server later pushes about the group
// must still be written on that device.
TEST_F(ConversationTest, TheAdminHearsTheGroupAfterTakingAMemberOutAndBackIn)
{
    // Ann needs both as buddies before she can put them in a group; a group with a stranger is
    // refused.
    befriend(ann, bob);
    befriend(ann, cal);
    const QString created = answer(ann, "GroupMessage",
        QStringList { s("CREATE_GROUP"), s("Trip"), QString(), ann.userId, ann.email, ann.name,
            ann.registration, bob.userId + u';' + cal.userId, bob.email + u';' + cal.email,
            bob.name + u';' + cal.name }
            .join(u'^'));
    ASSERT_TRUE(created.startsWith(s("CREATE_GROUP_SUCCESSFUL^"))) << created.toStdString();
    const QString gid = created.section(u'^', 1, 1);
    {
        // What the new-group screen stored: a row for each member.
        SqliteConnection db;
        ASSERT_TRUE(db.open(ann.install->alertDatabasePath()));
        // The test writes these rows itself because no screens run here. Each gets a local id such
        // as local-Bob, and only Ann is marked as admin.
        for (const Person *p : { &ann, &bob, &cal })
            ASSERT_TRUE(db.run(s("INSERT INTO GroupUser (GroupUserID, ServerGroupID, UserID, Name, "
                                 "EmailID, IsAdmin, IsActive) VALUES (?, ?, ?, ?, ?, ?, 1)"),
                { s("local-") + p->name, gid.toLongLong(), p->userId.toLongLong(), p->name,
                    p->email, p == &ann ? 1 : 0 }));
    }
    // Ann takes Cal out, then adds him again; her screens store each outcome.
    const QString removed = answer(ann, "GroupMessage",
        QStringList { s("REMOVE_FROM_GROUP"), gid, s("Trip"), cal.userId, cal.email, cal.name,
            ann.registration, ann.userId, ann.email }
            .join(u'^'));
    ASSERT_TRUE(removed.startsWith(s("REMOVE_FROM_GROUP_SUCCESSFUL^"))) << removed.toStdString();
    const QString added = answer(ann, "GroupMessage",
        QStringList { s("ADD_USER_TO_GROUP"), gid, s("Trip"), ann.userId, ann.email, ann.name,
            ann.registration, cal.email, s("DEFAULT") }
            .join(u'^'));
    ASSERT_TRUE(added.contains(s("ADD_TO_GROUP_SUCCESSFUL"))) << added.toStdString();
    {
        SqliteConnection db;
        ASSERT_TRUE(db.open(ann.install->alertDatabasePath()));
        // The update has to come before the insert: it matches on group and user, so run
        // afterwards it would switch off the new row as well.
        ASSERT_TRUE(db.run(s("UPDATE GroupUser SET IsActive = 0, RemovedOn = '2024-01-15' "
                             "WHERE ServerGroupID = ? AND UserID = ?"),
            { gid.toLongLong(), cal.userId.toLongLong() }));
        // Now group and user together match two rows for Cal, one inactive and one active, told
        // apart by GroupUserID. This is the state in which the next push has to be stored.
        ASSERT_TRUE(
            db.run(s("INSERT INTO GroupUser (GroupUserID, ServerGroupID, UserID, Name, "
                     "EmailID, IsAdmin, IsActive) VALUES ('local-again', ?, ?, ?, ?, 0, 1)"),
                { gid.toLongLong(), cal.userId.toLongLong(), cal.name, cal.email }));
    }

    // Bob leaves: Ann's device hears it, with its line.
    const QString left = answer(bob, "GroupMessage",
        QStringList {
            s("EXIT_GROUP"), gid, s("Trip"), bob.userId, bob.email, bob.name, bob.registration }
            .join(u'^'));
    ASSERT_EQ(left, s("EXIT_GROUP_SUCCESSFUL"));
    // A member who leaves by himself is announced to the others with the same push as one who was
    // taken out.
    ASSERT_TRUE(heard(ann, s("REMOVE_FROM_GROUP^") + gid + u'^' + bob.userId));
    ASSERT_TRUE(heard(ann, s("GROUP_MESSAGE^") + gid));
    EXPECT_EQ(
        ann.install->rows(s("GRP_") + gid, s("Message = ?"), { bob.name + s(" left the group") })
            .size(),
        1);
    const auto active = ann.install->rows(
        s("GroupUser"), s("ServerGroupID = ? AND IsActive = 1"), { gid.toLongLong() });
    // Names are collected in a list, not a set, so a second active row for Cal would give three
    // entries and fail. The query sets no order, hence the sort.
    QStringList names;
    for (const QVariantMap &row : active)
        names << row.value(s("Name")).toString();
    names.sort();
    EXPECT_EQ(names, QStringList({ ann.name, cal.name }));
}

// A member's own picture, stored by his device once the server had it, stays
// one row when he is taken out of the group and added again.
TEST_F(ConversationTest, ARejoiningSenderKeepsOneRowOfHisOwnFile)
{
    befriend(ann, bob);
    const QString created = answer(ann, "GroupMessage",
        QStringList { s("CREATE_GROUP"), s("Trip"), QString(), ann.userId, ann.email, ann.name,
            ann.registration, bob.userId, bob.email, bob.name }
            .join(u'^'));
    ASSERT_TRUE(created.startsWith(s("CREATE_GROUP_SUCCESSFUL^"))) << created.toStdString();
    const QString gid = created.section(u'^', 1, 1);
    const QString table = s("GRP_") + gid;
    // The test never creates the group's table, yet inserts into it further down, so Bob's device
    // must have handled joining first. This is also the first of the two identical pushes counted
    // at the end.
    ASSERT_TRUE(heard(bob, s("ADDED_TO_GROUP^") + gid + u'^' + bob.userId));

    QFile picture(bob.install->mediaFolder() + s("/lake.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(QByteArray(2048, 'p'));
    picture.close();
    const QString uploaded
        = answer(bob, "FileTransfer", s("lake.jpg^lake.jpg^") + bob.email + s("^UPLOAD_ALL_FILES"));
    ASSERT_TRUE(uploaded.startsWith(s("FILE_UPLOADED^"))) << uploaded.toStdString();
    const QString fileId = uploaded.section(u'^', 1, 1);
    // The file id from the upload goes last. It is what connects this message to the file already
    // on the server.
    const QString sent = answer(bob, "GroupMessage",
        QStringList { s("SEND_GROUP_FILES"), gid, bob.userId, bob.email, bob.name, bob.registration,
            s("GROUP_PICTURE"), s("PICTURE"), s("NOTE_ID"), s("NOTE_TITLE"), QString(),
            s("lake.jpg"), s("FILE_PATH"), s("2048"), s("Trip"), s("GMID"), fileId }
            .join(u'^'));
    ASSERT_TRUE(sent.startsWith(s("MESSAGE_SENT^"))) << sent.toStdString();
    {
        // What the attachment pop-up stores then, under an id of its own.
        SqliteConnection db;
        ASSERT_TRUE(db.open(bob.install->alertDatabasePath()));
        // A table name cannot be bound as a parameter, so it is put in with arg() while the values
        // are bound. DbName holds the same file id the message carried, but GMID is a local one,
        // so the file id and not GMID links this row to the sent message.
        ASSERT_TRUE(db.run(s("INSERT INTO \"%1\" (GMID, ServerGroupID, SentByName, SentByEmail, "
                             "Message, MessageType, ShareType, NoteID, NoteTitle, DbName, "
                             "FileName, FilePath, FileSize, isViewed) VALUES ('local-file', ?, "
                             "?, ?, '', '', 'PICTURE', '', '', ?, 'lake.jpg', '', 2048, 1)")
                               .arg(table),
            { gid.toLongLong(), bob.name, bob.email, fileId }));
    }

    EXPECT_TRUE(answer(ann, "GroupMessage",
        QStringList { s("REMOVE_FROM_GROUP"), gid, s("Trip"), bob.userId, bob.email, bob.name,
            ann.registration, ann.userId, ann.email }
            .join(u'^'))
                    .startsWith(s("REMOVE_FROM_GROUP_SUCCESSFUL^")));
    EXPECT_TRUE(answer(ann, "GroupMessage",
        QStringList { s("ADD_USER_TO_GROUP"), gid, s("Trip"), ann.userId, ann.email, ann.name,
            ann.registration, bob.email, s("DEFAULT") }
            .join(u'^'))
                    .contains(s("ADD_TO_GROUP_SUCCESSFUL")));
    // Waits for the second push of the same text. With the default count the one from the group's
    // creation would satisfy it at once, and the rows could be read before the rejoining was
    // handled.
    ASSERT_TRUE(heard(bob, s("ADDED_TO_GROUP^") + gid + u'^' + bob.userId, 2));
    // If the group's earlier messages were stored again on rejoining without regard to the local
    // row, lake.jpg would appear twice.
    EXPECT_EQ(bob.install->rows(table, s("FileName = ?"), { s("lake.jpg") }).size(), 1);
    EXPECT_EQ(
        bob.install->rows(table, s("Message = ?"), { bob.name + s(" added to group") }).size(), 1);
}
