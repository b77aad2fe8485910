#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Tovra"));
    // A phone-sized window on a desktop.
    window.resize(360, 640);
    window.show();
    return app.exec();
}
