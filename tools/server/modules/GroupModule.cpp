/*
 * Carries out the group chat commands: create, change membership, rename, change picture, send
 * text or files, close, and pull group and member rows. GroupModule::handle finds the verb in the
 * Forms table and builds a Handler for that one request; its run() checks the field count,
 * resolves the sender into me and picks the command. A changing command checks its input first,
 * then writes rows, then builds the reply and the pushes from what it wrote. Membership lives in
 * two tables, a current flag in GroupMembers and message ranges in GroupMemberSpans, and both have
 * to change together.
 */
#include "modules/GroupModule.h"

#include "ServerDirectory.h"
#include "ServerFiles.h"
#include "ServerRows.h"
#include "caret/CaretCodec.h"
#include "modules/MessageModule.h"
#include "native/AlertRowOps.h"
#include "network/ServerWire.h"
#include "sqlite/SqliteConnection.h"

#include <QRegularExpression>
#include <QSet>
#include <optional>

namespace {

// A verb counts only inside this call; handles() and handle() both compare it exactly.
const QString GroupCall = QStringLiteral("GroupMessage");

// Where each command carries its sender's claims, and how many fields it has.
struct Form
{
    QLatin1StringView verb;
    // The least number of fields a request needs. Indexes start at zero, so a form of 10 fields is
    // read up to field 9.
    int fields;
    // This and the next two are indexes into the request's fields, not values; run() reads the
    // sender's claims through them.
    int userId;
    int email;
    int registration;
};

// Fields 7, 8 and 9 hold the members' ids, addresses and names as three parallel lists.
constexpr Form CreateGroup { QLatin1StringView("CREATE_GROUP"), 10, 3, 4, 6 };
constexpr Form AddUsers { QLatin1StringView("ADD_USER_TO_GROUP"), 9, 3, 4, 6 };
constexpr Form ExitGroup { QLatin1StringView("EXIT_GROUP"), 7, 3, 4, 6 };
// The sender's id and address sit at 7 and 8 here, because fields 3 and 4 name the person being
// removed.
constexpr Form RemoveUser { QLatin1StringView("REMOVE_FROM_GROUP"), 9, 7, 8, 6 };
constexpr Form ChangeName { QLatin1StringView("CHANGE_GROUP_NAME"), 7, 3, 4, 6 };
constexpr Form ChangePicture { QLatin1StringView("CHANGE_GROUP_PIC"), 7, 3, 4, 6 };
constexpr Form SendText { QLatin1StringView("SEND_GROUP_MESSAGE"), 17, 3, 4, 6 };
// The claims sit one place earlier than in the text form, so the two send commands cannot share
// one layout.
constexpr Form SendFile { QLatin1StringView("SEND_GROUP_FILES"), 17, 2, 3, 5 };
constexpr Form DeleteGroup { QLatin1StringView("DELETE_GROUP"), 7, 3, 4, 6 };
constexpr Form PullGroups { QLatin1StringView("GET_GROUP_CHAT_DATA"), 5, 1, 2, 4 };
constexpr Form PullMembers { QLatin1StringView("GET_GROUP_CHAT_USERS_DATA"), 5, 1, 2, 4 };

// A new command needs an entry here and a branch in Handler::run(); with the entry alone it would
// fall through to pullMembers().
constexpr Form Forms[] = { CreateGroup, AddUsers, ExitGroup, RemoveUser, ChangeName, ChangePicture,
    SendText, SendFile, DeleteGroup, PullGroups, PullMembers };

// The pointer leads into the constant Forms table, so it stays valid for as long as a Handler
// refers to it. An unknown verb gives null.
const Form *formOf(const QString &verb)
{
    for (const Form &form : Forms)
        if (verb == form.verb)
            return &form;
    return nullptr;
}

// The words the app's push handlers look for anywhere in a pushed text; a
// title in a push field must not read as one of them.
const QStringList PushWords = {
    QStringLiteral("DROPBOX_LINKED"),
    QStringLiteral("LATEST_LOCATION_NAME"),
    QStringLiteral("GPS_STATUS"),
    QStringLiteral("LOCATION_REACHED"),
    QStringLiteral("GROUP_PROFILE_CHANGED"),
    QStringLiteral("GROUP_NAME_CHANGED"),
    QStringLiteral("GROUP_MESSAGE"),
    QStringLiteral("REFRESH"),
    QStringLiteral("CONTACT"),
    QStringLiteral("MESSAGE"),
    QStringLiteral("REMOVE_FROM_GROUP"),
    QStringLiteral("ADDED_TO_GROUP"),
    QStringLiteral("RETRIEVE_SHARED_NOTE"),
    QStringLiteral("OPEN_GROUP"),
    QStringLiteral("FRIEND_PROFILE_CHANGED"),
};

// One to 18 digits without a leading zero. The largest, eighteen nines, is below the qint64 limit
// of about 9.22 * 10^18, so a later toLongLong() cannot overflow; "0", "007", "-5" and an empty
// text are refused.
bool isId(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,17}$"));
    return digits.match(text).hasMatch();
}

// Picture names travel in push texts and become local file names: a small
// alphabet, and none of the push words.
bool isPictureName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]{1,150}$"));
    if (!plain.match(name).hasMatch() || !ServerFiles::isPlainName(name))
        return false;
    // The match is on any part of the name and minds the case: "my_REFRESH.png" is refused,
    // "my_refresh.png" passes.
    for (const QString &word : PushWords)
        if (name.contains(word))
            return false;
    return true;
}

// At least one character is required for a reason: information and file lines are stored with an
// empty Gmid, so an empty one from a text message would match them in alreadySent().
bool isGmid(const QString &text)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9{}-]{1,64}$"));
    return token.match(text).hasMatch();
}

// Runs of white space, line breaks included, become single spaces before the length is measured. A
// line of 120 characters stays whole; one of 121 is cut to 119 plus the ellipsis, which makes 120
// again.
QString noticeLine(const QString &text)
{
    QString line = text.simplified();
    if (line.size() > 120)
        line = line.left(119) + QChar(0x2026);
    return line;
}

// A copy of the row as it was when read. After a rename the title in here is still the old one.
struct GroupState
{
    qint64 id = 0;
    QString title;
    bool active = false;
};

// The defaults stand for "not in the group", which is also what a failed lookup returns.
struct Member
{
    bool active = false;
    bool admin = false;
};

// Serves exactly one request. It keeps references to the request, the context and the form, so it
// must not outlive the call to GroupModule::handle that made it.
class Handler
{
public:
    Handler(const ServerRequest &request, ServerContext &context, const Form &commandForm)
        : r(request)
        , c(context)
        , form(commandForm)
        , nowText(context.now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
    {
    }

    ServerOutcome run();

private:
    ServerOutcome create();
    ServerOutcome add();
    ServerOutcome leave(bool removal);
    ServerOutcome rename();
    ServerOutcome close();
    ServerOutcome changePicture();
    ServerOutcome sendText();
    ServerOutcome sendFile();
    ServerOutcome pullGroups();
    ServerOutcome pullMembers();

    // The SQL helper, told apart from the command dispatcher run() only by its parameters. The
    // values go in as bound parameters, in the order of the question marks.
    bool run(const QString &sql, const QVariantList &params, SqliteResult *result = nullptr)
    {
        return c.db().run(sql, params, result);
    }

    std::optional<GroupState> group(const QString &idText);
    Member member(qint64 groupId, qint64 user);
    QList<qint64> activeMembers(qint64 groupId);
    bool isActiveBuddy(qint64 user, qint64 buddy);
    bool join(qint64 groupId, qint64 user, bool admin);
    bool leaveGroup(qint64 groupId, qint64 user, qint64 lastMessage);
    bool openSpan(qint64 groupId, qint64 user, qint64 fromMessage);

    // One message before it is stored. The members from kind to fileSize go to the Messages table,
    // the rest to GroupMessageForms; addMessage() writes both.
    struct Line
    {
        QString kind;
        QString body;
        QString noteTitle;
        QString dbName;
        QString fileName;
        qint64 fileSize = 0;
        QString gmid;
        QString messageType;
        QString shareType;
        // The wording addressed to the one who acted, such as "You left the group" beside "Ann
        // left the group". Empty when the caller gives none.
        QString ownLine;
    };
    qint64 addMessage(qint64 groupId, const Line &line);
    // The message a repeated send names (the same GMID, or the same uploaded
    // file), 0 when it is new: a repeat gets the first reply and reaches nobody again.
    qint64 alreadySent(qint64 groupId, const QString &same, const QVariantList &values);
    qint64 infoLine(qint64 groupId, const QString &text, const QString &ownText = {},
        const QString &shareType = QStringLiteral("INFO"));

    // The install that sent the request is excepted, as it has the reply. The sender can still be
    // the addressed user, which is how their other devices hear of the change.
    ServerPush push(qint64 user, const QString &text, const QJsonArray &rows = {}) const
    {
        ServerPush p;
        p.user = user;
        p.exceptInstall = r.install;
        p.text = text;
        p.rows = rows;
        return p;
    }
    // Gives the push form the word and group share, for example GROUP_MESSAGE^12; callers append
    // further parts after another caret.
    QString groupWord(QLatin1StringView word, qint64 groupId) const
    {
        return QString(word) + u'^' + QString::number(groupId);
    }
    // Adds a visible notice to a push that is already built. Callers leave it out for the sender's
    // own account.
    void notifyOpenGroup(ServerPush &p, qint64 groupId, const QString &line, const char *kind) const
    {
        p.notice = QStringLiteral("OPEN_GROUP^") + QString::number(groupId);
        p.noticeText = noticeLine(line);
        p.noticeKind = QLatin1String(kind);
    }
    // GROUP_MESSAGE^gid with one information line, to each of the members.
    void pushLine(ServerOutcome &out, qint64 groupId, qint64 lineId, const QList<qint64> &to) const
    {
        for (const qint64 user : to)
            out.pushes.append(push(user, groupWord(QLatin1StringView("GROUP_MESSAGE"), groupId),
                ServerRows::groupMessage(c, lineId, user)));
    }

    // A member's message as the reply and its push to each member (the
    // others with a notice).
    ServerOutcome messageSent(const GroupState &g, qint64 messageId, QLatin1StringView word,
        const QList<qint64> &members, const QString &shown) const
    {
        ServerOutcome out = ServerOutcome::replyWith(
            QStringLiteral("MESSAGE_SENT^%1^%2").arg(messageId).arg(g.id));
        // The rows are built per user and read the message by its id, so it must have been stored
        // before this runs. The member list includes the sender, whose other installs get the rows
        // without a notice.
        for (const qint64 user : members) {
            ServerPush p
                = push(user, groupWord(word, g.id), ServerRows::groupMessage(c, messageId, user));
            if (user != me.id)
                notifyOpenGroup(p, g.id,
                    me.name + QStringLiteral(" @ ") + g.title + QStringLiteral(": ") + shown,
                    "GROUP_MESSAGE");
            out.pushes.append(p);
        }
        return out;
    }

    const ServerRequest &r;
    ServerContext &c;
    const Form &form;
    // Taken once in UTC, so every row written for one request carries the same time, and the
    // create reply repeats the time stored in the group row.
    const QString nowText;
    // Filled by run() before a command starts; every command relies on it for its permission
    // checks and as the author of new messages.
    ServerUser me;
};

// Nothing is looked up until the field count fits, and no command starts until the directory has
// matched the sender.
ServerOutcome Handler::run()
{
    // Every field the form has; anything past them must be empty.
    if (r.fields.size() < form.fields)
        return ServerOutcome::error();
    for (qsizetype i = form.fields; i < r.fields.size(); ++i)
        if (!r.fields.at(i).isEmpty())
            return ServerOutcome::error();
    // The install and the three claims are handed over together, and the form says where each
    // claim sits. If the directory finds no sender for them, the request ends here.
    const std::optional<ServerUser> sender = c.directory().sender(
        r.install, { r.field(form.email), r.field(form.userId), r.field(form.registration) });
    if (!sender)
        return ServerOutcome::error();
    me = *sender;

    const QString verb = r.verb();
    if (verb == CreateGroup.verb)
        return create();
    if (verb == AddUsers.verb)
        return add();
    if (verb == ExitGroup.verb)
        return leave(false);
    if (verb == RemoveUser.verb)
        return leave(true);
    if (verb == ChangeName.verb)
        return rename();
    if (verb == ChangePicture.verb)
        return changePicture();
    if (verb == SendText.verb)
        return sendText();
    if (verb == SendFile.verb)
        return sendFile();
    if (verb == DeleteGroup.verb)
        return close();
    if (verb == PullGroups.verb)
        return pullGroups();
    // The only verb left is GET_GROUP_CHAT_USERS_DATA, since handle() builds a Handler only for
    // verbs in the Forms table.
    return pullMembers();
}

// Gives nothing for a malformed id, a failed query, an unknown group or a ChatGroups row of
// another type. A closed group is still returned, so callers that change something must test
// active themselves.
std::optional<GroupState> Handler::group(const QString &idText)
{
    if (!isId(idText))
        return std::nullopt;
    SqliteResult result;
    if (!run(QStringLiteral("SELECT GroupID, Title, Active FROM ChatGroups "
                            "WHERE GroupID = ? AND Type = 'GROUP'"),
            { idText.toLongLong() }, &result)
        || result.rows.isEmpty())
        return std::nullopt;
    const QVariantMap &row = result.rows.first();
    GroupState g;
    g.id = row.value(QStringLiteral("GroupID")).toLongLong();
    g.title = row.value(QStringLiteral("Title")).toString();
    g.active = row.value(QStringLiteral("Active")).toLongLong() != 0;
    return g;
}

// A failed query and a missing row both come back as "not a member", so a database error denies
// permission and never grants it.
Member Handler::member(qint64 groupId, qint64 user)
{
    SqliteResult result;
    Member m;
    if (!run(QStringLiteral(
                 "SELECT IsAdmin, IsActive FROM GroupMembers WHERE GroupID = ? AND UserID = ?"),
            { groupId, user }, &result)
        || result.rows.isEmpty())
        return m;
    m.active = result.rows.first().value(QStringLiteral("IsActive")).toLongLong() != 0;
    // The flag counts only while the membership is active: closing a group leaves IsAdmin in the
    // row, and that must not give rights to someone who is out.
    m.admin = m.active && result.rows.first().value(QStringLiteral("IsAdmin")).toLongLong() != 0;
    return m;
}

// The rowid order is the order in which people first joined, as join() updates a returning
// member's row in place. A failed query gives an empty list.
QList<qint64> Handler::activeMembers(qint64 groupId)
{
    SqliteResult result;
    QList<qint64> users;
    if (run(QStringLiteral("SELECT UserID FROM GroupMembers WHERE GroupID = ? AND IsActive = 1 "
                           "ORDER BY rowid"),
            { groupId }, &result))
        for (const QVariantMap &row : result.rows)
            users.append(row.value(QStringLiteral("UserID")).toLongLong());
    return users;
}

// Checks one direction only: the buddy must stand in the user's own list with status 1.
bool Handler::isActiveBuddy(qint64 user, qint64 buddy)
{
    SqliteResult result;
    return run(QStringLiteral(
                   "SELECT 1 FROM Buddies WHERE UserID = ? AND FriendID = ? AND Status = 1"),
               { user, buddy }, &result)
        && !result.rows.isEmpty();
}

// The admin argument matters only for a new row. On a return the conflict branch leaves IsAdmin
// alone, so the stored value stays; leave() clears it when an admin goes. The upsert needs
// GroupMembers to be unique over group and user.
bool Handler::join(qint64 groupId, qint64 user, bool admin)
{
    // A former member who comes back keeps their place in the member list.
    return run(QStringLiteral("INSERT INTO GroupMembers (GroupID, UserID, IsAdmin, IsActive, "
                              "AddedOn, RemovedOn) VALUES (?, ?, ?, 1, ?, '') "
                              "ON CONFLICT (GroupID, UserID) DO UPDATE SET IsActive = 1, "
                              "AddedOn = excluded.AddedOn, RemovedOn = ''"),
        { groupId, user, admin ? 1 : 0, nowText });
}

// ToMessage is left NULL, which marks the span as still running. Callers pass the id of an
// information line, so that line must be stored first.
bool Handler::openSpan(qint64 groupId, qint64 user, qint64 fromMessage)
{
    return run(QStringLiteral(
                   "INSERT INTO GroupMemberSpans (GroupID, UserID, FromMessage) VALUES (?, ?, ?)"),
        { groupId, user, fromMessage });
}

// Closes only the running span, so earlier stays keep their ends. Someone who joined at message
// 40, left at 55 and came back at 70 has the spans 40 to 55 and 70 to NULL; leaving at 90 changes
// just the second. The membership flag is cleared only if the span update succeeded.
bool Handler::leaveGroup(qint64 groupId, qint64 user, qint64 lastMessage)
{
    return run(QStringLiteral("UPDATE GroupMemberSpans SET ToMessage = ? WHERE GroupID = ? "
                              "AND UserID = ? AND ToMessage IS NULL"),
               { lastMessage, groupId, user })
        && run(QStringLiteral("UPDATE GroupMembers SET IsActive = 0, RemovedOn = ? "
                              "WHERE GroupID = ? AND UserID = ?"),
            { nowText, groupId, user });
}

// Writes the message and its form row under the same MessageID. Both are needed, as alreadySent()
// joins the two tables. Returns 0 if either insert fails, which callers test before they use the
// id.
qint64 Handler::addMessage(qint64 groupId, const Line &line)
{
    SqliteResult result;
    if (!run(QStringLiteral(
                 "INSERT INTO Messages (FromUserID, GroupID, Kind, Body, NoteTitle, "
                 "DbName, FileName, FileSize, SentOn) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { me.id, groupId, line.kind, line.body, line.noteTitle, line.dbName, line.fileName,
                line.fileSize, nowText },
            &result))
        return 0;
    const qint64 id = result.lastInsertRowId;
    if (!run(QStringLiteral("INSERT INTO GroupMessageForms (MessageID, Gmid, MessageType, "
                            "ShareType, OwnLine) VALUES (?, ?, ?, ?, ?)"),
            { id, line.gmid, line.messageType, line.shareType, line.ownLine }))
        return 0;
    return id;
}

// The condition in same is pasted into the SQL, so it must be a fixed text with question marks,
// while anything from the request goes into values. The search covers only this sender in this
// group, so two members may use the same Gmid without meeting.
qint64 Handler::alreadySent(qint64 groupId, const QString &same, const QVariantList &values)
{
    SqliteResult result;
    if (!run(QStringLiteral("SELECT m.MessageID FROM Messages m JOIN GroupMessageForms f "
                            "ON f.MessageID = m.MessageID WHERE m.GroupID = ? "
                            "AND m.FromUserID = ? AND ")
                + same,
            QVariantList { groupId, me.id } + values, &result)
        || result.rows.isEmpty())
        return 0;
    return result.rows.first().value(QStringLiteral("MessageID")).toLongLong();
}

// Stores a line about the group itself, authored by the sender. Its id also serves as the boundary
// of membership spans, so callers write it before they open or close one.
qint64 Handler::infoLine(
    qint64 groupId, const QString &text, const QString &ownText, const QString &shareType)
{
    Line line;
    line.kind = QStringLiteral("INFO");
    line.body = text;
    line.messageType = QStringLiteral("INFO");
    line.shareType = shareType;
    line.ownLine = ownText;
    return addMessage(groupId, line);
}

ServerOutcome Handler::create()
{
    const QString title = r.field(1);
    const QString picture = r.field(2);
    // The picture is optional when a group is created, but one that is given must pass the same
    // name check as in changePicture().
    if (title.isEmpty() || title.size() > GroupModule::MaxTitleLength
        || (!picture.isEmpty() && !isPictureName(picture)))
        return ServerOutcome::error();
    const QStringList ids = CaretCodec::splitList(r.field(7));
    const QStringList emails = CaretCodec::splitList(r.field(8));
    const QStringList names = CaretCodec::splitList(r.field(9));
    // Entry i of each list describes the same person, so lists of unequal length cannot be paired
    // and are refused.
    if (ids.size() != emails.size() || ids.size() != names.size()
        || ids.size() > GroupModule::MaxMembersPerRequest)
        return ServerOutcome::error();

    // The members are the creator's buddies, each named by id and address.
    QList<ServerUser> members;
    // Starting with the creator's own id refuses both a repeated member and a creator who lists
    // themselves.
    QSet<qint64> seen { me.id };
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // The text is tested before the lookup, so a malformed id never reaches the directory.
        const std::optional<ServerUser> u
            = isId(ids.at(i)) ? c.directory().userById(ids.at(i)) : std::nullopt;
        if (!u || seen.contains(u->id)
            || emails.at(i).trimmed().compare(u->email, Qt::CaseInsensitive) != 0
            || !isActiveBuddy(me.id, u->id))
            return ServerOutcome::error();
        seen.insert(u->id);
        members.append(*u);
    }

    SqliteResult result;
    if (!run(QStringLiteral("INSERT INTO ChatGroups (Title, Type, Picture, CreatedBy, CreatedOn, "
                            "Active) VALUES (?, 'GROUP', ?, ?, ?, 1)"),
            { title, picture, me.id, nowText }, &result))
        return ServerOutcome::error();
    const qint64 groupId = result.lastInsertRowId;

    // The lines the creator's device writes: one per member, the creator first.
    const auto addedLine = [](const ServerUser &u) {
        return u.name + QStringLiteral(" ( ") + u.email + QStringLiteral(" )  added");
    };
    // The creator must come first: index 0 is the one joined as admin below.
    QList<ServerUser> everyone { me };
    everyone.append(members);
    qint64 firstLine = 0;
    for (qsizetype i = 0; i < everyone.size(); ++i) {
        const qint64 line
            = infoLine(groupId, addedLine(everyone.at(i)), {}, QStringLiteral("TEXT"));
        if (line == 0 || !join(groupId, everyone.at(i).id, i == 0))
            return ServerOutcome::error();
        if (firstLine == 0)
            firstLine = line;
    }
    for (const ServerUser &u : std::as_const(everyone))
        if (!openSpan(groupId, u.id, firstLine))
            return ServerOutcome::error();

    ServerOutcome out = ServerOutcome::replyWith(
        QStringLiteral("CREATE_GROUP_SUCCESSFUL^%1^%2").arg(groupId).arg(nowText));
    // Everyone joins: the creator's other devices too.
    for (const ServerUser &u : std::as_const(everyone)) {
        // The text names the group and the person who joined, for example ADDED_TO_GROUP^12^7, and
        // the rows are built for the user who receives them.
        ServerPush p = push(u.id,
            groupWord(QLatin1StringView("ADDED_TO_GROUP"), groupId) + u'^' + u.idText(),
            ServerRows::group(c, groupId, u.id));
        if (u.id != me.id)
            notifyOpenGroup(p, groupId, me.name + QStringLiteral(" added you to ") + title,
                "NEW_USER_ADDED_TO_GROUP");
        out.pushes.append(p);
        out.pushes.append(push(u.id, groupWord(QLatin1StringView("GROUP_MESSAGE"), groupId)));
    }
    return out;
}

// Only an active admin may add. Every address is checked before the first write, so one bad entry
// refuses the whole request with nothing stored.
ServerOutcome Handler::add()
{
    const std::optional<GroupState> g = group(r.field(1));
    if (!g || !g->active || !member(g->id, me.id).admin)
        return ServerOutcome::error();
    const QStringList emails = CaretCodec::splitList(r.field(7));
    if (emails.isEmpty() || emails.size() > GroupModule::MaxMembersPerRequest)
        return ServerOutcome::error();
    QList<ServerUser> joiners;
    QSet<qint64> seen;
    for (const QString &email : emails) {
        const std::optional<ServerUser> u = c.directory().userByEmail(email.trimmed());
        // Someone still in the group is refused, but a former member passes, and join() makes
        // their old row active again.
        if (!u || u->id == me.id || seen.contains(u->id) || member(g->id, u->id).active
            || !isActiveBuddy(me.id, u->id))
            return ServerOutcome::error();
        seen.insert(u->id);
        joiners.append(*u);
    }

    // Must be read before the joins. Later it would contain the joiners too, and they would get
    // the updates meant for those already inside.
    const QList<qint64> before = activeMembers(g->id);
    QList<qint64> lines;
    QStringList ids;
    for (const ServerUser &u : std::as_const(joiners)) {
        const qint64 line = infoLine(g->id, u.name + QStringLiteral(" added to group"));
        if (line == 0 || !join(g->id, u.id, false) || !openSpan(g->id, u.id, line))
            return ServerOutcome::error();
        lines.append(line);
        ids.append(u.idText());
    }

    // The reply is one list with the new ids first and the success word last.
    ids.append(QStringLiteral("ADD_TO_GROUP_SUCCESSFUL"));
    ServerOutcome out = ServerOutcome::replyWith(CaretCodec::joinList(ids));
    for (qsizetype i = 0; i < joiners.size(); ++i) {
        const ServerUser &u = joiners.at(i);
        const QString added
            = groupWord(QLatin1StringView("ADDED_TO_GROUP"), g->id) + u'^' + u.idText();
        ServerPush joined = push(u.id, added, ServerRows::group(c, g->id, u.id));
        notifyOpenGroup(joined, g->id, me.name + QStringLiteral(" added you to ") + g->title,
            "NEW_USER_ADDED_TO_GROUP");
        out.pushes.append(joined);
        // Those already inside get member rows only; the joiner's push above carries the group's
        // rows.
        for (const qint64 user : before)
            out.pushes.append(push(user, added, ServerRows::groupMembers(c, g->id, user)));
        pushLine(out, g->id, lines.at(i), before);
        // The joiner already has the line with the whole group.
        out.pushes.append(push(u.id, groupWord(QLatin1StringView("GROUP_MESSAGE"), g->id)));
    }
    return out;
}

// Serves both leaving and removal. gone is the person who goes: the sender when leaving, the named
// member on removal.
ServerOutcome Handler::leave(bool removal)
{
    const std::optional<GroupState> g = group(r.field(1));
    if (!g || !g->active)
        return ServerOutcome::error();
    const Member mine = member(g->id, me.id);
    ServerUser gone = me;
    if (removal) {
        // The admin removes someone else, named by id and address.
        const std::optional<ServerUser> u
            = isId(r.field(3)) ? c.directory().userById(r.field(3)) : std::nullopt;
        if (!mine.admin || !u || u->id == me.id
            || r.field(4).trimmed().compare(u->email, Qt::CaseInsensitive) != 0)
            return ServerOutcome::error();
        gone = *u;
    }
    // On leaving this is the check that the sender is a member at all; on removal it stops a
    // second removal of someone already out.
    if (!member(g->id, gone.id).active)
        return ServerOutcome::error();

    // Read while the person is still active, so they too get the pushes about their going.
    const QList<qint64> before = activeMembers(g->id);
    const qint64 line = removal
        ? infoLine(g->id, gone.name + QStringLiteral(" removed from the group"))
        : infoLine(g->id, me.name + QStringLiteral(" left the group"),
            QStringLiteral("You left the group"));
    // The line's id ends the span, so the line comes first. The membership must be inactive before
    // the hand-over below, whose subquery takes the first active row: with 5 as admin, then 8 and
    // 9, member 5 leaving makes 8 the admin. Still active, 5 would be picked as their own
    // successor. If nobody is left, the subquery is NULL and only the leaver's flag is cleared.
    if (line == 0 || !leaveGroup(g->id, gone.id, line))
        return ServerOutcome::error();
    // An admin who leaves hands the group to the longest-standing member, so
    // someone can still add and remove; the member rows pushed below show it.
    if (!removal && mine.admin
        && !run(QStringLiteral("UPDATE GroupMembers SET IsAdmin = (UserID <> ?) WHERE GroupID = ? "
                               "AND (UserID = ? OR UserID = (SELECT UserID FROM GroupMembers "
                               "WHERE GroupID = ? AND IsActive = 1 ORDER BY rowid LIMIT 1))"),
            { gone.id, g->id, gone.id, g->id }))
        return ServerOutcome::error();

    ServerOutcome out = ServerOutcome::replyWith(removal
            ? QStringLiteral("REMOVE_FROM_GROUP_SUCCESSFUL^") + gone.idText()
            : QStringLiteral("EXIT_GROUP_SUCCESSFUL"));
    const QString removed
        = groupWord(QLatin1StringView("REMOVE_FROM_GROUP"), g->id) + u'^' + gone.idText();
    for (const qint64 user : before) {
        QJsonArray rows = ServerRows::groupMembers(c, g->id, user);
        // Only the person who went has the group itself set inactive; the others just get new
        // member rows.
        if (user == gone.id)
            rows.append(AlertRowOps::update(QStringLiteral("BroadcastGroup"),
                { { QStringLiteral("ServerGroupID"), g->id } },
                { { QStringLiteral("IsActive"), 0 } }));
        out.pushes.append(push(user, removed, rows));
    }
    pushLine(out, g->id, line, before);
    return out;
}

ServerOutcome Handler::close()
{
    const std::optional<GroupState> g = group(r.field(1));
    if (!g || !g->active || !member(g->id, me.id).admin)
        return ServerOutcome::error();
    // Taken before the memberships end, since afterwards the list would be empty and nobody would
    // be told.
    const QList<qint64> before = activeMembers(g->id);
    const qint64 line = infoLine(g->id, me.name + QStringLiteral(" deleted the group"),
        QStringLiteral("You deleted the group"));
    if (line == 0
        || !run(QStringLiteral("UPDATE ChatGroups SET Active = 0 WHERE GroupID = ?"), { g->id }))
        return ServerOutcome::error();
    // Each span ends at the deletion line, so that line is still the last one inside every
    // member's range.
    for (const qint64 user : before)
        if (!leaveGroup(g->id, user, line))
            return ServerOutcome::error();

    // Every member reads themselves removed; nothing reaches the group after.
    ServerOutcome out = ServerOutcome::replyWith(QStringLiteral("DELETE_GROUP_SUCCESSFUL"));
    for (const qint64 user : before) {
        QJsonArray rows = ServerRows::groupMembers(c, g->id, user);
        rows.append(AlertRowOps::update(QStringLiteral("BroadcastGroup"),
            { { QStringLiteral("ServerGroupID"), g->id } }, { { QStringLiteral("IsActive"), 0 } }));
        // Each member's push names that member's own id, so everybody reads their own removal and
        // not the admin's.
        out.pushes.append(push(user,
            groupWord(QLatin1StringView("REMOVE_FROM_GROUP"), g->id) + u'^' + QString::number(user),
            rows));
    }
    pushLine(out, g->id, line, before);
    return out;
}

ServerOutcome Handler::rename()
{
    const std::optional<GroupState> g = group(r.field(1));
    const QString title = r.field(2);
    // Any member may rename the group or change its picture; only the
    // membership is the admin's.
    if (!g || !g->active || !member(g->id, me.id).active || title.isEmpty()
        || title.size() > GroupModule::MaxTitleLength)
        return ServerOutcome::error();
    if (!run(QStringLiteral("UPDATE ChatGroups SET Title = ? WHERE GroupID = ?"), { title, g->id }))
        return ServerOutcome::error();
    const QString quoted = QStringLiteral(" the group name to '") + title + u'\'';
    const qint64 line = infoLine(g->id, me.name + QStringLiteral(" changed") + quoted,
        QStringLiteral("You changed") + quoted);
    if (line == 0)
        return ServerOutcome::error();

    ServerOutcome out = ServerOutcome::replyWith(QStringLiteral("CHANGE_GROUP_NAME_SUCCESSFUL"));
    const QList<qint64> members = activeMembers(g->id);
    // The title is passed through ServerText::field with the push words before it enters the push
    // text, while the row update below carries it unchanged.
    const QString text = groupWord(QLatin1StringView("GROUP_NAME_CHANGED"), g->id) + u'^'
        + ServerText::field(title, PushWords);
    for (const qint64 user : members)
        out.pushes.append(push(user, text,
            { AlertRowOps::update(QStringLiteral("BroadcastGroup"),
                { { QStringLiteral("ServerGroupID"), g->id } },
                { { QStringLiteral("GroupTitle"), title } }) }));
    pushLine(out, g->id, line, members);
    return out;
}

ServerOutcome Handler::changePicture()
{
    const std::optional<GroupState> g = group(r.field(1));
    const QString picture = r.field(2);
    // Unlike in create(), an empty picture name is refused here, because the pattern needs at
    // least one character.
    if (!g || !g->active || !member(g->id, me.id).active || !isPictureName(picture))
        return ServerOutcome::error();
    if (!run(QStringLiteral("UPDATE ChatGroups SET Picture = ? WHERE GroupID = ?"),
            { picture, g->id }))
        return ServerOutcome::error();
    const qint64 line = infoLine(g->id, me.name + QStringLiteral(" changed the group pic"),
        QStringLiteral("You changed the group pic"));
    if (line == 0)
        return ServerOutcome::error();

    ServerOutcome out = ServerOutcome::replyWith(QStringLiteral("CHANGE_GROUP_PIC_SUCCESSFUL"));
    const QList<qint64> members = activeMembers(g->id);
    // The name can go into the push text as it is: isPictureName() has ruled out carets and push
    // words.
    const QString text
        = groupWord(QLatin1StringView("GROUP_PROFILE_CHANGED"), g->id) + u'^' + picture;
    // Each member gets two operations: the group row takes the new name, and the file is fetched
    // into the media folder with a prefix, so a1.jpg is stored as temp_a1.jpg.
    for (const qint64 user : members)
        out.pushes.append(push(user, text,
            { AlertRowOps::update(QStringLiteral("BroadcastGroup"),
                  { { QStringLiteral("ServerGroupID"), g->id } },
                  { { QStringLiteral("ProfilePic"), picture } }),
                AlertRowOps::fetch(ServerRows::picturePath(ServerWire::GroupPicturePath, picture),
                    AlertRowOps::IntoMedia, QStringLiteral("temp_") + picture) }));
    pushLine(out, g->id, line, members);
    return out;
}

ServerOutcome Handler::sendText()
{
    const std::optional<GroupState> g = group(r.field(1));
    const QString text = r.field(2);
    // A text of white space alone is refused, but an accepted text is stored untrimmed. Fields 7
    // and 8 must hold exactly the two fixed words.
    if (!g || !g->active || !member(g->id, me.id).active || text.trimmed().isEmpty()
        || text.size() > GroupModule::MaxMessageLength
        || r.field(7) != QLatin1String("GROUP_MESSAGE") || r.field(8) != QLatin1String("TEXT")
        || !isGmid(r.field(16)))
        return ServerOutcome::error();
    Line line;
    line.kind = QStringLiteral("TEXT");
    line.body = text;
    line.gmid = r.field(16);
    line.messageType = QStringLiteral("TEXT");
    line.shareType = QStringLiteral("TEXT");
    // Has to run before addMessage(), or the new row would be found as its own repeat.
    if (const qint64 sent = alreadySent(g->id, QStringLiteral("f.Gmid = ?"), { line.gmid }))
        return ServerOutcome::replyWith(QStringLiteral("MESSAGE_SENT^%1^%2").arg(sent).arg(g->id));
    const qint64 id = addMessage(g->id, line);
    if (id == 0)
        return ServerOutcome::error();

    return messageSent(*g, id, QLatin1StringView("GROUP_MESSAGE_NEW"), activeMembers(g->id), text);
}

ServerOutcome Handler::sendFile()
{
    // command and wire must match fields 6 and 7 as a pair; stored becomes the message's kind and
    // wire its share type. They differ for plain files, FILE against FILES.
    struct Kind
    {
        QLatin1StringView command, wire, stored;
    };
    static constexpr Kind Kinds[] = {
        { QLatin1StringView("GROUP_PICTURE"), QLatin1StringView("PICTURE"),
            QLatin1StringView("PICTURE") },
        { QLatin1StringView("GROUP_VIDEO"), QLatin1StringView("VIDEO"),
            QLatin1StringView("VIDEO") },
        { QLatin1StringView("GROUP_VOICE"), QLatin1StringView("VOICE"),
            QLatin1StringView("VOICE") },
        { QLatin1StringView("GROUP_FILE"), QLatin1StringView("FILES"), QLatin1StringView("FILE") },
    };
    const Kind *kind = nullptr;
    for (const Kind &k : Kinds)
        if (r.field(6) == k.command && r.field(7) == k.wire)
            kind = &k;
    const std::optional<GroupState> g = group(r.field(1));
    const QString title = r.field(10);
    const QString fileName = r.field(11);
    bool sizeOk = false;
    const qint64 size = r.field(13).toLongLong(&sizeOk);
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    // The digit pattern matters beside sizeOk: it refuses signs and limits both numbers to 18
    // digits, which fit a qint64. The title may be empty, the file name may not stray from a plain
    // name.
    if (!kind || !g || !g->active || !member(g->id, me.id).active
        || title.size() > GroupModule::MaxMessageLength || !ServerFiles::isPlainName(fileName)
        || !digits.match(r.field(13)).hasMatch() || !sizeOk || size < 0
        || size > ServerFiles::MaxFileBytes || !digits.match(r.field(16)).hasMatch())
        return ServerOutcome::error();

    // The file must be stored and the sender's to read: the place its id
    // names, else the name in the server folder or in the sender's own.
    ServerFiles &files = c.files();
    // Both names are checked before they are used to ask the file store, and a file without a
    // recorded uploader counts as not stored.
    const auto readable = [&](const MessageModule::Place &place) {
        return ServerFiles::isPlainName(place.owner) && ServerFiles::isPlainName(place.name)
            && files.uploader(place.owner, place.name) != 0
            && files.canRead(me.id, place.owner, place.name);
    };
    QList<MessageModule::Place> places;
    // The id is trusted only when the file it leads to bears the name in the request; otherwise
    // the search goes on by name alone.
    if (const auto stored = files.byId(r.field(16).toLongLong());
        stored && stored->name == fileName)
        places.append({ stored->owner, stored->name });
    places.append({ QString(ServerFiles::ServerFolder), fileName });
    places.append({ me.email, fileName });
    std::optional<MessageModule::Place> full;
    // The order of the list is the order of preference: the first readable place wins and later
    // ones are skipped.
    for (const MessageModule::Place &place : std::as_const(places))
        if (!full && readable(place))
            full = place;
    // The id is taken from the place that was found, not from field 16, so a file found by name is
    // stored under its real id. 0 covers both no place and no id.
    const qint64 fileId = full ? files.idOf(full->owner, full->name) : 0;
    if (fileId == 0)
        return ServerOutcome::error();

    // Pictures and videos show their title as the message body; voice and plain files leave the
    // body empty and keep it only as the note title.
    const bool media
        = kind->stored == QLatin1String("PICTURE") || kind->stored == QLatin1String("VIDEO");
    Line line;
    line.kind = kind->stored;
    line.body = media ? title : QString();
    line.noteTitle = title;
    line.dbName = QString::number(fileId);
    line.fileName = fileName;
    line.fileSize = size;
    line.shareType = kind->wire;
    // Files have no Gmid, so a repeat is known by the file's id and name. Sending the same stored
    // file to the group again therefore gives the first message's id.
    if (const qint64 sent = alreadySent(
            g->id, QStringLiteral("m.DbName = ? AND m.FileName = ?"), { line.dbName, fileName }))
        return ServerOutcome::replyWith(QStringLiteral("MESSAGE_SENT^%1^%2").arg(sent).arg(g->id));
    const qint64 id = addMessage(g->id, line);
    if (id == 0)
        return ServerOutcome::error();

    // The members read the file and whichever of its thumbnails the sender could.
    QList<MessageModule::Place> grants { *full };
    for (const MessageModule::Place &place :
        MessageModule::thumbnailPlaces(kind->stored, fileName, me.email))
        if (readable(place))
            grants.append(place);
    const QList<qint64> members = activeMembers(g->id);
    // The grants come before the pushes are built, so members who hear of the file can already
    // read it. The sender is skipped, having shown read access above.
    for (const MessageModule::Place &place : std::as_const(grants))
        for (const qint64 user : members)
            if (user != me.id && !files.grant(place.owner, place.name, user))
                return ServerOutcome::error();

    return messageSent(*g, id, QLatin1StringView("REFRESH_FILE_MESSAGE"), members,
        title.isEmpty() ? QStringLiteral("a file") : title);
}

// Having no groups is not an error: it has its own reply word and carries no rows.
ServerOutcome Handler::pullGroups()
{
    const QJsonArray rows = ServerRows::groups(c, me.id);
    if (rows.isEmpty())
        return ServerOutcome::replyWith(QStringLiteral("NO_GROUP_DATA_FOUND"));
    return ServerOutcome::replyWith(QStringLiteral("INSERTED_TOVRA_GROUP_CHAT_INFO"), rows);
}

// Collects the member rows of every open group the user is active in into one flat list, group by
// group in the order of their ids.
ServerOutcome Handler::pullMembers()
{
    SqliteResult result;
    if (!run(QStringLiteral("SELECT g.GroupID FROM ChatGroups g JOIN GroupMembers m "
                            "ON m.GroupID = g.GroupID WHERE m.UserID = ? AND m.IsActive = 1 "
                            "AND g.Active = 1 ORDER BY g.GroupID"),
            { me.id }, &result))
        return ServerOutcome::error();
    QJsonArray rows;
    for (const QVariantMap &row : result.rows)
        for (const QJsonValue &op :
            ServerRows::groupMembers(c, row.value(QStringLiteral("GroupID")).toLongLong(), me.id))
            rows.append(op);
    if (rows.isEmpty())
        return ServerOutcome::replyWith(QStringLiteral("NO_GROUP_CHAT_INFO_FOUND"));
    return ServerOutcome::replyWith(QStringLiteral("INSERTED_TOVRA_GROUP_USER"), rows);
}

} // namespace

// Creates only this module's own two tables and can run again on an existing database. ChatGroups,
// GroupMembers, Messages and Buddies must exist before a command runs. GroupMemberSpans has a
// plain index and no unique key, because a member who returns has several rows for one group.
bool GroupModule::createSchema(SqliteConnection &db)
{
    return db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS GroupMessageForms ("
                                  " MessageID INTEGER PRIMARY KEY,"
                                  " Gmid TEXT NOT NULL DEFAULT '',"
                                  " MessageType TEXT NOT NULL DEFAULT '',"
                                  " ShareType TEXT NOT NULL DEFAULT '',"
                                  " OwnLine TEXT NOT NULL DEFAULT '');"
                                  "CREATE TABLE IF NOT EXISTS GroupMemberSpans ("
                                  " GroupID INTEGER NOT NULL,"
                                  " UserID INTEGER NOT NULL,"
                                  " FromMessage INTEGER NOT NULL,"
                                  " ToMessage INTEGER NULL);"
                                  "CREATE INDEX IF NOT EXISTS GroupMemberSpansOf"
                                  " ON GroupMemberSpans (GroupID, UserID);"));
}

// Tests the call and verb only; a request accepted here can still fail on its fields or its sender
// in Handler::run().
bool GroupModule::handles(const ServerRequest &request) const
{
    return request.call == GroupCall && formOf(request.verb()) != nullptr;
}

ServerOutcome GroupModule::handle(const ServerRequest &request, ServerContext &context)
{
    // Looked up again and tested, so a call made without asking handles() first gets an error and
    // not a null form.
    const Form *form = formOf(request.verb());
    if (request.call != GroupCall || !form)
        return ServerOutcome::error();
    return Handler(request, context, *form).run();
}
