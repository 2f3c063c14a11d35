#include "Runtime/Player/PlayerEntry.h"

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"

namespace
{
bool s_ExitCleanupDone = false;
}

void RecordMainThreadAndRunStartupCallbacks()
{
    RecordMainThreadID();
    InitializeMemory();
    RunStartupCallbacks();
    s_ExitCleanupDone = false;
}

void RunExitCleanup()
{
    if (s_ExitCleanupDone)
        return;
    s_ExitCleanupDone = true;
    RunCleanupCallbacks();
    ClearBasePath();
    CloseLogFile();
    ReleaseMemoryManager();
}
