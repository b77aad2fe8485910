// The navigation menu with its groups open and each option drop-down, on a
// plain list or note screen with a stand-in header bar.

#include "Shots.h"
#include "com/components/controls/DropdownSupport.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/controls/OptionDropdownMenu.h"
#include "com/model/AppModel.h"
#include "com/model/icon/DDIconModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// The run's catalogue keeps only the first profile's pictures; the tour
// draws every density class, so each class gets a catalogue of its own.
void useCataloguePerDensity()
{
    // Static, so the catalogues outlive this call and the icon source can reach them without
    // capturing anything. Installing the source again for the next shot keeps those already made.
    static QMap<QString, std::shared_ptr<IconCatalogue>> catalogues;
    Dropdown::setIconSource([](const QString &key) {
        // The density class is read on each request, not when the source is installed, so the
        // icons follow the profile in use at that moment.
        const AppModel &app = AppModel::getInstance();
        // The reference matters: looking up a new class puts a null pointer in the map, and the
        // assignment below has to fill that very entry for the next request to find it.
        auto &catalogue = catalogues[app.deviceRes];
        if (!catalogue)
            catalogue = std::make_shared<IconCatalogue>(DDIconModel::DEFINITION, app.deviceRes);
        return catalogue->icon(QStringView(key), app.deviceRes, app.otherIcon());
    });
}

// A list or note screen: a header bar with a title and buttons, rows below.
class MenuHostScreen : public Screen
{
public:
    // The stage's size is passed in because the screen has not been laid out yet while its
    // constructor runs, so its own size can't be used for the measures below.
    MenuHostScreen(const QString &heading, const QStringList &buttons, const QSize &stage)
        : Screen(QStringLiteral("MenuHost"))
        , header(new QWidget(this))
        , title(new QLabel(heading + QStringLiteral("  \u25BE"), header))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xEE, 0xF1, 0xF4));
        setPalette(p);
        const bool landscape = stage.width() > stage.height();
        // The header takes a larger share of the height in landscape, where there is less of it: a
        // stage 800 high gives 61 pixels, one 400 high and wider than that gives 56.
        const int headerHeight = qRound(stage.height() * (landscape ? 0.14 : 0.076));
        header->setFixedHeight(headerHeight);
        header->setAutoFillBackground(true);
        // Set on the header and inherited by its children: WindowText colours the title and
        // ButtonText the buttons.
        QPalette h = header->palette();
        h.setColor(QPalette::Window, QColor(0x33, 0x47, 0x5B));
        h.setColor(QPalette::WindowText, Qt::white);
        h.setColor(QPalette::ButtonText, Qt::white);
        header->setPalette(h);
        QFont f = title->font();
        f.setFamily(QStringLiteral("calibri"));
        // Whole-number arithmetic, so the multiplication has to come first: 61 * 2 / 5 gives 24,
        // while 2 / 5 alone would be 0.
        f.setPixelSize(headerHeight * 2 / 5);
        title->setFont(f);

        auto *bar = new QHBoxLayout(header);
        bar->setContentsMargins(headerHeight / 3, 0, headerHeight / 3, 0);
        bar->addWidget(title);
        bar->addStretch(1);
        for (const QString &name : buttons) {
            auto *button = new QPushButton(name, header);
            button->setFont(f);
            button->setFlat(true);
            // As a real header's, a button takes the bar's whole height.
            button->setFixedHeight(headerHeight);
            bar->addWidget(button);
            // The constructor's parameter has the same name and hides the member, so this-> is
            // needed to reach the list of buttons.
            this->buttons << button;
        }

        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(header);
        QFont rowFont = f;
        rowFont.setPixelSize(headerHeight / 3);
        for (const char *text : { "Weekend trip", "Groceries", "Project notes", "Birthday ideas",
                 "Reading list", "Recipes" }) {
            auto *row = new QLabel(QLatin1StringView(text), this);
            row->setFont(rowFont);
            row->setContentsMargins(headerHeight / 3, 0, 0, 0);
            row->setFixedHeight(headerHeight);
            column->addWidget(row);
        }
        column->addStretch(1);
    }

    // Has to stay declared before title: members are initialised in the order of declaration, and
    // the title label takes the header as its parent.
    QWidget *header;
    QLabel *title;
    QList<QPushButton *> buttons;
};

// Returns the host laid out and ready for positions to be read from it. The icon source goes in
// first, so menus built afterwards find it.
MenuHostScreen *pushHost(Stage &s, const QString &title, const QStringList &buttons = {})
{
    useCataloguePerDensity();
    const QSize size = s.size();
    s.screens()->pushScreen([=] { return new MenuHostScreen(title, buttons, size); });
    // Lets the pending layout run; before that the title's x and the buttons' positions are not
    // the final ones.
    QCoreApplication::processEvents();
    // The cast is unchecked, so the screen just pushed has to be the active one here.
    return static_cast<MenuHostScreen *>(s.screens()->activeScreen());
}

void navigationMenu(Stage &s, const QString &screenName, const QStringList &heads)
{
    MenuHostScreen *host = pushHost(s, screenName);
    auto *menu = new NavigationDropdownMenu(host);
    menu->screenName = screenName;
    menu->setHostHeader(host->header);
    // The title's x is relative to the header, and the header starts at the host's left edge
    // because the column has no margins, so the value holds for the host too.
    menu->setLeftEdge(host->title->x());
    menu->open();
    // The groups are clicked after the menu is open. Each name has to be the key of a row in the
    // menu, as the result is used without a check.
    for (const QString &head : heads)
        menu->row(head)->click();
}

// Works for any menu type that can be built on a host and offers the calls made below. anchorIndex
// counts the three buttons, 0 for Attach, 1 for More and 2 for Done, and isn't checked against the
// range.
template <typename Menu> void optionMenu(Stage &s, const QString &title, int anchorIndex)
{
    MenuHostScreen *host = pushHost(s, title, { "Attach", "More", "Done" });
    QPushButton *anchor = host->buttons[anchorIndex];
    auto *menu = new Menu(host);
    menu->setAnchor(anchor);
    // Comes before the move, which needs the width of the menu with its options in it.
    menu->setMenuOptions();
    // Under the anchor, kept inside the screen.
    const QPoint below = anchor->mapTo(host, QPoint(0, anchor->height()));
    // On a host 400 wide, a 180 wide menu under a button at 300 is moved back to 220, so it ends
    // at the right edge. The outer qMax keeps a menu wider than the host at 0. The header's height
    // serves as the top because the buttons fill the bar.
    menu->move(qMax(0, qMin(below.x(), host->width() - menu->width())), host->header->height());
    menu->open();
}

const ShotRegistration registration { [] {
    // Captured by value in the shot that uses it, since that function is called after this list
    // has gone out of scope.
    const QStringList both { "hProductivity", "hMultimedia" };
    return QList<Shot> {
        { "nav-menu-closed-groups", Qt::Vertical,
            [](Stage &s) { navigationMenu(s, QStringLiteral("Notes"), {}); } },
        { "nav-menu-productivity-open", Qt::Vertical,
            [](Stage &s) { navigationMenu(s, QStringLiteral("Notes"), { "hProductivity" }); } },
        { "nav-menu-multimedia-open-on-video", Qt::Vertical,
            [](Stage &s) { navigationMenu(s, QStringLiteral("Video"), { "hMultimedia" }); } },
        { "nav-menu-both-open-on-todo-lists", Qt::Vertical,
            [both](Stage &s) { navigationMenu(s, QStringLiteral("Todo Lists"), both); } },
        { "nav-menu-productivity-open-landscape", Qt::Horizontal,
            [](Stage &s) { navigationMenu(s, QStringLiteral("Reminders"), { "hProductivity" }); } },
        { "attach-menu", Qt::Vertical,
            [](Stage &s) { optionMenu<AttachDropdownMenu>(s, QStringLiteral("Note"), 0); } },
        { "note-options-menu", Qt::Vertical,
            [](Stage &s) { optionMenu<CreateNoteDropdownMenu>(s, QStringLiteral("Note"), 1); } },
        { "filter-menu", Qt::Vertical,
            [](Stage &s) { optionMenu<ContextDropdownMenu>(s, QStringLiteral("Tags"), 1); } },
        { "attach-menu-landscape", Qt::Horizontal,
            [](Stage &s) { optionMenu<AttachDropdownMenu>(s, QStringLiteral("Note"), 0); } },
    };
} };

} // namespace
