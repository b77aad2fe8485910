/*
 * Asks the native side for an address or the current place, and offers static readers for the text
 * that comes back. Requests subscribe first and then call; handleStatus() ends the subscription
 * and dispatches the raw text, which the listener reads with address() or currentPlace(),
 * depending on what it asked.
 */
#include "com/vemtik/nativeExtension/Android/LocationSearch.h"

#include "caret/CaretCodec.h"
#include "location/PositionSource.h"

LocationSearch::LocationSearch(QObject *parent)
    : NativeServiceWrapper(ContextType, QString(), parent)
{
    context();
}

void LocationSearch::locationSearch(const QString &text)
{
    subscribe();
    callNative(NativeCalls::Location::searchLocation, { text });
}

void LocationSearch::getCurrentLocation()
{
    subscribe();
    callNative(NativeCalls::Location::getLocation);
}

void LocationSearch::removeListener()
{
    unsubscribe();
}

QString LocationSearch::coordinates(double latitude, double longitude)
{
    return PositionSource::searchText({ latitude, longitude });
}

std::optional<QString> LocationSearch::address(const QString &data)
{
    if (data.trimmed().isEmpty() || data == AddressError || data == NoAddress)
        return std::nullopt;
    return data;
}

std::optional<LocationSearch::Place> LocationSearch::currentPlace(const QString &data)
{
    if (data.isEmpty() || data == GPS_IS_OFF || data == NO_INTERNET_CONNECTION)
        return std::nullopt;
    QStringList fields = CaretCodec::split(data);
    Place place;
    // Dropping the marker lets both forms share the check below:
    // "LOCATION_ALREADY_REGISTERED^Home^42" leaves "Home" and "42".
    if (fields.first() == LOCATION_ALREADY_REGISTERED) {
        place.alreadyRegistered = true;
        fields.removeFirst();
    }
    if (fields.size() != 2 || fields.at(0).isEmpty() || fields.at(1).isEmpty())
        return std::nullopt;
    place.name = fields.at(0);
    place.id = fields.at(1);
    return place;
}

void LocationSearch::handleStatus(const QString &code, const QString &level)
{
    // Comes before the dispatch, so a request made by a listener during it stays subscribed.
    unsubscribe();
    if (code == LocationEvent::LOCATION_FOUND)
        dispatchEvent(LocationEvent(code, level));
}
