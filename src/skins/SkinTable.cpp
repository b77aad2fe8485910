/*
 * Resolves a state name into the look a painter draws with. SkinTable::look finds the state,
 * collects the parts it shows and folds the matching changes into one opacity and a map of values.
 * Painters then read that map through number and color, passing the resting value to use where no
 * change applied.
 */
#include "skins/SkinTable.h"

namespace {

bool appliesTo(const QStringList &in, const SkinState &state)
{
    // One hit on the state's own name or on any of its groups is enough; an empty list matches
    // nothing, so callers that treat empty as every state must test for it first.
    if (in.contains(state.name))
        return true;
    for (const QString &group : state.groups) {
        if (in.contains(group))
            return true;
    }
    return false;
}

} // namespace

qreal SkinLook::number(const QString &target, qreal resting) const
{
    const auto it = values.constFind(target);
    return it == values.cend() ? resting : it->toReal();
}

QColor SkinLook::color(const QString &target, const QColor &resting) const
{
    const auto it = values.constFind(target);
    return it == values.cend() ? resting : it->value<QColor>();
}

// The order of the lists matters: the first state is the fallback in look, and later changes
// override earlier ones.
SkinTable::SkinTable(QList<SkinState> states, QList<SkinPart> parts, QList<SkinChange> changes)
    : m_states(std::move(states))
    , m_parts(std::move(parts))
    , m_changes(std::move(changes))
{
}

QStringList SkinTable::stateNames() const
{
    QStringList names;
    for (const SkinState &s : m_states)
        names << s.name;
    return names;
}

bool SkinTable::hasState(const QString &name) const
{
    for (const SkinState &s : m_states) {
        if (s.name == name)
            return true;
    }
    return false;
}

SkinLook SkinTable::look(const QString &state) const
{
    // Starts from the first state so an unknown name still resolves. A table without states yields
    // the default look, with opacity 1 and no parts.
    const SkinState *found = m_states.isEmpty() ? nullptr : &m_states.first();
    for (const SkinState &s : m_states) {
        if (s.name == state)
            found = &s;
    }
    SkinLook look;
    if (!found)
        return look;
    look.state = found->name;
    for (const SkinPart &part : m_parts) {
        if (part.includeIn.isEmpty() || appliesTo(part.includeIn, *found))
            look.shownParts << part.name;
    }
    for (const SkinChange &change : m_changes) {
        if (!appliesTo(change.in, *found))
            continue;
        // Alpha goes to the opacity instead of the map because it belongs to the whole skin;
        // insert replaces an earlier value for the same target.
        if (change.target == QLatin1String("alpha"))
            look.opacity = change.value.toReal();
        else
            look.values.insert(change.target, change.value);
    }
    return look;
}

QString toggleStateName(bool enabled, bool down, bool over, bool selected)
{
    // Disabled beats down, and down beats over: a disabled, pressed, selected control is
    // "disabledAndSelected". The results must match the tables' state names, or look falls back to
    // the first state.
    QString name = !enabled ? QStringLiteral("disabled")
        : down              ? QStringLiteral("down")
        : over              ? QStringLiteral("over")
                            : QStringLiteral("up");
    if (selected)
        name += QLatin1String("AndSelected");
    return name;
}
