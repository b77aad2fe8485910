#pragma once

#include "com/components/popups/GCM_Share/ShareMessageCodec.h"

#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class AppModelEvent;
class GCMEvent;
class ShareDAO;
class ShareSendHost;

// The note path of the share dialog: for each note a fresh copy of the main
// database (SharePackageCopy), the package builder (ShareDAO::extractShareDB)
// followed on its AppModel events, the NOTE message, and one share-history
// row per recipient from the share reply. A multiple share sends its notes
// one after another; a forward hands it one note item at a time.
//
// A pending cancel (AppModel.isSharingCancelled) is acted on at the end of
// the copy, at each step of the builder and when the package is up; once the
// NOTE message is out the busy line's cancel stays disabled.
//
// Made by the dialog when it is complete; it listens to "shareDBnUpload" and
// "shareUploadStatus" from then on (each only when AppModel has no listener
// of that type), to "showProgressStatus", "shareCancelled" and "shareFailed"
// from the start of a send, and drops them all when destroyed.
class NoteShareSend : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView SHARING_NOTE { "Sharing Note ..." };
    static constexpr QLatin1StringView NOTE_SHARED { "\nNote Shared Successfully...\n" };
    static constexpr QLatin1StringView NOTES_SHARED {
        "\nSelected Note(s) Shared Successfully...\n"
    };
    static constexpr QLatin1StringView ITEMS_SHARED {
        "\nSelected item(s) shared Successfully...\n"
    };
    static constexpr QLatin1StringView OFFLINE {
        "\nNo internet connection..Please connect & try again...\n"
    };
    static constexpr QLatin1StringView NO_CONNECTION {
        "\nOops.. Tovra finds no data connection. Please try again...\n"
    };
    static constexpr QLatin1StringView FAILED { "\nAn error occured... Please try again...\n" };
    static constexpr QLatin1StringView CANCELLED_IN_POPUP { "Note Sharing cancelled in popup..." };

    explicit NoteShareSend(ShareSendHost *host, QObject *parent = nullptr);
    ~NoteShareSend() override;

    // The Share button in single-note mode (one id and title: AppModel.noteID
    // and the dialog's noteTitle) or multiple-note mode (the "^" lists split).
    // AppModel.noteID is already the first id.
    void start(const QList<ShareRecipient> &recipients, const QStringList &noteIDs,
        const QStringList &noteTitles, bool multiple);

    // A note item of a forward, from the copy step: AppModel.noteID = noteID,
    // SyncStatus and the busy text "Sharing Note ...". Its recorded reply
    // emits itemRecorded(); a failure ends as the note path's failures do.
    void sendNoteItem(
        const QList<ShareRecipient> &recipients, const QString &noteID, const QString &noteTitle);

    bool isRunning() const;

    // The progress line's cancel (WorkingLabel::abortShareFileUpload): a new
    // share connection asks the transfer service to stop the upload, whose
    // answer reaches the upload handler that waits. Installed once at start.
    static void installAbortHook();

Q_SIGNALS:
    // A forwarded note item's rows are written: the forward goes on.
    void itemRecorded();

private:
    class Private;
    std::unique_ptr<Private> d;
};
