#include "com/components/renderers/RadioOptionRenderer.h"

#include "com/components/controls/MarkTapArea.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

namespace {

constexpr int TextSpace = 20;
const QColor NameColor(0x46, 0x46, 0x46);
const QColor RowLine(0xD6, 0xD6, 0xD6);

bool isVeryVeryHigh()
{
    return AppModel::getInstance().deviceRes == ResolutionManager::VERY_VERY_HIGH;
}

bool topIs(QLatin1StringView kind)
{
    // A substring match: a longer pop-up name that contains the kind counts too.
    return AppModel::getInstance().topPopupName().contains(kind);
}

} // namespace

RadioOptionRenderer::RadioOptionRenderer(RadioOptionList *options, QWidget *parent)
    : ListItemRenderer(parent)
    , m_options(options)
    , m_name(new QLabel(this))
    , m_radio(new QRadioButton(this))
{
    const bool large = isVeryVeryHigh();
    m_radioFromRight = large ? 70 : 60;

    setObjectName(QStringLiteral("RadioOptionRenderer"));
    m_name->setObjectName(QStringLiteral("lblOption"));
    m_radio->setObjectName(QStringLiteral("rdoOption"));
    // The records decide which row is marked; rows of one list are not
    // siblings for long, as they are recycled.
    m_radio->setAutoExclusive(false);
    m_radio->setFocusPolicy(Qt::NoFocus);
    if (large)
        m_radio->setProperty("styleName", QStringLiteral("tileOption_BIG"));

    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(large ? 32 : 26);
    m_name->setFont(font);
    QPalette p = m_name->palette();
    p.setColor(QPalette::WindowText, NameColor);
    m_name->setPalette(p);
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_markArea = MarkTapArea(m_radio);
    connect(m_radio, &QRadioButton::clicked, this, [this] { tapped(); });
    setMinimumHeight(rowHeight());
}

int RadioOptionRenderer::rowHeight()
{
    return isVeryVeryHigh() ? 110 : 90;
}

bool RadioOptionRenderer::isMarked() const
{
    return m_radio->isChecked();
}

bool RadioOptionRenderer::startsMarked(const QString &name) const
{
    const AppModel &model = AppModel::getInstance();
    if (topIs(REPEAT_POPUP))
        return name == model.strSelectedRecurrenceOption;
    if (topIs(REMIND_AT_POPUP))
        return name == model.strSelectedReminderOption;
    return false;
}

void RadioOptionRenderer::setData(const QVariant &data)
{
    // Data of another type empties the row, and taps on it then do nothing.
    m_hasData = data.isValid() && data.canConvert<RadioOption>();
    const RadioOption option = m_hasData ? data.value<RadioOption>() : RadioOption {};
    m_optionName = option.OptionName;
    m_name->setText(option.OptionName);

    bool marked = m_hasData && option.Status;
    if (m_hasData && !marked && m_options) {
        const bool anyMarked = std::any_of(
            m_options->begin(), m_options->end(), [](const RadioOption &o) { return o.Status; });
        // This mark is only shown; the record's Status stays false.
        if (!anyMarked && startsMarked(option.OptionName)) {
            marked = true;
            if (topIs(REPEAT_POPUP))
                AppModel::getInstance().tempSelectedRecurrenceOption = option.OptionName;
        }
    }
    m_radio->setChecked(marked);
    layoutParts();
}

void RadioOptionRenderer::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void RadioOptionRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressed = false;
    // The tap is the row's: it goes no further.
    event->accept();
    if (tap)
        tapped();
}

void RadioOptionRenderer::tapped()
{
    if (!m_hasData)
        return;
    // With auto-exclusive off, a click on a marked radio has just unchecked it; this marks it
    // again.
    m_radio->setChecked(true);
    if (m_options) {
        for (qsizetype i = 0; i < m_options->size(); ++i) {
            RadioOption option = m_options->at(i);
            // Records are matched by name, so names within a list must differ for a single one to
            // be marked.
            const bool mine = option.OptionName == m_optionName;
            if (option.Status == mine)
                continue;
            option.Status = mine;
            // The list redraws the rows that show these records.
            m_options->replace(i, option);
        }
    }
    AppModel &model = AppModel::getInstance();
    if (topIs(REPEAT_POPUP))
        model.tempSelectedRecurrenceOption = m_optionName;
    else if (topIs(EVERY_ALTERNATE_POPUP))
        model.strSelectedDay = m_optionName;
    else if (topIs(REMIND_AT_POPUP))
        model.tempSelectedReminderOption = m_optionName;
}

void RadioOptionRenderer::resizeEvent(QResizeEvent *)
{
    layoutParts();
}

void RadioOptionRenderer::layoutParts()
{
    const int markX = width() - m_radioFromRight;
    m_radio->setGeometry(
        m_markArea.around(QPoint(markX + m_markArea.drawn().width() / 2, height() / 2)));
    m_name->setGeometry(TextSpace, 0, qMax(0, markX - 2 * TextSpace), height());
}

void RadioOptionRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(0, height() - 1, width(), 1, RowLine);
}
