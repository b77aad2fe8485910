#include "com/components/renderers/voice/VoiceCommandRenderer.h"

#include "com/components/controls/ButtonBar.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "ui/UiRegistry.h"

#include <QEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <cmath>

namespace {

constexpr QLatin1StringView STR_COMMAND { "StrCommand" };
constexpr int LINE_WIDTH = 1;
constexpr int HINT_TEXT_COLUMNS = 16; // text widths of the field in the size hint
const QColor LINE_COLOR(0xC8, 0xC8, 0xC8);
const QColor SQUARE_FILL(0xFF, 0xFF, 0xFF);
const QColor TEXT_COLOR(0x33, 0x33, 0x33);

QFont fontOf(int pixels, bool bold = false)
{
    QFont font { QString(VoiceCommandRenderer::FONT_FAMILY) };
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Other values, such as a null or a bare string, are not records, and setData leaves the row
// unchanged for them.
bool isItem(const QVariant &data)
{
    const int type = data.typeId();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
}

VoiceCommandRenderer::Sizes currentSizes()
{
    return VoiceCommandRenderer::sizesFor(AppModel::getInstance().deviceRes);
}

} // namespace

VoiceCommandRenderer::Sizes VoiceCommandRenderer::sizesFor(const QString &deviceRes)
{
    // The square follows the card catalogue's picture: 24 px on LOW and
    // MEDIUM, 36 px on HIGH and VERY_HIGH, 72 px on every other class. On
    // "LOW" Confirm is as high as the smallest target a finger hits.
    if (deviceRes == ResolutionManager::LOW)
        return { 6, 6, 38, 20, 104, ReadableSize::LOW_TARGET_PX };
    if (deviceRes == ResolutionManager::MEDIUM)
        return { 8, 8, 42, 22, 112, 48 };
    if (deviceRes == ResolutionManager::HIGH)
        return { 10, 10, 54, 24, 124, 54 };
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return { 12, 12, 58, 26, 132, 58 };
    return { 16, 16, 100, 34, 170, 72 };
}

void VoiceCommandRenderer::registerWithUi()
{
    // The factory returns a row that has no parent yet but already holds its data.
    UiRegistry::registerWidget(QString(NAME), [](const QVariant &data) -> QWidget * {
        auto *row = new VoiceCommandRenderer;
        row->setData(data);
        return row;
    });
}

VoiceCommandRenderer::VoiceCommandRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_field(new QTextEdit(this))
    , m_bar(new ButtonBar(this))
{
    setObjectName(QString(NAME));
    const Sizes s = currentSizes();
    setFont(fontOf(s.text));

    m_field->setObjectName(QStringLiteral("txtCommand"));
    // Pasted text loses its formatting, in keeping with the plain text that is measured and sent.
    m_field->setAcceptRichText(false);
    m_field->setLineWrapMode(QTextEdit::WidgetWidth);
    // Words wrap; a word longer than the line breaks rather than hiding.
    m_field->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_field->setTabChangesFocus(true);
    m_field->setFont(fontOf(s.text));
    QPalette p = m_field->palette();
    p.setColor(QPalette::Text, TEXT_COLOR);
    m_field->setPalette(p);

    m_bar->setObjectName(QStringLiteral("bbConfirm"));
    m_bar->setFont(fontOf(s.text, true));
    m_bar->setItems({ { QString(CONFIRM), {} } });
    m_bar->setFixedSize(s.buttonWidth, s.buttonHeight);
    connect(m_bar, &ButtonBar::selectedIndexChanged, this, [this](int index) {
        // Resetting the selection below can come back through this signal; ignoring a negative
        // index keeps that from confirming a second time.
        if (index < 0)
            return;
        // A one-shot button: unselected again, so the next tap counts too.
        m_bar->setSelectedIndex(-1);
        confirm();
    });

    m_picture = CardIconModel::getInstance().getIcon(PICTURE);
    // The connection is kept so that stopListening can cut this link alone.
    m_fieldLink
        = connect(m_field, &QTextEdit::textChanged, this, &VoiceCommandRenderer::onTextEdited);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

VoiceCommandRenderer::~VoiceCommandRenderer() = default;

void VoiceCommandRenderer::setData(const QVariant &data)
{
    if (!isItem(data))
        return;
    const QString text = data.toMap().value(QString(STR_COMMAND)).toString().trimmed();
    // setPlainText emits textChanged at once. The flag keeps onTextEdited out, so a given "a" is
    // not capitalised and the layout runs once, below.
    m_settingText = true;
    m_field->setPlainText(text);
    m_settingText = false;
    updateGeometry();
    layoutParts();
    update();
}

QString VoiceCommandRenderer::commandText() const
{
    return m_field->toPlainText();
}

void VoiceCommandRenderer::confirm()
{
    AppModel &model = AppModel::getInstance();
    // Stored before the event goes out, so a handler finds the new command in place.
    model.strVoiceInput = commandText();
    model.dispatchEvent(QString(AppModelEvent::EXECUTE_VOICE_COMMAND));
}

void VoiceCommandRenderer::onTextEdited()
{
    if (m_settingText)
        return;
    const QString text = m_field->toPlainText();
    // A command typed anew starts with a capital.
    if (text.toUcs4().size() == 1) {
        // The length is counted in code points, so a letter stored as two QChars still counts as
        // one. The test looks at what is left, not at how it came about: deleting "ab" down to "a"
        // also gives "A", while a longer pasted text keeps its case.
        const QString upper = text.toUpper();
        if (upper != text) {
            const int position = m_field->textCursor().position();
            m_settingText = true;
            QTextCursor replace(m_field->document());
            // Joins the replacement to the user's own keystroke, so one undo takes back both.
            replace.joinPreviousEditBlock();
            replace.select(QTextCursor::Document);
            replace.insertText(upper);
            replace.endEditBlock();
            m_settingText = false;
            QTextCursor caret = m_field->textCursor();
            // Upper case can be longer than what was typed: "ß" becomes "SS", and a caret at its
            // end, 1, must move to 2. A caret at the start stays at 0.
            caret.setPosition(
                position >= text.size() ? int(upper.size()) : qMin(position, int(upper.size())));
            m_field->setTextCursor(caret);
        }
    }
    updateGeometry();
    layoutParts();
    update();
}

// Ends the field's link for good: event() starts watching only while the link is valid. Typing
// then no longer capitalises or lays out, but the button still confirms.
void VoiceCommandRenderer::stopListening()
{
    disconnect(m_fieldLink);
    m_fieldLink = {};
    m_watching = false;
}

bool VoiceCommandRenderer::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // The first show only records the window the row belongs to. Later shows fall through to
        // the same check as a hide.
        if (!m_watching && m_fieldLink) {
            m_watching = true;
            m_shownIn = window();
            break;
        }
        [[fallthrough]];
    // ParentChange reaches only the widget that was moved itself, so a moved ancestor is noticed
    // by the hide or show that comes with it.
    case QEvent::Hide:
    case QEvent::ParentChange:
        // Moved out of its window, itself or with an ancestor; a list that
        // only hides a row it keeps for later leaves it where it is.
        if (m_watching && window() != m_shownIn)
            stopListening();
        break;
    default:
        break;
    }
    return ListItemRenderer::event(event);
}

// With margins and gaps of 10, a square of 54 and a button 124 wide, the parts use 20 + 54 + 10 +
// 1 + 10 + 10 + 124 = 229, so a 600 px row leaves 371 for the field.
int VoiceCommandRenderer::fieldWidth(int rowWidth) const
{
    const Sizes s = currentSizes();
    // The flexible gap before the bar keeps at least one gap; the field
    // takes the rest.
    const int used = 2 * s.margin + s.square + s.gap + LINE_WIDTH + s.gap + s.gap + s.buttonWidth;
    return qMax(1, rowWidth - used);
}

int VoiceCommandRenderer::fieldHeight(int width) const
{
    const int frame = m_field->frameWidth();
    // A scratch document with the field's font, margin and wrapping allows measuring at any width
    // without disturbing the visible text, its caret or its scroll position.
    QTextDocument measure;
    measure.setDefaultFont(m_field->font());
    measure.setDocumentMargin(m_field->document()->documentMargin());
    measure.setDefaultTextOption(m_field->document()->defaultTextOption());
    measure.setPlainText(m_field->toPlainText());
    // The frame takes room on both sides, so it comes off the width here and is added to the
    // height below. Rounding up keeps a fraction of a pixel from cutting the last line.
    measure.setTextWidth(qMax(1, width - 2 * frame));
    return int(std::ceil(measure.size().height())) + 2 * frame;
}

int VoiceCommandRenderer::heightForWidth(int width) const
{
    const Sizes s = currentSizes();
    // The tallest part decides: with a square and button of 54, a field of 90 and margins of 10,
    // the row asks for 110.
    const int parts = qMax(qMax(s.square, s.buttonHeight), fieldHeight(fieldWidth(width)));
    return parts + 2 * s.margin;
}

QSize VoiceCommandRenderer::sizeHint() const
{
    const Sizes s = currentSizes();
    const int hintWidth = 2 * s.margin + s.square + 3 * s.gap + LINE_WIDTH + s.buttonWidth
        + HINT_TEXT_COLUMNS * s.text;
    // Until something has resized the widget, its width is only Qt's default, so the hint's own
    // width is measured instead.
    const int width = testAttribute(Qt::WA_Resized) ? this->width() : hintWidth;
    return { hintWidth, heightForWidth(width) };
}

QSize VoiceCommandRenderer::minimumSizeHint() const
{
    const Sizes s = currentSizes();
    const int width = 2 * s.margin + s.square + 3 * s.gap + LINE_WIDTH + s.buttonWidth + 2 * s.text;
    // The text's height is left out on purpose of the minimum: in a row this low the field
    // scrolls.
    return { width, qMax(s.square, s.buttonHeight) + 2 * s.margin };
}

void VoiceCommandRenderer::layoutParts()
{
    const Sizes s = currentSizes();
    const int fieldX = s.margin + s.square + s.gap + LINE_WIDTH + s.gap;
    const int fieldW = fieldWidth(width());
    // The field never outgrows the space between the margins. In a row 74 high with margins of 10,
    // a text needing 90 gets 54, placed at y = 10, and scrolls.
    const int fieldH = qMin(fieldHeight(fieldW), qMax(1, height() - 2 * s.margin));
    m_field->setGeometry(fieldX, (height() - fieldH) / 2, fieldW, fieldH);
    m_bar->move(width() - s.margin - s.buttonWidth, (height() - s.buttonHeight) / 2);
}

void VoiceCommandRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    layoutParts();
}

void VoiceCommandRenderer::paintEvent(QPaintEvent *)
{
    const Sizes s = currentSizes();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel shift centres the 1 px outline on whole pixels, which keeps it sharp under
    // antialiasing.
    const QRectF square(
        s.margin + 0.5, (height() - s.square) / 2 + 0.5, s.square - 1, s.square - 1);
    painter.setPen(QPen(LINE_COLOR, 1));
    painter.setBrush(SQUARE_FILL);
    const qreal radius = s.square / 5.0;
    painter.drawRoundedRect(square, radius, radius);
    if (!m_picture.isNull()) {
        // The bound is the smaller of the picture and the square's inside, so a picture shrinks
        // but is never enlarged. In a square of 54 the limit is 50: a 36 x 36 picture stays as it
        // is, a 100 x 50 one becomes 50 x 25.
        const QSize side = m_picture.size().boundedTo(QSize(s.square - 4, s.square - 4));
        const QSize shown = m_picture.size().scaled(side, Qt::KeepAspectRatio);
        const QRectF target(square.center().x() - shown.width() / 2.0,
            square.center().y() - shown.height() / 2.0, shown.width(), shown.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_picture);
    }
    // The dividing line fills whole pixels, so smoothing is switched off for it.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(
        QRect(s.margin + s.square + s.gap, s.margin, LINE_WIDTH, qMax(0, height() - 2 * s.margin)),
        LINE_COLOR);
}
