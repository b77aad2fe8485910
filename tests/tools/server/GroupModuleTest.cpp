/*
 * Drives the group chat commands from the outside: a test sends one caret-separated command text
 * from a signed-in install and inspects the reply words, row ops and pushes in the returned
 * ServerOutcome. The fixture signs in four people with a fixed web of friendships, and its text
 * builders hold the field order of each command. The free helpers pick ops out of a row list and
 * turn their columns into strings that can be compared. Steps inside a test build on one another,
 * since creating, adding, removing and leaving change who may act next.
 */
#include "modules/GroupModule.h"

#include "ServerModuleFixture.h"
#include "modules/MessageModule.h"

#include <QJsonObject>
#include <QSet>
#include <QUuid>
#include <functional>

namespace {

// The one call name used for every send here. The first caret field of the text, such as
// CREATE_GROUP or EXIT_GROUP, is what tells the commands apart.
const QString Call = QStringLiteral("GroupMessage");

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The row ops of one kind on one table (any table when table is empty).
QList<QJsonObject> opsOf(const QJsonArray &rows, const QString &op, const QString &table = {})
{
    // Matches keep the order they have in rows; callers depend on that when they compare whole
    // lists or take the first or last op. An entry that is not an object turns into an empty one
    // and so matches no named op.
    QList<QJsonObject> found;
    for (const QJsonValue &v : rows) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("op")).toString() == op
            && (table.isEmpty() || o.value(QStringLiteral("table")).toString() == table))
            found.append(o);
    }
    return found;
}

// Reads one written column of an op as text, whether the JSON holds a number or a string. A
// missing column, or a missing values object, gives an empty string, so comparing with a non-empty
// expectation fails cleanly instead of crashing.
QString column(const QJsonObject &op, const char *name)
{
    const QJsonValue v = op.value(QStringLiteral("values")).toObject().value(QLatin1String(name));
    // Going through toInteger keeps whole numbers exact: 1234567 stays "1234567", where formatting
    // it as a double would give "1.23457e+06" and break id comparisons.
    return v.isDouble() ? QString::number(v.toInteger()) : v.toString();
}

// The same reading as column(), but from the op's key object, which says which row is meant rather
// than what is written to it.
QString key(const QJsonObject &op, const char *column)
{
    const QJsonValue v = op.value(QStringLiteral("key")).toObject().value(QLatin1String(column));
    return v.isDouble() ? QString::number(v.toInteger()) : v.toString();
}

// Lists the Message column of the upserts into one table, in row order. Comparing the whole list
// therefore checks the wording, the order and that no further line was written.
QStringList messagesOf(const QJsonArray &rows, const QString &table)
{
    QStringList texts;
    for (const QJsonObject &o : opsOf(rows, QStringLiteral("upsert"), table))
        texts.append(column(o, "Message"));
    return texts;
}

// Each test gets a fresh fixture object, so people, friendships and groups never carry over from
// one test to the next. Tests name people by role: Ann usually creates the group and is its admin,
// while Dan is mostly the outsider.
class GroupModuleTest : public ServerModuleFixture
{
protected:
    void SetUp() override
    {
        ServerModuleFixture::SetUp();
        useModule(new GroupModule);
        ann = signedIn(s("Ann"), s("ann@example.org"));
        bob = signedIn(s("Bob"), s("bob@example.org"));
        cid = signedIn(s("Cid"), s("cid@example.org"));
        dan = signedIn(s("Dan"), s("dan@example.org"));
        // Ann is a buddy of all three others, Bob also of Cid, and Dan of Ann alone. Tests lean on
        // the gaps: Bob creating a group with Dan must be refused because these two are not
        // linked, so adding a friendship here can turn a refusal into a success.
        befriend(ann, bob);
        befriend(ann, cid);
        befriend(ann, dan);
        befriend(bob, cid);
    }

    // Writes the friendship straight into the table, without going through any command. A failed
    // ASSERT in this helper ends only the helper, not the test that called it.
    void befriend(const Person &a, const Person &b)
    {
        // A friendship is two rows, one seen from each side, so both directions are inserted.
        for (const auto &[from, to] : { std::pair { a, b }, std::pair { b, a } })
            ASSERT_TRUE(m_db.run(QStringLiteral("INSERT INTO Buddies (UserID, FriendID, Status, "
                                                "AddedOn, ChangedOn) VALUES (?, ?, 1, '', '')"),
                { from.user.id, to.user.id }));
    }

    // A second install signed in as the same person.
    Person alsoOn(const Person &p)
    {
        Person other = p;
        other.install = newInstall();
        EXPECT_TRUE(directory().bindInstall(other.install, p.user.id));
        // The copy still holds the first device's registration. It has to be replaced by that of
        // the new install, because a command whose registration belongs to another device is
        // refused, as the "sender names another device" case shows.
        other.registration = directory().install(other.install)->registration;
        return other;
    }

    // The sender block shared by most commands: id, address, name and registration, in that order.
    // Changing one field of a Person before calling this is how the refusal cases forge a sender.
    static QString me(const Person &p)
    {
        return p.user.idText() + u'^' + p.user.email + u'^' + p.user.name + u'^' + p.registration;
    }

    // Builds the ten fields of a creation. The creator is not listed among the members, yet
    // becomes one: a group made by Ann with Bob and Cid has three member rows.
    QString createText(const Person &by, const QString &title, const QList<Person> &members,
        const QString &picture = {})
    {
        // Three parallel lists: position i in each describes the same person, so Bob and Cid give
        // names "Bob;Cid" beside two ids and two addresses in that order. With no members the
        // three fields are empty but their carets stay, and the field count does not change.
        QStringList ids, emails, names;
        for (const Person &m : members) {
            ids << m.user.idText();
            emails << m.user.email;
            names << m.user.name;
        }
        return QStringList { s("CREATE_GROUP"), title, picture, by.user.idText(), by.user.email,
            by.user.name, by.registration, ids.join(u';'), emails.join(u';'), names.join(u';') }
            .join(u'^');
    }

    // The group id of a successful creation.
    QString create(const Person &by, const QList<Person> &members, const QString &title = s("Team"))
    {
        const ServerOutcome out = send(by.install, Call, createText(by, title, members));
        const QStringList fields = out.reply.split(u'^');
        // An EXPECT, because a fatal ASSERT cannot be used in a function that returns a value. If
        // creation is refused, the reply is the single word ERROR, field 1 does not exist and the
        // caller goes on with an empty id.
        EXPECT_EQ(fields.value(0), s("CREATE_GROUP_SUCCESSFUL")) << out.reply.toStdString();
        return fields.value(1);
    }

    // Builds the commands that share the shape verb, group id, one argument, sender. The argument
    // is the new title or picture name for the two changes, and the current title for leaving and
    // deleting.
    static QString command(
        const char *verb, const QString &gid, const QString &arg, const Person &by)
    {
        return QString::fromLatin1(verb) + u'^' + gid + u'^' + arg + u'^' + me(by);
    }
    // The people to add are named by address only, joined with semicolons, after the sender block.
    // The reply answers with their ids instead, so adding Cid and Dan gives
    // "cidId;danId;ADD_TO_GROUP_SUCCESSFUL".
    static QString addText(const QString &gid, const Person &by, const QList<Person> &who)
    {
        QStringList emails;
        for (const Person &p : who)
            emails << p.user.email;
        return command("ADD_USER_TO_GROUP", gid, s("Team"), by) + u'^' + emails.join(u';')
            + s("^DEFAULT");
    }
    // This command does not use the usual sender block. The removed person's id, address and name
    // come first, and the sender follows as registration, id and address, so the two must not be
    // swapped when fields are changed.
    static QString removeText(const QString &gid, const Person &by, const Person &who)
    {
        return s("REMOVE_FROM_GROUP^") + gid + s("^Team^") + who.user.idText() + u'^'
            + who.user.email + u'^' + who.user.name + u'^' + by.registration + u'^'
            + by.user.idText() + u'^' + by.user.email;
    }
    // Each send of the app carries the id of the row its device wrote.
    static QString textMessage(const QString &gid, const Person &by, const QString &text,
        const QString &gmid = QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // The id ends the text and is what marks a repeated send. The default is evaluated anew
        // for each call, so two calls without an explicit id are two different messages even when
        // their words are equal.
        return s("SEND_GROUP_MESSAGE^") + gid + u'^' + text + u'^' + me(by)
            + s("^GROUP_MESSAGE^TEXT^NOTE_ID^NOTE_TITLE^DB_NAME^FILE_NAME^FILE_PATH^FILE_SIZE^"
                "Team^")
            + gmid;
    }
    // command and kind have to agree, as GROUP_FILE does with FILES. The capitalised words are
    // fillers for fields the tests do not vary; the row's NoteTitle is taken from the title
    // argument, not from the NOTE_TITLE filler before it.
    static QString fileMessage(const QString &gid, const Person &by, const char *command,
        const char *kind, const QString &title, const QString &file,
        const QString &size = s("2048"))
    {
        // The text ends in the constant 77, so each file message built here carries the same
        // closing id. Messages with different file names are still taken as separate ones, which
        // the file test and the repeat test both depend on.
        return s("SEND_GROUP_FILES^") + gid + u'^' + me(by) + u'^' + QLatin1String(command) + u'^'
            + QLatin1String(kind) + s("^NOTE_ID^NOTE_TITLE^") + title + u'^' + file
            + s("^FILE_PATH^") + size + s("^GROUP_TITLE^GMID^77");
    }
    static QString pull(const char *verb, const Person &by)
    {
        return QString::fromLatin1(verb) + u'^' + me(by);
    }

    // Gives the people addressed, each once, however many pushes they get. A push names a person
    // and not a device, so the sender appears here too; exceptInstall is what leaves out the
    // device that sent.
    static QSet<qint64> reached(const ServerOutcome &out)
    {
        QSet<qint64> users;
        for (const ServerPush &p : out.pushes)
            users.insert(p.user);
        return users;
    }
    // Keeps the order of the pushes. Tests rely on it: for a change of the group, entry 0 brings
    // the change itself and entry 1 the line written into the chat.
    static QList<ServerPush> pushesTo(const ServerOutcome &out, const Person &p)
    {
        QList<ServerPush> found;
        for (const ServerPush &push : out.pushes)
            if (push.user == p.user.id)
                found.append(push);
        return found;
    }

    // A file the person uploaded into their own folder.
    void stored(const Person &p, const QString &name)
    {
        // The folder is the owner's address, and the size equals the default in fileMessage(), so
        // a stored file and the message about it agree on 2048 bytes.
        ASSERT_TRUE(files().recordUpload(p.user.email, name, p.user.id, 2048));
    }

    // The table name is joined into the query because SQL placeholders can stand for values but
    // not for table names. Pass only fixed names from the tests.
    qint64 count(const char *table)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toLongLong();
    }

    // Filled by SetUp before each test body. Tests that need a forged or second identity change a
    // copy, so these four stay as signed in.
    Person ann, bob, cid, dan;
};

} // namespace

// Runs the commands in one sequence against a single group and pins each exact reply. The order
// matters: each step needs the members, messages and ids left by those before it, so inserting or
// moving a step shifts later expectations.
TEST_F(GroupModuleTest, EveryCommandAnswersItsReplyWords)
{
    const Person ann2 = alsoOn(ann);
    // Uploaded before the steps run, because a message about a file that its sender never uploaded
    // is answered with ERROR.
    stored(cid, s("a.pdf"));
    // Text and reply are functions, so they are built when their step runs. by points at the
    // person whose install sends, which is Ann's second device for the two later pulls.
    struct Step
    {
        const char *what;
        std::function<QString()> text;
        const Person *by;
        std::function<QString()> reply;
    };
    // The literal message ids can be traced. Creating with Bob writes two joining lines (1 and 2),
    // adding Cid and Dan two more (3 and 4), the rename is 5 and the picture 6. The text message
    // is therefore 7 and the file message 8, both in group 1.
    const std::vector<Step> steps = {
        { "pull groups before any", [&] { return pull("GET_GROUP_CHAT_DATA", bob); }, &bob,
            [] { return s("NO_GROUP_DATA_FOUND"); } },
        { "pull members before any", [&] { return pull("GET_GROUP_CHAT_USERS_DATA", bob); }, &bob,
            [] { return s("NO_GROUP_CHAT_INFO_FOUND"); } },
        { "create", [&] { return createText(ann, s("Team"), { bob }); }, &ann,
            [&] { return s("CREATE_GROUP_SUCCESSFUL^1^2026-12-28 10:00:00.000"); } },
        { "add",
            [&] {
                return addText(s("1"), ann, { cid, dan });
            },
            &ann,
            [&] {
                return cid.user.idText() + u';' + dan.user.idText() + s(";ADD_TO_GROUP_SUCCESSFUL");
            } },
        { "rename", [&] { return command("CHANGE_GROUP_NAME", s("1"), s("Crew"), ann); }, &ann,
            [] { return s("CHANGE_GROUP_NAME_SUCCESSFUL"); } },
        { "picture", [&] { return command("CHANGE_GROUP_PIC", s("1"), s("GRP_9f1c.jpg"), ann); },
            &ann, [] { return s("CHANGE_GROUP_PIC_SUCCESSFUL"); } },
        { "text", [&] { return textMessage(s("1"), bob, s("hello")); }, &bob,
            [] { return s("MESSAGE_SENT^7^1"); } },
        { "file",
            [&] { return fileMessage(s("1"), cid, "GROUP_FILE", "FILES", s("a.pdf"), s("a.pdf")); },
            &cid, [] { return s("MESSAGE_SENT^8^1"); } },
        { "remove", [&] { return removeText(s("1"), ann, dan); }, &ann,
            [&] { return s("REMOVE_FROM_GROUP_SUCCESSFUL^") + dan.user.idText(); } },
        { "exit", [&] { return command("EXIT_GROUP", s("1"), s("Crew"), cid); }, &cid,
            [] { return s("EXIT_GROUP_SUCCESSFUL"); } },
        { "pull groups", [&] { return pull("GET_GROUP_CHAT_DATA", ann2); }, &ann2,
            [] { return s("INSERTED_TOVRA_GROUP_CHAT_INFO"); } },
        { "pull members", [&] { return pull("GET_GROUP_CHAT_USERS_DATA", ann2); }, &ann2,
            [] { return s("INSERTED_TOVRA_GROUP_USER"); } },
        { "delete", [&] { return command("DELETE_GROUP", s("1"), s("Crew"), ann); }, &ann,
            [] { return s("DELETE_GROUP_SUCCESSFUL"); } },
    };
    for (const Step &step : steps) {
        const ServerOutcome out = send(step.by->install, Call, step.text());
        EXPECT_EQ(out.reply, step.reply()) << step.what;
        // A rollback would undo the step in the database even though the reply reads as a success,
        // and later steps would then fail for no visible reason.
        EXPECT_FALSE(out.rollback) << step.what;
    }
}

// Checks that the first push of a creation is complete in itself: chat table, group row, member
// rows and joining lines, so that a device knowing nothing of the group can build it from this
// push alone.
TEST_F(GroupModuleTest, EachMemberJoinsWithTheWholeGroup)
{
    const Person ann2 = alsoOn(ann);
    const ServerOutcome out = send(ann.install, Call, createText(ann, s("Team"), { bob, cid }));
    const QString gid = out.reply.split(u'^').value(1);
    ASSERT_FALSE(gid.isEmpty());
    const QString table = s("GRP_") + gid;
    // Two people were named, and the creator makes three. Only the creator starts as admin.
    EXPECT_EQ(count("GroupMembers"), 3);
    EXPECT_EQ(
        value(s("SELECT UserID FROM GroupMembers WHERE IsAdmin = 1")).toLongLong(), ann.user.id);

    // The creator's other device joins as well; Dan hears nothing.
    EXPECT_EQ(reached(out), (QSet<qint64> { ann.user.id, bob.user.id, cid.user.id }));
    // All three get the same rows. Ann differs only in having no notice, since she made the group
    // herself.
    for (const Person *p : { &bob, &cid, &ann }) {
        const QList<ServerPush> got = pushesTo(out, *p);
        ASSERT_EQ(got.size(), 2);
        // The push ends with the receiver's own id, so each person is told of their own arrival.
        EXPECT_EQ(got[0].text, s("ADDED_TO_GROUP^") + gid + u'^' + p->user.idText());
        EXPECT_EQ(got[0].exceptInstall, ann.install);
        EXPECT_EQ(got[0].notice, p == &ann ? QString() : s("OPEN_GROUP^") + gid);
        EXPECT_EQ(got[0].noticeKind, p == &ann ? QString() : s("NEW_USER_ADDED_TO_GROUP"));
        EXPECT_EQ(got[1].text, s("GROUP_MESSAGE^") + gid);

        const QJsonArray &rows = got[0].rows;
        EXPECT_EQ(opsOf(rows, s("groupTable")).size(), 1);
        EXPECT_EQ(messagesOf(rows, table),
            (QStringList { s("Ann ( ann@example.org )  added"), s("Bob ( bob@example.org )  added"),
                s("Cid ( cid@example.org )  added") }));
        const QList<QJsonObject> group = opsOf(rows, s("upsert"), s("BroadcastGroup"));
        ASSERT_EQ(group.size(), 1);
        EXPECT_EQ(key(group.first(), "ServerGroupID"), gid);
        EXPECT_EQ(column(group.first(), "GroupTitle"), s("Team"));
        EXPECT_EQ(column(group.first(), "CreatedByName"), s("Ann"));
        EXPECT_EQ(column(group.first(), "CreatedOn"), s("2026-12-28 10:00:00.000"));
        // The last joining line also becomes the group's last message. Members are written in the
        // order Ann, Bob, Cid, which makes Cid's line the newest.
        EXPECT_EQ(column(group.first(), "LastMessage"), s("Cid ( cid@example.org )  added"));
        EXPECT_EQ(column(group.first(), "IsActive"), s("1"));
        QStringList members;
        // Packs each member into one string of address, admin flag and active flag: "11" is an
        // active admin, "01" an active ordinary member.
        for (const QJsonObject &o : opsOf(rows, s("upsert"), s("GroupUser")))
            members << column(o, "EmailID") + u':' + column(o, "IsAdmin") + column(o, "IsActive");
        EXPECT_EQ(members,
            (QStringList {
                s("ann@example.org:11"), s("bob@example.org:01"), s("cid@example.org:01") }));
    }
}

// Sends a single text and compares what the sender's own account receives with what the others
// receive. Both get the message row; they differ in key, read state, unread increment and notice.
TEST_F(GroupModuleTest, MessagesReachTheOtherMembersWithTheirRows)
{
    const Person bob2 = alsoOn(bob);
    const QString gid = create(ann, { bob, cid });
    const QString table = s("GRP_") + gid;
    // The id is given explicitly so that the key on Bob's other device can be compared with it
    // further down.
    const ServerOutcome text = send(bob.install, Call,
        textMessage(gid, bob, s("hi all"), s("0f8c2a7e-6b1d-4c3a-9e5f-2d7b8a1c4e60")));
    const QStringList reply = text.reply.split(u'^');
    ASSERT_EQ(reply.value(0), s("MESSAGE_SENT"));
    EXPECT_EQ(reply.value(2), gid);
    EXPECT_EQ(reached(text), (QSet<qint64> { ann.user.id, bob.user.id, cid.user.id }));
    for (const ServerPush &p : text.pushes) {
        EXPECT_EQ(p.text, s("GROUP_MESSAGE_NEW^") + gid);
        EXPECT_EQ(p.exceptInstall, bob.install);
        const QList<QJsonObject> rows = opsOf(p.rows, s("upsert"), table);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(column(rows.first(), "Message"), s("hi all"));
        EXPECT_EQ(column(rows.first(), "SentByEmail"), bob.user.email);
        EXPECT_EQ(column(rows.first(), "SentByName"), s("Bob"));
        EXPECT_EQ(column(rows.first(), "MessageType"), s("TEXT"));
        EXPECT_EQ(column(rows.first(), "ShareType"), s("TEXT"));
        EXPECT_EQ(opsOf(p.rows, s("groupTable")).size(), 1);
        // Decides every difference below. If the server stored message 4, Ann and Cid key the row
        // "srv-4", while Bob's account keeps the id from his device. The row then meets the one
        // already written there and is not doubled.
        const bool own = p.user == bob.user.id;
        // Bob's other device keys the row by the id his device gave it, and has read it.
        EXPECT_EQ(key(rows.first(), "GMID"),
            own ? s("0f8c2a7e-6b1d-4c3a-9e5f-2d7b8a1c4e60") : s("srv-") + reply.value(1));
        EXPECT_EQ(column(rows.first(), "isViewed"), own ? s("1") : s("0"));
        // The increment is for people who have not read the message yet. For the sender there must
        // be none, in step with isViewed being 1.
        EXPECT_EQ(opsOf(p.rows, s("increment"), s("BroadcastGroup")).size(), own ? 0 : 1);
        const QJsonObject last = opsOf(p.rows, s("update"), s("BroadcastGroup")).value(0);
        EXPECT_EQ(column(last, "LastMessage"), s("hi all"));
        EXPECT_EQ(column(last, "LastMessageType"), s("MESSAGE"));
        EXPECT_EQ(column(last, "LastMessageBy"), s("Bob"));
        EXPECT_EQ(p.notice, own ? QString() : s("OPEN_GROUP^") + gid);
        EXPECT_EQ(p.noticeKind, own ? QString() : s("GROUP_MESSAGE"));
        EXPECT_EQ(p.noticeText, own ? QString() : s("Bob @ Team: hi all"));
    }
    EXPECT_EQ(value(s("SELECT Body FROM Messages WHERE GroupID = ? AND Kind = 'TEXT'"), { gid })
                  .toString(),
        s("hi all"));
}

// Follows one group through an addition, a removal and an exit, checking at each point who is told
// and in which words. Afterwards Ann is the only member left.
TEST_F(GroupModuleTest, AddRemoveAndExitWriteTheirLinesForEachMember)
{
    const Person cid2 = alsoOn(cid);
    const QString gid = create(ann, { bob });
    const QString table = s("GRP_") + gid;
    // Stored before Cid joins, so that his first rows can be shown to leave it out.
    send(ann.install, Call, textMessage(gid, ann, s("before Cid")));

    const ServerOutcome added = send(ann.install, Call, addText(gid, ann, { cid }));
    ASSERT_EQ(added.reply, cid.user.idText() + s(";ADD_TO_GROUP_SUCCESSFUL"));
    const QList<ServerPush> toBob = pushesTo(added, bob);
    ASSERT_EQ(toBob.size(), 2);
    EXPECT_EQ(toBob[0].text, s("ADDED_TO_GROUP^") + gid + u'^' + cid.user.idText());
    // The member list is sent whole and not as a difference: Ann and Bob again, plus the new Cid.
    EXPECT_EQ(opsOf(toBob[0].rows, s("upsert"), s("GroupUser")).size(), 3);
    EXPECT_EQ(toBob[1].text, s("GROUP_MESSAGE^") + gid);
    EXPECT_EQ(messagesOf(toBob[1].rows, table), QStringList { s("Cid added to group") });
    const QList<ServerPush> toCid = pushesTo(added, cid);
    ASSERT_EQ(toCid.size(), 2);
    EXPECT_EQ(toCid[0].noticeKind, s("NEW_USER_ADDED_TO_GROUP"));
    // Cid reads the group from his own arrival on, not what was said before.
    EXPECT_EQ(messagesOf(toCid[0].rows, table), QStringList { s("Cid added to group") });
    EXPECT_EQ(value(s("SELECT IsActive FROM GroupMembers WHERE GroupID = ? AND UserID = ?"),
                  { gid, cid.user.id })
                  .toInt(),
        1);

    const ServerOutcome removed = send(ann.install, Call, removeText(gid, ann, bob));
    ASSERT_EQ(removed.reply, s("REMOVE_FROM_GROUP_SUCCESSFUL^") + bob.user.idText());
    // The removed person is told as well as those who stay, with the same two pushes. Without this
    // Bob's device would go on showing him as a member.
    for (const Person *p : { &bob, &cid }) {
        const QList<ServerPush> got = pushesTo(removed, *p);
        ASSERT_EQ(got.size(), 2);
        EXPECT_EQ(got[0].text, s("REMOVE_FROM_GROUP^") + gid + u'^' + bob.user.idText());
        EXPECT_EQ(messagesOf(got[1].rows, table), QStringList { s("Bob removed from the group") });
    }
    // Bob's own copy of the group row is also updated along with the member rows.
    EXPECT_EQ(opsOf(pushesTo(removed, bob)[0].rows, s("update"), s("BroadcastGroup")).size(), 1);

    const ServerOutcome left = send(cid.install, Call, command("EXIT_GROUP", gid, s("Team"), cid));
    ASSERT_EQ(left.reply, s("EXIT_GROUP_SUCCESSFUL"));
    // Bob is missing because he was removed just before, while Cid is still reached on the way
    // out.
    EXPECT_EQ(reached(left), (QSet<qint64> { ann.user.id, cid.user.id }));
    EXPECT_EQ(
        messagesOf(pushesTo(left, ann)[1].rows, table), QStringList { s("Cid left the group") });
    // Cid's other device reads the line as Cid's own device wrote it.
    EXPECT_EQ(
        messagesOf(pushesTo(left, cid)[1].rows, table), QStringList { s("You left the group") });
    EXPECT_EQ(pushesTo(left, cid)[1].exceptInstall, cid.install);

    // Nobody who left hears what follows.
    const ServerOutcome after = send(ann.install, Call, textMessage(gid, ann, s("alone now")));
    EXPECT_EQ(after.reply.split(u'^').value(0), s("MESSAGE_SENT"));
    // Ann is reached by her own message even with nobody else in the group, since the sender's
    // account is always pushed to here and only her sending install is excepted.
    EXPECT_EQ(reached(after), QSet<qint64> { ann.user.id });
    EXPECT_EQ(
        send(bob.install, Call, pull("GET_GROUP_CHAT_DATA", bob)).reply, s("NO_GROUP_DATA_FOUND"));
    // Membership belongs to the person and not to the device: Cid left on his first install, and
    // his second one is shut out too.
    EXPECT_EQ(send(cid2.install, Call, textMessage(gid, cid2, s("let me back"))).reply, s("ERROR"));
}

TEST_F(GroupModuleTest, RenameAndPictureReachTheMembersWithTheirRows)
{
    const QString gid = create(ann, { bob });
    // The new title is made of words that also open pushes, such as OPEN_GROUP, to see that a
    // title cannot be mistaken for one by a receiver that searches the push text.
    const ServerOutcome renamed = send(
        ann.install, Call, command("CHANGE_GROUP_NAME", gid, s("OPEN_GROUP 9 MESSAGE"), ann));
    ASSERT_EQ(renamed.reply, s("CHANGE_GROUP_NAME_SUCCESSFUL"));
    const QList<ServerPush> toBob = pushesTo(renamed, bob);
    ASSERT_EQ(toBob.size(), 2);
    // The pushed title cannot read as another push word; the stored title is as typed.
    const QStringList fields = toBob[0].text.split(u'^');
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0], s("GROUP_NAME_CHANGED"));
    EXPECT_EQ(fields[1], gid);
    EXPECT_FALSE(fields[2].contains(s("OPEN_GROUP")));
    EXPECT_FALSE(fields[2].contains(s("MESSAGE")));
    // U+2060 is the word joiner, an invisible character of no width. Placed inside the words it
    // stops contains() from finding them, and taking it out gives back exactly the typed title, so
    // nothing else was altered. The row and the chat line carry the title without it.
    EXPECT_EQ(QString(fields[2]).remove(QChar(0x2060)), s("OPEN_GROUP 9 MESSAGE"));
    EXPECT_EQ(column(opsOf(toBob[0].rows, s("update"), s("BroadcastGroup")).value(0), "GroupTitle"),
        s("OPEN_GROUP 9 MESSAGE"));
    EXPECT_EQ(messagesOf(toBob[1].rows, s("GRP_") + gid),
        QStringList { s("Ann changed the group name to 'OPEN_GROUP 9 MESSAGE'") });

    const ServerOutcome pictured
        = send(ann.install, Call, command("CHANGE_GROUP_PIC", gid, s("GRP_1a2b.jpg"), ann));
    ASSERT_EQ(pictured.reply, s("CHANGE_GROUP_PIC_SUCCESSFUL"));
    const QList<ServerPush> picToBob = pushesTo(pictured, bob);
    ASSERT_EQ(picToBob.size(), 2);
    EXPECT_EQ(picToBob[0].text, s("GROUP_PROFILE_CHANGED^") + gid + s("^GRP_1a2b.jpg"));
    // The push itself holds only the picture's name. The fetch op tells the device where to load
    // the file from, which folder to put it in, and to save it under the name with "temp_" in
    // front.
    const QList<QJsonObject> fetches = opsOf(picToBob[0].rows, s("fetch"));
    ASSERT_EQ(fetches.size(), 1);
    EXPECT_EQ(fetches[0].value(QStringLiteral("path")).toString(),
        s("/gcm_server_php/TovraGroupsProfilePic/GRP_1a2b.jpg"));
    EXPECT_EQ(fetches[0].value(QStringLiteral("into")).toString(), s("media"));
    EXPECT_EQ(fetches[0].value(QStringLiteral("name")).toString(), s("temp_GRP_1a2b.jpg"));
    EXPECT_EQ(messagesOf(picToBob[1].rows, s("GRP_") + gid),
        QStringList { s("Ann changed the group pic") });
    // Dan is Ann's buddy but not in this group, and friendship alone brings no group pushes.
    EXPECT_FALSE(reached(pictured).contains(dan.user.id));
}

// Sends each kind of file and checks that read access goes to the members and to nobody else. Bob
// can read Ann's file although it lies in her folder, while Dan cannot.
TEST_F(GroupModuleTest, FileMessagesAreReadableByTheMembersOnly)
{
    const QString gid = create(ann, { bob });
    // One kind of file has up to three spellings: the word sent, the Kind stored in Messages and
    // the ShareType in the row. They differ only for plain files, which are sent as FILES, stored
    // as FILE and shown as FILES.
    struct Case
    {
        const char *command, *kind, *file, *stored;
        const char *shareType;
    };
    const Case cases[] = {
        { "GROUP_PICTURE", "PICTURE", "pic.jpg", "PICTURE", "PICTURE" },
        { "GROUP_VIDEO", "VIDEO", "clip.mp4", "VIDEO", "VIDEO" },
        { "GROUP_VOICE", "VOICE", "v.m4a", "VOICE", "VOICE" },
        { "GROUP_FILE", "FILES", "doc.pdf", "FILE", "FILES" },
    };
    for (const Case &c : cases) {
        stored(ann, QLatin1String(c.file));
        const ServerOutcome out = send(ann.install, Call,
            fileMessage(gid, ann, c.command, c.kind, s("caption"), QString::fromLatin1(c.file)));
        ASSERT_EQ(out.reply.split(u'^').value(0), s("MESSAGE_SENT")) << c.command;
        EXPECT_EQ(reached(out), (QSet<qint64> { ann.user.id, bob.user.id }));
        const ServerPush p = pushesTo(out, bob).value(0);
        EXPECT_EQ(p.text, s("REFRESH_FILE_MESSAGE^") + gid);
        const QJsonObject row = opsOf(p.rows, s("upsert"), s("GRP_") + gid).value(0);
        EXPECT_EQ(column(row, "ShareType"), QLatin1String(c.shareType)) << c.command;
        // The store's own id of the file, whatever the device sent.
        EXPECT_EQ(column(row, "DbName"),
            QString::number(files().idOf(ann.user.email, QLatin1String(c.file))));
        EXPECT_EQ(column(row, "FileName"), QLatin1String(c.file));
        EXPECT_EQ(column(row, "FileSize"), s("2048"));
        EXPECT_EQ(column(row, "NoteTitle"), s("caption"));
        EXPECT_TRUE(files().canRead(bob.user.id, ann.user.email, QLatin1String(c.file)));
        EXPECT_FALSE(files().canRead(dan.user.id, ann.user.email, QLatin1String(c.file)));
        // Field 1 of the reply is the message id, so this reads back precisely the row that the
        // send created.
        EXPECT_EQ(value(s("SELECT Kind FROM Messages WHERE MessageID = ?"),
                      { out.reply.split(u'^').value(1) })
                      .toString(),
            QLatin1String(c.stored));
    }
    // A thumbnail in the shared folder is granted only when the sender may read
    // it, and fetched into the members' thumbnails.
    stored(ann, s("p.jpg"));
    stored(ann, s("q.jpg"));
    // A thumbnail is named "th_" plus the picture's name and lies in the shared folder FN. The two
    // here differ only in who uploaded them: Ann can read the one for p.jpg, but the one for q.jpg
    // is Dan's.
    ASSERT_TRUE(files().recordUpload(s("FN"), s("th_p.jpg"), ann.user.id, 10));
    ASSERT_TRUE(files().recordUpload(s("FN"), s("th_q.jpg"), dan.user.id, 10));
    const ServerOutcome p = send(
        ann.install, Call, fileMessage(gid, ann, "GROUP_PICTURE", "PICTURE", {}, s("p.jpg")));
    const ServerOutcome q = send(
        ann.install, Call, fileMessage(gid, ann, "GROUP_PICTURE", "PICTURE", {}, s("q.jpg")));
    EXPECT_TRUE(files().canRead(bob.user.id, s("FN"), s("th_p.jpg")));
    EXPECT_FALSE(files().canRead(bob.user.id, s("FN"), s("th_q.jpg")));
    const QList<QJsonObject> fetches = opsOf(pushesTo(p, bob).value(0).rows, s("fetch"));
    ASSERT_EQ(fetches.size(), 1);
    EXPECT_EQ(fetches[0].value(QStringLiteral("path")).toString(), s("/files/FN/th_p.jpg"));
    EXPECT_EQ(fetches[0].value(QStringLiteral("into")).toString(), s("thumbnails"));
    EXPECT_EQ(fetches[0].value(QStringLiteral("name")).toString(), s("th_p.jpg"));
    // Dan's thumbnail is not Ann's to pass on: the picture itself serves.
    const QList<QJsonObject> qFetches = opsOf(pushesTo(q, bob).value(0).rows, s("fetch"));
    ASSERT_EQ(qFetches.size(), 1);
    EXPECT_EQ(qFetches[0].value(QStringLiteral("path")).toString(),
        MessageModule::filePath({ ann.user.email, s("q.jpg") }));
    // A file nobody uploaded is not sent.
    EXPECT_EQ(send(ann.install, Call,
                  fileMessage(gid, ann, "GROUP_FILE", "FILES", s("t"), s("never.pdf")))
                  .reply,
        s("ERROR"));
}

// Runs many commands that must be refused, each of which must answer ERROR, push nothing and leave
// the row counts as they were. Since nothing is stored, one case cannot affect the next.
TEST_F(GroupModuleTest, RefusalsAnswerErrorAndStoreNothing)
{
    const QString gid = create(ann, { bob });
    // Sets up the roles the cases need: Ann is admin, Cid an ordinary member, Bob a former member
    // and Dan a stranger to the group. left(28) is the length of the success word and cuts off the
    // caret and the id after it.
    ASSERT_EQ(send(ann.install, Call, removeText(gid, ann, bob)).reply.left(28),
        s("REMOVE_FROM_GROUP_SUCCESSFUL"));
    ASSERT_FALSE(send(ann.install, Call, addText(gid, ann, { cid })).rollback);
    // Signed in but befriended with nobody, so Ann may not add her.
    const Person eve = signedIn(s("Eve"), s("eve@example.org"));
    // Two forged senders: one uses Dan's install and id with Ann's address, the other Ann's own
    // install with Bob's registration. The server has to compare the claimed identity with the
    // install that sent it, not believe the text.
    Person impostor = dan;
    impostor.user.email = ann.user.email;
    Person wrongDevice = ann;
    wrongDevice.registration = bob.registration;
    // Some refusals concern the whole list. Adding Dan together with Eve fails for both, though
    // Dan alone would be allowed, and naming Dan twice fails as well. In "creates naming another
    // address" the id is still Bob's while the address is Dan's, so the parallel lists disagree.
    const struct
    {
        const char *what;
        const Person &by;
        QString text;
    } cases[] = {
        { "sender names another address", impostor, textMessage(gid, impostor, s("hi")) },
        { "sender names another device", wrongDevice, textMessage(gid, wrongDevice, s("hi")) },
        { "non-admin adds", cid, addText(gid, cid, { bob }) },
        { "non-admin removes", cid, removeText(gid, cid, ann) },
        { "a former member renames", bob, command("CHANGE_GROUP_NAME", gid, s("Mine"), bob) },
        { "a stranger changes the picture", dan,
            command("CHANGE_GROUP_PIC", gid, s("GRP_x.jpg"), dan) },
        { "non-admin deletes", cid, command("DELETE_GROUP", gid, s("Team"), cid) },
        { "adds a stranger", ann, addText(gid, ann, { eve }) },
        { "adds a member again", ann, addText(gid, ann, { cid }) },
        { "adds a buddy and a stranger", ann, addText(gid, ann, { dan, eve }) },
        { "adds someone twice", ann, addText(gid, ann, { dan, dan }) },
        { "removes a former member", ann, removeText(gid, ann, bob) },
        { "creates with a non-buddy", bob, createText(bob, s("T"), { dan }) },
        { "creates naming another address", ann,
            createText(ann, s("T"), { bob }).replace(bob.user.email, dan.user.email) },
        { "creates without a title", ann, createText(ann, QString(), { bob }) },
        { "creates with a long title", ann, createText(ann, QString(101, u'x'), {}) },
        { "creates with a folder picture", ann, createText(ann, s("T"), {}, s("..")) },
        { "creates with a word picture", ann, createText(ann, s("T"), {}, s("OPEN_GROUP.jpg")) },
        { "a former member writes", bob, textMessage(gid, bob, s("still here?")) },
        { "a stranger writes", dan, textMessage(gid, dan, s("hi")) },
        { "an unknown group", ann, textMessage(s("99"), ann, s("hi")) },
        { "a group id with more", ann, textMessage(gid + s(" OR 1=1"), ann, s("hi")) },
        { "an empty text", ann, textMessage(gid, ann, s("   ")) },
        { "a caret in the text", ann, textMessage(gid, ann, s("a^b")) },
        { "a file too big", ann,
            fileMessage(gid, ann, "GROUP_FILE", "FILES", s("t"), s("a.pdf"), s("999999999999")) },
        { "a file kind that disagrees", ann,
            fileMessage(gid, ann, "GROUP_FILE", "PICTURE", s("t"), s("a.pdf")) },
        { "a file in a folder", ann,
            fileMessage(gid, ann, "GROUP_FILE", "FILES", s("t"), s("../a.pdf")) },
    };
    // The tables a group command can leave rows in, including those for message forms, membership
    // spans and file readers, so that a refusal halfway through shows up as a changed count.
    const char *tables[] = { "ChatGroups", "GroupMembers", "Messages", "GroupMessageForms",
        "GroupMemberSpans", "FileReaders" };
    for (const auto &c : cases) {
        // Counted afresh for each case, so a failure is reported against the command that caused
        // it and not against all that follow.
        std::vector<qint64> before;
        for (const char *t : tables)
            before.push_back(count(t));
        const ServerOutcome out = send(c.by.install, Call, c.text);
        EXPECT_EQ(out.reply, s("ERROR")) << c.what;
        EXPECT_TRUE(out.pushes.isEmpty()) << c.what;
        for (size_t i = 0; i < std::size(tables); ++i)
            EXPECT_EQ(count(tables[i]), before[i]) << c.what << " " << tables[i];
    }
}

// A device that was absent catches up by pulling, and must end with the same rows that a push
// would have written.
TEST_F(GroupModuleTest, PullsGiveTheSameRowsAsThePushes)
{
    const QString gid = create(ann, { bob });
    const ServerOutcome sent = send(bob.install, Call, textMessage(gid, bob, s("one")));
    const ServerPush toAnn = pushesTo(sent, ann).value(0);
    const QJsonObject pushed = opsOf(toAnn.rows, s("upsert"), s("GRP_") + gid).value(0);

    const Person ann2 = alsoOn(ann);
    const ServerOutcome groups = send(ann2.install, Call, pull("GET_GROUP_CHAT_DATA", ann2));
    ASSERT_EQ(groups.reply, s("INSERTED_TOVRA_GROUP_CHAT_INFO"));
    EXPECT_EQ(opsOf(groups.rows, s("groupTable")).size(), 1);
    const QList<QJsonObject> pulled = opsOf(groups.rows, s("upsert"), s("GRP_") + gid);
    // Two joining lines from the creation, for Ann and Bob, and then Bob's message as the newest,
    // which is why last() is compared with the pushed row.
    ASSERT_EQ(pulled.size(), 3);
    // The same key, so the pulled row is the pushed one, not a second row.
    EXPECT_EQ(key(pulled.last(), "GMID"), key(pushed, "GMID"));
    EXPECT_EQ(column(pulled.last(), "Message"), s("one"));

    const ServerOutcome members = send(ann2.install, Call, pull("GET_GROUP_CHAT_USERS_DATA", ann2));
    ASSERT_EQ(members.reply, s("INSERTED_TOVRA_GROUP_USER"));
    QStringList ids;
    for (const QJsonObject &o : opsOf(members.rows, s("upsert"), s("GroupUser")))
        ids << key(o, "ServerGroupID") + u'/' + key(o, "UserID");
    // Group and person together form the key of a member row, so the same person can appear once
    // in each group.
    EXPECT_EQ(
        ids, (QStringList { gid + u'/' + ann.user.idText(), gid + u'/' + bob.user.idText() }));
    // A pull hands its rows back with the outcome to the asking install. Other devices have
    // nothing to learn from it.
    EXPECT_TRUE(members.pushes.isEmpty());

    // Dan is in no group.
    EXPECT_EQ(
        send(dan.install, Call, pull("GET_GROUP_CHAT_DATA", dan)).reply, s("NO_GROUP_DATA_FOUND"));
    EXPECT_EQ(send(dan.install, Call, pull("GET_GROUP_CHAT_USERS_DATA", dan)).reply,
        s("NO_GROUP_CHAT_INFO_FOUND"));
}

// Bob is not an admin here. Changing title or picture takes only membership, unlike adding,
// removing and deleting, which the refusal test reserves for admins.
TEST_F(GroupModuleTest, AnyMemberRenamesOrChangesThePicture)
{
    const QString gid = create(ann, { bob });
    EXPECT_EQ(send(bob.install, Call, command("CHANGE_GROUP_NAME", gid, s("Crew"), bob)).reply,
        s("CHANGE_GROUP_NAME_SUCCESSFUL"));
    EXPECT_EQ(
        send(bob.install, Call, command("CHANGE_GROUP_PIC", gid, s("GRP_1a2b.jpg"), bob)).reply,
        s("CHANGE_GROUP_PIC_SUCCESSFUL"));
    EXPECT_EQ(
        value(s("SELECT Title FROM ChatGroups WHERE GroupID = ?"), { gid }).toString(), s("Crew"));
}

// A group must keep an admin when its only one leaves, or nobody could add or remove members any
// more.
TEST_F(GroupModuleTest, AnAdminWhoLeavesHandsTheGroupOn)
{
    const QString gid = create(ann, { bob, cid });
    const ServerOutcome left = send(ann.install, Call, command("EXIT_GROUP", gid, s("Team"), ann));
    ASSERT_EQ(left.reply, s("EXIT_GROUP_SUCCESSFUL"));
    QStringList admins;
    for (const QJsonObject &o :
        opsOf(pushesTo(left, cid).value(0).rows, s("upsert"), s("GroupUser")))
        admins << column(o, "EmailID") + u':' + column(o, "IsAdmin") + column(o, "IsActive");
    // Ann stays in the list as "00", neither admin nor active, rather than vanishing. Bob turns
    // from "01" into "11", and Cid is unchanged, so the role passes to one person only.
    EXPECT_EQ(admins,
        (QStringList {
            s("ann@example.org:00"), s("bob@example.org:11"), s("cid@example.org:01") }));
    // The flags in the rows are backed by real rights: Bob can now remove Cid, and Ann can no
    // longer add Dan although they are still buddies.
    EXPECT_EQ(send(bob.install, Call, removeText(gid, bob, cid)).reply,
        s("REMOVE_FROM_GROUP_SUCCESSFUL^") + cid.user.idText());
    EXPECT_EQ(send(ann.install, Call, addText(gid, ann, { dan })).reply, s("ERROR"));
}

TEST_F(GroupModuleTest, ADeletedGroupTellsEachMemberAndHearsNothingMore)
{
    const QString gid = create(ann, { bob, cid });
    const ServerOutcome out = send(ann.install, Call, command("DELETE_GROUP", gid, s("Team"), ann));
    ASSERT_EQ(out.reply, s("DELETE_GROUP_SUCCESSFUL"));
    for (const Person *p : { &bob, &cid }) {
        const QList<ServerPush> got = pushesTo(out, *p);
        ASSERT_EQ(got.size(), 2);
        // Deleting reuses the removal push. Each member is told of their own removal, so the id at
        // the end differs from one receiver to the next.
        EXPECT_EQ(got[0].text, s("REMOVE_FROM_GROUP^") + gid + u'^' + p->user.idText());
        // Each member row sent is inactive, not just the receiver's own, because nobody remains in
        // a deleted group.
        for (const QJsonObject &o : opsOf(got[0].rows, s("upsert"), s("GroupUser")))
            EXPECT_EQ(column(o, "IsActive"), s("0"));
        EXPECT_EQ(column(opsOf(got[0].rows, s("update"), s("BroadcastGroup")).value(0), "IsActive"),
            s("0"));
        EXPECT_EQ(
            messagesOf(got[1].rows, s("GRP_") + gid), QStringList { s("Ann deleted the group") });
    }
    // Not even the admin who deleted the group can write to it afterwards.
    EXPECT_EQ(send(ann.install, Call, textMessage(gid, ann, s("anyone?"))).reply, s("ERROR"));
    EXPECT_EQ(
        send(bob.install, Call, pull("GET_GROUP_CHAT_DATA", bob)).reply, s("NO_GROUP_DATA_FOUND"));
}

// Covers a device that sends again because it never saw the reply. The repeat must get the first
// answer, and the others must not see the message twice.
TEST_F(GroupModuleTest, ARepeatedSendStoresAndPushesNothingMore)
{
    const QString gid = create(ann, { bob });
    const struct
    {
        const char *what;
        QString first, repeat, other;
    } cases[] = {
        { "text with its GMID", textMessage(gid, ann, s("hello"), s("0f8c2a7e-6b1d-4c3a")),
            textMessage(gid, ann, s("hello"), s("0f8c2a7e-6b1d-4c3a")),
            textMessage(gid, ann, s("hello"), s("5d1e7c3a-2b4f-4a6e")) },
        { "file with its server id",
            fileMessage(gid, ann, "GROUP_FILE", "FILES", s("t"), s("a.pdf")),
            fileMessage(gid, ann, "GROUP_FILE", "FILES", s("t"), s("a.pdf")),
            fileMessage(gid, ann, "GROUP_FILE", "FILES", s("t"), s("b.pdf")) },
    };
    stored(ann, s("a.pdf"));
    stored(ann, s("b.pdf"));
    for (const auto &c : cases) {
        const ServerOutcome first = send(ann.install, Call, c.first);
        // Counted after the first send, so the repeat has to leave the number exactly as it is.
        const qint64 messages = count("Messages");
        const ServerOutcome repeat = send(ann.install, Call, c.repeat);
        // The reply includes the message id, so equal replies mean that the repeat was matched to
        // the stored message. In the first case that is message 3, after the two joining lines.
        EXPECT_EQ(repeat.reply, first.reply) << c.what;
        EXPECT_TRUE(repeat.pushes.isEmpty()) << c.what;
        EXPECT_EQ(count("Messages"), messages) << c.what;
        // Another message of the same text or size is new.
        const ServerOutcome other = send(ann.install, Call, c.other);
        EXPECT_NE(other.reply, first.reply) << c.what;
        EXPECT_EQ(pushesTo(other, bob).size(), 1) << c.what;
    }
}
