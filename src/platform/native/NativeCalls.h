#pragma once

#include <QLatin1StringView>
#include <QString>
#include <span>

// Every call the app makes on its native extension, named once for both
// sides: the wrappers send these names and the desktop's native layer
// dispatches on the same constants, so a name cannot differ between the two.
// The table below lists each call with what it answers and what a desktop
// does with it; tests walk it.
namespace NativeCalls {

// What the native side answers to a call.
enum class Answer {
    Nothing,
    Notice, // one status notice on the calling context, with the entry's code
            // (a transfer's progress notices come first, with the same code)
    Notices, // the context's notices, heard while a wrapper is subscribed
    Value, // a value returned by the call itself
};

// What the desktop's native layer does with a call.
enum class OnDesktop {
    Served, // a handler of its own
    NoWork, // an initialisation that needs nothing on a desktop
    NotOnDesktop, // a service a desktop lacks: accepted, nothing happens
};

struct Call
{
    QLatin1StringView context;
    QLatin1StringView function;
    Answer answer;
    QLatin1StringView code; // the notice's code, for Answer::Notice
    OnDesktop desktop;
};

namespace GCM {
inline constexpr QLatin1StringView Context { "GCM" };
inline constexpr QLatin1StringView initGCM { "initGCM" };
inline constexpr QLatin1StringView Register { "Register" };
inline constexpr QLatin1StringView SendMessage { "SendMessage" };
inline constexpr QLatin1StringView GroupMessage { "GroupMessage" };
inline constexpr QLatin1StringView FileTransfer { "FileTransfer" };
inline constexpr QLatin1StringView GetAllContactEmails { "GetAllContactEmails" };
// Answers to requests; texts the server pushes.
inline constexpr QLatin1StringView REGISTERED { "REGISTERED" };
inline constexpr QLatin1StringView RETRIEVE_NOTE { "RETRIEVE_NOTE" };
} // namespace GCM

namespace ToastMessage {
inline constexpr QLatin1StringView Context { "ToastMessage" };
inline constexpr QLatin1StringView showToastMessage { "showToastMessage" };
inline constexpr QLatin1StringView clearNotification { "clearNotification" };
inline constexpr QLatin1StringView shutdownS3TransferManager { "shutdownS3TransferManager" };
inline constexpr QLatin1StringView downloadAllFriendsProfilePic { "downloadAllFriendsProfilePic" };
// Not shown: takes down the notice on screen.
inline constexpr QLatin1StringView HIDE_DOUBLE_TAP_MSG { "HIDE_DOUBLE_TAP_MSG" };
} // namespace ToastMessage

namespace Contacts {
inline constexpr QLatin1StringView Context { "Contacts" };
inline constexpr QLatin1StringView initContacts { "initContacts" };
inline constexpr QLatin1StringView emailNote { "emailNote" };
} // namespace Contacts

namespace VoiceInput {
inline constexpr QLatin1StringView Context { "VoiceInput" };
inline constexpr QLatin1StringView isSupported { "isSupported" };
inline constexpr QLatin1StringView voiceInputListen { "voiceInputListen" };
inline constexpr QLatin1StringView voiceResponse { "voiceResponse" };
inline constexpr QLatin1StringView readMessage { "readMessage" };
inline constexpr QLatin1StringView getDeviceInfo { "getDeviceInfo" };
inline constexpr QLatin1StringView DEVICE_INFO { "DEVICE_INFO" };
} // namespace VoiceInput

namespace Camera {
inline constexpr QLatin1StringView Context { "Camera" };
inline constexpr QLatin1StringView initCamera { "initCamera" };
inline constexpr QLatin1StringView isCameraSupported { "isCameraSupported" };
inline constexpr QLatin1StringView captureFromCamera { "captureFromCamera" };
inline constexpr QLatin1StringView captureFromAttachment { "captureFromAttachment" };
inline constexpr QLatin1StringView playAudio { "playAudio" };
inline constexpr QLatin1StringView playVideo { "playVideo" };
inline constexpr QLatin1StringView ITEM_CAPTURED { "ITEM_CAPTURED" };
} // namespace Camera

namespace Recommendations {
inline constexpr QLatin1StringView Context { "Recommendations" };
inline constexpr QLatin1StringView searchRecommendation { "searchRecommendation" };
inline constexpr QLatin1StringView RESULT_FOUND { "RESULT_FOUND" };
} // namespace Recommendations

namespace Location {
inline constexpr QLatin1StringView Context { "Location" };
inline constexpr QLatin1StringView searchLocation { "searchLocation" };
inline constexpr QLatin1StringView getLocation { "getLocation" };
inline constexpr QLatin1StringView LOCATION_FOUND { "LOCATION_FOUND" };
// Answers other than an address or a place.
inline constexpr QLatin1StringView AddressError { "Error" };
inline constexpr QLatin1StringView NoAddress { "Can't get Address!" };
inline constexpr QLatin1StringView LOCATION_ALREADY_REGISTERED { "LOCATION_ALREADY_REGISTERED" };
inline constexpr QLatin1StringView GPS_IS_OFF { "GPS_IS_OFF" };
inline constexpr QLatin1StringView NO_INTERNET_CONNECTION { "NO_INTERNET_CONNECTION" };
} // namespace Location

namespace OpenPDF {
inline constexpr QLatin1StringView Context { "OpenPDF" };
inline constexpr QLatin1StringView openFile { "openFile" };
} // namespace OpenPDF

namespace Alarm {
inline constexpr QLatin1StringView Context { "Alarm" };
inline constexpr QLatin1StringView initAlarm { "initAlarm" };
inline constexpr QLatin1StringView setAlarm { "setAlarm" };
} // namespace Alarm

namespace Vibrate {
inline constexpr QLatin1StringView Context { "Vibrate" };
inline constexpr QLatin1StringView vibrateMe { "vibrateMe" };
} // namespace Vibrate

inline constexpr Call Table[] = {
    // Server requests (the launch report awaits no answer), transfers and
    // the device's contact addresses.
    { GCM::Context, GCM::initGCM, Answer::Nothing, {}, OnDesktop::Served },
    { GCM::Context, GCM::Register, Answer::Notice, GCM::REGISTERED, OnDesktop::Served },
    { GCM::Context, GCM::SendMessage, Answer::Notice, GCM::REGISTERED, OnDesktop::Served },
    { GCM::Context, GCM::GroupMessage, Answer::Notice, GCM::REGISTERED, OnDesktop::Served },
    { GCM::Context, GCM::FileTransfer, Answer::Notice, GCM::REGISTERED, OnDesktop::Served },
    { GCM::Context, GCM::GetAllContactEmails, Answer::Notice, GCM::REGISTERED, OnDesktop::Served },

    { ToastMessage::Context, ToastMessage::showToastMessage, Answer::Nothing, {},
        OnDesktop::Served },
    { ToastMessage::Context, ToastMessage::clearNotification, Answer::Nothing, {},
        OnDesktop::Served },
    { ToastMessage::Context, ToastMessage::shutdownS3TransferManager, Answer::Nothing, {},
        OnDesktop::Served },
    { ToastMessage::Context, ToastMessage::downloadAllFriendsProfilePic, Answer::Nothing, {},
        OnDesktop::Served },

    // A desktop has no mail composer that takes attachments.
    { Contacts::Context, Contacts::initContacts, Answer::Nothing, {}, OnDesktop::NoWork },
    { Contacts::Context, Contacts::emailNote, Answer::Nothing, {}, OnDesktop::NotOnDesktop },

    { VoiceInput::Context, VoiceInput::isSupported, Answer::Value, {}, OnDesktop::Served },
    { VoiceInput::Context, VoiceInput::voiceInputListen, Answer::Notices, {}, OnDesktop::Served },
    { VoiceInput::Context, VoiceInput::voiceResponse, Answer::Notices, {}, OnDesktop::Served },
    // Heard by the wrappers subscribed for their own calls.
    { VoiceInput::Context, VoiceInput::readMessage, Answer::Notices, {}, OnDesktop::Served },
    { VoiceInput::Context, VoiceInput::getDeviceInfo, Answer::Notice, VoiceInput::DEVICE_INFO,
        OnDesktop::Served },

    { Camera::Context, Camera::initCamera, Answer::Nothing, {}, OnDesktop::NoWork },
    { Camera::Context, Camera::isCameraSupported, Answer::Value, {}, OnDesktop::Served },
    { Camera::Context, Camera::captureFromCamera, Answer::Notice, Camera::ITEM_CAPTURED,
        OnDesktop::Served },
    { Camera::Context, Camera::captureFromAttachment, Answer::Notice, Camera::ITEM_CAPTURED,
        OnDesktop::Served },
    { Camera::Context, Camera::playAudio, Answer::Nothing, {}, OnDesktop::Served },
    { Camera::Context, Camera::playVideo, Answer::Nothing, {}, OnDesktop::Served },

    { Recommendations::Context, Recommendations::searchRecommendation, Answer::Notice,
        Recommendations::RESULT_FOUND, OnDesktop::Served },

    { Location::Context, Location::searchLocation, Answer::Notice, Location::LOCATION_FOUND,
        OnDesktop::Served },
    { Location::Context, Location::getLocation, Answer::Notice, Location::LOCATION_FOUND,
        OnDesktop::Served },

    { OpenPDF::Context, OpenPDF::openFile, Answer::Nothing, {}, OnDesktop::Served },

    // The desktop's alarm service needs no set-up before its table is read.
    { Alarm::Context, Alarm::initAlarm, Answer::Nothing, {}, OnDesktop::NoWork },
    { Alarm::Context, Alarm::setAlarm, Answer::Nothing, {}, OnDesktop::Served },

    { Vibrate::Context, Vibrate::vibrateMe, Answer::Nothing, {}, OnDesktop::NotOnDesktop },
};

inline std::span<const Call> all()
{
    return Table;
}

// The table's entry of a call; nullptr for a call the table does not know.
inline const Call *find(const QString &context, const QString &function)
{
    for (const Call &call : Table) {
        if (call.context == context && call.function == function)
            return &call;
    }
    return nullptr;
}

} // namespace NativeCalls
