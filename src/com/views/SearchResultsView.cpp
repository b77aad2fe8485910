/*
 * Shows the answer to a text or colour search as month rows of cards and lets the user search
 * again, open an item, delete one or move to another screen. A search is recorded in m_query and
 * handed to NewSearchDAO; its answer comes back as a message through onScreenMessage to
 * showResults, which stores the rows, groups them and has showRows and moreRows build widgets in
 * small batches. m_data.Type, bColorSearch and colorArray remember what to search for, so that
 * runListQuery can repeat it. Pushed notices take a separate path through PushRouter, with
 * kSearchRules as their table.
 */
#include "com/views/SearchResultsView.h"

#include "com/components/ScreenHeader.h"
#include "com/components/SearchBar.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/NativeSearchInput.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/popups/search/SearchColorPopup.h"
#include "com/components/popups/search/SearchOptionsPopup.h"
#include "com/components/renderers/TagScrollRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/Search/NewSearchDAO.h"
#include "com/model/DataModel/Search/SearchRows.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/MediaFolder.h"
#include "com/utils/WebAddress.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/vemtik/nativeExtension/Android/OpenPDF.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/StoredItemOpener.h"
#include "storage/StorageLocations.h"
#include "ui/ScreenStack.h"
#include "ui/ScrollNearEnd.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

namespace {

using L = QLatin1StringView;

constexpr quint8 kUnload = UnloadListenIn;

// A hundred rows of one month are a hundred cards: the list makes a few
// month rows and each strip a few cards, and more as the user scrolls near
// an end or while they do not fill the view, so an answer never holds the
// screen for long.
constexpr int kRowsAtATime = 6;
constexpr int kCardsAtATime = 8;

// Conversations open in place of this screen. As on the other screens, the
// conversation words are compared with field 0: "REFRESH_MESSAGE^…" is no
// conversation.
const PushRule kSearchRules[] = {
    { PushMatch::Equal, L("DROPBOX_LINKED"), PushEffect::DropboxLinked },
    { PushMatch::Contains, L("LATEST_LOCATION_NAME"), PushEffect::LocationName },
    { PushMatch::Equal, L("GPS_STATUS^OFF"), PushEffect::GpsOff },
    { PushMatch::Contains, L("GROUP_MESSAGE"), PushEffect::GroupCount },
    { PushMatch::Equal, L("CONTACT_REQUEST"), PushEffect::BuddyRequests, kUnload,
        PushNavigation::FromFirstScreen },
    { PushMatch::Word, L("CONTACT_REQUEST_ACCEPTED"), PushEffect::Chat, kUnload,
        PushNavigation::InPlace },
    { PushMatch::Word, L("MESSAGE"), PushEffect::Chat, kUnload, PushNavigation::InPlace },
    { PushMatch::Word, L("CONTACT_UNFRIEND"), PushEffect::Chat, kUnload, PushNavigation::InPlace },
    { PushMatch::Contains, L("RETRIEVE_SHARED_NOTE"), PushEffect::SharedNotes, kUnload | MergeGuard,
        PushNavigation::FromFirstScreen },
    { PushMatch::Contains, L("OPEN_GROUP"), PushEffect::OpenGroup, kUnload,
        PushNavigation::InPlace },
};

// The delete dialog of one item kind.
struct DeleteKind
{
    // Compared with the whole Mode of the delete request, case included, so "Weblink" and
    // "QuickNote" must keep their mixed case.
    L mode;
    L message;
    L head;
    // Handed to the dialog as its itemType.
    L dialogKind;
    bool named; // the head ends in the item's name
    bool isFile; // the stored file goes too
};

// Heads of named kinds end in " : " because confirmDelete appends the item's name directly; the
// other heads are shown as they stand.
constexpr DeleteKind kDeleteKinds[] {
    { L("PICTURE"), L("Are you sure you want to delete the picture ? "), L("Delete Picture : "),
        AlertPopup::PICTURE, true, true },
    { L("VOICE"), L("Are you sure you want to delete the audio ? "), L("Delete Audio : "),
        AlertPopup::AUDIO, true, true },
    { L("VIDEO"), L("Are you sure you want to delete the video ? "), L("Delete Video : "),
        AlertPopup::VIDEO, true, true },
    { L("FILE"), L("Are you sure you want to delete the file ? "), L("Delete File : "),
        AlertPopup::FILE_ITEM, true, true },
    { L("Weblink"), L("Are you sure you want to delete the weblink ? "), L("Delete Weblink : "),
        AlertPopup::WEBLINK, true, false },
    { L("RECOMMENDATION"), L("Are you sure you want to delete this Clue ? "), L("Delete Clue"),
        AlertPopup::RECOMMENDATION, false, false },
    { L("QuickNote"), L("Are you sure you want to delete this quicktext ? "),
        L("Delete Quick Text"), AlertPopup::QUICK_NOTE, false, false },
};

// Returns nullptr for a mode without an entry, and confirmDelete then opens no dialog. The pointer
// leads into the constant table, so it stays valid and must not be freed.
const DeleteKind *deleteKindOf(const QString &mode)
{
    for (const DeleteKind &k : kDeleteKinds)
        if (mode == k.mode)
            return &k;
    return nullptr;
}

// QApplication::focusWidget() is null while no widget of the application has the focus, hence the
// test.
void clearKeyboardFocus()
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
}

// The match count's and the buttons' texts and the buttons' height at each
// density class; at "LOW" a button is as high as a finger's target.
struct TopRowSizes
{
    int title;
    int button;
    int buttonHeight;
};

// A density that matches none of the names tested gets the smallest sizes, the same as "LOW".
TopRowSizes topRowSizesFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 30, 28, 72 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 24, 22, 60 };
    if (density == ResolutionManager::HIGH || density == ResolutionManager::MEDIUM)
        return { 18, 16, 48 };
    return { 15, 14, ReadableSize::LOW_TARGET_PX };
}

BrowseFrameSettings searchSettings()
{
    BrowseFrameSettings s;
    s.screenName = SearchResultsView::NAME;
    // The old screen's handlers must not hear this screen's requests.
    s.busDiscarded = BuildStage::BeforeChildren;
    // Its own table decides where "SHOW_NOTEBOOKS_CONTENT" stands.
    s.opensNotebookContent = false;
    using C = CoachOverlay;
    // Each hint finds its target by object name. "btnSearchColor" and "btnSearchSetting" are the
    // names set in the constructor, so renaming a button there means changing it here and in the
    // style sheet too.
    s.coach = C::Hints { QStringLiteral("Search"), &AppModel::coachSearch,
        QStringLiteral("CoachSearchScreen"),
        {
            { { "ScreenHeader/lblNav" }, { "Tap the title", "for the menu" }, C::upright(180, 349),
                C::turned(240, 309) },
            { { "ScreenHeader/Done" }, { "New note" }, C::upright(400, 298), C::turned(900, 258) },
            { { "btnSearchColor" }, { "Search by", "note colour" }, C::upright(470, 609),
                C::turned(900, 430) },
            { { "btnSearchSetting" }, { "Choose what", "is searched" }, C::upright(560, 769),
                C::turned(1180, 300) },
        } };
    return s;
}

} // namespace

// Static because the constructor passes the settings to the base class before any member of this
// class exists. They are built at the first call and the reference stays valid for the rest of the
// run.
const BrowseFrameSettings &SearchResultsView::frameSettings()
{
    static const BrowseFrameSettings settings = searchSettings();
    return settings;
}

PushTable SearchResultsView::pushTable()
{
    return kSearchRules;
}

// Registers a factory rather than an instance: each time the registry runs it, a new screen
// without a parent is made.
void SearchResultsView::registerWithUi()
{
    UiRegistry::registerScreen(NAME, [] { return new SearchResultsView; });
}

// A name of exactly 25 characters is returned unchanged; one of 26 becomes its first 25 plus the
// dots, 28 in all.
QString SearchResultsView::cutName(const QString &name)
{
    if (name.size() <= NAME_MAX_LENGTH)
        return name;
    return name.left(NAME_MAX_LENGTH) + QStringLiteral("...");
}

// The 100 is written into the text while the cut itself uses MAX_ROWS, so the two have to change
// together. With 250 found, the text opens "Displaying 100 of 250 matches found...".
QString SearchResultsView::adviceText(int found)
{
    return QStringLiteral("Displaying 100 of ") + QString::number(found)
        + QStringLiteral(" matches found...\n\n"
                         "To get better and precise search results, it is recommended that you "
                         "give full required search text or use the Search Filter. \n"
                         "This will enable you to get more relevant results and strip off "
                         "unwanted items from the result.. \n\n");
}

// The answer's Mode serves two purposes: it is either the colour marker or the text that was
// searched. A count of 7 and the mode "milk" give "7 matches found for 'milk'".
QString SearchResultsView::titleText(int count, const QString &answerMode)
{
    if (answerMode == COLOR_SEARCH)
        return QString::number(count) + QStringLiteral(" matches found having selected color");
    return QString::number(count) + QStringLiteral(" matches found for '") + answerMode
        + QLatin1Char('\'');
}

// Used as the fixed height of the top row, so it must leave room for a button plus the layout's 4
// px margins above and below: 72 + 8 = 80 fits in 90, 60 + 8 = 68 in 78, and 48 + 8 = 56 in 63.
// "HIGH", "MEDIUM" and unknown densities share the last value.
int SearchResultsView::listOffset(const QString &deviceRes)
{
    if (deviceRes == L("VERY_VERY_HIGH"))
        return 90;
    if (deviceRes == L("VERY_HIGH"))
        return 78;
    if (deviceRes == L("LOW"))
        return 60;
    return 63;
}

// Members are initialised in the order the header declares them. m_topRow has to stay ahead of the
// label and the buttons, and m_dgContent ahead of m_dgLayout, because the later ones take the
// earlier as their parent.
SearchResultsView::SearchResultsView(QWidget *parent)
    : BrowseScreen(frameSettings(), parent)
    , m_topRow(new QWidget(this))
    , m_topTitle(new QLabel(m_topRow))
    , m_btnSearchColor(new QPushButton(QStringLiteral("Color"), m_topRow))
    , m_btnSearchSetting(new QPushButton(QStringLiteral("Filter"), m_topRow))
    , m_dg(new QScrollArea(this))
    , m_dgContent(new QWidget)
    , m_dgLayout(new QVBoxLayout(m_dgContent))
{
    m_opener = new StoredItemOpener(this);
    const AppModel &model = AppModel::getInstance();
    scrHead()->screenName = HEADER_NAME;
    navigationDdMenu()->screenName = HEADER_NAME;
    const TopRowSizes sizes = topRowSizesFor(model.deviceRes);
    // The first arg() fills %1, the title's font size, and the second fills %2, the buttons' font
    // size. The # selectors match the object names set below.
    setStyleSheet(QStringLiteral(
        "SearchResultsView { background: #FFFFFF; }"
        "QLabel#topTitle { color: #0094A7; font-weight: bold; font-size: %1px; }"
        "QPushButton#btnSearchColor, QPushButton#btnSearchSetting { border: 1px solid #0094A7;"
        " border-radius: 6px; background: #FFFFFF; color: #0094A7; padding: 0px 14px;"
        " font-size: %2px; }"
        "QPushButton#btnSearchColor:pressed, QPushButton#btnSearchSetting:pressed {"
        " background: #BFE4E9; }")
                      .arg(sizes.title)
                      .arg(sizes.button));

    m_topRow->setObjectName(QStringLiteral("topRow"));
    m_topRow->setFixedHeight(listOffset(model.deviceRes));
    m_topTitle->setObjectName(QStringLiteral("topTitle"));
    // The title quotes what the user typed. With the label's default format, text that looks like
    // HTML would be rendered as markup instead of shown literally.
    m_topTitle->setTextFormat(Qt::PlainText);
    // Lets a long title be squeezed by the layout; otherwise its full text width would become the
    // minimum width of the row and push the screen wider.
    m_topTitle->setMinimumWidth(1);
    m_btnSearchColor->setObjectName(QStringLiteral("btnSearchColor"));
    m_btnSearchSetting->setObjectName(QStringLiteral("btnSearchSetting"));
    auto *row = new QHBoxLayout(m_topRow);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(12);
    // The stretch gives the title all the spare width, which keeps the buttons at the right edge.
    row->addWidget(m_topTitle, 1);
    for (QPushButton *b : { m_btnSearchColor, m_btnSearchSetting }) {
        // A tap on a button does not move the focus to it; the click handlers clear the focus
        // themselves.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedHeight(sizes.buttonHeight);
        // Keeps a button with a short label at least as wide as it is high.
        b->setMinimumWidth(sizes.buttonHeight);
        row->addWidget(b);
    }
    connect(
        m_btnSearchColor, &QPushButton::clicked, this, &SearchResultsView::onSearchColorClicked);
    connect(m_btnSearchSetting, &QPushButton::clicked, this,
        &SearchResultsView::onSearchSettingClicked);
    column()->addWidget(m_topRow);

    m_dg->setObjectName(QStringLiteral("dg"));
    m_dg->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, which is needed with the horizontal scroll bar
    // switched off.
    m_dg->setWidgetResizable(true);
    m_dg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_dgContent->setObjectName(QStringLiteral("dgContent"));
    m_dgLayout->setContentsMargins(0, 0, 0, 0);
    m_dgLayout->setSpacing(8);
    // This stretch must remain the last item of the layout. It takes the spare height so that a
    // few rows sit at the top, and moreRows counts on it when it inserts before the last position.
    m_dgLayout->addStretch(1);
    // The scroll area takes ownership here; until now m_dgContent had no parent.
    m_dg->setWidget(m_dgContent);
    column()->addWidget(m_dg, 1);
    growNearScrollEnd(m_dg->verticalScrollBar(), this, [this] { moreRows(); });

    // Heard before the frame's handler, which re-runs the search without
    // the request: the repeat rules read its Type.
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, this, &SearchResultsView::rememberRequest, 1);
    childrenBuilt();
    // The indicator is visible from the start, raised above the list, and goes away in hideLoading
    // once an answer or an error arrives.
    hgLoading()->show();
    hgLoading()->raise();
}

SearchResultsView::~SearchResultsView() = default;

// The screen's data comes in two forms. A full OptionDataClass replaces m_data as a whole;
// anything else is read as a map from which only "Type" is taken, giving an empty search text when
// the key is absent.
void SearchResultsView::onDataChanged()
{
    const QVariant pushed = data();
    if (pushed.metaType() == QMetaType::fromType<OptionDataClass>())
        m_data = pushed.value<OptionDataClass>();
    else
        m_data.Type = pushed.toMap().value(QStringLiteral("Type")).toString();
}

// Writes m_data back as the screen's data, so callers set m_data.Type first. Signals this object
// would emit meanwhile are dropped by the blocker.
void SearchResultsView::keepData()
{
    // The stack hands this to the screen rebuilt in its place.
    const QSignalBlocker quiet(this);
    setData(QVariant::fromValue(m_data));
}

// Runs for each bus event, but one that carries no OptionDataClass leaves the remembered Type as
// it was.
void SearchResultsView::rememberRequest(const TovraAbstractEvent &event)
{
    // Its Type only: a whole answer kept here would be freed on this
    // thread at the next message.
    if (const auto *data = event.dataAs<OptionDataClass>())
        m_lastRequestType = data->Type;
}

void SearchResultsView::runFirstQuery()
{
    searchFor(m_data.Type);
}

// Records the search in m_query before starting it. The DAO is a temporary that is gone when the
// statement ends; the result is not returned here but reaches onScreenMessage as
// SHOW_SEARCH_RESULTS.
void SearchResultsView::searchFor(const QString &text)
{
    m_query.color = false;
    m_query.text = text.trimmed();
    m_query.colors.clear();
    ++m_query.started;
    NewSearchDAO().getSearchResult(m_query.text);
}

// Takes its colours from colorArray, so the same search can be repeated without a new choice.
// m_data.Type is left alone and still holds the last search text.
void SearchResultsView::searchByColor()
{
    m_query.color = true;
    m_query.text.clear();
    m_query.colors = colorArray;
    ++m_query.started;
    NewSearchDAO().getNotesByColor(colorArray);
}

// The text is kept as given in the data and the search bar, and only searchFor trims it: " milk "
// stays in the bar with its spaces while "milk" is searched.
void SearchResultsView::textSearch(const QString &text)
{
    bColorSearch = false;
    m_data.Type = text;
    keepData();
    setSearchBarText(text);
    searchFor(text);
}

void SearchResultsView::colorSearch(const QVariantList &colors)
{
    bColorSearch = true;
    colorArray = colors;
    setSearchBarText(QString());
    searchByColor();
}

void SearchResultsView::runListQuery()
{
    // Without a registered search bar the text counts as empty, and the last search is repeated
    // instead.
    const QString barText = AppModel::getInstance().ctrlSearch
        ? AppModel::getInstance().ctrlSearch->srchText->text()
        : QString();
    // Only after the search options were saved does the text standing in the bar count, submitted
    // or not, and it then wins over a colour search. Any other request repeats the last kind of
    // search.
    if (m_lastRequestType == SEARCH_OPTION_SAVED && !barText.isEmpty()) {
        m_data.Type = barText;
        keepData();
        searchFor(barText);
    } else if (bColorSearch) {
        searchByColor();
    } else {
        searchFor(m_data.Type);
    }
}

// Tests run in order and the first match ends them. Notebook requests are recognised by Mode
// instead of Action, so they are reached only when no Action above them matched; a message
// matching nothing is ignored here.
void SearchResultsView::onScreenMessage(const OptionDataClass &data)
{
    const QString &action = data.Action;
    if (action == L("DELETE_ATTACHMENT_ITEM") || action == L("DELETE_RECOMMENDATION")) {
        confirmDelete(data);
    } else if (action == L("WEBLINK")) {
        // The link itself is stored by the app's web-link receiver.
        clearKeyboardFocus();
    } else if (action == SearchColorPopup::SEARCH_COLOR) {
        // resultArr holds the chosen colours in this message, whereas in an answer it holds the
        // found rows.
        colorSearch(data.resultArr);
    } else if (action == SearchBar::SEARCH_TEXT) {
        textSearch(data.Type);
    } else if (action == SHOW_SEARCH_RESULTS) {
        showResults(data);
    } else if (action == L("SHOW_ATTACHMENT_ITEM")) {
        openItem(data);
    } else if (data.Mode == L("SHOW_NOTEBOOKS_CONTENT")) {
        openNotebook(data);
    }
}

void SearchResultsView::showResults(const OptionDataClass &data)
{
    clearKeyboardFocus();
    // The bar shows the text searched last, while the title uses the Mode of the answer itself, so
    // the two can differ when an earlier search answers late. After a colour search the bar stays
    // empty.
    if (!bColorSearch)
        setSearchBarText(m_data.Type);
    AppModel &model = AppModel::getInstance();
    // The rows on show were made on the connection's worker, and this
    // screen holds their last references. Freed here, their blocks pass
    // through this thread's allocator cache into what it allocates next,
    // and growing one of those later makes this thread tidy the worker's
    // whole heap (tens of ms at 100,000 notes). They go on a helper, after
    // the cards that show them.
    auto releaseShown = [shown = std::exchange(allSearchItems, {}),
                            groups = std::exchange(arrSorted, {})]() mutable {
        // The lambda is mutable so that the captured lists can be moved out instead of copied.
        // Both paths below call it once, after showRows has deleted the old cards.
        SearchRows::releaseAll(std::move(shown), std::move(groups));
    };
    if (data.resultArr.isEmpty()) {
        m_topTitle->setText(titleText(0, data.Mode));
        // arrSorted is already empty at this point, so this only removes the old rows.
        showRows();
        releaseShown();
        ToastNotification::ShowToastMessage(NO_RESULTS);
        model.isScreenLoading = false;
        hideLoading();
        return;
    }
    allSearchItems = data.resultArr;
    const int found = int(allSearchItems.size());
    // Exactly 100 rows are shown without advice; 101 bring up the popup and lose the last one. The
    // cut does not depend on the popup having been created.
    if (found > MAX_ROWS) {
        if (Popup *advice = UiRegistry::createPopup(ADVICE_POPUP,
                QVariantMap { { QStringLiteral("btnType"), QStringLiteral("OK") },
                    { QStringLiteral("labMessage"), adviceText(found) } }))
            advice->open(this, true);
        // The first delivered, not the newest.
        allSearchItems = allSearchItems.mid(0, MAX_ROWS);
    }
    // Counts the rows after the cut: with 250 found the title says 100, and the advice carries the
    // 250.
    m_topTitle->setText(titleText(int(allSearchItems.size()), data.Mode));
    // Grouping comes after the cut, so the month groups contain no row that was dropped.
    arrSorted = TagScrollRenderer::sortResultByMonthWeekDay(allSearchItems);
    showRows();
    releaseShown();
    hideLoading();
    model.isScreenLoading = false;
}

// Deleting a row widget also takes it out of its layout. m_rows must be cleared as well, because
// moreRows uses its size as the index of the next group to build.
void SearchResultsView::showRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    moreRows();
}

// Rows are built strictly in the order of arrSorted, so the number already made is also the next
// index. With 14 groups, successive calls bring the list to 6, 12 and 14 rows, and the next one
// returns false.
bool SearchResultsView::moreRows()
{
    const qsizetype end = std::min(arrSorted.size(), m_rows.size() + kRowsAtATime);
    if (m_rows.size() >= end)
        return false;
    for (qsizetype i = m_rows.size(); i < end; ++i) {
        auto *row = new TagScrollRenderer(m_dgContent);
        row->setCardsAtATime(kCardsAtATime);
        row->markCutEnds(m_dgContent->palette().color(m_dgContent->backgroundRole()));
        row->setData(arrSorted.at(i));
        // count() - 1 is the place just before the trailing stretch, so a new row lands below the
        // earlier ones.
        m_dgLayout->insertWidget(m_dgLayout->count() - 1, row);
        m_rows.append(row);
    }
    // The callback leads back into this method. That comes to an end because a call with nothing
    // left to build returns above without asking for more.
    growWhileUnfilled(m_dg, Qt::Vertical, this, [this] { moreRows(); });
    return true;
}

void SearchResultsView::hideLoading()
{
    hgLoading()->hide();
}

// A failed search answers nothing: what was shown stays, and the screen must
// not wait on.
void SearchResultsView::onQueryError()
{
    hideLoading();
    AppModel::getInstance().isScreenLoading = false;
}

// Does nothing while AppModel has no search bar registered.
void SearchResultsView::setSearchBarText(const QString &text)
{
    if (SearchBar *bar = AppModel::getInstance().ctrlSearch)
        bar->srchText->setText(text);
}

// For a web link, FileName holds the address to open; for the other kinds it names the stored
// item.
void SearchResultsView::openItem(const OptionDataClass &data)
{
    const QString &kind = data.Mode;
    if (kind == L("Weblink")) {
        m_opener->openAddress(data.FileName);
        return;
    }
    m_opener->show(kind, data.FileName, data.Type == L("Sample"));
}

// Only prepares the dialog and deletes nothing itself. An inactive screen ignores the request, so
// it cannot open a dialog for a message it merely overhears.
void SearchResultsView::confirmDelete(const OptionDataClass &data)
{
    if (!isActive())
        return;
    const DeleteKind *kind = deleteKindOf(data.Mode);
    if (!kind)
        return;
    QString fileName;
    QString name;
    if (kind->isFile) {
        // For kinds with a stored file, the name is reduced to its media name and checked before
        // the dialog opens; if the check fails, the user is not asked at all.
        fileName = MediaFolder::mediaNameOf(data.FileName);
        // Nothing of an unsafe stored name is deleted.
        if (!MediaFolder::isSafeName(fileName))
            return;
        // The head prefers EvtRemName and falls back to the stored name. This is for display only;
        // the dialog receives the checked fileName separately.
        name = data.EvtRemName.isEmpty() ? data.FileName : data.EvtRemName;
    } else if (kind->named) {
        name = data.FileName;
    }
    auto *alert = new AlertPopup;
    alert->open(this, true);
    alert->labMessage()->setText(kind->message);
    alert->labHead()->setText(
        kind->named ? QString(kind->head) + cutName(name) : QString(kind->head));
    // From here on the dialog gets what identifies the item. fileName stays empty for web links,
    // clues and quick texts, which have no stored file to remove.
    alert->itemType = kind->dialogKind;
    alert->itemID = data.selContextID;
    alert->isSynced = data.isSynced;
    alert->fileName = fileName;
}

// The member is reset before it is filled, so nothing from an earlier visit travels along; only
// the mode and the notebook's id and name are passed on.
void SearchResultsView::openNotebook(const OptionDataClass &data)
{
    AppModel::getInstance().isScreenLoading = true;
    navDataObj = OptionDataClass();
    navDataObj.Mode = data.Mode;
    navDataObj.selContextID = data.selContextID;
    navDataObj.selContextName = data.selContextName;
    navigateToScreen_Handler(QStringLiteral("ShowAllView"), QVariant::fromValue(navDataObj));
}

// Opens the note editor for a new note: the navigation data is reset first and noteID is left
// empty.
void SearchResultsView::onDoneOption()
{
    noteNavDataObj = {};
    noteNavDataObj.Action = QStringLiteral("CREATE_NOTE");
    noteNavDataObj.Type = QStringLiteral("NOTE");
    noteNavDataObj.noteID = QString();
    navigateToScreen_Handler(QStringLiteral("CreateNoteView"), QVariant::fromValue(noteNavDataObj));
}

// If the registry returns no popup, the tap has no effect beyond clearing the focus.
void SearchResultsView::onSearchColorClicked()
{
    clearKeyboardFocus();
    if (Popup *popup = UiRegistry::createPopup(QString(SearchColorPopup::NAME)))
        popup->open(this, true);
}

void SearchResultsView::onSearchSettingClicked()
{
    clearKeyboardFocus();
    if (Popup *popup = UiRegistry::createPopup(QString(SearchOptionsPopup::NAME)))
        popup->open(this, true);
}

// Notices are dropped while the screen is not inside a ScreenStack, as there would be nothing to
// navigate.
void SearchResultsView::onGcmRetrieveHandler(const GCMEvent &event)
{
    ScreenStack *screens = stack();
    if (!screens)
        return;
    // Made at the first notice, when the stack is known, and reused for later ones.
    if (!m_pushHost)
        m_pushHost = std::make_unique<StackPushHost>(screens);
    // Qt does not support exceptions passing through its signal and event delivery, so those from
    // routing or applying a notice end here.
    try {
        const PushAction action
            = PushRouter::route(pushTable(), event.data, PushRouter::currentState());
        // The group count is handled on this screen instead of through apply. value(1) gives a
        // default value when the notice has no second field, where at(1) would be out of range.
        if (action.effect == PushEffect::GroupCount)
            GroupDAO().getMsgCount(action.fields.value(1));
        else
            PushRouter::apply(action, *m_pushHost);
    } catch (const std::exception &) {
        // A text the screen cannot route is dropped.
    }
}

void SearchResultsView::resizeEvent(QResizeEvent *event)
{
    BrowseScreen::resizeEvent(event);
    m_topRow->setFixedHeight(listOffset(AppModel::getInstance().deviceRes));
    BusyIndicator *busy = hgLoading();
    // An eighth of the shorter side, but at least 32 px, which applies below 256. A 400 x 800
    // screen gives 50, placed at x = (400 - 50) / 2 = 175 and y = 375.
    const int side = qMax(32, qMin(width(), height()) / 8);
    busy->setSide(side);
    busy->move((width() - side) / 2, (height() - side) / 2);
}

// Climbs the parent chain, so the result depends on where the screen sits at the time of the call
// and is null outside any stack.
ScreenStack *SearchResultsView::stack() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *screens = qobject_cast<ScreenStack *>(w))
            return screens;
    return nullptr;
}
