#include "com/components/popups/GCM_Share/FindUserPopup.h"

#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/GCM_Share/ShareMessageCodec.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/Search/SearchRows.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "skins/SkinStyle.h"
#include "ui/ListRenderer.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"
#include "ui/TapFilter.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

using L = QLatin1StringView;
using DialogLook::setPixelFont;

// Keys of a row's map. The measuring row below and the rows made from server users share them, so
// both fill the same fields.
const QString kEmail = QStringLiteral("Email");
const QString kName = QStringLiteral("Name");
const QString kLocation = QStringLiteral("Location");
const QString kType = QStringLiteral("TYPE");

// Where the density table gives no value, the layout's own.
constexpr int kLayoutHeader = 76;
constexpr int kLayoutFieldFont = 22;
constexpr int kLayoutFieldHeight = 56;
constexpr int kLayoutListMin = 300;
constexpr int kLayoutGap = 12;

// The list's rows are of one height: that of the tallest form, a received
// request (the address on a line of its own, the request's message below).
int rowHeight()
{
    // A row that is never shown, filled just to be measured. It must stay the tallest form,
    // because the list gives this one height to each row and a taller one would not fit.
    ContactsRenderer probe;
    probe.setData(QVariantMap { { kType, QStringLiteral("SEARCH_PHONEBOOK") },
        { kName, QStringLiteral("Name") }, { kEmail, QStringLiteral("name@example.org") },
        { QStringLiteral("RequestStatus"), QStringLiteral("RECEIVED") },
        { QStringLiteral("RequestMessage"), QStringLiteral("Message") } });
    // Measured at the width the row itself asks for, not at the list's, so the result does not
    // depend on the stage's size.
    return probe.heightForWidth(probe.sizeHint().width());
}

} // namespace

FindUserPopup::Sizes FindUserPopup::sizesFor(const QString &density)
{
    const L logo("TovraIcon");
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { logo, 40, 36, 140, 36, 95, 80, 36, 600, 30, 95, 30, 0 };
    if (density == ResolutionManager::VERY_HIGH)
        return { logo, 30, 30, 110, 30, 75, 60, 28, 500, kLayoutGap, 75, 30, 0 };
    if (density == ResolutionManager::HIGH)
        return { logo, 26, 26, 90, 26, 65, 52, 24, 400, kLayoutGap, 65, 26, 0 };
    if (density == ResolutionManager::MEDIUM)
        return { L("TovraIconMed"), 24, 24, kLayoutHeader, kLayoutFieldFont, kLayoutFieldHeight, 46,
            23, 360, kLayoutGap, kLayoutFieldHeight, kLayoutFieldFont, 0 };
    return { logo, 22, 22, 60, 20, 48, 42, 21, kLayoutListMin, 8, 48, 20,
        ReadableSize::LOW_TARGET_PX };
}

void FindUserPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &) -> Popup * { return new FindUserPopup; });
}

// The sizes are picked once, from the density known at construction; a later resize changes the
// pop-up's area but not its fonts or heights.
FindUserPopup::FindUserPopup(QWidget *parent)
    : Popup(QString(NAME), parent)
    , m_sizes(sizesFor(AppModel::getInstance().deviceRes))
    , m_sdao(std::make_unique<ShareDAO>())
{
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    // The rules after the first find their widgets by object name. Changing a name given below
    // without changing it here drops that widget's look without any error.
    setStyleSheet(QStringLiteral(
        "FindUserPopup { background: #FFFFFF; }"
        "QWidget#findHeader { background: #263545; }"
        "QLabel#findTitle, QLabel#findSubtitle { color: #FEFEFE; }"
        "QWidget#hgPhonebook, QWidget#hgGlobal { background: transparent; }"
        "QLabel#labelPhonebook, QLabel#labelGlobal { color: #333333; }"
        "QLineEdit#txtSearchField { border: 1px solid #B0B0B0; padding: 0 8px; color: #222222;"
        " background: #FFFFFF; }"
        "QPushButton#btnFind { background: #0094A7; color: #FEFEFE; border: none;"
        " padding: 0 16px; }"
        "QPushButton#btnFind:pressed { background: #007A8A; }"));

    // Header: the logo, the two texts and the close control.
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("findHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_logo = new QLabel(m_header);
    m_logo->setObjectName(QStringLiteral("findLogo"));
    m_title = new QLabel(QString(TITLE), m_header);
    m_title->setObjectName(QStringLiteral("findTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle = new QLabel(QString(SUBTITLE), m_header);
    m_subtitle->setObjectName(QStringLiteral("findSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_btnClose = new CancelButton(QStringLiteral("btnClose"), m_header);
    m_btnClose->setPicture(HeaderIconModel::getInstance().getIcon(L("Cancel")));
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addStretch(1);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch(1);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->addWidget(m_logo);
    headerRow->addLayout(texts, 1);
    headerRow->addWidget(m_btnClose);

    // Content: the field with its button, the two choices, the list.
    m_content = new QWidget(this);
    m_txtSearchField = new QLineEdit(m_content);
    m_txtSearchField->setObjectName(QStringLiteral("txtSearchField"));
    m_txtSearchField->setPlaceholderText(QString(PROMPT));
    m_btnFind = new QPushButton(QString(FIND_LABEL), m_content);
    m_btnFind->setObjectName(QStringLiteral("btnFind"));
    // A tap on the button leaves the keyboard focus in the search field, so the text can be
    // changed and searched again without another tap there.
    m_btnFind->setFocusPolicy(Qt::NoFocus);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->addWidget(m_txtSearchField, 1);
    searchRow->addWidget(m_btnFind);

    // A choice's mark takes no taps of its own: the whole row is the target.
    auto makeChoice = [this](const QString &name, const QString &markName, const QString &labelName,
                          const QString &text, QRadioButton *&mark, QLabel *&label) {
        // mark and label are references to the caller's pointers: one call fills, for example,
        // m_rbPhonebook and m_labelPhonebook and returns the row for m_hgPhonebook.
        auto *row = new QWidget(m_content);
        row->setObjectName(name);
        row->setAttribute(Qt::WA_StyledBackground);
        mark = new QRadioButton(row);
        mark->setObjectName(markName);
        // Qt's automatic exclusion works among buttons of one parent, and each mark has a row of
        // its own as parent. select() therefore sets both marks itself.
        mark->setAutoExclusive(false);
        mark->setFocusPolicy(Qt::NoFocus);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        label = new QLabel(text, row);
        label->setObjectName(labelName);
        label->setTextFormat(Qt::PlainText);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(mark);
        line->addWidget(label, 1);
        return row;
    };
    m_hgPhonebook = makeChoice(QStringLiteral("hgPhonebook"), QStringLiteral("rbPhonebook"),
        QStringLiteral("labelPhonebook"), QString(PHONEBOOK_LABEL), m_rbPhonebook,
        m_labelPhonebook);
    m_hgGlobal = makeChoice(QStringLiteral("hgGlobal"), QStringLiteral("rbGlobal"),
        QStringLiteral("labelGlobal"), QString(GLOBAL_LABEL), m_rbGlobal, m_labelGlobal);
    auto *choices = new QHBoxLayout;
    choices->setContentsMargins(0, 0, 0, 0);
    choices->addWidget(m_hgPhonebook, 1);
    choices->addWidget(m_hgGlobal, 1);

    m_rList = new ListRenderer(m_content);
    m_rList->setObjectName(QStringLiteral("rList"));
    m_rList->setFrameShape(QFrame::NoFrame);
    m_rList->setItemRenderer([](QWidget *p) { return new ContactsRenderer(p); });
    // From here on the list follows m_rows, so the code below changes m_rows and does not touch
    // the list's contents directly.
    m_rList->setList(&m_rows);

    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->addLayout(searchRow);
    m_contentLayout->addLayout(choices);
    m_contentLayout->addWidget(m_rList, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_content, 1);

    // Centres itself over the pop-up.
    m_hgLoading = new WorkingLabel(this);
    m_hgLoading->setObjectName(QStringLiteral("hgLoading"));
    m_hgLoading->btnCancel1()->hide(); // a search has nothing to cancel
    m_hgLoading->hide();

    // Reads nearly every part made above, so it has to come after they are all created.
    applySizes();
    // m_phonebookSelected already starts as true, but the two marks are both unchecked until this
    // call brings them in line with it.
    select(true);

    connect(m_btnFind, &QPushButton::clicked, this, &FindUserPopup::btnFind_clickHandler);
    connect(
        m_txtSearchField, &QLineEdit::returnPressed, this, &FindUserPopup::btnFind_clickHandler);
    connect(m_btnClose, &QAbstractButton::clicked, this, [this] { close(); });
    TapFilter::install(m_hgPhonebook, [this] { hgPhonebook_clickHandler(); });
    TapFilter::install(m_hgGlobal, [this] { hgGlobal_clickHandler(); });
}

// Members are destroyed before the base class deletes the child widgets, so m_rows would be gone
// while the list still existed. Inside a destructor the call to onClosed runs this class's own
// version.
FindUserPopup::~FindUserPopup()
{
    // Deleted without closing: the removal still runs, as far as it can.
    if (m_started && !m_removed)
        onClosed();
    // The rows live here; the list must not outlive them bound.
    m_rList->setList(nullptr);
}

void FindUserPopup::applySizes()
{
    const Sizes &s = m_sizes;
    const int margin = qMax(6, s.gap / 2);
    m_header->setFixedHeight(s.headerHeight);
    m_header->layout()->setContentsMargins(margin, 0, margin, 0);
    const QImage &logo = HeaderIconModel::getInstance().getIcon(s.logoKey);
    const int logoSide = s.headerHeight * 2 / 3;
    m_logo->setPixmap(QPixmap::fromImage(logo).scaled(
        logoSide, logoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    setPixelFont(m_title, s.titleFont, true);
    setPixelFont(m_subtitle, s.subtitleFont);
    const int closeSide = qMax(s.headerHeight * 3 / 5, s.tapSide);
    m_btnClose->setFixedSize(closeSide, closeSide);

    setPixelFont(m_txtSearchField, s.fieldFont);
    m_txtSearchField->setFixedHeight(s.fieldHeight);
    setPixelFont(m_btnFind, s.findFont, true);
    m_btnFind->setFixedHeight(s.findHeight);
    for (QRadioButton *mark : { m_rbPhonebook, m_rbGlobal }) {
        // A grown mark keeps its drawn circle; the row grows with it. The
        // pop-up's sheet would have Qt draw the plain style's mark: the skin
        // draws it, as every other choice of the app.
        const int side = qMax(s.choiceMark, s.tapSide);
        mark->setFixedSize(side, side);
        SkinStyle::keepSkinUnderSheet(mark);
    }
    for (QLabel *label : { m_labelPhonebook, m_labelGlobal })
        setPixelFont(label, s.choiceFont);
    m_rList->setMinimumHeight(s.listMinHeight);
    m_listGaveUp = false;
    m_rList->setItemExtent(rowHeight());
    m_contentLayout->setContentsMargins(s.gap, s.gap, s.gap, s.gap);
    m_contentLayout->setSpacing(s.gap);
}

QLabel *FindUserPopup::loadingLbl() const
{
    return m_hgLoading->loadingLbl();
}

bool FindUserPopup::isPhonebookSelected() const
{
    return m_phonebookSelected;
}

void FindUserPopup::updateLayout(const QSize &stageSize)
{
    fitList(stageSize.height());
    resize(stageSize);
    move(0, 0);
}

// Turned, a phone can be lower than the list's least height and all above
// it: the list gives up the difference, or its last rows would lie below the
// stage, out of a scroll's reach. It takes its height back when there is room
// again. Only a change is set: each one lays the pop-up out anew.
void FindUserPopup::fitList(int stageHeight)
{
    const int current = m_rList->minimumHeight();
    const int room = stageHeight - (layout()->minimumSize().height() - current);
    int fit = current;
    if (room < current) {
        fit = qMax(0, room);
        m_listGaveUp = true;
    } else if (m_listGaveUp) {
        fit = qMin(room, m_sizes.listMinHeight);
        m_listGaveUp = fit < m_sizes.listMinHeight;
    }
    if (fit != current)
        m_rList->setMinimumHeight(fit);
}

void FindUserPopup::onOpened()
{
    // The links are made at the first opening alone; a second pass would connect the same handlers
    // again and overwrite the handles that onClosed needs to undo them.
    if (!m_started) {
        m_started = true;
        m_scrollLink = connect(m_rList->scrollBar(), &QScrollBar::valueChanged, this,
            &FindUserPopup::propertyChangeHandler);
        if (Stage *s = stage()) {
            m_resizeLink = connect(
                s, &Stage::stageResized, this, [this](const QSize &size) { updateLayout(size); });
            // The id is kept so that onClosed can remove this listener; 0 means that none was
            // added, as when there is no stage.
            m_keyboardListener
                = s->softKeyboardNotice().addEventListener(QString(SoftKeyboardEvent::CLOSED), this,
                    [this](const SoftKeyboardEvent &e) { onSoftKeyboard(e); });
            // Connecting to the signal does not deliver the present size, so the first layout is
            // made by hand.
            updateLayout(s->size());
        }
    }
    // The stage's binding has put it there already where the stage has one.
    AppModel::getInstance().pushPopup(this);
    m_txtSearchField->setFocus(Qt::OtherFocusReason);
}

void FindUserPopup::onClosed()
{
    if (m_removed)
        return;
    m_removed = true;
    AppModel &model = AppModel::getInstance();
    if (model.topPopup() == this)
        model.removePopup(this);
    TovraEvent::getInstance().removeEventListener(
        QString(TovraEvent::PHONEBOOK_EVENT), this, &FindUserPopup::onPhoneBookEvent);
    disconnect(m_resizeLink);
    disconnect(m_scrollLink);
    Stage *s = stage();
    if (s && m_keyboardListener)
        s->softKeyboardNotice().removeEventListener(m_keyboardListener);
    m_keyboardListener = 0;
    m_phoneBookTag = 0;
    stopAwaiting();
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    if (s)
        s->clearKeyboardFocus();
}

// When the soft keyboard closes, the field gives up its focus too, so no cursor is left in a field
// that has no keyboard.
void FindUserPopup::onSoftKeyboard(const SoftKeyboardEvent &)
{
    if (m_txtSearchField->hasFocus())
        m_txtSearchField->clearFocus();
}

// --- Find ---

void FindUserPopup::btnFind_clickHandler()
{
    const QString text = m_txtSearchField->text().trimmed();
    if (text.isEmpty()) {
        ToastNotification::ShowToastMessage(QString(NEEDS_TEXT));
        return;
    }
    releaseHeldRows();
    m_lastNewValue = 0;

    AppModel &model = AppModel::getInstance();
    if (m_phonebookSelected) {
        showBusy(QString(LOADING));
        if (model.isPhonebookLoaded) {
            queryPhoneBook(text);
            return;
        }
        // The device's contacts go into the table once per run.
        m_sdao->clearPhoneBookTable();
        if (GCM *gcm = awaitReply(&FindUserPopup::onGetPhonebookHandler))
            gcm->GetAllEmailFromContact();
        return;
    }

    if (!model.bWIFIConnected && !model.bNetConnected) {
        ToastNotification::ShowToastMessage(QString(OFFLINE));
        return;
    }
    const QString request = ShareMessageCodec::userSearchRequest(text);
    GCM *gcm = awaitReply(&FindUserPopup::onGcmRegisterHandler);
    const bool byEmail = ShareMessageCodec::field(request, 0) == L("SEARCH_USER_BY_EMAIL");
    showBusy(byEmail ? QString(SEARCHING_BY_EMAIL) : QString(SEARCHING));
    if (gcm)
        gcm->RegisterGCM(request);
}

// Returns null where there is no wrapper, and callers then send nothing. m_gcm is set only if the
// handler was accepted, so it tells stopAwaiting whether there is anything to remove.
GCM *FindUserPopup::awaitReply(void (FindUserPopup::*handler)(const GCMEvent &))
{
    GCM *gcm = AppModel::getInstance().gcmLib;
    if (!gcm)
        return nullptr;
    // Another handler waiting keeps the wrapper; the request goes anyway.
    if (gcm->listenForAnswer(this, handler))
        m_gcm = gcm;
    return gcm;
}

// m_gcm does not record which of the two handlers was added, so both are removed.
void FindUserPopup::stopAwaiting()
{
    if (!m_gcm)
        return;
    m_gcm->removeEventListener(GCMEvent::REGISTER, this, &FindUserPopup::onGetPhonebookHandler);
    m_gcm->removeEventListener(GCMEvent::REGISTER, this, &FindUserPopup::onGcmRegisterHandler);
    m_gcm = nullptr;
}

void FindUserPopup::onGetPhonebookHandler(const GCMEvent &event)
{
    // Whatever the native side says, the table is read as it now stands.
    if (m_gcm)
        m_gcm->takeAnswer(event, this, &FindUserPopup::onGetPhonebookHandler);
    // With this flag set, btnFind_clickHandler skips the native side and queries the table
    // directly. It lives in AppModel and so outlasts this pop-up.
    AppModel::getInstance().isPhonebookLoaded = true;
    // Switched to the server meanwhile: phone-book rows have no place there.
    if (!m_phonebookSelected) {
        // Switching the choice does not hide the busy label, so it has to be done here although no
        // query follows.
        hideBusy();
        return;
    }
    // The field is read anew, so text edited during the wait is what gets searched.
    queryPhoneBook(m_txtSearchField->text().trimmed());
}

void FindUserPopup::queryPhoneBook(const QString &text)
{
    TovraEvent::getInstance().addEventListener(
        QString(TovraEvent::PHONEBOOK_EVENT), this, &FindUserPopup::onPhoneBookEvent);
    // The answer comes from the event loop; an older query's, still on its
    // way, is dropped when it comes.
    const quint64 tag = ShareDAO::newSearchTag();
    m_phoneBookTag = tag;
    m_sdao->getSearchContacts(text, tag, [self = QPointer<FindUserPopup>(this), tag] {
        // The DAO showed its notice and answers nothing.
        if (self && self->m_phoneBookTag == tag)
            self->dropPhoneBookQuery();
    });
}

void FindUserPopup::dropPhoneBookQuery()
{
    m_phoneBookTag = 0;
    hideBusy();
}

void FindUserPopup::onPhoneBookEvent(const TovraAbstractEvent &event)
{
    const auto *data = event.dataAs<OptionDataClass>();
    // Other contact queries answer on this channel too, and other screens
    // search the phone book.
    if (!data || data->Action != ShareDAO::GET_PHONEBOOK_CONTACTS || m_phoneBookTag == 0
        || data->Option != QString::number(m_phoneBookTag))
        return;
    m_phoneBookTag = 0;
    m_rows.clear();
    hideBusy();
    if (data->resultArr.isEmpty()) {
        ToastNotification::ShowToastMessage(QString(NO_CONTACTS));
        return;
    }
    m_pbResArr = data->resultArr;
    m_lastNewValue = 0;
    m_rows = QList<QVariant>(m_pbResArr.mid(0, FIRST_PAGE));
}

void FindUserPopup::propertyChangeHandler(int position)
{
    // Server rows are put in the list whole, so there is nothing held back to add.
    if (!m_phonebookSelected)
        return;
    const int scrollable = m_rList->scrollBar()->maximum();
    if (scrollable <= 0)
        return;
    const qsizetype shown = m_rows.size();
    const qsizetype held = m_pbResArr.size();
    // With a scroll range of 1000, positions from 980 on extend the list. The last test keeps one
    // position from adding rows twice in a row.
    if (position < scrollable - END_MARGIN || shown >= held || position == m_lastNewValue)
        return;
    // A full step while more than that remains, otherwise the rest. With 47 held, the list grows
    // from 20 by fives to 45; then 45 + 5 is not below 47 and the last 2 are added.
    const qsizetype count = shown + PAGE_STEP < held ? PAGE_STEP : held - shown;
    // Noted before the rows are added, so a call for the same position during the append is turned
    // away.
    m_lastNewValue = position;
    m_rows.appendItems(m_pbResArr.mid(shown, count));
}

// --- Server search ---

void FindUserPopup::onGcmRegisterHandler(const GCMEvent &event)
{
    if (m_gcm)
        m_gcm->takeAnswer(event, this, &FindUserPopup::onGcmRegisterHandler);
    const auto reply = ShareMessageCodec::readSearchReply(
        event.data, AppModel::getInstance().gcmRegisteredEmailID);
    // Placed ahead of the switch so that each outcome, failures included, ends the waiting state.
    hideBusy();
    using Kind = ShareMessageCodec::SearchReply::Kind;
    // The three failure kinds leave the earlier rows in view; NoMatches and Results replace or
    // clear them.
    switch (reply.kind) {
    case Kind::NoConnection:
        ToastNotification::ShowToastMessage(QString(NO_DATA_CONNECTION));
        return;
    case Kind::Error:
        ToastNotification::ShowToastMessage(QString(NETWORK_ERROR));
        return;
    case Kind::NoPlayServices:
        if (Popup *alert = UiRegistry::createPopup(QString(ALERT_POPUP),
                QVariantMap {
                    { QStringLiteral("itemType"), QString(PLAY_SERVICE) },
                    { QStringLiteral("labHead"), QStringLiteral("Play Services") },
                    { QStringLiteral("labMessage"), QString(NO_PLAY_SERVICES) },
                }))
            alert->open(this, true);
        return;
    case Kind::NoMatches:
        m_rows.clear();
        ToastNotification::ShowToastMessage(QString(NO_RESULTS));
        return;
    case Kind::Results:
        break;
    }
    // Collected apart and assigned in one go, so the bound list is not changed once per user.
    QList<QVariant> rows;
    rows.reserve(reply.users.size());
    for (const auto &user : reply.users)
        rows.append(QVariantMap { { kEmail, user.email }, { kName, user.name },
            { kLocation, user.location }, { kType, QString(SEARCH_GLOBAL) } });
    m_rows.clear();
    // A reply of kind Results may still carry no users; it is then treated like NoMatches.
    if (rows.isEmpty()) {
        ToastNotification::ShowToastMessage(QString(NO_RESULTS));
        return;
    }
    m_rows = rows;
}

// --- Choices ---

void FindUserPopup::hgPhonebook_clickHandler()
{
    // A tap on the choice already active does nothing; calling select() here would throw away the
    // results on show.
    if (!m_phonebookSelected)
        select(true);
}

void FindUserPopup::hgGlobal_clickHandler()
{
    if (m_phonebookSelected)
        select(false);
}

void FindUserPopup::select(bool phonebook)
{
    // Phone-book rows have no place among the server's.
    if (!phonebook && m_phoneBookTag != 0)
        dropPhoneBookQuery();
    clearResults();
    m_phonebookSelected = phonebook;
    m_rbPhonebook->setChecked(phonebook);
    m_rbGlobal->setChecked(!phonebook);
}

void FindUserPopup::releaseHeldRows()
{
    // A whole phone book's rows take this thread milliseconds to free.
    if (m_pbResArr.size() >= ShareDAO::ROWS_FREED_ON_A_HELPER)
        SearchRows::releaseAll(std::exchange(m_pbResArr, {}));
    m_pbResArr.clear();
}

void FindUserPopup::clearResults()
{
    releaseHeldRows();
    m_lastNewValue = 0;
    m_rows.clear();
}

void FindUserPopup::showBusy(const QString &text)
{
    m_hgLoading->showBusy(text);
    m_hgLoading->show();
    // The label is a sibling of the header and the content, outside the layout, and must lie above
    // them to be seen.
    m_hgLoading->raise();
}

void FindUserPopup::hideBusy()
{
    m_hgLoading->hide();
}
