#include "com/utils/share/SharePackageCheck.h"

#include "com/utils/ForeignDatabase.h"
#include "sqlite/SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <sqlite3.h>

namespace {

using Content = SharePackageCheck::Content;

const QString kConfig = QStringLiteral("Config");

// Keeps every statement well below SQLite's limit on bound values.
constexpr qsizetype kKeysPerQuery = 500;

// Each keyed table's key column, the column naming the row it hangs off and
// the table of that row ("Notes" for a note id).
struct Link
{
    const char *table;
    const char *key;
    const char *parentColumn;
    const char *parentTable;
};

// In the order the checks run, parents before their children.
constexpr Link kLinks[] = {
    { "Notes", "UNoteID", nullptr, nullptr },
    { "EventReminder", "UEventReminderID", "UNoteID", "Notes" },
    { "NoteTags", "UNoteTagsID", "UNoteID", "Notes" },
    { "NoteAttachment", "UNoteAttachmentID", "UNoteID", "Notes" },
    { "NoteRecommendation", "URecommendationID", "UNoteID", "Notes" },
    { "Todo", "UTodoID", "UNoteID", "Notes" },
    { "Alerts", "UAlertID", "UEventReminderID", "EventReminder" },
    { "EventReminderTags", "UEventReminderTagsID", "UEventReminderID", "EventReminder" },
    { "NoteAttachmentTags", "UNoteAttachmentTagsID", "UNoteAttachmentID", "NoteAttachment" },
    { "ToDoItems", "UTodoItemID", "UTodoID", "Todo" },
    // The link of a to-do list's tag holds the list's id in UTodoItemID.
    { "TodoItemTags", "UTodoItemTagsID", "UTodoItemID", "Todo" },
    // Shared between notes: kept only when something of the note names them.
    { "Tag", "UTagID", nullptr, nullptr },
    { "Location", "ULocationID", nullptr, nullptr },
};

const Link *linkOf(const QString &table)
{
    for (const Link &link : kLinks)
        if (table == QLatin1String(link.table))
            return &link;
    return nullptr;
}

QString refusal(const char *table, const char *rule)
{
    return QLatin1String(table) + QLatin1String(": ") + QLatin1String(rule);
}

using RawContent = SharePackageCheck::RawContent;
using Rows = SharePackageCheck::Rows;

// A merger may spell the to-do items table either way; the rows are the same.
const Rows &rowsOf(const RawContent &content, const QString &table)
{
    static const Rows none;
    const auto found = content.constFind(table);
    if (found != content.cend())
        return *found;
    for (auto it = content.cbegin(); it != content.cend(); ++it)
        if (it.key().compare(table, Qt::CaseInsensitive) == 0)
            return *it;
    return none;
}

// One column of a table's rows, found by name once.
class Column
{
public:
    Column(const Rows &rows, const char *name)
        : m_rows(rows)
        , m_at(int(rows.columns.indexOf(QLatin1String(name))))
    {
    }

    const QVariant &value(qsizetype row) const
    {
        static const QVariant invalid;
        return m_at < 0 ? invalid : m_rows.cells.at(row * m_rows.columns.size() + m_at);
    }

    // The field's text only when SQLite stored text: a number or a blob
    // standing in for an id would compare unlike the text ids of the main
    // database.
    std::optional<QString> text(qsizetype row) const
    {
        const QVariant &v = value(row);
        if (v.typeId() != QMetaType::QString)
            return std::nullopt;
        return v.toString();
    }

private:
    const Rows &m_rows;
    int m_at;
};

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name.size() > 255 || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == '.' || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

// Quick texts carry no file and a web link's FileName is its display name;
// every other attachment names a file in the media folder.
bool namesAFile(const QVariant &type)
{
    const QString text = type.toString();
    return text != QLatin1String("QuickNote") && text != QLatin1String("Weblink");
}

bool hasCaret(const QVariant &v)
{
    return (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        && v.toString().contains(QLatin1Char('^'));
}

} // namespace

bool SharePackageCheck::isPackageName(const QString &name)
{
    static const int dashes[] = { 8, 13, 18, 23 };
    if (name.size() != 36 + PACKAGE_SUFFIX.size() || !name.endsWith(PACKAGE_SUFFIX))
        return false;
    for (int i = 0; i < 36; ++i) {
        const char16_t u = name.at(i).unicode();
        const bool dash = std::find(std::begin(dashes), std::end(dashes), i) != std::end(dashes);
        const bool ok = dash ? u == '-' : (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F');
        if (!ok)
            return false;
    }
    return true;
}

const QStringList &SharePackageCheck::mergedTables()
{
    static const QStringList tables { QStringLiteral("Config"), QStringLiteral("EventReminder"),
        QStringLiteral("Alerts"), QStringLiteral("EventReminderTags"),
        QStringLiteral("NoteAttachment"), QStringLiteral("NoteAttachmentTags"),
        QStringLiteral("NoteRecommendation"), QStringLiteral("NoteTags"), QStringLiteral("Notes"),
        QStringLiteral("Tag"), QStringLiteral("Todo"), QStringLiteral("TodoItemTags"),
        QStringLiteral("Location"), QStringLiteral("ToDoItems") };
    return tables;
}

QStringList SharePackageCheck::requiredColumns(const QString &table)
{
    // What the merge reads: the key, what its UPDATE and INSERT copy, and the
    // stamps and flags every write takes from the package row.
    static const QHash<QString, QStringList> columns {
        { QStringLiteral("Config"), { "Key", "Value" } },
        { QStringLiteral("EventReminder"),
            { "UEventReminderID", "UNoteID", "UContextID", "EventReminderType",
                "EventReminderTitle", "StartDate", "EndDate", "UntilDate", "StartTime", "EndTime",
                "AlertBeforeType", "FrequencyID", "FrequencyValue", "WeekDay", "WeekNo",
                "MonthWeekDay", "SelectedWeekDays", "Alert", "isSynced", "isDeleted",
                "CreatedDateTime", "LastModifiedDateTime" } },
        { QStringLiteral("Alerts"),
            { "UAlertID", "UEventReminderID", "EventReminderType", "OnDate", "RemindAt",
                "FrequencyID", "FrequencyValue", "Status", "isSynced", "isDeleted",
                "LastModifiedDateTime" } },
        { QStringLiteral("EventReminderTags"),
            { "UEventReminderTagsID", "UEventReminderID", "UTagID", "isSynced", "isDeleted",
                "LastModifiedDateTime" } },
        { QStringLiteral("NoteAttachment"),
            { "UNoteAttachmentID", "UNoteID", "AttachmentType", "AttachmentTitle",
                "OriginalFileName", "FileName", "ItemSize", "ServerFileID", "isSynced", "isDeleted",
                "CreatedDateTime", "LastModifiedDateTime" } },
        { QStringLiteral("NoteAttachmentTags"),
            { "UNoteAttachmentTagsID", "UNoteAttachmentID", "UTagID", "isSynced", "isDeleted",
                "LastModifiedDateTime" } },
        { QStringLiteral("NoteRecommendation"),
            { "URecommendationID", "UNoteID", "RecommendationType", "Title", "Description",
                "BingUrl", "DisplayUrl", "Url", "MediaUrl", "SourceUrl", "Source", "PostedOnDate",
                "Width", "Height", "ThumbMediaUrl", "ThumbWidth", "ThumbHeight", "isSynced",
                "isDeleted", "LastModifiedDateTime" } },
        { QStringLiteral("NoteTags"),
            { "UNoteTagsID", "UNoteID", "UTagID", "isSynced", "isDeleted",
                "LastModifiedDateTime" } },
        { QStringLiteral("Notes"),
            { "UNoteID", "NoteTitle", "PDFName", "ColorCode", "isSynced", "isDeleted",
                "CreatedDateTime", "LastModifiedDateTime" } },
        { QStringLiteral("Tag"),
            { "UTagID", "TagName", "FourWID", "ContextualTrait", "isContextTag", "ShowInDashboard",
                "isSynced", "isDeleted", "CreatedDateTime", "LastModifiedDateTime" } },
        { QStringLiteral("Todo"),
            { "UTodoID", "UNoteID", "TodoTitle", "StartDate", "StartTime", "UContextID", "isSynced",
                "isDeleted", "CreatedDateTime", "LastModifiedDateTime" } },
        { QStringLiteral("TodoItemTags"),
            { "UTodoItemTagsID", "UTodoItemID", "UTagID", "isSynced", "isDeleted",
                "LastModifiedDateTime" } },
        { QStringLiteral("Location"),
            { "ULocationID", "UserID", "LocationName", "DegLat", "DegLng", "RadLat", "RadLng",
                "SinRadLat", "SinRadLng", "CosRadLat", "CosRadLng", "isSynced", "isDeleted",
                "CreatedDateTime", "LastModifiedDateTime" } },
        { QStringLiteral("ToDoItems"),
            { "UTodoItemID", "UTodoID", "ItemTitle", "TodoItemTypeID", "Status", "isSynced",
                "isDeleted", "CreatedDateTime", "LastModifiedDateTime" } },
    };
    return columns.value(table);
}

QStringList SharePackageCheck::checkedColumns(const QString &table)
{
    const Link *link = linkOf(table);
    if (!link)
        return {};
    QStringList out { QLatin1String(link->key) };
    if (link->parentColumn)
        out << QLatin1String(link->parentColumn);
    const QStringList required = requiredColumns(table);
    for (const char *column :
        { "UTagID", "UContextID", "AttachmentType", "FileName", "ServerFileID" })
        if (required.contains(QLatin1String(column)) && !out.contains(QLatin1String(column)))
            out << QLatin1String(column);
    return out;
}

QString SharePackageCheck::keyColumn(const QString &table)
{
    const Link *link = linkOf(table);
    return link ? QLatin1String(link->key) : QString();
}

bool SharePackageCheck::sizeAllowed(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() <= MAX_BYTES;
}

bool SharePackageCheck::prepare(SqliteConnection &db, QString *reason)
{
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    QSet<QString> tables;
    if (!ForeignDatabase::secure(db, QLatin1StringView("package"), MAX_BYTES, &tables, reason))
        return false;

    for (const QString &table : mergedTables()) {
        // The names as the main database spells them: a merger's row fields
        // are named by the package's own spelling.
        if (!tables.contains(table)) {
            if (table == kConfig)
                continue; // the merge takes "NEW"
            return refuse(table + QStringLiteral(": table missing"));
        }
        QSet<QString> stored;
        if (!ForeignDatabase::storedColumns(db, table, &stored))
            return refuse(table + QStringLiteral(": table not readable"));
        for (const QString &column : requiredColumns(table))
            if (!stored.contains(column))
                return refuse(
                    table + QStringLiteral(": column ") + column + QStringLiteral(" missing"));
    }
    return true;
}

SharePackageCheck::RawContent SharePackageCheck::rawOf(const Content &content)
{
    RawContent out;
    for (auto it = content.cbegin(); it != content.cend(); ++it) {
        Rows &rows = out[it.key()];
        for (const QVariantMap &row : *it)
            for (auto field = row.cbegin(); field != row.cend(); ++field)
                if (!rows.columns.contains(field.key()))
                    rows.columns << field.key();
        for (const QVariantMap &row : *it)
            for (const QString &column : std::as_const(rows.columns))
                rows.cells << row.value(column);
    }
    return out;
}

std::optional<QString> SharePackageCheck::checkContent(
    const Content &content, const QString &noteID)
{
    return checkContent(rawOf(content), noteID);
}

std::optional<QString> SharePackageCheck::checkContent(
    const RawContent &content, const QString &noteID)
{
    // Keys first: every later rule looks rows up by them.
    QHash<QString, QSet<QString>> keys;
    for (const Link &link : kLinks) {
        QSet<QString> &seen = keys[QLatin1String(link.table)];
        const Rows &rows = rowsOf(content, QLatin1String(link.table));
        const Column ids(rows, link.key);
        for (qsizetype i = 0; i < rows.count(); ++i) {
            const std::optional<QString> key = ids.text(i);
            if (!key)
                return refusal(link.table, "key not text");
            if (key->trimmed().isEmpty())
                return refusal(link.table, "empty key");
            if (seen.contains(*key))
                return refusal(link.table, "key repeated");
            seen.insert(*key);
        }
    }

    const QSet<QString> &notes = keys[QStringLiteral("Notes")];
    if (noteID.isEmpty() || notes.size() != 1 || !notes.contains(noteID))
        return refusal("Notes", "not the one shared note");

    QSet<QString> tagsNamed;
    QSet<QString> placesNamed;
    for (const Link &link : kLinks) {
        if (!link.parentColumn)
            continue;
        const QString parentTable = QLatin1String(link.parentTable);
        const QSet<QString> &parents = keys[parentTable];
        // The merge trims an event's note and place ids when it writes them.
        const bool trimmed = link.table == QLatin1String("EventReminder");
        const Rows &rows = rowsOf(content, QLatin1String(link.table));
        const Column parentColumn(rows, link.parentColumn);
        const Column tagColumn(rows, "UTagID");
        const Column placeColumn(rows, "UContextID");
        for (qsizetype i = 0; i < rows.count(); ++i) {
            std::optional<QString> parent = parentColumn.text(i);
            if (parent && trimmed)
                parent = parent->trimmed();
            if (!parent || !parents.contains(*parent))
                return refusal(link.table,
                    parentTable == QLatin1String("Notes")
                        ? "row of another note"
                        : "row without its parent in the package");
            if (const auto tag = tagColumn.text(i))
                tagsNamed.insert(*tag);
            if (trimmed)
                if (const auto place = placeColumn.text(i)) {
                    placesNamed.insert(*place);
                    placesNamed.insert(place->trimmed());
                }
        }
    }
    const Rows &tags = rowsOf(content, QStringLiteral("Tag"));
    const Column tagKey(tags, "UTagID");
    for (qsizetype i = 0; i < tags.count(); ++i)
        if (!tagsNamed.contains(*tagKey.text(i)))
            return refusal("Tag", "tag no link of the note names");
    const Rows &places = rowsOf(content, QStringLiteral("Location"));
    const Column placeKey(places, "ULocationID");
    for (qsizetype i = 0; i < places.count(); ++i)
        if (!placesNamed.contains(*placeKey.text(i)))
            return refusal("Location", "place no event of the note names");

    const Rows &attachments = rowsOf(content, QStringLiteral("NoteAttachment"));
    const Column fileName(attachments, "FileName");
    const Column serverFile(attachments, "ServerFileID");
    const Column type(attachments, "AttachmentType");
    for (qsizetype i = 0; i < attachments.count(); ++i) {
        // Both travel in file-transfer requests, whose fields "^" separates.
        if (hasCaret(fileName.value(i)) || hasCaret(serverFile.value(i)))
            return refusal("NoteAttachment", "\"^\" in a transfer field");
        if (namesAFile(type.value(i))) {
            const std::optional<QString> name = fileName.text(i);
            if (!name || !isPlainFileName(*name))
                return refusal("NoteAttachment", "file name not a plain base name");
        }
    }
    return std::nullopt;
}

QList<SharePackageCheck::Query> SharePackageCheck::ownershipQueries(
    const Content &content, const QString &noteID)
{
    return ownershipQueries(rawOf(content), noteID);
}

namespace {

// A local row of a link's table joined to what names its note: its own
// UNoteID, or its parent's (schema: where the local tables are, with its
// dot, or empty).
struct Owner
{
    QString from; // "<table> AS c", joined to its parent as p
    QString note; // the owning note's id column
};

Owner ownerOf(const Link &link, const QString &schema)
{
    const bool direct = !link.parentColumn || link.parentTable == QLatin1String("Notes");
    const QString table = schema + QLatin1String(link.table);
    if (direct)
        return { table + QStringLiteral(" AS c"), QStringLiteral("c.UNoteID") };
    return { QStringLiteral("%1 AS c JOIN %2%3 AS p ON p.%4 = c.%5")
                 .arg(table, schema, QLatin1String(link.parentTable),
                     SharePackageCheck::keyColumn(QLatin1String(link.parentTable)),
                     QLatin1String(link.parentColumn)),
        QStringLiteral("p.UNoteID") };
}

bool belongsToANote(const Link &link)
{
    return link.parentColumn || link.table == QLatin1String("Notes"); // not Tag or Location
}

} // namespace

QList<SharePackageCheck::Query> SharePackageCheck::attachedOwnershipQueries(
    const QString &schema, const QString &noteID)
{
    QList<Query> out;
    for (const Link &link : kLinks) {
        if (!belongsToANote(link))
            continue;
        // The package's rows drive the look-ups of the local rows by key,
        // the keys compared as the bound texts of ownershipQueries are.
        const Owner owner = ownerOf(link, QStringLiteral("main."));
        const QString key = QLatin1String(link.key);
        Query q;
        q.sql = QStringLiteral("SELECT 1 FROM %1.%2 AS k CROSS JOIN %3 WHERE typeof(k.%4) = 'text' "
                               "AND c.%4 = +k.%4 AND TRIM(%5) <> '' AND TRIM(%5) <> TRIM(?) "
                               "LIMIT 1")
                    .arg(schema, QLatin1String(link.table), owner.from, key, owner.note);
        q.params << noteID;
        out << q;
    }
    return out;
}

QList<SharePackageCheck::Query> SharePackageCheck::ownershipQueries(
    const RawContent &content, const QString &noteID)
{
    QList<Query> out;
    for (const Link &link : kLinks) {
        if (!belongsToANote(link))
            continue;
        QStringList packageKeys;
        const Rows &rows = rowsOf(content, QLatin1String(link.table));
        const Column keys(rows, link.key);
        for (qsizetype i = 0; i < rows.count(); ++i)
            if (const auto key = keys.text(i))
                packageKeys << *key;

        // A local row of no note (NULL or empty id) is no other note's.
        const QString key = QLatin1String(link.key);
        const Owner ownerRow = ownerOf(link, QString());
        const QString &from = ownerRow.from;
        const QString &owner = ownerRow.note;

        for (qsizetype at = 0; at < packageKeys.size(); at += kKeysPerQuery) {
            const QStringList chunk = packageKeys.mid(at, kKeysPerQuery);
            QStringList marks;
            Query q;
            for (const QString &k : chunk) {
                marks << QStringLiteral("?");
                q.params << k;
            }
            q.params << noteID;
            q.sql = QStringLiteral("SELECT 1 FROM %1 WHERE c.%2 IN (%3) AND TRIM(%4) <> '' AND "
                                   "TRIM(%4) <> TRIM(?) LIMIT 1")
                        .arg(from, key, marks.join(QStringLiteral(", ")), owner);
            out << q;
        }
    }
    return out;
}

QLatin1StringView SharePackageCheck::ownershipRefusal()
{
    return QLatin1StringView("a row of another local note");
}
