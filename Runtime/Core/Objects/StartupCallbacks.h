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
    kStartupRowAnimationBinder = 17,
    kStartupRowAnimationBindingRegistry = 18,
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

// --- The one reset path ------------------------------------------------------
//
// Each file that keeps process-wide state (registries, managers, settings,
// caches) registers, from a static initialiser next to that state, the one
// function that puts it back as it was at process start (for state the
// start-up callbacks make: as right after them). ResetEngineStateForTests
// runs them all, so a test resets the whole engine with one call and test order
// never matters. Only files linked into the program register, and so only
// state that exists is reset.
//
// Order: by descending rank, so that higher layers let go of what they hold
// (objects, managers, streams) before the layers below forget their tables;
// among equal ranks, the later registration first. The start-up callback
// table itself, the memory manager and the main thread's record are not
// reset. The log's listeners are released: a test adds its own after the
// reset.
//
// Main thread, with no other engine thread running. Like the start-up table,
// the reset table is fixed-size zero-initialised storage; a registration past
// its end is refused and reported by the next ResetEngineStateForTests.

typedef void (*StateResetCallback)();

enum { kMaxStateResetCallbacks = 256 };

// Ranks: one band per folder, lowest layer lowest; a file may add 1-9 within
// its band to order itself against a neighbour (higher resets first). In the
// object registry's band: objects are destroyed (+9), the classes' clean-up
// callbacks run (+8), the message handler goes (+7), the class and module
// tables are forgotten (+5), the constant-string table is made anew (+1).
enum StateResetRank
{
    kStateResetPlatform = 0,
    // The graphics device and its tables: reset after the objects, which may
    // still give device resources back while they are destroyed.
    kStateResetGraphicsDevice = 5,
    kStateResetUtilities = 10,
    kStateResetMemory = 20,
    kStateResetThreads = 30,
    kStateResetObjects = 40,
    kStateResetGameObjects = 50,
    kStateResetSerialize = 60,
    kStateResetLoading = 70,
    kStateResetBundles = 80,
    kStateResetSubsystems = 90,
    kStateResetEngine = 100,
    kStateResetPlayer = 110
};

// False (and nothing stored) when the table is full or `reset` is null.
bool RegisterStateReset(StateResetCallback reset, int rank);
// Resets every registered file's process-wide state (tests).
void ResetEngineStateForTests();
// Registered resets (tests of this registry).
int GetStateResetCount();
