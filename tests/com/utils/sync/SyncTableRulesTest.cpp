#include "com/utils/sync/SyncTableRules.h"

#include "clock/Clock.h"

#include <gtest/gtest.h>

namespace {

class MapRow final : public SyncRowView
{
public:
    explicit MapRow(QVariantMap values)
        : m_values(std::move(values))
    {
    }
    QVariant value(const QString &column) const override { return m_values.value(column); }

private:
    QVariantMap m_values;
};

// Two synced, live rows: the master's wins only with the later stamp, and an
// unreadable stamp is earlier than any other. Stamps in the stored form are
// compared as they are; every other form is read as a time.
TEST(SyncTableRules, TheLaterStampWinsWhateverItsForm)
{
    const struct
    {
        const char *master;
        const char *local;
        bool wins;
    } cases[] = {
        { "2026-03-02 10:00:00.000", "2026-03-01 10:00:00.000", true },
        { "2026-03-01 10:00:00.000", "2026-03-02 10:00:00.000", false },
        { "2026-03-01 10:00:00.001", "2026-03-01 10:00:00.000", true },
        { "2026-03-01 10:00:00.000", "2026-03-01 10:00:00.000", false },
        { "2026-03-01T10:00:00.000", "2026-03-01 09:00:00.000", true },
        { "2026-03-01 09:00:00.000", "2026-03-01T10:00:00.000", false },
        { "2026-03-01 10:00:00.000 ", "2026-03-01 09:00:00.000", true },
        { "2026-03-01 10:00:00", "2026-03-01 09:59:59.999", true },
        // Read as 10:00:00.000: the same time, so not later.
        { "2026-03-01 10:00:00.5xx", "2026-03-01 10:00:00.000", false },
        { "2026-02-30 10:00:00.000", "2026-01-01 10:00:00.000", false },
        { "2026-01-01 10:00:00.000", "2026-02-30 10:00:00.000", true },
        { "2026-03-01 24:00:00.000", "2026-03-01 10:00:00.000", false },
        { "0000-01-01 00:00:00.000", "0001-01-01 00:00:00.000", false },
        { "0001-01-01 00:00:00.000", "0000-01-01 00:00:00.000", true },
        { "2026-03-01 10:00:00.000", "", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.master) + " over " + c.local);
        EXPECT_EQ(SyncTableRules::masterWins({ 1, 0, c.master }, { 1, 0, c.local }), c.wins);
    }
}

// An active alarm whose time is over in the clock's zone is merged expired;
// a time still to come, or one that cannot be read, leaves it active. The
// zones far from UTC put a local time a day off the UTC date.
TEST(SyncTableRules, AnActiveAlarmIsExpiredByItsTimeInTheClocksZone)
{
    const SyncTableRule *alerts = SyncTableRules::find("Alerts");
    ASSERT_NE(alerts, nullptr);
    const QDateTime now = QDateTime::fromString("2026-06-01T12:00:00Z", Qt::ISODate);
    const struct
    {
        const char *zone;
        QVariant remindAt;
        const char *status;
    } cases[] = {
        { "UTC", "2026-06-01 11:59:00.000", "Expired" },
        { "UTC", "2026-06-01 12:01:00.000", "Active" },
        { "UTC", "2026-05-29 23:00:00.000", "Expired" },
        { "UTC", "2026-06-04 00:00:00.000", "Active" },
        { "UTC", "2030-01-01 08:00:00.000", "Active" },
        { "UTC", " 2026-05-01 08:00:00.000", "Expired" },
        { "UTC", "2026-06-04 99:00:00.000", "Active" },
        { "UTC", "2026-13-01 08:00:00.000", "Active" },
        { "UTC", QVariant(), "Active" },
        // 02:00 on 2 June there.
        { "Pacific/Kiritimati", "2026-06-02 01:00:00.000", "Expired" },
        { "Pacific/Kiritimati", "2026-06-02 03:00:00.000", "Active" },
        // 01:00 on 1 June there.
        { "Pacific/Pago_Pago", "2026-06-01 00:30:00.000", "Expired" },
        { "Pacific/Pago_Pago", "2026-06-01 01:30:00.000", "Active" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.remindAt.toString().toStdString());
        ScopedClock clock(now, c.zone);
        const MapRow row({ { "Status", "Active" }, { "RemindAt", c.remindAt } });
        for (const bool update : { false, true })
            EXPECT_EQ(
                SyncTableRules::valueFor(*alerts, "Status", row, now, update).toString(), c.status);
    }
}

} // namespace
