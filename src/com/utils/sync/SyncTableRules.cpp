/*
 * Turns one constant list of table rules into what a merge needs to know about a row: the SQL that
 * reads and writes it, the order its values are bound in, whether the master row replaces the
 * local one, and which rows are passed over. The functions return text, values and verdicts and
 * run no statement themselves; the state they share is constant once built. updateSql() and
 * insertSql() fix a placeholder order that boundOrder() repeats, so these must change together. In
 * the same way changesValue() mirrors valueOf(), and skipReads() mirrors the two skip tests.
 * Stamps are compared as text where that is exact and parsed as dates otherwise.
 */
#include "com/utils/sync/SyncTableRules.h"

#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/EventReminderDAO.h"
#include "com/utils/sync/SyncFileNames.h"

using namespace Qt::StringLiterals;

namespace {

const QString kIsSynced = u"isSynced"_s;
const QString kIsDeleted = u"isDeleted"_s;
const QString kModified = u"LastModifiedDateTime"_s;
const QString kCreated = u"CreatedDateTime"_s;
const QString kServerFileID = u"ServerFileID"_s;
const QString kSample = u"Sample"_s;
const QString kActive = u"Active"_s;
const QString kExpired = u"Expired"_s;

QList<SyncTableRule> makeRules()
{
    // Arguments go by position, and neighbours share a type: the update value comes before the
    // insert value for both the Sample column and isSynced. Swapping a pair still compiles and
    // changes the merge.
    const auto rule = [](QString table, QString steps, QString key, QStringList columns,
                          bool created, QString sampleOnUpdate, QString sampleOnInsert,
                          int syncedOnUpdate, int syncedOnInsert, QString status) {
        SyncTableRule r;
        r.table = std::move(table);
        r.steps = std::move(steps);
        r.key = std::move(key);
        r.columns = std::move(columns);
        r.created = created;
        r.sampleOnUpdate = std::move(sampleOnUpdate);
        r.sampleOnInsert = std::move(sampleOnInsert);
        r.syncedOnUpdate = syncedOnUpdate;
        r.syncedOnInsert = syncedOnInsert;
        r.status = std::move(status);
        return r;
    };
    const QString note = u"UNoteID"_s;
    QList<SyncTableRule> rules {
        rule(u"EventReminder"_s, u"EventReminder"_s, u"UEventReminderID"_s,
            { "UNoteID", "UContextID", "EventReminderType", "EventReminderTitle", "StartDate",
                "EndDate", "StartTime", "EndTime", "UntilDate", "AlertBeforeType", "FrequencyID",
                "FrequencyValue", "WeekDay", "WeekNo", "MonthWeekDay", "SelectedWeekDays",
                "Alert" },
            true, note, note, 1, 1, u"Merging Event & Reminders ..."_s),
        rule(u"Alerts"_s, u"Alerts"_s, u"UAlertID"_s,
            { "UEventReminderID", "EventReminderType", "OnDate", "RemindAt", "FrequencyID",
                "FrequencyValue", "Status" },
            false, u"UEventReminderID"_s, u"UEventReminderID"_s, 1, 1,
            u"Merging Event & Reminders ... ..."_s),
        rule(u"EventReminderTags"_s, u"EventReminderTags"_s, u"UEventReminderTagsID"_s,
            { "UEventReminderID", "UTagID" }, false, u"UEventReminderID"_s, u"UEventReminderID"_s,
            1, 1, u"Merging Event & Reminders ... ... ..."_s),
        rule(u"NoteAttachment"_s, u"NoteAttachment"_s, u"UNoteAttachmentID"_s,
            { "UNoteID", "AttachmentType", "AttachmentTitle", "OriginalFileName", "FileName",
                "ItemSize", "ServerFileID" },
            true, note, note, 1, 0, u"Merging Note attachments ..."_s),
        rule(u"NoteAttachmentTags"_s, u"NoteAttachmentTags"_s, u"UNoteAttachmentTagsID"_s,
            { "UNoteAttachmentID", "UTagID" }, false, u"UNoteAttachmentID"_s,
            u"UNoteAttachmentTagsID"_s, 1, 1, u"Merging Note attachments ... ..."_s),
        rule(u"NoteRecommendation"_s, u"NoteRecommendation"_s, u"URecommendationID"_s,
            { "UNoteID", "RecommendationType", "Title", "Description", "BingUrl", "DisplayUrl",
                "Url", "MediaUrl", "SourceUrl", "Source", "PostedOnDate", "Width", "Height",
                "LocalThumbnail", "ThumbMediaUrl", "ThumbWidth", "ThumbHeight" },
            false, note, note, 1, 0, u"Merging Clues ..."_s),
        rule(u"NoteTags"_s, u"NoteTags"_s, u"UNoteTagsID"_s, { "UNoteID", "UTagID" }, false, note,
            note, 1, 1, u"Merging Note tags ..."_s),
        rule(u"Notebook"_s, u"Notebook"_s, u"UBookID"_s, { "UserID", "NotebookTitle" }, true, {},
            {}, 1, 1, u"Merging Notebooks ..."_s),
        rule(u"NotebookXReference"_s, u"NotebookXReference"_s, u"UXReferenceID"_s,
            { "UNoteID", "UBookID" }, false, note, note, SyncTableRule::MASTERS_OWN, 1,
            u"Merging Notebooks ... ..."_s),
        rule(u"Notes"_s, u"Notes"_s, u"UNoteID"_s, { "NoteTitle", "PDFName", "ColorCode" }, true,
            note, note, 1, 1, u"Merging Notes ..."_s),
        rule(u"Tag"_s, u"Tag"_s, u"UTagID"_s,
            { "TagName", "FourWID", "ContextualTrait", "isContextTag", "ShowInDashboard" }, true,
            u"UTagID"_s, u"UTagID"_s, 1, 1, u"Merging Tags ..."_s),
        rule(u"Todo"_s, u"Todo"_s, u"UTodoID"_s,
            { "UNoteID", "TodoTitle", "StartDate", "StartTime", "UContextID" }, true, note, note, 1,
            1, u"Merging To-do List ..."_s),
        rule(u"TodoItemTags"_s, u"TodoItemTags"_s, u"UTodoItemTagsID"_s,
            { "UTodoItemID", "UTagID" }, false, u"UTagID"_s, u"UTagID"_s, 1, 1,
            u"Merging To-do List items ..."_s),
        rule(u"ToDoItems"_s, u"TodoItems"_s, u"UTodoItemID"_s,
            { "UTodoID", "ItemTitle", "TodoItemTypeID", "Status" }, true, u"UTodoID"_s,
            u"UTodoID"_s, 1, 1, u"Merging To-do List items ... ..."_s),
        rule(u"TodoTags"_s, u"TodoTags"_s, u"UTodoTagsID"_s, { "UTodoID", "UTagID" }, false,
            u"UTodoID"_s, u"UTodoID"_s, 1, 1, u"Merging To-do items ... ..."_s),
        rule(u"Location"_s, u"Locations"_s, u"ULocationID"_s,
            { "UserID", "LocationName", "DegLat", "DegLng", "RadLat", "RadLng", "SinRadLat",
                "SinRadLng", "CosRadLat", "CosRadLng" },
            true, {}, {}, 1, 1, u"Merging Locations ..."_s),
    };
    // Traits that few tables have are set here by table name, not through the helper above. A
    // table respelled in the list must be respelled here too, or it silently falls back to the
    // defaults.
    for (SyncTableRule &r : rules) {
        if (r.table == u"Notebook"_s || r.table == u"Tag"_s)
            r.builtInIds = true;
        if (r.table == u"NotebookXReference"_s)
            r.noteIdNotNull = true;
        if (r.table == u"NoteAttachment"_s)
            r.fileColumn = u"FileName"_s;
        // A clue may come without a thumbnail, so an empty LocalThumbnail passes, while an empty
        // FileName on an attachment that names a file makes the row be skipped.
        if (r.table == u"NoteRecommendation"_s) {
            r.fileColumn = u"LocalThumbnail"_s;
            r.fileMayBeEmpty = true;
        }
    }
    return rules;
}

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// A case-sensitive search anywhere in the text: "Sample12" and "MySample" match, "sample" does
// not. A rule with no column to test never matches.
bool containsSample(const SyncRowView &row, const QString &column)
{
    return !column.isEmpty() && text(row.value(column)).contains(kSample);
}

// The fields of a "YYYY-MM-DD?HH:MM:SS.zzz" text of exactly that length,
// all digits, that names a real date and time; false for any other text.
// Two such texts whose separators match are in the order of their times.
bool isPlainStamp(const QByteArray &t)
{
    // The length is tested first, which keeps each fixed index below in range. The separator at
    // index 10 is left open here; later() compares it between the two texts.
    if (t.size() != 23 || t[4] != '-' || t[7] != '-' || t[13] != ':' || t[16] != ':'
        || t[19] != '.')
        return false;
    // Digits are checked one by one because toInt() would also take a sign or surrounding spaces,
    // and such a text would no longer sort by its time.
    const auto number = [&t](int at, int digits, int *out) {
        int n = 0;
        for (int i = at; i < at + digits; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            n = n * 10 + (t[i] - '0');
        }
        *out = n;
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    // The fields are filled left to right before the validity checks read them. Milliseconds need
    // no range check, as three digits cannot exceed 999.
    return number(0, 4, &year) && number(5, 2, &month) && number(8, 2, &day) && number(11, 2, &hour)
        && number(14, 2, &minute) && number(17, 2, &second) && number(20, 3, &ms)
        && QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second);
}

// An empty or unreadable stamp is earlier than any time; equal texts are
// the same time and need no reading, nor do two plain ones: every row of a
// merge is decided on its stamps.
bool later(const QByteArray &a, const QByteArray &b)
{
    if (a == b)
        return false;
    // With fixed width and equal separators, comparing bytes compares times: "2024-05-01
    // 10:00:00.000" is greater than "2024-05-01 09:59:59.999" at the first hour digit. With
    // different separators, a space against a "T" would decide before the hour was reached, so
    // those go to the parser.
    if (a.size() == b.size() && a.size() == 23 && a[10] == b[10] && isPlainStamp(a)
        && isPlainStamp(b))
        return a > b;
    const QDateTime da = DataAccess::fromUtcText(QString::fromUtf8(a));
    // An unreadable first stamp is never later, even than another unreadable one; a readable first
    // stamp is later than an unreadable second.
    if (!da.isValid())
        return false;
    const QDateTime db = DataAccess::fromUtcText(QString::fromUtf8(b));
    return !db.isValid() || da > db;
}

// Quick texts carry no file; a web link's FileName is its display name.
bool namesAFile(const SyncTableRule &rule, const SyncRowView &row)
{
    if (rule.table != u"NoteAttachment"_s)
        return true;
    const QString type = text(row.value(u"AttachmentType"_s));
    // A null or unfamiliar type counts as naming a file, so its name is still checked.
    return type != u"QuickNote"_s && type != u"Weblink"_s;
}

bool badFileName(const SyncTableRule &rule, const SyncRowView &row)
{
    if (rule.fileColumn.isEmpty() || !namesAFile(rule, row))
        return false;
    const QString name = text(row.value(rule.fileColumn));
    // Empty names are settled here because isPlainName() refuses them, which would drop clues that
    // merely lack a thumbnail.
    if (name.isEmpty())
        return !rule.fileMayBeEmpty;
    return !SyncFileNames::isPlainName(name);
}

// Asked by both valueOf() and changesValue(), so the two agree on which columns are trimmed.
// Inserts keep the master's spaces.
bool trimsOnUpdate(const SyncTableRule &rule, const QString &column)
{
    return rule.table == u"EventReminder"_s
        && (column == u"UNoteID"_s || column == u"UContextID"_s
            || column == u"EventReminderTitle"_s);
}

// A wall-clock text whose date is three days or more after now's date in
// UTC names a later moment in any zone (none is more than 14 hours off UTC,
// nor skips more than a day), or none: an active alarm that has not expired,
// told without the zone's rules. Most alarms merged are such.
bool isDaysAhead(const QVariant &wallClock, const QDateTime &now)
{
    // False means only "not told from the date alone", not that the alarm is past; valueOf() then
    // does the full comparison.
    if (wallClock.typeId() != QMetaType::QString)
        return false;
    const QString t = wallClock.toString();
    // Ten characters cover the date part that is indexed below; whatever follows it is ignored.
    if (t.size() < 10 || t[4] != u'-' || t[7] != u'-')
        return false;
    int fields[3] = {};
    const int starts[3] = { 0, 5, 8 };
    const int lengths[3] = { 4, 2, 2 };
    for (int f = 0; f < 3; ++f) {
        for (int i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            if (t[i] < u'0' || t[i] > u'9')
                return false;
            fields[f] = fields[f] * 10 + (t[i].unicode() - u'0');
        }
    }
    const QDate date(fields[0], fields[1], fields[2]);
    constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
    const qint64 ms = now.toMSecsSinceEpoch();
    // Division truncates toward zero, so a negative remainder takes one more day off to round
    // down: -1 ms gives 0 - 1 = -1, which is 1969-12-31.
    const qint64 epochDays = ms / kDayMs - (ms % kDayMs < 0 ? 1 : 0);
    // With now on 2024-05-10 in UTC, a date of 2024-05-13 is told as ahead, while 2024-05-12 is
    // left to the full comparison.
    return date.isValid() && date.toJulianDay() >= QDate(1970, 1, 1).toJulianDay() + epochDays + 3;
}

// Gives the value to write for one column. Each case added here also needs its column in
// changesValue(), which tells callers where the master's own value will not do.
QVariant valueOf(const SyncTableRule &rule, const QString &column, const SyncRowView &master,
    const QDateTime &now, bool update)
{
    const QVariant value = master.value(column);
    if (update && trimsOnUpdate(rule, column))
        return text(value).trimmed();
    if (rule.table == u"Alerts"_s && column == u"Status"_s && text(value) == kActive) {
        const QVariant remindAt = master.value(u"RemindAt"_s);
        // The cheap date test comes first and spares most alarms the parse. An alarm whose
        // RemindAt cannot be read stays Active.
        if (!isDaysAhead(remindAt, now)) {
            const QDateTime at = DataAccess::fromWallClockText(remindAt);
            if (at.isValid() && at < now)
                return kExpired;
        }
    }
    // Also covers a master copy without this column: the row view then gives an invalid value,
    // which counts as null, and 0 is bound to the placeholder that is still in the statement.
    if (column == kServerFileID && (value.isNull() || text(value).isEmpty()))
        return 0;
    return value;
}

QList<SyncStatement> makeChildDeletes()
{
    // "isDeleted <> ?" as two ranges, which an index on isDeleted serves:
    // the merge's statements need not each read every note.
    const QString deletedNotes
        = u"SELECT UNoteID FROM Notes WHERE isDeleted > ? OR isDeleted < ?"_s;
    // isSynced 0 marks the rows as changed here, the state masterWins() tests before it lets a
    // master row overwrite them.
    const QVariantList marks { 1, 0 }; // isDeleted, isSynced
    QList<SyncStatement> out;
    for (const char *table : { "NoteAttachment", "NoteRecommendation", "NoteTags",
             "NotebookXReference", "EventReminder", "Todo" }) {
        // Five values are bound: 1 and 0 for the SET, 0 for the live-row test, and 0 twice for the
        // two ranges in the subquery. Since only live rows match, a second run changes nothing and
        // does not mark synced deletions as unsynced again.
        out.append(
            { u"UPDATE %1 SET isDeleted = ?, isSynced = ? "
              "WHERE isDeleted = ? AND UNoteID IN (%2)"_s.arg(QLatin1String(table), deletedNotes),
                marks + QVariantList { 0, 0, 0 } });
    }
    // Rows linked to a child of the note: by the child's key.
    const struct
    {
        const char *table;
        const char *link;
        const char *parent;
        const char *parentKey;
    } grandchildren[] = {
        { "EventReminderTags", "UEventReminderID", "EventReminder", "UEventReminderID" },
        { "NoteAttachmentTags", "UNoteAttachmentID", "NoteAttachment", "UNoteAttachmentID" },
        { "ToDoItems", "UTodoID", "Todo", "UTodoID" },
        { "TodoTags", "UTodoID", "Todo", "UTodoID" },
        // Lists are tagged as a whole: UTodoItemID holds the list's id.
        { "TodoItemTags", "UTodoItemID", "Todo", "UTodoID" },
    };
    const QString ofDeletedNotes = u"SELECT %1 FROM %2 WHERE UNoteID IN (%3)"_s;
    for (const auto &g : grandchildren) {
        out.append(
            { u"UPDATE %1 SET isDeleted = ?, isSynced = ? WHERE isDeleted = ? AND %2 IN (%3)"_s.arg(
                  QLatin1String(g.table), QLatin1String(g.link),
                  ofDeletedNotes.arg(
                      QLatin1String(g.parentKey), QLatin1String(g.parent), deletedNotes)),
                marks + QVariantList { 0, 0, 0 } });
    }
    // An alarm's own flag also marks one that is over: an alarm is retired
    // by its status, as the delete of its event retires it.
    const QString inactive(EventReminderDAO::INACTIVE);
    // IS NOT also matches a null Status, which "<>" would pass over. The values are 1, 0 and the
    // inactive word for the SET, the same word again for the test, then 0 twice for the ranges.
    out.append({ u"UPDATE Alerts SET isDeleted = ?, isSynced = ?, Status = ? "
                 "WHERE Status IS NOT ? AND UEventReminderID IN (%1)"_s.arg(
                     ofDeletedNotes.arg(u"UEventReminderID"_s, u"EventReminder"_s, deletedNotes)),
        marks + QVariantList { inactive, inactive, 0, 0 } });
    return out;
}

} // namespace

namespace SyncTableRules {

const QList<SyncStatement> &childrenOfDeletedNotes()
{
    static const QList<SyncStatement> statements = makeChildDeletes();
    return statements;
}

// Built on the first call and kept until the program ends, so the pointers find() returns into
// this list stay valid.
const QList<SyncTableRule> &all()
{
    static const QList<SyncTableRule> rules = makeRules();
    return rules;
}

const SyncTableRule *find(const QString &table)
{
    for (const SyncTableRule &r : all())
        if (r.table == table)
            return &r;
    return nullptr;
}

QStringList requiredMasterColumns(const SyncTableRule &rule)
{
    QStringList out { rule.key };
    out << rule.columns;
    if (rule.created)
        out << kCreated;
    out << kIsSynced << kIsDeleted << kModified;
    return out;
}

// Where this is true, masterRead() can leave the column out, and valueOf() supplies 0 for it.
bool mayLack(const SyncTableRule &rule, const QString &column)
{
    return rule.table == u"NoteAttachment"_s && column == kServerFileID;
}

// Carries the same UNoteID filter as masterRead(), so both sides leave out rows with a null
// UNoteID alike.
QString localRead(const SyncTableRule &rule)
{
    return u"SELECT %1 AS %1, isSynced AS isSynced, isDeleted AS isDeleted, "
           "LastModifiedDateTime AS LastModifiedDateTime FROM %2%3"_s.arg(rule.key, rule.table,
               rule.noteIdNotNull ? u" WHERE UNoteID IS NOT NULL"_s : QString());
}

QString masterRead(const SyncTableRule &rule, bool withServerFileID)
{
    QStringList terms;
    for (const QString &c : requiredMasterColumns(rule))
        if (withServerFileID || !mayLack(rule, c))
            terms << c + u" AS "_s + c;
    return u"SELECT %1 FROM %2%3"_s.arg(terms.join(u", "_s), rule.table,
        rule.noteIdNotNull ? u" WHERE UNoteID IS NOT NULL"_s : QString());
}

QString masterReadByRowid(const SyncTableRule &rule, bool withServerFileID)
{
    // mid(7) cuts off "SELECT " with its space, so masterRead() must go on starting with exactly
    // those seven characters. The ordering is appended last because the text may already end in a
    // WHERE clause.
    return u"SELECT rowid, "_s + masterRead(rule, withServerFileID).mid(7) + u" ORDER BY rowid"_s;
}

// CreatedDateTime is left out, so an update keeps the local creation time. The key comes last, for
// the WHERE: NoteTags binds UNoteID, UTagID, isDeleted, LastModifiedDateTime, isSynced, then
// UNoteTagsID.
QString updateSql(const SyncTableRule &rule)
{
    QStringList sets;
    for (const QString &c : rule.columns)
        sets << c + u" = ?"_s;
    sets << u"isDeleted = ?"_s << u"LastModifiedDateTime = ?"_s << u"isSynced = ?"_s;
    return u"UPDATE %1 SET %2 WHERE %3 = ?"_s.arg(rule.table, sets.join(u", "_s), rule.key);
}

QString insertSql(const SyncTableRule &rule)
{
    QStringList columns { rule.key };
    columns << rule.columns;
    if (rule.created)
        columns << kCreated;
    // isSynced stands before isDeleted here but after LastModifiedDateTime in updateSql();
    // boundOrder() follows both orders.
    columns << kIsSynced << kIsDeleted << kModified;
    QStringList marks;
    // Counting from the column list keeps marks and columns equal in number: NoteTags has its key,
    // two columns and three bookkeeping columns, so six marks.
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << u"?"_s;
    return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
        rule.table, columns.join(u", "_s), marks.join(u", "_s));
}

// Must list one entry for each placeholder of the matching statement, in the same order. A slip
// here would bind values to the wrong columns.
QList<BoundValue> boundOrder(const SyncTableRule &rule, bool update)
{
    QList<BoundValue> out;
    const auto column = [&out](const QString &c) { out.append({ c }); };
    if (!update)
        column(rule.key);
    for (const QString &c : rule.columns)
        column(c);
    if (update) {
        column(kIsDeleted);
        column(kModified);
        // Used by NotebookXReference, whose updated rows take over the master's isSynced instead
        // of a constant.
        if (rule.syncedOnUpdate == SyncTableRule::MASTERS_OWN)
            column(kIsSynced);
        else
            out.append({ {}, rule.syncedOnUpdate });
        column(rule.key);
    } else {
        if (rule.created)
            column(kCreated);
        // Bound as it stands, so syncedOnInsert must be a real flag value and not MASTERS_OWN. It
        // is 0 for NoteAttachment and NoteRecommendation, whose inserted rows therefore count as
        // not yet synced.
        out.append({ {}, rule.syncedOnInsert });
        column(kIsDeleted);
        column(kModified);
    }
    return out;
}

bool changesValue(const SyncTableRule &rule, const QString &column, bool update)
{
    return (update && trimsOnUpdate(rule, column))
        || (rule.table == u"Alerts"_s && column == u"Status"_s) || column == kServerFileID;
}

QVariant valueFor(const SyncTableRule &rule, const QString &column, const SyncRowView &master,
    const QDateTime &now, bool update)
{
    return valueOf(rule, column, master, now, update);
}

// Text that is not a whole number also gives 0: " 1 " reads as 1, while "1.0" and "true" read as
// 0.
int flag(const QVariant &value)
{
    return text(value).trimmed().toInt();
}

// The order of the tests is the rule: deletion first, then an unsynced local change, then the
// isSynced values, then the stamps. With isSynced 0 here, a local stamp of 10:00 is kept against
// the master's 09:00, but equal stamps give way to the master.
bool masterWins(const SyncStamp &master, const SyncStamp &local)
{
    // Any value other than 0 counts as deleted. Past the next two tests both rows are in the same
    // state, either both live or both deleted.
    const bool masterDeleted = master.isDeleted != 0;
    const bool localDeleted = local.isDeleted != 0;
    if (masterDeleted && !localDeleted)
        return true;
    if (localDeleted && !masterDeleted)
        return false;
    // Changed here since the last sync: kept when it is the later change.
    if (local.isSynced == 0)
        return !later(local.modified, master.modified);
    // A local 1 yields to a master 2 whatever the stamps say. A smaller master value does not lose
    // by itself; the stamps still decide.
    if (master.isSynced > local.isSynced)
        return true;
    // On equal stamps the synced local row stays as it is, the reverse of the tie for an unsynced
    // one.
    return later(master.modified, local.modified);
}

bool skipsUpdate(const SyncTableRule &rule, const SyncRowView &master)
{
    return containsSample(master, rule.sampleOnUpdate) || badFileName(rule, master);
}

bool skipsInsert(const SyncTableRule &rule, const SyncRowView &master)
{
    if (containsSample(master, rule.sampleOnInsert) || badFileName(rule, master))
        return true;
    if (rule.builtInIds) {
        const QString id = text(master.value(rule.key));
        // Compared as text, so ids stored as numbers or as strings both match. skipsUpdate() has
        // no such test, so existing built-in rows still take changes from the master.
        return id == u"1"_s || id == u"2"_s;
    }
    return false;
}

// A column newly read by skipsUpdate(), skipsInsert() or namesAFile() must be added here as well,
// so that callers know to supply it.
QStringList skipReads(const SyncTableRule &rule, bool update)
{
    QStringList out;
    const QString &sample = update ? rule.sampleOnUpdate : rule.sampleOnInsert;
    if (!sample.isEmpty())
        out << sample;
    if (!rule.fileColumn.isEmpty())
        out << rule.fileColumn;
    if (rule.table == u"NoteAttachment"_s)
        out << u"AttachmentType"_s; // what namesAFile() reads
    if (!update && rule.builtInIds)
        out << rule.key;
    // An insert into Tag would otherwise list UTagID twice, as its Sample column and as its key.
    out.removeDuplicates();
    return out;
}

} // namespace SyncTableRules
