#include "com/views/NoteView.h"

#include "clock/Clock.h"
#include "com/components/HeaderHeight.h"
#include "com/components/NoteOptionHeader.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/renderers/NotePicRenderer.h"
#include "com/components/renderers/NoteTitleRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteEventClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/TagClass.h"
#include "com/model/DataModel/Manager/AlertManager.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/TagDAO.h"
#include "com/utils/DateClass.h"
#include "com/utils/TringsClass.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kType = QStringLiteral("AttachmentType");
const QString kTitle = QStringLiteral("AttachmentTitle");

QString field(const QVariantMap &row, const char *name)
{
    return row.value(QLatin1String(name)).toString();
}

QString firstOf(const QVariantMap &row, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString text = field(row, name);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

// A row for an item kind whose card is drawn elsewhere: its kind and name.
class ItemStandIn : public ListItemRenderer
{
public:
    explicit ItemStandIn(QWidget *parent)
        : ListItemRenderer(parent)
        , m_label(new QLabel(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 6, 4, 6);
        m_label->setWordWrap(true);
        layout->addWidget(m_label);
    }
    void setData(const QVariant &data) override
    {
        const QVariantMap row = data.toMap();
        m_label->setText(field(row, "AttachmentType") + QStringLiteral(": ")
            + firstOf(row,
                { "AttachmentTitle", "EventReminderTitle", "TodoTitle", "FileName",
                    "OriginalFileName" }));
    }

private:
    QLabel *m_label;
};

bool isPicturePair(const QVariant &row)
{
    return row.typeId() == QMetaType::QVariantList;
}

} // namespace

void NoteView::registerWithUi()
{
    UiRegistry::registerScreen(NAME, [] { return new NoteView; });
}

NoteView::NoteView(QWidget *parent)
    : Screen(NAME, parent)
    , m_dao(std::make_unique<NotesDAO>(this))
    , m_scrHead(new NoteScreenHeader(this, this))
    , m_optionHead(new NoteOptionHeader(this))
    , m_title(new NoteTitleRenderer(this))
    , m_leftScroller(new QScrollArea(this))
    , m_leftDg(new QWidget)
    , m_leftLayout(new QVBoxLayout(m_leftDg))
{
    // Covered by a screen opened over the note, it keeps the open note.
    setDestructionPolicy(DestructionPolicy::Never);
    setStyleSheet(QStringLiteral("NoteView { background: #FFFFFF; }"));
    setAttribute(Qt::WA_StyledBackground);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_scrHead);
    column->addWidget(m_optionHead);
    auto *vvg = new QVBoxLayout;
    vvg->setContentsMargins(0, 8, 0, 0);
    vvg->setSpacing(0);
    vvg->addWidget(m_title);
    vvg->addWidget(m_leftScroller, 1);
    column->addLayout(vvg, 1);

    m_leftLayout->setContentsMargins(10, 0, 10, 0);
    m_leftLayout->setSpacing(6);
    m_leftLayout->addStretch(1);
    m_leftScroller->setFrameShape(QFrame::NoFrame);
    m_leftScroller->setWidgetResizable(true);
    m_leftScroller->setWidget(m_leftDg);
    // The screen's white shows through the list.
    m_leftScroller->viewport()->setAutoFillBackground(false);
    m_leftDg->setAutoFillBackground(false);

    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, this, &NoteView::onTovraEvent);
}

NoteView::~NoteView()
{
    AppModel &model = AppModel::getInstance();
    model.noteID.clear();
    model.notePics.clear();
    model.popupArray.clear();
    // Queued behind the last commit or rollback of this note.
    NotesDAO().deleteDefaultQuickNote();
}

void NoteView::onDataChanged()
{
    if (m_opened || !data().canConvert<NoteNavigationDataClass>())
        return;
    m_opened = true;
    m_nav = data().value<NoteNavigationDataClass>();
    m_title->setItem(&m_nav);
    AppModel &model = AppModel::getInstance();
    if (m_nav.noteID.isEmpty()) {
        m_optionHead->setNoteSelColor(NotesDAO::DEFAULT_COLOR);
        model.bNoteEditable = true;
        if (!m_nav.notebookID.isEmpty())
            model.notebookID = m_nav.notebookID;
        m_dao->createNote(m_nav.Action);
        setState(EDIT_STATE);
    } else {
        model.isScreenLoading = true;
        model.bNoteEditable = false;
        m_optionHead->setNoteSelColor(int(m_nav.noteColorCode));
        m_optionHead->setNoteColor(QColor::fromRgb(QRgb(int(m_nav.noteColorCode))));
        model.noteID = m_nav.noteID;
        model.notebookID = m_nav.notebookID;
        setState(VIEW_STATE);
    }
}

void NoteView::onActivated()
{
    if (m_viewLoaded || !m_opened)
        return;
    m_viewLoaded = true;
    if (m_nav.noteID.isEmpty()) {
        ToastNotification::ShowToastMessage(NEW_NOTE);
    } else {
        m_allNoteItems.clear();
        m_leftNoteItems.clear();
        rebuildRows();
        m_dao->getNoteItems();
    }
}

void NoteView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    const AppModel &model = AppModel::getInstance();
    const Stage *stage = Stage::current();
    const QSize stageSize = stage ? stage->size() : size();
    const int header = qMax(1,
        HeaderHeight::of(stageSize, model.deviceType, model.deviceRes, stage ? stage->dpi() : 0));
    m_scrHead->setFixedHeight(header);
    m_optionHead->fitToHeader(header);
    m_title->setFixedWidth(qMax(1, stageSize.width() - 70));
}

void NoteView::onTovraEvent(const TovraAbstractEvent &event)
{
    const auto *data = event.dataAs<OptionDataClass>();
    // A screen pushed without a note has nothing to answer for.
    if (!data || !m_opened)
        return;
    if (data->Action == NotesDAO::SHOW_ALL_ITEMS) {
        showItems(data->resultArrAll, data->totalNoteSize);
    } else if (data->Action == NotesDAO::POP_VIEW && data->Mode == NotesDAO::ON_NOTE_SAVE) {
        onSaved();
    } else if (data->Action == QLatin1String("REFRESH_DATA")
        && data->Mode == QLatin1String("ITEM_DELETED_UPDATED")) {
        m_dao->getNoteItems();
    } else if (data->Action == QLatin1String("NOTEBOOK_CHANGED")) {
        AppModel::getInstance().notebookID = data->selContextID;
        m_dao->updateNotebook(data->selContextID);
    } else if (data->Action == QLatin1String("BACK_CLICKED")) {
        // Kept alive under a screen opened over it, the note is not the one
        // the key goes back from.
        if (isActive())
            onBackClicked();
    } else if (data->Mode == AlertPopup::NOTE_EDIT && data->Action == AlertPopup::ON_SAVE) {
        if (m_state == EDIT_STATE)
            save(true);
    } else if (data->Mode == AlertPopup::NOTE_EDIT && data->Action == AlertPopup::ON_DISCARD) {
        if (m_state == EDIT_STATE)
            discard();
    }
}

void NoteView::showItems(const QVariantList &items, double totalSize)
{
    m_allNoteItems = items;
    const QString created = QStringLiteral("CreatedDateTime");
    std::stable_sort(
        m_allNoteItems.begin(), m_allNoteItems.end(), [&](const QVariant &a, const QVariant &b) {
            return a.toMap().value(created).toDateTime() < b.toMap().value(created).toDateTime();
        });
    m_totalNoteSize = totalSize;
    m_leftNoteItems = NotePicRenderer::displayRows(m_allNoteItems);
    rebuildRows();
    AppModel::getInstance().isScreenLoading = false;
}

void NoteView::rebuildRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const QVariant &row : std::as_const(m_leftNoteItems)) {
        ListItemRenderer *widget = nullptr;
        if (isPicturePair(row))
            widget = new NotePicRenderer(m_leftDg);
        else
            widget = new ItemStandIn(m_leftDg);
        widget->setData(row);
        m_leftLayout->insertWidget(m_leftLayout->count() - 1, widget);
        m_rows.append(widget);
    }
}

void NoteView::setState(const QString &state)
{
    m_state = state;
    m_scrHead->setCurrentState(state);
    m_optionHead->setCurrentState(state);
}

void NoteView::onBackClicked()
{
    clearFocus();
    if (m_state == EDIT_STATE)
        onCancelPress();
    else
        pop();
}

void NoteView::onEditClicked()
{
    AppModel::getInstance().bNoteEditable = true;
    setState(EDIT_STATE);
    if (!m_leftNoteItems.isEmpty())
        rebuildRows();
    m_dao->beginConnection();
}

void NoteView::onDoneClicked()
{
    if (m_state == EDIT_STATE)
        save(false);
}

void NoteView::save(bool fromDialog)
{
    if (m_nav.noteTitle.isEmpty())
        m_nav.noteTitle = autoTitle(m_leftNoteItems);
    m_saving = true;
    m_popAfterSave = m_popAfterSave || fromDialog;
    NoteEventClass values;
    const QString title = m_nav.noteTitle.trimmed();
    values.noteTitle = title.isEmpty() ? QString(NO_TITLE) : title;
    values.noteColor = m_optionHead->noteSelColor();
    // The store commits once the update is written and then tells the
    // screen; the rest of the save follows that answer (onSaved).
    m_dao->updateNote(AppModel::getInstance().noteID, values);
}

void NoteView::onSaved()
{
    if (!m_saving)
        return;
    m_saving = false;
    AppModel &model = AppModel::getInstance();
    model.bNoteEditable = false;
    setState(VIEW_STATE);
    clearFocus();
    QList<TagClass> tags;
    for (const QString &word : tagWords(m_nav.noteTitle, model.acStopWords.items())) {
        TagClass tag;
        tag.TagDescription = word;
        tag.ContextualTrait = TagClass::EXTRACTED_TRAIT;
        tags.append(tag);
    }
    AlertManager().getAlerts();
    m_deletedFiles.deleteFiles();
    m_newFiles.clear();
    TagDAO().deleteTagReference(model.noteID, NOTES_KIND, tags);
    if (m_popAfterSave)
        pop();
}

void NoteView::onCancelPress()
{
    if (m_state != EDIT_STATE)
        return;
    const bool nothingToKeep = (m_nav.noteID.isEmpty() && m_leftNoteItems.isEmpty())
        || (m_leftNoteItems.size() == 1 && !isPicturePair(m_leftNoteItems.first())
            && m_leftNoteItems.first().toMap().value(kTitle).toString()
                == NotesDAO::QUICK_TEXT_PLACEHOLDER);
    if (nothingToKeep) {
        AppModel::getInstance().bNoteEditable = false;
        m_dao->rollbackConnection();
        m_newFiles.deleteFiles();
        m_deletedFiles.clear();
        pop();
        return;
    }
    QVariantMap fields;
    fields.insert(QStringLiteral("itemType"), QString());
    fields.insert(QStringLiteral("labMessage"), QString(UNSAVED_QUESTION));
    if (Popup *popup = UiRegistry::createPopup(AlertPopup::NAME, fields))
        popup->open(this, true);
}

void NoteView::discard()
{
    AppModel::getInstance().bNoteEditable = false;
    m_newFiles.deleteFiles();
    m_deletedFiles.clear();
    m_saving = false;
    m_dao->rollbackConnection();
    if (m_nav.noteID.isEmpty()) {
        ToastNotification::ShowToastMessage(NOTE_DISCARDED);
    } else {
        setState(VIEW_STATE);
        clearFocus();
        ToastNotification::ShowToastMessage(CHANGES_DISCARDED);
    }
    AlertManager().getAlerts();
    pop();
}

void NoteView::pop()
{
    if (m_popped)
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *stack = qobject_cast<ScreenStack *>(w)) {
            if (stack->activeScreen() == this) {
                m_popped = true;
                stack->popScreen();
            }
            return;
        }
    }
}

void NoteView::clearFocus()
{
    if (Stage *stage = Stage::current())
        stage->clearKeyboardFocus();
}

QString NoteView::autoTitle(const QVariantList &displayRows)
{
    for (const QVariant &entry : displayRows) {
        if (isPicturePair(entry)) {
            const QVariantList pair = entry.toList();
            return pair.isEmpty()
                ? QString(UNTITLED)
                : firstOf(pair.first().toMap(), { "AttachmentTitle", "OriginalFileName" });
        }
        const QVariantMap row = entry.toMap();
        const QString kind = row.value(kType).toString();
        if (kind == NotesDAO::QUICK_NOTE) {
            const QString text = row.value(kTitle).toString();
            const QString trimmed = text.trimmed();
            if (trimmed.isEmpty() || trimmed == NotesDAO::QUICK_TEXT_PLACEHOLDER)
                continue;
            static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
            return text.left(TITLE_LENGTH).replace(lineBreaks, QStringLiteral("  "));
        }
        if (kind == QLatin1String("Reminder") || kind == QLatin1String("Event"))
            return field(row, "EventReminderTitle");
        if (kind == NotesDAO::TODO_KIND)
            return field(row, "TodoTitle");
        if (kind == QLatin1String("Weblink"))
            return firstOf(row, { "FileName", "OriginalFileName" });
        if (kind == QLatin1String("FILE") || kind == NotesDAO::VOICE)
            return firstOf(row, { "AttachmentTitle", "OriginalFileName", "FileName" });
        return UNTITLED;
    }
    return UNTITLED;
}

QStringList NoteView::tagWords(const QString &title, const QStringList &stopWords)
{
    TringsClass words;
    words.Activity = title;
    QStringList out = words.DecodeString(stopWords);
    const QDate today = Clock::now().date();
    out << DateClass::GetWeekDay(DateClass::weekDayIndex(today))
        << DateClass::GetFullMonthName(today.month() - 1);
    return out;
}
