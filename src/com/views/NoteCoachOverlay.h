#pragma once

#include "com/views/CoachOverlay.h"

// The first-use hints over the note screen, "edit" for a new note and "view"
// for an opened one; each kind is dismissed on its own.
class NoteCoachOverlay : public CoachOverlay
{
    Q_OBJECT

public:
    static constexpr QLatin1StringView EDIT { "edit" };
    static constexpr QLatin1StringView VIEW { "view" };
    static constexpr QLatin1StringView CONFIG_EDIT { "CoachNoteEditScreen" };
    static constexpr QLatin1StringView CONFIG_VIEW { "CoachNoteViewScreen" };

    NoteCoachOverlay(QWidget *screen, const QString &kind);

    // The overlay the note screen shows at creation, on top of the screen,
    // unless this kind was dismissed before; null then (or without a screen).
    static NoteCoachOverlay *showIfDue(QWidget *screen, bool newNote);
    // The packaged picture for a kind and orientation.
    static QString pictureFor(const QString &kind, bool landscape);

    QString kind() const { return m_kind; }

private:
    QString m_kind;
};
