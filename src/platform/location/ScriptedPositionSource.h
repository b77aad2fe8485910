#pragma once

#include "location/PositionSource.h"

#include <QList>
#include <optional>

// A position source for tests: each request takes the next scripted answer
// (a position, unavailable, or silence, which only the time limit ends) and
// gives it from the event loop; with nothing scripted a request stays silent
// until the test answers it by hand.
class ScriptedPositionSource final : public PositionSource
{
    Q_OBJECT
public:
    explicit ScriptedPositionSource(QObject *parent = nullptr);

    void scriptPosition(double latitude, double longitude);
    void scriptUnavailable();
    void scriptSilence();

    // Answers the running request now (nothing without one).
    void answerNow(const GeoPosition &position) { answerPosition(position); }
    void answerNowUnavailable() { answerUnavailable(); }

    int requestCount() const { return m_requests; }
    // Times a request was stopped (after its answer or its time limit).
    int stopCount() const { return m_stops; }

    // Makes create() hand out new scripted sources; the one made last is
    // last(). Call PositionSource::setFactory({}) to undo.
    static void install();
    static ScriptedPositionSource *last();

protected:
    void startRequest() override;
    void stopRequest() override;

private:
    enum class Kind { Position, Unavailable, Silence };
    struct Answer
    {
        Kind kind;
        GeoPosition position;
    };
    QList<Answer> m_script;
    int m_requests = 0;
    int m_stops = 0;
};
