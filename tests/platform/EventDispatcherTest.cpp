/*
 * Pins down who hears an event from an EventDispatcher, in which order, and when a subscription
 * stops counting. Handlers append to a QStringList of the test, so comparing that log proves both
 * the order of the calls and the absence of others. Owners are QObjects whose destruction, or
 * retirement through ListenerOwners, silences them without an explicit removal. The later tests
 * destroy owners or the dispatcher itself while a dispatch is running.
 */
#include "events/EventDispatcher.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <new>

namespace {

// Holds a reference to the test's log, so the log must be declared first and outlive the recorder.
// The name shows who wrote an entry: recorder "b" receiving data "x" logs "b:x".
class Recorder : public QObject
{
public:
    explicit Recorder(QStringList &log, QString name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    void onEvent(const TextEvent &e) { m_log << m_name + ":" + e.data; }

private:
    QStringList &m_log;
    QString m_name;
};

} // namespace

TEST(EventDispatcher, PriorityThenSubscriptionOrder)
{
    EventDispatcher<TextEvent> d;
    QStringList log;
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    d.addEventListener("T", &a, &Recorder::onEvent);
    // Priority 1 puts b ahead of a, which subscribed earlier with the default priority; a and c
    // keep their subscription order.
    d.addEventListener("T", &b, &Recorder::onEvent, 1);
    d.addEventListener("T", &c, &Recorder::onEvent);
    d.addEventListener("T", &a, &Recorder::onEvent); // same pair: no effect
    // c now listens to two types, yet must appear only once in the log, as only "T" is dispatched.
    d.addEventListener("Other", &c, &Recorder::onEvent);

    EXPECT_TRUE(d.dispatchEvent(TextEvent("T", "x")));
    EXPECT_EQ(log, (QStringList { "b:x", "a:x", "c:x" }));
}

TEST(EventDispatcher, DestroyedOwnerIsNeverCalled)
{
    EventDispatcher<TextEvent> d;
    QStringList log;
    auto gone = std::make_unique<Recorder>(log, "gone");
    Recorder kept(log, "kept");
    d.addEventListener("T", gone.get(), &Recorder::onEvent);
    d.addEventListener("T", &kept, &Recorder::onEvent);
    // Destroying the owner is the only thing that ends this subscription; no removal call is made.
    gone.reset();

    EXPECT_TRUE(d.hasEventListener("T"));
    d.dispatchEvent(TextEvent("T", "1"));
    EXPECT_EQ(log, QStringList { "kept:1" });
}

TEST(EventDispatcher, HasListenerIgnoresDeadOwners)
{
    EventDispatcher<TextEvent> d;
    QStringList log;
    auto gone = std::make_unique<Recorder>(log, "gone");
    d.addEventListener("T", gone.get(), &Recorder::onEvent);
    EXPECT_TRUE(d.hasEventListener("T"));
    gone.reset();
    // The entry was never removed explicitly, so the answer has to depend on the owner being
    // alive.
    EXPECT_FALSE(d.hasEventListener("T"));
}

TEST(EventDispatcher, NestedDispatchIsDeliveredBeforeTheOuterReturns)
{
    EventDispatcher<TextEvent> d;
    QStringList log;
    QObject owner;
    d.addEventListener("Outer", &owner, [&](const TextEvent &) {
        log << "outer-1";
        // Delivered on the spot rather than queued, hence "inner" falls between the two entries of
        // this handler and ahead of "outer-2".
        d.dispatchEvent(TextEvent("Inner"));
        log << "outer-1-end";
    });
    d.addEventListener("Outer", &owner, [&](const TextEvent &) { log << "outer-2"; });
    d.addEventListener("Inner", &owner, [&](const TextEvent &) { log << "inner"; });

    d.dispatchEvent(TextEvent("Outer"));
    EXPECT_EQ(log, (QStringList { "outer-1", "inner", "outer-1-end", "outer-2" }));
}

TEST(EventDispatcher, RemovalDuringDispatchStopsLaterCallsAndAddsWaitForNextEvent)
{
    EventDispatcher<TextEvent> d;
    QStringList log;
    QObject owner;
    // Declared ahead of the first handler, which captures it by reference: the id is known only
    // once the second listener is added, and is read only during the dispatch.
    EventDispatcher<TextEvent>::ListenerId second = 0;
    d.addEventListener("T", &owner, [&](const TextEvent &) {
        log << "first";
        d.removeEventListener(second);
        // Same type as the event being delivered, so a dispatch that walked the growing list would
        // reach it and log "late".
        d.addEventListener("T", &owner, [&](const TextEvent &) { log << "late"; });
    });
    second = d.addEventListener("T", &owner, [&](const TextEvent &) { log << "second"; });

    d.dispatchEvent(TextEvent("T"));
    EXPECT_EQ(log, QStringList { "first" });
}

TEST(EventDispatcher, RemoveByOwnerAndMethod)
{
    EventDispatcher<TextEvent> d;
    QStringList log;
    Recorder a(log, "a");
    d.addEventListener("T", &a, &Recorder::onEvent);
    // Type, owner and method together identify the subscription, so no listener id has to be kept.
    d.removeEventListener("T", &a, &Recorder::onEvent);
    EXPECT_FALSE(d.hasEventListener("T"));
    d.dispatchEvent(TextEvent("T"));
    EXPECT_TRUE(log.isEmpty());
}

// Objects of one class often reuse the address of one just destroyed (a
// screen closed and opened again); the new object's subscription must count.
TEST(EventDispatcher, NewOwnerAtADeadOwnersAddressGetsItsOwnSubscription)
{
    EventDispatcher<TextEvent> d;
    QStringList log;
    // One buffer for both objects forces the address to be reused, which the heap would do only by
    // chance. A plain byte array has no alignment fit for a Recorder, hence the alignas.
    alignas(Recorder) unsigned char storage[sizeof(Recorder)];

    auto *first = new (storage) Recorder(log, "first");
    d.addEventListener("T", first, &Recorder::onEvent);
    first->~Recorder();

    auto *second = new (storage) Recorder(log, "second");
    // Type, address and method all equal those of the dead subscription. A duplicate check that
    // compared only these would ignore this call and the log would stay empty.
    d.addEventListener("T", second, &Recorder::onEvent);
    d.dispatchEvent(TextEvent("T", "x"));
    EXPECT_EQ(log, QStringList { "second:x" });
    // Objects made by placement new are not destroyed with their buffer, so the destructor is
    // called by hand, while the log is still there.
    second->~Recorder();
}

TEST(EventDispatcher, HasEventListenersOfAnyTypeCountsLiveOwnersOnly)
{
    EventDispatcher<TextEvent> d;
    EXPECT_FALSE(d.hasEventListeners());
    auto owner = std::make_unique<QObject>();
    d.addEventListener("A", owner.get(), [](const TextEvent &) {});
    EXPECT_TRUE(d.hasEventListeners());
    owner.reset();
    EXPECT_FALSE(d.hasEventListeners());
}

TEST(EventDispatcher, RetiredOwnerAndItsChildrenStopHearingBeforeTheyAreDestroyed)
{
    EventDispatcher<TextEvent> d;
    QStringList log;
    auto screen = std::make_unique<Recorder>(log, "screen");
    auto *child = new Recorder(log, "child");
    // Makes the screen own the child: retiring the screen covers the child too, and screen.reset()
    // deletes both.
    child->setParent(screen.get());
    Recorder other(log, "other");
    d.addEventListener("T", screen.get(), &Recorder::onEvent);
    d.addEventListener("T", child, &Recorder::onEvent);
    d.addEventListener("T", &other, &Recorder::onEvent);

    // Both objects are still alive here, so their silence comes from the retirement and not from
    // their destruction.
    ListenerOwners::retire(screen.get());
    d.dispatchEvent(TextEvent("T", "x"));
    EXPECT_EQ(log, QStringList { "other:x" });

    // Takes away the last listener that counts; the two retired ones still exist but no longer
    // make the type look listened to.
    d.removeEventListeners(&other);
    EXPECT_FALSE(d.hasEventListener("T"));
    screen.reset();
    EXPECT_FALSE(ListenerOwners::isRetired(&other));
    // The record of a retired owner must go with the object, or a later object at the same address
    // would be taken for retired.
    EXPECT_TRUE(ListenerOwners::retiredOwners().isEmpty());
}

// A retired screen's parts may dispatch while the screen is destroyed (a
// focused field closing the keyboard); the half-gone screen hears nothing.
TEST(EventDispatcher, ARetiredWidgetHearsNothingWhileItsChildrenGo)
{
    EventDispatcher<TextEvent> d;
    QStringList log;
    struct Screen : QWidget
    {
        explicit Screen(QStringList &log)
            : log(log)
        {
        }
        void onEvent(const TextEvent &e) { log << "screen:" + e.data; }
        QStringList &log;
    };
    struct Part : QObject
    {
        Part(EventDispatcher<TextEvent> &d, QObject *parent)
            : QObject(parent)
            , d(d)
        {
        }
        // Runs while the QWidget base of the screen deletes its children. The Screen part is
        // already destroyed by then, so a call of its onEvent would use a dead object.
        ~Part() override { d.dispatchEvent(TextEvent("T", "leaving")); }
        EventDispatcher<TextEvent> &d;
    };
    auto *screen = new Screen(log);
    new Part(d, screen);
    d.addEventListener("T", screen, &Screen::onEvent);
    // Has to come before the delete, since the children dispatch during it.
    ListenerOwners::retire(screen);
    delete screen;
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();

    // Once it is gone, an object at any address hears its events again.
    Recorder other(log, "other");
    d.addEventListener("T", &other, &Recorder::onEvent);
    d.dispatchEvent(TextEvent("T", "x"));
    EXPECT_EQ(log, QStringList { "other:x" });
    EXPECT_TRUE(ListenerOwners::dyingOwners().isEmpty());
}

// A wrapper that dispatches its own events, as the native wrappers do.
class SelfDispatching : public QObject, public EventDispatcher<TextEvent>
{
};

// A screen resets the object whose event it is handling: the rest of that
// dispatch is abandoned, and nothing of the destroyed dispatcher is touched
// (run under a memory checker to see the second half).
TEST(EventDispatcher, HandlerThatDestroysTheDispatcherEndsItsDispatch)
{
    QStringList log;
    QObject owner;
    // A raw pointer, because the handler deletes the dispatcher; the test must not touch it after
    // the dispatch.
    auto *d = new SelfDispatching;
    d->addEventListener("T", &owner, [&](const TextEvent &) {
        log << "first";
        delete d;
    });
    d->addEventListener("T", &owner, [&](const TextEvent &) { log << "second"; });
    // Here the dispatcher is also the owner, so the listener and the list it stands in die
    // together.
    d->addEventListener("T", d, [&](const TextEvent &) { log << "own"; });

    // The result is still delivered although the dispatcher died on the way.
    EXPECT_TRUE(d->dispatchEvent(TextEvent("T")));
    EXPECT_EQ(log, QStringList { "first" });
}

TEST(EventDispatcher, DestroyedInsideANestedDispatchEndsBothDispatches)
{
    QStringList log;
    QObject owner;
    auto *d = new SelfDispatching;
    d->addEventListener("Outer", &owner, [&](const TextEvent &) {
        log << "outer-1";
        d->dispatchEvent(TextEvent("Inner"));
        log << "outer-1-end"; // the handler's own code goes on; it knows d is gone
    });
    d->addEventListener("Outer", &owner, [&](const TextEvent &) { log << "outer-2"; });
    d->addEventListener("Inner", &owner, [&](const TextEvent &) {
        log << "inner-1";
        delete d;
    });
    // Neither this one nor "outer-2" may run: the one delete has to stop the inner dispatch and
    // also the outer one that was waiting for it.
    d->addEventListener("Inner", &owner, [&](const TextEvent &) { log << "inner-2"; });

    d->dispatchEvent(TextEvent("Outer"));
    EXPECT_EQ(log, (QStringList { "outer-1", "inner-1", "outer-1-end" }));
}

// A copy is a dispatcher of its own: a copy still alive does not keep the
// destroyed original's dispatch going.
TEST(EventDispatcher, DestroyedWhileACopyLivesStillEndsItsDispatch)
{
    QStringList log;
    QObject owner;
    auto *d = new EventDispatcher<TextEvent>;
    d->addEventListener("T", &owner, [&](const TextEvent &) {
        log << "first";
        delete d;
    });
    d->addEventListener("T", &owner, [&](const TextEvent &) { log << "second"; });
    // Taken after both subscriptions, so it carries both. It is only queried, never dispatched,
    // because its first handler would delete d a second time.
    const EventDispatcher<TextEvent> copy = *d;

    d->dispatchEvent(TextEvent("T"));
    EXPECT_EQ(log, QStringList { "first" });
    // The copy's subscriptions depend on their owner, which is still alive, and not on the
    // original dispatcher.
    EXPECT_TRUE(copy.hasEventListener("T"));
}
