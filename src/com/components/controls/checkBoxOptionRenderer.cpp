/*
 * Shows one option as a row and carries its taps back into the option list that the rows share.
 * setData copies a record into the labels and the box. A tap on the row or on the box ends in
 * tapped, which finds the row's place, writes the new state through setStatus and, under the
 * search pop-up, brings the other options into line. Changes go to the list, not to sibling rows,
 * which follow when the list redraws them.
 */
#include "com/components/controls/checkBoxOptionRenderer.h"

#include "com/components/controls/MarkTapArea.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "ui/ListRenderer.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int TextSpace = 20;
const QColor NameColor(0x46, 0x46, 0x46);
const QColor MessageColor(0x9C, 0x9C, 0x9C);
const QColor RowLine(0xD6, 0xD6, 0xD6);

bool isVeryVeryHigh()
{
    return AppModel::getInstance().deviceRes == ResolutionManager::VERY_VERY_HIGH;
}

} // namespace

checkBoxOptionRenderer::checkBoxOptionRenderer(CheckBoxOptionList *options, QWidget *parent)
    : ListItemRenderer(parent)
    , m_options(options)
    , m_name(new QLabel(this))
    , m_message(new QLabel(this))
    , m_box(new QCheckBox(this))
{
    const bool large = isVeryVeryHigh();
    // Distance from the row's right edge to the drawn box's left edge; layoutParts also derives
    // the text width from it.
    m_boxFromRight = large ? 70 : 60;
    const int textSize = large ? 32 : 26;

    setObjectName(QStringLiteral("checkBoxOptionRenderer"));
    m_name->setObjectName(QStringLiteral("lblOption"));
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_box->setObjectName(QStringLiteral("chkOption"));
    // A larger box where the screen is densest: the skins' style name for it.
    if (large)
        m_box->setProperty("styleName", QStringLiteral("tileOption_BIG"));
    m_box->setFocusPolicy(Qt::NoFocus);

    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(textSize);
    font.setWeight(QFont::Normal);
    m_name->setFont(font);
    QFont small = font;
    small.setPixelSize(textSize * 3 / 4);
    m_message->setFont(small);
    for (auto [label, color] : { std::pair { m_name, NameColor }, { m_message, MessageColor } }) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_message->hide();

    // The box toggles itself when tapped; the rest of the row toggles it here.
    m_boxArea = MarkTapArea(m_box);
    // QCheckBox emits clicked for the user's action and not for setChecked, so filling the row in
    // setData writes nothing back to the list.
    connect(m_box, &QCheckBox::clicked, this, [this] { tapped(); });
    setMinimumHeight(rowHeight());
}

int checkBoxOptionRenderer::rowHeight()
{
    return isVeryVeryHigh() ? 110 : 90;
}

void checkBoxOptionRenderer::setData(const QVariant &data)
{
    // Data of another type, or none, gives a blank, unchecked row for which index returns -1, so
    // taps write nothing.
    m_hasData = data.canConvert<CheckBoxOption>() && data.isValid();
    const CheckBoxOption option = m_hasData ? data.value<CheckBoxOption>() : CheckBoxOption {};
    m_name->setText(option.OptionName);
    m_message->setText(option.Message);
    m_message->setVisible(!option.Message.isEmpty());
    m_box->setChecked(m_hasData && option.Status);
    layoutParts();
}

void checkBoxOptionRenderer::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void checkBoxOptionRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (!tap || !m_hasData)
        return;
    // setChecked does not emit clicked, so tapped is called by hand, once the box holds the new
    // state that it reads.
    m_box->setChecked(!m_box->isChecked());
    tapped();
}

void checkBoxOptionRenderer::tapped()
{
    const qsizetype at = index();
    if (at < 0)
        return;
    const bool checked = m_box->isChecked();
    setStatus(at, checked);
    if (AppModel::getInstance().topPopupName() == SEARCH_OPTIONS_POPUP)
        applySearchAllRule(at, checked);
}

void checkBoxOptionRenderer::applySearchAllRule(qsizetype at, bool checked)
{
    const qsizetype count = m_options->size();
    if (at == 0) {
        for (qsizetype i = 1; i < count; ++i)
            setStatus(i, checked);
        return;
    }
    if (!checked) {
        setStatus(0, false);
        return;
    }
    // The tapped option is already written, so it counts here. With states off, on, off, on,
    // checking index 2 makes indexes 1 to 3 all on and index 0 follows; one still off ends the
    // search with index 0 untouched.
    for (qsizetype i = 1; i < count; ++i) {
        if (!m_options->at(i).Status)
            return;
    }
    setStatus(0, true);
}

void checkBoxOptionRenderer::setStatus(qsizetype at, bool status)
{
    if (m_options->at(at).Status == status)
        return;
    CheckBoxOption option = m_options->at(at);
    option.Status = status;
    // The list redraws the row that shows it, this one or another.
    m_options->replace(at, option);
}

qsizetype checkBoxOptionRenderer::index() const
{
    if (!m_options || !m_hasData)
        return -1;
    // The nearest enclosing list decides the place. Rows are matched by identity, not by text, so
    // two options with equal names stay distinct.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *list = qobject_cast<ListRenderer *>(w)) {
            for (qsizetype i = 0; i < m_options->size(); ++i) {
                if (list->rendererAt(i) == this)
                    return i;
            }
            return -1;
        }
    }
    return -1;
}

void checkBoxOptionRenderer::resizeEvent(QResizeEvent *)
{
    layoutParts();
}

void checkBoxOptionRenderer::layoutParts()
{
    // With width 400 and 60 from the right, the box starts at 340 and the text gets 340 - 40 =
    // 300, from 20 to 320. A very narrow row gets a text width of 0, not a negative one.
    const int boxX = width() - m_boxFromRight;
    m_box->setGeometry(
        m_boxArea.around(QPoint(boxX + m_boxArea.drawn().width() / 2, height() / 2)));
    const int textWidth = qMax(0, boxX - 2 * TextSpace);
    // isVisibleTo tells whether the message would show once the row does; isVisible would be false
    // while the row itself is still hidden, and setData may lay out then.
    if (m_message->isVisibleTo(this)) {
        const int nameH = m_name->sizeHint().height();
        const int messageH = m_message->sizeHint().height();
        const int top = (height() - nameH - messageH) / 2;
        m_name->setGeometry(TextSpace, top, textWidth, nameH);
        m_message->setGeometry(TextSpace, top + nameH, textWidth, messageH);
    } else {
        m_name->setGeometry(TextSpace, 0, textWidth, height());
    }
}

void checkBoxOptionRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(0, height() - 1, width(), 1, RowLine);
}
