// A row of the cloud copy as the sync's merge reads and checks it against
// the device's row of the same key (the input as SyncRowInput.h reads it).
//
// Deletions win both ways, and otherwise the later stamp as its text reads
// (an unreadable one is earlier than any); an active alarm goes in expired
// exactly when its time has passed; and a kept row names its file only by
// a plain name that stays inside the folder it is written to and that the
// list of files to fetch keeps as it is.
#include "SyncRowInput.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/utils/sync/SyncFileNames.h"
#include "com/utils/sync/SyncTableRules.h"
#include "text/JsonText.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

class MapRow final : public SyncRowView
{
public:
    QVariantMap cells;
    QVariant value(const QString &column) const override { return cells.value(column); }
};

QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// As the merge reads a stored flag: an integer as it is, any other value
// as the rules read it.
int flagOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::LongLong) {
        const qint64 n = value.toLongLong();
        return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? int(n)
                                                                                            : 0;
    }
    return SyncTableRules::flag(value);
}

SyncStamp stampOf(const MapRow &row)
{
    return { flagOf(row.value(u"isSynced"_s)), flagOf(row.value(u"isDeleted"_s)),
        textOf(row.value(u"LastModifiedDateTime"_s)).toUtf8() };
}

// The stamp rule read the slow way: every text parsed.
bool laterByReading(const QByteArray &a, const QByteArray &b)
{
    if (a == b)
        return false;
    const QDateTime da = DataAccess::fromUtcText(QString::fromUtf8(a));
    const QDateTime db = DataAccess::fromUtcText(QString::fromUtf8(b));
    return da.isValid() && (!db.isValid() || da > db);
}

void checkWins(const SyncStamp &master, const SyncStamp &local)
{
    const bool wins = SyncTableRules::masterWins(master, local);
    const bool masterDeleted = master.isDeleted != 0;
    const bool localDeleted = local.isDeleted != 0;
    if (masterDeleted != localDeleted) {
        fuzzCheck(wins == masterDeleted, "a deletion wins both ways");
        return;
    }
    if (local.isSynced == 0)
        fuzzCheck(wins == !laterByReading(local.modified, master.modified),
            "a change here is kept only when it is the later one");
    else if (master.isSynced <= local.isSynced)
        fuzzCheck(wins == laterByReading(master.modified, local.modified),
            "over a synced row the later stamp wins");
    // The same stamps both ways round: at most one of them wins.
    if (master.isSynced == local.isSynced && master.isSynced != 0)
        fuzzCheck(!(wins && SyncTableRules::masterWins(local, master)),
            "two rows do not each win over the other");
}

void checkValues(const SyncTableRule &rule, const MapRow &master, const QDateTime &now)
{
    for (const bool update : { true, false }) {
        for (const QString &column : SyncTableRules::requiredMasterColumns(rule)) {
            const QVariant stored = master.value(column);
            const QVariant given = SyncTableRules::valueFor(rule, column, master, now, update);
            if (!SyncTableRules::changesValue(rule, column, update)) {
                fuzzCheck(given == stored || (given.isNull() && stored.isNull()),
                    "a column the rules keep is written as stored");
                continue;
            }
            if (rule.table == u"Alerts"_s && column == u"Status"_s
                && textOf(stored) == u"Active"_s) {
                const QDateTime at = DataAccess::fromWallClockText(master.value(u"RemindAt"_s));
                const bool passed = at.isValid() && at < now;
                fuzzCheck((textOf(given) == u"Expired"_s) == passed,
                    "an active alarm goes in expired exactly when its time has passed");
            }
        }
    }
}

// A kept row's file is fetched to folder/name: only a plain name inside it.
void checkFile(const SyncTableRule &rule, const MapRow &master, bool update)
{
    if (rule.fileColumn.isEmpty()
        || (update ? SyncTableRules::skipsUpdate(rule, master)
                   : SyncTableRules::skipsInsert(rule, master)))
        return;
    if (rule.table == u"NoteAttachment"_s) {
        const QString type = textOf(master.value(u"AttachmentType"_s));
        if (type == u"QuickNote"_s || type == u"Weblink"_s)
            return;
    }
    const QString name = textOf(master.value(rule.fileColumn));
    if (name.isEmpty() && rule.fileMayBeEmpty)
        return;
    fuzzCheck(SyncFileNames::isPlainName(name), "a kept row's file name is plain");
    const QString folder = u"/tovra-fuzz/media"_s;
    const QString path = SyncFileNames::inside(folder, name);
    fuzzCheck(!path.isEmpty() && QFileInfo(path).absolutePath() == folder,
        "a kept row's file stays inside its folder");
    // Until fetched, the name waits in the list of files, written by hand.
    QByteArray listed = "[";
    appendJsonString(listed, name);
    listed += ']';
    fuzzCheck(QJsonDocument::fromJson(listed).array().at(0).toString() == name,
        "a listed file name reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<SyncRowInput> in = readSyncRowInput(data, size);
    if (!in)
        return 0;
    MapRow master;
    MapRow local;
    for (const auto &[column, cell] : in->master)
        master.cells.insert(column, cell);
    for (const auto &[column, cell] : in->local)
        local.cells.insert(column, cell);

    checkWins(stampOf(master), stampOf(local));
    checkValues(*in->rule, master, in->now);
    checkFile(*in->rule, master, true);
    checkFile(*in->rule, master, false);
    return 0;
}
