#pragma once

#include "com/components/popups/DialogLook.h"
#include "com/utils/share/SharedNoteDownload.h"
#include "ui/Popup.h"

#include <QString>
#include <QVariantList>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The two-button confirmation dialog: deletes, the re-download of a deleted
// shared note, the missing Play Services and the note screen's unsaved-note
// question. The caller opens it and, in the same turn of the loop, sets the
// head, the question and the fields below; the labels of the kind and the
// head cut follow on the next turn. The dialog carries out what the user
// confirms itself; the second button only broadcasts the note screen's
// discard answer and closes.
//
// Delete toasts and media removal wait for the store's success: a delete
// that fails shows only the store's own error toast and keeps every file.
class AlertPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "AlertPopup" };
    static constexpr int HEAD_MAX_LENGTH = 55;

    // Kinds (itemType). The empty kind, and any other, is the unsaved note.
    static constexpr QLatin1StringView NOTE { "NOTE" };
    static constexpr QLatin1StringView REMINDER { "REMINDER" };
    static constexpr QLatin1StringView EVENT { "EVENT" };
    static constexpr QLatin1StringView TODO { "TODO" };
    static constexpr QLatin1StringView LOCATION { "LOCATION" };
    static constexpr QLatin1StringView NOTEBOOK { "NOTEBOOK" };
    static constexpr QLatin1StringView RECOMMENDATION { "RECOMMENDATION" };
    static constexpr QLatin1StringView PICTURE { "PICTURE" };
    static constexpr QLatin1StringView AUDIO { "AUDIO" };
    static constexpr QLatin1StringView VIDEO { "VIDEO" };
    static constexpr QLatin1StringView FILE_ITEM { "FILE" };
    static constexpr QLatin1StringView QUICK_NOTE { "QuickNote" };
    static constexpr QLatin1StringView WEBLINK { "WEBLINK" };
    static constexpr QLatin1StringView NOTE_ATTACHMENT { "NOTE_ATTACHMENT" };
    static constexpr QLatin1StringView DOWNLOAD_DELETED_SHARED_NOTE {
        "DOWNLOAD_DELETED_SHARED_NOTE"
    };
    static constexpr QLatin1StringView PLAY_SERVICE { "Play Service" };

    // Button names: the first is always "Save"; a tap on it runs the kind's
    // action, a tap on the other only answers "ON_DISCARD".
    static constexpr QLatin1StringView SAVE { "Save" };
    static constexpr QLatin1StringView DISCARD { "Discard" };
    static constexpr QLatin1StringView CANCEL { "Cancel" };

    // Answers on "Tovra_Event" (OptionDataClass Action, Mode "NOTE_EDIT").
    static constexpr QLatin1StringView ON_SAVE { "ON_SAVE" };
    static constexpr QLatin1StringView ON_DISCARD { "ON_DISCARD" };
    static constexpr QLatin1StringView NOTE_EDIT { "NOTE_EDIT" };

    static constexpr QLatin1StringView MERGE_RUNNING = SharedNoteDownload::MERGE_RUNNING;
    static constexpr QLatin1StringView PLAY_SERVICES_PACKAGE { "com.google.android.gms" };

    explicit AlertPopup(QWidget *parent = nullptr);

    // "AlertPopup" by name; the data, a map, may carry the fields below by
    // their names and the texts as "labHead" and "labMessage".
    static void registerWithUi();
    void applyFields(const QVariantMap &fields);

    // Set by the caller.
    QString itemType;
    QString itemID;
    int isSynced = 0; // > 0: the store marks the row deleted, else removes it
    int isSelected = 0; // "NOTEBOOK": the notebook shown now
    bool isDefaultNoteBook = false; // "NOTEBOOK": the user's default notebook
    QString fileName; // single media items: the stored file's name
    QVariantList noteItemsArr; // "NOTE": the note's item rows

    QLabel *labHead() const { return m_labHead; }
    QLabel *labMessage() const { return m_labMessage; }
    QPushButton *btnSave() const { return m_btnSave; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    QWidget *buttonRow() const { return m_buttonRow; }
    QFrame *divider() const { return m_divider; }
    bool isCreationComplete() const { return m_creationComplete; }

    // The labels of a kind: first text, second text, second name.
    struct Labels
    {
        QString first;
        QString second;
        QString secondName;
    };
    static Labels labelsFor(const QString &kind);
    // The dialog's own notice after a confirmed delete; empty for none.
    static QString deleteToast(const QString &kind);

    // Forward to MediaFolder, whose safe-name rules the dialog's deletions
    // follow.
    static QString existingFileIn(const QString &folder, const QString &name);
    static bool isPlainBaseName(const QString &name);

    void updateLayout(const QSize &stageSize) override;

protected:
    void onClosed() override;

private:
    void completeCreation();
    // The buttons' texts and the second's name for the kind now set.
    Labels showLabelsOfKind();
    void buttonTapped(QPushButton *button);
    void confirm();

    QLabel *m_labHead = nullptr;
    QLabel *m_labMessage = nullptr;
    QWidget *m_buttonRow = nullptr;
    QPushButton *m_btnSave = nullptr;
    QFrame *m_divider = nullptr;
    QPushButton *m_btnCancel = nullptr;
    bool m_creationComplete = false;
    DialogLook::DensityGate m_densityGate;
};
