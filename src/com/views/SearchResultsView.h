#pragma once

#include "com/model/Class/OptionDataClass.h"
#include "com/views/BrowseFrame.h"
#include "com/views/PushRouter.h"

#include <QLatin1StringView>
#include <QPointer>
#include <QVariantList>
#include <memory>

class StoredItemOpener;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TagScrollRenderer;

// What a search found, newest first in month groups, at most 100 rows: a
// keyword search over every scope or a colour search over notes. From here
// the user searches again, chooses the scopes and colours, opens and
// deletes what was found and goes to the other screens. Pushed by the
// search bar with the trimmed text in `Type`; the stack keeps the text last
// searched in the screen's data, so a rebuilt screen searches for it again.
//
// Answers carry no request id: each one is shown as it arrives, and the
// title names the text of the answer on show.
class SearchResultsView : public BrowseScreen
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "SearchView" };
    static constexpr QLatin1StringView HEADER_NAME { "Search" };
    static constexpr QLatin1StringView SHOW_SEARCH_RESULTS { "SHOW_SEARCH_RESULTS" };
    static constexpr QLatin1StringView COLOR_SEARCH { "ColorSearch" };
    static constexpr QLatin1StringView SEARCH_OPTION_SAVED { "SEARCH_OPTION_SAVED" };
    static constexpr QLatin1StringView NO_RESULTS { "No results found..." };
    static constexpr QLatin1StringView NO_NETWORK {
        "Not connected to any Wifi or data connection..."
    };
    static constexpr QLatin1StringView ADVICE_POPUP { "TakeMorePopup" };
    static constexpr int MAX_ROWS = 100;
    static constexpr int NAME_MAX_LENGTH = 25;

    explicit SearchResultsView(QWidget *parent = nullptr);
    ~SearchResultsView() override;

    static void registerWithUi();
    static const BrowseFrameSettings &frameSettings();
    // Pushed texts; they navigate whether or not a sync runs.
    static PushTable pushTable();

    // The first 25 characters and "..." for a longer name.
    static QString cutName(const QString &name);
    // The advice shown when more than 100 rows were found.
    static QString adviceText(int found);
    // "N matches found for 'text'" or, for a colour answer, "N matches found
    // having selected color".
    static QString titleText(int count, const QString &answerMode);
    // Where the month groups start below the header, by density class.
    static int listOffset(const QString &deviceRes);

    // The row of the match count and the Color and Filter buttons.
    QWidget *topRow() const { return m_topRow; }
    QLabel *topTitle() const { return m_topTitle; }
    QPushButton *btnSearchColor() const { return m_btnSearchColor; }
    QPushButton *btnSearchSetting() const { return m_btnSearchSetting; }
    QScrollArea *dg() const { return m_dg; }
    // The month-group rows made so far, newest month first: a few at once,
    // more as the list is scrolled near its end (each strip likewise makes
    // its cards a few at a time).
    QList<TagScrollRenderer *> rows() const { return m_rows; }

    // The screen's current search text (`Type` of its data).
    QString searchText() const { return m_data.Type; }
    bool isColorSearch() const { return bColorSearch; }
    const QVariantList &colorEntries() const { return colorArray; }
    // The rows of the answer on show, as delivered (cut to 100).
    const QVariantList &searchItems() const { return allSearchItems; }
    // The month groups on show, as the rows got them.
    const QVariantList &monthGroups() const { return arrSorted; }

    // The search started last on this screen and how many it started.
    struct Query
    {
        bool color = false;
        QString text; // as handed to the search, trimmed
        QVariantList colors;
        int started = 0;
    };
    const Query &lastQuery() const { return m_query; }

    void onSearchColorClicked();
    void onSearchSettingClicked();

protected:
    void runFirstQuery() override;
    void runListQuery() override;
    void onScreenMessage(const OptionDataClass &data) override;
    void onDoneOption() override;
    void onNewNoteOption() override { }
    void onGcmRetrieveHandler(const GCMEvent &event) override;
    void onQueryError() override;
    void onDataChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rememberRequest(const TovraAbstractEvent &event);
    void textSearch(const QString &text);
    void searchFor(const QString &text);
    void searchByColor();
    void colorSearch(const QVariantList &colors);
    void showResults(const OptionDataClass &data);
    void showRows();
    // The next few month rows; false when all are made.
    bool moreRows();
    void openItem(const OptionDataClass &data);
    void confirmDelete(const OptionDataClass &data);
    void openNotebook(const OptionDataClass &data);
    void setSearchBarText(const QString &text);
    void keepData();
    void hideLoading();
    ScreenStack *stack() const;

    OptionDataClass m_data;
    Query m_query;
    bool bColorSearch = false;
    QVariantList colorArray;
    QVariantList allSearchItems;
    QVariantList arrSorted;
    QString m_lastRequestType;
    OptionDataClass navDataObj;

    QWidget *m_topRow = nullptr;
    QLabel *m_topTitle = nullptr;
    QPushButton *m_btnSearchColor = nullptr;
    QPushButton *m_btnSearchSetting = nullptr;
    QScrollArea *m_dg = nullptr;
    QWidget *m_dgContent = nullptr;
    QVBoxLayout *m_dgLayout = nullptr;
    QList<TagScrollRenderer *> m_rows;
    std::unique_ptr<StackPushHost> m_pushHost;
    StoredItemOpener *m_opener = nullptr;
};
