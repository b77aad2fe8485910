/*
 * Exercises the voice command bus: who hears a broadcast, what happens when a listener goes away,
 * and how payloads travel. A small controller repeats the register, ask and unregister cycle
 * around CallCommand, whose claimed sentences reach it as a context event when they are executed.
 * The bus is a process-wide instance that destroyInstance replaces, so listeners are lost with it
 * and have to be registered again. Further tests check that the app bus is separate and that new
 * payloads start empty.
 */
#include "com/components/controls/command/voice/VoiceCommandEvent.h"

#include "clock/Clock.h"
#include "com/components/controls/command/voice/VoiceCommandContext.h"
#include "com/components/controls/command/voice/VoiceCommandLocation.h"
#include "com/components/controls/command/voice/VoiceCommandSearch.h"
#include "com/components/controls/command/voice/type/CallCommand.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "support/VoiceBusProbe.h"

#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

using VoiceCommandEventTest = VoiceCommandTest;

// Looks the instance up on every call. A stored reference would dangle after destroyInstance.
VoiceCommandEvent &bus()
{
    return VoiceCommandEvent::getInstance();
}

// Registers its handler around each question, as the voice controller does;
// the handler takes its registration away when it runs.
class Controller : public QObject
{
public:
    // Returns whether the sentence was claimed. After a claimed question with execute false the
    // handler stays registered, because nothing was broadcast to make it remove itself; the next
    // ask then registers it a second time.
    bool ask(const QString &sentence, bool execute)
    {
        bus().addEventListener(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, this,
            &Controller::Voice_Command_Context_Handler);
        const bool claimed = CallCommand::CheckCallCommand(sentence, execute);
        // A refused sentence causes no broadcast, so the handler cannot take itself off and it has
        // to be done here.
        if (!claimed)
            bus().removeEventListener(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, this,
                &Controller::Voice_Command_Context_Handler);
        return claimed;
    }

    // Unregisters itself first, then notes the result and the item type joined by "^", for example
    // "anna^CallContactAtMobile". A payload of another type is noted as "?".
    void Voice_Command_Context_Handler(const TovraAbstractEvent &event)
    {
        bus().removeEventListener(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, this,
            &Controller::Voice_Command_Context_Handler);
        const auto *context = event.dataAs<VoiceCommandContext>();
        handled << (context ? context->strResult : QStringLiteral("?")) + QStringLiteral("^")
                + AppModel::getInstance().strItemType;
    }

    QStringList handled;
};

} // namespace

TEST_F(VoiceCommandEventTest, ConstructionOutsideGetInstanceFailsWithTheSingletonError)
{
    // Caught by hand instead of with EXPECT_THROW, because the message is checked as well as the
    // type.
    try {
        VoiceCommandEvent stray(nullptr);
        FAIL() << "constructed without the token";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "singleton Exception has occurred");
    }
    EXPECT_EQ(&bus(), &bus());
}

TEST_F(VoiceCommandEventTest, BroadcastNobodyHearsStillAnswersTrue)
{
    QStringList log;
    auto gone = std::make_unique<QObject>();
    QObject other;
    bus().addEventListener(VoiceCommandEvent::VOICE_COMMAND_SEARCH, gone.get(),
        [&](const TovraAbstractEvent &) { log << "dead owner"; });
    bus().addEventListener(VoiceCommandEvent::VOICE_COMMAND_LOCATION, &other,
        [&](const TovraAbstractEvent &) { log << "other type"; });
    // Destroying the owner has to end its registration. The lambda captures nothing from the
    // owner, so it would still run and log if the bus had kept it.
    gone.reset();

    EXPECT_TRUE(bus().broadcast(VoiceCommandEvent::VOICE_COMMAND_SEARCH, VoiceCommandSearch()));
    EXPECT_TRUE(bus().broadcast(VoiceCommandEvent::DELETE_COMMAND));
    EXPECT_TRUE(log.isEmpty());
}

// The controller asks in test mode while listening and executes the same
// sentence later: its second registration must not make the handler run twice.
TEST_F(VoiceCommandEventTest, HandlerLeftRegisteredByATestModeAnswerRunsOnceOnExecution)
{
    Controller controller;
    const QString sentence = spoken("call anna on her mobile");

    EXPECT_TRUE(controller.ask(sentence, false));
    EXPECT_TRUE(controller.handled.isEmpty());
    EXPECT_TRUE(bus().hasEventListener(VoiceCommandEvent::VOICE_COMMAND_CONTEXT));

    EXPECT_TRUE(controller.ask(sentence, true));
    // One entry after two registrations: adding the same handler again must not add a second
    // delivery.
    EXPECT_EQ(controller.handled, QStringList { "anna^CallContactAtMobile" });
    EXPECT_FALSE(bus().hasEventListener(VoiceCommandEvent::VOICE_COMMAND_CONTEXT));

    // A sentence the recogniser refuses leaves nothing registered.
    EXPECT_FALSE(controller.ask(spoken("make a call to anna"), true));
    EXPECT_FALSE(bus().hasEventListener(VoiceCommandEvent::VOICE_COMMAND_CONTEXT));
}

TEST_F(VoiceCommandEventTest, DestroyInstanceDropsTheListenersOfTheOldBus)
{
    Controller controller;
    bus().addEventListener(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, &controller,
        &Controller::Voice_Command_Context_Handler);

    VoiceCommandEvent::destroyInstance();

    // This call to bus() already creates the new instance, which must start without listeners.
    EXPECT_FALSE(bus().hasEventListeners());
    bus().broadcast(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, VoiceCommandContext());
    EXPECT_TRUE(controller.handled.isEmpty());
    // The fresh bus takes registrations as the old one did.
    bus().addEventListener(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, &controller,
        &Controller::Voice_Command_Context_Handler);
    bus().broadcast(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, VoiceCommandContext());
    // The new context has an empty strResult, so nothing stands before the "^". The rest is the
    // strItemType found in AppModel, which this test does not set.
    EXPECT_EQ(controller.handled, QStringList { "^left from before" });
}

TEST_F(VoiceCommandEventTest, ListenerRemovingItselfMidDeliveryLetsTheDeliveryFinish)
{
    QStringList log;
    QObject first, second;
    // Declared before the registration and captured by reference, because the id is known only
    // once addEventListener returns. The lambda reads it later, during delivery.
    VoiceCommandEvent::ListenerId firstId = 0;
    firstId = bus().addEventListener(
        VoiceCommandEvent::VOICE_COMMAND_SEARCH, &first, [&](const TovraAbstractEvent &) {
            log << "first";
            bus().removeEventListener(firstId);
        });
    bus().addEventListener(VoiceCommandEvent::VOICE_COMMAND_SEARCH, &second,
        [&](const TovraAbstractEvent &) { log << "second"; });

    EXPECT_TRUE(bus().broadcast(VoiceCommandEvent::VOICE_COMMAND_SEARCH));
    // The second listener still gets the broadcast in which the first one removed itself; the
    // removal shows from the next broadcast on.
    EXPECT_EQ(log, (QStringList { "first", "second" }));
    bus().broadcast(VoiceCommandEvent::VOICE_COMMAND_SEARCH);
    EXPECT_EQ(log, (QStringList { "first", "second", "second" }));
}

// Both buses are made from the same machinery; each keeps its own instance
// and its own listeners.
TEST_F(VoiceCommandEventTest, StaysApartFromTheAppBus)
{
    // The app bus is dropped at the start so that it holds no earlier listeners, and again at the
    // end because its lambda refers to the local log.
    TovraEvent::destroyInstance();
    QStringList log;
    QObject owner;
    TovraEvent::getInstance().addEventListener(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, &owner,
        [&](const TovraAbstractEvent &) { log << "app bus"; });
    bus().addEventListener(VoiceCommandEvent::VOICE_COMMAND_CONTEXT, &owner,
        [&](const TovraAbstractEvent &) { log << "voice bus"; });
    // The two buses are different types, so their addresses are compared as void pointers.
    EXPECT_NE(static_cast<void *>(&TovraEvent::getInstance()), static_cast<void *>(&bus()));

    bus().broadcast(VoiceCommandEvent::VOICE_COMMAND_CONTEXT);
    EXPECT_EQ(log, QStringList { "voice bus" });

    VoiceCommandEvent::destroyInstance();
    // The app bus must still deliver after the voice bus was destroyed.
    TovraEvent::getInstance().broadcast(VoiceCommandEvent::VOICE_COMMAND_CONTEXT);
    EXPECT_EQ(log, (QStringList { "voice bus", "app bus" }));
    TovraEvent::destroyInstance();
}

TEST_F(VoiceCommandEventTest, PayloadsStartEmptyAndASearchCarriesItsCreationMoment)
{
    // Thirty seconds before Berlin changes to summer time at 01:00 UTC, when local time is
    // 01:59:30. A moment so close to the change shows up a wrong offset.
    const QDateTime instant(QDate(2026, 3, 29), QTime(0, 59, 30), Qt::UTC);
    ScopedClock clock(instant, "Europe/Berlin");
    const VoiceCommandSearch search;
    EXPECT_EQ(search.dtEventSearchDate, instant);
    // QDateTime compares moments, so the check above would also pass for a time kept in UTC. The
    // zone needs a check of its own.
    EXPECT_EQ(search.dtEventSearchDate.timeZone(), Clock::zone());
    for (const QString *field : { &search.SearchType, &search.SearchString, &search.strToDoListName,
             &search.strResult, &search.Mode })
        EXPECT_EQ(*field, QString());

    const VoiceCommandContext context;
    for (const QString *field :
        { &context.eType, &context.strInput, &context.strMsg, &context.Action, &context.Response,
            &context.eContext, &context.strResult, &context.Mode })
        EXPECT_EQ(*field, QString());
    const VoiceCommandLocation location;
    for (const QString *field :
        { &location.EventType, &location.strMapLocation, &location.strWeatherLocation,
            &location.fromDirection, &location.toDirection, &location.Mode })
        EXPECT_EQ(*field, QString());

    // The payload travels by value: the sender's later changes do not reach it.
    VoiceBusProbe probe;
    VoiceCommandSearch sent;
    sent.SearchString = "milk";
    bus().broadcast(VoiceCommandEvent::VOICE_COMMAND_SEARCH, sent);
    sent.SearchString = "changed";
    // Stops the test here if nothing arrived, since the next line dereferences the pointer.
    ASSERT_NE(probe.search(), nullptr);
    EXPECT_EQ(probe.search()->SearchString, "milk");
}
