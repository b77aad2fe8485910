/*
 * Answers a capture with the nearest saved place, or registers a new one at the position found.
 * Control runs asynchronously from currentPlace() through a position source to placeAt(), which
 * reads the saved rows, and on to decide(), which searches them with nearest() and falls back to
 * registerPlace(). The answer function travels along in the callbacks. m_unwritten ties captures
 * together: it holds places whose insert is still under way, so a second capture nearby finds them
 * before the database can.
 */
#include "native/DesktopPlaceService.h"

#include "caret/CaretCodec.h"
#include "clock/Clock.h"
#include "native/NativeCalls.h"
#include "sqlite/AsyncSqliteConnection.h"

#include <QLocale>
#include <QTimer>
#include <QUuid>
#include <QtMath>
#include <cmath>

namespace {

constexpr double kEarthRadiusMetres = 6371008.8;
constexpr int kNameDecimals = 5;

// Places named by hand hold 0 for every coordinate, and an upgraded file may
// hold none.
const QString kSavedPlaces = QStringLiteral(R"(
    SELECT ULocationID, LocationName, DegLat, DegLng FROM Location
    WHERE isDeleted = 0 AND DegLat IS NOT NULL AND DegLng IS NOT NULL
        AND NOT (DegLat = 0 AND DegLng = 0)
)");

// The placeholders are bound by position, so the column order must match the value list in
// registerPlace().
const QString kInsertPlace = QStringLiteral(R"(
    INSERT INTO Location (ULocationID, UserID, LocationName, DegLat, DegLng, RadLat, RadLng,
        SinRadLat, SinRadLng, CosRadLat, CosRadLng, isSynced, isDeleted, CreatedDateTime,
        LastModifiedDateTime)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
)");

// Rounds before formatting, so the shortest text for the number has no more than five decimals:
// 13.4049541 becomes "13.40495" and 52.5200001 becomes "52.52".
QString degrees(double value)
{
    const double scale = std::pow(10.0, kNameDecimals);
    const double rounded = std::round(value * scale) / scale;
    // "-0" would be another name for the same spot.
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', QLocale::FloatingPointShortest);
}

} // namespace

DesktopPlaceService::DesktopPlaceService(QObject *parent)
    : QObject(parent)
{
}

void DesktopPlaceService::setMainDatabase(Connection connection, const QString &deviceId)
{
    m_connection = std::move(connection);
    m_deviceId = deviceId;
}

QString DesktopPlaceService::nameOf(const GeoPosition &position)
{
    return degrees(position.latitude) + QStringLiteral(", ") + degrees(position.longitude);
}

double DesktopPlaceService::distanceMetres(const GeoPosition &a, const GeoPosition &b)
{
    // Haversine: well-conditioned for the short distances that matter here.
    const double dLat = qDegreesToRadians(b.latitude - a.latitude);
    // Needs no wrapping at the 180th meridian: from 179.999 to -179.999 the difference is
    // -359.998, and the squared sine of its half equals that of 0.001 degrees.
    const double dLng = qDegreesToRadians(b.longitude - a.longitude);
    const double h = std::pow(std::sin(dLat / 2), 2)
        + std::cos(qDegreesToRadians(a.latitude)) * std::cos(qDegreesToRadians(b.latitude))
            * std::pow(std::sin(dLng / 2), 2);
    // Rounding can lift the root slightly above 1 for nearly opposite points, where asin would
    // give NaN.
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(h)));
}

void DesktopPlaceService::currentPlace(Answer answer)
{
    if (!m_connection) {
        qWarning("Desktop places: no main database to keep places in");
        // From the event loop, as every other answer.
        QTimer::singleShot(0, this, [answer] { answer(QString()); });
        return;
    }
    // This capture gets a source of its own, so overlapping captures do not receive one another's
    // fixes. The handlers use deleteLater() because they run inside the source's own signal.
    auto *source = PositionSource::create(this);
    source->setTimeLimitMs(m_fixTimeLimitMs);
    connect(source, &PositionSource::positionFound, this,
        [this, source, answer](const GeoPosition &position) {
            source->deleteLater();
            placeAt(position, answer);
        });
    connect(source, &PositionSource::unavailable, this, [source, answer] {
        source->deleteLater();
        answer(source->failure() == PositionSource::Failure::NoFix
                ? QString()
                : QString(NativeCalls::Location::GPS_IS_OFF));
    });
    // Comes last, so that a result reported during this very call would find both handlers
    // connected.
    source->requestPosition();
}

void DesktopPlaceService::placeAt(const GeoPosition &position, const Answer &answer)
{
    const std::shared_ptr<AsyncSqliteConnection> conn = m_connection();
    if (!conn) {
        answer(QString());
        return;
    }
    // A read never waits for the editor's transaction: it runs inside it when
    // one is open and sees that transaction's own renames and deletions.
    conn->execute(
        kSavedPlaces, {}, this,
        [this, position, answer](const SqliteResult &saved) { decide(position, saved, answer); },
        [answer](const SqliteError &error) {
            qWarning("Desktop places: saved places unreadable: %s", qPrintable(error.message));
            answer(QString());
        });
}

void DesktopPlaceService::decide(
    const GeoPosition &position, const SqliteResult &saved, const Answer &answer)
{
    QList<Place> places;
    for (const QVariantMap &row : saved.rows) {
        places.append({ row.value(QStringLiteral("ULocationID")).toString(),
            row.value(QStringLiteral("LocationName")).toString(),
            { row.value(QStringLiteral("DegLat")).toDouble(),
                row.value(QStringLiteral("DegLng")).toDouble() } });
    }
    // The pointer leads into places or m_unwritten and must be used before either list changes.
    // registerPlace() appends to the latter, and is reached only when nothing was found.
    if (const Place *known = nearest(places, position)) {
        // A name the user gave may hold a "^", which would shift the id.
        answer(CaretCodec::join({ NativeCalls::Location::LOCATION_ALREADY_REGISTERED,
            CaretCodec::userField(known->name), known->id }));
        return;
    }
    // Asked for again, since the connection may have been closed or reopened while the read was
    // running.
    const std::shared_ptr<AsyncSqliteConnection> conn = m_connection();
    if (!conn) {
        answer(QString());
        return;
    }
    const Place made = registerPlace(*conn, position);
    answer(CaretCodec::join({ made.name, made.id }));
}

const DesktopPlaceService::Place *DesktopPlaceService::nearest(
    const QList<Place> &saved, const GeoPosition &position) const
{
    const Place *best = nullptr;
    // Starting at the limit lets one comparison do both the range check and the search for the
    // minimum: 0.0005 degrees of latitude are about 56 m and match, 0.001 degrees are about 111 m
    // and do not.
    double bestMetres = NearbyMetres;
    for (const QList<Place> *list : { &saved, &m_unwritten }) {
        for (const Place &place : *list) {
            if (!place.at.isValid())
                continue;
            const double metres = distanceMetres(place.at, position);
            // Inclusive, so a place at exactly NearbyMetres counts, and of two equally distant
            // places the later one wins.
            if (metres <= bestMetres) {
                best = &place;
                bestMetres = metres;
            }
        }
    }
    return best;
}

DesktopPlaceService::Place DesktopPlaceService::registerPlace(
    AsyncSqliteConnection &conn, const GeoPosition &position)
{
    Place place { m_deviceId + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
        nameOf(position), position };
    // Listed before the insert is handed over, so a capture decided in the meantime gets this id
    // and not a second place at the same spot.
    m_unwritten.append(place);
    const double lat = qDegreesToRadians(position.latitude);
    const double lng = qDegreesToRadians(position.longitude);
    const QDateTime now = Clock::nowUtc().toUTC();
    const QVariantList values { place.id, 1, place.name, position.latitude, position.longitude, lat,
        lng, std::sin(lat), std::sin(lng), std::cos(lat), std::cos(lng), 0, 0, now, now };
    // The entry is found again by its id, since other captures may have added or removed entries
    // by then.
    const QString id = place.id;
    const auto written
        = [this, id] { m_unwritten.removeIf([&id](const Place &p) { return p.id == id; }); };
    // Success and failure both take the entry off the list. After a failed insert it no longer
    // stands for the spot, so a later capture there can register a new place.
    conn.executeOutsideTransaction(
        kInsertPlace, values, this, [written](const SqliteResult &) { written(); },
        [written, id](const SqliteError &error) {
            written();
            qWarning("Desktop places: place %s not saved: %s", qPrintable(id),
                qPrintable(error.message));
        });
    return place;
}
