/*
 * Decides what a pushed text leads to and carries it out. PushListener hands each text to
 * deliver(), which takes a snapshot with currentState(), lets route() choose a rule and fill a
 * PushAction, and passes that to apply(). route() changes nothing outside its result; the model,
 * the hosts and the toast are touched in apply(). Since the first matching rule wins, the order of
 * the rows in the two tables is part of the behaviour.
 */
#include "com/views/PushRouter.h"

#include "com/components/popups/AlertPopup.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/ScreenStack.h"
#include "ui/UiRegistry.h"

namespace {

using L = QLatin1StringView;

// The guards are bits: 1 | 2 gives 3, and adding MergeGuard gives 7. route() tests them one by
// one.
constexpr quint8 kUS = UnloadListenIn | SyncGuard;

// Tests 10 to 12 compare field 0 with the word: a contains test would open a
// conversation for "REFRESH_MESSAGE^…", "REFRESH_FILE_MESSAGE^<group>" or
// "REFRESH_CONTACT_UNFRIEND^…", whose fields are no conversation.
const PushRule kHomeRules[] = {
    { PushMatch::Equal, L("DROPBOX_LINKED"), PushEffect::DropboxLinked },
    { PushMatch::Contains, L("LOCATION_REACHED"), PushEffect::LocationById },
    { PushMatch::Contains, L("LATEST_LOCATION_NAME"), PushEffect::LocationByName },
    { PushMatch::Equal, L("GPS_STATUS^OFF"), PushEffect::GpsOff },
    { PushMatch::Contains, L("GROUP_MESSAGE_NEW"), PushEffect::GroupCount },
    { PushMatch::Contains, L("REFRESH_FILE_MESSAGE"), PushEffect::GroupCount },
    { PushMatch::Contains, L("GROUP_MESSAGE"), PushEffect::GroupCount },
    { PushMatch::Contains, L("REFRESH_MESSAGE"), PushEffect::RecountBadges },
    { PushMatch::Contains, L("REFRESH_SHARED_NOTES"), PushEffect::RecountBadges },
    { PushMatch::Equal, L("CONTACT_REQUEST"), PushEffect::BuddyRequests, kUS,
        PushNavigation::OnTop },
    { PushMatch::Word, L("CONTACT_REQUEST_ACCEPTED"), PushEffect::Chat, kUS,
        PushNavigation::OnTop },
    { PushMatch::Word, L("MESSAGE"), PushEffect::Chat, kUS, PushNavigation::OnTop },
    { PushMatch::Word, L("CONTACT_UNFRIEND"), PushEffect::Chat, kUS, PushNavigation::OnTop },
    { PushMatch::Contains, L("RETRIEVE_SHARED_NOTE"), PushEffect::SharedNotes, kUS | MergeGuard,
        PushNavigation::OnTop },
    // A group conversation opens even while a sync runs.
    { PushMatch::Contains, L("OPEN_GROUP"), PushEffect::OpenGroup, UnloadListenIn,
        PushNavigation::OnTop },
};

// Differs from the home table in more than length: no rule here carries SyncGuard, buddy requests
// and shared notes go back to the first screen before they open, and a latest location name only
// updates the model. Group messages are taken without effect.
const PushRule kGenericRules[] = {
    { PushMatch::Equal, L("DROPBOX_LINKED"), PushEffect::DropboxLinked },
    { PushMatch::Contains, L("LATEST_LOCATION_NAME"), PushEffect::LocationName },
    { PushMatch::Equal, L("GPS_STATUS^OFF"), PushEffect::GpsOff },
    { PushMatch::Contains, L("GROUP_MESSAGE"), PushEffect::Swallow },
    { PushMatch::Equal, L("CONTACT_REQUEST"), PushEffect::BuddyRequests, UnloadListenIn,
        PushNavigation::FromFirstScreen },
    { PushMatch::Word, L("CONTACT_REQUEST_ACCEPTED"), PushEffect::Chat, UnloadListenIn,
        PushNavigation::OnTop },
    { PushMatch::Word, L("MESSAGE"), PushEffect::Chat, UnloadListenIn, PushNavigation::OnTop },
    { PushMatch::Word, L("CONTACT_UNFRIEND"), PushEffect::Chat, UnloadListenIn,
        PushNavigation::OnTop },
    { PushMatch::Contains, L("RETRIEVE_SHARED_NOTE"), PushEffect::SharedNotes,
        UnloadListenIn | MergeGuard, PushNavigation::FromFirstScreen },
    { PushMatch::Contains, L("OPEN_GROUP"), PushEffect::OpenGroup, UnloadListenIn,
        PushNavigation::OnTop },
};

QString field(const QStringList &fields, int index)
{
    // A missing field reads as an empty string, so callers need no length check of their own. The
    // index must not be negative.
    return index < fields.size() ? fields.at(index) : QString();
}

LocationStep locationStep(const QString &place, const PushState &state)
{
    // Nothing is requested only when the place is already selected, the list holds more than one
    // entry and the card is at position 1. With "Office" selected and its card shown,
    // "LATEST_LOCATION_NAME^Office" gives None, while "LATEST_LOCATION_NAME^Home" gives
    // RemoveAndRequest. Without a card the result is Request either way.
    if (state.selectedLocation == place && state.homeListLength > 1)
        return state.locationCardAtOne ? LocationStep::None : LocationStep::Request;
    return state.locationCardAtOne ? LocationStep::RemoveAndRequest : LocationStep::Request;
}

// Builds the pushed screen's data; false when the fields are not fit for it.
bool fillNavigation(PushAction &action)
{
    OptionDataClass &data = action.data;
    switch (action.effect) {
    case PushEffect::BuddyRequests:
        action.screen = PushRouter::SHARED_NOTE_VIEW;
        data.Mode = QStringLiteral("SHOW_CONTACTS");
        data.Action = QStringLiteral("Buddy Requests");
        return true;
    case PushEffect::SharedNotes:
        action.screen = PushRouter::SHARED_NOTE_VIEW;
        data.Mode = QStringLiteral("SHARED_NOTES");
        return true;
    case PushEffect::Chat:
        // The address is checked before any data is set. A text without field 2 still passes and
        // leaves data.Action empty.
        if (!PushRouter::isEmailAddress(field(action.fields, 1)))
            return false;
        action.screen = PushRouter::USER_CHAT_VIEW;
        data.Type = field(action.fields, 1);
        data.Action = field(action.fields, 2);
        return true;
    case PushEffect::OpenGroup:
        if (!PushRouter::isGroupId(field(action.fields, 1)))
            return false;
        action.screen = PushRouter::USER_CHAT_VIEW;
        // One-to-one and group conversations open the same screen; this Mode, which the Chat case
        // leaves unset, tells them apart.
        data.Mode = QStringLiteral("GROUP");
        data.Type = field(action.fields, 1);
        data.Option = QStringLiteral("GET_GROUP_INFO");
        data.Action = QStringLiteral("GET_GROUP_INFO");
        return true;
    default:
        return true;
    }
}

} // namespace

void StackPushHost::navigate(const QString &screen, const OptionDataClass &data, PushNavigation how)
{
    // m_stack is a QPointer, so a stack destroyed before the push arrives turns the call into a
    // no-op.
    if (!m_stack || how == PushNavigation::None)
        return;
    // Popping comes before the push, otherwise the new screen itself would be popped. OnTop needs
    // no popping and goes straight to the push.
    if (how == PushNavigation::FromFirstScreen)
        m_stack->popToFirstScreen();
    else if (how == PushNavigation::InPlace)
        m_stack->popScreen();
    m_stack->pushScreen(UiRegistry::screen(screen), QVariant::fromValue(data));
}

namespace PushRouter {

PushTable homeTable()
{
    return kHomeRules;
}

PushTable genericTable()
{
    return kGenericRules;
}

bool matches(const PushRule &rule, const QString &text)
{
    switch (rule.match) {
    case PushMatch::Equal:
        return text == rule.word;
    case PushMatch::Contains:
        return text.contains(rule.word);
    case PushMatch::Word:
        // Without a "^" indexOf() gives -1, and left(-1) returns the whole text, so a bare
        // "MESSAGE" matches as well as "MESSAGE^a^b".
        return text.left(text.indexOf(QLatin1Char('^'))) == rule.word;
    case PushMatch::InWord:
        // Looks at field 0 only; the word in a later field does not count, as it would for
        // Contains.
        return QStringView(text).left(text.indexOf(QLatin1Char('^'))).contains(rule.word);
    }
    return false;
}

// The result points into the table, and PushAction::rule keeps it, so the table's rules must
// outlive both.
const PushRule *match(PushTable table, const QString &text)
{
    for (const PushRule &rule : table) {
        if (matches(rule, text))
            return &rule;
    }
    return nullptr;
}

PushAction route(PushTable table, const QString &text, const PushState &state)
{
    PushAction action;
    const PushRule *rule = match(table, text);
    if (!rule)
        return action;
    // Set before the checks below, so a text that was taken and then dropped (rule set, effect
    // None) can be told from one that matched nothing (rule null).
    action.rule = rule;
    action.fields = text.split(QLatin1Char('^'));
    // With minFields 3, "X^1" splits into 2 fields and stops here with effect None. The default of
    // 0 lets every text through.
    if (action.fields.size() < rule->minFields)
        return action;
    action.effect = rule->effect;

    switch (rule->effect) {
    case PushEffect::LocationById:
    case PushEffect::LocationByName:
        action.locationStep = locationStep(field(action.fields, 1), state);
        return action;
    case PushEffect::GroupCount:
        // The id is checked here, so apply() can hand field 1 to the home host as it is.
        if (!isGroupId(field(action.fields, 1)))
            action.effect = PushEffect::None;
        return action;
    default:
        break;
    }

    if (rule->navigation == PushNavigation::None)
        return action;
    // Unfit fields drop the text before anything shows.
    if (!fillNavigation(action)) {
        action.effect = PushEffect::None;
        action.screen.clear();
        action.data = OptionDataClass();
        return action;
    }
    // Decided apart from the two refusals below: a push refused during a sync still raises the
    // event when someone listens.
    action.unloadListenIn = (rule->guards & UnloadListenIn) && state.listenInListening;
    // The sync test comes first, so with a rule that carries both guards and both activities
    // running, the sync toast is the one shown.
    if ((rule->guards & SyncGuard) && state.syncRunning)
        action.toast = SYNC_RUNNING;
    else if ((rule->guards & MergeGuard) && state.merging)
        action.toast = AlertPopup::MERGE_RUNNING;
    if (action.toast.isEmpty())
        action.navigation = rule->navigation;
    else
        action.screen.clear();
    return action;
}

PushState currentState(const HomePushHost *home)
{
    const AppModel &model = AppModel::getInstance();
    PushState state;
    state.listenInListening = model.hasEventListener(AppModelEvent::UNLOAD_LISTEN_IN);
    state.syncRunning = model.bSyncRunning;
    state.merging = model.isMergingShareDB;
    state.selectedLocation = model.strSelectedLocation;
    // Without a home host the list length stays 0 and the card flag false, so a location text
    // yields Request; apply() then skips the home calls.
    if (home) {
        state.homeListLength = home->homeListLength();
        state.locationCardAtOne = home->homeEntryTypeAt(1) == HomePushHost::LOCATION_CARD;
    }
    return state;
}

void apply(const PushAction &action, PushHost &host, HomePushHost *home)
{
    AppModel &model = AppModel::getInstance();
    // Raised before the toast check and before any navigation, so listeners hear it while the
    // current screen is still on top.
    if (action.unloadListenIn)
        model.dispatchEvent(QString(AppModelEvent::UNLOAD_LISTEN_IN));
    if (!action.toast.isEmpty()) {
        ToastNotification::ShowToastMessage(action.toast);
        return;
    }
    const QString one = field(action.fields, 1);
    switch (action.effect) {
    case PushEffect::DropboxLinked:
        ConfigDAO().getDropboxLinkedStatus();
        break;
    case PushEffect::LocationById:
    case PushEffect::LocationByName:
        if (home) {
            // The old card leaves before the new items are requested.
            if (action.locationStep == LocationStep::RemoveAndRequest)
                home->removeLocationCard();
            if (action.locationStep != LocationStep::None) {
                if (action.effect == PushEffect::LocationById)
                    home->getCurrentLocationItems(one, field(action.fields, 2));
                else
                    home->getCurrentLocationItemsByName(one);
            }
        }
        // Stands outside the home check, so the place is taken even without a home host. It
        // changes strSelectedLocation only now because route() had to compare the new place with
        // the previous one.
        if (action.effect == PushEffect::LocationByName) {
            model.strSelectedLocation = one;
            model.isGpsOn = true;
        }
        break;
    case PushEffect::LocationName:
        model.strSelectedLocation = one;
        model.isGpsOn = true;
        break;
    case PushEffect::GpsOff:
        model.isGpsOn = false;
        break;
    case PushEffect::GroupCount:
        if (home)
            home->getMsgCount(one);
        break;
    case PushEffect::RecountBadges:
        if (home)
            home->getChatMsgCount();
        break;
    default:
        // The navigating effects end here, and so do None and Swallow; those two carry no
        // navigation and nothing follows.
        if (action.navigation != PushNavigation::None)
            host.navigate(action.screen, action.data, action.navigation);
        break;
    }
}

void deliver(PushTable table, const QString &text, PushHost &host, HomePushHost *home)
{
    // The state is read anew for each text, directly before the decision, so a sync that has just
    // ended no longer refuses a push.
    apply(route(table, text, currentState(home)), host, home);
}

} // namespace PushRouter

// The table is a span, the host a reference and the home host a plain pointer: none is owned, and
// all three must outlive the listener.
PushListener::PushListener(PushTable table, PushHost &host, HomePushHost *home, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_host(host)
    , m_home(home)
{
}

PushListener::~PushListener()
{
    detach();
}

void PushListener::listenTo(GCM *gcm)
{
    // Detaching first keeps a repeated call from registering the handler twice. Passing null
    // simply stops listening.
    detach();
    m_gcm = gcm;
    if (gcm)
        gcm->addEventListener(GCMEvent::RETRIEVE, this, &PushListener::onGcmRetrieveHandler);
}

void PushListener::detach()
{
    // The QPointer is null once the wrapper has been destroyed, and then there is nothing left to
    // remove. This also makes a second detach() harmless.
    if (m_gcm)
        m_gcm->removeEventListener(GCMEvent::RETRIEVE, this, &PushListener::onGcmRetrieveHandler);
    m_gcm = nullptr;
}

void PushListener::onGcmRetrieveHandler(const GCMEvent &event)
{
    // The home screen drops a text it cannot route; so does every screen.
    try {
        // A standard exception ends the handling of this text only, and the next one is routed as
        // usual. Steps that apply() had already carried out stay done.
        PushRouter::deliver(m_table, event.data, m_host, m_home);
    } catch (const std::exception &) {
    }
}
