/*
 * Shows one conversation, one-to-one or group: a header, a column of bubbles over a wallpaper, and
 * the message input. Opening runs initialize() and creationComplete(), and the first activation
 * asks for the newest page; the data access answers over the TovraEvent bus, where
 * Tovra_Event_Handler() hands each answer to its handler. m_rows and m_bubbles run in parallel,
 * oldest first, and an index in them is also the bubble's place in m_listLayout. m_data decides
 * which conversation is open and of which kind. Sending and pushed notices go through m_traffic,
 * selection and menus through m_actions, and both call back into this screen. Leaving passes once
 * through removeSearchScreenEventListeners(), after which m_left turns late callbacks away.
 */
#include "com/views/UserChatView.h"

#include "bitmap/PictureFormat.h"
#include "com/components/HeaderHeight.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/OptionDropdownMenu.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/controls/dropdown/ChatScreenDropdownMenu.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/components/renderers/GroupChat/GroupChatRenderer.h"
#include "com/components/renderers/GroupChat/GroupMediaRenderer.h"
#include "com/components/renderers/ThumbnailCache.h"
#include "com/components/renderers/sharedNotes/AudioFileChatRenderer.h"
#include "com/components/renderers/sharedNotes/ChatRenderer.h"
#include "com/components/renderers/sharedNotes/MediaChatRenderer.h"
#include "com/events/TovraAbstractEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/Search/SearchRows.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/GroupInfoView.h"
#include "com/views/PushRouter.h"
#include "com/views/UserChatActions.h"
#include "com/views/UserChatTraffic.h"
#include "storage/StorageLocations.h"
#include "ui/LayoutCheck.h"
#include "ui/NextPaint.h"
#include "ui/ScreenStack.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <exception>

namespace {

using namespace Qt::StringLiterals;

constexpr QLatin1StringView kOptionClicked { "OPTION_CLICKED" };
constexpr QLatin1StringView kNoteEdit { "NOTE_EDIT" };
constexpr QLatin1StringView kBackClicked { "BACK_CLICKED" };
constexpr QLatin1StringView kDownloadDeleted { "DOWNLOAD_DELETED_SHARED_NOTE" };
constexpr QLatin1StringView kShowAttachment { "SHOW_ATTACHMENT_ITEM" };
// markRead() appends the group's number after the caret, so group 12 goes out as
// "UPDATE_GROUP_TABLE^12".
constexpr QLatin1StringView kUpdateGroupTable { "UPDATE_GROUP_TABLE^" };
constexpr QLatin1StringView kTempPrefix { "temp_" };
// A drag down at the top of at least this much counts as a pull.
constexpr int kPullDistance = 24;

// One working connection is enough: this is true only when both flags are down. applyPictureRule()
// then skips the download and leaves the group icon.
bool isOffline()
{
    const AppModel &model = AppModel::getInstance();
    return !model.bWIFIConnected && !model.bNetConnected;
}

// Accepts the screen's data as an OptionDataClass or as a map with the same key names. From a map
// only these four fields are filled; a missing key gives a null string, and a value that is
// neither gives an empty map and so four null strings.
OptionDataClass optionDataOf(const QVariant &data)
{
    if (data.metaType() == QMetaType::fromType<OptionDataClass>())
        return data.value<OptionDataClass>();
    OptionDataClass out;
    const QVariantMap map = data.toMap();
    out.Mode = map.value(u"Mode"_s).toString();
    out.Type = map.value(u"Type"_s).toString();
    out.Action = map.value(u"Action"_s).toString();
    out.Option = map.value(u"Option"_s).toString();
    return out;
}

QString kindOf(const QVariantMap &row)
{
    return row.value(u"NotificationType"_s).toString();
}

// A px of 0 or less keeps the widget's own font size, which is what the zeros in sizesFor() ask
// for; QFont does not take such a pixel size.
void setPixelFont(QWidget *widget, int px, bool bold = false)
{
    QFont f = widget->font();
    f.setFamily(u"calibri"_s);
    if (px > 0)
        f.setPixelSize(px);
    f.setBold(bold);
    widget->setFont(f);
}

// QColor::name() gives the form style sheets read: 0x0094A7 becomes "#0094a7". The leading zeros
// are kept and an alpha byte is dropped.
QString hex(quint32 rgb)
{
    return QColor::fromRgb(rgb).name();
}

} // namespace

// --- Pure parts ---

UserChatView::Sizes UserChatView::sizesFor(const QString &deviceRes)
{
    // The numbers are filled in by position, so changing the order of the fields in Sizes changes
    // their meaning here. Zero stands for "not given": a zero font keeps the widget's own size,
    // and a zero in the last place makes applySizes() measure the Send label instead. A resolution
    // that matches none of the tests takes the last row.
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return { 62, 40, 42, 36, 120, 120, 20, 130 };
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return { 54, 30, 30, 26, 90, 80, 15, 90 };
    if (deviceRes == ResolutionManager::HIGH)
        return { 48, 28, 27, 23, 80, 80, 10, 0 };
    if (deviceRes == ResolutionManager::MEDIUM)
        return { 44, 0, 0, 0, 75, 64, 10, 0 };
    // "LOW": Send is at least as wide as the smallest target a finger hits.
    return { 36, 24, 22, 19, 65, 64, 10, ReadableSize::LOW_TARGET_PX };
}

// The row is taken by reference because it may be rewritten: the caller must pass the stored row,
// not a copy, and read it again afterwards. A kind that is not listed here gets the plain text
// bubble.
ChatBubble *UserChatView::bubbleFor(
    QVariantMap &row, bool group, ChatBubbleHost *host, QWidget *parent)
{
    QString kind = kindOf(row);
    // Group rows may say "FILES" where one-to-one rows say "FILE". The word is put back into the
    // row, so whoever reads the row later meets one spelling. In a one-to-one chat "FILES" is left
    // alone and falls through to the text bubble.
    if (group && kind == u"FILES") {
        kind = u"FILE"_s;
        row.insert(u"NotificationType"_s, kind);
    }
    const bool media = kind == u"PICTURE" || kind == u"VIDEO";
    const bool voiceOrFile = kind == u"VOICE" || kind == u"FILE";
    if (voiceOrFile)
        return new AudioFileChatRenderer(host, parent);
    // The cast gives both branches of the conditional one type; two unrelated renderer pointers
    // would not compile.
    if (group)
        return media ? static_cast<ChatBubble *>(new GroupMediaRenderer(host, parent))
                     : new GroupChatRenderer(host, parent);
    return media ? static_cast<ChatBubble *>(new MediaChatRenderer(host, parent))
                 : new ChatRenderer(host, parent);
}

void UserChatView::registerWithUi()
{
    // The factory builds a new screen each time it runs. A screen that was left cannot be used
    // again, because m_left is never reset.
    UiRegistry::registerScreen(QString(NAME), [] { return new UserChatView; });
}

// --- Building ---

UserChatView::UserChatView(QWidget *parent)
    : Screen(QString(NAME), parent)
    , m_header(new QWidget(this))
    , m_backArea(new QPushButton(m_header))
    , m_logo(new QLabel(m_backArea))
    , m_profileArea(new QPushButton(m_header))
    , m_imgHeader(new QLabel(m_profileArea))
    , m_lblTitle(new QLabel(m_profileArea))
    , m_lblSubtitle(new QLabel(m_profileArea))
    , m_headerLine(new QWidget(this))
    , m_buttonRow(new QWidget(m_header))
    , m_btnCopy(new QPushButton(m_buttonRow))
    , m_btnDelete(new QPushButton(m_buttonRow))
    , m_btnForward(new QPushButton(m_buttonRow))
    , m_btnAttach(new QPushButton(m_buttonRow))
    , m_btnMenu(new QPushButton(m_buttonRow))
    , m_body(new QWidget(this))
    , m_imgWallpaper(new QLabel(m_body))
    , m_scroller(new QScrollArea(m_body))
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
    , m_bi(new BusyIndicator(m_body))
    , m_messageArea(new QWidget(this))
    , m_txtMessage(new QPlainTextEdit(m_messageArea))
    , m_btnSend(new QPushButton(m_messageArea))
    , m_busyStrip(new WorkingLabel(this))
    , m_traffic(new UserChatTraffic(*this, this))
    , m_actions(new UserChatActions(*this, this))
    , m_readMarkTimer(new QTimer(this))
{
    // What this screen's children ask for must not reach the screen below.
    TovraEvent::destroyInstance();

    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // The selectors with "#" match the object names set further down, so a name changed there
    // loses its style without any message. The header and its line are missing here because
    // applyTints() colours them by view state.
    setStyleSheet(
        u"UserChatView { background: %1; }"
        "QPushButton#backArea, QPushButton#profileArea, QWidget#headerButtons QPushButton "
        "{ border: none; background: transparent; color: #FFFFFF; padding: 0px; }"
        "QPushButton#backArea:pressed, QPushButton#profileArea:pressed, "
        "QWidget#headerButtons QPushButton:pressed { background: rgba(255, 255, 255, 70); }"
        "QLabel#lblTitle, QLabel#lblSubtitle { color: #FFFFFF; background: transparent; }"
        "QWidget#messageArea { background: #FFFFFF; border-top: 1px solid #C8C8C8; }"
        "QPushButton#btnSend { border: none; background: #0094A7; color: #FFFFFF; }"
        "QPushButton#btnSend:pressed { background: #07C4D0; }"
        "QPushButton#btnSend:disabled { background: #9AA7A9; }"_s.arg(hex(BACKGROUND)));

    // Header: back area, profile area, buttons.
    m_header->setObjectName(u"header"_s);
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_headerLine->setObjectName(u"headerLine"_s);
    m_headerLine->setAttribute(Qt::WA_StyledBackground);
    m_headerLine->setFixedHeight(3);
    m_backArea->setObjectName(u"backArea"_s);
    m_backArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto *back = new QHBoxLayout(m_backArea);
    back->setContentsMargins(6, 0, 6, 0);
    back->addWidget(m_logo);
    // The labels lie on top of the buttons they belong to. Transparent to the mouse, they let the
    // press land on the button, so the whole area reacts and shows its pressed look.
    m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_profileArea->setObjectName(u"profileArea"_s);
    m_profileArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_imgHeader->setObjectName(u"imgHeader"_s);
    m_imgHeader->setAlignment(Qt::AlignCenter);
    m_lblTitle->setObjectName(u"lblTitle"_s);
    m_lblSubtitle->setObjectName(u"lblSubtitle"_s);
    for (QLabel *l : { m_imgHeader, m_lblTitle, m_lblSubtitle }) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Titles and subtitles hold names from people and groups. As plain text, a name such as
        // "<b>x</b>" is shown as typed and not read as markup.
        l->setTextFormat(Qt::PlainText);
    }
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addStretch(1);
    texts->addWidget(m_lblTitle);
    texts->addWidget(m_lblSubtitle);
    texts->addStretch(1);
    auto *profile = new QHBoxLayout(m_profileArea);
    profile->setContentsMargins(4, 3, 4, 3);
    profile->setSpacing(8);
    profile->addWidget(m_imgHeader, 0, Qt::AlignVCenter);
    profile->addLayout(texts, 1);

    m_buttonRow->setObjectName(u"headerButtons"_s);
    // The word is what headerButtonClicked() receives, and it is also the tooltip and the label
    // when no icon is found. The icon name is only the lookup key and may differ, as with
    // "Delete_Chat" and "Delete".
    const struct
    {
        QPushButton *button;
        const char *objectName;
        const char *word;
        const char *icon;
    } buttons[] {
        { m_btnCopy, "btnCopy", "Copy_Text", "Copy_Text" },
        { m_btnDelete, "btnDelete", "Delete_Chat", "Delete" },
        { m_btnForward, "btnForward", "Forward_Chat", "Forward" },
        { m_btnAttach, "btnAttach", "Attach", "Attach" },
        { m_btnMenu, "btnMenu", "Menu", "Menu" },
    };
    auto *row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const auto &b : buttons) {
        b.button->setObjectName(QLatin1StringView(b.objectName));
        b.button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b.button->setToolTip(QLatin1StringView(b.word));
        const QImage &icon = HeaderIconModel::getInstance().getIcon(b.icon);
        if (icon.isNull())
            b.button->setText(QLatin1StringView(b.word));
        else
            b.button->setIcon(QPixmap::fromImage(icon));
        row->addWidget(b.button);
        const QString word = QLatin1StringView(b.word);
        connect(b.button, &QPushButton::clicked, this, [this, word] {
            if (!m_left)
                m_actions->headerButtonClicked(word);
        });
    }

    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    header->addWidget(m_backArea);
    header->addWidget(m_profileArea, 1);
    // In selection mode the buttons keep to the right.
    header->addStretch();
    header->addWidget(m_buttonRow);

    // Body: the wallpaper behind the list, the busy indicator over it.
    m_body->setObjectName(u"body"_s);
    m_imgWallpaper->setObjectName(u"imgWallpaper"_s);
    m_imgWallpaper->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The chat scrolls over its wallpaper.
    LayoutCheck::markOverlay(m_imgWallpaper);
    m_imgWallpaper->hide();
    m_scroller->setObjectName(u"chatScroller"_s);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and its list stay transparent, otherwise they would cover the wallpaper
    // label that lies behind them.
    m_scroller->setStyleSheet(u"QScrollArea#chatScroller, QWidget#chatList "
                              "{ background: transparent; }"_s);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_list->setObjectName(u"chatList"_s);
    m_list->setAutoFillBackground(false);
    m_listLayout->setContentsMargins(0, 6, 0, 6);
    m_listLayout->setSpacing(4);
    // The stretch stays the last item, since bubbles are inserted in front of it; it keeps a short
    // chat at the top. Nothing may be added ahead of the bubbles, because a row's index is used
    // directly as its index in this layout.
    m_listLayout->addStretch(1);
    m_scroller->setWidget(m_list);
    // The viewport is watched for the wheel and the drags that pull for older rows, the body for
    // its resizes. makeBubble() adds the same filter to each bubble, as a bubble receives the
    // mouse events over it.
    m_scroller->viewport()->installEventFilter(this);
    m_bi->setObjectName(u"bi"_s);
    m_bi->raise();
    m_body->installEventFilter(this);

    // Message area.
    m_messageArea->setObjectName(u"messageArea"_s);
    m_messageArea->setAttribute(Qt::WA_StyledBackground);
    m_txtMessage->setObjectName(u"txtMessage"_s);
    m_txtMessage->setPlaceholderText(tr("Type a message"));
    m_txtMessage->setTabChangesFocus(true);
    m_btnSend->setObjectName(u"btnSend"_s);
    m_btnSend->setText(tr("Send"));
    m_btnSend->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto *message = new QHBoxLayout(m_messageArea);
    message->setContentsMargins(6, 6, 6, 6);
    message->setSpacing(6);
    message->addWidget(m_txtMessage, 1);
    message->addWidget(m_btnSend);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_headerLine);
    column->addWidget(m_body, 1);
    column->addWidget(m_messageArea);

    // The strip belongs to no layout, so it floats over the column and takes no room;
    // showBusyStrip() has to raise it.
    m_busyStrip->hide();

    // In selection mode the first tap only leaves that mode. Otherwise the pop waits for the event
    // loop, so the click of a button this screen owns has returned before the screen goes.
    connect(m_backArea, &QPushButton::clicked, this, [this] {
        if (m_left)
            return;
        clearFocus();
        if (isSelectionModeOn())
            m_actions->backInSelectionMode();
        else
            popAfterLayout();
    });
    connect(m_profileArea, &QPushButton::clicked, this, [this] {
        if (!m_left)
            m_actions->optionClicked(u"View_Profile"_s);
    });
    connect(m_btnSend, &QPushButton::clicked, this, [this] {
        if (!m_left)
            m_traffic->sendClicked();
    });

    // With an interval of 0 it fires on the loop's next turn after start(), which
    // firstActivation() calls once the screen was painted. Started again before it fires, it still
    // fires once.
    m_readMarkTimer->setSingleShot(true);
    m_readMarkTimer->setInterval(0);
    connect(m_readMarkTimer, &QTimer::timeout, this, &UserChatView::markReadWhenDue);

    applyViewState();
    // m_data is still empty here, so this is the picture for a single user; initialize() picks the
    // right one through applyPictureRule().
    setPicture(defaultPicture(), QString());
}

UserChatView::~UserChatView()
{
    // Covers a screen destroyed without having been deactivated. After onDeactivated() the m_left
    // flag makes this call return at once.
    removeSearchScreenEventListeners();
    // The bubbles go with the screen's widgets, after this.
    letGoOfRows();
}

// --- Opening ---

void UserChatView::onDataChanged()
{
    // Only the first data opens the screen. Without this check, new data would attach the
    // listeners and run the opening steps a second time.
    if (m_opened)
        return;
    m_opened = true;
    m_data = optionDataOf(data());
    initialize();
    creationComplete();
}

void UserChatView::initialize()
{
    AppModel &model = AppModel::getInstance();
    // A throw skips the steps that are left, but the screen stays open and creationComplete()
    // still runs. The listeners come early in the block because some of the later steps are
    // answered over the bus before their call returns.
    try {
        model.sharedID.clear();
        m_gcm = model.renewGcmLib();
        m_traffic->attach(m_gcm);

        TovraEvent &bus = TovraEvent::getInstance();
        // Removing first keeps the handler from being registered twice, which would run each
        // answer twice.
        bus.removeEventListener(TovraEvent::TOVRA_EVENT, this, &UserChatView::Tovra_Event_Handler);
        bus.addEventListener(TovraEvent::TOVRA_EVENT, this, &UserChatView::Tovra_Event_Handler);
        bus.addEventListener(TovraEvent::ON_ERROR, this, &UserChatView::onError_Handler);

        m_actions->attach();
        connect(m_scroller->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &UserChatView::onScrollPositionChanged);

        // This only puts the text in; the strip stays hidden until showBusyStrip() is called.
        m_busyStrip->showBusy(QString(LOADING));
        m_busyStrip->hide();

        if (isGroupChat()) {
            // A group opened by its id alone, as from an "OPEN_GROUP" notice, carries
            // GET_GROUP_INFO where the title belongs. The title is left empty so that word is
            // never shown, and groupTitleAnswer() fills in the stored one.
            const bool unknown = m_data.Action == GET_GROUP_INFO;
            setHeaderTexts(unknown ? QString() : m_data.Action, QString(GROUP_SUBTITLE));
            // Answered before the call returns, so the stored title and
            // picture are there for the steps below.
            if (unknown)
                ShareDAO().getGroupTitle(m_data.Type);
        } else {
            setHeaderTexts(m_data.Action, m_data.Type);
        }

        applySizes();
        applyPictureRule();
        const QString wallpaper = model.userWallpaperFileName;
        showWallpaper(wallpaper.isEmpty() ? QString() : MediaFolder::find(wallpaper));

        if (Stage *stage = Stage::of(this)) {
            // The stage is remembered so that the listeners can be taken off the same one on
            // leaving, even if the screen is no longer inside it by then.
            m_keyboardStage = stage;
            m_keyboardListener
                = stage->softKeyboardNotice().addEventListener(QString(SoftKeyboardEvent::OPENED),
                    this, [this](const SoftKeyboardEvent &e) { onSoftKeyboard(e); });
            stage->softKeyboardNotice().addEventListener(QString(SoftKeyboardEvent::CLOSED), this,
                [this](const SoftKeyboardEvent &e) { onSoftKeyboard(e); });
        }
    } catch (const std::exception &e) {
        ToastNotification::ShowToastMessage(INIT_ERROR + QString::fromUtf8(e.what()));
    }
}

void UserChatView::creationComplete()
{
    m_complete = true;
    try {
        if (isGroupChat()) {
            ToastNotification::ClearNotification(u"NEW_USER_ADDED_TO_GROUP"_s);
            ToastNotification::ClearNotification(u"GROUP_MESSAGE"_s);
        }
        // A busy partner's unread rows cost a commit with its disk syncs:
        // a one-to-one chat is marked read once its first page is on screen
        // (firstActivation()).
        if (isGroupChat())
            markRead();
        else
            m_readMarkDue = true;
        // Until the answer reaches friendStatus(), m_userIsActiveStatus keeps its old value, and
        // sendClicked() and the attach button go by it.
        askStatus();
    } catch (const std::exception &e) {
        ToastNotification::ShowToastMessage(CREATION_ERROR + QString::fromUtf8(e.what()));
    }
}

// A screen that comes up before it was given data is opened here instead of in onDataChanged().
// m_opened and m_bViewLoaded make each part run once, so a later activation loads nothing again.
void UserChatView::onActivated()
{
    if (!m_opened) {
        m_opened = true;
        m_data = optionDataOf(data());
        initialize();
        creationComplete();
    }
    if (!m_bViewLoaded)
        firstActivation();
}

void UserChatView::firstActivation()
{
    m_bViewLoaded = true;
    // ShowResults_Handler() or pageFailed() hides it again. Every outcome of the request has to
    // end in one of the two, or the indicator would stay.
    m_bi->show();
    if (!requestPage(0))
        pageFailed();
    AppModel::getInstance().isScreenLoading = false;
    // After the paint, from a timer: the loop turns once between the two,
    // so what came in while the page was made is handled first.
    if (m_readMarkDue) {
        // The screen may be destroyed before the paint comes; the guarded pointer is then null and
        // nothing is started.
        NextPaint::after(this, [view = QPointer(this)] {
            if (view)
                view->m_readMarkTimer->start();
        });
    }
}

// Both the timer and leaving the screen end up here. markRead() lowers the flag, so the read mark
// is written once, whichever comes first; for a group the flag is never raised.
void UserChatView::markReadWhenDue()
{
    if (m_readMarkDue)
        markRead();
}

void UserChatView::onDeactivated()
{
    removeSearchScreenEventListeners();
}

void UserChatView::removeSearchScreenEventListeners()
{
    if (m_left)
        return;
    // A screen left before it was painted still marks its chat read.
    markReadWhenDue();
    // Raised before the detaching starts, so a callback that arrives during it is already turned
    // away. It also makes a second call of this method do nothing.
    m_left = true;
    AppModel &model = AppModel::getInstance();
    // A screen that was never opened has attached nothing, and it must not clear the selection
    // flag, which is shared by the whole app.
    if (m_opened) {
        m_traffic->detach();
        m_actions->detach();
        model.isChatSelectionModeOn = false;
    }
    TovraEvent::getInstance().removeEventListener(
        TovraEvent::TOVRA_EVENT, this, &UserChatView::Tovra_Event_Handler);
    TovraEvent::getInstance().removeEventListener(
        TovraEvent::ON_ERROR, this, &UserChatView::onError_Handler);
    if (m_gcm)
        m_gcm->removeEventListeners(this);
    disconnect(m_scroller->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &UserChatView::onScrollPositionChanged);
    if (auto *stage = qobject_cast<Stage *>(m_keyboardStage.data()))
        stage->softKeyboardNotice().removeEventListeners(this);
    // Deleting the running download keeps its picture from arriving at a screen that was left.
    delete m_fetch;
    m_fetch = nullptr;
}

// --- Bus ---

void UserChatView::Tovra_Event_Handler(const TovraAbstractEvent &event)
{
    const auto *payload = event.dataAs<OptionDataClass>();
    if (!payload || m_left)
        return;
    // A copy: a handler may broadcast again and the payload goes with it.
    const OptionDataClass data = *payload;
    // These refer to the local copy and so stay valid while a handler broadcasts. Several rows
    // test the mode as well because one action serves two answers: REFRESH_DATA means a changed
    // item or a cleared conversation depending on it.
    const QString &action = data.Action;
    const QString &mode = data.Mode;
    // In this order; the first row that matches handles the answer.
    if (action == kOptionClicked && mode == kNoteEdit) {
        clearFocus();
        m_actions->optionClicked(data.Option);
    } else if (action == ShareDAO::USER_IS_FRIEND) {
        friendStatus(data, true);
    } else if (action == ShareDAO::USER_IS_NOT_FRIEND) {
        friendStatus(data, false);
    } else if (action == ShareDAO::NAVIGATE_BACK) {
        popAfterLayout();
    } else if (action == kBackClicked) {
        if (isSelectionModeOn())
            m_actions->backInSelectionMode();
        else
            popScreen();
    } else if (action == ShareDAO::REFRESH_DATA && mode == ShareDAO::ITEM_DELETED_UPDATED) {
        refreshStep();
    } else if (action == ShareDAO::REFRESH_DATA && mode == ShareDAO::CONVERSATION_CLEARED) {
        m_actions->conversationCleared();
    } else if (action == kDownloadDeleted && mode == ShareDAO::START_SHARE_DOWNLOAD) {
        m_traffic->offerDeletedNoteDownload();
    } else if (action == ShareDAO::REFRESH_CHAT_HISTORY) {
        refreshAnswer(data);
    } else if (action == ShareDAO::GET_CHAT_HISTORY && mode == ShareDAO::CONTACTS) {
        ShowResults_Handler(data);
    } else if (action == kShowAttachment) {
        m_traffic->showAttachment(data);
    } else if (action == ShareDAO::GET_GROUP_TITLE) {
        groupTitleAnswer(data);
    }
}

// The payload may be an error object or a bare string. With any other type the text stays empty
// and the popup still opens.
void UserChatView::onError_Handler(const TovraAbstractEvent &event)
{
    QString text;
    if (const auto *error = event.dataAs<ErrorDataClass>())
        text = error->strErrorMsg;
    else if (const auto *plain = event.dataAs<QString>())
        text = *plain;
    ErrorPopup::showError(text, this);
}

// The answer carries the partner's name in Mode, while this screen keeps it in Action. For a group
// only the status is used.
void UserChatView::friendStatus(const OptionDataClass &data, bool friendly)
{
    // A partner without a contact row answers without a name: the title
    // keeps the name the screen was opened with.
    if (!isGroupChat() && !data.Mode.isEmpty()) {
        m_data.Action = data.Mode;
        writeData();
        setTitle(m_data.Action);
    }
    setUserActiveStatus(friendly);
}

void UserChatView::groupTitleAnswer(const OptionDataClass &data)
{
    if (!isGroupChat())
        return;
    // Null and empty differ here: null means that no row was found, while an empty title that is
    // not null is taken over like any other.
    if (data.Mode.isNull()) {
        // No stored row: an unknown group shows an empty title and the group
        // icon; the data keeps asking on the next opening. A known one keeps
        // what it shows.
        if (m_data.Action == GET_GROUP_INFO) {
            setTitle(QString());
            applyPictureRule();
        }
        return;
    }
    // Replacing GET_GROUP_INFO in Action and Option marks the group as known. The picture rule
    // reads Option, so it must run after both are set.
    m_data.Action = data.Mode;
    m_data.Option = data.Option.isNull() ? QString(u""_s) : data.Option;
    writeData();
    setTitle(m_data.Action);
    applyPictureRule();
}

// --- History ---

bool UserChatView::requestPage(qint64 beforeRowId)
{
    // Every page statement that runs answers before the call returns (an
    // empty page too): no answer means it failed.
    m_pageAnswered = false;
    ShareDAO dao;
    const QString &me = AppModel::getInstance().gcmRegisteredEmailID;
    // With 0 the newest page is asked for, with a row id the page of rows before it. The two
    // first-page calls return no result, so only the answer flag tells whether they worked.
    // ShowResults_Handler() sets that flag during the call, which is why the bus listener must be
    // attached before any page is requested.
    bool ran = true;
    if (beforeRowId <= 0) {
        if (isGroupChat())
            dao.getGroupChatHistory(m_data.Type, 0);
        else
            dao.getUserChatHistory(me, m_data.Type, 0);
    } else if (isGroupChat()) {
        ran = dao.getGroupChatHistoryBefore(m_data.Type, beforeRowId);
    } else {
        ran = dao.getUserChatHistoryBefore(me, m_data.Type, beforeRowId);
    }
    return ran && m_pageAnswered;
}

void UserChatView::pageFailed()
{
    // The statement's toast is shown; the screen must not wait for good.
    m_bi->hide();
    // Left raised, this flag would make every later pull return before asking for a page.
    AppModel::getInstance().loadingMoreData = false;
}

// With rows on screen only what follows the last one is asked for, and refreshAnswer() appends it.
// With none there is no id to start from, so the first page is loaded instead and
// ShowResults_Handler() takes the answer.
void UserChatView::refreshStep()
{
    if (m_rows.isEmpty()) {
        m_count = 0;
        if (!requestPage(0))
            pageFailed();
        return;
    }
    const qint64 last = m_rows.last().value(u"rowid"_s).toLongLong();
    ShareDAO dao;
    if (isGroupChat())
        dao.refreshGrpChatHistory(m_data.Type, last);
    else
        dao.refreshUserChatHistory(AppModel::getInstance().gcmRegisteredEmailID, m_data.Type, last);
}

// The rows must go first: ShowResults_Handler() takes an empty list as the sign of a first page.
// With old rows left in place it would compare the ids of two conversations and drop those it
// thinks are already shown.
void UserChatView::reloadFromNewest()
{
    clearRows();
    if (!requestPage(0))
        pageFailed();
}

void UserChatView::markRead()
{
    if (isGroupChat()) {
        // Only a group id that is a whole number reaches the native side.
        if (m_gcm && PushRouter::isGroupId(m_data.Type))
            m_gcm->GroupMessage(kUpdateGroupTable + QString::number(m_data.Type.toLongLong()));
        return;
    }
    // Lowered whenever a one-to-one chat is marked read, also by a notice that comes before the
    // first paint, so the pending timer does not write the same mark again.
    m_readMarkDue = false;
    ShareDAO().updateChatViewedStatus(m_data.Type);
}

void UserChatView::askStatus()
{
    ShareDAO dao;
    if (isGroupChat())
        dao.getUsersGroupActiveStatus(AppModel::getInstance().gcmRegisteredUserID, m_data.Type);
    else
        dao.getusersFriendStatus(m_data.Type);
}

// The row must already be in m_rows at this index, and the bubble goes to the same index in the
// layout and in m_bubbles. setData() reads the row after bubbleFor(), which may have changed its
// kind.
ChatBubble *UserChatView::makeBubble(int index)
{
    ChatBubble *bubble = bubbleFor(m_rows[index], isGroupChat(), this, m_list);
    bubble->installEventFilter(this);
    m_listLayout->insertWidget(index, bubble);
    m_bubbles.insert(index, bubble);
    bubble->setData(m_rows.at(index));
    bubble->show();
    return bubble;
}

void UserChatView::addBubbles(int from, int count)
{
    if (count <= 0)
        return;
    // Each bubble shown would lay the whole list out again; the list is laid
    // out once, when the rows are all in.
    m_listLayout->setEnabled(false);
    // Going upwards puts each bubble at its final place. For 20 older rows in front of 50 shown
    // ones, indexes 0 to 19 are inserted one after the other and the old bubbles end at 20 to 69,
    // matching m_rows.
    for (int i = from; i < from + count; ++i)
        makeBubble(i);
    m_listLayout->setEnabled(true);
    // As the last bubble shown did; a hidden list is laid out when shown.
    if (m_list->isVisible())
        m_listLayout->activate();
}

void UserChatView::ShowResults_Handler(const OptionDataClass &data)
{
    // Set for an empty page too: it tells requestPage() that the statement ran, not that it found
    // anything.
    m_pageAnswered = true;
    // The flag is the whole app's: it is cleared even when the screen is
    // left before the next layout pass.
    const auto clearLoading = [] {
        AppModel &model = AppModel::getInstance();
        QTimer::singleShot(0, &model, [] { AppModel::getInstance().loadingMoreData = false; });
    };
    if (data.resultArr.isEmpty()) {
        m_bi->hide();
        clearLoading();
        return;
    }
    const bool first = m_rows.isEmpty();
    // Layout changes still waiting are carried out first. Otherwise the height noted here would be
    // too small, and the position restored below would be off.
    flushLayout();
    const int before = contentHeight();
    // Newest first: each row goes in front, so the page ends up oldest first.
    const qint64 oldest = first ? 0 : m_rows.first().value(u"rowid"_s).toLongLong();
    // The limit was taken before the loop because the first row changes with each insert. If the
    // oldest shown id is 51 and the answer is 51, 50, 49, then 51 is skipped and the list begins
    // 49, 50, 51.
    int added = 0;
    for (const QVariant &r : data.resultArr) {
        const QVariantMap row = r.toMap();
        // Rows already shown never come twice.
        if (!first && row.value(u"rowid"_s).toLongLong() >= oldest)
            continue;
        m_rows.insert(0, row);
        ++added;
    }
    addBubbles(0, added);
    m_bi->hide();
    if (first) {
        scrollToEnd();
    } else if (added > 0) {
        // Keeps the reader at the rows they were looking at. If the list grows from 1000 to 2600
        // pixels, the old first row now starts 1600 down; the list is scrolled to that point less
        // OLDER_PAGE_OVERLAP, so the end of the new page shows above it. Two turns of the loop
        // pass first, so that heights which settle late are counted.
        afterLayout([this, before] {
            afterLayout([this, before] {
                flushLayout();
                m_scroller->verticalScrollBar()->setValue(
                    contentHeight() - before - OLDER_PAGE_OVERLAP);
            });
        });
    }
    clearLoading();
}

void UserChatView::refreshAnswer(const OptionDataClass &data)
{
    appendRows(data.resultArr);
    scrollToEnd();
}

void UserChatView::appendRows(const QVariantList &rows)
{
    const int from = int(m_rows.size());
    // Only ids above the last row's are taken, so overlapping refreshes never show a row twice.
    // After row 240, an answer of 240, 241, 242 adds two rows. The answer must come oldest first:
    // with 242 ahead of 241, the second would be dropped.
    for (const QVariant &r : rows) {
        const QVariantMap row = r.toMap();
        if (!m_rows.isEmpty()
            && row.value(u"rowid"_s).toLongLong() <= m_rows.last().value(u"rowid"_s).toLongLong())
            continue;
        m_rows.append(row);
    }
    addBubbles(from, int(m_rows.size()) - from);
}

void UserChatView::removeRows(const QList<int> &indexes)
{
    QList<int> sorted = indexes;
    // Highest index first, so a removal does not shift those still to come. Duplicates are dropped
    // because removing index 5 twice would also take the row that moved into its place: 2, 5, 2
    // becomes 5, 2.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int i : std::as_const(sorted)) {
        if (i < 0 || i >= m_rows.size())
            continue;
        m_rows.removeAt(i);
        if (i < m_bubbles.size()) {
            ChatBubble *bubble = m_bubbles.takeAt(i);
            m_listLayout->removeWidget(bubble);
            bubble->hide();
            // The bubble disappears at once but is freed later from the event loop, since the
            // removal may have been started by one of its own events.
            bubble->deleteLater();
        }
    }
}

void UserChatView::clearRows()
{
    // Comes before the bubbles are dropped from the list, because it takes the row copies out of
    // them.
    letGoOfRows();
    for (ChatBubble *bubble : std::as_const(m_bubbles)) {
        m_listLayout->removeWidget(bubble);
        bubble->hide();
        bubble->deleteLater();
    }
    m_bubbles.clear();
    m_count = 0;
}

// Afterwards m_rows is empty while m_bubbles still holds its widgets, now without data. The caller
// must clear them, as clearRows() does, or be on its way out, as the destructor is.
void UserChatView::letGoOfRows()
{
    // A long pull holds every page: freeing its tens of thousands of rows
    // here would hold the screen still for a moment a finger feels. The
    // bubbles' copies go with them, or the last of them would be freed here.
    QList<QVariantMap> rows = std::exchange(m_rows, {});
    QList<QVariantMap> bubbleRows;
    bubbleRows.reserve(m_bubbles.size());
    for (ChatBubble *bubble : std::as_const(m_bubbles))
        bubbleRows.append(bubble->takeRow());
    // A smaller set is simply freed when the two local lists go out of scope.
    if (rows.size() >= ShareDAO::ROWS_FREED_ON_A_HELPER)
        SearchRows::releaseAll(std::move(rows), std::move(bubbleRows));
}

void UserChatView::deselectRow(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    // The stored row changes first, then the bubble gets it again, as a bubble works on its own
    // copy. Changing only the look would leave the two lists disagreeing about the selection.
    m_rows[index].insert(u"isSelected"_s, false);
    if (index < m_bubbles.size()) {
        m_bubbles.at(index)->setData(m_rows.at(index));
        m_bubbles.at(index)->setSelectedLook(false);
    }
}

// --- Paging ---

void UserChatView::onScrollPositionChanged(int value)
{
    if (value != m_lastScroll && !AppModel::getInstance().isChatSelectionModeOn)
        AppModel::getInstance().dispatchEvent(QString(AppModelEvent::IS_SCROLLING));
    m_lastScroll = value;
}

void UserChatView::pullPastTop()
{
    if (m_left)
        return;
    AppModel &model = AppModel::getInstance();
    QScrollBar *bar = m_scroller->verticalScrollBar();
    bar->setValue(0);
    // The pull itself moved the list.
    if (!model.isChatSelectionModeOn)
        model.dispatchEvent(QString(AppModelEvent::IS_SCROLLING));
    // The bar's maximum is only right once waiting layout changes are done; a list just filled
    // could still report 0 and refuse to page.
    flushLayout();
    // Rows that fit the list never page.
    if (bar->maximum() <= 0 || m_rows.isEmpty())
        return;
    if (model.loadingMoreData)
        return;
    // Raised before the request, because the answer comes during the call. ShowResults_Handler()
    // lowers it on a later turn of the loop, so the many wheel or move events of one pull ask for
    // one page only.
    model.loadingMoreData = true;
    m_count += ShareDAO::PAGE_SIZE;
    if (!isGroupChat())
        ShareDAO().updateChatViewedStatus(m_data.Type);
    // The rows just below the oldest shown one, whatever arrived or went
    // meanwhile.
    if (!requestPage(m_rows.first().value(u"rowid"_s).toLongLong()))
        pageFailed();
}

void UserChatView::scrollToEnd()
{
    // A list of 2600 pixels in a viewport of 800 is scrolled to 1800. This is done at once and
    // again on the loop's next turn, as bubbles may still change their height after the first pass
    // and leave the end out of view.
    const auto toEnd = [this] {
        flushLayout();
        const int diff = contentHeight() - m_scroller->viewport()->height();
        if (diff >= 0)
            m_scroller->verticalScrollBar()->setValue(diff);
    };
    toEnd();
    afterLayout(toEnd);
}

// The list's current height, with its margins. It is only up to date after flushLayout().
int UserChatView::contentHeight() const
{
    return m_list->height();
}

// Delivers the waiting layout requests of all widgets now instead of on the loop's next turn, so
// that heights and the scroll range can be read straight after rows were added or removed.
void UserChatView::flushLayout()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Runs the step on the loop's next turn with the layout up to date. It is dropped when the screen
// was left or destroyed in between, so nothing that must happen in every case belongs in it.
void UserChatView::afterLayout(std::function<void()> step)
{
    QTimer::singleShot(0, this, [this, step = std::move(step)] {
        if (m_left)
            return;
        flushLayout();
        step();
    });
}

// --- Selection state ---

bool UserChatView::isGroupChat() const
{
    // The kind of chat is read from the data each time and stored nowhere else. When
    // switchToBuddy() clears Mode, every branch in this class follows from then on.
    return m_data.Mode == GROUP;
}

bool UserChatView::isSelectionModeOn() const
{
    return m_viewState == SELECTION_ON;
}

void UserChatView::setChatSelectionOn()
{
    m_viewState = QString(SELECTION_ON);
    // Each selection starts with Copy on offer, and setCopyButtonShown() may withdraw it later. It
    // is set before applyViewState(), which reads it.
    m_copyShown = true;
    applyViewState();
}

void UserChatView::setSelectionStateOff()
{
    m_viewState = QString(SELECTION_OFF);
    AppModel::getInstance().isChatSelectionModeOn = false;
    applyViewState();
}

void UserChatView::setCopyButtonShown(bool shown)
{
    m_copyShown = shown;
    m_btnCopy->setVisible(isSelectionModeOn() && shown);
}

void UserChatView::applyViewState()
{
    const bool on = isSelectionModeOn();
    m_profileArea->setVisible(!on);
    m_btnCopy->setVisible(on && m_copyShown);
    m_btnDelete->setVisible(on);
    m_btnForward->setVisible(on);
    updateAttachShown();
    applyTints();
}

// The two tints change places in selection mode: the header takes the light one and the line below
// it the dark one. The local names describe the normal state.
void UserChatView::applyTints()
{
    const bool on = isSelectionModeOn();
    const QString dark = hex(on ? TINT_LIGHT : TINT_DARK);
    const QString light = hex(on ? TINT_DARK : TINT_LIGHT);
    m_header->setStyleSheet(u"QWidget#header { background: %1; }"_s.arg(dark));
    m_headerLine->setStyleSheet(u"QWidget#headerLine { background: %1; }"_s.arg(light));
}

// Attach depends on both the view state and the partner's status, so each change of either one has
// to call this.
void UserChatView::updateAttachShown()
{
    m_btnAttach->setVisible(!isSelectionModeOn() && m_userIsActiveStatus);
}

void UserChatView::setUserActiveStatus(bool active)
{
    m_userIsActiveStatus = active;
    m_messageArea->setEnabled(active);
    updateAttachShown();
}

// Unlike setUserActiveStatus(), this leaves the message area enabled: a tap on Send still reaches
// sendClicked(), which answers with the hint that the user is not a friend.
void UserChatView::setPartnerUnfriended()
{
    m_userIsActiveStatus = false;
    updateAttachShown();
}

// --- Data ---

void UserChatView::setChatData(const OptionDataClass &data)
{
    // Neither the header nor the rows follow by themselves; a caller that changes the conversation
    // updates them too, as switchToBuddy() does.
    m_data = data;
    writeData();
}

void UserChatView::writeData()
{
    // The stack entry keeps it; the guard keeps this from opening again.
    const QSignalBlocker quiet(this);
    setData(QVariant::fromValue(m_data));
}

// --- Header ---

void UserChatView::setHeaderTexts(const QString &title, const QString &subtitle)
{
    m_lblTitle->setText(title);
    m_lblSubtitle->setText(subtitle);
}

void UserChatView::setTitle(const QString &title)
{
    m_lblTitle->setText(title);
}

QImage UserChatView::defaultPicture() const
{
    if (isGroupChat())
        return AppModel::getInstance().groupIcon();
    return CardIconModel::getInstance().getIcon("User_Pic");
}

void UserChatView::applyPictureRule()
{
    // A download still running belongs to the previous picture or conversation and must not
    // overwrite the one chosen now.
    delete m_fetch;
    m_fetch = nullptr;
    if (!isGroupChat()) {
        // thumbnails/<local part>.jpg, the local part one safe base name.
        const QString address = m_data.Type;
        // The part before the "@" names the file: "anna" looks for anna.jpg. With no "@", or with
        // one in first place, there is no name to look for and the default picture is shown.
        const qsizetype at = address.indexOf(u'@');
        const QString name = (at > 0 ? address.left(at) : QString()) + u".jpg"_s;
        const QString file = at > 0 && MediaFolder::isSafeName(name)
            ? MediaFolder::existingFileIn(MediaFolder::thumbnailFolder(), name)
            : QString();
        if (file.isEmpty())
            setPicture(defaultPicture(), QString());
        else
            showHeaderPictureFile(file);
        return;
    }
    // GET_GROUP_INFO in Option only says that the group's data is still to come, so it must not be
    // taken for a file name.
    const QString pic = m_data.Option == GET_GROUP_INFO ? QString() : m_data.Option;
    const QString safe = GroupInfoView::safePictureName(pic);
    if (!safe.isEmpty()) {
        const QString external = StorageLocations::externalMediaFolder();
        // The picture is looked for under its plain name first, then with "temp_" in front, the
        // name under which groupPictureChanged() looks for a changed picture.
        QString file = MediaFolder::existingFileIn(external, safe);
        if (file.isEmpty())
            file = MediaFolder::existingFileIn(external, kTempPrefix + safe);
        if (!file.isEmpty()) {
            showHeaderPictureFile(file);
            return;
        }
    }
    // The group icon is shown straight away. It stays if the picture cannot be fetched, and is
    // replaced when the download brings a usable image.
    setPicture(AppModel::getInstance().groupIcon(), QString());
    if (safe.isEmpty() || isOffline())
        return;
    const QUrl url = GroupInfoView::pictureUrl(safe);
    if (url.isEmpty())
        return;
    const QString address = url.toString(QUrl::FullyEncoded);
    m_fetch = new ThumbnailFetch(address, QString(), this);
    connect(m_fetch, &ThumbnailFetch::imageReady, this, [this, safe, address](const QImage &image) {
        // A picture chosen meanwhile stays.
        if (safe == m_data.Option && !image.isNull())
            setPicture(image, address);
    });
}

void UserChatView::clearHeaderPicture()
{
    delete m_fetch;
    m_fetch = nullptr;
    m_picture = QImage();
    m_pictureSource.clear();
    m_imgHeader->clear();
}

void UserChatView::showHeaderPictureFile(const QString &path)
{
    // Ends a running download as well, so a late image cannot replace the file shown here. An
    // empty path and an unreadable file both lead to the default picture.
    delete m_fetch;
    m_fetch = nullptr;
    const QImage image = path.isEmpty() ? QImage() : PictureFormat::read(path);
    if (image.isNull())
        setPicture(defaultPicture(), QString());
    else
        setPicture(image, path);
}

// The source is a file path or a download address, and empty for the default pictures. The
// unscaled image is kept so that each layout pass can scale from the original.
void UserChatView::setPicture(const QImage &image, const QString &source)
{
    m_picture = image;
    m_pictureSource = source;
    placePicture();
}

void UserChatView::placePicture()
{
    const Sizes s = sizesFor(AppModel::getInstance().deviceRes);
    const int headerHeight = m_header->height();
    int side = s.pictureSide;
    // A picture taller than the header is cut down to leave a small margin: with a header of 60, a
    // side of 80 becomes 54. The lower limit of 1 keeps a very low header from giving a negative
    // size.
    if (headerHeight > 0 && side > headerHeight)
        side = qMax(1, headerHeight - 6);
    m_imgHeader->setFixedSize(side, side);
    if (m_picture.isNull()) {
        m_imgHeader->clear();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Drawn in device pixels to stay sharp: a side of 80 at a ratio of 1.5 is painted on 120
    // pixels, and setDevicePixelRatio() below brings it back to 80 on screen.
    const QSize box(qRound(side * ratio), qRound(side * ratio));
    const QImage scaled
        = m_picture.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap masked(box);
    masked.fill(Qt::transparent);
    QPainter p(&masked);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(
        QRectF(QPointF(0, 0), QSizeF(box)), s.maskRadius * ratio, s.maskRadius * ratio);
    p.setClipPath(path);
    // The image fills the box and may stick out on one axis. A picture of 400 by 300 is scaled to
    // 160 by 120 for a box of 120, so it is drawn at -20 and loses 20 on each side.
    p.drawImage(
        QPoint((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2), scaled);
    // The painter has to finish before the pixmap it draws on is changed or handed over.
    p.end();
    masked.setDevicePixelRatio(ratio);
    m_imgHeader->setPixmap(masked);
}

// --- Wallpaper ---

void UserChatView::showWallpaper(const QString &path)
{
    m_wallpaper = path.isEmpty() ? QImage() : PictureFormat::read(path);
    // The path is kept only for an image that could be read; an unreadable file counts as no
    // wallpaper.
    m_wallpaperPath = m_wallpaper.isNull() ? QString() : path;
    m_imgWallpaper->setVisible(!m_wallpaper.isNull());
    placeBody();
}

// --- Layout ---

void UserChatView::applySizes()
{
    const Sizes s = sizesFor(AppModel::getInstance().deviceRes);
    m_bi->setSide(s.busySide);
    setPixelFont(m_txtMessage, s.messageFont);
    setPixelFont(m_lblTitle, s.titleFont, true);
    setPixelFont(m_lblSubtitle, s.subtitleFont);
    for (QPushButton *b : { m_btnCopy, m_btnDelete, m_btnForward, m_btnAttach, m_btnMenu }) {
        b->setFixedWidth(s.buttonWidth);
        // Two fifths of the button's width: 90 gives an icon of 36.
        const int icon = s.buttonWidth * 2 / 5;
        b->setIconSize(QSize(icon, icon));
    }
    setPixelFont(m_btnSend, s.messageFont > 0 ? s.messageFont * 4 / 5 : 0);
    // Where no width is given, its text and half a line either side: the
    // button's plain look has no margin of its own, so its own width put
    // "Send" edge to edge.
    const QFontMetrics sendMetrics(m_btnSend->font());
    // Measured after the font was set, as both the text width and the line height depend on it.
    m_btnSend->setFixedWidth(s.sendWidth > 0
            ? s.sendWidth
            : sendMetrics.horizontalAdvance(m_btnSend->text()) + sendMetrics.height());
    // The input's first height is its least.
    const QFontMetrics metrics(m_txtMessage->font());
    m_inputMinHeight = metrics.lineSpacing() * 2 + 12;
    m_txtMessage->setMinimumHeight(m_inputMinHeight);
    m_txtMessage->setFixedHeight(m_inputMinHeight);
}

void UserChatView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    layoutPass();
}

void UserChatView::layoutPass()
{
    const Stage *stage = Stage::of(this);
    // Before the screen sits on a stage, its own size stands in, so this can already run from an
    // early resize.
    const QSize stageSize = stage ? stage->size() : size();
    const AppModel &model = AppModel::getInstance();
    const int headerHeight = qMax(1,
        HeaderHeight::of(stageSize, model.deviceType, model.deviceRes, stage ? stage->dpi() : 0));
    // The order matters from here on: placePicture() limits the picture by the header's height,
    // and the width left for the texts depends on the back area, which is handled with the logo
    // first.
    m_header->setFixedHeight(headerHeight);
    HeaderHeight::fitLogo(
        m_logo, m_backArea, HeaderIconModel::getInstance().getIcon("TovraIcon"), headerHeight, 12);
    // What remains for the title: with a stage of 480, a back area of 100 and buttons of 160, it
    // is 190. Hidden buttons do not count in the size hint, and a narrow stage gives 0, not a
    // negative width.
    const int textWidth
        = qMax(0, stageSize.width() - m_backArea->width() - m_buttonRow->sizeHint().width() - 30);
    m_lblTitle->setMaximumWidth(textWidth);
    m_lblSubtitle->setMaximumWidth(textWidth);
    placePicture();
    placeBody();
    if (m_opened && !m_left)
        m_actions->updateLayout();
}

void UserChatView::placeBody()
{
    const QRect area = m_body->rect();
    m_scroller->setGeometry(area);
    m_imgWallpaper->setGeometry(area);
    if (!m_wallpaper.isNull() && !area.isEmpty()) {
        // Scaled to cover the area, then cut from the top left corner, so that the overflow is
        // lost at the right or at the bottom. Each pass starts from the unscaled image, so
        // repeated resizing does not blur it.
        m_imgWallpaper->setPixmap(QPixmap::fromImage(
            m_wallpaper
                .scaled(area.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                .copy(QRect(QPoint(0, 0), area.size()))));
    }
    // Stacking order from the back: wallpaper, list, busy indicator.
    m_imgWallpaper->lower();
    const int side = m_bi->width();
    m_bi->move((area.width() - side) / 2, (area.height() - side) / 2);
    m_bi->raise();
}

bool UserChatView::eventFilter(QObject *watched, QEvent *event)
{
    // Tested before m_left, so the body is still laid out properly while a screen that was left
    // remains visible.
    if (watched == m_body && event->type() == QEvent::Resize)
        placeBody();
    if (m_left)
        return Screen::eventFilter(watched, event);
    const bool atTop = m_scroller->verticalScrollBar()->value() == 0;
    switch (event->type()) {
    case QEvent::Wheel:
        if (watched == m_scroller->viewport() && atTop
            && static_cast<QWheelEvent *>(event)->angleDelta().y() > 0)
            pullPastTop();
        break;
    case QEvent::MouseButtonPress:
        // Screen coordinates are used because the events come from the viewport and from different
        // bubbles, each with its own origin. A value of -1 means that no pull can start: the press
        // was not at the top, or the drag has already been used.
        m_dragStartY = atTop ? static_cast<QMouseEvent *>(event)->globalPosition().y() : -1;
        break;
    case QEvent::MouseMove:
        if (m_dragStartY >= 0 && atTop
            && static_cast<QMouseEvent *>(event)->globalPosition().y() - m_dragStartY
                >= kPullDistance) {
            // One drag pulls once. A press at 300 pulls when the pointer reaches 324, and moving
            // on asks for nothing more until the next press.
            m_dragStartY = -1;
            pullPastTop();
        }
        break;
    case QEvent::MouseButtonRelease:
        m_dragStartY = -1;
        break;
    default:
        break;
    }
    // The events are only watched and still passed on, so scrolling and the bubbles' own clicks
    // keep working.
    return Screen::eventFilter(watched, event);
}

void UserChatView::onSoftKeyboard(const SoftKeyboardEvent &event)
{
    if (m_left)
        return;
    // The keyboard changes the room left for the list, so the newest message is brought back into
    // view both when it opens and when it closes.
    scrollToEnd();
    if (event.type() == SoftKeyboardEvent::CLOSED)
        clearFocus();
}

int UserChatView::headerBottom() const
{
    // QRect::bottom() is the last row inside the rectangle: a header at 0 with height 60 reports
    // 59, and the first free row is 60.
    return m_header->geometry().bottom() + 1;
}

QWidget *UserChatView::menuButton()
{
    return m_btnMenu;
}

QWidget *UserChatView::attachButton()
{
    return m_btnAttach;
}

QWidget *UserChatView::headerButtonRow()
{
    return m_buttonRow;
}

bool UserChatView::isBusyShown() const
{
    // Asks whether the indicator itself was hidden. isVisible() would also be false when only the
    // screen around it is not showing.
    return !m_bi->isHidden();
}

// --- Message area ---

QString UserChatView::messageText() const
{
    return m_txtMessage->toPlainText();
}

void UserChatView::setMessageText(const QString &text)
{
    // Setting the same text again would move the cursor to the start and discard the undo history.
    if (m_txtMessage->toPlainText() != text)
        m_txtMessage->setPlainText(text);
}

void UserChatView::clearMessageInput()
{
    m_txtMessage->clear();
    // setFixedHeight() replaces both the least and the greatest height, so after a send the input
    // is 20 pixels taller than it was at the opening.
    m_txtMessage->setFixedHeight(m_inputMinHeight + 20);
}

void UserChatView::clearFocus()
{
    // Without a stage around it, the screen takes the focus from its own focused child instead.
    if (Stage *stage = Stage::containing(this))
        stage->clearKeyboardFocus();
    else if (QWidget *focused = focusWidget())
        focused->clearFocus();
}

void UserChatView::closeMenus()
{
    if (ChatScreenDropdownMenu *menu = m_actions->menu())
        menu->close();
    if (AttachDropdownMenu *attach = m_actions->attachMenu())
        attach->close();
}

// --- Busy strip ---

void UserChatView::showBusyStrip(const QString &text)
{
    m_busyStrip->showBusy(text);
    m_busyStrip->show();
    m_busyStrip->raise();
}

void UserChatView::hideBusyStrip()
{
    m_busyStrip->hide();
}

// --- Navigation ---

ScreenStack *UserChatView::stack() const
{
    // Searches upwards through the parents and gives null when the screen is not inside a stack,
    // so callers must check the result.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *s = qobject_cast<ScreenStack *>(w))
            return s;
    return nullptr;
}

// Guards each move on the stack. A second tap on Back, or an answer that comes late, finds this
// screen no longer on top and so cannot remove the one that is.
bool UserChatView::isTopScreen() const
{
    ScreenStack *screens = stack();
    return screens && screens->activeScreen() == this;
}

void UserChatView::popScreen()
{
    if (isTopScreen())
        stack()->popScreen();
}

void UserChatView::popAfterLayout()
{
    // Bound to this screen, so it is dropped if the screen is destroyed first; popScreen() checks
    // again whether the screen is still on top.
    QTimer::singleShot(0, this, [this] { popScreen(); });
}

void UserChatView::popToFirstAndPush(const QString &name, const QVariant &data)
{
    ScreenStack *screens = stack();
    if (!screens || !isTopScreen())
        return;
    // The stack is held in a local variable because this screen may be taken out by the pop, and
    // stack() could then no longer find it through the parents. No member should be used after
    // this point; the same holds in replaceWith().
    screens->popToFirstScreen();
    screens->pushScreen(UiRegistry::screen(name), data);
}

void UserChatView::replaceWith(const QString &name, const QVariant &data)
{
    ScreenStack *screens = stack();
    if (!screens || !isTopScreen())
        return;
    screens->popScreen();
    screens->pushScreen(UiRegistry::screen(name), data);
}

void UserChatView::pushScreen(const QString &name, const QVariant &data)
{
    if (ScreenStack *screens = stack(); screens && isTopScreen())
        screens->pushScreen(UiRegistry::screen(name), data);
}

Popup *UserChatView::openPopup(const QString &name, const QVariant &data)
{
    Popup *popup = UiRegistry::createPopup(name, data);
    // If no popup could be created, nothing opens and the caller receives null.
    if (popup)
        popup->open(this, true);
    return popup;
}
