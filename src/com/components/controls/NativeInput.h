#pragma once

#include <QColor>
#include <QWidget>

class NativeTextField;
class Stage;

// What the two text inputs share: a text field that brings up the soft
// keyboard, a prompt shown as the field's text while there is nothing else,
// a character limit on typing, one or several lines, automatic capitals
// while the user types, and a background and shadow drawn behind the field
// with a border line round it. Each input adds its own steps when the field gains or loses
// the focus.
//
// The keyboard-closed notice: whenever the field loses the focus, the
// stage's soft-keyboard notice gets one "closed" event naming the field, so
// a container hears it through isInside(this) (from the stage itself where
// its keyboard goes down, else from the input), and keyboardClosed() is
// emitted. A desktop window losing its activation is not a focus loss here:
// a phone's keyboard does not close for it.
class NativeInput : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FIELD_INSET = 10;
    static constexpr int LAYOUT_NARROWING = 15;

    // The sizes and defaults of one input kind on one density class.
    struct Look
    {
        int maxChar;
        QColor textColor;
        int fontSize;
        int fieldHeight;
        int margin; // above and below the field
    };

    ~NativeInput() override;

    NativeTextField *field() const { return m_field; }

    // Writing runs no automatic capitals and changes no colour.
    QString text() const;
    void setText(const QString &text);

    // Stored, and put into the field as its text.
    QString prompt() const { return m_prompt; }
    void setPrompt(const QString &prompt);

    int maxChar() const;
    void setMaxChar(int maxChar);

    bool multiline() const;
    void setMultiline(bool multiline);

    bool editable() const;
    void setEditable(bool editable);

    // Kept for the phone's keyboard kinds; a desktop has no such choice.
    QString softKeyboardType() const { return m_softKeyboardType; }
    void setSoftKeyboardType(const QString &type) { m_softKeyboardType = type; }

    void setPaddingLeft(int padding);
    void setPaddingRight(int padding);
    void setPaddingTop(int padding);
    void setPaddingBottom(int padding);

    // The field held FIELD_INSET from the left and right edges of a control
    // w wide.
    void setWidth(int w);
    // The field held FIELD_INSET from the top and bottom edges of a control
    // h high.
    void setHeight(int h);
    // The field's width as a percentage of the control's.
    void setPercentWidth(int percent);

    // While disabled, the focus-gained steps do nothing.
    void setEnable(bool enable);
    bool isEnable() const { return m_enabled; }

    void setAutoCap(bool autoCap) { m_autoCap = autoCap; }
    bool autoCap() const { return m_autoCap; }

    void setFontSize(int pixels);
    int fontSize() const;
    // "bold" or "normal".
    void setFontWeight(const QString &weight);

    // The field's own background and border go, the drawn background takes
    // the whole control and the border line and shadow are hidden.
    virtual void removeBorder(int kind);

    // Gives the field the focus, which brings up the soft keyboard.
    void OpenKeyboard();

    QColor textColor() const;
    QColor backgroundColor() const { return m_background; }
    // The border line of a field without the focus.
    static const QColor BORDER_COLOR;
    QColor borderColor() const { return m_borderColor; }
    bool isBorderShown() const { return m_borderShown; }
    bool isShadowShown() const { return m_shadowShown; }
    // Where the background is drawn, in the control's coordinates.
    QRect backgroundRect() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void focusGained();
    void focusLost();
    void keyboardClosed();

protected:
    NativeInput(const Look &look, QWidget *parent);

    virtual void onFocusGained() = 0;
    virtual void onFocusLost() = 0;

    // Sets the text as the host does, keeping the caret at the end.
    void writeText(const QString &text);
    void setTextColor(const QColor &color);
    void setBackgroundColor(const QColor &color);
    void setBorderColor(const QColor &color);
    // The stage this control is on, or the current one.
    Stage *stage() const;
    // Whether the focus loss under way takes the stage's keyboard down, so
    // that the stage gives the notice.
    bool stageWillTell() const;
    // The keyboard-closed notice of a focus loss: on the stage unless the
    // stage told it already, and keyboardClosed().
    void announceKeyboardClosed(bool stageTold);

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onUserChange();
    void layoutField();
    void stopListening();

    NativeTextField *m_field = nullptr;
    QString m_prompt;
    QString m_softKeyboardType;
    QColor m_background;
    QColor m_borderColor;
    int m_fieldHeight;
    int m_margin;
    int m_percentWidth = 0;
    bool m_insetSides = false;
    bool m_insetEnds = false;
    bool m_enabled = true;
    bool m_autoCap = true;
    bool m_borderShown = true;
    bool m_shadowShown = true;
    bool m_backgroundStretched = false;
    bool m_writing = false;
    bool m_focused = false;
};
