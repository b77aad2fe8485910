#pragma once

// The sync pop-up's name on the pop-up stack. The back key and the search bar
// test it and leave that pop-up open, so it lives apart from the pop-up itself.
inline constexpr char SYNC_POPUP_NAME[] = "SyncPopup";
