/*
 * Shows note colours as tappable discs and broadcasts the chosen ones as a search. The pop-up's
 * m_entries holds the truth: the constructor fills it from the palette with zero counts,
 * onTimeEvent merges the counts in, and toggle flips the status. Each swatch keeps a copy of its
 * entry just for drawing, so a change goes to m_entries first and then to the swatch through
 * setData. The listener is registered before the counts are asked for, and onClosed takes it away
 * again.
 */
#include "com/components/popups/search/SearchColorPopup.h"

#include "com/components/popups/DialogLook.h"
#include "com/components/renderers/ColorSwatchRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/Search/NewSearchDAO.h"
#include "com/model/NoteColorPalette.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/PopupManager.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Keys of the entry maps. The rows of a count answer are read with kColor and kCount too, so a
// changed name there would stop the counts from being matched.
const QString kColorID = QStringLiteral("colorID");
const QString kColor = QStringLiteral("color");
const QString kCount = QStringLiteral("count");
const QString kStatus = QStringLiteral("status");

// A colour without notes says so by a faint count: a paler ink, not an
// opacity effect, which Qt cannot paint inside the pop-up's own fade-out.
QString countStyle(bool faint)
{
    // The faint ink is the same grey, as 51 is 0x33, at 153 of 255, which is 60 percent.
    return faint ? QStringLiteral("color: rgba(51, 51, 51, 153); background: transparent;")
                 : QStringLiteral("color: #333333; background: transparent;");
}

} // namespace

const QColor SearchColorPopupInnerClass0::PLAIN_RING { 0xFE, 0xFE, 0xEF };
const QColor SearchColorPopupInnerClass0::CHOSEN_RING { 0x00, 0x00, 0x00 };

SearchColorPopupInnerClass0::SearchColorPopupInnerClass0(QWidget *parent)
    : QWidget(parent)
    , m_count(new QLabel(this))
{
    const ColorSwatchRenderer::Metrics metrics
        = ColorSwatchRenderer::metricsFor(AppModel::getInstance().deviceRes);
    m_side = metrics.size;
    m_ring = metrics.ringWidth;
    setFixedSize(m_side, m_side);
    m_count->setObjectName(QStringLiteral("lblCount"));
    m_count->setAlignment(Qt::AlignCenter);
    // The label covers the whole swatch; this lets presses pass through it to the swatch's own
    // mouse handlers.
    m_count->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_count->setStyleSheet(countStyle(false));
    // Three tenths of the side, but at least 14 pixels: a side of 80 gives 24, a side of 40 would
    // give 12 and is raised to 14.
    DialogLook::setPixelFont(m_count, qMax(14, m_side * 3 / 10), true);
}

void SearchColorPopupInnerClass0::setData(const QVariantMap &entry)
{
    // Stored first, because count() below reads from m_entry. The update() at the end is for the
    // ring and disc, which paintEvent draws from the same map.
    m_entry = entry;
    m_count->setText(QString::number(count()));
    m_count->setStyleSheet(countStyle(count() == 0));
    update();
}

int SearchColorPopupInnerClass0::count() const
{
    // A missing key yields an invalid QVariant and so 0, which lets a swatch without data count as
    // empty.
    return m_entry.value(kCount).toInt();
}

bool SearchColorPopupInnerClass0::isChosen() const
{
    return m_entry.value(kStatus).toBool();
}

QSize SearchColorPopupInnerClass0::sizeHint() const
{
    return { m_side, m_side };
}

void SearchColorPopupInnerClass0::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The disc stays round and centred in an uneven widget: 100 by 80 gives a side of 80 starting
    // at x = 10.
    const int side = qMin(width(), height());
    const QRectF outer((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // The ring is a full disc in the ring colour; the note colour is then painted over it, inset
    // by m_ring on each side, so the order of the two ellipses matters.
    p.setBrush(ringColor());
    p.drawEllipse(outer);
    // Masked to the low 24 bits for red, green and blue; fromRgb makes the colour opaque.
    p.setBrush(QColor::fromRgb(QRgb(m_entry.value(kColor).toInt()) & 0xFFFFFF));
    p.drawEllipse(outer.adjusted(m_ring, m_ring, -m_ring, -m_ring));
}

void SearchColorPopupInnerClass0::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void SearchColorPopupInnerClass0::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a left press on this swatch and a release inside it, so sliding off cancels it.
    // m_pressed is reset before the signal, so slots run with the press already over.
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap)
        Q_EMIT tapped();
}

void SearchColorPopupInnerClass0::resizeEvent(QResizeEvent *)
{
    m_count->setGeometry(rect());
}

SearchColorPopup::SearchColorPopup(QWidget *parent)
    : RecurrencePopupFrame(NAME, parent)
    , m_grid(new QWidget(body()))
    , m_gridLayout(new QGridLayout(m_grid))
{
    labHead()->setText(HEADING);
    addButton(SEARCH);
    addButton(CANCEL);
    m_grid->setObjectName(QStringLiteral("swatches"));
    const int gap = ColorSwatchRenderer::metricsFor(AppModel::getInstance().deviceRes).size / 5;
    m_gridLayout->setContentsMargins(gap, gap, gap, gap);
    m_gridLayout->setSpacing(gap);
    bodyLayout()->addWidget(m_grid, 0, Qt::AlignHCenter);
    // Until the counts come, the grid keeps the height of its swatches.
    m_grid->setMinimumHeight(
        3 * ColorSwatchRenderer::metricsFor(AppModel::getInstance().deviceRes).size + 4 * gap);
    for (const NoteColorPalette::Entry &e : NoteColorPalette::ENTRIES)
        m_entries.append(QVariantMap {
            { kColorID, e.id }, { kColor, e.color }, { kCount, 0 }, { kStatus, false } });
    // Listening starts before the request, so an answer given during the request itself is not
    // missed.
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TIME_EVENT, this, &SearchColorPopup::onTimeEvent);
    if (countsRequest())
        countsRequest()();
}

std::function<void()> &SearchColorPopup::countsRequest()
{
    // One function object shared by the whole program: assigning through the reference changes it
    // for pop-ups made later. An empty function is allowed, as the constructor tests it before the
    // call.
    static std::function<void()> request = [] { NewSearchDAO().getNotesColorInfo(); };
    return request;
}

SearchColorPopup::~SearchColorPopup() = default;

void SearchColorPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &) { return new SearchColorPopup; });
}

void SearchColorPopup::completeCreation()
{
    AppModel::getInstance().pushPopup(this);
}

void SearchColorPopup::onTimeEvent(const TovraAbstractEvent &event)
{
    const auto *data = event.dataAs<OptionDataClass>();
    if (!data)
        return;
    for (QVariant &value : m_entries) {
        QVariantMap entry = value.toMap();
        for (const QVariant &row : data->resultArr) {
            const QVariantMap counted = row.toMap();
            // Rows are matched by colour value, not by id or position, and the first match wins.
            // An entry without a matching row keeps the count it had, 0 at the start.
            if (counted.value(kColor).toInt() == entry.value(kColor).toInt()) {
                entry[kCount] = counted.value(kCount).toInt();
                break;
            }
        }
        value = entry;
    }
    if (data->Action == SET_COLOR_COUNT)
        fillGrid();
}

void SearchColorPopup::fillGrid()
{
    // The old swatches are deleted at once, which also takes them out of the layout. A tap does
    // not lead here: toggle updates its swatch in place, so none is deleted while it emits tapped.
    qDeleteAll(m_swatches);
    m_swatches.clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        auto *swatch = new SearchColorPopupInnerClass0(m_grid);
        swatch->setObjectName(QStringLiteral("swatch%1").arg(i + 1));
        swatch->setData(m_entries.at(i).toMap());
        // The captured index stays valid because m_entries keeps its size and order after the
        // constructor.
        connect(swatch, &SearchColorPopupInnerClass0::tapped, this, [this, i] { toggle(i); });
        // Filled row by row: with four columns, index 5 goes to row 1, column 1.
        m_gridLayout->addWidget(swatch, i / COLUMNS, i % COLUMNS, Qt::AlignCenter);
        swatch->show();
        m_swatches.append(swatch);
    }
    // The grid's content has changed, so the pop-up is laid out afresh; without a stage there is
    // nothing to place it on yet.
    if (Stage *s = stage())
        s->popups()->layoutPopup(this);
}

void SearchColorPopup::toggle(int index)
{
    if (isFading() || index < 0 || index >= m_entries.size())
        return;
    // toMap() returns a copy, so the changed entry has to be written back to m_entries before the
    // swatch gets it.
    QVariantMap entry = m_entries.at(index).toMap();
    if (entry.value(kCount).toInt() <= 0)
        return;
    entry[kStatus] = !entry.value(kStatus).toBool();
    m_entries[index] = entry;
    if (index < m_swatches.size())
        m_swatches.at(index)->setData(entry);
}

void SearchColorPopup::buttonTapped(int index)
{
    if (index == 0)
        search();
    else
        close();
}

void SearchColorPopup::search()
{
    bool any = false;
    for (const QVariant &entry : std::as_const(m_entries))
        any = any || entry.toMap().value(kStatus).toBool();
    if (!any) {
        ToastNotification::ShowToastMessage(NO_COLOR);
        return;
    }
    OptionDataClass data;
    data.Action = SEARCH_COLOR;
    data.Mode = QStringLiteral("NOTE_EDIT");
    data.resultArr = m_entries;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    close();
}

void SearchColorPopup::onClosed()
{
    // Removed before the base class finishes closing, so a late count answer no longer rebuilds
    // the grid.
    TovraEvent::getInstance().removeEventListeners(this);
    RecurrencePopupFrame::onClosed();
}
