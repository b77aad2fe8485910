#pragma once

#include "ui/DeviceProfile.h"

#include <memory>
#include <thread>

class Stage;
class TOVRA;

// The app as a desktop runs it: the skins on every control, one
// phone-sized stage with its pop-ups bound to the pop-up stack, the
// application object on it, and the desktop native layer's own services.
// main() shows one; the end-to-end journeys drive one the same way.
//
// Going away, it first lets the chains of writes still under way run to
// their end (a sign-in's identity rows), then destroys the application
// object, then the stage and the screens the teardown handed to
// deleteLater, and only then shuts the database connections, so what the
// screens issue while leaving is still written.
class DesktopApp
{
public:
    explicit DesktopApp(const DeviceProfile &profile = DeviceProfile::desktop());
    ~DesktopApp();
    DesktopApp(const DesktopApp &) = delete;
    DesktopApp &operator=(const DesktopApp &) = delete;

    // Runs the start-up and shows the window; the rest of the start comes
    // with its first paint.
    void start();

    // What the app creates from here on (folders, databases, journals,
    // settings, media) is its user's alone: folders 0700, files 0600, from
    // their first byte. main() calls it before anything is created; the
    // constructor calls it again for the journeys.
    static void keepFilesPrivate();

    Stage &stage() const { return *m_stage; }
    TOVRA &tovra() const { return *m_tovra; }

private:
    struct ConnectionShutdown
    {
        ~ConnectionShutdown();
    };

    // Declared first, so it runs last.
    ConnectionShutdown m_shutdown;
    // Reads the database's stamp; joined before the connections shut.
    std::jthread m_stampedCheck;
    std::unique_ptr<Stage> m_stage;
    std::unique_ptr<TOVRA> m_tovra;
};
