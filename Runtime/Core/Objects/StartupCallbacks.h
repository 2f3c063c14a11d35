#pragma once

// The start-up callback registry.
//
// Globals whose creation must wait until the memory manager is up register a
// (start-up, clean-up) pair here from a static initialiser. The player shell
// runs the start-up callbacks once at process entry, right after the main
// thread is recorded and the memory manager initialised, and the clean-up
// callbacks once at process end, before the memory manager is released.
//
// Contract:
// - The table is a fixed array of kMaxStartupCallbacks entries in zero-
//   initialised storage, so registering from any static initialiser, in any
//   translation-unit order, is safe (nothing here needs a constructor to run).
// - Registration past the end of the table is refused: nothing is stored, the
//   call returns false, and the refusal is counted and reported (as an error)
//   by the next RunStartupCallbacks, when the log can be used.
// - RunStartupCallbacks sorts by ascending priority, then by the entry's row
//   of the engine's start-up table (StartupTableRow), keeping registration
//   order among equal keys, then calls every non-null start-up callback in
//   table order. The row stands for the engine's registration order, which
//   static initialisers spread over several libraries cannot give: the
//   linker lays them out in link order. The count is re-read after each call, so a callback may
//   register further entries; they run in the same pass.
// - RunCleanupCallbacks calls every non-null clean-up callback from the last
//   entry to the first.
// - Main thread only, before any other engine thread exists or after all of
//   them have ended. Nothing here locks.

typedef void (*StartupCallback)();
typedef void (*CleanupCallback)();

enum { kMaxStartupCallbacks = 40 };

// Rows of the engine's start-up table, in the order its pairs are made (and
// the reverse in which they are freed). Registrations from outside the
// engine's table (tools, tests) take kStartupRowUnlisted: after the engine's
// own, in registration order.
enum StartupTableRow
{
    kStartupRowObjectRegistry = 1,
    kStartupRowEventManagerPool = 2,
    kStartupRowConstantStrings = 8,
    kStartupRowMemoryPoolList = 15,
    kStartupRowWebStreamMemory = 22,
    kStartupRowUnlisted = 1000
};

struct StartupCallbackEntry
{
    int priority;
    int row;                 // StartupTableRow
    StartupCallback startup; // may be null
    CleanupCallback cleanup; // may be null
};

// One registry. The engine uses the process-wide instance behind the free
// functions below; tests may use their own.
class StartupCallbackRegistry
{
public:
    // Appends an entry; false (and nothing stored) when the table is full.
    bool Register(StartupCallback startup, CleanupCallback cleanup, int priority, int row = kStartupRowUnlisted);
    void RunStartup();
    void RunCleanup();

    int GetCount() const { return m_Count; }
    int GetRefusedCount() const { return m_Refused; }
    const StartupCallbackEntry& GetEntry(int index) const { return m_Entries[index]; }

    // Forgets every entry and the refusal count (tests only).
    void Reset();

private:
    // No constructor: the process-wide instance lives in zero-initialised
    // static storage and is usable before any dynamic initialiser has run.
    // A local instance must be value-initialised ("StartupCallbackRegistry r {};").
    StartupCallbackEntry m_Entries[kMaxStartupCallbacks];
    int m_Count;
    int m_Refused;
};

bool RegisterStartupCallback(StartupCallback startup, CleanupCallback cleanup, int priority,
                             int row = kStartupRowUnlisted);
void RunStartupCallbacks();
void RunCleanupCallbacks();

StartupCallbackRegistry& GetStartupCallbackRegistry();
// Clears the process-wide table (tests only). Globals whose callbacks were
// registered must then be set up by the test itself.
void ResetStartupCallbacksForTests();
