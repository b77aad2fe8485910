#pragma once

#include "com/components/controls/TargetButton.h"
#include "ui/Screen.h"

#include <QImage>
#include <QLatin1StringView>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <memory>

class CameraActivity;
class CameraEvent;
class GCM;
class GCMEvent;
class LocationEvent;
class LocationSearch;
class OptionDataClass;
class PositionSource;
class ProfilePushHandling;
class ProfileSave;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ScreenStack;
class TovraAbstractEvent;
class WorkingLabel;
struct GeoPosition;

// One user's profile: the signed-in user's own, which can be edited and sent
// to the server, or a buddy's, shown read-only. Pushed with a plain record
// {profileEmailID, profileName}; the profile is the own one exactly when
// profileEmailID equals the signed-in address.
//
// While a location capture or a save runs the screen is locked (content and
// header disabled, busy strip shown); every such run ends, by its answer or
// by a time limit, so the lock always ends.
class ProfileView : public Screen
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "ProfileView" };
    static constexpr QLatin1StringView VIEW_STATE { "View" };
    static constexpr QLatin1StringView EDIT_STATE { "Edit" };

    static constexpr QLatin1StringView TITLE { "Profile" };
    static constexpr QLatin1StringView NO_NETWORK { "\nOops.. Tovra finds no data connection\n" };
    static constexpr QLatin1StringView CAPTURING { "Capturing location..." };
    static constexpr QLatin1StringView LOCATION_OFF { "Please turn on location access ...." };
    static constexpr QLatin1StringView LOCATION_FAILED { "Location cannnot be captured..." };
    // Stands in for the look-up's answer when none came in time.
    static constexpr QLatin1StringView NO_ANSWER { "No answer" };
    static constexpr QLatin1StringView NOT_ATTACHED { "Picture not attached ..." };
    static constexpr QLatin1StringView SAVE_FIRST { "Please save the changes ... " };
    static constexpr QLatin1StringView DISCARDED { "Profile changes discarded..." };
    static constexpr QLatin1StringView PICTURE_HINT { "Change" };

    // The address look-up's own limit, as long as the position's.
    static constexpr int LookUpTimeLimitMs = 30000;
    // For look-ups started from now on; <= 0 brings back the default.
    static void setLookUpTimeLimitMs(int ms);

    // Sizes of a density class; 0 (or an empty logo) keeps the layout's own.
    struct Sizes
    {
        int headButtonWidth = 0; // Cancel and Edit/Save
        QLatin1StringView logo;
        int titleFont = 0;
        int nameFont = 0;
        int addressFont = 0;
        int rowGap = 0;
        QMargins rowsMargins;
        int hintFont = 0;
        int rowButtonWidth = 0;
        // The field rows' extras of the densest class.
        bool fieldExtras = false;
        // The least side of a field row's buttons' tap area; 0 leaves them
        // their face.
        int rowTarget = 0;
    };
    static Sizes sizesFor(const QString &deviceRes);
    // The side of the square picture box: a quarter of the stage's height in
    // landscape, of its width in portrait.
    static int pictureSide(const QSize &stageSize);
    // The editor mode of an edit button's name ("Name" → "NAME"); empty for
    // another name.
    static QString editorModeFor(const QString &buttonName);

    static void registerWithUi();

    explicit ProfileView(QWidget *parent = nullptr);
    ~ProfileView() override;

    bool isOwn() const { return m_own; }
    QString profileEmailID() const { return m_profileEmailID; }
    QString currentState() const { return m_state; }
    // The header icon key Edit/Save shows: "Edit" or "Done".
    QString headIcon() const { return m_headIcon; }
    bool isLocked() const { return m_locked; }
    QString profilePicFileName() const { return m_profilePicFileName; }
    bool isProfilePicChanged() const { return m_isProfilePicChanged; }
    bool isProfileNameChanged() const { return m_isProfileNameChanged; }
    QString dobLabel() const { return m_dobLabel; }
    QString phoneLabel() const { return m_phoneLabel; }
    QString locationLabel() const { return m_locationLabel; }
    // What the picture shows now (null while cleared).
    QImage shownPicture() const { return m_picture; }
    // What a single-picture view of it gets: the file, or the image itself.
    QVariant pictureSource() const { return m_pictureSource; }
    ProfileSave *save() const { return m_save; }

    QFrame *rect() const { return m_rect; }
    QWidget *hg() const { return m_hg; }
    QPushButton *group1() const { return m_group1; }
    QLabel *title() const { return m_title; }
    QToolButton *btnCancel() const { return m_btnCancel; }
    QFrame *lineHead() const { return m_lineHead; }
    QToolButton *btnEditSave() const { return m_btnEditSave; }
    WorkingLabel *hgLoading() const { return m_hgLoading; }
    QScrollArea *scroller() const { return m_scroller; }
    QPushButton *grpPic() const { return m_grpPic; }
    QLabel *imgProfilePic() const { return m_imgProfilePic; }
    QLabel *lblPic() const { return m_lblPic; }
    QLabel *label1() const { return m_label1; }
    QLabel *label2() const { return m_label2; }
    QLabel *lblName() const { return m_lblName; }
    QLabel *lblStatus() const { return m_lblStatus; }
    QLabel *lblDOB() const { return m_lblDOB; }
    QLabel *lblNumber() const { return m_lblNumber; }
    QLabel *lblLocation() const { return m_lblLocation; }
    QPushButton *btnName() const { return m_btnName; }
    QPushButton *btnStatus() const { return m_btnStatus; }
    QPushButton *btnDOB() const { return m_btnDOB; }
    QPushButton *btnNumber() const { return m_btnNumber; }
    QPushButton *btnLocEdit() const { return m_btnLocEdit; }
    QPushButton *btnLoc() const { return m_btnLoc; }
    QWidget *vgDOB() const { return m_vgDOB; }
    QWidget *vgPhone() const { return m_vgPhone; }
    QWidget *vgLocation() const { return m_vgLocation; }

    void btnEditSave_clickHandler();
    void btnCancel_clickHandler();
    void group1_clickHandler();
    void grpPic_clickHandler();
    void btnLoc_clickHandler();
    // An edit button by its name ("Name", "Status", "DOB", "Phone_No",
    // "Location").
    void btn_clickHandler(const QString &buttonName);

protected:
    void onDataChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Tovra_Event_Handler(const TovraAbstractEvent &event);
    void onGcmRetrieveHandler(const GCMEvent &event);
    void onItemCapturedHandler(const CameraEvent &event);
    void onLocationNameHandler(const LocationEvent &event);
    void onPosition(const GeoPosition &position);
    void onPositionUnavailable();
    void onLookUpTimeLimit();
    void endLookUp(const QString &answer, bool answered);

    void showOwnValues(const OptionDataClass &data);
    void showBuddyValues(const OptionDataClass &data);
    void showEditorAnswer(const OptionDataClass &data);
    void onBackClicked();
    void popSelf();

    void showPicture(const QString &name);
    void setPicture(const QImage &image, const QVariant &source);
    void showPickedPicture();
    void onSaveSucceeded();
    void onSaveFailed();

    void setState(const QString &state);
    void lock(const QString &text);
    void unlock();
    void applySizes();
    void placePicture();
    ScreenStack *stack() const;

    QFrame *m_rect = nullptr;
    QPushButton *m_group1 = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_hg = nullptr;
    QToolButton *m_btnCancel = nullptr;
    QFrame *m_lineHead = nullptr;
    QToolButton *m_btnEditSave = nullptr;
    WorkingLabel *m_hgLoading = nullptr;
    QScrollArea *m_scroller = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_grpPic = nullptr;
    QLabel *m_imgProfilePic = nullptr;
    QLabel *m_lblPic = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QLabel *m_lblName = nullptr;
    QLabel *m_lblStatus = nullptr;
    QLabel *m_lblDOB = nullptr;
    QLabel *m_lblNumber = nullptr;
    QLabel *m_lblLocation = nullptr;
    TargetButton *m_btnName = nullptr;
    TargetButton *m_btnStatus = nullptr;
    TargetButton *m_btnDOB = nullptr;
    TargetButton *m_btnNumber = nullptr;
    TargetButton *m_btnLocEdit = nullptr;
    TargetButton *m_btnLoc = nullptr;
    QWidget *m_vgName = nullptr;
    QWidget *m_vgStatus = nullptr;
    QWidget *m_vgDOB = nullptr;
    QWidget *m_vgPhone = nullptr;
    QWidget *m_vgLocation = nullptr;

    bool m_opened = false;
    bool m_own = false;
    QString m_profileEmailID;
    QString m_state { VIEW_STATE };
    QString m_headIcon;
    bool m_locked = false;
    QString m_profilePicFileName;
    bool m_isProfilePicChanged = false;
    bool m_isProfileNameChanged = false;
    QString m_dobLabel;
    QString m_phoneLabel;
    QString m_locationLabel;
    QImage m_picture;
    QVariant m_pictureSource;
    // Only the picture asked for last may show.
    quint64 m_pictureRequest = 0;

    QPointer<GCM> m_gcm;
    std::unique_ptr<ProfilePushHandling> m_push;
    ProfileSave *m_save = nullptr;
    CameraActivity *m_camera = nullptr;
    LocationSearch *m_locationSearch = nullptr;
    PositionSource *m_position = nullptr;
    QTimer m_lookUpLimit;
    bool m_capturing = false;
};
