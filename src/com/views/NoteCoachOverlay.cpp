/*
 * Supplies the note screen's two sets of first-use hints and decides whether one is due.
 * hintsFor() bundles a kind's picture base name, its AppModel flag, its config key and its hint
 * texts with their positions, and the constructor hands that bundle to CoachOverlay. showIfDue()
 * is the entry point for the screen: it tests the kind's flag first and builds an overlay only
 * while that is false.
 */
#include "com/views/NoteCoachOverlay.h"

#include "com/model/AppModel.h"

namespace {

// The flag travels as a pointer to the AppModel member, not as its present value. Each hint
// carries one position for the upright screen and one for the turned screen.
CoachOverlay::Hints hintsFor(const QString &kind)
{
    using C = CoachOverlay;
    if (kind == NoteCoachOverlay::VIEW)
        return { QStringLiteral("Note_View"), &AppModel::coachNoteView,
            NoteCoachOverlay::CONFIG_VIEW,
            {
                { { "NoteScreenHeader/Edit" }, { "Edit to change", "the note" },
                    C::upright(480, 319), C::turned(960, 309) },
                { { "NoteScreenHeader/Search" }, { "Search" }, C::upright(640, 428),
                    C::turned(1200, 438) },
                { { "NoteOptionHeader/btnRecommendation", "NoteOptionHeader/btnDelete",
                      "NoteOptionHeader/btnShare", "NoteOptionHeader/btnExportPDF",
                      "NoteOptionHeader/btnEmail" },
                    { "Clues, delete, share,", "PDF, e-mail" }, C::upright(300, 569),
                    C::turned(430, 340) },
                { { "NoteOptionHeader/btnColor" }, { "Note colour" }, C::upright(130, 788),
                    C::turned(140, 458) },
            } };
    // Any kind other than VIEW ends here; the constructor stores EDIT by the same rule, so kind()
    // and the hints shown agree.
    return { QStringLiteral("Note_Edit"), &AppModel::coachNoteEdit, NoteCoachOverlay::CONFIG_EDIT,
        {
            { { "NoteScreenHeader/Done" }, { "Done saves", "the note" }, C::upright(410, 309),
                C::turned(1130, 309) },
            { { "NoteScreenHeader/Cancel" }, { "Cancel drops", "the changes" }, C::upright(72, 309),
                C::turned(900, 309) },
            { { "NoteOptionHeader/btnAttach", "NoteOptionHeader/btnPicture",
                  "NoteOptionHeader/btnVideo", "NoteOptionHeader/btnAudio",
                  "NoteOptionHeader/btnReminders", "NoteOptionHeader/btnQuickNote" },
                { "Tap a tool to add:", "picture, file, photo,", "video, voice, reminder" },
                C::upright(180, 551), C::turned(350, 360) },
            { { "NoteOptionHeader/btnMenu" }, { "More: to-do,", "event, web link" },
                C::upright(560, 769), C::turned(760, 480) },
        } };
}

} // namespace

NoteCoachOverlay::NoteCoachOverlay(QWidget *screen, const QString &kind)
    : CoachOverlay(screen, hintsFor(kind))
    , m_kind(kind == VIEW ? QString(VIEW) : QString(EDIT))
{
}

NoteCoachOverlay *NoteCoachOverlay::showIfDue(QWidget *screen, bool newNote)
{
    if (!screen)
        return nullptr;
    const AppModel &model = AppModel::getInstance();
    // Each kind has its own flag, so having dismissed the view hints does not suppress the edit
    // hints.
    if (newNote ? model.coachNoteEdit : model.coachNoteView)
        return nullptr;
    auto *overlay = new NoteCoachOverlay(screen, newNote ? EDIT : VIEW);
    overlay->raise();
    overlay->show();
    return overlay;
}

QString NoteCoachOverlay::pictureFor(const QString &kind, bool landscape)
{
    // Uses the same table as the overlay, so both start from one picture base name.
    return CoachOverlay::pictureFor(hintsFor(kind).pictureBase, landscape);
}
