#pragma once

class NativeBridge;

// The bridge the wrappers talk to: the one installed (NativeBridge::install,
// by a test or the screenshot tour), else the desktop bridge, made at the
// first call and kept to the end of the process. Apart from NativeBridge so
// that the seam does not know its desktop implementation.
namespace CurrentBridge {

NativeBridge &instance();

} // namespace CurrentBridge
