#pragma once

// The process's last-resort handling of fatal signals, standing in for the
// unhandled-exception filter of the player's crash reporting: one process-wide
// filter slot, and what the code that runs inside the filter may use.
//
// Signals: SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, caught with sigaction
// on an alternate signal stack (so that a stack overflow can still be
// reported) and with SA_NODEFER (so that a crash inside the filter reaches the
// filter again, which must then give up). The handlers are installed when a
// filter is first set and stay installed for the life of the process: a
// library that installs its own handlers later (the scripting runtime does)
// chains to them for the faults it does not own, and taking ours out would cut
// that chain. With no filter set the handlers only pass the signal on.
//
// The filter's result: 1 ends the process at once (the signal is re-raised
// with its default action, so the parent sees the death by signal); 0 passes
// the signal to the handler that was installed before ours (another handler,
// or the default action).
//
// Everything below that a filter may call is async-signal-safe: fixed-size
// buffers, no allocation, no locks, plain system calls. Reads of memory that
// may not be mapped go through ReadMemoryGuarded.
//
// Setting the filter: any thread, usually the main thread during start-up.

#include <cstddef>
#include <cstdint>

// What a filter learns of the crash, the stand-in for the exception
// pointers. Codes are the Windows exception codes the report names.
struct CrashRecord
{
    uint32_t exceptionCode = 0;
    int signalNumber = 0;
    int signalCode = 0;
    // Access violation: [0] 0 for a read, 1 for a write; [1] the address.
    uint32_t parameterCount = 0;
    uint64_t parameters[2] = {};
    // The crashing thread's registers (x86_64).
    uint64_t rip = 0, rsp = 0, rbp = 0;
    uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0;
    uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
    uint64_t eflags = 0;
    uint16_t cs = 0, ss = 0;
    int threadId = 0;
};

// Exception codes the layer produces.
enum : uint32_t
{
    kCrashCodeAccessViolation = 0xC0000005u,
    kCrashCodeInPageError = 0xC0000006u,
    kCrashCodeDatatypeMisalignment = 0x80000002u,
    kCrashCodeBreakpoint = 0x80000003u,
    kCrashCodeIllegalInstruction = 0xC000001Du,
    kCrashCodePrivilegedInstruction = 0xC0000096u,
    kCrashCodeIntegerDivideByZero = 0xC0000094u,
    kCrashCodeIntegerOverflow = 0xC0000095u,
    kCrashCodeStackOverflow = 0xC00000FDu,
    // abort(): what a process ended by its run time's abort reports.
    kCrashCodeFatalAppExit = 0x40000015u
};

typedef int (*CrashFilter)(const CrashRecord& record);

// Sets the filter and gives the previous one (null at first). The first
// non-null filter installs the signal handlers and the calling thread's
// alternate stack.
CrashFilter SetCrashFilter(CrashFilter filter);
CrashFilter GetCrashFilter();

// Gives the calling thread an alternate signal stack of its own (kept for the
// thread's life); a thread without one cannot report its stack overflow.
void PrepareCrashSignalStack();

// The record for a signal's details (exposed for tests of the mapping).
uint32_t CrashCodeForSignal(int signalNumber, int signalCode, uint64_t faultAddress, uint64_t stackPointer);

// --- What a filter may call -------------------------------------------------

// Copies up to count bytes from a possibly unmapped address; the number of
// bytes copied (0 when the first byte cannot be read).
size_t ReadMemoryGuarded(void* out, const void* address, size_t count);

// Whether a debugger (a tracer) is attached to the process.
bool IsDebuggerAttachedToProcess();

// Writes text to the log's stream (standard output, which the log file
// replaces while it is open). Nothing buffered, nothing allocated.
void WriteCrashLogText(const char* text);
void WriteCrashLogBytes(const char* text, size_t length);

// Wall-clock time as local broken-down time. The local zone's offset is taken
// once by PrepareCrashClock (outside any crash: the time-zone functions are
// not safe in a signal handler) and reused for every later conversion.
struct CrashLocalTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
void PrepareCrashClock();
// Seconds since 1970 (UTC), from the real-time clock.
int64_t GetCrashWallClockSeconds();
// Tests: a fixed wall clock (seconds since 1970); 0 restores the real one.
void SetCrashWallClockForTests(int64_t seconds);
// UTC seconds to local time with the offset PrepareCrashClock took.
CrashLocalTime ToCrashLocalTime(int64_t utcSeconds);
// The same with a given offset (seconds east of UTC): the pure conversion.
CrashLocalTime ToLocalTimeWithOffset(int64_t utcSeconds, int64_t offsetSeconds);

// Files and folders. Paths are UTF-8 with '/'.
enum CrashFolderResult
{
    kCrashFolderCreated,
    kCrashFolderExists,
    kCrashFolderFailed
};
CrashFolderResult CreateCrashFolder(const char* path);
bool RemoveCrashFolder(const char* path);
// Removes a folder with everything in it (files made writable first); goes
// on past a failure, which it reports in the result.
bool DeleteCrashFolderTree(const char* path);
// A file handle or -1. exclusive: fails when the file exists.
int CreateCrashFile(const char* path, bool exclusive);
bool WriteCrashFile(int file, const void* data, size_t size);
void CloseCrashFile(int file);
bool DeleteCrashFile(const char* path);
// Copies a file, replacing the target; false when either cannot be opened.
bool CopyCrashFile(const char* from, const char* to);
// Size and local modification time of a file; false when it cannot be read.
bool GetCrashFileFacts(const char* path, uint64_t& size, CrashLocalTime& modified);

// Starts a program (arguments[0] is its path; the list ends with null), no
// descriptors inherited; true once it runs.
bool StartCrashProgram(const char* const* arguments);

// The executable's path (into a buffer; empty when unknown).
void GetCrashExecutablePath(char* out, size_t capacity);

// Memory facts in bytes (0 where unknown).
struct CrashMemoryStatus
{
    unsigned memoryLoad = 0; // percent of physical memory in use
    uint64_t totalPhysical = 0, availablePhysical = 0;
    uint64_t totalPageFile = 0, availablePageFile = 0;
    uint64_t totalVirtual = 0, availableVirtual = 0;
};
void GetCrashMemoryStatus(CrashMemoryStatus& out);

// The process's mappings, from /proc/self/maps, in address order. The
// visitor returns false to stop. path is empty for anonymous mappings.
struct CrashMapping
{
    uint64_t start = 0, end = 0, offset = 0;
    bool readable = false, executable = false;
    const char* path = "";
};
typedef bool (*CrashMappingVisitor)(const CrashMapping& mapping, void* context);
void VisitCrashMappings(CrashMappingVisitor visitor, void* context);
// The loaded ELF images: the mappings of one file merged, starting at the
// one of offset 0 whose memory begins with the ELF magic.
struct CrashModule
{
    const char* path = "";
    uint64_t base = 0, end = 0;
};
typedef void (*CrashModuleVisitor)(const CrashModule& module, void* context);
void VisitCrashModules(CrashModuleVisitor visitor, void* context);

// The mapping that holds an address; false when none does.
bool FindCrashMapping(uint64_t address, uint64_t& start, uint64_t& end);

// The dynamic symbol and module of a code address.
struct CrashSymbol
{
    char name[2048] = {};
    uint64_t symbolAddress = 0;
    char modulePath[2048] = {};
    uint64_t moduleBase = 0;
};
// Fills what it finds: symbolFound and moduleFound say which parts.
void LookupCrashSymbol(uint64_t address, CrashSymbol& out, bool& symbolFound, bool& moduleFound);

// Opens a module's file for reading (the loader names the executable as it
// was started, so the executable's own link stands in when that name does not
// open); -1 when neither opens. The caller closes it.
int OpenCrashModuleFile(const char* path);

// The source line of a code address in a module (its path and load base),
// from the module file's line tables; false when it has none for the address.
struct CrashSourceLine
{
    char file[2048] = {};
    int line = 0;
    uint32_t offsetFromLine = 0;
};
bool LookupCrashSourceLine(const char* modulePath, uint64_t address, uint64_t base, CrashSourceLine& out);

// Tests: takes the filter out and puts the handlers that were there before
// ours back (the process's normal state); the time offset and a fixed wall
// clock are forgotten with them.
void ResetCrashSignalsForTests();
