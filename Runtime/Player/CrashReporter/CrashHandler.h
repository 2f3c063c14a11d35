#pragma once

// The player's own crash filter: on a fatal signal it first writes the
// crashing thread's call stack into the player log, between
// "\n========== OUTPUTING STACK TRACE ==================\n\n" and
// "\n========== END OF STACKTRACE ===========\n\n", native frames named by the
// loader's symbols and JIT-compiled script frames by the scripting runtime,
// then hands the crash to the installed crash reporter.
//
// Runs on the crashing thread inside a signal handler: fixed-size buffers, no
// allocation, the log written with plain system calls (not through the
// engine's log, whose locks the crashed thread may hold). The one call that
// is not safe there is the scripting runtime's method look-up, made only for
// a frame nothing else could name, while the runtime is loaded.
//
// A crash while a crash is being handled only logs its one line; later ones
// pass through (the crash count, never reset).

#include <cstdint>

#include "PlatformLayers/Linux/CrashSignals.h"

// The stack walker of one crash: where its text goes, and its module list.
class StackWalker
{
public:
    typedef void (*OutputCallback)(const char* text);
    typedef void (*ErrorCallback)(const char* functionName, int errorCode, void* address);

    StackWalker(OutputCallback output, ErrorCallback error) : m_Output(output), m_Error(error) {}

    // Writes one line per loaded module through the output callback.
    void LoadModules();
    bool AreModulesLoaded() const { return m_ModulesLoaded; }
    void Output(const char* text) const
    {
        if (m_Output)
            m_Output(text);
    }

private:
    OutputCallback m_Output;
    ErrorCallback m_Error;
    bool m_ModulesLoaded = false;
};

// One frame, as the formatter shows it.
struct CallstackEntry
{
    uint64_t address = 0;
    char name[2048] = {};
    char undecoratedName[2048] = {};
    char undecoratedFullName[2048] = {};
    uint64_t offsetFromSymbol = 0;
    uint32_t offsetFromLine = 0;
    int lineNumber = 0;
    char lineFileName[2048] = {};
    char moduleName[2048] = {};
    uint64_t baseOfImage = 0;
    char loadedImageName[2048] = {};
};

// The frame's line for the log (empty for an entry at address 0).
void FormatCallstackEntry(const CallstackEntry& entry, char* out, size_t capacity);

// Writes the stack text of a crashed thread: frame 0 at its instruction
// pointer, then the chain of frame pointers (at most 100 frames).
bool WalkCallstackFromContext(StackWalker& walker, const CrashRecord& context);

namespace winutils
{
// 1 when the crash reporter wrote a report, else 0.
int ProcessInternalCrash(const CrashRecord& record, bool writeReport);
} // namespace winutils

int InternalCrashExceptionFilter(const CrashRecord& record);

// Makes InternalCrashExceptionFilter the process's crash filter; gives the
// previous one (not kept).
CrashFilter InstallInternalCrashHandler();

// Where the handler's lines go: the log's stream, with plain system calls.
void CrashLogOutputCallback(const char* text);
void CrashLogErrorCallback(const char* functionName, int errorCode, void* address);

// Tests: the crash count back to 0 and the walk's records cleared, as at
// process start (also reached through ResetEngineStateForTests).
void ResetInternalCrashHandlerForTests();
