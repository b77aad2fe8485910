#include "com/components/renderers/ContextShelveOptions.h"

#include "com/components/popups/DialogLook.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/NotebookDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/icon/ShelveIconModel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString kStatus = QStringLiteral("Status");
const QString kId = QStringLiteral("UBookID");
const QString kTitle = QStringLiteral("NotebookTitle");

QString barStyle(quint32 rgb)
{
    // Padded to six digits: 0x0094A7 would otherwise come out as 94a7 and no longer name the
    // colour.
    return QStringLiteral("background: #%1;").arg(rgb, 6, 16, QLatin1Char('0'));
}

} // namespace

ContextShelveRow::ContextShelveRow(const QVariantMap &row, QWidget *parent)
    : QWidget(parent)
    , m_row(row)
    , m_bar(new QWidget(this))
    , m_title(new QLabel(this))
    , m_picture(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("shelfRow"));
    setStyleSheet(QStringLiteral("#shelfRow { background: #006E7C; }"));
    m_bar->setFixedWidth(4);
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    DialogLook::setPixelFont(m_title, ReadableSize::textPxFor(AppModel::getInstance().deviceRes));
    m_title->setText(title());
    m_picture->setAlignment(Qt::AlignCenter);
    const QImage &icon = ShelveIconModel::getInstance().getIcon("Notebooks");
    if (!icon.isNull())
        m_picture->setPixmap(QPixmap::fromImage(icon));

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(4, 6, 4, 6);
    texts->setSpacing(4);
    texts->addWidget(m_title);
    texts->addWidget(m_picture);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addLayout(texts, 1);
    setMarked(isMarked());
}

QString ContextShelveRow::notebookID() const
{
    return m_row.value(kId).toString();
}

QString ContextShelveRow::title() const
{
    return m_row.value(kTitle).toString();
}

bool ContextShelveRow::isMarked() const
{
    return m_row.value(kStatus).toBool();
}

void ContextShelveRow::setMarked(bool marked)
{
    m_row.insert(kStatus, marked);
    m_barColor = marked ? MARKED_BAR : PLAIN_BAR;
    m_bar->setStyleSheet(barStyle(m_barColor));
}

void ContextShelveRow::setWrapWidth(int pixels)
{
    // Callers pass the shelf's width less 12, which can go below zero on a very narrow shelf, so
    // it is held at 1 or more.
    m_title->setMaximumWidth(qMax(1, pixels));
}

void ContextShelveRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ContextShelveRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap)
        Q_EMIT tapped(this);
}

ContextShelveOptions::ContextShelveOptions(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
{
    setObjectName(QStringLiteral("optShelveItems"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#optShelveItems { background: #006E7C; }"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(1);
    m_column->addStretch(1);
    m_scroll->setWidget(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    TovraEvent &bus = TovraEvent::getInstance();
    bus.removeEventListener(TovraEvent::DATE_SELECTED, this, &ContextShelveOptions::onNotebookList);
    bus.addEventListener(TovraEvent::DATE_SELECTED, this, &ContextShelveOptions::onNotebookList);
    m_listening = true;
}

ContextShelveOptions::~ContextShelveOptions()
{
    unLoadListener();
}

void ContextShelveOptions::setScreen(QObject *screen, QWidget *btnDefault, QWidget *btnEdit)
{
    // Held as QPointers, so they turn null if the screen or a button is destroyed first; hence the
    // checks before each use.
    m_screen = screen;
    m_btnDefault = btnDefault;
    m_btnEdit = btnEdit;
}

void ContextShelveOptions::unLoadListener()
{
    // Makes a second call harmless, as when the destructor follows an explicit unLoadListener.
    if (!m_listening)
        return;
    m_listening = false;
    TovraEvent::getInstance().removeEventListener(
        TovraEvent::DATE_SELECTED, this, &ContextShelveOptions::onNotebookList);
}

QVariantList ContextShelveOptions::rows() const
{
    QVariantList out;
    for (const ContextShelveRow *row : m_rowWidgets)
        out << row->row();
    return out;
}

ContextShelveRow *ContextShelveOptions::markedRow() const
{
    for (ContextShelveRow *row : m_rowWidgets)
        if (row->isMarked())
            return row;
    return nullptr;
}

void ContextShelveOptions::onNotebookList(const TovraAbstractEvent &event)
{
    AppModel &model = AppModel::getInstance();
    // The option pop-up's pickers share this channel.
    if (model.topPopupName() == ITEM_OPTION_POPUP)
        return;
    const auto *data = event.dataAs<OptionDataClass>();
    // A notes answer uses the same payload class but holds notes, not notebooks, so showing it
    // would fill the shelf with the wrong rows.
    if (!data || data->Mode == NotebookDAO::GET_ALL_NOTES)
        return;

    QList<QVariantMap> rows;
    for (const QVariant &v : data->resultArr)
        rows << v.toMap();
    // Done first, because the fallback below may use defaultNotebookTitle and should get the new
    // one.
    followRenamedDefault(rows);

    qsizetype current = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].value(kId).toString() == model.notebookID) {
            current = i;
            break;
        }
    }
    // With no notebook chosen the first row becomes current. A chosen one that is not listed
    // leaves -1: for id "7" and rows "2" and "5", no row is marked, yet the months of "7" are
    // still requested below.
    if (model.notebookID.isEmpty() && !rows.isEmpty())
        current = 0;
    // Overwrites any Status that came with the list, so that only the current row carries the
    // mark.
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].insert(kStatus, i == current);

    if (current >= 0) {
        const QString id = rows[current].value(kId).toString();
        const QString title = rows[current].value(kTitle).toString();
        model.selectedNotebook = title;
        setCurrent(id, title);
        NotebookDAO().getMonths(id, m_monthsFailed);
    } else {
        // The list has no title for this notebook, so the one already in the model is kept, or the
        // default's if there is none.
        if (model.selectedNotebook.isEmpty())
            model.selectedNotebook = model.defaultNotebookTitle;
        setCurrent(model.notebookID, model.selectedNotebook);
        NotebookDAO().getMonths(model.notebookID, m_monthsFailed);
    }
    showRows(rows);
}

// A default notebook renamed elsewhere keeps its new title as the default
// title too, so new notes are never filed under the old name.
void ContextShelveOptions::followRenamedDefault(const QList<QVariantMap> &rows)
{
    AppModel &model = AppModel::getInstance();
    if (model.defaultNotebookID.isEmpty())
        return;
    for (const QVariantMap &row : rows) {
        if (row.value(kId).toString() != model.defaultNotebookID)
            continue;
        const QString title = row.value(kTitle).toString();
        // This runs on each notebook list, so the config is written only when the title really
        // differs; an empty title is never taken over.
        if (!title.isEmpty() && title != model.defaultNotebookTitle) {
            model.defaultNotebookTitle = title;
            ConfigDAO().UpdateConfig(title, QStringLiteral("NotebookTitle"));
        }
        return;
    }
}

void ContextShelveOptions::setCurrent(const QString &id, const QString &title)
{
    if (!m_screen)
        return;
    m_screen->setProperty("currentNotebookID", id);
    m_screen->setProperty("currentNotebookTitle", title);
}

void ContextShelveOptions::showRows(const QList<QVariantMap> &rows)
{
    // Deleting a row also takes it out of the layout, so just the stretch remains and count() - 1
    // is 0 for the first new row.
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    const int wrap = width();
    for (const QVariantMap &r : rows) {
        auto *row = new ContextShelveRow(r, m_content);
        // 12 is the bar's 4 plus the text margins of 4 on each side: a shelf 120 wide wraps titles
        // at 108.
        row->setWrapWidth(wrap - 12);
        connect(row, &ContextShelveRow::tapped, this, &ContextShelveOptions::onRowTapped);
        m_column->insertWidget(m_column->count() - 1, row);
        m_rowWidgets << row;
        if (row->isMarked()) {
            AppModel::getInstance().selectedNotebook = row->title();
            setButtonsFor(row->title());
        }
    }
    m_scroll->verticalScrollBar()->setValue(0);
}

void ContextShelveOptions::setButtonsFor(const QString &title)
{
    if (title == TOVRA_NOTEBOOK) {
        if (m_btnDefault)
            m_btnDefault->show();
        if (m_btnEdit)
            m_btnEdit->hide();
    } else if (title == SHARED_NOTEBOOK) {
        if (m_btnDefault)
            m_btnDefault->hide();
        if (m_btnEdit)
            m_btnEdit->hide();
    } else if (m_btnEdit) {
        m_btnEdit->show();
    }
}

void ContextShelveOptions::onRowTapped(ContextShelveRow *tapped)
{
    // Cleared before the early return, so a tap on the row already marked clears it too.
    AppModel::getInstance().strRecommendationType.clear();
    if (!tapped || tapped->isMarked())
        return;
    // Only flags and bar colours change; keeping the widgets matters, since the tapped row is
    // still inside its own signal.
    for (ContextShelveRow *row : m_rowWidgets)
        row->setMarked(row == tapped);
    if (tapped->notebookID() == SHARED_NOTEBOOK_ID && m_btnDefault)
        m_btnDefault->hide();
    // Written before the request, so the screen already names the new notebook when its months
    // arrive.
    setCurrent(tapped->notebookID(), tapped->title());
    NotebookDAO().getMonths(tapped->notebookID(), m_monthsFailed);
}

void ContextShelveOptions::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // showRows wraps for the width of that moment, so a later change of width has to be passed on
    // to the rows.
    for (ContextShelveRow *row : m_rowWidgets)
        row->setWrapWidth(width() - 12);
}
