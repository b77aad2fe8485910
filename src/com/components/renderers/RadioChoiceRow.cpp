#include "com/components/renderers/RadioChoiceRow.h"

#include "com/components/controls/MarkTapArea.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "ui/ListRenderer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

namespace {

const QColor RowLine(0xD6, 0xD6, 0xD6);
const QString STATUS = QStringLiteral("Status");

bool isVeryVeryHigh()
{
    return AppModel::getInstance().deviceRes == ResolutionManager::VERY_VERY_HIGH;
}

} // namespace

RadioChoiceRow::RadioChoiceRow(QWidget *parent)
    : ListItemRenderer(parent)
    , m_mark(new QRadioButton(this))
{
    m_mark->setObjectName(QStringLiteral("radMark"));
    // The larger mark where the screen is densest: the skins' style name.
    if (isVeryVeryHigh())
        m_mark->setProperty("styleName", QStringLiteral("BIG"));
    // Each row has a mark of its own; an exclusive lone mark could not be
    // cleared when the row is given another record.
    m_mark->setAutoExclusive(false);
    m_mark->setFocusPolicy(Qt::NoFocus);
    // The row takes the taps on its mark: both count alike, and a disabled
    // mark must still let the row answer.
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_markArea = MarkTapArea(m_mark);
}

int RadioChoiceRow::markSpace() const
{
    return qMax(isVeryVeryHigh() ? 70 : 60, m_markArea.drawn().width() + TEXT_SPACE);
}

int RadioChoiceRow::markLeft() const
{
    return width() - markSpace();
}

bool RadioChoiceRow::bind(const QVariant &data)
{
    m_record = data.isValid() && !data.isNull() ? ItemRow::of(data) : ItemRow();
    return !m_record.isNull();
}

void RadioChoiceRow::choose()
{
    m_mark->setChecked(true);
    m_record.setValue(STATUS, true);
    clearOthers();
}

void RadioChoiceRow::clearOthers()
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *list = qobject_cast<ListRenderer *>(w);
        if (!list)
            continue;
        if (ObservableListBase *items = list->list()) {
            for (qsizetype i = 0; i < items->itemCount(); ++i) {
                const QVariant item = items->itemAt(i);
                if (!ItemRow::holdsRow(item))
                    continue;
                ItemRow row = ItemRow::of(item);
                if (!row.sameRecord(m_record) && row.value(STATUS).toBool())
                    row.setValue(STATUS, false);
            }
        }
        for (ListItemRenderer *r : list->visibleRenderers()) {
            if (auto *other = qobject_cast<RadioChoiceRow *>(r); other && other != this)
                other->m_mark->setChecked(false);
        }
        return;
    }
}

void RadioChoiceRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void RadioChoiceRow::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void RadioChoiceRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressed = false;
    // The tap ends here: the list around the row never sees it.
    event->accept();
    if (tap && !m_record.isNull())
        tapped();
}

void RadioChoiceRow::resizeEvent(QResizeEvent *)
{
    placeMark();
}

void RadioChoiceRow::placeMark()
{
    m_mark->setGeometry(
        m_markArea.around(QPoint(markLeft() + m_markArea.drawn().width() / 2, height() / 2)));
}

void RadioChoiceRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(0, height() - 1, width(), 1, RowLine);
}
