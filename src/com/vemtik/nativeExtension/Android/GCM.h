#pragma once

#include <QObject>

#include "events/EventDispatcher.h"

// Answers to requests (and transfer progress) arrive as "Register", notices
// pushed by the server as "Retrieve".
class GCMEvent : public TextEvent
{
public:
    static constexpr auto REGISTER = "Register";
    static constexpr auto RETRIEVE = "Retrieve";
    using TextEvent::TextEvent;
};

// The server transport over the native push context.
class GCM : public QObject, public EventDispatcher<GCMEvent>
{
    Q_OBJECT
public:
    explicit GCM(QObject *parent = nullptr);
};
