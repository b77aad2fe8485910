#pragma once

#include "com/components/controls/DropdownSupport.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLatin1StringView>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// One row of the navigation menu: its picture, caption and, on a group head,
// the arrow that tells whether the group is open. A divider runs under it.
class NavigationMenuRow : public QAbstractButton
{
    Q_OBJECT
public:
    NavigationMenuRow(const QString &name, const QString &caption, const QString &iconKey,
        bool groupHead, bool inGroup, QWidget *parent);

    QString iconKey() const { return m_iconKey; }
    QLabel *picture() const { return m_picture; }
    QLabel *caption() const { return m_caption; }
    // Null on a plain row.
    QLabel *arrow() const { return m_arrow; }
    // "Dropdown" or "Dropup"; empty on a plain row.
    QString arrowKey() const { return m_arrowKey; }
    void setArrow(const QString &key);
    void setDividerLength(int length);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_iconKey;
    QString m_arrowKey;
    QLabel *m_picture = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_arrow = nullptr;
    int m_dividerLength = 0;
};

// The drop-down list under a list screen's header title, from which the user
// jumps to another list. It lives on its host screen as an overlay: the host
// names itself in screenName, tells it its header, places its left edge and
// opens it; a touch outside it makes the host call onChange(). The menu
// itself toggles its two groups, closes on a row tap or a turn of the device
// and asks for the list picked with "NAVIGATOR_CLICKED" on the app bus.
class NavigationDropdownMenu : public QFrame
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAVIGATOR_CLICKED { "NAVIGATOR_CLICKED" };
    static constexpr QLatin1StringView SHOW_PRODUCTIVITY { "SHOW_PRODUCTIVITY" };
    static constexpr QLatin1StringView SHOW_MULTIMEDIA { "SHOW_MULTIMEDIA" };
    static constexpr QLatin1StringView SHOW_CONTACTS { "SHOW_CONTACTS" };
    static constexpr QLatin1StringView SHOW_SHARED_NOTE { "SHOW_SHARED_NOTE" };
    static constexpr QLatin1StringView SIGN_IN_POPUP { "GCMRegisterPopup" };
    static constexpr QLatin1StringView DROPDOWN { "Dropdown" };
    static constexpr QLatin1StringView DROPUP { "Dropup" };

    // Closed, both groups collapsed; row sizes from AppModel.deviceRes now.
    explicit NavigationDropdownMenu(QWidget *host);

    // The host screen's name; decides which group rows a head toggles.
    QString screenName;

    // The host's header: the menu hangs below it and reads its height on
    // every layout pass. Without one a pass stops short.
    void setHostHeader(QWidget *header) { m_header = header; }
    QWidget *hostHeader() const { return m_header; }

    // The host aligns the left edge with its header's title, then opens.
    void setLeftEdge(int x);
    void open();
    bool isOpen() const { return m_open; }

    // Closes the open menu and collapses both groups; nothing while closed.
    void onChange();
    // What a tap on the row of that word does.
    void menuItem_clickHandler(const QString &word);

    // Places and sizes the menu for the stage and the host's header; on a
    // turn of the device since the last pass it runs onChange(). Runs on
    // opening and whenever the stage changes size.
    void updateLayout();

    // The rows from top to bottom: "hNotebook" ... "hVideo".
    static QStringList rowNames();
    NavigationMenuRow *row(const QString &name) const;
    // The rows that show, from top to bottom.
    QStringList shownRows() const;
    QScrollArea *list() const { return m_list; }
    QString orientation() const { return m_orientation.current; }
    QString previousOrientation() const { return m_orientation.previous; }
    int dividerLength() const { return m_dividerLength; }
    int rowHeight() const { return m_rowHeight; }
    int textSize() const { return m_textSize; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggleGroup(const QString &head);
    void collapseGroups();
    void close();
    void fitToContent();
    void openSignIn();
    void followStage();

    QPointer<QWidget> m_header;
    QPointer<Stage> m_followedStage;
    QScrollArea *m_list = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<NavigationMenuRow *> m_rowList;
    OrientationMemory m_orientation;
    bool m_open = false;
    int m_rowHeight = 0;
    int m_textSize = 0;
    int m_dividerLength = 0;
    // -1: no pass has measured the room yet.
    int m_maxListHeight = -1;
};
