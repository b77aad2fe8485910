#include "JourneyRun.h"
#include "NoteJourneySteps.h"
#include "native/DesktopNativeBridge.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>

// A person exports the note of the search journey as a PDF from the note
// editor; the file holds the note's texts and its picture, as the PDF tools
// of the machine read them.

namespace {

class PdfExport : public NoteSteps
{
};

TEST_F(PdfExport, MakesTheNote)
{
    startAt();
    makeNote(makePicture(QStringLiteral("blanket.png")));
}

TEST_F(PdfExport, ExportsTheNote)
{
    startAt();
    openTheNote();
    ASSERT_TRUE(waitToSee(QString::fromLatin1(TodoTitle)));

    tapNamed(QStringLiteral("btnExportPDF"));
    // One item each 600 ms, the picture after its load.
    QWidget *done = named(QStringLiteral("PDFPopup"), 60000);
    ASSERT_NE(done, nullptr) << "the export never ended";
    EXPECT_TRUE(toasts().contains(QStringLiteral("PDF created...")));
    EXPECT_TRUE(sees(QStringLiteral("Note's Pdf exported...")));
    const auto *message = done->findChild<QLabel *>(QStringLiteral("labMsg"));
    ASSERT_NE(message, nullptr);
    const QRegularExpressionMatch named
        = QRegularExpression(QStringLiteral("^Pdf Title: (.+)\n\nThe exported pdf file has been "
                                            "saved in Tovra folder$"))
              .match(message->text());
    ASSERT_TRUE(named.hasMatch()) << message->text().toStdString();
    const QString name = named.captured(1);
    EXPECT_TRUE(name.startsWith(QString::fromLatin1(Title) + u'_')) << name.toStdString();
    const QFileInfo file(QDir(bridge().mediaFolder()).filePath(name + QStringLiteral(".pdf")));
    EXPECT_TRUE(file.isFile()) << file.filePath().toStdString() << " is not there";
    EXPECT_GT(file.size(), 0);
    shot(QStringLiteral("exported"));
    tapNamed(QStringLiteral("close"));
    ASSERT_TRUE(waitUntil([this] { return allNamed(QStringLiteral("PDFPopup")).isEmpty(); }));
}

// What a tool of the machine prints; its exit code must be 0.
QString toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << tool.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QStringList pdfsUnder(const QString &home)
{
    QStringList found;
    QDirIterator it(home, { QStringLiteral("*.pdf") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

TEST(Journey, PdfExport)
{
    JourneyRun run;
    ASSERT_TRUE(run.run(QStringLiteral("PdfExport.MakesTheNote")));
    ASSERT_TRUE(run.run(QStringLiteral("PdfExport.ExportsTheNote")));

    const QStringList pdfs = pdfsUnder(run.home());
    ASSERT_EQ(pdfs.size(), 1) << pdfs.join(u' ').toStdString();
    const QString pdf = pdfs.first();

    toolOutput(QStringLiteral("qpdf"), { QStringLiteral("--check"), pdf });

    // Words are read as one line each; the layout wraps at its own places.
    QString text = toolOutput(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    for (const char *shown : { NoteSteps::Title, NoteSteps::QuickText, NoteSteps::TodoTitle,
             NoteSteps::TodoItemOne, NoteSteps::TodoItemTwo, NoteSteps::EventTitle,
             NoteSteps::ReminderTitle, "Picture Title - blanket.png", "Shopping", "Grocery" })
        EXPECT_TRUE(text.contains(QString::fromLatin1(shown))) << shown << " is not in:\n"
                                                               << text.toStdString();

    // The picture, at its own size in pixels, beside the marks of the kinds.
    const QStringList images
        = toolOutput(QStringLiteral("pdfimages"), { QStringLiteral("-list"), pdf })
              .split(u'\n', Qt::SkipEmptyParts);
    const bool hasPicture = std::any_of(images.cbegin(), images.cend(), [](const QString &row) {
        const QStringList cells = row.simplified().split(u' ');
        return cells.size() > 4 && cells.at(3) == QLatin1String("800")
            && cells.at(4) == QLatin1String("600");
    });
    EXPECT_TRUE(hasPicture) << images.join(u'\n').toStdString();
}
