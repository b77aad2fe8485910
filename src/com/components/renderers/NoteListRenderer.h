#pragma once

#include "com/components/renderers/RadioChoiceRow.h"

// A note row of the choice list: the note's title, wrapped over as many
// lines as it needs, and under it, smaller, when the note last changed; the
// radio mark at the right end. A row starts unmarked whatever the record's
// `Status`; a tap marks it, sets `Status` and records the note as the choice
// (AppModel::strNoteID).
//
// The row is as tall as its texts and margins, at least MIN_HEIGHT: the list
// that holds it reads heightForWidth().
class NoteListRenderer : public RadioChoiceRow
{
    Q_OBJECT
public:
    static constexpr int MIN_HEIGHT = 100;
    static constexpr int MARGIN = 16; // above the title and below the date

    explicit NoteListRenderer(QWidget *parent = nullptr);

    // A note record with `UNoteID`, `NoteTitle`, `LastModifiedDateTime` and
    // `Status`.
    void setData(const QVariant &data) override;

    QString titleText() const { return m_title; }
    QString dateText() const { return m_date; }
    // Where the texts are drawn at the row's current width.
    QRect titleRect() const;
    QRect dateRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void tapped() override;
    void paintEvent(QPaintEvent *event) override;

private:
    int textWidth(int rowWidth) const;
    int titleHeight(int rowWidth) const;

    QString m_title;
    QString m_date;
    QFont m_titleFont;
    QFont m_dateFont;
};
