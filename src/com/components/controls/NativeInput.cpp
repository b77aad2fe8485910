#include "com/components/controls/NativeInput.h"

#include "com/components/controls/AutoCapitals.h"
#include "com/components/controls/NativeTextField.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QPainter>
#include <QTextCursor>

namespace {

// Behind the field's own white; a header's colour shows through it.
const QColor DefaultBackground(Qt::transparent);
const QColor Shadow(0, 0, 0, 40);
constexpr int ShadowDrop = 2;

// Focus moving with the desktop window's activation, or to a menu, is no
// focus change on a phone.
bool isWindowFocusChange(Qt::FocusReason reason)
{
    // Opening a menu over the field takes the focus with PopupFocusReason. Counted as a loss, it
    // would run the subclass's leaving steps in the middle of an edit.
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

const QColor NativeInput::BORDER_COLOR(0xC8, 0xC8, 0xC8);

NativeInput::NativeInput(const Look &look, QWidget *parent)
    : QWidget(parent)
    , m_field(new NativeTextField(this))
    , m_background(DefaultBackground)
    , m_borderColor(BORDER_COLOR)
    , m_fieldHeight(look.fieldHeight)
    , m_margin(look.margin)
{
    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(look.fontSize);
    m_field->setFont(font);
    m_field->setMaxChar(look.maxChar);
    setTextColor(look.textColor);
    setBorderColor(BORDER_COLOR);

    // Only a focus the user or the host gave counts: the one a desktop
    // window hands its first field on activation is left alone, and so is
    // its loss.
    connect(m_field, &NativeTextField::focusGained, this, [this](Qt::FocusReason reason) {
        if (isWindowFocusChange(reason))
            return;
        m_focused = true;
        onFocusGained();
        Q_EMIT focusGained();
    });
    connect(m_field, &NativeTextField::focusLost, this, [this](Qt::FocusReason reason) {
        if (isWindowFocusChange(reason) || !m_focused)
            return;
        m_focused = false;
        onFocusLost();
        Q_EMIT focusLost();
    });
    connect(m_field, &QPlainTextEdit::textChanged, this, &NativeInput::onUserChange);
}

// The derived part is already gone here, while the field lives until QWidget deletes its children.
// A focus loss signalled in between would find no override of onFocusLost.
NativeInput::~NativeInput()
{
    // The field goes with the control; its last focus loss is nobody's.
    stopListening();
}

QString NativeInput::text() const
{
    return m_field->toPlainText();
}

void NativeInput::setText(const QString &text)
{
    writeText(text);
}

void NativeInput::writeText(const QString &text)
{
    // setPlainText drops the undo history and the caret position, so an equal text is left alone
    // to keep both.
    if (text == m_field->toPlainText())
        return;
    m_writing = true;
    m_field->setPlainText(text);
    m_field->moveCursor(QTextCursor::End);
    m_writing = false;
}

// Replaces whatever the field holds, typed text included. Nothing marks the text as a prompt: the
// subclasses recognise it by comparing the field's text with m_prompt.
void NativeInput::setPrompt(const QString &prompt)
{
    m_prompt = prompt;
    writeText(prompt);
}

int NativeInput::maxChar() const
{
    return m_field->maxChar();
}

void NativeInput::setMaxChar(int maxChar)
{
    m_field->setMaxChar(maxChar);
}

bool NativeInput::multiline() const
{
    return m_field->isMultiline();
}

void NativeInput::setMultiline(bool multiline)
{
    m_field->setMultiline(multiline);
}

bool NativeInput::editable() const
{
    return !m_field->isReadOnly();
}

void NativeInput::setEditable(bool editable)
{
    m_field->setReadOnly(!editable);
}

// The field takes its four paddings in one call, so the other three sides are read back and passed
// on unchanged. The next three setters work the same way.
void NativeInput::setPaddingLeft(int padding)
{
    const QMargins m = m_field->padding();
    m_field->setPadding(padding, m.top(), m.right(), m.bottom());
}

void NativeInput::setPaddingRight(int padding)
{
    const QMargins m = m_field->padding();
    m_field->setPadding(m.left(), m.top(), padding, m.bottom());
}

void NativeInput::setPaddingTop(int padding)
{
    const QMargins m = m_field->padding();
    m_field->setPadding(m.left(), padding, m.right(), m.bottom());
}

void NativeInput::setPaddingBottom(int padding)
{
    const QMargins m = m_field->padding();
    m_field->setPadding(m.left(), m.top(), m.right(), padding);
}

// Cancels an earlier percentage, so the later of the two calls decides the width. The layout is
// asked for directly because resize() to the present size sends no resize event.
void NativeInput::setWidth(int w)
{
    m_insetSides = true;
    m_percentWidth = 0;
    resize(qMax(0, w), height());
    layoutField();
}

void NativeInput::setHeight(int h)
{
    m_insetEnds = true;
    resize(width(), qMax(0, h));
    layoutField();
}

// Zero or less returns the width to the one measured from the edges. The left inset is not
// touched, so a field inset by setWidth still starts at FIELD_INSET.
void NativeInput::setPercentWidth(int percent)
{
    m_percentWidth = qMax(0, percent);
    layoutField();
}

void NativeInput::setEnable(bool enable)
{
    m_enabled = enable;
    m_field->setEnabled(enable);
}

void NativeInput::setFontSize(int pixels)
{
    QFont f = m_field->font();
    // QFont takes only pixel sizes above 0.
    f.setPixelSize(qMax(1, pixels));
    m_field->setFont(f);
    updateGeometry();
}

int NativeInput::fontSize() const
{
    return m_field->font().pixelSize();
}

void NativeInput::setFontWeight(const QString &weight)
{
    QFont f = m_field->font();
    // Anything but "bold", in whatever case, gives the normal weight.
    f.setWeight(weight.compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0 ? QFont::Bold
                                                                                : QFont::Normal);
    m_field->setFont(f);
}

// The field keeps its geometry; only the painted background grows to the whole control. The kind
// has no effect at this level, but an override may choose colours by it.
void NativeInput::removeBorder(int)
{
    m_field->setOwnChrome(false);
    m_backgroundStretched = true;
    m_borderShown = false;
    m_shadowShown = false;
    update();
}

void NativeInput::OpenKeyboard()
{
    // This reason passes the window-focus filter, so the focus-gained steps run as they do for a
    // tap.
    m_field->setFocus(Qt::OtherFocusReason);
}

QColor NativeInput::textColor() const
{
    return m_field->palette().color(QPalette::Text);
}

void NativeInput::setTextColor(const QColor &color)
{
    QPalette p = m_field->palette();
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::Disabled, QPalette::Text, color);
    m_field->setPalette(p);
}

void NativeInput::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void NativeInput::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    // The field draws the border line over the drawn background.
    QPalette p = m_field->palette();
    // A plain QFrame draws its line in the WindowText colour.
    p.setColor(QPalette::WindowText, color);
    m_field->setPalette(p);
    update();
}

QRect NativeInput::backgroundRect() const
{
    return m_backgroundStretched ? rect() : m_field->geometry();
}

QSize NativeInput::sizeHint() const
{
    return { 320, m_fieldHeight + 2 * m_margin };
}

Stage *NativeInput::stage() const
{
    Stage *stage = Stage::containing(this);
    return stage ? stage : Stage::current();
}

// Meant to be asked during a focus loss, when QApplication already reports the widget that gets
// the focus next. If that is another text input in the same window, the keyboard stays up and the
// answer is false, so the control gives the notice itself.
bool NativeInput::stageWillTell() const
{
    // Where the focus leaves text entry the stage's keyboard goes down with
    // this focus loss, and the stage's own notice names the field.
    const Stage *on = stage();
    const QWidget *next = QApplication::focusWidget();
    return on && on->isSoftKeyboardOpen()
        && (!next || next->window() != on->window() || !Stage::needsSoftKeyboard(next));
}

void NativeInput::announceKeyboardClosed(bool stageTold)
{
    if (Stage *on = stage(); on && !stageTold) {
        on->softKeyboardNotice().dispatchEvent(
            SoftKeyboardEvent(SoftKeyboardEvent::CLOSED, m_field, QRect()));
    }
    Q_EMIT keyboardClosed();
}

// The rewrite changes the text again and so re-enters this slot, where m_writing ends it. Text
// that needs no change returns early and leaves caret and undo history as they are.
void NativeInput::onUserChange()
{
    if (m_writing || !m_autoCap)
        return;
    const QString before = m_field->toPlainText();
    const qsizetype caret = m_field->textCursor().position();
    const AutoCapitals::Result after = AutoCapitals::rewrite(before, caret);
    if (after.text == before)
        return;

    m_writing = true;
    m_field->replaceChangedStretch(after.text, after.caret);
    m_writing = false;
}

bool NativeInput::event(QEvent *event)
{
    // A control taken out of its container is not used again.
    if (event->type() == QEvent::ParentChange && !parent())
        stopListening();
    return QWidget::event(event);
}

void NativeInput::stopListening()
{
    // The lambdas were connected with this object as their context, so they are cut too. Nothing
    // connects them again.
    disconnect(m_field, nullptr, this, nullptr);
}

void NativeInput::resizeEvent(QResizeEvent *)
{
    layoutField();
}

// For a control 300 wide the field gets x 0 and width 285 by default, x 10 and width 280 after
// setWidth, and width 150 at 50 percent, whatever its x. After setHeight(60) it gets y 10 and
// height 40 in place of the look's margin and height. A control too small for its insets gives a
// field of size 0, not a negative one.
void NativeInput::layoutField()
{
    const int x = m_insetSides ? FIELD_INSET : 0;
    const int y = m_insetEnds ? FIELD_INSET : m_margin;
    int w = m_insetSides ? width() - 2 * FIELD_INSET : width() - LAYOUT_NARROWING;
    if (m_percentWidth > 0)
        w = width() * m_percentWidth / 100;
    const int h = m_insetEnds ? height() - 2 * FIELD_INSET : m_fieldHeight;
    m_field->setGeometry(x, y, qMax(0, w), qMax(0, h));
    update();
}

// Painted from back to front, with the field, a child widget, drawing itself on top. For a field
// covering rows 20 to 69 the shadow covers 22 to 71, so rows 70 and 71 stick out below it.
void NativeInput::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect fieldRect = m_field->geometry();
    if (m_shadowShown)
        p.fillRect(fieldRect.translated(0, ShadowDrop), Shadow);
    p.fillRect(backgroundRect(), m_background);
}
