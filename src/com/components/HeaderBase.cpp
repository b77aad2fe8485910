/*
 * Builds a header bar and switches it between the title with its buttons, the search bar and the
 * voice control. Taps come in through buttonTapped() and backTapped(), which do nothing while a
 * pop-up is open; Search and ListenIn are handled here, and other button names go on to
 * onButton(). The current look is not stored: look() reads it from which child widgets are hidden,
 * so opening and closing a look comes down to showing and hiding. The search bar lives in oApp and
 * moves from header to header, so holding it means being its parent.
 */
#include "com/components/HeaderBase.h"

#include "com/components/SearchBar.h"
#include "com/components/controls/ListenInController.h"
#include "com/components/controls/NativeSearchInput.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "ui/ScreenStack.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPixmap>
#include <QToolButton>

namespace {

// Dynamic property that remembers the catalogue key, because a QIcon cannot tell which key it was
// made from.
const char *const ICON_KEY = "iconKey";

struct DensityLook
{
    const char *logoKey;
    int titleFont;
    int buttonWidth;
};

// "MEDIUM" keeps the title's laid-out size.
constexpr int LAID_OUT_TITLE_FONT = 24;

DensityLook densityLook(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return { "TovraIcon", 42, 120 };
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return { "TovraIcon", 32, 90 };
    if (deviceRes == ResolutionManager::HIGH)
        return { "TovraIcon", 28, 80 };
    if (deviceRes == ResolutionManager::MEDIUM)
        return { "TovraIconMed", LAID_OUT_TITLE_FONT, 75 };
    // Catches every other density string, an empty one included.
    return { "TovraIcon", 21, 65 };
}

} // namespace

// Pure virtual functions such as titleControl() cannot be called from here, so the work that needs
// the derived class waits for the first Polish event.
HeaderBase::HeaderBase(QWidget *parent)
    : QFrame(parent)
    , m_left(new QWidget(this))
    , m_leftLayout(new QHBoxLayout(m_left))
    , m_back(new QToolButton(m_left))
    , m_hg(new QWidget(this))
    , m_hgLayout(new QHBoxLayout(m_hg))
{
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "HeaderBase { background: #33475B; }"
        "QToolButton { border: none; background: transparent; padding: 0px; }"
        "QToolButton:pressed, QPushButton#lblNav:pressed { background: #4F6B86; }"
        "QPushButton#lblNav { border: none; background: transparent; padding: 0px 6px; }"
        "QLabel { color: #FFFFFF; background: transparent; }"));

    m_left->setObjectName(QStringLiteral("leftPart"));
    m_hg->setObjectName(QStringLiteral("hg"));
    m_back->setObjectName(BACK);
    // Without a focus policy a tap leaves the keyboard focus where it was, for example in the
    // search field.
    m_back->setFocusPolicy(Qt::NoFocus);
    m_back->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    m_leftLayout->setContentsMargins(0, 0, 0, 0);
    m_leftLayout->setSpacing(0);
    m_leftLayout->addWidget(m_back);
    m_hgLayout->setContentsMargins(0, 0, 0, 0);
    m_hgLayout->setSpacing(0);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // With the row hidden the left part takes the whole width.
    root->addWidget(m_left, 1);
    // No stretch: the row takes only its buttons' widths and the left part gets the rest.
    root->addWidget(m_hg);

    connect(m_back, &QToolButton::clicked, this, &HeaderBase::backTapped);
}

HeaderBase::~HeaderBase()
{
    // The derived part is gone: nothing may reach the handlers now.
    m_destroying = true;
    // The search bar outlives every header: let it go before the children go.
    if (holdsSearchBar()) {
        oApp.ctrlSearch->hide();
        oApp.ctrlSearch->setParent(nullptr);
    }
}

// The derived constructor has finished by the first Polish, so virtual calls reach the derived
// class. m_created keeps the set-up to a single run should Polish come again.
bool HeaderBase::event(QEvent *event)
{
    if (event->type() == QEvent::Polish && !m_created) {
        m_created = true;
        // button() may return null here; setIcon() ignores that, so a header without a ListenIn
        // button works too.
        setIcon(button(LISTEN_IN), LISTEN_IN);
        // The header must already sit in its stage at this point, as the keyboard listener is
        // added nowhere else.
        if (Stage *stage = Stage::of(this)) {
            stage->softKeyboardNotice().addEventListener(
                SoftKeyboardEvent::CLOSED, this, &HeaderBase::onKeyboardClose);
        }
        // Comes last, so that a derived class can replace the icon set above.
        onCreationComplete();
    }
    return QFrame::event(event);
}

QToolButton *HeaderBase::addButton(const QString &name)
{
    auto *b = new QToolButton(m_hg);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setProperty(ICON_KEY, QString());
    m_hgLayout->addWidget(b);
    // All row buttons share one slot, which tells them apart by the sender's object name. Names
    // must therefore be unique within the row.
    connect(b, &QToolButton::clicked, this, &HeaderBase::buttonTapped);
    return b;
}

QToolButton *HeaderBase::button(const QString &name) const
{
    for (auto *b : m_hg->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        if (b->objectName() == name)
            return b;
    }
    return nullptr;
}

void HeaderBase::setIcon(QToolButton *button, const QString &key)
{
    if (!button)
        return;
    const QImage &picture = HeaderIconModel::getInstance().getIcon(key);
    button->setIcon(QPixmap::fromImage(picture));
    // Qt would otherwise shrink the picture to the style's default icon size.
    button->setIconSize(picture.size());
    button->setProperty(ICON_KEY, key);
}

QString HeaderBase::iconKeyOf(const QToolButton *button)
{
    return button ? button->property(ICON_KEY).toString() : QString();
}

// Call it after the buttons have been added: only those already in the row get the fixed width.
// For HIGH the title becomes 28 pixels high and every button, the back control included, 80 wide.
void HeaderBase::applyDensity(QWidget *title)
{
    const DensityLook d = densityLook(oApp.deviceRes);
    setIcon(m_back, QLatin1StringView(d.logoKey));
    QFont f = title->font();
    f.setFamily(QStringLiteral("calibri"));
    f.setPixelSize(d.titleFont);
    title->setFont(f);
    for (auto *b : m_hg->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        b->setFixedWidth(d.buttonWidth);
    m_back->setFixedWidth(d.buttonWidth);
}

// Uses isHidden(), the widget's own flag, rather than isVisible(), so the answer also holds while
// the header's screen is covered. Listening is tested first and wins if both are shown.
HeaderBase::Look HeaderBase::look() const
{
    if (m_ctrlListenIn && !m_ctrlListenIn->isHidden())
        return Look::Listening;
    if (holdsSearchBar() && !oApp.ctrlSearch->isHidden())
        return Look::Searching;
    return Look::Normal;
}

bool HeaderBase::holdsSearchBar() const
{
    return oApp.ctrlSearch && oApp.ctrlSearch->parentWidget() == m_left;
}

void HeaderBase::buttonTapped()
{
    if (oApp.hasPopups())
        return;
    // Without a sender, as in a direct call, the name is empty and goes to onButton().
    const QString name = sender() ? sender()->objectName() : QString();
    if (name == SEARCH)
        openSearch();
    else if (name == LISTEN_IN)
        openListenIn();
    else
        onButton(name);
}

void HeaderBase::backTapped()
{
    if (oApp.hasPopups())
        return;
    // The back control stays visible during a search, so the first tap only ends the search and
    // the next one can leave the screen.
    if (oApp.ctrlSearch && !oApp.ctrlSearch->isHidden()) {
        unLoadSearch();
        return;
    }
    Stage *stage = Stage::of(this);
    // The first screen has nothing beneath it to go back to.
    if (stage && stage->screens()->length() == 1)
        return;
    onBack();
}

void HeaderBase::showTitleAndRow(bool shown)
{
    // Hidden widgets take no room in the layout.
    m_hg->setVisible(shown);
    titleControl()->setVisible(shown);
}

// Opening either look hides the button row, so neither Search nor ListenIn can be tapped again
// until the row returns.
void HeaderBase::openSearch()
{
    if (!oApp.ctrlSearch)
        oApp.ctrlSearch = new SearchBar;
    SearchBar *bar = oApp.ctrlSearch;
    // Adding it here takes it out of the header that held it before.
    if (!holdsSearchBar())
        m_leftLayout->addWidget(bar, 1);
    showTitleAndRow(false);
    bar->show();
    bar->srchText->setText(QString());
    update();
    bar->srchText->OpenKeyboard();
}

void HeaderBase::openListenIn()
{
    if (!m_ctrlListenIn) {
        m_ctrlListenIn = new ListenInController(m_left);
        m_ctrlListenIn->screenName = listenInScreenName();
        // Hidden before it joins the layout, so that it first appears at the explicit show()
        // below.
        m_ctrlListenIn->hide();
        m_ctrlListenIn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_leftLayout->addWidget(m_ctrlListenIn, 1);
    }
    showTitleAndRow(false);
    if (SearchBar *bar = oApp.ctrlSearch) {
        bar->hide();
        bar->srchText->setText(QString());
    }
    // The whole header's size, not the left part's, and set before the control is shown and
    // activated.
    m_ctrlListenIn->ctrlWidth = width();
    m_ctrlListenIn->ctrlHeight = height();
    m_ctrlListenIn->show();
    m_ctrlListenIn->OnVoiceActivate();
    m_ctrlListenIn->startListening();
    update();
}

// Can be called from any look. Once the voice control exists it is deactivated each time, even if
// it was already hidden.
void HeaderBase::unLoadSearch()
{
    showTitleAndRow(true);
    if (SearchBar *bar = oApp.ctrlSearch) {
        bar->hide();
        bar->srchText->setText(QString());
    }
    if (m_ctrlListenIn) {
        m_ctrlListenIn->OnVoiceDeactivate();
        m_ctrlListenIn->hide();
    }
    update();
}

void HeaderBase::onKeyboardClose(const SoftKeyboardEvent &event)
{
    // The notice belongs to the stage and also reports keyboards of fields elsewhere; isInside()
    // drops those.
    if (m_destroying || !event.isInside(this))
        return;
    // Hiding the search field for the voice control closes the keyboard too;
    // the voice control keeps the place of title and row then.
    if (look() != Look::Listening)
        showTitleAndRow(true);
    // Unlike unLoadSearch(), this leaves the text in the bar; openSearch() clears it before the
    // next use.
    if (oApp.ctrlSearch && holdsSearchBar())
        oApp.ctrlSearch->hide();
    layout()->invalidate();
    update();
}
