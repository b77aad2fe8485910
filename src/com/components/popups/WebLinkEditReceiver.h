#pragma once

#include <QObject>

class Stage;
class TovraAbstractEvent;

// Stores a web link changed in the link editor ("WEBLINK" /
// "SAVE_OLD_WEBLINK") whenever the active screen is not the note screen, so
// a link edited from a card on any list screen is kept; the note screen
// stores its own. Made once at start-up; no screen needs to know of it.
class WebLinkEditReceiver : public QObject
{
    Q_OBJECT
public:
    // The app's one receiver, made on the first call; a later call has it
    // follow the current stage and bus too.
    static void install();

    // Listens on the current bus, and again on each change of the current
    // stage's screens (a screen may start a new bus as it opens).
    explicit WebLinkEditReceiver(QObject *parent = nullptr);

private:
    void follow(Stage *stage);
    void subscribe();
    void onTovraEvent(const TovraAbstractEvent &event);
};
