#include "com/model/NoteColorPalette.h"

#include "com/components/NoteOptionHeader.h"

#include <gtest/gtest.h>

// The note header's default must stay palette colour 1.
static_assert(NoteOptionHeader::DEFAULT_NOTE_COLOR == NoteColorPalette::DEFAULT_COLOR);

namespace {

// The palette as the app shows it, with both spellings of each colour: the
// decimal that is stored and the hex that is drawn must name one colour.
struct PaletteRow
{
    int id;
    int decimal;
    unsigned hex;
};

constexpr PaletteRow kPalette[] = {
    { 1, 14079702, 0xD6D6D6 },
    { 2, 16309759, 0xF8DDFF },
    { 3, 16775884, 0xFFFACC },
    { 4, 14085887, 0xD6EEFF },
    { 5, 11008460, 0xA7F9CC },
    { 6, 4047359, 0x3DC1FF },
    { 7, 11500895, 0xAF7D5F },
    { 8, 58868, 0x00E5F4 },
    { 9, 16413569, 0xFA7381 },
    { 10, 16765440, 0xFFD200 },
    { 11, 13076181, 0xC786D5 },
    { 12, 7318626, 0x6FAC62 },
};

TEST(NoteColorPalette, HoldsTheTwelveColoursInIdOrderBothWays)
{
    ASSERT_EQ(NoteColorPalette::ENTRIES.size(), std::size(kPalette));
    for (std::size_t i = 0; i < std::size(kPalette); ++i) {
        const PaletteRow &row = kPalette[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(unsigned(row.decimal), row.hex) << "the two spellings differ";
        EXPECT_EQ(NoteColorPalette::ENTRIES[i].id, row.id);
        EXPECT_EQ(NoteColorPalette::ENTRIES[i].color, row.decimal);
        EXPECT_EQ(NoteColorPalette::colorOf(row.id), row.decimal);
        EXPECT_EQ(NoteColorPalette::idOf(row.decimal), row.id);
        EXPECT_EQ(
            NoteColorPalette::tileStyleName(row.decimal), QStringLiteral("NoteTile%1").arg(row.id));
    }
    EXPECT_EQ(NoteColorPalette::DEFAULT_COLOR, 14079702) << "a new note's colour is colour 1";
}

TEST(NoteColorPalette, ColoursOutsideThePaletteHaveNoIdAndTheEighthTile)
{
    // Off by one from palette colours, black, white, the alpha of a QRgb,
    // and a negative number from a damaged row.
    for (int colour : { 0, 14079703, 58867, 0xFFFFFF, int(0xFFD6D6D6), -1, 0x3366CC }) {
        SCOPED_TRACE(colour);
        EXPECT_EQ(NoteColorPalette::idOf(colour), 0);
        EXPECT_EQ(NoteColorPalette::tileStyleName(colour), "NoteTile8");
    }
}

TEST(NoteColorPalette, LooksColoursUpByIdAndByKey)
{
    for (int id : { -1, 0, 13, 100 }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(NoteColorPalette::colorOf(id), 0);
    }
    const std::pair<const char *, int> keys[] = {
        { "1", 14079702 },
        { "12", 7318626 },
        { "NoteTile3", 16775884 },
        { "NoteTile12", 7318626 },
        { " 8 ", 58868 },
        { "0", 0 },
        { "13", 0 },
        { "NoteTile13", 0 },
        { "NoteTile", 0 },
        { "", 0 },
        { "-3", 0 },
        { "+3", 0 },
        { "3x", 0 },
        { "noteTile3", 0 },
        { "Tile3", 0 },
        { "12345678901", 0 },
    };
    for (const auto &[key, colour] : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(NoteColorPalette::colorOfKey(QString::fromLatin1(key)), colour);
    }
}

} // namespace
