/*
 * Builds and takes apart the pieces of an OAuth 1.0 HMAC-SHA1 signature. When signing, sign()
 * gathers the oauth_ parameters, baseString() turns them and the request into one text, hmacSha1()
 * keys that text, and authorizationHeader() writes the result out. For the receiving end,
 * parseAuthorization() and decodeForm() give back decoded parameters that can go into baseString()
 * again. Params hold raw, unencoded bytes throughout; encoding an already encoded value would
 * change the signature. The functions share no state.
 */
#include "OAuthSignature.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <algorithm>

namespace OAuthSignature {

QByteArray encode(const QByteArray &raw)
{
    // Qt leaves exactly the RFC 3986 unreserved characters and writes
    // upper-case hex.
    return raw.toPercentEncoding();
}

// Keeps order and duplicates, since repeated names all count in the signature. "a" and "a=" both
// give an empty value.
Params decodeForm(const QByteArray &form)
{
    Params out;
    if (form.isEmpty())
        return out;
    for (QByteArray pair : form.split('&')) {
        if (pair.isEmpty())
            continue;
        // Must come before percent-decoding, so that "%2B" still ends up as a real plus.
        pair.replace('+', ' ');
        const qsizetype eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        out.append(
            { QByteArray::fromPercentEncoding(name), QByteArray::fromPercentEncoding(value) });
    }
    return out;
}

QByteArray baseUri(const QByteArray &scheme, const QByteArray &host, const QByteArray &path)
{
    const QByteArray lowScheme = scheme.toLower();
    QByteArray authority = host.toLower();
    const qsizetype colon = authority.lastIndexOf(':');
    // A default port is dropped, so "Host:80" over http gives "host"; port 8080 stays.
    if (colon > 0 && !authority.contains(']')) {
        const QByteArray port = authority.mid(colon + 1);
        if ((lowScheme == "http" && port == "80") || (lowScheme == "https" && port == "443"))
            authority.truncate(colon);
    }
    return lowScheme + "://" + authority + (path.isEmpty() ? QByteArray("/") : path);
}

QByteArray baseString(const QByteArray &method, const QByteArray &baseUri, const Params &params)
{
    QList<Param> encoded;
    for (const auto &[name, value] : params) {
        // Skipped here, so a receiver can pass in the parsed header as it came.
        if (name == "oauth_signature" || name == "realm")
            continue;
        encoded.append({ encode(name), encode(value) });
    }
    // Sorts the encoded forms, by name and then by value, so the order of sending doesn't matter.
    std::sort(encoded.begin(), encoded.end());
    QByteArray normalised;
    for (const auto &[name, value] : std::as_const(encoded)) {
        if (!normalised.isEmpty())
            normalised += '&';
        normalised += name + '=' + value;
    }
    // The parameters get encoded a second time: a value "b c" for a is first a=b%20c, then
    // a%3Db%2520c.
    return encode(method.toUpper()) + '&' + encode(baseUri) + '&' + encode(normalised);
}

QByteArray hmacSha1(
    const QByteArray &baseString, const QByteArray &consumerSecret, const QByteArray &tokenSecret)
{
    // The '&' stays even when there is no token secret yet.
    const QByteArray key = encode(consumerSecret) + '&' + encode(tokenSecret);
    return QMessageAuthenticationCode::hash(baseString, key, QCryptographicHash::Sha1).toBase64();
}

std::optional<Params> parseAuthorization(const QByteArray &header)
{
    const QByteArray text = header.trimmed();
    if (text.size() < 6 || text.left(6).toLower() != "oauth ")
        return std::nullopt;
    Params out;
    // Splitting on bare commas works because encode() writes a comma inside a value as %2C.
    for (const QByteArray &part : text.mid(6).split(',')) {
        const QByteArray item = part.trimmed();
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        if (eq <= 0)
            return std::nullopt;
        const QByteArray name = item.left(eq).trimmed();
        QByteArray value = item.mid(eq + 1).trimmed();
        if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"'))
            return std::nullopt;
        value = value.mid(1, value.size() - 2);
        out.append(
            { QByteArray::fromPercentEncoding(name), QByteArray::fromPercentEncoding(value) });
    }
    return out;
}

QByteArray authorizationHeader(const Params &oauthParams)
{
    QByteArray out = "OAuth ";
    bool first = true;
    for (const auto &[name, value] : oauthParams) {
        if (!first)
            out += ", ";
        first = false;
        out += encode(name) + "=\"" + encode(value) + '"';
    }
    return out;
}

// The extra parameters are signed but not returned, so the caller must send them itself,
// unchanged.
Params sign(const QByteArray &method, const QByteArray &baseUri, const Params &extra,
    const QByteArray &consumerKey, const QByteArray &consumerSecret, const QByteArray &token,
    const QByteArray &tokenSecret, const QByteArray &nonce, qint64 timestamp)
{
    Params oauth { { "oauth_consumer_key", consumerKey }, { "oauth_nonce", nonce },
        { "oauth_signature_method", "HMAC-SHA1" },
        { "oauth_timestamp", QByteArray::number(timestamp) }, { "oauth_version", "1.0" } };
    if (!token.isEmpty())
        oauth.append({ "oauth_token", token });
    const QByteArray base = baseString(method, baseUri, oauth + extra);
    oauth.append({ "oauth_signature", hmacSha1(base, consumerSecret, tokenSecret) });
    return oauth;
}

} // namespace OAuthSignature
