/*
 * Drives one spoken command from a click on the header's listen-in button to the web address it
 * opens, replacing the microphone, the sound output and the browser opener. SetUp hands those
 * replacements to the desktop native layer and installs it before the stage and header exist. The
 * test paces itself by the voice notices gathered in codes, feeds a clip through mic, stops
 * listening and confirms the command in the popup. AppModel, the settings, the installed bridge
 * and the opener outlive a test, so TearDown resets them after the stage is gone.
 */
#include "audio/Microphone.h"
#include "com/components/HomeScreenHeader.h"
#include "com/components/controls/ButtonBar.h"
#include "com/components/controls/ListenInController.h"
#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/components/controls/command/voice/VoiceWebAddress.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/voice/ListenInSearchPopup.h"
#include "com/components/renderers/voice/VoiceCommandRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "native/DesktopNativeBridge.h"
#include "speech/SpeechSink.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "support/SpeechClips.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

// The home screen's part: the header over the screen.
class HomePart : public QWidget, public HomeMenuHost
{
public:
    explicit HomePart(QWidget *parent)
        : QWidget(parent)
        , header(new HomeScreenHeader(this))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(header);
        // The stretch takes the height left below, which keeps the 60 pixel header at the top of
        // the part.
        column->addStretch(1);
        header->setFixedHeight(60);
    }
    void menuClick_Handler() override { }

    HomeScreenHeader *header;
};

// The desktop's own native layer with a microphone the test speaks into and
// a recording in place of the loudspeaker, on a seeded main database.
class ListenInEndToEnd : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        ASSERT_TRUE(grammar.isValid());
        // The phrases' grammar is the app's model setting.
        QSettings().setValue(QString::fromLatin1(SpeechModel::SETTING), grammar.path());
        DesktopVoiceService &voice = desktop.voiceService();
        voice.recognizer().setCaptureRate(22050);
        // The recognizer owns the microphone it gets from the factory. The feeder is given the
        // address of mic, through which the test reaches it while listening and sees null after
        // the stop.
        voice.recognizer().setMicrophoneFactory(
            [this]() -> std::unique_ptr<Microphone> { return std::make_unique<SlotFeeder>(&mic); });
        voice.synthesizer().setSinkFactory([] { return std::make_unique<RecordingSink>(); });
        QObject::connect(&voice, &DesktopVoiceService::notice, &listener,
            [this](const QString &code, const QString &) { codes << code; });
        NativeBridge::install(&desktop);
        // Keeps the address for the test to compare, so no browser starts.
        SystemBrowser::setOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        ListenInSearchPopup::registerWithUi();
        VoiceCommandRenderer::registerWithUi();

        // The event's instance and the model are shared by the whole process, so what an earlier
        // test left is cleared before any widget can read it.
        VoiceCommandEvent::destroyInstance();
        model.clearPopups();
        model.bShowListenInPrompt = false;
        model.vcValues = VoiceCommandAttributes();
        model.strItemType.clear();
        model.notePics.clear();

        const DeviceProfile profile = DeviceProfile::byName("phone-low");
        stage = std::make_unique<Stage>(profile);
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(profile);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        QApplication::setActiveWindow(stage.get());
        // This is a child of the stage and not a screen on its stack. It is placed by hand and
        // raised, so the click lands on the header and not on the screen beneath.
        home = new HomePart(stage.get());
        home->setGeometry(0, 0, stage->width(), 200);
        home->show();
        home->raise();
    }

    void TearDown() override
    {
        // The stage takes home with it as its child. Deferred deletes are then run while the
        // desktop bridge is still installed, before the shared state is reset.
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.clearPopups();
        model.notePics.clear();
        model.strVoiceInput.clear();
        model.bShowListenInPrompt = true;
        QSettings().remove(QString::fromLatin1(SpeechModel::SETTING));
        SystemBrowser::setOpener(nullptr);
        NativeBridge::install(&bridge);
        settle();
        MainDbFixture::TearDown();
    }

    int count(const char *code) const { return int(codes.count(QLatin1String(code))); }

    // The last entry counts as the top. An empty array and a popup of another type both give null.
    ListenInSearchPopup *topPopup() const
    {
        return model.popupArray.isEmpty()
            ? nullptr
            : qobject_cast<ListenInSearchPopup *>(model.popupArray.last().data());
    }

    AppModel &model = AppModel::getInstance();
    SpeechGrammarFolder grammar { { QStringLiteral("show me the map of paris"),
        QStringLiteral("call john"), QStringLiteral("yes"), QStringLiteral("no") } };
    DesktopNativeBridge desktop;
    SlotFeeder *mic = nullptr;
    QStringList codes;
    QList<QUrl> opened;
    std::unique_ptr<Stage> stage;
    HomePart *home = nullptr;
};

TEST_F(ListenInEndToEnd, ASpokenMapCommandOpensTheMapOnConfirm)
{
    QTest::mouseClick(home->header->btnListenIn(), Qt::LeftButton);
    ListenInController *control = home->header->ctrlListenIn();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("VOICE_READY") >= 1; }, 30000));
    ASSERT_NE(mic, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(
        control->labAudioListen()->text(), QStringLiteral("Listening now ...."), 5000);

    SpeechClips::speak(QStringLiteral("show me the map of paris")).padded(0.3, 1.0).feed(*mic);
    // A second VOICE_READY means the recognizer listens again after the phrase. Checking for
    // exactly one recognition then catches a clip that was heard as two phrases.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("VOICE_READY") >= 2; }, 30000));
    ASSERT_EQ(count("VOICE_RECOGNIZED"), 1);
    // The phrase reached the control when it shows it listens again.
    QTRY_COMPARE_WITH_TIMEOUT(
        control->labAudioListen()->text(), QStringLiteral("Listening now ...."), 5000);

    QTest::mouseClick(control, Qt::LeftButton);
    // Stopping lets go of the microphone.
    EXPECT_EQ(mic, nullptr);
    // A guarded pointer, because the popup is a widget that may be deleted while the clicks are
    // handled.
    QPointer<ListenInSearchPopup> popup = topPopup();
    ASSERT_TRUE(popup);
    ASSERT_NE(popup->actionsTabButton(), nullptr);
    EXPECT_EQ(popup->actionsTabButton()->text(), QStringLiteral("Actions (1)"));
    QTest::mouseClick(popup->actionsTabButton(), Qt::LeftButton);

    QList<VoiceCommandRenderer *> rows;
    for (ListItemRenderer *row : popup->rowWidgets())
        if (auto *command = qobject_cast<VoiceCommandRenderer *>(row))
            rows << command;
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->commandText(), QStringLiteral("show me the map of paris"));
    ASSERT_EQ(rows[0]->buttonBar()->buttons().size(), 1);
    QTest::mouseClick(rows[0]->buttonBar()->buttons().first(), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 5000);
    // Only "paris" is left of the spoken phrase, so the command words must have been cut off
    // before the address was built.
    EXPECT_EQ(opened.first(), VoiceWebAddress::map(QStringLiteral("paris")));
}

} // namespace
