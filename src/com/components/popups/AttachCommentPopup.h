#pragma once

#include "com/components/popups/DialogLook.h"
#include "ui/Popup.h"

class KeyboardLift;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class SoftKeyboardEvent;

// The dialog in which the comment of a picture, video, voice recording or
// file is written or changed. The opener sets the three fields before it
// opens the dialog. The first button stores the trimmed text, with its
// keywords as tags, as the attachment's title and closes without waiting for
// the store; an empty new comment is refused, an emptied old one is stored
// empty. A tap outside closes it while it is on top.
class AttachCommentPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "AttachCommentPopup" };
    static constexpr QLatin1StringView ADD_HEAD { "Add Comment" };
    static constexpr QLatin1StringView EDIT_HEAD { "Edit Comment" };
    static constexpr QLatin1StringView EMPTY_COMMENT { "Please add any comment..." };

    // Longest comment the input takes.
    static constexpr int MAX_COMMENT_LENGTH = 200;

    explicit AttachCommentPopup(QWidget *parent = nullptr);

    // Factory of the name "AttachCommentPopup"; the data map carries the
    // fields below by their names.
    static void registerWithUi();

    // Set by the opener before the dialog opens.
    QString comment; // the attachment's AttachmentTitle; empty for a new one
    QString itemID; // its UNoteAttachmentID
    QString itemType; // its AttachmentType: "PICTURE", "VIDEO", "VOICE" or "FILE"

    QLabel *labHead() const { return m_labHead; }
    QLineEdit *txtInput() const { return m_txtInput; }
    QPushButton *btnSave() const { return m_btnSave; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    QWidget *content() const { return m_content; }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void save();

    QWidget *m_content = nullptr;
    QLabel *m_labHead = nullptr;
    QLineEdit *m_txtInput = nullptr;
    QWidget *m_buttonRow = nullptr;
    QPushButton *m_btnSave = nullptr;
    QFrame *m_divider = nullptr;
    QPushButton *m_btnCancel = nullptr;
    DialogLook::DensityGate m_densityGate;
    KeyboardLift *m_lift = nullptr;
};
