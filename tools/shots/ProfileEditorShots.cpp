// The profile's one-field editor in each of its five modes, filled with a
// current value, and one opened empty in landscape.

#include "Shots.h"
#include "com/components/popups/profile/EditProfileInfoPopup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QPushButton>

namespace {

// Opens one editor pop-up per shot over the active screen, with the mode string choosing the field
// and the text standing for the current value. Both are plain public members and are filled before
// open(), so they are in place for anything the pop-up reads while opening. The landscape shots
// pass a null QString, which gives the editor no value to start from.
void openEditor(Stage &s, const QString &mode, const QString &text)
{
    auto *popup = new EditProfileInfoPopup;
    popup->mode = mode;
    popup->strData = text;
    popup->open(s.screens()->activeScreen(), true);
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "profile-edit-name", Qt::Vertical,
            [](Stage &s) { openEditor(s, "NAME", QStringLiteral("Mira Holt")); } },
        { "profile-edit-status", Qt::Vertical,
            [](Stage &s) {
                // The line break is deliberate: it makes the status the one value here that runs
                // over two lines.
                openEditor(
                    s, "STATUS", QStringLiteral("Planning the garden this week.\nCall after six."));
            } },
        { "profile-edit-phone", Qt::Vertical,
            [](Stage &s) { openEditor(s, "PHONE_NO", QStringLiteral("+47 - 41234567")); } },
        { "profile-edit-location", Qt::Vertical,
            [](Stage &s) { openEditor(s, "LOCATION", QStringLiteral("Bergen, Norway")); } },
        { "profile-edit-dob", Qt::Vertical,
            [](Stage &s) { openEditor(s, "DOB", QStringLiteral("7/14/1988")); } },
        { "profile-edit-dob-empty-landscape", Qt::Horizontal,
            [](Stage &s) { openEditor(s, "DOB", QString()); } },
        { "profile-edit-phone-empty-landscape", Qt::Horizontal,
            [](Stage &s) { openEditor(s, "PHONE_NO", QString()); } },
    };
} };

} // namespace
