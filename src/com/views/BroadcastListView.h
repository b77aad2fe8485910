#pragma once

#include "com/components/popups/GCM_Share/ShareMessageCodec.h"
#include "com/components/renderers/sharedNotes/ContactPickHost.h"
#include "com/views/BrowseFrame.h"
#include "com/views/PushRouter.h"
#include "model/ObservableList.h"

#include <QImage>
#include <QLatin1StringView>
#include <QPointer>
#include <QVariantList>
#include <optional>

class ButtonBar;
class CameraActivity;
class CameraEvent;
class ListRenderer;
class NewGroupRequest;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class WorkingLabel;

// The new-group screen ("BroadcastListView"): a title and, if wanted, a
// picture ("GrpTitle"), then members picked among the one-to-one partners
// ("GrpContacts"); Create uploads the picture, sends "CREATE_GROUP" and
// stores the group from the server's answer.
//
// The wrapper is renewed on opening; the bus is kept. The exchange with the
// server lives in a NewGroupRequest on the wrapper, not in the screen, so a
// reply that comes after the screen was left still stores the group without
// touching the screen stack.
class BroadcastListView : public BrowseScreen, public ContactPickHost
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "BroadcastListView" };
    static constexpr QLatin1StringView HEADER_NAME { "New Group" };
    static constexpr QLatin1StringView GRP_TITLE { "GrpTitle" };
    static constexpr QLatin1StringView GRP_CONTACTS { "GrpContacts" };

    static constexpr QLatin1StringView ENTER_TITLE { "Please enter a title for the group..." };
    static constexpr QLatin1StringView WRITE_TITLE {
        "\n\nPlease write a title for the group...\n\n"
    };
    static constexpr QLatin1StringView NO_CONNECTION {
        "Oops.. Tovra finds no data connection.\nPlease connect and try again.."
    };
    static constexpr QLatin1StringView NOT_ATTACHED { "Picture not attached ..." };
    static constexpr QLatin1StringView UPLOAD_ERROR {
        "\nAn error occurred... Please try again...\n"
    };
    static constexpr QLatin1StringView UPLOAD_NO_INTERNET { "\nNo internet connection..\n" };
    static constexpr QLatin1StringView CREATE_NO_INTERNET {
        "\nOops.. Tovra finds no data connection\n"
    };
    static constexpr QLatin1StringView CREATE_ERROR { "\nNetwork Error... Please try again...\n" };
    static constexpr QLatin1StringView CREATING { "Creating group..." };

    static constexpr QLatin1StringView CREATE_GROUP { "CREATE_GROUP" };
    static constexpr QLatin1StringView GROUP_TYPE { "GROUP" };
    static constexpr QLatin1StringView PICTURE_PREFIX { "GRP_" };

    static constexpr int FirstPage = 20;
    static constexpr int NextPage = 10;
    // Paging starts this close to the end of the list, in pixels.
    static constexpr int PagingMargin = 100;

    // Font sizes by density class; 0 keeps the layout's own.
    struct Sizes
    {
        int titleInput;
        int titleLabel;
        int caption;
        int barHeight;
        int barFont;
    };
    static Sizes sizesFor(const QString &deviceRes);

    // What travels to the server for one creation.
    struct Creation
    {
        QString title; // as typed
        QString pictureName; // empty: no picture
        bool uploadPicture = false;
        QList<ShareRecipient> members;
    };
    // "CREATE_GROUP", the title, the picture, the signed-in user's id,
    // address, name and registration id, then the members' ids, addresses
    // and names.
    static QString createGroupText(const Creation &creation, const ShareSender &sender);
    // The picture, the same name on the server, the owner's address,
    // "UPLOAD_GROUP_PROFILE_PIC".
    static QString uploadText(const QString &pictureName, const QString &ownerEmail);

    // A creation reply that stored nothing is a failure with its notice.
    struct CreateReply
    {
        bool created = false;
        QString notice;
        qint64 serverGroupID = 0;
        QString createdOn;
    };
    static CreateReply readCreateReply(const QString &reply);
    enum class UploadOutcome { Uploaded, NoConnection, Failed };
    // Only for final replies (not progress).
    static UploadOutcome readUploadReply(const QString &reply);

    // The pushed texts this screen answers, in order.
    static PushTable pushTable();

    static void registerWithUi();

    explicit BroadcastListView(QWidget *parent = nullptr);
    ~BroadcastListView() override;

    QString currentState() const { return m_state; }
    QString grpProfilePicName() const { return m_grpProfilePicName; }
    bool isProfilePicChanged() const { return m_isProfilePicChanged; }
    bool isBusy() const { return m_busy; }
    const QVariantList &mainContactArr() const { return m_mainContactArr; }
    const ObservableList<QVariant> &dsplyContactArr() const { return m_dsplyContactArr; }
    int lastNewValue() const { return m_lastNewValue; }

    // The member lists the contact rows rebuild.
    QString strFriendsUserID;
    QString strShareEmailID;
    QString strShareFriendNames;
    QList<ShareRecipient> picked() const { return m_picked; }

    // ContactPickHost
    ObservableList<QVariant> &pickRecords() override { return m_dsplyContactArr; }
    void setPicked(const QList<ShareRecipient> &picked) override;

    // What a user sees.
    QWidget *titlePane() const { return m_titlePane; }
    QPushButton *grpPicBig() const { return m_grpPicBig; }
    QLabel *lblPicCaption() const { return m_lblPicCaption; }
    QPlainTextEdit *txtGroupTitle() const { return m_txtGroupTitle; }
    ButtonBar *btnBarNext() const { return m_btnBarNext; }
    QWidget *smallPicRow() const { return m_smallPicRow; }
    QPushButton *grpPicSmall() const { return m_grpPicSmall; }
    QLabel *labGrpTitle() const { return m_labGrpTitle; }
    ListRenderer *dg() const { return m_dg; }
    ButtonBar *btnBarAction() const { return m_btnBarAction; }
    WorkingLabel *busyStrip() const { return m_busyStrip; }
    // The picture shown now; null while none is chosen.
    QImage shownPicture() const { return m_picture; }

    void btnBarNext_clickHandler(int index);
    void btnBar_clickHandler(int index);
    void grpPic_clickHandler();

protected:
    void onScreenMessage(const OptionDataClass &data) override;
    void onGcmRetrieveHandler(const GCMEvent &event) override;
    void onLeaving() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class NewGroupRequest;

    void setState(const QString &state);
    void loadMembers();
    void showTovraContactsResults(const OptionDataClass &data);
    void propertyChangeHandler(int position);
    void onItemCapturedHandler(const CameraEvent &event);
    void showPicture(const QImage &image);
    void create();
    void setBusy(bool busy);
    // From the request while the screen is shown.
    void onCreateFailed();
    void onCreated();
    void closeScreen();
    void applySizes();

    QString m_state { GRP_TITLE };
    QString m_grpProfilePicName;
    bool m_isProfilePicChanged = false;
    bool m_busy = false;
    QVariantList m_mainContactArr;
    ObservableList<QVariant> m_dsplyContactArr;
    int m_lastNewValue = -1;
    QList<ShareRecipient> m_picked;
    QImage m_picture;
    QString m_pictureFile;
    QPointer<NewGroupRequest> m_request;
    CameraActivity *m_camera = nullptr;

    QWidget *m_titlePane = nullptr;
    QPushButton *m_grpPicBig = nullptr;
    QLabel *m_imgBig = nullptr;
    QLabel *m_lblPicCaption = nullptr;
    QPlainTextEdit *m_txtGroupTitle = nullptr;
    ButtonBar *m_btnBarNext = nullptr;
    QWidget *m_smallPicRow = nullptr;
    QPushButton *m_grpPicSmall = nullptr;
    QLabel *m_imgSmall = nullptr;
    QLabel *m_labGrpTitle = nullptr;
    ListRenderer *m_dg = nullptr;
    ButtonBar *m_btnBarAction = nullptr;
    WorkingLabel *m_busyStrip = nullptr;
};
