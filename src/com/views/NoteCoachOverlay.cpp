#include "com/views/NoteCoachOverlay.h"

#include "com/model/AppModel.h"

namespace {

CoachOverlay::Hints hintsFor(const QString &kind)
{
    if (kind == NoteCoachOverlay::VIEW)
        return { QStringLiteral("Note_View"), &AppModel::coachNoteView,
            NoteCoachOverlay::CONFIG_VIEW };
    return { QStringLiteral("Note_Edit"), &AppModel::coachNoteEdit, NoteCoachOverlay::CONFIG_EDIT };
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
    if (newNote ? model.coachNoteEdit : model.coachNoteView)
        return nullptr;
    auto *overlay = new NoteCoachOverlay(screen, newNote ? EDIT : VIEW);
    overlay->raise();
    overlay->show();
    return overlay;
}

QString NoteCoachOverlay::pictureFor(const QString &kind, bool landscape)
{
    return CoachOverlay::pictureFor(hintsFor(kind).pictureBase, landscape);
}
