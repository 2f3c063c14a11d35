#include "Runtime/Core/Objects/StartupCallbacks.h"

#include "PlatformLayers/Linux/SystemInfo.h"
#include "PlatformLayers/Linux/TerminationSignals.h"
#include "Runtime/Core/Utilities/ApplicationFolders.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Interfaces/OwnerInterfaces.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

// Zero-initialised before any dynamic initialiser of any translation unit.
static StartupCallbackRegistry s_StartupCallbacks;

bool StartupCallbackRegistry::Register(StartupCallback startup, CleanupCallback cleanup, int priority, int row)
{
    if (m_Count >= kMaxStartupCallbacks)
    {
        // Static initialisers may run before the log exists: count it here,
        // report it when the callbacks are run.
        ++m_Refused;
        return false;
    }
    StartupCallbackEntry& entry = m_Entries[m_Count++];
    entry.priority = priority;
    entry.row = row;
    entry.startup = startup;
    entry.cleanup = cleanup;
    return true;
}

void StartupCallbackRegistry::RunStartup()
{
    if (m_Refused > 0)
    {
        ErrorString(Format("Start-up callback table is full (%d entries): %d registration(s) were refused",
                           int(kMaxStartupCallbacks), m_Refused));
    }

    // Stable insertion sort: at most 40 entries, no allocation.
    for (int i = 1; i < m_Count; ++i)
    {
        StartupCallbackEntry moving = m_Entries[i];
        int j = i;
        while (j > 0 && (m_Entries[j - 1].priority > moving.priority ||
                         (m_Entries[j - 1].priority == moving.priority && m_Entries[j - 1].row > moving.row)))
        {
            m_Entries[j] = m_Entries[j - 1];
            --j;
        }
        m_Entries[j] = moving;
    }

    // m_Count is re-read on every step: a callback may register more entries.
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].startup)
            m_Entries[i].startup();
    }
}

void StartupCallbackRegistry::RunCleanup()
{
    for (int i = m_Count - 1; i >= 0; --i)
    {
        if (m_Entries[i].cleanup)
            m_Entries[i].cleanup();
    }
}

void StartupCallbackRegistry::Reset()
{
    for (StartupCallbackEntry& entry : m_Entries)
        entry = StartupCallbackEntry {};
    m_Count = 0;
    m_Refused = 0;
}

bool RegisterStartupCallback(StartupCallback startup, CleanupCallback cleanup, int priority, int row)
{
    return s_StartupCallbacks.Register(startup, cleanup, priority, row);
}

void RunStartupCallbacks()
{
    s_StartupCallbacks.RunStartup();
}

void RunCleanupCallbacks()
{
    s_StartupCallbacks.RunCleanup();
}

StartupCallbackRegistry& GetStartupCallbackRegistry()
{
    return s_StartupCallbacks;
}

void ResetStartupCallbacksForTests()
{
    s_StartupCallbacks.Reset();
}

// --- The one reset path ------------------------------------------------------

namespace
{
struct StateResetEntry
{
    int rank;
    StateResetCallback reset;
};

// Zero-initialised before any dynamic initialiser, like the start-up table.
struct StateResetTable
{
    StateResetEntry entries[kMaxStateResetCallbacks];
    int count;
    int refused;
};
StateResetTable s_StateResets;
} // namespace

// The layers below this one cannot reach the registry: their resets are
// registered here, so every program that has the registry resets them too.
// The main thread's record is not reset: the process entry makes it once, and
// a thread that asked first after a reset would take the main thread's place
// (and its allocator's release at exit).
namespace
{
// A termination request a test left pending is taken and dropped.
void DropTerminationRequest()
{
    TakeTerminationRequest();
}

const bool s_LowerLayerResetsRegistered = RegisterStateReset(ResetSystemFolderCacheForTests, kStateResetPlatform) &&
                                          RegisterStateReset(DropTerminationRequest, kStateResetPlatform) &&
                                          RegisterStateReset(ResetLogStateForTests, kStateResetUtilities) &&
                                          RegisterStateReset(ResetApplicationFoldersForTests, kStateResetUtilities) &&
                                          RegisterStateReset(ClearCollectedErrorDetails, kStateResetUtilities) &&
                                          RegisterStateReset(RestoreNullOwnerInterfacesForTests, kStateResetUtilities + 5);
} // namespace

bool RegisterStateReset(StateResetCallback reset, int rank)
{
    if (!reset)
        return false;
    if (s_StateResets.count >= kMaxStateResetCallbacks)
    {
        ++s_StateResets.refused;
        return false;
    }
    s_StateResets.entries[s_StateResets.count++] = StateResetEntry {rank, reset};
    return true;
}

void ResetEngineStateForTests()
{
    if (s_StateResets.refused > 0)
    {
        ErrorString(Format("State reset table is full (%d entries): %d registration(s) were refused",
                           int(kMaxStateResetCallbacks), s_StateResets.refused));
    }
    // Highest rank first; among equal ranks the later registration first. The
    // table is not reordered, so registration order stays as it was.
    bool done[kMaxStateResetCallbacks] = {};
    for (int n = 0; n < s_StateResets.count; ++n)
    {
        int next = -1;
        for (int i = s_StateResets.count - 1; i >= 0; --i)
        {
            if (!done[i] && (next < 0 || s_StateResets.entries[i].rank > s_StateResets.entries[next].rank))
                next = i;
        }
        done[next] = true;
        s_StateResets.entries[next].reset();
    }
}

int GetStateResetCount()
{
    return s_StateResets.count;
}
