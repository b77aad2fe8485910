#include "com/components/controls/AddTodoList.h"

#include "clock/Clock.h"
#include "com/components/controls/DateTimeControl.h"
#include "com/components/controls/TodoEditorParts.h"
#include "com/components/controls/TodoListAnswers.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/TodoSuggestions.h"
#include "com/components/popups/calendar/QuickCalendar.h"
#include "com/components/renderers/noteItems/ItemTitleRenderer.h"
#include "com/components/renderers/noteItems/TodoItemGrid.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/TagClass.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/Stage.h"
#include "ui/TapFilter.h"
#include "ui/UiRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int MARGIN = 8;

QSize stageSizeOf(const QWidget *widget)
{
    if (const auto *s = qobject_cast<const Stage *>(widget->window()))
        return s->size();
    if (const Stage *s = Stage::current())
        return s->size();
    const AppModel &model = AppModel::getInstance();
    return { model.stageWidth, model.stageHeight };
}

} // namespace

AddTodoList::AddTodoList(QWidget *parent)
    : QWidget(parent)
    , acTitle { ItemTitleRenderer::titleItem(ItemTitleRenderer::TODO_LABEL) }
    , m_titleLine(new ItemTitleRenderer(this))
    , m_dateRow(new QWidget(this))
    , m_labOn(new QLabel(QStringLiteral("On"), m_dateRow))
    , m_dateControl(new DateTimeControl(DateTimeControl::DATE, Clock::now(), QString(), m_dateRow))
    , m_lstItem(new TodoItemGrid(this))
    , m_btnAddItems(new QPushButton(ADD_ITEMS, this))
    , m_btnSave(new QPushButton(SAVE, this))
    , m_btnCancel(new QPushButton(CANCEL, this))
{
    new TodoListAnswers(this, m_lstItem, m_dateControl);
    setObjectName(NAME);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "AddTodoList { background: #FFFFFF; border-bottom: 1px solid #D3D3D3; }"
        "QLabel#labOn { color: #464646; }"
        "QPushButton { border: 1px solid #C8CED4; border-radius: 3px; background: #F4F6F8;"
        " color: #1C6FB8; padding: 0 14px; }"
        "QPushButton:pressed { background: #D5E5F4; }"));
    m_titleLine->setData(acTitle.first().toVariant());
    m_labOn->setObjectName(QStringLiteral("labOn"));
    m_dateRow->setObjectName(QStringLiteral("dateRow"));
    TapFilter::install(m_dateRow, [this] { setDateListner(); });
    m_dateControl->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_labOn->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lstItem->setMaximumHeight(INITIAL_LIST_HEIGHT);

    const TodoEditorParts::Sizes sizes
        = TodoEditorParts::sizesFor(AppModel::getInstance().deviceRes);
    for (QPushButton *b : { m_btnAddItems, m_btnSave, m_btnCancel })
        TodoEditorParts::styleButton(b, sizes);
    DialogLook::setPixelFont(m_labOn, sizes.font);

    auto *dateLayout = new QHBoxLayout(m_dateRow);
    dateLayout->setContentsMargins(MARGIN, 0, MARGIN, 0);
    dateLayout->addWidget(m_labOn);
    dateLayout->addWidget(m_dateControl, 1);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(MARGIN, 0, MARGIN, 0);
    actions->addWidget(m_btnAddItems);
    actions->addStretch(1);
    actions->addWidget(m_btnSave);
    actions->addWidget(m_btnCancel);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, MARGIN, 0, MARGIN);
    column->setSpacing(MARGIN);
    column->addWidget(m_titleLine);
    column->addWidget(m_dateRow);
    column->addWidget(m_lstItem);
    column->addLayout(actions);

    connect(m_btnAddItems, &QPushButton::clicked, this, &AddTodoList::addItem_ClickHandler);
    connect(m_btnSave, &QPushButton::clicked, this, [this] { buttonBarClickHandler(m_btnSave); });
    connect(
        m_btnCancel, &QPushButton::clicked, this, [this] { buttonBarClickHandler(m_btnCancel); });
}

AddTodoList::~AddTodoList()
{
    TovraEvent::getInstance().removeEventListeners(this);
}

void AddTodoList::registerWithUi()
{
    UiRegistry::registerWidget(NAME, [](const QVariant &) -> QWidget * { return new AddTodoList; });
}

QString AddTodoList::title() const
{
    return acTitle.first().value(QStringLiteral("title")).toString();
}

int AddTodoList::itemCount() const
{
    return m_lstItem->itemCount();
}

int AddTodoList::listMaxHeightFor(const QSize &stageSize, const QString &density)
{
    const int w = stageSize.width();
    const int h = stageSize.height();
    const bool portrait = h > w;
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return portrait ? h - 700 : h - 540;
    if (portrait)
        return w <= 600 ? h - 320 : h - 400;
    return h <= 600 ? h - 320 : h - 460;
}

void AddTodoList::updateListHeight()
{
    const int most = listMaxHeightFor(stageSizeOf(this), AppModel::getInstance().deviceRes);
    if (m_lstItem->maximumHeight() != qMax(0, most)) {
        m_lstItem->setMaximumHeight(qMax(0, most));
        m_lstItem->updateGeometry();
    }
}

void AddTodoList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateListHeight();
}

void AddTodoList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateListHeight();
}

void AddTodoList::clearFocus()
{
    if (Stage *s = qobject_cast<Stage *>(window()))
        s->clearKeyboardFocus();
    else if (QWidget *focused = focusWidget())
        focused->clearFocus();
}

void AddTodoList::setDateListner()
{
    clearFocus();
    auto *calendar = new QuickCalendar;
    calendar->open(this, true);
}

void AddTodoList::addItem_ClickHandler()
{
    clearFocus();
    auto *entry = new TodoSuggestions;
    entry->open(this, true);
}

void AddTodoList::buttonBarClickHandler(QPushButton *button)
{
    if (button == m_btnSave)
        save();
    else if (button == m_btnCancel)
        cancel();
}

void AddTodoList::save()
{
    const QString name = title();
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == ItemTitleRenderer::LIST_PLACEHOLDER) {
        ToastNotification::ShowToastMessage(NO_TITLE);
        return;
    }
    if (AppModel::getInstance().arrTodoListItems.isEmpty()) {
        ToastNotification::ShowToastMessage(NO_ITEMS);
        return;
    }
    OptionDataClass payload;
    payload.Action = NEW_TODO;
    payload.Option = QStringLiteral("NOTE_EDIT");
    payload.Mode = SAVE_TODO;
    payload.EvtRemName = name;
    payload.EvtRemDate = m_dateControl->getDateValue();
    payload.EvtRemType = QStringLiteral("Todo");
    payload.acTags = tags(name, payload.EvtRemDate);
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, payload);
}

void AddTodoList::cancel()
{
    AppModel::getInstance().arrTodoListItems = QVariantList();
    OptionDataClass payload;
    payload.Action = NEW_TODO;
    payload.Option = QStringLiteral("NOTE_EDIT");
    payload.Mode = CANCEL_TODO;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, payload);
}

QVariantList AddTodoList::tags(const QString &title, const QDateTime &date) const
{
    const AppModel &model = AppModel::getInstance();
    QList<TagClass> out = TodoEditorParts::wordTags(title, date);
    // Categories as tags; repeats stay.
    for (const QVariant &entry : model.arrTodoListItems) {
        const QString type = entry.toMap().value(QStringLiteral("ItemType")).toString().toLower();
        if (!type.isEmpty() && type != QLatin1String("other"))
            out.append({ type, TagClass::EXTRACTED_TRAIT });
    }
    return TagClass::toVariantList(out);
}
