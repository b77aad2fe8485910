/*
 * Builds and checks OAuth 1.0 signatures. The signing path gathers the oauth parameters, folds
 * them with the method, address, query and form into one base string, and keys an HMAC-SHA1 over
 * it; the result joins the parameters, which are then written as a header. Checking parses such a
 * header, takes the signature out and runs the same base string and HMAC over the rest. Both
 * directions share the encoding and sorting code, so a change there alters what is signed and what
 * is accepted alike. The functions keep no state between calls.
 */
#include "network/OAuth1.h"

#include "clock/Clock.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <algorithm>

namespace OAuth1 {

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

QByteArray percentEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (isUnreserved(c)) {
            out += c;
        } else {
            // Where char is signed, bytes from 0x80 up are negative and would index outside the
            // table; the cast prevents that. The byte 0xC3 gives "%C3".
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return out;
}

QString percentDecode(const QByteArray &encoded, bool plusIsSpace)
{
    QByteArray out;
    out.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        // Decodes only a "%" followed by two hex digits: "%41" becomes "A", while a cut-off "%4"
        // is copied as it stands. Bytes are collected first and read as UTF-8 at the end, because
        // one character may span several escapes.
        if (c == '%' && i + 2 < encoded.size() && hexValue(encoded.at(i + 1)) >= 0
            && hexValue(encoded.at(i + 2)) >= 0) {
            out += char(hexValue(encoded.at(i + 1)) * 16 + hexValue(encoded.at(i + 2)));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return QString::fromUtf8(out);
}

Params parseForm(const QByteArray &encoded)
{
    Params params;
    if (encoded.isEmpty())
        return params;
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        // Splits at the first "=" only, so "a=b=c" gives the name "a" and the value "b=c". A pair
        // without "=" gets an empty value.
        const qsizetype eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        const QByteArray val = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        params.append({ percentDecode(name, true), percentDecode(val, true) });
    }
    return params;
}

QByteArray baseStringUri(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    QByteArray out = scheme.toLatin1() + "://" + url.host(QUrl::FullyEncoded).toLower().toLatin1();
    const int port = url.port();
    // port() is -1 when the address names none. Port 443 is dropped under https but kept under
    // http, so both spellings of a default port sign alike.
    if (port >= 0 && !(scheme == QLatin1String("http") && port == 80)
        && !(scheme == QLatin1String("https") && port == 443))
        out += ':' + QByteArray::number(port);
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    out += path.isEmpty() ? QByteArray("/") : path;
    return out;
}

QByteArray signatureBaseString(
    const QByteArray &method, const QUrl &url, const Params &formParams, const Params &oauthParams)
{
    QList<std::pair<QByteArray, QByteArray>> encoded;
    const auto add = [&encoded](const Params &params) {
        for (const auto &[name, val] : params)
            encoded.append({ percentEncode(name), percentEncode(val) });
    };
    // The query is decoded and encoded anew, so "+" and "%20" in it both end up as "%20" in the
    // signed text.
    add(parseForm(url.query(QUrl::FullyEncoded).toLatin1()));
    add(formParams);
    add(oauthParams);
    // Sorts after encoding, by name and then by value, so signer and checker agree whatever order
    // the pairs came in: b=3, a=2, a=1 becomes "a=1&a=2&b=3". Repeated names are kept.
    std::sort(encoded.begin(), encoded.end());
    QByteArray normalized;
    for (const auto &[name, val] : std::as_const(encoded)) {
        if (!normalized.isEmpty())
            normalized += '&';
        normalized += name + '=' + val;
    }
    // The joined parameters are encoded a second time, which leaves just two bare "&" separators
    // after the method and the address. A space in a value is "%20" by now and becomes "%2520"
    // here.
    return method.toUpper() + '&' + percentEncode(QString::fromLatin1(baseStringUri(url))) + '&'
        + percentEncode(QString::fromLatin1(normalized));
}

QByteArray hmacSha1(
    const QByteArray &baseString, const QString &consumerSecret, const QString &tokenSecret)
{
    // The "&" stays even when the token secret is empty, as it is before a token has been
    // obtained.
    const QByteArray key = percentEncode(consumerSecret) + '&' + percentEncode(tokenSecret);
    return QMessageAuthenticationCode::hash(baseString, key, QCryptographicHash::Sha1).toBase64();
}

QString makeNonce()
{
    // Four 32-bit words are 16 random bytes, written as 32 hex digits.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

QString timestamp()
{
    return QString::number(Clock::nowUtc().toSecsSinceEpoch());
}

Params signedOAuthParams(const QByteArray &method, const QUrl &url, const Params &formParams,
    const Credentials &credentials, const QString &nonce, const QString &timestamp,
    const Params &extraOAuth)
{
    Params oauth {
        { QStringLiteral("oauth_consumer_key"), credentials.consumerKey },
        { QStringLiteral("oauth_nonce"), nonce },
        { QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1") },
        { QStringLiteral("oauth_timestamp"), timestamp },
        { QStringLiteral("oauth_version"), QStringLiteral("1.0") },
    };
    if (!credentials.token.isEmpty())
        oauth.append({ QStringLiteral("oauth_token"), credentials.token });
    // The extra parameters must be added before the signature is computed, or the checker would
    // count them and the signer would not. The signature itself goes in afterwards, since it
    // cannot cover itself.
    oauth.append(extraOAuth);
    const QByteArray signature = hmacSha1(signatureBaseString(method, url, formParams, oauth),
        credentials.consumerSecret, credentials.tokenSecret);
    oauth.append({ QStringLiteral("oauth_signature"), QString::fromLatin1(signature) });
    return oauth;
}

QByteArray authorizationHeader(const Params &oauthParams, const QString &realm)
{
    QByteArray out = "OAuth ";
    bool first = true;
    const auto add = [&](const QString &name, const QString &val) {
        if (!first)
            out += ", ";
        first = false;
        out += percentEncode(name) + "=\"" + percentEncode(val) + '"';
    };
    if (!realm.isEmpty())
        add(QStringLiteral("realm"), realm);
    for (const auto &[name, val] : oauthParams)
        add(name, val);
    return out;
}

Params parseAuthorizationHeader(const QByteArray &header)
{
    const QByteArray trimmed = header.trimmed();
    if (!trimmed.startsWith("OAuth "))
        return {};
    Params params;
    // Splitting at commas is sound for headers written by authorizationHeader(), where a comma
    // inside a value is encoded as "%2C".
    for (const QByteArray &part : trimmed.mid(6).split(',')) {
        const QByteArray item = part.trimmed();
        const qsizetype eq = item.indexOf('=');
        // One malformed item, such as an empty one after a trailing comma, discards the whole
        // header. verify() then finds no signature method and returns false.
        if (eq <= 0)
            return {};
        QByteArray val = item.mid(eq + 1).trimmed();
        if (val.size() < 2 || !val.startsWith('"') || !val.endsWith('"'))
            return {};
        val = val.mid(1, val.size() - 2);
        const QString name = percentDecode(item.left(eq).trimmed());
        if (name != QLatin1String("realm"))
            params.append({ name, percentDecode(val) });
    }
    return params;
}

QString value(const Params &params, const QString &name)
{
    for (const auto &[n, v] : params)
        if (n == name)
            return v;
    return {};
}

bool verify(const QByteArray &method, const QUrl &url, const Params &formParams,
    const QByteArray &authorizationHeader, const QString &consumerSecret,
    const QString &tokenSecret)
{
    Params oauth = parseAuthorizationHeader(authorizationHeader);
    if (value(oauth, QStringLiteral("oauth_signature_method")) != QLatin1String("HMAC-SHA1"))
        return false;
    QString signature;
    int signatures = 0;
    // Takes the signature out of the list before the base string is rebuilt, as the signer
    // computed it without that entry. Counting the entries lets a header with none or several be
    // refused.
    oauth.removeIf([&](const std::pair<QString, QString> &p) {
        if (p.first != QLatin1String("oauth_signature"))
            return false;
        signature = p.second;
        ++signatures;
        return true;
    });
    if (signatures != 1)
        return false;
    const QByteArray expected = hmacSha1(
        signatureBaseString(method, url, formParams, oauth), consumerSecret, tokenSecret);
    // Same length, compared in full: no early exit on the first difference.
    const QByteArray given = signature.toLatin1();
    if (given.size() != expected.size())
        return false;
    char diff = 0;
    // Collects the differing bits of every byte pair, so diff stays 0 only if all bytes match.
    for (qsizetype i = 0; i < given.size(); ++i)
        diff |= char(given.at(i) ^ expected.at(i));
    return diff == 0;
}

} // namespace OAuth1
