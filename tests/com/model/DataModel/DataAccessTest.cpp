/*
 * Tests the data access layer: record ids, reading stored stamps in a zone, month windows and page
 * sizes, delete and write forms, and month-by-month paging. Most tests pin the clock and its zone
 * with ScopedClock, make a small SQLite table of their own, and compare what the layer returns or
 * leaves in the table. Statements sent through a Dao or MonthPaging finish later, so a test waits
 * with drain(), waitFor() or qWaitFor() before it looks at rows, toasts or answers. AppModel is a
 * singleton, so the paging tests set its Moredata and loadingData before they rely on them.
 */
#include "com/model/DataModel/DataAccess.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/Class/ErrorDataClass.h"
#include "support/MainDbFixture.h"

#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

using namespace DataAccess;

class DataAccessTest : public MainDbFixture
{
};

TEST_F(DataAccessTest, RecordIdIsDeviceIdFollowedByA36CharacterUniqueId)
{
    // The address has 17 characters, so mid(17) leaves exactly the unique part: 8+4+4+4+12 hex
    // digits and 4 dashes make 36. The pattern takes upper case only and is anchored at both ends,
    // so a brace or a lower-case digit would fail it.
    AppModel::getInstance().deviceMACAddress = QStringLiteral("A1:B2:C3:D4:E5:F6");
    const QString a = newRecordId();
    const QString b = newRecordId();
    ASSERT_TRUE(a.startsWith(QStringLiteral("A1:B2:C3:D4:E5:F6")));
    const QString uid = a.mid(17);
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(uid)
                    .hasMatch())
        << uid.toStdString();
    // Both ids share the device address, so only the unique part can make them differ.
    EXPECT_NE(a, b);
}

TEST_F(DataAccessTest, StampIsTheUtcWallClockOfNowWhateverTheZone)
{
    // 00:30 on 1 May in Tokyo is nine hours ahead of UTC, so the stored text must fall on the day
    // before: 15:30 on 30 April. A stamp taken from the zone's own fields would show the wrong day
    // and month.
    ScopedClock clock(
        QDateTime::fromString("2024-05-01T00:30:00+09:00", Qt::ISODate), "Asia/Tokyo");
    exec("CREATE TABLE t (v DATETIME)");
    exec("INSERT INTO t VALUES (?)", { stampNow() });
    // The text always carries three digits of milliseconds, here .000. Stamps are compared as text
    // in SQL, so a fixed width keeps their order equal to the order in time.
    EXPECT_EQ(scalar("SELECT v FROM t").toString(), "2024-04-30 15:30:00.000");
}

// A process zone of its own for one test, put back afterwards.
class ScopedProcessZone
{
public:
    // Both members are read in the initializer list, before the body overwrites TZ; read later
    // they would hold the new zone.
    explicit ScopedProcessZone(const QByteArray &tz)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
    }
    ~ScopedProcessZone()
    {
        // m_had separates a variable that was not set from one that was set to nothing, so an
        // unset TZ is removed again instead of being left behind as an empty one.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
    }

private:
    bool m_had;
    QByteArray m_old;
};

// One row is one stored instant and the reading expected of it, for example 15:30 UTC on 30 April
// as 00:30 on 1 May at 540 minutes.
struct StampCase
{
    const char *name;
    const char *zone;
    const char *stored; // UTC
    const char *local; // what the screens get
    int offsetMinutes; // of that local reading
};

// WithParamInterface is used beside the fixture because TestWithParam would bring in a second
// testing::Test base.
class LocalStamps : public DataAccessTest, public testing::WithParamInterface<StampCase>
{
};

// Reads the stored text back in two ways, through a query whose rows are converted in place and
// through the single-text functions, and expects the same instant, local fields and offset from
// both.
TEST_P(LocalStamps, StoredUtcReadsBackAsTheSameInstantInTheClockZone)
{
    const StampCase &c = GetParam();
    ScopedClock clock(QDateTime::fromString("2024-06-01T12:00:00Z", Qt::ISODate), c.zone);
    // The process zone is far from every row's: the reading must not follow it.
    ScopedProcessZone processZone("Pacific/Kiritimati");
    exec("CREATE TABLE t (CreatedDateTime DATETIME)");
    exec("INSERT INTO t VALUES (?)", { QString::fromLatin1(c.stored) });
    auto rows = query("SELECT CreatedDateTime FROM t");
    toLocalStamps(rows, { "CreatedDateTime" });
    const QDateTime dt = rows.value(0).value("CreatedDateTime").toDateTime();
    ASSERT_TRUE(dt.isValid());
    EXPECT_EQ(dt.toString("yyyy-MM-dd HH:mm:ss"), c.local);
    // Going back to UTC must give the stored text again. left(19) cuts the milliseconds, since
    // "yyyy-MM-dd HH:mm:ss" is 19 characters long.
    EXPECT_EQ(dt.toUTC().toString("yyyy-MM-dd HH:mm:ss"), QString::fromLatin1(c.stored).left(19));
    // offsetFromUtc() counts seconds and the table minutes: Kathmandu's 345 minutes are 20700
    // seconds. In a repeated hour the local text is the same twice, so the offset is what tells
    // the rows apart.
    EXPECT_EQ(dt.offsetFromUtc(), c.offsetMinutes * 60);
    // Without a zone argument the reading uses the clock's zone; the byte form below is handed
    // that zone explicitly and must agree.
    EXPECT_EQ(localFromUtcText(QString::fromLatin1(c.stored)), dt);
    const QDateTime fromBytes = localFromUtcText(QByteArrayView(c.stored), Clock::zone());
    EXPECT_EQ(fromBytes, dt);
    // QDateTime's == compares instants only, so two equal values may still be in different zones.
    // The zone therefore needs its own check.
    EXPECT_EQ(fromBytes.timeZone(), dt.timeZone());
}

// The Berlin rows of 31 March lie on both sides of 01:00 UTC, when 02:00 becomes 03:00: 00:30 UTC
// reads 01:30 at +1, and 01:30 UTC reads 03:30 at +2, one hour apart in time but two on the wall.
// The lambda turns each row's name into the test's name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Zones, LocalStamps,
    testing::Values(StampCase { "TokyoPastMidnight", "Asia/Tokyo", "2024-04-30 15:30:00.000",
                        "2024-05-01 00:30:00", 9 * 60 },
        StampCase { "NewYorkBeforeMidnight", "America/New_York", "2024-03-01 02:00:00.000",
            "2024-02-29 21:00:00", -5 * 60 },
        StampCase { "BerlinSummerTime", "Europe/Berlin", "2024-03-31 01:30:00.000",
            "2024-03-31 03:30:00", 2 * 60 },
        StampCase { "BerlinWinterTime", "Europe/Berlin", "2024-03-31 00:30:00.000",
            "2024-03-31 01:30:00", 60 },
        // 27 October 2024: 03:00 CEST goes back to 02:00 CET, so 02:30 comes
        // twice. The stored instant tells the two apart.
        StampCase { "BerlinRepeatedHourFirst", "Europe/Berlin", "2024-10-27 00:30:00.000",
            "2024-10-27 02:30:00", 2 * 60 },
        StampCase { "BerlinRepeatedHourSecond", "Europe/Berlin", "2024-10-27 01:30:00.000",
            "2024-10-27 02:30:00", 60 },
        // UTC+5:45 at a month end: the last UTC evening of January is February there.
        StampCase { "KathmanduMonthEnd", "Asia/Kathmandu", "2024-01-31 18:20:00.000",
            "2024-02-01 00:05:00", 5 * 60 + 45 },
        // 3 November 2024: 01:30 comes twice in New York (EDT, then EST).
        StampCase { "NewYorkRepeatedHourFirst", "America/New_York", "2024-11-03 05:30:00.000",
            "2024-11-03 01:30:00", -4 * 60 },
        StampCase { "NewYorkRepeatedHourSecond", "America/New_York", "2024-11-03 06:30:00.000",
            "2024-11-03 01:30:00", -5 * 60 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(DataAccessTest, UnreadableStampsBecomeInvalidInEitherReading)
{
    ScopedClock clock(QDateTime::fromString("2024-06-01T12:00:00Z", Qt::ISODate), "Asia/Tokyo");
    QList<QVariantMap> rows { { { "CreatedDateTime", "" }, { "LastModifiedDateTime", "soon" } } };
    // local() without column names covers CreatedDateTime and LastModifiedDateTime. A text that
    // cannot be read gives an invalid date and time, neither an error nor a default date.
    Stamps::local().apply(rows);
    EXPECT_FALSE(rows[0]["CreatedDateTime"].toDateTime().isValid());
    EXPECT_FALSE(rows[0]["LastModifiedDateTime"].toDateTime().isValid());
    EXPECT_FALSE(localFromUtcText(QString()).isValid());
}

// A stored text's bytes read as the same text in a QString does, odd ones
// included: padding, the 'T' form, short milliseconds, dates Qt reads
// itself, impossible dates, other digits, texts longer than any stamp.
TEST_F(DataAccessTest, StampBytesReadAsTheirText)
{
    ScopedClock clock(QDateTime::fromString("2024-06-01T12:00:00Z", Qt::ISODate), "Asia/Kolkata");
    // Stored stamps as the app and SQLite write them, and the texts around
    // them that only look like one: before 1970, year 0, a leap day,
    // milliseconds that are not three digits, another separator.
    const QByteArray texts[] = { "2024-01-02 03:04:05", " 2024-01-02 03:04:05.678\t",
        "2024-01-02T03:04:05", "2024-01-02 03:04:05.5", "2024-1-02 03:04:05", "2024-02-30 00:00:00",
        "2024-01-02 25:00:00", "", "soon",
        "\xef\xbc\x92"
        "024-01-02 03:04:05",
        "2024-01-02 03:04:05" + QByteArray(60, ' '), "2024-01-02 03:04:05.678",
        "2024-02-29 23:59:59.999", "1969-12-31 23:59:59.500", "1900-03-01 00:00:00",
        "0000-01-01 00:00:00", "2024-01-02 00:00:00.-12", "2024-01-02 00:00:00.12a",
        "2024-01-02 00:00:00+0100", "2024-01-02x03:04:05", "2024-13-02 03:04:05",
        "2024-01-02 23:60:00", "2024-01-02 03:04:05Z" };
    // UTC comes in twice, as Qt's own utc() and as the named zone "Etc/UTC". Both read the same
    // fields but need not report the same time spec, and the byte reader has to follow the text
    // reader in that too.
    for (const QTimeZone &zone : { Clock::zone(), QTimeZone::utc(), QTimeZone("Etc/UTC"),
             QTimeZone("America/New_York") }) {
        for (const QByteArray &text : texts) {
            const auto where = testing::Message() << zone.id().constData() << " " << text.constData();
            // The text form is the yardstick here: whatever it makes of an odd text, valid or not,
            // the byte form must make as well. No expected value is written down for the single
            // texts.
            const QDateTime fromText = localFromUtcText(QVariant(QString::fromUtf8(text)), zone);
            const QDateTime fromBytes = localFromUtcText(QByteArrayView(text), zone);
            EXPECT_EQ(fromBytes.isValid(), fromText.isValid()) << where;
            EXPECT_EQ(fromBytes, fromText) << where;
            // Equality of instants would not notice a result given in UTC in place of the zone,
            // hence the checks of spec, zone and printed form.
            EXPECT_EQ(fromBytes.timeSpec(), fromText.timeSpec()) << where;
            EXPECT_EQ(fromBytes.timeZone(), fromText.timeZone()) << where;
            EXPECT_EQ(fromBytes.toString(Qt::ISODateWithMs), fromText.toString(Qt::ISODateWithMs))
                << where;
        }
    }
    // The loop would also pass if both readers rejected everything. This pins one padded text,
    // with a space before and a tab after, as really readable.
    EXPECT_TRUE(localFromUtcText(QByteArrayView(texts[1]), Clock::zone()).isValid());
}

// One reader of a list's stamps at their offset, walking forward over a
// zone's clock changes and back again, far ahead of the zone's listed
// changes and before 1970, with texts that only look like a stamp between:
// each stamp is the instant the zone's reading gives, with its offset and
// its local fields, and shown in the zone it is that reading.
TEST_F(DataAccessTest, StampsAtTheirOffsetAreTheZonesReadingsAcrossItsClockChanges)
{
    // The order of the texts is part of the test. They run forward through 2026, jump to 2045,
    // come back over the October and March changes in reverse, and end with a return from 1970 to
    // 2026. Sorting or shortening the list would lose the backward steps.
    const QByteArray walk[] = {
        // Berlin and London change on 29 March and 25 October 2026, at 01:00
        // UTC; New York on 8 March and 1 November at 07:00 and 06:00 UTC;
        // Lord Howe by half an hour on 5 April and 4 October (15:00 UTC).
        "2026-01-15 08:00:00", "2026-03-08 06:59:59", "2026-03-08 07:00:00",
        "2026-03-29 00:59:59.999", "2026-03-29 01:00:00", "2026-04-04 14:59:59",
        "2026-04-04 15:00:00", "2026-07-01 21:59:59", "2026-10-03 15:30:00", "2026-10-25 00:30:00",
        "2026-10-25 01:30:00", "2026-11-01 05:30:00", "2026-11-01 06:30:00", "2026-12-31 23:59:59",
        "soon", "2045-07-01 12:00:00", "2045-12-01 12:00:00", "2026-10-25 01:30:00",
        "2026-10-25 00:30:00", "2026-03-29 01:00:00", "2026-03-29 00:59:59", "1969-07-01 12:00:00",
        "2024-02-30 00:00:00", "", " 2026-07-01 10:00:00 ", "2026-07-01T10:00:00",
        "2026-07-01 10:00:00.5", "1970-01-01 00:00:00", "2026-10-25 01:30:00"
    };
    // Lord Howe changes by half an hour, Kolkata has a half-hour offset and no change in these
    // years, and "Nowhere/Invalid" builds an invalid QTimeZone, for which both readers still have
    // to agree.
    for (const char *id : { "Europe/Berlin", "Europe/London", "America/New_York",
             "Australia/Lord_Howe", "Asia/Kolkata", "Etc/UTC", "UTC", "Nowhere/Invalid" }) {
        const QTimeZone zone(id);
        // The qualifier is needed: the test class LocalStamps above hides the name that the using
        // directive brings in.
        const DataAccess::LocalStamps inZone(zone);
        // One OffsetStamps reads the whole walk, so whatever it keeps from one text meets the
        // next. In Berlin, 00:30 and 01:30 UTC on 25 October 2026 are at +2 and +1, and the walk
        // asks for them in both orders. A new object for each text would test none of this.
        OffsetStamps atOffset(zone);
        for (const QByteArray &text : walk) {
            const auto where = testing::Message() << id << " " << text.constData();
            const QDateTime want = inZone(text);
            const QDateTime got = atOffset(text);
            // An ASSERT, because the comparisons below mean nothing once one reader accepts a text
            // that the other rejects.
            ASSERT_EQ(got.isValid(), want.isValid()) << where;
            if (!want.isValid())
                continue;
            // Instant, offset, date and time are compared one by one, and the zones only after
            // both values are converted below, since a stamp held at a bare offset does not name
            // its zone.
            EXPECT_EQ(got.toMSecsSinceEpoch(), want.toMSecsSinceEpoch()) << where;
            EXPECT_EQ(got.offsetFromUtc(), want.offsetFromUtc()) << where;
            EXPECT_EQ(got.date(), want.date()) << where;
            EXPECT_EQ(got.time(), want.time()) << where;
            // The invalid zone is left out, as there is no zone to convert to.
            if (zone.isValid()) {
                // As Clock::toLocal() shows either.
                const QDateTime shown = got.toTimeZone(zone);
                const QDateTime wanted = want.toTimeZone(zone);
                EXPECT_EQ(shown.timeZone().id(), wanted.timeZone().id()) << where;
                EXPECT_EQ(shown.toString(Qt::ISODateWithMs), wanted.toString(Qt::ISODateWithMs))
                    << where;
            }
        }
    }
}

// Stamps made as the rows are read come out as apply() leaves the rows read
// as stored, in every reading: odd texts, other types, a stamp repeated in
// the same row or the next, and one that differs from the last only by its
// padding or its hour of a clock change.
TEST_F(DataAccessTest, StampMakersMakeWhatApplyLeaves)
{
    ScopedClock clock(QDateTime::fromString("2024-06-01T12:00:00Z", Qt::ISODate), "Europe/Berlin");
    // Neighbouring cells are chosen on purpose. The second value of a row often returns as the
    // first of the next, or differs from the cell before it by padding or by one hour only. A
    // maker that reused its last result too freely would give the wrong stamp here, so keep the
    // order when adding rows.
    const QVariant rows[][2] = {
        { "2024-01-02 03:04:05.678", "2024-01-02 03:04:05.678" },
        { "2024-01-02 03:04:05.678", "2024-01-02 03:04:06" },
        { "2024-01-02 03:04:06", " 2024-01-02 03:04:06\t" },
        { "2024-10-27 00:30:00.000", "2024-10-27 01:30:00.000" },
        { "2024-10-27 01:30:00.000", "2024-03-31 01:30:00" },
        { "2024-01-02T03:04:05", "" },
        { QVariant(), "soon" },
        { qint64(20240102), 1.5 },
        { QString::fromUtf8("\xef\xbc\x92"
                            "024-01-02 03:04:05"),
            "2024-02-30 00:00:00" },
        { "2024-01-02 03:04:05" + QString(60, ' '), "2024-01-02 03:04:05" },
        { "1969-12-31 23:59:59.500", "2024-01-02 00:00:00.-12" },
        { "2024-02-29 23:59:59.999", "0000-01-01 00:00:00" },
    };
    // The two stamp columns have no declared type, so SQLite keeps each value as it was bound:
    // null, integer, real or text. The number n puts the rows back in this order.
    exec("CREATE TABLE t (n INTEGER, CreatedDateTime, LastModifiedDateTime)");
    for (int i = 0; i < int(std::size(rows)); ++i)
        exec("INSERT INTO t VALUES (?, ?, ?)", { i, rows[i][0], rows[i][1] });
    const QString sql = "SELECT n, CreatedDateTime, LastModifiedDateTime FROM t ORDER BY n";
    // local() and utc() cover the two stamp columns by themselves, while wallClock() is told which
    // columns to read.
    for (const Stamps &stamps : { Stamps::local(), Stamps::utc(),
             Stamps::wallClock({ "CreatedDateTime", "LastModifiedDateTime" }) }) {
        QList<QVariantMap> applied = query(sql);
        stamps.apply(applied);
        SqliteResult made;
        // runCached() is called directly and its rows are there when it returns, so no drain() is
        // needed. The same statement text is used for each reading, with other makers each time.
        ASSERT_TRUE(db.runCached(sql, {}, &made, stamps.makers(Clock::zone()).get()));
        ASSERT_EQ(made.rows.size(), applied.size());
        for (qsizetype r = 0; r < applied.size(); ++r) {
            for (const char *column : { "CreatedDateTime", "LastModifiedDateTime" }) {
                const QDateTime want = applied[r][column].toDateTime();
                const QVariant got = made.rows[r][column];
                const auto where = testing::Message()
                    << int(stamps.reading) << " row " << r << " " << column;
                // toDateTime() would also turn a plain text into a date, which could hide a cell
                // that was never converted. The type check shows that even an unreadable cell
                // holds a QDateTime, an invalid one.
                EXPECT_EQ(got.typeId(), QMetaType::QDateTime) << where;
                EXPECT_EQ(got.toDateTime().isValid(), want.isValid()) << where;
                EXPECT_EQ(got.toDateTime(), want) << where;
                EXPECT_EQ(got.toDateTime().timeZone(), want.timeZone()) << where;
            }
        }
    }
}

TEST_F(DataAccessTest, WallClockTextsKeepTheirFieldsInTheClockZone)
{
    ScopedClock clock(QDateTime::fromString("2024-06-01T12:00:00Z", Qt::ISODate), "Europe/Berlin");
    ScopedProcessZone processZone("Pacific/Kiritimati");
    QList<QVariantMap> rows { { { "RemindAt", "2024-03-31 01:30:00" },
        { "StartDate", "2024-07-01 09:00:00" }, { "UntilDate", "later" } } };
    // Wall-clock columns hold local fields, not UTC. 01:30 on 31 March stays 01:30, still at +1
    // because the change comes at 02:00; read as UTC it would show 03:30. The July date stays
    // 09:00 at +2.
    Stamps::wallClock({ "RemindAt", "StartDate", "UntilDate" }).apply(rows);
    const QDateTime remind = rows[0]["RemindAt"].toDateTime();
    EXPECT_EQ(remind.toString("yyyy-MM-dd HH:mm:ss"), "2024-03-31 01:30:00");
    EXPECT_EQ(remind.offsetFromUtc(), 3600);
    EXPECT_EQ(rows[0]["StartDate"].toDateTime().offsetFromUtc(), 7200);
    EXPECT_FALSE(rows[0]["UntilDate"].toDateTime().isValid());
    EXPECT_EQ(fromWallClockText(QStringLiteral("2024-07-01 09:00:00")),
        rows[0]["StartDate"].toDateTime());
}

// 27 October 2024 repeats 02:00-03:00 in Berlin, 31 March skips it: a stored
// time of the repeated hour is its first occurrence, as the alarms ring it;
// one of the skipped hour keeps its fields.
TEST_F(DataAccessTest, WallClockTextsOfAClockChangeFollowTheOneRule)
{
    ScopedClock clock(QDateTime::fromString("2024-06-01T12:00:00Z", Qt::ISODate), "Europe/Berlin");
    QList<QVariantMap> rows { { { "RemindAt", "2024-10-27 02:30:00" },
        { "StartDate", "2024-03-31 02:30:00.000" } } };
    Stamps::wallClock({ "RemindAt", "StartDate" }).apply(rows);
    const QDateTime repeated = rows[0]["RemindAt"].toDateTime();
    // 02:30 happens at 00:30 UTC in summer time and again at 01:30 UTC in winter time. Expecting
    // 00:30 picks the first.
    EXPECT_EQ(repeated.toUTC().toString("yyyy-MM-dd HH:mm:ss"), "2024-10-27 00:30:00");
    const QDateTime skipped = rows[0]["StartDate"].toDateTime();
    // 02:30 did not occur on that day, so no offset or instant is expected of it, only the date
    // and time as stored.
    EXPECT_EQ(skipped.date(), QDate(2024, 3, 31));
    EXPECT_EQ(skipped.time(), QTime(2, 30));
}

struct StampTextCase
{
    const char *name;
    const char *text;
    const char *read; // "yyyy-MM-dd HH:mm:ss.zzz", or "" when unreadable
};

class StampTexts : public testing::TestWithParam<StampTextCase>
{
};

// Reads a text as UTC and compares every field down to the millisecond, so a partly read stamp
// counts as a failure just as a wrong one does.
TEST_P(StampTexts, ReadOrRejectedWhole)
{
    const StampTextCase &c = GetParam();
    const QDateTime dt = fromUtcText(QString::fromLatin1(c.text));
    // An unreadable text becomes a null QString, which compares equal to the table's "".
    EXPECT_EQ(dt.isValid() ? dt.toString("yyyy-MM-dd HH:mm:ss.zzz") : QString(), c.read);
    // The printed fields would look the same for a value in another zone, so the time spec is
    // checked on its own.
    if (dt.isValid()) {
        EXPECT_EQ(dt.timeSpec(), Qt::UTC);
    }
}

// In "TForm" the fraction .5 has one digit where three are needed: it is dropped and the stamp
// reads 1.000 seconds, neither 1.500 nor 1.005. Values out of range are rejected, not carried
// over: 24:00:00 does not become midnight of the next day, nor 23:59:60 the next minute.
INSTANTIATE_TEST_SUITE_P(Forms, StampTexts,
    testing::Values(StampTextCase { "Seconds", "2024-02-29 23:59:59", "2024-02-29 23:59:59.000" },
        StampTextCase { "Milliseconds", "2024-02-29 23:59:59.123", "2024-02-29 23:59:59.123" },
        StampTextCase { "TForm", "2024-02-29T00:00:01.5", "2024-02-29 00:00:01.000" },
        StampTextCase { "Padded", "  2024-01-31 08:07:06  ", "2024-01-31 08:07:06.000" },
        StampTextCase { "TooShort", "2024-01-31 08:07", "" },
        StampTextCase { "HourOutOfRange", "2024-01-31 24:00:00", "" },
        StampTextCase { "SecondOutOfRange", "2024-01-31 23:59:60", "" },
        StampTextCase { "NoLeapDay", "2023-02-29 12:00:00", "" },
        StampTextCase { "LetterInTime", "2024-01-31 0a:00:00", "" },
        StampTextCase { "OtherSeparator", "2024-01-31 08.07.06", "" }),
    [](const auto &row) { return std::string(row.param.name); });

// A month is a half-open range: the first day belongs to it and the first day of the next month
// does not. No month length is needed that way, and December 2024 ends at 2025-01-01. White space
// around the text is dropped, but inside it nothing but the exact form is accepted.
TEST(MonthWindow, CoversFirstToLastDayOfTheMonth)
{
    struct Case
    {
        const char *text, *first, *next;
    } cases[] = {
        { "2024-02", "2024-02-01", "2024-03-01" }, // leap February: the 29th is inside
        { "2023-02", "2023-02-01", "2023-03-01" },
        { "2024-04", "2024-04-01", "2024-05-01" },
        { "2024-12", "2024-12-01", "2025-01-01" },
        { " 2024-06\n", "2024-06-01", "2024-07-01" },
    };
    for (const auto &c : cases) {
        const auto w = MonthWindow::fromText(c.text);
        EXPECT_EQ(w.firstText(), c.first) << c.text;
        EXPECT_EQ(w.nextText(), c.next) << c.text;
    }
    // Four ASCII digits, a dash, two: nothing else is a month.
    for (const char *text : { "2024-13", "2024-00", "0000-01", "24-1", "", "2024-6", "02024-06",
             "2024-060", "2024/06", "2024 06", "+024-06", "2024--6", "2024-0a",
             "\xef\xbc\x92"
             "024-06" }) {
        EXPECT_FALSE(MonthWindow::fromText(QString::fromUtf8(text)).isValid()) << text;
    }
}

TEST(MonthWindow, DateTextsAreQtsIsoTexts)
{
    // The dates sit at the edges of the ISO form: years that need leading zeros (1 and 999), the
    // last year with four digits and the one after it, a negative year, and dates that are not
    // valid, since QDate has no year 0.
    const QDate cases[] = { QDate(2024, 2, 1), QDate(2025, 1, 1), QDate(1, 1, 1), QDate(999, 12, 1),
        QDate(1000, 10, 1), QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(0, 1, 1),
        QDate(-44, 3, 1), QDate() };
    // The Julian day is printed on failure because the compared text may be empty.
    for (const QDate &date : cases)
        EXPECT_EQ(MonthWindow::isoText(date), date.toString(Qt::ISODate)) << date.toJulianDay();
}

// Only "VERY_VERY_HIGH" gets the larger page; the four lower classes share one size. For
// NotebookNotes both sizes are 6, so the class makes no difference there.
TEST(PageSize, ByListingAndDensityClass)
{
    struct Case
    {
        PageKind kind;
        int usual, largest;
    } cases[] = {
        { PageKind::Notes, 8, 15 },
        { PageKind::NotebookNotes, 6, 6 },
        { PageKind::Attachments, 10, 15 },
        { PageKind::Clues, 10, 15 },
        { PageKind::EventsReminders, 8, 15 },
        { PageKind::Todos, 10, 15 },
        { PageKind::LocationItems, 8, 15 },
    };
    for (const auto &c : cases) {
        for (const char *res : { "LOW", "MEDIUM", "HIGH", "VERY_HIGH" })
            EXPECT_EQ(pageSize(c.kind, res), c.usual) << int(c.kind) << res;
        EXPECT_EQ(pageSize(c.kind, "VERY_VERY_HIGH"), c.largest) << int(c.kind);
    }
}

// The text is the prefix of this Dao's toasts, joined directly to the error message, so a failure
// shows up as "X...no such table: Missing".
const Dao kTestDao { QLatin1StringView("X...") };

// Gives the delete tests four rows: a not synced, b and c with two different non-zero isSynced
// values, and d in another group to show whether a delete reaches too far.
class DeleteForms : public DataAccessTest
{
protected:
    void SetUp() override
    {
        DataAccessTest::SetUp();
        exec("CREATE TABLE T (UID TEXT, Grp TEXT, LastModifiedDateTime DATETIME, isSynced INTEGER, "
             "isDeleted INTEGER)");
        exec("INSERT INTO T VALUES ('a','g','x',0,0), ('b','g','x',1,0), ('c','g','x',2,0), "
             "('d','h','x',1,0)");
    }
    // Packs each row into a short text of UID, isSynced, isDeleted and stamp: "b:10x" is row b,
    // synced, not deleted, stamp still x. Ordering by UID keeps the list stable.
    QStringList state()
    {
        QStringList out;
        for (const auto &r :
            query("SELECT UID, isSynced, isDeleted, LastModifiedDateTime FROM T ORDER BY UID"))
            out << QStringLiteral("%1:%2%3%4")
                       .arg(r["UID"].toString(), r["isSynced"].toString(),
                           r["isDeleted"].toString(), r["LastModifiedDateTime"].toString());
        return out;
    }
    const QStringList kUntouched { "a:00x", "b:10x", "c:20x", "d:10x" };
};

// The last argument decides the form. With 0 the row a is removed; with 1 the row b stays and
// turns from 10 to 01, so it is marked deleted and no longer synced.
TEST_F(DeleteForms, CallerFlagRemovesUnsyncedAndMarksSyncedWithoutTouchingTheStamp)
{
    kTestDao.callerFlagDelete("T", "UID", "a", 0);
    kTestDao.callerFlagDelete("T", "UID", "b", 1);
    ASSERT_TRUE(drain());
    EXPECT_EQ(state(), QStringList({ "b:01x", "c:20x", "d:10x" }));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(DeleteForms, PairRemovesUnsyncedRowsThenMarksSyncedOnes)
{
    bool done = false;
    // The lambda refers to the local variable done, so the test must wait for it here and not
    // leave earlier. Row a goes, b and c are marked, and d is out of reach in group h.
    kTestDao.deletePair("T", { { "Grp", "g" } }, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
    // Reversed, the update would have cleared isSynced and the delete then
    // removed b and c as well.
    EXPECT_EQ(state(), QStringList({ "b:01x", "c:01x", "d:10x" }));
}

TEST_F(DeleteForms, PairMatchesEveryTermTogether)
{
    // The terms are joined with AND. Joined with OR, the pair would also have removed a and marked
    // c, which share the group.
    kTestDao.deletePair("T", { { "Grp", "g" }, { "UID", "b" } });
    ASSERT_TRUE(drain());
    EXPECT_EQ(state(), QStringList({ "a:00x", "b:01x", "c:20x", "d:10x" }));
}

TEST_F(DeleteForms, FailureToastsTheClassPrefixFollowedByTheErrorText)
{
    const Dao notebooks { QLatin1StringView("NotebookDAO Error...") };
    notebooks.callerFlagDelete("Missing", "UID", "a", 0);
    ASSERT_TRUE(drain());
    EXPECT_EQ(toasts(), QStringList({ "NotebookDAO Error...no such table: Missing" }));
}

TEST_F(DeleteForms, FailedPairShowsOneToastAndSkipsItsNextStep)
{
    bool done = false;
    // Both statements of the pair meet the missing table.
    kTestDao.deletePair("Missing", { { "UID", "a" } }, [&] { done = true; });
    // drain() and not a wait on done, since done must stay false: the test needs the queue to be
    // empty before it can say that nothing followed.
    ASSERT_TRUE(drain());
    EXPECT_EQ(toasts(), QStringList({ "X...no such table: Missing" }));
    EXPECT_FALSE(done);
}

TEST_F(DeleteForms, PairWhoseDeleteAloneFailsStopsBeforeTheNextStep)
{
    // The trigger makes the DELETE fail on row a while the table itself is fine. RAISE(ABORT,
    // 'kept') makes 'kept' the error message, which the toast then shows.
    exec("CREATE TRIGGER NoRemoval BEFORE DELETE ON T BEGIN SELECT RAISE(ABORT, 'kept'); END");
    bool done = false;
    kTestDao.deletePair("T", { { "Grp", "g" } }, [&] { done = true; });
    ASSERT_TRUE(drain());
    EXPECT_EQ(toasts(), QStringList({ "X...kept" }));
    EXPECT_FALSE(done);
}

TEST_F(DeleteForms, PairWhoseUpdateAloneFailsShowsThatToast)
{
    exec("CREATE TRIGGER NoMark BEFORE UPDATE ON T BEGIN SELECT RAISE(ABORT, 'no mark'); END");
    kTestDao.deletePair("T", { { "Grp", "g" } });
    ASSERT_TRUE(drain());
    EXPECT_EQ(toasts(), QStringList({ "X...no mark" }));
    // Row a is gone although the UPDATE failed, and b and c are unchanged: the two statements are
    // not undone as one.
    EXPECT_EQ(state(), QStringList({ "b:10x", "c:20x", "d:10x" })) << "the delete stands";
}

struct NameCase
{
    const char *name;
    const char *table;
    const char *column;
};

class RefusedNames : public DeleteForms, public testing::WithParamInterface<NameCase>
{
};

// Runs both delete forms with a name that is not a plain identifier. Each of the three calls must
// report once, run no statement and skip its next step.
TEST_P(RefusedNames, RunNothingAndReportThroughTheHandler)
{
    const NameCase &c = GetParam();
    int nexts = 0;
    kTestDao.deletePair(c.table, { { c.column, "a" } }, [&] { ++nexts; });
    kTestDao.callerFlagDelete(c.table, c.column, "a", 0, [&] { ++nexts; });
    kTestDao.callerFlagDelete(c.table, c.column, "b", 1, [&] { ++nexts; });
    // Refused before the call returns.
    EXPECT_EQ(toasts(), QStringList(3, QString("X...") + REFUSED_IDENTIFIER));
    // The toasts are checked before this and the table after it: a statement queued in spite of
    // the refusal would have run by now and would show in the rows.
    ASSERT_TRUE(drain());
    EXPECT_EQ(state(), kUntouched);
    EXPECT_EQ(nexts, 0);
    // "T; DROP TABLE T" is one of the names, so the table itself is looked up in sqlite_master.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'T'").toInt(), 1);
}

// "UID = UID OR 1" would match every row if it were put into a WHERE clause. The quoted column
// would be valid SQL but is refused too, since only unquoted names of ASCII letters, digits and
// underscores that do not start with a digit pass.
INSTANTIATE_TEST_SUITE_P(Names, RefusedNames,
    testing::Values(NameCase { "StatementInTable", "T; DROP TABLE T", "UID" },
        NameCase { "ExpressionAsColumn", "T", "UID = UID OR 1" },
        NameCase { "QuotedColumn", "T", "\"UID\"" }, NameCase { "EmptyTable", "", "UID" },
        NameCase { "LeadingDigit", "T", "1UID" }, NameCase { "NonAsciiLetter", "T", "UÏD" }),
    [](const auto &row) { return std::string(row.param.name); });

// An empty list of terms would leave no condition at all, so it is handled as a refused name.
TEST_F(DeleteForms, PairWithoutTermsIsRefusedRatherThanTouchingEveryRow)
{
    kTestDao.deletePair("T", {});
    ASSERT_TRUE(drain());
    EXPECT_EQ(toasts(), QStringList({ QString("X...") + REFUSED_IDENTIFIER }));
    EXPECT_EQ(state(), kUntouched);
}

TEST(Identifiers, BuiltOnlyFromPlainNames)
{
    // The placeholders go by number, not by place in the text: %2 comes first and takes the second
    // name. A refused name gives a null string, so a caller can tell it from a statement.
    EXPECT_EQ(withIdentifiers("SELECT %2 FROM %1", { "T", "_c9" }), "SELECT _c9 FROM T");
    EXPECT_TRUE(withIdentifiers("SELECT * FROM %1", { "T x" }).isNull());
    EXPECT_TRUE(withIdentifiers("SELECT * FROM %1", { "" }).isNull());
}

// The frame's answers and writes, on a table of their own.
class FrameAnswers : public DataAccessTest
{
protected:
    void SetUp() override
    {
        DataAccessTest::SetUp();
        exec("CREATE TABLE T (UID TEXT, CreatedDateTime DATETIME, LastModifiedDateTime DATETIME)");
        // The two stamps are one hour apart in UTC, yet both read 02:30 in Berlin, as the clock
        // goes back between them. Only the offset tells them apart.
        exec("INSERT INTO T VALUES ('a', '2024-10-27 00:30:00.000', '2024-10-27 01:30:00.000')");
    }
    // A member, so the zone is set before SetUp() runs and holds until the test object is
    // destroyed.
    ScopedClock clock { QDateTime::fromString("2024-10-27T12:00:00Z", Qt::ISODate),
        "Europe/Berlin" };
};

TEST_F(FrameAnswers, ListAnswerCarriesLocalStampsAndFinishedRows)
{
    // Stamps are made local without being asked for, and the finishing step may add columns to the
    // rows before the answer goes out.
    kTestDao.answer("SELECT * FROM T", {},
        DataAccess::Answer(TovraEvent::DATE_SELECTED, "GET_T", "ctx")
            .finishing([](QList<QVariantMap> &rows) {
                for (QVariantMap &row : rows)
                    row.insert("Status", false);
            }));
    const auto a = waitFor("GET_T");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, "DATE_SELECTED");
    EXPECT_EQ(a->data.Action, "");
    EXPECT_EQ(a->data.selContextID, "ctx");
    ASSERT_EQ(a->data.resultArr.size(), 1);
    const QVariantMap row = a->data.resultArr[0].toMap();
    EXPECT_EQ(
        row["CreatedDateTime"].toDateTime().toString(Qt::ISODate), "2024-10-27T02:30:00+02:00");
    EXPECT_EQ(row["LastModifiedDateTime"].toDateTime().toString(Qt::ISODate),
        "2024-10-27T02:30:00+01:00");
    EXPECT_EQ(row["Status"], QVariant(false));
}

TEST_F(FrameAnswers, UtcStampsOnRequest)
{
    // Only CreatedDateTime is named, so the other stamp column must arrive as the stored text.
    kTestDao.answer("SELECT * FROM T", {},
        DataAccess::Answer(TovraEvent::TOVRA_EVENT, "GET_T")
            .withStamps(Stamps::utc({ "CreatedDateTime" })));
    const auto a = waitFor("GET_T");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, "Tovra_Event");
    const QVariantMap row = a->data.resultArr.value(0).toMap();
    EXPECT_EQ(
        row["CreatedDateTime"].toDateTime(), QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC));
    EXPECT_EQ(row["CreatedDateTime"].toDateTime().timeSpec(), Qt::UTC);
    EXPECT_EQ(row["LastModifiedDateTime"].toString(), "2024-10-27 01:30:00.000") << "as stored";
}

TEST_F(FrameAnswers, WriteThenRefreshAnnouncesTheChangeOnly)
{
    kTestDao.writeThenRefresh("UPDATE T SET UID = ?", { "b" });
    const auto a = waitFor("ITEM_DELETED_UPDATED", "REFRESH_DATA");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, "Tovra_Event");
    EXPECT_EQ(scalar("SELECT UID FROM T").toString(), "b");
    // By now a second answer would have arrived as well, so the count of one means something.
    ASSERT_TRUE(drain());
    EXPECT_EQ(answers.size(), 1);
}

TEST_F(FrameAnswers, FailedStatementsToastAndAnswerNothing)
{
    kTestDao.writeThenRefresh("UPDATE Missing SET UID = ?", { "b" });
    kTestDao.answer(
        "SELECT * FROM Missing", {}, DataAccess::Answer(TovraEvent::TOVRA_EVENT, "GET_T"));
    ASSERT_TRUE(drain());
    // Each call here has its own report, so two failures give two toasts; a shared report would
    // show one.
    EXPECT_EQ(toasts(), QStringList(2, "X...no such table: Missing"));
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(FrameAnswers, AnotherHandlerReplacesTheToast)
{
    QStringList heard;
    // A handler given as the fourth argument takes the place of the toast: the first one collects
    // the message without the prefix, and unreported() drops it.
    kTestDao.write(
        "UPDATE Missing SET UID = 1", {}, {}, [&](const SqliteError &e) { heard << e.message; });
    kTestDao.write("UPDATE Missing SET UID = 2", {}, {}, unreported());
    ASSERT_TRUE(drain());
    EXPECT_EQ(heard, QStringList({ "no such table: Missing" }));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(FrameAnswers, ClassWithoutAToastReportsOnError)
{
    QStringList errors;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::ON_ERROR, &listener, [&](const TovraAbstractEvent &e) {
            if (const auto *d = e.dataAs<ErrorDataClass>())
                errors << d->strErrorMsg;
        });
    // This Dao has no prefix, and its failures go out as ON_ERROR events that carry the bare
    // message.
    Dao::reportingOnError().write("UPDATE Missing SET UID = 1", {});
    ASSERT_TRUE(drain());
    EXPECT_EQ(errors, QStringList({ "no such table: Missing" }));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(FrameAnswers, OneReportForAnOperationShowsItsFirstFailureOnly)
{
    // The three writes share this report. The first failure shows its toast, the later one on
    // "Gone" stays silent, and the write between them still runs. failed() turning true on this
    // object shows that the writes share its state.
    const Report report = kTestDao.report();
    kTestDao.write("UPDATE Missing SET UID = 1", {}, {}, report);
    kTestDao.write("UPDATE T SET UID = 'c'", {}, {}, report);
    kTestDao.write("UPDATE Gone SET UID = 1", {}, {}, report);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(report.failed());
    EXPECT_EQ(toasts(), QStringList({ "X...no such table: Missing" }));
    EXPECT_EQ(scalar("SELECT UID FROM T").toString(), "c") << "the others still ran";
}

// A listing of a small table of its own, so the chain is seen apart from any DAO.
class MonthPagingTest : public DataAccessTest
{
protected:
    void SetUp() override
    {
        DataAccessTest::SetUp();
        exec("CREATE TABLE T (UID TEXT, CreatedDateTime DATETIME, isDeleted INTEGER DEFAULT 0)");
    }
    void add(const QString &id, const QString &stamp, int deleted = 0)
    {
        exec("INSERT INTO T VALUES (?, ?, ?)", { id, stamp, deleted });
    }
    // Builds a listing from two statements: one finds the months that have rows, the other reads
    // one page of a month. Passing "Missing" as the table makes both fail.
    static MonthPaging::Listing listing(const QString &table = "T")
    {
        MonthPaging::Listing l;
        l.mode = "GET_T";
        l.dao = Dao(QLatin1StringView("T Error..."));
        l.selContextID = "ctx";
        // Months are taken from the stored UTC text. strftime() gives zero-padded text, so sorting
        // by text puts 12 above 02 as it should.
        l.months = { "SELECT DISTINCT strftime('%m', CreatedDateTime) AS Month, strftime('%Y', "
                     "CreatedDateTime) AS "
                     "Year FROM "
                + table + " WHERE isDeleted = 0 ORDER BY Year DESC, Month DESC",
            {} };
        // The table name is captured by value because the lambda runs after listing() has
        // returned. ?1 and ?2 each appear twice but are bound once. A page holds 2 rows, while
        // Count comes from a subquery that LIMIT does not touch, so each row carries the month's
        // full number.
        l.page = [table](const MonthWindow &w, int offset) {
            return Statement { "SELECT UID, CreatedDateTime, (SELECT COUNT(*) FROM " + table
                    + " c WHERE c.isDeleted = 0 AND c.CreatedDateTime >= ?1 AND c.CreatedDateTime "
                      "< ?2) AS Count "
                      "FROM "
                    + table
                    + " t WHERE t.isDeleted = 0 AND t.CreatedDateTime >= ?1 AND t.CreatedDateTime "
                      "< ?2 "
                      "ORDER BY t.CreatedDateTime DESC LIMIT ?3 OFFSET ?4",
                { w.firstText(), w.nextText(), 2, offset } };
        };
        return l;
    }
    static QStringList ids(const QVariantList &rows)
    {
        QStringList out;
        for (const QVariant &r : rows)
            out << r.toMap().value("UID").toString();
        return out;
    }
};

TEST_F(MonthPagingTest, OneAnswerWithMonthsNewestFirstEachWithItsFirstPage)
{
    // The stamps lie at the edges of their months. "2024-02-01 00:00:00.000" sorts after the bound
    // "2024-02-01", so midnight is inside; "2024-03-01 00:00:00.000" sorts after "2024-03-01" and
    // so falls outside February. The April row is deleted and must not bring up a month.
    add("jan", "2024-01-31 23:59:59.999");
    add("feb29", "2024-02-29 23:59:59.999");
    add("feb1", "2024-02-01 00:00:00.000");
    add("feb2", "2024-02-02 00:00:00.000");
    add("mar1", "2024-03-01 00:00:00.000");
    add("gone", "2024-04-10 00:00:00.000", 1);
    // Puts a leftover row into Moredata; requestMonths() has to clear it before it returns,
    // without waiting for the answer.
    AppModel::getInstance().Moredata = { QVariantMap() };
    MonthPaging::requestMonths(listing());
    EXPECT_TRUE(AppModel::getInstance().Moredata.isEmpty());
    const auto answer = waitFor("GET_T");
    ASSERT_TRUE(answer);
    ASSERT_TRUE(drain());
    // Three months still make one answer, with the first pages nested under "Data".
    EXPECT_EQ(answersFor("GET_T").size(), 1);
    EXPECT_EQ(answer->type, "Tovra_Event");
    EXPECT_EQ(answer->data.Action, "");
    EXPECT_EQ(answer->data.selContextID, "ctx");
    const QVariantList months = answer->data.resultArr;
    ASSERT_EQ(months.size(), 3);
    QStringList keys;
    for (const QVariant &m : months)
        keys << m.toMap()["Year"].toString() + "-" + m.toMap()["Month"].toString();
    EXPECT_EQ(keys, QStringList({ "2024-03", "2024-02", "2024-01" }));
    const QVariantList feb = months[1].toMap()["Data"].toList();
    // February has three rows and a page takes two, newest first, so feb1 is left for a later page
    // while Count still says 3.
    EXPECT_EQ(ids(feb), QStringList({ "feb29", "feb2" }));
    EXPECT_EQ(feb[0].toMap()["Count"].toInt(), 3);
    EXPECT_EQ(feb[0].toMap()["CreatedDateTime"].typeId(), QMetaType::QDateTime);
}

TEST_F(MonthPagingTest, NoRowsAnswersAnEmptyMonthList)
{
    MonthPaging::requestMonths(listing());
    const auto answer = waitFor("GET_T");
    ASSERT_TRUE(answer);
    // An empty table is still answered, with an empty list, unlike a failed statement, which gives
    // a toast and no answer.
    EXPECT_TRUE(answer->data.resultArr.isEmpty());
}

TEST_F(MonthPagingTest, FailedMonthsStatementToastsAndNeverAnswers)
{
    MonthPaging::requestMonths(listing("Missing"));
    ASSERT_TRUE(drain());
    EXPECT_TRUE(answersFor("GET_T").isEmpty());
    EXPECT_EQ(toasts(), QStringList({ "T Error...no such table: Missing" }));
}

class LoadMore : public MonthPagingTest
{
protected:
    QObject owner;
    int raised = 0;
    void SetUp() override
    {
        MonthPagingTest::SetUp();
        // Adds d1 to d3, which the listing returns as d3, d2, d1. With a page size of 2, offset 2
        // leaves d1 and offset 3 leaves nothing.
        for (int day = 1; day <= 3; ++day)
            add(QString("d%1").arg(day), QString("2024-02-0%1 10:00:00.000").arg(day));
        AppModel::getInstance().addEventListener(
            AppModelEvent::LOAD_MORE, &owner, [this](const AppModelEvent &) { ++raised; });
        // The flag is raised here as for a request under way, so each test can watch requestPage()
        // clear it.
        AppModel::getInstance().loadingData = true;
    }
};

TEST_F(LoadMore, PageGoesToMoredataWithLoadMoreThenTheFlagClears)
{
    MonthPaging::requestPage(listing(), "2024-02", 2);
    // The flag is cleared last: once it is down, the event has been raised and Moredata filled, so
    // both can be checked without a further wait.
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppModel::getInstance().loadingData; }, kWaitMs));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(ids(AppModel::getInstance().Moredata), QStringList({ "d1" }));
}

// The page before was taken as it came: the next ask empties Moredata and
// its rows, made on the worker, are dropped there.
TEST_F(LoadMore, PageBeforeLeavesMoredataAsTheNextIsAskedForAndIsDroppedOnTheWorker)
{
    // Counts its own destruction and whether that happened on the application's thread. The
    // counters are atomic because the destructor may run on the worker while the test reads them.
    struct Held
    {
        std::atomic<int> *drops;
        std::atomic<int> *onUiThread;
        ~Held()
        {
            ++*drops;
            if (QThread::currentThread() == qApp->thread())
                ++*onUiThread;
        }
    };
    std::atomic<int> drops { 0 };
    std::atomic<int> onUiThread { 0 };
    // Copies of the variant share one Held through the shared_ptr, so it is destroyed only when
    // the last copy goes. The counters are locals of the test and must outlive it.
    AppModel::getInstance().Moredata = { QVariantMap { { "UID", "before" },
        { "Held",
            QVariant::fromValue(std::shared_ptr<Held>(new Held { &drops, &onUiThread })) } } };
    MonthPaging::requestPage(listing(), "2024-02", 2);
    // Checked without waiting: Moredata is emptied inside the call, before the worker has
    // answered.
    EXPECT_TRUE(AppModel::getInstance().Moredata.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppModel::getInstance().loadingData; }, kWaitMs));
    // The flag may clear before the old rows are dropped, so the queue is emptied before the
    // counters are read.
    ASSERT_TRUE(drain());
    EXPECT_EQ(ids(AppModel::getInstance().Moredata), QStringList({ "d1" }));
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(onUiThread, 0);
}

TEST_F(LoadMore, OffsetAtOrBeyondCountRaisesNothingAndClearsTheFlag)
{
    // The offset equals the month's count of 3, so no row is left: no event is raised, but the
    // flag must still come down.
    MonthPaging::requestPage(listing(), "2024-02", 3);
    ASSERT_TRUE(drain());
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(AppModel::getInstance().loadingData);
}

TEST_F(LoadMore, FailedPageToastsAndClearsTheFlagSoPagingGoesOn)
{
    MonthPaging::requestPage(listing("Missing"), "2024-02", 2);
    ASSERT_TRUE(drain());
    EXPECT_EQ(toasts(), QStringList({ "T Error...no such table: Missing" }));
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(AppModel::getInstance().loadingData);
    // The next ask works.
    AppModel::getInstance().loadingData = true;
    // The flag was raised again by hand, since the failure had cleared it. One event in total
    // shows that only this second request raised LOAD_MORE.
    MonthPaging::requestPage(listing(), "2024-02", 2);
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppModel::getInstance().loadingData; }, kWaitMs));
    EXPECT_EQ(raised, 1);
}

} // namespace
