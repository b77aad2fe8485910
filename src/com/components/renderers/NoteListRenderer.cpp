/*
 * Draws a row with a wrapping title, a smaller date line under it and a radio mark. setData takes
 * the texts out of the bound record and sets the mark, and a tap stores the row's note id in the
 * shared AppModel, where later setData calls look it up. Height depends on width: the title is
 * laid out at the width left for text, and sizing and painting both use that measurement.
 */
#include "com/components/renderers/NoteListRenderer.h"

#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/DateUtils.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRadioButton>
#include <QTextLayout>
#include <QtMath>

namespace {

const QColor TitleColor(0x46, 0x46, 0x46);
const QColor DateColor(0x9C, 0x9C, 0x9C);
// Lines break between words; only a word longer than the line breaks inside
// itself, so the title is never cut.
QTextOption titleOption()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

bool isVeryVeryHigh()
{
    return AppModel::getInstance().deviceRes == ResolutionManager::VERY_VERY_HIGH;
}

} // namespace

NoteListRenderer::NoteListRenderer(QWidget *parent)
    : RadioChoiceRow(parent)
    , m_titleFont(QStringLiteral("calibri"))
    , m_dateFont(QStringLiteral("calibri"))
{
    setObjectName(QStringLiteral("NoteListRenderer"));
    const int size = isVeryVeryHigh() ? 32 : 26;
    // The date font is three quarters of the title's in integer arithmetic: 32 gives 24, 26 gives
    // 19.
    m_titleFont.setPixelSize(size);
    m_dateFont.setPixelSize(size * 3 / 4);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth, and long titles would not get their
    // extra lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumHeight(MIN_HEIGHT);
}

void NoteListRenderer::setData(const QVariant &data)
{
    const bool has = bind(data);
    m_title = has ? record().value(QStringLiteral("NoteTitle")).toString() : QString();
    m_date = has ? DateUtils::GetTimenDate(
                 record().value(QStringLiteral("LastModifiedDateTime")).toDateTime())
                 : QString();
    // A tapped row keeps its mark when it is drawn again; any other starts
    // unmarked, whatever its record says.
    const bool chosen = has && record().value(QStringLiteral("Status")).toBool()
        && record().value(QStringLiteral("UNoteID")).toString()
            == AppModel::getInstance().strNoteID;
    mark()->setChecked(chosen);
    // A new title may wrap to another number of lines, so the layout has to ask for the height
    // again.
    updateGeometry();
    update();
}

void NoteListRenderer::tapped()
{
    choose();
    AppModel::getInstance().strNoteID = record().value(QStringLiteral("UNoteID")).toString();
}

int NoteListRenderer::textWidth(int rowWidth) const
{
    // Kept at 1 or more, so a very narrow row still gives the text layout a positive line width.
    return qMax(1, rowWidth - markSpace() - 2 * TEXT_SPACE);
}

int NoteListRenderer::titleHeight(int rowWidth) const
{
    // An empty title is measured as one blank, which keeps a line's height above the date.
    QTextLayout layout(m_title.isEmpty() ? QStringLiteral(" ") : m_title, m_titleFont);
    layout.setTextOption(titleOption());
    const QFontMetricsF fm(m_titleFont);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth(rowWidth));
        height += fm.lineSpacing();
    }
    layout.endLayout();
    return qCeil(height);
}

int NoteListRenderer::heightForWidth(int width) const
{
    const int texts = titleHeight(width) + QFontMetrics(m_dateFont).height();
    return qMax(MIN_HEIGHT, MARGIN + texts + MARGIN);
}

QSize NoteListRenderer::sizeHint() const
{
    // Before the row has a width, 480 stands in so that a height can be worked out.
    const int w = width() > 0 ? width() : 480;
    return { w, heightForWidth(w) };
}

QRect NoteListRenderer::titleRect() const
{
    return { TEXT_SPACE, MARGIN, textWidth(width()), titleHeight(width()) };
}

QRect NoteListRenderer::dateRect() const
{
    const QRect title = titleRect();
    // QRect::bottom() is the last row inside the rectangle, so the date starts one below it.
    return { TEXT_SPACE, title.bottom() + 1, textWidth(width()),
        QFontMetrics(m_dateFont).height() };
}

void NoteListRenderer::paintEvent(QPaintEvent *event)
{
    RadioChoiceRow::paintEvent(event);
    QPainter p(this);
    p.setFont(m_titleFont);
    p.setPen(TitleColor);
    // Must wrap with the same options as titleHeight, or the lines would not fit the measured
    // rectangle.
    p.drawText(QRectF(titleRect()), m_title, titleOption());
    p.setFont(m_dateFont);
    p.setPen(DateColor);
    p.drawText(dateRect(), Qt::AlignLeft | Qt::AlignTop, m_date);
}
