/*
 * Plays back queued answers in order and counts the starts and stops of requests. install() puts a
 * factory behind create() that records each new source, so a test can reach it through last() and
 * script it before the request starts.
 */
#include "location/ScriptedPositionSource.h"

#include <QPointer>

namespace {

// Does not own the source: once that is destroyed by its parent, last() returns null.
QPointer<ScriptedPositionSource> &lastMade()
{
    static QPointer<ScriptedPositionSource> source;
    return source;
}

} // namespace

ScriptedPositionSource::ScriptedPositionSource(QObject *parent)
    : PositionSource(parent)
{
}

void ScriptedPositionSource::scriptPosition(double latitude, double longitude)
{
    m_script.append({ Kind::Position, { latitude, longitude } });
}

void ScriptedPositionSource::scriptUnavailable()
{
    m_script.append({ Kind::Unavailable, {} });
}

void ScriptedPositionSource::scriptSilence()
{
    m_script.append({ Kind::Silence, {} });
}

void ScriptedPositionSource::install()
{
    PositionSource::setFactory([](QObject *parent) {
        auto *source = new ScriptedPositionSource(parent);
        lastMade() = source;
        return source;
    });
}

ScriptedPositionSource *ScriptedPositionSource::last()
{
    return lastMade();
}

void ScriptedPositionSource::startRequest()
{
    ++m_requests;
    if (m_script.isEmpty())
        return;
    const Answer answer = m_script.takeFirst();
    // Inside startRequest() the base defers these to the event loop.
    switch (answer.kind) {
    case Kind::Position:
        answerPosition(answer.position);
        break;
    case Kind::Unavailable:
        answerUnavailable();
        break;
    case Kind::Silence:
        break;
    }
}

void ScriptedPositionSource::stopRequest()
{
    // Reached through the base's finish(), so the count trails m_requests by one while a request
    // runs.
    ++m_stops;
}
