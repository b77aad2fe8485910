#pragma once

#include "com/components/controls/MarkTapArea.h"
#include "com/model/Class/RecurrenceClass.h"
#include "model/ObservableList.h"
#include "ui/ListItemRenderer.h"

class QLabel;
class QRadioButton;

// The records of the single-choice lists: the name shown (and chosen) and
// whether the user marked the row.
using RadioOption = RecurrenceClass::Option;
using RadioOptionList = ObservableList<RadioOption>;

// A row of a single-choice pop-up: the option's name and a radio mark at the
// right end. What the row means follows the top pop-up of AppModel's stack,
// told by its name:
// - under a repeat pop-up the row of the committed repeat option starts
//   marked and becomes the pending one;
// - under a remind-at pop-up the row of the committed alert offset starts
//   marked;
// - under an every/alternate pop-up no row starts marked.
// A tap marks the row alone and writes its name into the pending field of
// that pop-up kind (the picked weekday for every/alternate); under any other
// pop-up, or none, only the mark changes.
//
// Rows are recycled as the list scrolls, so a row marked by a tap keeps its
// mark in its record's `Status`; the starting mark applies only while no
// record is marked.
class RadioOptionRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView REPEAT_POPUP { "RepeatPopup" };
    static constexpr QLatin1StringView EVERY_ALTERNATE_POPUP { "EveryAlternatePopup" };
    static constexpr QLatin1StringView REMIND_AT_POPUP { "RemindAtPopup" };

    // The row reads and writes the records of `options`, the list its list
    // shows. Sizes by the density class of AppModel.deviceRes as it is now.
    explicit RadioOptionRenderer(RadioOptionList *options, QWidget *parent = nullptr);

    // 90 px, 110 px on "VERY_VERY_HIGH".
    static int rowHeight();

    void setData(const QVariant &data) override;

    QRadioButton *radio() const { return m_radio; }
    QLabel *nameLabel() const { return m_name; }
    bool isMarked() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void tapped();
    bool startsMarked(const QString &name) const;
    void layoutParts();

    RadioOptionList *m_options = nullptr;
    QLabel *m_name = nullptr;
    QRadioButton *m_radio = nullptr;
    MarkTapArea m_markArea;
    QString m_optionName;
    bool m_hasData = false;
    bool m_pressed = false;
    int m_radioFromRight;
};
