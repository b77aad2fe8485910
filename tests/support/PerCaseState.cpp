#include "support/PerCaseState.h"

#include "com/components/SearchBar.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/DDIconModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/model/icon/IconModel.h"
#include "com/model/icon/ShelveIconModel.h"
#include "com/model/icon/TodoIconModel.h"
#include "ui/UiRegistry.h"

#include <optional>
#include <tuple>
#include <type_traits>

namespace {

// Copies of the named members of AppModel, to be put back.
template <auto... Members> class Kept
{
public:
    explicit Kept(const AppModel &model)
        : m_values { model.*Members... }
    {
    }
    void putBack(AppModel &model) const
    {
        std::apply([&model](const auto &...values) { ((model.*Members = values), ...); }, m_values);
    }

private:
    std::tuple<std::remove_cvref_t<decltype(std::declval<AppModel &>().*Members)>...> m_values;
};

// The values of AppModel, the observable ones too (their observers stay);
// not the pop-up stack or the objects it points to.
using AppModelValues = Kept<&AppModel::gcmRegistrationID, &AppModel::gcmRegisteredUsername,
    &AppModel::gcmRegisteredEmailID, &AppModel::gcmRegisteredUserID, &AppModel::registerEmailId,
    &AppModel::registerName, &AppModel::registerPassword, &AppModel::userWallpaperFileName,
    &AppModel::isProfilePicsDownloadedOnLogIn, &AppModel::deviceMACAddress, &AppModel::deviceName,
    &AppModel::deviceRes, &AppModel::deviceType, &AppModel::stageHeight, &AppModel::stageWidth,
    &AppModel::bWIFIConnected, &AppModel::bNetConnected, &AppModel::isNewBuild,
    &AppModel::LaunchCount, &AppModel::appLaunchAnimation, &AppModel::bDoRating,
    &AppModel::bAppRated, &AppModel::ratingPopupAt, &AppModel::isAppVersionUpdated,
    &AppModel::coachHome, &AppModel::coachNoteView, &AppModel::coachNoteEdit,
    &AppModel::coachContext, &AppModel::coachSearch, &AppModel::coachClue, &AppModel::coachShare,
    &AppModel::coachChat, &AppModel::noteID, &AppModel::notebookID, &AppModel::defaultNotebookID,
    &AppModel::defaultNotebookTitle, &AppModel::selectedNotebook, &AppModel::selectedContext,
    &AppModel::strSelectedLocation, &AppModel::isGpsOn, &AppModel::strNoteID, &AppModel::strUBookID,
    &AppModel::bNoteEditable, &AppModel::notePics, &AppModel::strSelectedRecurrenceOption,
    &AppModel::strSelectedReminderOption, &AppModel::tempSelectedRecurrenceOption,
    &AppModel::tempSelectedReminderOption, &AppModel::num, &AppModel::strSelectedDay,
    &AppModel::arrWeekDays, &AppModel::SelectedDate, &AppModel::arrTodoListItems,
    &AppModel::isTodoPopupOpen, &AppModel::Moredata, &AppModel::arrAlerts, &AppModel::srchAll,
    &AppModel::srchNotebook, &AppModel::srchNote, &AppModel::srchQuickText, &AppModel::srchEvent,
    &AppModel::srchReminder, &AppModel::srchTodo, &AppModel::srchRecommendation,
    &AppModel::srchFile, &AppModel::srchPicture, &AppModel::srchAudio, &AppModel::srchVideo,
    &AppModel::srchWeblink, &AppModel::srchContext, &AppModel::srchTag,
    &AppModel::strRecommendationTag, &AppModel::strRecommendationType,
    &AppModel::oRecommendationData, &AppModel::strAllRecomTags, &AppModel::isCluePopOpen,
    &AppModel::vcValues, &AppModel::strVoiceInput, &AppModel::strItemType, &AppModel::voiceItemID,
    &AppModel::voiceItemType, &AppModel::voiceTagSearchArr, &AppModel::voiceRecHorPos,
    &AppModel::boolSearchSelected, &AppModel::bListenInOn, &AppModel::bShowListenInPrompt,
    &AppModel::isVoiceCommand, &AppModel::isSharingNote, &AppModel::isSharingCancelled,
    &AppModel::isMergingShareDB, &AppModel::isMergingCancelled, &AppModel::sharedID,
    &AppModel::sharedNoteID, &AppModel::sharedDbName, &AppModel::progressStatus,
    &AppModel::ChatMessageID, &AppModel::UserIsGroupAdmin, &AppModel::isChatSelectionModeOn,
    &AppModel::isPhonebookLoaded, &AppModel::isLinkedToDropbox, &AppModel::bSyncRunning,
    &AppModel::folderCreated, &AppModel::isNewDevice, &AppModel::DBRev_Local,
    &AppModel::DBRev_Cloud, &AppModel::DBRev_New, &AppModel::LastSyncedOn,
    &AppModel::isScreenLoading, &AppModel::isHomeMenuOpen, &AppModel::isPDFPopOpen,
    &AppModel::acMonthWiseData, &AppModel::loadingData, &AppModel::loadingMoreData,
    &AppModel::acStopWords, &AppModel::acRecommendations, &AppModel::acAllRecomTags,
    &AppModel::SyncStatus>;

struct Saved
{
    UiRegistry::Registrations registrations;
    AppModelValues values;
};

std::optional<Saved> &saved()
{
    static std::optional<Saved> state;
    return state;
}

void forgetIconCatalogues()
{
    CardIconModel::forgetInstance();
    DDIconModel::forgetInstance();
    HeaderIconModel::forgetInstance();
    IconModel::forgetInstance();
    ShelveIconModel::forgetInstance();
    TodoIconModel::forgetInstance();
}

} // namespace

void PerCaseState::OnTestStart(const ::testing::TestInfo &)
{
    saved().emplace(UiRegistry::registrations(), AppModelValues(AppModel::getInstance()));
    forgetIconCatalogues();
}

void PerCaseState::OnTestEnd(const ::testing::TestInfo &)
{
    if (!saved())
        return;
    // Its connections lead into the case's app folder, gone with the case.
    DatabaseConnectionManager::destroyInstance();
    AppModel &model = AppModel::getInstance();
    // Whatever screen held it is gone with its case; a case that wants the
    // bar makes it.
    delete model.ctrlSearch;
    saved()->values.putBack(model);
    UiRegistry::restore(std::move(saved()->registrations));
    saved().reset();
    forgetIconCatalogues();
}
