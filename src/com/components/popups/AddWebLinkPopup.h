#pragma once

#include "com/model/Class/TagClass.h"
#include "ui/Popup.h"

#include <QList>
#include <QString>
#include <QStringList>

class KeyboardLift;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class SoftKeyboardEvent;

// The dialog in which the user names a web link and types its address, for a
// new link of the open note or to change one the note holds. Save checks the
// two fields (refusing with a toast), derives the link's keyword tags and
// hands the link on the bus as "WEBLINK" / "NOTE_EDIT"; it stores nothing
// itself. The enter key of either field saves as Save does. A tap outside
// closes it while it is on top.
class AddWebLinkPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "AddWebLinkPopup" };
    static constexpr QLatin1StringView WEBLINK { "WEBLINK" };
    static constexpr QLatin1StringView NOTE_EDIT { "NOTE_EDIT" };
    static constexpr QLatin1StringView SAVE_NEW_WEBLINK { "SAVE_NEW_WEBLINK" };
    static constexpr QLatin1StringView SAVE_OLD_WEBLINK { "SAVE_OLD_WEBLINK" };

    static constexpr QLatin1StringView NEW_HEADING { "Add Weblink" };
    static constexpr QLatin1StringView EDIT_HEADING { "Edit Weblink" };
    // The hints; a field that still reads its hint counts as empty.
    static constexpr QLatin1StringView NAME_HINT { "Weblink Name" };
    static constexpr QLatin1StringView URL_HINT { "URL" };
    static constexpr QLatin1StringView NO_NAME { "Please enter a name for this weblink... " };
    static constexpr QLatin1StringView NO_URL { "Please enter a web URL... " };

    explicit AddWebLinkPopup(QWidget *parent = nullptr);

    // Factory of the name "AddWebLinkPopup"; the data map carries the fields
    // below by their names.
    static void registerWithUi();

    // Set by the opener before the dialog opens.
    bool editMode = false;
    QString itemID; // UNoteAttachmentID of the edited link
    QString linkName;
    QString linkURL;

    // The address between its first and its last "."; "" with fewer than
    // two dots.
    static QString middlePart(const QString &address);
    // Keywords of the name and the address's middle part, each as an
    // extracted tag, in the order they first appear.
    static QList<TagClass> tagsFor(
        const QString &name, const QString &address, const QStringList &stopWords);

    QLabel *labHead() const { return m_labHead; }
    QLineEdit *txtWebLink() const { return m_txtWebLink; }
    QLineEdit *txtWebURL() const { return m_txtWebURL; }
    QPushButton *btnSave() const { return m_btnSave; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    QFrame *divider() const { return m_divider; }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void save();
    void applyDensity(const QString &density, int stageWidth);

    QLabel *m_labHead = nullptr;
    QWidget *m_nameGroup = nullptr;
    QLineEdit *m_txtWebLink = nullptr;
    QWidget *m_urlGroup = nullptr;
    QLineEdit *m_txtWebURL = nullptr;
    QWidget *m_buttonRow = nullptr;
    QPushButton *m_btnSave = nullptr;
    QFrame *m_divider = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QString m_appliedDensity;
    int m_appliedStageWidth = -1;
    KeyboardLift *m_lift = nullptr;
};
