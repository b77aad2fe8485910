/*
 * Tests a received package in stages and supplies the SQL that compares its keys with the local
 * database. prepare() works on the opened connection and settles that tables and columns are
 * there; checkContent() then takes the rows that were read and tests keys, parents, shared rows
 * and file names. The rows may come as maps, as values or as stored bytes, and one template
 * applies the same rules to the last two, the maps being turned into values first. The ownership
 * queries are only built here, to be run by the caller. The kLinks table drives the row checks,
 * the checked columns and those queries, so a change there reaches all three.
 */
#include "com/utils/share/SharePackageCheck.h"

#include "com/utils/ForeignDatabase.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteStatement.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <sqlite3.h>
#include <string_view>
#include <unordered_set>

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
    // Null together with parentTable. The code tests only this one before it uses either, so an
    // entry must set both or neither.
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

// Matches the exact spelling. Config has no entry and gives null, which keyColumn() and
// checkedColumns() turn into an empty answer.
const Link *linkOf(const QString &table)
{
    for (const Link &link : kLinks)
        if (table == QLatin1String(link.table))
            return &link;
    return nullptr;
}

// Joins two fixed words of this code, as in "Tag: key repeated", so no text of the package gets
// into a reason.
QString refusal(const char *table, const char *rule)
{
    return QLatin1String(table) + QLatin1String(": ") + QLatin1String(rule);
}

using RawContent = SharePackageCheck::RawContent;
using Rows = SharePackageCheck::Rows;
using StoredContent = SharePackageCheck::StoredContent;
using StoredRows = SharePackageCheck::StoredRows;

// A merger may spell the to-do items table either way; the rows are the same.
template <typename Content>
const typename Content::mapped_type &rowsOf(const Content &content, const QString &table)
{
    // Returned by reference, so it has to outlive the call. A table the content does not hold
    // reads as one with no rows, and a package without any Tag rows needs no special case.
    static const typename Content::mapped_type none;
    const auto found = content.constFind(table);
    if (found != content.cend())
        return *found;
    for (auto it = content.cbegin(); it != content.cend(); ++it)
        if (it.key().compare(table, Qt::CaseInsensitive) == 0)
            return *it;
    return none;
}

// Quick texts carry no file and a web link's FileName is its display name;
// every other attachment names a file in the media folder.
bool namesAFile(const QVariant &type)
{
    // An invalid or NULL type becomes an empty text and so counts as naming a file, which puts the
    // row under the stricter file name rule. The words are compared with their case: "weblink"
    // counts as a file too.
    const QString text = type.toString();
    return text != QLatin1String("QuickNote") && text != QLatin1String("Weblink");
}

bool hasCaret(const QVariant &v)
{
    // The type is tested first so that numbers are not turned into text for nothing; no number's
    // text holds a caret.
    return (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        && v.toString().contains(QLatin1Char('^'));
}

// The checks' view of the rows read as values.
struct ValueCells
{
    using Content = RawContent;
    using Text = QString;
    using Set = QSet<QString>;

    // One column of a table's rows, found by name once.
    class Column
    {
    public:
        // A column the table lacks gives -1, and every row then reads as invalid. checkRows()
        // relies on this: it asks each child table for UTagID and UContextID, though NoteTags, for
        // one, has no UContextID. Only a reference to the rows is kept, so they must outlive the
        // column.
        Column(const Rows &rows, const char *name)
            : m_rows(rows)
            , m_at(int(rows.columns.indexOf(QLatin1String(name))))
        {
        }

        // The field's text only when SQLite stored text: a number or a blob
        // standing in for an id would compare unlike the text ids of the
        // main database.
        std::optional<QString> text(qsizetype row) const
        {
            const QVariant &v = value(row);
            if (v.typeId() != QMetaType::QString)
                return std::nullopt;
            return v.toString();
        }
        bool hasCaret(qsizetype row) const { return ::hasCaret(value(row)); }
        bool namesAFile(qsizetype row) const { return ::namesAFile(value(row)); }

    private:
        const QVariant &value(qsizetype row) const
        {
            static const QVariant invalid;
            // Cells lie row after row: with 3 columns, column 1 of row 2 is cell 2 * 3 + 1 = 7.
            return m_at < 0 ? invalid : m_rows.cells.at(row * m_rows.columns.size() + m_at);
        }

        const Rows &m_rows;
        int m_at;
    };

    static QString trimmed(const QString &text) { return text.trimmed(); }
    // A QString can hold any id, so this form always has one; the stored form may have none.
    static std::optional<QString> note(const QString &id) { return id; }
};

bool isAsciiSpace(char c)
{
    // The range from tab to carriage return covers codes 9 to 13. Plain comparison keeps the
    // result independent of the C locale, which isspace() would consult.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The same view of the stored bytes of an ascii() content: an ASCII text's
// bytes are its characters, and QString trims only these spaces from it.
struct StoredCells
{
    using Content = StoredContent;
    using Text = std::string_view;
    using Set = std::unordered_set<std::string_view>;

    class Column
    {
    public:
        Column(const StoredRows &rows, const char *name)
            : m_rows(rows)
            , m_at(int(rows.columns.indexOf(QLatin1String(name))))
        {
        }

        // The view points into the table's byte buffer. checkRows() keeps such views in its sets,
        // so no row may be added to the content while a check runs.
        std::optional<std::string_view> text(qsizetype row) const
        {
            const StoredRows::Cell *c = cell(row);
            if (!c || c->type != SQLITE_TEXT)
                return std::nullopt;
            return bytes(*c);
        }
        bool hasCaret(qsizetype row) const
        {
            const StoredRows::Cell *c = cell(row);
            return c && (c->type == SQLITE_TEXT || c->type == SQLITE_BLOB)
                && bytes(*c).find('^') != std::string_view::npos;
        }
        // A number or NULL reads as a text that is neither word.
        bool namesAFile(qsizetype row) const
        {
            const StoredRows::Cell *c = cell(row);
            // A missing column has no cell and is treated like a NULL, which gives the same answer
            // as the empty text in the form read as values.
            if (!c || (c->type != SQLITE_TEXT && c->type != SQLITE_BLOB))
                return true;
            const std::string_view type = bytes(*c);
            return type != "QuickNote" && type != "Weblink";
        }

    private:
        const StoredRows::Cell *cell(qsizetype row) const
        {
            // Null stands for a column the table lacks, as the invalid value does in ValueCells,
            // so each caller tests it before reading the cell.
            return m_at < 0 ? nullptr : &m_rows.cells[size_t(row * m_rows.columns.size() + m_at)];
        }
        std::string_view bytes(const StoredRows::Cell &c) const
        {
            return std::string_view(m_rows.bytes.constData() + c.at, size_t(c.size));
        }

        const StoredRows &m_rows;
        int m_at;
    };

    static std::string_view trimmed(std::string_view text)
    {
        // Only the view shrinks, the stored bytes stay as they are: " \tab " becomes "ab", and a
        // text of spaces alone becomes empty, which the key check refuses.
        while (!text.empty() && isAsciiSpace(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && isAsciiSpace(text.back()))
            text.remove_suffix(1);
        return text;
    }
    // A note id that is not ASCII is no ASCII key; else its bytes, held
    // for the check.
    static std::optional<std::string_view> note(const QString &id, QByteArray &held)
    {
        // With no value here, checkRows() refuses the package as not holding the shared note.
        // Converting such an id anyway could replace a character by another one and match a key
        // that differs from it.
        for (const QChar c : id)
            if (c.unicode() >= 0x80)
                return std::nullopt;
        // Each character is below 0x80, so it becomes exactly one byte. The bytes live in the
        // caller's array because the returned view does not own them.
        held = id.toLatin1();
        return std::string_view(held.constData(), size_t(held.size()));
    }
};

char16_t unitOf(QChar c)
{
    return c.unicode();
}

char16_t unitOf(char c)
{
    // Going through uchar matters where char is signed: byte 0xE9 would otherwise widen to 0xFFE9
    // instead of 0x00E9.
    return char16_t(uchar(c));
}

// A QString or an ASCII text's bytes.
template <typename Name> bool isPlainFileName(const Name &name)
{
    if (name.size() == 0 || name.size() > 255)
        return false;
    bool dotsOnly = true;
    for (const auto c : name) {
        const char16_t u = unitOf(c);
        // Neither slash nor backslash nor colon is in the list, so a name that passes cannot carry
        // a path or a drive.
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == '.' || u == '_' || u == '-';
        if (!ok)
            return false;
        dotsOnly = dotsOnly && u == '.';
    }
    // "." and ".." pass the character test and are caught here, since they name directories. "..."
    // has three characters and passes, and ".a" is not made of dots only.
    return !(dotsOnly && name.size() <= 2); // not "." or ".."
}

} // namespace

bool SharePackageCheck::isPackageName(const QString &name)
{
    static const int dashes[] = { 8, 13, 18, 23 };
    // The length test comes first: it keeps at(i) in range below and makes the suffix start
    // exactly at index 36. With the 19 characters of the suffix a name has 55.
    if (name.size() != 36 + PACKAGE_SUFFIX.size() || !name.endsWith(PACKAGE_SUFFIX))
        return false;
    for (int i = 0; i < 36; ++i) {
        const char16_t u = name.at(i).unicode();
        // The groups of 8, 4, 4, 4 and 12 digits put the dashes at these four indexes. A dash
        // elsewhere, a digit in a dash's place or a lower-case letter refuses the name.
        const bool dash = std::find(std::begin(dashes), std::end(dashes), i) != std::end(dashes);
        const bool ok = dash ? u == '-' : (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F');
        if (!ok)
            return false;
    }
    return true;
}

const QStringList &SharePackageCheck::mergedTables()
{
    // prepare() walks the tables in this order and stops at the first fault, so the order decides
    // which reason is given when several tables are wrong.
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
    // A table without an entry gives an empty list, which prepare() reads as no column needed. A
    // table added to mergedTables() therefore needs its columns listed here as well.
    return columns.value(table);
}

QStringList SharePackageCheck::checkedColumns(const QString &table)
{
    const Link *link = linkOf(table);
    if (!link)
        return {};
    // The key and the parent column come first, then whichever of the five others the table has.
    // EventReminder gives UEventReminderID, UNoteID and UContextID; Notes gives UNoteID alone.
    QStringList out { QLatin1String(link->key) };
    if (link->parentColumn)
        out << QLatin1String(link->parentColumn);
    const QStringList required = requiredColumns(table);
    // The second test keeps a column from being listed twice: UTagID is already in the list as the
    // key of Tag.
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
    // A missing path or a directory fails isFile(). A file of exactly MAX_BYTES, 67108864 bytes,
    // is still allowed.
    return info.isFile() && info.size() <= MAX_BYTES;
}

bool SharePackageCheck::prepare(SqliteConnection &db, QString *reason)
{
    // Returns false in every case, so a test can refuse in one return statement, and allows for a
    // caller that passes no place for the reason.
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    QSet<QString> tables;
    // Has to come before the loop, which reads the set of table names filled here. The call is
    // handed reason itself, so its failure is returned without refuse().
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
        // The comparison minds the case, although SQLite itself would take "unoteid" for UNoteID:
        // the rows are later looked up by these exact names.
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
        // The columns of all rows are gathered before any cell is written, since a column added
        // midway would shift the layout of the rows already stored. Rows with fields a, b and a, c
        // give the columns a, b, c, and each row fills the field it lacks with an invalid value.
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

namespace {

// Every rule over the rows in one form (ValueCells or StoredCells); note:
// the shared note's id in that form, none where no key can be it.
template <typename Cells>
std::optional<QString> checkRows(const typename Cells::Content &content,
    const std::optional<typename Cells::Text> &note, bool noNote)
{
    using Text = typename Cells::Text;
    using Set = typename Cells::Set;
    using Column = typename Cells::Column;
    // Keys first: every later rule looks rows up by them.
    QHash<QString, Set> keys;
    for (const Link &link : kLinks) {
        // Makes an entry for every linked table, even one without rows, so the later look-ups of
        // parents find an empty set and add nothing to the hash.
        Set &seen = keys[QLatin1String(link.table)];
        const auto &rows = rowsOf(content, QLatin1String(link.table));
        const Column ids(rows, link.key);
        for (qsizetype i = 0; i < rows.count(); ++i) {
            const std::optional<Text> key = ids.text(i);
            if (!key)
                return refusal(link.table, "key not text");
            // Trimming serves this test only; the key is compared and kept as stored. A table with
            // rows but no key column was already refused above, as its key reads as no text.
            if (Cells::trimmed(*key).size() == 0)
                return refusal(link.table, "empty key");
            if (seen.contains(*key))
                return refusal(link.table, "key repeated");
            seen.insert(*key);
        }
    }

    const Set &notes = keys[QStringLiteral("Notes")];
    // The id must equal the key exactly, with no trimming. One key in the set together with a
    // match means that the shared note is the only note in the package.
    if (noNote || !note || notes.size() != 1 || !notes.contains(*note))
        return refusal("Notes", "not the one shared note");

    // Filled over the whole loop below and read only after it, because a tag may be named by any
    // of four link tables: those of notes, events, attachments and to-do lists.
    Set tagsNamed;
    Set placesNamed;
    for (const Link &link : kLinks) {
        if (!link.parentColumn)
            continue;
        const QString parentTable = QLatin1String(link.parentTable);
        // One step up is enough for every row. An alert is accepted when its event's key is in the
        // package, and that event was itself tested against the note earlier in the kLinks order.
        const Set &parents = keys[parentTable];
        // The merge trims an event's note and place ids when it writes them.
        const bool trimmed = link.table == QLatin1String("EventReminder");
        const auto &rows = rowsOf(content, QLatin1String(link.table));
        const Column parentColumn(rows, link.parentColumn);
        const Column tagColumn(rows, "UTagID");
        const Column placeColumn(rows, "UContextID");
        for (qsizetype i = 0; i < rows.count(); ++i) {
            std::optional<Text> parent = parentColumn.text(i);
            // An event with the note id " N1 " passes for note "N1", while a to-do list with the
            // same spaces is refused.
            if (parent && trimmed)
                parent = Cells::trimmed(*parent);
            if (!parent || !parents.contains(*parent))
                return refusal(link.table,
                    parentTable == QLatin1String("Notes")
                        ? "row of another note"
                        : "row without its parent in the package");
            // A link whose tag id is NULL or a number names no tag; it is not refused here, but it
            // cannot justify a Tag row either.
            if (const auto tag = tagColumn.text(i))
                tagsNamed.insert(*tag);
            if (trimmed)
                if (const auto place = placeColumn.text(i)) {
                    // Both spellings count as named, since a Location key is compared as stored:
                    // an event with " L1" lets in a place keyed " L1" as well as one keyed "L1".
                    placesNamed.insert(*place);
                    placesNamed.insert(Cells::trimmed(*place));
                }
        }
    }
    const auto &tags = rowsOf(content, QStringLiteral("Tag"));
    const Column tagKey(tags, "UTagID");
    // The optional can be read without a test because the first loop has refused every Tag row
    // whose key is not text. The same holds for the Location keys below.
    for (qsizetype i = 0; i < tags.count(); ++i)
        if (!tagsNamed.contains(*tagKey.text(i)))
            return refusal("Tag", "tag no link of the note names");
    const auto &places = rowsOf(content, QStringLiteral("Location"));
    const Column placeKey(places, "ULocationID");
    for (qsizetype i = 0; i < places.count(); ++i)
        if (!placesNamed.contains(*placeKey.text(i)))
            return refusal("Location", "place no event of the note names");

    const auto &attachments = rowsOf(content, QStringLiteral("NoteAttachment"));
    const Column fileName(attachments, "FileName");
    const Column serverFile(attachments, "ServerFileID");
    const Column type(attachments, "AttachmentType");
    for (qsizetype i = 0; i < attachments.count(); ++i) {
        // Both travel in file-transfer requests, whose fields "^" separates.
        if (fileName.hasCaret(i) || serverFile.hasCaret(i))
            return refusal("NoteAttachment", "\"^\" in a transfer field");
        if (type.namesAFile(i)) {
            const std::optional<Text> name = fileName.text(i);
            // A missing or NULL name is refused as well. "my page" is accepted as the FileName of
            // a web link but not of an image, because of its space.
            if (!name || !isPlainFileName(*name))
                return refusal("NoteAttachment", "file name not a plain base name");
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> SharePackageCheck::checkContent(
    const RawContent &content, const QString &noteID)
{
    return checkRows<ValueCells>(content, ValueCells::note(noteID), noteID.isEmpty());
}

bool SharePackageCheck::ascii(const StoredContent &content)
{
    // True for a content without tables. The flag is kept by StoredRows::add() alone, so cells put
    // in by any other way would not be reflected in it.
    return std::all_of(
        content.cbegin(), content.cend(), [](const StoredRows &rows) { return rows.ascii; });
}

std::optional<QString> SharePackageCheck::checkContent(
    const StoredContent &content, const QString &noteID)
{
    // Compiled out where QT_NO_DEBUG is defined, so the caller has to test ascii() itself and take
    // the RawContent form when it is false.
    Q_ASSERT(ascii(content));
    // Owns the bytes behind the note's view, so it must live until checkRows() returns.
    QByteArray held;
    return checkRows<StoredCells>(content, StoredCells::note(noteID, held), noteID.isEmpty());
}

void SharePackageCheck::StoredRows::add(const SqliteStatement &row)
{
    // The columns must be set before the first call, in the order the statement selects them. Each
    // call then adds exactly one cell per column, which count() relies on when it divides.
    for (int c = 0; c < columns.size(); ++c) {
        Cell cell;
        cell.type = row.columnType(c);
        QByteArrayView stored;
        if (cell.type == SQLITE_TEXT)
            stored = row.columnTextBytes(c);
        else if (cell.type == SQLITE_BLOB)
            stored = row.columnBlobBytes(c);
        // Taken before the append below, so it is where this cell's bytes will start: with 10
        // bytes in the buffer, a text of 4 gets at 10 and size 4. An offset stays valid when the
        // buffer grows and moves, which a pointer would not. Numbers and NULL get size 0.
        cell.at = bytes.size();
        cell.size = stored.size();
        // The flag can only fall: one byte of 0x80 or more in any text or blob marks the whole
        // table for good.
        for (const char b : stored)
            ascii = ascii && uchar(b) < 0x80;
        // The bytes are copied because SQLite keeps a column's memory only until the statement
        // moves on.
        bytes.append(stored);
        cells.push_back(cell);
    }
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
    // ownerOf() must not be asked about the two tables left out: it would name c.UNoteID, a column
    // requiredColumns() does not list for either.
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
        // SQLite does not reorder a CROSS JOIN, so the package table stays the outer loop. The
        // unary plus takes the column affinity from the package's key, which leaves the local
        // column's affinity to rule the comparison, as with a bound value. The schema is pasted in
        // as text, since a name cannot be bound.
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
        const ValueCells::Column keys(rows, link.key);
        // Keys that are not text are passed over, as checkContent() is what refuses them. A table
        // left without keys gets no query at all.
        for (qsizetype i = 0; i < rows.count(); ++i)
            if (const auto key = keys.text(i))
                packageKeys << *key;

        // A local row of no note (NULL or empty id) is no other note's.
        const QString key = QLatin1String(link.key);
        const Owner ownerRow = ownerOf(link, QString());
        const QString &from = ownerRow.from;
        const QString &owner = ownerRow.note;

        // 1200 keys make three statements of 500, 500 and 200 keys, each binding the note id on
        // top, so at most 501 values.
        for (qsizetype at = 0; at < packageKeys.size(); at += kKeysPerQuery) {
            const QStringList chunk = packageKeys.mid(at, kKeysPerQuery);
            QStringList marks;
            Query q;
            for (const QString &k : chunk) {
                marks << QStringLiteral("?");
                q.params << k;
            }
            // Must follow the keys, because its mark is the last one in the statement and values
            // are bound by position.
            q.params << noteID;
            // If the package for note N2 brings event E1 and the local E1 belongs to N1, a row
            // comes back; if E1 belongs to N2, the trimmed ids are equal and none does. A NULL
            // owner makes the comparisons NULL, which WHERE does not accept. One hit is enough to
            // refuse, hence the limit.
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
    // One fixed text for all ownership queries, naming neither the table nor the key that clashed.
    return QLatin1StringView("a row of another local note");
}
