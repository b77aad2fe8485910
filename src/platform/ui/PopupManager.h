#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class Popup;
class QWidget;

// The open pop-ups of one stage, in opening order (the most recent on top).
// Whoever keeps a pop-up stack of its own follows popupOpened and
// popupClosed; popupClosed comes while the pop-up is still whole.
class PopupManager : public QObject
{
    Q_OBJECT
public:
    explicit PopupManager(QWidget *stage);

    void addPopup(Popup *popup, QWidget *owner, bool modal);
    void removePopup(Popup *popup);

    QList<Popup *> popups() const;
    Popup *topPopup() const;
    bool hasPopups() const { return !m_popups.isEmpty(); }

    // Re-sizes and re-centres every open pop-up for the stage's size.
    void layoutAll();
    void layoutPopup(Popup *popup);

    // A tap outside the top pop-up closes it only when it allows that.
    void outsideTap();

Q_SIGNALS:
    void popupOpened(Popup *popup);
    void popupClosed(Popup *popup);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Open
    {
        QPointer<Popup> popup;
        QPointer<QWidget> cover;
        QMetaObject::Connection ownerLink;
    };
    int indexOf(const Popup *popup) const;
    void restack();

    QWidget *m_stage;
    QList<Open> m_popups;
    bool m_layingOut = false;
};
