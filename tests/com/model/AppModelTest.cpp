/*
 * Checks the shared AppModel: its single instance and defaults, the renewal of its push wrapper,
 * its stack of open pop-ups, its named events, and the lists and flags that report changes to
 * observers. The tests work on one instance that is not recreated between them, so whatever a test
 * leaves in it is visible to the next. Pop-ups and stop words are therefore cleared, and listeners
 * are removed or end with their local owner. Parameterised suites run one body over tables of
 * pop-up steps, event names and list fields.
 */
#include "com/model/AppModel.h"

#include "com/utils/TringsClass.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

AppModel &model()
{
    return AppModel::getInstance();
}

// An object released with deleteLater() waits for an event loop, and none is run in these tests.
// The waiting deletions are delivered by hand here, for all receivers because of the nullptr;
// without this a released object would still look alive.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(AppModel, SecondConstructionFailsWithInstanceError)
{
    // Fetched first so that an instance exists when the second construction is tried. That attempt
    // must throw and leave this instance in place.
    AppModel &first = model();
    try {
        AppModel stray(nullptr);
        FAIL() << "a second AppModel was constructed";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Instance error");
    }
    EXPECT_EQ(&model(), &first);
}

TEST(AppModel, StartsWithItsWrappersAndTheDefaultsOthersRelyOn)
{
    const AppModel &m = model();
    ASSERT_NE(m.gcmLib, nullptr);
    // Having the model as QObject parent means the wrappers are deleted with it, so nobody else
    // needs to own them.
    EXPECT_EQ(m.gcmLib->parent(), &m);
    ASSERT_NE(m.voiceInput, nullptr);
    EXPECT_EQ(m.voiceInput->parent(), &m);

    EXPECT_EQ(m.deviceMACAddress, "00:00:00:00:00:00");
    EXPECT_EQ(m.deviceRes, "HIGH");
    EXPECT_EQ(m.strSelectedRecurrenceOption, "One-time event");
    EXPECT_EQ(m.strSelectedReminderOption, "None");
    EXPECT_TRUE(m.boolSearchSelected);
    EXPECT_TRUE(m.bShowListenInPrompt);
    // No value at all, which a reader can tell apart from a value that is merely empty.
    EXPECT_FALSE(m.strAllRecomTags.has_value());
    EXPECT_TRUE(m.SelectedDate.isValid());
    // Holds only if tests that ran earlier emptied the stack, since the model is shared.
    EXPECT_FALSE(m.hasPopups());
}

TEST(AppModel, ReplacedPushWrapperLivesWhileSomethingStillListensToIt)
{
    AppModel &m = model();
    auto homeScreen = std::make_unique<QObject>();
    // A QPointer turns null when its object is deleted, so the checks below can tell a living
    // wrapper from a deleted one without touching freed memory.
    QPointer<GCM> homeWrapper = m.renewGcmLib();
    // This listener is what keeps the first wrapper alive once the next renewal has replaced it in
    // gcmLib.
    homeWrapper->addEventListener(GCMEvent::RETRIEVE, homeScreen.get(), [](const GCMEvent &) {});

    QPointer<GCM> editorWrapper = m.renewGcmLib();
    EXPECT_EQ(m.gcmLib, editorWrapper.data());
    EXPECT_EQ(editorWrapper->parent(), &m);
    runDeferredDeletes();
    EXPECT_TRUE(homeWrapper); // the home screen further down still hears it

    // With the home screen gone, its wrapper has no listener left, and editorWrapper never had
    // one. After the next renewal and the deferred deletes both are expected to be gone, while
    // gcmLib points to a third wrapper.
    homeScreen.reset();
    m.renewGcmLib();
    runDeferredDeletes();
    EXPECT_FALSE(homeWrapper); // nobody listened any more
    EXPECT_FALSE(editorWrapper);
    EXPECT_NE(m.gcmLib, nullptr);
}

// --- Pop-up stack ---------------------------------------------------------

struct PopupCase
{
    const char *name;
    // Steps: "+X" opens X, "-X" closes X (it removes itself), "~X" destroys X
    // without it removing itself, "0" empties the stack.
    std::vector<std::string> steps;
    QStringList stack; // expected names, bottom first
};

class PopupStack : public testing::TestWithParam<PopupCase>
{
protected:
    // Runs before m_popups is destroyed, so the model lets go of its entries while the widgets
    // still exist, and the next row starts with an empty stack.
    void TearDown() override { model().clearPopups(); }

    QWidget *popup(const std::string &name)
    {
        // Makes the widget on first use and returns the same one later, so "+A" and "-A" mean one
        // object and "+A", "+A" pushes it twice. After "~A" the name is free again, and another
        // "+A" would make a new widget.
        auto &w = m_popups[name];
        if (!w) {
            w = std::make_unique<QWidget>();
            w->setObjectName(QString::fromStdString(name));
        }
        return w.get();
    }

    // Owns the widgets, while the model is given bare pointers. Erasing an entry therefore deletes
    // a widget that may still be on the stack, which is what the "~" step is for.
    std::map<std::string, std::unique_ptr<QWidget>> m_popups;
};

TEST_P(PopupStack, KeepsEachPopupsOwnEntry)
{
    AppModel &m = model();
    for (const std::string &step : GetParam().steps) {
        // Empty for "0", which needs no name. A step must not be an empty string, because
        // substr(1) would then throw std::out_of_range.
        const std::string name = step.substr(1);
        switch (step[0]) {
        case '+':
            m.pushPopup(popup(name));
            break;
        case '-':
            m.removePopup(popup(name));
            break;
        case '~':
            m_popups.erase(name);
            break;
        case '0':
            m.clearPopups();
            break;
        }
    }

    const QStringList &expected = GetParam().stack;
    QStringList names;
    // The null check leaves out an entry whose widget has been destroyed, so "+A", "+B", "~B"
    // collects just "A" whether or not the model still holds a slot for B.
    for (const auto &p : m.popupArray) {
        if (p)
            names << p->objectName();
    }
    EXPECT_EQ(names, expected);
    // These getters have to agree with the living entries: in the "~B" row the top name must
    // already be "A", although B never removed itself.
    EXPECT_EQ(m.hasPopups(), !expected.isEmpty());
    EXPECT_EQ(m.topPopupName(), expected.isEmpty() ? QString() : expected.last());
    EXPECT_EQ(m.bottomPopupName(), expected.isEmpty() ? QString() : expected.first());
}

// Traced for "MiddleCloses": A, B and C are pushed, B is taken from between them, A stays at the
// bottom and C on top. Two pushes of one widget count as a single entry, and closing an unknown or
// already closed pop-up leaves the stack as it was.
INSTANTIATE_TEST_SUITE_P(Rules, PopupStack,
    testing::Values(PopupCase { "OpenTwo", { "+Rating", "+Error" }, { "Rating", "Error" } },
        PopupCase { "TopCloses", { "+Rating", "+Error", "-Error" }, { "Rating" } },
        PopupCase { "AllClose", { "+Rating", "+Error", "-Error", "-Rating" }, {} },
        // A pop-up that closes under another takes its own entry, never the top one.
        PopupCase { "LowerCloses", { "+SyncPopup", "+Error", "-SyncPopup" }, { "Error" } },
        PopupCase { "MiddleCloses", { "+A", "+B", "+C", "-B" }, { "A", "C" } },
        PopupCase { "UnknownCloses", { "+A", "-B" }, { "A" } },
        PopupCase { "ClosesTwice", { "+A", "+B", "-B", "-B" }, { "A" } },
        PopupCase { "OpenedTwice", { "+A", "+A" }, { "A" } },
        PopupCase { "DestroyedWithoutClosing", { "+A", "+B", "~B" }, { "A" } },
        PopupCase { "EditorLeft", { "+A", "+B", "0" }, {} }),
    [](const auto &row) { return std::string(row.param.name); });

TEST(AppModelPopups, TopPopupIsTheWidgetTheBackKeyCloses)
{
    AppModel &m = model();
    QWidget below, top;
    m.pushPopup(&below);
    m.pushPopup(&top);
    EXPECT_EQ(m.topPopup(), &top);
    m.removePopup(&top);
    EXPECT_EQ(m.topPopup(), &below);
    // The widget below is still on the stack and is a local of this function, so it is dropped
    // from the model before the test returns.
    m.clearPopups();
    EXPECT_EQ(m.topPopup(), nullptr);
}

// --- Plain named events ---------------------------------------------------

struct NamedEventCase
{
    // Compared with the literal in name, so an edited constant makes its row fail. Case counts, as
    // the spellings "HIDE_MENU" and "closePopup" show.
    QLatin1StringView constant;
    const char *name; // as the components raise it
};

class PlainEvents : public testing::TestWithParam<NamedEventCase>
{
};

TEST_P(PlainEvents, ReachTheirListenersOnly)
{
    AppModel &m = model();
    const QString name = QString::fromLatin1(GetParam().name);
    EXPECT_EQ(QString(GetParam().constant), name);

    QObject listener, other;
    QStringList heard;
    m.addEventListener(name, &listener, [&](const AppModelEvent &e) { heard << e.type(); });
    // Listens under another name. If it were called, "other" would join the list and the
    // comparison with the single expected name would fail.
    m.addEventListener("someOtherEvent", &other, [&](const AppModelEvent &) { heard << "other"; });
    EXPECT_TRUE(m.hasEventListener(name));

    EXPECT_TRUE(m.dispatchEvent(name));
    EXPECT_EQ(heard, QStringList { name });

    // Takes back the subscriptions of one owner without naming the event. The event is then sent
    // again, and the count has to stay at 1.
    m.removeEventListeners(&listener);
    m.removeEventListeners(&other);
    EXPECT_FALSE(m.hasEventListener(name));
    m.dispatchEvent(name);
    EXPECT_EQ(heard.size(), 1);
}

// GoogleTest builds the test names from the name column, so each must be unique within this table
// and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, PlainEvents,
    testing::Values(NamedEventCase { AppModelEvent::GET_ALERTS, "GetAlerts" },
        NamedEventCase { AppModelEvent::INSERT_LAUNCH_INFO, "InsertLaunchInfo" },
        NamedEventCase { AppModelEvent::UNLOAD_LISTEN_IN, "unloadListenIn" },
        NamedEventCase { AppModelEvent::ENTER_PRESS, "enterPress" },
        NamedEventCase { AppModelEvent::LOAD_MORE, "LoadMore" },
        NamedEventCase { AppModelEvent::HIDE_MENU, "HIDE_MENU" },
        NamedEventCase { AppModelEvent::ONE_TAG_DELETED, "oneTagDeleted" },
        NamedEventCase { AppModelEvent::CLOSE_POPUP, "closePopup" },
        NamedEventCase { AppModelEvent::UNLOAD_PDF_POPUP, "unLoadPDFPopup" },
        NamedEventCase { AppModelEvent::GET_SELECTED_NOTE, "getSelectedNote" },
        NamedEventCase { AppModelEvent::UNLOAD_LISTEN_IN_RESULT, "unloadListenInResult" },
        NamedEventCase { AppModelEvent::VOICE_TAG_SEARCH, "voiceTagSearch" },
        NamedEventCase { AppModelEvent::VOICE_TAG_RECOMMENDATION, "voiceTagRecommendation" },
        NamedEventCase { AppModelEvent::SHOW_VOICE_COMMAND, "showVoiceCommand" },
        NamedEventCase { AppModelEvent::EXECUTE_VOICE_COMMAND, "executeVoiceCommand" },
        NamedEventCase { AppModelEvent::ACTIVATE_LISTENING, "ActivateListening" },
        NamedEventCase { AppModelEvent::IS_IN_CONTACT, "isInContact" },
        NamedEventCase { AppModelEvent::IS_NOT_IN_CONTACT, "isNotInContact" },
        NamedEventCase { AppModelEvent::IS_INVITED_OR_REQUESTED, "isInvitedOrRequested" },
        NamedEventCase { AppModelEvent::SHARE_DB_N_UPLOAD, "shareDBnUpload" },
        NamedEventCase { AppModelEvent::SHARE_UPLOAD_STATUS, "shareUploadStatus" },
        NamedEventCase { AppModelEvent::SHARE_CANCELLED, "shareCancelled" },
        NamedEventCase { AppModelEvent::SHOW_PROGRESS_STATUS, "showProgressStatus" },
        NamedEventCase { AppModelEvent::DOWNLOAD_PROGRESS_STATUS, "downloadProgressStatus" },
        NamedEventCase { AppModelEvent::DOWNLOADING_SHARED_NOTE, "downloadingSharedNote" },
        NamedEventCase { AppModelEvent::MERGE_CANCELLED, "mergeCancelled" },
        NamedEventCase { AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE, "downloadUnretrievedNote" },
        NamedEventCase { AppModelEvent::DELETE_SELECTED_CHATS, "deleteSelectedChats" },
        NamedEventCase { AppModelEvent::REFRESH_CHAT_MEDIA, "RefreshChatMedia" },
        NamedEventCase { AppModelEvent::IS_SCROLLING, "isScrolling" },
        NamedEventCase { AppModelEvent::SYNC_STARTED, "SYNC_STARTED" },
        NamedEventCase { AppModelEvent::SYNC_ERROR, "SYNC_ERROR" },
        NamedEventCase { AppModelEvent::TABLE_SYNCED, "TableSynced" },
        NamedEventCase { AppModelEvent::UPLOAD_PICTURE, "UPLOAD_PICTURE" },
        NamedEventCase { AppModelEvent::UPLOAD_THUMB, "UPLOAD_THUMB" },
        NamedEventCase { AppModelEvent::UPLOAD_VIDEO, "UPLOAD_VIDEO" },
        NamedEventCase { AppModelEvent::UPLOAD_VIDEO_THUMB, "UPLOAD_VIDEO_THUMB" },
        NamedEventCase { AppModelEvent::UPLOAD_AUDIO, "UPLOAD_AUDIO" },
        NamedEventCase { AppModelEvent::UPLOAD_FILE, "UPLOAD_FILE" },
        NamedEventCase { AppModelEvent::UPLOAD_RECOMMENDATION, "UPLOAD_RECOMMENDATION" }),
    [](const auto &row) { return std::string(row.param.name); });

TEST(AppModelEvents, ListenerOfADestroyedOwnerIsNeverCalled)
{
    AppModel &m = model();
    int calls = 0;
    auto popup = std::make_unique<QObject>();
    m.addEventListener(
        AppModelEvent::CLOSE_POPUP, popup.get(), [&](const AppModelEvent &) { ++calls; });
    // The owner dies without unsubscribing. The model must not just skip the call but forget the
    // listener, so hasEventListener() turns false as well.
    popup.reset();
    m.dispatchEvent(AppModelEvent::CLOSE_POPUP);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(m.hasEventListener(AppModelEvent::CLOSE_POPUP));
}

// --- Observable fields ----------------------------------------------------

struct ObservableListField
{
    const char *name;
    // A pointer to member, so that one test body can serve several lists of the same type; it is
    // applied to the shared model with .* below.
    ObservableList<QVariant> AppModel::*field;
    // Found by GoogleTest through argument-dependent lookup; failure messages then show the
    // field's name instead of raw bytes.
    friend void PrintTo(const ObservableListField &f, std::ostream *os) { *os << f.name; }
};

class ObservableListFields : public testing::TestWithParam<ObservableListField>
{
};

TEST_P(ObservableListFields, TellTheirViewsOfEveryChange)
{
    // Member access binds tighter than .*, so this reads as model().*(GetParam().field). It is
    // bound by reference, because changes to a copy would not touch the model.
    ObservableList<QVariant> &list = model().*GetParam().field;
    QObject view;
    QList<ListChange::Kind> told;
    list.observe(&view, [&](const ListChange &c) { told << c.kind; });

    list = QVariantList { 1, 2 }; // as a data-access answer is assigned
    list.append(3);
    list.replace(0, 0);
    list.removeAt(1);
    list.clear();
    using K = ListChange::Kind;
    // One notification per change, in order; assigning and clearing both count as Reset. The
    // contents go from 1, 2 to 1, 2, 3, then 0, 2, 3, then 0, 3, and end empty.
    EXPECT_EQ(told, QList<K>({ K::Reset, K::Inserted, K::Replaced, K::Removed, K::Reset }));
    const QVariantList asRead = list; // read back as the list it was
    EXPECT_TRUE(asRead.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(AppModel, ObservableListFields,
    testing::Values(ObservableListField { "acMonthWiseData", &AppModel::acMonthWiseData },
        ObservableListField { "acRecommendations", &AppModel::acRecommendations },
        ObservableListField { "acAllRecomTags", &AppModel::acAllRecomTags }),
    [](const auto &row) { return std::string(row.param.name); });

TEST(AppModel, StopWordsAreAnObservableListTheKeywordExtractorTakes)
{
    AppModel &m = model();
    QObject view;
    int told = 0;
    m.acStopWords.observe(&view, [&](const ListChange &) { ++told; });
    // Loaded as the home screen does: appended row by row.
    for (const char *word : { "the", "a" })
        m.acStopWords.append(QString::fromLatin1(word));
    TringsClass extractor;
    // With "the" and "a" as stop words, "garden" and "plan" remain. "The" is thus matched
    // regardless of case, and "a" only as a whole word, not inside "garden".
    extractor.Activity = QStringLiteral("The garden a plan");
    EXPECT_EQ(extractor.DecodeString(m.acStopWords), QStringList({ "garden", "plan" }));
    // Two appended words give two notifications. The count is read before clear(), which reports a
    // change of its own.
    EXPECT_EQ(told, 2);
    m.acStopWords.clear();
}

TEST(AppModel, PagingFlagsTellTheirChangesAndReadAsBooleans)
{
    AppModel &m = model();
    QObject row;
    QList<bool> told;
    m.loadingData.observe(&row, [&](bool v) { told << v; });
    m.loadingData = true;
    EXPECT_TRUE(m.loadingData);
    // Repeats the current value, so observers hear nothing: three assignments give two reports,
    // true and false. The expected list also relies on the flag being false when the test starts.
    m.loadingData = true;
    m.loadingData = false;
    EXPECT_FALSE(m.loadingData || m.loadingMoreData);
    EXPECT_EQ(told, QList<bool>({ true, false }));
}
