#include "thread/ThreadPlacement.h"

#include <pthread.h>
#include <sched.h>

namespace {

bool keepOff(int cpu, auto get, auto set)
{
    if (cpu < 0 || cpu >= CPU_SETSIZE)
        return false;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (!get(allowed) || !CPU_ISSET(cpu, &allowed))
        return false;
    CPU_CLR(cpu, &allowed);
    if (CPU_COUNT(&allowed) == 0)
        return false;
    return set(allowed);
}

} // namespace

int ThreadPlacement::currentCpu()
{
    return sched_getcpu();
}

bool ThreadPlacement::keepOff(int cpu)
{
    return ::keepOff(
        cpu, [](cpu_set_t &set) { return sched_getaffinity(0, sizeof set, &set) == 0; },
        [](const cpu_set_t &set) { return sched_setaffinity(0, sizeof set, &set) == 0; });
}

bool ThreadPlacement::keepOff(std::thread::native_handle_type thread, int cpu)
{
    return ::keepOff(
        cpu,
        [thread](cpu_set_t &set) { return pthread_getaffinity_np(thread, sizeof set, &set) == 0; },
        [thread](const cpu_set_t &set) {
            return pthread_setaffinity_np(thread, sizeof set, &set) == 0;
        });
}
