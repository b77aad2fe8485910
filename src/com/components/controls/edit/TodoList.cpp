#include "com/components/controls/edit/TodoList.h"

#include "clock/Clock.h"
#include "com/components/controls/DateTimeControl.h"
#include "com/components/controls/TodoEditorParts.h"
#include "com/components/controls/TodoListAnswers.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/TodoSuggestions.h"
#include "com/components/popups/calendar/QuickCalendar.h"
#include "com/components/renderers/noteItems/ItemTitleRenderer.h"
#include "com/components/renderers/noteItems/TodoItemGrid.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/TagClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/TodoListDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/Popup.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/TapFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int MARGIN = 8;
constexpr QLatin1StringView SAMPLE_MARK { "Sample" };
// The note screen's state while its note is edited.
constexpr QLatin1StringView EDIT_STATE { "edit" };

const QString kTodoItems = QStringLiteral("TodoItems");

// A control that is not on a Stage has no size to ask for, so the sizes kept in the model stand
// in.
QSize stageSizeOf(const QWidget *widget)
{
    if (const Stage *s = Stage::of(widget))
        return s->size();
    const AppModel &model = AppModel::getInstance();
    return { model.stageWidth, model.stageHeight };
}

// The note screen in its "edit" state is active: its transaction takes the
// delete, which needs no confirmation there.
bool noteScreenEditing(const Stage *stage)
{
    // Without a stage or a screen stack the answer is no, which sends a delete through the
    // confirming dialog.
    if (!stage || !stage->screens())
        return false;
    const Screen *screen = stage->screens()->activeScreen();
    if (!screen || screen->screenName() != DataAccess::NOTE_EDITOR_SCREEN)
        return false;
    return screen->property("currentState").toString() == EDIT_STATE;
}

} // namespace

TodoItemsNotice &TodoItemsNotice::instance()
{
    static TodoItemsNotice notice;
    return notice;
}

TodoList::TodoList(const ItemRow &row, QWidget *parent)
    : QWidget(parent)
    , acTitle { ItemTitleRenderer::titleItem(ItemTitleRenderer::TODO_LABEL) }
    , m_row(row)
    , m_titleLine(new ItemTitleRenderer(this))
    , m_dateRow(new QWidget(this))
    , m_labOn(new QLabel(ON_TEXT, m_dateRow))
    , m_dateControl(new DateTimeControl(DateTimeControl::DATE, Clock::now(), QString(), m_dateRow))
    , m_lstItem(new TodoItemGrid(this))
    , m_buttonRow(new QWidget(this))
    , m_btnAddItems(new QPushButton(ADD_ITEMS, m_buttonRow))
    , m_btnUpdate(new QPushButton(UPDATE, m_buttonRow))
    , m_btnDelete(new QPushButton(DELETE_TEXT, m_buttonRow))
    , m_btnCancel(new QPushButton(CANCEL, m_buttonRow))
{
    new TodoListAnswers(this, m_lstItem, m_dateControl);
    setObjectName(NAME);
    // A QWidget subclass paints its style sheet background only with this attribute; without it
    // the white rule below has no effect.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "TodoList { background: #FFFFFF; }"
        "QLabel#labOn { color: #464646; }"
        "QPushButton { border: 1px solid #C8CED4; border-radius: 3px; background: #F4F6F8;"
        " color: #1C6FB8; padding: 0 14px; }"
        "QPushButton:pressed { background: #D5E5F4; }"));
    m_labOn->setObjectName(QStringLiteral("labOn"));
    m_dateRow->setObjectName(QStringLiteral("dateRow"));
    // The whole row is the tap target for the date, so the filter sits on the row and not on its
    // children.
    TapFilter::install(m_dateRow, [this] {
        if (tapAllowed())
            setDateListner();
    });
    // The label and the date control let presses fall through to m_dateRow. Without this they
    // would take the tap themselves and the row's filter would miss it.
    m_dateControl->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_labOn->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_buttonRow->setObjectName(QStringLiteral("buttonRow"));
    // Spare height goes to the item list, never to the fixed rows.
    m_dateRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_buttonRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    const TodoEditorParts::Sizes sizes
        = TodoEditorParts::sizesFor(AppModel::getInstance().deviceRes);
    for (QPushButton *b : { m_btnAddItems, m_btnUpdate, m_btnDelete, m_btnCancel })
        TodoEditorParts::styleButton(b, sizes);
    DialogLook::setPixelFont(m_labOn, sizes.font);

    auto *dateLayout = new QHBoxLayout(m_dateRow);
    dateLayout->setContentsMargins(MARGIN, 0, MARGIN, 0);
    dateLayout->addWidget(m_labOn);
    dateLayout->addWidget(m_dateControl, 1);

    auto *actions = new QHBoxLayout(m_buttonRow);
    actions->setContentsMargins(MARGIN, 0, MARGIN, 0);
    actions->addWidget(m_btnAddItems);
    actions->addStretch(1);
    actions->addWidget(m_btnUpdate);
    actions->addWidget(m_btnDelete);
    actions->addWidget(m_btnCancel);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, MARGIN, 0, MARGIN);
    column->setSpacing(MARGIN);
    column->addWidget(m_titleLine);
    column->addWidget(m_dateRow);
    column->addWidget(m_lstItem);
    column->addWidget(m_buttonRow);

    connect(m_btnAddItems, &QPushButton::clicked, this, [this] {
        if (tapAllowed())
            addItem_ClickHandler();
    });
    // These three share one handler, which asks tapAllowed itself; the lambda for "Add Items" has
    // to ask before its call.
    for (QPushButton *b : { m_btnUpdate, m_btnDelete, m_btnCancel })
        connect(b, &QPushButton::clicked, this, [this, b] { buttonBarClickHandler(b); });

    // Comes last because it writes to the title line, the date control and the item grid, which
    // must exist by then.
    fill();
}

TodoList::~TodoList()
{
    TovraEvent::getInstance().removeEventListeners(this);
}

// Moves the row into the widgets. A null row gets just the title model's label; the model's
// working list then keeps whatever it held.
void TodoList::fill()
{
    if (m_row.isNull()) {
        m_titleLine->setData(acTitle.first().toVariant());
        return;
    }
    // Sharing comes first, so that arrTodoItems, the working list and the grid below all receive
    // the converted records. Taken from the row unconverted, plain map items would be separate
    // copies and a tick would not reach the row.
    const QVariantList items = shareItems(m_row);
    arrTodoItems = items;
    acTitle.first().setValue(QStringLiteral("title"), m_row.value(QStringLiteral("TodoTitle")));
    m_titleLine->setData(acTitle.first().toVariant());
    // The stamp is moved to the clock's zone before its day is taken. For example, 1 March 23:30
    // UTC is 2 March in a zone two hours ahead, and the 2nd is what the control shows.
    const QDate day
        = m_row.value(QStringLiteral("StartDate")).toDateTime().toTimeZone(Clock::zone()).date();
    // An invalid StartDate leaves the control at the Clock::now() it was built with. The month is
    // passed counting from 0, so March goes in as 2.
    if (day.isValid())
        m_dateControl->setValue(DateTimeControl::DATE, day.day(), day.month() - 1, day.year());
    AppModel::getInstance().arrTodoListItems = items;
    m_lstItem->setItems(items);
}

// Converts the items once: on a second call they hold rows already, nothing is changed and the row
// is not written again.
QVariantList TodoList::shareItems(ItemRow row)
{
    if (row.isNull())
        return {};
    QVariantList items = row.value(kTodoItems).toList();
    bool changed = false;
    for (QVariant &item : items) {
        // An item that already holds a row is left alone, so those who share that record stay
        // connected to it.
        if (!ItemRow::holdsRow(item)) {
            item = ItemRow::of(item).toVariant();
            changed = true;
        }
    }
    if (changed)
        row.setValue(kTodoItems, items);
    return items;
}

QString TodoList::deleteHead(const QString &title)
{
    // The limit is tested with "greater than": a title of exactly 50 characters appears whole and
    // without dots, while one of 51 loses its last character and gains "...".
    QString head = DELETE_HEAD + title.left(HEAD_TITLE_CHARS);
    if (title.size() > HEAD_TITLE_CHARS)
        head += QStringLiteral("...");
    return head;
}

// A square stage counts as portrait. Only the lowest and the highest density look at the
// orientation; a low density stage of 1280 x 800 gives 90, so the control may take 720 of the 800
// pixels.
int TodoList::heightShareFor(const QSize &stageSize, const QString &density)
{
    const bool landscape = stageSize.width() > stageSize.height();
    if (density == ResolutionManager::LOW)
        return landscape ? 90 : 70;
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return landscape ? 85 : 70;
    return 80;
}

void TodoList::readBackItems(ItemRow row)
{
    const QString todoId = row.value(QStringLiteral("UTodoID")).toString();
    // Without an id the query could match no list, and the empty answer would then replace the
    // row's items.
    if (row.isNull() || todoId.isEmpty())
        return;
    // The rows the listings give: the live items in their stored order, each
    // with its category name as ItemType.
    DataAccess::Dao(TodoListDAO::TOAST_PREFIX)
        .read(QStringLiteral(R"(
                SELECT i.*, y.TodoCategoryType AS ItemType FROM ToDoItems i
                    LEFT JOIN TodoItemType y ON y.TodoItemTypeID = i.TodoItemTypeID
                WHERE i.UTodoID = ? AND i.isDeleted = 0
                ORDER BY i.rowid
            )"),
            { todoId }, [row](QList<QVariantMap> &rows) mutable {
                // The stamps are converted while the rows are still plain maps; the loop below
                // moves each map into its record and leaves the source emptied.
                DataAccess::toLocalStamps(rows);
                QVariantList items;
                for (QVariantMap &r : rows)
                    items.append(ItemRow(std::move(r)).toVariant());
                row.setValue(kTodoItems, items);
                Q_EMIT TodoItemsNotice::instance().itemsReplaced(row);
            });
}

QString TodoList::title() const
{
    return acTitle.first().value(QStringLiteral("title")).toString();
}

int TodoList::itemCount() const
{
    return m_lstItem->itemCount();
}

QDateTime TodoList::date() const
{
    return m_dateControl->getDateValue();
}

// Caps the item list at what the stage share leaves after the other rows. With a share of 80
// percent on a stage 1280 high, 1024 pixels are available; if the rows and the slack need 200, the
// list may grow to 824. The cap never goes below 0.
void TodoList::updateListHeight()
{
    const QSize stage = stageSizeOf(this);
    const int share
        = stage.height() * heightShareFor(stage, AppModel::getInstance().deviceRes) / 100;
    const int others = m_titleLine->sizeHint().height() + m_dateRow->sizeHint().height()
        + m_buttonRow->sizeHint().height() + m_slack;
    const int most = qMax(0, share - others);
    // Changing the maximum can cause another resize, which leads back here. Acting on a changed
    // value alone lets that cycle end.
    if (m_lstItem->maximumHeight() != most) {
        m_lstItem->setMaximumHeight(most);
        m_lstItem->updateGeometry();
    }
}

void TodoList::dropTopMargin()
{
    QMargins margins = layout()->contentsMargins();
    // With the 8 pixel margin the slack drops from 40 to 32, so the list's cap rises by those 8
    // pixels. A second call finds a top margin of 0 and changes nothing.
    m_slack -= margins.top();
    margins.setTop(0);
    layout()->setContentsMargins(margins);
    updateListHeight();
}

void TodoList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateListHeight();
}

void TodoList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The control may have been placed on a stage since the last calculation, so the cap is worked
    // out again at show.
    updateListHeight();
}

// Walks up the parents to the nearest Popup; null when the control is used outside one, which
// tapAllowed and delete_ both have to cope with.
Popup *TodoList::hostPopup() const
{
    for (QObject *o = parent(); o; o = o->parent())
        if (auto *popup = qobject_cast<Popup *>(o))
            return popup;
    return nullptr;
}

// Taps count while no pop-up is open or while the topmost one hosts this control. Another pop-up
// stacked above the host makes the answer false, so its opener does not react underneath it.
bool TodoList::tapAllowed() const
{
    const AppModel &model = AppModel::getInstance();
    return !model.hasPopups() || model.topPopup() == hostPopup();
}

// Hides QWidget::clearFocus for unqualified calls in this class. The call on the focused widget
// goes through a QWidget pointer and so reaches Qt's own version, which keeps it from recursing.
void TodoList::clearFocus()
{
    if (Stage *s = qobject_cast<Stage *>(window()))
        s->clearKeyboardFocus();
    else if (QWidget *focused = focusWidget())
        focused->clearFocus();
}

void TodoList::setDateListner()
{
    clearFocus();
    auto *calendar = new QuickCalendar;
    calendar->fromWeekView = false;
    calendar->open(this, true);
}

void TodoList::addItem_ClickHandler()
{
    clearFocus();
    auto *entry = new TodoSuggestions;
    entry->open(this, true);
}

void TodoList::buttonBarClickHandler(QPushButton *button)
{
    if (!tapAllowed())
        return;
    clearFocus();
    if (button == m_btnUpdate)
        update_();
    else if (button == m_btnDelete)
        delete_();
    else if (button == m_btnCancel)
        commonClose();
}

// Runs its checks in order: sample note, title, items. The first that fails shows its toast and
// returns, leaving the editor open with nothing stored.
void TodoList::update_()
{
    if (m_row.isNull())
        return;
    AppModel &model = AppModel::getInstance();
    if (m_row.value(QStringLiteral("UNoteID")).toString().contains(SAMPLE_MARK)) {
        ToastNotification::ShowToastMessage(SAMPLE_READ_ONLY);
        return;
    }
    const QString name = title();
    // Trimming serves the test alone: a title of spaces or the untouched placeholder is refused,
    // but an accepted title is stored with its spaces as typed.
    if (name.trimmed().isEmpty() || name.trimmed() == ItemTitleRenderer::LIST_PLACEHOLDER) {
        ToastNotification::ShowToastMessage(NO_TITLE);
        return;
    }
    // Looks at the model's working list, so items added or removed since the filling are counted.
    if (model.arrTodoListItems.isEmpty()) {
        ToastNotification::ShowToastMessage(NO_ITEMS);
        return;
    }
    TodoListDAO::TodoRecord record;
    record.TodoTitle = name;
    record.StartDate = date();
    record.TodoID = m_row.value(QStringLiteral("UTodoID")).toString();
    record.acTags = tags(name, record.StartDate);
    // Until the store answers, the row shows what is being stored; the rows it
    // replaced are gone once the update has run, so the row then takes the
    // stored items with their new ids.
    arrTodoItems = model.arrTodoListItems;
    // Set before the close event goes out, so whoever handles that event can already read
    // updateStored.
    m_updateStored = true;
    // The callback holds the row and not the control, because commonClose below may end the
    // control before the store has answered.
    TodoListDAO().updateTodo(record, m_row.value(QStringLiteral("isSynced")).toInt(),
        [row = m_row] { readBackItems(row); });
    commonClose();
}

void TodoList::delete_()
{
    if (m_row.isNull())
        return;
    // The id and the sync state are read once up front and serve both the direct delete and the
    // dialog.
    const QString todoId = m_row.value(QStringLiteral("UTodoID")).toString();
    const int isSynced = m_row.value(QStringLiteral("isSynced")).toInt();
    if (noteScreenEditing(Stage::of(this))) {
        TodoListDAO().deleteTodo(todoId, isSynced);
        commonClose();
        return;
    }
    // The dialog outlives this pop-up: it belongs to the pop-up's opener.
    Popup *host = hostPopup();
    // The owner has to be looked up before the close event, while the control still hangs under
    // its pop-up. Outside a pop-up the dialog gets a null owner.
    QWidget *owner = host ? host->owner() : nullptr;
    AppModel::getInstance().dispatchEvent(AppModelEvent::CLOSE_POPUP);
    auto *alert = new AlertPopup;
    alert->open(owner, true);
    alert->applyFields({ { QStringLiteral("labMessage"), QString(DELETE_MESSAGE) },
        { QStringLiteral("labHead"),
            deleteHead(m_row.value(QStringLiteral("TodoTitle")).toString()) },
        { QStringLiteral("itemID"), todoId }, { QStringLiteral("isSynced"), isSynced },
        { QStringLiteral("itemType"), QString(AlertPopup::TODO) } });
    commonClose();
}

void TodoList::commonClose()
{
    // The flag falls before the event is sent, so handlers of the event already see the pop-up as
    // closed.
    AppModel::getInstance().isTodoPopupOpen = false;
    AppModel::getInstance().dispatchEvent(AppModelEvent::CLOSE_POPUP);
}

QVariantList TodoList::tags(const QString &title, const QDateTime &date) const
{
    return TagClass::toVariantList(TodoEditorParts::wordTags(title, date));
}
