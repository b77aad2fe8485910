#pragma once

#include "com/components/renderers/TextRowRenderer.h"

#include <QColor>
#include <QString>

class NoteNavigationDataClass;

// The title of the open note, at the top of the note screen: one bold field
// over the row's width whose text wraps, so the row grows and shrinks with
// the title. It is editable only while it has the focus on an editable note
// (AppModel.bNoteEditable); it writes what the user types into the item's
// noteTitle, capitalises sentence starts while the user types, and tells the
// note screen on the bus how far to scroll so that the field stays clear of
// the soft keyboard ("KEYBOARD_UP" / "KEYBOARD_DOWN"), and when the title has
// passed three lines ("REDRAW_ALL_ITEMS").
//
// The item is the note screen's own navigation data, which must outlive the
// row or be replaced first; the row keeps a pointer to it.
class NoteTitleRenderer : public TextRowRenderer
{
    Q_OBJECT
public:
    static constexpr int MAX_CHARS = 120;
    static constexpr int SIDE_MARGIN = 10;
    static constexpr QLatin1StringView PLACEHOLDER { "Note title" };
    static const QColor TITLE_COLOR;
    static const QColor PLACEHOLDER_COLOR;

    // Sizes by the density class of AppModel.deviceRes as it is now.
    explicit NoteTitleRenderer(QWidget *parent = nullptr);

    // A QVariant holding a NoteNavigationDataClass pointer; anything else
    // (and a null pointer) is ignored.
    void setData(const QVariant &data) override;
    void setItem(NoteNavigationDataClass *item);
    NoteNavigationDataClass *item() const { return m_item; }

    int fontSize() const { return m_fontSize; }
    int topMargin() const { return m_topMargin; }
    int bottomMargin() const { return m_bottomMargin; }

    // Wrapped text plus top and bottom margins; the row keeps this height.
    int heightForWidth(int width) const override;

protected:
    void relayout() override;
    void onFocusGained() override;
    void onFocusLost() override;
    void onTextChanged() override;
    // While the note is not editable a press only drops the focus.
    Press pressOnField() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setTextColor(const QColor &color);
    void showTrimmed(const QString &title);

    NoteNavigationDataClass *m_item = nullptr;
    // The colour the text is shown in (title or placeholder).
    QColor m_textColor;
    int m_fontSize;
    int m_topMargin;
    int m_bottomMargin;
};
