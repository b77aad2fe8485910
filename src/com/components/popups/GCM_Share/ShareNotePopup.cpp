/*
 * Runs a full-stage dialog that lists buddies, keeps the picked ones and hands them to the send
 * flows. Opening decides between two modes: over the chat screen the header button searches the
 * list and the share bar is hidden, elsewhere that button leaves for the look-up dialog. Rows
 * travel from a ShareDAO query through the phone book event on the TovraEvent bus into m_records,
 * which the list displays, so the handler is subscribed before each query. Picks reach
 * m_recipients through setPicked(), and registerNow() trims them before NoteShareSend or
 * ChatShareSend takes over. Those flows exist only once onOpened() has run, and onClosed() undoes
 * the subscriptions and shared model state.
 */
#include "com/components/popups/GCM_Share/ShareNotePopup.h"

#include "caret/CaretCodec.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/GCM_Share/ChatShareSend.h"
#include "com/components/popups/GCM_Share/NoteShareSend.h"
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
#include "ui/ScreenStack.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using L = QLatin1StringView;
using Sizes = ShareNotePopup::Sizes;

// Where the density table says "layout", these are the layout's own.
constexpr Sizes kSizes[] {
    { 24, 18, 50, 60, 58, 44, 48, L("TovraIcon") }, // LOW
    { 24, 18, 60, 70, 70, 50, 54, L("TovraIconMed") }, // MEDIUM
    { 26, 20, 70, 80, 75, 60, 63, L("TovraIcon") }, // HIGH
    { 30, 22, 80, 90, 80, 70, 74, L("TovraIcon") }, // VERY_HIGH
    { 40, 28, 95, 110, 110, 95, 100, L("TovraIcon") }, // VERY_VERY_HIGH
};
// Paired with kSizes by index: the entry at position i here selects kSizes[i], so both arrays must
// keep the same order and length.
constexpr L kDensities[] { ResolutionManager::LOW, ResolutionManager::MEDIUM,
    ResolutionManager::HIGH, ResolutionManager::VERY_HIGH, ResolutionManager::VERY_VERY_HIGH };

// Empty when there is no stage or it has no screens; onOpened() then finds no match with
// CHAT_SCREEN and uses the ordinary note mode.
QString activeScreenName()
{
    Stage *stage = Stage::current();
    return stage && stage->screens() ? stage->screens()->activeScreenName() : QString();
}

} // namespace

ShareNotePopup::Sizes ShareNotePopup::sizesFor(const QString &density)
{
    for (size_t i = 0; i < std::size(kDensities); ++i)
        if (density == kDensities[i])
            return kSizes[i];
    // An empty or unknown density ends here too, so callers get usable sizes whatever deviceRes
    // holds.
    return kSizes[2]; // "HIGH", the default class
}

// Builds and wires the widgets only. Titles, the share label and the two send flows wait for
// onOpened(), because the mode depends on the screen below; m_notes and m_chat must not be used
// before that.
ShareNotePopup::ShareNotePopup(QWidget *parent)
    : Popup(QString(NAME), parent)
    , m_dao(std::make_unique<ShareDAO>())
{
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setStyleSheet(QLatin1String(ListPopupParts::HEADER_STYLE)
        + QStringLiteral(
            "ShareNotePopup { background: #FFFFFF; }"
            "QWidget#body, QWidget#shareHg { background: #FFFFFF; }"
            "QPushButton#btnBarShare { border: none; border-radius: 6px; background: #1C6FB8;"
            " color: #FFFFFF; }"
            "QPushButton#btnBarShare:pressed { background: #14528A; }"
            "QPushButton#btnBarShare:disabled { background: #9DB5CC; color: #EEF3F8; }"));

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
    // Holds the same widgets as the single members above; it is kept whole because the
    // ListPopupParts calls for sizes, title fitting and search display take the set.
    m_headerParts = h;

    // The strip shares the list's cell, centred over it.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("body"));
    m_body->setAttribute(Qt::WA_StyledBackground);
    m_rList = new ListRenderer(m_body);
    m_rList->setObjectName(QStringLiteral("rList"));
    m_rList->setFrameShape(QFrame::NoFrame);
    m_rList->setItemRenderer([](QWidget *p) { return new ContactsRenderer(p); });
    // The list is given the address of m_records, so changing that list is how rows are replaced;
    // no second setList() is made.
    m_rList->setList(&m_records);
    m_hgLoading = new WorkingLabel(m_body);
    m_hgLoading->setObjectName(QStringLiteral("hgLoading"));
    m_hgLoading->hide();
    auto *cell = new QGridLayout(m_body);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->addWidget(m_rList, 0, 0);
    cell->addWidget(m_hgLoading, 0, 0, Qt::AlignCenter);
    cell->setRowStretch(0, 1);

    const ListPopupParts::ActionBar bar = ListPopupParts::actionBar(this, "shareHg", "btnBarShare");
    m_shareHg = bar.bar;
    m_btnBarShare = bar.button;

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_header);
    // Only the body stretches, so the header and share bar keep their own heights and the list
    // takes the rest.
    root->addWidget(m_body, 1);
    root->addWidget(m_shareHg);

    connect(m_btnSearch, &QPushButton::clicked, this, &ShareNotePopup::onHeaderButton);
    connect(m_backArea, &QPushButton::clicked, this, &ShareNotePopup::onBackArea);
    connect(m_btnBarShare, &QPushButton::clicked, this, &ShareNotePopup::onShare);
    // Followed only while the search is open (onSrchTextChange checks).
    connect(m_txtSearch, &QLineEdit::textChanged, this, &ShareNotePopup::onSrchTextChange);
}

// Defined here, where ShareDAO.h is included, because the unique_ptr member needs the complete
// type to delete it.
ShareNotePopup::~ShareNotePopup() = default;

// The factory fills the fields from the opening data before the dialog opens, since onOpened()
// already reads the chat flags. A missing key gives an empty text, an empty list or false.
void ShareNotePopup::registerWithUi()
{
    UiRegistry::registerPopup(QString(NAME), [](const QVariant &data) {
        auto *popup = new ShareNotePopup;
        const QVariantMap map = data.toMap();
        popup->selectedChatArr = map.value(QStringLiteral("selectedChatArr")).toList();
        popup->isChatSelectionShare = map.value(QStringLiteral("isChatSelectionShare")).toBool();
        popup->isPdfChatShare = map.value(QStringLiteral("isPdfChatShare")).toBool();
        popup->selectedNoteTitles = map.value(QStringLiteral("selectedNoteTitles")).toString();
        popup->selectedNoteIDs = map.value(QStringLiteral("selectedNoteIDs")).toString();
        popup->isMultipleNoteShare = map.value(QStringLiteral("isMultipleNoteShare")).toBool();
        popup->noteTitle = map.value(QStringLiteral("noteTitle")).toString();
        return popup;
    });
}

// Worked out from m_recipients at each call, so it follows setPicked() and the trimming in
// registerNow(). Two picks with addresses A and B give "A;B", no picks an empty text.
QString ShareNotePopup::txtShareEmailID() const
{
    return ShareMessageCodec::emailList(m_recipients);
}

QString ShareNotePopup::strShareFriendNames() const
{
    return ShareMessageCodec::nameList(m_recipients);
}

// Hands out the live list, not a copy: a change made through the reference changes the displayed
// rows.
ObservableList<QVariant> &ShareNotePopup::pickRecords()
{
    return m_records;
}

// Replaces the whole selection, it does not add to it. Values stay untrimmed until registerNow().
void ShareNotePopup::setPicked(const QList<ShareRecipient> &picked)
{
    m_recipients = picked;
}

// --- Opening ---

void ShareNotePopup::onOpened()
{
    if (m_opened)
        return;
    // Set at once so that a repeated opening call cannot create a second pair of flows or push the
    // dialog again.
    m_opened = true;
    AppModel &model = AppModel::getInstance();

    // Initialisation: the mode follows the screen below.
    m_overChat = activeScreenName() == CHAT_SCREEN;
    if (m_overChat) {
        m_shareHg->hide();
        m_label1->setText(QString(CHAT_TITLE));
    } else {
        m_label1->setText(QString(TITLE));
    }
    model.SyncStatus = QString();
    // Opening laid the dialog out before its mode was known.
    m_appliedDensity.clear();
    // With the remembered density cleared, the equality check cannot return early, and the header
    // button gets the icon for the mode just found. Otherwise the icon chosen by the earlier
    // layout would stay.
    applyDensity();

    // Creation complete: on the stack before the first query, so the answer
    // comes on "PhoneBook_Event".
    model.pushPopup(this);
    m_btnBarShare->setText(QString(SHARE_LABEL));
    // The note flow comes first because the chat flow receives it as an argument.
    m_notes = new NoteShareSend(this, this);
    m_chat = new ChatShareSend(this, m_notes, this);
    if (Stage *s = stage())
        s->popups()->layoutPopup(this);
    if (isChatSelectionShare && isPdfChatShare)
        ToastNotification::ShowToastMessage(QString(PDF_NOTICE));
    if (Stage *s = stage())
        s->softKeyboardNotice().addEventListener(
            SoftKeyboardEvent::CLOSED, this, &ShareNotePopup::onKeyboard);
    listenPhoneBook();
    m_dao->getRecentContactsChat(true);
}

void ShareNotePopup::applyDensity()
{
    const QString density = AppModel::getInstance().deviceRes;
    // updateLayout() comes here at each layout, so fonts and sizes are set again only when the
    // density differs from the one last applied.
    if (density == m_appliedDensity)
        return;
    m_appliedDensity = density;
    const Sizes s = sizesFor(density);

    ListPopupParts::applySizes(m_headerParts,
        { s.headerHeight, s.titleFont, s.searchHeight, s.searchBoxMaxHeight, s.headerButtonWidth,
            QString(s.logo),
            m_overChat ? QStringLiteral("Search") : QStringLiteral("AddContact") });

    DialogLook::setPixelFont(m_btnBarShare, s.shareFont, true);
    m_btnBarShare->setFixedHeight(s.shareHeight);
    // A pick row is as tall as its picture (or a button) and its margins.
    const ContactsRenderer::Metrics row = ContactsRenderer::metricsFor(density);
    m_rList->setItemExtent(ContactsRenderer::rowExtent(row));
}

// The order matters: the density sets the fonts, setFixedSize() gives the width that
// placeShareButton() reads, and the title is fitted last to the stage width with the current font
// size.
void ShareNotePopup::updateLayout(const QSize &stageSize)
{
    applyDensity();
    setFixedSize(stageSize);
    placeShareButton();
    ListPopupParts::fitTitle(
        m_headerParts, sizesFor(m_appliedDensity).titleFont, stageSize.width());
}

void ShareNotePopup::placeShareButton()
{
    ListPopupParts::placeActionButton({ m_shareHg, m_btnBarShare }, width(), m_noBuddies);
}

// --- List answers ---

// Subscribing the same handler again has no effect, so the dialog always
// hears its own answers, whoever else listens on the bus.
void ShareNotePopup::listenPhoneBook()
{
    TovraEvent::getInstance().addEventListener(
        QString(TovraEvent::PHONEBOOK_EVENT), this, &ShareNotePopup::onPhoneBookEvent);
}

void ShareNotePopup::onPhoneBookEvent(const TovraAbstractEvent &event)
{
    const auto *data = event.dataAs<OptionDataClass>();
    // An event without OptionDataClass data is treated like an answer with no rows.
    const QVariantList rows = data ? data->resultArr : QVariantList();
    if (rows.isEmpty()) {
        // The flag is false while a query from onSrchTextChange() awaits its answer. An empty
        // answer then only means no match, and the share bar stays as it is; with the flag already
        // set, an empty answer switches to the "add buddy" state.
        if (m_isSrchDataFetched) {
            ToastNotification::ShowToastMessage(QString(NO_BUDDY));
            m_records.clear();
            showNoBuddies(true);
        } else {
            ToastNotification::ShowToastMessage(QString(NO_RELATED_BUDDY));
            m_records.clear();
        }
    } else {
        showNoBuddies(false);
        m_records = rows;
    }
    // Opens the gate in onSrchTextChange() again, so the next text change can start a query.
    m_isSrchDataFetched = true;
    if (Stage *s = stage())
        s->popups()->layoutPopup(this);
}

void ShareNotePopup::showNoBuddies(bool noBuddies)
{
    if (noBuddies == m_noBuddies)
        return;
    m_noBuddies = noBuddies;
    m_rList->setVisible(!noBuddies);
    // setFixedHeight(0) pins both the minimum and the maximum to 0. Coming back therefore needs
    // both released: the minimum here, the maximum through QWIDGETSIZE_MAX below.
    m_rList->setMinimumHeight(0);
    if (noBuddies)
        m_rList->setFixedHeight(0);
    else
        m_rList->setMaximumHeight(QWIDGETSIZE_MAX);
    // The label matches what a press does: with m_records empty, registerNow() opens the look-up
    // instead of sending.
    m_btnBarShare->setText(QString(noBuddies ? ADD_BUDDY_LABEL : SHARE_LABEL));
    placeShareButton();
}

// --- Search (over the chat screen) ---

void ShareNotePopup::onHeaderButton()
{
    if (m_overChat)
        openSearch();
    else
        openLookUp();
}

void ShareNotePopup::openSearch()
{
    if (m_searchOpen)
        return;
    m_searchOpen = true;
    ListPopupParts::showSearch(m_headerParts, true);
    m_txtSearch->setFocus(Qt::OtherFocusReason);
}

void ShareNotePopup::onBackArea()
{
    if (m_searchOpen)
        closeSearch();
}

void ShareNotePopup::closeSearch()
{
    m_searchOpen = false;
    ListPopupParts::showSearch(m_headerParts, false);
    m_txtSearch->clearFocus();
    // No longer followed: clearing asks nothing by itself.
    m_txtSearch->clear();
    listenPhoneBook();
    // Asked here explicitly, because clear() on an already empty field emits no textChanged, and
    // the full list must return in either case.
    m_dao->getRecentContactsChat(true);
}

void ShareNotePopup::onSrchTextChange(const QString &text)
{
    // One typed query at a time: text changed while an answer is awaited starts none.
    if (!m_searchOpen || !m_isSrchDataFetched)
        return;
    // For example, " ann " searches for "ann", three blanks ask nothing and keep the current rows,
    // and an emptied field brings back the recent contacts.
    const QString trimmed = text.trimmed();
    if (!text.isEmpty() && trimmed.isEmpty())
        return; // blanks only: nothing to look for
    // Lowered before the query so that onPhoneBookEvent() takes the answer as a search result.
    m_isSrchDataFetched = false;
    listenPhoneBook();
    if (text.isEmpty())
        m_dao->getRecentContactsChat(true);
    else
        m_dao->searchContacts(trimmed);
}

void ShareNotePopup::onKeyboard(const SoftKeyboardEvent &event)
{
    if (event.isInside(this))
        m_txtSearch->clearFocus();
}

// --- Share ---

bool ShareNotePopup::isOffline() const
{
    const AppModel &model = AppModel::getInstance();
    // Either connection is enough; only the lack of both counts as offline.
    return !model.bWIFIConnected && !model.bNetConnected;
}

void ShareNotePopup::onShare()
{
    if (isOffline()) {
        ToastNotification::ShowToastMessage(QString(OFFLINE));
        return;
    }
    registerNow();
}

// Checks the rows, then the recipients, then prepares the note lists, and only then starts a flow.
// Each early return comes before the model's note id is touched.
void ShareNotePopup::registerNow()
{
    if (m_records.isEmpty()) {
        openLookUp();
        return;
    }
    // Kept trimmed; a person without an address is no recipient.
    QList<ShareRecipient> recipients;
    // Taken by value because the copy is trimmed; m_recipients itself is replaced only after the
    // loop.
    for (ShareRecipient r : std::as_const(m_recipients)) {
        r.email = r.email.trimmed();
        r.name = r.name.trimmed();
        if (!r.email.isEmpty())
            recipients.append(r);
    }
    // Stored back so that the address and name texts, and a later shareSelectedChats(), use the
    // same cleaned recipients as the send. If none is left, the selection becomes empty as well.
    m_recipients = recipients;
    if (recipients.isEmpty()) {
        ToastNotification::ShowToastMessage(QString(SELECT_RECIPIENT));
        return;
    }

    AppModel &model = AppModel::getInstance();
    if (isMultipleNoteShare) {
        // Ids and titles are matched by position. With three ids and two titles, one empty title
        // is appended below, so the third note still has an entry.
        m_noteIDsArr = CaretCodec::split(selectedNoteIDs);
        m_noteTitlesArr = CaretCodec::split(selectedNoteTitles);
        // Every id has a title, if only an empty one.
        while (m_noteTitlesArr.size() < m_noteIDsArr.size())
            m_noteTitlesArr.append(QString());
        // The first note becomes the current one in the model; onClosed() clears this id again
        // after a multiple share.
        model.noteID = m_noteIDsArr.value(0);
        noteTitle = m_noteTitlesArr.value(0);
        ToastNotification::ShowToastMessage(QStringLiteral("Sharing Note 1 of ")
            + QString::number(m_noteIDsArr.size()) + QStringLiteral(" selected notes..."));
    } else {
        // A single note is wrapped in lists of one, so that NoteShareSend::start() takes the same
        // form for one note or several.
        m_noteIDsArr = QStringList { model.noteID };
        m_noteTitlesArr = QStringList { noteTitle };
    }

    // Chat selections leave here and never reach the note flow's start(). Only the first selected
    // entry is passed on, and an empty selection sends nothing.
    if (isChatSelectionShare) {
        if (!selectedChatArr.isEmpty())
            m_chat->sendPdf(selectedChatArr.first().toMap(), recipients);
        return;
    }
    m_notes->start(recipients, m_noteIDsArr, m_noteTitlesArr, isMultipleNoteShare);
}

void ShareNotePopup::shareSelectedChats()
{
    // There is no chat flow before opening, nor after onClosed() has let it go.
    if (!m_chat)
        return;
    // Goes to the first recipient only; with no picks, value(0) supplies an empty ShareRecipient.
    m_chat->forward(selectedChatArr, m_recipients.value(0));
    // An empty title from the flow leaves the present noteTitle in place.
    if (!m_chat->noteTitle().isEmpty())
        noteTitle = m_chat->noteTitle();
}

// The look-up opens over the dialog's own opener: the dialog is going.
void ShareNotePopup::openLookUp()
{
    // Read before closing, while the dialog still knows its opener. The QPointer turns null if
    // that widget is destroyed in the meantime.
    QPointer<QWidget> opener = owner();
    closeShare();
    if (Popup *lookUp = UiRegistry::createPopup(QString(LOOK_UP_POPUP)))
        lookUp->open(opener, true);
}

// --- What the send flows drive ---

void ShareNotePopup::setStripShown(bool shown)
{
    // The strip shares the list's grid cell, so showing it covers the middle of the list without
    // moving the rows.
    m_hgLoading->setVisible(shown);
}

void ShareNotePopup::setListEnabled(bool enabled)
{
    m_rList->setEnabled(enabled);
}

void ShareNotePopup::setHeaderButtonEnabled(bool enabled)
{
    m_btnSearch->setEnabled(enabled);
}

void ShareNotePopup::setShareEnabled(bool enabled)
{
    m_btnBarShare->setEnabled(enabled);
}

void ShareNotePopup::closeShare()
{
    // onClosed() also takes the dialog off the stack, for closings that do not pass through here.
    AppModel::getInstance().removePopup(this);
    close();
}

// --- Closing ---

void ShareNotePopup::onClosed()
{
    if (m_closedOnce)
        return;
    m_closedOnce = true;
    AppModel &model = AppModel::getInstance();
    // Without a registered address, the registration id and user id belong to no signed-in user,
    // so they are not left in the model.
    if (model.gcmRegisteredEmailID.isEmpty()) {
        model.gcmRegistrationID.clear();
        model.gcmRegisteredUserID.clear();
    }
    if (isMultipleNoteShare)
        model.noteID.clear();
    model.removePopup(this);

    TovraEvent::getInstance().removeEventListeners(this);
    // Lowered so that a later change of the search text cannot start a query from a closed dialog.
    m_searchOpen = false;
    if (Stage *s = stage())
        s->softKeyboardNotice().removeEventListeners(this);
    // The flows listen to the share events for the dialog and go with it; a
    // PDF on its way goes on without it.
    if (m_chat && m_chat->release()) {
        // A QObject parent deletes its children, so the flow is detached when release() returns
        // true; otherwise it would end with the dialog. Clearing m_chat then makes
        // shareSelectedChats() return at once.
        m_chat->setParent(nullptr);
        m_chat = nullptr;
    }

    model.isSharingNote = false;
    // Without a stage to clear the focus for the whole window, the dialog can at least take it
    // from its own search field.
    if (Stage *s = stage())
        s->clearKeyboardFocus();
    else
        m_txtSearch->clearFocus();
}
