// The rating and exported-PDF dialog and the name input dialog, in each of
// their forms.

#include "Shots.h"
#include "com/components/popups/InputPopup.h"
#include "com/components/popups/RatingPopup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVariantMap>
#include <functional>

namespace {

// Without a type the popup keeps its own defaults and shows the rating prompt. With one, both the
// type and the PDF's name are set, and this happens before open().
void openRating(Stage &s, const QString &type = QString())
{
    auto *popup = new RatingPopup;
    if (!type.isEmpty()) {
        popup->type = type;
        popup->notePdfName = QStringLiteral("Weekend trip_27-12-2026");
    }
    popup->open(s.screens()->activeScreen());
}

// Runs setUp on the new popup before opening it, so the form opens with its fields already filled.
// The pointer is returned for shots that go on to use the controls.
InputPopup *openInput(Stage &s, const std::function<void(InputPopup &)> &setUp)
{
    auto *popup = new InputPopup;
    setUp(*popup);
    popup->open(s.screens()->activeScreen());
    return popup;
}

// Title and name start out equal, as when a notebook is opened for renaming and nothing has been
// typed yet.
void renameNotebook(InputPopup &p)
{
    p.title = p.name = QStringLiteral("Work");
    p.notebookID = QStringLiteral("NB-WORK");
    p.editMode = true;
}

// Differs from renameNotebook() in filling locationID and leaving notebookID alone, which is what
// marks the dialog as one for a location.
void renameLocation(InputPopup &p)
{
    p.title = p.name = QStringLiteral("Office");
    p.locationID = QStringLiteral("LOC-OFFICE");
    p.editMode = true;
}

// Leaves editMode and both IDs untouched; the popup type alone selects this form.
void groupName(InputPopup &p)
{
    p.popupType = InputPopup::GROUP_NAME;
    p.title = QStringLiteral("Hiking friends");
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "rating-prompt", Qt::Vertical, [](Stage &s) { openRating(s); } },
        { "rating-prompt-landscape", Qt::Horizontal, [](Stage &s) { openRating(s); } },
        { "rating-pdf-exported", Qt::Vertical,
            [](Stage &s) { openRating(s, QString(RatingPopup::EXPORT_PDF)); } },
        { "rating-pdf-exported-landscape", Qt::Horizontal,
            [](Stage &s) { openRating(s, QString(RatingPopup::EXPORT_PDF)); } },
        { "input-new-notebook", Qt::Vertical, [](Stage &s) { openInput(s, [](InputPopup &) {}); } },
        { "input-new-notebook-refused", Qt::Vertical,
            [](Stage &s) {
                InputPopup *p = openInput(s, [](InputPopup &) {});
                // The name is entered in lower case with spaces around it, so the refusal is shown
                // for a loosely typed form too.
                p->txtInput()->setText(QStringLiteral("  tovra notebook "));
                // Goes through the button's click, as a tap would, so the popup's own check
                // produces the notice.
                p->btnSave()->click();
            },
            { "Default Notebook's name not allowed" } },
        { "input-edit-notebook", Qt::Vertical, [](Stage &s) { openInput(s, renameNotebook); } },
        { "input-new-location", Qt::Vertical,
            [](Stage &s) {
                // The ID "new" asks for the location form while editMode stays untouched, unlike
                // in renameLocation().
                openInput(s, [](InputPopup &p) { p.locationID = QStringLiteral("new"); });
            } },
        { "input-edit-location", Qt::Vertical, [](Stage &s) { openInput(s, renameLocation); } },
        { "input-group-name", Qt::Vertical, [](Stage &s) { openInput(s, groupName); } },
        { "input-edit-notebook-landscape", Qt::Horizontal,
            [](Stage &s) { openInput(s, renameNotebook); } },
    };
} };

} // namespace
