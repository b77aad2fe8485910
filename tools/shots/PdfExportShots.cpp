// The PDF export's progress pop-up while an export runs.

#include "Shots.h"
#include "com/components/popups/note/PdfExportPopup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QPushButton>

namespace {

// Builds the export pop-up from three quick notes and a note title, opens it over the active
// screen and returns it, so that a shot can go on to change its look. The static tick interval is
// raised before the pop-up exists, and the fields are applied before it opens.
PdfExportPopup *openExport(Stage &s)
{
    // Slow enough that the picture catches the export under way.
    PdfExportPopup::setTickInterval(3600 * 1000);
    auto *popup = new PdfExportPopup;
    QVariantList items;
    for (const char *text : { "Pack the tent", "Call the ferry", "Buy maps" })
        items << QVariantMap { { "AttachmentType", "QuickNote" }, { "AttachmentTitle", text } };
    popup->applyFields({ { "allNoteItems", items }, { "txtNoteTitle", "Trip notes" } });
    popup->open(s.screens()->activeScreen(), true);
    return popup;
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "pdf-export", Qt::Vertical, [](Stage &s) { openExport(s); } },
        { "pdf-export-landscape", Qt::Horizontal, [](Stage &s) { openExport(s); } },
        { "pdf-export-cancel-pressed", Qt::Vertical,
            [](Stage &s) {
                PdfExportPopup *popup = openExport(s);
                // setDown() only changes how the button is drawn and emits nothing, so the signal
                // is sent by hand for whatever listens to the press.
                Q_EMIT popup->btnCancel1()->pressed();
                popup->btnCancel1()->setDown(true);
            } },
    };
} };

} // namespace
