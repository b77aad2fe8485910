#include "com/events/TovraEvent.h"

#include <stdexcept>

namespace {

std::shared_ptr<TovraEvent> &currentBus()
{
    static std::shared_ptr<TovraEvent> bus;
    return bus;
}

} // namespace

TovraEvent::TovraEvent(const Token *token)
    : TovraEvent(checkConstruction(token))
{
}

const TovraEvent::Token &TovraEvent::ownToken()
{
    static const Token token;
    return token;
}

TovraEvent::Checked TovraEvent::checkConstruction(const Token *token)
{
    if (token != &ownToken())
        throw std::logic_error(SINGLETON_ERROR.data());
    return {};
}

TovraEvent &TovraEvent::getInstance()
{
    auto &bus = currentBus();
    if (!bus)
        bus = std::make_shared<TovraEvent>(&ownToken());
    return *bus;
}

void TovraEvent::destroyInstance()
{
    auto &bus = currentBus();
    if (!bus)
        return;
    bus->removeAllListeners();
    bus.reset();
}

bool TovraEvent::broadcast(const QString &type, std::any payload)
{
    // A handler may call destroyInstance; the bus must outlive this call.
    const auto keepAlive = shared_from_this();
    return dispatchEvent(TovraAbstractEvent(type, std::move(payload)));
}

bool TovraEvent::broadcast(const QString &type, const char *text)
{
    return broadcast(type, std::any(QString::fromUtf8(text)));
}
