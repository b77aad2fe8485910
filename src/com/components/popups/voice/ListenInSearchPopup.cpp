#include "com/components/popups/voice/ListenInSearchPopup.h"

#include "clock/Clock.h"
#include "com/components/controls/ScrollEdgeHint.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/voice/ListenInClueTab.h"
#include "com/components/renderers/TagScrollRenderer.h"
#include "com/components/renderers/contextScreen/ClueTagListRenderer.h"
#include "com/components/renderers/recommendation/RecommendationItemRenderer.h"
#include "com/components/renderers/voice/VoiceCommandRenderer.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/Search/NewSearchDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "ui/ListRenderer.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/ScrollNearEnd.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <atomic>
#include <memory>
#include <utility>

namespace {

using L = QLatin1StringView;

const QString kStatus = QStringLiteral("Status");
const QString kTagName = QStringLiteral("TagName");
const QString kStrCommand = QStringLiteral("StrCommand");
const QString kRecommendationType = QStringLiteral("RecommendationType");

// The announced number of commands goes between these two, so the space that ends the first and
// the one that begins the second keep it apart from the words.
constexpr L kIntroStart { "Tovra extracted " };
constexpr L kIntroEnd { " voice commands from the ListenIn voice conversation. You can execute "
                        "the commands below or edit & execute as per your requirement " };
constexpr L kActionsLabel { "Actions (" };
constexpr L kAttachLabel { "Attach to Note" };

// Pixels by density class.
struct Sizes
{
    int header; // height of the header bar
    int headerFont;
    int close; // side of the close button
    int tab; // height of the tab row
    int tabFont;
    int introFont;
    int margin; // around the intro text and the chip row
    int button; // height of "Attach to Note"
    int buttonFont;
};

// The "LOW" row keeps the close button, the tabs and "Attach to Note" as
// large as the smallest target a finger hits.
Sizes sizesFor(const QString &deviceRes)
{
    constexpr int finger = ReadableSize::LOW_TARGET_PX;
    if (deviceRes == ResolutionManager::LOW)
        return { 52, 20, finger, finger, 16, 15, 6, finger, 18 };
    if (deviceRes == ResolutionManager::MEDIUM)
        return { 56, 21, 42, 46, 17, 16, 7, 50, 19 };
    if (deviceRes == ResolutionManager::HIGH)
        return { 64, 24, 48, 54, 20, 19, 8, 58, 22 };
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return { 80, 30, 60, 66, 25, 23, 10, 72, 28 };
    return { 116, 42, 88, 96, 36, 33, 14, 104, 40 };
}

QString hex(quint32 rgb)
{
    // Padded with zeros to six digits: 0x0094A7 becomes "#0094a7", where an unpadded number would
    // give "#94a7" and no longer name the colour.
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

void styleTab(QPushButton *tab, bool selected)
{
    // restyleTabs() passes the Actions tab even while it does not exist yet.
    if (!tab)
        return;
    using P = ListenInSearchPopup;
    const quint32 background = selected ? P::SELECTED_BACKGROUND : P::UNSELECTED_BACKGROUND;
    const quint32 text = selected ? P::SELECTED_TEXT : P::UNSELECTED_TEXT;
    // The two paddings of 4 and the border of 1 add up to kTabPadding, which fitTabLabels()
    // subtracts; change them together.
    tab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                      " border-right: 1px solid #FEFEFE; padding: 0 4px; }")
                           .arg(hex(background), hex(text)));
}

using DialogLook::setPixelFont;

// A tab's two side paddings and its border, as styleTab gives them.
constexpr int kTabPadding = 9;
// The lower limit handed to the font fitting in fitTabLabels().
constexpr int kSmallestTabFont = 10;

// Over the home screen the month groups draw their headings light: the list
// takes a mid tone there, on which those and the cards' dark texts both read.
QString listBackground()
{
    // Without a stage, a screen stack or an active screen the answer is white. The constructor
    // asks once, so the colour stays as it was when the pop-up was built, even if the active
    // screen changes later.
    const Stage *stage = Stage::current();
    const Screen *active = stage && stage->screens() ? stage->screens()->activeScreen() : nullptr;
    const bool home = active && active->screenName() == QLatin1String("Homescreen");
    return home ? QStringLiteral("#5D7A88") : QStringLiteral("#FFFFFF");
}

// A common word matches tens of thousands of rows: the list makes a few rows
// at once, each month's strip a few cards, and more as the user scrolls near
// an end, so no answer holds the screen for long.
constexpr int kRowsAtATime = 6;
constexpr int kCardsAtATime = 8;
// A larger answer is grouped by month on a worker: at 100,000 rows the sort
// alone would hold the screen for tens of milliseconds.
constexpr qsizetype kGroupHereUpTo = 8000; // about 5 ms

// An entry with a command is a command row; anything else is a month group.
ListItemRenderer *rowFor(const QVariant &entry, QWidget *parent)
{
    if (entry.toMap().contains(kStrCommand))
        return new VoiceCommandRenderer(parent);
    auto *group = new TagScrollRenderer(parent);
    group->setCardsAtATime(kCardsAtATime);
    group->markCutEnds(QColor(listBackground()));
    return group;
}

} // namespace

struct ListenInSearchPopup::Private
{
    Sizes sizes {};
    QWidget *header = nullptr;
    QLabel *title = nullptr;
    QWidget *tabBar = nullptr;
    QHBoxLayout *tabRow = nullptr;
    QScrollArea *wordScroll = nullptr;
    QStackedWidget *lists = nullptr;
    QScrollArea *column = nullptr;
    QWidget *columnContent = nullptr;
    QVBoxLayout *columnLayout = nullptr;
    QList<QPointer<ListItemRenderer>> rows;
    QVariantList entries; // what the column shows; rows are made of its first ones
    // Raised whenever the list changes; a grouping made for an older list is
    // dropped, and one still queued is skipped.
    quint64 listVersion = 0;
    std::shared_ptr<std::atomic<quint64>> newestList = std::make_shared<std::atomic<quint64>>(0);
    qsizetype groupHereUpTo = kGroupHereUpTo;
    QThreadPool grouping; // last: waited for before the rest goes
    quint64 showCommandsListener = 0;
    QMetaObject::Connection attachLink;
    QMetaObject::Connection resizeLink;
    bool started = false; // initialised on opening
    bool removed = false; // the removal has run
};

void ListenInSearchPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) -> Popup * {
        // Made without a parent. A key missing from the map, or data that is no map at all, leaves
        // resultArr and screenName empty.
        auto *popup = new ListenInSearchPopup;
        const QVariantMap map = data.toMap();
        popup->resultArr = map.value(QStringLiteral("resultArr")).toList();
        popup->screenName = map.value(QStringLiteral("screenName")).toString();
        return popup;
    });
}

ListenInSearchPopup::ListenInSearchPopup(QWidget *parent)
    : Popup(QString(NAME), parent)
    , d(std::make_unique<Private>())
    , m_clue(std::make_unique<ListenInClueTab>(*this))
{
    d->sizes = sizesFor(AppModel::getInstance().deviceRes);
    d->grouping.setMaxThreadCount(1);
    const Sizes &s = d->sizes;
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "ListenInSearchPopup { background: #FFFFFF; }"
        "QWidget#listenInHeader { background: #263545; }"
        "QLabel#listenInTitle { color: #FEFEFE; }"
        "QToolButton#listenInClose { border: none; background: transparent; }"
        "QToolButton#listenInClose:pressed { background: #0094A7; }"
        "QScrollArea#listenInWordRow, QWidget#listenInWords { background: #FFFFFF; }"
        "QLabel#listenInIntro { color: #333333; }"
        "QFrame#listenInLine { background: #C8C8C8; border: none; }"
        "QPushButton#btnRecommendationAction { background: #0094A7; color: #FEFEFE;"
        " border: none; }"
        "QPushButton#btnRecommendationAction:disabled { background: #B8C9CC; color: #EEF3F4; }"
        "QPushButton#btnRecommendationAction:pressed { background: #007A8A; }"));

    // Header: the title and, at its right end, the close button.
    d->header = new QWidget(this);
    d->header->setObjectName(QStringLiteral("listenInHeader"));
    d->header->setAttribute(Qt::WA_StyledBackground);
    d->header->setFixedHeight(s.header);
    d->title = new QLabel(QString(TITLE), d->header);
    d->title->setObjectName(QStringLiteral("listenInTitle"));
    d->title->setTextFormat(Qt::PlainText);
    setPixelFont(d->title, s.headerFont, true);
    m_close = new QToolButton(d->header);
    m_close->setObjectName(QStringLiteral("listenInClose"));
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setFixedSize(s.close, s.close);
    const QImage &cancel = HeaderIconModel::getInstance().getIcon(L("Cancel"));
    m_close->setIcon(QIcon(QPixmap::fromImage(cancel)));
    m_close->setIconSize(cancel.size().boundedTo(QSize(s.close, s.close)));
    auto *headerRow = new QHBoxLayout(d->header);
    headerRow->setContentsMargins(s.margin * 2, 0, s.margin, 0);
    headerRow->addWidget(d->title, 1);
    headerRow->addWidget(m_close);

    // Tabs of equal width: each ignores its own text width.
    d->tabBar = new QWidget(this);
    d->tabBar->setObjectName(QStringLiteral("tabRow"));
    d->tabBar->setFixedHeight(s.tab);
    d->tabRow = new QHBoxLayout(d->tabBar);
    d->tabRow->setContentsMargins(0, 0, 0, 0);
    d->tabRow->setSpacing(0);
    auto makeTab = [this, &s](const QString &label) {
        auto *tab = new QPushButton(label, d->tabBar);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        setPixelFont(tab, s.tabFont, true);
        d->tabRow->addWidget(tab, 1);
        return tab;
    };
    m_searchTab = makeTab(QString(SEARCH_TAB));
    m_searchTab->setObjectName(QStringLiteral("tabSearch"));
    m_clueTab = makeTab(QString(CLUE_TAB));
    m_clueTab->setObjectName(QStringLiteral("tabClue"));
    connect(m_searchTab, &QPushButton::clicked, this, &ListenInSearchPopup::selectSearchTab);
    connect(m_clueTab, &QPushButton::clicked, this, &ListenInSearchPopup::selectClueTab);

    // The clue words on one line, scrolled sideways when they do not fit.
    m_clueWords = new TagChipList;
    m_clueWords->setObjectName(QStringLiteral("listenInWords"));
    m_clueWords->setAttribute(Qt::WA_StyledBackground);
    m_clueWords->setColumns(0);
    d->wordScroll = new QScrollArea(this);
    d->wordScroll->setObjectName(QStringLiteral("listenInWordRow"));
    d->wordScroll->setFrameShape(QFrame::NoFrame);
    d->wordScroll->setWidgetResizable(true);
    d->wordScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->wordScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->wordScroll->setWidget(m_clueWords);
    // With no bar to show it, the cut end tells that more words follow.
    ScrollEdgeHint::attach(d->wordScroll, QColor::fromRgb(0xFFFFFF), QColor::fromRgb(0x0094A7));

    m_intro = new QLabel(this);
    m_intro->setObjectName(QStringLiteral("listenInIntro"));
    m_intro->setTextFormat(Qt::PlainText);
    m_intro->setWordWrap(true);
    m_intro->setContentsMargins(s.margin, s.margin, s.margin, s.margin);
    setPixelFont(m_intro, s.introFont);
    m_line = new QFrame(this);
    m_line->setObjectName(QStringLiteral("listenInLine"));
    m_line->setFixedHeight(1);

    // Month groups and command rows differ in height: they go in a scrolling
    // column. The clue rows, which the result row finds by name, go in rList.
    d->lists = new QStackedWidget(this);
    d->column = new QScrollArea(d->lists);
    d->column->setObjectName(QStringLiteral("listenInColumn"));
    d->column->setFrameShape(QFrame::NoFrame);
    d->column->setWidgetResizable(true);
    d->column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->columnContent = new QWidget;
    d->columnContent->setObjectName(QStringLiteral("listenInRows"));
    d->columnContent->setAttribute(Qt::WA_StyledBackground);
    d->column->setStyleSheet(
        QStringLiteral("QWidget#listenInRows { background: %1; }").arg(listBackground()));
    d->columnLayout = new QVBoxLayout(d->columnContent);
    d->columnLayout->setContentsMargins(0, s.margin, 0, s.margin);
    d->columnLayout->setSpacing(s.margin);
    d->columnLayout->addStretch(1);
    d->column->setWidget(d->columnContent);
    // More rows as the column nears its end, or while they leave it unfilled
    // (one step per layout pass).
    growNearScrollEnd(d->column->verticalScrollBar(), this, [this] { moreRows(); });
    m_itemList = new ListRenderer(d->lists);
    m_itemList->setObjectName(QStringLiteral("rList"));
    m_itemList->setFrameShape(QFrame::NoFrame);
    m_itemList->setItemRenderer(
        [](QWidget *parent) { return new RecommendationItemRenderer(parent); });
    m_itemList->setList(&m_items);
    d->lists->addWidget(d->column);
    d->lists->addWidget(m_itemList);

    m_bbRecom = new QPushButton(QString(kAttachLabel), this);
    m_bbRecom->setObjectName(QStringLiteral("btnRecommendationAction"));
    m_bbRecom->setFocusPolicy(Qt::NoFocus);
    m_bbRecom->setFixedHeight(s.button);
    setPixelFont(m_bbRecom, s.buttonFont, true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(d->header);
    column->addWidget(d->tabBar);
    if (QWidget *sources = m_clue->sourceRow())
        column->addWidget(sources);
    column->addWidget(d->wordScroll);
    column->addWidget(m_intro);
    column->addWidget(m_line);
    column->addWidget(d->lists, 1);
    column->addWidget(m_bbRecom);

    // Centres itself over the pop-up.
    m_busy = new WorkingLabel(this);
    m_busy->setObjectName(QStringLiteral("busyStrip"));
    m_busy->hide();

    connect(m_close, &QToolButton::clicked, this, [this] {
        if (AppModel::getInstance().topPopup() == this)
            close();
    });
}

ListenInSearchPopup::~ListenInSearchPopup()
{
    d->grouping.clear(); // a grouping under way is waited for with d

    // Deleted without closing: the removal still runs, as far as it can.
    AppModel &model = AppModel::getInstance();
    model.removeEventListeners(this);
    TovraEvent::getInstance().removeEventListeners(this);
    if (d->started && !d->removed) {
        model.bListenInOn = false;
        model.notePics.clear();
        model.removePopup(this);
    }
    // The rows' items live here; the list must not outlive them bound.
    m_itemList->setList(nullptr);
}

void ListenInSearchPopup::onOpened()
{
    // The setup runs on the first opening only, while the push at the end runs on every call.
    if (!d->started) {
        d->started = true;
        AppModel &model = AppModel::getInstance();
        const QString showCommands(AppModelEvent::SHOW_VOICE_COMMAND);
        if (!model.hasEventListener(showCommands))
            d->showCommandsListener = model.addEventListener(
                showCommands, this, [this](const AppModelEvent &) { addActionsTab(); });

        model.bListenInOn = true;
        model.boolSearchSelected = true;

        m_tab = Tab::Search;
        styleTab(m_searchTab, true);
        styleTab(m_clueTab, false);
        if (QWidget *sources = m_clue->sourceRow())
            sources->hide();
        m_intro->hide();
        m_line->hide();
        m_bbRecom->hide();
        m_bbRecom->setEnabled(false);
        m_busy->hide();
        m_clueWords->setRows(resultArr);

        // Registers a handler only where the event has no listener yet, whoever that listener
        // belongs to. The pop-up itself is given as owner, which lets onClosed() and the
        // destructor remove all of them in one call.
        auto listen = [&](L name, auto handler) {
            if (!model.hasEventListener(QString(name)))
                model.addEventListener(QString(name), this, handler);
        };
        listen(AppModelEvent::VOICE_TAG_SEARCH, [this](const AppModelEvent &) { showSearch(); });
        listen(AppModelEvent::VOICE_TAG_RECOMMENDATION,
            [this](const AppModelEvent &) { m_clue->onRecommendations(); });
        listen(AppModelEvent::GET_SELECTED_NOTE,
            [this](const AppModelEvent &) { m_clue->onSelectedNote(); });
        listen(AppModelEvent::UNLOAD_LISTEN_IN_RESULT, [this](const AppModelEvent &) { close(); });
        TovraEvent::getInstance().addEventListener(QString(TovraEvent::CLUE_OPTION_SELECTED), this,
            [this](const TovraAbstractEvent &event) {
                // The event may carry no option or data of another type; it is then ignored.
                if (const auto *option = event.dataAs<OptionDataClass>())
                    m_clue->onOptionSelected(option->Action);
            });

        // Kept so that onClosed() can cut it: after closing, the button can no longer start an
        // attach.
        d->attachLink = connect(
            m_bbRecom, &QPushButton::clicked, m_clue.get(), &ListenInClueTab::attachTapped);
        if (Stage *s = stage())
            d->resizeLink = connect(s, &Stage::stageResized, this, [this] { centerPopup(); });

        // The first record is searched whatever its Status says, whereas selectSearchTab() goes by
        // the Status. With no records the list stays empty until a tab is chosen.
        if (!resultArr.isEmpty())
            search(resultArr.first().toMap().value(kTagName).toString());
    }
    // The stage's binding has put it there already where the stage has one;
    // the voice controller looks for it on top right after opening.
    AppModel::getInstance().pushPopup(this);
}

void ListenInSearchPopup::onClosed()
{
    if (d->removed)
        return;
    // Set before anything else, so a repeated call returns at once and the destructor does not
    // repeat the removal.
    d->removed = true;
    AppModel &model = AppModel::getInstance();
    model.bListenInOn = false;
    model.notePics.clear();

    model.removeEventListeners(this);
    TovraEvent::getInstance().removeEventListeners(this);
    disconnect(d->attachLink);
    disconnect(d->resizeLink);

    if (model.topPopup() == this)
        model.removePopup(this);
    // Keyboard focus must not stay with a widget inside a pop-up that is gone.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    if (Stage *s = stage())
        s->clearKeyboardFocus();
}

void ListenInSearchPopup::centerPopup()
{
    const Stage *s = stage();
    if (!s)
        return;
    // Being as large as the stage, the pop-up is centred when it sits at the origin. Without a
    // stage its geometry is left alone.
    resize(s->size());
    move(0, 0);
}

void ListenInSearchPopup::updateLayout(const QSize &stageSize)
{
    resize(stageSize);
    move(0, 0);
    const int chips = m_clueWords->sizeHint().height();
    d->wordScroll->setFixedHeight(qMax(1, chips));
    // The clue rows' height depends on the list's width, so it is measured again on each layout
    // pass, but only while that page is showing.
    if (d->lists->currentWidget() == m_itemList)
        fitClueRows();
    fitTabLabels();
}

void ListenInSearchPopup::fitTabLabels()
{
    QList<QPushButton *> tabs { m_searchTab, m_clueTab };
    if (m_actionsTab)
        tabs << m_actionsTab;
    // The tabs share the row equally; their side paddings and border take
    // the rest.
    const int room = width() / int(tabs.size()) - kTabPadding;
    // Starts from the full size each time, so labels can grow again when the room does. Each label
    // is then tried from the size the earlier ones allowed. With a width of 480 and three tabs,
    // each label has 480 / 3 - 9 = 151 pixels; if one fits only at 16, all three get 16.
    int px = d->sizes.tabFont;
    for (const QPushButton *tab : std::as_const(tabs))
        px = qMin(px, DialogLook::fittingPixelSize(tab, tab->text(), room, px, kSmallestTabFont));
    for (QPushButton *tab : std::as_const(tabs)) {
        if (tab->font().pixelSize() != px)
            setPixelFont(tab, px, true);
    }
}

void ListenInSearchPopup::FetchRecommendations()
{
    m_clue->FetchRecommendations();
}

void ListenInSearchPopup::restyleTabs()
{
    styleTab(m_searchTab, m_tab == Tab::Search);
    styleTab(m_clueTab, m_tab == Tab::Clue);
    styleTab(m_actionsTab, m_tab == Tab::Actions);
}

void ListenInSearchPopup::selectSearchTab()
{
    m_busy->hide();
    m_bbRecom->hide();
    m_intro->hide();
    m_line->hide();

    AppModel::getInstance().boolSearchSelected = true;
    // The old rows go at once, so nothing from another tab is left standing while the search runs,
    // or when no word is selected.
    clearItems();

    m_tab = Tab::Search;
    restyleTabs();

    if (QWidget *sources = m_clue->sourceRow())
        sources->hide();
    d->wordScroll->show();

    // Search mode knows one word at most: the first selected one.
    QVariantList &words = m_clueWords->rows();
    QString word;
    bool found = false;
    // The first record with a true Status keeps it and all others end up false; a record without
    // the key gets one. With A false, B true and C true, only B stays selected and is searched
    // for. toMap() gives a copy, so a changed record has to be written back into the chip list's
    // own rows.
    for (QVariant &entry : words) {
        QVariantMap record = entry.toMap();
        const bool keep = !found && record.value(kStatus).toBool();
        if (keep) {
            found = true;
            word = record.value(kTagName).toString();
        }
        if (record.value(kStatus).toBool() != keep || !record.contains(kStatus)) {
            record.insert(kStatus, keep);
            entry = record;
        }
    }
    // The records were changed in place, so the chips have to be told to redraw.
    m_clueWords->refresh();

    if (found)
        search(word);
}

// There is no early return for a tab already selected: tapping it again empties the results and
// starts the look-up anew.
void ListenInSearchPopup::selectClueTab()
{
    m_intro->hide();
    m_line->hide();
    // Enabled or not as the result rows' boxes left it.
    m_bbRecom->show();

    AppModel::getInstance().boolSearchSelected = false;
    m_clue->clearResults();
    clearItems();

    m_tab = Tab::Clue;
    restyleTabs();

    if (QWidget *sources = m_clue->sourceRow())
        sources->show();
    d->wordScroll->show();

    // Comes last, because the look-up expects its tab to be on show and the old results to be
    // cleared.
    m_clue->startLookUp();
}

void ListenInSearchPopup::selectActionsTab()
{
    // A second tap keeps the rows as they are instead of building them again.
    if (m_tab == Tab::Actions || !m_actionsTab)
        return;
    m_bbRecom->hide();
    AppModel::getInstance().boolSearchSelected = false;

    m_intro->show();
    m_line->show();

    clearItems();
    if (QWidget *sources = m_clue->sourceRow())
        sources->hide();
    d->wordScroll->hide();

    m_tab = Tab::Actions;
    restyleTabs();

    // Reads the commands as they stand at the moment of the tap, while the number in the tab's
    // label was fixed when they were announced.
    showEntries(AppModel::getInstance().notePics);
}

void ListenInSearchPopup::addActionsTab()
{
    AppModel &model = AppModel::getInstance();
    // At most once per pop-up.
    if (d->showCommandsListener)
        model.removeEventListener(std::exchange(d->showCommandsListener, 0));
    if (m_actionsTab)
        return;
    const QString count = QString::number(model.notePics.size());
    // Three entries in notePics give "Tovra extracted 3 voice commands" here and "Actions (3)" on
    // the tab.
    m_intro->setText(kIntroStart + count + kIntroEnd);

    m_actionsTab = new QPushButton(kActionsLabel + count + QLatin1Char(')'), d->tabBar);
    m_actionsTab->setObjectName(QStringLiteral("tabActions"));
    m_actionsTab->setFocusPolicy(Qt::NoFocus);
    m_actionsTab->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    setPixelFont(m_actionsTab, d->sizes.tabFont, true);
    d->tabRow->addWidget(m_actionsTab, 1);
    styleTab(m_actionsTab, false);
    connect(m_actionsTab, &QPushButton::clicked, this, &ListenInSearchPopup::selectActionsTab);
    // A third tab narrows the other two, so the common label size has to be worked out again.
    fitTabLabels();
}

void ListenInSearchPopup::search(const QString &word)
{
    // Nothing comes back from this call; showSearch() picks the rows up from
    // AppModel.voiceTagSearchArr on VOICE_TAG_SEARCH.
    NewSearchDAO().getSearchResult(word);
}

void ListenInSearchPopup::showSearch()
{
    const QVariantList &rows = AppModel::getInstance().voiceTagSearchArr;
    if (rows.isEmpty()) {
        clearItems();
        return;
    }
    if (rows.size() <= d->groupHereUpTo) {
        showEntries(TagScrollRenderer::sortResultByMonthWeekDay(rows));
        return;
    }
    // The old rows go at once; the new ones come when grouped, unless the
    // list has changed again by then.
    clearItems();
    const quint64 version = d->listVersion;
    d->grouping.start(
        [this, version, newest = d->newestList, rows, zone = Clock::zone()] {
            if (newest->load() != version)
                return;
            QVariantList groups = TagScrollRenderer::sortResultByMonthWeekDay(rows, zone);
            QMetaObject::invokeMethod(
                this,
                [this, version, groups = std::move(groups)] {
                    if (version == d->listVersion)
                        showEntries(groups);
                },
                Qt::QueuedConnection);
        });
}

void ListenInSearchPopup::dropRows()
{
    for (const QPointer<ListItemRenderer> &row : std::as_const(d->rows)) {
        if (!row)
            continue;
        d->columnLayout->removeWidget(row);
        row->hide();
        // A row may be running its own tap (a Confirm) when the list changes.
        row->deleteLater();
    }
    d->rows.clear();
    d->entries.clear();
    d->newestList->store(++d->listVersion);
}

void ListenInSearchPopup::showEntries(const QVariantList &entries)
{
    const QVariantList copy = entries;
    dropRows();
    d->lists->setCurrentWidget(d->column);
    m_items = copy;
    d->entries = copy;
    moreRows();
    d->column->verticalScrollBar()->setValue(0);
}

bool ListenInSearchPopup::moreRows()
{
    const qsizetype end = std::min(d->entries.size(), d->rows.size() + kRowsAtATime);
    if (d->rows.size() >= end)
        return false;
    for (qsizetype i = d->rows.size(); i < end; ++i) {
        const QVariant &entry = d->entries.at(i);
        ListItemRenderer *row = rowFor(entry, d->columnContent);
        row->setData(entry);
        d->columnLayout->insertWidget(d->columnLayout->count() - 1, row);
        row->show();
        d->rows.append(row);
    }
    growWhileUnfilled(d->column, Qt::Vertical, this, [this] { moreRows(); });
    return true;
}

void ListenInSearchPopup::showClueRows(const QVariantList &rows)
{
    const QVariantList copy = rows;
    dropRows();
    // Shown first, so the list lays its rows out as the items arrive.
    d->lists->setCurrentWidget(m_itemList);
    m_items = copy;
    // Must follow the assignment, since the height is measured from the records in m_items.
    fitClueRows();
    m_busy->hide();
}

void ListenInSearchPopup::fitClueRows()
{
    // Equal rows: the tallest record sets the height of all.
    const int width = qMax(1, m_itemList->viewport()->width());
    const QString type = AppModel::getInstance().strRecommendationType;
    int extent = 1;
    for (const QVariant &item : std::as_const(m_items)) {
        QVariantMap record = item.toMap();
        // A record that does not name its type is measured as the type currently set in AppModel.
        // The key goes into a local copy only; the records in m_items are not changed.
        if (!record.contains(kRecommendationType))
            record.insert(kRecommendationType, type);
        extent = qMax(extent, RecommendationItemRenderer::rowHeight(record, width));
    }
    // Heights of 80, 120 and 95 give 120 for every row, and an empty list gives 1. The list is
    // touched only when the value really differs.
    if (extent != m_itemList->itemExtent())
        m_itemList->setItemExtent(extent);
}

void ListenInSearchPopup::clearItems()
{
    // Both stores are emptied, whichever page is showing; the page itself is not switched.
    dropRows();
    m_items.clear();
}

void ListenInSearchPopup::setGroupHereUpTo(qsizetype rows)
{
    d->groupHereUpTo = rows;
}

void ListenInSearchPopup::waitForGrouping()
{
    d->grouping.waitForDone();
}

QList<ListItemRenderer *> ListenInSearchPopup::rowWidgets() const
{
    QList<ListItemRenderer *> out;
    for (const QPointer<ListItemRenderer> &row : d->rows)
        if (row)
            out.append(row);
    return out;
}
