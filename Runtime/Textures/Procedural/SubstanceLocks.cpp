/*
 * Picks a lock waiter's next pause from its look count alone, statelessly.
 */
#include "Runtime/Textures/Procedural/SubstanceLocks.h"

void WaitForSubstanceLock(int look)
{
    if (look < 256)
        PlatformCpuRelax();
    else if (look < 4096)
        PlatformYieldThread();
    else
        PlatformSleepMicroseconds(100);
}
