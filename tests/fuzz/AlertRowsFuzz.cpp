// The row changes the server sends with a reply or a push, committed into
// the alert database as the native side does: the "rows" array of a frame.
// An input that is no JSON array is read as the group id of
// "UPDATE_GROUP_TABLE^gid".
#include "FuzzCheck.h"

#include "com/model/DataModel/AlertSchema.h"
#include "native/AlertRowOps.h"
#include "native/AlertRowWriter.h"
#include "sqlite/SqliteConnection.h"
#include "storage/PlainFileName.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// Rows in every table, to tell whether a batch changed anything.
qint64 rowCount(const QString &path)
{
    SqliteConnection db;
    fuzzCheck(db.open(path, SqliteConnection::ReadOnly), "the alert database opens");
    SqliteResult tables;
    fuzzCheck(db.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {},
                  &tables),
        "the tables are listed");
    qint64 rows = 0;
    for (const QVariantMap &table : tables.rows) {
        SqliteResult count;
        const QString name = table.value(QStringLiteral("name")).toString();
        fuzzCheck(db.run(QStringLiteral("SELECT count(*) AS n FROM \"%1\"").arg(name), {}, &count),
            "a table is counted");
        rows += count.rows.value(0).value(QStringLiteral("n")).toLongLong();
    }
    return rows;
}

struct AlertFiles
{
    QTemporaryDir folder;
    QString empty = folder.filePath(QStringLiteral("empty.sqlite"));
    QString path = folder.filePath(QStringLiteral("tovraAlertDB.sqlite"));

    AlertFiles()
    {
        SqliteConnection db;
        fuzzCheck(db.open(empty), "a new alert database opens");
        for (const QString &sql : AlertSchema::createStatements())
            fuzzCheck(db.exec(sql), "the alert schema is made");
    }

    // Each input starts from the database as the app makes it.
    void reset()
    {
        QFile::remove(path);
        fuzzCheck(QFile::copy(empty, path), "the alert database is copied");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static AlertFiles files;
    files.reset();
    const QJsonDocument doc = QJsonDocument::fromJson(fuzzBytes(data, size));
    if (!doc.isArray()) {
        AlertRowWriter(files.path).markGroupRead(fuzzText(data, size));
        return 0;
    }
    // Inputs of odd length come as a push, the others as a reply's rows.
    const qint64 pushId = size % 2 ? 7 : 0;
    const qint64 before = rowCount(files.path);
    const AlertRowWriter::Result result = AlertRowWriter(files.path).apply(doc.array(), pushId);
    if (!result.ok) {
        fuzzCheck(!result.error.isEmpty(), "a refused batch says why");
        fuzzCheck(rowCount(files.path) == before, "a refused batch changes nothing");
    }
    // What the caller downloads stays on our server and inside its folder.
    for (const QJsonValue &fetch : std::as_const(result.fetches)) {
        const QString path = fetch[QLatin1String("path")].toString();
        const QString into = fetch[QLatin1String("into")].toString();
        fuzzCheck(path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("//")),
            "a fetch is a path on the server");
        fuzzCheck(into == AlertRowOps::IntoThumbnails || into == AlertRowOps::IntoMedia,
            "a fetch goes into thumbnails or media");
        fuzzCheck(isPlainFileName(fetch[QLatin1String("name")].toString()),
            "a fetch names a plain file");
    }
    if (result.ok && pushId != 0) {
        const qint64 after = rowCount(files.path);
        const AlertRowWriter::Result again = AlertRowWriter(files.path).apply(doc.array(), pushId);
        fuzzCheck(again.ok && again.repeated, "a push delivered again is known");
        fuzzCheck(rowCount(files.path) == after, "a push delivered again changes nothing");
        fuzzCheck(again.fetches == result.fetches, "a push delivered again gives its fetches");
    }
    return 0;
}
