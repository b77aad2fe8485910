#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <functional>

class QGeoPositionInfoSource;
class QTimer;

// A point on the earth in decimal degrees (WGS 84).
struct GeoPosition
{
    double latitude = 0.0;
    double longitude = 0.0;

    // Both finite and within -90..90 and -180..180.
    bool isValid() const;
};

// The device's current position, one request at a time: each request ends
// with exactly one answer, positionFound() or unavailable(). A request that
// has no answer within timeLimitMs() ends as unavailable, so a screen that
// locks itself while asking is always unlocked again.
//
// Answers never arrive inside requestPosition(): even a source that knows
// at once that it has nothing answers from the event loop.
class PositionSource : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeLimitMs = 30000;
    // What the device is asked for while a request waits for its first fix.
    static constexpr int UpdateIntervalMs = 100;
    // Gives a desktop without a position device of its own a source of NMEA
    // sentences: what Qt's "nmea" plugin takes as its "nmea.source" (a file
    // of sentences, replayed from its start for each source made;
    // "serial:/dev/ttyACM0"; "socket://host:port"). Unset or empty: the
    // platform's default source.
    static constexpr QLatin1StringView NmeaSourceSetting { "location/nmeaSource" };

    // Why a request ended unavailable.
    enum class Failure {
        None,
        NoSource, // none offered, access refused, the source closed or broken
        NoFix, // the source gave no position within the time limit
    };

    using Factory = std::function<PositionSource *(QObject *parent)>;

    ~PositionSource() override;

    // The source the app uses: the device's own (Qt Positioning, through
    // the location module loaded at the first one made: the NMEA source the
    // setting names, else the platform's default) unless a test replaced
    // the factory. Owned by parent.
    static PositionSource *create(QObject *parent = nullptr);
    // Tests put their double here; an empty factory brings back the device's.
    static void setFactory(Factory factory);

    // The device's source over a Qt source, which it takes over (unless the
    // location module does not load: then the source stays its caller's);
    // null (the platform offers none) makes every request unavailable.
    static PositionSource *fromQt(QGeoPositionInfoSource *source, QObject *parent = nullptr);

    // False, and nothing starts, while a request runs.
    bool requestPosition();
    bool isRunning() const { return m_running; }

    // For requests started from now on; a value <= 0 brings back the default.
    void setTimeLimitMs(int ms);
    int timeLimitMs() const { return m_timeLimitMs; }

    // Why the last request ended unavailable; None after a position.
    Failure failure() const { return m_failure; }

    // "lat^lng" for the reverse address look-up, each in decimal degrees in
    // the shortest form that reads back as the same double ("18.52^73.85"),
    // with a "." point whatever the locale and no exponent; empty for an
    // invalid position.
    static QString searchText(const GeoPosition &position);

Q_SIGNALS:
    void positionFound(const GeoPosition &position);
    void unavailable();

protected:
    explicit PositionSource(QObject *parent = nullptr);

    // Starts asking the device; an answer comes through answerPosition() or
    // answerUnavailable(), from the event loop.
    virtual void startRequest() = 0;
    // The request ended (answered or timed out): stop asking.
    virtual void stopRequest() = 0;

    // Only the first answer of a running request counts; an invalid
    // position is no answer.
    void answerPosition(const GeoPosition &position);
    void answerUnavailable(Failure why = Failure::NoSource);

private:
    void finish();

    QTimer *m_timer;
    int m_timeLimitMs = DefaultTimeLimitMs;
    bool m_running = false;
    Failure m_failure = Failure::None;
    // Inside startRequest(): answers wait for the event loop. The serial
    // keeps such a late answer from ending a later request.
    bool m_starting = false;
    quint64 m_serial = 0;
};

Q_DECLARE_METATYPE(GeoPosition)
