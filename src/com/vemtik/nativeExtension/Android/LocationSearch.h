#pragma once

#include "com/vemtik/nativeExtension/Android/LocationEvent.h"
#include "com/vemtik/nativeExtension/Android/NativeServiceWrapper.h"
#include "events/EventDispatcher.h"
#include "native/NativeCalls.h"

#include <optional>

// The current place and the address of a point. Each request is answered by
// one notice: the wrapper is subscribed from the request to that notice,
// whatever its code, and only "LOCATION_FOUND" is dispatched.
class LocationSearch : public NativeServiceWrapper, public EventDispatcher<LocationEvent>
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView ContextType = NativeCalls::Location::Context;

    // Failure texts of locationSearch().
    static constexpr QLatin1StringView AddressError = NativeCalls::Location::AddressError;
    static constexpr QLatin1StringView NoAddress = NativeCalls::Location::NoAddress;
    // Texts of getCurrentLocation() other than a place.
    static constexpr QLatin1StringView LOCATION_ALREADY_REGISTERED
        = NativeCalls::Location::LOCATION_ALREADY_REGISTERED;
    static constexpr QLatin1StringView GPS_IS_OFF = NativeCalls::Location::GPS_IS_OFF;
    static constexpr QLatin1StringView NO_INTERNET_CONNECTION
        = NativeCalls::Location::NO_INTERNET_CONNECTION;

    // A place the device is at.
    struct Place
    {
        QString name;
        QString id;
        bool alreadyRegistered = false; // the place is saved already
    };

    explicit LocationSearch(QObject *parent = nullptr);

    // Text of coordinates(); answered with the address of that point.
    void locationSearch(const QString &text);
    // Answered with the current place.
    void getCurrentLocation();
    void removeListener();

    // Latitude, "^", longitude, in decimal degrees as
    // PositionSource::searchText() writes them; empty for a point off the
    // globe.
    static QString coordinates(double latitude, double longitude);
    // The address of a locationSearch() answer; none on its failure texts.
    static std::optional<QString> address(const QString &data);
    // The place of a getCurrentLocation() answer: "name^id", or
    // "LOCATION_ALREADY_REGISTERED^name^id". None for "GPS_IS_OFF",
    // "NO_INTERNET_CONNECTION", the empty text (nothing found) and any text
    // whose fields cannot be read by position (too few, too many, no id).
    static std::optional<Place> currentPlace(const QString &data);

protected:
    void handleStatus(const QString &code, const QString &level) override;
};
