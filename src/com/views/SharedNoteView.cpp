/*
 * Runs a screen with two faces, chats and notes, which share one list, a title line and a row of
 * tabs. Tab taps, menu choices and data answers reach Tovra_Event_Handler over the TovraEvent bus;
 * it sorts them by action and mode, starts requests through the DAOs or m_traffic, and passes
 * answered rows to replaceRows, showPaged or refreshRecentChats. m_selectedItem names the open
 * list, and several answers are checked against it because they may arrive after the user has
 * moved on. m_rowList, m_rowHeights and, for paged lists, m_mainContactArr must agree index by
 * index. On entry hookUp comes first, then completeEntry picks the tab and list, then firstLoad
 * asks for its rows.
 */
#include "com/views/SharedNoteView.h"

#include "com/components/ScreenHeader.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/controls/ScrollEdgeHint.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/components/renderers/NotesListRenderer.h"
#include "com/components/renderers/sharedNotes/ContactsChatRenderer.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/components/renderers/sharedNotes/RowLook.h"
#include "com/components/renderers/sharedNotes/SharedNoteRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/ReadableSize.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/LayoutCheck.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Values of m_selectedItem, not texts for the user. completeEntry() compares the entry's Action
// with its own literals, and not all of them are equal to these: the Action "Shared Notes" selects
// "Shared", "Received Notes" selects "Received".
const QString kBuddies = u"Buddies"_s;
const QString kRequests = u"Requests"_s;
const QString kSuggestions = u"Suggestions"_s;
const QString kPhonebook = u"Phonebook"_s;
const QString kReceived = u"Received"_s;
const QString kShared = u"Shared"_s;
const QString kAllNotes = u"Show All Notes"_s;

// Texts on the tabs. They differ from the list names above ("Phone Book" against "Phonebook"), so
// a label can't stand in for m_selectedItem.
const QString kPhoneTabLabel = u"Phone Book"_s;
const QString kAllTabLabel = u"All Notes"_s;

// A plain line or bar: its whole rect in one colour.
void fill(QWidget *bar, QRgb colour)
{
    QPalette look = bar->palette();
    // fromRgb() ignores the alpha byte, so a plain 0x9F9F9F gives an opaque colour.
    look.setColor(QPalette::Window, QColor::fromRgb(colour));
    bar->setPalette(look);
    // A child widget does not paint its palette's Window colour by itself; without this the bar
    // would show its parent's ground.
    bar->setAutoFillBackground(true);
}

// One working connection is enough: offline means that both flags are false.
bool isOffline()
{
    const AppModel &model = AppModel::getInstance();
    return !model.bWIFIConnected && !model.bNetConnected;
}

void clearKinds(std::initializer_list<const char *> kinds)
{
    for (const char *kind : kinds)
        ToastNotification::ClearNotification(QString::fromLatin1(kind));
}

// The notifications that the buddies list answers: they are cleared whenever that list is loaded
// or refreshed.
void clearBuddyKinds()
{
    clearKinds({ "CONTACT_REQUEST_ACCEPTED", "MESSAGE", "CONTACT_UNFRIEND" });
}

OptionDataClass optionDataOf(const QVariant &data)
{
    // canConvert() also accepts types that merely convert, so the exact type is compared too.
    // Anything else is read as a map, of which only Mode and Action are taken; data that is no map
    // gives an empty map and leaves both empty.
    if (data.canConvert<OptionDataClass>()
        && data.metaType() == QMetaType::fromType<OptionDataClass>())
        return data.value<OptionDataClass>();
    OptionDataClass out;
    const QVariantMap map = data.toMap();
    out.Mode = map.value(u"Mode"_s).toString();
    out.Action = map.value(u"Action"_s).toString();
    return out;
}

// The conversation a recent-chat row stands for: its partner, or its group.
QString conversationOf(const QVariant &row)
{
    const QVariantMap record = row.toMap();
    // The prefix keeps a group's ShareID apart from a partner's key that happens to have the same
    // text.
    if (ContactsChatRenderer::isGroup(record))
        return u"GROUP:"_s + record.value(u"ShareID"_s).toString();
    return record.value(u"MyFriendsEmailID"_s).toString();
}

// Where a chat first stands in a list; a later row of it is another row.
void firstPlace(QHash<QString, qsizetype> &places, const QString &chat, qsizetype index)
{
    // insert() would overwrite the stored index. With this test a chat found at rows 2 and 7 stays
    // at 2.
    if (!places.contains(chat))
        places.insert(chat, index);
}

// The rows' layout kept a pixel between rows, unpainted.
constexpr int kRowGap = 1;

// Note rows tick their record in place, which the selection reads.
QVariant recordOf(const QVariant &row)
{
    return SharedNoteView::rowKindFor(row.toMap()) == SharedNoteView::RowKind::Note
        ? ItemRow::of(row).toVariant()
        : row;
}

ListItemRenderer *makeRenderer(SharedNoteView::RowKind kind, QWidget *parent)
{
    using Kind = SharedNoteView::RowKind;
    // SharedNote leaves the switch and takes the return below it, which also gives the function a
    // result for a value outside the enum.
    switch (kind) {
    case Kind::RecentChat:
        return new ContactsChatRenderer(parent);
    case Kind::Contact:
        return new ContactsRenderer(parent);
    case Kind::Note:
        return new NotesListRenderer(parent);
    case Kind::SharedNote:
        break;
    }
    return new SharedNotesItemRenderer_NEW(parent);
}

// One row of the list: the renderer of its record's kind, as high as that
// renderer wants; the rest of the row's extent is the gap to the next row.
class ShareCentralRow final : public ListItemRenderer
{
public:
    using ListItemRenderer::ListItemRenderer;

    // Null until the first setData().
    ListItemRenderer *row() const { return m_row; }

    void setData(const QVariant &data) override
    {
        // The list reuses a row for other records as it scrolls. While the kind stays the same the
        // inner renderer is only bound anew; a record of another kind replaces it.
        const SharedNoteView::RowKind kind = SharedNoteView::rowKindFor(data.toMap());
        const bool made = !m_row || kind != m_kind;
        if (made) {
            if (m_row) {
                // It may be the row whose tap reloads the list.
                m_row->hide();
                m_row->deleteLater();
            }
            m_row = makeRenderer(kind, this);
            m_kind = kind;
        }
        m_row->setData(data);
        place();
        // Shown once bound: showing lays a row out, and one laid out before
        // its texts came gives its text column the room of none.
        if (made)
            m_row->show();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The list may size the row before it has a record, when there is no inner renderer to
        // place.
        ListItemRenderer::resizeEvent(event);
        if (m_row)
            place();
    }

private:
    void place()
    {
        // The note row sizes by its width; the others by their own height.
        const int height = m_kind == SharedNoteView::RowKind::Note ? m_row->heightForWidth(width())
                                                                   : m_row->sizeHint().height();
        m_row->setGeometry(0, 0, width(), height);
    }

    ListItemRenderer *m_row = nullptr;
    // Means nothing while m_row is null; setData() tests m_row first for that reason.
    SharedNoteView::RowKind m_kind = SharedNoteView::RowKind::RecentChat;
};

// Which items of `places` (-1: none) make the longest run of rising places.
std::vector<bool> longestRising(const std::vector<qsizetype> &places)
{
    // tails[k]: the item ending the best run of length k + 1 found so far.
    std::vector<qsizetype> tails;
    // before[i] is the item that comes ahead of i in the best run ending at i, -1 if i starts one.
    std::vector<qsizetype> before(places.size(), -1);
    for (size_t i = 0; i < places.size(); ++i) {
        if (places[i] < 0)
            continue;
        // Finds the run that this place can extend, by binary search. For places {2, 0, 1, -1, 3}:
        // item 0 starts a run, item 1 replaces it as the lower start, item 2 extends that, item 3
        // is skipped, item 4 extends again, so items 1, 2 and 4 are kept. An equal place replaces
        // an end instead of extending the run, which keeps runs strictly rising.
        const auto at = std::lower_bound(tails.cbegin(), tails.cend(), places[i],
            [&places](qsizetype item, qsizetype place) { return places[item] < place; });
        const size_t length = at - tails.cbegin();
        if (length > 0)
            before[i] = tails[length - 1];
        if (length == tails.size())
            tails.push_back(qsizetype(i));
        else
            tails[length] = qsizetype(i);
    }
    std::vector<bool> kept(places.size(), false);
    // tails may mix the ends of different runs, so the run itself is read backwards through
    // before, from the end of the longest one. No usable place leaves tails empty and nothing
    // kept.
    for (qsizetype i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[i])
        kept[i] = true;
    return kept;
}

// A size of 0 or less leaves Qt's default size, as setPixelSize() takes positive values only.
QFont calibri(int pixels)
{
    QFont f(u"calibri"_s);
    if (pixels > 0)
        f.setPixelSize(pixels);
    return f;
}

} // namespace

// Each set is filled by position, so the numbers must follow the order of the fields in Metrics,
// and a new field needs a value in every set. A density not named here takes the last set, which
// is also the one for HIGH. Where applySizes() tests for a value above 0, a 0 leaves the widget as
// it was: a tabLine of 0 keeps the 4 px given in the constructor.
SharedNoteView::Metrics SharedNoteView::metricsFor(const QString &density)
{
    // Where the small classes set nothing, sizes in scale with HIGH stand in
    // for the layout's own, which a phone-sized window draws too small.
    // At "LOW" the bottom buttons are as high as the smallest target a finger
    // hits, the row around them 2 px more each side.
    if (density == u"LOW")
        return { 36, 49, 3, 20, 20, 20, ReadableSize::LOW_TARGET_PX + 4,
            ReadableSize::LOW_TARGET_PX, 60, ReadableSize::LOW_TARGET_PX };
    if (density == u"MEDIUM")
        return { 44, 59, 0, 24, 24, 22, 54, 44, 64, 0 };
    if (density == u"VERY_HIGH")
        return { 54, 84, 6, 28, 28, 28, 75, 65, 75, 0 };
    if (density == u"VERY_VERY_HIGH")
        return { 62, 109, 8, 35, 35, 36, 100, 85, 100, 0 };
    return { 48, 74, 0, 26, 26, 26, 60, 50, 70, 0 };
}

// A record's kind is told by the keys it has, whatever their values, and the order of the tests
// decides: a record with both MyFriendsEmailID and TYPE is a recent chat. A record with none of
// the three keys, an empty one included, counts as a shared note.
SharedNoteView::RowKind SharedNoteView::rowKindFor(const QVariantMap &row)
{
    if (row.contains(u"MyFriendsEmailID"_s))
        return RowKind::RecentChat;
    if (row.contains(u"TYPE"_s))
        return RowKind::Contact;
    if (row.contains(u"ColorCode"_s))
        return RowKind::Note;
    return RowKind::SharedNote;
}

void SharedNoteView::registerWithUi()
{
    UiRegistry::registerScreen(QString(NAME), [] { return new SharedNoteView; });
}

// Builds the widgets in their order from top to bottom. What depends on the face, such as visible
// buttons, sizes and bus listeners, waits for hookUp(), because the screen's data is not there
// yet.
SharedNoteView::SharedNoteView(QWidget *parent)
    : Screen(QString(NAME), parent)
    , m_traffic(nullptr)
{
    // The screen below must not hear what this one's children ask for.
    TovraEvent::destroyInstance();

    // No style sheet on the screen itself: one there would put every row
    // below it through the style sheet's rule matching, row by row. Plain
    // colours are painted or set in the palette of the widget they colour.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_scrHead = new ScreenHeader(this);
    column->addWidget(m_scrHead);

    m_topTitle = new QLabel(this);
    m_topTitle->setObjectName(u"topTitle"_s);
    m_topTitle->setAlignment(Qt::AlignCenter);
    RowLook::colourText(m_topTitle, QColor::fromRgb(0x0094A7));
    column->addWidget(m_topTitle);

    m_separator = new QFrame(this);
    m_separator->setObjectName(u"separator"_s);
    m_separator->setFixedHeight(1);
    fill(m_separator, 0x9F9F9F);
    column->addWidget(m_separator);
    m_separatorGap = new QWidget(this);
    // No height until applySizes() gives it one for the largest density.
    m_separatorGap->setFixedHeight(0);
    column->addWidget(m_separatorGap);

    // A chats list scrolled to its end holds a thousand rows: widgets are
    // kept for the rows in view only.
    m_dg = new ListRenderer(this);
    m_dg->setObjectName(u"dg"_s);
    m_dg->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The gaps between rows show the list's background, not the base colour.
    m_dg->viewport()->setBackgroundRole(QPalette::NoRole);
    m_dg->setItemRenderer([](QWidget *parent) { return new ShareCentralRow(parent); });
    // The list keeps a pointer to m_rowList, so rows are changed through m_rowList and not through
    // the list widget.
    m_dg->setList(&m_rowList);
    // Resizes of the viewport reach eventFilter(), which measures wrapped note titles again.
    m_dg->viewport()->installEventFilter(this);
    // The only stretched item of the column: the list takes whatever height the other widgets
    // leave.
    column->addWidget(m_dg, 1);

    m_buttonRow = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(4, 2, 4, 2);
    m_btnShare = new QPushButton(tr("Share"), m_buttonRow);
    m_btnShare->setObjectName(u"btnShare"_s);
    m_btnProfile = new QPushButton(tr("My Profile"), m_buttonRow);
    m_btnProfile->setObjectName(u"btnProfile"_s);
    m_btnBroadcast = new QPushButton(m_buttonRow);
    m_btnBroadcast->setObjectName(u"btnBroadcast"_s);
    m_btnFindUser = new QPushButton(m_buttonRow);
    m_btnFindUser->setObjectName(u"btnFindUser"_s);
    for (QPushButton *b : { m_btnShare, m_btnProfile })
        b->setStyleSheet(u"QPushButton { background: #0094A7; color: #FEFEFE; border: none; }"_s);
    // Pressed frames: the buttons are pictures, the frame is their only feedback.
    const auto pressedFrame = [](QPushButton *button) {
        button->setFlat(true);
        button->setStyleSheet(u"QPushButton { border: none; background: transparent; }"_s);
        auto *frame = new QFrame(button);
        frame->setStyleSheet(u"border: 2px solid #0094A7; border-radius: 4px;"_s);
        // While shown, the frame covers the whole button; without this attribute the mouse events
        // there would go to the frame.
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        frame->hide();
        QObject::connect(button, &QPushButton::pressed, frame, [frame, button] {
            // Set at each press, since applySizes() may change the button's size after the frame
            // was made.
            frame->setGeometry(button->rect());
            frame->show();
        });
        QObject::connect(button, &QPushButton::released, frame, &QFrame::hide);
        return frame;
    };
    m_broadcastDown = pressedFrame(m_btnBroadcast);
    m_findUserDown = pressedFrame(m_btnFindUser);
    // A release outside the button ends the press without a released().
    m_btnBroadcast->installEventFilter(this);
    m_btnFindUser->installEventFilter(this);
    buttons->addWidget(m_btnShare, 1);
    buttons->addWidget(m_btnProfile, 1);
    buttons->addWidget(m_btnBroadcast);
    buttons->addWidget(m_btnFindUser);
    column->addWidget(m_buttonRow);
    // All four stay hidden until the face is known; otherwise buttons of the wrong face could show
    // first.
    m_btnShare->hide();
    m_btnProfile->hide();
    m_btnBroadcast->hide();
    m_btnFindUser->hide();
    connect(m_btnShare, &QPushButton::clicked, this, &SharedNoteView::onShareClicked);
    connect(m_btnProfile, &QPushButton::clicked, this, &SharedNoteView::onProfileClicked);
    connect(m_btnBroadcast, &QPushButton::clicked, this, &SharedNoteView::onNewGroupClicked);
    connect(m_btnFindUser, &QPushButton::clicked, this, &SharedNoteView::onFindUserClicked);

    m_tabLine = new QFrame(this);
    m_tabLine->setFixedHeight(4);
    fill(m_tabLine, 0x0094A7);
    column->addWidget(m_tabLine);
    m_optionList = new QScrollArea(this);
    m_optionList->setObjectName(u"optionList"_s);
    m_optionList->setFrameShape(QFrame::NoFrame);
    m_optionList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_optionList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // On the phone-book row the highlighted tab is the last one: it stays in
    // sight whenever the row is laid out anew.
    connect(
        m_optionList->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
            if (m_tabs == Tabs::Phonebook)
                m_optionList->horizontalScrollBar()->setValue(max);
        });
    // The tabs are a pixel higher than the row they sit in; the row cuts
    // that pixel off rather than scroll down to it.
    connect(
        m_optionList->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
            // setRange() makes the bar emit rangeChanged again, this time with a maximum of 0, so
            // the test also ends the recursion.
            if (max > 0)
                m_optionList->verticalScrollBar()->setRange(0, 0);
        });
    m_optionList->setWidgetResizable(true);
    m_optionStrip = new QWidget;
    auto *strip = new QHBoxLayout(m_optionStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(3);
    // The scroll area takes ownership of the strip here, which is why the strip was made without a
    // parent. Its layout is set before this call, as QScrollArea requires.
    m_optionList->setWidget(m_optionStrip);
    // The tabs run past the screen in the portrait chats view: the cut end
    // shows that the row goes on.
    ScrollEdgeHint::attach(m_optionList, QColor::fromRgb(0xFEFEFE), QColor::fromRgb(0x0094A7));
    column->addWidget(m_optionList);

    m_labNoData = new QLabel(this);
    m_labNoData->setObjectName(u"labNoData"_s);
    m_labNoData->setAlignment(Qt::AlignCenter);
    RowLook::colourText(m_labNoData, QColor::fromRgb(0x7A8590));
    // A QLabel has no clicked signal; eventFilter() turns a release on it into onNoticeTapped().
    m_labNoData->installEventFilter(this);
    m_labNoData->hide();
    // Shown centred over the empty list.
    LayoutCheck::markOverlay(m_labNoData);
    m_hgLoading = new BusyIndicator(this);
    m_hgLoading->hide();

    m_navigationDdMenu = new NavigationDropdownMenu(this);
    m_navigationDdMenu->setHostHeader(m_scrHead);

    m_traffic = new ShareCentralTraffic(*this, this);
}

// Covers a screen that is destroyed without having been deactivated. After a deactivation the
// guard in removeHandlers() stops the second run.
SharedNoteView::~SharedNoteView()
{
    removeHandlers();
}

void SharedNoteView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgb(0xFEFEFE));
}

// Runs for each new set of data, but the hook-up happens once. m_data is filled first because the
// entry steps read the Action from it.
void SharedNoteView::onDataChanged()
{
    m_data = optionDataOf(data());
    if (!m_hooked)
        hookUp();
}

// Stores m_data back as the screen's data, with this object's signals blocked so that its
// listeners don't take the screen's own note for new data. Afterwards the data is an
// OptionDataClass even if the screen was entered with a map.
void SharedNoteView::writeData()
{
    const QSignalBlocker quiet(this);
    setData(QVariant::fromValue(m_data));
}

// Notes the open chats list in the screen's data, so that whoever reads the data later finds the
// list last chosen and not the one of the entry.
void SharedNoteView::setScreenAction(const QString &action)
{
    m_data.Action = action;
    writeData();
}

// Before the first layout: the face's header and buttons, the sizes, the new
// push wrapper and this screen's handlers.
void SharedNoteView::hookUp()
{
    m_hooked = true;
    AppModel &model = AppModel::getInstance();
    const bool chats = chatsData();
    const QString name = chats ? u"Chats"_s : u"Share Central"_s;
    m_scrHead->screenName = name;
    m_navigationDdMenu->screenName = name;
    applyFaceControls(chats);
    m_btnShare->hide();
    updateButtonRow();
    applySizes();
    model.sharedID = QString();

    m_gcm = model.renewGcmLib();
    m_traffic->attach(m_gcm);

    TovraEvent &bus = TovraEvent::getInstance();
    // Removed before it is added, so that the handler is registered once and an event isn't
    // handled twice.
    bus.removeEventListener(TovraEvent::TOVRA_EVENT, this, &SharedNoteView::Tovra_Event_Handler);
    bus.addEventListener(TovraEvent::TOVRA_EVENT, this, &SharedNoteView::Tovra_Event_Handler);
    bus.addEventListener(TovraEvent::ON_ERROR, this, &SharedNoteView::onError_Handler);

    // Connected here and not in the constructor, as the counterpart of the disconnect in
    // removeHandlers().
    connect(m_dg->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &SharedNoteView::onListScrolled);
}

// Switches the three chats buttons together. The Share button is left to the callers, as its state
// depends on the open notes list and not on the face alone.
void SharedNoteView::applyFaceControls(bool chats)
{
    m_btnProfile->setVisible(chats);
    m_btnBroadcast->setVisible(chats);
    m_btnFindUser->setVisible(chats);
    updateButtonRow();
    if (chats) {
        const QString density = AppModel::getInstance().deviceRes;
        const QPixmap group = buttonPicture(u"NewGroup"_s, density);
        const QPixmap find = buttonPicture(u"FindUser"_s, density);
        m_btnBroadcast->setIcon(group);
        // Without an icon size the button would scale the picture down to the style's small
        // default. The device-independent size keeps a picture made for a dense screen at its
        // intended size.
        m_btnBroadcast->setIconSize(group.deviceIndependentSize().toSize());
        m_btnFindUser->setIcon(find);
        m_btnFindUser->setIconSize(find.deviceIndependentSize().toSize());
    }
}

// Runs once, from hookUp(). Fields of 0 are skipped where a widget already has a usable size of
// its own.
void SharedNoteView::applySizes()
{
    const Metrics m = metricsFor(AppModel::getInstance().deviceRes);
    m_hgLoading->setSide(m.busySide);
    m_optionList->setFixedHeight(m.tabRowHeight);
    if (m.tabLine > 0)
        m_tabLine->setFixedHeight(m.tabLine);
    m_topTitle->setFont(calibri(m.titleFont));
    m_btnProfile->setFont(calibri(m.buttonFont));
    // At MEDIUM the Share button is given 0, which calibri() takes as the default size, while My
    // Profile still gets buttonFont.
    m_btnShare->setFont(calibri(AppModel::getInstance().deviceRes == u"MEDIUM" ? 0 : m.buttonFont));
    m_labNoData->setFont(calibri(m.noticeFont));
    if (m.buttonRowHeight > 0)
        m_buttonRow->setFixedHeight(m.buttonRowHeight);
    if (m.shareProfileHeight > 0) {
        m_btnShare->setFixedHeight(m.shareProfileHeight);
        m_btnProfile->setFixedHeight(m.shareProfileHeight);
    }
    if (m.roundButtonWidth > 0) {
        m_btnBroadcast->setFixedWidth(m.roundButtonWidth);
        m_btnFindUser->setFixedWidth(m.roundButtonWidth);
    }
    if (m.roundButtonHeight > 0) {
        m_btnBroadcast->setFixedHeight(m.roundButtonHeight);
        m_btnFindUser->setFixedHeight(m.roundButtonHeight);
    }
    if (AppModel::getInstance().deviceRes == u"VERY_VERY_HIGH") {
        // The list starts 75 below the header, the rule 71 below it.
        m_topTitle->setFixedHeight(71);
        // With the title's 71, the line's 2 and the gap's 2 the list starts at 75.
        m_separator->setFixedHeight(2);
        m_separatorGap->setFixedHeight(2);
    }
}

// Three steps, each with a flag of its own, so a later activation repeats none of them. hookUp()
// has usually run already, from onDataChanged(). completeEntry() has to come before firstLoad(),
// which chooses its request by the m_selectedItem set there.
void SharedNoteView::onActivated()
{
    if (!m_hooked)
        hookUp();
    if (!m_complete) {
        m_complete = true;
        completeEntry();
    }
    if (!m_bViewLoaded) {
        m_bViewLoaded = true;
        firstLoad();
    }
}

void SharedNoteView::onDeactivated()
{
    removeHandlers();
}

// Completion: the menu's outside presses, the tab row and current list of
// the entry, the hints.
void SharedNoteView::completeEntry()
{
    if (!m_outsideTaps) {
        m_outsideTaps = true;
        // Filters the whole application, because a press that should close the menu can land on
        // any widget of the window.
        qApp->installEventFilter(this);
    }
    const QString &action = m_data.Action;
    if (chatsData()) {
        if (action == u"Phonebook") {
            // The number is the tab's place among the labels in showTabs(), here the fourth one. A
            // changed order of the labels must be followed here and in Option_clickHandler().
            showTabs(Tabs::Phonebook, 3);
            m_selectedItem = kPhonebook;

        } else if (action == u"Requests" || action == u"Buddy Requests") {
            showTabs(Tabs::Requests, 1);
            m_selectedItem = kRequests;
        } else if (action == u"Suggestions") {
            showTabs(Tabs::Suggestions, 2);
            m_selectedItem = kSuggestions;
        } else {
            // Also the way in for an empty or unknown Action.
            showTabs(Tabs::Buddies, 0);
            m_selectedItem = kBuddies;
        }
    } else {
        if (action == u"Shared Notes") {
            showTabs(Tabs::Notes, 1);
            m_selectedItem = kShared;
        } else if (action == u"Show All Notes") {
            showTabs(Tabs::Notes, 2);
            m_selectedItem = kAllNotes;
        } else {
            showTabs(Tabs::Notes, 0);
            // Without "Received Notes" as the Action the selection stays empty, although the first
            // tab is lit. firstLoad() still loads the received notes then, and a tap on that tab
            // loads them again, since an empty selection differs from kReceived.
            m_selectedItem = action == u"Received Notes" ? kReceived : QString();
        }
    }
    showCoachIfDue();
}

void SharedNoteView::firstLoad()
{
    AppModel &model = AppModel::getInstance();
    // Settles the face from the entry's data before a list is asked for.
    m_screenMode = chatsData() ? QString(SHOW_CONTACTS) : QString(SHARED_NOTES);
    // The tabs were made before the face was recorded; their width follows it.
    for (ShareOptionRenderer *tab : std::as_const(m_optionButtons))
        tab->applyWidth();
    m_scrHead->screenName = u"SharedNote"_s;
    if (chatsFace()) {
        if (m_selectedItem == kPhonebook) {
            emptyList();
            setBusyShown(true);
            m_traffic->loadPhonebookAtEntry();
        } else if (m_selectedItem == kRequests) {
            loadRequests();
        } else if (m_selectedItem == kSuggestions) {
            m_topTitle->setText(u"Buddy Suggestions"_s);
            emptyList();
            if (isOffline()) {
                setBusyShown(false);
                ToastNotification::ShowToastMessage(QString(OFFLINE_SUGGESTIONS));
            } else {
                // First of two steps: the answer to this is passed on in Tovra_Event_Handler() to
                // ask for the suggestions themselves.
                m_shareDao.getTovraRequests();
            }
        } else {
            loadBuddies(true);
        }
    } else if (m_selectedItem == kShared) {
        setShareButtonShown(false);
        emptyList();
        m_shareDao.getAllSharedNotes(u"SHARED"_s);
    } else if (m_selectedItem == kAllNotes) {
        setShareButtonShown(true);
        emptyList();
        // The rows do not come back from this call: they arrive on the bus with the mode
        // GET_ALL_NOTES.
        NotesDAO().getAllNotes();
    } else {
        if (m_selectedItem == kReceived) {
            setShareButtonShown(false);
            emptyList();
        }
        loadSharedNotes(u"RECEIVED"_s);
    }
    // Reached on every branch, the offline one included. It marks the screen as up, not its rows
    // as loaded.
    model.isScreenLoading = false;
}

void SharedNoteView::removeHandlers()
{
    // Stands before the guard, so it also works on a screen whose handlers are gone: the hint lets
    // presses through to what lies below it.
    if (m_coach)
        m_coach->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Nothing was added if hookUp() never ran, and a second call, such as the destructor's after a
    // deactivation, has nothing left to remove.
    if (m_removeCalled || !m_hooked)
        return;
    m_removeCalled = true;
    AppModel::getInstance().dispatchEvent(u"unloadListenIn"_s);
    m_traffic->detach();
    if (m_gcm)
        m_gcm->removeEventListeners(this);
    TovraEvent::getInstance().removeEventListener(
        TovraEvent::ON_ERROR, this, &SharedNoteView::onError_Handler);
    if (m_outsideTaps) {
        m_outsideTaps = false;
        qApp->removeEventFilter(this);
    }
    disconnect(m_dg->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &SharedNoteView::onListScrolled);
}

// --- Tabs ---

void SharedNoteView::showTabs(Tabs tabs, int selected)
{
    // Builds the row of tabs anew. m_optionRecords and m_optionButtons are filled in the same
    // order, which highlightTab() relies on when it uses one index for both.
    m_tabs = tabs;
    const QStringList labels = tabs == Tabs::Notes
        ? QStringList { u"Received"_s, u"Sent"_s, kAllTabLabel }
        : QStringList { u"Buddies"_s, u"Requests"_s, u"Suggestions"_s, kPhoneTabLabel };
    QList<QVariant> records;
    for (int i = 0; i < labels.size(); ++i)
        records.append(QVariantMap { { u"label"_s, labels[i] }, { u"selected"_s, i == selected } });
    m_optionRecords.assign(records);

    auto *strip = static_cast<QHBoxLayout *>(m_optionStrip->layout());
    for (ShareOptionRenderer *old : std::as_const(m_optionButtons)) {
        // Hidden at once so that old and new tabs don't show side by side; deleted later, so that
        // a tab whose own tap led here can finish its handler.
        old->hide();
        old->deleteLater();
    }
    m_optionButtons.clear();
    for (int i = 0; i < labels.size(); ++i) {
        auto *tab = new ShareOptionRenderer(m_optionStrip);
        strip->addWidget(tab);
        m_optionButtons.append(tab);
        tab->setData(records.at(i));
    }
}

// Replaces only the records whose flag flips: going from tab 0 to tab 2 touches records 0 and 2.
// An index past the last tab leaves none selected.
void SharedNoteView::highlightTab(int index)
{
    for (qsizetype i = 0; i < m_optionRecords.size(); ++i) {
        QVariantMap item = m_optionRecords.at(i).toMap();
        if (item.value(u"selected"_s).toBool() != (i == index)) {
            item.insert(u"selected"_s, i == index);
            m_optionRecords.replace(i, item);
        }
    }
    for (int i = 0; i < m_optionButtons.size(); ++i)
        m_optionButtons[i]->setSelected(i == index);
}

void SharedNoteView::scrollTabsTo(bool end)
{
    QScrollBar *bar = m_optionList->horizontalScrollBar();
    // maximum() is 0 while all tabs fit, and then both ends are the same place.
    bar->setValue(end ? bar->maximum() : 0);
}

void SharedNoteView::showNotesTabs()
{
    // A row of notes tabs that is already up keeps its selected tab.
    if (m_tabs != Tabs::Notes)
        showTabs(Tabs::Notes, 0);
}

// --- ShareCentralHost ---

void SharedNoteView::emptyList()
{
    replaceRows({});
    // The stored answer must go too, or the next scroll would append rows of the list just left.
    // The notice is not touched here, as replaceRows() hides it only when there are rows.
    m_mainContactArr.clear();
}

void SharedNoteView::setBusyShown(bool shown)
{
    m_hgLoading->setVisible(shown);
    // The indicator is in no layout and lies over the list, so it has to be brought to the front.
    if (shown)
        m_hgLoading->raise();
}

void SharedNoteView::showNoDataNotice(const QString &text)
{
    // The text goes in first, because setNoDataShown() fills in the default text when it finds
    // none.
    m_labNoData->setText(text);
    setNoDataShown(true);
}

void SharedNoteView::setNoDataShown(bool shown)
{
    // A text set earlier stays; the default is only for a label that has none yet.
    if (shown && m_labNoData->text().isEmpty())
        m_labNoData->setText(QString(NO_DATA_TEXT));
    m_labNoData->setVisible(shown);
    if (shown) {
        // The size must fit the text before the centre is worked out: a label 150 wide on a screen
        // of 400 goes to x = 125.
        m_labNoData->adjustSize();
        m_labNoData->move(
            (width() - m_labNoData->width()) / 2, (height() - m_labNoData->height()) / 2);
        m_labNoData->raise();
    }
}

void SharedNoteView::setShareButtonShown(bool shown)
{
    m_btnShare->setVisible(shown);
    updateButtonRow();
}

// An empty button row would leave a blank strip over the tabs.
void SharedNoteView::updateButtonRow()
{
    // isHidden() and not isVisible(): a button in a hidden row is never visible, so the row could
    // not come back once hidden. The two picture buttons need no test, as applyFaceControls()
    // shows them only together with My Profile.
    m_buttonRow->setVisible(!m_btnShare->isHidden() || !m_btnProfile->isHidden());
}

void SharedNoteView::showRows(const QVariantList &rows)
{
    // A late reply must not fill another tab's list.
    if (!chatsFace() || m_selectedItem != kSuggestions)
        return;
    replaceRows(rows);
}

void SharedNoteView::switchToChatsView()
{
    // The mode changes before the tabs are built, because their width follows the face.
    m_screenMode = QString(SHOW_CONTACTS);
    m_data.Mode = m_screenMode;
    writeData();
    showTabs(Tabs::Requests, 1);
    // The list of the other face goes, and the notice of its empty list.
    setNoDataShown(false);
    m_scrHead->label1()->setText(u"Chats"_s);
    m_scrHead->screenName = u"Chats"_s;
    m_navigationDdMenu->screenName = u"Chats"_s;
    m_btnShare->hide();
    applyFaceControls(true);
    followFaceWithCoach();
}

// Changes the header, the buttons and the stored mode, but not the tabs, which showNotesTabs()
// brings up, nor the rows.
void SharedNoteView::switchToNotesView()
{
    m_selectedItem = kReceived;
    setBusyShown(false);
    setNoDataShown(false);
    m_screenMode = QString(SHARED_NOTES);
    m_data.Mode = m_screenMode;
    writeData();
    m_scrHead->label1()->setText(u"Share Central"_s);
    m_scrHead->screenName = u"Share Central"_s;
    m_navigationDdMenu->screenName = u"Share Central"_s;
    applyFaceControls(false);
    followFaceWithCoach();
}

void SharedNoteView::pushScreen(const QString &name, const QVariant &data)
{
    // Without a stack among the ancestors the call does nothing.
    if (ScreenStack *stack = screenStack())
        stack->pushScreen(UiRegistry::screen(name), data);
}

// --- Lists ---

void SharedNoteView::loadBuddies(bool entry)
{
    clearBuddyKinds();
    // The share pop-up over this screen takes the buddies for itself.
    if (entry && AppModel::getInstance().topPopupName() == u"GCMSharePopup")
        m_shareDao.getTovraContacts();
    else
        m_shareDao.getRecentContactsChat();
}

void SharedNoteView::loadRequests()
{
    clearKinds({ "CONTACT_REQUEST" });
    m_shareDao.getTovraRequests();
}

void SharedNoteView::loadSharedNotes(const QString &kind)
{
    // Only opening the received notes clears their notifications; a look at the sent ones leaves
    // them.
    if (kind == u"RECEIVED")
        clearKinds({ "SHARED_NOTE" });
    m_shareDao.getAllSharedNotes(kind);
}

// The base must end with the opening bracket: "Received Notes (" and 3 give "Received Notes (3)".
void SharedNoteView::setTitle(const QString &base, qsizetype count)
{
    m_topTitle->setText(base + QString::number(count) + u')');
}

void SharedNoteView::replaceRows(const QVariantList &rows)
{
    // The selection belongs to the rows being replaced. If it were kept, Share would offer notes
    // that are no longer in the list.
    selectedShareNoteIDs.clear();
    selectedShareNoteTitles.clear();
    // A list of rows is no empty list: the notice of an earlier one goes.
    if (!rows.isEmpty())
        setNoDataShown(false);
    QVariantList records;
    records.reserve(rows.size());
    for (const QVariant &row : rows)
        records.append(recordOf(row));
    setRows(records);
}

void SharedNoteView::setRows(const QVariantList &records)
{
    // One height per record at the same index as in m_rowList, without the gap. Each insertion,
    // removal or replacement in one of them needs its match in the other.
    m_rowHeights.clear();
    m_rowHeights.reserve(records.size());
    for (const QVariant &record : records)
        m_rowHeights.append(rowHeightFor(record));
    // Before the list is told: a new list keeps the extents it is given.
    applyRowExtents();
    // A new list starts at its top; that is no scroll of the user's.
    const QScopedValueRollback own(m_ownScroll, true);
    m_rowList.assign(records);
}

void SharedNoteView::appendRows(const QVariantList &rows)
{
    QVariantList records;
    records.reserve(rows.size());
    for (const QVariant &row : rows) {
        records.append(recordOf(row));
        m_rowHeights.append(rowHeightFor(records.last()));
    }
    // Here the rows come before their extents, the reverse of setRows(): until the next call they
    // have the default extent that applyRowExtents() set earlier. The selection stays, since the
    // old rows do.
    m_rowList.append(records);
    applyRowExtents();
}

// Gives a row's height without making a widget for it. One hidden renderer per kind serves as
// ruler; it is made at first use and belongs to the screen.
int SharedNoteView::rowHeightFor(const QVariant &record)
{
    const QVariantMap fields = record.toMap();
    const RowKind kind = rowKindFor(fields);
    // A reference to the pointer, so that the assignment below fills the slot of the kind.
    // m_rulers is indexed by the enum's value and must have a slot for each kind.
    ListItemRenderer *&ruler = m_rulers[int(kind)];
    if (!ruler) {
        ruler = makeRenderer(kind, this);
        ruler->hide();
    }
    switch (kind) {
    case RowKind::RecentChat:
        return static_cast<ContactsChatRenderer *>(ruler)->heightFor(fields);
    case RowKind::Contact:
        return static_cast<ContactsRenderer *>(ruler)->heightFor(fields);
    case RowKind::SharedNote:
        return static_cast<SharedNotesItemRenderer_NEW *>(ruler)->heightFor(fields);
    case RowKind::Note:
        break;
    }
    // A note row's title wraps at the list's width.
    m_measuredWidth = m_dg->viewport()->width();
    ruler->setData(record);
    const int height = ruler->heightForWidth(m_measuredWidth);
    // The ruler lets go of the record, which it would otherwise hold until the next note is
    // measured.
    ruler->setData(QVariant());
    return height;
}

// Passes the heights on with the gap added to all rows but the last: heights of 60, 60 and 80
// become extents of 61, 61 and 80, with 61 as the default. For an empty list the default stays as
// it was.
void SharedNoteView::applyRowExtents()
{
    QList<int> extents = m_rowHeights;
    for (qsizetype i = 0; i + 1 < extents.size(); ++i)
        extents[i] += kRowGap;
    // Rows added before their extents are known take the first one's.
    if (!extents.isEmpty())
        m_dg->setItemExtent(m_rowHeights.first() + kRowGap);
    m_dg->setItemExtents(std::move(extents));
}

// The list's width changed: the note rows, whose titles wrap, are measured
// at the new one.
void SharedNoteView::measureAgain()
{
    // Negative as long as no note row was measured; the other kinds don't depend on the width. An
    // unchanged width has nothing to redo either.
    if (m_measuredWidth < 0 || m_dg->viewport()->width() == m_measuredWidth)
        return;
    bool changed = false;
    const QVariantList &records = m_rowList.items();
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (rowKindFor(records.at(i).toMap()) != RowKind::Note)
            continue;
        // Also stores the new width in m_measuredWidth, so the next resize is compared with it.
        const int height = rowHeightFor(records.at(i));
        changed = changed || height != m_rowHeights.at(i);
        m_rowHeights[i] = height;
    }
    if (changed)
        applyRowExtents();
}

// Keeps the whole answer and shows only its first rows. The rows in the list must stay the
// beginning of m_mainContactArr, in its order, because onListScrolled() takes the next page from
// the index where the list ends.
void SharedNoteView::showPaged(const QVariantList &rows)
{
    m_mainContactArr = rows;
    replaceRows(rows.mid(0, FIRST_ROWS));
}

// The first row speaks for the whole list.
bool SharedNoteView::showsRecentChats() const
{
    return !m_rowList.isEmpty() && rowKindFor(m_rowList.first().toMap()) == RowKind::RecentChat;
}

// The recent chats answered again (a pushed message, a refresh): the user
// keeps their place. Each conversation keeps its row, rebound only when its
// record changed, as far as the new order allows; the rows loaded so far stay
// loaded; the first row in view whose chat did not change (a changed one may
// move to the top) stays where it is on the screen, however many new chats
// come in above it.
void SharedNoteView::refreshRecentChats(const QVariantList &rows)
{
    // Maps each conversation to its first index in the new answer.
    QHash<QString, qsizetype> now;
    now.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        firstPlace(now, conversationOf(rows.at(i)), i);
    const auto indexNow = [&now](const QVariant &record) {
        const auto at = now.constFind(conversationOf(record));
        // -1 stands for a chat that the new answer no longer has.
        return at == now.cend() ? qsizetype(-1) : *at;
    };

    // A copy: the indexes into it stay valid while m_rowList is changed below.
    const QVariantList held = m_rowList.items();
    QScrollBar *bar = m_dg->scrollBar();
    const int position = bar->value();
    // At the top the view stays at the top, where new chats come in.
    qsizetype anchorAt = -1;
    QVariant anchor;
    int into = 0;
    const qint64 viewEnd = qint64(position) + m_dg->viewport()->height();
    qint64 top = 0;
    // Looks for the anchor among the rows in view. With heights of 60 and a position of 130, row 2
    // spans 122 to 181 and is the first in view, so into is 8. If its record changed, row 3 at 183
    // is tried, with into = -53, as it starts below the upper edge.
    for (qsizetype i = 0; position > 0 && i < held.size() && top < viewEnd; ++i) {
        const int height = m_rowHeights.value(i);
        const qsizetype at = indexNow(held.at(i));
        if (top + height - 1 >= position && at >= 0 && rows.at(at) == held.at(i)) {
            anchorAt = i;
            anchor = held.at(i);
            into = int(position - top);
            break;
        }
        top += height + kRowGap;
    }

    // The list reaches down to the last chat that was loaded.
    qsizetype shown = std::min<qsizetype>(FIRST_ROWS, rows.size());
    QHash<QString, qsizetype> made;
    made.reserve(held.size());
    for (qsizetype i = 0; i < held.size(); ++i) {
        firstPlace(made, conversationOf(held.at(i)), i);
        // If a loaded chat now stands at index 41, at least 42 rows are shown. A chat that is gone
        // gives -1 + 1 = 0 and changes nothing.
        shown = std::max(shown, indexNow(held.at(i)) + 1);
    }
    const QVariantList target = rows.mid(0, shown);

    // The longest run of chats whose order did not change keeps its rows;
    // the others go and come again at their new places.
    std::vector<qsizetype> placeNow(held.size(), -1);
    for (qsizetype i = 0; i < held.size(); ++i) {
        // Only the first row of a chat can be kept. A second one keeps the place -1 and is
        // removed, so that two rows never claim the same place.
        if (made.value(conversationOf(held.at(i))) == i)
            placeNow[i] = indexNow(held.at(i));
    }
    const std::vector<bool> kept = longestRising(placeNow);

    const QScopedValueRollback own(m_ownScroll, true);
    // After each step the row of the anchor is where it was on the screen, so
    // the rows in view keep their widgets throughout.
    const auto holdAnchor = [&] {
        // The start of the anchor's row plus the stored offset gives back the old view, wherever
        // the row is now.
        if (anchorAt >= 0)
            bar->setValue(int(m_dg->startOf(anchorAt)) + into);
    };
    // Removes from the end, in whole blocks, so the indexes in front of a block stay valid. With
    // kept = {yes, no, no, yes} the last row is passed over, then rows 1 and 2 go in one step.
    for (qsizetype end = held.size(); end > 0;) {
        if (kept[end - 1]) {
            --end;
            continue;
        }
        qsizetype begin = end - 1;
        while (begin > 0 && !kept[begin - 1])
            --begin;
        // An anchor below the block moves up by its length: 3 becomes 1 when rows 1 and 2 go. An
        // anchor inside the block is lost for now and may be found again among the insertions.
        if (anchorAt >= end)
            anchorAt -= end - begin;
        else if (anchorAt >= begin)
            anchorAt = -1;
        m_rowHeights.remove(begin, end - begin);
        m_rowList.remove(begin, end - begin);
        holdAnchor();
        end = begin;
    }
    // Before each step the rows ahead of i already match the target. Each kept chat has its place
    // within the target, in rising order, so the walk meets every one of them and the list ends as
    // long as the target.
    for (qsizetype i = 0; i < target.size(); ++i) {
        const QVariant &record = target.at(i);
        // What is left of the list before this step is the kept chats, in order.
        if (i < m_rowList.size() && conversationOf(m_rowList.at(i)) == conversationOf(record)) {
            // An equal record is left alone, which spares its row a new binding and a new
            // measurement.
            if (m_rowList.at(i) != record) {
                m_rowHeights[i] = rowHeightFor(record);
                m_rowList.replace(i, record);
            }
            continue;
        }
        // A row that comes in at or above the anchor pushes it down by one. If the anchor's own
        // row was removed, it is known again by its equal record.
        if (anchorAt >= i)
            ++anchorAt;
        else if (anchorAt < 0 && anchor.isValid() && record == anchor)
            anchorAt = i;
        m_rowHeights.insert(i, rowHeightFor(record));
        m_rowList.insert(i, record);
        holdAnchor();
    }
    // Stored whole, the list being its beginning, so that paging goes on from the new answer.
    m_mainContactArr = rows;
    applyRowExtents();
    setNoDataShown(false);

    // The view was at the top, or no row in view came through unchanged; there is nothing to hold
    // then.
    if (anchorAt < 0)
        return;
    // The last step as the user would see it: at a new place near the end
    // the next page comes.
    m_ownScroll = false;
    // The rollback guard above restores m_ownScroll when the function returns.
    holdAnchor();
}

QList<QWidget *> SharedNoteView::rowWidgets() const
{
    QList<QWidget *> rows;
    // The cast holds because the list's renderer factory makes only ShareCentralRow objects.
    for (ListItemRenderer *slot : m_dg->visibleRenderers())
        rows.append(static_cast<ShareCentralRow *>(slot)->row());
    return rows;
}

void SharedNoteView::onListScrolled(int position)
{
    if (m_ownScroll)
        return;
    // Only these two lists are filled through showPaged(); the others show their whole answer at
    // once.
    if (!chatsFace() || (m_selectedItem != kBuddies && m_selectedItem != kPhonebook))
        return;
    const QScrollBar *bar = m_dg->scrollBar();
    // The range is what the content exceeds the viewport by.
    if (bar->maximum() <= 0)
        return;
    const qsizetype shown = m_rowList.size();
    const qsizetype all = m_mainContactArr.size();
    // Adds a page when the view is near the end and rows are left. The last position is remembered
    // so that a repeated signal for the same place does not add another page.
    if (position >= bar->maximum() - PAGE_MARGIN && shown < all && position != m_lastNewValue) {
        // A full page while more than that is left, otherwise just the rest.
        const qsizetype take = shown + PAGE_ROWS < all ? PAGE_ROWS : all - shown;
        appendRows(m_mainContactArr.mid(shown, take));
    }
    m_lastNewValue = position;
}

// --- Bus ---

void SharedNoteView::Tovra_Event_Handler(const TovraAbstractEvent &event)
{
    // Events with another payload give null here and are ignored.
    const auto *data = event.dataAs<OptionDataClass>();
    if (!data)
        return;
    const QString &action = data->Action;
    const QString &mode = data->Mode;
    const bool chats = chatsFace();
    if (action == u"OPTION_CLICKED" && mode == u"NOTE_EDIT") {
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        Option_clickHandler(data->Option);
    } else if (action == u"BACK_CLICKED") {
        // Other screens of the stack may be on top when the event comes; only the active one goes
        // back.
        if (ScreenStack *stack = screenStack(); stack && stack->activeScreen() == this)
            stack->popScreen();
    } else if (action.isEmpty() && mode == u"GET_ALL_NOTES") {
        // Notes answer late; a list left meanwhile keeps its rows.
        if (m_selectedItem == kAllNotes)
            onNotesAnswer(*data, u"All Notes ("_s);
    } else if (action == u"SHARED_NOTES" && mode == u"GET_ALL_SHARED_NOTES") {
        if (!chats)
            onNotesAnswer(*data,
                m_selectedItem == kAllNotes     ? u"All Notes ("_s
                    : m_selectedItem == kShared ? u"Sent Notes ("_s
                                                : u"Received Notes ("_s);
    } else if (action == u"GET_ALL_CONTACTS" && mode == u"PHONEBOOK") {
        if (chats)
            onPhonebookAnswer(*data);
    } else if (action == u"GET_CONTACTS" && mode == u"PHONEBOOK") {
        // The flag tells an answer without a result from one whose result is an empty array.
        if (chats)
            m_traffic->prepareContactsForServer(data->resultArr, !data->resultArrUnset);
    } else if (action == u"GET_TOVRA_CONTACTS" && mode == u"PHONEBOOK") {
        if (chats)
            onBuddiesAnswer(*data);
    } else if (action == u"GET_TOVRA_REQUESTS" && mode == u"PHONEBOOK") {
        if (!chats)
            return;
        // One answer serves two lists: under Suggestions its rows are only the input for the next
        // request, whose rows come back through showRows(); otherwise they are the requests list
        // itself.
        if (m_selectedItem == kSuggestions)
            m_traffic->requestSuggestions(data->resultArr);
        else
            onRequestsAnswer(*data);
    } else if (action == u"DOWNLOAD_DELETED_SHARED_NOTE" && mode == u"START_SHARE_DOWNLOAD") {
        openDownloadAgainDialog();
    } else if (action == u"REFRESH_DATA" && mode == u"ITEM_DELETED_UPDATED") {
        onRefresh(false);
    } else if (action == u"REFRESH_INVITATION" && mode == u"ITEM_DELETED_UPDATED") {
        if (chats)
            onRefresh(true);
    } else if (action == NavigationDropdownMenu::NAVIGATOR_CLICKED) {
        navigateTo(mode);
    }
}

void SharedNoteView::onError_Handler(const TovraAbstractEvent &event)
{
    QString text;
    // The payload may be an ErrorDataClass or a bare string; with any other the popup opens with
    // an empty text.
    if (const auto *error = event.dataAs<ErrorDataClass>())
        text = error->strErrorMsg;
    else if (const auto *plain = event.dataAs<QString>())
        text = *plain;
    auto *popup = new ErrorPopup;
    popup->setErrorMessage(text);
    popup->open(this, true);
}

// No notice here: an answer without rows shows an empty list and a title ending in "(0)".
void SharedNoteView::onNotesAnswer(const OptionDataClass &data, const QString &titleBase)
{
    replaceRows(data.resultArr);
    setTitle(titleBase, data.resultArr.size());
    setBusyShown(false);
}

void SharedNoteView::onBuddiesAnswer(const OptionDataClass &data)
{
    AppModel &model = AppModel::getInstance();
    setBusyShown(false);
    if (!m_optionButtons.isEmpty() && !m_optionButtons.first()->isSelected())
        highlightTab(0);
    // Unset is not the same as empty. An unset result shows the notice, which outlasts emptyList()
    // because that hides it only for a list with rows; an empty array goes on below and gives just
    // the title with 0.
    if (data.resultArrUnset) {
        showNoDataNotice(QString(NO_DATA_TEXT));
        setTitle(u"Tovra Buddies ("_s, 0);
        emptyList();
        return;
    }
    // Asked for once per login, as the flag is kept in the AppModel and not in this screen. The
    // keys go as one string, three of them joined by two '^'.
    if (!model.isProfilePicsDownloadedOnLogIn) {
        QStringList emails;
        for (const QVariant &row : data.resultArr)
            emails << row.toMap().value(u"MyFriendsEmailID"_s).toString();
        ToastNotification::DownloadFriendsProfilePics(emails.join(u'^'));
        model.isProfilePicsDownloadedOnLogIn = true;
    }
    // Merging needs recent chats on both sides, as conversationOf() reads keys that contact rows
    // lack. In all other cases the list is built anew and starts at its top.
    const bool recentChats = !data.resultArr.isEmpty()
        && rowKindFor(data.resultArr.first().toMap()) == RowKind::RecentChat;
    if (recentChats && showsRecentChats())
        refreshRecentChats(data.resultArr);
    else
        showPaged(data.resultArr);
    setTitle(u"Tovra Buddies ("_s, data.resultArr.size());
}

void SharedNoteView::onRequestsAnswer(const OptionDataClass &data)
{
    setBusyShown(false);
    if (m_optionButtons.size() > 1 && !m_optionButtons.at(1)->isSelected())
        highlightTab(1);
    if (data.resultArrUnset) {
        showNoDataNotice(QString(NO_REQUESTS_TEXT));
        setTitle(u"Tovra Requests ("_s, 0);
        emptyList();
        return;
    }
    setTitle(u"Tovra Requests ("_s, data.resultArr.size());
    replaceRows(data.resultArr);
}

void SharedNoteView::onPhonebookAnswer(const OptionDataClass &data)
{
    // The indicator goes whichever list is open; the rows below are taken only if the phone book
    // still is.
    setBusyShown(false);
    if (m_selectedItem != kPhonebook)
        return;
    if (data.resultArrUnset) {
        setTitle(u"Phonebook Contacts ("_s, 0);
        emptyList();
        return;
    }
    showPaged(data.resultArr);
    setTitle(u"Phonebook Contacts ("_s, data.resultArr.size());
}

// Loads the open list again. A change of invitations concerns only requests, suggestions and the
// phone book, so Buddies is left as it is then. "All Notes" has no branch and is not reloaded in
// either case.
void SharedNoteView::onRefresh(bool invitation)
{
    const QString &list = m_selectedItem;
    if (invitation) {
        if (list == kRequests) {
            loadRequests();
        } else if (list == kSuggestions) {
            setBusyShown(false);
            emptyList();
            m_shareDao.getTovraRequests();
        } else if (list == kPhonebook) {
            m_shareDao.getAllContacts(false);
        }
        return;
    }
    if (list == kBuddies) {
        clearBuddyKinds();
        m_shareDao.getTovraContacts();
    } else if (list == kRequests) {
        loadRequests();
    } else if (list == kSuggestions) {
        emptyList();
        m_shareDao.getTovraRequests();
    } else if (list == kPhonebook) {
        m_shareDao.getAllContacts(false);
    } else if (list == kShared && !chatsFace()) {
        loadSharedNotes(u"SHARED"_s);
    } else if (list == kReceived && !chatsFace()) {
        loadSharedNotes(u"RECEIVED"_s);
    }
}

// Handles header buttons and tabs alike. A tap on the tab already open starts no request, except
// for "Show All Notes", which loads again each time. m_selectedItem is set before the request,
// because the answers are checked against it.
void SharedNoteView::Option_clickHandler(const QString &option)
{
    if (option == ScreenHeader::DONE) {
        NoteNavigationDataClass note;
        note.Action = u"CREATE_NOTE"_s;
        note.Type = u"NOTE"_s;
        note.noteID = QString();
        pushScreen(u"CreateNoteView"_s, QVariant::fromValue(note));
    } else if (option == ScreenHeader::NAVIGATION_MENU) {
        // The menu is placed in this screen's coordinates, the title in the header's, hence the
        // mapping.
        const QPoint title = m_scrHead->lblNav()->mapTo(this, QPoint(0, 0));
        m_navigationDdMenu->setLeftEdge(title.x());
        m_navigationDdMenu->open();
        m_navigationDdMenu->raise();
    } else if (option == ScreenHeader::ADD_CONTACT) {
        openPopup(u"AddContactsPopup"_s);
    } else if (option == u"My_Contacts") {
        scrollTabsTo(false);
        if (m_selectedItem != kBuddies) {
            m_selectedItem = kBuddies;
            setScreenAction(kBuddies);
            emptyList();
            highlightTab(0);
            loadBuddies(false);
        }
    } else if (option == u"My_Requests") {
        if (m_selectedItem != kRequests) {
            m_selectedItem = kRequests;
            setScreenAction(kRequests);
            emptyList();
            highlightTab(1);
            loadRequests();
        }
    } else if (option == u"Buddy_Suggestions") {
        if (m_selectedItem != kSuggestions) {
            m_topTitle->setText(u"Buddy Suggestions"_s);
            m_selectedItem = kSuggestions;
            setScreenAction(kSuggestions);
            emptyList();
            if (isOffline()) {
                ToastNotification::ShowToastMessage(QString(OFFLINE_SUGGESTIONS));
            } else {
                setBusyShown(true);
                m_shareDao.getTovraRequests();
            }
        }
    } else if (option == u"Show_Phonebook") {
        scrollTabsTo(true);
        setNoDataShown(false);
        if (m_selectedItem != kPhonebook) {
            setScreenAction(kPhonebook);
            m_selectedItem = kPhonebook;
            emptyList();
            setBusyShown(true);
            highlightTab(3);
            m_traffic->loadPhonebookByTab();
        }
    } else if (option == u"Received Notes") {
        if (m_selectedItem != kReceived) {
            m_selectedItem = kReceived;
            emptyList();
            loadSharedNotes(u"RECEIVED"_s);
        }
    } else if (option == u"Shared Notes") {
        if (m_selectedItem != kShared) {
            m_selectedItem = kShared;
            emptyList();
            loadSharedNotes(u"SHARED"_s);
        }
    } else if (option == u"Show All Notes") {
        m_selectedItem = kAllNotes;
        setShareButtonShown(true);
        emptyList();
        NotesDAO().getAllNotes();
    }
}

// --- Share, notice ---

void SharedNoteView::onShareClicked()
{
    if (isOffline()) {
        ToastNotification::ShowToastMessage(QString(OFFLINE_SHARE));
        return;
    }
    if (selectedShareNoteIDs.isEmpty()) {
        ToastNotification::ShowToastMessage(QString(SELECT_A_NOTE));
        return;
    }
    // Titles and IDs go together; replaceRows() also clears both at once, so neither outlives the
    // other.
    openPopup(u"GCMSharePopup"_s,
        QVariantMap { { u"selectedNoteTitles"_s, selectedShareNoteTitles },
            { u"selectedNoteIDs"_s, selectedShareNoteIDs }, { u"isMultipleNoteShare"_s, true } });
}

void SharedNoteView::onNoticeTapped()
{
    // The text itself is the switch: only the default notice opens the popup, any other one
    // ignores the tap.
    if (m_labNoData->text() == NO_DATA_TEXT)
        openPopup(u"AddContactsPopup"_s);
}

void SharedNoteView::openPopup(const QString &name, const QVariant &data)
{
    // A name for which no popup is created is passed over.
    if (Popup *popup = UiRegistry::createPopup(name, data))
        popup->open(this, true);
}

// Serves as filter for single widgets and, after completeEntry(), for the whole application. It
// sees events of foreign objects too, so each branch has to check the watched one.
bool SharedNoteView::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport already has its new width when the event arrives, so it can be measured at
    // once.
    if (event->type() == QEvent::Resize && watched == m_dg->viewport())
        measureAgain();
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_btnBroadcast)
            m_broadcastDown->hide();
        else if (watched == m_btnFindUser)
            m_findUserDown->hide();
    }
    if (watched == m_labNoData && event->type() == QEvent::MouseButtonRelease) {
        onNoticeTapped();
        // Application filters run before those of the widget, so taking the event here also keeps
        // the same release from opening the popup twice.
        return true;
    }
    if (m_outsideTaps && event->type() == QEvent::MouseButtonPress
        && m_navigationDdMenu->isOpen()) {
        // Qt delivers the press to the window's QWindow as well, which is no widget; it gives null
        // and is skipped.
        auto *target = qobject_cast<QWidget *>(watched);
        const bool onMenu
            = target && (target == m_navigationDdMenu || m_navigationDdMenu->isAncestorOf(target));
        // A press on the menu, on the bare screen or in another window, such as a popup's, leaves
        // the menu open. The press is not taken, so the widget under it still gets it.
        if (target && target != this && !onMenu && target->window() == window())
            m_navigationDdMenu->onChange();
    }
    return Screen::eventFilter(watched, event);
}

// Finds the stack by walking up the parents. The result is null for a screen that stands outside
// one, so callers test it.
ScreenStack *SharedNoteView::screenStack() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *stack = qobject_cast<ScreenStack *>(w))
            return stack;
    return nullptr;
}
