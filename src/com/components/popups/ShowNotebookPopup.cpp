/*
 * Lists the notebooks or the notes in a modal popup and passes the picked one on to the rest of
 * the app. Opening it asks NotebookDAO for the rows, and the answer comes back as a DATE_SELECTED
 * event that builds the row widgets. Rows report taps but do not mark themselves: tapRow writes
 * the picked id into AppModel and redraws the marks, and onDone looks that id up among the rows
 * shown. Every button and outside tap that leaves goes through dismiss, which fades before it
 * closes. In onDone the dismissal comes before the result is announced.
 */
#include "com/components/popups/ShowNotebookPopup.h"

#include "com/components/popups/DialogLook.h"
#include "com/components/renderers/NoteListRenderer.h"
#include "com/components/renderers/NotebookOptiontRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/NotebookDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString UBOOK_ID = QStringLiteral("UBookID");
const QString UNOTE_ID = QStringLiteral("UNoteID");
const QString STATUS = QStringLiteral("Status");

// Holds an empty function until setRowFactory is called; showRows tests for that and draws
// SharedChoiceRow instead.
ShowNotebookPopup::RowFactory &rowFactory()
{
    static ShowNotebookPopup::RowFactory factory;
    return factory;
}

// Pixel sizes of the bottom bar; rule is the width of the line between Done and Cancel.
struct BarSizes
{
    int height;
    int font;
    int rule;
};

BarSizes barFor(const QString &density, int stageWidth)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 95, 32, 2 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 75, 28, 1 };
    if (density == ResolutionManager::HIGH)
        return { 65, 26, 1 };
    // Every density not named above ends here, and this is the one case that looks at the stage
    // width: 600 gives a bar of 50, 601 gives 60.
    return { stageWidth <= 600 ? 50 : 60, 24, 1 };
}

// Heading height and font size.
std::pair<int, int> headingFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 110, 40 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 90, 34 };
    if (density == ResolutionManager::HIGH)
        return { 80, 30 };
    return { 64, 26 };
}

using DialogLook::setPixelFont;

} // namespace

// --- SharedChoiceRow ---

SharedChoiceRow::SharedChoiceRow(
    bool noteRow, const QVariantMap &row, bool choosable, QWidget *parent)
    : ChoiceRow(parent)
    , m_row(noteRow ? static_cast<RadioChoiceRow *>(new NoteListRenderer(this))
                    : static_cast<RadioChoiceRow *>(new NotebookOptiontRenderer(this)))
    , m_record(row)
    , m_noteRow(noteRow)
{
    setObjectName(QStringLiteral("choiceRow"));
    // The chooser marks the rows; a row starts unmarked until it says so.
    m_record.setValue(QStringLiteral("Status"), false);
    m_row->setData(m_record.toVariant());
    // Disabling the radio does not silence the row: event filters run before the widget's own
    // handling, so a tap on the shared notebook still reaches tapRow and gets its refusal message.
    m_row->mark()->setEnabled(choosable);
    // The radio is a separate widget with mouse events of its own, so it needs the filter as well
    // as the row around it.
    m_row->installEventFilter(this);
    m_row->mark()->installEventFilter(this);
    // Notebook rows have one fixed height; a note row's height depends on its width and comes from
    // heightForWidth.
    if (!noteRow)
        setFixedHeight(NotebookOptiontRenderer::rowHeight());
}

// Keeps the record and the radio in step; isChosen reads the radio.
void SharedChoiceRow::setChosen(bool chosen)
{
    m_record.setValue(QStringLiteral("Status"), chosen);
    m_row->mark()->setChecked(chosen);
}

bool SharedChoiceRow::isChosen() const
{
    return m_row->mark()->isChecked();
}

QRadioButton *SharedChoiceRow::radio() const
{
    return m_row->mark();
}

QString SharedChoiceRow::titleText() const
{
    if (auto *note = qobject_cast<NoteListRenderer *>(m_row))
        return note->titleText();
    // The constructor makes one of two renderer types, so a row that is not a NoteListRenderer can
    // be cast without a check.
    return static_cast<NotebookOptiontRenderer *>(m_row)->titleLabel()->text();
}

int SharedChoiceRow::heightForWidth(int width) const
{
    return m_noteRow ? m_row->heightForWidth(width) : NotebookOptiontRenderer::rowHeight();
}

QSize SharedChoiceRow::sizeHint() const
{
    // A row without a width yet works out its height as if it were 400 wide.
    return { m_row->sizeHint().width(), heightForWidth(width() > 0 ? width() : 400) };
}

// Swallows presses, double clicks and moves, so neither the inner row nor its radio can change the
// mark by itself. A release emits tapped() if it falls inside the widget that was watched; a
// finger that slides off before lifting chooses nothing.
bool SharedChoiceRow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    case QEvent::MouseButtonRelease: {
        const auto *release = static_cast<QMouseEvent *>(event);
        const auto *widget = static_cast<QWidget *>(watched);
        if (widget->rect().contains(release->position().toPoint()))
            Q_EMIT tapped();
        return true;
    }
    default:
        return ChoiceRow::eventFilter(watched, event);
    }
}

// Serves releases that land on this widget itself. Those on the inner row end in the filter, so
// one tap is not reported twice.
void SharedChoiceRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void SharedChoiceRow::resizeEvent(QResizeEvent *)
{
    // The inner row is in no layout and has to be stretched by hand.
    m_row->setGeometry(rect());
}

// --- ShowNotebookPopup ---

ShowNotebookPopup::ShowNotebookPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_heading(new QLabel(this))
    , m_list(new QScrollArea(this))
    , m_rowsHost(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_rowsHost))
    , m_bar(new QWidget(this))
    , m_btnDone(new QPushButton(QStringLiteral("Done"), m_bar))
    , m_rule(new QFrame(m_bar))
    , m_btnCancel(new QPushButton(QStringLiteral("Cancel"), m_bar))
{
    // Outside taps are connected to dismiss() below, so that they fade the popup like Cancel does.
    setClosesOnOutsideTap(false);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral(
        "ShowNotebookPopup { background: #FFFFFF; }"
        "QLabel#heading { background: #33475B; color: #FFFFFF; padding-left: 20px; }"
        "QWidget#choiceRow { border-bottom: 1px solid #E1E5E9; background: #FFFFFF; }"
        "QWidget#rowsHost { background: #FFFFFF; }"
        "QLabel#rowTitle { color: #222222; }"
        "QLabel#rowDetail { color: #777777; }"
        "QWidget#buttonBar { border-top: 1px solid #C8CED4; background: #FFFFFF; }"
        "QWidget#buttonBar QPushButton { border: none; background: #FFFFFF; color: #1C6FB8; }"
        "QWidget#buttonBar QPushButton:pressed { background: #D5E5F4; }"
        "QFrame#rule { background: #C8CED4; }"));
    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setTextFormat(Qt::PlainText);
    // Lets the label shrink below the width of its text, so a long heading does not push the
    // layout wider.
    m_heading->setMinimumWidth(1);
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsHost->setObjectName(QStringLiteral("rowsHost"));
    m_rowsHost->setAttribute(Qt::WA_StyledBackground);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // This stretch must stay the last item: it keeps a short list at the top, and showRows inserts
    // each row just before it.
    m_rowsLayout->addStretch(1);
    m_list->setWidget(m_rowsHost);
    m_bar->setObjectName(QStringLiteral("buttonBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_rule->setObjectName(QStringLiteral("rule"));
    m_rule->setAttribute(Qt::WA_StyledBackground);
    m_btnDone->setObjectName(QStringLiteral("Done"));
    m_btnCancel->setObjectName(QStringLiteral("Cancel"));
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(0, 1, 0, 0);
    bar->setSpacing(0);
    for (QPushButton *b : { m_btnDone, m_btnCancel }) {
        b->setFocusPolicy(Qt::NoFocus);
        // Ignoring the text width lets the equal stretch factors give both buttons the same width,
        // whatever their captions.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    }
    bar->addWidget(m_btnDone, 1);
    bar->addWidget(m_rule);
    bar->addWidget(m_btnCancel, 1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_heading);
    column->addWidget(m_list, 1);
    column->addWidget(m_bar);
    connect(m_btnDone, &QPushButton::clicked, this, &ShowNotebookPopup::onDone);
    connect(m_btnCancel, &QPushButton::clicked, this, &ShowNotebookPopup::dismiss);
    // Only while it is the top pop-up does the stage report taps outside.
    connect(this, &Popup::outsideTapped, this, &ShowNotebookPopup::dismiss);
}

void ShowNotebookPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) -> Popup * {
        auto *popup = new ShowNotebookPopup;
        const QVariantMap fields = data.toMap();
        // Without a "mode" field the default, NOTEBOOK, stays; the other two fields simply become
        // empty when absent.
        if (fields.contains(QStringLiteral("mode")))
            popup->mode = fields.value(QStringLiteral("mode")).toString();
        popup->strHeading = fields.value(QStringLiteral("strHeading")).toString();
        popup->screenName = fields.value(QStringLiteral("screenName")).toString();
        return popup;
    });
}

void ShowNotebookPopup::setRowFactory(RowFactory factory)
{
    rowFactory() = std::move(factory);
}

// Works on its own copy of the rows. With notebookID "7" and rows 3, 7, 9, row 3 gets Status
// false, row 7 true, and row 9 is left as it came. Under the "Change Notebook" heading, a row with
// the default title is taken too if it comes first.
QList<QVariantMap> ShowNotebookPopup::preselect(
    QList<QVariantMap> rows, const QString &notebookID, const QString &heading)
{
    for (QVariantMap &row : rows) {
        // Without the empty check, an empty notebookID would match a row that has no id.
        const bool open = !notebookID.isEmpty() && row.value(UBOOK_ID).toString() == notebookID;
        const bool fallback = heading == CHANGE_NOTEBOOK
            && row.value(QStringLiteral("NotebookTitle")).toString()
                == NotebookDAO::DEFAULT_NOTEBOOK_TITLE;
        row.insert(STATUS, open || fallback);
        if (open || fallback)
            break;
    }
    return rows;
}

QString ShowNotebookPopup::idKey() const
{
    return isNoteMode() ? UNOTE_ID : UBOOK_ID;
}

// Returns a reference into AppModel, so assigning to choice() changes the model, even from a const
// method.
QString &ShowNotebookPopup::choice() const
{
    AppModel &model = AppModel::getInstance();
    return isNoteMode() ? model.strNoteID : model.strUBookID;
}

void ShowNotebookPopup::onOpened()
{
    m_heading->setText(strHeading);
    // The listener goes in before the query, so an answer sent during the call is not missed.
    TovraEvent::getInstance().addEventListener(
        TovraEvent::DATE_SELECTED, this, &ShowNotebookPopup::onListAnswer);
    if (isNoteMode())
        NotebookDAO().getAllNotes();
    else
        NotebookDAO().getAllNotebook();
}

void ShowNotebookPopup::onClosed()
{
    // dismiss() has done this already, but the popup can also be closed without it.
    TovraEvent::getInstance().removeEventListeners(this);
    if (Stage *s = stage())
        s->clearKeyboardFocus();
    AppModel &model = AppModel::getInstance();
    // Both ids are emptied, whatever the mode, so the next chooser does not start with this one's
    // pick.
    model.strUBookID.clear();
    model.strNoteID.clear();
}

void ShowNotebookPopup::onListAnswer(const TovraAbstractEvent &event)
{
    // An event with another kind of payload is not a list and is ignored.
    const auto *data = event.dataAs<OptionDataClass>();
    if (!data)
        return;
    QList<QVariantMap> rows;
    for (const QVariant &row : data->resultArr)
        rows.append(row.toMap());
    // Note rows keep the Status the query gave them.
    if (!isNoteMode())
        rows = preselect(rows, AppModel::getInstance().notebookID, strHeading);
    showRows(rows);
}

void ShowNotebookPopup::showRows(const QList<QVariantMap> &rows)
{
    // Each answer replaces the whole list. Afterwards m_rows and m_rowWidgets hold the same
    // entries in the same order, which tapRow relies on when it uses one index for both.
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    m_rows = rows;
    const RowFactory &factory = rowFactory();
    for (int i = 0; i < m_rows.size(); ++i) {
        const QVariantMap &row = m_rows.at(i);
        const bool choosable = isNoteMode() || row.value(UBOOK_ID).toString() != SHARED_NOTEBOOK_ID;
        ChoiceRow *widget = nullptr;
        if (factory) {
            widget = factory(mode, row, choosable, m_rowsHost);
        } else if (isNoteMode()) {
            widget = new SharedChoiceRow(true, row, choosable, m_rowsHost);
        } else {
            widget = new SharedChoiceRow(false, row, choosable, m_rowsHost);
        }
        // A row drawn selected is the choice until another is tapped, so
        // Done works without a tap.
        const bool chosen = row.value(STATUS).toBool();
        widget->setChosen(chosen);
        if (chosen)
            choice() = row.value(idKey()).toString();
        // The index is looked up at the time of the tap, and the connection ends with the row
        // widget.
        connect(widget, &ChoiceRow::tapped, this,
            [this, widget] { tapRow(int(m_rowWidgets.indexOf(widget))); });
        // count() - 1 is the position of the trailing stretch, so rows keep the order of the
        // answer above it.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, widget);
        m_rowWidgets.append(widget);
    }
}

void ShowNotebookPopup::tapRow(int index)
{
    // Also catches the -1 that indexOf gives for a widget no longer in the list.
    if (index < 0 || index >= m_rows.size())
        return;
    const QString id = m_rows.at(index).value(idKey()).toString();
    // The mode matters here, because a note may have the id "2" as well. A refused tap leaves the
    // earlier choice and its mark as they were.
    if (!isNoteMode() && id == SHARED_NOTEBOOK_ID) {
        ToastNotification::ShowToastMessage(SHARED_REFUSED);
        return;
    }
    choice() = id;
    for (int i = 0; i < m_rowWidgets.size(); ++i)
        m_rowWidgets.at(i)->setChosen(i == index);
}

void ShowNotebookPopup::onDone()
{
    if (m_dismissing)
        return;
    // A copy, because closing empties the model's field.
    const QString chosenId = choice();
    const QVariantMap *chosen = nullptr;
    for (const QVariantMap &row : std::as_const(m_rows)) {
        // The id must belong to a row on show, and an empty one counts as no choice; otherwise it
        // would match a row without an id.
        if (!chosenId.isEmpty() && row.value(idKey()).toString() == chosenId) {
            chosen = &row;
            break;
        }
    }
    if (!chosen) {
        ToastNotification::ShowToastMessage(isNoteMode() ? NO_NOTE : NO_NOTEBOOK);
        return;
    }
    if (!isNoteMode()) {
        OptionDataClass data;
        data.Action = NotebookDAO::NOTEBOOK_CHANGED;
        data.selContextID = chosenId;
        data.selContextName = chosen->value(QStringLiteral("NotebookTitle")).toString();
        // The payload is complete before this call, and listeners of the broadcast then find the
        // popup already disabled and fading.
        dismiss();
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
        return;
    }
    const Stage *s = stage();
    const bool home = s && s->screens() && s->screens()->activeScreenName() == HOME_SCREEN;
    // On the home screen, or when the opener gave a screenName, the note becomes the model's
    // current note. Otherwise it is broadcast as the target for the selected clues.
    if (home || !screenName.isEmpty()) {
        AppModel &model = AppModel::getInstance();
        model.noteID = chosenId;
        dismiss();
        model.dispatchEvent(QString(GET_SELECTED_NOTE));
        return;
    }
    OptionDataClass data;
    data.Action = NOTE_SELECTED;
    data.Mode = ATTACH_RECOMMENDATION;
    data.selContextID = chosenId;
    data.selContextName = chosen->value(QStringLiteral("NoteTitle")).toString();
    dismiss();
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

void ShowNotebookPopup::dismiss()
{
    if (m_dismissing || !isOpen())
        return;
    // Not reset anywhere here, so a second tap on Done or Cancel during the fade does nothing.
    m_dismissing = true;
    // No more answers or taps while it fades.
    TovraEvent::getInstance().removeEventListeners(this);
    setEnabled(false);
    // The rows stay until the fade has ended, so the list does not go blank while it is still
    // visible.
    fadeOutThen(FADE_MS, [this] {
        qDeleteAll(m_rowWidgets);
        m_rowWidgets.clear();
        close();
    });
}

void ShowNotebookPopup::applyDensity(const QString &density, int stageWidth)
{
    const BarSizes bar = barFor(density, stageWidth);
    m_bar->setFixedHeight(bar.height);
    m_rule->setFixedWidth(bar.rule);
    for (QPushButton *b : { m_btnDone, m_btnCancel })
        setPixelFont(b, bar.font);
    const auto [headHeight, headFont] = headingFor(density);
    m_heading->setFixedHeight(headHeight);
    setPixelFont(m_heading, headFont, true);
}

// On a 600 by 1024 stage the popup is 420 by 716. With the lowest sizes, a heading of 64 and a bar
// of 50 leave 602 for the list.
void ShowNotebookPopup::updateLayout(const QSize &stageSize)
{
    const AppModel &model = AppModel::getInstance();
    applyDensity(model.deviceRes, model.stageWidth);
    // The list takes what the heading and the bar leave.
    setFixedSize(
        stageSize.width() * 70 / 100, qMin(stageSize.height() * 70 / 100, stageSize.height()));
}
