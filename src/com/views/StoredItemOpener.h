#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QPointer>

class CameraActivity;
class OpenPDF;
class QWidget;

// Shows or plays the file an item row names, for the list screens: a
// picture in the viewer over the screen, a video or recording in the
// device's player, a file in its viewer. A name from a row counts only as
// one plain base name inside the media folder; native requests also need the
// file there and no "^" in the name.
class StoredItemOpener : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NO_NETWORK {
        "Not connected to any Wifi or data connection..."
    };

    explicit StoredItemOpener(QWidget *screen);

    // kind: "PICTURE", "VIDEO", "VOICE" or "FILE" (any other does nothing);
    // sample: a picture of the packaged sample note.
    void show(const QString &kind, const QString &fileName, bool sample);
    // A web link's or clue's address in the browser, by the one address rule;
    // offline only the toast.
    void openAddress(const QString &address);

private:
    CameraActivity &camera();
    OpenPDF &openPdf();

    QWidget *m_screen = nullptr;
    QPointer<CameraActivity> m_camera;
    QPointer<OpenPDF> m_openPdf;
};
