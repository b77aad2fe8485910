// The item option pop-up for a few kinds of item, in the note editor and on
// the show-all screen.

#include "Shots.h"
#include "com/components/popups/ItemOptionPopup.h"
#include "com/model/Class/ItemRow.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDateTime>

namespace {

// Builds an item with the fields that the shots vary and fixed values for the rest. The original
// name also serves as FileName, so with an empty title, as for the voice and file items, it is the
// only text naming the item. The creation time is fixed and does not change with the day of the
// run.
QVariantMap row(const char *kind, const char *title, const char *original, qint64 size)
{
    return { { "AttachmentType", kind }, { "UNoteID", "N1" }, { "UNoteAttachmentID", "A1" },
        { "AttachmentTitle", title }, { "OriginalFileName", original }, { "FileName", original },
        { "ItemSize", size }, { "CreatedDateTime", QDateTime(QDate(2026, 5, 14), QTime(17, 42)) },
        { "RecommendationType", "News" } };
}

// Makes a shot that opens the pop-up for one item over the named screen. The item and option type
// are copied into the function, but screen is kept as a bare pointer, so it must be a string
// literal or live as long.
Shot optionsShot(const char *name, Qt::Orientation orientation, const char *screen,
    QVariantMap item, QString optType = {})
{
    return { name, orientation, [screen, item, optType](Stage &s) {
                // The push comes first because the pop-up is opened on whichever screen is active
                // then.
                s.screens()->pushScreen(UiRegistry::screen(QString::fromLatin1(screen)));
                auto *popup = new ItemOptionPopup(
                    { { "dataObj", ItemRow(item).toVariant() }, { "optType", optType } });
                popup->open(s.screens()->activeScreen(), true);
            } };
}

// Only the quick-text shot passes an option type; the others keep the empty default.
const ShotRegistration registration { [] {
    return QList<Shot> {
        optionsShot("item-options-voice-editor", Qt::Vertical, "CreateNoteView",
            row("VOICE", "", "AUDIO_2026-05-14_17-42-10.m4a", 734003)),
        optionsShot("item-options-picture-show-all", Qt::Vertical, "ShowAllView",
            row("PICTURE", "Picnic by the lake with everyone from the office and friends",
                "picnic.jpg", 3 * 1024 * 1024 + 5)),
        optionsShot("item-options-weblink", Qt::Vertical, "ShowAllView",
            row("Weblink", "Tide tables", "https://tides.example.org", 0)),
        optionsShot(
            "item-options-clue", Qt::Vertical, "ShowAllView", row("RECOMMENDATION", "", "", 0)),
        optionsShot("item-options-quick-text-delete", Qt::Vertical, "CreateNoteView",
            row("QuickNote", "Remember the spare key", "", 0), QStringLiteral("DELETE_ONLY")),
        optionsShot("item-options-file-landscape", Qt::Horizontal, "ShowAllView",
            row("FILE", "", "tax-return-2025.pdf", 181 * 1024)),
    };
} };

} // namespace
