#pragma once

#include "com/components/controls/ListenInCore.h"
#include "com/events/AppModelEvent.h"
#include "com/vemtik/nativeExtension/Android/voiceToTextEvent.h"

#include <QColor>
#include <QLatin1StringView>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QWidget>

class QLabel;
class TakeMorePopup;

// The voice control a header shows in place of its title and buttons while
// ListenIn runs. It listens continuously through AppModel's voice wrapper and
// collects every recognised phrase; a tap stops listening, opens the ListenIn
// search pop-up with the clue words of what was heard and offers there the
// phrases that are commands. A confirmed command ("executeVoiceCommand") runs
// through the phrase logic of ListenInCore, which lives on this object.
//
// The host sets screenName once and ctrlWidth/ctrlHeight before each show,
// then calls OnVoiceActivate() and startListening(); its unLoadSearch()
// calls OnVoiceDeactivate() and hides the control.
class ListenInController : public QWidget, public ListenInCore
{
    Q_OBJECT
public:
    // Status texts and light colours of the listening period.
    static constexpr QLatin1StringView ACTIVATED { "ListenIn Activated...." };
    static constexpr QLatin1StringView LISTENING { "Listening now ...." };
    static constexpr QLatin1StringView EXTRACTING { "Extracting Clues / Tags ...." };
    static constexpr QLatin1StringView INPUT_ERROR { "Network or input error ...." };
    static constexpr QLatin1StringView DISABLING { "Disabling ListenIn...." };
    static constexpr QLatin1StringView DISABLED { "ListenIn Disabled...." };
    static constexpr quint32 FILL = 0x07C4D0;
    static constexpr quint32 LISTENING_LIGHT = 0x00CC00;
    static constexpr quint32 EXTRACTING_LIGHT = 0xCC3300;
    static constexpr quint32 ERROR_LIGHT = 0x999999;
    static constexpr quint32 DISABLED_LIGHT = 0x00435A;

    static constexpr QLatin1StringView CONSENT_TEXT {
        "ListenIn is our beta feature that has the ability to respond with relevant info to "
        "your voice commands and can listen to normal conversations and prompt you with "
        "actions such as looking up a phone contact or setting up reminders etc. that you can "
        "save in your notes and followup in future."
    };
    static constexpr QLatin1StringView PRIVACY_TEXT {
        "Important : We do not store any of your conversations or data and we respect your "
        "privacy."
    };
    // Toasts, shown framed by line breaks.
    static constexpr QLatin1StringView MUTED { "ListenIn disabled. Tovra is muted now." };
    static constexpr QLatin1StringView NO_CLUES {
        "Tovra couldn't find any clues. Either it was too quiet or too noisy or because of poor "
        "connectivity."
    };
    static constexpr QLatin1StringView NOT_PROCESSED {
        "Sorry.. Tovra was unable to process this command..."
    };
    static constexpr QLatin1StringView SEARCH_POPUP { "ListenInSearchPopup" };
    static constexpr int MAX_COMMANDS = 10;

    explicit ListenInController(QWidget *parent = nullptr);
    ~ListenInController() override;

    // Set by the hosting header: its screen's name, and its own size before
    // each activation.
    QString screenName;
    int ctrlWidth = 0;
    int ctrlHeight = 0;

    // The four status listeners on AppModel's voice wrapper, each attached
    // only when the wrapper has none of its kind.
    void OnVoiceActivate();
    void OnVoiceDeactivate();
    // A listening period, behind the consent prompt while it is still asked.
    void startListening();
    // The consent prompt was accepted.
    void ActivateListening(const AppModelEvent &event);
    // A tap on the control: ends the period, shows the clues and offers the
    // commands heard.
    void stopListening();
    // "unloadListenIn": closes the control and turns the microphone off.
    void unloadListenIn(const AppModelEvent &event);
    // Drops the listening registrations and gives the header its look back.
    void removeListenIn();
    // "executeVoiceCommand": runs AppModel.strVoiceInput (a confirmed row).
    void executeVoiceCommand(const AppModelEvent &event);

    // What the control shows.
    QString statusText() const;
    QColor ellpseColor() const { return m_ellpseColor; }
    // Between startListening() and removeListenIn(): "unloadListenIn" is heard.
    bool isListening() const { return m_listening; }
    // Whether this control hears the recogniser's notices.
    bool isVoiceActive() const;
    // The open consent prompt, if any.
    TakeMorePopup *consentPrompt() const;

    // The transcript of the period, and its phrases {StrCommand, IsCommand}.
    const QString &transcript() const { return m_voiceInput; }
    const QVariantList &voiceInputArr() const { return m_voiceInputArr; }

    // Status text size of a density class.
    static int statusFontSize(const QString &density);

    QWidget *grp0() const { return m_grp0; }
    QWidget *ellpse() const { return m_ellpse; }
    QLabel *labAudioListen() const { return m_labAudioListen; }
    QLabel *imgVoice() const { return m_imgVoice; }
    QLabel *labMsg() const { return m_labMsg; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    QWidget *hostWidget() const override;

private:
    using VoiceHandler = void (ListenInController::*)(const voiceToTextEvent &);
    // The four status listeners, each with its handler.
    template <typename F> static void forEachVoiceListener(F f);

    void onVoiceRecognized(const voiceToTextEvent &event);
    void onVoiceReady(const voiceToTextEvent &event);
    void onVoiceProcessing(const voiceToTextEvent &event);
    void onVoiceError(const voiceToTextEvent &event);

    void setStatus(QLatin1StringView text);
    void setLight(quint32 rgb);
    // Empties phrases and transcript, shows "activated" and starts the
    // recogniser.
    void beginPeriod();
    void openConsentPrompt();
    // Clue records of the transcript; empty when no word is left.
    QVariantList clueRecords() const;
    void openSearchPopup(const QVariantList &clues);
    int extractCommands();
    void layoutParts();
    static void listen(QLatin1StringView option);
    static void toast(QLatin1StringView text);

    QWidget *m_grp0 = nullptr;
    QWidget *m_ellpse = nullptr;
    QLabel *m_labAudioListen = nullptr;
    QLabel *m_imgVoice = nullptr;
    QLabel *m_labMsg = nullptr;
    QColor m_ellpseColor;
    QPointer<TakeMorePopup> m_prompt;

    QString m_voiceInput;
    QVariantList m_voiceInputArr;
    bool m_listening = false;
    // The status listeners this control attached, one bit each.
    unsigned m_attached = 0;
};
