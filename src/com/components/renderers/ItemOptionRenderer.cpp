/*
 * Makes a tappable line of text for a list of options. A tap found by the gesture area is
 * broadcast as DATE_SELECTED with the label as its Status, so listeners identify the option by its
 * visible text, and changing a label changes what they receive.
 */
#include "com/components/renderers/ItemOptionRenderer.h"

#include "com/events/TovraEvent.h"
#include "com/model/Class/SelectedDateDataClass.h"
#include "ui/GestureArea.h"

#include <QLabel>
#include <QVBoxLayout>

ItemOptionRenderer::ItemOptionRenderer(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
{
    setObjectName(QStringLiteral("itemOption"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(m_label);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setStyleSheet(QStringLiteral("color: #333333;"));
    // A QWidget subclass without its own paintEvent draws a style sheet background and border only
    // with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "ItemOptionRenderer { background: #FFFFFF; border-bottom: 1px solid #D8D8D8; }"));
    auto *gestures = new GestureArea(this);
    connect(gestures, &GestureArea::tapped, this, [this] { tap(); });
}

QString ItemOptionRenderer::label() const
{
    return m_label->text();
}

void ItemOptionRenderer::setPixelSize(int pixels)
{
    QFont f = m_label->font();
    f.setPixelSize(pixels);
    m_label->setFont(f);
}

void ItemOptionRenderer::tap()
{
    SelectedDateDataClass picked;
    picked.Status = label();
    TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED, picked);
}
