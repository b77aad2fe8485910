/*
 * Drives a ListenInController inside a small host widget on a Stage and checks what a user or the
 * recogniser would see of it. The tests feed it through two channels, recogniser notices sent over
 * the bridge and AppModel events, and read the results from the calls and toasts the bridge
 * recorded, from the pop-ups and records in AppModel and from the control's own state. A typical
 * run opens the control, says some phrases and taps to stop, after which the clue words reach the
 * search pop-up and the commands found lie in model.notePics. AppModel is shared between tests, so
 * the fixture resets the fields used here before and after each one. The parameterised suites send
 * their cases through the same helpers.
 */
#include "com/components/controls/ListenInController.h"

#include "com/components/SearchHost.h"
#include "com/components/controls/ButtonBar.h"
#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/components/popups/GCM_Share/TakeMorePopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/voice/ListenInSearchPopup.h"
#include "com/components/renderers/voice/VoiceCommandRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

const QString Voice = QStringLiteral("VoiceInput");

// A header as the voice control sees it: closing the voice control lets go of
// the recogniser's notices and hides the control, as the real hosts do.
class RecordingHost : public QWidget, public SearchHost
{
public:
    // The control is created with the host as parent, so deleting the host deletes the control
    // too. It starts hidden, and open() is what shows it.
    explicit RecordingHost(QWidget *parent)
        : QWidget(parent)
        , control(new ListenInController(this))
    {
        control->screenName = QStringLiteral("Homescreen");
        control->hide();
    }
    // Counting the calls lets a test tell one close from a repeated one. Deactivating here matters
    // for later checks: after a close the control no longer hears notices, so isVoiceActive()
    // turns false.
    void unLoadSearch() override
    {
        ++unloads;
        control->OnVoiceDeactivate();
        control->hide();
    }

    ListenInController *control;
    int unloads = 0;
};

// Toast texts are recorded with a line break at each end, while the controller's constants hold
// the bare sentence. The helper adds the breaks so the two can be compared whole.
QString framed(QLatin1StringView text)
{
    return QLatin1Char('\n') + QString(text) + QLatin1Char('\n');
}

class ListenInControllerTest : public MainDbFixture
{
protected:
    // The order matters. Shared state is reset before a control exists, the pop-up factory is
    // registered before a tap can ask for it, and the screen is pushed before the host because the
    // host becomes a child of the active screen.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        // Addresses are collected and reported as opened, so no real browser starts during a test.
        SystemBrowser::setOpener([this](const QUrl &url) {
            browsed << url;
            return true;
        });
        VoiceCommandEvent::destroyInstance();
        resetShared();
        // The search pop-up as the registry hands it out; what the control
        // showed when it opened is kept.
        UiRegistry::registerPopup(
            QString(ListenInController::SEARCH_POPUP), [this](const QVariant &data) -> Popup * {
                // The factory runs in the middle of the stop, so this is the one moment at which
                // the short-lived "Disabling" status can be read. The host may still be null here,
                // hence the check.
                if (host) {
                    statusAtOpen = host->control->statusText();
                    lightAtOpen = host->control->ellpseColor();
                }
                return new PlaceholderPopup(QString(ListenInController::SEARCH_POPUP), data);
            });
        const DeviceProfile profile = DeviceProfile::byName("phone-high");
        stage = std::make_unique<Stage>(profile);
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(profile);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        host = new RecordingHost(stage->screens()->activeScreen());
        host->setGeometry(0, 0, stage->width(), 60);
        host->show();
        control = host->control;
        control->setGeometry(0, 0, stage->width(), 60);
        // Counts how often found commands are announced. The listener object is the key by which
        // the registration is taken back, both in TearDown and in the test that needs nobody to
        // listen.
        model.addEventListener(QString(AppModelEvent::SHOW_VOICE_COMMAND), &listener,
            [this](const AppModelEvent &) { ++shownCommands; });
    }

    // The host goes first because it is a child of a screen on the stage: resetting the stage
    // first would delete it, and the delete here would then hit a dead pointer. Pending deferred
    // deletes are flushed before the shared state is reset, so objects waiting to be deleted are
    // gone by then.
    void TearDown() override
    {
        delete host;
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.removeEventListeners(&listener);
        resetShared();
        VoiceCommandEvent::destroyInstance();
        // The opener captures this fixture, so it has to be taken out before the fixture is
        // destroyed.
        SystemBrowser::setOpener(nullptr);
        MainDbFixture::TearDown();
    }

    // The short stop word list is part of the expected results: "the" and "to" drop out of the
    // offered clue words because of it. Tests that need other stop words overwrite it after SetUp,
    // and TearDown puts it back.
    void resetShared()
    {
        model.clearPopups();
        model.bShowListenInPrompt = false;
        model.vcValues = VoiceCommandAttributes();
        model.notePics.clear();
        model.strVoiceInput.clear();
        model.strItemType.clear();
        model.acStopWords = QList<QString> { "the", "a", "to", "me", "is" };
    }

    // What the host does on its ListenIn button.
    void open()
    {
        // The size and visibility are set first, then the control is attached to the recogniser,
        // and listening starts last. With bShowListenInPrompt set, the last call opens the consent
        // prompt instead of starting recognition.
        control->ctrlWidth = host->width();
        control->ctrlHeight = host->height();
        control->show();
        control->OnVoiceActivate();
        control->startListening();
    }

    // Sends a notice by way of the bridge, under the name the voice extension uses, so it travels
    // through the model's voice input object to whichever control is attached. Nothing reaches a
    // control that has been deactivated.
    void notice(QLatin1StringView code, const QString &text = QString())
    {
        bridge.notify(Voice, QString(code), text);
    }
    void say(const QString &text) { notice(voiceToTextEvent::VOICE_RECOGNIZED, text); }
    void tap() { QTest::mouseClick(control, Qt::LeftButton); }

    // The options the recogniser was given, in order.
    QStringList listens() const { return calls("voiceInputListen"); }
    // Keeps the recorded order and repeats, so a comparison with a list also proves that nothing
    // was sent twice. clearCalls() on the bridge restarts the record in the middle of a test.
    QStringList calls(const char *function) const
    {
        QStringList out;
        for (const auto &c : bridge.callsTo(Voice))
            if (c.function == QLatin1String(function))
                out << c.text();
        return out;
    }

    // Gives null when the top pop-up is not a PlaceholderPopup, so callers assert the result
    // before reading its data.
    PlaceholderPopup *searchPopup() const
    {
        return qobject_cast<PlaceholderPopup *>(model.topPopup());
    }

    // A record without the key yields an empty string rather than being skipped, so a malformed
    // record shows up as a difference in the list.
    static QStringList commandTexts(const QVariantList &records)
    {
        QStringList out;
        for (const QVariant &r : records)
            out << r.toMap().value("StrCommand").toString();
        return out;
    }

    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    // Deleted by hand in TearDown. A test that deletes it earlier must set it to null or replace
    // it, since both TearDown and the pop-up factory use it.
    RecordingHost *host = nullptr;
    ListenInController *control = nullptr;
    // Filled by the pop-up factory, so both values stay at their defaults in a test where no
    // search pop-up opens.
    QString statusAtOpen;
    QColor lightAtOpen;
    int shownCommands = 0;
    QList<QUrl> browsed;
};

// ---- status ----

TEST_F(ListenInControllerTest, StatusFollowsTheRecognisersNotices)
{
    open();
    // The colour before the first notice. Each notice must move the light away from it, which
    // shows that the light really changes and not just the text.
    const QColor before = control->ellpseColor();
    EXPECT_EQ(control->statusText(), "ListenIn Activated....");

    struct Case
    {
        QLatin1StringView notice;
        const char *text;
        quint32 light;
    };
    // The ready notice comes a second time after the error to show that the control recovers by
    // itself when the recogniser does.
    const Case cases[] {
        { voiceToTextEvent::VOICE_READY, "Listening now ....", 0x00CC00 },
        { voiceToTextEvent::VOICE_PROCESSING, "Extracting Clues / Tags ....", 0xCC3300 },
        { voiceToTextEvent::VOICE_ERROR, "Network or input error ....", 0x999999 },
        { voiceToTextEvent::VOICE_READY, "Listening now ....", 0x00CC00 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        notice(c.notice);
        EXPECT_EQ(control->statusText(), c.text);
        EXPECT_EQ(control->ellpseColor(), QColor::fromRgb(c.light));
        EXPECT_NE(control->ellpseColor(), before);
    }
    EXPECT_EQ(listens(), QStringList { "restartListening" })
        << "an error neither restarts nor stops recognition";

    // A phrase with a clue word is needed before the tap. Without one no search pop-up opens, and
    // the status during the stop would not be captured.
    say("paris");
    tap();
    EXPECT_EQ(statusAtOpen, "Disabling ListenIn....");
    EXPECT_EQ(lightAtOpen, QColor::fromRgb(0x00435A));
    EXPECT_EQ(control->statusText(), "ListenIn Disabled....");
    EXPECT_EQ(control->ellpseColor(), QColor::fromRgb(0x00435A));
}

TEST_F(ListenInControllerTest, LooksAsTheDensityClassAsks)
{
    struct Case
    {
        const char *density;
        int font;
    };
    // The density class lives in the shared model and resetShared() does not touch it, so it is
    // saved here and put back after the loop. The checks in between do not end the test when they
    // fail, so the restore is still reached.
    const QString saved = model.deviceRes;
    for (const Case c : { Case { "LOW", 20 }, Case { "MEDIUM", 24 }, Case { "HIGH", 25 },
             Case { "VERY_HIGH", 28 }, Case { "VERY_VERY_HIGH", 32 } }) {
        SCOPED_TRACE(c.density);
        model.deviceRes = c.density;
        // A new control is made for each density because its font is looked at right after
        // construction. It lives on the stack and goes at the end of the round, before its parent
        // does, which Qt allows.
        ListenInController made(host);
        EXPECT_EQ(made.labAudioListen()->font().pixelSize(), c.font);
        EXPECT_EQ(made.labAudioListen()->font().family(), "calibri");
    }
    model.deviceRes = saved;

    open();
    // Lets pending layout work run, so that the light has its final size before it is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(control->ellpse()->width(), control->ellpse()->height()) << "the light is round";
    EXPECT_GT(control->ellpse()->height(), 0);
    // The pixels one step in from two opposite corners show that the background colour fills the
    // control.
    const QImage shown = control->grab().toImage();
    EXPECT_EQ(shown.pixelColor(1, 1), QColor::fromRgb(0x07C4D0));
    EXPECT_EQ(shown.pixelColor(shown.width() - 2, shown.height() - 2), QColor::fromRgb(0x07C4D0));
    EXPECT_TRUE(control->labAudioListen()->isVisible());
    EXPECT_FALSE(control->imgVoice()->pixmap().isNull());
}

// ---- start and consent ----

TEST_F(ListenInControllerTest, StartWithoutPromptListensAtOnceWithAFreshDialogue)
{
    // A leftover action makes the replacement visible: if the start kept the old dialogue record,
    // this value would still be there afterwards.
    model.vcValues.vAction = QStringLiteral("PhoneBookSearch");
    open();
    EXPECT_FALSE(model.hasPopups());
    EXPECT_EQ(listens(), QStringList { "restartListening" });
    EXPECT_TRUE(model.vcValues.vAction.isEmpty()) << "the dialogue record is replaced";
    EXPECT_TRUE(control->isListening());
    EXPECT_TRUE(control->isVoiceActive());
}

// One answer to the consent prompt: accept picks the first or second button, and tick sets the box
// before the click.
struct ConsentCase
{
    const char *name;
    bool accept;
    bool tick;
};

// GoogleTest finds this by its name and argument types, and prints the case name in messages
// instead of the raw bytes of the struct.
void PrintTo(const ConsentCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListenInConsent : public ListenInControllerTest,
                        public ::testing::WithParamInterface<ConsentCase>
{
};

TEST_P(ListenInConsent, PromptDecidesWhetherListeningStarts)
{
    const ConsentCase &c = GetParam();
    // With the row removed, an invalid value from the later query means that nothing was written,
    // and "false" can only come from the ticked box.
    exec("DELETE FROM Config WHERE Key = 'ShowListenInPrompt'");
    model.bShowListenInPrompt = true;
    model.vcValues.vAction = QStringLiteral("PhoneBookSearch");
    open();

    QPointer<TakeMorePopup> prompt = control->consentPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(model.topPopupName(), "TakeMorePopup");
    EXPECT_TRUE(prompt->isModal());
    EXPECT_EQ(prompt->owner(), control);
    EXPECT_EQ(prompt->labMessage()->text(),
        "ListenIn is our beta feature that has the ability to respond with relevant info to your "
        "voice commands and can listen to normal conversations and prompt you with actions such "
        "as looking up a phone contact or setting up reminders etc. that you can save in your "
        "notes and followup in future.\n\nImportant : We do not store any of your conversations "
        "or data and we respect your privacy.\n");
    EXPECT_TRUE(listens().isEmpty()) << "nothing is heard before the answer";

    prompt->cb()->setChecked(c.tick);
    QTest::mouseClick(c.accept ? prompt->firstButton() : prompt->secondButton(), Qt::LeftButton);
    // The guarded pointer turns null when the prompt is destroyed, which can happen after the
    // click returns. Waiting for that, then settling, makes sure the answer has been acted on
    // before the checks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompt; }, 2000));
    settle();

    // A refusal sends "false", closes the control by way of the host and leaves the prompt flag
    // set, so the question comes again at the next start.
    if (!c.accept) {
        EXPECT_EQ(listens(), QStringList { "false" });
        EXPECT_EQ(host->unloads, 1);
        EXPECT_TRUE(control->isHidden());
        EXPECT_FALSE(control->isListening());
        EXPECT_TRUE(model.bShowListenInPrompt);
        return;
    }
    EXPECT_EQ(listens(), QStringList { "restartListening" });
    EXPECT_EQ(control->statusText(), "ListenIn Activated....");
    EXPECT_EQ(model.vcValues.vAction, "PhoneBookSearch") << "a consent keeps the dialogue record";
    EXPECT_EQ(host->unloads, 0);
    // Accepting alone leaves the flag set; accepting with the tick clears it in the model and
    // stores "false" in the Config table.
    EXPECT_EQ(model.bShowListenInPrompt, !c.tick);
    EXPECT_EQ(scalar("SELECT Value FROM Config WHERE Key = 'ShowListenInPrompt'"),
        c.tick ? QVariant("false") : QVariant());

    // The next start asks again unless the box was ticked.
    model.dispatchEvent(QString(AppModelEvent::UNLOAD_LISTEN_IN));
    // The unload itself sends "false" to the recogniser. Clearing the record after it leaves just
    // what the second start sends: "restartListening" with the box ticked, nothing otherwise.
    bridge.clearCalls();
    open();
    EXPECT_EQ(control->consentPrompt() != nullptr, !c.tick);
    EXPECT_EQ(listens(), c.tick ? QStringList { "restartListening" } : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Answers, ListenInConsent,
    ::testing::Values(ConsentCase { "Accepted", true, false },
        ConsentCase { "AcceptedNeverAskAgain", true, true },
        ConsentCase { "Declined", false, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ListenInControllerTest, ASecondStartDropsTheEarlierWaitForConsent)
{
    model.bShowListenInPrompt = true;
    open();
    QPointer<TakeMorePopup> first = control->consentPrompt();
    ASSERT_TRUE(first);
    // Closing the prompt without pressing a button counts as a refusal, so the host is unloaded
    // once and "false" is sent.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(host->unloads, 1);

    open();
    // The event stands for the consent. It is sent twice: if the wait of the first start were
    // still registered, or the second outlived its answer, "restartListening" would appear more
    // than once.
    model.dispatchEvent(QString(AppModelEvent::ACTIVATE_LISTENING));
    model.dispatchEvent(QString(AppModelEvent::ACTIVATE_LISTENING));
    EXPECT_EQ(listens(), QStringList({ "false", "restartListening" })) << "one consent, one start";
}

// ---- collecting ----

TEST_F(ListenInControllerTest, CollectsTrimmedPhrasesAndLeavesDialogueAnswersOut)
{
    open();
    for (const char *t : { "  remind me ", "", "   ", "weekend trip" })
        say(t);
    // Empty and blank texts give no record, and the others are stored trimmed. The transcript is
    // built separately and keeps the texts untouched, so the empty text adds one blank and the
    // three blanks add four.
    EXPECT_EQ(commandTexts(control->voiceInputArr()), QStringList({ "remind me", "weekend trip" }));
    // Each text after one blank, as it came.
    EXPECT_EQ(
        control->transcript(), "   remind me " + QString(" ") + " " + "   " + " weekend trip");
    EXPECT_EQ(calls("voiceResponse"), QStringList()) << "nothing runs while collecting";

    // A running dialogue takes the text as its answer.
    model.vcValues.vAction = QStringLiteral("PhoneBookPhoneSearch");
    model.vcValues.vMsgText = QStringLiteral("The number of anna is 555");
    model.vcValues.vPromptMsg = QStringLiteral("Would you like me to read again?");
    say("yes");
    EXPECT_EQ(calls("voiceResponse"), QStringList { "PhoneBookResponse^ANECall" });
    EXPECT_EQ(control->voiceInputArr().size(), 2);
    EXPECT_FALSE(control->transcript().contains("yes"));
}

TEST_F(ListenInControllerTest, UnloadListenInStopsTheMicrophoneAndCloses)
{
    // Not listening yet: the back key reaches nobody.
    model.dispatchEvent(QString(AppModelEvent::UNLOAD_LISTEN_IN));
    EXPECT_EQ(host->unloads, 0);

    open();
    say("weekend trip");
    model.dispatchEvent(QString(AppModelEvent::UNLOAD_LISTEN_IN));
    EXPECT_EQ(listens(), QStringList({ "restartListening", "false" }));
    EXPECT_EQ(host->unloads, 1);
    EXPECT_TRUE(control->isHidden());
    EXPECT_FALSE(control->isVoiceActive());
    EXPECT_FALSE(model.hasPopups()) << "closing is no stop: nothing is offered";
    EXPECT_EQ(control->voiceInputArr().size(), 1) << "the phrases stay until the next start";

    // The second event finds no listener, so neither the unload count nor the calls to the
    // recogniser grow.
    model.dispatchEvent(QString(AppModelEvent::UNLOAD_LISTEN_IN));
    EXPECT_EQ(host->unloads, 1) << "the registration went with it";
    EXPECT_EQ(listens().size(), 2);
}

// ---- stop ----

TEST_F(ListenInControllerTest, StopBeforeAnythingWasHeardOnlyTellsSo)
{
    open();
    // The tap tells of the mute first and of the missing clues second. With nothing to offer, no
    // pop-up opens, no commands are stored and nothing is announced, yet the control still closes
    // through its host.
    tap();
    EXPECT_EQ(bridge.toasts(),
        QStringList({ framed(ListenInController::MUTED), framed(ListenInController::NO_CLUES) }));
    EXPECT_EQ(bridge.toasts().first(), "\nListenIn disabled. Tovra is muted now.\n");
    EXPECT_EQ(bridge.toasts().last(),
        "\nTovra couldn't find any clues. Either it was too quiet or too noisy or because of "
        "poor connectivity.\n");
    EXPECT_FALSE(model.hasPopups());
    EXPECT_TRUE(model.notePics.isEmpty());
    EXPECT_EQ(shownCommands, 0);
    EXPECT_EQ(listens(), QStringList({ "restartListening", "false" }));
    EXPECT_EQ(host->unloads, 1);
    EXPECT_TRUE(control->isHidden());
    EXPECT_TRUE(control->isListenInDisabled);
}

TEST_F(ListenInControllerTest, StopOffersTheClueWordsOfTheTranscript)
{
    control->screenName = QStringLiteral("Tags");
    open();
    // The phrases cover each rule for clue words: "Paris" and "PARIS" become one "paris", "trip"
    // is offered once although heard twice, the stop words "the" and "to" go, and so do the
    // numbers 2024 and 12. What is left is paris, trip, museum, in the order first heard.
    for (const char *t : { "Paris trip", "the PARIS museum 2024", "to 12 trip" })
        say(t);
    tap();

    PlaceholderPopup *popup = searchPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->popupName(), "ListenInSearchPopup");
    EXPECT_TRUE(popup->isModal());
    EXPECT_EQ(popup->owner(), control);
    const QVariantMap data = popup->data().toMap();
    EXPECT_EQ(data.value("screenName").toString(), "Tags");
    const QVariantList records = data.value("resultArr").toList();
    ASSERT_EQ(records.size(), 3);
    const char *words[] { "paris", "trip", "museum" };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QVariantMap r = records.at(i).toMap();
        EXPECT_EQ(r.value("UTagID").toInt(), i);
        EXPECT_EQ(r.value("Status").toBool(), i == 0) << "only the first is selected";
        EXPECT_EQ(r.value("TagName").toString(), words[i]);
    }
    EXPECT_EQ(bridge.toasts(), QStringList { framed(ListenInController::MUTED) });
    EXPECT_EQ(host->unloads, 1);
    EXPECT_TRUE(popup->isOpen()) << "the pop-up outlives the closed control";
}

// The phrases in the order they are said, and the commands expected in model.notePics after the
// stop.
struct ExtractionCase
{
    const char *name;
    QStringList heard;
    QStringList offered;
};

void PrintTo(const ExtractionCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListenInExtraction : public ListenInControllerTest,
                           public ::testing::WithParamInterface<ExtractionCase>
{
};

// Found commands are stored and announced once together, however many there are. Stopping merely
// tests the phrases, so no response is sent and no address opened until a command is confirmed.
// Each case has clue words, which is why the mute is the one toast.
TEST_P(ListenInExtraction, OffersTheCommandsHeard)
{
    const ExtractionCase &c = GetParam();
    open();
    for (const QString &t : c.heard)
        say(t);
    tap();
    EXPECT_EQ(commandTexts(model.notePics), c.offered);
    for (const QVariant &r : model.notePics)
        EXPECT_TRUE(r.toMap().value("IsCommand").toBool());
    EXPECT_EQ(shownCommands, c.offered.isEmpty() ? 0 : 1);
    EXPECT_TRUE(calls("voiceResponse").isEmpty()) << "a test runs nothing";
    EXPECT_TRUE(browsed.isEmpty());
    EXPECT_TRUE(bridge.toasts().size() == 1) << "no toast beyond the mute";
}

// Two commands more than the ten that are kept, so the expected list ends with "call julia" and
// loses karl and lena.
QStringList twelveCalls()
{
    QStringList out;
    for (const char *name : { "anna", "bob", "carla", "dave", "emma", "frank", "gina", "hugo",
             "ivan", "julia", "karl", "lena" })
        out << QStringLiteral("call ") + QLatin1String(name);
    return out;
}

// The joining cases work on neighbouring phrases. "please call" is no command alone, so it is
// tried with "anna" and gives "please call anna" once. "call anna" is complete by itself, so "bob"
// after it is not added.
INSTANTIATE_TEST_SUITE_P(Phrases, ListenInExtraction,
    ::testing::Values(ExtractionCase { "NoCommand", { "good morning", "nice park" }, {} },
        ExtractionCase { "AtMostTenInOrder", twelveCalls(), twelveCalls().mid(0, 10) },
        ExtractionCase { "CallSplitOverTwoPhrasesJoinedOnce", { "please call", "anna", "thanks" },
            { "please call anna" } },
        ExtractionCase {
            "CommandNeverJoinedWithTheNext", { "call anna", "bob", "thanks" }, { "call anna" } },
        ExtractionCase { "MixedInOrder", { "nice park", "call anna", "search paris" },
            { "call anna", "search paris" } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ListenInControllerTest, CommandsMarkTheirPhraseButJoinedOnesMarkNeither)
{
    open();
    for (const char *t : { "call anna", "please call", "bob" })
        say(t);
    tap();
    // The first phrase is a command alone and gets its mark. "please call" and "bob" form one only
    // together, so neither record is marked, although the joined text is stored in model.notePics.
    QList<bool> marks;
    for (const QVariant &r : control->voiceInputArr())
        marks << r.toMap().value("IsCommand").toBool();
    EXPECT_EQ(marks, QList<bool>({ true, false, false }));
    EXPECT_EQ(commandTexts(model.notePics), QStringList({ "call anna", "please call bob" }));
}

TEST_F(ListenInControllerTest, CommandsWithoutClueWordsAreKeptButNotAnnounced)
{
    // Makes both words of the phrase stop words, so no clue word remains. The command is still
    // found, which shows that commands are looked for in the phrases and not in the filtered
    // words.
    model.acStopWords = QList<QString> { "call", "anna" };
    open();
    say("call anna");
    tap();
    EXPECT_FALSE(model.hasPopups());
    EXPECT_EQ(commandTexts(model.notePics), QStringList { "call anna" });
    EXPECT_EQ(shownCommands, 0);
    EXPECT_EQ(bridge.toasts().last(), framed(ListenInController::NO_CLUES));
}

TEST_F(ListenInControllerTest, CommandsAreAnnouncedOnlyWhileTheSearchPopupIsOnTop)
{
    // Another pop-up comes up over the search pop-up as soon as it opens.
    UiRegistry::registerPopup(
        QString(ListenInController::SEARCH_POPUP), [](const QVariant &data) -> Popup * {
            auto *popup = new PlaceholderPopup(QString(ListenInController::SEARCH_POPUP), data);
            // The second pop-up opens from within the opened signal, so it is already on top when
            // the control gets to the announcement. The commands stay in the model, but
            // shownCommands remains zero.
            QObject::connect(popup, &Popup::opened, popup, [popup] {
                auto *above = new PlaceholderPopup(QStringLiteral("ColorPopup"), {});
                above->open(popup, false);
            });
            return popup;
        });
    open();
    say("call anna");
    tap();
    EXPECT_EQ(model.topPopupName(), "ColorPopup");
    EXPECT_EQ(commandTexts(model.notePics), QStringList { "call anna" });
    EXPECT_EQ(shownCommands, 0);
}

TEST_F(ListenInControllerTest, TheSearchPopupOffersTheCommandsAndConfirmRunsOne)
{
    // The pop-up takes the announcement only while nobody else listens.
    model.removeEventListeners(&listener);
    // Replaces the placeholder from SetUp with the real pop-up, so this test runs the whole way
    // from the spoken phrase to the confirmed command.
    ListenInSearchPopup::registerWithUi();
    open();
    say("call anna");
    say("nice park");
    tap();

    auto *popup = qobject_cast<ListenInSearchPopup *>(model.topPopup());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->screenName, "Homescreen");
    // Four clue words come from the two phrases: call, anna, nice and park. The single command is
    // counted apart, on the actions tab.
    EXPECT_EQ(popup->resultArr.size(), 4);
    EXPECT_EQ(popup->geometry(), QRect(QPoint(0, 0), stage->size())) << "it covers the screen";
    ASSERT_TRUE(popup->actionsTabButton());
    EXPECT_EQ(popup->actionsTabButton()->text(), "Actions (1)");

    QTest::mouseClick(popup->actionsTabButton(), Qt::LeftButton);
    VoiceCommandRenderer *row = nullptr;
    // The list can hold other kinds of row, so the command row is picked by its type.
    for (ListItemRenderer *r : popup->rowWidgets())
        if (auto *command = qobject_cast<VoiceCommandRenderer *>(r))
            row = command;
    ASSERT_TRUE(row);
    EXPECT_EQ(row->commandText(), "call anna");
    auto *confirm = row->buttonBar()->findChild<QAbstractButton *>();
    ASSERT_TRUE(confirm);
    bridge.clearCalls();
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(calls("voiceResponse"), QStringList { "anna^CallContact" });
    // The tap had detached the control from the recogniser; confirming attaches it again so that
    // it can hear answers to a dialogue.
    EXPECT_TRUE(control->isVoiceActive());
}

// ---- confirm ----

TEST_F(ListenInControllerTest, ConfirmRunsTheCommandWithTheRecogniserHeard)
{
    open();
    tap();
    ASSERT_FALSE(control->isVoiceActive());
    // Drops the two toasts of the tap along with the calls, which the later check for no toasts
    // depends on.
    bridge.clearCalls();

    // The command text travels in the model, not in the event, so it has to be set before the
    // event is sent.
    model.strVoiceInput = QStringLiteral("call anna");
    model.dispatchEvent(QString(AppModelEvent::EXECUTE_VOICE_COMMAND));
    EXPECT_TRUE(control->isVoiceActive()) << "dialogue answers are heard again";
    EXPECT_EQ(calls("voiceResponse"), QStringList { "anna^CallContact" });
    EXPECT_TRUE(bridge.toasts().isEmpty());

    // No dialogue came of it: the first text detaches the control again,
    // is dropped and turns the microphone off.
    bridge.clearCalls();
    say("something else");
    EXPECT_FALSE(control->isVoiceActive());
    EXPECT_EQ(listens(), QStringList { "false" });
    EXPECT_TRUE(control->voiceInputArr().isEmpty());
    // The control is detached by now, so this text changes nothing and no second "false" is sent.
    say("more");
    EXPECT_EQ(listens(), QStringList { "false" });
}

TEST_F(ListenInControllerTest, ConfirmOfNoCommandSaysSo)
{
    // The control was never opened here. It answers all the same, because it listens for this
    // event from its construction on.
    model.strVoiceInput = QStringLiteral("good morning friend");
    model.dispatchEvent(QString(AppModelEvent::EXECUTE_VOICE_COMMAND));
    EXPECT_EQ(
        bridge.toasts(), QStringList { "\nSorry.. Tovra was unable to process this command...\n" });
    EXPECT_TRUE(calls("voiceResponse").isEmpty());
    EXPECT_TRUE(browsed.isEmpty());
}

TEST_F(ListenInControllerTest, OnlyTheFirstControlHearsEachKind)
{
    // Both controls exist at once, but the first holds the registration for confirms, so one toast
    // appears rather than two.
    auto *second = new ListenInController(host);
    // One Confirm runs once.
    model.strVoiceInput = QStringLiteral("good morning friend");
    model.dispatchEvent(QString(AppModelEvent::EXECUTE_VOICE_COMMAND));
    EXPECT_EQ(bridge.toasts().size(), 1);

    open();
    // Activating has no effect while the first control is attached: the second stays inactive and
    // its status does not follow the notice.
    second->OnVoiceActivate();
    EXPECT_FALSE(second->isVoiceActive());
    notice(voiceToTextEvent::VOICE_READY);
    EXPECT_EQ(control->statusText(), "Listening now ....");
    EXPECT_NE(second->statusText(), "Listening now ....");

    // Letting go frees the place for the second control. The first then keeps the last status it
    // was given.
    control->OnVoiceDeactivate();
    second->OnVoiceActivate();
    notice(voiceToTextEvent::VOICE_ERROR);
    EXPECT_EQ(second->statusText(), "Network or input error ....");
    EXPECT_EQ(control->statusText(), "Listening now ....");
    delete second;
}

TEST_F(ListenInControllerTest, AConfirmIsAnsweredOnceWhateverAnotherControlTested)
{
    // The first control made hears the Confirm; another one heard and tested
    // the phrase.
    auto *other = new ListenInController(host);
    // The fixture's own control is not opened here, so the place at the recogniser is free and
    // this one hears the phrase.
    other->show();
    other->OnVoiceActivate();
    other->startListening();
    say("call anna");
    other->stopListening();
    ASSERT_EQ(commandTexts(model.notePics), QStringList { "call anna" });

    bridge.clearCalls();
    model.strVoiceInput = QStringLiteral("call anna");
    model.dispatchEvent(QString(AppModelEvent::EXECUTE_VOICE_COMMAND));
    // One response and one call to the recogniser prove that a single control acted, although the
    // phrase was tested by the other.
    EXPECT_EQ(calls("voiceResponse"), QStringList { "anna^CallContact" });
    EXPECT_EQ(listens(), QStringList { "audioMuteTrue" });
    delete other;
}

TEST_F(ListenInControllerTest, ARemovedControlLetsGoOfEverything)
{
    open();
    ASSERT_TRUE(model.voiceInput->isSubscribed());
    delete host;
    // Both pointers are cleared because the objects are gone; TearDown would otherwise delete the
    // host a second time if the test ended before a new one is made.
    host = nullptr;
    control = nullptr;
    EXPECT_FALSE(model.voiceInput->isSubscribed());
    EXPECT_FALSE(model.voiceInput->hasEventListener(QString(voiceToTextEvent::VOICE_READY)));
    EXPECT_FALSE(model.hasEventListener(QString(AppModelEvent::EXECUTE_VOICE_COMMAND)));

    // The next control made takes the Confirm over.
    host = new RecordingHost(stage->screens()->activeScreen());
    control = host->control;
    model.strVoiceInput = QStringLiteral("good morning friend");
    model.dispatchEvent(QString(AppModelEvent::EXECUTE_VOICE_COMMAND));
    // A single toast shows that the new control answers and that the removed one left no
    // registration behind.
    EXPECT_EQ(bridge.toasts().size(), 1);
}

} // namespace
