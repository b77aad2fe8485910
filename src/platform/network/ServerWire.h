#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

// The frames that the desktop native layer and the loopback server exchange
// over one WebSocket per install: JSON objects in text messages, named by "t".
//
//   client  {"t":"hello","install":ID,"key":SECRET,"device":DEVICE_ID}
//   server  {"t":"welcome","registration":REGISTRATION_ID}
//           {"t":"refused","reason":TEXT}              then the socket closes
//   client  {"t":"req","id":N,"call":CALL,"text":TEXT}  CALL: Register,
//                                                       SendMessage, GroupMessage
//   server  {"t":"reply","id":N,"text":TEXT,"rows":[ROW OPS]}
//   server  {"t":"push","id":P,"text":TEXT,"rows":[ROW OPS],
//            "notice":TAP_TEXT,"shows":LINE,"kind":KIND} the last three optional
//   client  {"t":"ack","id":P}                          once its rows are committed
//
// Request ids are the client's own, one reply each. Push ids are the server's
// and never reused, so a push delivered again after a lost ack is known.
// A push with a notice puts LINE in the window's notice strip; a click on it
// hands TAP_TEXT to the app as a pushed text ("MESSAGE^from^name", ...);
// KIND is what "clearNotification" names ("MESSAGE", "SHARED_NOTE",
// "CONTACT_REQUEST", "CONTACT_REQUEST_ACCEPTED", "CONTACT_UNFRIEND",
// "GROUP_MESSAGE", "NEW_USER_ADDED_TO_GROUP").
// Row ops are what the native side commits into the alert database before it
// hands the text on (see AlertRowOps.h).
//
// Files travel over plain HTTP on the same port:
//   PUT|GET /files/<owner>/<name>       headers X-Tovra-Install, X-Tovra-Key
//   GET     /gcm_server_php/TovraUserProfilePic/<name>
//   GET     /gcm_server_php/TovraGroupsProfilePic/<name>
//   PUT     the two picture paths, with the same headers
// 200 or 201 done, 403 refused, 404 unknown, 413 too large.
// A PUT under /files/ answers with the stored file's server id
// (ServerFiles::idOf) as its body, in decimal digits: the transfer hands it
// to the app as "FILE_UPLOADED^<id>", and file messages and
// "GET_SERVER_FILE_NAME" name the file by it.
namespace ServerWire {

inline constexpr QLatin1StringView Hello { "hello" };
inline constexpr QLatin1StringView Welcome { "welcome" };
inline constexpr QLatin1StringView Refused { "refused" };
inline constexpr QLatin1StringView Request { "req" };
inline constexpr QLatin1StringView Reply { "reply" };
inline constexpr QLatin1StringView Push { "push" };
inline constexpr QLatin1StringView Ack { "ack" };

inline constexpr QLatin1StringView InstallHeader { "X-Tovra-Install" };
inline constexpr QLatin1StringView KeyHeader { "X-Tovra-Key" };
inline constexpr QLatin1StringView FilesPath { "/files/" };
inline constexpr QLatin1StringView UserPicturePath { "/gcm_server_php/TovraUserProfilePic/" };
inline constexpr QLatin1StringView GroupPicturePath { "/gcm_server_php/TovraGroupsProfilePic/" };

// The setting that holds the server's socket address, and its default: the
// loopback server on its default port. Its files and pictures are served
// over HTTP at the same host and port (httpBaseOf).
inline constexpr QLatin1StringView UrlSetting { "server/url" };
inline constexpr QLatin1StringView DefaultUrl { "ws://127.0.0.1:8765" };

// Frames larger than this are refused unread (a file never travels in one).
inline constexpr qsizetype MaxFrameBytes = 4 * 1024 * 1024;

struct Frame
{
    QString type; // "t"
    qint64 id = 0;
    QString call;
    QString text;
    QJsonArray rows;
    QString notice; // push: the text a click on its notice sends
    QString noticeText; // push: what the notice shows
    QString noticeKind; // push: the kind "clearNotification" removes
    // hello / welcome / refused
    QString install;
    QString key;
    QString device;
    QString registration;
    QString reason;
};

// The HTTP address of the server at a socket address: http for ws, https for
// wss, the same host and port; empty for any other address.
QUrl httpBaseOf(const QUrl &socket);

QByteArray encode(const Frame &frame);
// std::nullopt for anything that is not one well-formed frame of a known type.
std::optional<Frame> decode(const QByteArray &bytes);

Frame hello(const QString &install, const QString &key, const QString &device);
Frame welcome(const QString &registration);
Frame refused(const QString &reason);
Frame request(qint64 id, const QString &call, const QString &text);
Frame reply(qint64 id, const QString &text, const QJsonArray &rows = {});
Frame push(qint64 id, const QString &text, const QJsonArray &rows = {}, const QString &notice = {},
    const QString &noticeText = {}, const QString &noticeKind = {});
Frame ack(qint64 id);

} // namespace ServerWire
