#include "location/PositionDevices.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPointer>

namespace {

// Errors other than "no fix yet" (the platform keeps trying after that one;
// the app's own time limit decides) end a request.
bool ends(QGeoPositionInfoSource::Error error)
{
    return error != QGeoPositionInfoSource::NoError
        && error != QGeoPositionInfoSource::UpdateTimeoutError;
}

class QtSource : public PositionDevices::Source
{
public:
    QtSource(QGeoPositionInfoSource *source, PositionDevices::Listener listener)
        : m_source(source)
        , m_listener(std::move(listener))
    {
        QObject::connect(m_source, &QGeoPositionInfoSource::positionUpdated, &m_context,
            [this](const QGeoPositionInfo &info) {
                const QGeoCoordinate c = info.coordinate();
                if (!c.isValid())
                    return;
                // A copy: the listener may free this source.
                const auto position = m_listener.position;
                position(c.latitude(), c.longitude());
            });
        QObject::connect(m_source, &QGeoPositionInfoSource::errorOccurred, &m_context,
            [this](QGeoPositionInfoSource::Error error) {
                if (!ends(error))
                    return;
                const auto failed = m_listener.failed;
                failed();
            });
    }

    ~QtSource() override { delete m_source; }

    bool start(int intervalMs) override
    {
        if (!m_source)
            return false;
        m_source->setUpdateInterval(intervalMs);
        m_source->startUpdates();
        return !ends(m_source->error());
    }

    void stop() override
    {
        if (m_source)
            m_source->stopUpdates();
    }

private:
    QPointer<QGeoPositionInfoSource> m_source;
    PositionDevices::Listener m_listener;
    QObject m_context; // the connections go first, with it
};

class Devices : public PositionDevices
{
public:
    std::unique_ptr<Source> open(const QString &nmea, Listener listener) override
    {
        // A source that cannot be opened makes none: the desktop is then as
        // a phone with its location service off, not one that falls back on
        // another source behind the user's back.
        QGeoPositionInfoSource *source = nmea.isEmpty()
            ? QGeoPositionInfoSource::createDefaultSource(nullptr)
            : QGeoPositionInfoSource::createSource(
                QStringLiteral("nmea"), { { QStringLiteral("nmea.source"), nmea } }, nullptr);
        return adopt(source, std::move(listener));
    }

    std::unique_ptr<Source> adopt(QGeoPositionInfoSource *source, Listener listener) override
    {
        if (!source)
            return nullptr;
        source->setParent(nullptr);
        return std::make_unique<QtSource>(source, std::move(listener));
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) PositionDevices *tovra_position_devices(
    int version)
{
    if (version != PositionDevices::VERSION)
        return nullptr;
    static Devices devices;
    return &devices;
}
