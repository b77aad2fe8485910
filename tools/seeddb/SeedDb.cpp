// Builds the packaged main database from the SQL text and word list kept in
// the repository, and draws the pictures of the sample notes.
//
//   tovra_seeddb --schema schema.sql --rows rows.sql --stopwords stopwords.txt
//                --images <dir> --out <tovraMainDB.sqlite>
//
// The database is written to a temporary name and renamed when complete, so
// a failed build never leaves a half-made file behind.

#include "sqlite/SchemaStamp.h"
#include "sqlite/SqliteConnection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSet>
#include <cstdio>

namespace {

// The home screen reloads its list whenever it holds another number.
constexpr int kStopWordCount = 896;

// Returns the exit code instead of ending the process, so "return fail(...)" in main still runs
// the destructors of its locals, the database connection among them.
int fail(const QString &message)
{
    std::fprintf(stderr, "tovra_seeddb: %s\n", qPrintable(message));
    return 1;
}

// Text mode turns "\r\n" into "\n", so a checkout with Windows line ends gives the same SQL and
// words. An empty file counts as read; when the file cannot be opened, *text keeps its old value.
bool readText(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    *text = QString::fromUtf8(file.readAll());
    return true;
}

// A note card on a warm background: a few lines of "text" and a ticked box.
QImage drawWelcome()
{
    // A new QImage holds undefined pixels, so the background fill below has to cover the whole
    // rectangle before anything else is drawn.
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 480, 320);
    bg.setColorAt(0, QColor(0xFF, 0xC8, 0x7A));
    bg.setColorAt(1, QColor(0xF2, 0x6B, 0x5B));
    p.fillRect(image.rect(), bg);
    p.setPen(Qt::NoPen);
    // The card's shadow: black at alpha 40 of 255, 8 to the right of the card and 10 below it. It
    // is painted first so that the card hides all but its edge.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(QRectF(96, 56, 300, 220), 18, 18);
    p.setBrush(QColor(0xFF, 0xFB, 0xF2));
    p.drawRoundedRect(QRectF(88, 46, 300, 220), 18, 18);
    p.setBrush(QColor(0xD6, 0xD6, 0xD6));
    // Each bar is 36 lower and 30 shorter than the last: the first is at y 92 and 200 wide, the
    // fourth at y 200 and 110 wide.
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(150, 92 + i * 36, 200 - i * 30, 12), 6, 6);
    // Without this the box would be filled with the grey of the bars.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x6F, 0xAC, 0x62), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(QRectF(112, 86, 24, 24), 4, 4);
    p.drawPolyline(QPolygonF({ QPointF(116, 98), QPointF(123, 105), QPointF(134, 90) }));
    return image;
}

// Hills under an evening sky with a low sun and a winding road.
QImage drawTrip()
{
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, QColor(0x3A, 0x6E, 0xB5));
    // 0.7 of 320 is y 224; below that the sky keeps this last colour, and the hills hide most of
    // it.
    sky.setColorAt(0.7, QColor(0xF7, 0xC5, 0x9F));
    p.fillRect(image.rect(), sky);
    // Centre and radius match the ellipse drawn below, and the outer stop has alpha 0, so the sun
    // fades into the sky without a visible rim.
    QRadialGradient sun(QPointF(340, 170), 60);
    sun.setColorAt(0, QColor(0xFF, 0xF4, 0xC2));
    sun.setColorAt(1, QColor(0xFF, 0xB3, 0x47, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(340, 170), 60, 60);
    // Painted from back to front: these hills cover the lower part of the sun, the nearer ones
    // cover their foot, and the road comes last.
    p.setBrush(QColor(0x4E, 0x7D, 0x4B));
    QPainterPath back;
    back.moveTo(0, 220);
    back.cubicTo(120, 150, 220, 250, 480, 180);
    // The two lines lead to the bottom corners, and filling closes the path back to its start, so
    // the area under the curve is painted.
    back.lineTo(480, 320);
    back.lineTo(0, 320);
    p.drawPath(back);
    p.setBrush(QColor(0x35, 0x5E, 0x3B));
    QPainterPath front;
    front.moveTo(0, 270);
    front.cubicTo(160, 220, 300, 300, 480, 250);
    front.lineTo(480, 320);
    front.lineTo(0, 320);
    p.drawPath(front);
    p.setPen(QPen(QColor(0xE8, 0xD8, 0xB0), 10, Qt::SolidLine, Qt::RoundCap));
    // drawPath fills open curves too; with the hill brush still set, the road would become a green
    // shape.
    p.setBrush(Qt::NoBrush);
    QPainterPath road;
    road.moveTo(140, 320);
    road.cubicTo(220, 290, 180, 260, 260, 236);
    p.drawPath(road);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    const QCommandLineOption schemaOpt("schema", "table definitions", "file");
    const QCommandLineOption rowsOpt("rows", "seed rows", "file");
    const QCommandLineOption wordsOpt("stopwords", "one stop word a line", "file");
    const QCommandLineOption imagesOpt("images", "folder for the sample pictures", "dir");
    const QCommandLineOption outOpt("out", "database to write", "file");
    cli.addOptions({ schemaOpt, rowsOpt, wordsOpt, imagesOpt, outOpt });
    cli.addHelpOption();
    cli.process(app);
    for (const auto &opt : { schemaOpt, rowsOpt, wordsOpt, imagesOpt, outOpt }) {
        if (!cli.isSet(opt))
            return fail(QStringLiteral("--%1 is required").arg(opt.names().first()));
    }

    QString schema, rows, wordText;
    if (!readText(cli.value(schemaOpt), &schema) || !readText(cli.value(rowsOpt), &rows)
        || !readText(cli.value(wordsOpt), &wordText))
        return fail(QStringLiteral("cannot read the seed sources"));

    QStringList words;
    QSet<QString> seen;
    for (const QString &line : wordText.split(u'\n')) {
        const QString word = line.trimmed();
        if (word.isEmpty())
            continue;
        if (word != word.toLower())
            return fail(QStringLiteral("stop word not in lower case: %1").arg(word));
        if (seen.contains(word))
            return fail(QStringLiteral("stop word listed twice: %1").arg(word));
        seen.insert(word);
        words << word;
    }
    if (words.size() != kStopWordCount)
        return fail(
            QStringLiteral("%1 stop words, expected %2").arg(words.size()).arg(kStopWordCount));

    // The pictures first: their sizes go into the rows that name them.
    const QDir images(cli.value(imagesOpt));
    if (!QDir().mkpath(images.path()))
        return fail(QStringLiteral("cannot create %1").arg(images.path()));
    const QList<QPair<QString, QImage>> pictures = {
        { QStringLiteral("SampleWelcome.jpg"), drawWelcome() },
        { QStringLiteral("SampleTrip.png"), drawTrip() },
    };
    for (const auto &[name, image] : pictures) {
        if (!image.save(images.filePath(name), nullptr, 85))
            return fail(QStringLiteral("cannot write %1").arg(images.filePath(name)));
    }

    const QString out = cli.value(outOpt);
    const QString building = out + QStringLiteral(".building");
    QDir().mkpath(QFileInfo(out).absolutePath());
    QFile::remove(building);
    QFile::remove(building + QStringLiteral("-journal"));
    {
        SqliteConnection db;
        if (!db.open(building))
            return fail(db.errorText());
        auto exec = [&](const QString &sql) {
            if (!db.exec(sql))
                std::fprintf(stderr, "tovra_seeddb: %s\n", qPrintable(db.errorText()));
            return !db.error().code;
        };
        if (!exec(QStringLiteral("PRAGMA page_size = 2048"))
            || !exec(QStringLiteral("PRAGMA auto_vacuum = NONE")) || !exec(QStringLiteral("BEGIN"))
            || !exec(schema) || !exec(rows))
            return 1;
        for (const QString &word : std::as_const(words)) {
            if (!db.run(QStringLiteral("INSERT INTO Stopwords (Stopword) VALUES (?)"), { word }))
                return fail(db.errorText());
        }
        for (const auto &[name, image] : pictures) {
            SqliteResult r;
            const qint64 size = QFileInfo(images.filePath(name)).size();
            if (!db.run(QStringLiteral("UPDATE NoteAttachment SET ItemSize = ? WHERE FileName = ?"),
                    { double(size), name }, &r))
                return fail(db.errorText());
            if (r.changes == 0)
                return fail(QStringLiteral("no sample item names %1").arg(name));
        }
        SqliteResult missing;
        if (!db.run(
                QStringLiteral(
                    "SELECT FileName FROM NoteAttachment "
                    "WHERE AttachmentType IN ('PICTURE','VIDEO','VOICE','FILE') AND ItemSize = 0"),
                QVariantList(), &missing))
            return fail(db.errorText());
        if (!missing.rows.isEmpty())
            return fail(QStringLiteral("sample item without its file: %1")
                            .arg(missing.rows.first().value("FileName").toString()));
        if (!exec(QStringLiteral("COMMIT")))
            return 1;
        // Stamped as checked: a copy the app starts on again reads no schema.
        SqliteResult version;
        if (!db.run(QStringLiteral("SELECT Value FROM Config WHERE Key = 'DBVersion'"),
                QVariantList(), &version)
            || version.rows.isEmpty())
            return fail(QStringLiteral("the seed rows hold no DBVersion"));
        QFile schemaFile(cli.value(schemaOpt));
        if (!schemaFile.open(QIODevice::ReadOnly)
            || !SchemaStamp::write(db, SchemaStamp::digest(schemaFile.readAll()),
                version.rows.first().value("Value").toInt()))
            return fail(QStringLiteral("cannot stamp the schema: %1").arg(db.errorText()));
    }
    QFile::remove(out);
    if (!QFile::rename(building, out))
        return fail(QStringLiteral("cannot move the database to %1").arg(out));
    return 0;
}
