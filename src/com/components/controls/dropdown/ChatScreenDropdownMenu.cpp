/*
 * Builds the chat menu from one table and keeps its rows, size and open state in step. The
 * constructor makes one button per table row; setEntries later shows and hides those same buttons,
 * takes the separator off the last one shown and refits the frame. Opening runs a layout pass,
 * shows the menu and arms the outside-touch watch, and closing disarms it again. A tap goes
 * through menuItem_clickHandler, which closes the menu before it broadcasts the word. Rows are
 * looked up by object name, so the names in the table and in setEntries must agree.
 */
#include "com/components/controls/dropdown/ChatScreenDropdownMenu.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "ui/LayoutCheck.h"
#include "ui/Stage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace {

struct EntryRow
{
    const char *name;
    const char *caption;
    const char *icon;
    const char *word;
};

// The order here is the order on screen. hWallpaper and hChangeWallpaper send the same word, so a
// listener cannot tell from the word which of the two was tapped.
constexpr EntryRow ENTRIES[] {
    { "hView", "View Profile", "Play", "View_Profile" },
    { "hClear", "Clear Conversation", "Delete_Multiple", "Clear_Conversation" },
    { "hFriend", "Add as Buddy", "Add_Contacts", "Friend" },
    { "hUnfriend", "Unfriend", "Remove_User", "Unfriend" },
    { "hWallpaper", "Set Wallpaper", "Picture", "Wallpaper" },
    { "hChangeWallpaper", "Change Wallpaper", "Picture", "Wallpaper" },
    { "hRemoveWallpaper", "Remove Wallpaper", "Picture", "Remove_Wallpaper" },
};

} // namespace

ChatMenuEntry::ChatMenuEntry(const QString &name, const QString &caption, const QString &iconKey,
    const QString &word, QWidget *parent)
    : QAbstractButton(parent)
    , m_word(word)
    , m_iconKey(iconKey)
    , m_picture(new QLabel(this))
    , m_caption(new QLabel(caption, this))
{
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setTextFormat(Qt::PlainText);
    // The two labels cover the button, so they let the mouse through; otherwise a press on the
    // picture or caption would land on the label.
    for (QLabel *label : { m_picture, m_caption })
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture->setPixmap(QPixmap::fromImage(Dropdown::icon(iconKey)));
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->addWidget(m_picture);
    row->addWidget(m_caption, 1);
}

void ChatMenuEntry::setSeparatorLength(int length)
{
    if (length == m_separatorLength)
        return;
    m_separatorLength = length;
    update();
}

void ChatMenuEntry::paintEvent(QPaintEvent *)
{
    Dropdown::paintRow(this, m_separatorLength);
}

// The values are text size, row height and separator length, in that order. A density that matches
// none of the named ones gets the largest set.
ChatScreenDropdownMenu::Sizes ChatScreenDropdownMenu::sizesFor(const QString &density)
{
    if (density == ResolutionManager::LOW || density == ResolutionManager::MEDIUM)
        return { 26, 70, 170 };
    if (density == ResolutionManager::HIGH)
        return { 28, 90, 200 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 30, 100, 220 };
    return { 38, 130, 260 };
}

ChatScreenDropdownMenu::ChatScreenDropdownMenu(QWidget *host)
    : QFrame(host)
    , m_column(new QVBoxLayout(this))
    , m_outside(new OutsideTouchWatch(this))
{
    setObjectName(QStringLiteral("ChatScreenDropdownMenu"));
    // Dropped down over the chat.
    LayoutCheck::markOverlay(this);
    Dropdown::setPanelLook(this);
    m_column->setContentsMargins(1, 1, 1, 1);
    m_column->setSpacing(0);

    const Sizes sizes = sizesFor(AppModel::getInstance().deviceRes);
    const QFont font = Dropdown::captionFont(this, sizes.textSize);
    for (const EntryRow &row : ENTRIES) {
        auto *entry = new ChatMenuEntry(QLatin1StringView(row.name), QLatin1StringView(row.caption),
            QLatin1StringView(row.icon), QLatin1StringView(row.word), this);
        Dropdown::styleRow(entry, entry->caption(), font, sizes.rowHeight);
        // The row is wider than its line by half a row height: at HIGH that is 200 + 90 / 2 = 245
        // px.
        entry->setMinimumWidth(sizes.separator + sizes.rowHeight / 2);
        entry->setSeparatorLength(sizes.separator);
        const QString word = entry->word();
        connect(
            entry, &QAbstractButton::clicked, this, [this, word] { menuItem_clickHandler(word); });
        m_column->addWidget(entry);
        m_entries.append(entry);
    }
    // Pictures of different widths still leave the captions in one column.
    int pictureWidth = 0;
    for (const ChatMenuEntry *e : std::as_const(m_entries))
        pictureWidth = std::max(pictureWidth, e->picture()->sizeHint().width());
    for (ChatMenuEntry *e : std::as_const(m_entries)) {
        e->picture()->setFixedWidth(pictureWidth);
        e->picture()->setAlignment(Qt::AlignCenter);
    }
    connect(m_outside, &OutsideTouchWatch::touchedOutside, this, &ChatScreenDropdownMenu::close);
    hide();
    fitToContent();
}

ChatScreenDropdownMenu::~ChatScreenDropdownMenu() = default;

QStringList ChatScreenDropdownMenu::entryNames()
{
    QStringList names;
    for (const EntryRow &row : ENTRIES)
        names << QLatin1StringView(row.name);
    return names;
}

ChatMenuEntry *ChatScreenDropdownMenu::entry(const QString &name) const
{
    for (ChatMenuEntry *e : m_entries) {
        if (e->objectName() == name)
            return e;
    }
    return nullptr;
}

QStringList ChatScreenDropdownMenu::shownEntries() const
{
    QStringList names;
    for (const ChatMenuEntry *e : m_entries) {
        // isHidden gives the row's own state. isVisible would be false for each row while the menu
        // itself is closed.
        if (!e->isHidden())
            names << e->objectName();
    }
    return names;
}

// View and Clear are not hidden here, so some row is left in any combination. A group without a
// wallpaper, for instance, shows hView, hClear and hWallpaper. The lookups are used without a null
// check, which holds as long as these names stand in ENTRIES.
void ChatScreenDropdownMenu::setEntries(bool group, bool partnerIsBuddy, bool wallpaperSet)
{
    entry(QStringLiteral("hView"))
        ->caption()
        ->setText(group ? QString(VIEW_GROUP_INFO) : QStringLiteral("View Profile"));
    entry(QStringLiteral("hFriend"))->setVisible(!group && !partnerIsBuddy);
    entry(QStringLiteral("hUnfriend"))->setVisible(!group && partnerIsBuddy);
    entry(QStringLiteral("hWallpaper"))->setVisible(!wallpaperSet);
    entry(QStringLiteral("hChangeWallpaper"))->setVisible(wallpaperSet);
    entry(QStringLiteral("hRemoveWallpaper"))->setVisible(wallpaperSet);
    // Lines go between entries: the last one shown has none.
    const int separator = sizesFor(AppModel::getInstance().deviceRes).separator;
    ChatMenuEntry *last = nullptr;
    for (ChatMenuEntry *e : std::as_const(m_entries)) {
        // Each row gets its line back first, because the row that was last before may now have
        // others below it.
        e->setSeparatorLength(separator);
        if (!e->isHidden())
            last = e;
    }
    if (last)
        last->setSeparatorLength(0);
    fitToContent();
}

void ChatScreenDropdownMenu::setAnchor(QWidget *anchor)
{
    m_outside->setAnchor(anchor);
}

void ChatScreenDropdownMenu::placeRightAligned(int right, int top)
{
    fitToContent();
    // With right = 300 and a width of 262 the menu starts at x = 38; with right = 200 it would
    // start at -62 and is held at 0.
    move(std::max(0, right - width()), top);
}

void ChatScreenDropdownMenu::open()
{
    if (m_open)
        return;
    // A turn of the device while closed is taken in before the menu shows.
    updateLayout();
    // Set only after updateLayout, which closes a menu marked open when the orientation has
    // changed; set earlier, a turn made while closed would end this opening at once.
    m_open = true;
    show();
    raise();
    m_outside->setActive(true);
}

void ChatScreenDropdownMenu::close()
{
    m_open = false;
    m_outside->setActive(false);
    hide();
}

void ChatScreenDropdownMenu::menuItem_clickHandler(const QString &word)
{
    // Closing comes first, so listeners that run during the broadcast already find the menu
    // closed.
    close();
    OptionDataClass data;
    data.Action = OPTION_CLICKED;
    data.Mode = NOTE_EDIT;
    data.Option = word;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

void ChatScreenDropdownMenu::fitToContent()
{
    // While the menu is hidden a changed caption does not mark the column
    // dirty by itself, so its size is asked afresh.
    m_column->invalidate();
    m_column->activate();
    // The menu's own hint adds its frame to the column's; the column's alone
    // left the entries 2 px short, squeezed over each other.
    resize(sizeHint().expandedTo(minimumSizeHint()));
}

// Hands updateLayout to the stage watch as the callback, with m_followedStage as the record of the
// stage being followed.
void ChatScreenDropdownMenu::followStage()
{
    Dropdown::followStage(this, m_followedStage, [this] { updateLayout(); });
}

void ChatScreenDropdownMenu::updateLayout()
{
    // The previous orientation must be remembered before the new one is read, or changed() would
    // have nothing to compare with. Without a stage the pass ends before reading.
    m_orientation.remember();
    Stage *stage = Dropdown::stageOf(this);
    if (!stage)
        return;
    followStage();
    m_orientation.read(*stage);
    if (m_open && m_orientation.changed())
        close();
}
