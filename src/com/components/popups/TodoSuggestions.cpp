/*
 * Turns a picked category and a typed text into entries of the to-do list held in AppModel. The
 * constructor builds the fixed widgets once, while the category tiles are made afresh in onOpened
 * and dropped in onClosed. A tile tap stores the choice in strItemType and intTypeID, which the
 * add paths read and which is cleared after an add and whenever the grid is refilled. The two
 * buttons and the Return key pass through btnBar_clickHandler, the "+ Add" label goes straight to
 * labAdd_clickHandler, and both ways end in addListItem, which appends the row and then broadcasts
 * it. Sizes follow the device density and the stage, and the number of grid columns follows the
 * width.
 */
#include "com/components/popups/TodoSuggestions.h"

#include "com/components/popups/DialogLook.h"
#include "com/components/renderers/TodoCategoryRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/PopupManager.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int MARGIN = 12;
constexpr int GAP = 8;

// Pixel sizes for one density class. The initialisers in sizesFor are positional, so a field added
// or moved here must be added or moved in each of them.
struct Sizes
{
    int headFont;
    int headHeight;
    int buttonHeight;
    int buttonFont;
    int inputHeight;
    int inputFont;
};

Sizes sizesFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 40, 96, 110, 38, 96, 36 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 30, 72, 84, 28, 72, 26 };
    if (density == ResolutionManager::HIGH)
        return { 20, 48, 56, 19, 46, 17 };
    // On "LOW" the buttons below the bar's rule are a finger high.
    if (density == ResolutionManager::LOW)
        return { 16, 38, ReadableSize::LOW_TARGET_PX + 1, 15, 36, 14 };
    // Any density not matched above, an empty one included, ends here.
    return { 16, 38, 44, 15, 36, 14 };
}

} // namespace

// The table is built on the first call and shared afterwards, so references to its entries stay
// valid. The first entry has a second role: "Done" uses it for a typed item without a category, so
// reordering the table changes that fallback.
const QList<TodoSuggestions::Category> &TodoSuggestions::acTodoSuggestions()
{
    static const QList<Category> table {
        { 1, QStringLiteral("Other"), QStringLiteral("Others") },
        { 2, QStringLiteral("Afterschool"), QStringLiteral("Afterschool") },
        { 3, QStringLiteral("Bills"), QStringLiteral("Bills") },
        { 4, QStringLiteral("Cancel"), QStringLiteral("Cancel") },
        { 5, QStringLiteral("Cooking"), QStringLiteral("Cooking") },
        { 6, QStringLiteral("Coupons"), QStringLiteral("Coupons") },
        { 7, QStringLiteral("Deals"), QStringLiteral("Deals") },
        { 8, QStringLiteral("Dinner"), QStringLiteral("Dinner") },
        { 9, QStringLiteral("Doctor"), QStringLiteral("Doctor") },
        { 10, QStringLiteral("Gifts"), QStringLiteral("Gifts") },
        { 11, QStringLiteral("Grocery"), QStringLiteral("Grocery") },
        { 12, QStringLiteral("Gym/Exercise"), QStringLiteral("Gym/Exercise") },
        { 13, QStringLiteral("Homework"), QStringLiteral("Homework") },
        { 14, QStringLiteral("Prescription"), QStringLiteral("Prescription") },
        { 15, QStringLiteral("Register"), QStringLiteral("Register") },
        { 16, QStringLiteral("Replace"), QStringLiteral("Replace") },
        { 17, QStringLiteral("Shopping"), QStringLiteral("Shopping") },
        { 18, QStringLiteral("Tickets"), QStringLiteral("Tickets") },
        { 19, QStringLiteral("Movie"), QStringLiteral("Movie") },
        { 20, QStringLiteral("Restaurant"), QStringLiteral("Restaurant") },
        { 21, QStringLiteral("Library"), QStringLiteral("Library") },
    };
    return table;
}

ItemRow TodoSuggestions::itemRow(const ToDoListItem &item)
{
    return ItemRow(QVariantMap {
        { QStringLiteral("ItemTitle"), item.ItemTitle },
        { QStringLiteral("forDate"), item.forDate },
        { QStringLiteral("Info"), item.Info },
        { QStringLiteral("ItemID"), item.ItemID },
        { QStringLiteral("Status"), item.Status },
        { QStringLiteral("ItemType"), item.ItemType },
        { QStringLiteral("TodoItemTypeID"), item.TodoItemTypeID },
    });
}

// Members are initialised in the order the header declares them, not in the order written here.
// The grid must therefore stay declared before its layout, and the button bar before the two
// buttons that take it as parent.
TodoSuggestions::TodoSuggestions(QWidget *parent)
    : Popup(NAME, parent)
    , m_labHead(new QLabel(HEAD, this))
    , m_labNote(new QLabel(QStringLiteral("+ Add"), this))
    , m_labCategory(new QLabel(QStringLiteral("Choose a category"), this))
    , m_gridArea(new QScrollArea(this))
    , m_grid(new QWidget)
    , m_gridLayout(new QGridLayout(m_grid))
    , m_txtOtherItem(new QLineEdit(this))
    , m_btnBar(new QWidget(this))
    , m_btnDone(new QPushButton(DONE, m_btnBar))
    , m_btnAdd(new QPushButton(ADD, m_btnBar))
{
    setClosesOnOutsideTap(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral(
        "TodoSuggestions { background: #FFFFFF; border: 1px solid #C8CED4; }"
        "QLabel#labHead { color: #33475B; font-weight: bold; }"
        "QLabel#labNote { color: #1C6FB8; padding: 0 8px; }"
        "QLabel#labNote[pressed=\"true\"] { background: #D5E5F4; }"
        "QLabel#labCategory { color: #6B7785; }"
        "QScrollArea#gridArea, QWidget#grid { background: #FFFFFF; border: none; }"
        "QLineEdit#txtOtherItem { padding: 2px 8px; border: 1px solid #AAB4BE;"
        " border-radius: 3px; color: #222222; background: #FFFFFF; }"
        "QLineEdit#txtOtherItem:focus { border: 2px solid #1C6FB8; }"
        "QWidget#btnBar { border-top: 1px solid #C8CED4; }"
        "QWidget#btnBar QPushButton { border: none; background: #FFFFFF; color: #1C6FB8; }"
        "QWidget#btnBar QPushButton:pressed { background: #D5E5F4; }"));

    m_labHead->setObjectName(QStringLiteral("labHead"));
    // The heading later includes the category name, and plain text keeps any markup characters
    // from being interpreted.
    m_labHead->setTextFormat(Qt::PlainText);
    m_labNote->setObjectName(QStringLiteral("labNote"));
    m_labNote->setTextFormat(Qt::PlainText);
    m_labNote->setProperty("pressed", false);
    // A QLabel has no clicked signal, so eventFilter turns press and release on this label into a
    // tap.
    m_labNote->installEventFilter(this);
    m_labCategory->setObjectName(QStringLiteral("labCategory"));
    m_gridArea->setObjectName(QStringLiteral("gridArea"));
    m_gridArea->setFrameShape(QFrame::NoFrame);
    // The grid widget follows the viewport's width. With the horizontal bar off, layoutGrid has to
    // choose a column count that fits.
    m_gridArea->setWidgetResizable(true);
    m_gridArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(GAP);
    // The grid was made without a parent; from here the scroll area owns it.
    m_gridArea->setWidget(m_grid);
    m_txtOtherItem->setObjectName(QStringLiteral("txtOtherItem"));
    m_txtOtherItem->setMaxLength(MAX_ITEM_LENGTH);
    m_txtOtherItem->setPlaceholderText(QStringLiteral("Type the item"));
    m_btnBar->setObjectName(QStringLiteral("btnBar"));
    // With this attribute a plain widget paints its style sheet box, here the line along the top
    // of the bar.
    m_btnBar->setAttribute(Qt::WA_StyledBackground);
    m_btnDone->setObjectName(DONE);
    m_btnAdd->setObjectName(ADD);
    for (QPushButton *b : { m_btnDone, m_btnAdd }) {
        // Ignoring the text width, together with the equal stretch in the bar, gives both buttons
        // half of the bar each.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        // Momentary: a tap leaves no button selected or focused.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, b] { btnBar_clickHandler(b); });
    }

    auto *headRow = new QHBoxLayout;
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->addWidget(m_labHead, 1);
    headRow->addWidget(m_labNote);

    auto *bar = new QHBoxLayout(m_btnBar);
    // The one pixel at the top keeps the buttons from covering the bar's border line.
    bar->setContentsMargins(0, 1, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(m_btnDone, 1);
    bar->addWidget(m_btnAdd, 1);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(MARGIN, MARGIN, MARGIN, 0);
    body->setSpacing(GAP);
    body->addLayout(headRow);
    body->addWidget(m_txtOtherItem);
    body->addWidget(m_labCategory);
    body->addWidget(m_gridArea, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(GAP);
    column->addLayout(body, 1);
    column->addWidget(m_btnBar);

    // Return acts as a tap on Add, so it also gets the default text and the focus handling of
    // btnBar_clickHandler.
    connect(
        m_txtOtherItem, &QLineEdit::returnPressed, this, [this] { btnBar_clickHandler(m_btnAdd); });
}

TodoSuggestions::~TodoSuggestions() = default;

void TodoSuggestions::registerWithUi()
{
    UiRegistry::registerPopup(
        NAME, [](const QVariant &) -> Popup * { return new TodoSuggestions; });
}

// Linear search by exact name; null when no tile matches, which is also the result while the grid
// is empty.
TodoCategoryRenderer *TodoSuggestions::tile(const QString &name) const
{
    for (TodoCategoryRenderer *t : m_tiles)
        if (t->optionName() == name)
            return t;
    return nullptr;
}

// The tiles are in place before the pop-up is laid out. Without a stage there is neither a
// keyboard listener nor a layout request, and m_listening stays false so that onClosed has nothing
// to remove.
void TodoSuggestions::onOpened()
{
    applyDensity();
    fillGrid();
    if (Stage *s = stage()) {
        s->softKeyboardNotice().addEventListener(
            SoftKeyboardEvent::CLOSED, this, &TodoSuggestions::onKeyboard);
        m_listening = true;
        s->popups()->layoutPopup(this);
    }
}

void TodoSuggestions::onClosed()
{
    if (Stage *s = stage()) {
        if (m_listening)
            s->softKeyboardNotice().removeEventListeners(this);
        s->clearKeyboardFocus();
    }
    m_listening = false;
    clearGrid();
}

void TodoSuggestions::onKeyboard(const SoftKeyboardEvent &)
{
    m_txtOtherItem->clearFocus();
}

// Hides QWidget::clearFocus, which is not virtual: a call through a QWidget pointer runs Qt's
// version and leaves the stage's keyboard focus alone.
void TodoSuggestions::clearFocus()
{
    m_txtOtherItem->clearFocus();
    if (Stage *s = stage())
        s->clearKeyboardFocus();
}

void TodoSuggestions::fillGrid()
{
    clearGrid();
    for (const Category &c : acTodoSuggestions()) {
        auto *t = new TodoCategoryRenderer(c.OptionID, c.OptionName, c.iconKey, m_grid);
        connect(t, &TodoCategoryRenderer::tapped, this, &TodoSuggestions::onTileTapped);
        m_tiles.append(t);
        t->show();
        // A tile that is made clears the choice.
        clearCategory();
    }
    // Zero is never a computed column count, so layoutGrid can't return early and the new tiles do
    // get their cells.
    m_columns = 0;
    layoutGrid(m_gridArea->viewport()->width());
}

// Safe to call repeatedly, as an empty list leaves nothing to do. Deletion waits for the event
// loop, so the tiles are hidden at once to keep them from showing until then. The chosen category
// is left as it is.
void TodoSuggestions::clearGrid()
{
    for (TodoCategoryRenderer *t : std::as_const(m_tiles)) {
        m_gridLayout->removeWidget(t);
        t->deleteLater();
        t->hide();
    }
    m_tiles.clear();
}

// Fits as many columns as the width allows, at least one, taking the first tile's width for all.
// Each column needs a tile and a gap, but the last has no gap after it, hence the added GAP: with
// a width of 424 and tiles of 100, 432 / 108 gives 4 columns. If the count is unchanged the cells
// are left alone.
void TodoSuggestions::layoutGrid(int width)
{
    if (m_tiles.isEmpty())
        return;
    const int tileWidth = m_tiles.first()->sizeHint().width();
    const int columns = qMax(1, (width + GAP) / (tileWidth + GAP));
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (TodoCategoryRenderer *t : std::as_const(m_tiles))
        m_gridLayout->removeWidget(t);
    // Fills row by row: with 4 columns, tile index 9 goes to row 2, column 1.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_gridLayout->addWidget(m_tiles.at(i), i / columns, i % columns, Qt::AlignCenter);
    // The row after the last one takes the spare height, so the tiles stay together at the top.
    // For 21 tiles in 4 columns, 24 / 4 gives 6, and the tiles occupy rows 0 to 5.
    m_gridLayout->setRowStretch(int((m_tiles.size() + columns - 1) / columns), 1);
}

void TodoSuggestions::clearCategory()
{
    strItemType.clear();
    intTypeID = 0;
}

// Stores the choice and shows it in the heading, for example "Item Details - 'Bills'". All tiles
// are unmarked before the tapped one is marked, so one at most is chosen.
void TodoSuggestions::onTileTapped(TodoCategoryRenderer *tapped)
{
    clearFocus();
    strItemType = tapped->optionName();
    intTypeID = tapped->optionId();
    m_labHead->setText(HEAD + QStringLiteral(" - '") + strItemType + QStringLiteral("'"));
    for (TodoCategoryRenderer *t : std::as_const(m_tiles))
        t->setChosen(false);
    tapped->setChosen(true);
}

// Adds an item and leaves the pop-up open for the next one; without a category it only shows a
// message. The order matters: addListItem reads the field and the category, and the message still
// needs the name, so the category is cleared last.
void TodoSuggestions::labAdd_clickHandler()
{
    if (strItemType.isEmpty() && intTypeID == 0) {
        ToastNotification::ShowToastMessage(NO_CATEGORY);
        return;
    }
    if (TodoCategoryRenderer *chosen = tile(strItemType))
        chosen->setChosen(false);
    addListItem();
    m_txtOtherItem->clear();
    m_labHead->setText(HEAD);
    ToastNotification::ShowToastMessage(
        QStringLiteral("To-do item '") + strItemType + QStringLiteral("' added"));
    clearCategory();
}

// Anything but "Done" counts as an add. With "Done", typed text without a category is filed under
// the first category: "Milk" becomes type "Other" with ID 1. An empty field with "Bills" chosen
// adds an item titled "Item". An empty field without a category adds nothing and the pop-up just
// closes.
void TodoSuggestions::btnBar_clickHandler(QPushButton *button)
{
    // A click that arrives after the pop-up has closed must not add another item.
    if (!isOpen())
        return;
    clearFocus();
    if (m_txtOtherItem->text().isEmpty())
        m_txtOtherItem->setText(DEFAULT_TEXT);
    if (button != m_btnDone) {
        labAdd_clickHandler();
        return;
    }
    // DEFAULT_TEXT stands for "nothing typed" here, because an empty field was filled with it just
    // above.
    if (m_txtOtherItem->text() != DEFAULT_TEXT && strItemType.isEmpty() && intTypeID == 0) {
        const Category &other = acTodoSuggestions().first();
        strItemType = other.OptionName;
        intTypeID = other.OptionID;
    }
    if (!strItemType.isEmpty() || intTypeID != 0)
        addListItem();
    clearGrid();
    close();
}

void TodoSuggestions::addListItem()
{
    AppModel &model = AppModel::getInstance();
    ToDoListItem item;
    item.ItemTitle = m_txtOtherItem->text();
    item.ItemType = strItemType;
    item.TodoItemTypeID = intTypeID;
    // Counted before the append: with three entries in the list the new one gets 4.
    item.ItemID = int(model.arrTodoListItems.size()) + 1;
    model.arrTodoListItems.append(itemRow(item).toVariant());
    OptionDataClass changed;
    changed.Action = ITEM_ADDED;
    changed.Mode = TODO_MODE;
    // Sent after the append, so a listener that reads the list finds the new item in it.
    TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, changed);
}

// Makes the "+ Add" label behave like a button: it is highlighted while pressed, and the add runs
// only if the release falls inside the label after a press on it. Sliding off before letting go
// cancels the tap. Both events are consumed; all others go on to Popup.
bool TodoSuggestions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_labNote) {
        const auto setPressed = [this](bool pressed) {
            m_labNote->setProperty("pressed", pressed);
            // Qt doesn't re-evaluate style sheet selectors when a dynamic property changes, so
            // without this the pressed colour would not appear or go away.
            m_labNote->style()->unpolish(m_labNote);
            m_labNote->style()->polish(m_labNote);
        };
        if (event->type() == QEvent::MouseButtonPress) {
            setPressed(true);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const bool inside = m_labNote->rect().contains(
                static_cast<QMouseEvent *>(event)->position().toPoint());
            const bool wasPressed = m_labNote->property("pressed").toBool();
            setPressed(false);
            if (inside && wasPressed && isOpen())
                labAdd_clickHandler();
            return true;
        }
    }
    return Popup::eventFilter(watched, event);
}

// Does its work only when the density has changed since the last call, which makes it cheap to run
// on every layout. Tiles that exist at that moment are resized as well.
void TodoSuggestions::applyDensity()
{
    const QString density = AppModel::getInstance().deviceRes;
    if (density == m_density)
        return;
    m_density = density;
    const Sizes s = sizesFor(density);
    DialogLook::setPixelFont(m_labHead, s.headFont, true);
    DialogLook::setPixelFont(m_labNote, s.headFont);
    DialogLook::setPixelFont(m_labCategory, s.inputFont);
    m_labHead->setFixedHeight(s.headHeight);
    // The tappable label is as high as the heading.
    m_labNote->setFixedHeight(s.headHeight);
    m_btnBar->setFixedHeight(s.buttonHeight);
    DialogLook::setPixelFont(m_btnDone, s.buttonFont);
    DialogLook::setPixelFont(m_btnAdd, s.buttonFont);
    m_txtOtherItem->setFixedHeight(s.inputHeight);
    DialogLook::setPixelFont(m_txtOtherItem, s.inputFont);
    for (TodoCategoryRenderer *t : std::as_const(m_tiles))
        t->applyDensity(density);
}

// Takes 90 per cent of the stage's width, but no less than 464 (440 plus both margins) and never
// more than the stage: 480 gives 464, 320 gives 320, and 1000 gives 900.
void TodoSuggestions::updateLayout(const QSize &stageSize)
{
    applyDensity();
    const bool landscape = stageSize.width() > stageSize.height();
    const int width = qMin(
        stageSize.width(), qMax(stageSize.width() * 90 / 100, MIN_CONTENT_WIDTH + 2 * MARGIN));
    int percent = landscape ? 85 : 75;
    // This test reads the width kept in AppModel, not stageSize, and overrides both orientations:
    // at a stage height of 800, portrait goes from 600 to 760.
    if (AppModel::getInstance().stageWidth <= 600)
        percent = 95;
    setFixedSize(width, stageSize.height() * percent / 100);
    // Room for the vertical scroll bar is always set aside, so its appearing can't make the
    // columns too wide for the viewport.
    layoutGrid(width - 2 * MARGIN - m_gridArea->verticalScrollBar()->sizeHint().width());
}
