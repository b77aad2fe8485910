#pragma once

#include "com/events/AppModelEvent.h"

#include <QWidget>

class NativeSearchInput;
class QFrame;
class QPushButton;
class SearchHost;
class Stage;

// The one search field of the run, kept in AppModel.ctrlSearch. A header
// shows it in place of its title and buttons; the header that holds it is
// its host, and it moves from header to header as each opens search. A
// search starts on Enter (while the field has the focus) or on the search
// icon; the cancel icon empties the field or, when it is empty, closes it.
class SearchBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView SEARCH_VIEW { "SearchView" };
    static constexpr QLatin1StringView SEARCH_TEXT { "SEARCH_TEXT" };
    static constexpr QLatin1StringView NOTE_EDIT { "NOTE_EDIT" };
    static constexpr QLatin1StringView EMPTY_TOAST {
        "\nTovra needs some input to initiate search...\nPlease try again...\n"
    };
    static constexpr int LEFT_MARGIN = 20;

    explicit SearchBar(QWidget *parent = nullptr);
    // Only at the end of the run; AppModel then forgets it.
    ~SearchBar() override;

    // The header holding the bar, or nullptr while no header does.
    SearchHost *host() const;

    // By the density class, read through the host.
    void setFontSize();

    // Enter while the field has the focus.
    void startSearch(const AppModelEvent &event);
    // The two icons.
    void searchTapped();
    void cancelTapped();
    // Runs from the event loop once a search was started.
    void SearchNow();

    NativeSearchInput *const srchText;
    QPushButton *btnSearch() const { return m_btnSearch; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    QFrame *underline() const { return m_underline; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void bldTitle();
    void placeUnderline();
    void onFocusIn();
    void onFocusOut();
    QString trimText();
    // Closes the top pop-up unless it is the sync one; whether one was open.
    bool popupInTheWay();
    void clearFocus();
    Stage *stage() const;
    QString density() const;

    QPushButton *m_btnSearch = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QFrame *m_underline = nullptr;
};
