#include "sqlite/WideRegisters.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace {

__attribute__((target("avx"))) void zeroUpper()
{
    _mm256_zeroupper();
}

} // namespace

void WideRegisters::clearUpperHalves()
{
    // Initialised here too, should a statement run before static
    // initialisation is over.
    static const bool hasAvx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    if (hasAvx)
        zeroUpper();
}
#else
void WideRegisters::clearUpperHalves() { }
#endif
