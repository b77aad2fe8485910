#pragma once

#include "com/components/renderers/RadioChoiceRow.h"

class QLabel;

// A notebook row of the choice list: the notebook's title on the left and
// the radio mark at the right end. The row shows the record's `Status` as
// its mark and, when marked, makes its notebook the recorded choice
// (AppModel::strUBookID). A tap marks the row and records its notebook,
// except on the shared notebook, whose mark is disabled: a tap there only
// shows a toast.
class NotebookOptiontRenderer : public RadioChoiceRow
{
    Q_OBJECT
public:
    // The built-in notebook of the notes received from other users.
    static constexpr QLatin1StringView SHARED_NOTEBOOK_ID { "2" };
    static constexpr QLatin1StringView SHARED_REFUSED {
        "\nNote cannot be moved to Shared Notebook...\n"
    };

    // Sizes by the density class of AppModel.deviceRes as it is now.
    explicit NotebookOptiontRenderer(QWidget *parent = nullptr);

    // The row height for the density class as it is now.
    static int rowHeight();

    // A notebook record with `UBookID`, `NotebookTitle` and `Status`.
    void setData(const QVariant &data) override;

    QLabel *titleLabel() const { return m_title; }

protected:
    void tapped() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_title = nullptr;
};
