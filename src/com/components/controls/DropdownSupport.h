#pragma once

#include <QImage>
#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class Stage;
class QAbstractButton;
class QFont;
class QFrame;
class QLabel;
class QWidget;

// What the navigation menu and the option drop-downs share: their pictures,
// the stage they are on, the orientation they last saw and the watch for a
// touch outside them.
namespace Dropdown {

// The drop-down catalogue's picture of the key at the current density class.
QImage icon(const QString &key);
// Replaces the catalogue lookup; empty restores it. A run that draws every
// density class in one process needs pictures the one catalogue of the run
// no longer holds.
void setIconSource(std::function<QImage(const QString &key)> source);

// The stage the widget is on, through its parents; nullptr before it is put
// on one.
Stage *stageOf(const QWidget *widget);

// Has onResize run on every resize of the stage the menu is on now, once per
// stage: a menu moved to another stage stops following the first. followed
// keeps the stage being followed.
void followStage(QWidget *menu, QPointer<Stage> &followed, const std::function<void()> &onResize);

// The menu's panel: white inside a one-pixel box in the menus' border colour.
void setPanelLook(QFrame *menu);
// The menu's font in the captions' family, at px pixels.
QFont captionFont(const QWidget *menu, int px);
// A row rowHeight high with its caption in that font and the menus' text
// colour; picture and caption stand a quarter of the row's height in from
// its sides (indent more on the left) and apart.
void styleRow(QWidget *row, QLabel *caption, const QFont &font, int rowHeight, int indent = 0);
// A row's face: the pressed colour while held, and its line of lineLength
// pixels centred along the foot.
void paintRow(QAbstractButton *row, int lineLength);

} // namespace Dropdown

// The orientation of the last two layout passes. A pass remembers the current
// one first and then reads the stage: landscape when it is wider than high.
class OrientationMemory
{
public:
    static constexpr QLatin1StringView PORTRAIT { "PORTRAIT" };
    static constexpr QLatin1StringView LANDSCAPE { "LANDSCAPE" };

    void remember() { previous = current; }
    void read(const Stage &stage);
    bool changed() const { return previous != current; }

    QString previous = QString(PORTRAIT);
    QString current = QString(PORTRAIT);
};

// Reports a press that lands outside the watched widget and outside an
// optional anchor, anywhere in the watched widget's window, while active.
// The press goes on to whatever it landed on.
class OutsideTouchWatch : public QObject
{
    Q_OBJECT
public:
    explicit OutsideTouchWatch(QWidget *watched);

    void setAnchor(QWidget *anchor) { m_anchor = anchor; }
    QWidget *anchor() const { return m_anchor; }

    void setActive(bool active);
    bool isActive() const { return m_active; }

Q_SIGNALS:
    void touchedOutside();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_watched = nullptr;
    QPointer<QWidget> m_anchor;
    bool m_active = false;
    // A press travels up through the parents of what it hit; it counts once.
    const QEvent *m_lastPress = nullptr;
    QPointer<QWidget> m_lastTarget;
};
