#pragma once

#include <QString>
#include <functional>
#include <memory>

class QGeoPositionInfoSource;

// What the location module gives the app: the device's position sources
// through Qt Positioning. The module carries Qt Positioning, so it is loaded
// only when the app first asks where it is (PositionDevices::get()), never
// at start-up.
//
// The app and the module are built from this header together; VERSION
// changes with any change to it.
class PositionDevices
{
public:
    static constexpr int VERSION = 1;
    static constexpr const char *NAME = "location";
    // The module's one exported symbol: PositionDevices *(int version), null
    // for a version it was not built for.
    static constexpr const char *ENTRY = "tovra_position_devices";
    using Entry = PositionDevices *(*)(int);
    // Where the build put the module (the app's side only).
    static QString builtPath();
    // The module, loaded on the first call (LoadedModule); null with the
    // reason in `error` when it does not load.
    static PositionDevices *get(QString *error = nullptr);

    // What a source reports, on the UI thread: a fix in decimal degrees,
    // or an error other than "no fix yet" (access refused, the source
    // closed or broken).
    struct Listener
    {
        std::function<void(double latitude, double longitude)> position;
        std::function<void()> failed;
    };

    // One Qt source, asked for fixes between start() and stop(); reports
    // nothing once destroyed.
    class Source
    {
    public:
        virtual ~Source() = default;
        // False when the source failed at once.
        virtual bool start(int intervalMs) = 0;
        virtual void stop() = 0;
    };

    // The NMEA source `nmea` names (as Qt's "nmea" plugin takes its
    // "nmea.source"), or the platform's default when it is empty; null when
    // there is none.
    virtual std::unique_ptr<Source> open(const QString &nmea, Listener listener) = 0;
    // Takes over a Qt source (null: none).
    virtual std::unique_ptr<Source> adopt(QGeoPositionInfoSource *source, Listener listener) = 0;

protected:
    ~PositionDevices() = default;
};
