#pragma once

#include "com/components/popups/profile/ProfileFieldRules.h"
#include "ui/Popup.h"

#include <QDateTime>
#include <QString>

class KeyboardLift;
class NativeTextInput;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The pop-up in which the user edits one field of the own profile. The
// opener sets `mode` and `strData`, then opens it; a confirmed valid value
// goes out on the bus as "OPTION_CLICKED" with the mode and the value, and
// the pop-up closes. It stores and sends nothing itself. Cancel, a tap
// outside (while it is on top) and the back key close it without an answer.
class EditProfileInfoPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "EditProfileInfoPopup" };
    static constexpr QLatin1StringView OPTION_CLICKED { "OPTION_CLICKED" };

    static constexpr QLatin1StringView MODE_NAME { "NAME" };
    static constexpr QLatin1StringView MODE_STATUS { "STATUS" };
    static constexpr QLatin1StringView MODE_PHONE { "PHONE_NO" };
    static constexpr QLatin1StringView MODE_LOCATION { "LOCATION" };
    static constexpr QLatin1StringView MODE_DOB { "DOB" };

    static constexpr int NAME_MAX_CHAR = 26;
    static constexpr int LOCATION_MAX_CHAR = 100;

    explicit EditProfileInfoPopup(QWidget *parent = nullptr);

    // Factory of the name "EditProfileInfoPopup"; the data map carries
    // "mode" and "strData".
    static void registerWithUi();

    // Set by the opener before the pop-up opens.
    QString mode;
    QString strData;

    // The heading of a mode; empty for an unknown one.
    static QString headingFor(const QString &mode);

    // Built for `mode` on the first layout pass or opening; before that, and
    // for inputs of other modes, the accessors give null.
    QLabel *labHead() const { return m_labHead; }
    NativeTextInput *txtInput() const { return m_txtInput; }
    QPlainTextEdit *txtStatus() const { return m_txtStatus; }
    QLineEdit *txtISD() const { return m_txtISD; }
    QLineEdit *txtNumber() const { return m_txtNumber; }
    QLineEdit *txtDOBMonth() const { return m_txtDOBMonth; }
    QLineEdit *txtDOBDay() const { return m_txtDOBDay; }
    QLineEdit *txtDOBYear() const { return m_txtDOBYear; }
    QWidget *btnBar() const { return m_btnBar; }
    QPushButton *btnOk() const { return m_btnOk; }
    QPushButton *btnCancel() const { return m_btnCancel; }

    // When the pop-up was made: the "today" of the date of birth.
    QDateTime currDate() const { return m_currDate; }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void build();
    void buildDateRow();
    void applyDensity(const QString &density);
    void confirm();
    void answer(const QString &value);
    ProfileFieldRules::DateParts dateParts() const;
    void showDate(const ProfileFieldRules::DateFix &fix);

    QDateTime m_currDate;
    bool m_built = false;
    QString m_appliedDensity;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_labHead = nullptr;
    NativeTextInput *m_txtInput = nullptr;
    QPlainTextEdit *m_txtStatus = nullptr;
    QLineEdit *m_txtISD = nullptr;
    QLineEdit *m_txtNumber = nullptr;
    QLineEdit *m_txtDOBMonth = nullptr;
    QLineEdit *m_txtDOBDay = nullptr;
    QLineEdit *m_txtDOBYear = nullptr;
    QWidget *m_btnBar = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;
    KeyboardLift *m_lift = nullptr;
};
