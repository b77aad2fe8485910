/*
 * Runs the search field from typing to results. Enter arrives as AppModel's ENTER_PRESS event in
 * startSearch, a tap on the icon in searchTapped; both trim the text, drop the focus, stop if a
 * pop-up is open and otherwise queue SearchNow. SearchNow sends the text to a search view that is
 * already showing or opens a new one. The focus handlers decide when the bar listens for Enter,
 * and the host supplies the density class that sizes the font, icons and underline.
 */
#include "com/components/SearchBar.h"

#include "com/components/SearchHost.h"
#include "com/components/controls/NativeSearchInput.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/popups/SyncPopupName.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Adding and removing the listener must use the same event name, so both take it from here.
const QString ENTER_PRESS = QString(AppModelEvent::ENTER_PRESS);

// VERY_VERY_HIGH has no test of its own; it and any unknown class get 34.
int fontSizeFor(const QString &density)
{
    if (density == ResolutionManager::LOW || density == ResolutionManager::MEDIUM)
        return 26;
    if (density == ResolutionManager::HIGH)
        return 28;
    if (density == ResolutionManager::VERY_HIGH)
        return 32;
    return 34;
}

QPushButton *iconButton(const char *name, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    // A tap on an icon leaves the focus where it is; the bar decides.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFlat(true);
    return b;
}

} // namespace

SearchBar::SearchBar(QWidget *parent)
    : QWidget(parent)
    , srchText(new NativeSearchInput(this))
    , m_btnSearch(iconButton("btnSearch", this))
    , m_btnCancel(iconButton("btnCancel", this))
    , m_underline(new QFrame(this))
{
    setObjectName(QStringLiteral("SearchBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The selectors go by object name. They match the names given in iconButton and bldTitle, and
    // a renamed widget would lose its style.
    setStyleSheet(QStringLiteral("SearchBar { background: transparent; }"
                                 "QPushButton#btnSearch, QPushButton#btnCancel"
                                 " { border: none; background: transparent; padding: 4px; }"
                                 "QPushButton#btnSearch:pressed, QPushButton#btnCancel:pressed"
                                 " { background: rgba(255, 255, 255, 60); }"
                                 "QFrame#underline { background: #FFFFFF; border: none; }"));
    bldTitle();

    connect(m_btnSearch, &QPushButton::clicked, this, &SearchBar::searchTapped);
    connect(m_btnCancel, &QPushButton::clicked, this, &SearchBar::cancelTapped);

    // Creation complete: the pictures, and the font once more.
    const HeaderIconModel &icons = HeaderIconModel::getInstance();
    for (auto [button, key] : { std::pair { m_btnSearch, "Search" }, { m_btnCancel, "Cancel" } }) {
        const QImage &picture = icons.getIcon(key);
        button->setIcon(QPixmap::fromImage(picture));
        // The icon size follows the picture, so the button does not shrink it to the style's
        // default.
        button->setIconSize(picture.size());
    }
    setFontSize();
}

// AppModel holds listeners that point to this bar, so they must go before it does. ctrlSearch is
// cleared just when it names this bar; destroying another one leaves the current field in place.
SearchBar::~SearchBar()
{
    AppModel &model = AppModel::getInstance();
    model.removeEventListeners(this);
    if (model.ctrlSearch == this)
        model.ctrlSearch = nullptr;
}

void SearchBar::bldTitle()
{
    srchText->setObjectName(QStringLiteral("srchText"));
    srchText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    srchText->setWidth(width());
    srchText->setMultiline(true);
    srchText->setEnable(true);
    srchText->setAutoCap(false);
    setFontSize();
    connect(srchText, &NativeInput::focusGained, this, &SearchBar::onFocusIn);
    connect(srchText, &NativeInput::focusLost, this, &SearchBar::onFocusOut);
    srchText->removeBorder(0);
    // The field's own panel goes as well, whatever the style draws for it.
    srchText->field()->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    srchText->field()->installEventFilter(this);

    m_underline->setObjectName(QStringLiteral("underline"));
    m_underline->setFrameShape(QFrame::NoFrame);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_btnSearch, 0, Qt::AlignVCenter);
    row->addWidget(srchText, 1, Qt::AlignVCenter);
    row->addWidget(m_btnCancel, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(LEFT_MARGIN, 0, 0, 0);
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height, which keeps the row near the
    // middle of a tall header.
    column->addStretch(1);
    column->addLayout(row);
    // Room for the underline, which is placed by hand: 90 % of the bar's
    // width would otherwise widen the bar in narrow headers.
    column->addSpacing(4);
    column->addStretch(1);
}

// Looked up on each call and not stored, since the bar changes headers during the run.
SearchHost *SearchBar::host() const
{
    return SearchHost::hostOf(this);
}

QString SearchBar::density() const
{
    const SearchHost *h = host();
    // Without a host, as during construction with no parent, the application's own density class
    // stands in.
    return h ? h->oApp.deviceRes : AppModel::getInstance().deviceRes;
}

// Safe to repeat: every value is set afresh, so a bar that moves to another density class keeps
// nothing from the last one.
void SearchBar::setFontSize()
{
    const QString res = density();
    srchText->setFontSize(fontSizeFor(res));
    // The height has to be set before placeUnderline, which reads it back from the widget.
    m_underline->setFixedHeight(res == ResolutionManager::VERY_VERY_HIGH ? 3 : 2);
    // On "LOW" each icon sits in the smallest target a finger hits.
    const int least = res == ResolutionManager::LOW ? ReadableSize::LOW_TARGET_PX : 0;
    for (QPushButton *button : { m_btnSearch, m_btnCancel })
        button->setMinimumSize(least, least);
    placeUnderline();
}

// Removing first keeps a single registration even if focus is reported twice in a row; one press
// of Enter then starts one search.
void SearchBar::onFocusIn()
{
    AppModel &model = AppModel::getInstance();
    model.removeEventListener(ENTER_PRESS, this, &SearchBar::startSearch);
    model.addEventListener(ENTER_PRESS, this, &SearchBar::startSearch);
}

// From here on an Enter meant for another control no longer starts a search.
void SearchBar::onFocusOut()
{
    AppModel::getInstance().removeEventListener(ENTER_PRESS, this, &SearchBar::startSearch);
}

// Writes the result back, so "  red shoes " turns into "red shoes" in the field too; spaces
// between words stay.
QString SearchBar::trimText()
{
    const QString trimmed = srchText->text().trimmed();
    srchText->setText(trimmed);
    return trimmed;
}

// True means the caller must give up, even when the pop-up has just been closed: that tap or Enter
// is spent on the pop-up and the user has to search again. The sync pop-up stays open and still
// blocks the search.
bool SearchBar::popupInTheWay()
{
    AppModel &model = AppModel::getInstance();
    if (!model.hasPopups())
        return false;
    if (model.topPopupName() != QLatin1String(SYNC_POPUP_NAME)) {
        if (auto *popup = qobject_cast<Popup *>(model.topPopup()))
            popup->close();
    }
    return true;
}

// Walks up from the parent to the nearest Stage. A bar outside any stage falls back to the current
// one, which may be null, so callers check.
Stage *SearchBar::stage() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *s = qobject_cast<Stage *>(w))
            return s;
    }
    return Stage::current();
}

// Hides QWidget::clearFocus, which is not virtual; a call through a QWidget pointer would skip the
// stage. The field is checked afterwards because there may be no stage to do it.
void SearchBar::clearFocus()
{
    if (Stage *s = stage())
        s->clearKeyboardFocus();
    if (srchText->field()->hasFocus())
        srchText->field()->clearFocus();
}

void SearchBar::startSearch(const AppModelEvent &)
{
    // Empty input ends here with the focus untouched, so the user can go on typing after the
    // message.
    if (trimText().isEmpty()) {
        ToastNotification::ShowToastMessage(EMPTY_TOAST);
        return;
    }
    clearFocus();
    updateGeometry();
    if (popupInTheWay())
        return;
    // A zero timer lets the current event finish before screens change. With the bar as context,
    // the call is dropped if the bar is destroyed first.
    QTimer::singleShot(0, this, &SearchBar::SearchNow);
}

// Unlike Enter, a tap with an empty field shows no message: it goes on to SearchNow, which closes
// the search.
void SearchBar::searchTapped()
{
    clearFocus();
    trimText();
    if (popupInTheWay())
        return;
    QTimer::singleShot(0, this, &SearchBar::SearchNow);
}

void SearchBar::cancelTapped()
{
    // Tested without trimming, so a field holding just spaces is emptied by the first tap and
    // closed by the second.
    if (!srchText->text().isEmpty()) {
        srchText->setText(QString());
        return;
    }
    if (SearchHost *h = host())
        h->unLoadSearch();
    srchText->setText(QString());
}

void SearchBar::SearchNow()
{
    clearFocus();
    // Read again because the field may have changed since the search was queued.
    const QString text = srchText->text().trimmed();
    if (text.isEmpty()) {
        if (SearchHost *h = host())
            h->unLoadSearch();
        srchText->setText(QString());
        return;
    }
    Stage *s = stage();
    ScreenStack *screens = s ? s->screens() : nullptr;
    OptionDataClass option;
    option.Type = text;
    // A search view on top is given the new text over the bus, so a second one is not stacked on
    // it.
    if (screens && screens->activeScreenName() == SEARCH_VIEW) {
        option.Action = SEARCH_TEXT;
        option.Mode = NOTE_EDIT;
        TovraEvent::getInstance().broadcast(QString(TovraEvent::TOVRA_EVENT), option);
        return;
    }
    if (!screens)
        return; // nowhere to show results
    // Raised before the stack is touched, so code that runs during the change already sees it.
    AppModel::getInstance().isScreenLoading = true;
    // Going back to the first screen puts the results directly above it; the screens between are
    // not there to return to. The text travels in the option's Type.
    screens->popToFirstScreen();
    screens->pushScreen(UiRegistry::screen(SEARCH_VIEW), QVariant::fromValue(option));
}

bool SearchBar::eventFilter(QObject *watched, QEvent *event)
{
    // Enter starts a search through the app's "enterPress"; it never breaks
    // the line.
    if (watched == srchText->field() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true swallows the key before the editor sees it. Modifiers are not looked at,
        // so Shift+Enter adds no line either.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The underline is in no layout, so nothing else would move it when the bar changes size.
void SearchBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeUnderline();
}

void SearchBar::placeUnderline()
{
    const QRect row = srchText->geometry().united(m_btnSearch->geometry());
    // Nine tenths of the width, but never past the right edge: a bar 400 wide gets min(360, 380) =
    // 360, one 100 wide gets min(90, 80) = 80. Below 20 the result is negative and is raised to 0
    // in the next step.
    const int w = qMin(width() * 9 / 10, width() - LEFT_MARGIN);
    m_underline->setGeometry(LEFT_MARGIN, row.bottom() + 1, qMax(0, w), m_underline->height());
}

void SearchBar::showEvent(QShowEvent *event)
{
    // A new host may sit on another density class.
    setFontSize();
    QWidget::showEvent(event);
}
