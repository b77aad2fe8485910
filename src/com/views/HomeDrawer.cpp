/*
 * Builds the sliding home menu and turns taps on it into screen changes, popups and a sync
 * request. The panel and its dimming layer are siblings on the home screen, so stacking order and
 * position are set by hand. Opening makes the rows if needed, refreshes the user card and animates
 * the panel from beyond the left edge to x 0; closing animates it back, without hiding it.
 * AppModel's isHomeMenuOpen changes when a slide is requested, while isOpen() looks at the panel
 * itself, so the two differ during a slide. The screen supplies the geometry through setPanelWidth
 * and placeBelow, which also park a closed panel out of view.
 */
#include "com/views/HomeDrawer.h"

#include "com/components/popups/SyncPopupName.h"
#include "com/model/AppModel.h"
#include "com/model/PictureServer.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/DDIconModel.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/BrowseFrame.h"
#include "network/HttpSession.h"
#include "skins/SkinStyle.h"
#include "storage/StorageLocations.h"
#include "ui/LayoutCheck.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Decides what a row's click handler does before it navigates. SignedIn with a registered user,
// ShowAll and WithMode all end in the same navigation call with navDataObj; Group and NoData
// return earlier.
enum class RowKind : quint8 {
    ShowAll, // isScreenLoading first, then "ShowAllView" with the Mode
    WithMode, // the screen with the Mode
    NoData, // the screen without data
    SignedIn, // the screen with the Mode, or sign-in
    Group, // shows or hides the rows under it
};

// One of the two connection flags is enough. They are read from the model at the moment of the
// call, so a caller that needs the current state asks again.
bool isOnline()
{
    const AppModel &model = AppModel::getInstance();
    return model.bWIFIConnected || model.bNetConnected;
}

// The registered e-mail address alone decides this; the user name is not consulted.
bool isSignedIn()
{
    return !AppModel::getInstance().gcmRegisteredEmailID.isEmpty();
}

// Scales the picture until it covers the square, then draws it from the top left corner, so the
// surplus is cut at the right or bottom. A 200 by 100 picture at side 50 becomes 100 by 50 and
// shows its left half. A null picture gives a fully transparent square of the same size.
QPixmap circular(const QPixmap &source, int side)
{
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    if (source.isNull())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(0, 0, side, side);
    p.setClipPath(clip);
    p.drawPixmap(
        0, 0, source.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    return out;
}

// The panel's texts, rows and picture at each density class; the "LOW" row
// keeps a row as high as the smallest target a finger hits.
struct Sizes
{
    int rowFont;
    int rowHeight;
    int icon;
    int textFont;
    int picture;
};

// A density that matches none of the three named classes, an empty one included, falls through to
// the last set, so the caller gets usable sizes in every case.
Sizes sizesFor(QStringView density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 38, 120, 50, 36, 140 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 28, 90, 38, 26, 105 };
    if (density == ResolutionManager::HIGH)
        return { 19, 60, 25, 17, 70 };
    return { 15, ReadableSize::LOW_TARGET_PX, 20, 14, 56 };
}

} // namespace

// One entry of the menu table. The name serves as object name and as the key for row(), the icon
// is a DDIconModel key, and the mode is what navDataObj carries to the target screen. Group
// entries have no screen, since a tap on them stays in the drawer.
struct HomeDrawer::Row
{
    QLatin1StringView name;
    QLatin1StringView icon;
    QLatin1StringView mode;
    RowKind kind;
    QLatin1StringView screen;
    QLatin1StringView label;
};

namespace {

using L = QLatin1StringView;

// The names must match entries of the table in buildRows: toggleGroup uses the result of row() for
// each of them without a null test.
const QStringList kProductivityRows { QStringLiteral("hEvent"), QStringLiteral("hReminder"),
    QStringLiteral("hTodo") };
const QStringList kMultimediaRows { QStringLiteral("hVideo"), QStringLiteral("hPictures"),
    QStringLiteral("hAudio") };

} // namespace

// Widgets are created here except for the menu rows, which buildRows adds later to m_rowsHolder.
// Panel and layer both have the screen as parent, so the screen owns them and the layer can cover
// the home list beside the panel.
HomeDrawer::HomeDrawer(BrowseScreen *screen)
    : QFrame(screen)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("pagedList"));
    // The panel slides in over the home screen, its dimming layer under it.
    LayoutCheck::markOverlay(this);
    setAttribute(Qt::WA_StyledBackground);

    m_grpDrawer = new QWidget(screen);
    m_grpDrawer->setObjectName(QStringLiteral("grpDrawer"));
    LayoutCheck::markOverlay(m_grpDrawer);
    m_grpDrawer->setAttribute(Qt::WA_StyledBackground);
    m_grpDrawer->setStyleSheet(QStringLiteral("#grpDrawer { background: rgba(0, 0, 0, 90); }"));
    m_grpDrawer->hide();
    // The layer, the user card and the sync row are plain widgets without a clicked signal; their
    // taps are recognised in eventFilter.
    m_grpDrawer->installEventFilter(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_grpUser = new QWidget(this);
    m_grpUser->setObjectName(QStringLiteral("grpUser"));
    m_grpUser->setAttribute(Qt::WA_StyledBackground);
    m_grpUser->setStyleSheet(QStringLiteral("#grpUser { background: #0094A7; }"));
    m_grpUser->installEventFilter(this);
    auto *user = new QHBoxLayout(m_grpUser);
    m_imgUser = new QLabel(m_grpUser);
    m_imgUser->setObjectName(QStringLiteral("imgUser"));
    auto *names = new QVBoxLayout;
    m_labUserName = new QLabel(m_grpUser);
    m_labUserName->setObjectName(QStringLiteral("labUserName"));
    m_labUserName->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_labUserEmail = new QLabel(m_grpUser);
    m_labUserEmail->setObjectName(QStringLiteral("labUserEmail"));
    names->addWidget(m_labUserName);
    names->addWidget(m_labUserEmail);
    user->addWidget(m_imgUser);
    user->addLayout(names, 1);
    column->addWidget(m_grpUser);

    m_rowsHolder = new QWidget(this);
    m_rowsHolder->setObjectName(QStringLiteral("drawerRowsHolder"));
    auto *holder = new QVBoxLayout(m_rowsHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rowsHolder, 1);

    m_grpSync = new QWidget(this);
    m_grpSync->setObjectName(QStringLiteral("grpSync"));
    m_grpSync->installEventFilter(this);
    auto *sync = new QHBoxLayout(m_grpSync);
    m_imgSync = new QLabel(m_grpSync);
    m_imgSync->setObjectName(QStringLiteral("imgSync"));
    m_imgSync->setPixmap(QPixmap::fromImage(DDIconModel::getInstance().getIcon("Sync")));
    auto *syncTexts = new QVBoxLayout;
    m_labSync = new QLabel(tr("Sync with Dropbox"), m_grpSync);
    m_labSync->setObjectName(QStringLiteral("labSync"));
    m_labSyncDate = new QLabel(m_grpSync);
    m_labSyncDate->setObjectName(QStringLiteral("labSyncDate"));
    syncTexts->addWidget(m_labSync);
    syncTexts->addWidget(m_labSyncDate);
    sync->addWidget(m_imgSync);
    sync->addLayout(syncTexts, 1);
    column->addWidget(m_grpSync);

    m_slide = new QPropertyAnimation(this, "pos", this);
    m_slide->setDuration(SLIDE_MS);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);

    // The panel starts hidden because it still stands at x 0, which isOpen() would otherwise take
    // for open.
    hide();
    // Must come before fillUserCard: the density fixes the size of m_imgUser, and setUserPicture
    // cuts its circle to that label's width.
    applyDensity();
    fillUserCard();
}

void HomeDrawer::applyDensity()
{
    const QString &density = AppModel::getInstance().deviceRes;
    // The null test lets the first call through even when deviceRes is empty, since Qt treats a
    // null and an empty string as equal. After that an unchanged density costs nothing, which
    // matters because setPanelWidth calls this each time.
    if (!m_density.isNull() && density == m_density)
        return;
    m_density = density;
    const Sizes s = sizesFor(density);
    // A row's padding is 8 px a side: its content makes up the rest.
    setStyleSheet(QStringLiteral(
        "#pagedList { background: #263238; }"
        "#pagedList QPushButton { color: white; border: none; text-align: left; padding: 8px;"
        " font-size: %1px; min-height: %2px; icon-size: %3px; }"
        "#pagedList QPushButton:pressed { background: #0094A7; }"
        "#pagedList QLabel { color: white; font-size: %4px; }")
                      .arg(s.rowFont)
                      .arg(s.rowHeight - 16)
                      .arg(s.icon)
                      .arg(s.textFont));
    // The date is set at three quarters of the normal text, in whole pixels, but not below
    // LOW_TEXT_PX. A text size of 26 gives 19 before that lower limit is applied.
    m_labSyncDate->setStyleSheet(QStringLiteral("color: #B0BEC5; font-size: %1px;")
                                     .arg(qMax(ReadableSize::LOW_TEXT_PX, s.textFont * 3 / 4)));
    m_imgUser->setFixedSize(s.picture, s.picture);
    // Redrawn from the picture as it was given, not from the circle on the label, so repeated
    // density changes do not add up scaling losses.
    if (!m_userPicture.isNull())
        m_imgUser->setPixmap(circular(m_userPicture, s.picture));
}

void HomeDrawer::buildRows()
{
    // The filled list is the mark that the rows exist, so row(), rowNames() and open() can all
    // call this freely and the rows are made once.
    if (!m_rows.isEmpty())
        return;
    // The table has to be static: the click handlers below keep references to its entries and run
    // long after this method has returned.
    static const Row rows[] {
        { L("hNotebook"), L("Notebook"), L("SHOW_ALL_NOTEBOOK"), RowKind::WithMode,
            L("NotebookContextView"), L("Notebooks") },
        { L("hNote"), L("Note"), L("SHOW_ALL_NOTE"), RowKind::ShowAll, L("ShowAllView"),
            L("Notes") },
        { L("hProductivity"), L("Productivity"), L("SHOW_PRODUCTIVITY"), RowKind::Group, L(),
            L("Productivity") },
        { L("hTodo"), L("ToDolist"), L("SHOW_ALL_TODO"), RowKind::ShowAll, L("ShowAllView"),
            L("To-do Lists") },
        { L("hReminder"), L("Reminder"), L("SHOW_ALL_REMINDER"), RowKind::ShowAll, L("ShowAllView"),
            L("Reminders") },
        { L("hEvent"), L("Event"), L("SHOW_ALL_EVENT"), RowKind::ShowAll, L("ShowAllView"),
            L("Events") },
        { L("hChat"), L("Chat"), L("SHOW_CONTACTS"), RowKind::SignedIn, L("SharedNoteView"),
            L("Chats") },
        { L("hShareCentral"), L("Share_Note"), L("SHOW_SHARED_NOTE"), RowKind::SignedIn,
            L("SharedNoteView"), L("Share Central") },
        { L("hSchedule"), L("Week_Schedule"), L("SHOW_WEEK_SCHEDULE"), RowKind::NoData,
            L("DayWeekView"), L("Week Schedule") },
        { L("hTag"), L("Tag"), L("SHOW_ALL_TAG"), RowKind::WithMode, L("ContextClueView"),
            L("Tags") },
        { L("hRecommendation"), L("Recommendation"), L("SHOW_RECOMMENDATION"), RowKind::ShowAll,
            L("ShowAllView"), L("Clues") },
        { L("hLocations"), L("Location_Dark"), L("SHOW_LOCATIONS"), RowKind::NoData,
            L("LocationsView"), L("Locations") },
        { L("hMultimedia"), L("Multimedia"), L("SHOW_MULTIMEDIA"), RowKind::Group, L(),
            L("Multimedia") },
        { L("hPictures"), L("Picture"), L("SHOW_ALL_PICTURE"), RowKind::ShowAll, L("ShowAllView"),
            L("Pictures") },
        { L("hAudio"), L("Audio"), L("SHOW_ALL_AUDIO"), RowKind::ShowAll, L("ShowAllView"),
            L("Audio") },
        { L("hVideo"), L("Video"), L("SHOW_ALL_VIDEO"), RowKind::ShowAll, L("ShowAllView"),
            L("Video") },
    };
    // The rows scroll when the stage is too low for all of them (landscape).
    auto *scroller = new QScrollArea(m_rowsHolder);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setStyleSheet(QStringLiteral("QScrollArea, #drawerRows { background: #263238; }"));
    SkinStyle::setTrackColour(scroller->verticalScrollBar(), QColor(0x26, 0x32, 0x38));
    scroller->viewport()->setAutoFillBackground(false);
    auto *rowsBox = new QWidget;
    rowsBox->setObjectName(QStringLiteral("drawerRows"));
    rowsBox->setAttribute(Qt::WA_StyledBackground);
    auto *rowsColumn = new QVBoxLayout(rowsBox);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    for (const Row &r : rows) {
        QPushButton *button = addRow(rowsColumn, r);
        // Runs for a finger and for rowTapped alike. The kind picks an early return or a break;
        // those that break share the two lines after the switch, which send the row's mode to its
        // screen.
        connect(button, &QPushButton::clicked, this, [this, &r] {
            const QString mode(r.mode);
            switch (r.kind) {
            case RowKind::Group:
                if (r.name == L("hProductivity"))
                    toggleGroup(u"hProductivity", u"hTodo", kProductivityRows);
                else
                    toggleGroup(u"hMultimedia", u"hPictures", kMultimediaRows);
                return;
            case RowKind::SignedIn:
                if (!isSignedIn()) {
                    signIn();
                    return;
                }
                break;
            case RowKind::ShowAll:
                AppModel::getInstance().isScreenLoading = true;
                break;
            case RowKind::NoData:
                // Leaves before navDataObj is touched, so the screen gets an invalid QVariant and
                // the mode of the previous navigation stays in the member.
                m_screen->navigateToScreen_Handler(QString(r.screen), QVariant());
                return;
            case RowKind::WithMode:
                break;
            }
            // navDataObj is kept between taps and only its Mode is replaced here. The QVariant
            // holds its own OptionDataClass value.
            navDataObj.Mode = mode;
            m_screen->navigateToScreen_Handler(QString(r.screen), QVariant::fromValue(navDataObj));
        });
    }
    // Takes up the spare height when the viewport is taller than the rows, which keeps them packed
    // at the top instead of spread out.
    rowsColumn->addStretch(1);
    scroller->setWidget(rowsBox);
    m_rowsHolder->layout()->addWidget(scroller);
}

// The layout moves the button from the drawer to the scrolled box, which then owns it; the style
// rules for buttons under #pagedList still reach it there. An icon that cannot be found leaves a
// row with text only. A group head starts as "Dropup", matching members that are shown at first.
QPushButton *HomeDrawer::addRow(QVBoxLayout *column, const Row &row)
{
    auto *button = new QPushButton(QString(row.label), this);
    button->setObjectName(QString(row.name));
    button->setProperty("mode", QString(row.mode));
    const QImage icon = DDIconModel::getInstance().getIcon(row.icon);
    if (!icon.isNull())
        button->setIcon(QPixmap::fromImage(icon));
    if (row.kind == RowKind::Group)
        button->setProperty("decorator", QStringLiteral("Dropup"));
    column->addWidget(button);
    m_rows.append({ QString(row.name), button });
    return button;
}

// Looks through the rows in table order and builds them first if necessary. The button stays owned
// by the drawer.
QPushButton *HomeDrawer::row(QStringView name)
{
    buildRows();
    for (const auto &[rowName, button] : m_rows)
        if (rowName == name)
            return button;
    return nullptr;
}

QStringList HomeDrawer::rowNames()
{
    buildRows();
    QStringList names;
    for (const auto &entry : m_rows)
        names << entry.first;
    return names;
}

// Goes through the button's own click, so the handler connected in buildRows does the work. An
// unknown name is ignored.
void HomeDrawer::rowTapped(QStringView name)
{
    if (QPushButton *button = row(name))
        button->click();
}

// The probe row stands for the whole group: its state is read once and the opposite is given to
// each member, so they cannot drift apart. With hTodo shown, hide is true, the three productivity
// rows disappear and the head changes to "Dropdown"; the next tap brings them back with "Dropup".
void HomeDrawer::toggleGroup(QStringView head, QStringView probe, const QStringList &members)
{
    const bool hide = !row(probe)->isHidden();
    for (const QString &name : members)
        row(name)->setHidden(hide);
    QPushButton *headRow = row(head);
    const QString decorator = hide ? QStringLiteral("Dropdown") : QStringLiteral("Dropup");
    headRow->setProperty("decorator", decorator);
    headRow->setToolTip(decorator);
}

bool HomeDrawer::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

// All three tests are needed. A panel that was never opened may stand at x 0 but is hidden, a
// closed one is not hidden but stands at minus its width, and a sliding one may touch x 0 before
// its animation has ended.
bool HomeDrawer::isOpen() const
{
    return !isHidden() && x() == 0 && !isSliding();
}

// Starts from wherever the panel is now and ends at m_top, the height last given to placeBelow.
// The duration is the same for any distance.
void HomeDrawer::slideTo(int x)
{
    m_slide->stop();
    m_slide->setStartValue(pos());
    m_slide->setEndValue(QPoint(x, m_top));
    m_slide->start();
}

// The layer is raised above the home list and the panel once more above the layer; without that
// last raise the layer would cover the panel and take its taps. The card is refilled on each
// opening, so a sign-in or sync since the last one shows up.
void HomeDrawer::open()
{
    if (isSliding())
        return;
    buildRows();
    show();
    raise();
    m_grpDrawer->show();
    m_grpDrawer->raise();
    raise();
    AppModel::getInstance().isHomeMenuOpen = true;
    fillUserCard();
    slideTo(0);
}

// The layer goes at once and the home list is free during the slide. The panel itself is not
// hidden afterwards, only left beyond the left edge.
void HomeDrawer::close()
{
    if (isSliding())
        return;
    m_grpDrawer->hide();
    AppModel::getInstance().isHomeMenuOpen = false;
    slideTo(-width());
}

// In the middle of a slide isOpen() is false, so this calls open(), which then does nothing.
void HomeDrawer::toggle()
{
    if (isOpen())
        close();
    else
        open();
}

int HomeDrawer::swipeEdge(const QString &deviceRes)
{
    return deviceRes == ResolutionManager::VERY_VERY_HIGH ? 100 : 50;
}

// A swipe during a slide is reported as taken, so the caller does not use it for something else.
// An opening swipe has to start left of the edge limit: with a limit of 50, a start at x 49 opens
// and one at 50 is refused. A closing swipe may start anywhere.
bool HomeDrawer::swipe(bool toTheRight, const QPointF &start)
{
    if (isSliding())
        return true;
    if (toTheRight && !isOpen()) {
        if (start.x() >= swipeEdge(AppModel::getInstance().deviceRes))
            return false;
        open();
        return true;
    }
    if (!toTheRight && isOpen()) {
        close();
        return true;
    }
    return false;
}

// Based on the shorter side, so turning the device keeps the width: a tablet stage of 800 by 1280
// gives 400 either way. The minimum of 1 keeps the width positive for an empty stage. A closed
// panel is parked again because its resting place depends on its width.
void HomeDrawer::setPanelWidth(const QSize &stageSize, const QString &deviceType)
{
    const int shorter = qMin(stageSize.width(), stageSize.height());
    const double share = deviceType == QLatin1StringView("TABLET") ? 0.5 : 0.7;
    setFixedWidth(qMax(1, int(shorter * share)));
    applyDensity();
    if (!isOpen() && !isSliding())
        move(-width(), m_top);
}

// Records the top for later slides, then fits panel and layer to the area under it, at least 1
// pixel high. During a slide the panel is not moved, since the animation is setting its position.
// Otherwise it goes to x 0 when open or flagged open in the model, else out of view.
void HomeDrawer::placeBelow(int top)
{
    m_top = top;
    const QWidget *screen = parentWidget();
    const int height = qMax(1, screen->height() - top);
    setFixedHeight(height);
    m_grpDrawer->setGeometry(0, top, screen->width(), height);
    if (!isSliding())
        move(isOpen() || AppModel::getInstance().isHomeMenuOpen ? 0 : -width(), top);
}

void HomeDrawer::setSyncDate()
{
    const QString &last = AppModel::getInstance().LastSyncedOn;
    m_labSyncDate->setText(last.isEmpty() ? QString(NOT_SYNCED) : SYNCED_ON + last);
}

// A null picture changes nothing, so a failed load keeps the one on show. pictureKey is the key of
// the picture as given, not of the circle, and stays the same when only the size changes.
void HomeDrawer::setUserPicture(const QPixmap &picture)
{
    if (picture.isNull())
        return;
    m_userPicture = picture;
    m_imgUser->setPixmap(circular(picture, m_imgUser->width()));
    m_imgUser->setProperty("pictureKey", picture.cacheKey());
}

// For a signed-in user a local file comes first; without one, the default picture is shown offline
// and a fetch is started online. The "source" property tells which picture was set: "default", the
// file's path or the server address.
void HomeDrawer::fillUserCard()
{
    const AppModel &model = AppModel::getInstance();
    const auto showDefaultPicture = [this] {
        setUserPicture(QPixmap::fromImage(CardIconModel::getInstance().getIcon("User_Pic")));
        m_imgUser->setProperty("source", QStringLiteral("default"));
    };
    if (!isSignedIn()) {
        m_labUserName->setText(QString(SIGN_IN));
        m_labUserEmail->hide();
        showDefaultPicture();
    } else {
        m_labUserName->setText(model.gcmRegisteredUsername);
        m_labUserEmail->setText(model.gcmRegisteredEmailID);
        m_labUserEmail->show();
        const QString file = userPictureFile(model.gcmRegisteredEmailID);
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            QPixmap picture(file);
            if (!picture.isNull()) {
                setUserPicture(picture);
                m_imgUser->setProperty("source", file);
            }
        } else if (!isOnline()) {
            showDefaultPicture();
        } else {
            // A card with no picture yet shows the default one while the
            // fetch runs, and keeps it when the server has none.
            if (m_userPicture.isNull())
                showDefaultPicture();
            fetchUserPicture(model.gcmRegisteredEmailID);
        }
    }
    setSyncDate();
}

namespace {

// The part of an address before "@" when it can name one file by itself.
QString pictureBaseName(const QString &email)
{
    // The part of ann@mail is ann, and text without "@" is taken whole. Names that are empty, a
    // dot entry, or contain a separator or control character are refused, not repaired, because
    // both the file path and the server address are built from the result.
    const QString local = email.section(QLatin1Char('@'), 0, 0);
    if (local.isEmpty() || local == u"." || local == u"..")
        return {};
    for (const QChar c : local)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    return local;
}

} // namespace

// Gives thumbnails/ann.jpg under the application storage for the name ann. The file need not
// exist; fillUserCard checks that itself.
QString HomeDrawer::userPictureFile(const QString &email)
{
    const QString base = pictureBaseName(email);
    if (base.isEmpty())
        return {};
    const QDir folder(
        StorageLocations::applicationStorageDirectory() + QStringLiteral("/thumbnails"));
    const QString root = QDir::cleanPath(folder.absolutePath());
    const QString path = QDir::cleanPath(folder.absoluteFilePath(base + QStringLiteral(".jpg")));
    // The slash is part of the comparison, so a sibling folder whose name merely begins with
    // "thumbnails" does not pass as the folder itself.
    if (!path.startsWith(root + QLatin1Char('/')))
        return {};
    return path;
}

QUrl HomeDrawer::userPictureUrl(const QString &email)
{
    const QString base = pictureBaseName(email);
    if (base.isEmpty())
        return {};
    // Encoding keeps the name a single path segment: "a b" becomes "a%20b", and a "?" or "#" in it
    // cannot begin a query or fragment.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(base));
    QUrl url(PictureServer::base() + PictureServer::PICTURE_PATH + encoded + QStringLiteral(".jpg"),
        QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

void HomeDrawer::fetchUserPicture(const QString &email)
{
    const QUrl url = userPictureUrl(email);
    if (url.isEmpty())
        return;
    // The session is made on the first fetch, reused for later ones and destroyed with the drawer.
    if (!m_net)
        m_net = new HttpSession(this);
    NetworkAccess::Request request;
    request.url = url;
    NetworkAccess::Listener listener;
    // Ended, with no more reports, as soon as the answer is too long.
    const auto tooLong = [this] {
        // Runs on the headers and again whenever data arrives. A declared length over the limit
        // ends the fetch before the body is read; the count of waiting bytes covers an answer that
        // declares no length or too small a one. The null test handles a report that finds no
        // reply held.
        if (m_pictureReply
            && (m_pictureReply->contentLength() > HttpSession::MAX_PICTURE_BYTES
                || m_pictureReply->bytesAvailable() > HttpSession::MAX_PICTURE_BYTES))
            m_pictureReply.reset();
    };
    listener.metaData = tooLong;
    listener.readyRead = tooLong;
    listener.finished = [this, url] {
        // Destroyed on the way out, inside its own report, which a reply allows.
        const std::unique_ptr<NetworkAccess::Reply> reply = std::move(m_pictureReply);
        // On an error the card keeps what fillUserCard put there, and no message is shown.
        if (reply->error() != NetworkAccess::NoError)
            return;
        QPixmap picture;
        // Data that does not decode as an image is dropped, and "source" then still names the
        // picture on show.
        if (picture.loadFromData(reply->readAll())) {
            setUserPicture(picture);
            m_imgUser->setProperty("source", url.toString());
        }
    };
    // A newer card's fetch takes the place of one under way.
    m_pictureReply = m_net->send(std::move(request), std::move(listener));
}

// Nothing happens while an opening slide plays, because the drawer could not be closed then. A
// closing drawer has already cleared isHomeMenuOpen, so the popup appears at once. An empty
// modeText reaches the popup as an invalid QVariant.
void HomeDrawer::signIn(const QString &modeText)
{
    const bool open = AppModel::getInstance().isHomeMenuOpen;
    if (open && isSliding())
        return;
    if (open)
        close();
    Popup *popup = UiRegistry::createPopup(
        QString(SIGN_IN_POPUP), modeText.isEmpty() ? QVariant() : QVariant(modeText));
    popup->open(m_screen, true);
}

// Unlike signIn, this opens the popup first and closes the drawer after it, so a tap during a
// slide still brings up the sign-in. For a registered user it passes the e-mail address to the
// profile screen.
void HomeDrawer::userCardTapped()
{
    if (!isSignedIn()) {
        UiRegistry::createPopup(QString(SIGN_IN_POPUP), QString(DROPBOX_LOGIN))
            ->open(m_screen, true);
        if (!isSliding() && AppModel::getInstance().isHomeMenuOpen)
            close();
        return;
    }
    QVariantMap record { { QStringLiteral("profileEmailID"),
        AppModel::getInstance().gcmRegisteredEmailID } };
    m_screen->navigateToScreen_Handler(QStringLiteral("ProfileView"), record);
}

void HomeDrawer::syncTapped()
{
    // Done ahead of the checks, so the focused widget gets its focus-out event even when the tap
    // ends in a toast.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    // The connection is tested before the sign-in: a user who is offline and not registered sees
    // the toast and no sign-in popup.
    if (!isOnline()) {
        ToastNotification::ShowToastMessage(QString(NO_CONNECTION));
        return;
    }
    if (!isSignedIn()) {
        signIn(QString(DROPBOX_LOGIN));
        return;
    }
    UiRegistry::createPopup(QString::fromLatin1(SYNC_POPUP_NAME))->open(m_screen, true);
}

// Acts on the release and lets presses and moves pass. Releases on the layer are consumed even
// during a slide, when close() is not called, so they do not travel on to the screen beneath.
bool HomeDrawer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_grpDrawer) {
            if (isOpen())
                close();
            return true;
        }
        if (watched == m_grpUser) {
            userCardTapped();
            return true;
        }
        if (watched == m_grpSync) {
            syncTapped();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
