#pragma once

#include "events/EventDispatcher.h"

// A plain named event of AppModel: only its name (type()); data stays empty.
// Receivers read what they need from AppModel's fields.
class AppModelEvent : public TextEvent
{
public:
    using TextEvent::TextEvent;

    static constexpr auto GET_ALERTS = "GetAlerts";
    static constexpr auto INSERT_LAUNCH_INFO = "InsertLaunchInfo";
    static constexpr auto UNLOAD_LISTEN_IN = "unloadListenIn";
    static constexpr auto ENTER_PRESS = "enterPress";
    static constexpr auto LOAD_MORE = "LoadMore";
    static constexpr auto HIDE_MENU = "HIDE_MENU";
    static constexpr auto ONE_TAG_DELETED = "oneTagDeleted";
    static constexpr auto CLOSE_POPUP = "closePopup";
    static constexpr auto UNLOAD_PDF_POPUP = "unLoadPDFPopup";
    static constexpr auto GET_SELECTED_NOTE = "getSelectedNote";
    static constexpr auto UNLOAD_LISTEN_IN_RESULT = "unloadListenInResult";
    static constexpr auto VOICE_TAG_SEARCH = "voiceTagSearch";
    static constexpr auto VOICE_TAG_RECOMMENDATION = "voiceTagRecommendation";
    static constexpr auto SHOW_VOICE_COMMAND = "showVoiceCommand";
    static constexpr auto EXECUTE_VOICE_COMMAND = "executeVoiceCommand";
    static constexpr auto ACTIVATE_LISTENING = "ActivateListening";
    static constexpr auto IS_IN_CONTACT = "isInContact";
    static constexpr auto IS_NOT_IN_CONTACT = "isNotInContact";
    static constexpr auto IS_INVITED_OR_REQUESTED = "isInvitedOrRequested";
    static constexpr auto SHARE_DB_N_UPLOAD = "shareDBnUpload";
    static constexpr auto SHARE_UPLOAD_STATUS = "shareUploadStatus";
    static constexpr auto SHARE_CANCELLED = "shareCancelled";
    static constexpr auto SHOW_PROGRESS_STATUS = "showProgressStatus";
    static constexpr auto DOWNLOAD_PROGRESS_STATUS = "downloadProgressStatus";
    static constexpr auto DOWNLOADING_SHARED_NOTE = "downloadingSharedNote";
    static constexpr auto MERGE_CANCELLED = "mergeCancelled";
    static constexpr auto DOWNLOAD_UNRETRIEVED_NOTE = "downloadUnretrievedNote";
    static constexpr auto DELETE_SELECTED_CHATS = "deleteSelectedChats";
    static constexpr auto REFRESH_CHAT_MEDIA = "RefreshChatMedia";
    static constexpr auto IS_SCROLLING = "isScrolling";
    static constexpr auto SYNC_STARTED = "SYNC_STARTED";
    static constexpr auto SYNC_ERROR = "SYNC_ERROR";
    static constexpr auto TABLE_SYNCED = "TableSynced";
    static constexpr auto UPLOAD_PICTURE = "UPLOAD_PICTURE";
    static constexpr auto UPLOAD_THUMB = "UPLOAD_THUMB";
    static constexpr auto UPLOAD_VIDEO = "UPLOAD_VIDEO";
    static constexpr auto UPLOAD_VIDEO_THUMB = "UPLOAD_VIDEO_THUMB";
    static constexpr auto UPLOAD_AUDIO = "UPLOAD_AUDIO";
    static constexpr auto UPLOAD_FILE = "UPLOAD_FILE";
    static constexpr auto UPLOAD_RECOMMENDATION = "UPLOAD_RECOMMENDATION";
};
