#pragma once

#include "com/components/popups/GCM_Share/ReplyWait.h"

#include <QLatin1StringView>
#include <QObject>
#include <QString>

// What the own profile screen holds when Edit/Save is pressed in "Edit": the
// texts of its five value labels (placeholders included, as shown), the
// picture's file name and the two change flags.
struct ProfileSaveValues
{
    QString name;
    QString status;
    QString dateOfBirth;
    QString phone;
    QString location;
    QString pictureName;
    bool pictureChanged = false;
    bool nameChanged = false;
};

// Sends the own profile to the server and, once the server took it, stores
// it: a newly picked picture first as a file transfer, then one profile
// message with every field, both on AppModel.gcmLib, one request at a time.
//
// Only after the message was accepted are the configuration rows,
// AppModel.gcmRegisteredUsername and the picture cache touched; every failure
// leaves all of them as they were, so the screen stays in "Edit" with its
// changes and a new press repeats the whole save.
//
// A request without an answer within the reply time limit ends the save as
// a failure; a late answer is dropped.
class ProfileSave : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView ADD_DATE_OF_BIRTH { "Add Date of Birth" };
    static constexpr QLatin1StringView ADD_CONTACT_NO { "Add contact no." };
    static constexpr QLatin1StringView ADD_LOCATION { "Add location" };
    static constexpr QLatin1StringView TEMP_PREFIX { "temp_" };
    static constexpr QLatin1StringView SAVING { "Saving changes..." };

    // The three values of a save in progress: a label's text, empty while it
    // shows its placeholder.
    struct Pending
    {
        QString dateOfBirth;
        QString phone;
        QString location;
    };
    static Pending pendingOf(const ProfileSaveValues &values);

    // "PROFILE_INFO_CHANGED_PIC_<TRUE|FALSE>_NAME_<TRUE|FALSE>".
    static QString typeWord(bool pictureUploaded, bool nameChanged);
    // The picture upload: local and remote name, the own address as the
    // folder, "UPLOAD_PROFILE_PIC".
    static QString uploadText(const QString &pictureName, const QString &email);
    // The nine-field profile message. Typed texts go through
    // CaretCodec::userField(); a picture name that is not sendable (see
    // sendablePictureName) goes out empty.
    static QString messageText(const ProfileSaveValues &values, const QString &email,
        const QString &registrationId, bool pictureUploaded);
    // The picture name as it may travel: one safe base name without "^",
    // else empty.
    static QString sendablePictureName(const QString &name);

    explicit ProfileSave(QObject *parent = nullptr);
    ~ProfileSave() override;

    // Offline (or no push wrapper): the notice, nothing sent, no signal,
    // false. Else the first request is sent and true: the screen locks
    // itself (showing SAVING) until succeeded() or failed(), which always
    // come later. A second start while one runs is refused.
    bool start(const ProfileSaveValues &values);
    bool isRunning() const;
    // Takes the handler off without a word (the screen is going away).
    void cancel();

    void onGcmUploadDBHandler(const GCMEvent &event);
    void onGcmMessageHandler(const GCMEvent &event);

Q_SIGNALS:
    // The server took the profile and it is stored; the picked picture, if
    // any, now lies in the thumbnails folder under its name. The screen
    // clears its pending values, switches to "View" and shows the picture.
    void succeeded();
    // The save ended with its notice shown; nothing is stored. The screen
    // unlocks and stays in "Edit" with every change.
    void failed();

private:
    void sendMessage(bool pictureUploaded);
    void fail(const QString &notice);
    void succeed();
    void onTimeLimit();

    ProfileSaveValues m_values;
    bool m_pictureUploaded = false;
    bool m_running = false;
    ReplyWait<ProfileSave> m_wait;
};
