#pragma once

#include <QObject>

#include "events/EventDispatcher.h"

class voiceToTextEvent : public TextEvent
{
public:
    using TextEvent::TextEvent;
};

// Speech recognition, spoken replies and the device description.
class VoiceInput : public QObject, public EventDispatcher<voiceToTextEvent>
{
    Q_OBJECT
public:
    explicit VoiceInput(QObject *parent = nullptr);
};
