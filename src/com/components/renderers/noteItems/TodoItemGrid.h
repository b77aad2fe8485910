#pragma once

#include <QList>
#include <QScrollArea>
#include <QVariantList>
#include <optional>
#include <vector>

class TodoListOptionRenderer;

// The item list of the to-do editors: each entry's row
// (TodoListOptionRenderer) in equal cells whose columns fill the width, as
// many as the widest row allows, every cell as tall as the tallest row.
// Rows are made anew each time the data is set, with the editing context of
// that moment. Scrolls within its maximum height.
//
// A list of up to PAGE_ITEMS entries gets every row at once. A longer one
// (a list may hold a thousand) measures its entries with one row that is
// never shown and builds the rows of the lines near the view as it
// scrolls; the cells are equal, so every line stands where it will stay and
// nothing in sight moves when rows are built.
class TodoItemGrid : public QScrollArea
{
    Q_OBJECT
public:
    // Entries whose rows are all made at once.
    static constexpr int PAGE_ITEMS = 20;

    explicit TodoItemGrid(QWidget *parent = nullptr);

    // The entries (ItemRow variants are shared, not copied); nullopt: none
    // set yet.
    void setItems(std::optional<QVariantList> items);
    bool hasData() const { return m_items.has_value(); }
    QVariantList items() const { return m_items.value_or(QVariantList()); }
    int itemCount() const { return int(m_slots.size()); }
    // The rows built so far, in the entries' order; all of them for a list
    // of up to PAGE_ITEMS entries.
    QList<TodoListOptionRenderer *> rows() const;
    // The row of entry `index` once it is built; null before and outside
    // the entries.
    TodoListOptionRenderer *rowAt(int index) const;
    int columnCount() const { return m_columns; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void arrange(bool force);
    int widestRow() const;
    int tallestRow(int cellWidth);
    TodoListOptionRenderer *buildRow(int index);
    void placeRow(int index);
    void buildNearView();
    void buildLines(int from, int to);
    int contentHeight() const;

    QWidget *m_content = nullptr;
    std::optional<QVariantList> m_items;
    // A row per entry, null until built.
    std::vector<TodoListOptionRenderer *> m_slots;
    // Measures the entries that have no row yet; long lists only.
    TodoListOptionRenderer *m_probe = nullptr;
    // The widest text of the entries, as the probe draws it.
    QString m_widestText;
    bool m_editing = false;
    int m_columns = 0;
    int m_cellWidth = 0;
    int m_rowHeight = 0;
    // The tallest row at m_tallestWidth, kept while the entries stay.
    int m_tallest = 0;
    int m_tallestWidth = -1;
    bool m_arrangePending = false;
    bool m_aheadScheduled = false;
};
