#include "Runtime/Core/Objects/StartupCallbacks.h"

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
