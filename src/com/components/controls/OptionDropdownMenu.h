#pragma once

#include "com/components/controls/DropdownSupport.h"
#include "com/components/renderers/MenuOptionRenderer.h"

#include <QFrame>
#include <QLatin1StringView>
#include <QList>
#include <QPointer>

class QVBoxLayout;

// A small drop-down of four fixed rows that a host screen opens under one of
// its buttons (the anchor). A tap on a row raises "HIDE_MENU" on AppModel,
// which closes every open option drop-down, and then reports the row's word
// on the app bus as an option click; the host acts on the word.
//
// The host calls setMenuOptions() before every opening, places the menu and
// opens it. "HIDE_MENU", a touch outside the menu and its anchor, and a turn
// of the device while open close it and end its "HIDE_MENU" subscription;
// the host's own close() leaves the subscription for the next
// setMenuOptions() or "HIDE_MENU" to end.
class OptionDropdownMenu : public QFrame
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView OPTION_CLICKED { "OPTION_CLICKED" };
    static constexpr QLatin1StringView NOTE_EDIT { "NOTE_EDIT" };

    // Closed, without rows or subscription, as an overlay of the host.
    OptionDropdownMenu(const QString &name, const QList<MenuOptionData> &options, QWidget *host);

    // Takes one fresh "HIDE_MENU" subscription, gives the list its records
    // and builds the rows anew.
    void setMenuOptions();

    // The control the menu hangs from; a touch on it does not close the menu.
    void setAnchor(QWidget *anchor);
    QWidget *anchor() const;

    void open();
    void close();
    bool isOpen() const { return m_open; }
    bool hasHideMenuSubscription() const { return m_hideMenuListener != 0; }

    // Reads the orientation; closes the open menu when the device turned
    // since the previous pass. Runs on opening and whenever the stage
    // changes size.
    void updateLayout();

    // The fixed records, and those the list holds (none before the first
    // setMenuOptions()).
    const QList<MenuOptionData> &options() const { return m_options; }
    const QList<MenuOptionData> &listData() const { return m_listData; }
    QList<MenuOptionRenderer *> rows() const { return m_rowWidgets; }
    QString orientation() const { return m_orientation.current; }
    QString previousOrientation() const { return m_orientation.previous; }

private:
    void rowTapped(const QString &type);
    // The ways of closing that end the subscription.
    void hideMenu();
    void unsubscribe();
    void rebuildRows();
    void followStage();

    QList<MenuOptionData> m_options;
    QList<MenuOptionData> m_listData;
    QList<MenuOptionRenderer *> m_rowWidgets;
    QVBoxLayout *m_column = nullptr;
    OutsideTouchWatch *m_outside = nullptr;
    OrientationMemory m_orientation;
    QPointer<Stage> m_followedStage;
    quint64 m_hideMenuListener = 0;
    bool m_open = false;
};

// Picture, video, audio clip or file, for the note and chat screens.
class AttachDropdownMenu : public OptionDropdownMenu
{
    Q_OBJECT
public:
    explicit AttachDropdownMenu(QWidget *host);
    static QList<MenuOptionData> menuOptions();
};

// The note screen's extras: event, to-do list, notebook, web link.
class CreateNoteDropdownMenu : public OptionDropdownMenu
{
    Q_OBJECT
public:
    explicit CreateNoteDropdownMenu(QWidget *host);
    static QList<MenuOptionData> menuOptions();
};

// The tag screen's filter of the kinds of tagged items shown.
class ContextDropdownMenu : public OptionDropdownMenu
{
    Q_OBJECT
public:
    explicit ContextDropdownMenu(QWidget *host);
    static QList<MenuOptionData> menuOptions();
};
