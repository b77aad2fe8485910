#pragma once

#include "com/components/controls/ListenInCore.h"
#include "com/events/AppModelEvent.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;

// The voice control a header shows in place of its title and buttons while
// ListenIn runs. For now it only keeps the calls it gets and the state they
// lead to; the voice assistant fills in the listening itself. A tap on it,
// or "unloadListenIn" on AppModel, ends listening and returns the hosting
// header to its normal look. The phrase logic (command chain, dialogue,
// spoken items) is the ListenInCore part, tied to this widget.
class ListenInController : public QWidget, public ListenInCore
{
    Q_OBJECT
public:
    explicit ListenInController(QWidget *parent = nullptr);

    // Set by the hosting header: its screen's name, and its own size before
    // each activation.
    QString screenName;
    int ctrlWidth = 0;
    int ctrlHeight = 0;

    void OnVoiceActivate();
    void startListening();
    void OnVoiceDeactivate();
    // A tap on the control.
    void stopListening();
    // Drops the listening registrations and gives the header its look back.
    void removeListenIn();

    // Every call above, by name, in order.
    const QStringList &calls() const { return m_calls; }
    bool isVoiceActive() const { return m_voiceActive; }
    bool isListening() const { return m_listening; }

    QLabel *imgVoice() const { return m_imgVoice; }
    QLabel *labAudioListen() const { return m_labAudioListen; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    QWidget *hostWidget() const override;

private:
    void onUnloadListenIn(const AppModelEvent &event);

    QLabel *m_imgVoice;
    QLabel *m_labAudioListen;
    QStringList m_calls;
    bool m_voiceActive = false;
    bool m_listening = false;
};
