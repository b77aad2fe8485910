/*
 * Drives the push wrapper GCM against a scripted native bridge: requests are recorded on the way
 * out, and notices fed in must come back as Register or Retrieve events. The context tests follow
 * which native context a wrapper sends on, which ones it still hears, and when a context closes.
 * Two tables need no bridge, since they check the caret-joined request texts and the reading of
 * answer texts. Caller joins both directions, sending a transfer and holding its handler until a
 * final answer arrives.
 */
#include "com/vemtik/nativeExtension/Android/GCM.h"

#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"
#include "native/ScriptedNativeBridge.h"
#include "support/EventRecorder.h"
#include "support/QtPrinters.h"

#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Listening for both types makes a wrong dispatch visible: an event of the other type, or a second
// event for one notice, would add an entry and break the list comparison.
const QStringList BothTypes { GCMEvent::REGISTER, GCMEvent::RETRIEVE };

class GCMTest : public ::testing::Test
{
protected:
    // As a fixture member the bridge exists before the test body runs and outlives the wrappers
    // declared in it, so their destructors can still release contexts.
    ScriptedNativeBridge bridge;
};

// --- requests -------------------------------------------------------------

struct RequestCase
{
    // The lambda closing the table turns this into the test's name suffix, so it must be unique
    // within the table and hold no spaces or punctuation.
    const char *name;
    std::function<void(GCM &)> send;
    // The native name is listed separately because it can differ from the method:
    // GetAllEmailFromContact sends GetAllContactEmails.
    QString function;
    // A request with fields still carries one argument, the whole caret-joined text. An empty list
    // means the function is called with no argument at all.
    QVariantList args;
};

class GCMRequests : public GCMTest, public ::testing::WithParamInterface<RequestCase>
{
};

TEST_P(GCMRequests, SendTheNativeFunctionWithTheTextOnTheCurrentContext)
{
    const RequestCase &c = GetParam();
    GCM gcm;
    // The constructor has already recorded initGCM. Without this the count below would be 2 and
    // first() would return the initialisation instead of the request.
    bridge.clearCalls();
    c.send(gcm);
    // Must stop the test on failure, because first() on an empty list is not allowed.
    ASSERT_EQ(bridge.calls().size(), 1);
    const auto &call = bridge.calls().first();
    EXPECT_EQ(call.contextType, QStringLiteral("GCM"));
    EXPECT_EQ(call.contextSerial, bridge.currentContext("GCM")->serial());
    EXPECT_EQ(call.function, c.function);
    EXPECT_EQ(call.args, c.args);
}

INSTANTIATE_TEST_SUITE_P(Operations, GCMRequests,
    ::testing::Values(
        RequestCase { "RegisterGCM", [](GCM &g) { g.RegisterGCM("APP_LAUNCH_INFO^aa:bb^Pixel^0"); },
            "Register", { "APP_LAUNCH_INFO^aa:bb^Pixel^0" } },
        RequestCase { "SendMessage",
            [](GCM &g) { g.SendMessage("0^me@x^0^0^7^0^0^reg^APP_UPDATE_REGISTRATION_CHECK"); },
            "SendMessage", { "0^me@x^0^0^7^0^0^reg^APP_UPDATE_REGISTRATION_CHECK" } },
        RequestCase { "GroupMessage", [](GCM &g) { g.GroupMessage("GROUP_VERB^1^2"); },
            "GroupMessage", { "GROUP_VERB^1^2" } },
        RequestCase { "FileTransfer",
            [](GCM &g) { g.FileTransfer("db.sqlite^db.sqlite^ann@x^DOWNLOAD_SHARED_DB"); },
            "FileTransfer", { "db.sqlite^db.sqlite^ann@x^DOWNLOAD_SHARED_DB" } },
        RequestCase { "GetAllEmailFromContact", [](GCM &g) { g.GetAllEmailFromContact(); },
            "GetAllContactEmails", {} }),
    [](const auto &info) { return std::string(info.param.name); });

// Two live wrappers show that construction does not reuse an open context: two initGCM calls with
// different serials, the later one being current.
TEST_F(GCMTest, ConstructionOpensANewCurrentContextAndInitialisesIt)
{
    GCM first;
    GCM second;
    const auto calls = bridge.callsTo("GCM");
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(0).function, QStringLiteral("initGCM"));
    EXPECT_EQ(calls.at(1).function, QStringLiteral("initGCM"));
    EXPECT_NE(calls.at(0).contextSerial, calls.at(1).contextSerial);
    EXPECT_EQ(bridge.currentContext("GCM")->serial(), calls.at(1).contextSerial);

    // The earlier wrapper sends on the newer, current context.
    first.RegisterGCM("X^1^1^1");
    // Looks at the last call because the two initialisations are still in the record.
    EXPECT_EQ(bridge.calls().last().contextSerial, calls.at(1).contextSerial);
}

// --- notices --------------------------------------------------------------

struct NoticeCase
{
    const char *name;
    QString code;
    QString level;
    // Entries read "Type: data". The data is the level alone, so REGISTERED with OK is heard as
    // "Register: OK" and the code itself does not appear.
    QStringList heard;
};

class GCMNotices : public GCMTest, public ::testing::WithParamInterface<NoticeCase>
{
};

// The expectation follows notify directly, with no event loop in between, so a notice has to be
// dispatched before notify returns.
TEST_P(GCMNotices, BecomeRegisterOrRetrieveWithTheLevelText)
{
    const NoticeCase &c = GetParam();
    GCM gcm;
    EventRecorder<GCMEvent> recorder;
    recorder.listenTo(gcm, BothTypes);
    bridge.notify("GCM", c.code, c.level);
    EXPECT_EQ(recorder.heard, c.heard);
}

// Only the exact code RETRIEVE_NOTE leads to Retrieve. The other rows, including the empty code
// and the lower-case spelling, fall through to Register, and an empty level still produces an
// event with empty data.
INSTANTIATE_TEST_SUITE_P(Codes, GCMNotices,
    ::testing::Values(NoticeCase { "Registered", "REGISTERED", "OK", { "Register: OK" } },
        NoticeCase { "OtherCode", "SOMETHING", "NO_INTERNET_CONNECTION",
            { "Register: NO_INTERNET_CONNECTION" } },
        NoticeCase { "EmptyCode", "", "", { "Register: " } },
        NoticeCase {
            "RetrieveNote", "RETRIEVE_NOTE", "MESSAGE^ann@x^hi", { "Retrieve: MESSAGE^ann@x^hi" } },
        NoticeCase { "RetrieveIsCaseSensitive", "retrieve_note", "x", { "Register: x" } }),
    [](const auto &info) { return std::string(info.param.name); });

// Follows one older and one newer wrapper. The older starts on its own context and joins the newer
// one by sending a request, while keeping the subscription to its first.
TEST_F(GCMTest, EachWrapperHearsTheContextItLastSentOnAndDispatchesToItsOwnListeners)
{
    GCM older;
    // Has to be fetched before the second wrapper is built, since from then on the bridge reports
    // the newer context as current.
    NativeContext *olderContext = bridge.currentContext("GCM");
    GCM newer;
    EventRecorder<GCMEvent> olderHeard, newerHeard;
    olderHeard.listenTo(older, BothTypes);
    newerHeard.listenTo(newer, BothTypes);

    // Naming only the type delivers on the current context, here the newer wrapper's, which the
    // older one has not joined yet.
    bridge.notify("GCM", "REGISTERED", "one");
    EXPECT_EQ(olderHeard.heard, QStringList {});
    EXPECT_EQ(newerHeard.heard, QStringList { "Register: one" });

    // Two requests subscribe once: one notice, one event.
    older.RegisterGCM("A^1^1^1");
    older.RegisterGCM("B^1^1^1");
    // A subscription added per request would make the older wrapper hear "two" twice.
    bridge.notify("GCM", "REGISTERED", "two");
    EXPECT_EQ(olderHeard.heard, QStringList { "Register: two" });
    EXPECT_EQ(newerHeard.heard, (QStringList { "Register: one", "Register: two" }));

    // An answer on the context current before still reaches the older wrapper.
    bridge.notify(olderContext, "REGISTERED", "late");
    EXPECT_EQ(olderHeard.heard, (QStringList { "Register: two", "Register: late" }));
    // Still 2, because "late" was delivered on a context the newer wrapper did not subscribe to.
    EXPECT_EQ(newerHeard.heard.size(), 2);
}

// The recorder is registered once and not again. The removal stops native notices from reaching
// the wrapper but leaves its own listeners in place, so the next request is enough to bring events
// back.
TEST_F(GCMTest, RemoveListenerStopsNoticesUntilTheNextRequest)
{
    GCM gcm;
    EventRecorder<GCMEvent> heard;
    heard.listenTo(gcm, BothTypes);
    gcm.removeListener();
    bridge.notify("GCM", "RETRIEVE_NOTE", "pushed");
    EXPECT_EQ(heard.heard, QStringList {});

    gcm.SendMessage("m");
    bridge.notify("GCM", "RETRIEVE_NOTE", "pushed");
    EXPECT_EQ(heard.heard, QStringList { "Retrieve: pushed" });
}

TEST_F(GCMTest, AnAnswerArrivesAfterTheCallThroughTheEventLoop)
{
    GCM gcm;
    EventRecorder<GCMEvent> heard;
    heard.listenTo(gcm, BothTypes);
    // Scripts a single answer, given when the next Register call arrives.
    bridge.replyOnce("GCM", "Register", "REGISTERED", "OK");
    gcm.RegisterGCM("VERB^v^v^v");
    // Still empty straight after the call, so a caller can finish its own work before its handler
    // runs.
    EXPECT_EQ(heard.heard, QStringList {});
    // Runs the event loop until the answer is heard. The 5000 ms are an upper limit, not a fixed
    // delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.heard.isEmpty(); }, 5000));
    EXPECT_EQ(heard.heard, QStringList { "Register: OK" });
}

// --- the contexts the wrappers open ------------------------------------------

// Every main screen makes a new wrapper and the old one is deleted later; the
// contexts must not pile up in the native layer.
TEST_F(GCMTest, ReplacedWrappersReleaseTheirContexts)
{
    auto current = std::make_unique<GCM>();
    for (int screen = 0; screen < 5; ++screen) {
        // The new wrapper is built while the old one is alive, and the assignment below then
        // deletes the old one. After five rounds six wrappers have existed and one context may
        // remain.
        auto next = std::make_unique<GCM>();
        current = std::move(next);
    }
    EXPECT_EQ(bridge.openContexts("GCM").size(), 1);
    EXPECT_EQ(bridge.openContexts("GCM").first(), bridge.currentContext("GCM"));

    // The other order: the old one goes first, then the new one opens.
    current.reset();
    current = std::make_unique<GCM>();
    EXPECT_EQ(bridge.openContexts("GCM").size(), 1);

    // A QPointer turns null when its object is destroyed, which lets the test observe the deletion
    // without holding a dangling pointer.
    const QPointer<NativeContext> last = bridge.currentContext("GCM");
    current.reset();
    // The context must leave the open list at once, while the deletion of the object is given time
    // in the event loop.
    EXPECT_TRUE(bridge.openContexts("GCM").isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return last.isNull(); }, 5000)) << "and it is deleted";
}

TEST_F(GCMTest, ContextOfALivingOlderWrapperStaysUntilItStopsListening)
{
    GCM older;
    NativeContext *olderContext = bridge.currentContext("GCM");
    auto newer = std::make_unique<GCM>();
    EventRecorder<GCMEvent> heard;
    heard.listenTo(older, BothTypes);
    // Replacing a wrapper is not what closes a context: the older one lives and still listens, so
    // both stay open.
    ASSERT_EQ(bridge.openContexts("GCM").size(), 2);

    bridge.notify(olderContext, "REGISTERED", "late");
    EXPECT_EQ(heard.heard, QStringList { "Register: late" });

    // Nothing can reach the older context once its wrapper stops listening.
    older.removeListener();
    // Comparing the whole list shows both that the older context is gone and that the newer one
    // was left alone.
    EXPECT_EQ(bridge.openContexts("GCM"), QList<NativeContext *> { bridge.currentContext("GCM") });

    // Its next request goes to the newer context, as before.
    bridge.replyOnce("GCM", "Register", "REGISTERED", "OK");
    older.RegisterGCM("VERB^v^v^v");
    // Waits for two entries because "late" is already in the list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard.heard.size() == 2; }, 5000));
    EXPECT_EQ(heard.heard.last(), "Register: OK");
}

// The wrapper that opened the current context goes while an older one lives:
// the older one's next request opens and initialises a context of its own.
TEST_F(GCMTest, RequestAfterTheCurrentContextClosedOpensANewOne)
{
    GCM older;
    // Gives up the older wrapper's own context first, so that destroying the newer one leaves none
    // open.
    older.removeListener();
    auto newer = std::make_unique<GCM>();
    newer.reset();
    EXPECT_TRUE(bridge.openContexts("GCM").isEmpty());

    EventRecorder<GCMEvent> heard;
    heard.listenTo(older, BothTypes);
    // Drops the two constructor initialisations, so the initGCM found below can only come from the
    // request.
    bridge.clearCalls();
    bridge.replyOnce("GCM", "Register", "REGISTERED", "OK");
    older.RegisterGCM("VERB^v^v^v");
    const auto calls = bridge.callsTo("GCM");
    // The order matters: the fresh context is initialised before Register is sent on it.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(0).function, "initGCM");
    EXPECT_EQ(calls.at(1).function, "Register");
    EXPECT_EQ(calls.at(1).contextSerial, bridge.currentContext("GCM")->serial());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.heard.isEmpty(); }, 5000));
    EXPECT_EQ(heard.heard, QStringList { "Register: OK" });
}

// A screen deletes the wrapper in the handler of its answer: the context it
// was delivering on closes without being freed under the delivery.
TEST_F(GCMTest, WrapperDeletedByItsOwnAnswerHandlerReleasesItsContextSafely)
{
    // Receiver object for the lambda, separate from the wrapper, so it outlives the deletion
    // inside the handler.
    QObject screen;
    auto *gcm = new GCM;
    const QPointer<NativeContext> context = bridge.currentContext("GCM");
    QStringList heard;
    gcm->addEventListener(GCMEvent::REGISTER, &screen, [&](const GCMEvent &e) {
        // The data is copied out before the wrapper is deleted, and nothing of the event or the
        // wrapper is touched afterwards.
        heard << e.data;
        delete gcm;
    });
    bridge.replyOnce("GCM", "Register", "REGISTERED", "OK");
    gcm->RegisterGCM("VERB^v^v^v");
    // Waits for the context rather than for the handler, because the context may be freed only
    // after the delivery has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.isNull(); }, 5000));
    EXPECT_EQ(heard, QStringList { "OK" });
    EXPECT_TRUE(bridge.openContexts("GCM").isEmpty());
}

// --- request layouts -------------------------------------------------------

struct LayoutCase
{
    const char *name;
    // Built by the GCMRequestText call while the table is set up; the test body merely compares
    // the result.
    QString text;
    QString expected;
};

class GCMLayouts : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(GCMLayouts, JoinTheFieldsInPosition)
{
    EXPECT_EQ(GetParam().text, GetParam().expected);
}

// A message has eight fields before its type: four given values get four zeros, eight given values
// get none, and extras such as size and name follow the type. A single value is repeated three
// times, so RESET with ann@x still has the verb and three fields.
INSTANTIATE_TEST_SUITE_P(Layouts, GCMLayouts,
    ::testing::Values(LayoutCase { "VerbFirst",
                          GCMRequestText::verbFirst("APP_LAUNCH_INFO", { "aa:bb", "Pixel 7", "0" }),
                          "APP_LAUNCH_INFO^aa:bb^Pixel 7^0" },
        LayoutCase { "SingleValueFillsThreeFields",
            GCMRequestText::verbFirstSingleValue("RESET", "ann@x"), "RESET^ann@x^ann@x^ann@x" },
        LayoutCase { "MessagePadsToEightThenType",
            GCMRequestText::message({ "0", "me@x", "Me", "ann@x;bob@x" }, "CHAT"),
            "0^me@x^Me^ann@x;bob@x^0^0^0^0^CHAT" },
        LayoutCase { "FileMessageAddsSizeAndName",
            GCMRequestText::message({ "0", "me@x", "Me", "ann@x", "7", "a.jpg", "FN", "reg" },
                "CHAT_FILE", { "2048", "Ann" }),
            "0^me@x^Me^ann@x^7^a.jpg^FN^reg^CHAT_FILE^2048^Ann" },
        LayoutCase { "FileTransferActionLast",
            GCMRequestText::fileTransfer(
                "db.sqlite", "db.sqlite", "ann@x", GCMRequestText::DOWNLOAD_SHARED_DB),
            "db.sqlite^db.sqlite^ann@x^DOWNLOAD_SHARED_DB" }),
    [](const auto &info) { return std::string(info.param.name); });

// --- common answers --------------------------------------------------------

struct AnswerCase
{
    const char *name;
    QString text;
    GCMAnswer::Kind kind;
    // Empty for kinds other than Progress, and also for a Progress answer whose value is zero,
    // missing or not a number.
    std::optional<int> percent;
};

class GCMAnswers : public ::testing::TestWithParam<AnswerCase>
{
};

// Finality is derived from the kind: Progress is the one kind after which a caller goes on
// waiting.
TEST_P(GCMAnswers, AreReadTheSameWayForEveryCaller)
{
    const AnswerCase &c = GetParam();
    const GCMAnswer answer(c.text);
    EXPECT_EQ(answer.kind(), c.kind);
    EXPECT_EQ(answer.progressPercent(), c.percent);
    EXPECT_EQ(answer.isFinal(), c.kind != GCMAnswer::Kind::Progress);
}

using K = GCMAnswer::Kind;
// The rows fix the precedence. Progress is recognised first, so its value may contain ERROR; ERROR
// anywhere in the text comes before SERVICE_NOT_AVAILABLE; the no-internet text must match
// entirely. Percentages are rounded, so 99.6 gives 100.
INSTANTIATE_TEST_SUITE_P(Answers, GCMAnswers,
    ::testing::Values(
        AnswerCase { "NoInternet", "NO_INTERNET_CONNECTION", K::NoInternetConnection, {} },
        AnswerCase { "NoInternetOnlyByEquality", "NO_INTERNET_CONNECTION_X", K::Other, {} },
        AnswerCase { "ErrorBySubstring", "UPLOAD_ERROR^x", K::Error, {} },
        AnswerCase { "NoPlayServices", "NO_GOOGLE_PLAY_SERVICES", K::NoGooglePlayServices, {} },
        AnswerCase { "ServiceNotAvailableBySubstring", "REG_SERVICE_NOT_AVAILABLE",
            K::ServiceNotAvailable, {} },
        AnswerCase {
            "ErrorBeforeServiceNotAvailable", "ERROR SERVICE_NOT_AVAILABLE", K::Error, {} },
        AnswerCase { "OwnWords", "USER_REGISTERED", K::Other, {} },
        AnswerCase { "Empty", "", K::Other, {} },
        AnswerCase { "Progress", "TRANSFER_PROGRESS^45", K::Progress, 45 },
        AnswerCase { "ProgressZeroIgnored", "TRANSFER_PROGRESS^0", K::Progress, {} },
        AnswerCase { "ProgressFraction", "TRANSFER_PROGRESS^99.6", K::Progress, 100 },
        AnswerCase { "ProgressUnreadable", "TRANSFER_PROGRESS^abc", K::Progress, {} },
        AnswerCase { "ProgressWithoutValue", "TRANSFER_PROGRESS", K::Progress, {} },
        AnswerCase { "ProgressNeverAnError", "TRANSFER_PROGRESS^ERROR", K::Progress, {} }),
    [](const auto &info) { return std::string(info.param.name); });

// --- one request in flight -------------------------------------------------

// A caller as the screens write one: a handler that waits for one answer.
class Caller : public QObject
{
public:
    explicit Caller(GCM &gcm)
        : m_gcm(gcm)
    {
    }
    // Returns whether this caller's handler was newly subscribed. The transfer is sent in either
    // case, so false does not mean that the request was dropped.
    bool send(const QString &transfer)
    {
        // Subscribes before sending, so the handler is in place whenever the answer comes.
        const bool subscribed = m_gcm.listenForAnswer(this, &Caller::onReply);
        m_gcm.FileTransfer(transfer);
        return subscribed;
    }
    void onReply(const GCMEvent &event)
    {
        // Receiver and method must be the same pair that was given to listenForAnswer, because
        // takeAnswer uses them to remove the handler once the answer is final.
        const GCMAnswer answer = m_gcm.takeAnswer(event, this, &Caller::onReply);
        if (answer.isProgress()) {
            // A progress answer without a usable percentage is skipped, not recorded as 0.
            if (answer.progressPercent())
                progress.append(*answer.progressPercent());
            // Leaves the handler subscribed for the next notice.
            return;
        }
        finals.append(answer.text());
    }

    QList<int> progress;
    QStringList finals;

private:
    // Held by reference, so the wrapper has to outlive the caller; the tests declare the GCM first
    // for that reason.
    GCM &m_gcm;
};

// Of the levels 0, 40 and 100 the first has no percentage, so progress ends as 40, 100. Reaching
// 100 is still progress, and the handler leaves only with UPLOAD_DONE.
TEST_F(GCMTest, InFlightHandlerStaysThroughProgressAndLeavesOnTheFinalAnswer)
{
    GCM gcm;
    Caller caller(gcm);
    EXPECT_TRUE(caller.send("a^a^me@x^UPLOAD"));
    for (const char *level :
        { "TRANSFER_PROGRESS^0", "TRANSFER_PROGRESS^40", "TRANSFER_PROGRESS^100" })
        bridge.notify("GCM", "REGISTERED", level);
    EXPECT_TRUE(gcm.hasEventListener(GCMEvent::REGISTER));
    EXPECT_EQ(caller.finals, QStringList {});

    bridge.notify("GCM", "REGISTERED", "UPLOAD_DONE");
    // Arrives when no handler is left, so finals must keep its single entry.
    bridge.notify("GCM", "REGISTERED", "stray");
    EXPECT_EQ(caller.progress, (QList<int> { 40, 100 }));
    EXPECT_EQ(caller.finals, QStringList { "UPLOAD_DONE" });
    EXPECT_FALSE(gcm.hasEventListener(GCMEvent::REGISTER));
}

// Answers carry no mark of the request they belong to, so one waiting handler at a time takes
// them. The second caller gets false and hears nothing of the first answer.
TEST_F(GCMTest, InFlightSecondRequestIsAnsweredToTheHandlerStillWaiting)
{
    GCM gcm;
    Caller first(gcm), second(gcm);
    EXPECT_TRUE(first.send("a^a^me@x^UPLOAD"));
    EXPECT_FALSE(second.send("b^b^me@x^UPLOAD"));
    bridge.notify("GCM", "REGISTERED", "NO_INTERNET_CONNECTION");
    EXPECT_EQ(first.finals, QStringList { "NO_INTERNET_CONNECTION" });
    EXPECT_EQ(second.finals, QStringList {});

    // Once the first has its answer, the next caller subscribes again.
    EXPECT_TRUE(second.send("b^b^me@x^UPLOAD"));
    // Only the second caller is subscribed now, as the first one's handler went with its final
    // answer.
    bridge.notify("GCM", "REGISTERED", "DONE");
    EXPECT_EQ(second.finals, QStringList { "DONE" });
}

} // namespace
