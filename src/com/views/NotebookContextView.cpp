/*
 * Shows one notebook at a time beside the shelf that chooses it. The constructor builds the
 * widgets and hands the shelf this screen and the two title buttons. runFirstQuery() asks for the
 * notebooks and runListQuery() for the months of currentNotebookID; the answer comes back through
 * onScreenMessage() to showMonths(), which fills the title, the list and the buttons. The month
 * rows live in AppModel and the list only points at them, so it has to be attached and detached
 * with care. The busy wheel shows from construction until a matching answer or a failed query
 * hides it.
 */
#include "com/views/NotebookContextView.h"

#include "com/components/ScreenHeader.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/renderers/ContextShelveOptions.h"
#include "com/components/renderers/MonthRowPager.h"
#include "com/components/renderers/NoteScrollRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/NotebookDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "ui/LayoutCheck.h"
#include "ui/ListRenderer.h"
#include "ui/Popup.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kScreenTitle = QStringLiteral("Notebooks");
const QString kInputPopup = QStringLiteral("InputPopup");

// One match is enough, by title or by id, so a built-in notebook is recognised even when only one
// of the two is as expected.
bool isBuiltIn(const QString &id, const QString &title)
{
    return title == ContextShelveOptions::TOVRA_NOTEBOOK
        || title == ContextShelveOptions::SHARED_NOTEBOOK || id == QLatin1StringView("1")
        || id == ContextShelveOptions::SHARED_NOTEBOOK_ID;
}

// The title row's margin above and below, its least height and the least side
// of the "Edit" button's tap area. At "LOW" the button's small face sits in a
// finger's target as high as the row, whichever buttons it shows; elsewhere
// the face is large enough.
// Its texts grow with the density class as the month rows under it do
// (ReadableSize::textPxFor); 0 keeps the window's own size.
struct TitleRowSizes
{
    int margin;
    int height;
    int editTarget;
    int font;
};

// Only LOW fixes a row height and an edit target; only the densities other than LOW and MEDIUM set
// a font size. A height of 0 puts no lower limit on the title label.
TitleRowSizes titleRowSizesFor(const QString &density)
{
    if (density == ResolutionManager::LOW)
        return { 0, ReadableSize::LOW_TARGET_PX, ReadableSize::LOW_TARGET_PX, 0 };
    if (density == ResolutionManager::MEDIUM)
        return { 6, 0, 0, 0 };
    return { 6, 0, 0, ReadableSize::textPxFor(density) };
}

} // namespace

void NotebookContextView::registerWithUi()
{
    // Registers a factory, not an instance: each call of it makes a new screen without a parent.
    UiRegistry::registerScreen(QString(NAME), [] { return new NotebookContextView; });
}

// The frame settings are looked up under NAME and dereferenced at once, so they must exist before
// a screen is constructed. The members initialised here are children of this widget and are
// deleted with it.
NotebookContextView::NotebookContextView(QWidget *parent)
    : BrowseScreen(*BrowseFrameSettings::of(QString(NAME)), parent)
    , m_shelf(new ContextShelveOptions(this))
    , m_topTitle(new QLabel(this))
    , m_btnEdit(new TargetButton(tr("Edit"), this))
    , m_btnDefault(new QLabel(this))
    , m_dg(new ListRenderer(Qt::Vertical, this))
    , m_right(new QWidget(this))
{
    setStyleSheet(QStringLiteral("NotebookContextView { background: #F4F6F8; }"));
    if (ScreenHeader *header = scrHead())
        header->screenName = kScreenTitle;
    if (NavigationDropdownMenu *menu = navigationDdMenu())
        menu->screenName = kScreenTitle;

    m_topTitle->setObjectName(QStringLiteral("topTitle"));
    m_topTitle->setWordWrap(true);
    m_topTitle->setStyleSheet(QStringLiteral("color: #22313F; font-weight: bold;"));
    m_btnEdit->setObjectName(QStringLiteral("btnEdit"));
    m_btnEdit->setCursor(Qt::PointingHandCursor);
    const TitleRowSizes rowSizes = titleRowSizesFor(AppModel::getInstance().deviceRes);
    m_btnEdit->setLeastSide(rowSizes.editTarget);
    m_btnEdit->hide();
    connect(m_btnEdit, &QPushButton::clicked, this, &NotebookContextView::onEditClicked);
    m_btnDefault->setObjectName(QStringLiteral("btnDefault"));
    m_btnDefault->setAlignment(Qt::AlignCenter);
    m_btnDefault->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; eventFilter() makes the taps out of its press and release
    // events.
    m_btnDefault->installEventFilter(this);
    m_btnDefault->setText(QString(SET_DEFAULT_TEXT));
    setDefaultLook(false);
    // A size of 0 skips the loop and leaves the inherited font. Otherwise the three texts get the
    // same pixel size, and each passes on the bold setting its font has now.
    if (rowSizes.font > 0) {
        const std::initializer_list<QWidget *> texts { m_topTitle, m_btnEdit, m_btnDefault };
        for (QWidget *w : texts)
            DialogLook::setPixelFont(w, rowSizes.font, w->font().bold());
    }

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(10, rowSizes.margin, 10, rowSizes.margin);
    titleRow->setSpacing(8);
    m_topTitle->setMinimumHeight(rowSizes.height);
    titleRow->addWidget(m_topTitle, 1);
    titleRow->addWidget(m_btnEdit);
    // A row higher than the label leaves the label its own height.
    titleRow->addWidget(m_btnDefault, 0, rowSizes.height > 0 ? Qt::AlignVCenter : Qt::Alignment());

    m_dg->setItemRenderer(NoteScrollRenderer::markedRowsFor(m_dg));
    m_dg->setItemExtent(NoteScrollRenderer::rowHeightFor(
        AppModel::getInstance().deviceRes, NoteScrollRenderer::Kind::Notes));
    m_dg->setFrameShape(QFrame::NoFrame);

    // The list, the no-data label and the busy wheel share the area right of
    // the shelf.
    column()->removeWidget(labNoData());
    auto *area = new QGridLayout;
    area->setContentsMargins(0, 0, 0, 0);
    area->addWidget(m_dg, 0, 0);
    area->addWidget(labNoData(), 0, 0, Qt::AlignCenter);
    LayoutCheck::markOverlay(labNoData());
    area->addWidget(hgLoading(), 0, 0, Qt::AlignCenter);
    auto *rightColumn = new QVBoxLayout(m_right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    rightColumn->addLayout(titleRow);
    rightColumn->addLayout(area, 1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_shelf);
    body->addWidget(m_right, 1);
    column()->addLayout(body, 1);

    // The shelf receives pointers to the two buttons, so this comes after they are built.
    m_shelf->setScreen(this, m_btnDefault, m_btnEdit);
    m_shelf->setOnMonthsFailed(loadingFailed());
    // The wheel is visible before any query runs; showMonths() or loadingFailed() takes it away.
    hgLoading()->show();
    childrenBuilt();
}

NotebookContextView::~NotebookContextView()
{
    // The list points into AppModel's month array, which outlives this screen. It lets go here,
    // while m_dg still exists: the child widgets are deleted later, in the base destructor.
    m_dg->setList(nullptr);
}

std::function<void()> NotebookContextView::loadingFailed()
{
    // A query can fail after the screen is gone. The QPointer is null by then, so the callback
    // does nothing instead of touching a deleted screen.
    return [self = QPointer<NotebookContextView>(this)] {
        if (self)
            self->hideLoading();
    };
}

void NotebookContextView::hideLoading()
{
    hgLoading()->hide();
}

void NotebookContextView::runFirstQuery()
{
    NotebookDAO().getAllNotebook(loadingFailed());
}

void NotebookContextView::runListQuery()
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    // Asks for whatever currentNotebookID holds at this moment. showMonths() compares the answer's
    // id with the value held when it arrives, so the id must be set before this call.
    NotebookDAO().getMonths(currentNotebookID, loadingFailed());
    AppModel::getInstance().isScreenLoading = false;
}

bool NotebookContextView::hasListRows() const
{
    // Both tests are needed: the month array is shared through AppModel and can still hold rows
    // while this list is detached, as after an empty answer.
    return m_dg->list() && !AppModel::getInstance().acMonthWiseData.isEmpty();
}

void NotebookContextView::onScreenMessage(const OptionDataClass &data)
{
    if (data.Mode == NotebookDAO::GET_ALL_NOTES_OF_NOTEBOOK)
        showMonths(data);
}

void NotebookContextView::showMonths(const OptionDataClass &data)
{
    // This return comes before hideLoading(), so a late answer for another notebook leaves the
    // wheel turning for the answer still awaited.
    if (data.selContextID != currentNotebookID)
        return;
    AppModel &model = AppModel::getInstance();
    // Decided by title alone; onEditClicked() tests the id as well before it opens anything.
    m_btnEdit->setVisible(currentNotebookTitle != ContextShelveOptions::TOVRA_NOTEBOOK
        && currentNotebookTitle != ContextShelveOptions::SHARED_NOTEBOOK);
    if (!data.resultArr.isEmpty()) {
        // The count is read from the first row of the first month and is not summed over the
        // months. With "NoteCount" 12 there and the title "Work", the label reads "Work (12)"; a
        // first month without rows gives "Work (0)".
        const QVariantList first
            = data.resultArr.first().toMap().value(QStringLiteral("Data")).toList();
        const QString count = first.isEmpty()
            ? QStringLiteral("0")
            : first.first().toMap().value(QStringLiteral("NoteCount")).toString();
        m_topTitle->setText(
            currentNotebookTitle + QStringLiteral(" (") + count + QStringLiteral(")"));
        // The rows are replaced before the list is pointed at them, so setList() meets the new
        // months.
        MonthRowPager::replaceMonths(model.acMonthWiseData, data.resultArr);
        m_dg->setList(&model.acMonthWiseData);
    } else {
        m_topTitle->setText(currentNotebookTitle + QStringLiteral(" (0)"));
        // Only the list is detached; the shared array keeps its former rows.
        m_dg->setList(nullptr);
    }
    hideLoading();

    // The default test comes first: a shared notebook that is the default still shows the button
    // as "Default", and only a shared notebook that is not the default hides it.
    if (model.defaultNotebookID == data.selContextID) {
        m_btnDefault->setText(QString(DEFAULT_TEXT));
        setDefaultLook(true);
        m_btnDefault->show();
    } else if (data.selContextID == ContextShelveOptions::SHARED_NOTEBOOK_ID) {
        m_btnDefault->hide();
    } else {
        m_btnDefault->setText(QString(SET_DEFAULT_TEXT));
        setDefaultLook(false);
        m_btnDefault->show();
    }
    model.isScreenLoading = false;
}

bool NotebookContextView::isDefaultGlowing() const
{
    return m_glow;
}

void NotebookContextView::setDefaultLook(bool glow, bool pressed)
{
    // Only the glow is remembered. The pressed look is passing, so a release can restore the
    // former look with setDefaultLook(m_glow). A press without glow gives a dark background and
    // white text but keeps the plain border, since the border follows the glow alone.
    m_glow = glow;
    const QString background = pressed ? QStringLiteral("#005F6B")
        : glow                         ? QStringLiteral("#0094A7")
                                       : QStringLiteral("#FFFFFF");
    const QString text = glow || pressed ? QStringLiteral("#FFFFFF") : QStringLiteral("#0094A7");
    const QString border = glow ? QStringLiteral("#7FE3F0") : QStringLiteral("#0094A7");
    m_btnDefault->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 2px "
                                               "solid %3; border-radius: 4px; padding: 4px 8px; }")
                                    .arg(background, text, border));
}

void NotebookContextView::onDefaultClicked()
{
    // The label's text doubles as the state: "Default" means this notebook already is the default,
    // and a further tap writes nothing.
    if (m_btnDefault->text() == DEFAULT_TEXT)
        return;
    AppModel &model = AppModel::getInstance();
    model.notebookID = currentNotebookID;
    // showMonths() compares this id with the answer's, so the button stays "Default" when the same
    // notebook is loaded again.
    model.defaultNotebookID = currentNotebookID;
    model.selectedNotebook = currentNotebookTitle;
    model.defaultNotebookTitle = currentNotebookTitle;
    // The id first: a reader of the pair never sees a title without its id.
    ConfigDAO().UpdateConfig(currentNotebookID, QStringLiteral("NotebookID"));
    ConfigDAO().UpdateConfig(currentNotebookTitle, QStringLiteral("NotebookTitle"));
    m_btnDefault->setText(QString(DEFAULT_TEXT));
    setDefaultLook(true);
}

void NotebookContextView::onEditClicked()
{
    // A notebook with a built-in id but another title gets this far with the button visible; the
    // tap then hides the button and opens no popup.
    if (isBuiltIn(currentNotebookID, currentNotebookTitle)) {
        m_btnEdit->hide();
        return;
    }
    const QVariantMap fields {
        { QStringLiteral("name"), currentNotebookTitle },
        { QStringLiteral("title"), currentNotebookTitle },
        { QStringLiteral("notebookID"), currentNotebookID },
        { QStringLiteral("locationID"), QString() },
        { QStringLiteral("allNotebook"), m_shelf->rows() },
        { QStringLiteral("editMode"), true },
        { QStringLiteral("isDefault"), m_btnDefault->text() == DEFAULT_TEXT },
    };
    // Without a popup from the registry the tap has no effect.
    if (Popup *popup = UiRegistry::createPopup(kInputPopup, fields))
        popup->open(this, true);
}

void NotebookContextView::onDoneOption()
{
    // Opens the same popup as onEditClicked(), but with the shelf's rows alone: no editMode and no
    // current notebook.
    const QVariantMap fields {
        { QStringLiteral("allNotebook"), m_shelf->rows() },
    };
    if (Popup *popup = UiRegistry::createPopup(kInputPopup, fields))
        popup->open(this, true);
}

void NotebookContextView::onLeaving()
{
    m_shelf->unLoadListener();
}

bool NotebookContextView::eventFilter(QObject *watched, QEvent *event)
{
    // The frame first: a press here still closes an open navigation menu.
    if (BrowseScreen::eventFilter(watched, event))
        return true;
    // Events of other watched objects, and those of the label while it is hidden, go on to their
    // usual handling.
    if (watched != m_btnDefault || !m_btnDefault->isVisible())
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        setDefaultLook(m_glow, true);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The look is restored before the hit test, because onDefaultClicked() may set the glowing
        // look and must have the last word. A finger that slides off the label before lifting
        // cancels the tap; position() is in the label's own coordinates.
        setDefaultLook(m_glow);
        if (m_btnDefault->rect().contains(mouse->position().toPoint()))
            onDefaultClicked();
        return true;
    }
    return false;
}

void NotebookContextView::resizeEvent(QResizeEvent *event)
{
    BrowseScreen::resizeEvent(event);
    const Stage *stage = Stage::current();
    const int stageWidth = stage ? stage->width() : width();
    // The shelf takes 19 percent of the stage in whole pixels: a width of 1080 gives 20520 / 100 =
    // 205. qMax keeps it at 1 or more on a tiny stage. Without a stage the screen's own width
    // counts.
    m_shelf->setFixedWidth(qMax(1, stageWidth * 19 / 100));
    m_dg->setItemExtent(NoteScrollRenderer::rowHeightFor(
        AppModel::getInstance().deviceRes, NoteScrollRenderer::Kind::Notes));
}
