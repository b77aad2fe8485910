#pragma once

#include "ui/ListItemRenderer.h"

#include <QColor>
#include <QString>

class NativeTextField;
class Stage;
class TextRowKeyboard;

// A list row around one wrapped text field that takes the soft keyboard: the
// note's title, an editor's title line, a quick text. The row owns the field
// and its TextRowKeyboard, forwards the field's focus and text changes, records
// where a press on the field lands for the keyboard's scroll, and lets go of
// the field and the stage once it is taken off its list.
class TextRowRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    ~TextRowRenderer() override;

    NativeTextField *field() const { return m_field; }
    QString text() const;
    QColor textColor() const;
    // Lines the field's text takes at the field's width.
    int lineCount() const;
    int rowHeight() const;

    bool havingFocus() const { return m_havingFocus; }
    int scrollPos() const;
    int labelHeight() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    // What a press on the field does.
    enum class Press {
        Track, // its stage height becomes the touch position
        Refuse, // swallowed, and the keyboard focus dropped
        Pass, // left alone
    };

    explicit TextRowRenderer(QWidget *parent);

    // The end of the subclass's set-up: connects the field, listens to the
    // stage's keyboard and lays the row out.
    void startListening();

    virtual void relayout() = 0;
    virtual void onFocusGained() = 0;
    virtual void onFocusLost() = 0;
    virtual void onTextChanged() = 0;
    // More to read when the row shows, before it lays out again.
    virtual void onShown() { }
    virtual Press pressOnField() { return Press::Track; }

    // Sets the text without running the change steps; the caret goes to the
    // end.
    void writeText(const QString &text);
    // The stage's focus goes, else the field's own.
    void dropFocus();
    Stage *stage() const;

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    NativeTextField *const m_field = nullptr;
    TextRowKeyboard *const m_keyboard = nullptr;
    bool m_havingFocus = false;
    bool m_writing = false;

private:
    void detach();

    bool m_attached = false;
};
