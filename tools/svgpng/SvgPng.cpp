// tovra_svgpng <in.svg> <out.png> <width> [height]: height defaults to the
// drawing's proportions.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char *argv[])
{
    // No window is shown; nothing here needs a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: tovra_svgpng <in.svg> <out.png> <width> [height]\n");
        return 2;
    }
    QSvgRenderer drawing(args[0]);
    const int width = args[2].toInt();
    if (!drawing.isValid() || width <= 0) {
        std::fprintf(stderr, "tovra_svgpng: cannot render %s\n", qPrintable(args[0]));
        return 1;
    }
    const QSizeF natural = drawing.defaultSize();
    const int height
        = args.size() == 4 ? args[3].toInt() : qRound(width * natural.height() / natural.width());
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing.render(&painter);
    painter.end();
    QDir().mkpath(QFileInfo(args[1]).absolutePath());
    if (!image.save(args[1], "PNG")) {
        std::fprintf(stderr, "tovra_svgpng: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
