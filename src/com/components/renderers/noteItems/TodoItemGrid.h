#pragma once

#include <QList>
#include <QScrollArea>
#include <QVariantList>
#include <optional>

class QGridLayout;
class TodoListOptionRenderer;

// The item list of the to-do editors: every entry gets its row at once
// (TodoListOptionRenderer), laid out in equal cells whose columns fill the
// width, as many as the widest row allows. Rows are made anew each time the
// data is set, so each row fixes its editing context then. Scrolls within
// its maximum height.
class TodoItemGrid : public QScrollArea
{
    Q_OBJECT
public:
    explicit TodoItemGrid(QWidget *parent = nullptr);

    // The entries (ItemRow variants are shared, not copied); nullopt: none
    // set yet.
    void setItems(std::optional<QVariantList> items);
    bool hasData() const { return m_items.has_value(); }
    QVariantList items() const { return m_items.value_or(QVariantList()); }
    QList<TodoListOptionRenderer *> rows() const { return m_rows; }
    int columnCount() const { return m_columns; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool force);
    int contentHeight() const;

    QWidget *m_content = nullptr;
    QGridLayout *m_layout = nullptr;
    std::optional<QVariantList> m_items;
    QList<TodoListOptionRenderer *> m_rows;
    int m_columns = 0;
    int m_cellWidth = 0;
};
