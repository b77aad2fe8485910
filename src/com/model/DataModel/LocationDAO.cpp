/*
 * Turns each place operation into one SQL statement handed to a shared stateless Dao, with the
 * follow-up passed along as a callback. Creating and renaming share one completion, which may
 * itself start the list query. The items of a place go through MonthPaging instead: both entry
 * points rebuild the same listing, which supplies the month query and a function making the
 * statement for one page. Nothing is kept in the object between calls.
 */
#include "com/model/DataModel/LocationDAO.h"

#include "com/events/TovraEvent.h"
#include "com/model/Class/OptionDataClass.h"

using namespace DataAccess;

namespace {

constexpr Dao kDao { LocationDAO::TOAST_PREFIX };

// After a create or rename: the note editor learns the place, any other
// screen gets the list again.
Then completeChange(const QString &id, const QString &name)
{
    // Captures copies, since this runs after the write, when the caller's strings and the DAO may
    // be gone.
    return [id, name] {
        if (!isNoteEditorActive()) {
            LocationDAO().getAllLocation();
            return;
        }
        OptionDataClass data;
        data.Action = LocationDAO::LOCATION_CHANGED;
        data.selContextID = id;
        data.selContextName = name;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    };
}

} // namespace

void LocationDAO::createLocation(const QString &name)
{
    // Made before the insert so that the row and the completion carry the same id.
    const QString id = newRecordId();
    const QDateTime now = stampNow();
    // Values bind by position: id, user 1 and name, then ten zeros (eight coordinate columns,
    // isSynced, isDeleted), then one stamp for both dates.
    kDao.write(R"(
            INSERT INTO Location (ULocationID, UserID, LocationName, DegLat, DegLng, RadLat,
                RadLng, SinRadLat, SinRadLng, CosRadLat, CosRadLng, isSynced, isDeleted,
                CreatedDateTime, LastModifiedDateTime)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
        )",
        { id, 1, name, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, now, now }, completeChange(id, name));
}

void LocationDAO::updateLocation(const QString &name, const QString &locationId)
{
    // Clearing isSynced marks the renamed row as not synced, as a new row is.
    kDao.write(R"(
            UPDATE Location SET LocationName = ?, LastModifiedDateTime = ?, isSynced = 0
            WHERE ULocationID = ?
        )",
        { name, stampNow(), locationId }, completeChange(locationId, name));
}

void LocationDAO::deleteLocation(const QString &locationId, Then done)
{
    kDao.deletePair(QStringLiteral("Location"), { { QStringLiteral("ULocationID"), locationId } },
        std::move(done));
}

void LocationDAO::getAllLocation(ErrorHandler onError)
{
    // The total is repeated on every row, so an empty list carries no LocationCount.
    kDao.answer(R"(
            SELECT *, (SELECT COUNT(*) FROM Location WHERE isDeleted = 0) AS LocationCount
            FROM Location WHERE isDeleted = 0 ORDER BY CreatedDateTime ASC
        )",
        {}, Answer(TovraEvent::DATE_SELECTED, GET_ALL_LOCATION), std::move(onError));
}

MonthPaging::Listing LocationDAO::listing(const QString &locationId)
{
    MonthPaging::Listing l;
    l.mode = GET_ALL_NOTES_OF_LOCATION;
    l.dao = kDao;
    l.selContextID = locationId;
    // These rows keep their stored UTC stamps (as UTC date-times).
    l.stamps = Stamps::utc();
    // strftime pads with zeros, so sorting as text is also sorting by date: 2024/12 comes before
    // 2024/09.
    l.months.sql = QStringLiteral(R"(
        SELECT DISTINCT strftime('%m', CreatedDateTime) AS Month,
            strftime('%Y', CreatedDateTime) AS Year
        FROM EventReminder WHERE UContextID = ? AND isDeleted = 0
        ORDER BY Year DESC, Month DESC
    )");
    l.months.params = { locationId };
    const int size = pageSize(PageKind::LocationItems);
    l.page = [locationId, size](const MonthWindow &w, int offset) {
        // Numbered parameters let one bound value serve the subqueries and the outer filter. The
        // window is half-open, so a row stamped exactly at ?3 belongs to the next one. Count
        // covers the window and EventReminderCount the whole place, both regardless of LIMIT.
        // Creation date picks the month but last change sets the order: an item created in March
        // and edited in May stays under March, near the top.
        static const QString sql = QStringLiteral(R"(
            SELECT e.*,
                (SELECT COUNT(*) FROM EventReminder c WHERE c.UContextID = ?1 AND c.isDeleted = 0
                    AND c.CreatedDateTime >= ?2 AND c.CreatedDateTime < ?3) AS Count,
                (SELECT COUNT(*) FROM EventReminder c WHERE c.UContextID = ?1
                    AND c.isDeleted = 0) AS EventReminderCount
            FROM EventReminder e
            WHERE e.UContextID = ?1 AND e.isDeleted = 0
                AND e.CreatedDateTime >= ?2 AND e.CreatedDateTime < ?3
            ORDER BY e.LastModifiedDateTime DESC LIMIT ?4 OFFSET ?5
        )");
        return Statement { sql, { locationId, w.firstText(), w.nextText(), size, offset } };
    };
    return l;
}

void LocationDAO::getMonths(const QString &locationId)
{
    MonthPaging::requestMonths(listing(locationId));
}

void LocationDAO::getEvtRemOfLocation(const QString &locationId, const QString &month, int offset)
{
    MonthPaging::requestPage(listing(locationId), month, offset);
}
