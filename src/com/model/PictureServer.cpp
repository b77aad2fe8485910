#include "com/model/PictureServer.h"

#include "network/ServerWire.h"

#include <QSettings>
#include <QUrl>

QString PictureServer::base()
{
    QSettings settings;
    if (const QVariant own = settings.value(QString(SETTINGS_KEY)); own.isValid())
        return own.toString();
    // The pictures come from the server the app talks to, wherever that is.
    const QUrl server(
        settings.value(QString(ServerWire::UrlSetting), QString(ServerWire::DefaultUrl))
            .toString());
    const QUrl http = ServerWire::httpBaseOf(server);
    return http.isEmpty() ? QString(DEFAULT_BASE) : http.toString();
}

void PictureServer::setBase(const QString &base)
{
    QSettings().setValue(QString(SETTINGS_KEY), base);
}
