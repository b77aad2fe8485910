#pragma once

#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QSize>
#include <QString>
#include <QTimer>

class AppModelEvent;
class BusyIndicator;
class CancelButton;
class ProgressBar;
class QLabel;
class QWidget;

// The modal pop-up that receives one shared note: it begins the transaction
// on the main connection, has the note store fetch the package and start
// the merge, follows the merge's steps and ends the retrieval. The merge's
// end marks the share viewed, deletes the package, opens the note, commits
// and re-arms the alarms; a cancel or a failed merge rolls everything back.
//
// The opener sets sharedID and sharedNoteID, then opens it. It refuses to
// start while a transaction is open on the main connection (a note being
// edited): the retrieval would join it and be committed with the edit.
// Neither the back key nor a tap outside closes it.
class DownloadingSharedNotePopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "DownloadingSharedNotePopup" };

    static constexpr QLatin1StringView DOWNLOADING_SHARED_NOTE { "Downloading shared note.." };
    static constexpr QLatin1StringView DOWNLOADED { "% downloaded..." };
    static constexpr QLatin1StringView SAVE_THE_NOTE { "\nPlease save the note...\n" };

    // How often the step text in AppModel.SyncStatus is shown again: the
    // merge writes it without telling anyone.
    static constexpr int STATUS_REFRESH_MS = 100;

    // Sizes by AppModel.deviceRes; where the density table has none, the
    // layout's own.
    struct Sizes
    {
        int statusFont;
        int progressFont; // labStatus2 and labProgress
        int bi;
        int bi2;
        QSize bar;
        int rowGap;
        QSize frame;
    };
    static Sizes sizesFor(const QString &density);

    explicit DownloadingSharedNotePopup(QWidget *parent = nullptr);
    ~DownloadingSharedNotePopup() override;

    // "DownloadingSharedNotePopup" by name; the data, a map, carries
    // "sharedID" and "sharedNoteID".
    static void registerWithUi();

    // Set by the opener before open().
    QString sharedID;
    QString sharedNoteID;

    QWidget *hgLoading() const { return m_hgLoading; }
    QWidget *hg() const { return m_hg; }
    BusyIndicator *bi() const { return m_bi; }
    QLabel *labStatus() const { return m_labStatus; }
    CancelButton *btnCancel1() const { return m_btnCancel1; }
    QWidget *hgProgress() const { return m_hgProgress; }
    BusyIndicator *bi2() const { return m_bi2; }
    QLabel *labStatus2() const { return m_labStatus2; }
    ProgressBar *progressBar() const { return m_progressBar; }
    QLabel *labProgress() const { return m_labProgress; }
    CancelButton *btnCancel2() const { return m_btnCancel2; }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void applyDensity(const QString &density);
    void listen();
    void startRetrieval();
    void refreshStatus();

    void showProgressStatus(const AppModelEvent &event);
    void downloadProgressStatus(const AppModelEvent &event);
    void mergeCancelled(const AppModelEvent &event);
    void mergeFailed(const AppModelEvent &event);
    void downloadingSharedNote(const AppModelEvent &event);

    void cancelMerge();
    void abortAndCancel();
    void disableCancels();

    QWidget *m_hgLoading = nullptr;
    QWidget *m_backLbl = nullptr;
    QWidget *m_gLoading = nullptr;
    QWidget *m_hg = nullptr;
    BusyIndicator *m_bi = nullptr;
    QLabel *m_labStatus = nullptr;
    CancelButton *m_btnCancel1 = nullptr;
    QWidget *m_hgProgress = nullptr;
    BusyIndicator *m_bi2 = nullptr;
    QLabel *m_labStatus2 = nullptr;
    ProgressBar *m_progressBar = nullptr;
    QLabel *m_labProgress = nullptr;
    CancelButton *m_btnCancel2 = nullptr;
    QSize m_frame;
    QTimer m_statusTimer;

    bool m_started = false;
    bool m_closedOnce = false;
    // The transaction is this pop-up's: it began it and has not ended it.
    bool m_ownsTransaction = false;
};
