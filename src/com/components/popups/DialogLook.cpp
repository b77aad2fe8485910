#include "com/components/popups/DialogLook.h"

#include "com/components/popups/RatingPopup.h"
#include "com/model/ResolutionManager.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>

namespace DialogLook {

namespace {

// Font sizes "as laid out", for the classes the size table leaves alone.
constexpr int LAID_OUT_HEAD_FONT = 24;
constexpr int LAID_OUT_MESSAGE_FONT = 22;

} // namespace

// The values stand in the field order of Sizes. A density that matches no named class takes the
// last row, where a shorter side of 600 gives a button row of 50 and 601 gives 60.
Sizes sizesFor(const QString &density, int shorterSide)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 95, 32, 2, 38, 100, 36 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 75, 28, 1, 28, 0, LAID_OUT_HEAD_FONT };
    if (density == ResolutionManager::HIGH)
        return { 65, 26, 1, LAID_OUT_MESSAGE_FONT, 0, LAID_OUT_HEAD_FONT };
    // MEDIUM and LOW.
    return { shorterSide <= 600 ? 50 : 60, 24, 1, LAID_OUT_MESSAGE_FONT, 0, LAID_OUT_HEAD_FONT };
}

void setPixelFont(QWidget *widget, int px, bool bold)
{
    QFont f = widget->font();
    f.setPixelSize(px);
    f.setBold(bold);
    widget->setFont(f);
}

void setFormFont(QWidget *widget, int px, bool bold)
{
    QFont f = widget->font();
    f.setFamily(RatingPopup::FONT_FAMILY);
    f.setPixelSize(px);
    f.setBold(bold);
    widget->setFont(f);
}

void setHeightOrFree(QWidget *widget, int height)
{
    if (height > 0) {
        widget->setFixedHeight(height);
    } else {
        widget->setMinimumHeight(0);
        widget->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void layOutButtonRow(QWidget *row, QPushButton *first, QFrame *divider, QPushButton *second)
{
    row->setObjectName(QStringLiteral("buttonRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFrameShape(QFrame::NoFrame);
    divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    for (QPushButton *b : { first, second }) {
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        // Momentary: a tap leaves neither button selected or focused.
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(first, 1);
    layout->addWidget(divider);
    layout->addWidget(second, 1);
}

// With px 24 and minPx 20 it measures 24 down to 21, then returns 20 unmeasured, so at the minimum
// the text may still be too wide.
int fittingPixelSize(const QWidget *widget, const QString &text, int width, int px, int minPx)
{
    QFont f = widget->font();
    for (int size = px; size > minPx; --size) {
        f.setPixelSize(size);
        if (QFontMetrics(f).horizontalAdvance(text) <= width)
            return size;
    }
    return minPx;
}

void applySizes(const Parts &parts, const Sizes &sizes)
{
    parts.buttonRow->setFixedHeight(sizes.buttonRowHeight);
    for (QWidget *button : parts.buttons)
        setPixelFont(button, sizes.buttonFont);
    parts.divider->setFixedWidth(sizes.dividerWeight);
    setPixelFont(parts.message, sizes.messageFont);
    setPixelFont(parts.head, sizes.headFont, true);
    // A head that wraps grows past its least height.
    parts.head->setMinimumHeight(sizes.headHeight);
    parts.head->setMaximumHeight(QWIDGETSIZE_MAX);
}

bool DensityGate::changed(const QString &density, int shorterSide)
{
    const bool smallScreen = shorterSide <= 600;
    // Only crossing 600 counts as a size change: 480 to 600 reports nothing, 600 to 601 does. A
    // reported change is stored at once, so the caller must apply the sizes then; the next call
    // returns false.
    if (density == m_density && (m_shorterSide <= 600) == smallScreen)
        return false;
    m_density = density;
    m_shorterSide = shorterSide;
    return true;
}

void fitToStage(QWidget *dialog, const QSize &stageSize, const QString &density)
{
    int width;
    if (stageSize.width() > stageSize.height())
        width = stageSize.width() / 2;
    else if (density == ResolutionManager::LOW)
        width = stageSize.width() * 75 / 100;
    else
        width = stageSize.width() * 65 / 100;
    // The width is fixed first, as a wrapped message's height depends on it. An 800 x 1200 stage
    // gives 600 on LOW and 520 otherwise.
    dialog->setFixedWidth(width);
    QLayout *layout = dialog->layout();
    const int height = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                             : dialog->sizeHint().height();
    dialog->setFixedHeight(qMin(height, stageSize.height()));
}

QLabel *makeHead(QWidget *parent)
{
    auto *head = new QLabel(parent);
    head->setObjectName(QStringLiteral("labHead"));
    head->setAlignment(Qt::AlignCenter);
    head->setContentsMargins(16, 12, 16, 12);
    head->setMinimumWidth(1);
    head->setTextFormat(Qt::PlainText);
    head->setWordWrap(true);
    return head;
}

} // namespace DialogLook
