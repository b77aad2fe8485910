#pragma once

#include "ui/Popup.h"

#include <QImage>
#include <QLatin1StringView>
#include <QPointer>
#include <QSize>
#include <QString>

class ButtonBar;
class GCM;
class GCMEvent;
class QLabel;
class QLineEdit;
class WorkingLabel;

// The modal pop-up that sends one captured picture, video, voice clip or file
// into a conversation: it shows the item and its size, takes a comment for a
// picture or a video, uploads the thumbnail (pictures and videos) and the
// file through the native transfer, sends the chat message that points to
// the uploaded file, and writes the history row once the server accepts the
// message. Cancel deletes the captured copy; an aborted upload keeps it.
//
// The opener sets the public fields, then opens it. The file name must be one
// plain base name inside the media folder; any other opens without a preview
// and is never sent nor deleted.
class AttachChatItemPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "AttachChatItemPopup" };

    static constexpr QLatin1StringView PICTURE { "PICTURE" };
    static constexpr QLatin1StringView VIDEO { "VIDEO" };
    static constexpr QLatin1StringView VOICE { "VOICE" };
    static constexpr QLatin1StringView FILE { "FILE" };

    static constexpr QLatin1StringView SEND { "Send" };
    static constexpr QLatin1StringView CANCEL { "Cancel" };
    static constexpr QLatin1StringView COMMENT_PROMPT { "Add a comment" };
    static constexpr QLatin1StringView UPLOADING { "Uploading file.." };
    static constexpr QLatin1StringView OFFLINE {
        "Oops.. Tovra finds no data connection.\nPlease connect and try again.."
    };
    static constexpr QLatin1StringView CONNECTION_LOST { "\nOops.. Tovra lost the connection\n" };
    static constexpr QLatin1StringView NETWORK_ERROR {
        "\nTovra lost the connectivity due to network error..Please try again\n"
    };
    static constexpr QLatin1StringView ABORTED { "Tovra stopped uploading the file." };
    static constexpr QLatin1StringView NOT_ATTACHED { "File not attached ..." };

    // How many times one press of Send repeats an upload step after "ERROR"
    // replies; the next "ERROR" gives up as a failed send does.
    static constexpr int MAX_ERROR_REPEATS = 3;

    // Mechanical sizes by AppModel.deviceRes.
    struct Sizes
    {
        int headFont;
        int headHeight;
        int textFont; // comment and the voice/file label
        int icon; // product icon side
        int gap;
    };
    static Sizes sizesFor(const QString &density);

    // The share of the stage's width the pop-up takes.
    static int widthPercent(const QString &deviceType, bool landscape);

    explicit AttachChatItemPopup(QWidget *parent = nullptr);
    ~AttachChatItemPopup() override;

    // "AttachChatItemPopup" by name; the data map carries fileName, fileType,
    // fileSize, fileTitle, friendName, friendEmailID and groupID. It also
    // hands the busy strip's upload cancel to this pop-up's abort.
    static void registerWithUi();

    // Set by the opener before open().
    QString fileName; // in the media folder; a leading "th_" is dropped
    QString fileType; // "PICTURE", "VIDEO", "VOICE" or "FILE"
    qint32 fileSize = 0; // bytes
    QString fileTitle; // VOICE and FILE: the opener's title; else the comment
    QString friendEmailID;
    QString friendName;
    QString groupID; // set: a group conversation

    // Asks the native transfer to abort the running upload.
    void abortFileUpload();

    QLabel *labHead() const { return m_labHead; }
    QLabel *imgIcon() const { return m_imgIcon; }
    QLabel *imgPreview() const { return m_imgPreview; }
    QLabel *imgPlay() const { return m_imgPlay; }
    QLineEdit *txtComment() const { return m_txtComment; }
    QWidget *cardRow() const { return m_cardRow; }
    QLabel *imgCard() const { return m_imgCard; }
    QLabel *labCard() const { return m_labCard; }
    ButtonBar *btnBar() const { return m_btnBar; }
    WorkingLabel *workingLabel() const { return m_working; }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    enum class State { Ready, UploadingThumbnail, UploadingFile, Sending, Closed };
    using Handler = void (AttachChatItemPopup::*)(const GCMEvent &);

    bool isMediaKind() const { return fileType == PICTURE || fileType == VIDEO; }
    // One plain base name in the media folder that cannot shift a field.
    bool hasSafeName() const;
    QString videoThumbnailUploadName() const;
    QString sizeText() const;

    void buildView();
    void placePreview();
    void onBarPressed(int index);
    void send();
    void cancel();
    void uploadStep();
    void sendMessage();
    void onUploadReply(const GCMEvent &event);
    void onMessageReply(const GCMEvent &event);
    void acceptMessage(const QString &reply);

    // Attaches the handler when the wrapper has none; the wrapper to send on.
    GCM *listen(Handler handler);
    void detach(Handler handler);
    void backToReady();
    void giveUp();
    void setEditable(bool editable);
    void finish();

    QLabel *m_imgIcon = nullptr;
    QLabel *m_labHead = nullptr;
    QWidget *m_previewBox = nullptr;
    QLabel *m_imgPreview = nullptr;
    QLabel *m_imgPlay = nullptr;
    QLineEdit *m_txtComment = nullptr;
    QWidget *m_cardRow = nullptr;
    QLabel *m_imgCard = nullptr;
    QLabel *m_labCard = nullptr;
    ButtonBar *m_btnBar = nullptr;
    WorkingLabel *m_working = nullptr;

    QImage m_previewImage;
    QSize m_stageSize;
    State m_state = State::Ready;
    qint32 m_serverFileId = 0;
    QString m_serverFileIdField; // as the "FILE_UPLOADED" reply carried it
    bool m_thumbUploaded = false;
    int m_errorRepeats = 0;
    bool m_started = false;
    bool m_left = false;
    QPointer<GCM> m_gcm;
    quint64 m_keyboardListener = 0;
};
