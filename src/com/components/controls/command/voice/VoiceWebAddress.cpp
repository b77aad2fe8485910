/*
 * Builds the web addresses for spoken requests out of a host, a path and a query. The public
 * builders escape the spoken text and hand it to address(), which takes host and port from
 * endpoint(). That reads the setting through host() and parses it with parseHost, falling back to
 * the default host. Nothing is cached, so a host changed with setHost counts from the next address
 * on.
 */
#include "com/components/controls/command/voice/VoiceWebAddress.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <optional>

namespace VoiceWebAddress {

namespace {

struct Endpoint
{
    QString host;
    // -1 is QUrl's value for "no port", so setPort(-1) leaves the port out of the address.
    int port = -1;
};

// A dotted name or IPv4 address, or a bracketed IPv6 address, then an
// optional port; nothing else (no scheme, user, path, query or blanks).
std::optional<Endpoint> parseHost(const QString &text)
{
    static const QString label = QStringLiteral("[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?");
    static const QRegularExpression form(
        QStringLiteral("^(?<host>%1(?:\\.%1)*|\\[[0-9A-Fa-f:.]+\\])(?::(?<port>[0-9]{1,5}))?$")
            .arg(label));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Endpoint endpoint;
    endpoint.host = m.captured(u"host");
    // A name ending in a numeric label must be a plain dotted quad: QUrl and
    // browsers read "999", "1.2.3" or "0x7f.1" as addresses of their own.
    static const QRegularExpression numeric(QStringLiteral("^(?:[0-9]+|0[xX][0-9A-Fa-f]*)$"));
    // Only the last label decides: "1.2.3" ends in "3" and has three parts, so it is refused,
    // while "example.7z" passes as a name. Bracketed IPv6 skips this test.
    if (!endpoint.host.startsWith(u'[')
        && numeric.match(endpoint.host.section(u'.', -1)).hasMatch()) {
        const QStringList octets = endpoint.host.split(u'.');
        if (octets.size() != 4)
            return std::nullopt;
        for (const QString &octet : octets) {
            bool ok = false;
            // toInt runs first and sets ok. It reads base 10, so "0x4" fails, as does a number too
            // long for an int; "256" is out of range and "01" has a leading zero.
            if (octet.toInt(&ok) > 255 || !ok || (octet.size() > 1 && octet.startsWith(u'0')))
                return std::nullopt;
        }
    }
    // The pattern lets any mix of hex digits, colons and dots stand between brackets, such as
    // "[:::]"; QUrl's strict parser sorts out those that are no IPv6 address.
    QUrl probe;
    probe.setHost(endpoint.host, QUrl::StrictMode);
    if (!probe.isValid() || probe.host().isEmpty())
        return std::nullopt;
    if (m.hasCaptured(u"port")) {
        // The pattern allows at most five digits, so toInt cannot overflow, but 0 and 65536 to
        // 99999 still have to be refused.
        const int port = m.captured(u"port").toInt();
        if (port < 1 || port > 65535)
            return std::nullopt;
        endpoint.port = port;
    }
    return endpoint;
}

Endpoint endpoint(Service service)
{
    if (auto stored = parseHost(host(service)))
        return *stored;
    // The result is dereferenced unchecked, so each string in defaultHost must itself pass
    // parseHost.
    return *parseHost(defaultHost(service));
}

// Every byte but the unreserved ones escaped, so the text can only ever be
// the one component it fills.
QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

// A query value: blanks as "+", which is why a literal "+" must be escaped.
QByteArray queryValue(const QString &text)
{
    // Escaping comes first: "c++ tips" becomes "c%2B%2B%20tips" and then "c%2B%2B+tips". The other
    // way round, the new "+" signs would be escaped as well.
    return encoded(text).replace("%20", "+");
}

// The path and query must arrive already percent-encoded, since StrictMode does not repair bad
// characters.
QUrl address(Service service, const QString &scheme, const QByteArray &path,
    const QByteArray &query = QByteArray())
{
    const Endpoint e = endpoint(service);
    QUrl url;
    url.setScheme(scheme);
    url.setHost(e.host, QUrl::StrictMode);
    url.setPort(e.port);
    url.setPath(QString::fromLatin1(path), QUrl::StrictMode);
    // A null query means no "?" at all, as for the encyclopedia; an empty but non-null one would
    // still add it.
    if (!query.isNull())
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QString http()
{
    return QStringLiteral("http");
}

} // namespace

QString settingsKey(Service service)
{
    switch (service) {
    case Service::Map:
        return QStringLiteral("voice/mapHost");
    case Service::WebSearch:
        return QStringLiteral("voice/webSearchHost");
    case Service::AltWebSearch:
        return QStringLiteral("voice/altWebSearchHost");
    case Service::NewsSearch:
        return QStringLiteral("voice/newsSearchHost");
    case Service::Encyclopedia:
        return QStringLiteral("voice/encyclopediaHost");
    }
    // Reached only by a value outside the enum. Without a default label the compiler can warn when
    // a new Service has no case.
    return {};
}

QString defaultHost(Service service)
{
    switch (service) {
    case Service::Map:
        return QStringLiteral("maps.google.com");
    case Service::WebSearch:
        return QStringLiteral("www.google.com");
    case Service::AltWebSearch:
        return QStringLiteral("www.bing.com");
    case Service::NewsSearch:
        return QStringLiteral("news.google.com");
    case Service::Encyclopedia:
        return QStringLiteral("en.wikipedia.org");
    }
    return {};
}

QString host(Service service)
{
    // A missing setting reads as an empty string, which parseHost refuses, so it leads to the
    // default as well.
    const QString stored = QSettings().value(settingsKey(service)).toString();
    return parseHost(stored) ? stored : defaultHost(service);
}

void setHost(Service service, const QString &host)
{
    QSettings settings;
    if (host.isEmpty())
        settings.remove(settingsKey(service));
    else
        settings.setValue(settingsKey(service), host);
}

QUrl map(const QString &place)
{
    return address(Service::Map, http(), "/maps", "hl=en&q=" + queryValue(place));
}

QUrl weather(const QString &place)
{
    // The "+" after "weather" is already an encoded blank: "new york" gives "q=weather+new+york".
    return address(Service::WebSearch, http(), "/search", "hl=en&q=weather+" + queryValue(place));
}

QUrl directions(const QString &from, const QString &to)
{
    return address(Service::Map, QStringLiteral("https"), "/maps",
        "hl=en&saddr=" + queryValue(from) + "&daddr=" + queryValue(to));
}

QUrl search(const QString &searchType, const QString &text)
{
    const QByteArray value = queryValue(text);
    if (searchType == u"WIKI")
        return address(Service::Encyclopedia, http(), "/wiki/" + encoded(text));
    if (searchType == u"BING")
        return address(Service::AltWebSearch, http(), "/search", "q=" + value);
    if (searchType == u"BING_IMAGES")
        return address(Service::AltWebSearch, http(), "/images/search", "q=" + value);
    if (searchType == u"NEWS")
        return address(Service::NewsSearch, http(), "/", "q=" + value);
    if (searchType == u"GOOGLE")
        return address(Service::WebSearch, http(), "/search", "q=" + value);
    if (searchType == u"GOOGLE_IMAGES")
        return address(Service::WebSearch, http(), "/search", "tbm=isch&q=" + value);
    return {};
}

QUrl appNotFound(const QString &appName)
{
    return search(QStringLiteral("GOOGLE"), appName);
}

} // namespace VoiceWebAddress
