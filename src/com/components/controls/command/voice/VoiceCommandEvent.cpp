/*
 * Keeps the bus in a function-local shared pointer: getInstance makes it when the pointer is
 * empty, destroyInstance drops it, and the next getInstance makes a new one.
 */
#include "com/components/controls/command/voice/VoiceCommandEvent.h"

#include <stdexcept>

namespace {

std::shared_ptr<VoiceCommandEvent> &currentBus()
{
    static std::shared_ptr<VoiceCommandEvent> bus;
    return bus;
}

} // namespace

VoiceCommandEvent::VoiceCommandEvent(const Token *token)
    : VoiceCommandEvent(checkConstruction(token))
{
}

const VoiceCommandEvent::Token &VoiceCommandEvent::ownToken()
{
    static const Token token;
    return token;
}

VoiceCommandEvent::Checked VoiceCommandEvent::checkConstruction(const Token *token)
{
    // Addresses are compared, so any other Token object fails too, and it does so before the bus
    // is constructed.
    if (token != &ownToken())
        throw std::logic_error(SINGLETON_ERROR.data());
    return {};
}

VoiceCommandEvent &VoiceCommandEvent::getInstance()
{
    auto &bus = currentBus();
    if (!bus)
        bus = std::make_shared<VoiceCommandEvent>(&ownToken());
    return *bus;
}

void VoiceCommandEvent::destroyInstance()
{
    auto &bus = currentBus();
    if (!bus)
        return;
    bus->removeAllListeners();
    bus.reset();
}

bool VoiceCommandEvent::broadcast(const QString &type, std::any payload)
{
    // A listener may call destroyInstance during the dispatch; this extra reference keeps the bus
    // alive until dispatchEvent returns.
    const auto keepAlive = shared_from_this();
    return dispatchEvent(TovraAbstractEvent(type, std::move(payload)));
}
