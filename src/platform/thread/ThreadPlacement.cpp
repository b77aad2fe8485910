/*
 * Reads a thread's affinity mask, clears one CPU in it and writes it back.
 */
#include "thread/ThreadPlacement.h"

#include <pthread.h>
#include <sched.h>

int ThreadPlacement::currentCpu()
{
    return sched_getcpu();
}

bool ThreadPlacement::keepOff(std::thread::native_handle_type thread, int cpu)
{
    if (cpu < 0 || cpu >= CPU_SETSIZE)
        return false;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (pthread_getaffinity_np(thread, sizeof allowed, &allowed) != 0 || !CPU_ISSET(cpu, &allowed))
        return false;
    CPU_CLR(cpu, &allowed);
    // A thread allowed only CPU 2 and asked to keep off 2 keeps its mask.
    if (CPU_COUNT(&allowed) == 0)
        return false;
    return pthread_setaffinity_np(thread, sizeof allowed, &allowed) == 0;
}
