#pragma once

#include "com/components/controls/MarkTapArea.h"
#include "com/model/Class/ItemRow.h"
#include "ui/ListItemRenderer.h"

class QRadioButton;

// What the notebook and note choice rows share: a record handed over as an
// ItemRow (writes to its `Status` are seen by every holder), a radio mark at
// the right end, vertically centred, and a tap anywhere on the row, the mark
// included, that stops at the row.
//
// Marking a row by a tap clears the mark and the `Status` of the other rows
// of the same list, so one row at a time shows the choice.
class RadioChoiceRow : public ListItemRenderer
{
    Q_OBJECT
public:
    QRadioButton *mark() const { return m_mark; }
    // The record shown; null when the row shows none.
    const ItemRow &record() const { return m_record; }

    // Room kept at the right end for the mark: at least 60 (70 where the
    // screen is densest), and the mark and a margin when its skin is wider.
    int markSpace() const;
    // Left and right space of the texts.
    static constexpr int TEXT_SPACE = 20;

protected:
    explicit RadioChoiceRow(QWidget *parent);

    // A tap on a row that shows a record.
    virtual void tapped() = 0;

    // Binds the record; true when there is one.
    bool bind(const QVariant &data);
    // Sets the mark and `Status` true, and clears the other rows of the list.
    void choose();
    int markLeft() const;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeMark();
    void clearOthers();

    ItemRow m_record;
    QRadioButton *m_mark = nullptr;
    MarkTapArea m_markArea;
    bool m_pressed = false;
};
