#include "Runtime/Player/CrashReporter/CrashHandler.h"

#include <atomic>
#include <cstring>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Player/CrashReporter/CrashReporter.h"
#include "Runtime/Player/CrashReporter/CrashText.h"

// The compiler run time's demangler in its allocation-free form (it works on
// its own stack and hands the text out in pieces), from libsupc++.
extern "C" int __gcclibcxx_demangle_callback(const char* mangled, void (*callback)(const char*, size_t, void*),
                                             void* opaque);

namespace
{
constexpr int kMaxFrames = 100;

struct DemangledText
{
    char* out;
    size_t capacity, length;

    static void Append(const char* piece, size_t size, void* opaque)
    {
        DemangledText& text = *static_cast<DemangledText*>(opaque);
        for (size_t i = 0; i < size && text.length + 1 < text.capacity; ++i)
            text.out[text.length++] = piece[i];
        text.out[text.length] = 0;
    }
};

// The complete undecorated form of a mangled name; empty when it is not one.
void Undecorate(const char* name, char* out, size_t capacity)
{
    out[0] = 0;
    if (name[0] != '_' || name[1] != 'Z')
        return;
    DemangledText text = {out, capacity, 0};
    // 0 on success.
    if (__gcclibcxx_demangle_callback(name, DemangledText::Append, &text) != 0)
        out[0] = 0;
}

// Everything this file keeps for the process, as it is at process start.
// Used from the signal handler: the count is a lock-free atomic and the
// records are fixed storage, so the handler neither locks nor allocates.
struct CrashHandlerState
{
    // Counts entries into ProcessInternalCrash up to 2; never reset in a run.
    std::atomic<uint8_t> crashCount{0};

    // The walk's large records, static rather than on the alternate signal
    // stack: the crash count lets one walk run per process.
    CallstackEntry entry;
    CrashSymbol symbol;
    CrashSourceLine sourceLine;
    char line[2 * 2048 + 256] = {};
};
CrashHandlerState s_CrashHandlerState;
static_assert(std::atomic<uint8_t>::is_always_lock_free, "the crash count is used from a signal handler");

void LookUpFrame(CallstackEntry& entry)
{
    CrashSymbol& symbol = s_CrashHandlerState.symbol;
    std::memset(static_cast<void*>(&symbol), 0, sizeof(symbol));
    bool symbolFound = false, moduleFound = false;
    LookupCrashSymbol(entry.address, symbol, symbolFound, moduleFound);
    if (symbolFound)
    {
        CopyCrashText(entry.name, sizeof(entry.name), symbol.name);
        entry.offsetFromSymbol = entry.address - symbol.symbolAddress;
        Undecorate(entry.name, entry.undecoratedFullName, sizeof(entry.undecoratedFullName));
    }
    bool lineFound = false;
    if (moduleFound)
    {
        CrashSourceLine& line = s_CrashHandlerState.sourceLine;
        std::memset(static_cast<void*>(&line), 0, sizeof(line));
        lineFound = LookupCrashSourceLine(symbol.modulePath, entry.address, symbol.moduleBase, line);
        if (lineFound)
        {
            CopyCrashText(entry.lineFileName, sizeof(entry.lineFileName), line.file);
            entry.lineNumber = line.line;
            entry.offsetFromLine = line.offsetFromLine;
        }
        CopyCrashText(entry.moduleName, sizeof(entry.moduleName), CrashPathLastPart(symbol.modulePath));
        CopyCrashText(entry.loadedImageName, sizeof(entry.loadedImageName), symbol.modulePath);
        entry.baseOfImage = symbol.moduleBase;
    }
    if (symbolFound || lineFound || moduleFound)
        return;
    // Perhaps JIT-compiled script code.
    ScriptingRuntimeAPI& runtime = GetScriptingRuntimeAPI();
    if (!runtime.module || !runtime.mono_pmip)
        return;
    char* method = runtime.mono_pmip(reinterpret_cast<void*>(uintptr_t(entry.address)));
    if (!method)
        return;
    CopyCrashText(entry.moduleName, sizeof(entry.moduleName), "Mono JIT code");
    CopyCrashText(entry.name, sizeof(entry.name), method);
    if (runtime.g_free)
        runtime.g_free(method);
}
} // namespace

void StackWalker::LoadModules()
{
    struct Lines
    {
        const StackWalker* walker;
        int count;

        static void Visit(const CrashModule& module, void* context)
        {
            Lines& lines = *static_cast<Lines*>(context);
            const StackWalker& walker = *lines.walker;
            ++lines.count;
            char line[4200];
            FormatCrashText(line, sizeof(line), "%s (0x%p), size 0x%llx\n", module.path,
                            reinterpret_cast<void*>(uintptr_t(module.base)), (unsigned long long)(module.end - module.base));
            walker.Output(line);
        }
    };
    Lines lines = {this, 0};
    VisitCrashModules(Lines::Visit, &lines);
    // No module at all: the process's map could not be read.
    if (lines.count == 0 && m_Error)
        m_Error("LoadModules", 0, nullptr);
    m_ModulesLoaded = true;
}

void FormatCallstackEntry(const CallstackEntry& entry, char* out, size_t capacity)
{
    CopyCrashText(out, capacity, "");
    if (entry.address == 0)
        return;
    const char* name = entry.name[0] ? entry.name : "(function-name not available)";
    if (entry.undecoratedName[0])
        name = entry.undecoratedName;
    if (entry.undecoratedFullName[0])
        name = entry.undecoratedFullName;
    void* address = reinterpret_cast<void*>(uintptr_t(entry.address));
    if (entry.lineFileName[0])
    {
        FormatCrashText(out, capacity, "(0x%p) %s (%d + 0x%0x): %s + 0x%0llx\n", address, entry.lineFileName,
                        entry.lineNumber, entry.offsetFromLine, name, (unsigned long long)entry.offsetFromSymbol);
        return;
    }
    const char* module = entry.moduleName[0] ? entry.moduleName : "(module-name not available)";
    FormatCrashText(out, capacity, "(0x%p) (%s): %s: %s + 0x%0llx\n", address, module, "(filename not available)", name,
                    (unsigned long long)entry.offsetFromSymbol);
}

bool WalkCallstackFromContext(StackWalker& walker, const CrashRecord& context)
{
    if (!walker.AreModulesLoaded())
        walker.LoadModules();
    uint64_t framePointer = context.rbp;
    uint64_t address = context.rip;
    CallstackEntry& entry = s_CrashHandlerState.entry;
    char* line = s_CrashHandlerState.line;
    for (int frame = 0; frame < kMaxFrames; ++frame)
    {
        if (frame > 0)
        {
            // The saved frame pointer and the return address above it.
            uint64_t pair[2];
            if (framePointer == 0 ||
                ReadMemoryGuarded(pair, reinterpret_cast<const void*>(uintptr_t(framePointer)), sizeof(pair)) !=
                    sizeof(pair))
                break;
            address = pair[1];
            framePointer = pair[0];
        }
        std::memset(static_cast<void*>(&entry), 0, sizeof(entry));
        entry.address = address;
        LookUpFrame(entry);
        FormatCallstackEntry(entry, line, sizeof(s_CrashHandlerState.line));
        walker.Output(line);
    }
    return true;
}

namespace winutils
{
int ProcessInternalCrash(const CrashRecord& record, bool writeReport)
{
    // Counted with one atomic step, so that two threads crashing at once
    // cannot both take the first entry.
    uint8_t count = s_CrashHandlerState.crashCount.load();
    while (count < 2 && !s_CrashHandlerState.crashCount.compare_exchange_weak(count, uint8_t(count + 1)))
    {
    }
    if (count >= 2)
        return 0;
    if (count == 1)
    {
        CrashLogOutputCallback("Crash in winutils::ProcessInternalCrash(PEXCEPTION_POINTERS pExInfo)");
        return 0;
    }
    CrashLogOutputCallback("Crash!!!\n");
    StackWalker walker(CrashLogOutputCallback, CrashLogErrorCallback);
    walker.LoadModules();
    CrashLogOutputCallback("\n========== OUTPUTING STACK TRACE ==================\n\n");
    WalkCallstackFromContext(walker, record);
    CrashLogOutputCallback("\n========== END OF STACKTRACE ===========\n\n");
    if (writeReport)
        return CrashReporter::ProcessInternalCrash(record);
    return 0;
}
} // namespace winutils

int InternalCrashExceptionFilter(const CrashRecord& record) { return winutils::ProcessInternalCrash(record, true); }

CrashFilter InstallInternalCrashHandler() { return SetCrashFilter(InternalCrashExceptionFilter); }

void CrashLogOutputCallback(const char* text) { WriteCrashLogText(text); }

void CrashLogErrorCallback(const char* functionName, int errorCode, void* address)
{
    char line[2300];
    FormatCrashText(line, sizeof(line), "  ERROR: %s, GetLastError: '%s' (Address: %p)\n", functionName ? functionName : "",
                    "Unknown error", address);
    WriteCrashLogText(line);
}

void ResetInternalCrashHandlerForTests()
{
    // Main thread, no crash under way (the registry's rule): the records
    // can be cleared as plain memory; the atomic is stored.
    s_CrashHandlerState.crashCount.store(0);
    std::memset(static_cast<void*>(&s_CrashHandlerState.entry), 0, sizeof(s_CrashHandlerState.entry));
    std::memset(static_cast<void*>(&s_CrashHandlerState.symbol), 0, sizeof(s_CrashHandlerState.symbol));
    std::memset(static_cast<void*>(&s_CrashHandlerState.sourceLine), 0, sizeof(s_CrashHandlerState.sourceLine));
    std::memset(s_CrashHandlerState.line, 0, sizeof(s_CrashHandlerState.line));
}

namespace
{
const bool s_CrashHandlerStateResetRegistered =
    RegisterStateReset(ResetInternalCrashHandlerForTests, kStateResetPlayer);
} // namespace
