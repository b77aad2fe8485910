/*
 * Checks the wrappers whose request is answered by a later notice: camera, recommendations and
 * location. A Start function builds a wrapper, attaches a listener that appends each event to a
 * string list as "type: data", and then sends a request. The tests push a notice through the
 * scripted bridge and compare the list and the subscription state with what the case expects. The
 * last part needs no bridge: it feeds answer strings to the static readers and expects either
 * parsed values or an empty optional.
 */
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/GetRecommendation.h"
#include "com/vemtik/nativeExtension/Android/LocationSearch.h"
#include "native/ScriptedNativeBridge.h"
#include "support/QtPrinters.h"

#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A wrapper waiting for its one answer, with what its listener heard.
struct Waiting
{
    // Held through the base type, so one test body can ask isSubscribed() of any of the three
    // wrapper kinds.
    std::unique_ptr<NativeServiceWrapper> wrapper;
    // The context name the tests give to bridge.notify(), so that the notice reaches this wrapper.
    QString contextType;
};

using Start = std::function<Waiting(QStringList &)>;

// Turns a request into a Start. The send function is copied into the returned lambda, so the
// result can live as a file-level constant and be run by several cases, each run making its own
// CameraActivity.
Start camera(std::function<void(CameraActivity &)> send)
{
    return [send](QStringList &heard) {
        auto w = std::make_unique<CameraActivity>();
        // The listener goes on before send() runs, so no answer can slip past it. It keeps a
        // reference to heard, which must therefore outlive the wrapper.
        w->addEventListener(CameraEvent::ITEM_CAPTURED, w.get(),
            [&heard](const CameraEvent &e) { heard << e.type() + ": " + e.data; });
        send(*w);
        // Moving the unique_ptr leaves the wrapper at the same address, so the pointer given to
        // addEventListener() stays valid.
        return Waiting { std::move(w), "Camera" };
    };
}

Start recommendation(std::function<void(GetRecommendation &)> send)
{
    return [send](QStringList &heard) {
        auto w = std::make_unique<GetRecommendation>();
        w->addEventListener(RecommendEvent::RESULT_FOUND, w.get(),
            [&heard](const RecommendEvent &e) { heard << e.type() + ": " + e.data; });
        send(*w);
        return Waiting { std::move(w), "Recommendations" };
    };
}

// Follows the steps of camera(); the event type, the notice's context name and the wrapper class
// have to change together, or the notice would miss the listener.
Start location(std::function<void(LocationSearch &)> send)
{
    return [send](QStringList &heard) {
        auto w = std::make_unique<LocationSearch>();
        w->addEventListener(LocationEvent::LOCATION_FOUND, w.get(),
            [&heard](const LocationEvent &e) { heard << e.type() + ": " + e.data; });
        send(*w);
        return Waiting { std::move(w), "Location" };
    };
}

// One notice and what should be heard from it. The level string becomes the event's data, and an
// empty heard list stands for a code that raises no event but must still end the wait.
struct AnswerCase
{
    const char *name;
    Start start;
    QString code;
    QString level;
    QStringList heard;
};

class RequestAnswer : public ::testing::TestWithParam<AnswerCase>
{
protected:
    // A fixture member, so it exists before the test body builds a wrapper and is destroyed after
    // the body's locals.
    ScriptedNativeBridge bridge;
};

// Ending the wait does not depend on an event being raised: with SEARCH_FAILED the list stays
// empty, yet isSubscribed() still has to turn false.
TEST_P(RequestAnswer, FirstNoticeEndsTheWaitWhateverItsCode)
{
    const AnswerCase &c = GetParam();
    // Declared before waiting, so it is destroyed after the wrapper whose listener refers to it.
    QStringList heard;
    Waiting waiting = c.start(heard);
    EXPECT_TRUE(waiting.wrapper->isSubscribed());

    // The notice is delivered by the time notify() returns, which is why the list can be compared
    // without running the event loop.
    bridge.notify(waiting.contextType, c.code, c.level);
    EXPECT_EQ(heard, c.heard);
    EXPECT_FALSE(waiting.wrapper->isSubscribed());

    // A stray later notice is not delivered.
    bridge.notify(waiting.contextType, c.code, QStringLiteral("stray"));
    EXPECT_EQ(heard, c.heard);
}

// Only the lambda is stored at start-up; the request string is built when a test runs it.
const auto capture = camera([](CameraActivity &w) {
    w.captureFromCamera(
        CameraActivity::captureRequest(CameraActivity::PICTURE, CameraActivity::CAPTURE));
});
const auto pick = camera([](CameraActivity &w) {
    w.captureFromAttachment(
        CameraActivity::captureRequest(CameraActivity::ATTACH_FILE, CameraActivity::CAPTURE));
});
const auto recommend = recommendation([](GetRecommendation &w) {
    w.recommend(GetRecommendation::recommendRequest("jazz", GetRecommendation::Web));
});
// Subscribes through listen() alone, to show that the same notice handling applies when no
// recommend() call came first.
const auto listenOnly = recommendation([](GetRecommendation &w) { w.listen(); });
const auto address
    = location([](LocationSearch &w) { w.locationSearch(LocationSearch::coordinates(1, 2)); });
// Both location requests are answered under LOCATION_FOUND, so only the text tells an address such
// as "1 Main St" from a place such as "Cafe^p1".
const auto here = location([](LocationSearch &w) { w.getCurrentLocation(); });

// CAMERA_BUSY, SEARCH_FAILED and GPS are the codes expected to raise no event. An unsuccessful
// answer such as NOT_CAPTURED or "0" still arrives as the normal event, so listeners have to look
// at its data. The names become part of the test names, where GoogleTest accepts only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Wrappers, RequestAnswer,
    ::testing::Values(AnswerCase { "Captured", capture, "ITEM_CAPTURED", "PICTURE@IMG_1.jpg@OK",
                          { "ITEM_CAPTURED: PICTURE@IMG_1.jpg@OK" } },
        AnswerCase { "NotCaptured", capture, "ITEM_CAPTURED", "NOT_CAPTURED",
            { "ITEM_CAPTURED: NOT_CAPTURED" } },
        AnswerCase { "PickOtherCode", pick, "CAMERA_BUSY", "x", {} },
        AnswerCase { "ResultsFound", recommend, "RESULT_FOUND", "7", { "RESULT_FOUND: 7" } },
        AnswerCase { "NothingFound", recommend, "RESULT_FOUND", "0", { "RESULT_FOUND: 0" } },
        AnswerCase { "RecommendOtherCode", recommend, "SEARCH_FAILED", "x", {} },
        AnswerCase {
            "ListenWithoutRequest", listenOnly, "RESULT_FOUND", "3", { "RESULT_FOUND: 3" } },
        AnswerCase {
            "Address", address, "LOCATION_FOUND", "1 Main St", { "LOCATION_FOUND: 1 Main St" } },
        AnswerCase { "Place", here, "LOCATION_FOUND", "Cafe^p1", { "LOCATION_FOUND: Cafe^p1" } },
        AnswerCase { "LocationOtherCode", here, "GPS", "x", {} }),
    [](const auto &info) { return std::string(info.param.name); });

// TEST uses RequestAnswer merely as a suite name and not as the fixture class, so the body makes
// its own bridge.
TEST(RequestAnswer, AnswerReachesTheWrapperThroughTheEventLoopAfterTheCall)
{
    ScriptedNativeBridge bridge;
    QStringList heard;
    // Scripted before the request, because the call made inside capture(heard) is the one it
    // answers.
    bridge.replyOnce("Camera", "captureFromCamera", "ITEM_CAPTURED", "NOT_CAPTURED");
    Waiting waiting = capture(heard);
    // Still empty here: the answer must not arrive from inside the call. qWaitFor() then runs the
    // event loop until it does, for at most five seconds.
    EXPECT_EQ(heard, QStringList {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 5000));
    EXPECT_EQ(heard, QStringList { "ITEM_CAPTURED: NOT_CAPTURED" });
}

// A screen resets its LocationSearch in the handler of its answer: the wrapper
// goes while its own dispatch runs. The rest of that dispatch is abandoned,
// and the shared context serves the next wrapper.
TEST(RequestAnswer, WrapperDeletedByItsOwnAnswerHandlerEndsThatAnswerSafely)
{
    ScriptedNativeBridge bridge;
    QObject screen;
    QStringList heard;
    // A plain pointer, since the handler deletes the object itself and a smart pointer would
    // delete it a second time.
    auto *search = new LocationSearch;
    // Becomes null when the wrapper is destroyed, so the test can wait for the deletion without
    // touching the freed object.
    const QPointer<LocationSearch> alive(search);
    search->addEventListener(LocationEvent::LOCATION_FOUND, &screen, [&](const LocationEvent &e) {
        heard << e.data;
        delete search;
    });
    // Registered second on the same event. Had the dispatch gone on after the delete, its line
    // would show up in heard.
    search->addEventListener(LocationEvent::LOCATION_FOUND, &screen,
        [&](const LocationEvent &e) { heard << "after the reset: " + e.data; });
    bridge.replyOnce("Location", "getLocation", "LOCATION_FOUND", "Cafe^p1");
    search->getCurrentLocation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
    EXPECT_EQ(heard, QStringList { "Cafe^p1" });

    // The scripted reply was used up by the first request, so this wrapper gets its answer from an
    // explicit notice. The two calls counted below are one getLocation from each wrapper.
    QStringList heardNext;
    Waiting next = here(heardNext);
    bridge.notify("Location", "LOCATION_FOUND", "Park^p2");
    EXPECT_EQ(heardNext, QStringList { "LOCATION_FOUND: Park^p2" });
    EXPECT_EQ(bridge.callsTo("Location").size(), 2);
}

TEST(RequestAnswer, RemoveListenerEndsTheWait)
{
    ScriptedNativeBridge bridge;
    QStringList heard;
    Waiting waiting = here(heard);
    // here() always builds a LocationSearch, which makes this downcast valid.
    static_cast<LocationSearch *>(waiting.wrapper.get())->removeListener();
    bridge.notify("Location", "LOCATION_FOUND", "Cafe^p1");
    EXPECT_EQ(heard, QStringList {});
}

// --- reading the answers ---------------------------------------------------

struct CapturedCase
{
    const char *name;
    QString data;
    // The fewest fields the caller can work with; a shorter answer gives no list at all instead of
    // a partial one.
    qsizetype minFields;
    std::optional<QStringList> fields;
    bool sizeExceeded;
};

class CapturedAnswer : public ::testing::TestWithParam<CapturedCase>
{
};

TEST_P(CapturedAnswer, GivesItsFieldsOrNone)
{
    const CapturedCase &c = GetParam();
    EXPECT_EQ(CameraActivity::capturedFields(c.data, c.minFields), c.fields);
    EXPECT_EQ(CameraActivity::isSizeExceeded(c.data), c.sizeExceeded);
}

// A field count alone is not enough: NOT_CAPTURED would split into one field and meet a minimum of
// 1, yet it must give none. SizeExceeded counts only as the third field, so "SizeExceeded@a@b" is
// an ordinary answer.
INSTANTIATE_TEST_SUITE_P(Answers, CapturedAnswer,
    ::testing::Values(CapturedCase { "Item", "PICTURE@IMG_1.jpg@OK@2048", 4,
                          QStringList { "PICTURE", "IMG_1.jpg", "OK", "2048" }, false },
        CapturedCase { "NotCaptured", "NOT_CAPTURED", 1, std::nullopt, false },
        CapturedCase { "Empty", "", 1, std::nullopt, false },
        CapturedCase { "TooFewForTheScreen", "PICTURE@IMG_1.jpg", 4, std::nullopt, false },
        CapturedCase { "SizeExceeded", "VIDEO@v.mp4@SizeExceeded", 3,
            QStringList { "VIDEO", "v.mp4", "SizeExceeded" }, true },
        CapturedCase { "SizeExceededOnlyInThirdField", "SizeExceeded@a@b", 1,
            QStringList { "SizeExceeded", "a", "b" }, false }),
    [](const auto &info) { return std::string(info.param.name); });

struct PlaceCase
{
    const char *name;
    QString data;
    bool found;
    QString placeName;
    QString id;
    bool alreadyRegistered;
};

class CurrentPlace : public ::testing::TestWithParam<PlaceCase>
{
};

TEST_P(CurrentPlace, IsReadByPositionOrFails)
{
    const PlaceCase &c = GetParam();
    const auto place = LocationSearch::currentPlace(c.data);
    ASSERT_EQ(place.has_value(), c.found);
    if (place) {
        EXPECT_EQ(place->name, c.placeName);
        EXPECT_EQ(place->id, c.id);
        EXPECT_EQ(place->alreadyRegistered, c.alreadyRegistered);
    }
}

// A place is exactly name and id, or the LOCATION_ALREADY_REGISTERED mark followed by those two.
// "Cafe^Bar^p1" also has three fields but lacks the mark, so it fails, and "Cafe^" fails because
// its id is empty.
INSTANTIATE_TEST_SUITE_P(Answers, CurrentPlace,
    ::testing::Values(PlaceCase { "NameAndId", "Cafe^p1", true, "Cafe", "p1", false },
        PlaceCase {
            "AlreadyRegistered", "LOCATION_ALREADY_REGISTERED^Cafe^p1", true, "Cafe", "p1", true },
        PlaceCase { "NameOnly", "Cafe", false, "", "", false },
        PlaceCase { "EmptyId", "Cafe^", false, "", "", false },
        PlaceCase {
            "AlreadyRegisteredShort", "LOCATION_ALREADY_REGISTERED^Cafe", false, "", "", false },
        PlaceCase { "TooMany", "Cafe^Bar^p1", false, "", "", false },
        PlaceCase { "GpsOff", "GPS_IS_OFF", false, "", "", false },
        PlaceCase { "Offline", "NO_INTERNET_CONNECTION", false, "", "", false },
        PlaceCase { "NothingFound", "", false, "", "", false }),
    [](const auto &info) { return std::string(info.param.name); });

// Failures arrive as ordinary text in the same data as a real address, so address() has to
// recognise them and return no value.
TEST(LocationAnswers, AddressFailsOnItsFailureTexts)
{
    EXPECT_EQ(LocationSearch::address("1 Main St"), QString("1 Main St"));
    EXPECT_EQ(LocationSearch::address("Error"), std::nullopt);
    EXPECT_EQ(LocationSearch::address("Can't get Address!"), std::nullopt);
    EXPECT_EQ(LocationSearch::address(""), std::nullopt);
}

// Zero is a valid count meaning nothing was found, and must stay distinct from no value, which
// covers negative, non-numeric and empty text.
TEST(RecommendationAnswers, CountIsANumberOrNone)
{
    EXPECT_EQ(GetRecommendation::resultCount("12"), 12);
    EXPECT_EQ(GetRecommendation::resultCount("0"), 0);
    EXPECT_EQ(GetRecommendation::resultCount("-1"), std::nullopt);
    EXPECT_EQ(GetRecommendation::resultCount("many"), std::nullopt);
    EXPECT_EQ(GetRecommendation::resultCount(""), std::nullopt);
}

} // namespace
