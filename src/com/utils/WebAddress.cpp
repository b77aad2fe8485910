/*
 * Trims the text, adds a scheme where there is none, and returns the parsed address only after
 * checking its scheme and host.
 */
#include "com/utils/WebAddress.h"

namespace WebAddress {

QUrl browserUrl(const QString &address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        text.prepend(QLatin1String("http://"));
    // "javascript:..." or "file:..." behind "http://" has no host.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return {};
    return url;
}

} // namespace WebAddress
