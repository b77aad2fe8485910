#pragma once

#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class BusyIndicator;
class CancelButton;
class GCM;
class GCMEvent;
class ProgressBar;
class QLabel;
class QWidget;

// The modal pop-up that fetches one file of the server's file store into the
// media folder and then asks the active screen to show it. Note items ask
// the server for the stored name first; chat media may fetch its thumbnail
// before the file. It shows the file's size, the transfer's progress and a
// cancel control; a failed, refused or cancelled download leaves no partial
// file behind and broadcasts nothing.
//
// The opener sets the public fields, then opens it. Every name it uses
// (the caller's, the server's, the thumbnail's) is one plain base name
// inside its folder, or the download ends with the error notice.
class DownloadingServerFilesPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "DownloadingServerFilePopup" };

    static constexpr QLatin1StringView SHOW_CHAT_MEDIA { "SHOW_CHAT_MEDIA" };
    static constexpr QLatin1StringView SHOW_ATTACHMENT_ITEM { "SHOW_ATTACHMENT_ITEM" };
    static constexpr QLatin1StringView DOWNLOAD_THUMB_ALSO { "DOWNLOAD_THUMB_ALSO" };

    static constexpr QLatin1StringView DOWNLOADING_FILE { "Downloading file... " };
    static constexpr QLatin1StringView DOWNLOADING_THUMBNAIL { "Downloading thumbnail.." };
    static constexpr QLatin1StringView COMPLETED { "% completed..." };
    static constexpr QLatin1StringView NO_CONNECTION {
        "\nOops.. Tovra finds no data connection. Please try again...\n"
    };
    static constexpr QLatin1StringView FAILED { "\nAn error occured... Please try again...\n" };
    static constexpr QLatin1StringView CANCELLED { "Download cancelled..." };
    static constexpr QLatin1StringView DELETE_ERROR { "Delete Error..." };

    // Sizes by AppModel.deviceRes; where the density table has none, the
    // layout's own.
    struct Sizes
    {
        QSize bar;
        int bi;
        int font; // status and percentage lines
        int gap;
        QSize frame;
        QRect inner; // the panel inside the frame
        int cancelRight; // from the cancel control to the panel's right edge
    };
    static Sizes sizesFor(const QString &density);

    explicit DownloadingServerFilesPopup(QWidget *parent = nullptr);
    ~DownloadingServerFilesPopup() override;

    // "DownloadingServerFilePopup" by name; the data, a map, carries
    // "ServerFileID", "ServerFileSize", "Action", "Mode", "FileName" and
    // "Type". An id or size beyond 32 bits reads as 0.
    static void registerWithUi();

    // Set by the opener before open().
    qint32 ServerFileID = 0;
    qint32 ServerFileSize = 0;
    QString Action;
    QString Mode;
    QString FileName;
    QString Type;

    // The size text of the status line (" (3 MB)"), made when the pop-up opens.
    const QString &sizeText() const { return m_sizeText; }

    QWidget *frame() const { return m_frame; }
    QWidget *innerPanel() const { return m_inner; }
    BusyIndicator *bi() const { return m_bi; }
    QLabel *labStatus() const { return m_labStatus; }
    ProgressBar *progressBar() const { return m_progressBar; }
    QLabel *labProgress() const { return m_labProgress; }
    CancelButton *btnCancel() const { return m_btnCancel; }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    enum class Step { NotStarted, Name, Thumbnail, File, Ended };
    using Handler = void (DownloadingServerFilesPopup::*)(const GCMEvent &);

    void applyDensity(const QString &density);
    void start();
    void startFile();
    // Listens with the handler (unless the wrapper already has a listener)
    // and hands back the wrapper to send on; none when there is no wrapper.
    GCM *listen(Handler handler);
    bool isListening() const;
    void stopListening();

    void onGcmDownloadHandler(const GCMEvent &event);
    void getServerFileNameHandler(const GCMEvent &event);
    void onDownloadServerFileHandler(const GCMEvent &event);
    void btnCancel_clickHandler();

    void showProgress(std::optional<int> percent);
    void showDownloadingFile();
    // Ends the download: notice, then closing.
    void fail(QLatin1StringView notice);
    // Notice, partial files deleted, closing.
    void failAndDelete(QLatin1StringView notice);
    bool fileIsStored() const;
    void done();
    // Removes FileName from both media folders (regular files only), then closes.
    void DeleteFile();
    bool deletePartialFiles();
    void sendCancel(GCM *gcm);

    QWidget *m_frame = nullptr;
    QWidget *m_inner = nullptr;
    BusyIndicator *m_bi = nullptr;
    QLabel *m_labStatus = nullptr;
    ProgressBar *m_progressBar = nullptr;
    QLabel *m_labProgress = nullptr;
    CancelButton *m_btnCancel = nullptr;
    QSize m_frameSize;

    QString m_sizeText;
    Step m_step = Step::NotStarted;
    QPointer<GCM> m_gcm; // the wrapper this pop-up listens on
    Handler m_listening = nullptr;
    bool m_cancelSent = false;
    bool m_closedOnce = false;
};
