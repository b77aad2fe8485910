// The voice control in each state of a listening period, in the home header
// and in a list screen's header, and the consent prompt before listening.
// A recording bridge stands in for the recogniser, so no microphone opens;
// the recogniser's notices are handed to the voice wrapper directly.

#include "Shots.h"
#include "com/components/HeaderHeight.h"
#include "com/components/HomeScreenHeader.h"
#include "com/components/ScreenHeader.h"
#include "com/components/controls/ListenInController.h"
#include "com/model/AppModel.h"
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"
#include "com/views/Homescreen.h"
#include "native/ScriptedNativeBridge.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <functional>

namespace {

// The looks a shot can ask for. Activated is what the tap alone leads to; the others need a notice
// from the recogniser, and Disabled a stop as well.
enum class State { Activated, Listening, Extracting, InputError, Disabled };

// A bare screen with nothing but a list screen's header on it, so the voice control can be shown
// without a real list.
class ListHeaderSheet : public Screen
{
public:
    ListHeaderSheet()
        : Screen(QStringLiteral("HeaderSheet"))
        , header(new ScreenHeader(this))
    {
        header->screenName = QStringLiteral("Tags");
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xEE, 0xF1, 0xF4));
        setPalette(p);
    }

    ScreenHeader *const header;

protected:
    // The header is in no layout, so it is placed here at each resize. Its height is taken from
    // the size of the whole window, not from that of this screen.
    void resizeEvent(QResizeEvent *) override
    {
        header->setGeometry(0, 0, width(), HeaderHeight::of(window()->size()));
    }
};

// The recogniser's calls stay in a recording bridge for the stage's life,
// and the consent prompt is asked again after the shot.
void quietVoice(Stage &s, bool prompt)
{
    // Parented to the stage, so it is deleted along with it.
    auto *bridge = new ScriptedNativeBridge;
    bridge->setParent(&s);
    AppModel::getInstance().bShowListenInPrompt = prompt;
    // The flag lives in the shared model and would otherwise carry over to later shots. It is set
    // to true whatever it was before.
    QObject::connect(
        &s, &QObject::destroyed, [] { AppModel::getInstance().bShowListenInPrompt = true; });
}

// Plays the recogniser's part by dispatching its event on the model's voice wrapper.
void notice(QLatin1StringView type)
{
    AppModel::getInstance().voiceInput->dispatchEvent(voiceToTextEvent(QString(type)));
}

// Drives a shown control into the state; a stopped control is shown again
// in its last look.
void reach(ListenInController *control, State state, const std::function<void()> &reshow)
{
    switch (state) {
    case State::Activated:
        break;
    case State::Listening:
        notice(voiceToTextEvent::VOICE_READY);
        break;
    case State::Extracting:
        notice(voiceToTextEvent::VOICE_PROCESSING);
        break;
    case State::InputError:
        notice(voiceToTextEvent::VOICE_ERROR);
        break;
    case State::Disabled:
        // The control is first brought to listening, so that stopListening ends a period that is
        // really running.
        notice(voiceToTextEvent::VOICE_READY);
        control->stopListening();
        reshow();
        break;
    }
}

// Works on the home screen already on the stage and does nothing further if another screen is
// active. The bridge and the prompt flag are set before the tap, so that the tap starts listening
// at once and reaches the bridge.
void home(Stage &s, State state)
{
    quietVoice(s, false);
    auto *screen = qobject_cast<Homescreen *>(s.screens()->activeScreen());
    HomeScreenHeader *header = screen ? screen->header() : nullptr;
    if (!header)
        return;
    header->listenInTapped();
    // The function holds only the header pointer, and reach calls it, if at all, before returning.
    reach(header->ctrlListenIn(), state, [header] {
        header->titleLabel()->hide();
        header->buttonRow()->hide();
        header->ctrlListenIn()->show();
    });
}

// As home, but on a sheet pushed for the shot, so the header is certain to be there; the tap is a
// click on the header's own button.
void list(Stage &s, State state)
{
    quietVoice(s, false);
    s.screens()->pushScreen([] { return new ListHeaderSheet; });
    auto *sheet = static_cast<ListHeaderSheet *>(s.screens()->activeScreen());
    ScreenHeader *header = sheet->header;
    header->button(HeaderBase::LISTEN_IN)->click();
    reach(header->ctrlListenIn(), state, [header] {
        header->hg()->hide();
        header->lblNav()->hide();
        header->ctrlListenIn()->show();
    });
}

// Ties a name to a state on the home screen; listShot does the same for the list header.
Shot homeShot(const char *name, State state, Qt::Orientation o = Qt::Vertical)
{
    return { name, o, [state](Stage &s) { home(s, state); } };
}

Shot listShot(const char *name, State state, Qt::Orientation o = Qt::Vertical)
{
    return { name, o, [state](Stage &s) { list(s, state); } };
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        homeShot("listenin-home-activated", State::Activated),
        homeShot("listenin-home-listening", State::Listening),
        homeShot("listenin-home-extracting", State::Extracting),
        homeShot("listenin-home-input-error", State::InputError),
        homeShot("listenin-home-disabled", State::Disabled),
        homeShot("listenin-home-listening-landscape", State::Listening, Qt::Horizontal),
        listShot("listenin-list-activated", State::Activated),
        listShot("listenin-list-listening", State::Listening),
        listShot("listenin-list-extracting", State::Extracting),
        listShot("listenin-list-input-error", State::InputError),
        listShot("listenin-list-disabled", State::Disabled),
        listShot("listenin-list-listening-landscape", State::Listening, Qt::Horizontal),
        { "listenin-consent", Qt::Vertical,
            [](Stage &s) {
                // The prompt flag is on here, unlike in the other shots, so the tap asks for
                // consent before any listening.
                quietVoice(s, true);
                if (auto *screen = qobject_cast<Homescreen *>(s.screens()->activeScreen()))
                    screen->header()->listenInTapped();
            } },
    };
} };

} // namespace
