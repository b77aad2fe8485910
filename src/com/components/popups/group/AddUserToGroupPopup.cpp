/*
 * Runs a full-screen contact picker in which rows and result meet in one list, m_records: the
 * answer to a query fills it, the rows tick its maps, and the add button reads the ticks back.
 * Queries go out through the DAO and are answered on the phone-book event during the call itself,
 * so loadAll() and search() can tell from m_answered whether a query failed. Listening starts in
 * onOpened(), before the first query, and ends in onClosed(), which the destructor also runs for a
 * pop-up deleted while open. m_isSrchDataFetched closes the way for typing while a typed query is
 * under way, and also decides how an empty answer is read.
 */
#include "com/components/popups/group/AddUserToGroupPopup.h"

#include "com/components/popups/DialogLook.h"
#include "com/components/popups/GCM_Share/ShareMessageCodec.h"
#include "com/components/popups/ListPopupParts.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/ListRenderer.h"
#include "ui/PopupManager.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using L = QLatin1StringView;
using Sizes = AddUserToGroupPopup::Sizes;

// Key of the tick in a record: written as false for each new row, and read back as a bool in
// registerNow().
const QString kSelected = QStringLiteral("Selected");
const QString kFriendsEmail = QStringLiteral("MyFriendsEmailID");
const QString kFriendsName = QStringLiteral("MyFriendsName");

// Where the density table leaves a size to the layout, these are its own.
constexpr Sizes kSizes[] {
    { 24, 18, 58, 44, 48, 60, 50, L("TovraIcon") }, // LOW
    { 24, 18, 70, 50, 54, 70, 60, L("TovraIconMed") }, // MEDIUM
    { 26, 20, 75, 60, 63, 80, 70, L("TovraIcon") }, // HIGH
    { 30, 22, 80, 70, 74, 90, 80, L("TovraIcon") }, // VERY_HIGH
    { 40, 28, 110, 95, 100, 110, 95, L("TovraIcon") }, // VERY_VERY_HIGH
};
// Matched to kSizes by index, so both tables must keep the same order and length.
constexpr L kDensities[] { ResolutionManager::LOW, ResolutionManager::MEDIUM,
    ResolutionManager::HIGH, ResolutionManager::VERY_HIGH, ResolutionManager::VERY_VERY_HIGH };

// One of the two flags is enough to count as online.
bool isOffline()
{
    const AppModel &model = AppModel::getInstance();
    return !model.bWIFIConnected && !model.bNetConnected;
}

} // namespace

AddUserToGroupPopup::Sizes AddUserToGroupPopup::sizesFor(const QString &density)
{
    // ResolutionManager::MEDIUM matches at i = 1 and gives a header of 70 and an add button of 60;
    // an unknown density falls through to 80 and 70.
    for (size_t i = 0; i < std::size(kDensities); ++i)
        if (density == kDensities[i])
            return kSizes[i];
    return kSizes[2]; // "HIGH", the default class
}

void AddUserToGroupPopup::registerWithUi()
{
    UiRegistry::registerPopup(QString(NAME), [](const QVariant &data) -> Popup * {
        auto *popup = new AddUserToGroupPopup;
        // Data that is no map, or lacks the key, gives an empty string here.
        popup->setExcludedUserEmailIds(data.toMap().value(QString(EXCLUDED_KEY)).toString());
        return popup;
    });
}

AddUserToGroupPopup::AddUserToGroupPopup(QWidget *parent)
    : Popup(QString(NAME), parent)
    , m_dao(std::make_unique<ShareDAO>())
{
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setStyleSheet(QLatin1String(ListPopupParts::HEADER_STYLE)
        + QStringLiteral(
            "AddUserToGroupPopup { background: #FFFFFF; }"
            "QWidget#addHg { background: #FFFFFF; }"
            "QPushButton#btnBarAdd { border: none; border-radius: 6px; background: #1C6FB8;"
            " color: #FFFFFF; }"
            "QPushButton#btnBarAdd:pressed { background: #14528A; }"));

    const ListPopupParts::SearchHeader h
        = ListPopupParts::searchHeader(this, QString(SEARCH_PROMPT));
    m_header = h.header;
    m_backArea = h.backArea;
    m_rectBack = h.rectBack;
    m_bckImg = h.bckImg;
    m_imgLogo = h.imgLogo;
    m_label1 = h.label1;
    m_searchBox = h.searchBox;
    m_txtSearch = h.txtSearch;
    m_btnSearch = h.btnSearch;
    m_rectSearch = h.rectSearch;
    // Kept whole as well as in single pointers: applySizes() and showSearch() take the complete
    // set back.
    m_headerParts = h;
    m_label1->setText(QString(TITLE));

    m_rList = new ListRenderer(this);
    m_rList->setObjectName(QStringLiteral("rList"));
    m_rList->setFrameShape(QFrame::NoFrame);
    m_rList->setItemRenderer([](QWidget *p) { return new ContactsRenderer(p); });
    // The list is given the member's address, so m_records has to stay alive while it is bound.
    m_rList->setList(&m_records);

    const ListPopupParts::ActionBar bar = ListPopupParts::actionBar(this, "addHg", "btnBarAdd");
    m_addHg = bar.bar;
    m_btnBarAdd = bar.button;

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_header);
    root->addWidget(m_rList, 1);
    // Takes the list's room while the list area is collapsed.
    root->addStretch(0);
    root->addWidget(m_addHg);

    // Sizes the header parts, the list and the add button, so it has to follow the creation of all
    // three.
    applyDensity();

    connect(m_btnSearch, &QPushButton::clicked, this, &AddUserToGroupPopup::btnSearch_clickHandler);
    connect(m_backArea, &QPushButton::clicked, this, &AddUserToGroupPopup::group2_clickHandler);
    connect(m_btnBarAdd, &QPushButton::clicked, this,
        &AddUserToGroupPopup::btnBarRegister_clickHandler);
    // Followed only while the search is open (onSrchTextChange checks).
    connect(m_txtSearch, &QLineEdit::textChanged, this, &AddUserToGroupPopup::onSrchTextChange);
}

// Inside a destructor the call to onClosed() binds to this class's own version. The child widgets
// still exist here, because the base class deletes them later.
AddUserToGroupPopup::~AddUserToGroupPopup()
{
    // Deleted without closing: stop hearing the bus all the same.
    if (m_opened && !m_closed)
        onClosed();
    // The records live here; the list must not outlive them bound.
    m_rList->setList(nullptr);
}

// --- Opening ---

void AddUserToGroupPopup::onOpened()
{
    // A second call would add the listeners twice. The flag is not reset on closing, so one object
    // serves one opening.
    if (m_opened)
        return;
    m_opened = true;
    applyDensity();
    // On the stack before the first query: the rows read the top pop-up.
    AppModel::getInstance().pushPopup(this);
    m_btnBarAdd->setText(QString(ADD_LABEL));
    refit();
    if (Stage *s = stage())
        s->softKeyboardNotice().addEventListener(
            SoftKeyboardEvent::CLOSED, this, &AddUserToGroupPopup::onKeyboard);
    TovraEvent::getInstance().addEventListener(
        QString(TovraEvent::PHONEBOOK_EVENT), this, &AddUserToGroupPopup::onPhoneBookEvent);
    // Comes last, since the answer arrives during this call and onPhoneBookEvent() must already be
    // listening.
    m_dao->getGroupOutsideUsers(m_excluded);
}

void AddUserToGroupPopup::applyDensity()
{
    const QString density = AppModel::getInstance().deviceRes;
    // updateLayout() comes through here on each pass, so fonts and sizes are set again only when
    // the density class has changed.
    if (density == m_appliedDensity)
        return;
    m_appliedDensity = density;
    const Sizes s = sizesFor(density);

    ListPopupParts::applySizes(m_headerParts,
        { s.headerHeight, s.titleFont, s.searchHeight, s.searchRowMaxHeight, s.searchButtonWidth,
            QString(s.logo), QStringLiteral("Search") });

    DialogLook::setPixelFont(m_btnBarAdd, s.addFont, true);
    m_btnBarAdd->setFixedHeight(s.addHeight);
    // A pick row is as tall as its picture and its margins.
    const ContactsRenderer::Metrics row = ContactsRenderer::metricsFor(density);
    m_rList->setItemExtent(ContactsRenderer::rowExtent(row));
}

void AddUserToGroupPopup::updateLayout(const QSize &stageSize)
{
    applyDensity();
    setFixedSize(stageSize);
    move(0, 0);
    // Works from width(), so it has to follow setFixedSize().
    placeAddButton();
}

void AddUserToGroupPopup::refit()
{
    if (Stage *s = stage())
        s->popups()->layoutPopup(this);
}

void AddUserToGroupPopup::placeAddButton()
{
    ListPopupParts::placeActionButton({ m_addHg, m_btnBarAdd }, width(), m_noBuddies);
}

// --- Answers ---

void AddUserToGroupPopup::onPhoneBookEvent(const TovraAbstractEvent &event)
{
    // Set whatever the answer holds: an empty result is still an answer, and only a query that
    // never reaches this handler counts as failed.
    m_answered = true;
    const auto *data = event.dataAs<OptionDataClass>();
    // An event without the expected data is treated like an empty result.
    const QVariantList rows = data ? data->resultArr : QVariantList();
    if (rows.isEmpty()) {
        m_records.clear();
        // The flag still has its value from before the query. True means the whole list was asked
        // for, on opening or after the search was closed, so there is nobody to add; false means a
        // query started by typing, so only the match failed.
        if (m_isSrchDataFetched) {
            ToastNotification::ShowToastMessage(QString(NO_BUDDY));
            showNoBuddies(true);
        } else {
            ToastNotification::ShowToastMessage(QString(NO_MATCH));
        }
    } else {
        // A new list: ticks made before it are gone.
        QList<QVariant> fresh;
        fresh.reserve(rows.size());
        for (const QVariant &row : rows) {
            QVariantMap record = row.toMap();
            record.insert(kSelected, false);
            fresh.append(record);
        }
        showNoBuddies(false);
        m_records = fresh;
    }
    // Lets typing start queries again; it must stay below the branch above, which reads the old
    // value.
    m_isSrchDataFetched = true;
    refit();
}

void AddUserToGroupPopup::showNoBuddies(bool noBuddies)
{
    if (noBuddies == m_noBuddies)
        return;
    m_noBuddies = noBuddies;
    // Only the list is hidden. The button stays and changes its label, and registerNow() then
    // takes the look-up path because m_records is empty.
    m_rList->setVisible(!noBuddies);
    m_btnBarAdd->setText(QString(noBuddies ? ADD_BUDDY_LABEL : ADD_LABEL));
    placeAddButton();
}

void AddUserToGroupPopup::loadAll()
{
    // Cleared before the query and set by onPhoneBookEvent() inside it, so the test below speaks
    // of this query alone.
    m_answered = false;
    m_dao->getGroupOutsideUsers(m_excluded);
    // The query answers before it returns; none means it failed (the DAO
    // showed why) and the list keeps its rows, ready for the next change.
    if (!m_answered)
        m_isSrchDataFetched = true;
}

// Follows the same m_answered scheme as loadAll(). The text arrives trimmed and not empty from
// onSrchTextChange().
void AddUserToGroupPopup::search(const QString &text)
{
    m_answered = false;
    m_dao->searchGroupOutsideUsers(text, m_excluded);
    // Without this a failed query would leave the flag false, and onSrchTextChange() would ignore
    // all later typing.
    if (!m_answered)
        m_isSrchDataFetched = true;
}

// --- Search ---

void AddUserToGroupPopup::btnSearch_clickHandler()
{
    if (m_searchOpen)
        return;
    m_searchOpen = true;
    ListPopupParts::showSearch(m_headerParts, true);
    m_txtSearch->setFocus(Qt::OtherFocusReason);
}

void AddUserToGroupPopup::onSrchTextChange(const QString &text)
{
    // Text that changes while the search is closed is no request, and a change that comes during a
    // query is dropped, not queued.
    if (!m_searchOpen || !m_isSrchDataFetched)
        return;
    if (text.isEmpty()) {
        // Must be false before the query, which answers within the call: an empty answer then
        // shows NO_MATCH and not the no-buddies state.
        m_isSrchDataFetched = false;
        loadAll();
        return;
    }
    // " ann " searches for "ann", while a field with only blanks leaves the shown list as it is.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return; // blanks only: nothing to look for yet
    m_isSrchDataFetched = false;
    search(trimmed);
}

void AddUserToGroupPopup::group2_clickHandler()
{
    if (!m_searchOpen)
        return;
    // Has to come before the clear() below, whose textChanged signal would otherwise start a query
    // besides the loadAll() at the end.
    m_searchOpen = false;
    ListPopupParts::showSearch(m_headerParts, false);
    if (Stage *s = stage())
        s->clearKeyboardFocus();
    m_txtSearch->clearFocus();
    // No longer followed: clearing asks nothing by itself.
    m_txtSearch->clear();
    loadAll();
}

void AddUserToGroupPopup::onKeyboard(const SoftKeyboardEvent &event)
{
    if (event.isInside(this))
        m_txtSearch->clearFocus();
}

// --- Add ---

void AddUserToGroupPopup::btnBarRegister_clickHandler()
{
    // Tested ahead of both paths of registerNow(), the adding and the look-up; the ticks stay, so
    // the user can tap again.
    if (isOffline()) {
        ToastNotification::ShowToastMessage(QString(OFFLINE));
        return;
    }
    registerNow();
}

void AddUserToGroupPopup::registerNow()
{
    // True in the no-buddies state and also after a search without a match.
    if (m_records.isEmpty()) {
        openLookUp();
        return;
    }
    // Gathered from the list as it stands, in its order; names go through
    // the list codec so a ";" in one cannot shift the pairing with addresses.
    QList<ShareRecipient> picked;
    for (const QVariant &row : std::as_const(m_records)) {
        const QVariantMap record = row.toMap();
        if (record.value(kSelected).toBool())
            picked.append({ record.value(kFriendsEmail).toString(),
                record.value(kFriendsName).toString(), {} });
    }
    // Both strings are built from the same sequence, so entry n of one belongs to entry n of the
    // other.
    m_newEmails = ShareMessageCodec::emailList(picked);
    m_newNames = ShareMessageCodec::nameList(picked);
    if (m_newEmails.trimmed().isEmpty()) {
        ToastNotification::ShowToastMessage(QString(SELECT_BUDDY));
        return;
    }

    OptionDataClass add;
    add.Action = QString(ADD_USER_TO_GROUP);
    add.Option = m_newEmails;
    add.Mode = m_newNames;
    // Delivered at once: the group info screen has sent its command before
    // this pop-up goes.
    TovraEvent::getInstance().broadcast(QString(TovraEvent::TOVRA_EVENT), add);
    close();
}

// The look-up goes over this pop-up's own opener: this one is going.
void AddUserToGroupPopup::openLookUp()
{
    // Read before close(), and held in a QPointer so that it turns null if the opener is deleted
    // in the meantime.
    const QPointer<QWidget> opener = owner();
    close();
    if (Popup *lookUp = UiRegistry::createPopup(QString(LOOK_UP_POPUP)))
        lookUp->open(opener, true);
}

// --- Closing ---

void AddUserToGroupPopup::onClosed()
{
    // A normal close and the destructor can both lead here; the first call does the work.
    if (m_closed)
        return;
    m_closed = true;
    AppModel &model = AppModel::getInstance();
    if (model.topPopup() == this)
        model.removePopup(this);
    TovraEvent::getInstance().removeEventListeners(this);
    m_searchOpen = false;
    if (Stage *s = stage()) {
        s->softKeyboardNotice().removeEventListeners(this);
        s->clearKeyboardFocus();
    }
    // There may be no focused widget at all, and a focus outside this pop-up is left alone.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}
