#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

// OAuth 1.0 request signing with HMAC-SHA1 (RFC 5849), as both the Dropbox
// client and anything answering it (tests, the loopback stand-in) need it.
namespace OAuth1 {

// Decoded name/value pairs; order does not matter for signing.
using Params = QList<std::pair<QString, QString>>;

struct Credentials
{
    QString consumerKey;
    QString consumerSecret;
    QString token; // empty: no oauth_token (temporary-credential request)
    QString tokenSecret;
};

// RFC 3986 unreserved characters stay, everything else becomes %XX (upper
// case) of its UTF-8 bytes.
QByteArray percentEncode(const QString &text);
// Inverse of percentEncode; with plusIsSpace, form-encoded "+" reads as " ".
QString percentDecode(const QByteArray &encoded, bool plusIsSpace = false);

// "a=1&b=2" (a query or a form-encoded body) into decoded pairs.
Params parseForm(const QByteArray &encoded);

// Scheme and host lower-cased, default port dropped, path kept as encoded,
// no query or fragment.
QByteArray baseStringUri(const QUrl &url);

// METHOD&uri&params: the parameters are the url's query, formParams (the
// decoded pairs of a form-encoded body, never another body) and oauthParams
// (without oauth_signature or realm).
QByteArray signatureBaseString(
    const QByteArray &method, const QUrl &url, const Params &formParams, const Params &oauthParams);

// Base64 of HMAC-SHA1 over the base string, keyed "consumerSecret&tokenSecret"
// (each percent-encoded).
QByteArray hmacSha1(
    const QByteArray &baseString, const QString &consumerSecret, const QString &tokenSecret);

// A fresh nonce (random, from the system generator) and the current time in
// seconds since the epoch.
QString makeNonce();
QString timestamp();

// The oauth_* parameters of a request, signature included.
Params signedOAuthParams(const QByteArray &method, const QUrl &url, const Params &formParams,
    const Credentials &credentials, const QString &nonce, const QString &timestamp,
    const Params &extraOAuth = {});

// `OAuth name="value", ...` with every value percent-encoded; realm, when
// given, goes first and is not signed.
QByteArray authorizationHeader(const Params &oauthParams, const QString &realm = {});

// Parameters of an `OAuth ...` header value, decoded; empty when it is not
// one. The realm is left out.
Params parseAuthorizationHeader(const QByteArray &header);
QString value(const Params &params, const QString &name);

// Whether the header's oauth_signature is the one the request should carry
// under the given secrets (HMAC-SHA1 only).
bool verify(const QByteArray &method, const QUrl &url, const Params &formParams,
    const QByteArray &authorizationHeader, const QString &consumerSecret,
    const QString &tokenSecret);

} // namespace OAuth1
