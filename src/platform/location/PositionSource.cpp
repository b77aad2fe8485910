/*
 * Runs one position request at a time and ends it by emitting positionFound() or unavailable().
 * requestPosition() starts the time limit and then the source; the source's reports and the timer
 * come back through answerPosition() and answerUnavailable(), which stop both before they emit. An
 * answer given while the source is still starting is put off to the event loop, so the caller
 * hears nothing before requestPosition() has returned.
 */
#include "location/PositionSource.h"

#include "loader/ModuleLoader.h"
#include "location/PositionDevices.h"

#include <QLocale>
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

// Qt Positioning's source of the device, through the location module: the
// NMEA source the setting names, else the platform's default, or the one
// given. Without the module, or without a source, every request is
// unavailable.
class DevicePositionSource final : public PositionSource
{
public:
    explicit DevicePositionSource(QObject *parent)
        : PositionSource(parent)
    {
    }

    void take(std::unique_ptr<PositionDevices::Source> source) { m_source = std::move(source); }

    // The source is this one's own: it reports nothing once this is gone.
    PositionDevices::Listener listener()
    {
        return { [this](double latitude, double longitude) {
                    answerPosition({ latitude, longitude });
                },
            [this] { answerUnavailable(); } };
    }

protected:
    void startRequest() override
    {
        // This answer falls inside startRequest(), so it is queued and requestPosition() still
        // returns true.
        if (!m_source || !m_source->start(UpdateIntervalMs))
            answerUnavailable();
    }

    void stopRequest() override
    {
        if (m_source)
            m_source->stop();
    }

private:
    std::unique_ptr<PositionDevices::Source> m_source;
};

} // namespace

QString PositionDevices::builtPath()
{
    return QStringLiteral(TOVRA_LOCATION_MODULE_PATH);
}

PositionDevices *PositionDevices::get(QString *error)
{
    return LoadedModule<PositionDevices>::get(error);
}

bool GeoPosition::isValid() const
{
    // The limits themselves pass: a latitude of 90 is valid, 90.1 or NaN is not.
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
    auto *device = new DevicePositionSource(parent);
    if (PositionDevices *devices = PositionDevices::get()) {
        const QString nmea = QSettings().value(QString(NmeaSourceSetting)).toString().trimmed();
        device->take(devices->open(nmea, device->listener()));
    }
    return device;
}

void PositionSource::setFactory(Factory f)
{
    factory() = std::move(f);
}

PositionSource *PositionSource::fromQt(QGeoPositionInfoSource *source, QObject *parent)
{
    auto *device = new DevicePositionSource(parent);
    // A null source does not load the module; the device then answers its requests as unavailable.
    if (PositionDevices *devices = source ? PositionDevices::get() : nullptr)
        device->take(devices->adopt(source, device->listener()));
    return device;
}

bool PositionSource::requestPosition()
{
    if (m_running)
        return false;
    // Set before startRequest(), since a source may answer from inside it and an answer without
    // m_running is dropped.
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
    // Zero or less brings back the default limit.
    m_timeLimitMs = ms > 0 ? ms : DefaultTimeLimitMs;
}

QString PositionSource::searchText(const GeoPosition &position)
{
    if (!position.isValid())
        return {};
    // Latitude 52.5 and longitude -0.0 give "52.5^0".
    return degrees(position.latitude) + QLatin1Char('^') + degrees(position.longitude);
}

void PositionSource::answerPosition(const GeoPosition &position)
{
    // An invalid fix does not end the request: it runs on until a valid one, a failure or the time
    // limit.
    if (!m_running || !position.isValid())
        return;
    if (m_starting) {
        const quint64 serial = m_serial;
        // An answer queued under serial 7 is dropped if request 8 has begun by the time it runs.
        QTimer::singleShot(0, this, [this, serial, position] {
            if (serial == m_serial)
                answerPosition(position);
        });
        return;
    }
    // Ended before the signal, so that a slot may call requestPosition() at once; a finish() after
    // the signal would stop that new request.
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
    // Set before the signal, so a slot finds the reason already in place.
    m_failure = why;
    Q_EMIT unavailable();
}

void PositionSource::finish()
{
    // Cleared first, so that anything the source reports from within stopRequest() is ignored.
    m_running = false;
    m_timer->stop();
    stopRequest();
}
