#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class Popup;
class QWidget;

// The open pop-ups of one stage, in opening order (the most recent on top).
// Whoever keeps a pop-up stack of its own follows popupOpened, popupClosed
// and popupDestroyed: each pop-up that opens leaves by exactly one of the two.
class PopupManager : public QObject
{
    Q_OBJECT
public:
    // What popupDestroyed names a pop-up by: compared, never dereferenced.
    static quintptr identityOf(const QObject *object) { return quintptr(object); }

    explicit PopupManager(QWidget *stage);
    // Closes what is still open, while the pop-ups are whole.
    ~PopupManager() override;

    // The pop-ups of the stage that holds widget, or of the current stage
    // when widget is on none (or null); null while there is no stage. The
    // stage installs how it is found (Stage.cpp), so a pop-up opens without
    // knowing the stage.
    using Finder = PopupManager *(*)(const QWidget *widget);
    static void setFinder(Finder finder);
    static PopupManager *of(const QWidget *widget);

    QWidget *stage() const { return m_stage; }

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
    // The pop-up is whole here.
    void popupClosed(Popup *popup);
    // An open pop-up was deleted outright and only its base part is left; it
    // is named by its name and identityOf(), never handed out.
    void popupDestroyed(const QString &name, quintptr identity);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class Popup;
    // From the base part of a pop-up deleted while open.
    void forgetDestroyed(Popup *popup);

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
