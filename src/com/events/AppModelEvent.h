/*
 * Gives AppModel's dispatcher its event type and the names it can be raised with. A sender passes
 * one of the constants to AppModel::dispatchEvent, which takes it as a QString and wraps it in an
 * AppModelEvent. Because the name is all that travels, a value that a receiver needs has to be in
 * its AppModel field before the event is raised.
 */
#pragma once

#include "events/EventDispatcher.h"

// A plain named event of AppModel: only its name (type()); data stays empty.
// Receivers read what they need from AppModel's fields.
class AppModelEvent : public TextEvent
{
public:
    using TextEvent::TextEvent;

    static constexpr QLatin1StringView GET_ALERTS { "GetAlerts" };
    static constexpr QLatin1StringView INSERT_LAUNCH_INFO { "InsertLaunchInfo" };
    static constexpr QLatin1StringView UNLOAD_LISTEN_IN { "unloadListenIn" };
    static constexpr QLatin1StringView ENTER_PRESS { "enterPress" };
    static constexpr QLatin1StringView LOAD_MORE { "LoadMore" };
    static constexpr QLatin1StringView HIDE_MENU { "HIDE_MENU" };
    static constexpr QLatin1StringView ONE_TAG_DELETED { "oneTagDeleted" };
    static constexpr QLatin1StringView CLOSE_POPUP { "closePopup" };
    // Spelled with a capital L, unlike "unloadListenIn", so use the constant rather than typing
    // the text.
    static constexpr QLatin1StringView UNLOAD_PDF_POPUP { "unLoadPDFPopup" };
    static constexpr QLatin1StringView GET_SELECTED_NOTE { "getSelectedNote" };
    // Begins with the whole text of UNLOAD_LISTEN_IN, so the two are told apart only by comparing
    // full names, not prefixes.
    static constexpr QLatin1StringView UNLOAD_LISTEN_IN_RESULT { "unloadListenInResult" };
    static constexpr QLatin1StringView VOICE_TAG_SEARCH { "voiceTagSearch" };
    static constexpr QLatin1StringView VOICE_TAG_RECOMMENDATION { "voiceTagRecommendation" };
    static constexpr QLatin1StringView SHOW_VOICE_COMMAND { "showVoiceCommand" };
    // The Confirm bar of a VoiceCommandRenderer row leads here; the words as the user edited them
    // cannot ride on the event itself.
    static constexpr QLatin1StringView EXECUTE_VOICE_COMMAND { "executeVoiceCommand" };
    static constexpr QLatin1StringView ACTIVATE_LISTENING { "ActivateListening" };
    // The outcome is the name itself: with no data to hold a flag, this and the next two each need
    // their own event.
    static constexpr QLatin1StringView IS_IN_CONTACT { "isInContact" };
    static constexpr QLatin1StringView IS_NOT_IN_CONTACT { "isNotInContact" };
    static constexpr QLatin1StringView IS_INVITED_OR_REQUESTED { "isInvitedOrRequested" };
    static constexpr QLatin1StringView SHARE_DB_N_UPLOAD { "shareDBnUpload" };
    static constexpr QLatin1StringView SHARE_UPLOAD_STATUS { "shareUploadStatus" };
    static constexpr QLatin1StringView SHARE_CANCELLED { "shareCancelled" };
    static constexpr QLatin1StringView SHOW_PROGRESS_STATUS { "showProgressStatus" };
    static constexpr QLatin1StringView DOWNLOAD_PROGRESS_STATUS { "downloadProgressStatus" };
    static constexpr QLatin1StringView DOWNLOADING_SHARED_NOTE { "downloadingSharedNote" };
    static constexpr QLatin1StringView MERGE_CANCELLED { "mergeCancelled" };
    static constexpr QLatin1StringView DOWNLOAD_UNRETRIEVED_NOTE { "downloadUnretrievedNote" };
    static constexpr QLatin1StringView DELETE_SELECTED_CHATS { "deleteSelectedChats" };
    static constexpr QLatin1StringView REFRESH_CHAT_MEDIA { "RefreshChatMedia" };
    static constexpr QLatin1StringView IS_SCROLLING { "isScrolling" };
    static constexpr QLatin1StringView SYNC_STARTED { "SYNC_STARTED" };
    static constexpr QLatin1StringView SYNC_ERROR { "SYNC_ERROR" };
    static constexpr QLatin1StringView TABLE_SYNCED { "TableSynced" };
    // From here down the kind of item is part of the name, since the event has no field to tell a
    // picture from a video.
    static constexpr QLatin1StringView UPLOAD_PICTURE { "UPLOAD_PICTURE" };
    static constexpr QLatin1StringView UPLOAD_THUMB { "UPLOAD_THUMB" };
    static constexpr QLatin1StringView UPLOAD_VIDEO { "UPLOAD_VIDEO" };
    static constexpr QLatin1StringView UPLOAD_VIDEO_THUMB { "UPLOAD_VIDEO_THUMB" };
    static constexpr QLatin1StringView UPLOAD_AUDIO { "UPLOAD_AUDIO" };
    static constexpr QLatin1StringView UPLOAD_FILE { "UPLOAD_FILE" };
    static constexpr QLatin1StringView UPLOAD_RECOMMENDATION { "UPLOAD_RECOMMENDATION" };
};
