// tovra_svgpng IN.svg OUT.png
//
// The drawing's own size, transparent where nothing is drawn. The text of a
// drawing is set in the fonts the machine has, so render where the drawing's
// font family is installed.

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tovra_svgpng IN.svg OUT.png\n");
        return 2;
    }
    QSvgRenderer drawing(args[1]);
    if (!drawing.isValid()) {
        std::fprintf(stderr, "tovra_svgpng: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QImage image(drawing.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drawing.render(&painter);
    }
    // One colour in many alphas: a palette keeps the file small.
    const QImage packed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QImageWriter writer(args[2], "png");
    writer.setQuality(0); // the strongest compression
    if (!writer.write(packed)) {
        std::fprintf(stderr, "tovra_svgpng: %s\n", qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
