// The PDF export of a note of about 50 pages: 100 pictures (10 camera
// pictures of 12 MP, 90 small ones), each with its title and date line,
// laid out with the tick at zero from the pop-up's opening until its file
// is written. Counters, per export:
//   pages, pages_per_s  the document's pages and how fast they came
//   writer_ms           time inside the document's drawing calls (pictures
//                       embedded, text set) and its finishing
//   images_ms           the rest of the export's time: loading, decoding and
//                       re-encoding the pictures, and the loop itself

#include "BenchDatabase.h"
#include "com/components/popups/note/PdfExportPopup.h"
#include "com/model/AppModel.h"
#include "com/pdf/MSPDF.h"
#include "storage/StorageLocations.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <benchmark/benchmark.h>

namespace {

// Global because the document is built by the factory inside the export, so the benchmark has no
// handle on it. Each outermost timed call adds to it, and the benchmark sets it back to zero
// before each export.
double g_writerSeconds = 0;
int g_pages = 0;

// Times what the writer does for the export.
class TimedPdf : public MSPDF
{
public:
    using MSPDF::MSPDF;
    // The base part is still whole while this body runs, so the count is final and readable here.
    // The benchmark reads it once the pop-up is gone.
    ~TimedPdf() override { g_pages = pageCount(); }

    void addImageStream(const QByteArray &data, const QString &colorSpace, ResizeMode resize,
        double x, double y, double width, double height, double rotation, double opacity,
        const QString &blend, const QString &link) override
    {
        timed([&] {
            MSPDF::addImageStream(
                data, colorSpace, resize, x, y, width, height, rotation, opacity, blend, link);
        });
    }
    void addBitmapData(const BitmapData &bitmap, ResizeMode resize, double x, double y,
        double width, double height, double rotation, double opacity, const QString &blend,
        const QString &link) override
    {
        timed([&] {
            MSPDF::addBitmapData(
                bitmap, resize, x, y, width, height, rotation, opacity, blend, link);
        });
    }
    void writeText(double lineHeight, const QString &text, const QString &link) override
    {
        timed([&] { MSPDF::writeText(lineHeight, text, link); });
    }
    void addText(const QString &text, double x, double y) override
    {
        timed([&] { MSPDF::addText(text, x, y); });
    }

protected:
    void insertImages() override
    {
        timed([&] { MSPDF::insertImages(); });
    }

private:
    // Only the outermost drawing call is measured. If one overridden method reaches another
    // through the base class, the inner call runs without a clock; otherwise the same stretch
    // would be added twice and writer_ms could exceed the real time.
    template <typename F> void timed(F f)
    {
        // The old depth is tested: the outermost call sees 0 and goes on to the clock, a nested
        // one sees 1 or more and just runs.
        if (m_depth++ > 0) {
            f();
            --m_depth;
            return;
        }
        QElapsedTimer t;
        t.start();
        f();
        g_writerSeconds += t.nsecsElapsed() * 1e-9;
        --m_depth;
    }
    int m_depth = 0;
};

QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// A photograph-like picture: gradients and shapes, so the encoder has work.
QImage picture(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    // The remainder keeps the hue within 0 to 359, which fromHsv needs. Seed 10 gives 370 % 360 =
    // 10 here and 910 % 360 = 190 for the other end.
    g.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 160, 230));
    g.setColorAt(1, QColor::fromHsv(seed * 91 % 360, 200, 90));
    p.fillRect(image.rect(), g);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv((seed + i) * 53 % 360, 180, 200));
        // The centres wrap to stay inside the picture, and the radii scale with it: 200 by 150 for
        // 4000 x 3000, 7 by 5 for 150 x 100.
        p.drawEllipse(QPoint((i * 977 + seed) % w, (i * 613) % h), w / 20, h / 20);
    }
    return image;
}

// Writes the files and returns the items that point at them. The media folder comes from
// StorageLocations, so the home folder must be redirected before this runs.
QVariantList makeNote()
{
    const QString media = StorageLocations::externalMediaFolder();
    QDir().mkpath(media);
    QVariantList items;
    for (int i = 0; i < 100; ++i) {
        // True for 0, 10, 20 up to 90, which makes the ten large pictures.
        const bool large = i % 10 == 0;
        const QString name = QStringLiteral("pic%1.jpg").arg(i);
        QFile f(media + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(jpeg(large ? picture(4000, 3000, i) : picture(150, 100, i)));
        items << QVariantMap { { "AttachmentType", "PICTURE" },
            { "AttachmentTitle", QStringLiteral("Picture %1").arg(i) },
            { "FileName", "th_" + name },
            { "CreatedDateTime", QDateTime::fromString("2025-05-01T09:00:00Z", Qt::ISODate) } };
    }
    return items;
}

// Touches only the PDFs, because the pictures in the same folder are needed again by the next
// iteration.
void removeExports()
{
    QDir media(StorageLocations::externalMediaFolder());
    for (const QString &name : media.entryList({ "*.pdf" }, QDir::Files))
        media.remove(name);
}

void BM_PdfExport(benchmark::State &state)
{
    const QVariantList items = makeNote();
    Stage stage(DeviceProfile::byName("phone-low"));
    stage.show();
    PdfExportPopup::setTickInterval(0);
    // Every document the export asks for is now a TimedPdf, which is how the writer's share gets
    // measured without changing the pop-up.
    PdfExportPopup::setDocumentFactory([] {
        return std::make_unique<TimedPdf>(PdfDocument::Orientation::Portrait, PdfDocument::Unit::Mm,
            false, PdfDocument::PageSize::a4());
    });
    double total = 0, writer = 0;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        removeExports();
        g_writerSeconds = 0;
        state.ResumeTiming();
        // A second stopwatch beside the benchmark's own, so that the writer's seconds can be
        // subtracted from the same stretch.
        QElapsedTimer t;
        t.start();
        auto *popup = new PdfExportPopup;
        popup->applyFields({ { "allNoteItems", items }, { "txtNoteTitle", "Long trip" } });
        // Turns null when the pop-up is destroyed, which is the signal that ends the wait below.
        QPointer<PdfExportPopup> alive(popup);
        popup->open(stage.screens()->activeScreen(), true);
        while (alive)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        total += t.nsecsElapsed() * 1e-9;
        writer += g_writerSeconds;
        pages = g_pages;
        // The dialog that took its place.
        state.PauseTiming();
        for (Popup *open : stage.popups()->popups())
            open->close();
        // Runs pending deleteLater calls now, while timing is paused, so they don't fall into the
        // next export's time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppModel::getInstance().clearPopups();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
    // For example, 50 pages over 2 exports in 4 seconds in total give 25 pages per second.
    state.counters["pages_per_s"] = total > 0 ? pages * n / total : 0;
    state.counters["writer_ms"] = writer / n * 1e3;
    state.counters["images_ms"] = (total - writer) / n * 1e3;
    PdfExportPopup::setDocumentFactory({});
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::useWorkDirAsHome();
    // Qt reads the platform while QApplication is constructed, so this has to come first. No
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("PdfExport", BM_PdfExport)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
