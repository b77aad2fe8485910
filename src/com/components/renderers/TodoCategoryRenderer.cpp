/*
 * Shows one category as a picture over its name and reports a left-button tap through tapped().
 * The constructor sets up both labels, then runs applyDensity() and setChosen(); each starts from
 * the label's present font and changes only its own part of it, so size and boldness survive each
 * other. applyDensity() ends in layoutContent(), which places the labels by hand, as the tile has
 * no layout manager.
 */
#include "com/components/renderers/TodoCategoryRenderer.h"

#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/TodoIconModel.h"

#include <QLabel>
#include <QMouseEvent>

namespace {

constexpr int LABEL_GAP = 4;

int fontPxFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return 30;
    if (density == ResolutionManager::VERY_HIGH)
        return 22;
    if (density == ResolutionManager::HIGH)
        return 15;
    return 12;
}

} // namespace

TodoCategoryRenderer::TodoCategoryRenderer(
    int optionId, const QString &optionName, const QString &iconKey, QWidget *parent)
    : QWidget(parent)
    , m_id(optionId)
    , m_name(optionName)
    , m_iconKey(iconKey)
    , m_icon(new QLabel(this))
    , m_label(new QLabel(optionName, this))
{
    setObjectName(QStringLiteral("TodoCategory_") + optionName);
    // Chosen or not, a tile shows no background of its own.
    setAutoFillBackground(false);
    m_icon->setAlignment(Qt::AlignCenter);
    // Both labels let the mouse through, so presses and releases reach the tile and are measured
    // against its own rect().
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label->setWordWrap(false);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyDensity(AppModel::getInstance().deviceRes);
    setChosen(false);
}

QSize TodoCategoryRenderer::tileSizeFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 255, 155 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 190, 116 };
    if (density == ResolutionManager::HIGH)
        return { 128, 84 };
    if (density == ResolutionManager::MEDIUM)
        return { 104, 70 };
    return { 88, 62 };
}

void TodoCategoryRenderer::applyDensity(const QString &density)
{
    m_tileSize = tileSizeFor(density);
    QImage picture = TodoIconModel::getInstance().getIcon(m_iconKey);
    // The picture leaves room for the name under it.
    const int side = m_tileSize.height() - fontPxFor(density) * 2 - LABEL_GAP;
    // On HIGH the side is 84 - 15 * 2 - 4 = 50 pixels. Larger pictures shrink into that square;
    // smaller ones keep their size.
    if (!picture.isNull() && (picture.width() > side || picture.height() > side))
        picture = picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_icon->setPixmap(QPixmap::fromImage(picture));
    QFont f = m_label->font();
    f.setPixelSize(fontPxFor(density));
    m_label->setFont(f);
    setFixedSize(m_tileSize);
    // Setting a fixed size already in force brings no resize event, so the new picture and font
    // are laid out here directly.
    layoutContent();
}

void TodoCategoryRenderer::setChosen(bool chosen)
{
    m_chosen = chosen;
    QFont f = m_label->font();
    f.setBold(chosen);
    m_label->setFont(f);
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(chosen ? CHOSEN_COLOR : UNCHOSEN_COLOR));
    m_label->setPalette(p);
}

QSize TodoCategoryRenderer::sizeHint() const
{
    return m_tileSize;
}

void TodoCategoryRenderer::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TodoCategoryRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // Comes last, with the press already cleared, so the tile is not touched after a slot has run.
    if (tap)
        Q_EMIT tapped(this);
}

void TodoCategoryRenderer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void TodoCategoryRenderer::layoutContent()
{
    const int labelHeight = m_label->fontMetrics().height();
    const QSize pic
        = m_icon->pixmap().isNull() ? QSize() : m_icon->pixmap().deviceIndependentSize().toSize();
    // Picture, gap and name are centred as one group: with a 50 pixel picture and an 18 pixel text
    // line in an 84 pixel tile, top is (84 - 50 - 4 - 18) / 2 = 6 and the name starts at 60.
    const int top = qMax(0, (height() - pic.height() - LABEL_GAP - labelHeight) / 2);
    m_icon->setGeometry(0, top, width(), pic.height());
    m_label->setGeometry(0, top + pic.height() + LABEL_GAP, width(), labelHeight);
}
