/*
 * Saves a long list of AppModel fields once per process and writes them back on request. Each
 * entry of the list is a call that holds a copy of one field's value, and the list is built the
 * first time keepFirst() or restoreFirst() runs. For that reason keepFirst() has to run before
 * anything changes the model; later calls of it change nothing.
 */
#include "ShotState.h"

#include "com/model/AppModel.h"

#include <QList>
#include <functional>

namespace {

// The field's value now, put back by the returned call.
template <typename T> std::function<void()> keep(T AppModel::*field)
{
    // A copy, not a reference: the model's field will have changed by the time the returned call
    // runs.
    T first = AppModel::getInstance().*field;
    // The call looks the model up again and assigns straight to the field, so no setter of the
    // model runs on a restore. It keeps its copy afterwards and can run again before each shot.
    return [field, first] { AppModel::getInstance().*field = first; };
}

// Only the fields listed here go back to their first value. A field that a shot changes and that
// is missing from the list carries its value into the next shot, so a new plain field of AppModel
// that shots touch needs its own line.
const QList<std::function<void()>> &firstValues()
{
    // A function-local static is filled once, on the first call, and that moment decides which
    // values count as the first ones.
    static const QList<std::function<void()>> values {
        keep(&AppModel::gcmRegistrationID),
        keep(&AppModel::gcmRegisteredUsername),
        keep(&AppModel::gcmRegisteredEmailID),
        keep(&AppModel::gcmRegisteredUserID),
        keep(&AppModel::registerEmailId),
        keep(&AppModel::registerName),
        keep(&AppModel::registerPassword),
        keep(&AppModel::userWallpaperFileName),
        keep(&AppModel::isProfilePicsDownloadedOnLogIn),
        keep(&AppModel::deviceMACAddress),
        keep(&AppModel::deviceName),
        keep(&AppModel::bWIFIConnected),
        keep(&AppModel::bNetConnected),
        keep(&AppModel::isNewBuild),
        keep(&AppModel::LaunchCount),
        keep(&AppModel::appLaunchAnimation),
        keep(&AppModel::bDoRating),
        keep(&AppModel::bAppRated),
        keep(&AppModel::ratingPopupAt),
        keep(&AppModel::isAppVersionUpdated),
        keep(&AppModel::coachHome),
        keep(&AppModel::coachNoteView),
        keep(&AppModel::coachNoteEdit),
        keep(&AppModel::coachContext),
        keep(&AppModel::coachSearch),
        keep(&AppModel::coachClue),
        keep(&AppModel::coachShare),
        keep(&AppModel::coachChat),
        keep(&AppModel::noteID),
        keep(&AppModel::notebookID),
        keep(&AppModel::defaultNotebookID),
        keep(&AppModel::defaultNotebookTitle),
        keep(&AppModel::selectedNotebook),
        keep(&AppModel::selectedContext),
        keep(&AppModel::strSelectedLocation),
        keep(&AppModel::isGpsOn),
        keep(&AppModel::strNoteID),
        keep(&AppModel::strUBookID),
        keep(&AppModel::bNoteEditable),
        keep(&AppModel::notePics),
        keep(&AppModel::strSelectedRecurrenceOption),
        keep(&AppModel::strSelectedReminderOption),
        keep(&AppModel::tempSelectedRecurrenceOption),
        keep(&AppModel::tempSelectedReminderOption),
        keep(&AppModel::num),
        keep(&AppModel::strSelectedDay),
        keep(&AppModel::arrWeekDays),
        keep(&AppModel::SelectedDate),
        keep(&AppModel::arrTodoListItems),
        keep(&AppModel::isTodoPopupOpen),
        keep(&AppModel::Moredata),
        keep(&AppModel::arrAlerts),
        keep(&AppModel::srchAll),
        keep(&AppModel::srchNotebook),
        keep(&AppModel::srchNote),
        keep(&AppModel::srchQuickText),
        keep(&AppModel::srchEvent),
        keep(&AppModel::srchReminder),
        keep(&AppModel::srchTodo),
        keep(&AppModel::srchRecommendation),
        keep(&AppModel::srchFile),
        keep(&AppModel::srchPicture),
        keep(&AppModel::srchAudio),
        keep(&AppModel::srchVideo),
        keep(&AppModel::srchWeblink),
        keep(&AppModel::srchContext),
        keep(&AppModel::srchTag),
        keep(&AppModel::strRecommendationTag),
        keep(&AppModel::strRecommendationType),
        keep(&AppModel::oRecommendationData),
        keep(&AppModel::strAllRecomTags),
        keep(&AppModel::isCluePopOpen),
        keep(&AppModel::strVoiceInput),
        keep(&AppModel::strItemType),
        keep(&AppModel::voiceItemID),
        keep(&AppModel::voiceItemType),
        keep(&AppModel::voiceTagSearchArr),
        keep(&AppModel::voiceRecHorPos),
        keep(&AppModel::boolSearchSelected),
        keep(&AppModel::bListenInOn),
        keep(&AppModel::bShowListenInPrompt),
        keep(&AppModel::isVoiceCommand),
        keep(&AppModel::isSharingNote),
        keep(&AppModel::isSharingCancelled),
        keep(&AppModel::isMergingShareDB),
        keep(&AppModel::isMergingCancelled),
        keep(&AppModel::sharedID),
        keep(&AppModel::sharedNoteID),
        keep(&AppModel::sharedDbName),
        keep(&AppModel::progressStatus),
        keep(&AppModel::ChatMessageID),
        keep(&AppModel::UserIsGroupAdmin),
        keep(&AppModel::isChatSelectionModeOn),
        keep(&AppModel::isPhonebookLoaded),
        keep(&AppModel::isLinkedToDropbox),
        keep(&AppModel::bSyncRunning),
        keep(&AppModel::folderCreated),
        keep(&AppModel::isNewDevice),
        keep(&AppModel::DBRev_Local),
        keep(&AppModel::DBRev_Cloud),
        keep(&AppModel::DBRev_New),
        keep(&AppModel::LastSyncedOn),
        keep(&AppModel::isScreenLoading),
        keep(&AppModel::isHomeMenuOpen),
        keep(&AppModel::isPDFPopOpen),
    };
    return values;
}

} // namespace

namespace ShotState {

void keepFirst()
{
    // Called only for its side effect of building the list; the returned reference is not needed.
    firstValues();
}

// Without an earlier keepFirst() this would take the present values as the first ones and write
// the same values back, leaving the last shot's changes in place for the rest of the run.
void restoreFirst()
{
    // Each entry writes one field of its own, so the order of the list does not matter.
    for (const auto &restore : firstValues())
        restore();
}

} // namespace ShotState
