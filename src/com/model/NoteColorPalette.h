#pragma once

#include <QLatin1StringView>
#include <QString>
#include <array>

// The twelve note colours of the whole app, by id 1 to 12. A note stores
// only its colour (Notes.ColorCode, 24-bit RGB); the ids number the palette
// for the colour picker, the note tiles' backgrounds and the colour search.
namespace NoteColorPalette {

struct Entry
{
    int id;
    int color; // 24-bit RGB
};

inline constexpr int COUNT = 12;
// What a new note gets: colour 1.
inline constexpr int DEFAULT_COLOR = 14079702; // 0xD6D6D6
// The tile of a colour that is in no entry.
inline constexpr int FALLBACK_TILE_ID = 8;

inline constexpr std::array<Entry, COUNT> ENTRIES { {
    { 1, 14079702 }, // 0xD6D6D6
    { 2, 16309759 }, // 0xF8DDFF
    { 3, 16775884 }, // 0xFFFACC
    { 4, 14085887 }, // 0xD6EEFF
    { 5, 11008460 }, // 0xA7F9CC
    { 6, 4047359 }, // 0x3DC1FF
    { 7, 11500895 }, // 0xAF7D5F
    { 8, 58868 }, // 0x00E5F4
    { 9, 16413569 }, // 0xFA7381
    { 10, 16765440 }, // 0xFFD200
    { 11, 13076181 }, // 0xC786D5
    { 12, 7318626 }, // 0x6FAC62
} };

// The colour of palette id 1 to 12; 0 for any other id.
constexpr int colorOf(int id)
{
    return id >= 1 && id <= COUNT ? ENTRIES[std::size_t(id - 1)].color : 0;
}

// The id of a palette colour; 0 for a colour in no entry.
constexpr int idOf(int color)
{
    for (const Entry &e : ENTRIES) {
        if (e.color == color)
            return e.id;
    }
    return 0;
}

// The colour of a palette key as the search hands it: the id as text ("3")
// or the tile's style name ("NoteTile3"); 0 for anything else.
int colorOfKey(const QString &key);

inline constexpr QLatin1StringView TILE_PREFIX { "NoteTile" };

// The IconModel key of a note tile's background: "NoteTile1" to
// "NoteTile12" by palette entry, "NoteTile8" for any other colour.
QString tileStyleName(int color);

} // namespace NoteColorPalette
