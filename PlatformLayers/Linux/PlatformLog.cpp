/*
 * Hands out the installed log, or the static null one while none is installed; the release store
 * pairs with the acquire load.
 */
#include "PlatformLayers/Linux/PlatformLog.h"

#include <atomic>

namespace
{
PlatformLogInterface s_NullLog;
std::atomic<PlatformLogInterface*> s_Installed{nullptr};
} // namespace

PlatformLogInterface& GetPlatformLogInterface()
{
    PlatformLogInterface* installed = s_Installed.load(std::memory_order_acquire);
    return installed ? *installed : s_NullLog;
}

void SetPlatformLogInterface(PlatformLogInterface* owner)
{
    s_Installed.store(owner, std::memory_order_release);
}
