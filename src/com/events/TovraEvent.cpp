/*
 * Turns UTF-8 text into a QString payload and broadcasts it.
 */
#include "com/events/TovraEvent.h"

bool TovraEvent::broadcast(const QString &type, const char *text)
{
    // The explicit std::any selects the inherited overload.
    return broadcast(type, std::any(QString::fromUtf8(text)));
}
