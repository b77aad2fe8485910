#include "com/model/NoteColorPalette.h"

#include "com/model/DataModel/NotesDAO.h"

// The defaults kept elsewhere must stay palette colour 1.
static_assert(NotesDAO::DEFAULT_COLOR == NoteColorPalette::DEFAULT_COLOR);
static_assert(NoteColorPalette::colorOf(1) == NoteColorPalette::DEFAULT_COLOR);

namespace NoteColorPalette {

int colorOfKey(const QString &key)
{
    QString digits = key.trimmed();
    if (digits.startsWith(TILE_PREFIX))
        digits = digits.mid(TILE_PREFIX.size());
    // Plain digits only: "+3", " 3" inside the name or "03x" are no key.
    if (digits.isEmpty() || digits.size() > 2)
        return 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    return colorOf(digits.toInt());
}

QString tileStyleName(int color)
{
    const int id = idOf(color);
    return TILE_PREFIX + QString::number(id == 0 ? FALLBACK_TILE_ID : id);
}

} // namespace NoteColorPalette
