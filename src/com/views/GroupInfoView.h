#pragma once

#include "ui/Screen.h"

#include <QImage>
#include <QLatin1StringView>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class BusyIndicator;
class CameraActivity;
class CameraEvent;
class GCM;
class GCMEvent;
class GroupCommandWait;
class ListItemRenderer;
class OptionDataClass;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ScreenStack;
class ThumbnailFetch;
class TovraAbstractEvent;

// One chat group: title, picture, who made it and when, and the active
// participants. Pushed by the group chat with a plain record {profileEmailID
// (the server group id), profileName, profilePicName, Mode "GROUP",
// isActive}. Its admin adds and removes participants; every active member
// renames the group, changes its picture and leaves; a former member deletes
// the group from the device.
//
// It works on the push wrapper and the bus of the chat below it. A command's
// reply is awaited by a small object on the wrapper, not by the screen: a
// reply that comes after the screen was left still stores its effects, but
// never moves the screen stack.
class GroupInfoView : public Screen
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "GroupInfoView" };

    static constexpr QLatin1StringView GROUP_INFO { " Group Info" };
    static constexpr QLatin1StringView NO_MEMBERS { "No members in this group.." };
    static constexpr QLatin1StringView CREATED_BY { "Group created by " };
    static constexpr QLatin1StringView CREATED_ON { " on " };
    static constexpr QLatin1StringView DELETE_GROUP_LABEL { "DELETE GROUP" };
    static constexpr QLatin1StringView EXIT_GROUP_LABEL { "EXIT GROUP" };
    static constexpr QLatin1StringView EXIT_QUESTION {
        "Are you sure you want leave this group..?"
    };
    static constexpr QLatin1StringView DELETE_QUESTION {
        "Are you sure you want to delete the group..?"
    };
    static constexpr QLatin1StringView UPDATING_NAME { "Updating group name..." };
    static constexpr QLatin1StringView UPDATING_PIC { "Updating group pic..." };
    static constexpr QLatin1StringView NOT_ATTACHED { "Picture not attached ..." };
    static constexpr QLatin1StringView NO_CONNECTION {
        "\nOops.. Tovra finds no data connection\n"
    };
    static constexpr QLatin1StringView NETWORK_ERROR { "\nNetwork Error... Please try again...\n" };
    static constexpr QLatin1StringView UPLOAD_ERROR {
        "\nAn error occurred... Please try again...\n"
    };
    static constexpr QLatin1StringView UPLOAD_NO_CONNECTION { "\nNo internet connection..\n" };
    static constexpr QLatin1StringView DEFAULT_PICTURE { "DEFAULT" };
    static constexpr QLatin1StringView PICTURE_PREFIX { "temp_" };
    static constexpr QLatin1StringView NEW_PICTURE_PREFIX { "GRP_" };
    static constexpr int JpegQuality = 100;

    // Sizes of a density class; 0 (or an empty icon key) keeps the layout's own.
    struct Sizes
    {
        int headButtonWidth = 0;
        int busySide = 0;
        int titleFont = 0;
        int infoFont = 0;
        QLatin1StringView logo;
    };
    static Sizes sizesFor(const QString &deviceRes);

    // "'<title>' Group Info".
    static QString titleText(const QString &groupTitle);
    // A picture name as it may be looked up, cached and sent: one safe base
    // name (also with the "temp_" prefix) without "^"; else empty, which the
    // screen treats as a group without a picture.
    static QString safePictureName(const QString &name);
    // The server address of a group picture, percent-encoded; empty for a bad
    // name or a setting that makes no http(s) address.
    static QUrl pictureUrl(const QString &name);
    // Writes the picture as a JPEG of quality 100 to tovra/temp_<name> under
    // the external storage root; the file's path, or empty when nothing was
    // written.
    static QString cachePicture(const QString &name, const QImage &image);

    // Draws one record of the participants list: the header record by
    // GroupHeaderRenderer, any other by GroupUserRenderer.
    static ListItemRenderer *list_RendererFunction(const QVariant &record, QWidget *parent);

    static void registerWithUi();

    explicit GroupInfoView(QWidget *parent = nullptr);
    ~GroupInfoView() override;

    QString groupId() const { return m_groupId; }
    QString profileName() const { return m_profileName; }
    QString profilePicName() const { return m_profilePicName; }
    bool isActiveMember() const { return m_isActive; }
    bool userIsAdmin() const { return m_userIsAdmin; }
    QString groupUserEmailIDs() const { return m_groupUserEmailIDs; }
    bool isBusy() const { return m_busy; }
    // The records the list shows, the header first.
    QVariantList records() const { return m_records; }
    QList<ListItemRenderer *> rows() const { return m_rows; }
    QImage shownPicture() const { return m_picture; }
    // What a single-picture view of it gets: the file, or the image itself.
    QVariant pictureSource() const { return m_pictureSource; }

    QWidget *rect() const { return m_rect; }
    QPushButton *group1() const { return m_group1; }
    QLabel *title() const { return m_title; }
    BusyIndicator *bi() const { return m_bi; }
    QToolButton *btnChangePic() const { return m_btnChangePic; }
    QToolButton *btnEdit() const { return m_btnEdit; }
    QToolButton *btnAddUser() const { return m_btnAddUser; }
    QPushButton *grpPic() const { return m_grpPic; }
    QLabel *imgGroupPic() const { return m_imgGroupPic; }
    QLabel *lblPic() const { return m_lblPic; }
    QScrollArea *scroller() const { return m_scroller; }
    QWidget *list() const { return m_list; }
    QPushButton *grpExit() const { return m_grpExit; }
    QLabel *lblExit() const { return m_lblExit; }

protected:
    void onDataChanged() override;
    void onDeactivated() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class GroupCommandWait;

    void Tovra_Event_Handler(const TovraAbstractEvent &event);
    void onGcmRetrieveHandler(const GCMEvent &event);
    void onItemCapturedHandler(const CameraEvent &event);

    void showParticipants(const OptionDataClass &data);
    void sendAdd(const QString &emails, const QString &names);
    void sendRemove(const QString &option);
    void sendExit();
    void sendRename(const QString &name);
    void deleteLocally();

    void group1_clickHandler();
    void btnChangePic_clickHandler();
    void btnEdit_clickHandler();
    void btnAddUser_clickHandler();
    void grpPic_clickHandler();
    void grpExit_clickHandler();

    void loadPicture();
    void fitTitle();
    void showPictureFile(const QString &path);
    void setPicture(const QImage &image, const QVariant &source);
    void placePicture();
    void fitPicture();
    void updateRecord(const char *key, const QVariant &value);

    void setBusy(bool busy);
    // A command's outcome, from its wait: back to idle, or one pop.
    void commandFailed();
    void commandSucceeded();
    void leave();
    ScreenStack *stack() const;
    GroupCommandWait *newWait();

    QWidget *m_rect = nullptr;
    QPushButton *m_group1 = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_title = nullptr;
    BusyIndicator *m_bi = nullptr;
    QToolButton *m_btnChangePic = nullptr;
    QToolButton *m_btnEdit = nullptr;
    QToolButton *m_btnAddUser = nullptr;
    QScrollArea *m_scroller = nullptr;
    QPushButton *m_grpPic = nullptr;
    QLabel *m_imgGroupPic = nullptr;
    QLabel *m_lblPic = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QPushButton *m_grpExit = nullptr;
    QLabel *m_lblExit = nullptr;

    bool m_opened = false;
    bool m_left = false;
    QVariantMap m_record;
    QString m_groupId;
    QString m_profileName;
    QString m_profilePicName;
    bool m_isActive = false;
    bool m_userIsAdmin = false;
    QString m_groupUserEmailIDs;
    bool m_busy = false;
    QVariantList m_records;
    QList<ListItemRenderer *> m_rows;
    QImage m_picture;
    QVariant m_pictureSource;

    QPointer<GCM> m_gcm;
    CameraActivity *m_camera = nullptr;
    ThumbnailFetch *m_fetch = nullptr;
};
