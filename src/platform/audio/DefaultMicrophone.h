#pragma once

#include "audio/Microphone.h"

#include <memory>

// The microphone the recorder and the recogniser are given: the factory set
// last (tests, the screenshot tour), else the desktop's default input.
// Apart from Microphone so that the base does not know its desktop
// implementation.
namespace DefaultMicrophone {

std::unique_ptr<Microphone> make();
// Empty: the desktop microphone again.
void setFactory(Microphone::Factory factory);

} // namespace DefaultMicrophone
