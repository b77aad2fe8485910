#pragma once

#include "ui/Popup.h"

#include <QVariantList>
#include <optional>

class KeyboardLift;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class SoftKeyboardEvent;

// The dialog in which the user names a notebook, a saved location or a chat
// group. The caller sets the fields before opening it; the mode follows from
// them (group name, then location, then notebook). The first button trims and
// checks the name, refusing with a toast, and writes the notebook or location
// or hands the group name on the bus; in edit mode the second button deletes
// through the confirmation dialog. A tap outside closes it while it is on top.
class InputPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "InputPopup" };
    static constexpr QLatin1StringView GROUP_NAME { "GROUP_NAME" };
    static constexpr QLatin1StringView GROUP_NAME_CHANGED { "GROUP_NAME_CHANGED" };
    static constexpr QLatin1StringView ALERT_POPUP { "AlertPopup" };
    // The default notebook's title, as the name checks compare it.
    static constexpr QLatin1StringView DEFAULT_NOTEBOOK_NAME { "TOVRA NOTEBOOK" };

    static constexpr QLatin1StringView EMPTY_GROUP_NAME { "Please give a name for the group ..." };
    static constexpr QLatin1StringView EMPTY_LOCATION_NAME {
        "Please give a name for the Location ..."
    };
    static constexpr QLatin1StringView LOCATION_EXISTS {
        "Sorry.. A location with same name already exists... !!!\nPlease try again... "
    };
    static constexpr QLatin1StringView EMPTY_NOTEBOOK_NAME { "Please give a Notebook name..." };
    static constexpr QLatin1StringView DEFAULT_NAME_REFUSED {
        "Sorry.. Default Notebook's name not allowed... !!!\nPlease try again..."
    };
    static constexpr QLatin1StringView NOTEBOOK_EXISTS {
        "Sorry.. A notebook with same name already exists... !!!\nPlease try again... "
    };

    // Longest name the input takes.
    static constexpr int MAX_NAME_LENGTH = 60;

    enum class Mode {
        GroupName,
        Location,
        Notebook,
    };

    explicit InputPopup(QWidget *parent = nullptr);

    // Factory of the name "InputPopup"; the data map carries the fields below
    // by their names (a list only when given).
    static void registerWithUi();

    // Set by the caller before the dialog opens.
    QString popupType;
    QString title;
    QString name;
    bool editMode = false;
    QString locationID;
    QString notebookID;
    bool isDefault = false;
    // Rows for the duplicate test; none given means no such test.
    std::optional<QVariantList> allNotebook;
    std::optional<QVariantList> allLocation;

    Mode mode() const;

    QLabel *labHead() const { return m_labHead; }
    QLineEdit *txtInput() const { return m_txtInput; }
    QPushButton *btnSave() const { return m_btnSave; }
    QPushButton *btnCancel() const { return m_btnCancel; }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void applyDensity(const QString &density, int shorterSide);
    void firstButton();
    void secondButton();
    void saveGroupName(const QString &text);
    void saveLocation(const QString &text);
    void saveNotebook(const QString &text);
    void openDeleteConfirmation();

    QLabel *m_labHead = nullptr;
    QLineEdit *m_txtInput = nullptr;
    QWidget *m_buttonRow = nullptr;
    QPushButton *m_btnSave = nullptr;
    QFrame *m_divider = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QString m_appliedDensity;
    int m_appliedShorterSide = -1;
    KeyboardLift *m_lift = nullptr;
};
