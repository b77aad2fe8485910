/*
 * Runs the PDF export pop-up from opening to finished file and checks the result from two sides. A
 * recording document, put in place through the pop-up's document factory, notes each drawing call
 * with its page and position in millimetres while the real PDF is still written. The tests then
 * compare that list with expected coordinates, and hand the finished bytes to command-line PDF
 * readers for structure, text, images and pixel colours. Most tests build note items as plain
 * maps, write the pictures they name into the media folders, open the pop-up and let the event
 * loop turn until it has deleted itself. Cancel, the back key, failed writes and the status line
 * are checked by stopping or slowing the export part way.
 */
#include "com/components/popups/note/PdfExportPopup.h"

#include "bitmap/BitmapData.h"
#include "clock/Clock.h"
#include "com/TOVRA.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/RatingPopup.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/NetworkManager.h"
#include "com/model/ReadableSize.h"
#include "com/pdf/MSPDF.h"
#include "com/utils/MediaFolder.h"
#include "com/views/NoteView.h"
#include "network/NetworkChangeNotice.h"
#include "storage/ProtectedStorage.h"
#include "storage/StorageLocations.h"
#include "support/ImageTools.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {

const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.250Z", Qt::ISODate);

// What the export asked of its document, while the real file is still
// written. Nested calls (a PNG with alpha going on as a bitmap) count once.
struct Op
{
    // The kind decides what the other fields mean: for "line", w and h hold the end point x2 and
    // y2, not a size; for "flow", h is the line height and x, y the cursor before the text is laid
    // out. A "piece" is text placed while a flow is being written.
    QString what; // "text", "flow", "mark", "image", "line", "page"
    QString text;
    double x = 0, y = 0, w = 0, h = 0;
    int page = 0;
    QString link;
};

// The pop-up creates its document through a factory, so a test has no object to ask for the calls.
// The documents write through this pointer into the running fixture's list instead; while it is
// null, calls are drawn but not recorded.
QList<Op> *g_ops = nullptr;

// Each override records first and then calls the base class, so the file on disk is a real one.
// The two flags are raised around base calls that may come back through another override, which
// keeps one request from being counted as two.
class RecordingPdf : public MSPDF
{
public:
    using MSPDF::MSPDF;

    void addText(const QString &text, double x, double y) override
    {
        record({ m_inFlow ? "piece" : "text", text, x, y, 0, 0, currentPage(), {} });
        MSPDF::addText(text, x, y);
    }
    void writeText(double lineHeight, const QString &text, const QString &link) override
    {
        // Recorded before the base call moves the cursor, so x, y and page tell where the text
        // starts, even when it later runs over onto another page.
        record({ "flow", text, getX(), getY(), 0, lineHeight, currentPage(), link });
        m_inFlow = true;
        MSPDF::writeText(lineHeight, text, link);
        m_inFlow = false;
    }
    void addBitmapData(const BitmapData &bitmap, ResizeMode resize, double x, double y,
        double width, double height, double rotation, double opacity, const QString &blend,
        const QString &link) override
    {
        // A call reaching here from inside addImageStream is the same image on its way to the
        // file, already recorded as "image". What is left as "mark" are bitmaps drawn directly,
        // such as the logo and the bullets.
        if (!m_inImage)
            record({ "mark", {}, x, y, width, height, currentPage(), link });
        MSPDF::addBitmapData(bitmap, resize, x, y, width, height, rotation, opacity, blend, link);
    }
    void addImageStream(const QByteArray &data, const QString &colorSpace, ResizeMode resize,
        double x, double y, double width, double height, double rotation, double opacity,
        const QString &blend, const QString &link) override
    {
        record({ "image", {}, x, y, width, height, currentPage(), link });
        m_inImage = true;
        MSPDF::addImageStream(
            data, colorSpace, resize, x, y, width, height, rotation, opacity, blend, link);
        m_inImage = false;
    }
    void drawLine(double x1, double y1, double x2, double y2) override
    {
        record({ "line", {}, x1, y1, x2, y2, currentPage(), {} });
        MSPDF::drawLine(x1, y1, x2, y2);
    }
    void addPage() override
    {
        // The base call comes first here, unlike in the other overrides, so that currentPage()
        // already gives the number of the new page.
        MSPDF::addPage();
        record({ "page", {}, 0, 0, 0, 0, currentPage(), {} });
    }

private:
    static void record(const Op &op)
    {
        if (g_ops)
            g_ops->append(op);
    }
    bool m_inFlow = false;
    bool m_inImage = false;
};

// Builds one note item as the pop-up receives it. The kind overwrites any AttachmentType in the
// fields, while a CreatedDateTime given by the caller is kept; the default gives each block a date
// for its "added on" line.
QVariantMap item(const QString &kind, const QVariantMap &fields = {})
{
    QVariantMap row = fields;
    row.insert("AttachmentType", kind);
    if (!row.contains("CreatedDateTime"))
        row.insert("CreatedDateTime", QDateTime::fromString("2025-05-01T09:00:00Z", Qt::ISODate));
    return row;
}

QVariantMap picture(const QString &fileName, const QString &title = "pic")
{
    return item("PICTURE", { { "AttachmentTitle", title }, { "FileName", fileName } });
}

QVariantMap quickText(const QString &text)
{
    return item("QuickNote", { { "AttachmentTitle", text } });
}

// A buffer has no file name from which the image format could be taken, so the caller must name
// it.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The default format has no alpha channel. To get a transparent picture the caller has to pass an
// ARGB format as well as a colour with alpha; otherwise the alpha of the colour is lost.
QImage filled(int w, int h, QColor color, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(color);
    return image;
}

ImageTools::ToolResult tool(const char *program, const QStringList &args, const QByteArray &pdf)
{
    return ImageTools::runOnData(QString::fromLatin1(program), args, pdf);
}

class PdfExportPopupTest : public MainDbFixture
{
protected:
    // 10:00 UTC is 12:00 in Berlin in June. Several tests rebuild the expected file name by
    // calling MediaFolder::titleTime() themselves, which matches the exported name only while both
    // calls see the same second.
    ScopedClock clock { kNow, "Europe/Berlin" };
    std::unique_ptr<Stage> stage;
    QList<Op> ops;
    AppModel &model = AppModel::getInstance();

    // The tick interval and the document factory are static settings of the pop-up class, so they
    // outlive a test and are put back in TearDown. An interval of 0 lets the export take its next
    // step as soon as the event loop turns.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        model.clearPopups();
        model.deviceRes = "HIGH";
        model.gcmRegisteredEmailID.clear();
        PdfExportPopup::registerWithUi();
        RatingPopup::registerWithUi();
        PdfExportPopup::setTickInterval(0);
        PdfExportPopup::setDocumentFactory([] {
            return std::make_unique<RecordingPdf>(PdfDocument::Orientation::Portrait,
                PdfDocument::Unit::Mm, false, PdfDocument::PageSize::a4());
        });
        // Set before any pop-up can open, so that the header's calls are in the list too.
        g_ops = &ops;
        stage = std::make_unique<Stage>(DeviceProfile::byName("phone-low"));
        PopupStackBinding::bind(*stage);
        stage->show();
        QDir().mkpath(media());
    }

    // Recording stops first, because destroying the stage may still touch documents and the list
    // dies with the fixture. No event loop runs here, so objects waiting for deleteLater() are
    // removed by sending the deferred deletes by hand, before the base class takes its own set-up
    // down.
    void TearDown() override
    {
        g_ops = nullptr;
        PdfExportPopup::setDocumentFactory({});
        PdfExportPopup::setTickInterval(PdfExportPopup::TICK_MS);
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.clearPopups();
        MainDbFixture::TearDown();
    }

    static QString media() { return StorageLocations::externalMediaFolder(); }
    static QString thumbs() { return MediaFolder::thumbnailFolder(); }

    static void put(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(folder);
        QFile f(folder + "/" + name);
        // A fatal assertion leaves just this helper, not the test that called it: the failure is
        // reported, and the test goes on without the file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Picture "name" in the media folder, of w × h, red.
    static void putJpeg(const QString &name, int w, int h)
    {
        put(media(), name, encoded(filled(w, h, Qt::red), "JPEG"));
    }

    // Goes through the registry by name with the same kind of argument map a screen would pass, so
    // the registration made in SetUp and the reading of the arguments are exercised too. The
    // returned pop-up deletes itself at the end of the export; callers that wait for it hold it in
    // a QPointer.
    PdfExportPopup *open(const QVariantList &items, const QString &title = "Trip notes")
    {
        Popup *p = UiRegistry::createPopup(PdfExportPopup::REGISTRY_NAME,
            QVariantMap { { "allNoteItems", items }, { "txtNoteTitle", title },
                { "noteSelColor", 0x336699 } });
        auto *popup = qobject_cast<PdfExportPopup *>(p);
        EXPECT_TRUE(popup);
        popup->open(stage->screens()->activeScreen());
        return popup;
    }

    QString topName() const
    {
        const QList<Popup *> open = stage->popups()->popups();
        return open.isEmpty() ? QString() : open.last()->popupName();
    }

    // Null both when no pop-up is open and when the topmost one is of another type, so
    // EXPECT_FALSE(dialog()) means that the export did not leave its closing dialog on top.
    RatingPopup *dialog() const
    {
        const QList<Popup *> open = stage->popups()->popups();
        return open.isEmpty() ? nullptr : qobject_cast<RatingPopup *>(open.last());
    }

    // Runs an export to its end; the file's bytes (empty when none).
    QByteArray exportNote(const QVariantList &items, const QString &title = "Trip notes")
    {
        QPointer<PdfExportPopup> popup = open(items, title);
        // The pop-up going away is the sign that the export is over; the QPointer turns null at
        // that moment. Waiting this way also turns the event loop, without which no tick would
        // run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !popup; }, kWaitMs));
        const QStringList files = QDir(media()).entryList({ "*.pdf" }, QDir::Files);
        // Exactly one PDF must be in the folder. A test that exports several times has to empty
        // the media folder before each run, or it gets an empty array here and checkedPdf() fails
        // on it.
        if (files.size() != 1)
            return {};
        QFile f(media() + "/" + files.first());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QList<Op> opsOf(const QString &what) const
    {
        QList<Op> out;
        for (const Op &op : ops)
            if (op.what == what)
                out << op;
        return out;
    }
    // The first flowing text that starts with the text.
    std::optional<Op> flowOf(const QString &start) const
    {
        for (const Op &op : ops)
            if (op.what == "flow" && op.text.startsWith(start))
                return op;
        return std::nullopt;
    }
    std::optional<Op> textOf(const QString &start) const
    {
        for (const Op &op : ops)
            if (op.what == "text" && op.text.startsWith(start))
                return op;
        return std::nullopt;
    }

    // Exit code 0 from qpdf means neither errors nor warnings, since it reports mere warnings with
    // a code of their own. The separate look at "started" keeps a machine without the tool from
    // looking like a broken PDF.
    static void checkedPdf(const QByteArray &pdf)
    {
        ASSERT_FALSE(pdf.isEmpty());
        const auto check = tool("qpdf", { "--check" }, pdf);
        ASSERT_TRUE(check.started) << "qpdf is missing";
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    }

    // Page 0 stands for the whole document. Runs of blanks and line ends are squeezed to single
    // spaces, so a search also finds a phrase that the layout has wrapped.
    static QString pdfText(const QByteArray &pdf, int page = 0)
    {
        QStringList args;
        if (page > 0)
            args << "-f" << QString::number(page) << "-l" << QString::number(page);
        args << "-layout";
        // pdftotext writes to the file named after the input: "-" is stdout.
        const auto r = ImageTools::runOnData(
            "sh", { "-c", QString("pdftotext %1 \"$0\" -").arg(args.join(' ')) }, pdf);
        return QString::fromUtf8(r.out).simplified();
    }

    // The colour of the page's pixel at (x, y) mm, rendered at 25.4 dpi
    // (1 px = 1 mm).
    static QRgb pixelAt(const QByteArray &pdf, int page, int x, int y)
    {
        const auto r = ImageTools::runOnData("pdftoppm",
            { "-r", "25.4", "-f", QString::number(page), "-l", QString::number(page) }, pdf);
        const ImageTools::Ppm ppm = ImageTools::parsePpm(r.out);
        // A failed rendering or a point off the page gives 0, which is black and transparent.
        // isReddish() is false for it, so a check for red cannot pass by accident; a check for not
        // red would.
        if (ppm.width == 0 || x >= ppm.width || y >= ppm.height)
            return 0;
        // Three bytes a pixel, row by row without padding: on a page 210 pixels wide, the point
        // (70, 50) starts at byte (50 * 210 + 70) * 3 = 31710.
        const auto *p
            = reinterpret_cast<const uchar *>(ppm.rgb.constData()) + (y * ppm.width + x) * 3;
        return qRgb(p[0], p[1], p[2]);
    }
};

// Bounds instead of an exact colour, because JPEG coding and the rendering shift pure red by a
// little.
bool isReddish(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90;
}

// ---- A whole note, read back by independent readers ----

TEST_F(PdfExportPopupTest, ANoteReadFromTheStoreBecomesAReadablePdfWithEveryBlockInOrder)
{
    addNote("N1", "2025-05-01 08:00:00.000");
    // addAttachment() takes no original name, so that column is filled by a second statement. The
    // web link depends on it: its address is in OriginalFileName and its caption in the file name.
    const auto attach = [&](const QString &id, const QString &kind, const QString &title,
                            const QString &original, const QString &file, const QString &at) {
        addAttachment(id, "N1", kind, title, file, at);
        exec("UPDATE NoteAttachment SET OriginalFileName = ? WHERE UNoteAttachmentID = ?",
            { original, id });
    };
    attach("A1", "QuickNote", "Pack the tent", "", "", "2025-05-01 09:00:00.000");
    // The stored name carries the "th_" of a thumbnail while the file put below is lake.jpg, so
    // the export has to drop the prefix to find the full picture.
    attach("A2", "PICTURE", "Lake view", "lake.jpg", "th_lake.jpg", "2025-05-01 09:01:00.000");
    attach("A3", "FILE", "", "tickets.doc", "tickets.doc", "2025-05-01 09:02:00.000");
    attach("A4", "Weblink", "", "Example.com/Trail", "Trail map", "2025-05-01 09:03:00.000");
    attach("A5", "PICTURE", "", "sign.png", "sign.png", "2025-05-01 09:04:00.000");
    attach("A6", "VIDEO", "Boat ride", "boat.mp4", "boat.mp4", "2025-05-01 09:05:00.000");
    attach("A7", "VOICE", "", "memo.m4a", "memo.m4a", "2025-05-01 09:06:00.000");
    exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, EventReminderType, "
         "EventReminderTitle, StartDate, CreatedDateTime, LastModifiedDateTime) "
         "VALUES ('E1', 'N1', 'Event', 'Ferry leaves', '2025-05-02 07:30:00.000', "
         "'2025-05-01 09:07:00.000', '2025-05-01 09:07:00.000')");
    exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, CreatedDateTime, LastModifiedDateTime) "
         "VALUES ('T1', 'N1', 'Packing list', '2025-05-01 09:08:00.000', "
         "'2025-05-01 09:08:00.000')");
    exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, Status, CreatedDateTime, "
         "LastModifiedDateTime) VALUES ('I1', 'T1', 'Stove', 1, '2025-05-01 09:08:00.000', "
         "'2025-05-01 09:08:00.000'), ('I2', 'T1', 'Matches', 0, '2025-05-01 09:08:00.000', "
         "'2025-05-01 09:08:00.000')");
    putJpeg("lake.jpg", 800, 600);
    // A picture with alpha, as PNG; a video known by its thumbnail.
    put(media(), "sign.png",
        encoded(filled(200, 100, QColor(255, 0, 0, 128), QImage::Format_ARGB32), "PNG"));
    put(thumbs(), "th_boat.jpg", encoded(filled(320, 240, Qt::blue), "JPEG"));

    model.noteID = "N1";
    NotesDAO dao;
    dao.getNoteItems();
    // The items arrive as an answer from the data layer at a later turn of the loop, not as a
    // return value, so the test waits for the answer with the matching action.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(answers.cbegin(), answers.cend(),
                [](const Answer &a) { return a.data.Action == NotesDAO::SHOW_ALL_ITEMS; });
        },
        kWaitMs));
    QVariantList items;
    for (const Answer &a : answers)
        if (a.data.Action == NotesDAO::SHOW_ALL_ITEMS)
            items = a.data.resultArrAll;
    // As the note screen holds them: oldest first.
    std::stable_sort(items.begin(), items.end(), [](const QVariant &a, const QVariant &b) {
        return a.toMap().value("CreatedDateTime").toDateTime()
            < b.toMap().value("CreatedDateTime").toDateTime();
    });
    // Seven attachments, the event and the to-do list. The two entries of the list are held inside
    // its item and do not count by themselves.
    ASSERT_EQ(items.size(), 9);

    const QByteArray pdf = exportNote(items);
    checkedPdf(pdf);

    const QString info = QString::fromUtf8(tool("pdfinfo", {}, pdf).out);
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Trip notes"))) << info.toStdString();
    EXPECT_TRUE(info.contains("(A4)")) << info.toStdString();

    const QString all = pdfText(pdf);
    const QStringList inOrder { "Trip notes", "Pack the tent", "added on",
        "Picture Title - Lake view", "File name - tickets.doc", "Trail map",
        "http://Example.com/Trail", "Picture Title - sign.png", "Video Title - Boat ride",
        "Audio Title - memo.m4a", "Ferry leaves", "on ", "Packing list", "Stove", "Matches" };
    // Each piece is searched from the end of the one before, which is what checks the order. On a
    // miss the position stays, so one lost piece does not make all later ones fail with it.
    qsizetype at = 0;
    for (const QString &piece : inOrder) {
        const qsizetype found = all.indexOf(piece, at);
        EXPECT_GE(found, 0) << piece.toStdString() << " after " << at << " in "
                            << all.toStdString();
        if (found >= 0)
            at = found + piece.size();
    }

    // Each picture once; the one with alpha with its soft mask. The marks
    // (bitmaps with alpha) come as smask pairs too.
    const QString list = QString::fromUtf8(tool("pdfimages", { "-list" }, pdf).out);
    EXPECT_TRUE(list.contains(QRegularExpression(" image\\s+800\\s+600 "))) << list.toStdString();
    EXPECT_TRUE(list.contains(QRegularExpression(" image\\s+320\\s+240 "))) << list.toStdString();
    EXPECT_TRUE(list.contains(QRegularExpression(" image\\s+200\\s+100 ")));
    EXPECT_TRUE(list.contains(QRegularExpression(" smask\\s+200\\s+100 "))) << list.toStdString();

    // The lake is placed at its date line, 133 × 100 mm from x 10.
    const auto lake = std::find_if(ops.cbegin(), ops.cend(),
        [](const Op &op) { return op.what == "image" && qAbs(op.w - 133.33) < 0.01; });
    ASSERT_NE(lake, ops.cend());
    EXPECT_TRUE(isReddish(pixelAt(pdf, lake->page, 10 + 60, int(lake->y) + 50)));
    EXPECT_FALSE(isReddish(pixelAt(pdf, lake->page, 5, int(lake->y) + 50)));

    // Handed to the exported-PDF dialog under the file's name.
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->popupName(), "PDFPopup");
    const QString name = "Trip notes_" + MediaFolder::titleTime();
    EXPECT_EQ(dialog()->notePdfName, name);
    EXPECT_TRUE(QFileInfo::exists(media() + "/" + name + ".pdf"));
    EXPECT_TRUE(toasts().contains("PDF created..."));
    // Calls made during the export are dropped, so that the list read below holds just what the
    // button press sent.
    bridge.clearCalls();
    dialog()->btnRate()->click();
    QStringList opened;
    for (const auto &call : bridge.callsTo("OpenPDF"))
        if (call.function == "openFile")
            opened << call.text();
    EXPECT_EQ(opened, QStringList { name + ".pdf^OPEN" });
}

// ---- Layout ----

TEST_F(PdfExportPopupTest, HeaderPlacesTheLogoByTitleLengthAndTheRuleBelowTheTitle)
{
    struct Case
    {
        int length;
        double logoY;
    };
    for (const Case &c : { Case { 49, 2 }, Case { 50, 10 }, Case { 140, 10 } }) {
        SCOPED_TRACE(c.length);
        ops.clear();
        // The PDF of the round before has to go, because exportNote() accepts a folder with one
        // PDF only.
        QDir(media()).removeRecursively();
        QDir().mkpath(media());
        // Narrow letters: up to 50 of them fit one line.
        const QString title = QString("il ").repeated(c.length / 3 + 1).left(c.length);
        checkedPdf(exportNote({ quickText("one") }, title));
        const QList<Op> marks = opsOf("mark");
        // The logo and the bullet of the quick text. The logo is the first one drawn.
        ASSERT_GE(marks.size(), 2);
        EXPECT_EQ(marks[0].x, 0);
        EXPECT_EQ(marks[0].y, c.logoY);
        EXPECT_EQ(marks[0].w, 15);
        const auto head = flowOf(title.left(3));
        ASSERT_TRUE(head);
        EXPECT_EQ(head->x, 25);
        EXPECT_EQ(head->y, 20);
        // The rule 10 mm below the last title line's top; the first block
        // 6 mm below the rule.
        const QList<Op> lines = opsOf("line");
        ASSERT_EQ(lines.size(), 1);
        // One piece per title line, drawn before the rule.
        int titleLines = 0;
        for (const Op &op : ops) {
            if (op.what == "line")
                break;
            titleLines += op.what == "piece";
        }
        // Title lines are 8 mm apart starting at 20. One line puts the rule at 30 and the first
        // block at 36; two lines put them at 38 and 44.
        EXPECT_EQ(lines[0].y, 20 + 8 * (titleLines - 1) + 10);
        EXPECT_EQ(lines[0].x, 0);
        EXPECT_EQ(lines[0].w, 230);
        const auto first = flowOf("one");
        ASSERT_TRUE(first);
        EXPECT_EQ(first->y, lines[0].y + 6);
        EXPECT_EQ(titleLines > 1, c.length > 60) << "a long title wraps";
    }
}

TEST_F(PdfExportPopupTest, BlocksMakeTheirRoomChecksAndStartNewPages)
{
    // A narrow picture of height h (mm = px) leaves the next block at 62 + h
    // on the first page: header line at 20, block at 36, date line at 46.
    struct Case
    {
        const char *name;
        int pictureHeight;
        QVariantMap next;
        int page;
        double y;
    };
    // A block needing room starts a new page when its top plus that room passes 267. 240 + 30 =
    // 270 and 208 + 60 = 268 do, while 207 + 60 and 237 + 30 reach exactly 267 and stay. The
    // height in each row is the wanted top minus 62: 178 gives 240.
    const QList<Case> cases {
        { "201 characters at 240 need 30", 178, quickText(QString(201, 'a')), 2, 20 },
        { "200 characters at 260 need no room", 198, quickText(QString(200, 'b')), 1, 260 },
        { "more than 600 at 208 need 60", 146, quickText(QString(601, 'c')), 2, 20 },
        { "more than 600 at 207 fit", 145, quickText(QString(601, 'd')), 1, 207 },
        { "a file at 237 fits", 175, item("FILE", { { "OriginalFileName", "f.doc" } }), 1, 237 },
        { "a file at 238 does not", 176, item("FILE", { { "OriginalFileName", "g.doc" } }), 2, 20 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ops.clear();
        QDir(media()).removeRecursively();
        putJpeg("narrow.jpg", 100, c.pictureHeight);
        checkedPdf(exportNote({ picture("th_narrow.jpg"), c.next }));
        const auto image = opsOf("image");
        ASSERT_EQ(image.size(), 1);
        EXPECT_EQ(image[0].x, 10);
        EXPECT_EQ(image[0].y, 46);
        EXPECT_EQ(image[0].w, 100);
        EXPECT_EQ(image[0].h, c.pictureHeight);
        const QList<Op> flows = opsOf("flow");
        ASSERT_GE(flows.size(), 3);
        // The first two flows are the note title and the picture's caption, so index 2 is the
        // block under test.
        EXPECT_EQ(flows[2].page, c.page);
        EXPECT_EQ(flows[2].y, c.y);
    }
}

TEST_F(PdfExportPopupTest, ABlockPastThePageBottomStartsANewPageAtTen)
{
    // A short text at 271: its date line at 281, so the next block would
    // begin at 297.
    putJpeg("narrow.jpg", 100, 209);
    const QByteArray pdf
        = exportNote({ picture("narrow.jpg"), quickText("late line"), quickText("next page") });
    checkedPdf(pdf);
    const auto late = flowOf("late line");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->page, 1);
    EXPECT_EQ(late->y, 271);
    const auto next = flowOf("next page");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->page, 2);
    EXPECT_EQ(next->y, 10);
    EXPECT_TRUE(pdfText(pdf, 2).contains("next page"));
}

TEST_F(PdfExportPopupTest, EventsRemindersToDosAndCluesDrawTheirLines)
{
    // A to-do whose date line is at 100: a narrow picture of 28 before it.
    putJpeg("narrow.jpg", 100, 28);
    const QVariantMap todo = item("TODO",
        { { "TodoTitle", "Groceries" },
            { "TodoItems",
                QVariantList { QVariantMap { { "ItemTitle", "Milk" }, { "ItemType", "Dairy" },
                                   { "Status", true } },
                    QVariantMap { { "ItemTitle", "Bread" }, { "ItemType", "Bakery" },
                        { "Status", false } } } } });
    // One item for each way a block can be drawn, with details that steer it: no start date, a
    // reminder whose place is in SelectedWeekDays, clues whose link comes from different fields.
    // The quiz and the unknown kind must draw nothing, and the closing quick text shows that they
    // did not stop the export.
    const QVariantList items { picture("narrow.jpg"), todo,
        item("Event",
            { { "EventReminderTitle", "Dentist" }, { "StartDate", QDateTime() },
                { "UContextID", "" } }),
        item("Reminder",
            { { "EventReminderTitle", "Pick up" }, { "UContextID", "L1" },
                { "SelectedWeekDays", "Main Station" } }),
        item("RECOMMENDATION",
            { { "RecommendationType", "News" }, { "Title", "Storm ahead" },
                { "Url", "https://news.example/storm" }, { "Source", "Daily" },
                { "PostedOnDate", "2025-06-01T08:30:00Z" }, { "Description", "Winds" } }),
        item("RECOMMENDATION",
            { { "RecommendationType", "Images" }, { "Title", "Lakes" }, { "DisplayUrl", "lakes" },
                { "SourceUrl", "img.example/lake" }, { "MediaUrl", "http://img.example/l.jpg" } }),
        item("RECOMMENDATION",
            { { "RecommendationType", "RelatedSearch" }, { "Title", "More lakes" },
                { "BingUrl", "" }, { "SourceUrl", "https://search.example/q=lakes" } }),
        item("RECOMMENDATION", { { "RecommendationType", "Quiz" }, { "Title", "Unseen" } }),
        item("Unknown", { { "AttachmentTitle", "Unseen either" } }), quickText("still here") };
    checkedPdf(exportNote(items));

    // The date line is found by its exact height, which ties the comparison to this block, as the
    // other blocks have an "added on" line too.
    const auto date = std::find_if(ops.cbegin(), ops.cend(), [](const Op &op) {
        return op.what == "text" && op.y == 100 && op.text.startsWith("added on");
    });
    ASSERT_NE(date, ops.cend());
    struct At
    {
        QString what, text;
        double x, y;
    };
    const QList<At> expected {
        { "mark", "", 15, 95 },
        { "text", "Milk", 40, 110 },
        { "text", "Dairy", 40, 115 },
        { "mark", "", 15, 110 },
        { "text", "Bread", 40, 125 },
        { "text", "Bakery", 40, 130 },
    };
    // From here on the calls are compared one by one without gaps, so an additional call between
    // them fails the test just like a missing one. A mark for each entry comes after its two
    // texts.
    qsizetype i = date - ops.cbegin() + 1;
    for (const At &e : expected) {
        SCOPED_TRACE(e.text.toStdString());
        ASSERT_LT(i, ops.size());
        EXPECT_EQ(ops[i].what, e.what);
        if (!e.text.isEmpty()) {
            EXPECT_EQ(ops[i].text, e.text);
        }
        EXPECT_EQ(ops[i].x, e.x);
        EXPECT_EQ(ops[i].y, e.y);
        ++i;
    }

    const auto when = textOf("on ");
    ASSERT_TRUE(when);
    EXPECT_EQ(when->text, "on ") << "an absent date reads as nothing";
    EXPECT_EQ(when->x, 26);
    EXPECT_TRUE(textOf("Location - Main Station"));
    const auto news = flowOf("Daily ");
    ASSERT_TRUE(news);
    // The posted time is printed as stored: 08:30 stays 08:30, although the clock's zone is
    // Europe/Berlin, where that moment is 10:30.
    EXPECT_EQ(news->text, "Daily 2025-06-01 08:30:00\nWinds");
    EXPECT_EQ(news->link, "https://news.example/storm");
    EXPECT_EQ(flowOf("Storm ahead")->link, "https://news.example/storm");
    const auto images = flowOf("http://img.example/l.jpg");
    ASSERT_TRUE(images);
    EXPECT_EQ(images->link, "http://img.example/lake");
    EXPECT_EQ(images->y, flowOf("Lakes")->y + 5);
    EXPECT_EQ(flowOf("More lakes")->link, "https://search.example/q=lakes");
    EXPECT_FALSE(flowOf("Unseen"));
    EXPECT_TRUE(flowOf("still here"));
}

// A to-do list of thousands would hold the screen for the whole list in one
// turn: it is laid out a slice a turn, and the document is the same.
TEST_F(PdfExportPopupTest, ALongToDoListGoesOnOverTurnsAndCancelStopsItBetweenThem)
{
    // Two full slices and 30 entries more, so the list cannot end in its first turn and the last
    // slice starts from the middle of the list.
    constexpr int kEntries = 2 * PdfExportPopup::TODO_ENTRIES_A_TURN + 30;
    QVariantList entries;
    for (int i = 0; i < kEntries; ++i)
        entries << QVariantMap { { "ItemTitle", QString("entry %1").arg(i) },
            { "ItemType", "kind" }, { "Status", i % 2 == 0 } };
    const QVariantList items { item("TODO", { { "TodoTitle", "Long" }, { "TodoItems", entries } }),
        quickText("after the list") };
    const auto entriesDrawn = [&] {
        return std::count_if(ops.cbegin(), ops.cend(),
            [](const Op &op) { return op.what == "text" && op.text.startsWith("entry "); });
    };

    for (const bool cancel : { false, true }) {
        SCOPED_TRACE(cancel ? "cancelled after the first slice" : "to the end");
        ops.clear();
        // What the screen's other work sees between two turns of the export.
        QList<qsizetype> seen;
        // A timer at 0 fires between the turns of the export, like other work of the screen would.
        // It notes how far the list has come, and a count strictly between 0 and all entries
        // proves that control came back to the loop inside the list.
        QTimer other;
        QPointer<PdfExportPopup> popup;
        QObject::connect(&other, &QTimer::timeout, [&] {
            seen << entriesDrawn();
            // Pressing Cancel disables the button, so the check for an enabled one keeps this
            // timer from pressing again on each later turn.
            if (cancel && popup && seen.last() > 0 && popup->btnCancel1()->isEnabled())
                popup->btnCancel1()->click();
        });
        other.start(0);
        popup = open(items, QString("Long %1").arg(cancel));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popup; }, kWaitMs));
        other.stop();

        EXPECT_TRUE(std::any_of(seen.cbegin(), seen.cend(), [](qsizetype n) {
            return n > 0 && n < kEntries;
        })) << "the loop turned inside the list";
        if (cancel) {
            // Exactly one slice: the cancel is seen before the next slice starts, not merely at
            // the end of the list.
            EXPECT_EQ(entriesDrawn(), PdfExportPopup::TODO_ENTRIES_A_TURN);
            EXPECT_FALSE(flowOf("after the list"));
            EXPECT_TRUE(toasts().contains(QString(PdfExportPopup::CANCELLED)));
            continue;
        }
        // Every entry once, in order, each 15 mm below the last on its page.
        QList<Op> texts;
        for (const Op &op : ops)
            if (op.what == "text" && op.text.startsWith("entry "))
                texts << op;
        ASSERT_EQ(texts.size(), kEntries);
        for (int i = 0; i < kEntries; ++i) {
            EXPECT_EQ(texts[i].text, QString("entry %1").arg(i));
            // On a new page the height jumps back to a smaller value, so the distance is compared
            // only where the entry is lower than the one before.
            if (i > 0 && texts[i].y > texts[i - 1].y) {
                EXPECT_EQ(texts[i].y - texts[i - 1].y, 15) << i;
            }
        }
        EXPECT_EQ(opsOf("mark").size(), kEntries + 3)
            << "the logo, the list's card, each entry, the quick text's bullet";
        EXPECT_TRUE(flowOf("after the list"));
    }
}

// ---- Images ----

TEST_F(PdfExportPopupTest, PicturesAreSizedByTheHeightSearch)
{
    struct Case
    {
        int w, h;
        double width, height;
    };
    // The height goes down from 100 until the width at the same proportions is at most 160.
    // 161x100 would be 161 wide at height 100, so it takes 99 and 161 * 0.99 = 159.39. 800x200
    // gets down to 40, where the width is 160. 160x120 shows that a small picture is not left at
    // its own size by this search.
    for (const Case &c : { Case { 160, 120, 133.333, 100 }, Case { 800, 600, 133.333, 100 },
             Case { 800, 200, 160, 40 }, Case { 600, 800, 75, 100 },
             Case { 161, 100, 159.39, 99 } }) {
        SCOPED_TRACE(QString("%1x%2").arg(c.w).arg(c.h).toStdString());
        const QSizeF s = PdfExportPopup::searchedSize(c.w, c.h);
        EXPECT_NEAR(s.width(), c.width, 0.001);
        EXPECT_EQ(s.height(), c.height);
    }
}

TEST_F(PdfExportPopupTest, ImagesArePlacedWhereTheyFitWithThePlayMarkOnWideVideos)
{
    putJpeg("a.jpg", 100, 128); // date line of the next block at 200
    putJpeg("big.jpg", 800, 600);
    put(thumbs(), "th_wide.jpg", encoded(filled(320, 240, Qt::blue), "JPEG"));
    put(thumbs(), "th_small.jpg", encoded(filled(120, 90, Qt::blue), "JPEG"));
    const QByteArray pdf = exportNote({ picture("a.jpg"), picture("th_big.jpg"), quickText("after"),
        item("VIDEO", { { "FileName", "wide.mp4" } }),
        item("VIDEO", { { "FileName", "small.mp4" } }) });
    checkedPdf(pdf);
    const QList<Op> images = opsOf("image");
    // Four items with images give five calls, because the play mark on the wide video is an image
    // of its own, drawn right after the thumbnail.
    ASSERT_EQ(images.size(), 5);
    // 200 + 100 > 267: the big one opens page 2 at y 5.
    EXPECT_EQ(images[1].page, 2);
    EXPECT_EQ(images[1].x, 10);
    EXPECT_EQ(images[1].y, 5);
    EXPECT_NEAR(images[1].w, 133.333, 0.001);
    EXPECT_EQ(images[1].h, 100);
    EXPECT_TRUE(isReddish(pixelAt(pdf, 2, 70, 50)));
    // The picture on the new page ends at 105 and the next block starts 21 below it. That is 5
    // more than on the first page, where the gap after an image is 16.
    EXPECT_EQ(flowOf("after")->y, 126);
    EXPECT_EQ(flowOf("after")->page, 2);
    // The wide video's thumbnail carries the play mark, centred; the
    // small one none.
    const Op &video = images[2];
    const Op &play = images[3];
    EXPECT_EQ(play.w, 10);
    EXPECT_EQ(play.h, 10);
    // Centred on the placed size, not on the pixels: 320x240 is placed 133.33 wide, so the 10 mm
    // mark starts at 10 + 61.67.
    EXPECT_NEAR(play.x, 10 + (video.w - 10) / 2, 1e-9);
    EXPECT_NEAR(play.y, video.y + (video.h - 10) / 2, 1e-9);
    EXPECT_EQ(images[4].w, 120);
    EXPECT_EQ(images[4].h, 90);
}

TEST_F(PdfExportPopupTest, APictureIsLookedUpInTheMediaFoldersThenItsThumbnail)
{
    put(StorageLocations::internalMediaFolder(), "inner.jpg",
        encoded(filled(40, 30, Qt::red), "JPEG"));
    put(thumbs(), "th_thumbonly.jpg", encoded(filled(50, 20, Qt::red), "JPEG"));
    // The pictures have different widths, so the width tells which file was used: 40 from the
    // internal folder, found without its "th_", and 50 from the thumbnail folder, found with "th_"
    // added. The missing one draws no image and the next block still comes.
    checkedPdf(exportNote({ picture("th_inner.jpg"), picture("thumbonly.jpg"),
        picture("missing.jpg"), quickText("goes on") }));
    const QList<Op> images = opsOf("image");
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].w, 40);
    EXPECT_EQ(images[1].w, 50);
    EXPECT_TRUE(flowOf("goes on"));
}

TEST_F(PdfExportPopupTest, AnIntelTiffPictureIsPlaced)
{
    put(media(), "scan.tif", ImageTools::littleTiff(40, 30, 3));
    checkedPdf(exportNote({ picture("scan.tif"), quickText("after the scan") }));
    const QList<Op> images = opsOf("image");
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].w, 40);
    EXPECT_TRUE(flowOf("after the scan"));
}

TEST_F(PdfExportPopupTest, UnreadableImagesLeaveTheirBlockAndTheExportGoesOn)
{
    const QByteArray jpeg = encoded(filled(200, 100, Qt::red), "JPEG");
    // Four ways to fail: data that ends half way, text under a picture's name, a TIFF marked "MM"
    // for big-endian byte order, and a file without content. The names serve as titles too, so
    // each caption can be found again in the text.
    const QList<std::pair<const char *, QByteArray>> files {
        { "truncated.jpg", jpeg.left(jpeg.size() / 2) },
        { "wrong.jpg", "not a picture at all" },
        { "motorola.tif", ImageTools::littleTiff(4, 4, 3, "MM") },
        { "empty.png", {} },
    };
    QVariantList items;
    for (const auto &[name, bytes] : files) {
        put(media(), name, bytes);
        items << picture(name, name);
    }
    items << quickText("the end");
    const QByteArray pdf = exportNote(items);
    checkedPdf(pdf);
    EXPECT_TRUE(opsOf("image").isEmpty());
    const QString text = pdfText(pdf);
    for (const auto &[name, bytes] : files)
        EXPECT_TRUE(text.contains(QString("Picture Title - ") + name)) << name;
    EXPECT_TRUE(text.contains("the end"));
    EXPECT_EQ(dialog() ? dialog()->popupName() : QString(), "PDFPopup");
}

// ---- Mends ----

TEST_F(PdfExportPopupTest, ANarrowImageThatDoesNotFitMovesToANewPage)
{
    putJpeg("tall.jpg", 100, 230); // 46 + 230 > 267
    putJpeg("huge.jpg", 150, 400); // taller than any page
    const QByteArray pdf = exportNote({ picture("tall.jpg"), picture("huge.jpg") });
    checkedPdf(pdf);
    const QList<Op> images = opsOf("image");
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].page, 2);
    EXPECT_EQ(images[0].y, 5);
    EXPECT_EQ(images[0].h, 230);
    // The second picture would reach far below the page at its own 400 mm, so it has to be made
    // smaller, not just moved; a page is 297 high.
    for (const Op &image : images)
        EXPECT_LE(image.y + image.h, 297) << "on page " << image.page;
    EXPECT_TRUE(isReddish(pixelAt(pdf, 2, 60, 100)));
}

TEST_F(PdfExportPopupTest, TheSamePictureTwiceFillsBothBlocks)
{
    putJpeg("twice.jpg", 40, 30);
    checkedPdf(exportNote({ picture("th_twice.jpg", "first"), picture("twice.jpg", "second") }));
    ASSERT_EQ(opsOf("image").size(), 2);
    // The first block's date line is at 46, so the search starts below it. With a picture 30 high
    // the second block is at 92 and its date line at 102.
    const auto second = std::find_if(ops.cbegin(), ops.cend(),
        [](const Op &op) { return op.what == "text" && op.y > 46 && op.text.startsWith("added"); });
    ASSERT_NE(second, ops.cend());
    EXPECT_EQ(opsOf("image")[0].y, 46);
    EXPECT_EQ(opsOf("image")[1].y, second->y);
}

TEST_F(PdfExportPopupTest, LongTextBreaksOntoNewPagesOnTheirFill)
{
    // Numbered words and an end mark show whether the tail of a text was lost. The title, the
    // quick text and the link's address are each long, because each of them has to break across
    // lines or pages without losing its end.
    QString words;
    for (int i = 0; i < 900; ++i)
        words += QString("w%1 ").arg(i);
    words += "LASTWORD";
    const QString longTitle = QString("Title ").repeated(300) + "TITLEEND";
    const QByteArray pdf
        = exportNote({ quickText(words),
                         item("Weblink",
                             { { "FileName", "Link" },
                                 { "OriginalFileName", "example.com/" + words.left(2000) } }) },
            longTitle);
    checkedPdf(pdf);
    const int pages = int(opsOf("page").size());
    ASSERT_GE(pages, 3);
    // Nothing below the bottom band, on any page.
    for (const Op &op : ops) {
        if (op.what == "text" || op.what == "piece") {
            EXPECT_LT(op.y, 297) << op.text.toStdString();
        }
    }
    EXPECT_TRUE(pdfText(pdf).contains("TITLEEND"));
    EXPECT_TRUE(pdfText(pdf).contains("LASTWORD"));
    // A page made by a break is filled like the first (the fill is #FEFEFE,
    // which no white default would give).
    EXPECT_EQ(pixelAt(pdf, 2, 205, 290), qRgb(0xFE, 0xFE, 0xFE));
}

TEST_F(PdfExportPopupTest, WebLinksKeepTheirStoredAddress)
{
    struct Case
    {
        QString stored, address;
    };
    const QList<Case> cases {
        { "Example.com/Trail/Map", "http://Example.com/Trail/Map" },
        { "HTTPS://Example.com/A?b=C", "HTTPS://Example.com/A?b=C" },
        { "http://example.com/x", "http://example.com/x" },
    };
    QVariantList items;
    for (const Case &c : cases)
        items << item("Weblink", { { "FileName", "" }, { "OriginalFileName", c.stored } });
    const QByteArray pdf = exportNote(items);
    checkedPdf(pdf);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const QList<Op> flows = opsOf("flow");
        const auto line = std::find_if(flows.cbegin(), flows.cend(),
            [&](const Op &op) { return op.text == c.address && op.h == 4; });
        ASSERT_NE(line, flows.cend());
        EXPECT_EQ(line->link, c.address);
        EXPECT_TRUE(pdf.contains("/URI (" + c.address.toLatin1() + ")"));
    }
}

TEST_F(PdfExportPopupTest, TheFileNameIsOneSafeBaseName)
{
    struct Case
    {
        QString title, date, name;
    };
    // Each character that cannot stay becomes one underscore, in the title and in the date:
    // "../../" gives six. The title is cut to 50 UTF-16 units; an emoji takes two, so after 49
    // letters it would be split in half and is dropped whole. The literal with \x01 is in two
    // parts because the "f" would otherwise be read as another hex digit.
    const QList<Case> cases {
        { "Trip", "2025-06-09_12-00-00", "Trip_2025-06-09_12-00-00" },
        { "../../etc/passwd", "d", "______etc_passwd_d" },
        { "a\\b^c;d@e\x01"
          "f:g*h?i\"j<k>l|m",
            "x/y", "a_b_c_d_e_f_g_h_i_j_k_l_m_x_y" },
        { QString(60, 'n'), "d", QString(50, 'n') + "_d" },
        { QString(49, 'n') + QString::fromUtf8("\xF0\x9F\x98\x80"), "d", QString(49, 'n') + "_d" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const QString name = PdfExportPopup::pdfFileName(c.title, c.date);
        EXPECT_EQ(name, c.name);
        EXPECT_TRUE(MediaFolder::isSafeName(name + ".pdf"));
    }
    // A hostile title still lands inside the media folder.
    exportNote({ quickText("x") }, "../../outside");
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(QFileInfo::exists(media() + "/" + dialog()->notePdfName + ".pdf"));
    EXPECT_FALSE(dialog()->notePdfName.contains('/'));
}

TEST_F(PdfExportPopupTest, AFailedWriteIsReportedAndOpensNoDialog)
{
    // A folder in the way of the file's name: the write cannot land.
    const QString name = "Trip notes_" + MediaFolder::titleTime();
    ASSERT_TRUE(QDir().mkpath(media() + "/" + name + ".pdf"));
    QPointer<PdfExportPopup> popup = open({ quickText("x") });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup; }, kWaitMs));
    EXPECT_TRUE(toasts().contains(QString(PdfExportPopup::SAVE_FAILED)));
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(QFileInfo(media() + "/" + name + ".pdf").isDir());
    // Hidden files are counted too, so a temporary file under a dotted name would be noticed.
    EXPECT_EQ(QDir(media()).entryList(QDir::Files | QDir::Hidden).size(), 0)
        << "no half-written file left";
}

// ---- Cancel and the back key ----

TEST_F(PdfExportPopupTest, CancelEndsTheExportAndLeavesNoFile)
{
    putJpeg("slow.jpg", 300, 200);
    for (const bool duringImage : { false, true }) {
        SCOPED_TRACE(duringImage ? "while an image loads" : "before the first tick");
        bridge.clearCalls();
        ops.clear();
        QPointer<PdfExportPopup> popup = open({ picture("slow.jpg"), quickText("never") });
        bool toastBeforeArrival = false;
        if (duringImage) {
            // Tapped once the tick that asked for the image has ended.
            QObject::connect(popup, &PdfExportPopup::imageRequested, popup, [&, popup] {
                QMetaObject::invokeMethod(
                    popup,
                    [&, popup] {
                        popup->btnCancel1()->click();
                        // Read directly after the press. It must still be false: the pop-up tells
                        // of the cancel once the pending image has come in, not at the press.
                        toastBeforeArrival = toasts().contains(QString(PdfExportPopup::CANCELLED));
                    },
                    Qt::QueuedConnection);
            });
        } else {
            popup->btnCancel1()->click();
            EXPECT_FALSE(popup->btnCancel1()->isEnabled());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popup; }, kWaitMs));
        EXPECT_FALSE(toastBeforeArrival) << "the toast waits for the image";
        EXPECT_TRUE(toasts().contains(QString(PdfExportPopup::CANCELLED)));
        EXPECT_FALSE(toasts().contains(QString(PdfExportPopup::PDF_CREATED)));
        EXPECT_TRUE(opsOf("image").isEmpty());
        EXPECT_FALSE(flowOf("never"));
        // The pattern goes on after ".pdf", so leftovers of a write under a longer name are caught
        // as well as a finished file.
        EXPECT_TRUE(QDir(media()).entryList({ "*.pdf*" }, QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_FALSE(dialog());
    }
}

TEST_F(PdfExportPopupTest, BackOverTheNoteScreenWaitsForTheExport)
{
    createAlertDatabase();
    ProtectedStorage::useFileStore(home.filePath("private"));
    NetworkChangeNotice notice { NetworkChangeNotice::Source::Manual };
    {
        TOVRA app(
            *stage, TOVRA::Parts { [] { return QList<NetworkManager::Interface> {}; }, &notice });
        app.addedToStage();
        addNote("N1", "2025-05-01 08:00:00.000");
        NoteNavigationDataClass nav;
        nav.Action = "OPEN_NOTE";
        nav.noteID = "N1";
        nav.noteTitle = "Title N1";
        nav.notebookID = "1";
        stage->screens()->pushScreen(UiRegistry::screen(NoteView::NAME), QVariant::fromValue(nav));
        settle();
        ASSERT_EQ(stage->screens()->activeScreenName(), NoteView::NAME);
        // With a minute between ticks the export stands still after its header. The rule under the
        // title is the sign that it has got there, and the pop-up then stays open for as long as
        // the test needs.
        PdfExportPopup::setTickInterval(60000);
        QPointer<PdfExportPopup> popup = open({ quickText("x"), quickText("y") });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opsOf("line").isEmpty(); }, kWaitMs));
        bridge.clearCalls();

        stage->pressKey(Qt::Key_Back);
        // Had the back key closed the pop-up, it would still be waiting for its deferred delete.
        // Sending those events now makes the QPointer check below tell the truth.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(popup && popup->isOpen());
        EXPECT_EQ(toasts(), QStringList { QString(TOVRA::PDF_EXPORT_RUNNING) });
        EXPECT_EQ(model.bottomPopupName(), "PdfProgress");
        EXPECT_EQ(stage->screens()->activeScreenName(), NoteView::NAME);
        // Leaving the note screen takes the pop-up with it.
        stage->screens()->popScreen();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !popup; }, kWaitMs));
        settle();
    }
    ProtectedStorage::reset();
}

TEST_F(PdfExportPopupTest, StatusLineFollowsTheProgressAndSizesTheDensity)
{
    struct Case
    {
        const char *density;
        int width, height, busy, cancel;
    };
    PdfExportPopup::setTickInterval(60000);
    // On "LOW" the cancel button is a finger's target round its picture.
    for (const Case &c : { Case { "LOW", 400, 70, 36, ReadableSize::LOW_TARGET_PX },
             Case { "HIGH", 460, 90, 48, 56 }, Case { "VERY_HIGH", 520, 110, 54, 62 },
             Case { "VERY_VERY_HIGH", 650, 180, 62, 70 } }) {
        SCOPED_TRACE(c.density);
        model.deviceRes = c.density;
        ops.clear();
        QPointer<PdfExportPopup> popup = open({ quickText("x"), quickText("y"), quickText("z") });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opsOf("line").isEmpty(); }, kWaitMs));
        // The stage may be smaller than the size for the density, so the expected size is cut to
        // the stage.
        EXPECT_EQ(popup->size(), QSize(c.width, c.height).boundedTo(stage->size()));
        EXPECT_EQ(popup->busyIndicator()->width(), c.busy);
        EXPECT_EQ(popup->btnCancel1()->size(), QSize(c.cancel, c.cancel));
        EXPECT_EQ(popup->btnCancel1()->iconSize(), QSize(c.busy, c.busy));
        // The bottom edge of the button, in the pop-up's own coordinates, must lie within the
        // height for the density; on "LOW" the button is larger than its picture needs.
        EXPECT_LE(popup->btnCancel1()->mapTo(popup.data(), QPoint(0, c.cancel)).y(), c.height);
        EXPECT_EQ(popup->pdfItemCounter(), 3);
        // The counter holds the items already finished, while the text names the one being worked
        // on, hence 0 here and "item 1" below.
        EXPECT_EQ(popup->pdfProgressCounter(), 0);
        EXPECT_EQ(popup->statusLabel()->text(), "Exporting item 1 of 3...");
        EXPECT_NEAR(popup->geometry().center().x(), stage->rect().center().x(), 1);
        // The next round opens another pop-up on the same stage, so this one is closed and its
        // deferred delete carried out first.
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
