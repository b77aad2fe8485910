// The reference of the start-up timing: an empty Qt Widgets window of the
// app's size, started and watched the way the app is.

#include "ui/DeviceProfile.h"
#include "ui/FirstPaintProbe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(DeviceProfile::desktop().size);
    FirstPaintProbe::watch(&window);
    window.show();
    return app.exec();
}
