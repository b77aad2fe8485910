/*
 * Describes the icons of headers and dialogs, and the logo in several sizes, as constant tables
 * for the shared catalogue code. Pictures are reached in two ways: by key, through the set that
 * serves the density class, or by name, through accessors such as largeLogo(). The second way does
 * not look at the density class, so a picture read like that has to be listed in ALWAYS_HELD, or
 * it is null on the classes whose sets do not use it.
 */
#include "com/model/icon/HeaderIconModel.h"

namespace {

using Def = IconCatalogueDefinition;

// Columns of KEYS, from left to right. The order also gives "same" its meaning: an XHDPI cell with
// "same" takes the HDPI picture because HDPI stands just before it.
constexpr const char *SETS[] { "LDPI", "HDPI", "XHDPI", "XXHDPI" };

// Class names are compared as exact text, and the row with the null name takes whatever is left,
// "VERY_VERY_HIGH" included. That row has to stay last, or the constructor throws.
constexpr Def::Served SERVED[] {
    { "LOW", "LDPI" },
    { "MEDIUM", "LDPI" },
    { "HIGH", "HDPI" },
    { "VERY_HIGH", "XHDPI" },
    { nullptr, "XXHDPI" },
};

// "HIGH" and "VERY_HIGH" keep both middle sets, which costs little: nearly all XHDPI cells are
// "same", so just the logo and listenIn have a second size. On "HIGH", tovraIcon_240_h and
// listenIn_240_h are drawn among the first and their 64 pixel versions after the pictures of the
// serving set; on "VERY_HIGH" it is the other way round.
constexpr Def::Held HELD[] {
    { "LOW", { "LDPI" } },
    { "MEDIUM", { "LDPI" } },
    { "HIGH", { "HDPI", "XHDPI" } },
    { "VERY_HIGH", { "HDPI", "XHDPI" } },
    { nullptr, { "XXHDPI" } },
};

constexpr Def::Picture PICTURES[] {
    { "tovraIcon_160", "logo.svg", 32 },
    { "tovraIcon_240_h", "logo.svg", 48 },
    { "tovraIcon_320_x", "logo.svg", 64 },
    { "tovraIcon_320_xx", "logo.svg", 96 },
    { "listenIn_160", "header/listenIn.svg", 32 },
    { "listenIn_240_h", "header/listenIn.svg", 48 },
    { "listenIn_320_x", "header/listenIn.svg", 64 },
    { "listenIn_320_xx", "header/listenIn.svg", 96 },
    { "recommendation_160", "header/recommendation.svg", 32 },
    { "recommendation_240_h", "header/recommendation.svg", 48 },
    { "recommendation_320_xx", "header/recommendation.svg", 96 },
    { "addNote_160", "header/addNote.svg", 32 },
    { "addNote_240_h", "header/addNote.svg", 48 },
    { "addNote_320_xx", "header/addNote.svg", 96 },
    { "addReminder_160", "header/addReminder.svg", 32 },
    { "addReminder_240_h", "header/addReminder.svg", 48 },
    { "addReminder_320_xx", "header/addReminder.svg", 96 },
    { "addEvent_160", "header/addEvent.svg", 32 },
    { "addEvent_240_h", "header/addEvent.svg", 48 },
    { "addEvent_320_xx", "header/addEvent.svg", 96 },
    { "addTodo_160", "header/addTodo.svg", 32 },
    { "addTodo_240_h", "header/addTodo.svg", 48 },
    { "addTodo_320_xx", "header/addTodo.svg", 96 },
    { "addNotebook_160", "header/addNotebook.svg", 32 },
    { "addNotebook_240_h", "header/addNotebook.svg", 48 },
    { "addNotebook_320_xx", "header/addNotebook.svg", 96 },
    { "addAudio_160", "header/addAudio.svg", 32 },
    { "addAudio_240_h", "header/addAudio.svg", 48 },
    { "addAudio_320_xx", "header/addAudio.svg", 96 },
    { "addPicture_160", "header/addPicture.svg", 32 },
    { "addPicture_240_h", "header/addPicture.svg", 48 },
    { "addPicture_320_xx", "header/addPicture.svg", 96 },
    { "addVideo_160", "header/addVideo.svg", 32 },
    { "addVideo_240_h", "header/addVideo.svg", 48 },
    { "addVideo_320_xx", "header/addVideo.svg", 96 },
    { "menu_160", "header/menu.svg", 32 },
    { "menu_240_h", "header/menu.svg", 48 },
    { "menu_320_xx", "header/menu.svg", 96 },
    { "color_160", "header/color.svg", 32 },
    { "color_240_h", "header/color.svg", 48 },
    { "color_320_xx", "header/color.svg", 96 },
    { "wallpaper_160", "header/wallpaper.svg", 32 },
    { "wallpaper_240_h", "header/wallpaper.svg", 48 },
    { "wallpaper_320_xx", "header/wallpaper.svg", 96 },
    { "edit_160", "header/edit.svg", 32 },
    { "edit_240_h", "header/edit.svg", 48 },
    { "edit_320_xx", "header/edit.svg", 96 },
    { "editItem_160", "header/editItem.svg", 32 },
    { "editItem_240_h", "header/editItem.svg", 48 },
    { "editItem_320_xx", "header/editItem.svg", 96 },
    { "attach_160", "header/attach.svg", 32 },
    { "attach_240_h", "header/attach.svg", 48 },
    { "attach_320_xx", "header/attach.svg", 96 },
    { "cancel_160", "header/cancel.svg", 32 },
    { "cancel_240_h", "header/cancel.svg", 48 },
    { "cancel_320_xx", "header/cancel.svg", 96 },
    { "done_160", "header/done.svg", 32 },
    { "done_240_h", "header/done.svg", 48 },
    { "done_320_xx", "header/done.svg", 96 },
    { "audio_160", "header/audio.svg", 32 },
    { "audio_240_h", "header/audio.svg", 48 },
    { "audio_320_xx", "header/audio.svg", 96 },
    { "camera_160", "header/camera.svg", 32 },
    { "camera_240_h", "header/camera.svg", 48 },
    { "camera_320_xx", "header/camera.svg", 96 },
    { "reminders_160", "header/reminders.svg", 32 },
    { "reminders_240_h", "header/reminders.svg", 48 },
    { "reminders_320_xx", "header/reminders.svg", 96 },
    { "video_160", "header/video.svg", 32 },
    { "video_240_h", "header/video.svg", 48 },
    { "video_320_xx", "header/video.svg", 96 },
    { "qNote_160", "header/qNote.svg", 32 },
    { "qNote_240_h", "header/qNote.svg", 48 },
    { "qNote_320_xx", "header/qNote.svg", 96 },
    { "search_160", "header/search.svg", 32 },
    { "search_240_h", "header/search.svg", 48 },
    { "search_320_xx", "header/search.svg", 96 },
    { "share_160", "header/share.svg", 32 },
    { "share_240_h", "header/share.svg", 48 },
    { "share_320_xx", "header/share.svg", 96 },
    { "delete_160", "header/delete.svg", 32 },
    { "delete_240_h", "header/delete.svg", 48 },
    { "delete_320_xx", "header/delete.svg", 96 },
    { "exportPDF_160", "header/exportPDF.svg", 32 },
    { "exportPDF_240_h", "header/exportPDF.svg", 48 },
    { "exportPDF_320_xx", "header/exportPDF.svg", 96 },
    { "email_160", "header/email.svg", 32 },
    { "email_240_h", "header/email.svg", 48 },
    { "email_320_xx", "header/email.svg", 96 },
    { "addContact_160", "header/addContact.svg", 32 },
    { "addContact_240_h", "header/addContact.svg", 48 },
    { "addContact_320_xx", "header/addContact.svg", 96 },
    { "forward_160", "header/forward.svg", 32 },
    { "forward_240_h", "header/forward.svg", 48 },
    { "forward_320_xx", "header/forward.svg", 96 },
    { "copyText_160", "header/copyText.svg", 32 },
    { "copyText_240_h", "header/copyText.svg", 48 },
    { "copyText_320_xx", "header/copyText.svg", 96 },
    { "news", "header/news.svg", 48 },
    { "rltdSearch", "header/rltdSearch.svg", 48 },
    { "logo114", "logo.svg", 114 },
    { "logo128", "logo.svg", 128 },
    { "logo192", "logo.svg", 192 },
    { "logo256", "logo.svg", 256 },
};

// Each row has one cell per set, in the order of SETS. For "Menu" on "VERY_HIGH" the third column
// is read, "same" has been replaced by menu_240_h, and the 48 pixel picture is returned. A null
// cell leads to the fallback icon, so "TovraIconMed" has a picture only where LDPI is served; that
// includes "LOW", which reads the same column as "MEDIUM" and would also get the 48 pixel logo.
constexpr Def::Key KEYS[] {
    { "TovraIcon", { "tovraIcon_160", "tovraIcon_240_h", "tovraIcon_320_x", "tovraIcon_320_xx" } },
    // The HDPI logo, asked for only on "MEDIUM" devices.
    { "TovraIconMed", { "tovraIcon_240_h", nullptr, nullptr, nullptr } },
    { "ListenIn", { "listenIn_160", "listenIn_240_h", "listenIn_320_x", "listenIn_320_xx" } },
    { "Recommendation",
        { "recommendation_160", "recommendation_240_h", IconCatalogue::SAME,
            "recommendation_320_xx" } },
    { "AddNote", { "addNote_160", "addNote_240_h", IconCatalogue::SAME, "addNote_320_xx" } },
    { "AddReminder",
        { "addReminder_160", "addReminder_240_h", IconCatalogue::SAME, "addReminder_320_xx" } },
    { "AddEvent", { "addEvent_160", "addEvent_240_h", IconCatalogue::SAME, "addEvent_320_xx" } },
    { "AddTodo", { "addTodo_160", "addTodo_240_h", IconCatalogue::SAME, "addTodo_320_xx" } },
    { "AddNotebook",
        { "addNotebook_160", "addNotebook_240_h", IconCatalogue::SAME, "addNotebook_320_xx" } },
    { "AddAudio", { "addAudio_160", "addAudio_240_h", IconCatalogue::SAME, "addAudio_320_xx" } },
    { "AddPicture",
        { "addPicture_160", "addPicture_240_h", IconCatalogue::SAME, "addPicture_320_xx" } },
    { "AddVideo", { "addVideo_160", "addVideo_240_h", IconCatalogue::SAME, "addVideo_320_xx" } },
    { "Menu", { "menu_160", "menu_240_h", IconCatalogue::SAME, "menu_320_xx" } },
    { "Color", { "color_160", "color_240_h", IconCatalogue::SAME, "color_320_xx" } },
    { "Wallpaper",
        { "wallpaper_160", "wallpaper_240_h", IconCatalogue::SAME, "wallpaper_320_xx" } },
    { "Edit", { "edit_160", "edit_240_h", IconCatalogue::SAME, "edit_320_xx" } },
    { "EditItem", { "editItem_160", "editItem_240_h", IconCatalogue::SAME, "editItem_320_xx" } },
    { "Attach", { "attach_160", "attach_240_h", IconCatalogue::SAME, "attach_320_xx" } },
    { "Cancel", { "cancel_160", "cancel_240_h", IconCatalogue::SAME, "cancel_320_xx" } },
    { "Done", { "done_160", "done_240_h", IconCatalogue::SAME, "done_320_xx" } },
    { "Audio", { "audio_160", "audio_240_h", IconCatalogue::SAME, "audio_320_xx" } },
    { "Camera", { "camera_160", "camera_240_h", IconCatalogue::SAME, "camera_320_xx" } },
    { "Reminders",
        { "reminders_160", "reminders_240_h", IconCatalogue::SAME, "reminders_320_xx" } },
    { "Video", { "video_160", "video_240_h", IconCatalogue::SAME, "video_320_xx" } },
    { "QNote", { "qNote_160", "qNote_240_h", IconCatalogue::SAME, "qNote_320_xx" } },
    { "Search", { "search_160", "search_240_h", IconCatalogue::SAME, "search_320_xx" } },
    { "Share", { "share_160", "share_240_h", IconCatalogue::SAME, "share_320_xx" } },
    { "Delete", { "delete_160", "delete_240_h", IconCatalogue::SAME, "delete_320_xx" } },
    { "ExportPDF",
        { "exportPDF_160", "exportPDF_240_h", IconCatalogue::SAME, "exportPDF_320_xx" } },
    { "Email", { "email_160", "email_240_h", IconCatalogue::SAME, "email_320_xx" } },
    { "AddContact",
        { "addContact_160", "addContact_240_h", IconCatalogue::SAME, "addContact_320_xx" } },
    { "Forward", { "forward_160", "forward_240_h", IconCatalogue::SAME, "forward_320_xx" } },
    { "Copy_Text", { "copyText_160", "copyText_240_h", IconCatalogue::SAME, "copyText_320_xx" } },
};

// The pictures read by name and every header logo.
constexpr const char *ALWAYS_HELD[] {
    "news",
    "rltdSearch",
    "share_160",
    "share_240_h",
    "share_320_xx",
    "logo114",
    "logo128",
    "logo192",
    "logo256",
    "tovraIcon_160",
    "tovraIcon_240_h",
    "tovraIcon_320_x",
    "tovraIcon_320_xx",
};

} // namespace

// The initialisers are matched to the members by position. SETS and ALWAYS_HELD have the same
// element type, so exchanging them would still compile; the constructor would then throw, since
// the set names in SERVED would be unknown.
const IconCatalogueDefinition HeaderIconModel::DEFINITION { SETS, SERVED, HELD, PICTURES, KEYS,
    ALWAYS_HELD };

// The base class reads AppModel's deviceRes while it is being built and holds pictures for that
// class alone, whereas getIcon() reads deviceRes again on each call. If the class went from "LOW"
// to "HIGH" afterwards, "Menu" would lead to menu_240_h, which is not held, and a null image would
// come back. A change between "HIGH" and "VERY_HIGH" does no harm, as both keep the same two sets.
HeaderIconModel::HeaderIconModel(const Token *token)
    : SingleIconCatalogue(token, DEFINITION)
{
}

// Returns a reference into the catalogue, valid as long as the catalogue lives. The first call may
// take noticeably longer than later ones: the large logos are grouped with the other logo sizes
// held only through ALWAYS_HELD, and the whole group is drawn before the call returns. On "HIGH"
// that is six pictures, the four large ones, tovraIcon_160 and tovraIcon_320_xx.
const QImage &HeaderIconModel::largeLogo(int width) const
{
    // Widths are matched exactly and not rounded to the nearest size.
    switch (width) {
    case 114:
        return picture(QLatin1StringView("logo114"));
    case 192:
        return picture(QLatin1StringView("logo192"));
    case 256:
        return picture(QLatin1StringView("logo256"));
    // Covers 128 itself and each width without a case of its own, so 200 gives the 128 pixel logo
    // and not the 192 pixel one. A new size needs a row in PICTURES, an entry in ALWAYS_HELD and a
    // case here.
    default:
        return picture(QLatin1StringView("logo128"));
    }
}
