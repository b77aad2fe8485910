#include "network/ServerWire.h"

#include <QJsonDocument>
#include <cmath>

namespace ServerWire {

namespace {

// decode turns away a type that is not listed here, so a new frame type has to be added to this
// test too.
bool known(const QString &type)
{
    return type == Hello || type == Welcome || type == Refused || type == Request || type == Reply
        || type == Push || type == Ack;
}

} // namespace

// Nothing is validated here: a type other than the first three falls into the last branch and gets
// an id, so frames should come from the builders below.
QByteArray encode(const Frame &frame)
{
    QJsonObject o;
    o.insert(QStringLiteral("t"), frame.type);
    if (frame.type == Hello) {
        o.insert(QStringLiteral("install"), frame.install);
        o.insert(QStringLiteral("key"), frame.key);
        o.insert(QStringLiteral("device"), frame.device);
    } else if (frame.type == Welcome) {
        o.insert(QStringLiteral("registration"), frame.registration);
    } else if (frame.type == Refused) {
        o.insert(QStringLiteral("reason"), frame.reason);
    } else {
        // JSON numbers are doubles here, which hold whole numbers exactly up to 2^53.
        o.insert(QStringLiteral("id"), double(frame.id));
        if (frame.type == Request)
            o.insert(QStringLiteral("call"), frame.call);
        if (frame.type != Ack)
            o.insert(QStringLiteral("text"), frame.text);
        // Empty rows are left out; decode reads the missing key as an empty array.
        if ((frame.type == Reply || frame.type == Push) && !frame.rows.isEmpty())
            o.insert(QStringLiteral("rows"), frame.rows);
        // The three notice keys travel together or not at all: with an empty notice the other two
        // are dropped.
        if (frame.type == Push && !frame.notice.isEmpty()) {
            o.insert(QStringLiteral("notice"), frame.notice);
            o.insert(QStringLiteral("shows"), frame.noticeText);
            o.insert(QStringLiteral("kind"), frame.noticeKind);
        }
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<Frame> decode(const QByteArray &bytes)
{
    if (bytes.size() > MaxFrameBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Frame f;
    f.type = o.value(QStringLiteral("t")).toString();
    if (!known(f.type))
        return std::nullopt;
    const auto text = [&o](const char *name, QString *out) {
        const QJsonValue v = o.value(QLatin1String(name));
        if (!v.isString())
            return false;
        *out = v.toString();
        return true;
    };
    if (f.type == Hello)
        return text("install", &f.install) && text("key", &f.key) && text("device", &f.device)
            ? std::optional(f)
            : std::nullopt;
    if (f.type == Welcome)
        return text("registration", &f.registration) ? std::optional(f) : std::nullopt;
    if (f.type == Refused)
        return text("reason", &f.reason) ? std::optional(f) : std::nullopt;

    // A frame number is whole, not negative, and within what a JSON number
    // holds exactly; anything else is refused before it is converted.
    const QJsonValue id = o.value(QStringLiteral("id"));
    constexpr double LargestExact = 9007199254740992.0; // 2^53
    const double number = id.toDouble(-1);
    if (!id.isDouble() || !(number >= 0) || number >= LargestExact
        || number != std::floor(number))
        return std::nullopt;
    f.id = qint64(number);
    if (f.type == Request && !text("call", &f.call))
        return std::nullopt;
    if (f.type != Ack && !text("text", &f.text))
        return std::nullopt;
    if (f.type == Reply || f.type == Push) {
        const QJsonValue rows = o.value(QStringLiteral("rows"));
        if (!rows.isUndefined() && !rows.isArray())
            return std::nullopt;
        f.rows = rows.toArray();
    }
    if (f.type == Push && o.contains(QStringLiteral("notice"))
        && !(text("notice", &f.notice) && text("shows", &f.noticeText)
            && text("kind", &f.noticeKind)))
        return std::nullopt;
    return f;
}

Frame hello(const QString &install, const QString &key, const QString &device)
{
    Frame f;
    f.type = Hello;
    f.install = install;
    f.key = key;
    f.device = device;
    return f;
}

Frame welcome(const QString &registration)
{
    Frame f;
    f.type = Welcome;
    f.registration = registration;
    return f;
}

Frame refused(const QString &reason)
{
    Frame f;
    f.type = Refused;
    f.reason = reason;
    return f;
}

Frame request(qint64 id, const QString &call, const QString &text)
{
    Frame f;
    f.type = Request;
    f.id = id;
    f.call = call;
    f.text = text;
    return f;
}

Frame reply(qint64 id, const QString &text, const QJsonArray &rows)
{
    Frame f;
    f.type = Reply;
    f.id = id;
    f.text = text;
    f.rows = rows;
    return f;
}

Frame push(qint64 id, const QString &text, const QJsonArray &rows, const QString &notice,
    const QString &noticeText, const QString &noticeKind)
{
    Frame f;
    f.noticeKind = noticeKind;
    f.notice = notice;
    f.noticeText = noticeText;
    f.type = Push;
    f.id = id;
    f.text = text;
    f.rows = rows;
    return f;
}

Frame ack(qint64 id)
{
    Frame f;
    f.type = Ack;
    f.id = id;
    return f;
}

QUrl httpBaseOf(const QUrl &socket)
{
    const QString scheme = socket.scheme().toLower();
    if (!socket.isValid() || socket.host().isEmpty()
        || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")))
        return {};
    QUrl http;
    http.setScheme(
        scheme == QLatin1String("wss") ? QStringLiteral("https") : QStringLiteral("http"));
    http.setHost(socket.host());
    http.setPort(socket.port());
    return http;
}

} // namespace ServerWire
