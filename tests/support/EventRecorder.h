#pragma once

#include <QList>
#include <QObject>
#include <QString>

// A listener that keeps every event it hears as "type: data", in order.
template <typename Event> class EventRecorder : public QObject
{
public:
    void record(const Event &event)
    {
        heard.append(event.type() + QStringLiteral(": ") + event.data);
    }

    // Subscribes record() to each type on the dispatcher.
    template <typename Dispatcher> void listenTo(Dispatcher &dispatcher, const QStringList &types)
    {
        for (const QString &type : types)
            dispatcher.addEventListener(type, this, &EventRecorder::record);
    }

    QStringList heard;
};
