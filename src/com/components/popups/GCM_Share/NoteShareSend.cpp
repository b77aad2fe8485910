/*
 * Sends one or several notes to a list of recipients: the main database is copied, ShareDAO builds
 * and uploads a package, a NOTE message goes out through GCM, and the ids in the reply become
 * history rows. The steps finish asynchronously, so the run moves through the stages Copying,
 * Building and Sending, and handlers drop what reaches them in another stage. AppModel carries the
 * state shared with the builder, such as the note id, the status text, the progress and the cancel
 * flag. Several notes go one after another, each starting its copy once the previous one is
 * recorded.
 */
#include "com/components/popups/GCM_Share/NoteShareSend.h"

#include "com/components/controls/ProgressBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/GCM_Share/ShareSendHost.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/utils/share/SharePackageCopy.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

#include <QFile>
#include <QLabel>
#include <memory>

namespace {

constexpr QLatin1StringView kShareDBnUpload { AppModelEvent::SHARE_DB_N_UPLOAD };
constexpr QLatin1StringView kShareUploadStatus { AppModelEvent::SHARE_UPLOAD_STATUS };
constexpr QLatin1StringView kShowProgressStatus { AppModelEvent::SHOW_PROGRESS_STATUS };
constexpr QLatin1StringView kShareCancelled { AppModelEvent::SHARE_CANCELLED };
constexpr QLatin1StringView kShareFailed { ShareDAO::SHARE_FAILED };

// One connection of either kind is enough; both flags must be false to count as offline.
bool isOffline()
{
    const AppModel &model = AppModel::getInstance();
    return !model.bWIFIConnected && !model.bNetConnected;
}

// Used where this class notices the cancel itself; when the builder reports one, it has already
// removed the copy. A missing file is no error.
void removeSharePackage()
{
    const QString path = ShareDAO::sharePackagePath();
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

// Holds a builder until the event loop drops it.
class BuilderRelease : public QObject
{
public:
    // Owned here so that deleteLater() on this object also puts off the builder's destruction.
    std::unique_ptr<ShareDAO> dao;
};

} // namespace

// The run's state and every handler. A QObject of its own, so the AppModel,
// GCM and copy listeners hang off it and go with it.
class NoteShareSend::Private : public QObject
{
public:
    // Single and Multiple end by closing the dialog on success; Item records its note and leaves
    // what follows to the listener of itemRecorded().
    enum class Mode { Single, Multiple, Item };
    // What the run waits for; anything heard in another stage is not ours.
    enum class Stage { Idle, Copying, Building, Sending };

    Private(NoteShareSend *owner, ShareSendHost *host)
        : q(owner)
        , m_host(host)
        , m_hostWidget(host ? host->hostWidget() : nullptr)
    {
        // These two are registered at construction; the three in listenForSend() are added when a
        // send starts.
        listen(kShareDBnUpload, &Private::onShareDBnUpload);
        listen(kShareUploadStatus, &Private::onShareUploadStatus);
    }

    ~Private() override
    {
        AppModel::getInstance().removeEventListeners(this);
        if (m_gcm)
            m_gcm->removeEventListeners(this);
        // A builder may be raising the very event whose handler is closing
        // the dialog: it goes once that call has returned.
        if (m_dao) {
            auto *later = new BuilderRelease;
            later->dao = std::move(m_dao);
            later->deleteLater();
        }
    }

    NoteShareSend *q;
    Mode m_mode = Mode::Single;
    Stage m_stage = Stage::Idle;
    QList<ShareRecipient> m_recipients;
    QStringList m_noteIDs;
    // Runs parallel to m_noteIDs: the same index gives a note's id and its title.
    QStringList m_noteTitles;
    // Notes finished in this run, and so also the index of the one under way: 1 means that the
    // second note is being sent.
    int m_numShareCompleted = 0;
    // The note of the send under way, kept from its copy to its rows.
    QString m_noteID;
    QString m_noteTitle;
    // Emptied at each copy and filled from AppModel.sharedDbName once the package is ready. The
    // message and the history rows both take it from here, so they name the same package.
    QString m_packageName;
    // Set once a NOTE message is out: the busy line's cancel is dead from then on.
    bool m_cancelDisabled = false;
    // Made at the first build, then kept for later notes and runs until this object ends.
    std::unique_ptr<ShareDAO> m_dao;
    // Set only when the reply handler was registered through it; goes null by itself if the GCM
    // object is destroyed first.
    QPointer<GCM> m_gcm;

    // --- The host, held weakly ---

    bool hostAlive() const { return m_host && m_hostWidget; }
    // Can be null, as when the host widget is gone, so callers test it before use.
    WorkingLabel *strip() const { return hostAlive() ? m_host->hgLoading() : nullptr; }

    void setStripShown(bool shown)
    {
        if (hostAlive())
            m_host->setStripShown(shown);
    }
    void setShareEnabled(bool enabled)
    {
        if (hostAlive())
            m_host->setShareEnabled(enabled);
    }
    void closeShare()
    {
        if (hostAlive())
            m_host->closeShare();
    }

    // --- Listeners ---

    void listen(QLatin1StringView type, void (Private::*handler)(const AppModelEvent &))
    {
        AppModel &model = AppModel::getInstance();
        if (!model.hasEventListener(type))
            model.addEventListener(type, this, handler);
    }

    // Called at the start of every send; listen() passes over a type that already has a listener,
    // so repeated sends do not register these handlers twice.
    void listenForSend()
    {
        listen(kShowProgressStatus, &Private::onShowProgressStatus);
        listen(kShareCancelled, &Private::onShareCancelled);
        listen(kShareFailed, &Private::onShareFailed);
    }

    // --- The steps ---

    // The busy line with "Sharing Note ..." and its cancel shown (and
    // pressable until a NOTE message has gone).
    void showSharingNote()
    {
        AppModel &model = AppModel::getInstance();
        // The text goes through AppModel because onShowProgressStatus() and onShareUploadStatus()
        // read their wording from the same field.
        model.SyncStatus = SHARING_NOTE;
        setStripShown(true);
        if (WorkingLabel *w = strip()) {
            w->showBusy(model.SyncStatus);
            w->btnCancel1()->show();
            w->btnCancel1()->setEnabled(!m_cancelDisabled);
        }
    }

    void startRun()
    {
        listenForSend();
        if (hostAlive()) {
            m_host->setListEnabled(false);
            m_host->setHeaderButtonEnabled(false);
            m_host->setShareEnabled(false);
        }
        AppModel &model = AppModel::getInstance();
        // A cancel left over from earlier would end this run at the check in sendToShareDAO().
        model.isSharingCancelled = false;
        model.isSharingNote = true;
        // A fresh run may stop an upload again; the busy line's cancel
        // follows m_cancelDisabled.
        if (WorkingLabel *w = strip())
            w->btnCancel2()->setEnabled(true);
        showSharingNote();
        copy();
    }

    // Starts one note. The caller must have set AppModel.noteID; it is kept in m_noteID so that a
    // later change of the model alters neither what is sent nor what is recorded. The stage is set
    // before the copy begins, since copied() ignores an answer in another stage.
    void copy()
    {
        const AppModel &model = AppModel::getInstance();
        m_noteID = model.noteID;
        // value() gives an empty title when the list is shorter than the notes, where at() would
        // be out of range.
        m_noteTitle = m_noteTitles.value(m_numShareCompleted);
        m_packageName.clear();
        m_stage = Stage::Copying;
        SharePackageCopy::copyMainDatabase(this, [this](bool ok, const QString &) { copied(ok); });
    }

    void copied(bool ok)
    {
        if (m_stage != Stage::Copying)
            return;
        if (!ok) {
            // A package cannot be built without its copy: the user may try again.
            failed(FAILED);
            return;
        }
        sendToShareDAO();
    }

    // Connection and cancel are checked after the copy, as either may have changed while it ran.
    // Being offline closes the dialog, whereas a failed copy leaves it open for another try.
    void sendToShareDAO()
    {
        AppModel &model = AppModel::getInstance();
        if (isOffline()) {
            end();
            ToastNotification::ShowToastMessage(OFFLINE);
            closeAndShutDown();
            return;
        }
        if (model.isSharingCancelled) {
            cancelledInPopup();
            return;
        }
        // Model and bar both go back to zero, or the next note would begin with the last one's
        // progress.
        model.progressStatus = 0;
        if (WorkingLabel *w = strip())
            w->progressBar()->setValue(0);
        // Set before the call, because events the builder raises while extractShareDB() is still
        // running count only in this stage.
        m_stage = Stage::Building;
        if (!m_dao)
            m_dao = std::make_unique<ShareDAO>();
        m_dao->extractShareDB(m_noteID);
    }

    // --- The builder's events ---

    void onShowProgressStatus(const AppModelEvent &)
    {
        if (m_stage != Stage::Building)
            return;
        WorkingLabel *w = strip();
        if (!w)
            return;
        // The event object is not read; the builder's wording comes from AppModel.
        const QString &status = AppModel::getInstance().SyncStatus;
        w->loadingLbl()->setText(status);
        if (!w->hg()->isHidden()) {
            w->startUpload(status);
        } else {
            w->showBusy(status);
            w->labStatus()->clear();
            w->labProgress()->clear();
        }
    }

    void onShareUploadStatus(const AppModelEvent &)
    {
        if (m_stage != Stage::Building)
            return;
        WorkingLabel *w = strip();
        if (!w)
            return;
        const AppModel &model = AppModel::getInstance();
        const int percent = model.progressStatus;
        // A value outside 0 to 100 leaves the bar and its number as they were, though the status
        // text below still changes. With 42 the bar stands at 42 and the label reads "42" followed
        // by UPLOADED.
        if (!w->hgProgress()->isHidden() && percent >= 0 && percent <= 100) {
            w->progressBar()->setValue(percent);
            w->labProgress()->setText(QString::number(percent) + WorkingLabel::UPLOADED);
        }
        w->loadingLbl()->setText(model.SyncStatus);
    }

    void onShareCancelled(const AppModelEvent &)
    {
        AppModel &model = AppModel::getInstance();
        // The event counts only together with the flag, which is cleared below so that it does not
        // carry over into the next share.
        if (m_stage != Stage::Building || !model.isSharingCancelled)
            return;
        // The builder has removed the copy and shown its notice.
        end();
        model.isSharingCancelled = false;
        closeAndShutDown();
    }

    void onShareFailed(const AppModelEvent &)
    {
        if (m_stage != Stage::Building)
            return;
        failed(FAILED);
    }

    // Turns the finished package into a NOTE message. This is the last point at which a cancel
    // stops the current note, since onNoteReply() does not look at the flag.
    void onShareDBnUpload(const AppModelEvent &)
    {
        if (m_stage != Stage::Building)
            return;
        AppModel &model = AppModel::getInstance();
        if (model.isSharingCancelled) {
            cancelledInPopup();
            return;
        }
        m_cancelDisabled = true;
        if (WorkingLabel *w = strip())
            w->btnCancel1()->setEnabled(false);
        model.isSharingCancelled = false;
        m_packageName = model.sharedDbName;
        const QString message = ShareMessageCodec::noteMessage(
            ShareSender::fromModel(), m_recipients, m_noteID, m_noteTitle, m_packageName);
        GCM *gcm = model.gcmLib;
        // With no GCM object or an empty message nothing is sent, and the dialog stays open for a
        // retry.
        if (!gcm || message.isEmpty()) {
            failed(FAILED);
            return;
        }
        // Stage and handler are in place before the message goes, so an answer arriving during
        // SendMessage() is not dropped.
        m_stage = Stage::Sending;
        if (gcm->listenForAnswer(this, &Private::onNoteReply))
            m_gcm = gcm;
        gcm->SendMessage(message);
    }

    // --- The reply ---

    void onNoteReply(const GCMEvent &event)
    {
        // The object the handler was registered on comes first; the model's current one is only
        // the fallback.
        GCM *gcm = m_gcm ? m_gcm.data() : AppModel::getInstance().gcmLib;
        // takeAnswer() comes before the stage check, so it sees replies heard in any stage. A
        // progress event leaves the run waiting for the real answer.
        if (gcm && gcm->takeAnswer(event, this, &Private::onNoteReply).isProgress())
            return;
        if (m_stage != Stage::Sending)
            return;
        const ShareMessageCodec::ShareReply reply = ShareMessageCodec::readShareReply(event.data);
        switch (reply.outcome) {
        case ShareMessageCodec::Outcome::NoConnection:
            failed(NO_CONNECTION);
            return;
        case ShareMessageCodec::Outcome::Error:
            failed(FAILED);
            return;
        case ShareMessageCodec::Outcome::Success:
            break;
        }
        record(reply.shareIds);
        recorded();
    }

    // One sent row per recipient that has an id, for the note this reply
    // answers (the history takes the note id from AppModel).
    void record(const QList<qint32> &shareIds)
    {
        AppModel &model = AppModel::getInstance();
        // The model may point at another note by now, so its id is swapped for the inserts and put
        // back afterwards.
        const QString noteIDBefore = model.noteID;
        model.noteID = m_noteID;
        NotesDAO notes;
        for (const auto &[to, shareID] : ShareMessageCodec::pairIds(m_recipients, shareIds))
            notes.insertShareIntoHistory(shareID, m_noteTitle, to.email, to.name, m_packageName,
                QString(ShareMessageCodec::NOTE));
        model.noteID = noteIDBefore;
    }

    void recorded()
    {
        AppModel &model = AppModel::getInstance();
        switch (m_mode) {
        case Mode::Single:
            finish(NOTE_SHARED);
            return;
        case Mode::Item:
            // Idle comes before the signal so that a listener can call sendNoteItem() for the next
            // item at once; it would be refused while a send is running.
            m_stage = Stage::Idle;
            // The forward decides what follows; it may end this object.
            Q_EMIT q->itemRecorded();
            return;
        case Mode::Multiple:
            break;
        }
        // With three notes, the first reply raises the count to 1, the toast says "Sharing Note 2
        // of 3", and index 1 picks the second id. The third reply makes it 3, which ends the run.
        ++m_numShareCompleted;
        const int count = int(m_noteIDs.size());
        if (m_numShareCompleted >= count) {
            finish(NOTES_SHARED);
            return;
        }
        ToastNotification::ShowToastMessage(
            QStringLiteral("Sharing Note %1 of %2 selected notes...")
                .arg(m_numShareCompleted + 1)
                .arg(count));
        model.noteID = m_noteIDs.at(m_numShareCompleted);
        model.isSharingCancelled = false;
        model.isSharingNote = true;
        setShareEnabled(false);
        showSharingNote();
        copy();
    }

    // --- Ends ---

    void end()
    {
        // Going Idle first makes late builder events and replies fall through, and lets start() be
        // called again.
        m_stage = Stage::Idle;
        AppModel::getInstance().isSharingNote = false;
    }

    // The dialog goes with this object: nothing of it is touched after.
    void closeAndShutDown()
    {
        closeShare();
        ToastNotification::ShutdownS3TransferManager();
    }

    void finish(QLatin1StringView notice)
    {
        end();
        setShareEnabled(true);
        setStripShown(false);
        // This may end the object, so the lines after it use only static calls and the notice,
        // which was passed by value.
        closeShare();
        ToastNotification::ShowToastMessage(notice);
        ToastNotification::ShutdownS3TransferManager();
    }

    // The dialog stays open with only Share to press again (a fresh run from
    // the first note); list and header button stay disabled.
    void failed(QLatin1StringView notice)
    {
        end();
        setShareEnabled(true);
        setStripShown(false);
        ToastNotification::ShowToastMessage(notice);
        ToastNotification::ShutdownS3TransferManager();
    }

    // For a cancel found by this class between two steps: unlike onShareCancelled(), it has to
    // remove the package and show the notice itself.
    void cancelledInPopup()
    {
        end();
        removeSharePackage();
        ToastNotification::ShowToastMessage(CANCELLED_IN_POPUP);
        AppModel::getInstance().isSharingCancelled = false;
        closeAndShutDown();
    }

private:
    // A plain pointer that cannot tell when the host is gone; hostAlive() judges that by the
    // guarded widget pointer below, so go through it before each use.
    ShareSendHost *m_host;
    QPointer<QWidget> m_hostWidget;
};

NoteShareSend::NoteShareSend(ShareSendHost *host, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this, host))
{
}

// Defined here because unique_ptr needs the complete Private type to delete it.
NoteShareSend::~NoteShareSend() = default;

void NoteShareSend::installAbortHook()
{
    // The hook captures nothing and makes a ShareDAO for the one call, so it does not depend on
    // any run or dialog being alive.
    WorkingLabel::abortShareFileUpload = [] { ShareDAO().abortFileUpload(); };
}

void NoteShareSend::start(const QList<ShareRecipient> &recipients, const QStringList &noteIDs,
    const QStringList &noteTitles, bool multiple)
{
    if (isRunning())
        return;
    AppModel &model = AppModel::getInstance();
    d->m_mode = multiple ? Private::Mode::Multiple : Private::Mode::Single;
    d->m_recipients = recipients;
    // A single share without a list takes the model's current note. A multiple one keeps its empty
    // list and returns below, before anything has started.
    d->m_noteIDs = multiple || !noteIDs.isEmpty() ? noteIDs : QStringList { model.noteID };
    d->m_noteTitles = noteTitles;
    d->m_numShareCompleted = 0;
    if (multiple) {
        if (d->m_noteIDs.isEmpty())
            return;
        // A retry starts from the first note again.
        model.noteID = d->m_noteIDs.first();
    }
    d->startRun();
}

// Sends one note without disabling the list, the header button or Share as startRun() does. Only
// success is told by itemRecorded(); going offline, a cancel or a failure ends as in any other
// run.
void NoteShareSend::sendNoteItem(
    const QList<ShareRecipient> &recipients, const QString &noteID, const QString &noteTitle)
{
    if (isRunning())
        return;
    d->m_mode = Private::Mode::Item;
    d->m_recipients = recipients;
    d->m_noteIDs = { noteID };
    d->m_noteTitles = { noteTitle };
    d->m_numShareCompleted = 0;
    AppModel::getInstance().noteID = noteID;
    d->listenForSend();
    d->showSharingNote();
    d->copy();
}

// start() and sendNoteItem() silently do nothing while this is true, so every way out of a run has
// to bring the stage back to Idle.
bool NoteShareSend::isRunning() const
{
    return d->m_stage != Private::Stage::Idle;
}
