#pragma once

#include "com/model/Class/ItemRow.h"
#include "ui/Popup.h"

#include <QList>
#include <QVariantMap>
#include <functional>

class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class RadioChoiceRow;
class QScrollArea;
class QVBoxLayout;
class TovraAbstractEvent;

// One row of the chooser: a radio and its texts. A tap asks the chooser to
// make the row its choice (tapped()); the chooser marks it chosen.
class ChoiceRow : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setChosen(bool chosen) = 0;
    virtual bool isChosen() const = 0;

Q_SIGNALS:
    void tapped();
};

// A chooser row drawn by the shared choice rows (a notebook row, or a note
// row with its date). The chooser decides the choice, so the row's own tap
// handling is kept out: a tap here only tells the chooser.
class SharedChoiceRow : public ChoiceRow
{
    Q_OBJECT
public:
    SharedChoiceRow(
        bool noteRow, const QVariantMap &row, bool choosable, QWidget *parent = nullptr);
    void setChosen(bool chosen) override;
    bool isChosen() const override;
    QRadioButton *radio() const;
    QString titleText() const;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    RadioChoiceRow *m_row = nullptr;
    ItemRow m_record;
    bool m_noteRow;
};

// The modal chooser of a notebook ("NOTEBOOK": where the open note is filed)
// or of a note ("NOTE": where the selected clues go). The choice lives in
// AppModel.strUBookID / strNoteID while it is open; both are emptied when it
// goes.
class ShowNotebookPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "ShowNotebookPopup" };
    static constexpr QLatin1StringView NOTEBOOK { "NOTEBOOK" };
    static constexpr QLatin1StringView NOTE { "NOTE" };
    static constexpr QLatin1StringView CHANGE_NOTEBOOK { "Change Notebook" };
    static constexpr QLatin1StringView SHARED_NOTEBOOK_ID { "2" };
    static constexpr QLatin1StringView NOTE_SELECTED { "NOTE_SELECTED_FOR_RECOMMENDATION" };
    static constexpr QLatin1StringView ATTACH_RECOMMENDATION { "ATTACH_RECOMMENDATION" };
    static constexpr QLatin1StringView GET_SELECTED_NOTE { "getSelectedNote" };
    static constexpr QLatin1StringView HOME_SCREEN { "Homescreen" };
    static constexpr QLatin1StringView NO_NOTEBOOK { "Please select any notebook..." };
    static constexpr QLatin1StringView NO_NOTE { "Please select a note to attach clue..." };
    static constexpr QLatin1StringView SHARED_REFUSED {
        "\nNote cannot be moved to Shared Notebook...\n"
    };
    static constexpr int FADE_MS = 180;

    // Makes the row drawn for a result row of the mode; choosable false
    // disables its radio.
    using RowFactory = std::function<ChoiceRow *(
        const QString &mode, const QVariantMap &row, bool choosable, QWidget *parent)>;

    explicit ShowNotebookPopup(QWidget *parent = nullptr);

    // Factory of the name "ShowNotebookPopup"; the data may carry "mode",
    // "strHeading" and "screenName".
    static void registerWithUi();
    // What every new chooser draws its rows with; none: PlainChoiceRow.
    static void setRowFactory(RowFactory factory);

    // Marks the notebook rows' Status for the heading and the open notebook:
    // the walk stops at the first row taken; the rest stay unmarked.
    static QList<QVariantMap> preselect(
        QList<QVariantMap> rows, const QString &notebookID, const QString &heading);

    QString mode = QString(NOTEBOOK);
    QString strHeading;
    QString screenName;

    QLabel *heading() const { return m_heading; }
    QList<QVariantMap> rows() const { return m_rows; }
    QList<ChoiceRow *> rowWidgets() const { return m_rowWidgets; }
    QPushButton *btnDone() const { return m_btnDone; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    QWidget *buttonBar() const { return m_bar; }
    QScrollArea *list() const { return m_list; }

    // Taps, as the row and the buttons make them.
    void tapRow(int index);
    void onDone();
    // Fades out, then closes.
    void dismiss();

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void onListAnswer(const TovraAbstractEvent &event);
    void showRows(const QList<QVariantMap> &rows);
    bool isNoteMode() const { return mode == NOTE; }
    QString idKey() const;
    QString &choice() const;
    void applyDensity(const QString &density, int stageWidth);

    QLabel *m_heading = nullptr;
    QScrollArea *m_list = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_bar = nullptr;
    QPushButton *m_btnDone = nullptr;
    QFrame *m_rule = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QList<QVariantMap> m_rows;
    QList<ChoiceRow *> m_rowWidgets;
    bool m_dismissing = false;
};
