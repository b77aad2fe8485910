/*
 * Describes a set of icons purely as constant tables; checking, lookup and drawing are done by the
 * base class. A lookup goes from the density class through SERVED to a set, from the set's place
 * in SETS to a column of KEYS, and from the name in that cell to a row of PICTURES. These names
 * are matched as text when the catalogue is made, so a misspelt set or picture name compiles and
 * then throws at the first getInstance().
 */
#include "com/model/icon/CardIconModel.h"

namespace {

using Def = IconCatalogueDefinition;

// The order counts: the first cell of a row in KEYS belongs to the first set here, and so on. A
// set put in the middle needs a new cell at the same place in every key.
constexpr const char *SETS[] { "LDPI", "HDPI", "XXHDPI" };

constexpr Def::Served SERVED[] {
    { "LOW", "LDPI" },
    { "MEDIUM", "LDPI" },
    { "HIGH", "HDPI" },
    { "VERY_HIGH", "HDPI" },
    { nullptr, "XXHDPI" },
};

// Has to keep at least the set that SERVED names for the same class. A served set that is not kept
// gives null images instead of the fallback icon, because the cell is found but its picture is not
// drawn.
constexpr Def::Held HELD[] {
    { "LOW", { "LDPI" } },
    { "MEDIUM", { "LDPI" } },
    { "HIGH", { "HDPI" } },
    { "VERY_HIGH", { "HDPI" } },
    { nullptr, { "XXHDPI" } },
};

// The three widths of a drawing keep the ratio 1 : 1.5 : 3, as in 24, 36 and 72 pixels; user_Pic
// is twice as large in each set.
constexpr Def::Picture PICTURES[] {
    { "notebook_160", "card/notebook.svg", 24 },
    { "notebook_240_h", "card/notebook.svg", 36 },
    { "notebook_320_xx", "card/notebook.svg", 72 },
    { "attach_160", "card/attach.svg", 24 },
    { "attach_240_h", "card/attach.svg", 36 },
    { "attach_320_xx", "card/attach.svg", 72 },
    { "reminder_160", "card/reminder.svg", 24 },
    { "reminder_240_h", "card/reminder.svg", 36 },
    { "reminder_320_xx", "card/reminder.svg", 72 },
    { "event_160", "card/event.svg", 24 },
    { "event_240_h", "card/event.svg", 36 },
    { "event_320_xx", "card/event.svg", 72 },
    { "todoList_160", "card/todoList.svg", 24 },
    { "todoList_240_h", "card/todoList.svg", 36 },
    { "todoList_320_xx", "card/todoList.svg", 72 },
    { "audio_160", "card/audio.svg", 24 },
    { "audio_240_h", "card/audio.svg", 36 },
    { "audio_320_xx", "card/audio.svg", 72 },
    { "greenAudio_160", "card/greenAudio.svg", 24 },
    { "greenAudio_240_h", "card/greenAudio.svg", 36 },
    { "greenAudio_320_xx", "card/greenAudio.svg", 72 },
    { "time_160", "card/time.svg", 24 },
    { "time_240_h", "card/time.svg", 36 },
    { "time_320_xx", "card/time.svg", 72 },
    { "date_160", "card/date.svg", 24 },
    { "date_240_h", "card/date.svg", 36 },
    { "date_320_xx", "card/date.svg", 72 },
    { "weblink_160", "card/weblink.svg", 24 },
    { "weblink_240_h", "card/weblink.svg", 36 },
    { "weblink_320_xx", "card/weblink.svg", 72 },
    { "noteUpload_160", "card/noteUpload.svg", 24 },
    { "noteUpload_240_h", "card/noteUpload.svg", 36 },
    { "noteUpload_320_xx", "card/noteUpload.svg", 72 },
    { "noteDownload_160", "card/noteDownload.svg", 24 },
    { "noteDownload_240_h", "card/noteDownload.svg", 36 },
    { "noteDownload_320_xx", "card/noteDownload.svg", 72 },
    { "download_160", "card/download.svg", 24 },
    { "download_240_h", "card/download.svg", 36 },
    { "download_320_xx", "card/download.svg", 72 },
    { "user_Pic_160", "card/user_Pic.svg", 48 },
    { "user_Pic_240_h", "card/user_Pic.svg", 72 },
    { "user_Pic_320_xx", "card/user_Pic.svg", 144 },
    { "search_160", "card/search.svg", 24 },
    { "search_240_h", "card/search.svg", 36 },
    { "search_320_xx", "card/search.svg", 72 },
    { "attachBlack_160", "card/attachBlack.svg", 24 },
    { "attachBlack_240_h", "card/attachBlack.svg", 36 },
    { "attachBlack_320_xx", "card/attachBlack.svg", 72 },
    { "audioBlack_160", "card/audioBlack.svg", 24 },
    { "audioBlack_240_h", "card/audioBlack.svg", 36 },
    { "audioBlack_320_xx", "card/audioBlack.svg", 72 },
};

constexpr Def::Key KEYS[] {
    { "Card_Notebook", { "notebook_160", "notebook_240_h", "notebook_320_xx" } },
    { "Card_Attach", { "attach_160", "attach_240_h", "attach_320_xx" } },
    { "Card_Reminder", { "reminder_160", "reminder_240_h", "reminder_320_xx" } },
    { "Card_Event", { "event_160", "event_240_h", "event_320_xx" } },
    { "Card_TodoList", { "todoList_160", "todoList_240_h", "todoList_320_xx" } },
    { "Card_Audio", { "audio_160", "audio_240_h", "audio_320_xx" } },
    { "Green_Audio", { "greenAudio_160", "greenAudio_240_h", "greenAudio_320_xx" } },
    { "TIME", { "time_160", "time_240_h", "time_320_xx" } },
    { "DATE", { "date_160", "date_240_h", "date_320_xx" } },
    { "Weblink", { "weblink_160", "weblink_240_h", "weblink_320_xx" } },
    { "Note_Upload", { "noteUpload_160", "noteUpload_240_h", "noteUpload_320_xx" } },
    { "Note_Download", { "noteDownload_160", "noteDownload_240_h", "noteDownload_320_xx" } },
    { "Download", { "download_160", "download_240_h", "download_320_xx" } },
    { "User_Pic", { "user_Pic_160", "user_Pic_240_h", "user_Pic_320_xx" } },
    { "Search", { "search_160", "search_240_h", "search_320_xx" } },
    { "Card_Attach_Black", { "attachBlack_160", "attachBlack_240_h", "attachBlack_320_xx" } },
    { "Card_Audio_Black", { "audioBlack_160", "audioBlack_240_h", "audioBlack_320_xx" } },
};

// On "HIGH" the set in use holds user_Pic_240_h, and this entry adds the 144 pixel picture as a
// separate drawing of the same file. Where XXHDPI is served it is held already and the entry
// changes nothing.
constexpr const char *ALWAYS_HELD[] { "user_Pic_320_xx" };

} // namespace

// The catalogue keeps a reference to this object, and its spans point into the tables above, so
// all of them need static storage.
const IconCatalogueDefinition CardIconModel::DEFINITION { SETS, SERVED, HELD, PICTURES, KEYS,
    ALWAYS_HELD };

CardIconModel::CardIconModel(const Token *token)
    : SingleIconCatalogue(token, DEFINITION)
{
}
