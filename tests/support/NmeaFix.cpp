#include "support/NmeaFix.h"

#include "location/PositionSource.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <cmath>

namespace {

// ddmm.mmmm (or dddmm.mmmm) and its hemisphere letter.
QString angle(double degrees, int degreeDigits, char positive, char negative)
{
    const double a = std::abs(degrees);
    const int whole = int(a);
    const double minutes = (a - whole) * 60.0;
    return QStringLiteral("%1%2,%3")
        .arg(whole, degreeDigits, 10, QLatin1Char('0'))
        .arg(minutes, 7, 'f', 4, QLatin1Char('0'))
        .arg(QLatin1Char(degrees < 0 ? negative : positive));
}

bool writeAndUse(const QString &file, const QStringList &bodies)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString &body : bodies)
        out.write((NmeaFix::sentence(body) + QStringLiteral("\r\n")).toLatin1());
    out.close();
    QSettings().setValue(QString(PositionSource::NmeaSourceSetting), file);
    QSettings().sync();
    return true;
}

} // namespace

QString NmeaFix::sentence(const QString &body)
{
    unsigned char sum = 0;
    for (const QChar c : body)
        sum ^= static_cast<unsigned char>(c.toLatin1());
    return QStringLiteral("$%1*%2").arg(
        body, QString::number(sum, 16).rightJustified(2, u'0').toUpper());
}

bool NmeaFix::placeAt(const QString &file, double latitude, double longitude)
{
    const QString at = angle(latitude, 2, 'N', 'S') + u',' + angle(longitude, 3, 'E', 'W');
    QStringList bodies;
    for (const char *time : { "093000.000", "093001.000" }) {
        bodies
            << QStringLiteral("GPRMC,%1,A,%2,0.00,0.00,100625,,,A").arg(QLatin1String(time), at)
            << QStringLiteral("GPGGA,%1,%2,1,08,1.0,34.0,M,0.0,M,,").arg(QLatin1String(time), at);
    }
    return writeAndUse(file, bodies);
}

bool NmeaFix::placeNowhere(const QString &file)
{
    QStringList bodies;
    for (const char *time : { "093000.000", "093001.000", "093002.000" })
        bodies << QStringLiteral("GPRMC,%1,V,,,,,,,100625,,,N").arg(QLatin1String(time));
    return writeAndUse(file, bodies);
}

void NmeaFix::placeWithoutSource(const QString &missingFile)
{
    QFile::remove(missingFile);
    QSettings().setValue(QString(PositionSource::NmeaSourceSetting), missingFile);
    QSettings().sync();
}
