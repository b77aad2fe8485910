/*
 * Shows one profile: the signed-in user's own, which can be edited, or a buddy's, which is
 * read-only. The constructor builds every row, and onDataChanged() then decides from the passed
 * address whose profile it is and asks a DAO for the values, which arrive as bus events and are
 * written into the labels. The labels are the working copy: editor popups answer into them, and
 * the save reads them back. Saving and location capture run asynchronously between lock() and
 * unlock(). The state word decides which controls show and whether back may leave, and a request
 * counter keeps late pictures from replacing newer ones.
 */
#include "com/views/profile/ProfileView.h"

#include "bitmap/PictureFormat.h"
#include "com/components/HeaderHeight.h"
#include "com/components/controls/TargetButton.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/profile/EditProfileInfoPopup.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/DDIconModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/CameraEvent.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/vemtik/nativeExtension/Android/LocationEvent.h"
#include "com/vemtik/nativeExtension/Android/LocationSearch.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/profile/ProfilePicture.h"
#include "com/views/profile/ProfilePushHandling.h"
#include "com/views/profile/ProfileSave.h"
#include "location/PositionSource.h"
#include "ui/LayoutCheck.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The three icon names are keys for HeaderIconModel, while EDIT_TEXT is the wording on the row
// buttons. EDIT_TEXT equals the first key but is independent of it, so a change of wording must
// not touch the key.
constexpr QLatin1StringView kEditIcon { "Edit" };
constexpr QLatin1StringView kDoneIcon { "Done" };
constexpr QLatin1StringView kCancelIcon { "Cancel" };
constexpr QLatin1StringView EDIT_TEXT { "Edit" };
constexpr QLatin1StringView kPicDisplayPopup { "PicDisplayPopup" };

// One value shared by all instances of the view. It is returned by reference so that
// setLookUpTimeLimitMs() can write it; onPosition() reads it when it starts the timer, so a change
// does not affect a look-up already running.
int &lookUpLimitMs()
{
    static int ms = ProfileView::LookUpTimeLimitMs;
    return ms;
}

// A missing key gives an empty string, because an invalid QVariant converts to one. The callers
// rely on this: empty means "leave the label as it is".
QString field(const QVariantMap &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

// The value of a one-field record of the profile answer.
QString recordValue(const QVariantList &records, int index, const char *key)
{
    // A list shorter than expected is accepted: index 4 of a four-record answer gives an empty
    // string instead of an out-of-range access.
    return index < records.size() ? field(records.at(index).toMap(), key) : QString();
}

// A size of 0 keeps the widget's present font size. The weight is set in every case, so a call
// without the last argument also takes bold off.
void setPixelFont(QWidget *widget, int px, bool bold = false)
{
    QFont f = widget->font();
    if (px > 0)
        f.setPixelSize(px);
    f.setBold(bold);
    widget->setFont(f);
}

// The parts of one field row as makeRow() hands them back. The struct owns nothing; the widgets
// belong to their Qt parents and the constructor copies the pointers into members.
struct Row
{
    QWidget *group = nullptr;
    QLabel *caption = nullptr;
    QFrame *box = nullptr;
    QLabel *value = nullptr;
    TargetButton *edit = nullptr;
    QFrame *underline = nullptr;
};

} // namespace

// --- Pure parts ---

void ProfileView::setLookUpTimeLimitMs(int ms)
{
    // Zero or a negative value restores the built-in limit, so 0 undoes an earlier setting rather
    // than making look-ups end at once.
    lookUpLimitMs() = ms > 0 ? ms : LookUpTimeLimitMs;
}

// Chooses the measures for a resolution class. The braced lists fill Sizes by position, so
// reordering its members would silently shift the numbers. Each such assignment replaces the whole
// struct, which is why s.logo is passed through again, and members left off the end take their
// defaults.
ProfileView::Sizes ProfileView::sizesFor(const QString &deviceRes)
{
    Sizes s;
    s.logo = QLatin1StringView("TovraIcon");
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH) {
        s = { 120, s.logo, 37, 36, 32, 20, QMargins(25, 20, 25, 20), 36, 100, true };
    } else if (deviceRes == ResolutionManager::VERY_HIGH) {
        s = { 90, s.logo, 30, 30, 26, 15, {}, 30, 100, false };
    } else if (deviceRes == ResolutionManager::MEDIUM) {
        // This class changes just the button width and the logo; everything else stays at the
        // defaults of Sizes.
        s.headButtonWidth = 75;
        s.logo = QLatin1StringView("TovraIconMed");
    } else if (deviceRes == ResolutionManager::LOW) {
        s = { 65, s.logo, 24, 24, 20, 8, {}, 24, 0, false, ReadableSize::LOW_TARGET_PX };
    } else {
        // "HIGH" and any class the table does not name.
        s = { 80, s.logo, 28, 28, 24, 12, {}, 28, 0, false };
    }
    return s;
}

// A quarter of the shorter side, so turning the device does not change the picture: 1080 x 1920
// and 1920 x 1080 both give 270.
int ProfileView::pictureSide(const QSize &stageSize)
{
    const bool landscape = stageSize.width() > stageSize.height();
    return int(std::lround((landscape ? stageSize.height() : stageSize.width()) * 0.25));
}

// Translates the word that makeRow() gave a row button into the editor's mode. An unknown word
// gives an empty string, for which btn_clickHandler() opens nothing. "Loc" has no entry because
// that button has its own handler.
QString ProfileView::editorModeFor(const QString &buttonName)
{
    static const QList<std::pair<QLatin1StringView, QLatin1StringView>> modes {
        { QLatin1StringView("Name"), EditProfileInfoPopup::MODE_NAME },
        { QLatin1StringView("Status"), EditProfileInfoPopup::MODE_STATUS },
        { QLatin1StringView("DOB"), EditProfileInfoPopup::MODE_DOB },
        { QLatin1StringView("Phone_No"), EditProfileInfoPopup::MODE_PHONE },
        { QLatin1StringView("Location"), EditProfileInfoPopup::MODE_LOCATION },
    };
    for (const auto &[name, mode] : modes)
        if (buttonName == name)
            return mode;
    return {};
}

// The factory makes the view without parent or data; the profile is filled in later by
// onDataChanged().
void ProfileView::registerWithUi()
{
    UiRegistry::registerScreen(NAME, [] { return new ProfileView; });
}

// --- Building ---

ProfileView::ProfileView(QWidget *parent)
    : Screen(NAME, parent)
    , m_rect(new QFrame(this))
    , m_group1(new QPushButton(m_rect))
    , m_logo(new QLabel(m_group1))
    , m_title(new QLabel(QString(TITLE), m_rect))
    , m_hg(new QWidget(m_rect))
    , m_btnCancel(new QToolButton(m_hg))
    , m_lineHead(new QFrame(m_hg))
    , m_btnEditSave(new QToolButton(m_hg))
    , m_hgLoading(new WorkingLabel(this))
    , m_scroller(new QScrollArea(this))
    , m_rows(new QVBoxLayout)
    , m_grpPic(new QPushButton)
    , m_imgProfilePic(new QLabel(m_grpPic))
    , m_lblPic(new QLabel(QString(PICTURE_HINT), m_grpPic))
    , m_label1(new QLabel)
    , m_label2(new QLabel)
    , m_save(new ProfileSave(this))
{
    // A QWidget subclass does not paint a style sheet background without this attribute. The
    // selectors below match object names and dynamic properties set further down, so renaming one
    // of those drops its style without any error.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "ProfileView { background: #FFFFFF; }"
        "QFrame#rect { background: #33475B; }"
        "QFrame#rect QLabel { color: #FFFFFF; background: transparent; }"
        "QFrame#rect QToolButton, QPushButton#group1 { border: none; background: transparent; }"
        "QFrame#rect QToolButton:pressed, QPushButton#group1:pressed { background: #4F6B86; }"
        "QFrame#lineHead { background: #6C8197; }"
        "QPushButton#grpPic { border: 1px solid #C9D1D9; background: #F2F4F6; padding: 0px; }"
        "QPushButton#grpPic:pressed { background: #DCE3EA; }"
        "QLabel#lblPic { color: #FFFFFF; background: rgba(0, 0, 0, 120); }"
        "QLabel#label2 { color: #5A6B7C; }"
        "QFrame[profileBox=\"true\"] { border: 1px solid #C9D1D9; border-radius: 6px; "
        "background: #FFFFFF; }"
        "QFrame[profileBox=\"true\"] QLabel { border: none; }"
        "QLabel[profileCaption=\"true\"] { color: #33475B; }"
        "QFrame[profileUnderline=\"true\"] { background: #C9D1D9; }"
        "QPushButton[profileRowButton=\"true\"] { border: none; background: transparent; "
        "color: #2A7AB8; padding: 2px 6px; }"
        "QPushButton[profileRowButton=\"true\"]:pressed { background: #DCE3EA; }"
        "QPushButton[profileRowButton=\"true\"]:disabled { color: #A0AEBB; }"));

    // Header: back area with the logo, title, and the edit controls.
    m_rect->setObjectName(QStringLiteral("rect"));
    m_group1->setObjectName(QStringLiteral("group1"));
    m_group1->setFlat(true);
    auto *backRow = new QHBoxLayout(m_group1);
    backRow->setContentsMargins(8, 0, 8, 0);
    backRow->addWidget(m_logo);
    // The logo lies on top of the back button, so it must let taps through; otherwise a tap on the
    // logo would not reach m_group1. The picture and its hint are treated the same way inside
    // m_grpPic.
    m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setObjectName(QStringLiteral("title"));
    m_hg->setObjectName(QStringLiteral("hg"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_lineHead->setObjectName(QStringLiteral("lineHead"));
    m_lineHead->setFixedWidth(1);
    m_btnEditSave->setObjectName(QStringLiteral("btnEditSave"));
    // Fixed in width but expanding in height, so the tap area fills the header, whose height is
    // set in resizeEvent().
    for (QToolButton *b : { m_btnCancel, m_btnEditSave })
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_btnCancel->setIcon(QPixmap::fromImage(HeaderIconModel::getInstance().getIcon(kCancelIcon)));
    auto *hgRow = new QHBoxLayout(m_hg);
    hgRow->setContentsMargins(0, 0, 0, 0);
    hgRow->setSpacing(0);
    hgRow->addWidget(m_btnCancel);
    hgRow->addWidget(m_lineHead);
    hgRow->addWidget(m_btnEditSave);
    auto *header = new QHBoxLayout(m_rect);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(m_group1);
    header->addWidget(m_title, 1);
    header->addWidget(m_hg);
    m_group1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    // Sits between header and content and takes no room while hidden; lock() and unlock() show and
    // hide it.
    m_hgLoading->setObjectName(QStringLiteral("hgLoading"));
    m_hgLoading->hide();

    // Content: picture and name beside it, then the five field rows.
    m_scroller->setObjectName(QStringLiteral("scroller"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the view. With the horizontal bar switched off, anything
    // wider would be cut, so the name, address and value labels wrap.
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    content->setStyleSheet(QStringLiteral("QWidget#content { background: #FFFFFF; }"));
    m_scroller->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    m_grpPic->setObjectName(QStringLiteral("grpPic"));
    m_imgProfilePic->setObjectName(QStringLiteral("imgProfilePic"));
    m_imgProfilePic->setAlignment(Qt::AlignCenter);
    m_imgProfilePic->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lblPic->setObjectName(QStringLiteral("lblPic"));
    m_lblPic->setAlignment(Qt::AlignCenter);
    m_lblPic->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The hint is a band across the foot of the picture.
    LayoutCheck::markOverlay(m_lblPic);
    m_label1->setObjectName(QStringLiteral("label1"));
    m_label1->setWordWrap(true);
    m_label2->setObjectName(QStringLiteral("label2"));
    m_label2->setWordWrap(true);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(m_grpPic, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(6);
    names->addStretch(1);
    names->addWidget(m_label1);
    names->addWidget(m_label2);
    names->addStretch(1);
    top->addLayout(names, 1);
    column->addLayout(top);
    // From here m_rows belongs to the content's layout, so the groups that makeRow() adds become
    // children of the content and are deleted with it.
    column->addLayout(m_rows);
    column->addStretch(1);

    // Builds one row: the caption, a box with the value and its edit button, and an underline.
    // Rows appear in the order of the calls. `name` serves both as the button's property and as
    // the word passed to btn_clickHandler(), so it must match an entry in editorModeFor(). `start`
    // is the text shown until a value arrives.
    const auto makeRow = [this](const char *group, const char *caption, const char *valueName,
                             const char *buttonName, const char *name, const QString &start) {
        Row r;
        r.group = new QWidget;
        r.group->setObjectName(QLatin1String(group));
        auto *v = new QVBoxLayout(r.group);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        r.caption = new QLabel(QLatin1String(caption));
        r.caption->setProperty("profileCaption", true);
        r.box = new QFrame;
        r.box->setProperty("profileBox", true);
        auto *h = new QHBoxLayout(r.box);
        h->setContentsMargins(10, 6, 6, 6);
        r.value = new QLabel(start);
        r.value->setObjectName(QLatin1String(valueName));
        r.value->setWordWrap(true);
        // A value is shown exactly as it was typed. By default QLabel guesses the format and would
        // render text that looks like markup.
        r.value->setTextFormat(Qt::PlainText);
        r.value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        h->addWidget(r.value, 1);
        r.edit = new TargetButton(QString(EDIT_TEXT));
        r.edit->setObjectName(QLatin1String(buttonName));
        r.edit->setProperty("name", QLatin1String(name));
        r.edit->setProperty("profileRowButton", true);
        h->addWidget(r.edit);
        const QString word = QLatin1String(name);
        connect(r.edit, &QPushButton::clicked, this, [this, word] { btn_clickHandler(word); });
        r.underline = new QFrame;
        r.underline->setProperty("profileUnderline", true);
        r.underline->setFixedHeight(1);
        v->addWidget(r.caption);
        v->addWidget(r.box);
        v->addWidget(r.underline);
        m_rows->addWidget(r.group);
        return r;
    };
    // Name and status start empty, while the other three start with a placeholder. The
    // placeholders must be the ProfileSave constants, because btn_clickHandler() and
    // showBuddyValues() recognise a row without a value by comparing with them.
    const Row name = makeRow("vgName", "Name", "lblName", "btnName", "Name", {});
    const Row status = makeRow("vgStatus", "Status", "lblStatus", "btnStatus", "Status", {});
    const Row dob = makeRow("vgDOB", "Date of birth", "lblDOB", "btnDOB", "DOB",
        QString(ProfileSave::ADD_DATE_OF_BIRTH));
    const Row phone = makeRow("vgPhone", "Phone number", "lblNumber", "btnNumber", "Phone_No",
        QString(ProfileSave::ADD_CONTACT_NO));
    const Row location = makeRow("vgLocation", "Location", "lblLocation", "btnLocEdit", "Location",
        QString(ProfileSave::ADD_LOCATION));
    m_vgName = name.group;
    m_vgStatus = status.group;
    m_vgDOB = dob.group;
    m_vgPhone = phone.group;
    m_vgLocation = location.group;
    m_lblName = name.value;
    m_lblStatus = status.value;
    m_lblDOB = dob.value;
    m_lblNumber = phone.value;
    m_lblLocation = location.value;
    m_btnName = name.edit;
    m_btnStatus = status.edit;
    m_btnDOB = dob.edit;
    m_btnNumber = phone.edit;
    m_btnLocEdit = location.edit;
    // The capture button exists in the location row alone. Inserting it at index 1 puts it between
    // the value and the edit button and gives it a parent. The cast holds because makeRow() gives
    // every box a QHBoxLayout.
    m_btnLoc = new TargetButton;
    m_btnLoc->setObjectName(QStringLiteral("btnLoc"));
    m_btnLoc->setProperty("name", QStringLiteral("Loc"));
    m_btnLoc->setProperty("profileRowButton", true);
    static_cast<QHBoxLayout *>(location.box->layout())->insertWidget(1, m_btnLoc);

    auto *screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(0);
    screen->addWidget(m_rect);
    screen->addWidget(m_hgLoading, 0, Qt::AlignHCenter);
    screen->addWidget(m_scroller, 1);

    connect(m_group1, &QPushButton::clicked, this, &ProfileView::group1_clickHandler);
    connect(m_btnCancel, &QToolButton::clicked, this, &ProfileView::btnCancel_clickHandler);
    connect(m_btnEditSave, &QToolButton::clicked, this, &ProfileView::btnEditSave_clickHandler);
    connect(m_grpPic, &QPushButton::clicked, this, &ProfileView::grpPic_clickHandler);
    connect(m_btnLoc, &QPushButton::clicked, this, &ProfileView::btnLoc_clickHandler);
    connect(m_save, &ProfileSave::succeeded, this, &ProfileView::onSaveSucceeded);
    connect(m_save, &ProfileSave::failed, this, &ProfileView::onSaveFailed);

    // Each look-up starts the timer afresh and endLookUp() stops it, so it must not repeat on its
    // own.
    m_lookUpLimit.setSingleShot(true);
    connect(&m_lookUpLimit, &QTimer::timeout, this, &ProfileView::onLookUpTimeLimit);

    // The picture has no final size yet; resizeEvent() places it again. The view state then hides
    // the editing controls, which is the right start for both kinds of profile.
    setPicture(ProfilePicture::defaultPicture(), QVariant());
    setState(QString(VIEW_STATE));
}

// The listeners sit on objects shared with the rest of the program, so they must come off before
// the view is gone or a later event would call a dead object. m_save is a child and is deleted
// only after this body has run, so it is cancelled here and cannot signal a half-destroyed view.
ProfileView::~ProfileView()
{
    m_lookUpLimit.stop();
    m_save->cancel();
    if (m_gcm)
        m_gcm->removeEventListener(GCMEvent::RETRIEVE, this, &ProfileView::onGcmRetrieveHandler);
    TovraEvent::getInstance().removeEventListener(
        TovraEvent::TOVRA_EVENT, this, &ProfileView::Tovra_Event_Handler);
    if (m_locationSearch)
        m_locationSearch->removeEventListeners(this);
    if (m_camera)
        m_camera->removeEventListeners(this);
}

// --- Opening ---

void ProfileView::onDataChanged()
{
    // Only the first delivery of data opens the profile. A repeat would register the listeners
    // again and overwrite labels the user may have edited.
    if (m_opened)
        return;
    m_opened = true;
    const QVariantMap record = data().toMap();
    m_profileEmailID = record.value(QStringLiteral("profileEmailID")).toString();
    AppModel &model = AppModel::getInstance();

    // The order matters: the listener goes on the instance that exists after the old one is
    // destroyed, and before a DAO is asked, so that an answer sent during that call is not missed.
    TovraEvent::destroyInstance();
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, this, &ProfileView::Tovra_Event_Handler);

    // Pushed notices keep going to the wrapper the screen found.
    m_gcm = model.gcmLib;
    // The view's own handler comes off first and goes on again only if nobody else listens for
    // RETRIEVE, so that one notice is not handled twice.
    if (m_gcm) {
        m_gcm->removeEventListener(GCMEvent::RETRIEVE, this, &ProfileView::onGcmRetrieveHandler);
        if (!m_gcm->hasEventListener(GCMEvent::RETRIEVE))
            m_gcm->addEventListener(GCMEvent::RETRIEVE, this, &ProfileView::onGcmRetrieveHandler);
    }
    // Made here and not in the constructor because stack() walks up the parents and finds nothing
    // until the view sits in a ScreenStack.
    m_push = std::make_unique<ProfilePushHandling>(stack());

    // An exact, case-sensitive comparison. The flag stays fixed for the life of the view and
    // decides which bus answers are accepted and whether editing is possible.
    m_own = m_profileEmailID == model.gcmRegisteredEmailID;
    if (m_own) {
        m_label1->setText(model.gcmRegisteredUsername);
        m_lblName->setText(model.gcmRegisteredUsername);
        m_label2->setText(model.gcmRegisteredEmailID);
        // The labels above are filled from AppModel so that something shows at once; the remaining
        // values follow as "PROFILE_DATA" and end in showOwnValues().
        ConfigDAO().getProfileDetails();
    } else {
        const QString name = record.value(QStringLiteral("profileName")).toString();
        m_label1->setText(name);
        m_lblName->setText(name);
        m_label2->setText(m_profileEmailID);
        // Without m_hg there is no button that leads to the edit state. The three rows stay hidden
        // until showBuddyValues() finds a real value for them.
        for (QWidget *w : { m_hg, m_vgDOB, m_vgPhone, m_vgLocation })
            w->hide();
        ShareDAO().getFriendProfileDetails(m_profileEmailID);
    }
    applySizes();
    m_btnLoc->setIcon(QPixmap::fromImage(DDIconModel::getInstance().getIcon("Location")));
}

// Applies the measures of sizesFor() once, when the profile opens. A width, font size or gap of 0
// means that the widget keeps its own.
void ProfileView::applySizes()
{
    const Sizes s = sizesFor(AppModel::getInstance().deviceRes);
    for (QToolButton *b : { m_btnCancel, m_btnEditSave }) {
        if (s.headButtonWidth > 0)
            b->setFixedWidth(s.headButtonWidth);
        // The icon takes two fifths of the button's width: 120 gives 48 and 65 gives 26. Without a
        // set width it is 32.
        const int side = s.headButtonWidth > 0 ? s.headButtonWidth * 2 / 5 : 32;
        b->setIconSize(QSize(side, side));
    }
    setPixelFont(m_title, s.titleFont, true);
    setPixelFont(m_label1, s.nameFont, true);
    setPixelFont(m_label2, s.addressFont);
    setPixelFont(m_lblPic, s.hintFont);
    if (s.rowGap > 0)
        m_rows->setSpacing(s.rowGap);
    m_rows->setContentsMargins(s.rowsMargins);
    for (TargetButton *b :
        { m_btnName, m_btnStatus, m_btnDOB, m_btnNumber, m_btnLocEdit, m_btnLoc }) {
        if (s.rowButtonWidth > 0)
            b->setFixedWidth(s.rowButtonWidth);
        b->setLeastSide(s.rowTarget);
    }
    // A row grown to its buttons' tap area needs no margin above or below
    // them, and keeps that height when they are hidden (in view).
    if (s.rowTarget > 0)
        for (QWidget *group : { m_vgName, m_vgStatus, m_vgDOB, m_vgPhone, m_vgLocation })
            for (QFrame *box : group->findChildren<QFrame *>())
                if (box->property("profileBox").toBool()) {
                    // findChildren<QFrame *>() also returns the labels, since QLabel derives from
                    // QFrame, so the property is needed to pick out the box. Its margins go from
                    // 10, 6, 6, 6 to 10, 0, 6, 0.
                    QMargins m = box->layout()->contentsMargins();
                    box->layout()->setContentsMargins(m.left(), 0, m.right(), 0);
                }
    // The label, unlike the buttons, is visible in both states, so it is what holds the row's
    // height in view. With a target of 0 this sets no minimum.
    for (QLabel *value : { m_lblName, m_lblStatus, m_lblDOB, m_lblNumber, m_lblLocation })
        value->setMinimumHeight(s.rowTarget);
    // The rest enlarges the rows for classes that ask for it, as VERY_VERY_HIGH does. It must
    // follow the general sizes because it replaces some of what the constructor set.
    if (!s.fieldExtras)
        return;
    for (QWidget *group : { m_vgName, m_vgStatus, m_vgDOB, m_vgPhone, m_vgLocation }) {
        group->layout()->setSpacing(10);
        for (QLabel *label : group->findChildren<QLabel *>()) {
            if (label->property("profileCaption").toBool())
                setPixelFont(label, 34);
            else
                setPixelFont(label, 33);
        }
        for (QPushButton *button : group->findChildren<QPushButton *>())
            setPixelFont(button, 33);
        for (QFrame *frame : group->findChildren<QFrame *>()) {
            if (frame->property("profileUnderline").toBool())
                frame->setFixedHeight(2);
            // A sheet on the box itself overrides the screen's. The second rule is needed because
            // QLabel is a QFrame too and would otherwise get the 3 px border around the value.
            if (frame->property("profileBox").toBool())
                frame->setStyleSheet(
                    QStringLiteral("QFrame { border: 3px solid #C9D1D9; border-radius: 10px; }"
                                   "QLabel { border: none; }"));
        }
    }
}

// Works out everything that depends on the window's size. It measures the stage and not the view,
// falling back to the view's own size when there is no stage.
void ProfileView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    const Stage *stage = Stage::current();
    const QSize stageSize = stage ? stage->size() : size();
    const AppModel &model = AppModel::getInstance();
    const int headerHeight = qMax(1,
        HeaderHeight::of(stageSize, model.deviceType, model.deviceRes, stage ? stage->dpi() : 0));
    m_rect->setFixedHeight(headerHeight);
    // The logo keeps its proportions inside the header.
    HeaderHeight::fitLogo(m_logo, m_group1,
        HeaderIconModel::getInstance().getIcon(sizesFor(model.deviceRes).logo), headerHeight, 16);
    // The icon is as tall as one line of the value beside it, so it follows the larger row fonts
    // too.
    const int valueHeight = QFontMetrics(m_lblLocation->font()).height();
    m_btnLoc->setIconSize(QSize(valueHeight, valueHeight));
    // setFixedSize() resizes the button at once, so placePicture() already reads the new side.
    const int side = qMax(1, pictureSide(stageSize));
    m_grpPic->setFixedSize(side, side);
    placePicture();
}

// Lays picture and hint over each other by hand, since they overlap inside the button. It runs
// whenever the button's size or the picture changes.
void ProfileView::placePicture()
{
    const QSize box = m_grpPic->size();
    m_imgProfilePic->setGeometry(0, 0, box.width(), box.height());
    // Text height plus 8 px, but not more than the button, so the band cannot start above its top
    // edge.
    const int hintHeight = qMin(box.height(), m_lblPic->sizeHint().height() + 8);
    m_lblPic->setGeometry(0, box.height() - hintHeight, box.width(), hintHeight);
    if (m_picture.isNull()) {
        m_imgProfilePic->clear();
        return;
    }
    // Scales until the box is covered, then keeps the top left part. For a box of 270 x 270, an
    // 800 x 600 picture becomes 360 x 270 and loses 90 columns on the right; a 600 x 800 one loses
    // 90 rows at the foot.
    m_imgProfilePic->setPixmap(QPixmap::fromImage(
        m_picture.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
            .copy(QRect(QPoint(0, 0), box))));
}

// Looks the stack up on each call instead of storing it. The result is null while the view is in
// no stack, so callers must check it.
ScreenStack *ProfileView::stack() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *s = qobject_cast<ScreenStack *>(w))
            return s;
    return nullptr;
}

// --- Bus ---

void ProfileView::Tovra_Event_Handler(const TovraAbstractEvent &event)
{
    // The bus also carries events with other payloads; those give null and are ignored.
    const auto *data = event.dataAs<OptionDataClass>();
    if (!data)
        return;
    // Popup answers, DAO answers and the back key share this one bus, and the action word alone
    // tells them apart. Unknown words fall through without effect.
    const QString &action = data->Action;
    if (action == EditProfileInfoPopup::OPTION_CLICKED)
        showEditorAnswer(*data);
    else if (action == QLatin1String("PROFILE_DATA"))
        showOwnValues(*data);
    else if (action == QLatin1String("FRIEND_PROFILE_DETAILS"))
        showBuddyValues(*data);
    else if (action == QLatin1String("BACK_CLICKED"))
        onBackClicked();
}

void ProfileView::showOwnValues(const OptionDataClass &data)
{
    // Another profile's values are not this screen's.
    if (!m_own)
        return;
    // Each record holds one field, and both its position and its key must match: status 0, phone
    // 1, date of birth 2, location 3, picture 4. An empty or missing value leaves the label alone,
    // so a placeholder stays visible.
    const QVariantList &r = data.resultArr;
    const std::pair<QLabel *, QString> values[] {
        { m_lblStatus, recordValue(r, 0, "UserStatus") },
        { m_lblNumber, recordValue(r, 1, "UserPhoneNo") },
        { m_lblDOB, recordValue(r, 2, "UserDOB") },
        { m_lblLocation, recordValue(r, 3, "UserLocation") },
    };
    for (const auto &[label, value] : values)
        if (!value.isEmpty())
            label->setText(value);
    const QString picture = recordValue(r, 4, "UserPicName");
    // A picked picture waiting for its save stays what the save uploads.
    if (!picture.isEmpty() && !m_isProfilePicChanged) {
        m_profilePicFileName = ProfilePicture::safeName(picture);
        showPicture(m_profilePicFileName);
    }
}

void ProfileView::showBuddyValues(const OptionDataClass &data)
{
    if (m_own || data.resultArr.isEmpty())
        return;
    // Unlike the own profile's answer, a buddy's is a single row with all the fields. An empty
    // field leaves its label and row as they were.
    const QVariantMap row = data.resultArr.first().toMap();
    if (const QString status = field(row, "ProfileMessage"); !status.isEmpty())
        m_lblStatus->setText(status);
    if (const QString name = field(row, "Name"); !name.isEmpty()) {
        m_lblName->setText(name);
        m_label1->setText(name);
    }
    // A stored placeholder counts as no value, so the row does not appear with an invitation to
    // add something that the viewer cannot edit.
    if (const QString phone = field(row, "PhoneNo");
        !phone.isEmpty() && phone != ProfileSave::ADD_CONTACT_NO) {
        m_lblNumber->setText(phone);
        m_vgPhone->show();
    }
    // This test is wider than those for phone and location: a value with "Add" anywhere in it
    // counts as no date.
    if (const QString dob = field(row, "DateOfBirth");
        !dob.isEmpty() && !dob.contains(QLatin1String("Add"))) {
        m_lblDOB->setText(dob);
        m_vgDOB->show();
    }
    if (const QString location = field(row, "Location");
        !location.isEmpty() && location != ProfileSave::ADD_LOCATION) {
        m_lblLocation->setText(location);
        m_vgLocation->show();
    }
    if (const QString picture = field(row, "ProfilePicName"); !picture.isEmpty()) {
        m_profilePicFileName = ProfilePicture::safeName(picture);
        // Blanks the earlier picture while the new one is fetched. It comes before showPicture()
        // because clearing afterwards could wipe an answer that arrived at once.
        setPicture({}, {});
        showPicture(m_profilePicFileName);
    }
}

// Takes the popup's answer into the labels and nowhere else; nothing is stored or sent until the
// save reads them.
void ProfileView::showEditorAnswer(const OptionDataClass &data)
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    const QString &mode = data.Mode;
    if (mode == EditProfileInfoPopup::MODE_NAME) {
        m_lblName->setText(data.Option);
        m_label1->setText(data.Option);
        // Set for any answer in name mode, even one with unchanged text, and reset when a save
        // succeeds.
        m_isProfileNameChanged = true;
    } else if (mode == EditProfileInfoPopup::MODE_STATUS) {
        m_lblStatus->setText(data.Option);
    } else if (mode == EditProfileInfoPopup::MODE_PHONE) {
        m_lblNumber->setText(data.Option);
    } else if (mode == EditProfileInfoPopup::MODE_LOCATION) {
        m_lblLocation->setText(data.Option);
    } else if (mode == EditProfileInfoPopup::MODE_DOB) {
        m_lblDOB->setText(data.Option);
    }
}

// --- Pushed notices ---

void ProfileView::onGcmRetrieveHandler(const GCMEvent &event)
{
    if (!m_push)
        return;
    // handle() may pop screens and so delete this view. The guard is checked before any member is
    // touched again.
    const QPointer<ProfileView> self(this);
    const ProfilePushOutcome outcome
        = m_push->handle(event.data, ProfilePushHandling::shown(m_profileEmailID));
    if (!self)
        return;
    // showOwnValues() reads no name from the DAO's answer, so a new name has to be set from the
    // notice itself. For a buddy the name comes with the answer, and nothing more is needed here.
    if (outcome.refresh == ProfileRefresh::OwnValues) {
        ConfigDAO().getProfileDetails();
        if (!outcome.ownName.isEmpty()) {
            m_label1->setText(outcome.ownName);
            m_lblName->setText(outcome.ownName);
        }
    } else if (outcome.refresh == ProfileRefresh::BuddyValues) {
        ShareDAO().getFriendProfileDetails(m_profileEmailID);
    }
}

// --- States and leaving ---

void ProfileView::setState(const QString &state)
{
    m_state = state;
    const bool edit = state == EDIT_STATE;
    for (QWidget *w : std::initializer_list<QWidget *> { m_lineHead, m_btnCancel, m_lblPic,
             m_btnName, m_btnStatus, m_btnDOB, m_btnNumber, m_btnLocEdit, m_btnLoc })
        w->setVisible(edit);
    // The icon names what the next press does: "Edit" in view, "Done" in edit.
    m_headIcon = edit ? QString(kDoneIcon) : QString(kEditIcon);
    m_btnEditSave->setIcon(QPixmap::fromImage(HeaderIconModel::getInstance().getIcon(m_headIcon)));
}

// Blocks input while a save or a location capture runs. Both start in the edit state, so a back
// event from the bus meanwhile gets the save-first toast and does not leave the screen. Every path
// that ends the work must reach unlock(), or the screen stays blocked.
void ProfileView::lock(const QString &text)
{
    m_locked = true;
    m_scroller->setEnabled(false);
    m_rect->setEnabled(false);
    m_hgLoading->showBusy(text);
    m_hgLoading->show();
}

void ProfileView::unlock()
{
    m_locked = false;
    m_scroller->setEnabled(true);
    m_rect->setEnabled(true);
    m_hgLoading->hide();
}

// Common to the header's back area and the "BACK_CLICKED" event. The edit state refuses to leave,
// so unsaved changes are given up only through the cancel button.
void ProfileView::onBackClicked()
{
    if (m_state == EDIT_STATE) {
        ToastNotification::ShowToastMessage(QString(SAVE_FIRST));
        return;
    }
    popSelf();
}

// A tap on the header does nothing while a popup is open.
void ProfileView::group1_clickHandler()
{
    if (!AppModel::getInstance().popupArray.isEmpty())
        return;
    onBackClicked();
}

void ProfileView::btnCancel_clickHandler()
{
    if (m_locked)
        return;
    // Only a newly picked file is discarded. Without the flag, m_profilePicFileName names the
    // picture already in use, which must stay.
    if (m_isProfilePicChanged)
        ProfilePicture::discardPicked(m_profilePicFileName);
    ToastNotification::ShowToastMessage(QString(DISCARDED));
    popSelf();
}

// Pops only when this view is on top, so a late back event cannot remove a different screen. The
// view may be deleted by the pop, so callers do nothing after it.
void ProfileView::popSelf()
{
    ScreenStack *screens = stack();
    if (screens && screens->activeScreen() == this)
        screens->popScreen();
}

// --- Editing and saving ---

void ProfileView::btn_clickHandler(const QString &buttonName)
{
    if (m_locked || m_state != EDIT_STATE)
        return;
    const QString mode = editorModeFor(buttonName);
    QLabel *label = nullptr;
    QString placeholder;
    if (mode == EditProfileInfoPopup::MODE_NAME) {
        label = m_lblName;
    } else if (mode == EditProfileInfoPopup::MODE_STATUS) {
        label = m_lblStatus;
    } else if (mode == EditProfileInfoPopup::MODE_DOB) {
        label = m_lblDOB;
        placeholder = ProfileSave::ADD_DATE_OF_BIRTH;
    } else if (mode == EditProfileInfoPopup::MODE_PHONE) {
        label = m_lblNumber;
        placeholder = ProfileSave::ADD_CONTACT_NO;
    } else if (mode == EditProfileInfoPopup::MODE_LOCATION) {
        label = m_lblLocation;
        placeholder = ProfileSave::ADD_LOCATION;
    } else {
        return;
    }
    const QString text = label->text();
    // The editor gets an empty text in place of the placeholder: "Add location" is passed as "",
    // whereas a real value goes through unchanged. Name and status have no placeholder, so their
    // text is passed as it is.
    const QVariantMap fields { { QStringLiteral("mode"), mode },
        { QStringLiteral("strData"),
            !placeholder.isEmpty() && text == placeholder ? QString() : text } };
    if (Popup *popup = UiRegistry::createPopup(QString(EditProfileInfoPopup::NAME), fields))
        popup->open(this, true);
}

// One button with two meanings: the first press only enters the edit state, the next one saves.
void ProfileView::btnEditSave_clickHandler()
{
    if (!m_own || m_locked)
        return;
    if (m_state != EDIT_STATE) {
        setState(QString(EDIT_STATE));
        return;
    }
    ProfileSaveValues values;
    values.name = m_lblName->text();
    values.status = m_lblStatus->text();
    values.dateOfBirth = m_lblDOB->text();
    values.phone = m_lblNumber->text();
    values.location = m_lblLocation->text();
    // The current picture name goes along even when no new picture was picked; pictureChanged is
    // what marks it as new.
    values.pictureName = m_profilePicFileName;
    values.pictureChanged = m_isProfilePicChanged;
    values.nameChanged = m_isProfileNameChanged;
    // When the save is refused, the screen stays unlocked in edit with its values. When it is
    // accepted, both end signals come later, so locking after this call cannot undo an unlock.
    if (!m_save->start(values))
        return;
    const ProfileSave::Pending pending = ProfileSave::pendingOf(values);
    m_dobLabel = pending.dateOfBirth;
    m_phoneLabel = pending.phone;
    m_locationLabel = pending.location;
    lock(QString(ProfileSave::SAVING));
}

void ProfileView::onSaveSucceeded()
{
    unlock();
    m_label1->setText(m_lblName->text());
    m_dobLabel.clear();
    m_phoneLabel.clear();
    m_locationLabel.clear();
    setState(QString(VIEW_STATE));
    // Three cases: no name shows the default picture, a name with a cached file shows that file,
    // and a name without one leaves the present picture in place.
    if (m_profilePicFileName.isEmpty()) {
        setPicture(ProfilePicture::defaultPicture(), QVariant());
    } else if (const QString file = ProfilePicture::cachedFile(m_profilePicFileName);
               !file.isEmpty()) {
        // Makes a download still under way outdated, so its answer cannot cover the picture just
        // saved.
        ++m_pictureRequest;
        setPicture(PictureFormat::read(file), file);
    }
    // With the flag down, showOwnValues() takes picture names from the stored profile again.
    m_isProfilePicChanged = false;
    m_isProfileNameChanged = false;
}

// The labels and both change flags stay as they are, so the next press sends the same changes
// again.
void ProfileView::onSaveFailed()
{
    unlock();
    m_dobLabel.clear();
    m_phoneLabel.clear();
    m_locationLabel.clear();
}

// --- Picture ---

void ProfileView::setPicture(const QImage &image, const QVariant &source)
{
    m_picture = image;
    // The source is what the enlarged view receives: the file when there is one, otherwise the
    // image itself.
    m_pictureSource = source.isValid() ? source : QVariant(image);
    placePicture();
}

void ProfileView::showPicture(const QString &name)
{
    // Each request takes a new number, and an answer counts only while its number is the latest:
    // if 5 is loading when 6 starts, the answer to 5 is dropped. Other code raises the counter
    // too, just to cancel a load.
    const quint64 request = ++m_pictureRequest;
    ProfilePicture::show(name, this, [this, request](const ProfilePicture::Shown &shown) {
        if (request != m_pictureRequest)
            return;
        setPicture(shown.image, shown.file.isEmpty() ? QVariant() : QVariant(shown.file));
    });
}

// In edit a tap picks a new picture; in view it enlarges the present one.
void ProfileView::grpPic_clickHandler()
{
    if (m_locked)
        return;
    if (m_state == EDIT_STATE) {
        if (!m_camera)
            m_camera = new CameraActivity(this);
        // The listener is added for each pick and taken off by the first answer, so it does not
        // pile up over several picks.
        m_camera->addEventListener(
            CameraEvent::ITEM_CAPTURED, this, &ProfileView::onItemCapturedHandler);
        m_camera->captureFromAttachment(
            ProfilePicture::pickRequest(AppModel::getInstance().gcmRegisteredEmailID));
        return;
    }
    // Without a name the default picture is showing, and there is nothing to enlarge.
    if (m_profilePicFileName.isEmpty())
        return;
    const QVariantMap fields { { QStringLiteral("isSinglePicView"), true },
        { QStringLiteral("picSourceObject"), m_pictureSource } };
    if (Popup *popup = UiRegistry::createPopup(QString(kPicDisplayPopup), fields))
        popup->open(this, true);
}

void ProfileView::onItemCapturedHandler(const CameraEvent &event)
{
    // Comes before the early returns, so every outcome, including a cancelled pick, ends the
    // registration.
    m_camera->removeEventListener(
        CameraEvent::ITEM_CAPTURED, this, &ProfileView::onItemCapturedHandler);
    if (event.data == ProfilePicture::NOT_CAPTURED) {
        ToastNotification::ShowToastMessage(QString(NOT_ATTACHED));
        return;
    }
    // A name that is not one safe base name is never shown, kept or sent.
    const QString name = ProfilePicture::pickedName(event.data);
    if (name.isEmpty())
        return;
    // The choice is recorded before the file is looked for. If no file is found, the picture on
    // screen stays, but the name is already kept for the save.
    m_isProfilePicChanged = true;
    m_profilePicFileName = name;
    if (ProfilePicture::pickedFile(name).isEmpty())
        return;
    // Cancels any picture still loading, which could otherwise cover the picked one.
    ++m_pictureRequest;
    setPicture({}, {});
    // One frame later, as the native side may still be writing the file.
    QTimer::singleShot(0, this, &ProfileView::showPickedPicture);
}

// Looks the file up again by the current name. If it is missing or cannot be read as an image, the
// picture stays blank.
void ProfileView::showPickedPicture()
{
    const QString file = ProfilePicture::pickedFile(m_profilePicFileName);
    if (file.isEmpty())
        return;
    const QImage image(file);
    if (!image.isNull())
        setPicture(image, file);
}

// --- Location capture ---

void ProfileView::btnLoc_clickHandler()
{
    if (m_locked || m_state != EDIT_STATE)
        return;
    if (ProfilePicture::isOffline()) {
        ToastNotification::ShowToastMessage(QString(NO_NETWORK));
        return;
    }
    // The lock and the flag come before the request because the source may report a failure during
    // the call, and onPositionUnavailable() acts only while the flag is set. If the request then
    // returns false as well, the second call finds the flag down and shows no second toast.
    lock(QString(CAPTURING));
    m_capturing = true;
    // The source is made and connected once and then kept. Connecting it on each tap would run the
    // handlers several times for one position.
    if (!m_position) {
        m_position = PositionSource::create(this);
        if (m_position) {
            connect(m_position, &PositionSource::positionFound, this, &ProfileView::onPosition);
            connect(m_position, &PositionSource::unavailable, this,
                &ProfileView::onPositionUnavailable);
        }
    }
    if (!m_position || !m_position->requestPosition())
        onPositionUnavailable();
}

void ProfileView::onPositionUnavailable()
{
    if (!m_capturing)
        return;
    m_capturing = false;
    unlock();
    ToastNotification::ShowToastMessage(QString(LOCATION_OFF));
}

// Second step of the capture: turns the position into a place name. The flag stays set and the
// screen locked until endLookUp().
void ProfileView::onPosition(const GeoPosition &position)
{
    if (!m_capturing)
        return;
    if (!m_locationSearch)
        m_locationSearch = new LocationSearch(this);
    m_locationSearch->addEventListener(
        LocationEvent::LOCATION_FOUND, this, &ProfileView::onLocationNameHandler);
    // The timer starts before the search, so that an answer given during the call can stop it. The
    // other way round, the timer would run on after the look-up had ended.
    m_lookUpLimit.start(lookUpLimitMs());
    m_locationSearch->locationSearch(PositionSource::searchText(position));
}

void ProfileView::onLocationNameHandler(const LocationEvent &event)
{
    endLookUp(event.data, true);
}

// Passes the notice text in place of an answer; `answered` being false keeps it from ever being
// taken as an address.
void ProfileView::onLookUpTimeLimit()
{
    endLookUp(QString(NO_ANSWER), false);
}

// The common end for an answer and for the time limit. The timer and the listener go first, even
// when no capture is running, so whichever of the two comes second finds nothing left to do.
void ProfileView::endLookUp(const QString &answer, bool answered)
{
    m_lookUpLimit.stop();
    if (m_locationSearch)
        m_locationSearch->removeEventListener(
            LocationEvent::LOCATION_FOUND, this, &ProfileView::onLocationNameHandler);
    if (!m_capturing)
        return;
    m_capturing = false;
    // The answer reaches the label only if it can be read as an address. Otherwise the label keeps
    // its text, and the toast quotes what came back on a second line, just a pair of quotes for an
    // empty answer. As with the editors, the new location is not stored until the user saves.
    if (answered && !answer.isEmpty() && LocationSearch::address(answer).has_value())
        m_lblLocation->setText(answer);
    else
        ToastNotification::ShowToastMessage(
            QString(LOCATION_FAILED) + u'\n' + u'\'' + answer + u'\'');
    unlock();
}
