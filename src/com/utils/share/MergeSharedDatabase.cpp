#include "com/utils/share/MergeSharedDatabase.h"

#include "clock/Clock.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/Manager/DatabaseManager.h"
#include "com/model/DataModel/SharePackageFile.h"
#include "com/model/DataModel/SharedNoteMerge.h"
#include "com/utils/ForeignDatabase.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMAnswer.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "sqlite/AsyncSqliteConnection.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteFunctionValues.h"
#include "sqlite/SqliteStatement.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimeZone>
#include <cstring>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Self = MergeSharedDatabase;

constexpr DataAccess::Dao kDao = DataAccess::Dao::reportingOnError();

// Held as a QPointer, so it turns null by itself if the merger is deleted without passing through
// finish(). The static lives inside the function and is therefore built at first use.
QPointer<MergeSharedDatabase> &runningMerger()
{
    static QPointer<MergeSharedDatabase> merger;
    return merger;
}

Self::StepObserver &stepObserver()
{
    static Self::StepObserver observer;
    return observer;
}

const QString kCancelPoint = u"MergingDB"_s;
const QString kSharedDbError = u"Shared DB error,"_s;
const QString kMergeError = u"Database merge error,"_s;
const QString kDbConfigError = u"DB Config Error ,"_s;
const QString kNew = u"NEW"_s;
const QString kSame = u"SAME"_s;
// No more ids in one statement than SQLite binds by default on any version.
constexpr qsizetype kIdsPerStatement = 500;

QString framed(QLatin1StringView text)
{
    return QLatin1Char('\n') + text + QLatin1Char('\n');
}

QString fullText(const SqliteError &error)
{
    return error.details() + u": "_s + error.message;
}

QString refusalMessage(const QString &reason)
{
    return kSharedDbError + QLatin1Char('\n') + reason;
}

// Only a file under a package's own name, found in a package folder.
void deletePackageFile(const QString &name)
{
    if (!SharePackageCheck::isPackageName(name))
        return;
    const QString path = SharePackageFile::locate(name);
    if (!path.isEmpty())
        QFile::remove(path);
}

// The package's UTC wall clock read as the local wall clock of the
// receiver's zone, DST-exact, in the stored form "yyyy-MM-dd HH:mm:ss.zzz".
// The zone's offset is kept with the span between its transitions around
// the last instant read: a package's dates lie close together, and asking
// the zone for every one of them would cost more than the write.
class LocalWallClock
{
public:
    explicit LocalWallClock(QTimeZone zone)
        : m_zone(std::move(zone))
    {
    }

    QString text(const QDateTime &utc) { return text(utc.toMSecsSinceEpoch()); }

    // The instant as milliseconds since the epoch.
    QString text(qint64 at)
    {
        if (at < m_from || at >= m_to)
            learn(QDateTime::fromMSecsSinceEpoch(at, Qt::UTC));
        const QDateTime wall
            = QDateTime::fromMSecsSinceEpoch(at + qint64(m_offset) * 1000, Qt::UTC);
        const QDate d = wall.date();
        const QTime t = wall.time();
        if (d.year() < 1000 || d.year() > 9999)
            return QDateTime::fromMSecsSinceEpoch(at, Qt::UTC)
                .toTimeZone(m_zone)
                .toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
        // By hand: the formatting printf does took most of a date's cost.
        QString out(23, Qt::Uninitialized);
        char16_t *to = reinterpret_cast<char16_t *>(out.data());
        const auto put = [&to](int value, int digits, char16_t after) {
            for (int i = digits - 1; i >= 0; --i, value /= 10)
                to[i] = char16_t(u'0' + value % 10);
            to += digits;
            if (after)
                *to++ = after;
        };
        put(d.year(), 4, u'-');
        put(d.month(), 2, u'-');
        put(d.day(), 2, u' ');
        put(t.hour(), 2, u':');
        put(t.minute(), 2, u':');
        put(t.second(), 2, u'.');
        put(t.msec(), 3, 0);
        return out;
    }

private:
    void learn(const QDateTime &utc)
    {
        m_offset = m_zone.offsetFromUtc(utc);
        const qint64 at = utc.toMSecsSinceEpoch();
        // This instant only, unless the zone tells the span of its offset.
        m_from = at;
        m_to = at + 1;
        if (!m_zone.hasTransitions())
            return;
        const QTimeZone::OffsetData before = m_zone.previousTransition(utc.addMSecs(1));
        const QTimeZone::OffsetData after = m_zone.nextTransition(utc);
        const qint64 from = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch()
                                                   : std::numeric_limits<qint64>::min();
        const qint64 to = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch()
                                                : std::numeric_limits<qint64>::max();
        if (from <= at && at < to) {
            m_from = from;
            m_to = to;
        }
    }

    QTimeZone m_zone;
    qint64 m_from = 0;
    qint64 m_to = 0;
    int m_offset = 0;
};

bool isBlank(const QVariant &value)
{
    // Both tests are needed: in Qt 6 a QVariant that holds an empty QString is not null.
    return value.isNull() || value.toString().isEmpty();
}

QVariant trimmedText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}

bool isSampleValue(const QVariant &value)
{
    return value.toString().trimmed().contains("Sample"_L1);
}

// isSampleValue of a row's cell. A text is searched in its stored bytes: the
// word holds no space to trim, and UTF-8 keeps every ASCII byte as itself.
bool isSampleCell(const SqliteStatement &row, int column)
{
    const QByteArrayView text = row.columnTextBytes(column);
    return text.isNull() ? isSampleValue(row.columnValue(column)) : text.contains("Sample");
}

// A place's sync flag and stamp, as the package or the device holds them.
struct PlaceStamp
{
    QVariant isSynced;
    QVariant stamp;
};

// Where the package row is newer than the local place.
bool placeIsNewer(const PlaceStamp &package, const PlaceStamp &local)
{
    if (package.isSynced.toInt() > local.isSynced.toInt())
        return true;
    const QVariant &packageStamp = package.stamp;
    const QVariant &localStamp = local.stamp;
    const QDateTime p = DataAccess::fromUtcText(packageStamp);
    const QDateTime l = DataAccess::fromUtcText(localStamp);
    if (p.isValid() && l.isValid())
        return p > l;
    return packageStamp.toString() > localStamp.toString();
}

// The list for as many bound values: 3 gives "?, ?, ?", and 0 gives an empty text.
QString placeholders(qsizetype count)
{
    QString out;
    for (qsizetype i = 0; i < count; ++i)
        out += i ? u", ?"_s : u"?"_s;
    return out;
}

// The share this device received under the package's name names the note the
// package must hold; several notes under one name are refused too.
QString noteOfPackage(const QString &packageName)
{
    const auto db = DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection();
    if (!db)
        return QString();
    // DISTINCT makes repeated shares of one note count once: three rows for note A give one row
    // and are accepted, while rows for A and B give two and yield an empty text. No connection, a
    // failed query and no row yield an empty text too, which checkPackage turns into a refusal.
    SqliteResult found;
    if (!db->run(
            u"SELECT DISTINCT NoteID FROM ShareHistory WHERE DbName = ?"_s, { packageName }, &found)
        || found.rows.size() != 1)
        return QString();
    return found.rows.first().value(u"NoteID"_s).toString();
}

} // namespace

// One table of the chain: its key, what an UPDATE and an INSERT write, the
// column of the sample rule, and its step text at the local read.
struct MergeSharedDatabase::TableRule
{
    // Plain tables take the common path through the steps. The other kinds give the step methods
    // something to branch on, such as the date check of Alerts or the newer-than test of Location.
    enum Kind {
        Plain,
        EventReminder,
        Alerts,
        NoteAttachmentTags,
        NoteRecommendation,
        Notes,
        Tag,
        Todo,
        Location,
        ClearTodoItems,
        ToDoItems,
    };
    TableRule(Kind kind, QString table, QString key, QString statusText, QStringList updateColumns,
        QStringList insertOnly, QLatin1StringView sampleOnUpdate, QLatin1StringView sampleOnInsert)
        : kind(kind)
        , table(std::move(table))
        , key(std::move(key))
        , statusText(std::move(statusText))
        , updateColumns(std::move(updateColumns))
        , insertOnly(std::move(insertOnly))
        , sampleOnUpdate(sampleOnUpdate)
        , sampleOnInsert(sampleOnInsert)
    {
        build();
    }

    // How a package value reaches an UPDATE or an INSERT.
    enum class Copy { AsStored, Trimmed, LocalWallClock, AlertStatus };

    Kind kind = Plain;
    QString table;
    QString key;
    QString statusText;
    QStringList updateColumns;
    QStringList insertOnly; // written by the INSERT in addition
    // The column isSampleRow tests before an UPDATE; the field after it serves the INSERT. They
    // differ for NoteAttachmentTags, which looks at the attachment id on update and at its own key
    // on insert.
    QLatin1StringView sampleOnUpdate;
    QLatin1StringView sampleOnInsert;

    QString updateSql;
    QString insertSql;
    // The local read as a failure reports it, and the keyed look-up the
    // decisions run for each package row.
    QString localSql;
    QString lookupSql;
    // The package read: packageColumns() in their order; the positions of
    // the columns the rules look at (-1: the table has none).
    QString packageSql;
    std::vector<int> updateAt;
    std::vector<int> insertOnlyAt; // -1 for LocalThumbnail, written empty
    int isSyncedAt = -1;
    int isDeletedAt = -1;
    int stampAt = -1;
    int sampleOnUpdateAt = -1;
    int sampleOnInsertAt = -1;
    int noteAt = -1; // UNoteID
    int placeAt = -1; // UContextID
    int remindAtAt = -1; // RemindAt
    // By updateColumns, for a row not bound to a place [0] or bound [1].
    std::vector<Copy> updateCopy[2];
    std::vector<Copy> insertCopy[2];

    bool hasCancelTests() const { return kind != Location && kind != ClearTodoItems; }

    // The set-based writes straight from the package attached as schema:
    // the same columns and values as updateSql and insertSql, each
    // converted value computed by the C++ rule through the connection's
    // share functions, and the rows those of decideRow, each rule a share
    // function too, so no row is read into C++. "+p.c" has no affinity, as a
    // bound value has none, so IS compares and the columns store as before.
    QString setUpdateSql(const QString &schema) const
    {
        QStringList sets;
        QStringList same;
        const auto set = [&](const QString &column, const QString &value) {
            sets << column + u" = "_s + value;
            same << u"m."_s + column + u" IS "_s + value;
        };
        for (size_t i = 0; i < updateAt.size(); ++i)
            set(updateColumns.at(qsizetype(i)), valueSql(i, true));
        set(u"isSynced"_s, u"1"_s);
        set(u"isDeleted"_s, u"+p.isDeleted"_s);
        set(u"LastModifiedDateTime"_s, u"+p.LastModifiedDateTime"_s);
        QStringList updated { u"m.%1 = +p.%1"_s.arg(key) };
        if (kind == EventReminder)
            updated << u"NOT tovra_share_is_blank(+p.UNoteID)"_s;
        if (!sampleOnUpdate.isEmpty())
            updated << u"NOT "_s + sampleSql(sampleOnUpdate);
        // Only a newer copy of a place.
        if (kind == Location)
            updated << u"tovra_share_place_is_newer(+p.isSynced, +p.LastModifiedDateTime, "
                       "m.isSynced, m.LastModifiedDateTime)"_s;
        return u"UPDATE main.%1 AS m SET %2 FROM %3.%1 AS p WHERE %4 AND NOT (%5)"_s.arg(
            table, sets.join(u", "_s), schema, updated.join(u" AND "_s), same.join(u" AND "_s));
    }

    // Rows whose key has a local row are left to the update: the conflict
    // on the key (the look-up's own comparison) inserts nothing, and any
    // other constraint fails the statement as it fails a row's insert.
    // LocalThumbnail is the one parameter, bound as insertSql binds it.
    QString setInsertSql(const QString &schema) const
    {
        QStringList columns { key };
        QStringList values { u"+p."_s + key };
        for (size_t i = 0; i < updateAt.size(); ++i) {
            columns << updateColumns.at(qsizetype(i));
            values << valueSql(i, false);
        }
        for (const QString &c : insertOnly) {
            columns << c;
            values << (c == u"LocalThumbnail"_s ? u"?1"_s : u"+p."_s + c);
        }
        columns << u"isSynced"_s << u"isDeleted"_s << u"LastModifiedDateTime"_s;
        values << (kind == Location ? u"1"_s : u"0"_s) << u"+p.isDeleted"_s
               << u"+p.LastModifiedDateTime"_s;
        return u"INSERT INTO main.%1 (%2) SELECT %3 FROM %4.%1 AS p WHERE %5 ON CONFLICT (%6) DO "
               "NOTHING"_s.arg(
                   table, columns.join(u", "_s), values.join(u", "_s), schema, insertedSql(), key);
    }

    // Whether the package row p, new to the device, is inserted.
    QString insertedSql() const
    {
        QStringList inserted;
        if (kind == EventReminder)
            inserted << u"NOT tovra_share_is_blank(+p.UNoteID)"_s;
        inserted << u"tovra_share_is_zero(+p.isDeleted)"_s;
        if (!sampleOnInsert.isEmpty())
            inserted << u"NOT "_s + sampleSql(sampleOnInsert);
        // The built-in tags belong to every device already.
        if (kind == Tag)
            inserted << u"tovra_share_local_key(p.%1) NOT IN ('1', '2')"_s.arg(key);
        return inserted.join(u" AND "_s);
    }

    static QString sampleSql(QLatin1StringView column)
    {
        return u"tovra_share_is_sample(+p.%1)"_s.arg(QString(column));
    }

    // What the chain needs of a table's rows before its writes: an event's
    // rows and whether one is new, the to-do lists' ids, the new note.
    bool decidesBeforeWrites() const
    {
        return kind == EventReminder || kind == Todo || kind == Notes;
    }

    // For those tables, each package row's decision as SQL: 0 for an event
    // of no note (no look-up), 1 for a row to update, 2 for one to insert,
    // kLeftKnown or kLeftFresh for a row of the note left alone (known but a
    // sample; new but marked deleted or refused); then the row's key. The
    // local row is found as the look-up finds it: the key compared as the
    // look-up binds it (tovra_share_local_key).
    QString decisionSql(const QString &schema) const
    {
        QString known = u"1"_s;
        if (!sampleOnUpdate.isEmpty())
            known = u"CASE WHEN %1 THEN %2 ELSE 1 END"_s.arg(
                sampleSql(sampleOnUpdate), QString::number(kLeftKnown));
        QString decision = u"CASE "_s;
        if (kind == EventReminder)
            decision += u"WHEN tovra_share_is_blank(+p.UNoteID) THEN 0 "_s;
        decision
            += u"WHEN EXISTS (SELECT 1 FROM main.%1 AS m WHERE m.%2 = "
               "tovra_share_local_key(p.%2) LIMIT 1) THEN %3 WHEN NOT tovra_share_is_zero("
               "+p.isDeleted) THEN %4 "_s.arg(table, key, known, QString::number(kLeftDeleted));
        decision += u"WHEN %1 THEN 2 ELSE %2 END"_s.arg(insertedSql(), QString::number(kLeftFresh));
        return u"SELECT %1, p.%2 FROM %3.%4 AS p"_s.arg(decision, key, schema, table);
    }

    bool insertBindsThumbnail() const { return insertOnly.contains(u"LocalThumbnail"_s); }

    // decisionSql's rows of the note that are left alone: known but a
    // sample; new but marked deleted; new but a sample or a built-in tag.
    static constexpr int kLeftKnown = 3;
    static constexpr int kLeftDeleted = 4;
    static constexpr int kLeftFresh = 5;

    // Update column i as the rules copy it; a copy that depends on the
    // row's place asks for it row by row, as bindRow does.
    QString valueSql(size_t i, bool update) const
    {
        const std::vector<Copy> *copies = update ? updateCopy : insertCopy;
        const QString &column = updateColumns.at(qsizetype(i));
        if (placeAt < 0 || copies[0][i] == copies[1][i])
            return copySql(copies[0][i], column);
        return u"CASE WHEN tovra_share_is_blank(+p.UContextID) THEN %1 ELSE %2 END"_s.arg(
            copySql(copies[0][i], column), copySql(copies[1][i], column));
    }

    static QString copySql(Copy copy, const QString &column)
    {
        const QString value = u"+p."_s + column;
        switch (copy) {
        case Copy::AsStored:
            break;
        case Copy::Trimmed:
            return u"tovra_share_trimmed(%1)"_s.arg(value);
        case Copy::LocalWallClock:
            return u"tovra_share_local_time(%1)"_s.arg(value);
        case Copy::AlertStatus:
            return u"tovra_share_alert_status(%1, +p.RemindAt)"_s.arg(value);
        }
        return value;
    }

    // The columns readPackage must fetch so that mergeStep finds each value it binds.
    // LocalThumbnail is left out because it is not taken from the package: the INSERT writes an
    // empty text there.
    QStringList packageColumns() const
    {
        QStringList out { key };
        out += updateColumns;
        for (const QString &c : insertOnly)
            if (c != u"LocalThumbnail"_s)
                out << c;
        out << u"isSynced"_s << u"isDeleted"_s << u"LastModifiedDateTime"_s;
        return out;
    }

    void build()
    {
        if (kind == ClearTodoItems)
            return;
        // A row that already holds every value written is left alone: IS
        // compares under the column's own affinity, as storing it would
        // convert, so what is stored stays exactly what the write would
        // leave, and the indexes are not rewritten for nothing.
        QStringList sets;
        QStringList same;
        int n = 0;
        const auto set = [&](const QString &column, const QString &value) {
            sets << column + u" = "_s + value;
            same << column + u" IS "_s + value;
        };
        for (const QString &c : updateColumns)
            set(c, u"?%1"_s.arg(++n));
        set(u"isSynced"_s, u"1"_s);
        set(u"isDeleted"_s, u"?%1"_s.arg(++n));
        set(u"LastModifiedDateTime"_s, u"?%1"_s.arg(++n));
        updateSql = u"UPDATE %1 SET %2 WHERE %3 = ?%4 AND NOT (%5)"_s.arg(
            table, sets.join(u", "_s), key, QString::number(n + 1), same.join(u" AND "_s));
        QStringList columns { key };
        columns += updateColumns;
        columns += insertOnly;
        columns << u"isSynced"_s << u"isDeleted"_s << u"LastModifiedDateTime"_s;
        insertSql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
            table, columns.join(u", "_s), placeholders(columns.size()));
        localSql = kind == Location
            ? u"SELECT %1, isSynced, LastModifiedDateTime FROM %2"_s.arg(key, table)
            : u"SELECT %1 FROM %2"_s.arg(key, table);
        lookupSql = localSql + u" WHERE %1 = ? LIMIT 1"_s.arg(key);

        const QStringList read = packageColumns();
        packageSql = u"SELECT %1 FROM %2"_s.arg(read.join(u", "_s), table);
        const auto at = [&read](QStringView column) {
            return column.isEmpty() ? -1 : int(read.indexOf(column));
        };
        for (const QString &c : updateColumns)
            updateAt.push_back(at(c));
        for (const QString &c : insertOnly)
            insertOnlyAt.push_back(at(c));
        isSyncedAt = at(u"isSynced");
        isDeletedAt = at(u"isDeleted");
        stampAt = at(u"LastModifiedDateTime");
        sampleOnUpdateAt = at(QString(sampleOnUpdate));
        sampleOnInsertAt = at(QString(sampleOnInsert));
        noteAt = at(u"UNoteID");
        placeAt = at(u"UContextID");
        remindAtAt = at(u"RemindAt");
        for (const bool bound : { false, true })
            for (const QString &c : updateColumns) {
                updateCopy[bound].push_back(copyOf(c, true, bound));
                insertCopy[bound].push_back(copyOf(c, false, bound));
            }
    }

    Copy copyOf(const QString &column, bool update, bool bound) const
    {
        if (kind == EventReminder) {
            if (update
                && (column == u"UNoteID"_s || column == u"UContextID"_s
                    || column == u"EventReminderTitle"_s))
                return Copy::Trimmed;
            // A place-bound reminder carries its dates as they are.
            if (!bound && (column == u"StartDate"_s || column == u"EndDate"_s))
                return Copy::LocalWallClock;
        }
        if (kind == Alerts) {
            if (column == u"OnDate"_s || column == u"RemindAt"_s)
                return Copy::LocalWallClock;
            if (!update && column == u"Status"_s)
                return Copy::AlertStatus;
        }
        return Copy::AsStored;
    }
};

namespace {

using Rule = MergeSharedDatabase::TableRule;

// The chain's tables in their order; the clearing of the shared lists' items
// sits between Location and ToDoItems.
const QList<Rule> &rules()
{
    // Built once and constant afterwards, so references and pointers to its entries stay valid.
    // The position of an entry is its step number: adding, removing or moving one means adapting
    // kLocationStep, kClearStep and kToDoItemsStep as well.
    static const QList<Rule> all = [] {
        const QString created = u"CreatedDateTime"_s;
        QList<Rule> r {
            { Rule::EventReminder, u"EventReminder"_s, u"UEventReminderID"_s,
                u"Merging Event 1.."_s,
                { u"UNoteID"_s, u"UContextID"_s, u"EventReminderTitle"_s, u"EventReminderType"_s,
                    u"StartDate"_s, u"EndDate"_s, u"UntilDate"_s, u"StartTime"_s, u"EndTime"_s,
                    u"AlertBeforeType"_s, u"FrequencyID"_s, u"FrequencyValue"_s, u"WeekDay"_s,
                    u"WeekNo"_s, u"MonthWeekDay"_s, u"SelectedWeekDays"_s, u"Alert"_s },
                { created }, "UNoteID"_L1, "UNoteID"_L1 },
            { Rule::Alerts, u"Alerts"_s, u"UAlertID"_s, u"Merging Alerts.."_s,
                { u"UEventReminderID"_s, u"EventReminderType"_s, u"OnDate"_s, u"RemindAt"_s,
                    u"FrequencyID"_s, u"FrequencyValue"_s, u"Status"_s },
                {}, "UEventReminderID"_L1, "UEventReminderID"_L1 },
            { Rule::Plain, u"EventReminderTags"_s, u"UEventReminderTagsID"_s,
                u"Merging EventReminderTags.."_s, { u"UEventReminderID"_s, u"UTagID"_s }, {},
                "UEventReminderID"_L1, "UEventReminderID"_L1 },
            { Rule::Plain, u"NoteAttachment"_s, u"UNoteAttachmentID"_s,
                u"Merging NoteAttachment.."_s,
                { u"UNoteID"_s, u"AttachmentType"_s, u"AttachmentTitle"_s, u"OriginalFileName"_s,
                    u"ItemSize"_s, u"ServerFileID"_s },
                { u"FileName"_s, created }, "UNoteID"_L1, "UNoteID"_L1 },
            { Rule::NoteAttachmentTags, u"NoteAttachmentTags"_s, u"UNoteAttachmentTagsID"_s,
                QString(), { u"UNoteAttachmentID"_s, u"UTagID"_s }, {}, "UNoteAttachmentID"_L1,
                "UNoteAttachmentTagsID"_L1 },
            { Rule::NoteRecommendation, u"NoteRecommendation"_s, u"URecommendationID"_s,
                u"Merging Clues.."_s,
                { u"UNoteID"_s, u"RecommendationType"_s, u"Title"_s, u"Description"_s, u"BingUrl"_s,
                    u"DisplayUrl"_s, u"Url"_s, u"MediaUrl"_s, u"SourceUrl"_s, u"Source"_s,
                    u"PostedOnDate"_s, u"Width"_s, u"Height"_s, u"ThumbMediaUrl"_s, u"ThumbWidth"_s,
                    u"ThumbHeight"_s },
                { u"LocalThumbnail"_s }, "UNoteID"_L1, "UNoteID"_L1 },
            { Rule::Plain, u"NoteTags"_s, u"UNoteTagsID"_s, u"Merging NoteTags.."_s,
                { u"UNoteID"_s, u"UTagID"_s }, {}, "UNoteID"_L1, "UNoteID"_L1 },
            { Rule::Notes, u"Notes"_s, u"UNoteID"_s, u"Merging Notes.."_s,
                { u"NoteTitle"_s, u"PDFName"_s, u"ColorCode"_s }, { created }, "UNoteID"_L1,
                "UNoteID"_L1 },
            { Rule::Tag, u"Tag"_s, u"UTagID"_s, u"Merging Tag.."_s,
                { u"TagName"_s, u"FourWID"_s, u"ContextualTrait"_s, u"isContextTag"_s,
                    u"ShowInDashboard"_s },
                { created }, "UTagID"_L1, "UTagID"_L1 },
            { Rule::Todo, u"Todo"_s, u"UTodoID"_s, u"Merging Todo.."_s,
                { u"UNoteID"_s, u"TodoTitle"_s, u"StartDate"_s, u"StartTime"_s, u"UContextID"_s },
                { created }, "UNoteID"_L1, "UNoteID"_L1 },
            { Rule::Plain, u"TodoItemTags"_s, u"UTodoItemTagsID"_s, u"Merging TodoItemTags.."_s,
                { u"UTodoItemID"_s, u"UTagID"_s }, {}, "UTagID"_L1, "UTagID"_L1 },
            { Rule::Location, u"Location"_s, u"ULocationID"_s, u"Merging Locations ..."_s,
                { u"UserID"_s, u"LocationName"_s, u"DegLat"_s, u"DegLng"_s, u"RadLat"_s,
                    u"RadLng"_s, u"SinRadLat"_s, u"SinRadLng"_s, u"CosRadLat"_s, u"CosRadLng"_s },
                { created }, {}, {} },
            { Rule::ClearTodoItems, u"ToDoItems"_s, u"UTodoItemID"_s, QString(), {}, {}, {}, {} },
            { Rule::ToDoItems, u"ToDoItems"_s, u"UTodoItemID"_s, u"Merging To-do Items.."_s,
                { u"UTodoID"_s, u"ItemTitle"_s, u"TodoItemTypeID"_s, u"Status"_s }, { created },
                "UTodoID"_L1, "UTodoID"_L1 },
        };
        return r;
    }();
    return all;
}

// Positions in rules(), counted from 0. They must match the list, since nextStep and
// clearSharedTodoItems jump by these numbers.
constexpr int kLocationStep = 11;
constexpr int kClearStep = 12;
constexpr int kToDoItemsStep = 13;

} // namespace

// The package as the main database's worker reads it: a second read-only
// connection to the file the package's own connection has checked, made
// safe as that one was before its schema is read.
struct MergeSharedDatabase::PackageFile
{
    QString path;
    SqliteConnection db;
    // The schema name the set-based writes attach the file under on the
    // main connection, one per package read; whether it is attached now.
    QString schema;
    bool attached = false;
    bool attachRefused = false; // not read-only, or not attached at all
    QHash<QString, qsizetype> rows; // by lower-case table name, as the checks read them

    bool open(SqliteError &error)
    {
        if (db.isOpen() || db.open(path, SqliteConnection::ReadOnly, &ForeignDatabase::reopened))
            return true;
        error = db.error();
        return false;
    }
};

// One table's decisions, taken on the main database's worker over the local
// keys and the package rows; filled there, read here only after its answer.
struct MergeSharedDatabase::TablePlan
{
    enum Decision : quint8 { Skip, Update, Insert };

    int step = 0;
    QTimeZone zone; // the receiver's: event and alert dates
    QDateTime now; // whether a new active alert has passed
    std::vector<Decision> decisions; // one per package row, in the order read
    QStringList keys; // of the rows to write, in that order (row by row only)
    // Written set-based from the attached package, whose statements pick
    // the rows as decideRow would; with writesDecide, nothing was decided
    // before (the counts are unknown), or else the rows were counted.
    bool setBased = false;
    bool writesDecide = false;
    QString setUpdateSql; // the set-based statements' texts, made once
    QString setInsertSql;
    qsizetype updates = 0;
    qsizetype inserts = 0;
    bool hasRows = false; // EventReminder: rows of a note
    bool hasFresh = false; // a row new to the device and not marked deleted
    QStringList todoIds;
    QString insertedNote;
    QString failedSql;
    bool packageFailed = false; // failedSql ran on the package

    void forgetDecisions()
    {
        decisions.clear();
        keys.clear();
        setBased = writesDecide = false;
        setUpdateSql.clear();
        setInsertSql.clear();
        updates = inserts = 0;
        hasRows = hasFresh = false;
        todoIds.clear();
        insertedNote.clear();
    }
};

namespace {

using Plan = MergeSharedDatabase::TablePlan;
using Package = MergeSharedDatabase::PackageFile;

bool failWith(SqliteError &error, const SqliteError &cause)
{
    error = cause;
    return false;
}

// One merged table of the package read for its checks.
struct PackageTableRead
{
    QString table;
    QString sql;
};

// How the checks' read of the package went; on a failure, the statement.
struct PackageContentRead
{
    bool ok = false;
    QString failedSql;
    SqliteError error;
};

// Steps through the rows, calling onRow on each until it returns false;
// false with error when a step fails.
template <typename OnRow> bool eachRow(SqliteStatement &st, SqliteError &error, OnRow &&onRow)
{
    for (;;) {
        const SqliteStatement::Step step = st.step();
        if (step == SqliteStatement::Step::Done)
            return true;
        if (step == SqliteStatement::Step::Error)
            return failWith(error, st.error());
        if (!onRow())
            return true;
    }
}

// The cell above in a column, shared by a cell of the same text: a
// package's parent ids, tags and kinds repeat row after row. A column that
// keeps changing (its keys) is read plainly after a few rows.
class RepeatedCell
{
public:
    QVariant read(const SqliteStatement &row, int column)
    {
        if (m_misses >= kMissesKept)
            return row.columnValue(column);
        const QByteArrayView text = row.columnTextBytes(column);
        if (text.isNull()) {
            ++m_misses;
            m_held = false;
            return row.columnValue(column);
        }
        if (m_held && text.size() == m_bytes.size()
            && std::memcmp(text.data(), m_bytes.constData(), size_t(text.size())) == 0) {
            m_misses = 0;
            return m_value;
        }
        ++m_misses;
        m_bytes = text.toByteArray();
        m_value = row.columnValue(column);
        m_held = true;
        return m_value;
    }

private:
    static constexpr int kMissesKept = 16;
    QByteArray m_bytes;
    QVariant m_value;
    bool m_held = false;
    int m_misses = 0;
};

SqliteStatement preparePackageRead(
    Package &package, Plan &plan, const Rule &rule, SqliteError &error)
{
    plan.failedSql = rule.packageSql;
    plan.packageFailed = true;
    if (!package.open(error))
        return {};
    SqliteStatement rows = package.db.prepare(rule.packageSql);
    if (!rows.isValid())
        error = rows.error();
    return rows;
}

static_assert(Plan::Update == 1 && Plan::Insert == 2); // as decisionSql numbers them

// A table of fewer package rows is decided and written row by row: set up
// for one table, the set-based statements cost more than the rows save.
int &setBasedFrom()
{
    static int rows = 64;
    return rows;
}

// What the share functions of a set-based write read: set on the worker
// for the write's statements only.
struct SetWrite
{
    const Plan *plan = nullptr;
    LocalWallClock *clock = nullptr;
};
thread_local const SetWrite *tSetWrite = nullptr;

const SetWrite *setWriteOf(sqlite3_context *context)
{
    if (!tSetWrite)
        sqlite3_result_error(context, "a share function outside a share merge's write", -1);
    return tSetWrite;
}

// tovra_share_local_key(key): the key as the row-by-row look-up binds it, a
// text as stored, any other value as its text.
void shareLocalKey(sqlite3_context *context, int, sqlite3_value **args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_TEXT)
        sqlite3_result_value(context, args[0]);
    else
        SqliteFunctionValues::resultText(
            context, SqliteFunctionValues::argument(args[0]).toString());
}

void shareTrimmed(sqlite3_context *context, int, sqlite3_value **args)
{
    SqliteFunctionValues::result(context, trimmedText(SqliteFunctionValues::argument(args[0])));
}

// As isBlank: a text or blob is blank when it has no bytes, a number never.
void shareIsBlank(sqlite3_context *context, int, sqlite3_value **args)
{
    bool blank = false;
    switch (sqlite3_value_type(args[0])) {
    case SQLITE_NULL:
        blank = true;
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        blank = sqlite3_value_bytes(args[0]) == 0;
        break;
    default:
        break;
    }
    sqlite3_result_int(context, blank ? 1 : 0);
}

// As isSampleCell: a text searched in its stored bytes.
void shareIsSample(sqlite3_context *context, int, sqlite3_value **args)
{
    bool sample = false;
    if (sqlite3_value_type(args[0]) == SQLITE_TEXT) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
        sample = QByteArrayView(text, sqlite3_value_bytes(args[0])).contains("Sample");
    } else {
        sample = isSampleValue(SqliteFunctionValues::argument(args[0]));
    }
    sqlite3_result_int(context, sample ? 1 : 0);
}

// As placeIsNewer: tovra_share_place_is_newer(package isSynced, package
// stamp, local isSynced, local stamp).
void sharePlaceIsNewer(sqlite3_context *context, int, sqlite3_value **args)
{
    using SqliteFunctionValues::argument;
    const bool newer = placeIsNewer(
        { argument(args[0]), argument(args[1]) }, { argument(args[2]), argument(args[3]) });
    sqlite3_result_int(context, newer ? 1 : 0);
}

// Whether the value reads as the number 0, as a cell's toInt() reads it.
void shareIsZero(sqlite3_context *context, int, sqlite3_value **args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_INTEGER) {
        const qint64 n = sqlite3_value_int64(args[0]);
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
            sqlite3_result_int(context, n == 0 ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(context, SqliteFunctionValues::argument(args[0]).toInt() == 0 ? 1 : 0);
}

// A UTC stamp in the one form the app stores, "yyyy-MM-dd HH:mm:ss.zzz",
// read from its bytes as milliseconds since the epoch, as fromUtcText reads
// it; none for any other value, which is left to fromUtcText.
std::optional<qint64> storedUtcMSecs(sqlite3_value *value)
{
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return std::nullopt;
    const unsigned char *text = sqlite3_value_text(value);
    if (!text || sqlite3_value_bytes(value) != 23)
        return std::nullopt;
    const auto number = [text](int at, int digits) {
        int n = 0;
        for (int i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    if (text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':' || text[19] != '.')
        return std::nullopt;
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    const int msec = number(20, 3);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || msec < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01
    constexpr qint64 kMSecsPerDay = 86400000;
    return (date.toJulianDay() - kEpochJulianDay) * kMSecsPerDay + time.msecsSinceStartOfDay();
}

// As bindValue's LocalWallClock: an empty or unreadable text stays as stored.
void shareLocalTime(sqlite3_context *context, int, sqlite3_value **args)
{
    const SetWrite *write = setWriteOf(context);
    if (!write)
        return;
    if (const std::optional<qint64> at = storedUtcMSecs(args[0])) {
        SqliteFunctionValues::resultText(context, write->clock->text(*at));
        return;
    }
    const QDateTime utc = DataAccess::fromUtcText(SqliteFunctionValues::argument(args[0]));
    if (utc.isValid())
        SqliteFunctionValues::resultText(context, write->clock->text(utc));
    else
        sqlite3_result_value(context, args[0]);
}

// As bindValue's AlertStatus: tovra_share_alert_status(Status, RemindAt).
void shareAlertStatus(sqlite3_context *context, int, sqlite3_value **args)
{
    const SetWrite *write = setWriteOf(context);
    if (!write)
        return;
    const QVariant status = SqliteFunctionValues::argument(args[0]);
    if (status.toString() == u"Active"_s) {
        const std::optional<qint64> at = storedUtcMSecs(args[1]);
        const QDateTime remindAt = at
            ? QDateTime::fromMSecsSinceEpoch(*at, Qt::UTC)
            : DataAccess::fromUtcText(SqliteFunctionValues::argument(args[1]));
        if (remindAt.isValid() && remindAt < write->plan->now) {
            SqliteFunctionValues::resultText(context, u"Expired"_s);
            return;
        }
    }
    SqliteFunctionValues::result(context, status);
}

// Defined once on a connection; found already there after the first merge.
bool defineShareFunctions(SqliteConnection &db)
{
    if (db.cachedStatement(u"SELECT tovra_share_local_key(NULL)"_s))
        return true;
    return db.defineDirectFunction("tovra_share_local_key", 1, shareLocalKey)
        && db.defineDirectFunction("tovra_share_place_is_newer", 4, sharePlaceIsNewer)
        && db.defineDirectFunction("tovra_share_trimmed", 1, shareTrimmed)
        && db.defineDirectFunction("tovra_share_is_blank", 1, shareIsBlank)
        && db.defineDirectFunction("tovra_share_is_sample", 1, shareIsSample)
        && db.defineDirectFunction("tovra_share_is_zero", 1, shareIsZero)
        && db.defineDirectFunction("tovra_share_local_time", 1, shareLocalTime)
        && db.defineDirectFunction("tovra_share_alert_status", 2, shareAlertStatus);
}

// While the package is read through the main connection, that connection
// reads as the package's own does: defensive, trusted_schema off, cells
// checked. Put back as they were when the job ends.
class PackageReadSettings
{
public:
    explicit PackageReadSettings(SqliteConnection &db)
        : m_db(db)
    {
        sqlite3 *h = db.handle();
        sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, -1, &m_defensiveBefore);
        sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &m_trusted);
        m_settled
            = setFlags(1, 0) && readCellCheck() && db.runCached(u"PRAGMA cell_size_check = ON"_s);
    }
    ~PackageReadSettings()
    {
        setFlags(m_defensiveBefore, m_trusted);
        m_db.runCached(
            m_cellCheck ? u"PRAGMA cell_size_check = ON"_s : u"PRAGMA cell_size_check = OFF"_s);
    }
    PackageReadSettings(const PackageReadSettings &) = delete;
    PackageReadSettings &operator=(const PackageReadSettings &) = delete;

    bool settled() const { return m_settled; }

private:
    bool setFlags(int defensive, int trusted)
    {
        int now = -1;
        return sqlite3_db_config(m_db.handle(), SQLITE_DBCONFIG_DEFENSIVE, defensive, &now)
            == SQLITE_OK
            && sqlite3_db_config(m_db.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, trusted, &now)
            == SQLITE_OK;
    }
    bool readCellCheck()
    {
        SqliteResult r;
        if (!m_db.runCached(u"PRAGMA cell_size_check"_s, {}, &r) || r.rows.isEmpty())
            return false;
        m_cellCheck = r.rows.first().cbegin().value().toInt() != 0;
        return true;
    }

    SqliteConnection &m_db;
    int m_defensiveBefore = 0;
    int m_trusted = 1;
    bool m_cellCheck = false;
    bool m_settled = false;
};

// The package file attached read-only to the main connection under its
// schema name, once per package read; it stays until the merge's
// transaction has ended (DETACH is refused while one has read it). Only
// where SQLite takes URIs: otherwise a "file:" name would be a new file.
bool canAttachReadOnly()
{
    return sqlite3_compileoption_used("USE_URI") == 1;
}

bool attachPackage(SqliteConnection &db, Package &package)
{
    if (package.attached || package.attachRefused)
        return package.attached && !package.attachRefused;
    // Once refused, the package is read row by row to the end of the merge.
    package.attachRefused = !db.attachReadOnly(package.path, package.schema, &package.attached);
    return !package.attachRefused;
}

// The package readable through the main connection for one job, or not
// (attached() false: the job reads and writes row by row, as where SQLite
// cannot attach it read-only). Only jobs holding one read the attached file.
class PackageRead
{
public:
    PackageRead(SqliteConnection &db, Package &package, const Rule &rule)
        : PackageRead(db, package, rowsOf(package, rule))
    {
    }
    // For a read of so many package rows (none: not counted).
    PackageRead(SqliteConnection &db, Package &package, std::optional<qsizetype> rows)
    {
        // Never while set-based work is switched off.
        if ((rows && *rows < setBasedFrom()) || setBasedFrom() == std::numeric_limits<int>::max()
            || !canAttachReadOnly())
            return;
        m_settings.emplace(db);
        m_attached
            = m_settings->settled() && defineShareFunctions(db) && attachPackage(db, package);
    }

    bool attached() const { return m_attached; }

private:
    static std::optional<qsizetype> rowsOf(const Package &package, const Rule &rule)
    {
        const auto read = package.rows.constFind(rule.table.toLower());
        return read == package.rows.cend() ? std::nullopt : std::optional<qsizetype>(*read);
    }

    std::optional<PackageReadSettings> m_settings;
    bool m_attached = false;
};

// The checked columns of every merged table, through the package's own
// connection inside one read transaction that lasts until the merger ends:
// the rows written are the rows checked. Each table's rows go into
// content[table] (with its column names), row by row through addRow.
template <typename Content, typename AddRow>
bool readPackageTables(Package &package, const QList<PackageTableRead> &reads, Content &content,
    PackageContentRead &read, AddRow &&addRow)
{
    read.failedSql = reads.isEmpty() ? QString() : reads.first().sql;
    if (!package.open(read.error))
        return false;
    if (!package.db.inTransaction() && !package.db.exec(u"BEGIN"_s))
        return failWith(read.error, package.db.error());
    for (const PackageTableRead &table : reads) {
        read.failedSql = table.sql;
        SqliteStatement st = package.db.prepare(table.sql);
        if (!st.isValid())
            return failWith(read.error, package.db.error());
        auto &rows = content[table.table];
        const int width = st.columnCount();
        for (int c = 0; c < width; ++c)
            rows.columns << st.columnName(c);
        auto add = addRow(rows, width);
        if (!eachRow(st, read.error, [&] {
                add(st);
                return true;
            }))
            return false;
        package.rows.insert(table.table.toLower(), rows.count());
    }
    read.ok = true;
    return true;
}

// As values, for the checks of a package that is not all ASCII and the
// key lists asked where the package cannot be attached.
bool readPackageContent(Package &package, const QList<PackageTableRead> &reads,
    SharePackageCheck::RawContent &content, PackageContentRead &read)
{
    return readPackageTables(package, reads, content, read, [](auto &rows, int width) {
        return [&rows, above = std::vector<RepeatedCell>(size_t(width))](
                   const SqliteStatement &st) mutable {
            for (int c = 0; c < int(above.size()); ++c)
                rows.cells << above[size_t(c)].read(st, c);
        };
    });
}

bool readStoredContent(Package &package, const QList<PackageTableRead> &reads,
    SharePackageCheck::StoredContent &content, PackageContentRead &read)
{
    return readPackageTables(package, reads, content, read,
        [](auto &rows, int) { return [&rows](const SqliteStatement &st) { rows.add(st); }; });
}

// The package's content checked as the rules say, read as stored bytes
// where that reads every text as its QString would, else as values
// (content then holds them). False when a read fails.
bool checkPackageContent(Package &package, const QList<PackageTableRead> &reads,
    const QString &noteId, SharePackageCheck::RawContent &content, PackageContentRead &read,
    std::optional<QString> &refusal)
{
    SharePackageCheck::StoredContent stored;
    if (!readStoredContent(package, reads, stored, read))
        return false;
    if (noteId.isEmpty())
        return true;
    if (SharePackageCheck::ascii(stored)) {
        refusal = SharePackageCheck::checkContent(stored, noteId);
        return true;
    }
    stored.clear();
    if (!readPackageContent(package, reads, content, read))
        return false;
    refusal = SharePackageCheck::checkContent(content, noteId);
    return true;
}

// Whether a key of the package attached is the key of another local note's
// row, one statement a table; none when it cannot be asked so.
std::optional<bool> ownedByAnotherNote(
    SqliteConnection &db, Package &package, const QString &noteId)
{
    PackageRead read(db, package, std::nullopt);
    if (!read.attached())
        return std::nullopt;
    for (const SharePackageCheck::Query &query :
        SharePackageCheck::attachedOwnershipQueries(package.schema, noteId)) {
        SqliteResult found;
        if (!db.runCached(query.sql, query.params, &found))
            return std::nullopt;
        if (!found.rows.isEmpty())
            return true;
    }
    return false;
}

bool hasMainTable(SqliteConnection &db, const QString &table, SqliteError &error)
{
    SqliteResult found;
    if (!db.run(u"SELECT 1 FROM main.sqlite_master WHERE type IN ('table', 'view') AND name = ? "
                "COLLATE NOCASE"_s,
            { table }, &found))
        return failWith(error, db.error());
    if (found.rows.isEmpty())
        return failWith(error, SqliteError { SQLITE_ERROR, u"no such table: "_s + table });
    return true;
}

// One package row decided as the rules say, given its local row (found:
// whether the key has one; for places, that row's sync flag and stamp).
void decideRow(const SqliteStatement &rows, const Rule &rule, Plan &plan,
    const std::function<bool(const QString &, std::optional<PlaceStamp> &)> &lookUp, bool &ok)
{
    Plan::Decision decision = Plan::Skip;
    if (rule.kind == Rule::EventReminder && isBlank(rows.columnValue(rule.noteAt))) {
        plan.decisions.push_back(decision);
        return;
    }
    plan.hasRows = true;
    const QString key = rows.columnValue(0).toString();
    if (rule.kind == Rule::Todo)
        plan.todoIds << key;
    std::optional<PlaceStamp> found;
    if (!lookUp(key, found)) {
        ok = false;
        return;
    }
    if (!found) {
        if (rows.columnValue(rule.isDeletedAt).toInt() == 0) {
            plan.hasFresh = true;
            const bool sample
                = rule.sampleOnInsertAt >= 0 && isSampleCell(rows, rule.sampleOnInsertAt);
            // The built-in tags belong to every device already.
            const bool builtIn = rule.kind == Rule::Tag && (key == u"1"_s || key == u"2"_s);
            if (!sample && !builtIn)
                decision = Plan::Insert;
        }
    } else {
        const bool sample = rule.sampleOnUpdateAt >= 0 && isSampleCell(rows, rule.sampleOnUpdateAt);
        const bool older = rule.kind == Rule::Location
            && !placeIsNewer(
                { rows.columnValue(rule.isSyncedAt), rows.columnValue(rule.stampAt) }, *found);
        if (!sample && !older)
            decision = Plan::Update;
    }
    plan.decisions.push_back(decision);
    if (decision == Plan::Skip)
        return;
    plan.keys << key;
    if (decision == Plan::Update) {
        ++plan.updates;
    } else {
        ++plan.inserts;
        if (rule.kind == Rule::Notes)
            plan.insertedNote = key;
    }
}

// The rows of a table that decides before its writes, counted by SQLite
// over the attached package (decisionSql): only the counts and the keys the
// chain needs come back. False when that read cannot be made or fails part
// way: the plan is then empty again, for the row-by-row look-ups to decide
// and to report a failure as they always have.
bool decideInSql(SqliteConnection &db, Package &package, Plan &plan)
{
    const Rule &rule = rules().at(plan.step);
    SqliteStatement rows = db.prepare(rule.decisionSql(package.schema));
    if (!rows.isValid())
        return false;
    SqliteError error;
    const bool stepped = eachRow(rows, error, [&] {
        const int code = int(rows.columnInt64(0));
        if (code == Plan::Skip)
            return true;
        plan.hasRows = true;
        if (rule.kind == Rule::Todo)
            plan.todoIds << rows.columnValue(1).toString();
        if (code == Plan::Insert || code == Rule::kLeftFresh)
            plan.hasFresh = true;
        if (code == Plan::Update) {
            ++plan.updates;
        } else if (code == Plan::Insert) {
            ++plan.inserts;
            if (rule.kind == Rule::Notes)
                plan.insertedNote = rows.columnValue(1).toString();
        }
        return true;
    });
    if (stepped)
        return true;
    plan.forgetDecisions();
    return false;
}

// The table's set-based writes prepare on this connection: the local table
// is there and its key is unique, as their conflict clause needs. They are
// kept prepared for the write job.
bool setWritesPrepare(SqliteConnection &db, const Package &package, const Rule &rule, Plan &plan)
{
    plan.setUpdateSql = rule.setUpdateSql(package.schema);
    plan.setInsertSql = rule.setInsertSql(package.schema);
    return db.cachedStatement(plan.setUpdateSql) && db.cachedStatement(plan.setInsertSql);
}

bool decideRowByRow(SqliteConnection &db, Package &package, Plan &plan, SqliteError &error);

// Each package row decided as the rules say against the local row of its
// key, looked up by that key: the cost follows the package, not the device.
// With the package attached, only what the chain needs before the writes
// is read, and the writes pick their rows themselves. Nothing is written.
bool decideOnWorker(SqliteConnection &db, Package &package, Plan &plan, SqliteError &error)
{
    const Rule &rule = rules().at(plan.step);
    plan.failedSql = rule.localSql;
    plan.packageFailed = false;
    if (PackageRead read(db, package, rule);
        read.attached() && setWritesPrepare(db, package, rule, plan)) {
        plan.writesDecide = !rule.decidesBeforeWrites();
        if (plan.writesDecide || decideInSql(db, package, plan)) {
            plan.setBased = true;
            return true;
        }
    }
    return decideRowByRow(db, package, plan, error);
}

// The decisions over the package's own connection, one keyed look-up of
// the local row for each package row.
bool decideRowByRow(SqliteConnection &db, Package &package, Plan &plan, SqliteError &error)
{
    const Rule &rule = rules().at(plan.step);
    plan.failedSql = rule.localSql;
    plan.packageFailed = false;
    // Once attached, the package's tables answer for any name the main
    // database lacks: a missing local table must fail as it always has.
    if (package.attached && !hasMainTable(db, rule.table, error))
        return false;
    SqliteStatement local = db.prepare(rule.lookupSql);
    if (!local.isValid())
        return failWith(error, local.error());
    // The local row of a key, if any; the stamp only for places. False with
    // error when the look-up fails.
    bool lookupFailed = false;
    SqliteStatement rows = preparePackageRead(package, plan, rule, error);
    if (!rows.isValid())
        return false;
    const auto lookUp = [&](const QString &key, std::optional<PlaceStamp> &found) {
        found.reset();
        local.reset();
        // A text key as stored, its bytes unchanged; any other as its text.
        const bool bound = rows.columnTextBytes(0).isNull() ? local.bind(1, key)
                                                            : local.bindColumnOf(1, rows, 0);
        if (!bound) {
            lookupFailed = true;
            return false;
        }
        switch (local.step()) {
        case SqliteStatement::Step::Row:
            found = rule.kind == Rule::Location
                ? PlaceStamp { local.columnValue(1), local.columnValue(2) }
                : PlaceStamp {};
            return true;
        case SqliteStatement::Step::Done:
            return true;
        case SqliteStatement::Step::Error:
            break;
        }
        lookupFailed = true;
        return false;
    };
    bool ok = true;
    const bool decided = eachRow(rows, error, [&] {
        decideRow(rows, rule, plan, lookUp, ok);
        return ok;
    });
    if (lookupFailed) {
        plan.failedSql = rule.localSql;
        plan.packageFailed = false;
        return failWith(error, local.error());
    }
    return decided;
}

// One package value into parameter index of the write, as its rule says.
bool bindValue(SqliteStatement &write, int index, const SqliteStatement &row, int column,
    Rule::Copy copy, const Rule &rule, const Plan &plan, LocalWallClock &clock)
{
    switch (copy) {
    case Rule::Copy::AsStored:
        return write.bindColumnOf(index, row, column);
    case Rule::Copy::Trimmed:
        return write.bind(index, trimmedText(row.columnValue(column)));
    case Rule::Copy::LocalWallClock: {
        // An empty or unreadable text stays as the package holds it.
        const QDateTime utc = DataAccess::fromUtcText(row.columnValue(column));
        return utc.isValid() ? write.bind(index, clock.text(utc))
                             : write.bindColumnOf(index, row, column);
    }
    case Rule::Copy::AlertStatus: {
        const QVariant status = row.columnValue(column);
        if (status.toString() == u"Active"_s) {
            // An unreadable reminder time never expires.
            const QDateTime remindAt = DataAccess::fromUtcText(row.columnValue(rule.remindAtAt));
            if (remindAt.isValid() && remindAt < plan.now)
                return write.bind(index, u"Expired"_s);
        }
        return write.bind(index, status);
    }
    }
    return false;
}

bool bindRow(SqliteStatement &write, const SqliteStatement &row, bool update, const Rule &rule,
    const Plan &plan, LocalWallClock &clock)
{
    const bool bound = rule.placeAt >= 0 && !isBlank(row.columnValue(rule.placeAt));
    const std::vector<Rule::Copy> &copies
        = update ? rule.updateCopy[bound] : rule.insertCopy[bound];
    int index = 1;
    bool ok = update || write.bindColumnOf(index++, row, 0);
    for (size_t i = 0; ok && i < rule.updateAt.size(); ++i)
        ok = bindValue(write, index++, row, rule.updateAt[i], copies[i], rule, plan, clock);
    if (update)
        return ok && write.bindColumnOf(index++, row, rule.isDeletedAt)
            && write.bindColumnOf(index++, row, rule.stampAt) && write.bindColumnOf(index, row, 0);
    for (size_t i = 0; ok && i < rule.insertOnlyAt.size(); ++i) {
        const int column = rule.insertOnlyAt[i];
        ok = column < 0 ? write.bind(index++, QVariant(QString()))
                        : write.bindColumnOf(index++, row, column);
    }
    return ok && write.bind(index++, rule.kind == Rule::Location ? 1 : 0)
        && write.bindColumnOf(index++, row, rule.isDeletedAt)
        && write.bindColumnOf(index, row, rule.stampAt);
}

// The table's rows written by one UPDATE ... FROM and one INSERT ... SELECT
// from the attached package, the updates first, each converted value made
// by the same C++ rule as the row-by-row write. A failed statement writes
// none of its rows, and the merge ends there as before; the message names
// the row write's statement, as it always has.
bool writeSetBased(SqliteConnection &db, Plan &plan, SqliteError &error)
{
    const Rule &rule = rules().at(plan.step);
    plan.packageFailed = false;
    LocalWallClock clock(plan.zone);
    const SetWrite context { &plan, &clock };
    tSetWrite = &context;
    const auto done = qScopeGuard([] { tSetWrite = nullptr; });
    for (const bool update : { true, false }) {
        const qsizetype wanted = update ? plan.updates : plan.inserts;
        if (wanted == 0 && !plan.writesDecide)
            continue;
        plan.failedSql = update ? rule.updateSql : rule.insertSql;
        SqliteStatement *write = db.cachedStatement(update ? plan.setUpdateSql : plan.setInsertSql);
        if (!write)
            return failWith(error, db.error());
        const auto clear = qScopeGuard([write] {
            write->reset();
            write->clearBindings();
        });
        if (!update && rule.insertBindsThumbnail() && !write->bind(1, QVariant(QString())))
            return failWith(error, write->error());
        if (write->step() == SqliteStatement::Step::Error)
            return failWith(error, write->error());
        if (!update && !plan.writesDecide && db.changes() != wanted)
            return failWith(
                error, SqliteError { SQLITE_ERROR, u"the package changed while it was merged"_s });
    }
    return true;
}

// The decided rows written in the package's order, the updates first, one
// prepared statement each, values copied as the package stores them where
// the rules convert nothing. A failure ends the job: no row after it is
// written.
bool writeOnWorker(SqliteConnection &db, Package &package, Plan &plan, SqliteError &error)
{
    const Rule &rule = rules().at(plan.step);
    if (plan.setBased) {
        if (PackageRead read(db, package, rule); read.attached())
            return writeSetBased(db, plan, error);
        // The package can no longer be read attached: decided again row by
        // row, for the writes to check the keys.
        plan.forgetDecisions();
        if (!decideRowByRow(db, package, plan, error))
            return false;
    }
    LocalWallClock clock(plan.zone);
    for (const bool update : { true, false }) {
        if ((update ? plan.updates : plan.inserts) == 0)
            continue;
        const QString &sql = update ? rule.updateSql : rule.insertSql;
        SqliteStatement write = db.prepare(sql);
        if (!write.isValid()) {
            plan.failedSql = sql;
            plan.packageFailed = false;
            return failWith(error, write.error());
        }
        SqliteStatement rows = preparePackageRead(package, plan, rule, error);
        if (!rows.isValid())
            return false;
        const Plan::Decision wanted = update ? Plan::Update : Plan::Insert;
        size_t at = 0;
        qsizetype decided = 0; // rows to write met so far, of either kind
        qsizetype written = 0;
        bool writeFailed = false;
        const bool read = eachRow(rows, error, [&] {
            if (at >= plan.decisions.size())
                return false; // found short below
            const Plan::Decision decision = plan.decisions[at++];
            if (decision == Plan::Skip)
                return true;
            const qsizetype keyAt = decided++;
            if (decision != wanted)
                return true;
            // The same rows in the same order as decided, or none is written.
            if (rows.columnValue(0).toString() != plan.keys.at(keyAt))
                return false;
            if (!bindRow(write, rows, update, rule, plan, clock)
                || write.step() == SqliteStatement::Step::Error) {
                writeFailed = true;
                return false;
            }
            write.reset();
            ++written;
            return true;
        });
        if (!read)
            return false;
        if (writeFailed) {
            plan.failedSql = sql;
            plan.packageFailed = false;
            return failWith(error, write.error());
        }
        if (written != (update ? plan.updates : plan.inserts))
            return failWith(
                error, SqliteError { SQLITE_ERROR, u"the package changed while it was merged"_s });
    }
    return true;
}

} // namespace

// With open set, takes the running place and opens the package; a refusal found here is only
// stored, and Sync_EventReminder reports it. Without open, the object is not registered, so
// Sync_EventReminder returns at once.
MergeSharedDatabase::MergeSharedDatabase(const QString &sharedDatabaseName,
    const QString &senderDownloadPath, bool open, QObject *parent)
    : QObject(parent)
{
    if (!open)
        return;
    m_sharedDatabaseName = sharedDatabaseName;
    m_senderDownloadPath = senderDownloadPath;
    runningMerger() = this;
    openPackage();
}

MergeSharedDatabase::~MergeSharedDatabase()
{
    if (m_gcm)
        m_gcm->removeEventListeners(this);
    releasePackageFile();
}

void MergeSharedDatabase::install()
{
    SharedNoteMerge::setStart([](const QString &packageName, const QString &senderEmail) {
        // Created without a parent and kept by no one here: the merger deletes itself through
        // deleteLater() in finish().
        auto *merger = new MergeSharedDatabase(packageName, senderEmail, true);
        merger->Sync_EventReminder();
    });
}

MergeSharedDatabase *MergeSharedDatabase::running()
{
    MergeSharedDatabase *merger = runningMerger();
    // An ended merger counts as none even before finish() has cleared the pointer, so a listener
    // called during the cancel or error event already sees no running merge.
    return merger && !merger->m_ended ? merger : nullptr;
}

int MergeSharedDatabase::setSetBasedFrom(int rows)
{
    return std::exchange(setBasedFrom(), rows);
}

MergeSharedDatabase::StepObserver MergeSharedDatabase::setStepObserver(StepObserver observer)
{
    // Returns the observer that was set before, so a caller can put it back afterwards.
    return std::exchange(stepObserver(), std::move(observer));
}

void MergeSharedDatabase::setStep(const QString &text)
{
    AppModel::getInstance().SyncStatus = text;
    // Called through a copy, so an observer that replaces itself through setStepObserver during
    // the call does not destroy the function being run.
    if (const StepObserver observer = stepObserver())
        observer(text);
}

// Read-only and never created: a missing file is a refusal, not an empty
// database whose reads would fail one by one.
void MergeSharedDatabase::openPackage()
{
    // Also runs for the second copy after a fetch, so a refusal of the first copy must not carry
    // over. The new shared text keeps the two openings apart: a late callback of the first would
    // write into its own text.
    m_refusal.clear();
    m_openRefusal = std::make_shared<QString>();
    // The name is checked before it is used to locate a file, and the size before SQLite opens it.
    // The order matters, as each test relies on the one before.
    if (!SharePackageCheck::isPackageName(m_sharedDatabaseName)) {
        m_refusal = u"the package name is not the name of a share package"_s;
        return;
    }
    const QString path = SharePackageFile::locate(m_sharedDatabaseName);
    if (path.isEmpty()) {
        m_refusal
            = u"no package file "_s + SharePackageFile::DOWNLOAD_FOLDER + m_sharedDatabaseName;
        return;
    }
    if (QFileInfo(path).size() > SharePackageCheck::MAX_BYTES) {
        m_refusal = u"the package is larger than the largest package taken"_s;
        return;
    }
    if (!m_package)
        m_package = std::make_unique<AsyncSqliteConnection>();
    // The callback decides whether the opening counts: false refuses the database. It captures the
    // shared text rather than this object, so it can write its reason even if the merger is gone
    // by then.
    m_package->open(
        path, SqliteConnection::ReadOnly, [reason = m_openRefusal](SqliteConnection &db) {
            QString why;
            if (SharePackageCheck::prepare(db, &why))
                return true;
            *reason = why.isEmpty() ? u"the package is not a readable database"_s : why;
            return false;
        });
}

void MergeSharedDatabase::Sync_EventReminder()
{
    // Entry to the chain, called after construction and again after a second fetch. A merger that
    // has ended, or that no longer holds the running place, does nothing.
    if (m_ended || running() != this)
        return;
    setStep(u"Preparing to merge.."_s);
    if (!m_refusal.isEmpty()) {
        stopWithRefusal(m_refusal);
        return;
    }
    const QString sql = u"SELECT Value FROM Config WHERE Key = ?"_s;
    m_package->execute(
        sql, { u"DBVersion"_s }, this,
        [this](SqliteResult result) {
            if (cancelTest(kCancelPoint))
                return;
            // A missing row or a value that is not an integer leaves 0. If the app's version were
            // 7, a package with 5 would give NEW and one with 7 or 8 would give SAME; SAME is what
            // lets nextStep run the Location step.
            int version = 0;
            if (!result.rows.isEmpty()) {
                bool ok = false;
                version = result.rows.first().value(u"Value"_s).toString().trimmed().toInt(&ok);
                if (!ok)
                    version = 0;
            }
            // No DBVersion row: nothing to compare, so the places stay out.
            m_strMyDBVersion = result.rows.isEmpty() || DatabaseManager::currentDBVersion > version
                ? kNew
                : kSame;
            readPackage();
        },
        [this, sql](const SqliteError &error) {
            // A failed version read does not end the merge: the places are left out and the chain
            // goes on. If the cause was a package that did not open, readPackage finds that out
            // and has it fetched again.
            ToastNotification::ShowToastMessage(kDbConfigError + error.reportFor(sql));
            m_strMyDBVersion = kNew;
            if (cancelTest(kCancelPoint))
                return;
            readPackage();
        });
}

// The checks need the whole package before the first write. They run on the
// main database's worker, on the package connection its table steps read
// later, inside one read transaction that lasts until the merger ends: the
// rows written are the rows checked. Only the verdict comes back.
void MergeSharedDatabase::readPackage()
{
    if (m_ended)
        return;
    if (!m_refusal.isEmpty()) {
        stopWithRefusal(m_refusal);
        return;
    }
    if (!m_package || !m_package->isOpen()) {
        packageUnreadable();
        return;
    }
    QList<PackageTableRead> reads;
    for (const QString &table : SharePackageCheck::mergedTables()) {
        if (table.compare(u"Config"_s, Qt::CaseInsensitive) == 0)
            continue;
        const QStringList columns = SharePackageCheck::checkedColumns(table);
        bool plain = DataAccess::isPlainIdentifier(table);
        for (const QString &c : columns)
            plain = plain && DataAccess::isPlainIdentifier(c);
        if (!plain) {
            stopWithRefusal(u"a table or column name that is not plain"_s);
            return;
        }
        reads.append({ table, u"SELECT %1 FROM %2"_s.arg(columns.join(u", "_s), table) });
    }
    m_expectedNoteId = noteOfPackage(m_sharedDatabaseName);
    releasePackageFile();
    m_packageFile = std::make_shared<PackageFile>();
    m_packageFile->path = m_package->path();
    static int packageReads = 0;
    m_packageFile->schema = u"share_package_%1"_s.arg(++packageReads);
    // The checks may attach the file: detached when the transaction ends.
    m_writesIssued = true;

    struct Verdict
    {
        std::optional<QString> refusal;
    };
    auto verdict = std::make_shared<Verdict>();
    auto plan = std::make_shared<TablePlan>();
    const int round = ++m_readRound;
    runMainTask(
        [reads, verdict, package = m_packageFile, noteId = m_expectedNoteId](
            SqliteConnection &db, TablePlan &plan, SqliteError &error) {
            // The rows are read and checked on a helper thread through the
            // package's own connection while this one asks the package
            // attached whether a key is another local note's. Only the
            // verdict counts, the content's refusal first, as when the
            // ownership was asked only of a package whose content passed.
            SharePackageCheck::RawContent content;
            PackageContentRead read;
            std::optional<QString> contentRefusal;
            std::thread reader([&] {
                checkPackageContent(*package, reads, noteId, content, read, contentRefusal);
            });
            std::optional<bool> ownedAttached;
            if (!noteId.isEmpty())
                ownedAttached = ownedByAnotherNote(db, *package, noteId);
            reader.join();
            if (!read.ok) {
                plan.packageFailed = true;
                plan.failedSql = read.failedSql;
                return failWith(error, read.error);
            }
            if (noteId.isEmpty())
                return true;
            if (contentRefusal) {
                verdict->refusal = contentRefusal;
                return true;
            }
            if (ownedAttached) {
                if (*ownedAttached)
                    verdict->refusal = QString(SharePackageCheck::ownershipRefusal());
                return true;
            }
            // Where the package cannot be asked attached: by the keys read,
            // a failure reported as the main database's.
            if (content.isEmpty() && !readPackageContent(*package, reads, content, read)) {
                plan.packageFailed = true;
                plan.failedSql = read.failedSql;
                return failWith(error, read.error);
            }
            plan.packageFailed = false;
            for (const SharePackageCheck::Query &query :
                SharePackageCheck::ownershipQueries(content, noteId)) {
                plan.failedSql = query.sql;
                SqliteResult found;
                if (!db.runCached(query.sql, query.params, &found))
                    return failWith(error, db.error());
                if (!found.rows.isEmpty()) {
                    verdict->refusal = QString(SharePackageCheck::ownershipRefusal());
                    return true;
                }
            }
            return true;
        },
        plan,
        [this, verdict, round] {
            if (round == m_readRound)
                checkPackage(verdict->refusal);
        },
        [this, round](const SqliteError &) {
            if (round != m_readRound)
                return true; // a later read has taken over
            if (m_package->isOpen())
                return false;
            packageUnreadable();
            return true;
        });
}

// The package could not be opened as a database (cut short, not SQLite, or
// refused by its checks): fetched again once, then refused.
void MergeSharedDatabase::packageUnreadable()
{
    // A cancel comes first: otherwise a transfer would be started for a merge the user has already
    // stopped.
    AppModel &model = AppModel::getInstance();
    if (model.isMergingCancelled) {
        mergingCancelledHandler(kCancelPoint);
        return;
    }
    const QString reason = m_openRefusal && !m_openRefusal->isEmpty()
        ? *m_openRefusal
        : u"the package could not be opened"_s;
    if (m_refetched) {
        stopWithRefusal(reason);
        return;
    }
    // Set before the request goes out and not reset here, so a second copy that can't be opened
    // ends in the refusal above instead of an endless round of fetches.
    m_refetched = true;
    GCM *gcm = model.gcmLib ? model.gcmLib : model.renewGcmLib();
    m_gcm = gcm;
    // Another request waits for its answer: this one's would go there.
    if (!gcm->listenForAnswer(this, &MergeSharedDatabase::onRefetchReply)) {
        stopWithRefusal(reason);
        return;
    }
    // Raised before the request is sent. onRefetchReply lowers it at the first reply that is not
    // progress, and finish() does so if the merge ends earlier.
    setPackageFetchRunning(true);
    gcm->FileTransfer(GCMRequestText::fileTransfer(m_sharedDatabaseName, m_sharedDatabaseName,
        m_senderDownloadPath, GCMRequestText::DOWNLOAD_SHARED_DB));
}

void MergeSharedDatabase::onRefetchReply(const GCMEvent &event)
{
    if (!m_gcm)
        return;
    const GCMAnswer answer = m_gcm->takeAnswer(event, this, &MergeSharedDatabase::onRefetchReply);
    // Progress changes nothing: the fetch still counts as running and the final reply is awaited.
    if (answer.isProgress())
        return;
    // Lowered before the m_ended test, so that the flag does not stay up when the merge ended
    // during the transfer.
    setPackageFetchRunning(false);
    if (m_ended)
        return;
    const QString notFetched = u"the package could not be fetched again"_s;
    if (answer.kind() == GCMAnswer::Kind::NoInternetConnection) {
        ToastNotification::ShowToastMessage(
            framed("Oops.. Tovra finds no data connection. Please try again..."_L1));
        stopWithRefusal(notFetched);
        return;
    }
    if (answer.isCommonFailure()) {
        ToastNotification::ShowToastMessage(framed("An error occured... Please try again..."_L1));
        stopWithRefusal(notFetched);
        return;
    }
    if (AppModel::getInstance().isMergingCancelled) {
        mergingCancelledHandler(kCancelPoint);
        return;
    }
    // openPackage may store a new refusal; Sync_EventReminder looks at it first and stops there.
    openPackage();
    // From the version on: the first copy may not have told it.
    Sync_EventReminder();
}

void MergeSharedDatabase::checkPackage(const std::optional<QString> &refusal)
{
    if (m_expectedNoteId.isEmpty()) {
        stopWithRefusal(u"no received note is shared under this package's name"_s);
        return;
    }
    if (refusal) {
        stopWithRefusal(*refusal);
        return;
    }
    startStep(0);
}

// Runs one statement on the local database. Callers pass no error handler: a failure goes to
// mainStatementFailed and ends the merge. Without onRows the result is ignored, as for the UPDATE
// and INSERT statements of mergeStep.
void MergeSharedDatabase::runMain(
    const QString &sql, QVariantList params, std::function<void(QList<QVariantMap> &)> onRows)
{
    // An answer may arrive after finish() has led to the object's deletion, so the callbacks hold
    // a guarded pointer and test it before touching m_ended.
    QPointer<MergeSharedDatabase> self(this);
    kDao.run(
        sql, params,
        [self, onRows = std::move(onRows)](SqliteResult result) {
            if (!self || self->m_ended)
                return;
            if (onRows)
                onRows(result.rows);
        },
        [self, sql](const SqliteError &error) {
            if (!self || self->m_ended)
                return;
            self->mainStatementFailed(error, sql);
        });
}

void MergeSharedDatabase::runMainTask(
    std::function<bool(SqliteConnection &, TablePlan &, SqliteError &)> task,
    std::shared_ptr<TablePlan> plan, std::function<void()> onDone,
    std::function<bool(const SqliteError &)> onError)
{
    const auto conn = DataAccess::mainConnection();
    if (!conn) {
        mainStatementFailed(
            SqliteError { SQLITE_CANTOPEN, QString(DataAccess::NO_CONNECTION) }, plan->failedSql);
        return;
    }
    QPointer<MergeSharedDatabase> self(this);
    conn->executeTask([task = std::move(task), plan](SqliteConnection &db, SqliteResult &,
                          SqliteError &error) { return task(db, *plan, error); },
        this,
        [self, onDone = std::move(onDone)](SqliteResult) {
            if (self && !self->m_ended && onDone)
                onDone();
        },
        [self, plan, onError = std::move(onError)](const SqliteError &error) {
            if (!self || self->m_ended || (onError && onError(error)))
                return;
            if (plan->packageFailed)
                self->packageStatementFailed(error, plan->failedSql);
            else
                self->mainStatementFailed(error, plan->failedSql);
        });
}

void MergeSharedDatabase::releasePackageFile()
{
    if (!m_packageFile)
        return;
    if (const auto conn = DataAccess::mainConnection()) {
        // The set-based writes may have attached the file: detached once the
        // merge's transaction has ended, whichever way it ends.
        if (std::exchange(m_writesIssued, false))
            conn->executeOutsideTransaction(u"DETACH DATABASE "_s + m_packageFile->schema, {},
                nullptr, {}, [](const SqliteError &) {});
        conn->release(std::move(m_packageFile));
    }
    m_packageFile.reset();
}

void MergeSharedDatabase::startStep(int step)
{
    if (m_ended)
        return;
    const Rule &rule = rules().at(step);
    if (step > 0 && rule.hasCancelTests() && cancelTest(kCancelPoint))
        return;
    if (rule.kind == Rule::ClearTodoItems) {
        clearSharedTodoItems();
        return;
    }
    if (!rule.statusText.isEmpty())
        setStep(rule.statusText);
    auto plan = std::make_shared<TablePlan>();
    plan->step = step;
    plan->zone = Clock::zone();
    plan->now = Clock::now();
    plan->failedSql = rule.localSql;
    runMainTask([package = m_packageFile](SqliteConnection &db, TablePlan &plan,
                    SqliteError &error) { return decideOnWorker(db, *package, plan, error); },
        plan, [this, step, plan] { mergeStep(step, plan); });
}

// The local rows and the package's have been read and decided on the
// worker; the writes go there as one job after the cancellation test.
void MergeSharedDatabase::mergeStep(int step, const std::shared_ptr<TablePlan> &plan)
{
    const Rule &rule = rules().at(step);
    switch (rule.kind) {
    case Rule::EventReminder:
        setStep(u"Merging Event 2.."_s);
        setStep(u"Merging Reminder 1.."_s);
        setStep(u"Merging Reminder 3.."_s);
        break;
    case Rule::Alerts:
        setStep(
            u"getShared_Alerts.. "_s + (m_package && m_package->isOpen() ? u"true"_s : u"false"_s));
        break;
    case Rule::NoteAttachmentTags:
        setStep(u"Merging NoteAttachmentTags.."_s);
        break;
    default:
        break;
    }
    if (rule.hasCancelTests() && cancelTest(kCancelPoint))
        return;

    if (rule.kind == Rule::Todo) {
        m_shareTodoIdList = plan->todoIds;
        m_shareTodoIds = m_shareTodoIdList.join(QLatin1Char(','));
    }
    if (!plan->insertedNote.isEmpty())
        m_sharedNoteId = plan->insertedNote;
    if (rule.kind == Rule::EventReminder && plan->hasRows)
        setStep(plan->hasFresh ? u"Insering EventReminder.."_s : u"Complete EventReminder.."_s);
    if (plan->updates + plan->inserts > 0 || plan->writesDecide) {
        plan->failedSql = plan->updates > 0 ? rule.updateSql : rule.insertSql;
        m_writesIssued = true;
        runMainTask([package = m_packageFile](SqliteConnection &db, TablePlan &plan,
                        SqliteError &error) { return writeOnWorker(db, *package, plan, error); },
            plan, {});
    }
    nextStep(step);
}

void MergeSharedDatabase::nextStep(int step)
{
    if (m_ended)
        return;
    if (step == kToDoItemsStep) {
        releasePackageFile(); // after the last table's writes
        fileNote();
        return;
    }
    int next = step + 1;
    if (next == kLocationStep && m_strMyDBVersion != kSame)
        next = kClearStep;
    startStep(next);
}

// The package's items replace the local items of the shared lists: unsynced
// ones go, synced ones are marked deleted, and the ToDoItems step brings
// back those the package still holds.
void MergeSharedDatabase::clearSharedTodoItems()
{
    QStringList ids = m_shareTodoIdList;
    if (ids.isEmpty())
        ids << QString();
    QList<QVariantList> chunks;
    // 1200 ids make chunks of 500, 500 and 200.
    for (qsizetype i = 0; i < ids.size(); i += kIdsPerStatement) {
        QVariantList chunk;
        for (const QString &id : ids.mid(i, kIdsPerStatement))
            chunk << id;
        chunks << chunk;
    }
    for (const QVariantList &chunk : chunks)
        runMain(u"DELETE FROM ToDoItems WHERE UTodoID IN (%1) AND isSynced = 0"_s.arg(
                    placeholders(chunk.size())),
            chunk);
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        const bool last = i == chunks.size() - 1;
        runMain(u"UPDATE ToDoItems SET isDeleted = 1, isSynced = 0 WHERE UTodoID IN (%1) "
                "AND isSynced > 0"_s.arg(placeholders(chunks.at(i).size())),
            chunks.at(i), [this, last](QList<QVariantMap> &) {
                if (!last)
                    return;
                m_shareTodoIds.clear();
                m_shareTodoIdList.clear();
                startStep(kToDoItemsStep);
            });
    }
}

void MergeSharedDatabase::mergingCancelledHandler(const QString &where)
{
    if (m_ended || running() != this)
        return;
    // Set before the toast and the event, so that a listener calling back into the merger finds it
    // ended and can't end it a second time.
    m_ended = true;
    ToastNotification::ShowToastMessage(where + CANCEL_TOAST_SUFFIX);
    AppModel::getInstance().dispatchEvent(QString(MERGE_CANCELLED));
    finish();
}

void MergeSharedDatabase::stopWithError(const QString &message)
{
    if (m_ended)
        return;
    // Set before the broadcast for the same reason as in a cancel. The error text goes out first,
    // then MERGE_FAILED, then finish() releases the object.
    m_ended = true;
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, ErrorDataClass { message });
    AppModel::getInstance().dispatchEvent(QString(MERGE_FAILED));
    finish();
}

// A package that failed its checks, or could not be read, is not kept: the
// next retrieval of the share fetches it anew instead of meeting it again.
void MergeSharedDatabase::stopWithRefusal(const QString &reason)
{
    if (m_ended)
        return;
    // Must come after the m_ended test: an ended merge no longer has a say over the file.
    deletePackageFile(m_sharedDatabaseName);
    stopWithError(refusalMessage(reason));
}

void MergeSharedDatabase::mainStatementFailed(const SqliteError &error, const QString &sql)
{
    if (m_ended)
        return;
    // The package file is kept here, because the statement that failed ran on the local database
    // and says nothing against the package.
    setStep(u"Error .. "_s + fullText(error));
    stopWithError(kMergeError + error.reportFor(sql));
}

void MergeSharedDatabase::packageStatementFailed(const SqliteError &error, const QString &sql)
{
    if (m_ended)
        return;
    // The fault lies in the package's own data, so its file goes, as with a refusal, but the
    // message carries the SQL report instead of a reason.
    deletePackageFile(m_sharedDatabaseName);
    setStep(u"Merging Error .. "_s + fullText(error));
    stopWithError(kSharedDbError + error.reportFor(sql));
}

// True means the caller must return at once: the merge had already ended, or the cancel has just
// been handled here.
bool MergeSharedDatabase::cancelTest(const QString &where)
{
    if (m_ended)
        return true;
    if (!AppModel::getInstance().isMergingCancelled)
        return false;
    mergingCancelledHandler(where);
    return true;
}

void MergeSharedDatabase::finish()
{
    m_ended = true;
    if (m_gcm)
        m_gcm->removeEventListeners(this);
    m_thumbTimer.stop();
    releasePackageFile();
    if (m_refetched && runningMerger() == this)
        setPackageFetchRunning(false);
    if (runningMerger() == this)
        runningMerger() = nullptr;
    deleteLater();
}
