/*
 * Pins the exact text that ShareMessageCodec builds for outgoing requests and the way it reads
 * replies. The first tests feed fixed people into static builders and compare whole strings
 * through one helper. The later ones walk local tables of raw replies and compare the resulting
 * kind, ids and texts. Many table rows fit two rules at once, so together they fix which rule
 * wins. The closing two tests turn to the size text of FileTransferProtocol and to the sender read
 * from AppModel, which is the one piece of shared state written here. No test needs another to
 * have run first.
 */
#include "com/components/popups/GCM_Share/ShareMessageCodec.h"

#include "com/model/AppModel.h"
#include "com/model/DataModel/FileTransferProtocol.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using C = ShareMessageCodec;

// "^" and ";" typed by a user, as they reach the wire.
const QString kCaret = u"\u02C6"_s;
// These two characters resemble the separators but have other code points, so splitting a message
// at "^" or a list at ";" passes over them.
const QString kSemicolon = u"\uFF1B"_s;

// The four strings are address, name, user id and registration id. They share one type, so a
// swapped pair would still compile; the distinct values make such a swap show up in the expected
// messages.
const ShareSender kMe { u"me@x.org"_s, u"Me"_s, u"7"_s, u"REG"_s };
const ShareRecipient kAnn { u"a@x.org"_s, u"Ann"_s, u"11"_s };
// A name holding both separators, an address kept in its stored case.
const ShareRecipient kBob { u"B@x.org"_s, u"Bob;Jr^"_s, u"12"_s };
// An absent name must still take up its slot in a message, and this recipient is used to prove it.
const ShareRecipient kNoName { u"c@x.org"_s, QString(), QString() };

// One row of a builder table. The builder runs while the table is being filled, so the whole table
// is built before the first comparison takes place.
struct TextCase
{
    const char *what;
    QString built;
    QString expected;
};

// Uses EXPECT rather than ASSERT so that one wrong row does not hide the rows after it. Converting
// to std::string makes the texts printable in a failure, but it turns a null and an empty QString
// into the same "", so an expected QString() in these tables means "no text", not "null".
void expectAll(const std::vector<TextCase> &cases)
{
    for (const TextCase &c : cases)
        EXPECT_EQ(c.built.toStdString(), c.expected.toStdString()) << c.what;
}

TEST(ShareMessageCodecTest, SelectionStringsFollowTheListOrder)
{
    const QList<ShareRecipient> two { kAnn, kBob };
    // The three lists are read side by side by position, so they must keep the same order and
    // length. "Bob;Jr^" shows why names are rewritten: left as typed, the list of two would split
    // at ";" into three names. The nameless entry yields ";Ann", which keeps Ann at index 1.
    expectAll({
        { "addresses as stored", C::emailList(two), u"a@x.org;B@x.org"_s },
        { "names cannot split the list", C::nameList(two),
            u"Ann;Bob"_s + kSemicolon + u"Jr"_s + kCaret },
        { "user ids", C::userIdList(two), u"11;12"_s },
        { "one address", C::emailList({ kAnn }), u"a@x.org"_s },
        { "an empty name keeps its place", C::nameList({ kNoName, kAnn }), u";Ann"_s },
        { "nothing ticked: addresses", C::emailList({}), QString() },
        { "nothing ticked: names", C::nameList({}), QString() },
        { "nothing ticked: ids", C::userIdList({}), QString() },
    });
}

TEST(ShareMessageCodecTest, PersonToPersonMessagesAreByteExact)
{
    // With an empty sender name the message must show two carets in a row after the address;
    // dropping the slot would shift the later fields by one.
    const ShareSender noName { u"me@x.org"_s, QString(), u"7"_s, u"REG"_s };
    const ShareSender caretName { u"me@x.org"_s, u"M^e"_s, u"7"_s, u"REG"_s };
    // The caret is replaced in titles, texts and names alike, because it would add a field. The
    // semicolon is replaced just in the joined name list: the title "plan; day" keeps it, and so
    // does Bob's name in the chat message, where it stands alone. Field order also differs by
    // message: the note starts with the recipient names, while chat starts with "0" and media with
    // the id passed in. Media sizes go last as plain digits, so 5767168 bytes is written without
    // unit or grouping.
    expectAll({
        { "note to two",
            C::noteMessage(
                kMe, { kAnn, kBob }, u"N1"_s, u"Trip ^ plan; day"_s, u"p1tovraShareDB.sqlite"_s),
            u"Ann;Bob"_s + kSemicolon + u"Jr"_s + kCaret
                + u"^me@x.org^Me^a@x.org;B@x.org^N1^Trip "_s + kCaret
                + u" plan; day^p1tovraShareDB.sqlite^REG^NOTE"_s },
        { "note with no names", C::noteMessage(noName, { kNoName }, u"N1"_s, QString(), u"p1"_s),
            u"^me@x.org^^c@x.org^N1^^p1^REG^NOTE"_s },
        { "note, sender's name with a caret",
            C::noteMessage(caretName, { kAnn }, u"N1"_s, u"T"_s, u"p1"_s),
            u"Ann^me@x.org^M"_s + kCaret + u"e^a@x.org^N1^T^p1^REG^NOTE"_s },
        { "chat text", C::chatMessage(kMe, kBob, u"hi ^ there; ok"_s),
            u"0^me@x.org^Me^B@x.org^7^hi "_s + kCaret + u" there; ok^Bob;Jr"_s + kCaret
                + u"^REG^MESSAGE"_s },
        { "empty chat text to a nameless buddy", C::chatMessage(kMe, kNoName, QString()),
            u"0^me@x.org^Me^c@x.org^7^^^REG^MESSAGE"_s },
        { "picture",
            C::mediaMessage(kMe, kAnn, u"Pic ^1"_s, u"PICTURE"_s, u"88"_s, u"p.jpg"_s, 2048),
            u"88^me@x.org^Me^a@x.org^7^Pic "_s + kCaret + u"1^p.jpg^REG^PICTURE^2048"_s },
        { "video",
            C::mediaMessage(kMe, kAnn, u"Clip"_s, u"VIDEO"_s, u"89"_s, u"clip.mp4"_s, 5767168),
            u"89^me@x.org^Me^a@x.org^7^Clip^clip.mp4^REG^VIDEO^5767168"_s },
        { "voice", C::mediaMessage(kMe, kAnn, u"Memo"_s, u"VOICE"_s, u"90"_s, u"m.3gp"_s, 0),
            u"90^me@x.org^Me^a@x.org^7^Memo^m.3gp^REG^VOICE^0"_s },
        { "file", C::mediaMessage(kMe, kAnn, QString(), u"FILE"_s, u"91"_s, u"d.doc"_s, 1),
            u"91^me@x.org^Me^a@x.org^7^^d.doc^REG^FILE^1"_s },
        { "exported pdf to two",
            C::exportedPdfMessage(
                kMe, { kAnn, kBob }, u"901"_s, u"Re^port;"_s, u"Report.pdf"_s, 3000000),
            u"901^me@x.org^Me^a@x.org;B@x.org^7^Re"_s + kCaret
                + u"port;^Report.pdf^REG^EXPORTED_PDF^3000000"_s },
    });
}

TEST(ShareMessageCodecTest, RequestMessagesAndTheirDefaultTextsAreByteExact)
{
    expectAll({
        { "request", C::contactRequest(kMe, u"c@x.org"_s, u"Cy^d"_s, u"Hi ^ Cy; ok"_s),
            u"0^me@x.org^Me^c@x.org^7^Hi "_s + kCaret + u" Cy; ok^Cy"_s + kCaret
                + u"d^REG^CONTACT_REQUEST"_s },
        { "request, default text with a name",
            C::contactRequest(kMe, u"c@x.org"_s, u"Cy"_s, C::defaultRequestMessage(u"Cy"_s)),
            u"0^me@x.org^Me^c@x.org^7^Hi Cy, I'd like to make you my Tovra buddy.^Cy^REG^CONTACT_REQUEST"_s },
        { "request, default text without a name",
            C::contactRequest(kMe, u"c@x.org"_s, QString(), C::defaultRequestMessage(QString())),
            u"0^me@x.org^Me^c@x.org^7^Hi , I'd like to make you my Tovra buddy.^^REG^CONTACT_REQUEST"_s },
        { "acceptance", C::acceptRequest(kMe, u"c@x.org"_s, u"Cy"_s, 4711),
            u"0^me@x.org^Me^c@x.org^7^4711^Cy^REG^ACCEPT_REQUEST"_s },
        { "acceptance of request 0", C::acceptRequest(kMe, u"c@x.org"_s, QString(), 0),
            u"0^me@x.org^Me^c@x.org^7^0^^REG^ACCEPT_REQUEST"_s },
        { "invitation", C::invitation(kMe, u"d@x.org"_s, u"Di"_s, u"Join ^ me"_s),
            u"0^me@x.org^Me^d@x.org^7^Join "_s + kCaret + u" me^Di^REG^SEND_INVITATION"_s },
        { "invitation, default text with a name",
            C::invitation(kMe, u"d@x.org"_s, u"Di"_s, C::defaultInvitationText(u"Di"_s)),
            u"0^me@x.org^Me^d@x.org^7^Di try TOVRA , a cool new social productivity app .^Di^REG^SEND_INVITATION"_s },
        { "invitation, default text without a name",
            C::invitation(kMe, u"d@x.org"_s, QString(), C::defaultInvitationText(QString())),
            u"0^me@x.org^Me^d@x.org^7^ try TOVRA , a cool new social productivity app .^^REG^SEND_INVITATION"_s },
    });
}

TEST(ShareMessageCodecTest, RegisterRequestsAreByteExact)
{
    expectAll({
        { "address check keeps the address as given", C::addressCheckRequest(u"Ann@X.org"_s),
            u"FIRST_VERIFICATION^Ann@X.org^Ann@X.org^Ann@X.org"_s },
        { "search by address, trimmed", C::userSearchRequest(u"  ann@x.org \t"_s),
            u"SEARCH_USER_BY_EMAIL^ann@x.org^ann@x.org^ann@x.org"_s },
        { "search by address keeps its case", C::userSearchRequest(u"ANN@X.ORG"_s),
            u"SEARCH_USER_BY_EMAIL^ANN@X.ORG^ANN@X.ORG^ANN@X.ORG"_s },
        { "a five-letter last label is a name", C::userSearchRequest(u"ann@x.abcde"_s),
            u"SEARCH_USER_BY_NAME^ann@x.abcde^ann@x.abcde^ann@x.abcde"_s },
        { "a one-letter last label is a name", C::userSearchRequest(u"ann@x.a"_s),
            u"SEARCH_USER_BY_NAME^ann@x.a^ann@x.a^ann@x.a"_s },
        { "search by name with a caret", C::userSearchRequest(u" Ann ^ Lee "_s),
            u"SEARCH_USER_BY_NAME^Ann "_s + kCaret + u" Lee^Ann "_s + kCaret + u" Lee^Ann "_s
                + kCaret + u" Lee"_s },
        { "server file name", C::serverFileNameRequest(42), u"GET_SERVER_FILE_NAME^42^42^42"_s },
    });
}

TEST(ShareMessageCodecTest, FileTransferRequestsAreByteExact)
{
    // A video's thumbnail swaps the extension for ".jpg", while a picture's keeps its own. With
    // "a.b.mov" the cut at the last dot leaves "a.b" and gives "th_a.b.jpg"; a cut at the first
    // dot would give "th_a.jpg". The download request repeats that name twice, so both functions
    // must agree on it.
    expectAll({
        { "pdf upload", C::pdfUploadRequest(u"Report.pdf"_s, u"me@x.org"_s),
            u"Report.pdf^Report.pdf^me@x.org^UPLOAD_ALL_FILES"_s },
        { "video thumbnail name", C::downloadThumbnailName(u"clip.mp4"_s, u"VIDEO"_s),
            u"th_clip.jpg"_s },
        { "video thumbnail name cuts at the last dot",
            C::downloadThumbnailName(u"a.b.mov"_s, u"VIDEO"_s), u"th_a.b.jpg"_s },
        { "picture thumbnail name", C::downloadThumbnailName(u"p.png"_s, u"PICTURE"_s),
            u"th_p.png"_s },
        { "video thumbnail", C::thumbnailDownloadRequest(u"clip.mp4"_s, u"VIDEO"_s),
            u"th_clip.jpg^th_clip.jpg^FN^THUMB_DOWNLOAD"_s },
        { "picture thumbnail", C::thumbnailDownloadRequest(u"p.png"_s, u"PICTURE"_s),
            u"th_p.png^th_p.png^FN^THUMB_DOWNLOAD"_s },
        { "file after its thumbnail", C::fileDownloadRequest(u"clip.mp4"_s),
            u"clip.mp4^clip.mp4^TovraServerFiles^DOWNLOAD_SERVER_FILES"_s },
        { "cancel", C::downloadCancelRequest(u"clip.mp4"_s),
            u"clip.mp4^TovraServerFiles^TovraServerFiles^CANCEL_S3_DOWNLOAD"_s },
    });
}

TEST(ShareMessageCodecTest, UnsafeFileNamesBuildNothing)
{
    // Covers a missing name, the two directory names, both kinds of slash, a control character and
    // the caret. A caret in a file name is refused rather than replaced as in a title, because a
    // rewritten name would no longer match the file.
    const QString names[] { QString(), u"."_s, u".."_s, u"../x.pdf"_s, u"a/b.pdf"_s, u"a\\b.pdf"_s,
        u"a^b.pdf"_s, u"x\u0001.pdf"_s, u"/etc/passwd"_s };
    // An empty string is how the builders report a refusal, so a caller has to test for it before
    // sending.
    for (const QString &name : names) {
        // Several checks share one input, so the trace tells which name a failure belongs to. It
        // lasts until the end of this loop pass.
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(C::pdfUploadRequest(name, u"me@x.org"_s), QString());
        EXPECT_EQ(C::downloadThumbnailName(name, u"VIDEO"_s), QString());
        EXPECT_EQ(C::downloadThumbnailName(name, u"PICTURE"_s), QString());
        EXPECT_EQ(C::thumbnailDownloadRequest(name, u"VIDEO"_s), QString());
        EXPECT_EQ(C::fileDownloadRequest(name), QString());
        EXPECT_EQ(C::downloadCancelRequest(name), QString());
        // PICTURE is an accepted kind, which leaves the file name as the sole cause of the empty
        // result. The loop further down does the reverse and varies the kind with the accepted
        // name "p.jpg".
        EXPECT_EQ(C::mediaMessage(kMe, kAnn, u"T"_s, u"PICTURE"_s, u"1"_s, name, 1), QString());
        EXPECT_EQ(C::exportedPdfMessage(kMe, { kAnn }, u"1"_s, u"T"_s, name, 1), QString());
    }
    // Only the four media kinds travel as media messages.
    for (const QString &kind : { u"NOTE"_s, u"MESSAGE"_s, u"TEXT"_s, u"picture"_s, QString() })
        EXPECT_EQ(C::mediaMessage(kMe, kAnn, u"T"_s, kind, u"1"_s, u"p.jpg"_s, 1), QString())
            << kind.toStdString();
}

TEST(ShareMessageCodecTest, WholeNumbersAreDigitsWithin32Bits)
{
    struct Case
    {
        QString field;
        qint32 value;
    };
    // Text that is not a plain number reads as 0, as does a number too large for the type:
    // 2147483647 is kept, while 2147483648 neither wraps nor stops at the maximum. Blanks around
    // the digits are dropped, so " 7 " is 7, but "1 2" is refused. Signs are refused too, even the
    // plus in "+5".
    const Case cases[] {
        { u"501"_s, 501 }, { u" 7 "_s, 7 }, { u"007"_s, 7 }, { u"2147483647"_s, 2147483647 },
        { u"2147483648"_s, 0 }, { u"99999999999"_s, 0 }, { QString(), 0 }, { u"abc"_s, 0 },
        { u"12a"_s, 0 }, { u"-5"_s, 0 }, { u"+5"_s, 0 }, { u"1.5"_s, 0 }, { u"1 2"_s, 0 },
        { u"\u0663"_s, 0 }, // a digit of another script
    };
    for (const Case &c : cases)
        EXPECT_EQ(C::wholeNumber(c.field), c.value) << c.field.toStdString();

    // Indexes count from 0, so index 1 of "a^b^c" is "b". An index past the end or below 0 gives
    // an empty text instead of an invalid access. QString's comparison treats null and empty as
    // equal, so these lines do not tell "a^" from "a".
    EXPECT_EQ(C::field(u"a^b^c"_s, 1), u"b"_s);
    EXPECT_EQ(C::field(u"a^"_s, 1), QString());
    EXPECT_EQ(C::field(u"a"_s, 1), QString());
    EXPECT_EQ(C::field(u"a"_s, -1), QString());
}

TEST(ShareMessageCodecTest, TheShareReplyFailsWithoutAnId)
{
    using O = C::Outcome;
    struct Case
    {
        QString reply;
        O outcome;
        QList<qint32> ids;
    };
    // Success rests on a second field that is not empty, not on readable ids: "X^abc" succeeds
    // with id 0. An error word wins over ids, as "SHARE_ERROR^501" shows, and a connection word
    // followed by "^ERROR" is an error as well. Ids come from the second field alone, so "more" in
    // a third is passed over. The gap in "501,,502" becomes 0 and keeps 502 at index 2.
    const Case cases[] {
        { u"NOTE_SHARED^501,502"_s, O::Success, { 501, 502 } },
        { u"MESSAGE_SENT^77"_s, O::Success, { 77 } },
        { u"X^ 501 , 502"_s, O::Success, { 501, 502 } },
        { u"X^501^more"_s, O::Success, { 501 } },
        { u"X^501,,502"_s, O::Success, { 501, 0, 502 } }, // positions kept
        { u"X^abc"_s, O::Success, { 0 } },
        { u"X^99999999999"_s, O::Success, { 0 } },
        { u"NO_INTERNET_CONNECTION"_s, O::NoConnection, {} },
        { u"NO_INTERNET_CONNECTION^ERROR"_s, O::Error, {} },
        { u"SHARE_ERROR^501"_s, O::Error, {} },
        { u"SERVICE_NOT_AVAILABLE"_s, O::Error, {} },
        { u"X^SERVICE_NOT_AVAILABLE"_s, O::Error, {} },
        { u"NO_GOOGLE_PLAY_SERVICES"_s, O::Error, {} },
        { u"NOTE_SHARED^"_s, O::Error, {} },
        { u"NOTE_SHARED"_s, O::Error, {} },
        { QString(), O::Error, {} },
    };
    for (const Case &c : cases) {
        const C::ShareReply r = C::readShareReply(c.reply);
        EXPECT_EQ(static_cast<int>(r.outcome), static_cast<int>(c.outcome))
            << c.reply.toStdString();
        // Also compared for failed replies, where the list must be empty: the 501 in
        // "SHARE_ERROR^501" must not leak out as an id.
        EXPECT_EQ(r.shareIds, c.ids) << c.reply.toStdString();
    }
}

TEST(ShareMessageCodecTest, IdsPairWithRecipientsUpToTheShorterList)
{
    using Pairs = QList<std::pair<ShareRecipient, qint32>>;
    // Pairs are made by position and the surplus on either side is dropped, so Bob gets no pair
    // when a single id arrives, rather than one with id 0. The expected lists stand in parentheses
    // because the preprocessor would otherwise split the macro's arguments at the commas inside
    // the braces.
    EXPECT_EQ(C::pairIds({ kAnn, kBob }, { 501, 502 }), (Pairs { { kAnn, 501 }, { kBob, 502 } }));
    EXPECT_EQ(C::pairIds({ kAnn, kBob }, { 501 }), (Pairs { { kAnn, 501 } }));
    EXPECT_EQ(C::pairIds({ kAnn }, { 501, 502 }), (Pairs { { kAnn, 501 } }));
    EXPECT_EQ(C::pairIds({}, { 501 }), Pairs {});
    EXPECT_EQ(C::pairIds({ kAnn }, {}), Pairs {});
}

TEST(ShareMessageCodecTest, PdfUploadRepliesAreTestedInTheirOrder)
{
    using U = C::UploadReply;
    struct Case
    {
        QString reply;
        U::Kind kind;
        // Left empty when the reply has no usable percentage, which keeps "unknown" apart from a
        // real number.
        std::optional<int> percent;
        QString serverFileID;
    };
    // Error words win wherever they stand, so "TRANSFER_PROGRESS^ERROR" means Repeat. Progress
    // wins over FILE_UPLOADED when both occur. The abort word must be the whole reply; with "^x"
    // behind it the reply is OtherFinal. Percentages count from 1 to 100, and 0 or 101 still mean
    // Progress but carry no value. An upload reply without an id is a Repeat, since there is no
    // server file id to pass on.
    const Case cases[] {
        { u"ERROR"_s, U::Repeat, {}, {} },
        { u"UPLOAD_ERROR^x"_s, U::Repeat, {}, {} },
        { u"SERVICE_NOT_AVAILABLE"_s, U::Repeat, {}, {} },
        { u"NO_GOOGLE_PLAY_SERVICES"_s, U::Repeat, {}, {} },
        { u"TRANSFER_PROGRESS^ERROR"_s, U::Repeat, {}, {} },
        { u"NO_INTERNET_CONNECTION"_s, U::NoConnection, {}, {} },
        { u"ABORT_SUCCESSFUL"_s, U::Aborted, {}, {} },
        { u"ABORT_SUCCESSFUL^x"_s, U::OtherFinal, {}, {} },
        { u"TRANSFER_PROGRESS^37"_s, U::Progress, 37, {} },
        { u"TRANSFER_PROGRESS^1"_s, U::Progress, 1, {} },
        { u"TRANSFER_PROGRESS^100"_s, U::Progress, 100, {} },
        { u"TRANSFER_PROGRESS^0"_s, U::Progress, {}, {} },
        { u"TRANSFER_PROGRESS^101"_s, U::Progress, {}, {} },
        { u"TRANSFER_PROGRESS^x"_s, U::Progress, {}, {} },
        { u"TRANSFER_PROGRESS"_s, U::Progress, {}, {} },
        { u"FILE_UPLOADED^TRANSFER_PROGRESS"_s, U::Progress, {}, {} },
        { u"FILE_UPLOADED^9001"_s, U::Uploaded, {}, u"9001"_s },
        { u"FILE_UPLOADED^abc"_s, U::Uploaded, {}, u"abc"_s }, // as received
        { u"FILE_UPLOADED"_s, U::Repeat, {}, {} },
        { u"FILE_UPLOADED^"_s, U::Repeat, {}, {} },
        { u"THUMB_UPLOADED"_s, U::OtherFinal, {}, {} },
    };
    for (const Case &c : cases) {
        const U r = C::readPdfUploadReply(c.reply);
        SCOPED_TRACE(c.reply.toStdString());
        EXPECT_EQ(r.kind, c.kind);
        // An empty optional is not equal to one holding 0, so a reader that returned 0 for
        // "TRANSFER_PROGRESS^x" would fail here.
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.serverFileID, c.serverFileID);
    }
}

TEST(ShareMessageCodecTest, AddressCheckRepliesAreTestedInTheirOrder)
{
    using A = C::AddressCheckReply;
    struct Case
    {
        QString reply;
        A::Kind kind;
        QString name;
    };
    // EMAIL_ID_AVAILABLE wins wherever it stands, even in the name field of a USER_ALREADY_EXISTS
    // reply, and is then returned as the name too. NO_GOOGLE_PLAY_SERVICES counts just as the
    // whole reply. NOT_FOUND in the name field becomes an empty name, so it cannot be shown as a
    // person's name. A bare ERROR is ignored here, whereas the upload reader treats it as Repeat.
    const Case cases[] {
        { u"NO_INTERNET_CONNECTION"_s, A::NoConnection, {} },
        { u"NO_GOOGLE_PLAY_SERVICES"_s, A::NoPlayServices, {} },
        { u"x NO_GOOGLE_PLAY_SERVICES"_s, A::Ignored, {} },
        { u"EMAIL_ID_AVAILABLE^Ann"_s, A::NotRegistered, u"Ann"_s },
        { u"EMAIL_ID_AVAILABLE^NOT_FOUND"_s, A::NotRegistered, {} },
        { u"EMAIL_ID_AVAILABLE"_s, A::NotRegistered, {} },
        { u"USER_ALREADY_EXISTS^Bob"_s, A::Registered, u"Bob"_s },
        { u"USER_ALREADY_EXISTS^NOT_FOUND"_s, A::Registered, {} },
        { u"USER_ALREADY_EXISTS^EMAIL_ID_AVAILABLE"_s, A::NotRegistered, u"EMAIL_ID_AVAILABLE"_s },
        { u"ERROR"_s, A::Ignored, {} },
        { u"SOMETHING^Bob"_s, A::Ignored, {} },
    };
    for (const Case &c : cases) {
        const A r = C::readAddressCheckReply(c.reply);
        SCOPED_TRACE(c.reply.toStdString());
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.name, c.name);
    }
}

TEST(ShareMessageCodecTest, RequestRepliesDeliverOnlyWithTheirWord)
{
    struct Case
    {
        QString reply;
        bool delivered;
        qint32 requestId;
        qint32 shareId;
    };
    // The word may have text before it, as in "OK CONTACT_REQUEST_SENT^5". Missing or unreadable
    // ids become 0 without undoing the delivery, so a true flag does not promise usable ids.
    // Without the word the ids are not taken over: "CONTACT_REQUEST_ERROR^71^501" gives 0 and 0.
    const Case cases[] {
        { u"CONTACT_REQUEST_SENT^71^501"_s, true, 71, 501 },
        { u"CONTACT_REQUEST_SENT"_s, true, 0, 0 },
        { u"CONTACT_REQUEST_SENT^x^99999999999"_s, true, 0, 0 },
        { u"OK CONTACT_REQUEST_SENT^5"_s, true, 5, 0 },
        { u"NO_INTERNET_CONNECTION"_s, false, 0, 0 },
        { u"CONTACT_REQUEST_ERROR^71^501"_s, false, 0, 0 },
        { QString(), false, 0, 0 },
    };
    for (const Case &c : cases) {
        const C::RequestReply r = C::readRequestReply(c.reply);
        SCOPED_TRACE(c.reply.toStdString());
        EXPECT_EQ(r.delivered, c.delivered);
        EXPECT_EQ(r.serverRequestID, c.requestId);
        EXPECT_EQ(r.shareID, c.shareId);
    }
}

TEST(ShareMessageCodecTest, ResponseRepliesCountOnlyTheWordsOfTheModeSent)
{
    using R = C::ResponseReply;
    using To = C::ResponseTo;
    struct Case
    {
        QString reply;
        // What was sent decides which words count, so the same reply text appears under both modes
        // with different results.
        To sent;
        R::Kind kind;
    };
    // A late reply to the other kind of request must not be taken for this one, so the accept and
    // decline words are Unrecognised after an invitation, and the invitation words after an
    // acceptance. The accept word may be followed by fields, but its error form must be the whole
    // reply, as the row with "^x" shows. A lost connection is Unrecognised in either mode.
    const Case cases[] {
        { u"REQUEST_ACCEPT_RESPONSE_SENT^42^601"_s, To::Acceptance, R::Accepted },
        { u"REQUEST_ACCEPT_RESPONSE_ERROR"_s, To::Acceptance, R::AcceptError },
        { u"REQUEST_ACCEPT_RESPONSE_ERROR^x"_s, To::Acceptance, R::Unrecognised },
        { u"REQUEST_DECLINED_RESPONSE_SENT"_s, To::Acceptance, R::Declined },
        { u"REQUEST_DECLINED_RESPONSE_ERROR"_s, To::Acceptance, R::DeclineError },
        { u"INVITATION_SENT_SUCCESSFULLY^81^602"_s, To::Acceptance, R::Unrecognised },
        { u"INVITATION_ERROR"_s, To::Acceptance, R::Unrecognised },
        { u"NO_INTERNET_CONNECTION"_s, To::Acceptance, R::Unrecognised },
        { u"INVITATION_SENT_SUCCESSFULLY^81^602"_s, To::Invitation, R::InvitationSent },
        { u"INVITATION_ERROR"_s, To::Invitation, R::InvitationError },
        { u"REQUEST_ACCEPT_RESPONSE_SENT^42^601"_s, To::Invitation, R::Unrecognised },
        { u"REQUEST_DECLINED_RESPONSE_SENT"_s, To::Invitation, R::Unrecognised },
        { u"SERVICE_NOT_AVAILABLE"_s, To::Invitation, R::Unrecognised },
        { u"NO_INTERNET_CONNECTION"_s, To::Invitation, R::Unrecognised },
    };
    // Compares the kind alone; the values carried by these replies are checked in the next test.
    for (const Case &c : cases)
        EXPECT_EQ(C::readResponseReply(c.reply, c.sent).kind, c.kind) << c.reply.toStdString();
}

TEST(ShareMessageCodecTest, AnAcceptanceCarriesTheProfileAndMissingFieldsStayNull)
{
    // Fills fields 1 to 8 with different values, so a reader that is off by one position fails.
    // The friend's id stays text, while the share id is turned into a number.
    const C::ResponseReply full = C::readResponseReply(
        u"REQUEST_ACCEPT_RESPONSE_SENT^42^601^Cy^555^Hey^1990-01-01^Pune^cy.jpg"_s,
        C::ResponseTo::Acceptance);
    EXPECT_EQ(full.friendUserID, u"42"_s);
    EXPECT_EQ(full.shareID, 601);
    EXPECT_EQ(full.name, u"Cy"_s);
    EXPECT_EQ(full.phone, u"555"_s);
    EXPECT_EQ(full.profileMessage, u"Hey"_s);
    EXPECT_EQ(full.dateOfBirth, u"1990-01-01"_s);
    EXPECT_EQ(full.location, u"Pune"_s);
    EXPECT_EQ(full.pictureName, u"cy.jpg"_s);

    // Splits into five fields, the last of them blank. The unreadable "x" gives share id 0 and
    // does not stop the fields behind it from being read.
    const C::ResponseReply part = C::readResponseReply(
        u"REQUEST_ACCEPT_RESPONSE_SENT^42^x^Cy^"_s, C::ResponseTo::Acceptance);
    EXPECT_EQ(part.shareID, 0);
    EXPECT_EQ(part.name, u"Cy"_s);
    EXPECT_FALSE(part.phone.isNull()); // present but empty
    // A null text means the field was not sent, and an empty one that it was sent blank. Checking
    // with isNull() is needed, because comparing with QString() would accept both.
    EXPECT_TRUE(part.profileMessage.isNull());
    EXPECT_TRUE(part.pictureName.isNull());

    // The word alone is enough for acceptance, so callers must cope with an accepted reply that
    // has no profile and share id 0.
    const C::ResponseReply bare
        = C::readResponseReply(u"REQUEST_ACCEPT_RESPONSE_SENT"_s, C::ResponseTo::Acceptance);
    EXPECT_EQ(bare.kind, C::ResponseReply::Accepted);
    EXPECT_EQ(bare.shareID, 0);
    EXPECT_TRUE(bare.name.isNull());

    // Field 1 is read as a numeric request id here, where an acceptance holds the friend's user id
    // as text in the same place.
    const C::ResponseReply invited
        = C::readResponseReply(u"INVITATION_SENT_SUCCESSFULLY^81^602"_s, C::ResponseTo::Invitation);
    EXPECT_EQ(invited.serverRequestID, 81);
    EXPECT_EQ(invited.shareID, 602);
    const C::ResponseReply invitedBare
        = C::readResponseReply(u"INVITATION_SENT_SUCCESSFULLY"_s, C::ResponseTo::Invitation);
    EXPECT_EQ(invitedBare.serverRequestID, 0);
    EXPECT_EQ(invitedBare.shareID, 0);
}

TEST(ShareMessageCodecTest, SearchRepliesAreTestedInTheirOrder)
{
    using S = C::SearchReply;
    struct User
    {
        // An empty literal stands for a field that was blank or missing; the comparison below does
        // not tell the two apart.
        const char *email, *name, *location;
    };
    struct Case
    {
        QString reply;
        S::Kind kind;
        std::vector<User> users;
    };
    const Case cases[] {
        { u"NO_INTERNET_CONNECTION"_s, S::NoConnection, {} },
        { u"ERROR"_s, S::Error, {} },
        { u"a@x.org^^ERRORS Inc^^Pune"_s, S::Error, {} }, // even inside a name
        { u"SERVICE_NOT_AVAILABLE"_s, S::Error, {} },
        { u"NO_GOOGLE_PLAY_SERVICES"_s, S::NoPlayServices, {} },
        { u"NO_MATCHING_RESULTS_FOUND"_s, S::NoMatches, {} },
        { u"a@x.org^^Ann^^Pune^$b@x.org^^Bob^^^$"_s, S::Results,
            { { "a@x.org", "Ann", "Pune" }, { "b@x.org", "Bob", "" } } },
        { u"me@x.org^^Me^^Home^$a@x.org^^Ann^^Pune"_s, S::Results,
            { { "a@x.org", "Ann", "Pune" } } },
        { u"me@x.org^^Me^^Home"_s, S::Results, {} },
        { u"ME@x.org^^Me^^Home"_s, S::Results, { { "ME@x.org", "Me", "Home" } } },
        { u"c@x.org"_s, S::Results, { { "c@x.org", "", "" } } },
        { u"c@x.org^^Cy^$^$d@x.org^^Di^^Goa"_s, S::Results,
            { { "c@x.org", "Cy", "" }, { "d@x.org", "Di", "Goa" } } },
    };
    for (const Case &c : cases) {
        const S r = C::readSearchReply(c.reply, u"me@x.org"_s);
        SCOPED_TRACE(c.reply.toStdString());
        EXPECT_EQ(r.kind, c.kind);
        // Has to be an ASSERT, since the loop below indexes the returned list by the expected
        // count and would run past the end of a shorter one.
        ASSERT_EQ(r.users.size(), qsizetype(c.users.size()));
        for (size_t i = 0; i < c.users.size(); ++i) {
            EXPECT_EQ(r.users.at(i).email, QString::fromUtf8(c.users[i].email));
            EXPECT_EQ(r.users.at(i).name, QString::fromUtf8(c.users[i].name));
            EXPECT_EQ(r.users.at(i).location, QString::fromUtf8(c.users[i].location));
        }
    }
}

TEST(ShareMessageCodecTest, DownloadRepliesAreTestedInEachStepsOrder)
{
    using D = C::DownloadReply;
    using Step = C::DownloadStep;
    struct Case
    {
        // The step gives the reply its meaning: THUMB_DOWNLOAD ends the thumbnail step as
        // ThumbnailDone but means Stored in the file step.
        Step step;
        QString reply;
        D::Kind kind;
        std::optional<int> percent;
        // Filled by the name step alone, and then just with a usable file name. "NAME^../x.jpg"
        // and "NAME^.." are errors that leave it empty, in line with the names the request
        // builders refuse.
        QString fileName;
    };
    // In the thumbnail step a service error or an error word counts as ThumbnailDone, so a failed
    // preview does not block the file, while a lost connection or an abort keeps its own kind. In
    // the other two steps the same error words are real errors. Progress follows the upload rule
    // of 1 to 100, so 250 leaves the percentage empty.
    const Case cases[] {
        { Step::Thumbnail, u"THUMB_DOWNLOAD"_s, D::ThumbnailDone, {}, {} },
        { Step::Thumbnail, u"THUMB_DOWNLOAD_ERROR"_s, D::ThumbnailDone, {}, {} },
        { Step::Thumbnail, u"SERVICE_NOT_AVAILABLE"_s, D::ThumbnailDone, {}, {} },
        { Step::Thumbnail, u"NO_GOOGLE_PLAY_SERVICES"_s, D::ThumbnailDone, {}, {} },
        { Step::Thumbnail, u"TRANSFER_PROGRESS^ERROR"_s, D::ThumbnailDone, {}, {} },
        { Step::Thumbnail, u"NO_INTERNET_CONNECTION"_s, D::NoConnection, {}, {} },
        { Step::Thumbnail, u"ABORT_SUCCESSFUL"_s, D::Aborted, {}, {} },
        { Step::Thumbnail, u"TRANSFER_PROGRESS^40"_s, D::Progress, 40, {} },
        { Step::Thumbnail, u"TRANSFER_PROGRESS^0"_s, D::Progress, {}, {} },
        { Step::Thumbnail, u"TRANSFER_PROGRESS^250"_s, D::Progress, {}, {} },
        { Step::Thumbnail, u"THUMB_DOWNLOAD^x"_s, D::Ignored, {}, {} },
        { Step::Thumbnail, u"DONE"_s, D::Ignored, {}, {} },

        { Step::Name, u"NAME^stored.jpg"_s, D::Name, {}, u"stored.jpg"_s },
        { Step::Name, u"NO_INTERNET_CONNECTION"_s, D::NoConnection, {}, {} },
        { Step::Name, u"ERROR"_s, D::Error, {}, {} },
        { Step::Name, u"NAME^ERROR.jpg"_s, D::Error, {}, {} },
        { Step::Name, u"SERVICE_NOT_AVAILABLE"_s, D::Error, {}, {} },
        { Step::Name, u"NO_GOOGLE_PLAY_SERVICES"_s, D::Error, {}, {} },
        { Step::Name, u"ABORT_SUCCESSFUL"_s, D::Aborted, {}, {} },
        { Step::Name, u"NAME"_s, D::Error, {}, {} },
        { Step::Name, u"NAME^"_s, D::Error, {}, {} },
        { Step::Name, u"NAME^.."_s, D::Error, {}, {} },
        { Step::Name, u"NAME^../x.jpg"_s, D::Error, {}, {} },
        { Step::Name, u"NAME^a/b.jpg"_s, D::Error, {}, {} },

        { Step::File, u"NO_INTERNET_CONNECTION"_s, D::NoConnection, {}, {} },
        { Step::File, u"DOWNLOAD_ERROR"_s, D::Error, {}, {} },
        { Step::File, u"TRANSFER_PROGRESS^ERROR"_s, D::Error, {}, {} },
        { Step::File, u"SERVICE_NOT_AVAILABLE"_s, D::Error, {}, {} },
        { Step::File, u"NO_GOOGLE_PLAY_SERVICES"_s, D::Error, {}, {} },
        { Step::File, u"ABORT_SUCCESSFUL"_s, D::Aborted, {}, {} },
        { Step::File, u"TRANSFER_PROGRESS^100"_s, D::Progress, 100, {} },
        { Step::File, u"TRANSFER_PROGRESS^0"_s, D::Progress, {}, {} },
        { Step::File, u"TRANSFER_PROGRESS^101"_s, D::Progress, {}, {} },
        { Step::File, u"DOWNLOAD_SERVER_FILES"_s, D::Stored, {}, {} },
        { Step::File, u"THUMB_DOWNLOAD"_s, D::Stored, {}, {} },
    };
    for (const Case &c : cases) {
        const D r = C::readDownloadReply(c.reply, c.step);
        // The step number is part of the trace because several replies, such as ABORT_SUCCESSFUL,
        // occur under more than one step.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.step)) + " " + c.reply.toStdString());
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.fileName, c.fileName);
    }
}

TEST(ShareMessageCodecTest, SizeTextsOfTransfers)
{
    struct Case
    {
        qint64 bytes;
        const char *text;
    };
    // The two limits behave differently: 1024 bytes is already 1 KB, but 1048576 bytes still reads
    // as 1024 KB and one byte more makes it 1 MB. Results are cut, not rounded: 3000000 / 1048576
    // is about 2.86 and gives 2 MB, and 2047 bytes gives 1 KB. The leading blank and the
    // parentheses belong to the text, so it can be appended straight to a title.
    const Case cases[] {
        { 0, " (0 bytes)" },
        { 512, " (512 bytes)" },
        { 700, " (700 bytes)" },
        { 1023, " (1023 bytes)" },
        { 1024, " (1 KB)" },
        { 2047, " (1 KB)" },
        { 1048576, " (1024 KB)" },
        { 1048577, " (1 MB)" },
        { 3000000, " (2 MB)" },
        { 3500000, " (3 MB)" },
        { 5767168, " (5 MB)" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileTransferProtocol::sizePart(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(ShareMessageCodecTest, TheSenderIsTheSignedInUser)
{
    // The model is a singleton shared by the whole test process, so these four fields are
    // overwritten for other code as well.
    AppModel &model = AppModel::getInstance();
    model.gcmRegisteredEmailID = u"me@x.org"_s;
    model.gcmRegisteredUsername = u"Me"_s;
    model.gcmRegisteredUserID = u"7"_s;
    model.gcmRegistrationID = u"REG"_s;
    const ShareSender sender = ShareSender::fromModel();
    // Cleared before the checks on purpose: the sender must hold its own values and not follow the
    // model after fromModel() has returned. It also leaves the four fields empty for whatever runs
    // later, though their earlier values are not restored.
    model.gcmRegisteredEmailID.clear();
    model.gcmRegisteredUsername.clear();
    model.gcmRegisteredUserID.clear();
    model.gcmRegistrationID.clear();
    EXPECT_EQ(sender.email, u"me@x.org"_s);
    EXPECT_EQ(sender.name, u"Me"_s);
    EXPECT_EQ(sender.userId, u"7"_s);
    EXPECT_EQ(sender.registrationId, u"REG"_s);
}

} // namespace
