#include "thread/ThreadPlacement.h"

#include <sched.h>

int ThreadPlacement::currentCpu()
{
    return sched_getcpu();
}

bool ThreadPlacement::keepOff(int cpu)
{
    if (cpu < 0 || cpu >= CPU_SETSIZE)
        return false;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(cpu, &allowed))
        return false;
    CPU_CLR(cpu, &allowed);
    if (CPU_COUNT(&allowed) == 0)
        return false;
    return sched_setaffinity(0, sizeof allowed, &allowed) == 0;
}
