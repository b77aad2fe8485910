#pragma once

#include "com/model/DataModel/DataAccess.h"

#include <QString>

// Saved places (table Location) and the events and reminders bound to one of
// them (EventReminder.UContextID), month by month.
//
// Operations return nothing; answers travel on the bus. The object may be
// dropped right after the call.
class LocationDAO
{
public:
    static constexpr QLatin1StringView GET_ALL_LOCATION { "GET_ALL_LOCATION" };
    static constexpr QLatin1StringView GET_ALL_NOTES_OF_LOCATION { "GET_ALL_NOTES_OF_LOCATION" };
    static constexpr QLatin1StringView LOCATION_CHANGED { "LOCATION_CHANGED" };
    static constexpr QLatin1StringView TOAST_PREFIX { "LocationDAO Error..." };

    // Both end with "LOCATION_CHANGED" (id and name) when the note editor is
    // active, otherwise with the place list.
    void createLocation(const QString &name);
    void updateLocation(const QString &name, const QString &locationId);
    // Delete pair; the place's events and reminders keep its id. No answer;
    // done follows once the pair succeeded.
    void deleteLocation(const QString &locationId, DataAccess::Then done = {});
    // "GET_ALL_LOCATION" on "DATE_SELECTED", oldest place first. onError
    // replaces the toast (DataAccess::Dao(TOAST_PREFIX).onError() shows it).
    void getAllLocation(DataAccess::ErrorHandler onError = {});
    // "GET_ALL_NOTES_OF_LOCATION" on "Tovra_Event", selContextID = the place.
    void getMonths(const QString &locationId);
    void getEvtRemOfLocation(const QString &locationId, const QString &month, int offset);

    static MonthPaging::Listing listing(const QString &locationId);
};
