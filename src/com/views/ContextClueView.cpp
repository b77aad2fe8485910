/*
 * Shows the user's tags as a row of chips and the selected tag's items as a vertical list of month
 * groups, with a filter button and buttons for clues and tag deletion. Queries return nothing
 * here: the answers arrive later in onScreenMessage(), where a tag list selects its first tag and
 * queries that tag's items, and the item answer is grouped into m_groups, which the list reads
 * through a pointer. The clue panel is a separate widget laid over the screen, and m_clueComp and
 * the model's isCluePopOpen change together as it opens and closes. When m_mode is SHOW_ALL_CLUES
 * the screen serves just as the panel's carrier, so closing the panel leaves the screen too.
 */
#include "com/views/ContextClueView.h"

#include "com/components/ScreenHeader.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/controls/OptionDropdownMenu.h"
#include "com/components/controls/ScrollEdgeHint.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/popups/context/TagsDeletePopup.h"
#include "com/components/renderers/TagScrollRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/ContextDAO.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "com/model/DataModel/RecommendationDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/vemtik/nativeExtension/Android/OpenPDF.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/ShowAllView.h"
#include "com/views/StoredItemOpener.h"
#include "storage/StorageLocations.h"
#include "ui/LayoutCheck.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

namespace {

using L = QLatin1StringView;

// As the shared set, but a group message with its id recounts that group,
// and navigation goes on during a sync.
const PushRule kTagRules[] = {
    { PushMatch::Equal, L("DROPBOX_LINKED"), PushEffect::DropboxLinked },
    { PushMatch::Contains, L("LATEST_LOCATION_NAME"), PushEffect::LocationName },
    { PushMatch::Equal, L("GPS_STATUS^OFF"), PushEffect::GpsOff },
    { PushMatch::Contains, L("GROUP_MESSAGE"), PushEffect::GroupCount, NoGuard,
        PushNavigation::None, 2 },
    { PushMatch::Equal, L("CONTACT_REQUEST"), PushEffect::BuddyRequests, UnloadListenIn,
        PushNavigation::FromFirstScreen },
    { PushMatch::Word, L("CONTACT_REQUEST_ACCEPTED"), PushEffect::Chat, UnloadListenIn,
        PushNavigation::OnTop },
    { PushMatch::Word, L("MESSAGE"), PushEffect::Chat, UnloadListenIn, PushNavigation::OnTop },
    { PushMatch::Word, L("CONTACT_UNFRIEND"), PushEffect::Chat, UnloadListenIn,
        PushNavigation::OnTop },
    { PushMatch::Contains, L("RETRIEVE_SHARED_NOTE"), PushEffect::SharedNotes,
        UnloadListenIn | MergeGuard, PushNavigation::FromFirstScreen },
    { PushMatch::Contains, L("OPEN_GROUP"), PushEffect::OpenGroup, UnloadListenIn,
        PushNavigation::OnTop },
};

// Pairs a menu text with the filter value it stands for. The value doubles as the text on the
// filter button and as the argument of the item query.
struct FilterOption
{
    L option;
    L label;
};

// The order here is the order in the menu. The option texts are also the keys by which a click is
// recognised, so both uses change together.
constexpr FilterOption kFilters[] {
    { L("Show All"), ContextDAO::FILTER_ALL },
    { L("Show Events"), ContextDAO::FILTER_EVENTS },
    { L("Show Reminders"), ContextDAO::FILTER_REMINDERS },
    { L("Show Todo Lists"), ContextDAO::FILTER_TODO_LISTS },
};

// The delete dialog of an item kind; the last entry stands for any other.
struct DeleteKind
{
    L mode;
    L head; // followed by the item's name when named
    L message;
    L itemType;
    // Set when the heading ends in the item's name; otherwise the heading is shown as it stands.
    bool named;
    // Set when the item has a media file, whose name must pass the name check before the dialog
    // opens.
    bool isFile;
};

// The catch-all row must stay last, as deleteKindOf() finds it by position; new kinds go above it.
constexpr DeleteKind kDeleteKinds[] {
    { L("PICTURE"), L("Delete Picture : "), L("Are you sure you want to delete the picture ? "),
        AlertPopup::PICTURE, true, true },
    { L("VOICE"), L("Delete Audio : "), L("Are you sure you want to delete the audio ? "),
        AlertPopup::AUDIO, true, true },
    { L("VIDEO"), L("Delete Video : "), L("Are you sure you want to delete the video ? "),
        AlertPopup::VIDEO, true, true },
    { L("FILE"), L("Delete File : "), L("Are you sure you want to delete the file ? "),
        AlertPopup::FILE_ITEM, true, true },
    { L("Weblink"), L("Delete Weblink : "), L("Are you sure you want to delete the weblink ? "),
        AlertPopup::WEBLINK, true, false },
    { L("RECOMMENDATION"), L("Delete Clue"), L("Are you sure you want to delete this Clue ? "),
        AlertPopup::RECOMMENDATION, false, false },
    { L("QuickNote"), L("Delete Quick Text"),
        L("Are you sure you want to delete this quicktext ? "), AlertPopup::QUICK_NOTE, false,
        false },
    { L(), L(), L(), AlertPopup::NOTE_ATTACHMENT, false, false },
};

// The comparison is case-sensitive: "Weblink" finds its own row, while "WEBLINK" would get the
// catch-all row. The result refers to a constant table, so it stays valid.
const DeleteKind &deleteKindOf(const QString &mode)
{
    for (const DeleteKind &k : kDeleteKinds)
        if (!k.mode.isEmpty() && mode == k.mode)
            return k;
    return kDeleteKinds[std::size(kDeleteKinds) - 1];
}

void clearKeyboardFocus()
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
}

// The clues panel is another component's: reached by its invokable names.
bool invokeOn(QObject *target, const char *method)
{
    // indexOfMethod() wants the signature with its brackets, while invokeMethod() below wants the
    // bare name. The lookup lets a missing target or method end in a plain false, which
    // onBackClicked() uses to choose its fallback.
    if (!target || target->metaObject()->indexOfMethod(QByteArray(method) + "()") < 0)
        return false;
    return QMetaObject::invokeMethod(target, method);
}

// A month group's heading line and its strip of cards.
int groupExtent(const QString &res)
{
    if (res == L("VERY_VERY_HIGH"))
        return 480;
    if (res == L("VERY_HIGH"))
        return 340;
    return 280;
}

BrowseFrameSettings makeSettings()
{
    BrowseFrameSettings s;
    s.screenName = QString(ContextClueView::NAME);
    // Only this screen and what it opens hear the bus from here on.
    s.busDiscarded = BuildStage::BeforeChildren;
    s.handlersAdded = BuildStage::ChildrenBuilt;
    using C = CoachOverlay;
    // Caption centres are given in picture pixels and stored as fractions, so they scale with the
    // screen: upright(260, 489) becomes about 0.36 of the width and 0.38 of the height.
    s.coach = C::Hints { QStringLiteral("Tags"), &AppModel::coachClue,
        QStringLiteral("CoachClueScreen"),
        {
            { { "ScreenHeader/lblNav" }, { "Tap the title", "for the menu" }, C::upright(260, 489),
                C::turned(300, 349) },
            { { "ScreenHeader/Done" }, { "New note" }, C::upright(560, 588), C::turned(1021, 468) },
        } };
    return s;
}

// The texts at each density class and the bar's least button height; the
// "LOW" row keeps the buttons as high as the smallest target a finger hits.
struct BarSizes
{
    // In pixels, not points.
    int font;
    // In pixels; 0 sets no least height and leaves the buttons to their own size.
    int buttonHeight;
};

// A density that matches none of the names gets the small 20 pixel text with no least height.
BarSizes barSizesFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 30, 0 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 24, 0 };
    if (density == ResolutionManager::LOW)
        return { 20, ReadableSize::LOW_TARGET_PX };
    return { 20, 0 };
}

} // namespace

PushTable ContextClueView::pushTable()
{
    return kTagRules;
}

// Built on the first call and kept for the whole run. The constructor passes it to the base class
// before any member of the screen exists, so the settings must not depend on an instance.
const BrowseFrameSettings &ContextClueView::frameSettings()
{
    static const BrowseFrameSettings settings = makeSettings();
    return settings;
}

// An option that is not in the table gives a null string, which onFilterOption() takes as a click
// that is not its own.
QString ContextClueView::filterLabelFor(const QString &option)
{
    for (const FilterOption &f : kFilters)
        if (option == f.option)
            return f.label;
    return {};
}

// Hands out a reference to one routine shared by all instances, so a caller can replace what
// happens to the clue results when the panel is closed with the back button. The default clears
// them through RecommendationDAO.
std::function<void()> &ContextClueView::clearClueResults()
{
    static std::function<void()> clear = [] { RecommendationDAO().ClearAllRecommendations(); };
    return clear;
}

// The chip list starts without a parent, since the scroll area takes it over below. The selected
// filter is kept nowhere but in the text of m_selectedItem, which therefore starts as FILTER_ALL.
ContextClueView::ContextClueView(QWidget *parent)
    : BrowseScreen(frameSettings(), parent)
    , m_topTitle(new QLabel(this))
    , m_filterButton(new QPushButton(this))
    , m_selectedItem(new QLabel(QString(ContextDAO::FILTER_ALL), m_filterButton))
    , m_btnRecommendation(new QPushButton(tr("Get Clues"), this))
    , m_btnDelete(new QPushButton(tr("Delete Tags"), this))
    , m_chipScroll(new QScrollArea(this))
    , m_clueList(new TagChipList)
    , m_dg(new ListRenderer(Qt::Vertical, this))
    , m_filterMenu(nullptr)
{
    m_opener = new StoredItemOpener(this);
    AppModel &model = AppModel::getInstance();
    // Cleared on entry as well as in onLeaving(), so a choice left over from elsewhere does not
    // carry into this visit.
    model.strRecommendationType.clear();
    model.strRecommendationTag.clear();
    if (ScreenHeader *head = scrHead())
        head->screenName = HEADER_NAME;
    if (NavigationDropdownMenu *menu = navigationDdMenu())
        menu->screenName = HEADER_NAME;

    setStyleSheet(QStringLiteral(
        "ContextClueView { background: #FFFFFF; }"
        "QLabel#topTitle { color: #464646; padding: 6px 10px; }"
        "QPushButton#filterButton { border: 1px solid #0094A7; border-radius: 4px;"
        " background: #FFFFFF; min-width: 130px; }"
        "QPushButton#btnRecommendation, QPushButton#btnDelete { border: none;"
        " background: #0094A7; color: #FFFFFF; padding: 6px 12px; border-radius: 4px; }"));
    m_topTitle->setObjectName(QStringLiteral("topTitle"));
    m_filterButton->setObjectName(QStringLiteral("filterButton"));
    m_selectedItem->setObjectName(QStringLiteral("selectedItem"));
    m_selectedItem->setAlignment(Qt::AlignCenter);
    m_selectedItem->setStyleSheet(QStringLiteral("color: #0094A7;"));
    // The visible text belongs to the label inside the button; the button's own text stays empty.
    auto *filterLayout = new QHBoxLayout(m_filterButton);
    filterLayout->setContentsMargins(8, 2, 8, 2);
    filterLayout->addWidget(m_selectedItem);
    m_btnRecommendation->setObjectName(QStringLiteral("btnRecommendation"));
    m_btnDelete->setObjectName(QStringLiteral("btnDelete"));
    // Hidden until showTags() knows whether there are tags to act on.
    m_btnRecommendation->hide();
    m_btnDelete->hide();
    // A tap on these buttons then leaves the keyboard focus where it was.
    for (QPushButton *b : { m_filterButton, m_btnRecommendation, m_btnDelete })
        b->setFocusPolicy(Qt::NoFocus);
    const BarSizes sizes = barSizesFor(model.deviceRes);
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_topTitle, m_selectedItem, m_btnRecommendation, m_btnDelete }) {
        QFont f = w->font();
        f.setPixelSize(sizes.font);
        w->setFont(f);
    }

    for (QPushButton *b : { m_btnRecommendation, m_btnDelete })
        b->setMinimumHeight(sizes.buttonHeight);
    // A push button measures its own text, which is empty here, so the height is borrowed from the
    // delete button. This has to follow the font loop, as the size hint depends on the font.
    m_filterButton->setMinimumHeight(qMax(m_btnDelete->sizeHint().height(), sizes.buttonHeight));
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 4, 6, 4);
    barLayout->addWidget(m_filterButton);
    barLayout->addStretch(1);
    barLayout->addWidget(m_btnRecommendation);
    barLayout->addWidget(m_btnDelete);

    m_clueList->setObjectName(QStringLiteral("clueList"));
    // The scroll area becomes the owner of the chip list here.
    m_chipScroll->setWidget(m_clueList);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is not left to the layout: showTags() fixes it from the size of a chip.
    m_chipScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The chips keep their own widths, so a few tags already run past the
    // screen: the cut end shows that the row goes on.
    ScrollEdgeHint::attach(
        m_chipScroll, m_clueList->palette().color(QPalette::Window), QColor::fromRgb(0x0094A7));

    m_dg->setObjectName(QStringLiteral("dg"));
    m_dg->setFrameShape(QFrame::NoFrame);
    m_dg->setItemRenderer([this](QWidget *p) {
        auto *row = new TagScrollRenderer(p);
        const QWidget *list = m_dg->viewport();
        row->markCutEnds(list->palette().color(list->backgroundRole()));
        return row;
    });
    // A starting height by density; showItems() later passes heights worked out from the groups
    // themselves.
    m_dg->setItemExtent(groupExtent(model.deviceRes));
    // The list keeps the address of m_groups, so later changes are made in that same member, and
    // the destructor has to detach it.
    m_dg->setList(&m_groups);

    column()->addWidget(m_topTitle);
    column()->addWidget(m_chipScroll);
    column()->addWidget(bar);
    column()->addWidget(m_dg, 1);

    // The option text is also given as the entry's last field, and filterLabelFor() looks up the
    // text that comes back with a click.
    QList<MenuOptionData> options;
    for (const FilterOption &f : kFilters)
        options << MenuOptionData { QString(f.option), QString(), QString(f.option) };
    m_filterMenu = new OptionDropdownMenu(QStringLiteral("filterMenu"), options, this);
    m_filterMenu->setAnchor(m_filterButton);

    connect(m_filterButton, &QPushButton::clicked, this, &ContextClueView::openFilterMenu);
    connect(m_btnRecommendation, &QPushButton::clicked, this,
        &ContextClueView::btnRecommendation_clickHandler);
    connect(m_btnDelete, &QPushButton::clicked, this, &ContextClueView::btnDelete_clickHandler);
    // Called once the widgets above exist, since the settings tie adding the handlers to this
    // stage.
    childrenBuilt();
    // The filter options come as option clicks, which the frame leaves alone.
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, this, &ContextClueView::onFilterOption);
}

ContextClueView::~ContextClueView()
{
    // Members are destroyed before the base class deletes the child widgets, so without this the
    // list would still point at a destroyed m_groups.
    m_dg->setList(nullptr);
}

void ContextClueView::registerWithUi()
{
    UiRegistry::registerScreen(NAME, [] { return new ContextClueView; });
}

// The opener may push either an OptionDataClass or a map with a "Mode" entry. Anything else, or a
// map without that entry, leaves m_mode empty, which gives the ordinary tag screen.
void ContextClueView::onDataChanged()
{
    const QVariant pushed = data();
    if (pushed.metaType() == QMetaType::fromType<OptionDataClass>())
        m_mode = pushed.value<OptionDataClass>().Mode;
    else
        m_mode = pushed.toMap().value(QStringLiteral("Mode")).toString();
}

// The busy indicator stays up across two answers: showTags() hides it if there are no tags,
// otherwise showItems() does once the first tag's items are in.
void ContextClueView::runFirstQuery()
{
    hgLoading()->show();
    hgLoading()->raise();
    getAllTags();
}

void ContextClueView::runListQuery()
{
    clearKeyboardFocus();
    getAllTags();
}

// The rows come back through onScreenMessage() with the mode GET_CONTEXTS_TAG and end in
// showTags().
void ContextClueView::getAllTags()
{
    ContextDAO().getAllTags();
}

// The bus carries other events too, so the payload type, action and mode are all checked first.
// Picking "Show Events" while all items are shown puts FILTER_EVENTS on the button and queries the
// same tag again; picking the filter already in force runs no query.
void ContextClueView::onFilterOption(const TovraAbstractEvent &event)
{
    const auto *data = event.dataAs<OptionDataClass>();
    if (!data || data->Action != OptionDropdownMenu::OPTION_CLICKED
        || data->Mode != OptionDropdownMenu::NOTE_EDIT)
        return;
    const QString label = filterLabelFor(data->Option);
    if (label.isEmpty() || label == m_selectedItem->text())
        return;
    m_filterMenu->close();
    // Must come before queryItems(), which reads the filter back from this label. With no tag
    // selected the text still changes and applies to the next query.
    m_selectedItem->setText(label);
    if (!m_selectedTagID.isEmpty())
        queryItems();
}

void ContextClueView::openFilterMenu()
{
    m_filterMenu->setMenuOptions();
    // The width has to be settled before the position is worked out from it.
    m_filterMenu->adjustSize();
    const QPoint below = m_filterButton->mapTo(this, QPoint(0, m_filterButton->height()));
    // Keeps the menu within the screen's width: with a screen 400 wide, a menu 200 wide and the
    // button at 250, the menu goes to 200. The inner qMax keeps the upper bound from going
    // negative when the menu is wider than the screen.
    m_filterMenu->move(qBound(0, below.x(), qMax(0, width() - m_filterMenu->width())), below.y());
    m_filterMenu->open();
    m_filterMenu->raise();
}

// The first matching branch wins. Answers to the two queries are told by mode alone, so they are
// tested before the branches that look at the action.
void ContextClueView::onScreenMessage(const OptionDataClass &data)
{
    const QString &action = data.Action;
    const QString &mode = data.Mode;
    if (mode == ContextDAO::GET_CONTEXTS_TAG) {
        clearKeyboardFocus();
        showTags(data.acTags);
    } else if (mode == ContextDAO::SHOW_TAG_RELATED_ITEMS) {
        clearKeyboardFocus();
        showItems(data.resultArr);
    } else if (action == TagsDeletePopup::REFRESH_ACTION && mode == TagsDeletePopup::REFRESH_MODE) {
        getAllTags();
    } else if (action == L("NOTE_SELECTED_FOR_RECOMMENDATION")
        && mode == L("ATTACH_RECOMMENDATION")) {
        if (!m_clueComp)
            return;
        // invokeOn() passes no arguments, so the chosen note's id is left in the model before the
        // panel is called.
        AppModel::getInstance().noteID = data.selContextID;
        if (auto *attach
            = m_clueComp->findChild<QWidget *>(QStringLiteral("btnRecommendationAction")))
            attach->setEnabled(false);
        invokeOn(m_clueComp, "AddRecommendations");
    } else if (action == L("WEBLINK")) {
        clearKeyboardFocus();
        // Any other weblink mode just drops the keyboard focus.
        if (mode == L("SAVE_OLD_WEBLINK"))
            NoteAttachmentDAO().updateWeblink(
                data.selContextID, data.EvtRemName, data.selContextName, data.acTags);
    } else if (action == L("SHOW_RECOMMENDATIONS") && mode == L("RECOMMENDATIONS")) {
        invokeOn(m_clueComp, "showRecommendations");
    } else if (action == L("SHOW_ATTACHMENT_ITEM")) {
        ShowAttachmentItem_Handler(data);
    } else if (action == L("DELETE_ATTACHMENT_ITEM") || action == L("DELETE_RECOMMENDATION")) {
        DeleteAttachmentItem_Handler(data);
    }
}

// Runs for the first answer and again after each refresh, so it rebuilds all state drawn from the
// tags and moves the selection back to the first one. Five tags of which two are calendar words
// give the title "All Tags (5)" and three rows in m_recomArr.
void ContextClueView::showTags(const QVariantList &tags)
{
    AppModel &model = AppModel::getInstance();
    QVariantList rows = tags;
    m_recomArr.clear();
    if (!rows.isEmpty()) {
        QVariantMap first = rows.first().toMap();
        first.insert(QStringLiteral("Status"), true);
        // toMap() returned a copy, so the marked row has to be put back.
        rows[0] = first;
        m_selectedTagID = first.value(QStringLiteral("UTagID")).toString();
        m_selectedTagName = first.value(QStringLiteral("TagName")).toString();
        queryItems();
        model.strAllRecomTags = rows;
    } else {
        hgLoading()->hide();
        m_selectedTagID.clear();
        m_selectedTagName.clear();
        m_groups.clear();
    }
    for (const QVariant &row : std::as_const(rows))
        if (!ClueTagListRenderer::isCalendarWord(
                row.toMap().value(QStringLiteral("TagName")).toString()))
            m_recomArr << row;
    // Clues need at least one tag that is not a calendar word, while the delete button appears
    // with any tag at all.
    m_btnRecommendation->setVisible(!m_recomArr.isEmpty());
    m_btnDelete->setVisible(!rows.isEmpty());
    m_clueList->setRows(rows);
    // One line of chips and room for the scroll bar.
    const int chipHeight
        = m_clueList->chips().isEmpty() ? 0 : m_clueList->chips().first()->sizeHint().height() + 12;
    // A first chip 40 pixels high gives 40 + 12 + 14 = 66; without chips the row keeps 14.
    m_chipScroll->setFixedHeight(qMax(1, chipHeight + 14));
    m_topTitle->setText(QStringLiteral("All Tags (%1)").arg(rows.size()));

    // From here on it concerns the mode that goes straight to the clue panel. Without a usable tag
    // there is nothing for the panel to show, so the user gets a message and is taken back to the
    // first screen.
    if (m_mode != SHOW_ALL_CLUES)
        return;
    if (m_recomArr.isEmpty()) {
        ToastNotification::ShowToastMessage(NO_CLUE_TAGS);
        if (ScreenStack *s = stack())
            s->popToFirstScreen();
    } else if (!m_clueComp) {
        // The test above keeps a later tag refresh from laying a second panel over the first.
        openCluePanel();
    }
}

void ContextClueView::showItems(const QVariantList &rows)
{
    hgLoading()->hide();
    if (rows.isEmpty()) {
        m_groups.clear();
        return;
    }
    const QVariantList groups = TagScrollRenderer::sortResultByMonthWeekDay(rows);
    // Each group as tall as its own cards: a month of one quick text is not
    // padded out to the height of a row of tiles, and no strip is cut.
    m_dg->setItemExtents(TagScrollRenderer::groupHeights(groups, this, m_dg->viewport()->width()));
    // Assigned after the heights, so the list does not meet the new groups with the previous
    // answer's heights.
    m_groups = groups;
}

// Records the selection and nothing more; the items change when a query is run.
void ContextClueView::setSelectedTag(const QString &id, const QString &name)
{
    m_selectedTagID = id;
    m_selectedTagName = name;
}

QString ContextClueView::filterText() const
{
    return m_selectedItem->text();
}

// Combines the selected tag with the filter on the button; the items come back to
// onScreenMessage() as SHOW_TAG_RELATED_ITEMS.
void ContextClueView::queryItems()
{
    ClueTagListRenderer::queryTagItems(m_selectedTagID, m_selectedTagName, filterText());
}

void ContextClueView::btnRecommendation_clickHandler()
{
    const AppModel &model = AppModel::getInstance();
    // Either kind of connection is enough.
    if (!model.bWIFIConnected && !model.bNetConnected) {
        ToastNotification::ShowToastMessage(NO_NETWORK);
        return;
    }
    if (!m_clueComp)
        openCluePanel();
}

// Offers for deletion the tags that are not calendar words, all unmarked. The selected tag's id
// and name are left alone, so the items on show stay.
void ContextClueView::btnDelete_clickHandler()
{
    // The screen's own chips lose their marks with the pop-up's copies.
    QVariantList &rows = m_clueList->rows();
    QVariantList offered;
    for (QVariant &row : rows) {
        QVariantMap map = row.toMap();
        map.insert(QStringLiteral("Status"), false);
        // Writes the copy back through the reference, which changes the chip list's own rows;
        // refresh() below then brings the chips in line.
        row = map;
        if (!ClueTagListRenderer::isCalendarWord(map.value(QStringLiteral("TagName")).toString()))
            offered << map;
    }
    m_clueList->refresh();
    auto *popup = new TagsDeletePopup;
    popup->tagArr = offered;
    popup->open(this, true);
}

// The panel is made by its registered name. If none can be made, nothing opens and the model's
// flag is untouched.
void ContextClueView::openCluePanel()
{
    QWidget *panel = UiRegistry::createWidget(QString(CLUE_COMPONENT));
    if (!panel)
        return;
    // Setting a parent hides a widget, so show() has to come after this.
    panel->setParent(this);
    panel->setGeometry(rect());
    // The panel covers the tag screen until it closes.
    LayoutCheck::markOverlay(panel);
    panel->show();
    panel->raise();
    m_clueComp = panel;
    AppModel::getInstance().isCluePopOpen = true;
}

// The pointer is cleared before anything else, so a nested call finds no panel and returns.
// Deletion is deferred because the panel's own code may still be running further up the call
// stack, and onBackClicked() calls the panel once more after this.
void ContextClueView::closeCluePanel()
{
    if (!m_clueComp)
        return;
    QWidget *panel = m_clueComp;
    m_clueComp = nullptr;
    AppModel::getInstance().isCluePopOpen = false;
    panel->hide();
    panel->deleteLater();
}

// Closes the panel alone in the ordinary mode. In SHOW_ALL_CLUES mode the whole screen is left
// instead, and onLeaving() resets the panel state.
void ContextClueView::unloadScreen()
{
    if (m_mode == SHOW_ALL_CLUES) {
        if (ScreenStack *s = stack())
            s->popToFirstScreen();
        return;
    }
    closeCluePanel();
}

void ContextClueView::onBackClicked()
{
    if (!m_clueComp) {
        BrowseScreen::onBackClicked();
        return;
    }
    // Keeps hold of the panel after closeCluePanel() forgets it. The pointer turns null if the
    // panel is deleted, which invokeOn() accepts.
    QPointer<QWidget> panel = m_clueComp;
    const bool leaving = m_mode == SHOW_ALL_CLUES;
    if (leaving) {
        hgLoading()->hide();
    } else {
        AppModel::getInstance().strRecommendationType.clear();
        // The first call fetches the routine, the second runs it.
        clearClueResults()();
    }
    // Forgotten first: the panel's own close routine ends in unloadScreen().
    closeCluePanel();
    // A panel without an UnLoad method cannot lead back to unloadScreen(), so in SHOW_ALL_CLUES
    // mode that is called here; otherwise the screen would stay with no panel.
    if (!invokeOn(panel, "UnLoad") && leaving)
        unloadScreen();
}

void ContextClueView::onDoneOption()
{
    // Reset first, so no field from an earlier navigation reaches the new note.
    noteNavDataObj = {};
    noteNavDataObj.Action = QStringLiteral("CREATE_NOTE");
    noteNavDataObj.Type = QStringLiteral("NOTE");
    noteNavDataObj.noteID = QString();
    navigateToNoteView_Handler(noteNavDataObj);
}

// Group counts are answered here with a query for the one group named in the message; the other
// effects go through the push host.
void ContextClueView::onGcmRetrieveHandler(const GCMEvent &event)
{
    const PushAction action
        = PushRouter::route(pushTable(), event.data, PushRouter::currentState());
    if (action.effect == PushEffect::GroupCount) {
        // value() gives an empty string when the message has too few fields, instead of reading
        // past the end.
        const QString group = action.fields.value(1);
        if (PushRouter::isGroupId(group))
            GroupDAO().getMsgCount(group);
        return;
    }
    // Made on the first message that needs it and then reused. Until the screen sits in a stack
    // such messages are dropped.
    if (!m_pushHost) {
        ScreenStack *s = stack();
        if (!s)
            return;
        m_pushHost = std::make_unique<StackPushHost>(s);
    }
    try {
        PushRouter::apply(action, *m_pushHost);
    } catch (const std::exception &) {
        // A screen that fails to build leaves the stack as it is.
    }
}

// The panel is forgotten but not deleted here: it is a child of this screen and is destroyed with
// it.
void ContextClueView::onLeaving()
{
    AppModel &model = AppModel::getInstance();
    model.strRecommendationType.clear();
    model.strRecommendationTag.clear();
    if (m_clueComp) {
        m_clueComp = nullptr;
        model.isCluePopOpen = false;
    }
}

void ContextClueView::ShowAttachmentItem_Handler(const OptionDataClass &data)
{
    const QString &kind = data.Mode;
    // For a weblink FileName holds the address, which goes to openAddress() instead of being shown
    // as a stored item.
    if (kind == L("Weblink")) {
        m_opener->openAddress(data.FileName);
        return;
    }
    m_opener->show(kind, data.FileName, data.Type == L("Sample"));
}

// Asks before deleting: the item's details are handed to the dialog and nothing is deleted in this
// method. It acts while this screen or the search view is on top; without a stack the active name
// is empty and the request is ignored.
void ContextClueView::DeleteAttachmentItem_Handler(const OptionDataClass &data)
{
    const ScreenStack *s = stack();
    const QString active = s ? s->activeScreenName() : QString();
    if (active != NAME && active != L("SearchView"))
        return;
    const DeleteKind &kind = deleteKindOf(data.Mode);
    QString fileName;
    QString name;
    if (kind.isFile) {
        fileName = MediaFolder::mediaNameOf(data.FileName);
        // Nothing of an unsafe stored name is deleted.
        if (!MediaFolder::isSafeName(fileName))
            return;
        // The name the item was given is preferred for the heading, with the stored file name as
        // the fallback.
        name = data.EvtRemName.isEmpty() ? data.FileName : data.EvtRemName;
    } else if (kind.itemType == AlertPopup::WEBLINK) {
        name = data.FileName;
    }
    auto *alert = new AlertPopup;
    alert->open(this, true);
    // The catch-all kind has no heading, so the dialog keeps its own texts. A picture named
    // "Beach" is headed "Delete Picture : " followed by that name as cutName() returns it.
    if (!kind.head.isEmpty()) {
        alert->labHead()->setText(
            kind.named ? QString(kind.head) + ShowAllView::cutName(name) : QString(kind.head));
        alert->labMessage()->setText(kind.message);
    }
    alert->itemType = kind.itemType;
    alert->itemID = data.selContextID;
    alert->isSynced = data.isSynced;
    // Stays empty for kinds without a media file.
    alert->fileName = fileName;
}

void ContextClueView::resizeEvent(QResizeEvent *event)
{
    BrowseScreen::resizeEvent(event);
    // The panel is in no layout, so its size has to follow the screen by hand.
    if (m_clueComp)
        m_clueComp->setGeometry(rect());
}

// Looks upwards on each call instead of keeping a pointer, so it follows a change of parent. The
// result is null outside a stack, and callers have to test it.
ScreenStack *ContextClueView::stack() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *s = qobject_cast<ScreenStack *>(w))
            return s;
    return nullptr;
}
