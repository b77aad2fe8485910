#pragma once

#include <QObject>
#include <QStringList>

class QTimer;

// The platform's notice that the device's network changed (an interface came
// up or went down, the device moved between networks). A phone tells the app;
// on a desktop Qt's network information backend (in the network module) does
// when one can be loaded, and otherwise a poll of the interfaces notices the
// change.
class NetworkChangeNotice : public QObject
{
    Q_OBJECT
public:
    enum class Source {
        System, // the desktop's own notices
        Manual, // only notifyChanged() (tests)
    };

    static constexpr int PollIntervalMs = 5000;

    explicit NetworkChangeNotice(Source source = Source::System, QObject *parent = nullptr);

    // Starts listening to the system. Loading a network information backend
    // takes a few milliseconds (the network module, plug-ins, a D-Bus or GLib
    // monitor), so the app starts it after its first paint. Idempotent;
    // nothing for Source::Manual.
    void start();

    // Delivers a notice now.
    void notifyChanged();

    // Whether a network information backend serves the notices (else the
    // interfaces are polled); false for Source::Manual.
    bool usesBackend() const { return m_backend; }

Q_SIGNALS:
    void networkChanged();

private:
    void poll();
    static QStringList interfaceStates();

    Source m_source;
    bool m_started = false;
    QTimer *m_poll = nullptr;
    QStringList m_lastStates;
    bool m_backend = false;
};
