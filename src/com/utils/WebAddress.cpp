#include "com/utils/WebAddress.h"

#include <QRegularExpression>

QUrl WebAddress::browserUrl(const QString &address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        // A scheme of its own ("javascript:", "file:", "ftp:") is no web
        // address; a host with a port ("example.com:8080") is one without.
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
        static const QRegularExpression hostPort(QStringLiteral("^[^/:?#]+:[0-9]+([/?#]|$)"));
        if (scheme.match(text).hasMatch() && !hostPort.match(text).hasMatch())
            return {};
        text.prepend(QLatin1String("http://"));
    }
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return {};
    return url;
}
