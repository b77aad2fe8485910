/*
 * Keeps the replacement factory in a function-local static, built on first use, so setFactory()
 * works even during other files' static initialisation.
 */
#include "audio/DefaultMicrophone.h"

#include "audio/DesktopMicrophone.h"

#include <utility>

namespace {

Microphone::Factory &factory()
{
    static Microphone::Factory f;
    return f;
}

} // namespace

std::unique_ptr<Microphone> DefaultMicrophone::make()
{
    if (factory())
        return factory()();
    return std::make_unique<DesktopMicrophone>();
}

void DefaultMicrophone::setFactory(Microphone::Factory f)
{
    factory() = std::move(f);
}
