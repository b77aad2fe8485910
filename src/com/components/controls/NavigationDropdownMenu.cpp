/*
 * Builds a column of rows from one table inside a scroll area, and turns a tap into either a group
 * toggle or a broadcast naming the picked list. Whether a group is open is not stored: it is read
 * from which rows are hidden, and the arrows are set to match. After rows are shown or hidden,
 * fitToContent() sizes the frame by hand, up to the height updateLayout() worked out from the
 * stage and the header. That pass runs when the host shows, on opening and when the stage changes,
 * and it closes an open menu after a turn.
 */
#include "com/components/controls/NavigationDropdownMenu.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "ui/LayoutCheck.h"
#include "ui/Popup.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantMap>
#include <algorithm>
#include <array>

namespace {

// A Head gets an arrow and toggles its group, an InGroup row starts hidden and indented, and a
// Plain row does neither.
enum class Kind { Plain, Head, InGroup };

// The name becomes the row's object name, by which row() finds it; the word is what a tap hands to
// menuItem_clickHandler().
struct RowSpec
{
    const char *name;
    const char *caption;
    const char *icon;
    const char *word;
    Kind kind;
};

// The order here is the order on screen. The names are used again in the group rules below, so a
// row renamed in one place only would no longer be toggled.
constexpr RowSpec ROWS[] {
    { "hNotebook", "Notebooks", "Notebook", "SHOW_ALL_NOTEBOOK", Kind::Plain },
    { "hNote", "Notes", "Note", "SHOW_ALL_NOTE", Kind::Plain },
    { "hProductivity", "Productivity", "Productivity", "SHOW_PRODUCTIVITY", Kind::Head },
    { "hTodo", "Todo Lists", "ToDolist", "SHOW_ALL_TODO", Kind::InGroup },
    { "hReminder", "Reminders", "Reminder", "SHOW_ALL_REMINDER", Kind::InGroup },
    { "hEvent", "Events", "Event", "SHOW_ALL_EVENT", Kind::InGroup },
    { "hChat", "Chats", "Chat", "SHOW_CONTACTS", Kind::Plain },
    { "hShareCentral", "Share Central", "Share_Note", "SHOW_SHARED_NOTE", Kind::Plain },
    { "hSchedule", "Week Schedule", "Week_Schedule", "SHOW_WEEK_SCHEDULE", Kind::Plain },
    { "hTag", "Tags", "Tag", "SHOW_ALL_TAG", Kind::Plain },
    { "hRecommendation", "Clues", "Recommendation", "SHOW_RECOMMENDATION", Kind::Plain },
    { "hLocation", "Locations", "Location_Dark", "SHOW_LOCATIONS", Kind::Plain },
    { "hMultimedia", "Multimedia", "Multimedia", "SHOW_MULTIMEDIA", Kind::Head },
    { "hPictures", "Pictures", "Picture", "SHOW_ALL_PICTURE", Kind::InGroup },
    { "hAudio", "Audio", "Audio", "SHOW_ALL_AUDIO", Kind::InGroup },
    { "hVideo", "Video", "Video", "SHOW_ALL_VIDEO", Kind::InGroup },
};

struct Sizes
{
    int textSize;
    int rowHeight;
    int divider;
};

// A density that matches none of the tests gets the largest sizes.
Sizes sizesFor(const QString &density)
{
    if (density == ResolutionManager::LOW)
        return { 23, 60, 150 };
    if (density == ResolutionManager::MEDIUM)
        return { 26, 70, 180 };
    if (density == ResolutionManager::HIGH)
        return { 28, 90, 210 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 30, 100, 360 };
    return { 38, 120, 540 };
}

// The rows a group head toggles on a screen, and the row whose showing
// means the group is open. The current list's own row never shows.
struct GroupRule
{
    const char *screen; // null: any other name
    std::array<const char *, 3> rows;
    const char *openWhenShown;
};

constexpr GroupRule PRODUCTIVITY[] {
    { "Todo Lists", { "hReminder", "hEvent", nullptr }, "hEvent" },
    { "Reminders", { "hTodo", "hEvent", nullptr }, "hEvent" },
    { "Events", { "hReminder", "hTodo", nullptr }, "hTodo" },
    { nullptr, { "hTodo", "hReminder", "hEvent" }, "hTodo" },
};

constexpr GroupRule MULTIMEDIA[] {
    { "Pictures", { "hAudio", "hVideo", nullptr }, "hAudio" },
    { "Audio", { "hVideo", "hPictures", nullptr }, "hVideo" },
    { "Video", { "hPictures", "hAudio", nullptr }, "hPictures" },
    { nullptr, { "hPictures", "hAudio", "hVideo" }, "hPictures" },
};

// Returns the entry for that screen, or the closing null one. "Audio" gives the second multimedia
// rule, while "Notes" runs through to the last, which toggles all three rows.
const GroupRule &ruleFor(const GroupRule *rules, const QString &screenName)
{
    const GroupRule *rule = rules;
    while (rule->screen && screenName != QLatin1StringView(rule->screen))
        ++rule;
    return *rule;
}

} // namespace

NavigationMenuRow::NavigationMenuRow(const QString &name, const QString &caption,
    const QString &iconKey, bool groupHead, bool inGroup, QWidget *parent)
    : QAbstractButton(parent)
    , m_iconKey(iconKey)
    , m_picture(new QLabel(this))
    , m_caption(new QLabel(caption, this))
{
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setTextFormat(Qt::PlainText);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->addWidget(m_picture);
    row->addWidget(m_caption, 1);
    if (groupHead) {
        m_arrow = new QLabel(this);
        m_arrow->setObjectName(QStringLiteral("arrow"));
        row->addWidget(m_arrow);
    }
    // Mouse events pass through the labels to the button itself. The arrow is null on a row that
    // heads no group, hence the test.
    for (QLabel *label : { m_picture, m_caption, m_arrow }) {
        if (label)
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_picture->setPixmap(QPixmap::fromImage(Dropdown::icon(iconKey)));
    // collapseGroups() reads this property to know which rows to hide.
    setProperty("inGroup", inGroup);
}

void NavigationMenuRow::setArrow(const QString &key)
{
    m_arrowKey = key;
    if (m_arrow)
        m_arrow->setPixmap(QPixmap::fromImage(Dropdown::icon(key)));
}

void NavigationMenuRow::setDividerLength(int length)
{
    // updateLayout() sets the length on every pass, so an unchanged one is spared a repaint.
    if (length == m_dividerLength)
        return;
    m_dividerLength = length;
    update();
}

void NavigationMenuRow::paintEvent(QPaintEvent *)
{
    Dropdown::paintRow(this, m_dividerLength);
}

NavigationDropdownMenu::NavigationDropdownMenu(QWidget *host)
    : QFrame(host)
    , m_list(new QScrollArea(this))
    , m_column(new QWidget)
    , m_rows(new QVBoxLayout(m_column))
{
    setObjectName(QStringLiteral("NavigationDropdownMenu"));
    // Dropped down over its host's screen.
    LayoutCheck::markOverlay(this);
    Dropdown::setPanelLook(this);
    // Light, as the catalogue's pictures are drawn for a light ground; the
    // list's own ground too.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);

    // Row height and text size are settled here for the life of the menu; updateLayout() later
    // refreshes only the divider length.
    const Sizes sizes = sizesFor(AppModel::getInstance().deviceRes);
    m_rowHeight = sizes.rowHeight;
    m_textSize = sizes.textSize;
    m_dividerLength = sizes.divider;

    m_list->setObjectName(QStringLiteral("scroller"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setWidgetResizable(true);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);

    const QFont font = Dropdown::captionFont(this, m_textSize);
    for (const RowSpec &entry : ROWS) {
        auto *row = new NavigationMenuRow(QLatin1StringView(entry.name),
            QLatin1StringView(entry.caption), QLatin1StringView(entry.icon),
            entry.kind == Kind::Head, entry.kind == Kind::InGroup, m_column);
        // Group rows sit further in than the heads they belong to.
        const int indent = entry.kind == Kind::InGroup ? m_rowHeight / 2 : 0;
        // The indent is half a row height: 45 for rows of 90, 30 for rows of 60.
        Dropdown::styleRow(row, row->caption(), font, m_rowHeight, indent);
        row->setDividerLength(m_dividerLength);
        if (entry.kind == Kind::Head)
            row->setArrow(QString(DROPDOWN));
        if (entry.kind == Kind::InGroup)
            row->hide();
        const QString word = QLatin1StringView(entry.word);
        connect(
            row, &QAbstractButton::clicked, this, [this, word] { menuItem_clickHandler(word); });
        m_rows->addWidget(row);
        m_rowList.append(row);
    }
    // The scroll area becomes the owner of the column, which was created without a parent.
    m_list->setWidget(m_column);

    hide();
    host->installEventFilter(this);
    fitToContent();
}

QStringList NavigationDropdownMenu::rowNames()
{
    QStringList names;
    for (const RowSpec &entry : ROWS)
        names << QLatin1StringView(entry.name);
    return names;
}

// Null for a name that no row bears.
NavigationMenuRow *NavigationDropdownMenu::row(const QString &name) const
{
    for (NavigationMenuRow *r : m_rowList) {
        if (r->objectName() == name)
            return r;
    }
    return nullptr;
}

QStringList NavigationDropdownMenu::shownRows() const
{
    QStringList names;
    for (const NavigationMenuRow *r : m_rowList) {
        // isHidden() tells of the row's own state; isVisible() would be false for every row while
        // the menu is closed.
        if (!r->isHidden())
            names << r->objectName();
    }
    return names;
}

void NavigationDropdownMenu::setLeftEdge(int x)
{
    move(x, y());
}

void NavigationDropdownMenu::open()
{
    if (m_open)
        return;
    // A turn of the device while closed is taken in before the menu shows.
    updateLayout();
    // Set only after the layout pass. Were it true earlier, a turn noticed in that pass would make
    // onChange() close the menu just as it opens.
    m_open = true;
    show();
    raise();
    fitToContent();
}

// Leaves the groups as they are, so a menu closed by a row tap opens again with the same rows;
// onChange() is the way that also collapses them.
void NavigationDropdownMenu::close()
{
    m_open = false;
    hide();
}

void NavigationDropdownMenu::onChange()
{
    if (!m_open)
        return;
    close();
    collapseGroups();
}

void NavigationDropdownMenu::collapseGroups()
{
    for (NavigationMenuRow *r : m_rowList) {
        if (r->property("inGroup").toBool())
            r->hide();
        if (r->arrow())
            r->setArrow(QString(DROPDOWN));
    }
    fitToContent();
}

// The two group heads return early, so the menu stays open while a group toggles. Every other word
// closes it before anything else happens.
void NavigationDropdownMenu::menuItem_clickHandler(const QString &word)
{
    if (word == SHOW_PRODUCTIVITY) {
        toggleGroup(QStringLiteral("hProductivity"));
        return;
    }
    if (word == SHOW_MULTIMEDIA) {
        toggleGroup(QStringLiteral("hMultimedia"));
        return;
    }
    close();
    // Shared notes and chats need a registered e-mail. Without one the sign-in popup takes the
    // place of the broadcast, and the picked word is not kept for afterwards.
    if ((word == SHOW_SHARED_NOTE || word == SHOW_CONTACTS)
        && AppModel::getInstance().gcmRegisteredEmailID.isEmpty()) {
        openSignIn();
        return;
    }
    OptionDataClass data;
    data.Action = NAVIGATOR_CLICKED;
    data.Mode = word;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

void NavigationDropdownMenu::openSignIn()
{
    Popup *signIn = UiRegistry::createPopup(
        SIGN_IN_POPUP, QVariantMap { { QStringLiteral("noteTitle"), QString() } });
    signIn->open(this, true);
}

void NavigationDropdownMenu::toggleGroup(const QString &head)
{
    // Only the multimedia group, the last rows, scrolls into view as it opens.
    const bool multimedia = head == QLatin1StringView("hMultimedia");
    const GroupRule &rule = ruleFor(multimedia ? MULTIMEDIA : PRODUCTIVITY, screenName);
    const NavigationMenuRow *indicator = row(QLatin1StringView(rule.openWhenShown));
    // On "Reminders" a hidden hEvent means closed, so this tap shows hTodo and hEvent and turns
    // the arrow up; the next tap finds hEvent shown and hides both again.
    const bool expanded = indicator && !indicator->isHidden();
    for (const char *name : rule.rows) {
        if (!name)
            continue;
        if (NavigationMenuRow *r = row(QLatin1StringView(name)))
            r->setVisible(!expanded);
    }
    // Both heads that are passed in stand in ROWS, so row() finds them.
    row(head)->setArrow(QString(expanded ? DROPDOWN : DROPUP));
    fitToContent();
    if (multimedia && !expanded) {
        // The list measures its rows now rather than on the next pass of the
        // event loop, so that the end is where the new rows are.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(m_list, &request);
        m_list->verticalScrollBar()->setValue(m_list->verticalScrollBar()->maximum());
    }
}

void NavigationDropdownMenu::fitToContent()
{
    // Hidden rows add nothing to the layout's hints, so the size follows the groups as they open
    // and close.
    const QSize content = m_column->minimumSizeHint().expandedTo(m_column->sizeHint());
    // The width never falls below the divider plus half a row height, 210 + 45 = 255 at the high
    // density; wider captions widen it further.
    int width = std::max(content.width(), m_dividerLength + m_rowHeight / 2);
    int height = content.height();
    // A negative limit means no pass has measured the room, and the content keeps its full height.
    // A list that is cut gets the scroll bar's width added, so the bar does not take it from the
    // rows.
    if (m_maxListHeight >= 0 && height > m_maxListHeight) {
        height = m_maxListHeight;
        width += m_list->verticalScrollBar()->sizeHint().width();
    }
    const int frame = frameWidth();
    // The frame is counted on both sides, and the list is inset by it, so the rows keep the full
    // width and height worked out above.
    resize(width + 2 * frame, height + 2 * frame);
    m_list->setGeometry(frame, frame, width, height);
}

void NavigationDropdownMenu::followStage()
{
    Dropdown::followStage(this, m_followedStage, [this] { updateLayout(); });
}

void NavigationDropdownMenu::updateLayout()
{
    // Has to come before read(), so that changed() at the end can tell a turn since the last pass.
    m_orientation.remember();
    m_dividerLength = sizesFor(AppModel::getInstance().deviceRes).divider;
    for (NavigationMenuRow *r : m_rowList)
        r->setDividerLength(m_dividerLength);

    Stage *stage = Dropdown::stageOf(this);
    // Before the host is on a stage only the dividers are brought up to date; opening or the
    // host's show event tries again.
    if (!stage)
        return;
    followStage();
    m_orientation.read(*stage);
    if (!m_header)
        return;
    const int headerHeight = m_header->height();
    // A stage 1000 high with a header of 90 leaves int(0.95 * 910) = 864. A header taller than the
    // stage gives 0, as a negative value would be taken by fitToContent() for no limit at all.
    m_maxListHeight = std::max(0, int(0.95 * (stage->height() - headerHeight)));
    move(x(), headerHeight);
    fitToContent();
    // While the menu is closed this does nothing, so its groups stay as they were through a turn.
    if (m_orientation.changed())
        onChange();
}

bool NavigationDropdownMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The host showing on its stage is the first chance to see the stage.
    if (watched == parent() && event->type() == QEvent::Show)
        updateLayout();
    // The event is only watched, not consumed, so the host still handles its own showing.
    return QFrame::eventFilter(watched, event);
}
