#include "com/views/Homescreen.h"

#include "caret/CaretCodec.h"
#include "com/components/HeaderHeight.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/popups/RatingPopup.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/HomeDrawer.h"
#include "ui/AfterFirstPaint.h"
#include "ui/FirstPaintProbe.h"
#include "ui/GestureArea.h"
#include "ui/LayoutCheck.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

using L = QLatin1StringView;

// The floating add button's side and its room from the screen's corner, at
// about the header's height on each density class's phones, so it does not
// shrink to a dot on a large one.
struct AddButtonSize
{
    int side;
    int margin;
};

AddButtonSize addButtonSizeFor(QStringView density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 136, 38 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 90, 26 };
    if (density == ResolutionManager::HIGH)
        return { 72, 20 };
    if (density == ResolutionManager::MEDIUM)
        return { 64, 18 };
    return { 56, 16 };
}

// Either kind of connection is enough. The flags are read from the shared model, so this does no
// network test of its own.
bool isOnline()
{
    const AppModel &model = AppModel::getInstance();
    return model.bWIFIConnected || model.bNetConnected;
}

// A database start-up could not set up is shut for the run and has shown its
// own error: the home reads nothing from it, so no error follows that one.
bool databaseShut()
{
    return DatabaseConnectionManager::getInstance()->isShutDown();
}

// Signed in means that a registered e-mail address is held in the model; neither the user id nor
// the registration id is looked at.
bool isSignedIn()
{
    return !AppModel::getInstance().gcmRegisteredEmailID.isEmpty();
}

// The banner carries only its Type. insertEntry picks the renderer from that value, so no item
// array is needed.
QVariantMap bannerEntry()
{
    return { { QStringLiteral("Type"), QString(Homescreen::IMAGE) } };
}

// The tabs' texts and the badges' counts grow with the tab row, which grows
// with the header: a phone of any density shows them at one share of it.
int tabTextPx(int tabHeight)
{
    return qMax(ReadableSize::LOW_TEXT_PX + 2, tabHeight * 26 / 100);
}

int badgeTextPx(int tabHeight)
{
    return qMax(ReadableSize::LOW_TEXT_PX, tabHeight * 20 / 100);
}

// A round-ended badge for counts drawn at textPx.
void styleBadge(QWidget *badge, int textPx)
{
    const int side = qMax(18, textPx * 3 / 2);
    badge->setStyleSheet(
        QStringLiteral("#%1 { background: #E53935; border-radius: %2px; }"
                       "QLabel { color: white; font-size: %3px; background: transparent; }")
            .arg(badge->objectName())
            .arg(side / 2)
            .arg(textPx));
    badge->setMinimumHeight(side);
}

QWidget *makeBadge(
    QWidget *tab, const QString &name, QLabel **label, const QString &labelName, int textPx)
{
    auto *badge = new QWidget(tab);
    badge->setObjectName(name);
    badge->setAttribute(Qt::WA_StyledBackground);
    styleBadge(badge, textPx);
    auto *layout = new QHBoxLayout(badge);
    layout->setContentsMargins(4, 0, 4, 0);
    *label = new QLabel(badge);
    (*label)->setObjectName(labelName);
    (*label)->setAlignment(Qt::AlignCenter);
    layout->addWidget(*label);
    badge->hide();
    return badge;
}

} // namespace

Homescreen::Homescreen(QWidget *parent)
    : BrowseScreen(*BrowseFrameSettings::of(QString(NAME)), parent)
{
    // The first section is read while the screen is built, shown and laid
    // out; its answer comes through the event loop, after the activation.
    if (!databaseShut()) {
        m_firstReadAsked = true;
        homeDAO.getRecentNotes();
    }
    m_header = new HomeScreenHeader(this);
    column()->insertWidget(0, m_header);

    m_scrHead2 = new QWidget(this);
    m_scrHead2->setObjectName(QStringLiteral("scrHead2"));
    m_tabRow = new QWidget(m_scrHead2);
    // It slides up out of its strip as the list scrolls down (layoutParts).
    LayoutCheck::markSlides(m_tabRow);
    m_tabRow->setAttribute(Qt::WA_StyledBackground);
    m_tabRow->setStyleSheet(QStringLiteral(
        "QWidget { background: #0094A7; } QPushButton { color: white; border: none; }"
        "QPushButton:pressed { background: #007A8A; }"));
    auto *tabs = new QHBoxLayout(m_tabRow);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    m_btnChat = new QPushButton(tr("Chats"), m_tabRow);
    m_btnChat->setObjectName(QStringLiteral("btnChat"));
    m_btnShare = new QPushButton(tr("Shared Notes"), m_tabRow);
    m_btnShare->setObjectName(QStringLiteral("btnShare"));
    m_btnGetClues = new QPushButton(tr("Clues"), m_tabRow);
    m_btnGetClues->setObjectName(QStringLiteral("btnGetClues"));
    for (QPushButton *tab : { m_btnChat, m_btnShare, m_btnGetClues }) {
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        tabs->addWidget(tab);
    }
    connect(m_btnChat, &QPushButton::clicked, this, [this] { tabTapped("SHOW_CONTACTS"); });
    connect(m_btnShare, &QPushButton::clicked, this, [this] { tabTapped("SHOW_SHARED_NOTE"); });
    connect(m_btnGetClues, &QPushButton::clicked, this, [this] { tabTapped("SHOW_ALL_CLUES"); });
    column()->insertWidget(1, m_scrHead2);

    m_leftScroller = new QScrollArea(this);
    m_leftScroller->setObjectName(QStringLiteral("leftScroller"));
    m_leftScroller->setWidgetResizable(true);
    m_leftScroller->setFrameShape(QFrame::NoFrame);
    m_leftScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("list"));
    auto *rowsLayout = new QVBoxLayout(m_list);
    const AddButtonSize add = addButtonSizeFor(AppModel::getInstance().deviceRes);
    m_addButtonMargin = add.margin;
    // Room below the last card for the add button floating over the list's
    // corner, so the card's last rows can be scrolled clear of it.
    rowsLayout->setContentsMargins(0, 0, 0, add.side + 2 * add.margin);
    // The cards size themselves from the stage (92 % of its width); the
    // list must not push their widths back.
    rowsLayout->setSizeConstraint(QLayout::SetNoConstraint);
    rowsLayout->setSpacing(8);
    rowsLayout->addStretch(1);
    m_leftScroller->setWidget(m_list);
    column()->addWidget(m_leftScroller, 1);

    m_btnColor = new QPushButton(this);
    m_btnColor->setObjectName(QStringLiteral("btnColor"));
    m_btnColor->setFixedSize(add.side, add.side);
    // It floats over the list's corner.
    LayoutCheck::markOverlay(m_btnColor);
    m_btnColor->setStyleSheet(
        QStringLiteral("#btnColor { background: #0094A7; border-radius: %1px; border: none; }"
                       "#btnColor:pressed { background: #929496; }")
            .arg(add.side / 2));
    // The "Cancel" cross turned into a plus sign.
    const QImage cross = HeaderIconModel::getInstance().getIcon("Cancel");
    if (!cross.isNull())
        m_btnColor->setIcon(QPixmap::fromImage(cross.transformed(QTransform().rotate(45))));
    m_btnColor->setIconSize(QSize(add.side / 2, add.side / 2));
    connect(m_btnColor, &QPushButton::clicked, this, &Homescreen::addButtonTapped);

    m_gestures = new GestureArea(this);
    connect(m_gestures, &GestureArea::swipedFrom, this,
        [this](GestureArea::Direction direction, const QPointF &start) {
            if (direction == GestureArea::Direction::Right
                || direction == GestureArea::Direction::Left)
                drawer()->swipe(direction == GestureArea::Direction::Right, start);
        });

    AppModel &model = AppModel::getInstance();
    if (model.acStopWords.size() != STOP_WORD_COUNT && !databaseShut())
        homeDAO.loadStopWords();

    childrenBuilt();
    // The bus is renewed from here on; the banner opens the list.
    resetList();
    connect(m_leftScroller->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &Homescreen::onScroll);
    FirstPaintProbe::stage("home built");
}

Homescreen::~Homescreen() = default;

HomeDrawer *Homescreen::drawer()
{
    if (!m_drawer)
        buildDrawer();
    return m_drawer;
}

void Homescreen::buildDrawer()
{
    m_drawer = new HomeDrawer(this);
    if (m_created)
        fitDrawer();
    layoutParts();
}

void Homescreen::fitDrawer()
{
    const AppModel &model = AppModel::getInstance();
    const Stage *stage = Stage::current();
    const QSize stageSize = stage ? stage->size() : QSize(model.stageWidth, model.stageHeight);
    m_drawer->setPanelWidth(stageSize, model.deviceType);
    m_drawer->placeBelow(m_header->height());
}

void Homescreen::paintEvent(QPaintEvent *event)
{
    // Painted here rather than by a style sheet: a sheet on the screen would
    // send every widget below it through the style-sheet machinery.
    QPainter(this).fillRect(event->rect(), QColor::fromRgb(BACKGROUND));
}

// Nine tenths of the header's height, cut to a whole number: a header of 56 gives 50. The lower
// limit of 1 keeps the range from -h to 0 usable while the header has no real height yet.
int Homescreen::tabHeight() const
{
    return qMax(1, int(m_header->height() * 0.9));
}

void Homescreen::resizeEvent(QResizeEvent *event)
{
    BrowseScreen::resizeEvent(event);
    AppModel &model = AppModel::getInstance();
    const Stage *stage = Stage::current();
    const QSize stageSize = stage ? stage->size() : size();
    m_header->setFixedHeight(qMax(1,
        HeaderHeight::of(stageSize, model.deviceType, model.deviceRes, stage ? stage->dpi() : 0)));
    if (stage) {
        model.stageHeight = qMax(stageSize.width(), stageSize.height());
        model.stageWidth = qMin(stageSize.width(), stageSize.height());
        // The menu's share of the shorter side follows a resized window.
        if (m_created && m_drawer)
            m_drawer->setPanelWidth(stageSize, model.deviceType);
    }
    layoutParts();
}

void Homescreen::layoutParts()
{
    const int h = tabHeight();
    m_tabOffset = qBound(-h, m_tabOffset, 0);
    m_scrHead2->setFixedHeight(h + m_tabOffset);
    m_tabRow->setGeometry(0, m_tabOffset, width(), h);
    if (h != m_tabTextFor) {
        m_tabTextFor = h;
        for (QPushButton *tab : { m_btnChat, m_btnShare, m_btnGetClues }) {
            QFont f = tab->font();
            f.setPixelSize(tabTextPx(h));
            tab->setFont(f);
        }
        for (QWidget *badge : { m_grpCColor, m_grpSColor }) {
            if (badge)
                styleBadge(badge, badgeTextPx(h));
        }
    }
    for (auto [tab, badge] :
        { std::pair { m_btnChat, m_grpCColor }, { m_btnShare, m_grpSColor } }) {
        if (!badge)
            continue;
        badge->adjustSize();
        // No narrower than high, so its ends stay round.
        const int side = qMax(badge->minimumHeight(), badge->sizeHint().height());
        badge->resize(qMax(side, badge->sizeHint().width()), side);
        // At the end of the tab's text, its middle on the text's top.
        const QFontMetrics text(tab->font());
        const int textRight = (tab->width() + text.horizontalAdvance(tab->text())) / 2;
        const int x = qMin(textRight + 2, tab->width() - badge->width() - 2);
        badge->move(qMax(0, x), qMax(2, (h - text.height() - side) / 2));
    }
    m_btnColor->move(width() - m_btnColor->width() - m_addButtonMargin,
        height() - m_btnColor->height() - m_addButtonMargin);
    m_btnColor->raise();
    if (m_drawer) {
        m_drawer->placeBelow(m_header->height());
        m_drawer->grpDrawer()->raise();
        m_drawer->raise();
    }
    if (coachOverlay())
        coachOverlay()->raise();
}

void Homescreen::onActivated()
{
    const bool first = !viewLoaded();
    BrowseScreen::onActivated();
    if (!m_created) {
        m_created = true;
        creationComplete();
    }
    if (std::exchange(m_ratingPromptWaits, false))
        openRatingPrompt();
    if (first && !m_firstActivation) {
        m_firstActivation = true;
        AppModel &model = AppModel::getInstance();
        // The prompt follows the home lists on screen: building it would
        // hold them up.
        if (RatingPopup::isRatePromptDue())
            AfterFirstPaint::run(this, [this] { openRatingPrompt(); });
        if (model.isGpsOn && !model.strSelectedLocation.isEmpty() && isOnline()) {
            removeLocationCard();
            homeDAO.getCurrentLocationItemsByName(model.strSelectedLocation);
        }
    }
}

void Homescreen::openRatingPrompt()
{
    // The prompt belongs to the home screen: a user who left it before the
    // prompt's turn (the screen may wait for its deletion) sees it on return.
    if (!isActive()) {
        m_ratingPromptWaits = true;
        return;
    }
    if (RatingPopup::isRatePromptDue())
        UiRegistry::createPopup(QStringLiteral("RatingPopup"))->open(this, true);
}

// The section chain starts on the first activation, before the steps of
// creation that follow it.
void Homescreen::runFirstQuery()
{
    FirstPaintProbe::stage("first query");
    if (databaseShut()) {
        listsDone();
        return;
    }
    hgLoading()->show();
    hgLoading()->raise();
    // The sections come one after another within a few milliseconds: the
    // screen is painted once they are all in, not once for each, unless
    // they are slow to come.
    setUpdatesEnabled(false);
    QTimer::singleShot(LISTS_PAINT_WAIT_MS, this, [this] { setUpdatesEnabled(true); });
    if (!std::exchange(m_firstReadAsked, false))
        homeDAO.getRecentNotes();
    FirstPaintProbe::stage("first query asked");
}

void Homescreen::creationComplete()
{
    AppModel &model = AppModel::getInstance();
    if (m_drawer) {
        fitDrawer();
        m_drawer->fillUserCard();
    }
    if (model.isNewBuild) {
        drawer()->open();
    } else {
        model.isHomeMenuOpen = false;
        // A closed drawer is not on the first screen: its widgets and style
        // sheets would hold up the lists. Made right after them, it has its
        // user card filled and its picture fetched before a tap opens it.
        AfterFirstPaint::run(this, [this] { drawer(); });
    }
    model.isNewBuild = false;
    if (isOnline() && isSignedIn() && !model.isAppVersionUpdated)
        sendUpdateCheck();
    layoutParts();
}

// Empties the list from the front and puts the banner back, so entry 0 is the banner whenever
// cards are added.
void Homescreen::resetList()
{
    while (!m_rowWidgets.isEmpty())
        removeEntry(0);
    allRecentArr.clear();
    insertEntry(0, bannerEntry());
}

// Adds the entry and its widget at the same index. Positions outside the list are clamped: asking
// for 5 in a list of 2 appends at 2.
void Homescreen::insertEntry(int position, const QVariantMap &entry)
{
    position = qBound(0, position, int(allRecentArr.size()));
    const bool banner = entry.value(QStringLiteral("Type")).toString() == IMAGE;
    QWidget *row = UiRegistry::createWidget(
        QString(banner ? BANNER_RENDERER : CARD_RENDERER), QVariant(entry));
    allRecentArr.insert(position, entry);
    if (row) {
        row->setParent(m_list);
        static_cast<QVBoxLayout *>(m_list->layout())
            ->insertWidget(position, row, 0, Qt::AlignHCenter);
        row->show();
    }
    // Stored even when no widget could be created, so that an index means the same entry in both
    // lists.
    m_rowWidgets.insert(position, row);
}

// Drops the entry from both lists and deletes its widget, which also takes it out of the layout.
// An index out of range is ignored, and a null widget is harmless to delete.
void Homescreen::removeEntry(int position)
{
    if (position < 0 || position >= m_rowWidgets.size())
        return;
    QWidget *row = m_rowWidgets.takeAt(position);
    if (position < allRecentArr.size())
        allRecentArr.removeAt(position);
    delete row;
}

QString Homescreen::homeEntryTypeAt(int position) const
{
    if (position < 0 || position >= allRecentArr.size())
        return {};
    return allRecentArr.at(position).toMap().value(QStringLiteral("Type")).toString();
}

// The location card has its fixed place right below the banner, so only index 1 is tested. With
// the banner alone the type read is empty and nothing is removed.
void Homescreen::removeLocationCard()
{
    if (homeEntryTypeAt(1) == LOCATION_CARD)
        removeEntry(1);
}

int Homescreen::cardPosition(const QString &type) const
{
    for (int i = 0; i < allRecentArr.size(); ++i)
        if (homeEntryTypeAt(i) == type)
            return i;
    return -1;
}

void Homescreen::addCard(const QString &type, const OptionDataClass &data, bool atOne)
{
    const QVariantMap entry { { QStringLiteral("Type"), type },
        { QStringLiteral("arrRecentItems"), data.resultArr } };
    FirstPaintProbe::stage(type, "answer");
    // A refresh asked while the one before still answers brings a card of
    // each kind twice; refreshes answer in the order they were asked, so the
    // later card is the fresher and takes the earlier one's place.
    int position = cardPosition(type);
    if (position >= 0)
        removeEntry(position);
    else
        position = atOne ? 1 : int(allRecentArr.size());
    insertEntry(position, entry);
    FirstPaintProbe::stage(type, "card");
}

void Homescreen::runListQuery()
{
    if (m_drawer)
        m_drawer->setSyncDate();
    resetList();
    if (databaseShut())
        return;
    // A chain still running on homeDAO keeps its own state.
    HomeScreenDAO fresh;
    fresh.getRecentNotes();
}

void Homescreen::onScreenMessage(const OptionDataClass &data)
{
    const QString &mode = data.Mode;
    if (mode == GroupDAO::GRP_CHAT_MSG_COUNT) {
        HomeScreenDAO counter;
        counter.grpMsgCount = data.resultArr.isEmpty()
            ? 0
            : data.resultArr.first().toMap().value(QStringLiteral("ChatMsgCount")).toInt();
        counter.getChatMsgCount();
    } else if (mode == HomeScreenDAO::CHAT_MSG_COUNT) {
        chatCount = data.resultArr.isEmpty()
            ? 0
            : data.resultArr.first().toMap().value(QStringLiteral("ChatMsgCount")).toInt();
        setBadge(m_grpCColor, m_labelChatCount, chatCount);
    } else if (mode == HomeScreenDAO::SHARED_NOTE_COUNT) {
        shareCount = data.resultArr.isEmpty()
            ? 0
            : data.resultArr.first().toMap().value(QStringLiteral("SharedNotesCount")).toInt();
        setBadge(m_grpSColor, m_labelShareCount, shareCount);
    } else if (mode == HomeScreenDAO::GET_RECENT_NOTES) {
        addCard(QStringLiteral("NOTE"), data);
    } else if (mode == HomeScreenDAO::GET_RECENT_TODO) {
        addCard(QStringLiteral("TODO_LIST"), data);
    } else if (mode == HomeScreenDAO::GET_RECENT_RECOMMENDATIONS) {
        if (!data.resultArr.isEmpty())
            addCard(QStringLiteral("RECOMMENDATIONS"), data);
        else
            removeEntry(cardPosition(QStringLiteral("RECOMMENDATIONS")));
        hgLoading()->hide();
        listsDone();
    } else if (mode == HomeScreenDAO::GET_CURRENT_LOCATION_EVENTS_REMINDERS) {
        addCard(QString(LOCATION_CARD), data, true);
    } else if (mode == HomeScreenDAO::GET_NEXT_WEEK_EVENTS_REMINDERS) {
        addCard(QStringLiteral("EVENT_REMINDER"), data);
    } else if (mode == L("ITEM_DELETED_UPDATED")) {
        runListQuery();
    } else if (data.Action == L("DELETE_RECOMMENDATION")) {
        askDeleteClue(data);
    }
}

void Homescreen::onBackClicked()
{
    if (AppModel::getInstance().isHomeMenuOpen)
        drawer()->close();
}

void Homescreen::onQueryError()
{
    hgLoading()->hide();
    listsDone();
}

void Homescreen::listsDone()
{
    // The start-up timing stops at this paint; what start-up put off for
    // the first screen runs after it.
    FirstPaintProbe::stage("lists in");
    setUpdatesEnabled(true);
    FirstPaintProbe::listsFilled(this);
    AfterFirstPaint::releaseAfterPaintOf(window());
}

// Zero and negative counts give no text. Examples: 7 gives "7", 99 gives "99", 100 gives "99+".
QString Homescreen::badgeText(int count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

void Homescreen::makeBadges()
{
    // Most starts count nothing: a badge's style sheet would hold up the
    // first screen for a widget that stays hidden.
    if (m_grpCColor)
        return;
    const int textPx = badgeTextPx(tabHeight());
    m_grpCColor = makeBadge(m_btnChat, QStringLiteral("grpCColor"), &m_labelChatCount,
        QStringLiteral("labelChatCount"), textPx);
    m_grpSColor = makeBadge(m_btnShare, QStringLiteral("grpSColor"), &m_labelShareCount,
        QStringLiteral("labelShareCount"), textPx);
    m_labelChatCount->setText(badgeText(chatCount));
    m_labelShareCount->setText(badgeText(shareCount));
    showBadges();
    layoutParts();
}

void Homescreen::setBadge(QWidget *badge, QLabel *label, int count)
{
    // Made with both counts' texts and looks.
    if (!badge) {
        if (count > 0)
            makeBadges();
        return;
    }
    label->setText(badgeText(count));
    badge->setVisible(count > 0 && m_tabOffset == 0);
    layoutParts();
}

void Homescreen::showBadges()
{
    if (!m_grpCColor)
        return;
    m_grpCColor->setVisible(m_tabOffset == 0 && chatCount > 0);
    m_grpSColor->setVisible(m_tabOffset == 0 && shareCount > 0);
}

// Computes the new tab offset, from 0 (fully shown) to -height (hidden), out of the old and new
// scroll positions. With height 50, scrolling from 0 to 30 gives -30, on to 80 stops at -50, and
// back to 60 gives -30 again.
int Homescreen::collapsedOffset(int offset, int height, int p0, int p1, int maxScroll)
{
    // Positions outside the scroll range, as when a list bounces or gets shorter, leave the tabs
    // where they are.
    if (p0 < 0 || p1 < 0 || p0 > maxScroll || p1 > maxScroll)
        return offset;
    // A step of a single pixel counts as no movement, so jitter does not shift the tabs.
    if (qAbs(p1 - p0) == 1)
        p1 = p0;
    if (p1 > p0) {
        if (-height < offset && offset <= 0)
            offset = qMax(-height, offset - (p1 - p0));
    } else if (offset < 0) {
        offset = qBound(-height, offset + (p0 - p1), 0);
    }
    return offset;
}

// The new position is stored before the early return, so the next step is measured from here even
// when the tabs did not move.
void Homescreen::onScroll(int position)
{
    const int p0 = m_scrollPos;
    m_scrollPos = position;
    const int offset = collapsedOffset(
        m_tabOffset, tabHeight(), p0, position, m_leftScroller->verticalScrollBar()->maximum());
    if (offset == m_tabOffset)
        return;
    m_tabOffset = offset;
    layoutParts();
    showBadges();
}

void Homescreen::menuClick_Handler()
{
    drawer()->toggle();
}

void Homescreen::tabTapped(const QString &mode)
{
    if (mode == L("SHOW_ALL_CLUES")) {
        navDataObj.Mode = mode;
        navigateToScreen_Handler(
            QStringLiteral("ContextClueView"), QVariant::fromValue(navDataObj));
        return;
    }
    if (!isSignedIn()) {
        drawer()->signIn();
        return;
    }
    navDataObj.Mode = mode;
    navigateToScreen_Handler(QStringLiteral("SharedNoteView"), QVariant::fromValue(navDataObj));
}

void Homescreen::addButtonTapped()
{
    // Cleared first so that nothing from an earlier note reaches the new one.
    noteNavDataObj = {};
    noteNavDataObj.Action = QStringLiteral("CREATE_NOTE");
    noteNavDataObj.Type = QStringLiteral("NOTE");
    noteNavDataObj.noteID = QString();
    navigateToNoteView_Handler(noteNavDataObj);
}

// Builds the nine-field request: e-mail in field 2, user id in field 5, registration id in field
// 8, UPDATE_CHECK last and "0" in the rest. An empty result tells sendUpdateCheck to send nothing.
QString Homescreen::updateCheckText()
{
    const AppModel &model = AppModel::getInstance();
    // Ids go out as they are: one holding a "^" would shift the fields.
    if (model.gcmRegisteredUserID.contains(CaretCodec::FieldSeparator)
        || model.gcmRegistrationID.contains(CaretCodec::FieldSeparator))
        return {};
    const QString zero = QStringLiteral("0");
    return CaretCodec::join({ zero, CaretCodec::userField(model.gcmRegisteredEmailID), zero, zero,
        model.gcmRegisteredUserID, zero, zero, model.gcmRegistrationID, QString(UPDATE_CHECK) });
}

void Homescreen::sendUpdateCheck()
{
    AppModel &model = AppModel::getInstance();
    const QString text = updateCheckText();
    if (text.isEmpty() || !model.gcmLib)
        return;
    // The object used is remembered so that the listener is later removed from the same one.
    // Listening starts before sending, so a quick answer is not missed.
    m_updateGcm = model.gcmLib;
    m_updateGcm->listenForAnswer(this, &Homescreen::onUpdateReply);
    m_updateGcm->SendMessage(text);
}

// Handles one answer and stops listening first. A missing connection or an error only shows a
// toast and leaves isAppVersionUpdated unset, so a later home may ask again.
void Homescreen::onUpdateReply(const GCMEvent &event)
{
    if (m_updateGcm)
        m_updateGcm->removeEventListener(GCMEvent::REGISTER, this, &Homescreen::onUpdateReply);
    const QString &reply = event.data;
    AppModel &model = AppModel::getInstance();
    if (reply == L("NO_INTERNET_CONNECTION")) {
        ToastNotification::ShowToastMessage(QString(NO_CONNECTION_TOAST));
    } else if (reply.contains(L("ERROR"))) {
        ToastNotification::ShowToastMessage(QString(ERROR_TOAST));
    } else {
        model.isAppVersionUpdated = true;
        // A reply that could split later requests is no registration id.
        const bool plainId = !reply.isEmpty() && !reply.contains(CaretCodec::FieldSeparator)
            && std::none_of(reply.begin(), reply.end(), [](QChar c) { return c.isSpace(); });
        // "OK" keeps the current id and a text like "abc123" replaces it. A reply such as "a b" or
        // "a^b" is not stored, though the check still counts as done.
        if (reply != L("OK") && plainId)
            model.gcmRegistrationID = reply;
    }
}

// Only asks; nothing is deleted here. The popup is given the type, the id and the sync state of
// the clue to act on.
void Homescreen::askDeleteClue(const OptionDataClass &data)
{
    const QVariantMap fields { { QStringLiteral("labHead"), QStringLiteral("Delete Clue") },
        { QStringLiteral("labMessage"),
            QStringLiteral("Are you sure you want to delete this clue ? ") },
        { QStringLiteral("itemType"), QStringLiteral("RECOMMENDATION") },
        { QStringLiteral("itemID"), data.selContextID },
        { QStringLiteral("isSynced"), data.isSynced } };
    UiRegistry::createPopup(QStringLiteral("AlertPopup"), fields)->open(this, true);
}

void Homescreen::onGcmRetrieveHandler(const GCMEvent &event)
{
    // The router calls back into this screen, so the catch also covers what those calls throw. Qt
    // does not support exceptions leaving an event handler.
    try {
        PushRouter::deliver(PushRouter::homeTable(), event.data, *this, this);
    } catch (...) {
        // A text that cannot be routed is dropped.
    }
}

void Homescreen::navigate(const QString &screen, const OptionDataClass &data, PushNavigation how)
{
    ScreenStack *stack = nullptr;
    // Climbs the parents to the nearest ScreenStack, as it need not be the direct parent. Outside
    // a stack the request is dropped.
    for (QWidget *w = parentWidget(); w && !stack; w = w->parentWidget())
        stack = qobject_cast<ScreenStack *>(w);
    if (!stack)
        return;
    // The home screen is the first screen: its pushes land right above it.
    StackPushHost(stack).navigate(
        screen, data, how == PushNavigation::None ? PushNavigation::None : PushNavigation::OnTop);
}

void Homescreen::getCurrentLocationItems(const QString &locationID, const QString &secondID)
{
    homeDAO.getCurrentLocationItems(locationID, secondID);
}

void Homescreen::getCurrentLocationItemsByName(const QString &locationName)
{
    homeDAO.getCurrentLocationItemsByName(locationName);
}

void Homescreen::getChatMsgCount()
{
    homeDAO.getChatMsgCount();
}

void Homescreen::getMsgCount(const QString &groupID)
{
    GroupDAO().getMsgCount(groupID);
}

// Ends what could still call this screen after it is left: the scroll connection and a pending
// update answer. The menu flag is reset because it lives in the shared model and outlasts the
// screen.
void Homescreen::onLeaving()
{
    AppModel &model = AppModel::getInstance();
    model.isHomeMenuOpen = false;
    m_leftScroller->verticalScrollBar()->disconnect(this);
    if (m_updateGcm)
        m_updateGcm->removeEventListener(GCMEvent::REGISTER, this, &Homescreen::onUpdateReply);
}
