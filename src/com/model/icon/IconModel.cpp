/*
 * Supplies the tables for a catalogue of note, tag, banner and logo pictures in five density sets,
 * and passes them to SingleIconCatalogue. A lookup goes from the text in AppModel.deviceRes
 * through SERVED to a set, from the set's position in SETS to a column of KEYS, and from the name
 * in that cell to a row of PICTURES. HELD is applied once, at construction, to decide which
 * pictures are rendered. The tables refer to one another by text, so a renamed set or picture must
 * be changed wherever it is used.
 */
#include "com/model/icon/IconModel.h"

namespace {

using Def = IconCatalogueDefinition;
// Can be chained: NoteTile1 has SAME under HDPI, which leads to SAME under LDPI and so to
// noteTile1_160, the 100 pixel tile.
constexpr const char *SAME = IconCatalogue::SAME;

// The position here is the column in KEYS, so moving or inserting a name shifts the meaning of the
// cells without a compile error. Five names use up IconCatalogueDefinition::MAX_SETS; a sixth
// would not fit the cells array until that constant grows.
constexpr const char *SETS[] { "very-LDPI", "LDPI", "HDPI", "XHDPI", "XXHDPI" };

// "HIGH" gives HDPI, index 2, and Note_Audio then answers noteAudio_240_h at 30 pixels. The null
// row catches "VERY_VERY_HIGH" as well as an empty or unknown text.
constexpr Def::Served SERVED[] {
    { "LOW", "very-LDPI" },
    { "MEDIUM", "LDPI" },
    { "HIGH", "HDPI" },
    { "VERY_HIGH", "XHDPI" },
    { nullptr, "XXHDPI" },
};

// LOW and MEDIUM keep the same two sets, so a switch between them after construction still finds
// its pictures: HomeBanner needs homebanner_low at 360 pixels for one and homebanner at 540 for
// the other. Array entries left out are null and name no set. A picture reached through SAME
// counts as used by that set, so bullet160 is held under each density.
constexpr Def::Held HELD[] {
    { "LOW", { "very-LDPI", "LDPI" } },
    { "MEDIUM", { "very-LDPI", "LDPI" } },
    { "HIGH", { "HDPI" } },
    { "VERY_HIGH", { "XHDPI" } },
    { nullptr, { "XXHDPI" } },
};

// Tiles are drawn at 100, 200 and 300 pixels; badges and marks at the
// 1, 1.5 and 3 times steps of their smallest size.
constexpr Def::Picture PICTURES[] {
    { "noteTile1_160", "icon/noteTile1.svg", 100 },
    { "noteTile2_160", "icon/noteTile2.svg", 100 },
    { "noteTile3_160", "icon/noteTile3.svg", 100 },
    { "noteTile4_160", "icon/noteTile4.svg", 100 },
    { "noteTile5_160", "icon/noteTile5.svg", 100 },
    { "noteTile6_160", "icon/noteTile6.svg", 100 },
    { "noteTile7_160", "icon/noteTile7.svg", 100 },
    { "noteTile8_160", "icon/noteTile8.svg", 100 },
    { "noteTile9_160", "icon/noteTile9.svg", 100 },
    { "noteTile10_160", "icon/noteTile10.svg", 100 },
    { "noteTile11_160", "icon/noteTile11.svg", 100 },
    { "noteTile12_160", "icon/noteTile12.svg", 100 },
    { "noteTile1_320_x", "icon/noteTile1.svg", 200 },
    { "noteTile2_320_x", "icon/noteTile2.svg", 200 },
    { "noteTile3_320_x", "icon/noteTile3.svg", 200 },
    { "noteTile4_320_x", "icon/noteTile4.svg", 200 },
    { "noteTile5_320_x", "icon/noteTile5.svg", 200 },
    { "noteTile6_320_x", "icon/noteTile6.svg", 200 },
    { "noteTile7_320_x", "icon/noteTile7.svg", 200 },
    { "noteTile8_320_x", "icon/noteTile8.svg", 200 },
    { "noteTile9_320_x", "icon/noteTile9.svg", 200 },
    { "noteTile10_320_x", "icon/noteTile10.svg", 200 },
    { "noteTile11_320_x", "icon/noteTile11.svg", 200 },
    { "noteTile12_320_x", "icon/noteTile12.svg", 200 },
    { "noteTile1_320_xx", "icon/noteTile1.svg", 300 },
    { "noteTile2_320_xx", "icon/noteTile2.svg", 300 },
    { "noteTile3_320_xx", "icon/noteTile3.svg", 300 },
    { "noteTile4_320_xx", "icon/noteTile4.svg", 300 },
    { "noteTile5_320_xx", "icon/noteTile5.svg", 300 },
    { "noteTile6_320_xx", "icon/noteTile6.svg", 300 },
    { "noteTile7_320_xx", "icon/noteTile7.svg", 300 },
    { "noteTile8_320_xx", "icon/noteTile8.svg", 300 },
    { "noteTile9_320_xx", "icon/noteTile9.svg", 300 },
    { "noteTile10_320_xx", "icon/noteTile10.svg", 300 },
    { "noteTile11_320_xx", "icon/noteTile11.svg", 300 },
    { "noteTile12_320_xx", "icon/noteTile12.svg", 300 },
    { "noteAudio160", "icon/noteAudio.svg", 20 },
    { "noteAudio_240_h", "icon/noteAudio.svg", 30 },
    { "noteAudio_320_xx", "icon/noteAudio.svg", 60 },
    { "noteVideo160", "icon/noteVideo.svg", 20 },
    { "noteVideo_240_h", "icon/noteVideo.svg", 30 },
    { "noteVideo_320_xx", "icon/noteVideo.svg", 60 },
    { "noteAttach160", "icon/noteAttach.svg", 20 },
    { "noteAttach_240_h", "icon/noteAttach.svg", 30 },
    { "noteAttach_320_xx", "icon/noteAttach.svg", 60 },
    { "noteReminder160", "icon/noteReminder.svg", 20 },
    { "noteReminder_240_h", "icon/noteReminder.svg", 30 },
    { "noteReminder_320_xx", "icon/noteReminder.svg", 60 },
    { "noteEvent160", "icon/noteEvent.svg", 20 },
    { "noteEvent_240_h", "icon/noteEvent.svg", 30 },
    { "noteEvent_320_xx", "icon/noteEvent.svg", 60 },
    { "noteTodo160", "icon/noteTodo.svg", 20 },
    { "noteTodo_240_h", "icon/noteTodo.svg", 30 },
    { "noteTodo_320_xx", "icon/noteTodo.svg", 60 },
    { "bullet160", "icon/bullet.svg", 12 },
    { "clueSelected160", "icon/clueSelected.svg", 16 },
    { "clueSelected_240_h", "icon/clueSelected.svg", 24 },
    { "clueSelected_320", "icon/clueSelected.svg", 48 },
    { "clueNormal160", "icon/clueNormal.svg", 16 },
    { "clueNormal_240_h", "icon/clueNormal.svg", 24 },
    { "clueNormal_320", "icon/clueNormal.svg", 48 },
    { "homebanner_low", "icon/homebanner.svg", 360 },
    { "homebanner", "icon/homebanner.svg", 540 },
    { "homebanner_xx", "icon/homebanner.svg", 1080 },
    { "sam_low", "icon/sample.svg", 20 },
    { "sam_med", "icon/sample.svg", 30 },
    { "sam_high", "icon/sample.svg", 60 },
    { "tovraPdfLogo", "icon/tovraPdfLogo.svg", 192 },
};

// Columns: "LOW", "MEDIUM", "HIGH", "VERY_HIGH", "VERY_VERY_HIGH".
constexpr Def::Key KEYS[] {
    { "NoteTile1", { "noteTile1_160", SAME, SAME, "noteTile1_320_x", "noteTile1_320_xx" } },
    { "NoteTile2", { "noteTile2_160", SAME, SAME, "noteTile2_320_x", "noteTile2_320_xx" } },
    { "NoteTile3", { "noteTile3_160", SAME, SAME, "noteTile3_320_x", "noteTile3_320_xx" } },
    { "NoteTile4", { "noteTile4_160", SAME, SAME, "noteTile4_320_x", "noteTile4_320_xx" } },
    { "NoteTile5", { "noteTile5_160", SAME, SAME, "noteTile5_320_x", "noteTile5_320_xx" } },
    { "NoteTile6", { "noteTile6_160", SAME, SAME, "noteTile6_320_x", "noteTile6_320_xx" } },
    { "NoteTile7", { "noteTile7_160", SAME, SAME, "noteTile7_320_x", "noteTile7_320_xx" } },
    { "NoteTile8", { "noteTile8_160", SAME, SAME, "noteTile8_320_x", "noteTile8_320_xx" } },
    { "NoteTile9", { "noteTile9_160", SAME, SAME, "noteTile9_320_x", "noteTile9_320_xx" } },
    { "NoteTile10", { "noteTile10_160", SAME, SAME, "noteTile10_320_x", "noteTile10_320_xx" } },
    { "NoteTile11", { "noteTile11_160", SAME, SAME, "noteTile11_320_x", "noteTile11_320_xx" } },
    { "NoteTile12", { "noteTile12_160", SAME, SAME, "noteTile12_320_x", "noteTile12_320_xx" } },
    { "Note_Audio", { "noteAudio160", SAME, "noteAudio_240_h", SAME, "noteAudio_320_xx" } },
    { "Note_Video", { "noteVideo160", SAME, "noteVideo_240_h", SAME, "noteVideo_320_xx" } },
    { "Note_Attach", { "noteAttach160", SAME, "noteAttach_240_h", SAME, "noteAttach_320_xx" } },
    { "Note_Reminder",
        { "noteReminder160", SAME, "noteReminder_240_h", SAME, "noteReminder_320_xx" } },
    { "Note_Event", { "noteEvent160", SAME, "noteEvent_240_h", SAME, "noteEvent_320_xx" } },
    { "Note_Todo", { "noteTodo160", SAME, "noteTodo_240_h", SAME, "noteTodo_320_xx" } },
    { "Bullet", { "bullet160", SAME, SAME, SAME, SAME } },
    { "ClueSelected", { "clueSelected160", SAME, "clueSelected_240_h", SAME, "clueSelected_320" } },
    { "ClueNormal", { "clueNormal160", SAME, "clueNormal_240_h", SAME, "clueNormal_320" } },
    { "HomeBanner", { "homebanner_low", "homebanner", SAME, SAME, "homebanner_xx" } },
    { "Sample", { "sam_low", SAME, "sam_med", SAME, "sam_high" } },
    { "TovraPdfLogo", { "tovraPdfLogo", SAME, SAME, SAME, SAME } },
};

} // namespace

// The order follows the members of IconCatalogueDefinition; sets and alwaysHeld share a type, so
// swapping those two would still compile. The empty last list exempts no picture from release. The
// spans own nothing and the catalogue keeps a reference to this object, which works because the
// tables and DEFINITION have static storage.
const IconCatalogueDefinition IconModel::DEFINITION { SETS, SERVED, HELD, PICTURES, KEYS, {} };

// The base checks the token before it builds the catalogue, so a null or foreign token throws
// before a picture is rendered. AppModel.deviceRes has to be set before the first getInstance()
// call, since its value at that moment decides which pictures are held.
IconModel::IconModel(const Token *token)
    : SingleIconCatalogue(token, DEFINITION)
{
}
