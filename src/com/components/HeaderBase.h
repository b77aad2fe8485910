#pragma once

#include "com/components/SearchHost.h"

#include <QFrame>
#include <QPointer>
#include <QString>

class ListenInController;
class QHBoxLayout;
class QLabel;
class QToolButton;
class SearchBar;
class SoftKeyboardEvent;

// What the list screens' header and the note screen's header share: a left
// part with the back control (the app's logo) and a title, a row of named
// buttons `hg`, and the two other looks that take the place of title and
// row: the one search bar of the app (AppModel.ctrlSearch), which a header
// only holds while it shows it, and the header's own voice control, made on
// first use and kept, hidden, between uses.
//
// A button's object name is the word that decides its tap. While a pop-up is
// open (AppModel.popupArray) neither the buttons nor the back control do
// anything. Pressing a button or the back control highlights it.
class HeaderBase : public QFrame, public SearchHost
{
    Q_OBJECT
public:
    enum class Look { Normal, Searching, Listening };

    ~HeaderBase() override;

    // Back to the normal look: title and row shown, the search bar hidden
    // with its text cleared, the voice control stopped and hidden.
    void unLoadSearch() override;

    Look look() const;
    QWidget *hg() const { return m_hg; }
    QWidget *leftPart() const { return m_left; }
    QToolButton *backControl() const { return m_back; }
    // Null until the voice control is first used.
    ListenInController *ctrlListenIn() const { return m_ctrlListenIn; }
    // The button of that name in the row; null when there is none.
    QToolButton *button(const QString &name) const;
    // The header catalogue key a button shows; "" when it shows none.
    static QString iconKeyOf(const QToolButton *button);

    static constexpr QLatin1StringView SEARCH { "Search" };
    static constexpr QLatin1StringView LISTEN_IN { "ListenIn" };
    static constexpr QLatin1StringView BACK { "btnBack" };

protected:
    explicit HeaderBase(QWidget *parent = nullptr);

    // Adds a button to the row, hidden ones taking no room.
    QToolButton *addButton(const QString &name);
    void setIcon(QToolButton *button, const QString &key);
    // The density class decides the logo, the title's size and the buttons'
    // width.
    void applyDensity(QWidget *title);
    // Runs once, when the header is first polished (just before it first
    // shows): the hosting screen has set what it sets by then.
    virtual void onCreationComplete() { }
    bool event(QEvent *event) override;

    // The title control that searching and listening hide.
    virtual QWidget *titleControl() const = 0;
    virtual QString listenInScreenName() const = 0;
    // A button other than Search and ListenIn, tapped with no pop-up open.
    virtual void onButton(const QString &name) = 0;
    // The back control with no pop-up, no search bar shown and more than one
    // screen on the stack.
    virtual void onBack() = 0;

private:
    void buttonTapped();
    void backTapped();
    void openSearch();
    void openListenIn();
    void showTitleAndRow(bool shown);
    void onKeyboardClose(const SoftKeyboardEvent &event);
    bool holdsSearchBar() const;

    QWidget *m_left = nullptr;
    QHBoxLayout *m_leftLayout = nullptr;
    QToolButton *m_back = nullptr;
    QWidget *m_hg = nullptr;
    QHBoxLayout *m_hgLayout = nullptr;
    ListenInController *m_ctrlListenIn = nullptr;
    bool m_created = false;
    bool m_destroying = false;
};
