#pragma once

#include "model/ObservableList.h"
#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

class ListItemRenderer;
class ListRenderer;
class ListenInClueTab;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class TagChipList;
class WorkingLabel;

// What ListenIn heard, over the whole screen: the app's items matching one
// clue word ("Search in Tovra"), web clues for up to five of them ("Clue",
// see ListenInClueTab) and, once the voice controller announced them, the
// commands it found ("Actions (n)"), each with a Confirm.
//
// The opener sets resultArr and screenName, opens it modal and centres it.
// It is on AppModel.popupArray as soon as open() returns, so the opener can
// find it there at once.
class ListenInSearchPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "ListenInSearchPopup" };
    static constexpr QLatin1StringView TITLE { "Listen In - Search" };
    static constexpr QLatin1StringView SEARCH_TAB { "Search in Tovra" };
    static constexpr QLatin1StringView CLUE_TAB { "Clue" };
    static constexpr quint32 SELECTED_BACKGROUND = 0x0094A7;
    static constexpr quint32 SELECTED_TEXT = 0xFEFEFE;
    static constexpr quint32 UNSELECTED_BACKGROUND = 0xD6D0D0;
    static constexpr quint32 UNSELECTED_TEXT = 0x0094A7;

    enum class Tab { Search, Clue, Actions };

    // By name; a map's "resultArr" (list of clue records) and "screenName"
    // are taken over.
    static void registerWithUi();

    explicit ListenInSearchPopup(QWidget *parent = nullptr);
    ~ListenInSearchPopup() override;

    // Set before open(): the clue records {UTagID, Status, TagName} and the
    // name of the screen whose header held the voice control.
    QVariantList resultArr;
    QString screenName;

    // Covers the stage; also on every layout pass and stage resize.
    void centerPopup();
    void updateLayout(const QSize &stageSize) override;

    // A look-up for AppModel.strRecommendationTag of the type
    // AppModel.strRecommendationType (the clue tab's).
    void FetchRecommendations();

    void selectSearchTab();
    void selectClueTab();
    void selectActionsTab();
    Tab selectedTab() const { return m_tab; }

    // The main list as the clue result rows reach it (object name "rList"),
    // and the items it shows.
    ListRenderer *itemList() const { return m_itemList; }
    ObservableList<QVariant> &items() { return m_items; }
    // Draws every row with the clue result row and shows them.
    void showClueRows(const QVariantList &rows);
    // Empties the main list, whatever it shows.
    void clearItems();
    // The rows drawn for month groups and commands, in list order (the clue
    // rows live in itemList()). They are made a few at a time: the first at
    // once, the next as the list is scrolled near its end.
    QList<ListItemRenderer *> rowWidgets() const;
    // A search answer of more rows than this is grouped by month on a
    // worker; the list is empty until the groups come.
    void setGroupHereUpTo(qsizetype rows);
    // Blocks until no grouping runs; its groups still come through the
    // event loop.
    void waitForGrouping();

    // "Attach to Note" (object name "btnRecommendationAction").
    QPushButton *bbRecom() const { return m_bbRecom; }
    WorkingLabel *busyStrip() const { return m_busy; }
    // The clue-word chips over resultArr; their records hold the selection.
    TagChipList *clueWords() const { return m_clueWords; }
    ListenInClueTab *clueTab() const { return m_clue.get(); }

    QPushButton *searchTabButton() const { return m_searchTab; }
    QPushButton *clueTabButton() const { return m_clueTab; }
    // Null until commands were announced.
    QPushButton *actionsTabButton() const { return m_actionsTab; }
    QLabel *introText() const { return m_intro; }
    QFrame *introLine() const { return m_line; }
    QToolButton *closeButton() const { return m_close; }

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void restyleTabs();
    void addActionsTab();
    void search(const QString &word);
    void showSearch();
    // Month groups and command rows, each drawn by its own row.
    void showEntries(const QVariantList &entries);
    // Makes the next few rows; false when every row is made.
    bool moreRows();
    void dropRows();
    void fitClueRows();
    // One label size for every tab, the largest at which each reads whole.
    void fitTabLabels();

    struct Private;
    std::unique_ptr<Private> d;
    Tab m_tab = Tab::Search;
    ObservableList<QVariant> m_items;
    ListRenderer *m_itemList = nullptr;
    QPushButton *m_bbRecom = nullptr;
    WorkingLabel *m_busy = nullptr;
    TagChipList *m_clueWords = nullptr;
    QPushButton *m_searchTab = nullptr;
    QPushButton *m_clueTab = nullptr;
    QPushButton *m_actionsTab = nullptr;
    QLabel *m_intro = nullptr;
    QFrame *m_line = nullptr;
    QToolButton *m_close = nullptr;
    std::unique_ptr<ListenInClueTab> m_clue;
};
