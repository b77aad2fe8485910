/*
 * Lays out the home screen's bar as a drawer button, a title area and a row of three buttons, and
 * swaps what the title area shows. Searching puts the app's shared search bar there, and listening
 * a voice control that this header makes on first use; both hide the title and the buttons.
 * unLoadSearch() brings the normal look back, as does the closing of the soft keyboard unless the
 * voice control is showing. While a pop-up is open, taps do nothing.
 */
#include "com/components/HomeScreenHeader.h"

#include "com/components/SearchBar.h"
#include "com/components/controls/ListenInController.h"
#include "com/components/controls/NativeSearchInput.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/model/icon/IconDrawing.h"
#include "ui/ScreenStack.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace {

// The title's size where the density table leaves it as laid out.
constexpr int LAID_OUT_TITLE_FONT = 24;

// One row of the density table, sizes in pixels. The pointers refer to string literals, which last
// for the whole run, so drawerPicture() can keep views of them as map keys.
struct DensityLook
{
    const char *appIcon;
    int titleFont;
    int buttonWidth;
    const char *drawerFile;
    int drawerWidth;
};

// A density that matches none of the four named classes gets the last row. Very high, for example,
// gives a 32-pixel title and three 90-pixel buttons, a row of 270 pixels.
DensityLook lookFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { "TovraIcon", 42, 120, "header/drawer32.svg", 32 };
    if (density == ResolutionManager::VERY_HIGH)
        return { "TovraIcon", 32, 90, "header/drawer32.svg", 32 };
    if (density == ResolutionManager::HIGH)
        return { "TovraIcon", 28, 80, "header/drawer24.svg", 24 };
    if (density == ResolutionManager::MEDIUM)
        return { "TovraIconMed", LAID_OUT_TITLE_FONT, 75, "header/drawer16.svg", 16 };
    return { "TovraIcon", 21, 65, "header/drawer16.svg", 16 };
}

// The button takes no focus, so a tap on it does not pull the focus away from a text field. It
// fills the bar's height, while its width is left to applyDensity().
QPushButton *headerButton(const char *name, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setFlat(true);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return b;
}

void setIcon(QPushButton *button, const QImage &picture)
{
    // The icon size has to follow the picture, because a button otherwise shrinks a larger icon to
    // the style's default size.
    button->setIcon(QPixmap::fromImage(picture));
    button->setIconSize(picture.size());
}

// The search starts at the parent and ends in null when the widget has not been placed in a stage
// yet.
Stage *stageAbove(const QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *s = qobject_cast<Stage *>(w))
            return s;
    }
    return nullptr;
}

} // namespace

HomeScreenHeader::HomeScreenHeader(QWidget *parent)
    : QWidget(parent)
    , m_drawer(headerButton("drawer", this))
    , m_imgBack(new QLabel(m_drawer))
    , m_appIcon(new QLabel(m_drawer))
    , m_titleRow(new QWidget(this))
    , m_titleLayout(new QHBoxLayout(m_titleRow))
    , m_title(new QLabel(TITLE, m_titleRow))
    , m_buttonRow(new QWidget(this))
    , m_btnSearch(headerButton("Search", m_buttonRow))
    , m_btnListenIn(headerButton("ListenIn", m_buttonRow))
    , m_btnNewNote(headerButton("btnNewNote", m_buttonRow))
{
    setObjectName(QStringLiteral("HomeScreenHeader"));
    // Without this attribute a plain QWidget subclass does not paint the background its style
    // sheet gives it.
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The rules select by class name and object name, so renaming a button or the title without
    // changing them here loses its look.
    setStyleSheet(QStringLiteral(
        "HomeScreenHeader { background: #2A3F54; }"
        "QLabel#title { color: #FFFFFF; font-family: calibri; }"
        "QPushButton#drawer, QPushButton#Search, QPushButton#ListenIn, QPushButton#btnNewNote"
        " { border: none; background: transparent; }"
        "QPushButton#drawer:pressed, QPushButton#Search:pressed, QPushButton#ListenIn:pressed,"
        " QPushButton#btnNewNote:pressed { background: #1B2B3A; }"));

    m_imgBack->setObjectName(QStringLiteral("imgBack"));
    m_appIcon->setObjectName(QStringLiteral("appIcon"));
    m_title->setObjectName(QStringLiteral("title"));
    m_titleRow->setObjectName(QStringLiteral("titleRow"));
    m_buttonRow->setObjectName(QStringLiteral("buttonRow"));
    m_title->setTextFormat(Qt::PlainText);
    // The two pictures lie on top of the drawer button; letting the mouse through makes a tap on
    // them a tap on the button.
    for (QLabel *l : { m_imgBack, m_appIcon })
        l->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *drawerLayout = new QHBoxLayout(m_drawer);
    drawerLayout->setContentsMargins(8, 0, 8, 0);
    drawerLayout->setSpacing(4);
    drawerLayout->addWidget(m_imgBack, 0, Qt::AlignVCenter);
    drawerLayout->addWidget(m_appIcon, 0, Qt::AlignVCenter);
    m_drawer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    m_titleLayout->setContentsMargins(0, 0, 0, 0);
    m_titleLayout->setSpacing(0);
    m_titleLayout->addWidget(m_title, 1, Qt::AlignVCenter | Qt::AlignLeft);

    auto *buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addWidget(m_btnSearch);
    buttons->addWidget(m_btnListenIn);
    buttons->addWidget(m_btnNewNote);

    auto *bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(m_drawer);
    bar->addWidget(m_titleRow, 1);
    bar->addWidget(m_buttonRow);

    const HeaderIconModel &icons = HeaderIconModel::getInstance();
    setIcon(m_btnSearch, icons.getIcon("Search"));
    setIcon(m_btnListenIn, icons.getIcon("ListenIn"));
    setIcon(m_btnNewNote, icons.getIcon("AddNote"));
    // Has to follow the drawer's layout above, whose size hint it measures.
    applyDensity();

    connect(m_drawer, &QPushButton::clicked, this, &HomeScreenHeader::drawerTapped);
    connect(m_btnSearch, &QPushButton::clicked, this, &HomeScreenHeader::searchTapped);
    connect(m_btnListenIn, &QPushButton::clicked, this, &HomeScreenHeader::listenInTapped);
    connect(m_btnNewNote, &QPushButton::clicked, this, &HomeScreenHeader::newNoteTapped);

    listenForKeyboard();
}

HomeScreenHeader::~HomeScreenHeader()
{
    // The stage may be half gone already (it deletes its screens last); its
    // notices drop this header by themselves.
    m_closing = true;
    // The search bar is shared by the whole app. It is taken out of the widget tree here because a
    // child still inside would be deleted along with this header.
    if (holdsSearchBar()) {
        SearchBar *bar = oApp.ctrlSearch;
        bar->hide();
        bar->setParent(nullptr);
    }
}

void HomeScreenHeader::applyDensity()
{
    // Pictures and font are set before the drawer is measured at the end, since its width depends
    // on the two pictures.
    const DensityLook look = lookFor(oApp.deviceRes);
    m_imgBack->setPixmap(QPixmap::fromImage(drawerPicture(oApp.deviceRes)));
    m_appIcon->setPixmap(QPixmap::fromImage(HeaderIconModel::getInstance().getIcon(look.appIcon)));
    QFont f = m_title->font();
    f.setFamily(QStringLiteral("calibri"));
    f.setPixelSize(look.titleFont);
    m_title->setFont(f);
    for (QPushButton *b : { m_btnSearch, m_btnListenIn, m_btnNewNote })
        b->setFixedWidth(look.buttonWidth);
    // A push button does not measure the pictures laid inside it.
    m_drawer->setFixedWidth(m_drawer->layout()->sizeHint().width());
}

// Draws each picture once and keeps it by file and width. Very-very-high and very high both ask
// for drawer32.svg at 32, so they share one entry.
QImage HomeScreenHeader::drawerPicture(const QString &density)
{
    const DensityLook look = lookFor(density);
    static std::mutex lock;
    static std::map<std::pair<std::string_view, int>, QImage> drawn;
    // A caller that comes while the helper draws waits for its picture.
    const std::lock_guard guard(lock);
    // The first request inserts a null image, which marks the picture as still to be drawn; an
    // entry that stays null is tried again at the next call.
    QImage &picture = drawn[{ look.drawerFile, look.drawerWidth }];
    if (picture.isNull())
        picture = IconDrawing::render(QLatin1StringView(look.drawerFile), look.drawerWidth);
    // The copy is made while the lock is still held, and it is cheap because QImage shares its
    // data.
    return picture;
}

void HomeScreenHeader::listenForKeyboard()
{
    // The stage above the header comes first; the current one stands in while the header has no
    // stage among its parents.
    Stage *s = stageAbove(this);
    if (!s)
        s = Stage::current();
    // Returning here keeps the listener from being added a second time to the same stage.
    if (s == m_stage)
        return;
    if (m_stage)
        m_stage->softKeyboardNotice().removeEventListeners(this);
    m_stage = s;
    if (m_stage) {
        m_stage->softKeyboardNotice().addEventListener(
            QString(SoftKeyboardEvent::CLOSED), this, &HomeScreenHeader::onKeyboard);
    }
}

void HomeScreenHeader::showEvent(QShowEvent *event)
{
    // The header may have been built before it was put in its stage, so the stage is looked up
    // again at each showing.
    listenForKeyboard();
    QWidget::showEvent(event);
}

bool HomeScreenHeader::holdsSearchBar() const
{
    // Another header may be holding the shared bar, so its existence alone does not mean that this
    // header is searching.
    return oApp.ctrlSearch && isAncestorOf(oApp.ctrlSearch);
}

bool HomeScreenHeader::isSearching() const
{
    // isHidden() tells only whether the bar itself was hidden, so the answer stays true while a
    // parent is not on show.
    return holdsSearchBar() && !oApp.ctrlSearch->isHidden();
}

bool HomeScreenHeader::isListening() const
{
    return m_listenIn && !m_listenIn->isHidden();
}

// Finds the nearest parent that implements the menu interface, or null, in which case a drawer tap
// opens nothing.
HomeMenuHost *HomeScreenHeader::menuHost() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *host = dynamic_cast<HomeMenuHost *>(w))
            return host;
    }
    return nullptr;
}

void HomeScreenHeader::showNormalParts(bool shown)
{
    // Only the title label is hidden, not its row, because the search bar and the voice control
    // are laid out in that same row.
    m_title->setVisible(shown);
    m_buttonRow->setVisible(shown);
}

void HomeScreenHeader::drawerTapped()
{
    if (oApp.hasPopups())
        return;
    // During a search the first tap only ends it; the next one reaches the menu.
    if (isSearching()) {
        unLoadSearch();
        return;
    }
    if (HomeMenuHost *host = menuHost())
        host->menuClick_Handler();
}

void HomeScreenHeader::searchTapped()
{
    if (oApp.hasPopups())
        return;
    if (!oApp.ctrlSearch)
        oApp.ctrlSearch = new SearchBar;
    SearchBar *bar = oApp.ctrlSearch;
    // Adding the bar to the layout also makes it a child of this title row, taking it from any
    // header that held it. A widget that changes parent becomes hidden, so show() has to come
    // after this.
    if (bar->parentWidget() != m_titleRow)
        m_titleLayout->addWidget(bar, 1);
    showNormalParts(false);
    bar->show();
    bar->srchText->setText(QString());
    update();
    bar->srchText->OpenKeyboard();
}

void HomeScreenHeader::listenInTapped()
{
    if (oApp.hasPopups())
        return;
    if (!m_listenIn) {
        // Made once and then kept as a child of the title row. It starts hidden so that it first
        // appears after its sizes are set below.
        m_listenIn = new ListenInController;
        m_listenIn->hide();
        m_listenIn->screenName = LISTEN_IN_SCREEN;
        m_listenIn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_titleLayout->addWidget(m_listenIn, 1);
    }
    showNormalParts(false);
    if (SearchBar *bar = oApp.ctrlSearch) {
        bar->hide();
        bar->srchText->setText(QString());
    }
    // Set again at each tap, since the header may have changed size since the last one.
    m_listenIn->ctrlWidth = width();
    m_listenIn->ctrlHeight = height();
    m_listenIn->show();
    m_listenIn->OnVoiceActivate();
    m_listenIn->startListening();
    update();
}

void HomeScreenHeader::newNoteTapped()
{
    if (oApp.hasPopups())
        return;
    // Without a stage or a screen stack the tap is dropped.
    Stage *s = m_stage ? m_stage.data() : Stage::current();
    if (!s || !s->screens())
        return;
    NoteNavigationDataClass nav;
    nav.Action = CREATE_NOTE;
    nav.Type = NOTE;
    nav.noteID = QString();
    // A failed push shows nothing.
    try {
        s->screens()->pushScreen(UiRegistry::screen(NOTE_VIEW), QVariant::fromValue(nav));
    } catch (...) {
    }
}

void HomeScreenHeader::unLoadSearch()
{
    // Works from any look: the search bar and the voice control are touched only if they exist,
    // and both are kept for the next use.
    showNormalParts(true);
    if (SearchBar *bar = oApp.ctrlSearch) {
        bar->hide();
        bar->srchText->setText(QString());
    }
    if (m_listenIn) {
        m_listenIn->OnVoiceDeactivate();
        m_listenIn->hide();
    }
    update();
}

void HomeScreenHeader::onKeyboard(const SoftKeyboardEvent &event)
{
    // Only the search field lies inside; the voice control keeps its look.
    if (m_closing || !event.isInside(this) || isListening())
        return;
    // Closing the keyboard hides the search bar but leaves its text, which unLoadSearch() would
    // clear. isSearching() is false from then on, so the next drawer tap goes to the menu.
    showNormalParts(true);
    if (holdsSearchBar())
        oApp.ctrlSearch->hide();
    update();
}
