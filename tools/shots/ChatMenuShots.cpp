// The chat menu for a buddy, a former buddy with a wallpaper and a group, and
// the chat's attach menu, on a plain conversation screen with a stand-in
// header.

#include "Shots.h"
#include "com/components/controls/DropdownSupport.h"
#include "com/components/controls/OptionDropdownMenu.h"
#include "com/components/controls/dropdown/ChatScreenDropdownMenu.h"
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
#include <memory>

namespace {

// Each density class gets a catalogue of its own: the run's keeps only the
// first profile's pictures.
void useCataloguePerDensity()
{
    // Static because the icon source set below stays in use after this function returns. Repeated
    // calls install an equal source and keep the catalogues already built.
    static QMap<QString, std::shared_ptr<IconCatalogue>> catalogues;
    Dropdown::setIconSource([](const QString &key) {
        // The density is read at each request, not when the source is installed, so one source
        // serves every profile that follows.
        const AppModel &app = AppModel::getInstance();
        // A reference is needed here: operator[] adds an empty pointer for a new density, and the
        // assignment below fills that very entry. With a copy, the map would stay empty and each
        // icon would build a catalogue again.
        auto &catalogue = catalogues[app.deviceRes];
        if (!catalogue)
            catalogue = std::make_shared<IconCatalogue>(DDIconModel::DEFINITION, app.deviceRes);
        return catalogue->icon(QStringView(key), app.deviceRes, app.otherIcon());
    });
}

// A conversation: the header with title, subtitle and the attach and menu
// buttons, a few messages below.
class ChatHostScreen : public Screen
{
public:
    // Takes the stage's size as a parameter because the screen has not been laid out yet, and
    // every measure below derives from it.
    ChatHostScreen(const QString &title, const QString &subtitle, const QSize &stage)
        : Screen(QStringLiteral("ChatMenuHost"))
        , header(new QWidget(this))
        , buttonRow(new QWidget(header))
        , attach(new QPushButton(QStringLiteral("Attach"), buttonRow))
        , menu(new QPushButton(QStringLiteral("Menu"), buttonRow))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xE6, 0xE6, 0xE6));
        setPalette(p);
        const bool landscape = stage.width() > stage.height();
        // The bar is 14% of the stage's height in landscape and 7.6% upright: a stage 800 high
        // gives 112 in landscape, one 1280 high gives 97 upright. Fonts, margins and button widths
        // are fractions of this, so 97 leads to a title of 38 pixels and a subtitle of 24.
        const int headerHeight = qRound(stage.height() * (landscape ? 0.14 : 0.076));
        header->setFixedHeight(headerHeight);
        header->setAutoFillBackground(true);
        QPalette h = header->palette();
        h.setColor(QPalette::Window, QColor(0x00, 0x94, 0xA7));
        h.setColor(QPalette::WindowText, Qt::white);
        h.setColor(QPalette::ButtonText, Qt::white);
        header->setPalette(h);
        QFont big = font();
        big.setFamily(QStringLiteral("calibri"));
        big.setPixelSize(headerHeight * 2 / 5);
        QFont small = big;
        small.setPixelSize(headerHeight / 4);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *titleLabel = new QLabel(title, header);
        titleLabel->setFont(big);
        auto *subtitleLabel = new QLabel(subtitle, header);
        subtitleLabel->setFont(small);
        texts->addWidget(titleLabel);
        texts->addWidget(subtitleLabel);

        auto *buttons = new QHBoxLayout(buttonRow);
        // Without margins or spacing the two buttons touch and fill the row, which attachMenu()
        // counts on when it works out where the first one ends.
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(0);
        for (QPushButton *button : { attach, menu }) {
            button->setFont(small);
            button->setFlat(true);
            // Both buttons must keep the same width, because attachMenu() uses the menu button's
            // width for the attach button's.
            button->setFixedWidth(headerHeight * 3 / 2);
            // As the real header's, a button takes the bar's whole height.
            button->setFixedHeight(headerHeight);
            buttons->addWidget(button);
        }
        auto *bar = new QHBoxLayout(header);
        // Only the left side has a margin, so the menu button reaches the screen's right edge.
        bar->setContentsMargins(headerHeight / 3, 0, 0, 0);
        bar->addLayout(texts, 1);
        bar->addWidget(buttonRow);

        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(headerHeight / 5);
        column->addWidget(header);
        QFont bubbleFont = small;
        bubbleFont.setPixelSize(headerHeight / 3);
        const QList<std::pair<const char *, bool>> bubbles {
            { "Are we still on for Saturday?", false },
            { "Yes! I'll bring the map.", true },
            { "Great, see you at nine.", false },
        };
        for (const auto &[text, own] : bubbles) {
            auto *bubble = new QLabel(QLatin1StringView(text), this);
            bubble->setFont(bubbleFont);
            bubble->setMargin(headerHeight / 5);
            bubble->setAutoFillBackground(true);
            QPalette b = bubble->palette();
            b.setColor(QPalette::Window, own ? QColor(0xD7, 0xF2, 0xF5) : Qt::white);
            bubble->setPalette(b);
            column->addWidget(bubble, 0, own ? Qt::AlignRight : Qt::AlignLeft);
        }
        // Takes up the spare height, which keeps the header and messages at the top.
        column->addStretch(1);
    }

    // These four must stay in this order: members are initialised as declared, and header is the
    // parent of buttonRow, which is the parent of both buttons.
    QWidget *header;
    QWidget *buttonRow;
    QPushButton *attach;
    QPushButton *menu;
};

// Installs the icon source first, so that it is in place for the menus that the callers build
// afterwards. The cast at the end holds because the screen pushed here is a ChatHostScreen and is
// expected to be the active one.
ChatHostScreen *pushHost(Stage &s, const QString &title, const QString &subtitle)
{
    useCataloguePerDensity();
    const QSize size = s.size();
    s.screens()->pushScreen([=] { return new ChatHostScreen(title, subtitle, size); });
    // Lets the pending layout work run. The callers read button positions with mapTo(), which
    // would still give the unplaced geometry without this.
    QCoreApplication::processEvents();
    return static_cast<ChatHostScreen *>(s.screens()->activeScreen());
}

// Fills the menu before placing and opening it. Its right edge is lined up with the right edge of
// the menu button, and its top with the bottom of the header.
void chatMenu(Stage &s, bool group, bool buddy, bool wallpaper)
{
    ChatHostScreen *host = group
        ? pushHost(s, QStringLiteral("Weekend trip"), QStringLiteral("Tap to see group info"))
        : pushHost(s, QStringLiteral("Bob"), QStringLiteral("bob@example.org"));
    auto *menu = new ChatScreenDropdownMenu(host);
    menu->setAnchor(host->menu);
    menu->setEntries(group, buddy, wallpaper);
    // The button's position is relative to its row, so its top right corner is mapped up through
    // the row and header into the screen's coordinates, which placeRightAligned() is given.
    const QPoint right = host->menu->mapTo(host, QPoint(host->menu->width(), 0));
    menu->placeRightAligned(right.x(), host->header->height());
    menu->open();
}

void attachMenu(Stage &s)
{
    ChatHostScreen *host = pushHost(s, QStringLiteral("Bob"), QStringLiteral("bob@example.org"));
    auto *menu = new AttachDropdownMenu(host);
    menu->setAnchor(host->attach);
    menu->setMenuOptions();
    // This is the right edge of the attach button: the left end of the row plus one button width,
    // taken from the menu button because both are equally wide.
    const int right = host->buttonRow->mapTo(host, QPoint(0, 0)).x() + host->menu->width();
    // Aligns the right edges but never starts left of the screen: with right = 290 and a menu 320
    // wide, the difference of -30 becomes 0.
    menu->move(qMax(0, right - menu->width()), host->header->height());
    menu->open();
}

// The three flags passed to chatMenu() are group, buddy and wallpaper, in that order, so false,
// false, true is the former buddy with a wallpaper.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "chat-menu-buddy", Qt::Vertical, [](Stage &s) { chatMenu(s, false, true, false); } },
        { "chat-menu-former-buddy-wallpaper", Qt::Vertical,
            [](Stage &s) { chatMenu(s, false, false, true); } },
        { "chat-menu-group", Qt::Vertical, [](Stage &s) { chatMenu(s, true, true, false); } },
        { "chat-menu-group-landscape", Qt::Horizontal,
            [](Stage &s) { chatMenu(s, true, true, true); } },
        { "chat-attach-menu", Qt::Vertical, [](Stage &s) { attachMenu(s); } },
    };
} };

} // namespace
