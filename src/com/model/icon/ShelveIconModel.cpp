/*
 * Supplies the picture tables for seven keys in four density sets and hands them to
 * SingleIconCatalogue. The density text picks a set through SERVED, the set picks a column of
 * KEYS, and the cell names the drawing and its pixel width in PICTURES. HELD limits what is
 * rendered at construction to the set of the current density.
 */
#include "com/model/icon/ShelveIconModel.h"

namespace {

using Def = IconCatalogueDefinition;
// Fills in where a set has no picture of its own: Location at XXHDPI stays with the 96 pixel
// location320_x, and CreateNote at XHDPI with the 72 pixel noteBG240_h.
constexpr const char *SAME = IconCatalogue::SAME;

constexpr const char *SETS[] { "LDPI", "HDPI", "XHDPI", "XXHDPI" };

// LOW and MEDIUM share a set, so Tags gives the 48 pixel tag160 on both.
constexpr Def::Served SERVED[] {
    { "MEDIUM", "LDPI" },
    { "LOW", "LDPI" },
    { "HIGH", "HDPI" },
    { "VERY_HIGH", "XHDPI" },
    { nullptr, "XXHDPI" },
};

// Must agree with SERVED: a density whose serving set is not held here would look up pictures that
// were not loaded.
constexpr Def::Held HELD[] {
    { "LOW", { "LDPI" } },
    { "MEDIUM", { "LDPI" } },
    { "HIGH", { "HDPI" } },
    { "VERY_HIGH", { "XHDPI" } },
    { nullptr, { "XXHDPI" } },
};

// Shelf pictures are 48, 72, 96 and 144 pixels by the set their name belongs to.
constexpr Def::Picture PICTURES[] {
    { "nBook160", "shelve/nBook.svg", 48 },
    { "nBook240_h", "shelve/nBook.svg", 72 },
    { "nBook_320_x", "shelve/nBook.svg", 96 },
    { "nBook_320_xx", "shelve/nBook.svg", 144 },
    { "noteBG160", "shelve/noteBG.svg", 48 },
    { "noteBG240_h", "shelve/noteBG.svg", 72 },
    { "noteBG_320_xx", "shelve/noteBG.svg", 144 },
    { "noteBG_160_new", "shelve/noteBG_new.svg", 48 },
    { "noteBG240_h_new", "shelve/noteBG_new.svg", 72 },
    { "noteBG_320_xx_new", "shelve/noteBG_new.svg", 144 },
    { "location160", "shelve/location.svg", 48 },
    { "location240_h", "shelve/location.svg", 72 },
    { "location320_x", "shelve/location.svg", 96 },
    { "tag160", "shelve/tag.svg", 48 },
    { "tag240_h", "shelve/tag.svg", 72 },
    { "tag_320_x", "shelve/tag.svg", 96 },
    { "tag_320_xx", "shelve/tag.svg", 144 },
    { "shareCentral160", "shelve/shareCentral.svg", 48 },
    { "shareCentral240_h", "shelve/shareCentral.svg", 72 },
    { "shareCentral320_x", "shelve/shareCentral.svg", 96 },
    { "shareCentral320_xx", "shelve/shareCentral.svg", 144 },
    { "chat160", "shelve/chat.svg", 48 },
    { "chat240_h", "shelve/chat.svg", 72 },
    { "chat320_x", "shelve/chat.svg", 96 },
    { "chat320_xx", "shelve/chat.svg", 144 },
};

// Columns: "LOW" and "MEDIUM", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH".
constexpr Def::Key KEYS[] {
    { "Notebooks", { "nBook160", "nBook240_h", "nBook_320_x", "nBook_320_xx" } },
    { "CreateNote", { "noteBG160", "noteBG240_h", SAME, "noteBG_320_xx" } },
    { "AttachNote", { "noteBG_160_new", "noteBG240_h_new", SAME, "noteBG_320_xx_new" } },
    { "Location", { "location160", "location240_h", "location320_x", SAME } },
    { "Tags", { "tag160", "tag240_h", "tag_320_x", "tag_320_xx" } },
    { "Share Central",
        { "shareCentral160", "shareCentral240_h", "shareCentral320_x", "shareCentral320_xx" } },
    { "Chat", { "chat160", "chat240_h", "chat320_x", "chat320_xx" } },
};

} // namespace

// With the last list empty, a picture is loaded only through the sets in HELD.
const IconCatalogueDefinition ShelveIconModel::DEFINITION { SETS, SERVED, HELD, PICTURES, KEYS,
    {} };

ShelveIconModel::ShelveIconModel(const Token *token)
    : SingleIconCatalogue(token, DEFINITION)
{
}
