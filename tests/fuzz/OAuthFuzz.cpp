// OAuth texts from outside: the form-encoded token answer Dropbox sends, and
// the Authorization header a request carries, as the stand-in reads it. A
// request signed with the input's pairs must pass the check that reads it.
#include "FuzzCheck.h"

#include "network/OAuth1.h"

namespace {

QByteArray formOf(const OAuth1::Params &params)
{
    QByteArray out;
    for (const auto &[name, val] : params) {
        if (!out.isEmpty())
            out += '&';
        out += OAuth1::percentEncode(name) + '=' + OAuth1::percentEncode(val);
    }
    return out;
}

QString nth(const OAuth1::Params &params, qsizetype i)
{
    return i < params.size() ? params.at(i).second : QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const QString text = fuzzText(data, size);
    fuzzCheck(OAuth1::percentDecode(OAuth1::percentEncode(text)) == text,
        "percentDecode(percentEncode(text)) == text");

    const OAuth1::Params form = OAuth1::parseForm(bytes);
    fuzzCheck(OAuth1::parseForm(formOf(form)) == form, "a form written again reads back");
    OAuth1::value(form, QStringLiteral("oauth_token"));

    const OAuth1::Params header = OAuth1::parseAuthorizationHeader(bytes);
    if (!header.isEmpty())
        fuzzCheck(OAuth1::parseAuthorizationHeader(OAuth1::authorizationHeader(header)) == header,
            "a header written again reads back");
    const QUrl api(QStringLiteral("https://api.dropbox.com/1/metadata/sandbox/a?list=true"));
    OAuth1::verify("GET", api, {}, bytes, QStringLiteral("secret"), QString());

    // The form's values as the credentials, its pairs as the body, and the
    // input as the query of the address.
    const OAuth1::Credentials credentials { nth(form, 0), nth(form, 1), nth(form, 2), nth(form, 3) };
    QUrl url(QStringLiteral("https://api-content.dropbox.com/1/files_put/sandbox/info001"));
    url.setQuery(text);
    const OAuth1::Params signedParams = OAuth1::signedOAuthParams("PUT", url, form, credentials,
        QStringLiteral("0123456789abcdef"), QStringLiteral("1767225600"));
    const QByteArray authorization = OAuth1::authorizationHeader(signedParams);
    fuzzCheck(OAuth1::verify("PUT", url, form, authorization, credentials.consumerSecret,
                  credentials.tokenSecret),
        "a signed request passes the check");
    fuzzCheck(!OAuth1::verify("PUT", url, form, authorization,
                  credentials.consumerSecret + QLatin1Char('x'), credentials.tokenSecret),
        "another secret fails the check");
    return 0;
}
