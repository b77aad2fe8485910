#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A skin's states written as data: the named states with their groups, the
// parts that only some states show, and what each state changes. A painter
// never asks which state it is in; it asks the resolved look.
//
// Parts and changes name the states they apply to by state name or by group
// name ("selectedStates"). A change sets "part.property" to a value, or the
// whole skin's "alpha". Changes apply in table order, so a later row wins.
struct SkinState
{
    QString name;
    QStringList groups;
};

struct SkinPart
{
    QString name;
    QStringList includeIn; // empty: every state
};

struct SkinChange
{
    QStringList in;
    QString target; // "alpha" for the whole skin, else "part.property"
    QVariant value;
};

// One state resolved: what a painter draws with.
class SkinLook
{
public:
    QString state;
    qreal opacity = 1.0;
    QStringList shownParts;
    QHash<QString, QVariant> values;

    bool shows(const QString &part) const { return shownParts.contains(part); }
    qreal number(const QString &target, qreal resting) const;
    QColor color(const QString &target, const QColor &resting) const;
};

class SkinTable
{
public:
    SkinTable(QList<SkinState> states, QList<SkinPart> parts, QList<SkinChange> changes);

    const QList<SkinState> &states() const { return m_states; }
    QStringList stateNames() const;
    bool hasState(const QString &name) const;
    // An unknown name gets the first state's look.
    SkinLook look(const QString &state) const;

private:
    QList<SkinState> m_states;
    QList<SkinPart> m_parts;
    QList<SkinChange> m_changes;
};

// The eight states of toggles (check boxes, radio buttons, bar buttons):
// the runtime's flags of a control, named as the tables name them.
QString toggleStateName(bool enabled, bool down, bool over, bool selected);
