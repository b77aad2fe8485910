/*
 * Exercises the shared event bus behind TovraEvent::getInstance(): who may construct it, how
 * listeners are tied to an owner object, and in what order handlers run. The fixture calls
 * destroyInstance() before and after each test, so no listener carries over to the next one. Apart
 * from the payload test, handlers write into a local QStringList, and comparing that log checks
 * both the number and the order of the calls.
 */
#include "com/events/TovraEvent.h"

#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/OptionDataClass.h"

#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

class TovraEventTest : public testing::Test
{
protected:
    void SetUp() override { TovraEvent::destroyInstance(); }
    void TearDown() override { TovraEvent::destroyInstance(); }

    // Looked up at each call and not kept, because a reference taken before destroyInstance()
    // would still refer to the old bus.
    static TovraEvent &bus() { return TovraEvent::getInstance(); }
};

class Screen : public QObject
{
public:
    // The log is held by reference and has to outlive the screen, so the tests declare it first.
    explicit Screen(QStringList &log)
        : m_log(log)
    {
    }
    void onTovraEvent(const TovraAbstractEvent &e)
    {
        // A "-" marks a missing payload or one of another type. An OptionDataClass with an empty
        // Action leaves nothing after the colon, as in "Tovra_Event:".
        const auto *option = e.dataAs<OptionDataClass>();
        m_log << e.type() + ":" + (option ? option->Action : QStringLiteral("-"));
    }

private:
    QStringList &m_log;
};

} // namespace

TEST_F(TovraEventTest, ConstructionOutsideGetInstanceFailsWithTheSingletonError)
{
    try {
        TovraEvent stray(nullptr);
        FAIL() << "constructed without the token";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "singleton Exception has occurred");
    }
    EXPECT_EQ(&bus(), &bus());
}

TEST_F(TovraEventTest, ListenerOfADestroyedOwnerIsNeverCalled)
{
    QStringList log;
    auto gone = std::make_unique<Screen>(log);
    Screen kept(log);
    bus().addEventListener(TovraEvent::TOVRA_EVENT, gone.get(), &Screen::onTovraEvent);
    bus().addEventListener(TovraEvent::TOVRA_EVENT, &kept, &Screen::onTovraEvent);
    // Destroys the first owner without unsubscribing it. A bus that kept this listener would call
    // into a freed Screen.
    gone.reset();

    OptionDataClass answer;
    answer.Action = "REFRESH_DATA";
    EXPECT_TRUE(bus().broadcast(TovraEvent::TOVRA_EVENT, answer));
    EXPECT_EQ(log, QStringList { "Tovra_Event:REFRESH_DATA" });
}

TEST_F(TovraEventTest, DestroyInstanceDropsEveryListenerAndGivesAFreshBus)
{
    QStringList log;
    Screen screen(log);
    bus().addEventListener(TovraEvent::TOVRA_EVENT, &screen, &Screen::onTovraEvent);
    bus().addEventListener(TovraEvent::ON_ERROR, &screen, &Screen::onTovraEvent);

    // The screen is still alive here, so its listeners vanish because the bus is discarded and not
    // because their owner died.
    TovraEvent::destroyInstance();

    EXPECT_FALSE(bus().hasEventListener(TovraEvent::TOVRA_EVENT));
    EXPECT_FALSE(bus().hasEventListener(TovraEvent::ON_ERROR));
    EXPECT_FALSE(bus().hasEventListeners());
    bus().broadcast(TovraEvent::TOVRA_EVENT, OptionDataClass());
    bus().broadcast(TovraEvent::ON_ERROR, ErrorDataClass());
    EXPECT_TRUE(log.isEmpty());

    // The fresh bus works as the old one did.
    bus().addEventListener(TovraEvent::TOVRA_EVENT, &screen, &Screen::onTovraEvent);
    bus().broadcast(TovraEvent::TOVRA_EVENT, OptionDataClass());
    EXPECT_EQ(log, QStringList { "Tovra_Event:" });
}

// A screen opened from a handler replaces the bus in the middle of a broadcast.
TEST_F(TovraEventTest, ReplacingTheBusInsideAHandlerStopsTheOldListenersSafely)
{
    QStringList log;
    QObject oldScreen, newScreen;
    bus().addEventListener(TovraEvent::TOVRA_EVENT, &oldScreen, [&](const TovraAbstractEvent &) {
        log << "opening";
        // Destroys the bus whose broadcast is still on the stack and subscribes to its successor
        // under the same event name. The running broadcast is expected to return true and to call
        // neither the remaining old listener nor the new one.
        TovraEvent::destroyInstance();
        TovraEvent::getInstance().addEventListener(TovraEvent::TOVRA_EVENT, &newScreen,
            [&](const TovraAbstractEvent &) { log << "new screen"; });
    });
    bus().addEventListener(TovraEvent::TOVRA_EVENT, &oldScreen,
        [&](const TovraAbstractEvent &) { log << "old screen"; });

    EXPECT_TRUE(bus().broadcast(TovraEvent::TOVRA_EVENT));
    EXPECT_EQ(log, QStringList { "opening" });

    bus().broadcast(TovraEvent::TOVRA_EVENT);
    EXPECT_EQ(log, (QStringList { "opening", "new screen" }));
}

TEST_F(TovraEventTest, NestedBroadcastIsDeliveredBeforeTheOuterOneGoesOn)
{
    QStringList log;
    QObject owner;
    // This handler sends a second event before its own has finished. The nested broadcast
    // completes inside the call, so "screen" lands between "picker" and "picker-end", and "editor"
    // follows only then.
    bus().addEventListener(TovraEvent::TIME_EVENT, &owner, [&](const TovraAbstractEvent &) {
        log << "picker";
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT);
        log << "picker-end";
    });
    bus().addEventListener(
        TovraEvent::TIME_EVENT, &owner, [&](const TovraAbstractEvent &) { log << "editor"; });
    bus().addEventListener(
        TovraEvent::TOVRA_EVENT, &owner, [&](const TovraAbstractEvent &) { log << "screen"; });
    // Added last, but the 5 puts it ahead of the two TIME_EVENT listeners that leave this argument
    // out; those keep the order in which they were added.
    bus().addEventListener(
        TovraEvent::TIME_EVENT, &owner, [&](const TovraAbstractEvent &) { log << "first"; }, 5);

    bus().broadcast(TovraEvent::TIME_EVENT);
    EXPECT_EQ(log, (QStringList { "first", "picker", "screen", "picker-end", "editor" }));
}

TEST_F(TovraEventTest, PayloadTravelsByValueAndIsEmptyWhenNoneIsGiven)
{
    std::optional<TovraAbstractEvent> seen;
    QObject owner;
    bus().addEventListener(
        TovraEvent::ON_ERROR, &owner, [&](const TovraAbstractEvent &e) { seen = e; });

    bus().broadcast(TovraEvent::ON_ERROR);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->type(), "ON_ERROR");
    EXPECT_FALSE(seen->hasData());
    // Without a payload dataAs() gives nullptr, so a handler can test the pointer without asking
    // hasData() first.
    EXPECT_EQ(seen->dataAs<ErrorDataClass>(), nullptr);

    ErrorDataClass error;
    error.strErrorMsg = "disk I/O error";
    bus().broadcast(TovraEvent::ON_ERROR, error);
    // The stored event must not follow this change, as it would if the bus passed on a pointer to
    // the caller's object.
    error.strErrorMsg = "changed after sending";
    ASSERT_NE(seen->dataAs<ErrorDataClass>(), nullptr);
    EXPECT_EQ(seen->dataAs<ErrorDataClass>()->strErrorMsg, "disk I/O error");
    EXPECT_EQ(seen->dataAs<OptionDataClass>(), nullptr);

    // The literal is an array of const char, yet it has to be readable as a QString on the other
    // side.
    bus().broadcast(TovraEvent::ON_ERROR, "plain text");
    ASSERT_NE(seen->dataAs<QString>(), nullptr);
    EXPECT_EQ(*seen->dataAs<QString>(), "plain text");
}

TEST_F(TovraEventTest, UnsubscribedListenerHearsNothing)
{
    QStringList log;
    Screen screen(log);
    bus().addEventListener(TovraEvent::DATE_SELECTED, &screen, &Screen::onTovraEvent);
    EXPECT_TRUE(bus().hasEventListener(TovraEvent::DATE_SELECTED));
    bus().removeEventListener(TovraEvent::DATE_SELECTED, &screen, &Screen::onTovraEvent);
    EXPECT_FALSE(bus().hasEventListener(TovraEvent::DATE_SELECTED));
    bus().broadcast(TovraEvent::DATE_SELECTED);
    EXPECT_TRUE(log.isEmpty());
}
