#pragma once

#include "com/components/controls/MarkTapArea.h"
#include "com/model/Class/RecurrenceClass.h"
#include "model/ObservableList.h"
#include "ui/ListItemRenderer.h"

class QCheckBox;
class QLabel;

// The option record of the multiple-choice pop-ups: the label, a second line
// (empty in every current list) and whether it is chosen. The pop-up owns
// the list and reads `Status` when the user confirms.
using CheckBoxOption = RecurrenceClass::DayOption;
using CheckBoxOptionList = ObservableList<CheckBoxOption>;

// A row of a multiple-choice pop-up's list: the option's name, its second
// line and a check box at the right end. A tap anywhere on the row toggles
// the box and writes the new state into the option's `Status`. While the
// search-scope pop-up is on top of the pop-up stack, the first option is
// "Search All" and the rows keep it in step with the others: checking it
// checks every option, unchecking it unchecks every option, checking the
// last unchecked other option checks it, unchecking any other unchecks it.
//
// The row shows the `Status` of the option it is given, so rows drawn anew
// (as a list redraws the options it is told changed) agree with the records.
class checkBoxOptionRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView SEARCH_OPTIONS_POPUP { "SearchOptionsPopup" };
    static constexpr QLatin1StringView SEARCH_ALL { "Search All" };

    // The row reads and writes the records of `options`, the list its list
    // shows. Sizes by the density class of AppModel.deviceRes as it is now.
    explicit checkBoxOptionRenderer(CheckBoxOptionList *options, QWidget *parent = nullptr);

    // The row height for the density class as it is now.
    static int rowHeight();

    void setData(const QVariant &data) override;

    QCheckBox *checkBox() const { return m_box; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *messageLabel() const { return m_message; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void tapped();
    void applySearchAllRule(qsizetype index, bool checked);
    void setStatus(qsizetype index, bool status);
    // This row's place in its list, -1 when it shows none.
    qsizetype index() const;
    void layoutParts();

    CheckBoxOptionList *m_options = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_message = nullptr;
    QCheckBox *m_box = nullptr;
    MarkTapArea m_boxArea;
    int m_boxFromRight;
    bool m_hasData = false;
    bool m_pressed = false;
};
