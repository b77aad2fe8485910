/*
 * Turns one spoken phrase into an action. createActivity tidies and splits the phrase, then offers
 * it to the checks of Chain in order, subscribing to the bus a check answers on before calling it
 * and unsubscribing when it declines. A check that accepts ends the walk with its subscription
 * still in place; the bus's handler then mutes recognition, drops the subscription and opens a
 * page, searches, replies or launches an app. A phrase no check takes is tried as an item command.
 */
#include "com/components/controls/ListenInCore.h"

#include "caret/CaretCodec.h"
#include "com/components/controls/command/voice/VoiceCommandContext.h"
#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/components/controls/command/voice/VoiceCommandLocation.h"
#include "com/components/controls/command/voice/VoiceCommandSearch.h"
#include "com/components/controls/command/voice/VoiceWebAddress.h"
#include "com/components/controls/command/voice/type/AppLaunchCommand.h"
#include "com/components/controls/command/voice/type/CallCommand.h"
#include "com/components/controls/command/voice/type/ContactSearchCommand.h"
#include "com/components/controls/command/voice/type/EmailCommand.h"
#include "com/components/controls/command/voice/type/GeographicCommand.h"
#include "com/components/controls/command/voice/type/ItemSearchCommand.h"
#include "com/components/controls/command/voice/type/SMSCommand.h"
#include "com/components/controls/command/voice/type/WebCommands.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/RecurrenceClass.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/Search/NewSearchDAO.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"
#include "ui/SystemBrowser.h"

#include <array>

namespace {

using ListenerId = EventDispatcher<TovraAbstractEvent>::ListenerId;

// The values index the subscriptions array and BusKindCount is its size, so it must stay last.
enum BusKind { LocationBus, ContextBus, SearchBus, BusKindCount };

QString busType(BusKind kind)
{
    switch (kind) {
    case LocationBus:
        return QString(VoiceCommandEvent::VOICE_COMMAND_LOCATION);
    case ContextBus:
        return QString(VoiceCommandEvent::VOICE_COMMAND_CONTEXT);
    case SearchBus:
    case BusKindCount:
        break;
    }
    return QString(VoiceCommandEvent::VOICE_COMMAND_SEARCH);
}

// One check and the bus its answer comes on. The check gets the phrase and the execute flag, and
// returns true when it takes the phrase.
struct ChainStep
{
    BusKind bus;
    bool (*check)(const QString &, bool);
};

// The order decides: a phrase that two checks would accept goes to the earlier one, so moving a
// step can change what a phrase does.
constexpr std::array Chain {
    ChainStep { LocationBus, &GeographicCommand::CheckGeographicCommand },
    ChainStep { ContextBus, &CallCommand::CheckCallCommand },
    ChainStep { ContextBus, &SMSCommand::CheckSMSCommand },
    ChainStep { ContextBus, &EmailCommand::CheckEmailCommand },
    ChainStep { ContextBus, &ContactSearchCommand::CheckContactSearchCommand },
    ChainStep { SearchBus, &ItemSearchCommand::SearchItemCommands },
    ChainStep { ContextBus, &AppLaunchCommand::CheckAppLaunch },
    ChainStep { SearchBus, &WebCommands::CheckWebCommands },
};

// Changes the first occurrence only, and leaves a text without one as it is.
void replaceFirst(QString &text, QLatin1StringView from, QLatin1StringView to)
{
    const qsizetype at = text.indexOf(from);
    if (at >= 0)
        text.replace(at, from.size(), to);
}

// Does nothing while AppModel has no voice wrapper.
void muteRecognition()
{
    if (VoiceInput *voice = AppModel::getInstance().voiceInput)
        voice->listen(QString(VoiceInput::AudioMute));
}

// The reply text is user speech; the item type is ours.
QString voiceReply(const QString &spoken)
{
    return CaretCodec::join({ CaretCodec::userField(spoken), AppModel::getInstance().strItemType });
}

} // namespace

struct ListenInCore::Private
{
    // A subscription belongs to the bus it was made on: a bus made anew after
    // destroyInstance has none of the old one's listeners.
    struct Subscription
    {
        // Weak, so that a subscription neither keeps a bus alive nor points at a dead one.
        std::weak_ptr<VoiceCommandEvent> bus;
        ListenerId id = 0;
    };
    // One slot per bus, not per step: the steps on one bus share its subscription.
    std::array<Subscription, BusKindCount> subscriptions;

    // Kept so a search still in flight has its instance.
    std::unique_ptr<NewSearchDAO> searchDao;

    // The pending app launch; a second launch replaces both.
    std::unique_ptr<CameraActivity> camera;
    EventDispatcher<CameraEvent>::ListenerId cameraListener = 0;
    QString appName;

    // The conversation handler on AppModel's voice wrapper, when this core
    // attached it.
    QPointer<VoiceInput> conversationVoice;
    EventDispatcher<voiceToTextEvent>::ListenerId conversationListener = 0;

    // True only for the bus that is current now. After the bus has been replaced this is false,
    // and subscribe() registers again on the new one.
    bool isSubscribed(BusKind kind) const
    {
        const auto &s = subscriptions[kind];
        const auto bus = s.bus.lock();
        return bus && bus.get() == &VoiceCommandEvent::getInstance() && s.id != 0;
    }
};

ListenInCore::ListenInCore(QObject *owner)
    : m_owner(owner)
    , d(std::make_unique<Private>())
{
}

ListenInCore::~ListenInCore()
{
    // The owner may outlive this part of the object (a widget deriving from
    // it); nothing may call into it from here on.
    for (auto &s : d->subscriptions) {
        if (const auto bus = s.bus.lock())
            bus->removeEventListener(s.id);
    }
    if (d->conversationVoice)
        d->conversationVoice->removeEventListener(d->conversationListener);
}

// Does nothing without an owner or when already subscribed, so calling it before every step never
// registers a handler twice.
void ListenInCore::subscribe(int kind)
{
    if (!m_owner || d->isSubscribed(BusKind(kind)))
        return;
    VoiceCommandEvent &bus = VoiceCommandEvent::getInstance();
    auto &s = d->subscriptions[kind];
    s.bus = bus.weak_from_this();
    switch (BusKind(kind)) {
    case LocationBus:
        s.id = bus.addEventListener(busType(LocationBus), m_owner.data(),
            [this](const TovraAbstractEvent &e) { Voice_Command_Location_Handler(e); });
        break;
    case ContextBus:
        s.id = bus.addEventListener(busType(ContextBus), m_owner.data(),
            [this](const TovraAbstractEvent &e) { Voice_Command_Context_Handler(e); });
        break;
    case SearchBus:
    case BusKindCount:
        s.id = bus.addEventListener(busType(SearchBus), m_owner.data(),
            [this](const TovraAbstractEvent &e) { Voice_Command_Search_Handler(e); });
        break;
    }
}

// Clearing the slot sets the id back to 0, so a second call finds no bus and does nothing.
void ListenInCore::unsubscribe(int kind)
{
    auto &s = d->subscriptions[kind];
    if (const auto bus = s.bus.lock())
        bus->removeEventListener(s.id);
    s = {};
}

// Returns whether the phrase is a command. With execute false it only asks: the flag is handed to
// the checks, and the item path stops before anything is made.
bool ListenInCore::createActivity(const QString &text, bool execute)
{
    QString command = text.toLower();
    strResult.clear();
    strUntilDate.clear();
    // The patterns below end in a space, so a phrase ending in its time needs one too: "meet at 5
    // p.m." gains the space and becomes "meet at 5 pm ".
    command += QLatin1Char(' ');
    replaceFirst(command, QLatin1StringView(" a.m. "), QLatin1StringView(" am "));
    replaceFirst(command, QLatin1StringView(" p.m. "), QLatin1StringView(" pm "));
    replaceFirst(command, QLatin1StringView(" a m "), QLatin1StringView(" am "));
    replaceFirst(command, QLatin1StringView(" p m "), QLatin1StringView(" pm "));
    // Must come last: run earlier, it would turn "5 a m " into "5 a am " and "5 p m " into "5 p am
    // ". Here only an "m" standing alone is left, and it is read as am.
    replaceFirst(command, QLatin1StringView(" m "), QLatin1StringView(" am "));
    clearEverything();
    // A test must not change the option an open editor shows.
    if (execute)
        AppModel::getInstance().strSelectedRecurrenceOption
            = QString::fromLatin1(RecurrenceClass::FREQUENCY_OPTION_NAMES[0]);
    DecodeArray = SplitData(command);

    // A handler may start another phrase; the chain works on its own copy.
    const QString commandText = strInput;
    for (const ChainStep &step : Chain) {
        // Subscribed before the check runs, so an answer sent from inside the check already finds
        // its handler.
        subscribe(step.bus);
        if (step.check(commandText, execute))
            return true;
        unsubscribe(step.bus);
    }

    Dcln = DecodeArray;
    // The chain dropped this subscription when its context checks declined, so it is made again
    // for the item path.
    subscribe(ContextBus);
    if (getCommandType(strInput) == QLatin1String("invalid"))
        return false;
    // The phrase is a valid item command, which is all a test run needs to know.
    if (!execute)
        return true;
    // ListenIn stays in the header of a note being edited: an item made there
    // would be written inside the edit's open transaction and taken back by
    // its Discard, and the edit would lose its note to the item action.
    if (NotesDAO::noteBeingEdited()) {
        // Still returns true: the phrase was understood, only its action is refused.
        ToastNotification::ShowToastMessage(QString(SAVE_THE_NOTE));
        return true;
    }
    runItemAction();
    return true;
}

// The subscription ends before the data is looked at, so each one serves a single event, even one
// whose data is of another type. A Mode not named here opens nothing.
void ListenInCore::Voice_Command_Location_Handler(const TovraAbstractEvent &event)
{
    muteRecognition();
    unsubscribe(LocationBus);
    const auto *p = event.dataAs<VoiceCommandLocation>();
    if (!p)
        return;
    if (p->Mode == QLatin1String("MAP_COMMAND_RESPONSE"))
        SystemBrowser::openUrl(VoiceWebAddress::map(p->strMapLocation));
    else if (p->Mode == QLatin1String("WEATHER_COMMAND_RESPONSE"))
        SystemBrowser::openUrl(VoiceWebAddress::weather(p->strWeatherLocation));
    else if (p->Mode == QLatin1String("DIRECTION_COMMAND_RESPONSE"))
        SystemBrowser::openUrl(VoiceWebAddress::directions(p->fromDirection, p->toDirection));
}

void ListenInCore::Voice_Command_Search_Handler(const TovraAbstractEvent &event)
{
    muteRecognition();
    unsubscribe(SearchBus);
    const auto *p = event.dataAs<VoiceCommandSearch>();
    if (!p)
        return;
    if (p->Mode == QLatin1String("ITEM_SEARCH_COMMAND")) {
        searchItems(p->SearchString.trimmed());
    } else if (p->Mode == QLatin1String("WEB_SEARCH_COMMAND")) {
        QString text = p->SearchString.trimmed();
        // A text of nothing but "open" holds no search words, so the address is built from the
        // search type and an empty text.
        if (text == QLatin1String("open"))
            text.clear();
        const QUrl url = VoiceWebAddress::search(p->SearchType, text);
        // Without an address no page opens, but the spoken reply below is still given.
        if (!url.isEmpty())
            SystemBrowser::openUrl(url);
        promptVoiceResponse(voiceReply(p->strResult));
    }
}

// Call, SMS and e-mail answers carry their reply in strResult and a contact search in Response.
// For an app launch strResult is the app's name instead, and no reply is prompted here.
void ListenInCore::Voice_Command_Context_Handler(const TovraAbstractEvent &event)
{
    muteRecognition();
    unsubscribe(ContextBus);
    const auto *p = event.dataAs<VoiceCommandContext>();
    if (!p)
        return;
    if (p->Mode == QLatin1String("CALL_COMMAND_RESPONSE")
        || p->Mode == QLatin1String("SMS_COMMAND_RESPONSE")
        || p->Mode == QLatin1String("EMAIL_COMMAND_RESPONSE")) {
        promptVoiceResponse(voiceReply(p->strResult));
    } else if (p->Mode == QLatin1String("CONTACT_SEARCH_COMMAND")) {
        promptVoiceResponse(voiceReply(p->Response));
    } else if (p->Mode == QLatin1String("LAUNCH_APP_RESPONSE")) {
        launchApp(p->strResult);
    }
}

// Replacing the camera object destroys the one of an earlier launch, so only the latest launch
// reports back. The name is kept because the handler needs it for the page shown when the app is
// not found.
void ListenInCore::launchApp(const QString &appName)
{
    if (!m_owner)
        return;
    d->camera = std::make_unique<CameraActivity>();
    d->appName = appName;
    // Attached before the request goes out, so a result delivered at once is not missed.
    d->cameraListener = d->camera->addEventListener(QString(CameraEvent::ITEM_CAPTURED),
        m_owner.data(), [this](const CameraEvent &e) { onItemCapturedHandler(e); });
    d->camera->captureFromAttachment(
        CameraActivity::captureRequest(QString(CameraActivity::APP_LAUNCH), appName));
}

void ListenInCore::onItemCapturedHandler(const CameraEvent &event)
{
    // One result per launch. Only the listener is removed: this runs inside the camera's own
    // dispatch, so destroying the camera here would pull it from under the call.
    if (d->camera)
        d->camera->removeEventListener(d->cameraListener);
    d->cameraListener = 0;
    if (event.data == CameraActivity::NOT_CAPTURED)
        SystemBrowser::openUrl(VoiceWebAddress::appNotFound(d->appName));
}

void ListenInCore::attachConversationHandler()
{
    VoiceInput *voice = AppModel::getInstance().voiceInput;
    // The first controller that started a dialogue keeps hearing it.
    if (!voice || !m_owner
        || voice->hasEventListener(QString(voiceToTextEvent::VOICE_CONVERSATION)))
        return;
    // Wrapper and id are kept together for the destructor, which removes only a handler this core
    // attached. If the wrapper goes first, the pointer turns null and nothing is removed.
    d->conversationVoice = voice;
    d->conversationListener = voice->addEventListener(QString(voiceToTextEvent::VOICE_CONVERSATION),
        m_owner.data(), [this](const voiceToTextEvent &e) { onConversationHandler(e); });
}

// The default for a core that is not itself a widget; a deriving widget returns its own host.
QWidget *ListenInCore::hostWidget() const
{
    return nullptr;
}

// A new search replaces the previous search object, so an earlier one still running loses its
// instance.
void ListenInCore::searchItems(const QString &text)
{
    d->searchDao = std::make_unique<NewSearchDAO>();
    d->searchDao->getSearchResult(text);
}
