#include "location/PositionSource.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QLocale>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <cmath>

namespace {

PositionSource::Factory &factory()
{
    static PositionSource::Factory f;
    return f;
}

QString degrees(double value)
{
    // The fewest digits that read back as the same double, never an
    // exponent. "-0" would be another text for the same place.
    return QString::number(value == 0.0 ? 0.0 : value, 'f', QLocale::FloatingPointShortest);
}

// The NMEA source the setting names, else the platform's default; null when
// there is none.
QGeoPositionInfoSource *qtSource()
{
    const QString nmea
        = QSettings().value(QString(PositionSource::NmeaSourceSetting)).toString().trimmed();
    if (nmea.isEmpty())
        return QGeoPositionInfoSource::createDefaultSource(nullptr);
    // A source that cannot be opened makes none: the desktop is then as a
    // phone with its location service off, not one that falls back on
    // another source behind the user's back.
    return QGeoPositionInfoSource::createSource(
        QStringLiteral("nmea"), { { QStringLiteral("nmea.source"), nmea } }, nullptr);
}

// Qt Positioning's source of the device. Errors other than "no fix yet"
// (the platform keeps trying after that one; our own time limit decides)
// end the request: access refused, the source closed or broken.
class DevicePositionSource final : public PositionSource
{
public:
    DevicePositionSource(QGeoPositionInfoSource *source, QObject *parent)
        : PositionSource(parent)
        , m_source(source)
    {
        if (!m_source)
            return;
        m_source->setParent(this);
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
            [this](const QGeoPositionInfo &info) {
                const QGeoCoordinate c = info.coordinate();
                if (c.isValid())
                    answerPosition({ c.latitude(), c.longitude() });
            });
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
            [this](QGeoPositionInfoSource::Error error) {
                if (error != QGeoPositionInfoSource::NoError
                    && error != QGeoPositionInfoSource::UpdateTimeoutError)
                    answerUnavailable();
            });
    }

protected:
    void startRequest() override
    {
        if (!m_source) {
            answerUnavailable();
            return;
        }
        m_source->setUpdateInterval(UpdateIntervalMs);
        m_source->startUpdates();
        const auto error = m_source->error();
        if (error != QGeoPositionInfoSource::NoError
            && error != QGeoPositionInfoSource::UpdateTimeoutError)
            answerUnavailable();
    }

    void stopRequest() override
    {
        if (m_source)
            m_source->stopUpdates();
    }

private:
    QPointer<QGeoPositionInfoSource> m_source;
};

} // namespace

bool GeoPosition::isValid() const
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90.0
        && std::abs(longitude) <= 180.0;
}

PositionSource::PositionSource(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_running)
            answerUnavailable(Failure::NoFix);
    });
}

PositionSource::~PositionSource() = default;

PositionSource *PositionSource::create(QObject *parent)
{
    if (factory())
        return factory()(parent);
    return fromQt(qtSource(), parent);
}

void PositionSource::setFactory(Factory f)
{
    factory() = std::move(f);
}

PositionSource *PositionSource::fromQt(QGeoPositionInfoSource *source, QObject *parent)
{
    return new DevicePositionSource(source, parent);
}

bool PositionSource::requestPosition()
{
    if (m_running)
        return false;
    m_running = true;
    ++m_serial;
    m_starting = true;
    m_timer->start(m_timeLimitMs);
    startRequest();
    m_starting = false;
    return true;
}

void PositionSource::setTimeLimitMs(int ms)
{
    m_timeLimitMs = ms > 0 ? ms : DefaultTimeLimitMs;
}

QString PositionSource::searchText(const GeoPosition &position)
{
    if (!position.isValid())
        return {};
    return degrees(position.latitude) + QLatin1Char('^') + degrees(position.longitude);
}

void PositionSource::answerPosition(const GeoPosition &position)
{
    if (!m_running || !position.isValid())
        return;
    if (m_starting) {
        const quint64 serial = m_serial;
        QTimer::singleShot(0, this, [this, serial, position] {
            if (serial == m_serial)
                answerPosition(position);
        });
        return;
    }
    finish();
    m_failure = Failure::None;
    Q_EMIT positionFound(position);
}

void PositionSource::answerUnavailable(Failure why)
{
    if (!m_running)
        return;
    if (m_starting) {
        const quint64 serial = m_serial;
        QTimer::singleShot(0, this, [this, serial, why] {
            if (serial == m_serial)
                answerUnavailable(why);
        });
        return;
    }
    finish();
    m_failure = why;
    Q_EMIT unavailable();
}

void PositionSource::finish()
{
    m_running = false;
    m_timer->stop();
    stopRequest();
}
