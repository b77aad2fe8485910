// The chat attachment pop-up over a conversation: a picture with its
// preview, a video with the play mark, a voice clip and a file, then a
// picture part-way through its upload and a file whose message is on its way.

#include "Shots.h"
#include "com/components/controls/ButtonBar.h"
#include "com/components/popups/GCM_Share/AttachChatItemPopup.h"
#include "com/model/AppModel.h"
#include "com/utils/MediaFolder.h"
#include "native/ScriptedNativeBridge.h"
#include "storage/StorageLocations.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// The ground takes whatever height the sky leaves, so the two fills cover the whole image even
// when h does not divide by three. That matters because a new QImage starts with undefined pixels.
// With h at 420 the sky gets 280 rows and the ground 140.
QImage scene(int w, int h, const QColor &sky, const QColor &ground)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, w, h * 2 / 3, sky);
    p.fillRect(0, h * 2 / 3, w, h - h * 2 / 3, ground);
    p.setBrush(QColor(0xFF, 0xD7, 0x00));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.72, h * 0.3), h * 0.14, h * 0.14);
    return img;
}

// The pop-up looks its preview up in the user's folders; the shots point
// them at a tree of their own while it opens.
class ShotFolders
{
public:
    // Works in a fixed order: save the variables, change them, then ask for the two folders.
    // Asking earlier would give the paths of the user's own folders, and the sample pictures would
    // be written there.
    ShotFolders()
    {
        // Whether a variable was set is kept beside its value, because qgetenv() returns an empty
        // array both for an unset variable and for an empty one.
        for (const char *name : { "HOME", "XDG_DATA_HOME" })
            m_saved.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
        qputenv("HOME", dir().filePath("home").toUtf8());
        qputenv("XDG_DATA_HOME", dir().filePath("data").toUtf8());
        const QString thumbs = MediaFolder::thumbnailFolder();
        const QString media = StorageLocations::externalMediaFolder();
        QDir().mkpath(thumbs);
        QDir().mkpath(media);
        // The tree is shared by the shots of a run, so from the second popup on the picture is
        // already there and is not drawn again.
        if (!QFile::exists(media + "/beach_day.jpg"))
            scene(640, 420, QColor(0x87, 0xCE, 0xEB), QColor(0xE8, 0xD3, 0x9A))
                .save(media + "/beach_day.jpg");
        if (!QFile::exists(thumbs + "/th_harbour_walk.jpg"))
            scene(320, 180, QColor(0x1E, 0x3A, 0x5F), QColor(0x3D, 0x5A, 0x80))
                .save(thumbs + "/th_harbour_walk.jpg");
    }

    // Puts the environment back when openAttach() returns. A variable that was unset before is
    // removed again, not left as an empty string.
    ~ShotFolders()
    {
        for (const Saved &s : m_saved) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    struct Saved
    {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    // A single directory for the whole process, made on first use and deleted at exit. The
    // pictures therefore outlast the ShotFolders object that wrote them.
    static QTemporaryDir &dir()
    {
        static QTemporaryDir d;
        return d;
    }
    QList<Saved> m_saved;
};

// Sets up the signed-in user and a conversation screen, fills in the popup's fields and then opens
// it. A caller that wants to play the server's part passes bridgeOut and gets the scripted bridge
// to send notifications through.
AttachChatItemPopup *openAttach(Stage &s, const QString &kind, const QString &fileName, qint32 size,
    const QString &title, ScriptedNativeBridge **bridgeOut = nullptr)
{
    auto *bridge = new ScriptedNativeBridge;
    // The stage owns the bridge, so it lives on after this function and can still deliver
    // notifications to the open popup.
    bridge->setParent(&s);
    if (bridgeOut)
        *bridgeOut = bridge;
    AppModel &model = AppModel::getInstance();
    model.renewGcmLib();
    model.gcmRegisteredEmailID = QStringLiteral("meg@example.org");
    model.gcmRegisteredUsername = QStringLiteral("Meg");
    model.bNetConnected = true;
    s.screens()->pushScreen([] { return new PlaceholderScreen(QStringLiteral("UserChatView")); });
    QCoreApplication::processEvents();
    // Stays in force until the function returns, which covers making and opening the popup.
    // Lookups made after that see the restored environment.
    ShotFolders folders;
    auto *popup = new AttachChatItemPopup;
    popup->fileName = fileName;
    popup->fileType = kind;
    popup->fileSize = size;
    popup->fileTitle = title;
    popup->friendEmailID = QStringLiteral("bo@example.org");
    popup->friendName = QStringLiteral("Bo");
    popup->open(s.screens()->activeScreen(), true);
    return popup;
}

void picture(Stage &s)
{
    if (auto *p = openAttach(s, "PICTURE", "beach_day.jpg", 2411724, {}))
        p->txtComment()->setText(QStringLiteral("Our first swim this year"));
}

void video(Stage &s)
{
    // No video file is created. The preview comes from th_harbour_walk.jpg, whose name is the
    // video's base name with the th_ prefix.
    openAttach(s, "VIDEO", "harbour_walk.mp4", 18874368, {});
}

void voice(Stage &s)
{
    openAttach(s, "VOICE", "AUDIO_2026-03-02_10-14-05.amr", 48210, "AUDIO_2026-03-02_10-14-05");
}

void file(Stage &s)
{
    openAttach(s, "FILE", "trip_plan.pdf", 731, "trip_plan.pdf");
}

void uploading(Stage &s)
{
    ScriptedNativeBridge *bridge = nullptr;
    AttachChatItemPopup *p = openAttach(s, "PICTURE", "beach_day.jpg", 2411724, {}, &bridge);
    if (!p || !bridge)
        return;
    QCoreApplication::processEvents();
    // The first button is chosen before any notification is sent, so the popup has its action
    // started when the transfer messages arrive.
    p->btnBar()->setSelectedIndex(0);
    const QString gcm = QStringLiteral("GCM");
    bridge->notify(gcm, QStringLiteral("FILE_TRANSFER"), QStringLiteral("THUMB_UPLOADED"));
    bridge->notify(gcm, QStringLiteral("FILE_TRANSFER"), QStringLiteral("TRANSFER_PROGRESS^45"));
}

void sending(Stage &s)
{
    ScriptedNativeBridge *bridge = nullptr;
    AttachChatItemPopup *p = openAttach(s, "FILE", "trip_plan.pdf", 731, "trip_plan.pdf", &bridge);
    if (!p || !bridge)
        return;
    QCoreApplication::processEvents();
    p->btnBar()->setSelectedIndex(0);
    // A file has no preview, so no thumbnail message comes first as in uploading(). Nothing is
    // sent after this one, which leaves the popup waiting.
    bridge->notify(
        QStringLiteral("GCM"), QStringLiteral("FILE_TRANSFER"), QStringLiteral("FILE_UPLOADED^41"));
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "attach_chat_picture", Qt::Vertical, picture },
        { "attach_chat_video", Qt::Vertical, video },
        { "attach_chat_voice", Qt::Vertical, voice },
        { "attach_chat_file", Qt::Vertical, file },
        { "attach_chat_picture_landscape", Qt::Horizontal, picture },
        { "attach_chat_uploading", Qt::Vertical, uploading },
        { "attach_chat_sending", Qt::Vertical, sending },
    };
} };

} // namespace
