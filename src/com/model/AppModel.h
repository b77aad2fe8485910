#pragma once

#include "com/events/AppModelEvent.h"
#include "com/model/Class/RecurrenceClass.h"
#include "com/model/Class/VoiceCommandAttributes.h"
#include "events/EventDispatcher.h"
#include "model/ObservableList.h"
#include "model/ObservableValue.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <mutex>
#include <optional>

class DropboxClient;
class GCM;
class SearchBar;
class VoiceInput;

// The one application-wide state object: public fields that screens, pop-ups,
// data-access classes and the native wrappers read and write directly, the
// pop-up stack, and a dispatcher of plain named events (AppModelEvent).
//
// Listeners of the named events stay until they are removed or their owner
// object is destroyed; a dead owner is never called.
//
// Fields are plain members that a view reads when it draws, except the
// observable ones: the lists a view binds to (ObservableList: month rows,
// stop words, clue results and tags) and the paging flags the month rows
// follow (ObservableValue). They read and assign like the QList or bool
// they stand for, and tell their observers of every change.
class AppModel : public QObject, public EventDispatcher<AppModelEvent>
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView INSTANCE_ERROR { "Instance error" };

    // Only AppModel's own code can make one.
    class Token
    {
        friend class AppModel;
        Token() = default;
    };

    // Only getInstance constructs AppModel: any other construction throws
    // std::logic_error(INSTANCE_ERROR) before anything is created. It guards
    // against a programming error; no component catches it.
    explicit AppModel(const Token *token);

    // The one instance, created on first use and alive for the whole run.
    static AppModel &getInstance();

    using EventDispatcher<AppModelEvent>::dispatchEvent;
    // Raises the plain event of that name.
    bool dispatchEvent(const QString &name) { return dispatchEvent(AppModelEvent(name)); }

    // Replaces gcmLib with a new push wrapper owned by AppModel, as every main
    // screen does when it opens. A replaced wrapper stays alive while anything
    // still listens to it (a screen further down the stack waits for its
    // answers there); once nobody does, it is deleted later from the event
    // loop, never under a caller's feet.
    GCM *renewGcmLib();

    // Pop-up stack (popupArray), most recent last; a pop-up's name is its
    // objectName(). A pop-up that is destroyed without removing itself drops
    // out, so the stack can never stay non-empty for good.
    void pushPopup(QWidget *popup);
    // Takes this pop-up's own entry off, wherever it is: a pop-up closing
    // under another never takes the top entry.
    void removePopup(QWidget *popup);
    void clearPopups();
    bool hasPopups() const;
    QWidget *topPopup() const;
    QString topPopupName() const;
    QString bottomPopupName() const;

    // Identity and account.
    QString gcmRegistrationID = QStringLiteral("");
    QString gcmRegisteredUsername = QStringLiteral("");
    QString gcmRegisteredEmailID = QStringLiteral(""); // empty: nobody is signed in
    QString gcmRegisteredUserID = QStringLiteral("");
    QString registerEmailId = QStringLiteral("");
    QString registerName = QStringLiteral("");
    QString registerPassword = QStringLiteral(""); // kept in protected storage between runs
    QString userWallpaperFileName = QStringLiteral("");
    bool isProfilePicsDownloadedOnLogIn = false;

    // Device, screen and connectivity.
    QString deviceMACAddress = QStringLiteral("00:00:00:00:00:00");
    QString deviceName = QStringLiteral("");
    QString deviceRes = QStringLiteral("HIGH");
    QString deviceType = QStringLiteral("");
    int stageHeight = 0; // larger side
    int stageWidth = 0; // smaller side
    bool bWIFIConnected = false;
    bool bNetConnected = false;

    // Start-up, launch count and rating.
    bool isNewBuild = false;
    int LaunchCount = 0;
    int appLaunchAnimation = 0;
    bool bDoRating = false;
    bool bAppRated = false;
    int ratingPopupAt = 0;
    bool isAppVersionUpdated = false;

    // Coach overlays already shown.
    bool coachHome = false;
    bool coachNoteView = false;
    bool coachNoteEdit = false;
    bool coachContext = false;
    bool coachSearch = false;
    bool coachClue = false;
    bool coachShare = false;
    bool coachChat = false;

    // Current selection.
    QString noteID = QStringLiteral("");
    QString notebookID = QStringLiteral("");
    QString defaultNotebookID = QStringLiteral("");
    QString defaultNotebookTitle = QStringLiteral("");
    QString selectedNotebook = QStringLiteral("");
    QString selectedContext = QStringLiteral("");
    QString strSelectedLocation = QStringLiteral("");
    bool isGpsOn = false;
    QString strNoteID = QStringLiteral("");
    QString strUBookID = QStringLiteral("");
    bool bNoteEditable = false;
    QVariantList notePics;

    // Event, reminder and to-do editing.
    QString strSelectedRecurrenceOption
        = QString::fromLatin1(RecurrenceClass::FREQUENCY_OPTION_NAMES[0]);
    QString strSelectedReminderOption = QString::fromLatin1(RecurrenceClass::REMIND_AT_NAMES[0]);
    QString tempSelectedRecurrenceOption = QStringLiteral("");
    QString tempSelectedReminderOption = QStringLiteral("");
    int num = 0;
    QString strSelectedDay = QStringLiteral("");
    QStringList arrWeekDays;
    QDateTime SelectedDate;
    // ToDoListItem entries (QVariant::fromValue) and stored item rows.
    QVariantList arrTodoListItems;
    bool isTodoPopupOpen = false;

    // Lists and paging.
    ObservableList<QVariant> acMonthWiseData; // month rows: Month, Year, Data
    QVariantList Moredata;
    // A page request is in the database; its reader clears it.
    ObservableValue<bool> loadingData = false;
    // A month row waits for its page; set and cleared by the row.
    ObservableValue<bool> loadingMoreData = false;
    ObservableList<QString> acStopWords;
    QVariantList arrAlerts;

    // Search.
    SearchBar *ctrlSearch = nullptr;
    bool srchAll = false;
    bool srchNotebook = false;
    bool srchNote = false;
    bool srchQuickText = false;
    bool srchEvent = false;
    bool srchReminder = false;
    bool srchTodo = false;
    bool srchRecommendation = false;
    bool srchFile = false;
    bool srchPicture = false;
    bool srchAudio = false;
    bool srchVideo = false;
    bool srchWeblink = false;
    bool srchContext = false;
    bool srchTag = false;

    // Clues (saved web look-ups).
    QString strRecommendationTag = QStringLiteral("");
    QString strRecommendationType = QStringLiteral("");
    ObservableList<QVariant> acRecommendations;
    QVariantMap oRecommendationData;
    // Unset until the open note's tags were gathered; an empty list then
    // means the note has none.
    std::optional<QVariantList> strAllRecomTags;
    ObservableList<QVariant> acAllRecomTags;
    bool isCluePopOpen = false;

    // Voice assistant.
    VoiceInput *voiceInput = nullptr; // made by the constructor
    VoiceCommandAttributes vcValues;
    QString strVoiceInput = QStringLiteral("");
    QString strItemType = QStringLiteral("");
    QString voiceItemID = QStringLiteral("");
    QString voiceItemType = QStringLiteral("");
    QVariantList voiceTagSearchArr;
    int voiceRecHorPos = 0;
    bool boolSearchSelected = true;
    bool bListenInOn = false;
    bool bShowListenInPrompt = true;
    bool isVoiceCommand = false;

    // Sharing and chat.
    GCM *gcmLib = nullptr; // replace through renewGcmLib()
    bool isSharingNote = false;
    bool isSharingCancelled = false;
    bool isMergingShareDB = false;
    bool isMergingCancelled = false;
    QString sharedID = QStringLiteral("");
    QString sharedNoteID = QStringLiteral("");
    QString sharedDbName = QStringLiteral("");
    int progressStatus = 0;
    QString ChatMessageID = QStringLiteral("");
    bool UserIsGroupAdmin = false;
    bool isChatSelectionModeOn = false;
    bool isPhonebookLoaded = false;
    // Drawn at the first call, on whichever thread makes it.
    const QImage &groupIcon() const;

    // Dropbox sync.
    DropboxClient *dropAPI = nullptr;
    bool isLinkedToDropbox = false;
    bool bSyncRunning = false;
    bool folderCreated = false;
    bool isNewDevice = false;
    // Observable: the Sync pop-up shows it as it changes.
    ObservableValue<QString> SyncStatus = QStringLiteral("");
    QString DBRev_Local = QStringLiteral("");
    QString DBRev_Cloud = QStringLiteral("");
    QString DBRev_New = QStringLiteral("");
    QString LastSyncedOn = QStringLiteral("");

    // Guards of the user interface.
    QList<QPointer<QWidget>> popupArray;
    bool isScreenLoading = false;
    bool isHomeMenuOpen = false;
    bool isPDFPopOpen = false;
    // The pictures' fallback; drawn at the first call, on whichever thread
    // makes it.
    const QImage &otherIcon() const;

private:
    struct Checked
    {
    };
    explicit AppModel(Checked);
    static Checked checkConstruction(const Token *token);
    static const Token &ownToken();

    void prunePopups();

    QList<QPointer<GCM>> m_retiredGcm;
    mutable std::once_flag m_groupIconDrawn;
    mutable QImage m_groupIcon;
    mutable std::once_flag m_otherIconDrawn;
    mutable QImage m_otherIcon;
};
