#pragma once

// On x86 with AVX, code that leaves the upper halves of the vector
// registers in use (Qt 6.4's QHash and metatype registration do, on a
// processor with AVX-512) makes every later SSE instruction of that thread
// slower until a VZEROUPPER, and a thread started meanwhile inherits the
// state. The system SQLite is plain SSE2 code and glibc's AVX-512 string
// functions never clear it: an integrity check ran half again as long, a
// bulk upsert a fifth longer.
namespace WideRegisters {

// The upper halves marked unused; a no-op where there are none.
void clearUpperHalves();

} // namespace WideRegisters
