/*
 * Stores text, file and note messages from a user to the buddies listed in the request, lets each
 * recipient read the files that go with them, and prepares a push for each; it also turns a file
 * id into the stored name. A request passes handles(), then handle() gives it a Handler for that
 * one call. The Handler gathers a Send in a fixed order (form, sender, recipients, payload), since
 * each step relies on the ones before it. Only a complete Send leads to rows, grants and pushes.
 * The static helpers at the end hold the naming rules for thumbnails and file paths.
 */
#include "modules/MessageModule.h"

#include "ServerDirectory.h"
#include "ServerFiles.h"
#include "ServerRows.h"
#include "caret/CaretCodec.h"
#include "network/ServerWire.h"
#include "sqlite/SqliteConnection.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <limits>

namespace {

// PICTURE, VIDEO, VOICE and FILE each serve as request verb, as Messages.Kind and as
// AttachmentType inside a note package, so changing one also changes what matches in stored data.
// MESSAGE is only a verb and notice word; its rows are stored as TEXT.
const QString kMessage = QStringLiteral("MESSAGE");
const QString kNote = QStringLiteral("NOTE");
const QString kPicture = QStringLiteral("PICTURE");
const QString kVideo = QStringLiteral("VIDEO");
const QString kVoice = QStringLiteral("VOICE");
const QString kFile = QStringLiteral("FILE");
const QString kExportedPdf = QStringLiteral("EXPORTED_PDF");
const QString kServerFileName = QStringLiteral("GET_SERVER_FILE_NAME");

// Words the chat screen's push handler tests before "MESSAGE" (by
// substring), so a name in "MESSAGE^from^name" cannot read as one of them.
const QStringList kWordsBeforeMessage = { QStringLiteral("LATEST_LOCATION_NAME"),
    QStringLiteral("GROUP_PROFILE_CHANGED"), QStringLiteral("GROUP_NAME_CHANGED"),
    QStringLiteral("GROUP_MESSAGE_TAP"), QStringLiteral("REFRESH_FILE_MESSAGE"),
    QStringLiteral("GROUP_MESSAGE_NEW"), QStringLiteral("GROUP_MESSAGE"),
    QStringLiteral("REFRESH_MESSAGE"), QStringLiteral("REFRESH_SHARED_NOTES"),
    QStringLiteral("REFRESH_CONTACTS"), QStringLiteral("CONTACT_REQUEST_ACCEPTED") };

// Applied to the sender's name and to the body or title separately, so a text notice can reach 120
// + 2 + 120 = 242 characters.
constexpr int kNoticeChars = 120;

bool isMedia(const QString &type)
{
    return type == kPicture || type == kVideo || type == kVoice || type == kFile;
}

// How each message type reads and answers.
struct Form
{
    // The request's verb, kept apart from kind because the two differ for MESSAGE (TEXT) and
    // EXPORTED_PDF (FILE).
    QString type;
    QString kind; // Messages.Kind
    qsizetype minFields = 9;
    qsizetype maxFields = 9;
    bool claimsUserId = true; // field 5 is the sender's user id
    QString sentWord;
    QString errorText;
};

// Whatever is not text, media or PDF ends up as a note. That holds only because handles() lets no
// other verb through, so a new verb there needs its own branch here.
Form formOf(const QString &type)
{
    const QString sent = QStringLiteral("MESSAGE_SENT");
    const QString error = QStringLiteral("MESSAGE_SEND_ERROR^0");
    if (type == kMessage)
        return { type, QStringLiteral("TEXT"), 9, 9, true, sent, error };
    if (isMedia(type))
        return { type, type, 10, 11, true, sent, error };
    // A PDF is stored as an ordinary FILE and differs only in its field count and reply words.
    if (type == kExportedPdf)
        return { type, kFile, 10, 10, true, QStringLiteral("PDF_SENT"),
            QStringLiteral("PDF_SEND_ERROR^0") };
    // A note carries its note id where the other types carry the sender's user id, hence no user
    // id claim.
    return { kNote, kNote, 9, 9, false, QStringLiteral("NOTE_SHARED"),
        QStringLiteral("NOTE_SHARE_ERROR^0") };
}

bool hasControl(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
        [](QChar c) { return c.category() == QChar::Other_Control && c != u'\n' && c != u'\t'; });
}

// Takes plain digits only: an empty text, a sign or a 19th digit gives nullopt, while "0" and
// "007" pass. Eighteen digits fit a qint64, so the conversion cannot overflow before the
// comparison with max.
std::optional<qint64> wholeNumber(const QString &text, qint64 max)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const qint64 value = text.toLongLong();
    if (value > max)
        return std::nullopt;
    return value;
}

// Removes one prefix at most: "th_th_a.jpg" becomes "th_a.jpg".
QString withoutThumbPrefix(const QString &name)
{
    return name.startsWith(QLatin1String("th_")) ? name.mid(3) : name;
}

// Cuts at the last dot only, so "clip.v2.mp4" gives "clip.v2". A name whose only dot comes first,
// such as ".mp4", stays whole rather than becoming empty.
QString videoBase(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// A file the sender may pass on: stored, and theirs to read.
bool readable(ServerContext &context, qint64 user, const MessageModule::Place &place)
{
    ServerFiles &files = context.files();
    // An uploader of 0 counts as not stored. The plain-name tests stand first so that names taken
    // from a request or a note package are checked before they are used for a lookup.
    return ServerFiles::isPlainName(place.owner) && ServerFiles::isPlainName(place.name)
        && files.uploader(place.owner, place.name) != 0
        && files.canRead(user, place.owner, place.name);
}

// The full file of a file message or note attachment: the place its id
// names when that is the same name, else the name in the server folder or
// in the sender's own folder.
std::optional<MessageModule::Place> fullFile(ServerContext &context, const ServerUser &sender,
    const QString &idText, const QString &fileName)
{
    QList<MessageModule::Place> places;
    if (const std::optional<qint64> id = wholeNumber(idText, std::numeric_limits<qint64>::max())) {
        // An id that belongs to a file of another name is ignored rather than refused; the search
        // then goes on by name in the two folders.
        if (const auto stored = context.files().byId(*id); stored && stored->name == fileName)
            places.append({ stored->owner, stored->name });
    }
    places.append({ QString(ServerFiles::ServerFolder), fileName });
    places.append({ sender.email, fileName });
    // The first readable place wins, so a file the id names goes before one of the same name in
    // the server folder, and that before the sender's own copy.
    for (const MessageModule::Place &place : places) {
        if (readable(context, sender.id, place))
            return place;
    }
    return std::nullopt;
}

// All that send() learns about a request before it writes. Once filled it is only read, and the
// same Send serves every recipient.
struct Send
{
    Form form;
    ServerUser sender;
    QList<ServerUser> recipients;
    QString body;
    QString noteId;
    QString noteTitle;
    // For a note, the name of its package file; for a file message, the file's id as decimal text.
    QString dbName;
    QString fileName;
    qint64 fileSize = 0;
    QList<MessageModule::Place> grants; // every file each recipient may read
};

// Holds references to the request and context, so it must not outlive the handle() call that makes
// it.
class Handler
{
public:
    Handler(const ServerRequest &request, ServerContext &context)
        : m_request(request)
        , m_context(context)
    {
    }

    // Runs every check on the request before the first insert, so a refused one stores no message
    // for anyone. Each failure gives the error text of its own form.
    ServerOutcome send()
    {
        Send s;
        s.form = formOf(m_request.verb());
        const qsizetype count = m_request.fields.size();
        if (count < s.form.minFields || count > s.form.maxFields)
            return ServerOutcome::error(s.form.errorText);

        ServerDirectory::Claim claim;
        claim.email = m_request.field(1);
        if (s.form.claimsUserId)
            claim.userId = m_request.field(4);
        claim.registration = m_request.field(7);
        const std::optional<ServerUser> sender
            = m_context.directory().sender(m_request.install, claim);
        if (!sender)
            return ServerOutcome::error(s.form.errorText);
        s.sender = *sender;

        // Recipients come first, and both steps need s.sender: the first for the buddy test, the
        // second for the sender's folder and read rights.
        if (!readRecipients(s) || !readPayload(s))
            return ServerOutcome::error(s.form.errorText);

        QStringList ids;
        ServerOutcome outcome;
        // Each recipient gets a row of their own, and the ids are joined in the order of the
        // addresses. Three addresses might be answered with the ids 41, 42 and 43, the second
        // being the second address's message.
        for (const ServerUser &to : std::as_const(s.recipients)) {
            const qint64 id = store(s, to);
            if (id == 0)
                return ServerOutcome::error(s.form.errorText);
            // A text message has no grants and skips this loop. For the others the grants precede
            // the push, which announces the files to this recipient.
            for (const MessageModule::Place &place : std::as_const(s.grants)) {
                if (!m_context.files().grant(place.owner, place.name, to.id))
                    return ServerOutcome::error(s.form.errorText);
            }
            outcome.pushes.append(pushOf(s, to, id));
            ids.append(QString::number(id));
        }
        // The pushes leave only with this successful outcome; the error returns in the loop drop
        // those gathered so far.
        outcome.reply
            = CaretCodec::join({ s.form.sentWord, ids.join(CaretCodec::IdListSeparator) });
        return outcome;
    }

    // Answers a file id with the stored name. The claim is left empty, so the asker is known by
    // the install alone. An unknown id and a file the asker may not read get the same error.
    ServerOutcome serverFileName()
    {
        const QString error = QStringLiteral("SERVER_FILE_NAME_ERROR");
        const std::optional<ServerUser> asker = m_context.directory().sender(m_request.install, {});
        const std::optional<qint64> id
            = wholeNumber(m_request.field(1), std::numeric_limits<qint64>::max());
        if (!asker || !id)
            return ServerOutcome::error(error);
        const auto stored = m_context.files().byId(*id);
        if (!stored || !m_context.files().canRead(asker->id, stored->owner, stored->name))
            return ServerOutcome::error(error);
        // The caller tests "ERROR" before it reads the name.
        return ServerOutcome::replyWith(CaretCodec::join({ QStringLiteral("SERVER_FILE_NAME"),
            ServerText::field(stored->name, { QStringLiteral("ERROR") }) }));
    }

private:
    // All or nothing: a single address that is unknown, unconfirmed, repeated, the sender's own or
    // not a buddy's fails the whole message. The split keeps empty parts, so a trailing separator
    // adds an empty address that is looked up like the rest.
    bool readRecipients(Send &s)
    {
        const QStringList addresses = m_request.field(3).split(CaretCodec::ListSeparator);
        if (addresses.size() > MessageModule::MaxRecipients)
            return false;
        QSet<qint64> seen;
        for (const QString &address : addresses) {
            const std::optional<ServerUser> user = m_context.directory().userByEmail(address);
            // Repeats are found by user id, not by text, so two spellings that lead to the same
            // account count as one user named twice.
            if (!user || !user->confirmed || user->id == s.sender.id || seen.contains(user->id)
                || !activeBuddies(s.sender.id, user->id))
                return false;
            seen.insert(user->id);
            s.recipients.append(*user);
        }
        return !s.recipients.isEmpty();
    }

    // Looks at one direction only, the sender's own row for the friend. A failed query counts as
    // no friendship, so the message is refused.
    bool activeBuddies(qint64 user, qint64 friendId)
    {
        SqliteResult result;
        return m_context.db().run(QStringLiteral("SELECT 1 FROM Buddies WHERE UserID = ? AND "
                                                 "FriendID = ? AND Status = 1"),
                   { user, friendId }, &result)
            && !result.rows.isEmpty();
    }

    // Checks the fields that depend on the type and fills the rest of the Send, including the
    // grants. The file branch serves both the media types and EXPORTED_PDF.
    bool readPayload(Send &s)
    {
        const QString &type = s.form.type;
        if (type == kMessage) {
            s.body = m_request.field(5);
            // Trimming is only for the emptiness test; the body is kept with its outer spaces and
            // line breaks.
            return !s.body.trimmed().isEmpty() && s.body.size() <= MessageModule::MaxTextChars;
        }
        if (type == kNote)
            return readNote(s);
        // A file message: title, file, size.
        s.noteTitle = m_request.field(5);
        s.fileName = m_request.field(6);
        // Zero is accepted; a missing or non-numeric size, or one above MaxFileBytes, refuses the
        // message below.
        const std::optional<qint64> size
            = wholeNumber(m_request.field(9), ServerFiles::MaxFileBytes);
        if (s.noteTitle.size() > MessageModule::MaxTitleChars || hasControl(s.noteTitle) || !size
            || !ServerFiles::isPlainName(s.fileName)
            || m_request.field(10).size() > MessageModule::MaxTitleChars)
            return false;
        s.fileSize = *size;
        const std::optional<MessageModule::Place> file
            = fullFile(m_context, s.sender, m_request.field(0), s.fileName);
        if (!file)
            return false;
        // The id is looked up again from the place found, because fullFile() may have passed over
        // the id in the request and settled on a file found by name.
        const qint64 fileId = m_context.files().idOf(file->owner, file->name);
        if (fileId == 0)
            return false;
        s.dbName = QString::number(fileId);
        s.grants.append(*file);
        // Takes the kind, not the verb, so an EXPORTED_PDF counts as FILE and gets no thumbnails.
        addThumbnails(s, s.form.kind, s.fileName, *file);
        return true;
    }

    // The thumbnails that are there and the sender may read; a missing one
    // only leaves the bubble without its picture.
    void addThumbnails(Send &s, const QString &kind, const QString &fileName,
        const std::optional<MessageModule::Place> &full, const QString &storedName = {})
    {
        QList<MessageModule::Place> places
            = MessageModule::thumbnailPlaces(kind, fileName, s.sender.email);
        if (full) {
            // A forwarded item's thumbnail lies with its first sender.
            const qint64 uploader = m_context.files().uploader(full->owner, full->name);
            // When the sender uploaded the file, their folder is already in the list. If the
            // uploader has no account any more, only the sender's places are tried.
            if (uploader != s.sender.id) {
                if (const auto first = m_context.directory().userById(uploader))
                    places += MessageModule::thumbnailPlaces(kind, fileName, first->email);
            }
        }
        // The name as the package has it can differ from the derived ones: a video stored as
        // "th_clip.png" is looked for as "th_clip.jpg" and "clip.jpg", and only this entry finds
        // the png.
        if (!storedName.isEmpty() && (kind == kPicture || kind == kVideo))
            places.append({ s.sender.email, storedName });
        for (const MessageModule::Place &place : std::as_const(places)) {
            // The contains() test matters for pictures, whose last place may be the full file that
            // is already granted.
            if (!s.grants.contains(place) && readable(m_context, s.sender.id, place))
                s.grants.append(place);
        }
    }

    // Unlike a file message, a note has no fallback places: its package must lie in the sender's
    // own folder under the given name. The package is granted first, then whatever its attachments
    // add.
    bool readNote(Send &s)
    {
        s.noteId = m_request.field(4);
        s.noteTitle = m_request.field(5);
        s.dbName = m_request.field(6);
        if (s.noteId.trimmed().isEmpty() || s.noteId.size() > MessageModule::MaxNoteIdChars
            || hasControl(s.noteId) || s.noteTitle.size() > MessageModule::MaxTitleChars
            || hasControl(s.noteTitle) || !ServerFiles::isPlainName(s.dbName)
            || m_request.field(0).size()
                > MessageModule::MaxRecipients * (MessageModule::MaxTitleChars + 1))
            return false;
        const MessageModule::Place package { s.sender.email, s.dbName };
        if (!readable(m_context, s.sender.id, package))
            return false;
        s.grants.append(package);
        return readNoteFiles(s, m_context.files().pathOf(package.owner, package.name));
    }

    // The files of the package's attachments; only those the sender may
    // read are passed on.
    bool readNoteFiles(Send &s, const QString &path)
    {
        SqliteConnection package;
        // The package is a database uploaded by a user, so it is opened read-only, and
        // trusted_schema = OFF keeps views and the like in its schema from calling functions not
        // marked harmless.
        if (!package.open(path, SqliteConnection::ReadOnly, [](SqliteConnection &db) {
                return db.exec(
                    QStringLiteral("PRAGMA trusted_schema = OFF; PRAGMA query_only = 1;"));
            }))
            return false;
        // Asking for the table first tells a note without attachments, which is fine, from a
        // package that cannot be queried, which refuses the note.
        SqliteResult tables;
        if (!package.run(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                        "name = 'NoteAttachment'"),
                {}, &tables))
            return false;
        if (tables.rows.isEmpty())
            return true; // a note without items
        // Attachments past MaxNoteFiles are not looked at; the note still goes out, without grants
        // for them.
        SqliteResult rows;
        if (!package.run(QStringLiteral("SELECT AttachmentType, FileName, ServerFileID FROM "
                                        "NoteAttachment WHERE AttachmentType IN (?, ?, ?, ?) "
                                        "LIMIT ?"),
                { kPicture, kVoice, kVideo, kFile, MessageModule::MaxNoteFiles }, &rows))
            return false;
        for (const QVariantMap &row : std::as_const(rows.rows)) {
            const QString kind = row.value(QStringLiteral("AttachmentType")).toString();
            const QString stored = row.value(QStringLiteral("FileName")).toString();
            const QString name = withoutThumbPrefix(stored);
            // One odd name costs only that attachment its grant, not the whole note.
            if (!ServerFiles::isPlainName(name))
                continue;
            // The package may list the thumbnail's name, so the full file is sought without "th_".
            // An empty ServerFileID is no number and leaves the search to the two folders.
            const std::optional<MessageModule::Place> full = fullFile(
                m_context, s.sender, row.value(QStringLiteral("ServerFileID")).toString(), name);
            if (full && !s.grants.contains(*full))
                s.grants.append(*full);
            // Thumbnails are sought even when the full file was not found, though then only in the
            // shared folder and the sender's own.
            addThumbnails(
                s, kind, name, full, ServerFiles::isPlainName(stored) ? stored : QString());
        }
        return true;
    }

    // Returns the new MessageID, or 0 when the insert failed, which send() takes as the end of the
    // request.
    qint64 store(const Send &s, const ServerUser &to)
    {
        SqliteConnection &db = m_context.db();
        if (!db.run(
                QStringLiteral("INSERT INTO Messages (FromUserID, ToUserID, Kind, Body, NoteID, "
                               "NoteTitle, DbName, FileName, FileSize, SentOn) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { s.sender.id, to.id, s.form.kind, s.body, s.noteId, s.noteTitle, s.dbName,
                    s.fileName, s.fileSize,
                    m_context.now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) }))
            return 0;
        // Must be read before anything else inserts on this connection, or it would name another
        // row.
        return db.lastInsertRowId();
    }

    // Expects the row to be stored already, as ServerRows::message() is given only its id. The
    // sender's name is cut for the notice text but goes whole into the MESSAGE notice.
    ServerPush pushOf(const Send &s, const ServerUser &to, qint64 id)
    {
        ServerPush push;
        push.user = to.id;
        push.rows = ServerRows::message(m_context, id, to.id);
        const QString from = s.sender.email;
        const QString who = s.sender.name.left(kNoticeChars);
        if (s.form.kind == kNote) {
            push.text = CaretCodec::join({ QStringLiteral("REFRESH_SHARED_NOTES"), from });
            push.notice = QStringLiteral("RETRIEVE_SHARED_NOTE");
            push.noticeKind = QStringLiteral("SHARED_NOTE");
            // Both values go in through one arg() call, so a "%2" inside a user's name stays as
            // typed and is not replaced by the title.
            push.noticeText
                = QStringLiteral("%1 shared a note: %2").arg(who, s.noteTitle.left(kNoticeChars));
            return push;
        }
        push.text = CaretCodec::join({ QStringLiteral("REFRESH_MESSAGE"), from });
        push.notice = CaretCodec::join(
            { kMessage, from, ServerText::field(s.sender.name, kWordsBeforeMessage) });
        push.noticeKind = kMessage;
        // Tests the verb, since the kind of a text message is TEXT. FILE and EXPORTED_PDF share
        // the last branch.
        if (s.form.type == kMessage)
            push.noticeText = QStringLiteral("%1: %2").arg(who, s.body.left(kNoticeChars));
        else if (s.form.type == kPicture)
            push.noticeText = QStringLiteral("%1 sent a picture").arg(who);
        else if (s.form.type == kVideo)
            push.noticeText = QStringLiteral("%1 sent a video").arg(who);
        else if (s.form.type == kVoice)
            push.noticeText = QStringLiteral("%1 sent an audio clip").arg(who);
        else
            push.noticeText = QStringLiteral("%1 sent a file").arg(who);
        return push;
    }

    const ServerRequest &m_request;
    ServerContext &m_context;
};

} // namespace

bool MessageModule::createSchema(SqliteConnection &)
{
    // Messages is one of the shared tables (ServerSchema); nothing of its own.
    return true;
}

// Claims a single verb of the "Register" call and leaves its others alone. The verbs accepted for
// "SendMessage" must stay in step with formOf().
bool MessageModule::handles(const ServerRequest &request) const
{
    if (request.call == QLatin1String("Register"))
        return request.verb() == kServerFileName;
    if (request.call != QLatin1String("SendMessage"))
        return false;
    const QString type = request.verb();
    return type == kMessage || type == kNote || type == kExportedPdf || isMedia(type);
}

// Decides by the call alone and relies on handles() having checked the verb.
ServerOutcome MessageModule::handle(const ServerRequest &request, ServerContext &context)
{
    Handler handler(request, context);
    if (request.call == QLatin1String("Register"))
        return handler.serverFileName();
    return handler.send();
}

// Lists where a thumbnail may lie without checking that it exists; addThumbnails() does that. For
// the video "clip.mp4" these are "th_clip.jpg" in the thumbnail folder, then "th_clip.jpg" and
// "clip.jpg" in the sender's. A picture's last place is the picture itself. Other kinds give an
// empty list.
QList<MessageModule::Place> MessageModule::thumbnailPlaces(
    const QString &kind, const QString &fileName, const QString &senderEmail)
{
    QList<Place> places;
    const QString owner = QString(ServerFiles::ThumbnailFolder);
    if (kind == kPicture) {
        places = { { owner, QStringLiteral("th_") + fileName },
            { senderEmail, QStringLiteral("th_") + fileName }, { senderEmail, fileName } };
    } else if (kind == kVideo) {
        const QString jpg = videoBase(fileName) + QStringLiteral(".jpg");
        places = { { owner, QStringLiteral("th_") + jpg },
            { senderEmail, QStringLiteral("th_") + jpg }, { senderEmail, jpg } };
    }
    return places;
}

// Builds the same "th_" names as thumbnailPlaces(), so the two must change together: "clip.mp4"
// gives "th_clip.jpg". Kinds without a thumbnail give an empty string.
QString MessageModule::deviceThumbnailName(const QString &kind, const QString &fileName)
{
    if (kind == kPicture)
        return QStringLiteral("th_") + fileName;
    if (kind == kVideo)
        return QStringLiteral("th_") + videoBase(fileName) + QStringLiteral(".jpg");
    return {};
}

// Owner and name are encoded separately, so a slash inside either becomes %2F and cannot add a
// path segment; "my photo.jpg" becomes "my%20photo.jpg". The encoded bytes are plain ASCII, which
// fromLatin1 keeps unchanged.
QString MessageModule::filePath(const Place &place)
{
    return QString(ServerWire::FilesPath)
        + QString::fromLatin1(QUrl::toPercentEncoding(place.owner)) + u'/'
        + QString::fromLatin1(QUrl::toPercentEncoding(place.name));
}
