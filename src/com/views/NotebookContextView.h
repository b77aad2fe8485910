#pragma once

#include "com/components/controls/TargetButton.h"
#include "com/views/BrowseFrame.h"

#include <QLatin1StringView>
#include <functional>

class ContextShelveOptions;
class ListRenderer;
class QLabel;
class QPushButton;

// The notebook screen: the notebook shelf at the left, and beside it the
// current notebook's title row (title and note count, edit and default
// buttons) over its notes grouped by month. The shelf writes the current
// notebook; the month rows page it through the currentNotebookID property.
//
// A months answer for another notebook than the current one is dropped: two
// quick shelf taps can answer out of order, and the screen always shows the
// notebook the shelf marks.
class NotebookContextView : public BrowseScreen
{
    Q_OBJECT
    Q_PROPERTY(QString currentNotebookID MEMBER currentNotebookID)
    Q_PROPERTY(QString currentNotebookTitle MEMBER currentNotebookTitle)
public:
    static constexpr QLatin1StringView NAME { "NotebookContextView" };
    static constexpr QLatin1StringView DEFAULT_TEXT { "Default" };
    static constexpr QLatin1StringView SET_DEFAULT_TEXT { "Set as Default" };

    explicit NotebookContextView(QWidget *parent = nullptr);
    ~NotebookContextView() override;

    static void registerWithUi();

    QString currentNotebookID;
    QString currentNotebookTitle;

    QLabel *topTitle() const { return m_topTitle; }
    QPushButton *btnEdit() const { return m_btnEdit; }
    QLabel *btnDefault() const { return m_btnDefault; }
    ContextShelveOptions *optShelveItems() const { return m_shelf; }
    ListRenderer *dg() const { return m_dg; }
    bool isDefaultGlowing() const;

    // The user's taps on the two buttons.
    void onEditClicked();
    void onDefaultClicked();

protected:
    void runFirstQuery() override;
    void runListQuery() override;
    bool hasListRows() const override;
    void onScreenMessage(const OptionDataClass &data) override;
    void onDoneOption() override;
    void onLeaving() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showMonths(const OptionDataClass &data);
    void setDefaultLook(bool glow, bool pressed = false);
    void hideLoading();
    std::function<void()> loadingFailed();

    ContextShelveOptions *m_shelf = nullptr;
    QLabel *m_topTitle = nullptr;
    TargetButton *m_btnEdit = nullptr;
    QLabel *m_btnDefault = nullptr;
    ListRenderer *m_dg = nullptr;
    QWidget *m_right = nullptr;
    bool m_glow = false;
};
