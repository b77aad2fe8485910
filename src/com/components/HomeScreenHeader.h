#pragma once

#include "com/components/SearchHost.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class ListenInController;
class QHBoxLayout;
class QLabel;
class QPushButton;
class SearchBar;
class SoftKeyboardEvent;
class Stage;

// What the home screen offers its header: the drawer toggle.
class HomeMenuHost
{
public:
    virtual ~HomeMenuHost() = default;
    virtual void menuClick_Handler() = 0;
};

// The bar across the top of the home screen: the drawer control with the
// app's icon, the title, and the search, ListenIn and new-note buttons.
// Search and ListenIn show the shared search bar or the header's voice
// control in place of the title and the buttons. Every tap is ignored while
// a pop-up is open.
class HomeScreenHeader : public QWidget, public SearchHost
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NOTE_VIEW { "CreateNoteView" };
    static constexpr QLatin1StringView CREATE_NOTE { "CREATE_NOTE" };
    static constexpr QLatin1StringView NOTE { "NOTE" };
    static constexpr QLatin1StringView LISTEN_IN_SCREEN { "Homescreen" };
    static constexpr QLatin1StringView TITLE { "Tovra" };

    explicit HomeScreenHeader(QWidget *parent = nullptr);
    // Lets go of the shared search bar first, so that it outlives the header.
    ~HomeScreenHeader() override;

    void unLoadSearch() override;

    // The four tap targets.
    void drawerTapped();
    void searchTapped();
    void listenInTapped();
    void newNoteTapped();

    bool isSearching() const;
    bool isListening() const;

    QPushButton *drawer() const { return m_drawer; }
    QLabel *imgBack() const { return m_imgBack; }
    QLabel *appIcon() const { return m_appIcon; }
    QLabel *titleLabel() const { return m_title; }
    QWidget *titleRow() const { return m_titleRow; }
    QWidget *buttonRow() const { return m_buttonRow; }
    QPushButton *btnSearch() const { return m_btnSearch; }
    QPushButton *btnListenIn() const { return m_btnListenIn; }
    QPushButton *btnNewNote() const { return m_btnNewNote; }
    // Null until ListenIn is first tapped.
    ListenInController *ctrlListenIn() const { return m_listenIn; }

    // The drawer control's picture at a density class, drawn once a run; a
    // start draws it on a helper thread before the header asks.
    static QImage drawerPicture(const QString &density);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyDensity();
    void listenForKeyboard();
    void onKeyboard(const SoftKeyboardEvent &event);
    void showNormalParts(bool shown);
    bool holdsSearchBar() const;
    HomeMenuHost *menuHost() const;

    QPushButton *m_drawer = nullptr;
    QLabel *m_imgBack = nullptr;
    QLabel *m_appIcon = nullptr;
    QWidget *m_titleRow = nullptr;
    QHBoxLayout *m_titleLayout = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_buttonRow = nullptr;
    QPushButton *m_btnSearch = nullptr;
    QPushButton *m_btnListenIn = nullptr;
    QPushButton *m_btnNewNote = nullptr;
    ListenInController *m_listenIn = nullptr;
    QPointer<Stage> m_stage;
    bool m_closing = false;
};
