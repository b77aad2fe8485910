#pragma once

#include "com/events/AppModelEvent.h"
#include "com/model/DataModel/Manager/DatabaseManager.h"
#include "com/model/NetworkManager.h"
#include "com/vemtik/nativeExtension/Android/voiceToTextEvent.h"

#include <QObject>
#include <QPointer>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <thread>

class KeyDownEvent;
class NetworkChangeNotice;
class Stage;
class VoiceInput;

// The application object: runs the start-up over the four moments of its
// life, keeps the network flags current, hands the alarms of every refresh to
// the native alarm service, reports the launch to the server once per run and
// owns the back and enter keys of the stage. The home screen is the first
// screen of the stack.
//
// start() runs the moments as the app does; each can also be run on its own,
// in order, and each runs at most once.
class TOVRA : public QObject
{
    Q_OBJECT
public:
    // Pop-ups that the back key leaves open, and screens that decide for
    // themselves what back means.
    static constexpr QLatin1StringView RATING_POPUP { "RatingPopup" };
    static constexpr QLatin1StringView GCM_REGISTER_POPUP { "GCMRegisterPopup" };
    static constexpr QLatin1StringView ATTACH_CHAT_ITEM_POPUP { "AttachChatItemPopup" };
    // The PDF export's progress pop-up.
    static constexpr QLatin1StringView PDF_PROGRESS_POPUP { "PdfProgress" };
    static constexpr QLatin1StringView CONTEXT_CLUE_VIEW { "ContextClueView" };
    static constexpr QLatin1StringView PROFILE_VIEW { "ProfileView" };

    static constexpr QLatin1StringView PDF_EXPORT_RUNNING {
        "Please wait... PDF export in progress.."
    };
    static constexpr QLatin1StringView VIEW_LOADING { "Wait.. View is loading.." };
    static constexpr QLatin1StringView BACK_CLICKED { "BACK_CLICKED" };
    static constexpr QLatin1StringView NOTE_EDIT { "NOTE_EDIT" };
    static constexpr QLatin1StringView LAUNCH_INFO_VERB { "APP_LAUNCH_INFO" };

    // What tests put in place of the platform's parts.
    struct Parts
    {
        // Empty: the desktop's interfaces.
        NetworkManager::InterfaceSource interfaces;
        // Null: a notice of its own from the system.
        NetworkChangeNotice *networkNotice = nullptr;
    };

    explicit TOVRA(Stage &stage, QObject *parent = nullptr);
    TOVRA(Stage &stage, Parts parts, QObject *parent = nullptr);
    ~TOVRA() override;

    // The four moments in order; the last once the stage's first paint has
    // been delivered, so the work it starts never holds that paint back.
    void start();
    // A check of the main database's stamp that the caller began earlier,
    // before anything of this run could change the file; start() waits for
    // it where it would begin its own.
    void takeStampedCheck(std::future<DatabaseManager::StampedCheck> check)
    {
        m_stampedCheck = std::move(check);
    }
    // Network notice and first walk of the network flags.
    void preinitialize();
    // Error dialog, media folder, device facts, the two databases, the
    // shared connections, the subscriptions and the configuration step. The
    // home screen follows once that step has ended (at once without a
    // database): it is built on the stored configuration.
    void initialize();
    // The key-down notice of the stage.
    void addedToStage();
    // Stage size, alarm refresh, search settings and Dropbox status.
    void creationComplete();

    // The last moment has run: the start-up is over.
    bool isStarted() const { return m_ran[3]; }

    bool mainDatabaseExisted() const { return m_mainDatabaseExisted; }
    bool alertDatabaseExisted() const { return m_alertDatabaseExisted; }
    // False when the main database could not be created or upgraded: the
    // run goes on without touching it.
    bool databaseReady() const { return m_databaseReady; }

    // The Register text of the launch report for a device description; none
    // when the description is empty or would break the four-field layout.
    static std::optional<QString> launchInfoText(const QString &description);
    // Every screen, pop-up and row the app builds by name, as it registers
    // them when it starts.
    static void registerUi();

private:
    void setUpDatabases();
    // The home screen, unless a screen is up already.
    void showFirstScreen();
    void writeStageSize();
    void onGetAlerts(const AppModelEvent &event);
    void onInsertLaunchInfo(const AppModelEvent &event);
    void onDeviceInfo(const voiceToTextEvent &event);
    void onKeyDown(const KeyDownEvent &event);
    // Whether the back key was consumed.
    bool handleBack();

    Stage &m_stage;
    NetworkManager m_network;
    QPointer<NetworkChangeNotice> m_networkNotice;
    std::unique_ptr<VoiceInput> m_voice;
    QString m_databaseError;
    bool m_mainDatabaseExisted = false;
    bool m_alertDatabaseExisted = false;
    bool m_databaseReady = false;
    bool m_launchReported = false;
    // Which of the four moments have run.
    bool m_ran[4] = {};
    // Makes the first screen's picture catalogues while the databases are
    // set up (the first screen waits for m_picturesMade), then its pictures.
    std::latch m_picturesMade { 1 };
    std::jthread m_firstPictures;
    // The main database's stamp and schema, read on a thread of their own
    // from the start until the databases are set up.
    std::future<DatabaseManager::StampedCheck> m_stampedCheck;
};
