/*
 * Acts as a push button that shows a picture and a label and reports the record's type word when
 * clicked. The constructor fixes size and font from the density, and painting draws only the
 * background and divider, leaving the rest to the child labels. Showing and hiding drive two
 * flags: m_live gates the signal, and m_retired keeps the row from coming back to life once it has
 * been hidden.
 */
#include "com/components/renderers/MenuOptionRenderer.h"

#include "com/components/controls/DropdownSupport.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>

namespace {

const QColor PRESSED(0xD5, 0xE5, 0xF4);
const QColor DIVIDER(0xE1, 0xE5, 0xE9);
const QColor TEXT(0x22, 0x22, 0x22);

} // namespace

// The numbers are height, width and text size, in that order. An unknown density gets the largest
// set.
MenuOptionRenderer::Sizes MenuOptionRenderer::sizesFor(const QString &density)
{
    if (density == ResolutionManager::LOW || density == ResolutionManager::MEDIUM)
        return { 75, 280, 26 };
    if (density == ResolutionManager::HIGH)
        return { 90, 320, 28 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 100, 350, 30 };
    return { 130, 475, 38 };
}

MenuOptionRenderer::MenuOptionRenderer(const MenuOptionData &data, QWidget *parent)
    : QAbstractButton(parent)
    , m_data(data)
    , m_picture(new QLabel(this))
    , m_label(new QLabel(data.label, this))
{
    setObjectName(QStringLiteral("MenuOptionRenderer"));
    // A tap on the row does not take the keyboard focus from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    const Sizes sizes = sizesFor(AppModel::getInstance().deviceRes);
    setFixedSize(sizes.width, sizes.height);

    m_picture->setObjectName(QStringLiteral("picture"));
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setFamily(QStringLiteral("calibri"));
    font.setPixelSize(sizes.textSize);
    m_label->setFont(font);
    QPalette colours = m_label->palette();
    colours.setColor(QPalette::WindowText, TEXT);
    m_label->setPalette(colours);
    // The labels cover much of the button; without this they would be the ones under the pointer,
    // not the button.
    for (QLabel *label : { m_picture, m_label })
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture->setPixmap(QPixmap::fromImage(Dropdown::icon(data.icon)));

    auto *row = new QHBoxLayout(this);
    // Integer division: a height of 75 gives an edge of 18, used for both side margins and the
    // spacing.
    const int edge = sizes.height / 4;
    row->setContentsMargins(edge, 0, edge, 0);
    row->setSpacing(edge);
    row->addWidget(m_picture);
    row->addWidget(m_label, 1);

    connect(this, &QAbstractButton::clicked, this, [this] {
        // Checked at click time, since clicked can also be raised by code while the row is not
        // live.
        if (m_live)
            Q_EMIT optionTapped(m_data.type);
    });
}

void MenuOptionRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), isDown() ? PRESSED : QColor(Qt::white));
    p.fillRect(0, height() - 1, width(), 1, DIVIDER);
}

void MenuOptionRenderer::showEvent(QShowEvent *event)
{
    // A row hidden after being live stays dead even if it is shown again.
    m_live = !m_retired;
    QAbstractButton::showEvent(event);
}

void MenuOptionRenderer::hideEvent(QHideEvent *event)
{
    // A window minimised is not the row taken off the screen.
    if (m_live && !event->spontaneous()) {
        m_live = false;
        // Set only if the row was live, so a hide before the first showing does not use it up.
        m_retired = true;
    }
    QAbstractButton::hideEvent(event);
}
