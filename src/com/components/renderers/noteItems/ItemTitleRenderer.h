#pragma once

#include "com/components/renderers/TextRowRenderer.h"
#include "com/model/Class/ItemRow.h"

#include <QColor>
#include <QLatin1StringView>
#include <QString>

// The editable title line at the top of the event, reminder and to-do list
// editors: the only row of the editor's one-element title list, whose element
// carries the kind ("label") and the title ("title"). It shows the kind's
// placeholder in grey while no title is typed, capitalises sentence starts as
// the user types, writes the text into the element's title (the placeholder
// when the line is emptied, so an editor treats both alike as no title) and
// tells the screen below how far to scroll for the soft keyboard.
//
// The element is a shared row (ItemRow): the editor keeps the same record and
// reads what the line wrote. The change steps run on committed text only; a
// composition under way is left to the input method.
class ItemTitleRenderer : public TextRowRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView TODO_LABEL { "Todo List" };
    static constexpr QLatin1StringView REMINDER_LABEL { "Reminder" };
    static constexpr QLatin1StringView EVENT_LABEL { "Event" };
    static constexpr QLatin1StringView LIST_PLACEHOLDER { "List title" };
    static constexpr QLatin1StringView REMINDER_PLACEHOLDER { "Reminder title" };
    static constexpr QLatin1StringView EVENT_PLACEHOLDER { "Event title" };
    static constexpr int LIST_MAX_CHARS = 90;
    static constexpr int MAX_CHARS = 120;
    static const QColor TITLE_COLOR;
    static const QColor PLACEHOLDER_COLOR;
    static constexpr int SIDE_MARGIN = 10;

    // Any label but the to-do list's and the reminder's is an event's.
    static QString placeholderFor(const QString &label);
    static int maxCharsFor(const QString &label);
    // One of the three placeholders.
    static bool isPlaceholder(const QString &text);
    // A title element for an editor's list.
    static ItemRow titleItem(const QString &label, const QString &title = QString());

    // Sizes by the density class of AppModel.deviceRes as it is now.
    explicit ItemTitleRenderer(QWidget *parent = nullptr);

    // The title element: an ItemRow (written through) or a plain map (which
    // becomes a row of this line's own). Anything else is ignored.
    void setData(const QVariant &data) override;
    ItemRow item() const { return m_item; }
    int fontSize() const { return m_fontSize; }

    int heightForWidth(int width) const override;

protected:
    void relayout() override;
    void onFocusGained() override;
    void onFocusLost() override;
    void onTextChanged() override;

private:
    void showTrimmed(const QString &title);
    QString placeholder() const;

    ItemRow m_item;
    QString m_label;
    int m_fontSize;
    int m_margin;
};
