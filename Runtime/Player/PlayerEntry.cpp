#include "Runtime/Player/PlayerEntry.h"

#include <cstdlib>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"

namespace
{
bool s_ExitCleanupDone = false;
bool s_ExitHandlerRegistered = false;
} // namespace

void RecordMainThreadAndRunStartupCallbacks()
{
    RecordMainThreadID();
    InitializeMemory();
    RunStartupCallbacks();
    s_ExitCleanupDone = false;
    // The run time's exit handling runs the clean-up too; after a normal end
    // it finds it done.
    if (!s_ExitHandlerRegistered)
    {
        s_ExitHandlerRegistered = true;
        std::atexit(RunExitCleanup);
    }
}

void RunExitCleanup()
{
    if (s_ExitCleanupDone)
        return;
    s_ExitCleanupDone = true;
    RunCleanupCallbacks();
    CloseLogFile();
    SetBasePath("");
    ReleaseMemoryManager();
}
