#include "com/model/PictureServer.h"

#include <QSettings>

QString PictureServer::base()
{
    return QSettings().value(QString(SETTINGS_KEY), QString(DEFAULT_BASE)).toString();
}

void PictureServer::setBase(const QString &base)
{
    QSettings().setValue(QString(SETTINGS_KEY), base);
}
