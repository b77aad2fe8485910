// The web link editor: empty for a new link, filled for an edited one, in
// both orientations.

#include "Shots.h"
#include "com/components/popups/AddWebLinkPopup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Opens the web link editor over the active screen, blank or filled with a sample link, and
// returns it so that a shot can adjust it further. The fields are set before open(), so the pop-up
// has them when it appears.
AddWebLinkPopup *openEditor(Stage &s, bool edit)
{
    auto *popup = new AddWebLinkPopup;
    if (edit) {
        popup->editMode = true;
        popup->itemID = QStringLiteral("A-1");
        popup->linkName = QStringLiteral("Garden planting guide");
        popup->linkURL = QStringLiteral("https://www.garden.example.org/planting");
    }
    popup->open(s.screens()->activeScreen(), true);
    return popup;
}

// setDown(true) only draws the save button as pressed. Qt emits no pressed or clicked signal for
// it, so no save is started by this shot.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "weblink-new", Qt::Vertical, [](Stage &s) { openEditor(s, false); } },
        { "weblink-new-landscape", Qt::Horizontal, [](Stage &s) { openEditor(s, false); } },
        { "weblink-edit", Qt::Vertical, [](Stage &s) { openEditor(s, true); } },
        { "weblink-edit-landscape", Qt::Horizontal, [](Stage &s) { openEditor(s, true); } },
        { "weblink-save-pressed", Qt::Vertical,
            [](Stage &s) { openEditor(s, true)->btnSave()->setDown(true); } },
    };
} };

} // namespace
