#pragma once

#include "location/PositionSource.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class AsyncSqliteConnection;
struct SqliteResult;

// "getLocation" on a desktop: finds and registers the current place as the
// phone's native location service does.
//
// The position comes from PositionSource (the setting "location/nmeaSource"
// names an NMEA source). The nearest saved place within NearbyMetres is the
// current place: "LOCATION_ALREADY_REGISTERED^name^id". Otherwise a new
// Location row is saved and the answer is "name^id"; with no address look-up
// it is named by its coordinates ("52.52, 13.405"). Places named by hand hold
// 0 for their coordinates and are never found this way. No source (the named
// one missing, none on the system, access refused): "GPS_IS_OFF". No fix in
// time, or no readable main database: the empty text.
//
// The picker is opened from the note editor, which holds a transaction open
// on the app's asynchronous connection while the note is edited. The new row
// goes through executeOutsideTransaction(), so it neither joins that
// transaction (a discarded note keeps the place) nor waits on the UI thread.
// A connection of our own would wait on the editor's read lock and make the
// editor's next write fail with "database is locked". The answer does not wait
// for the row: until it is written, a capture near it finds it all the same.
class DesktopPlaceService : public QObject
{
    Q_OBJECT
public:
    // Fixes taken at one spot scatter by some tens of metres (more indoors,
    // and with the Wi-Fi positioning desktops rely on); a saved place stands
    // for a building or a shop. Within this distance a spot is the place
    // saved there.
    static constexpr double NearbyMetres = 100.0;
    // How long a capture waits for a first fix; the picker shows nothing
    // meanwhile.
    static constexpr int DefaultFixTimeLimitMs = 15000;

    using Connection = std::function<std::shared_ptr<AsyncSqliteConnection>()>;
    using Answer = std::function<void(const QString &reply)>;

    explicit DesktopPlaceService(QObject *parent = nullptr);

    // The app's asynchronous connection to its main database (asked at each
    // capture, as it may be reopened) and the device id its record ids
    // begin with. Until set, every capture answers the empty text.
    void setMainDatabase(Connection connection, const QString &deviceId);
    void setFixTimeLimitMs(int ms) { m_fixTimeLimitMs = ms; }

    // One capture: answer gets exactly one reply, never inside this call.
    void currentPlace(Answer answer);

    // "lat, lng" in decimal degrees, rounded to 5 places (about a metre),
    // without trailing zeros.
    static QString nameOf(const GeoPosition &position);
    // Along the earth's surface (a sphere of the mean radius).
    static double distanceMetres(const GeoPosition &a, const GeoPosition &b);

private:
    struct Place
    {
        QString id;
        QString name;
        GeoPosition at;
    };

    void placeAt(const GeoPosition &position, const Answer &answer);
    void decide(const GeoPosition &position, const SqliteResult &saved, const Answer &answer);
    // Saves a new place there (the row follows) and returns it.
    Place registerPlace(AsyncSqliteConnection &conn, const GeoPosition &position);
    // The nearest within NearbyMetres, of those saved and those still to be
    // written.
    const Place *nearest(const QList<Place> &saved, const GeoPosition &position) const;

    Connection m_connection;
    QString m_deviceId;
    int m_fixTimeLimitMs = DefaultFixTimeLimitMs;
    // Registered, their rows not written yet.
    QList<Place> m_unwritten;
};
