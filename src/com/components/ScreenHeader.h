#pragma once

#include "com/components/HeaderBase.h"

#include <QImage>

class QLabel;
class QPushButton;

// The header of the list screens: the back control, the title `lblNav`
// (text and a down arrow) that asks for the navigation menu, and the row of
// the screen's add button, new note, add contact, search and voice control.
// Which title and buttons show is chosen once, from `screenName`, when the
// header is created (first polished); taps other than search and the voice
// control go to the hosting screen on the bus as "Tovra_Event".
class ScreenHeader : public HeaderBase
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView DONE { "Done" };
    static constexpr QLatin1StringView NEW_NOTE { "NewNote" };
    static constexpr QLatin1StringView ADD_CONTACT { "AddContact" };
    static constexpr QLatin1StringView NAVIGATION_MENU { "NavigationMenu" };

    explicit ScreenHeader(QWidget *parent = nullptr);

    // Set by the hosting screen before the header first shows. A later change
    // reaches only a voice control made afterwards.
    QString screenName;

    // The title; a screen that switches modes rewrites it itself.
    QLabel *label1() const { return m_label1; }
    // Its horizontal position places the navigation menu.
    QPushButton *lblNav() const { return m_lblNav; }
    QToolButton *btnDone() const { return m_btnDone; }
    QToolButton *btnNewNote() const { return m_btnNewNote; }
    QToolButton *btnAddContact() const { return m_btnAddContact; }
    QToolButton *btnSearch() const { return m_btnSearch; }
    QToolButton *btnListenIn() const { return m_btnListenIn; }

    // The title's down arrow in four sizes; the density class picks one.
    const QImage drop16;
    const QImage drop20;
    const QImage drop24;
    const QImage drop32;
    const QImage &shownDrop() const;

protected:
    void onCreationComplete() override;
    QWidget *titleControl() const override;
    QString listenInScreenName() const override { return screenName; }
    void onButton(const QString &name) override;
    void onBack() override;

private:
    void configure();
    void titleTapped();

    QPushButton *m_lblNav = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_arrow = nullptr;
    QToolButton *m_btnDone = nullptr;
    QToolButton *m_btnNewNote = nullptr;
    QToolButton *m_btnAddContact = nullptr;
    QToolButton *m_btnSearch = nullptr;
    QToolButton *m_btnListenIn = nullptr;
};
