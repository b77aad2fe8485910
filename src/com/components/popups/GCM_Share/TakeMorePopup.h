#pragma once

#include "com/components/popups/DialogLook.h"
#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

// The general question pop-up: a scrolling message, two buttons and, for the
// voice consent prompt, a check box. It knows nothing of its opener: the
// first button answers by a plain AppModel event or a bus broadcast chosen by
// btnType; the second only closes. Set btnType ("OK", "PROMPT") before
// open(), then the message.
class TakeMorePopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "TakeMorePopup" };

    // Modes (btnType); the empty mode asks yes or no.
    static constexpr QLatin1StringView OK { "OK" };
    static constexpr QLatin1StringView PROMPT { "PROMPT" };
    static constexpr QLatin1StringView EXIT_GROUP { "EXIT_GROUP" };
    static constexpr QLatin1StringView DELETE_GROUP { "DELETE_GROUP" };
    static constexpr QLatin1StringView REMOVE_FROM_GROUP { "REMOVE_FROM_GROUP" };

    static constexpr QLatin1StringView DEFAULT_MESSAGE { "Delete the selected messages..?" };
    static constexpr QLatin1StringView PROMPT_CONFIG_KEY { "ShowListenInPrompt" };
    static constexpr int FADE_MS = 150;

    explicit TakeMorePopup(QWidget *parent = nullptr);
    ~TakeMorePopup() override;

    // "TakeMorePopup" by name; a map's "btnType", "strListenIn" and
    // "labMessage" are taken over.
    static void registerWithUi();

    QString btnType;
    QString strListenIn;

    QLabel *labMessage() const { return m_labMessage; }
    QCheckBox *cb() const { return m_cb; }
    QPushButton *firstButton() const { return m_first; }
    QPushButton *secondButton() const { return m_second; }
    bool isFading() const { return m_fading; }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void buttonPressed(int index);
    void answer();
    void fadeOut();

    QLabel *m_labHead = nullptr;
    QWidget *m_topSpacer = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_labMessage = nullptr;
    QCheckBox *m_cb = nullptr;
    QWidget *m_buttonRow = nullptr;
    QPushButton *m_first = nullptr;
    QFrame *m_divider = nullptr;
    QPushButton *m_second = nullptr;
    bool m_created = false;
    bool m_fading = false;
    bool m_closedOnce = false;
    DialogLook::DensityGate m_densityGate;
};
