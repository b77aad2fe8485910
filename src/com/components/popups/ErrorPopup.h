#pragma once

#include "com/components/popups/DialogLook.h"
#include "ui/Popup.h"

class QFrame;
class QLabel;
class QObject;
class QPushButton;
class QWidget;

// The standard modal dialog that shows an error text. A message about
// missing Play Services offers to install them; every other message has a
// single "OK". Taps outside do nothing; the buttons and the back key close it.
class ErrorPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "ErrorPopup" };
    static constexpr QLatin1StringView PLAY_SERVICES_PACKAGE { "com.google.android.gms" };
    static constexpr int HEADING_MAX_LENGTH = 55;

    explicit ErrorPopup(QWidget *parent = nullptr);

    // Opens a new dialog with the message over the owner's screen.
    static ErrorPopup *showError(const QString &message, QWidget *owner = nullptr);
    // Opens a dialog for every "ON_ERROR" on the current bus while the owner
    // lives (until the bus is re-created).
    static void openOnErrors(QObject *owner, QWidget *over = nullptr);

    void setErrorMessage(const QString &message);
    QString errorMessage() const;
    // Headings longer than HEADING_MAX_LENGTH are cut and end in "...".
    void setHeading(const QString &heading);
    QString shownHeading() const;

    bool isInstallShown() const;
    QString dismissText() const;

    QLabel *labHead() const { return m_labHead; }
    QLabel *labErrorMsg() const { return m_labErrorMsg; }
    QPushButton *btnInstall() const { return m_btnInstall; }
    QPushButton *btnOk() const { return m_btnOk; }
    QWidget *buttonRow() const { return m_buttonRow; }
    QFrame *separator() const { return m_separator; }

    // Width from the stage's orientation and the density class, sizes from
    // the density class; centring is the stage's.
    void updateLayout(const QSize &stageSize) override;

private:
    void installNow();

    QLabel *m_labHead = nullptr;
    QLabel *m_labErrorMsg = nullptr;
    QWidget *m_buttonRow = nullptr;
    QPushButton *m_btnInstall = nullptr;
    QFrame *m_separator = nullptr;
    QPushButton *m_btnOk = nullptr;
    DialogLook::DensityGate m_densityGate;
};
