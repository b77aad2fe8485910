#pragma once

#include "com/model/Class/OptionDataClass.h"
#include "com/utils/PushedFields.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "ui/ScreenStack.h"

#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <span>

// Pushed notices ("Retrieve" texts of the push wrapper) are routed by the
// screen on top. A router is a table of rules tested in order; the first rule
// whose word matches decides, the rest are skipped, and a text that matches
// none is ignored. Deciding is a pure function of the table, the text and a
// snapshot of the state it reads; carrying the decision out is separate, so a
// screen can route with its own table and its own host.

enum class PushMatch : quint8 {
    Equal, // the whole text is the word
    Contains, // the word occurs anywhere in the text
    Word, // field 0 (the text up to the first "^") is the word
    InWord, // the word occurs inside field 0
};

enum class PushEffect : quint8 {
    None, // nothing matched, or the matching rule dropped the text
    DropboxLinked,
    LocationById, // home: location card by id
    LocationByName, // home: location card by name, then the place is taken
    LocationName, // the place is taken: strSelectedLocation, isGpsOn
    GpsOff,
    GroupCount, // home: unread count of the group in field 1
    RecountBadges, // home: chat and shared-notes badges
    Swallow, // taken, nothing follows
    BuddyRequests,
    Chat, // one-to-one conversation with field 1 (address) and 2 (name)
    SharedNotes,
    OpenGroup, // group conversation of field 1
};

enum class PushNavigation : quint8 {
    None,
    OnTop, // above the current screen
    FromFirstScreen, // back to the first screen, then above it
    InPlace, // the current screen is popped, the target takes its place
};

enum PushGuard : quint8 {
    NoGuard = 0,
    UnloadListenIn = 1, // raise "unloadListenIn" when someone listens
    SyncGuard = 2, // refuse while a sync runs
    MergeGuard = 4, // refuse while a shared note is merged
};

struct PushRule
{
    PushMatch match;
    QLatin1StringView word;
    PushEffect effect;
    quint8 guards = NoGuard;
    PushNavigation navigation = PushNavigation::None;
    // "^" fields the effect needs; a shorter text is taken and dropped.
    quint8 minFields = 0;
};

using PushTable = std::span<const PushRule>;

// What a router reads besides the text.
struct PushState
{
    bool listenInListening = false;
    bool syncRunning = false;
    bool merging = false;
    QString selectedLocation;
    // Home list: its length (the banner row included) and whether the
    // location card stands at position 1.
    int homeListLength = 0;
    bool locationCardAtOne = false;
};

enum class LocationStep : quint8 {
    None,
    Request, // ask for the place's items
    RemoveAndRequest, // take the location card off position 1 first
};

struct PushAction
{
    // The rule that took the text (null: none matched).
    const PushRule *rule = nullptr;
    PushEffect effect = PushEffect::None;
    bool unloadListenIn = false;
    // A guard refused: this toast shows and nothing else follows.
    QString toast;
    QStringList fields;
    LocationStep locationStep = LocationStep::None;
    // Set for the navigating effects that passed their guards.
    QString screen;
    OptionDataClass data;
    PushNavigation navigation = PushNavigation::None;
};

// What routing needs of the screen it routes for.
class PushHost
{
public:
    virtual ~PushHost() = default;
    virtual void navigate(const QString &screen, const OptionDataClass &data, PushNavigation how)
        = 0;
};

// The home screen's side of its router.
class HomePushHost : public PushHost
{
public:
    static constexpr QLatin1StringView LOCATION_CARD { "CURRENT_LOCATION_ITEMS" };

    virtual int homeListLength() const = 0;
    // `Type` of the home list entry at that position ("" when there is none).
    virtual QString homeEntryTypeAt(int position) const = 0;
    virtual void removeLocationCard() = 0;
    // HomeScreenDAO of the screen.
    virtual void getCurrentLocationItems(const QString &locationID, const QString &secondID) = 0;
    virtual void getCurrentLocationItemsByName(const QString &locationName) = 0;
    virtual void getChatMsgCount() = 0;
    // GroupDAO: unread messages of a group; the id has passed isGroupId().
    virtual void getMsgCount(const QString &groupID) = 0;
};

// Navigates on a screen stack, screens made by name through UiRegistry.
class StackPushHost : public PushHost
{
public:
    explicit StackPushHost(ScreenStack *stack)
        : m_stack(stack)
    {
    }
    void navigate(const QString &screen, const OptionDataClass &data, PushNavigation how) override;

private:
    QPointer<ScreenStack> m_stack;
};

namespace PushRouter {

inline constexpr QLatin1StringView SHARED_NOTE_VIEW { "SharedNoteView" };
inline constexpr QLatin1StringView USER_CHAT_VIEW { "UserChatView" };
inline constexpr QLatin1StringView SYNC_RUNNING {
    "\nPlease wait ... Sync process is going on...\n"
};

// The home screen's tests, and the ones shared by the show-all, notebook,
// week-schedule and locations screens.
PushTable homeTable();
PushTable genericTable();

// The first rule of the table that matches the text, or null.
const PushRule *match(PushTable table, const QString &text);
bool matches(const PushRule &rule, const QString &text);

// The decision for one text.
PushAction route(PushTable table, const QString &text, const PushState &state);

// State from AppModel; the home list part from the host when there is one.
PushState currentState(const HomePushHost *home = nullptr);

// Carries a decision out. The home effects need a home host and are skipped
// without one.
void apply(const PushAction &action, PushHost &host, HomePushHost *home = nullptr);

// Routes one text with the current state and applies the decision.
void deliver(PushTable table, const QString &text, PushHost &host, HomePushHost *home = nullptr);

// Pushed fields are untrusted; the screens check them with these.
using PushedFields::groupTableName;
using PushedFields::isEmailAddress;
using PushedFields::isGroupId;

} // namespace PushRouter

// Listens to the retrieve event of one push wrapper and routes every text
// with its table for its host; stops when detached or destroyed.
class PushListener : public QObject
{
    Q_OBJECT
public:
    PushListener(
        PushTable table, PushHost &host, HomePushHost *home = nullptr, QObject *parent = nullptr);
    ~PushListener() override;

    void listenTo(GCM *gcm);
    void detach();

    void onGcmRetrieveHandler(const GCMEvent &event);

private:
    PushTable m_table;
    PushHost &m_host;
    HomePushHost *m_home = nullptr;
    QPointer<GCM> m_gcm;
};
