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
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMAnswer.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "sqlite/AsyncSqliteConnection.h"
#include "sqlite/SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using Self = MergeSharedDatabase;

constexpr DataAccess::Dao kDao = DataAccess::Dao::reportingOnError();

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

// The package's UTC wall clock as the local wall clock of Clock::zone(),
// DST-exact; an empty or unreadable text stays as the package holds it.
QVariant toLocalWallClock(const QVariant &value)
{
    const QDateTime utc = DataAccess::fromUtcText(value);
    if (!utc.isValid())
        return value;
    return utc.toTimeZone(Clock::zone());
}

bool isBlank(const QVariant &value)
{
    return value.isNull() || value.toString().isEmpty();
}

QVariant trimmedText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}

bool isSampleRow(const QVariantMap &row, QLatin1StringView column)
{
    return !column.isEmpty() && row.value(column).toString().trimmed().contains("Sample"_L1);
}

// Where the package row is newer than the local place.
bool placeIsNewer(const QVariantMap &package, const QVariantMap &local)
{
    if (package.value(u"isSynced"_s).toInt() > local.value(u"isSynced"_s).toInt())
        return true;
    const QVariant packageStamp = package.value(u"LastModifiedDateTime"_s);
    const QVariant localStamp = local.value(u"LastModifiedDateTime"_s);
    const QDateTime p = DataAccess::fromUtcText(packageStamp);
    const QDateTime l = DataAccess::fromUtcText(localStamp);
    if (p.isValid() && l.isValid())
        return p > l;
    return packageStamp.toString() > localStamp.toString();
}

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

    Kind kind = Plain;
    QString table;
    QString key;
    QString statusText;
    QStringList updateColumns;
    QStringList insertOnly; // written by the INSERT in addition
    QLatin1StringView sampleOnUpdate;
    QLatin1StringView sampleOnInsert;

    QString updateSql;
    QString insertSql;
    QString localSql;

    bool hasCancelTests() const { return kind != Location && kind != ClearTodoItems; }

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
        QStringList sets;
        for (const QString &c : updateColumns)
            sets << c + u" = ?"_s;
        sets << u"isSynced = 1"_s << u"isDeleted = ?"_s << u"LastModifiedDateTime = ?"_s;
        updateSql = u"UPDATE %1 SET %2 WHERE %3 = ?"_s.arg(table, sets.join(u", "_s), key);
        QStringList columns { key };
        columns += updateColumns;
        columns += insertOnly;
        columns << u"isSynced"_s << u"isDeleted"_s << u"LastModifiedDateTime"_s;
        insertSql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
            table, columns.join(u", "_s), placeholders(columns.size()));
        localSql = kind == Location
            ? u"SELECT %1, isSynced, LastModifiedDateTime FROM %2"_s.arg(key, table)
            : u"SELECT %1 FROM %2"_s.arg(key, table);
    }
};

namespace {

using Rule = MergeSharedDatabase::TableRule;

// The chain's tables in their order; the clearing of the shared lists' items
// sits between Location and ToDoItems.
const QList<Rule> &rules()
{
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

constexpr int kLocationStep = 11;
constexpr int kClearStep = 12;
constexpr int kToDoItemsStep = 13;

const Rule *ruleOf(const QString &table)
{
    for (const Rule &rule : rules())
        if (rule.kind != Rule::ClearTodoItems
            && rule.table.compare(table, Qt::CaseInsensitive) == 0)
            return &rule;
    return nullptr;
}

} // namespace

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
}

void MergeSharedDatabase::install()
{
    SharedNoteMerge::setStart([](const QString &packageName, const QString &senderEmail) {
        auto *merger = new MergeSharedDatabase(packageName, senderEmail, true);
        merger->Sync_EventReminder();
    });
}

MergeSharedDatabase *MergeSharedDatabase::running()
{
    MergeSharedDatabase *merger = runningMerger();
    return merger && !merger->m_ended ? merger : nullptr;
}

MergeSharedDatabase::StepObserver MergeSharedDatabase::setStepObserver(StepObserver observer)
{
    return std::exchange(stepObserver(), std::move(observer));
}

void MergeSharedDatabase::setStep(const QString &text)
{
    AppModel::getInstance().SyncStatus = text;
    if (const StepObserver observer = stepObserver())
        observer(text);
}

// Read-only and never created: a missing file is a refusal, not an empty
// database whose reads would fail one by one.
void MergeSharedDatabase::openPackage()
{
    m_refusal.clear();
    m_openRefusal = std::make_shared<QString>();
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
            ToastNotification::ShowToastMessage(kDbConfigError + error.reportFor(sql));
            m_strMyDBVersion = kNew;
            if (cancelTest(kCancelPoint))
                return;
            readPackage();
        });
}

// Every merged table of the package in memory before the first write, so
// the checks see the whole package.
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
    m_content.clear();
    QStringList tables;
    for (const QString &table : SharePackageCheck::mergedTables())
        if (table.compare(u"Config"_s, Qt::CaseInsensitive) != 0)
            tables << table;
    const int round = ++m_readRound;
    m_pendingReads = int(tables.size());
    if (tables.isEmpty()) {
        checkPackage();
        return;
    }
    for (const QString &table : tables) {
        QStringList columns = SharePackageCheck::requiredColumns(table);
        if (const Rule *rule = ruleOf(table))
            for (const QString &c : rule->packageColumns())
                if (!columns.contains(c, Qt::CaseInsensitive))
                    columns << c;
        bool plain = DataAccess::isPlainIdentifier(table);
        for (const QString &c : columns)
            plain = plain && DataAccess::isPlainIdentifier(c);
        if (!plain) {
            stopWithRefusal(u"a table or column name that is not plain"_s);
            return;
        }
        const QString sql = u"SELECT %1 FROM %2"_s.arg(columns.join(u", "_s), table);
        m_package->execute(
            sql, {}, this,
            [this, table, round](SqliteResult result) {
                if (m_ended || round != m_readRound)
                    return;
                m_content.insert(table, std::move(result.rows));
                if (--m_pendingReads == 0)
                    checkPackage();
            },
            [this, sql, round](const SqliteError &error) {
                if (m_ended || round != m_readRound)
                    return;
                ++m_readRound; // the other reads of this round are moot
                if (!m_package->isOpen())
                    packageUnreadable();
                else
                    packageStatementFailed(error, sql);
            });
    }
}

// The package could not be opened as a database (cut short, not SQLite, or
// refused by its checks): fetched again once, then refused.
void MergeSharedDatabase::packageUnreadable()
{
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
    m_refetched = true;
    GCM *gcm = model.gcmLib ? model.gcmLib : model.renewGcmLib();
    m_gcm = gcm;
    // Another request waits for its answer: this one's would go there.
    if (!gcm->listenForAnswer(this, &MergeSharedDatabase::onRefetchReply)) {
        stopWithRefusal(reason);
        return;
    }
    setPackageFetchRunning(true);
    gcm->FileTransfer(GCMRequestText::fileTransfer(m_sharedDatabaseName, m_sharedDatabaseName,
        m_senderDownloadPath, GCMRequestText::DOWNLOAD_SHARED_DB));
}

void MergeSharedDatabase::onRefetchReply(const GCMEvent &event)
{
    if (!m_gcm)
        return;
    const GCMAnswer answer = m_gcm->takeAnswer(event, this, &MergeSharedDatabase::onRefetchReply);
    if (answer.isProgress())
        return;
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
    openPackage();
    // From the version on: the first copy may not have told it.
    Sync_EventReminder();
}

void MergeSharedDatabase::checkPackage()
{
    m_expectedNoteId = noteOfPackage(m_sharedDatabaseName);
    if (m_expectedNoteId.isEmpty()) {
        stopWithRefusal(u"no received note is shared under this package's name"_s);
        return;
    }
    if (const std::optional<QString> refusal
        = SharePackageCheck::checkContent(m_content, m_expectedNoteId)) {
        stopWithRefusal(*refusal);
        return;
    }
    checkOwnership(SharePackageCheck::ownershipQueries(m_content, m_expectedNoteId));
}

void MergeSharedDatabase::checkOwnership(QList<SharePackageCheck::Query> queries)
{
    if (queries.isEmpty()) {
        startStep(0);
        return;
    }
    auto remaining = std::make_shared<qsizetype>(queries.size());
    for (const SharePackageCheck::Query &query : queries) {
        runMain(query.sql, query.params, [this, remaining](QList<QVariantMap> &rows) {
            if (!rows.isEmpty()) {
                stopWithRefusal(SharePackageCheck::ownershipRefusal());
                return;
            }
            if (--*remaining == 0)
                startStep(0);
        });
    }
}

QList<QVariantMap> MergeSharedDatabase::packageRows(const QString &table) const
{
    QList<QVariantMap> rows;
    for (auto it = m_content.cbegin(); it != m_content.cend(); ++it)
        if (it.key().compare(table, Qt::CaseInsensitive) == 0) {
            rows = it.value();
            break;
        }
    if (table == u"EventReminder"_s) {
        QList<QVariantMap> kept;
        kept.reserve(rows.size());
        for (QVariantMap &row : rows) {
            if (isBlank(row.value(u"UNoteID"_s)))
                continue;
            // A place-bound reminder carries its dates as they are.
            if (isBlank(row.value(u"UContextID"_s))) {
                row[u"StartDate"_s] = toLocalWallClock(row.value(u"StartDate"_s));
                row[u"EndDate"_s] = toLocalWallClock(row.value(u"EndDate"_s));
            }
            kept.append(std::move(row));
        }
        return kept;
    }
    if (table == u"Alerts"_s) {
        for (QVariantMap &row : rows) {
            row[u"OnDate"_s] = toLocalWallClock(row.value(u"OnDate"_s));
            row[u"RemindAt"_s] = toLocalWallClock(row.value(u"RemindAt"_s));
        }
    }
    return rows;
}

void MergeSharedDatabase::runMain(
    const QString &sql, QVariantList params, std::function<void(QList<QVariantMap> &)> onRows)
{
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

// The writes of one table as one job on the worker, in the order given,
// answered once: only a failure is heard, and it stops the merge.
void MergeSharedDatabase::runMainBatch(const QString &sql, QList<QVariantList> rows)
{
    if (rows.isEmpty())
        return;
    const auto conn = DataAccess::mainConnection();
    if (!conn) {
        mainStatementFailed(SqliteError { SQLITE_CANTOPEN, QString(DataAccess::NO_CONNECTION) }, sql);
        return;
    }
    QPointer<MergeSharedDatabase> self(this);
    conn->executeBatch(sql, std::move(rows), nullptr, {}, [self, sql](const SqliteError &error) {
        if (self && !self->m_ended)
            self->mainStatementFailed(error, sql);
    });
}

void MergeSharedDatabase::startStep(int step)
{
    if (m_ended)
        return;
    m_localByKey.clear();
    const Rule &rule = rules().at(step);
    if (step > 0 && rule.hasCancelTests() && cancelTest(kCancelPoint))
        return;
    if (rule.kind == Rule::ClearTodoItems) {
        clearSharedTodoItems();
        return;
    }
    if (!rule.statusText.isEmpty())
        setStep(rule.statusText);
    runMain(rule.localSql, {},
        [this, step](QList<QVariantMap> &rows) { mergeStep(step, std::move(rows)); });
}

void MergeSharedDatabase::mergeStep(int step, QList<QVariantMap> localRows)
{
    const Rule &rule = rules().at(step);
    for (QVariantMap &row : localRows) {
        const QString key = row.value(rule.key).toString();
        if (!m_localByKey.contains(key))
            m_localByKey.insert(key, std::move(row));
    }
    localRows.clear();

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

    const QList<QVariantMap> rows = packageRows(rule.table);
    if (rule.kind == Rule::Todo) {
        m_shareTodoIds.clear();
        m_shareTodoIdList.clear();
    }
    QList<const QVariantMap *> fresh;
    QList<QVariantList> updates;
    for (const QVariantMap &row : rows) {
        const QString key = row.value(rule.key).toString();
        if (rule.kind == Rule::Todo)
            m_shareTodoIdList << key;
        const auto local = m_localByKey.constFind(key);
        if (local == m_localByKey.cend()) {
            if (row.value(u"isDeleted"_s).toInt() == 0)
                fresh.append(&row);
            continue;
        }
        if (isSampleRow(row, rule.sampleOnUpdate))
            continue;
        if (rule.kind == Rule::Location && !placeIsNewer(row, local.value()))
            continue;
        QVariantList params;
        params.reserve(rule.updateColumns.size() + 3);
        for (const QString &c : rule.updateColumns) {
            const bool trimmed = rule.kind == Rule::EventReminder
                && (c == u"UNoteID"_s || c == u"UContextID"_s || c == u"EventReminderTitle"_s);
            params << (trimmed ? trimmedText(row.value(c)) : row.value(c));
        }
        params << row.value(u"isDeleted"_s) << row.value(u"LastModifiedDateTime"_s) << key;
        updates << std::move(params);
    }
    runMainBatch(rule.updateSql, std::move(updates));

    if (rule.kind == Rule::Todo)
        m_shareTodoIds = m_shareTodoIdList.join(QLatin1Char(','));
    if (rule.kind == Rule::EventReminder && !rows.isEmpty())
        setStep(fresh.isEmpty() ? u"Complete EventReminder.."_s : u"Insering EventReminder.."_s);

    QList<QVariantList> inserts;
    for (const QVariantMap *row : fresh) {
        const QString key = row->value(rule.key).toString();
        if (isSampleRow(*row, rule.sampleOnInsert))
            continue;
        // The built-in tags belong to every device already.
        if (rule.kind == Rule::Tag && (key == u"1"_s || key == u"2"_s))
            continue;
        QVariantList params { key };
        for (const QString &c : rule.updateColumns) {
            QVariant value = row->value(c);
            if (rule.kind == Rule::Alerts && c == u"Status"_s && value.toString() == u"Active"_s) {
                // Converted: a date-time; an unreadable text never expires.
                const QVariant remindAt = row->value(u"RemindAt"_s);
                if (remindAt.metaType().id() == QMetaType::QDateTime
                    && remindAt.toDateTime() < Clock::now())
                    value = u"Expired"_s;
            }
            params << value;
        }
        for (const QString &c : rule.insertOnly)
            params << (c == u"LocalThumbnail"_s ? QVariant(QString()) : row->value(c));
        params << (rule.kind == Rule::Location ? 1 : 0) << row->value(u"isDeleted"_s)
               << row->value(u"LastModifiedDateTime"_s);
        inserts << std::move(params);
        if (rule.kind == Rule::Notes)
            m_sharedNoteId = key;
    }
    runMainBatch(rule.insertSql, std::move(inserts));
    nextStep(step);
}

void MergeSharedDatabase::nextStep(int step)
{
    if (m_ended)
        return;
    if (step == kToDoItemsStep) {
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
    m_ended = true;
    ToastNotification::ShowToastMessage(where + CANCEL_TOAST_SUFFIX);
    AppModel::getInstance().dispatchEvent(QString(MERGE_CANCELLED));
    finish();
}

void MergeSharedDatabase::stopWithError(const QString &message)
{
    if (m_ended)
        return;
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
    deletePackageFile(m_sharedDatabaseName);
    stopWithError(refusalMessage(reason));
}

void MergeSharedDatabase::mainStatementFailed(const SqliteError &error, const QString &sql)
{
    if (m_ended)
        return;
    setStep(u"Error .. "_s + fullText(error));
    stopWithError(kMergeError + error.reportFor(sql));
}

void MergeSharedDatabase::packageStatementFailed(const SqliteError &error, const QString &sql)
{
    if (m_ended)
        return;
    deletePackageFile(m_sharedDatabaseName);
    setStep(u"Merging Error .. "_s + fullText(error));
    stopWithError(kSharedDbError + error.reportFor(sql));
}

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
    if (m_refetched && runningMerger() == this)
        setPackageFetchRunning(false);
    if (runningMerger() == this)
        runningMerger() = nullptr;
    deleteLater();
}
