#pragma once

#include <QByteArray>
#include <QList>
#include <optional>
#include <utility>

// OAuth 1.0 HMAC-SHA1 signatures (RFC 5849 section 3.4), as the stand-in
// checks them and as its tests sign their requests by hand.
namespace OAuthSignature {

using Param = std::pair<QByteArray, QByteArray>;
using Params = QList<Param>;

// Section 3.6: everything but ALPHA, DIGIT, "-", ".", "_" and "~" as %XX.
QByteArray encode(const QByteArray &raw);

// An application/x-www-form-urlencoded text (a query or a form body) as
// decoded pairs; "+" is a blank.
Params decodeForm(const QByteArray &form);

// Section 3.4.1.2 from the request's "Host" header and its encoded path:
// lower-case scheme and host, the default port left out.
QByteArray baseUri(const QByteArray &scheme, const QByteArray &host, const QByteArray &path);

// Section 3.4.1.1; "oauth_signature" and "realm" in params are left out.
QByteArray baseString(const QByteArray &method, const QByteArray &baseUri, const Params &params);

// Section 3.4.2, base64.
QByteArray hmacSha1(
    const QByteArray &baseString, const QByteArray &consumerSecret, const QByteArray &tokenSecret);

// The parameters of an "Authorization: OAuth ..." header (section 3.5.1),
// decoded; std::nullopt when it is no OAuth header or cannot be read.
std::optional<Params> parseAuthorization(const QByteArray &header);

// The header for these protocol parameters ("OAuth k="v", ...").
QByteArray authorizationHeader(const Params &oauthParams);

// Every oauth_* parameter of a request signed with these credentials; an
// empty token is left out. extra: query and form parameters to sign.
Params sign(const QByteArray &method, const QByteArray &baseUri, const Params &extra,
    const QByteArray &consumerKey, const QByteArray &consumerSecret, const QByteArray &token,
    const QByteArray &tokenSecret, const QByteArray &nonce, qint64 timestamp);

} // namespace OAuthSignature
