// The first-use hints of the home, notebook and locations screens, upright
// and turned.

#include "Shots.h"
#include "com/model/AppModel.h"
#include "com/views/BrowseFrame.h"
#include "com/views/Homescreen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QVBoxLayout>

namespace {

// A browse screen of the frame with nothing of its own yet.
class FrameOnly : public BrowseScreen
{
public:
    // The name must be one that BrowseFrameSettings knows, since the settings are dereferenced
    // while the base class is being built.
    explicit FrameOnly(const QString &name)
        : BrowseScreen(*BrowseFrameSettings::of(name))
    {
        setStyleSheet(QStringLiteral("BrowseScreen { background: #F4F6F8; }"));
        column()->addStretch(1);
        // Called last, once the column has its content.
        childrenBuilt();
    }
};

// Clears the flag so that the hint counts as not yet seen, then lays it over the home screen that
// is already showing. Without an active screen nothing is drawn.
void homeHints(Stage &s)
{
    AppModel::getInstance().coachHome = false;
    if (Screen *home = s.screens()->activeScreen())
        CoachOverlay::showIfDue(home, *BrowseFrameSettings::of("Homescreen")->coach);
}

// Unlike homeHints(), this pushes a new screen and leaves showing the hint to it. The flag has to
// be cleared before the push, because the screen is built during it.
void contextHints(Stage &s, const QString &name)
{
    AppModel::getInstance().coachContext = false;
    s.screens()->pushScreen([name] { return new FrameOnly(name); });
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "home-coach", Qt::Vertical, homeHints },
        { "home-coach-landscape", Qt::Horizontal, homeHints },
        { "notebook-coach", Qt::Vertical,
            [](Stage &s) { contextHints(s, "NotebookContextView"); } },
        { "notebook-coach-landscape", Qt::Horizontal,
            [](Stage &s) { contextHints(s, "NotebookContextView"); } },
        { "locations-coach", Qt::Vertical, [](Stage &s) { contextHints(s, "LocationsView"); } },
        { "locations-coach-landscape", Qt::Horizontal,
            [](Stage &s) { contextHints(s, "LocationsView"); } },
    };
} };

} // namespace
