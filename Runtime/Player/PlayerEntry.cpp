#include "Runtime/Player/PlayerEntry.h"

#include <cstdlib>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"

namespace
{
// Set by the start-up, cleared by the clean-up: each runs once while the
// other has not.
bool s_StartupRecorded = false;
bool s_ExitHandlerRegistered = false;
} // namespace

void RecordMainThreadAndRunStartupCallbacks()
{
    if (s_StartupRecorded)
        return;
    s_StartupRecorded = true;
    RecordMainThreadID();
    InitializeMemory();
    RunStartupCallbacks();
    // The run time's exit handling runs the clean-up too; after a normal end
    // it finds it done. A fatal error ends the process through the quick
    // form of that handling (ShowFatalErrorAndExit), which runs the clean-up
    // and no static destructors.
    if (!s_ExitHandlerRegistered)
    {
        s_ExitHandlerRegistered = true;
        std::atexit(RunExitCleanup);
        std::at_quick_exit(RunExitCleanup);
    }
}

void RunExitCleanup()
{
    if (!s_StartupRecorded)
        return;
    s_StartupRecorded = false;
    RunCleanupCallbacks();
    ClearBasePath();
    CloseLogFile();
    ReleaseMemoryManager();
}
