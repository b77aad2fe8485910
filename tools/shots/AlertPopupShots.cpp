// The confirmation dialog in each of its forms.

#include "Shots.h"
#include "com/components/popups/AlertPopup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Kind and texts are set after opening, so they are the last values written before the picture.
// The dialog is returned for callers that want to change it further.
AlertPopup *openAlert(Stage &s, const QString &kind, const QString &head, const QString &message)
{
    auto *popup = new AlertPopup;
    popup->open(s.screens()->activeScreen(), true);
    popup->itemType = kind;
    popup->labHead()->setText(head);
    popup->labMessage()->setText(message);
    return popup;
}

// Builds the table entry for a dialog that needs nothing beyond its kind and texts. Both texts and
// kind may be empty, as in the unsaved note picture.
Shot alertShot(
    const char *name, Qt::Orientation orientation, QString kind, QString head, QString message)
{
    // The strings are captured by value because the lambda runs after this function has returned;
    // references to its parameters would dangle by then.
    return { name, orientation,
        [kind, head, message](Stage &s) { openAlert(s, kind, head, message); } };
}

// Entries made by alertShot differ only in their data. The last one is written out by hand, since
// it needs the opened dialog to reach its button.
const ShotRegistration registration { [] {
    return QList<Shot> {
        alertShot("alert-delete-note", Qt::Vertical, QStringLiteral("NOTE"),
            QStringLiteral("Delete Note : Shopping list"),
            QStringLiteral("Are you sure you want to delete this note ?")),
        alertShot("alert-delete-location", Qt::Vertical, QStringLiteral("LOCATION"),
            QStringLiteral("Delete Location : Office"),
            QStringLiteral("Are you sure you want to delete this location ?")),
        alertShot("alert-long-head", Qt::Vertical, QStringLiteral("NOTEBOOK"),
            QStringLiteral("Delete Notebook : Plans for the summer holidays by the sea "
                           "and in the hills"),
            QStringLiteral("Are you sure you want to delete this notebook ?\nIts notes move to "
                           "TOVRA Notebook.")),
        alertShot("alert-shared-note", Qt::Vertical, QStringLiteral("DOWNLOAD_DELETED_SHARED_NOTE"),
            QStringLiteral("Shared Note"),
            QStringLiteral("This note was deleted from your device.\nDo you want to download it "
                           "again ?")),
        alertShot("alert-play-services", Qt::Vertical, QStringLiteral("Play Service"),
            QStringLiteral("Play Services"),
            QStringLiteral("Google Play Services not found on your device.\nPlease install "
                           "it...")),
        alertShot("alert-unsaved-note", Qt::Vertical, QString(), QString(),
            QStringLiteral("Note is not saved.. \nDo you want to save it ? ")),
        alertShot("alert-delete-note-landscape", Qt::Horizontal, QStringLiteral("NOTE"),
            QStringLiteral("Delete Note : Shopping list"),
            QStringLiteral("Are you sure you want to delete this note ?")),
        { "alert-button-pressed", Qt::Vertical,
            [](Stage &s) {
                // setDown only changes how the button is drawn and emits no clicked signal, so the
                // dialog stays open and unanswered while looking pressed.
                openAlert(s, QStringLiteral("PICTURE"), QStringLiteral("Delete Picture"),
                    QStringLiteral("Are you sure you want to delete this picture ?"))
                    ->btnSave()
                    ->setDown(true);
            } },
    };
} };

} // namespace
