#include "PlatformLayers/Linux/CrashSignals.h"

// Notes on what runs inside a signal handler here.
//
// Guarded reads use process_vm_readv on the process itself: the kernel copies
// what is mapped and answers EFAULT for what is not, so no second fault can
// happen and nothing is instrumented by the sanitizers (a raw stack read would
// otherwise trip over their redzones). System calls go through syscall() where
// the C library's wrapper is intercepted by the sanitizers.
//
// /proc/self/maps is read with open/read into a fixed buffer and parsed line
// by line; a line longer than the buffer is skipped.
//
// The symbol lookup uses dladdr: it reads the loader's tables without
// allocating; it takes the loader's lock, so a crash inside dlopen itself
// would not get its symbols (the report is written all the same).

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

namespace
{
const int kCaughtSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kCaughtSignalCount = int(sizeof(kCaughtSignals) / sizeof(kCaughtSignals[0]));
// Room for the filter's fixed-size buffers (a few pages of text and symbol
// records) on top of what the system needs.
constexpr size_t kAlternateStackSize = 256 * 1024;

// Everything this file keeps for the process, as it is at process start
// (ResetCrashSignalsForTests puts it back). The handler reads it: the atomics
// are lock-free, the rest is written only while the handlers are not ours.
struct CrashSignalsState
{
    std::atomic<CrashFilter> filter {nullptr};
    std::atomic<bool> installed {false};
    // The handlers that were there before ours, for the signals in order.
    struct sigaction previous[kCaughtSignalCount] = {};
    // Set by PrepareCrashClock, read by the handler's time conversion.
    int64_t utcOffsetSeconds = 0;
    // A wall clock fixed by a test; 0 reads the real one.
    std::atomic<int64_t> fixedWallClock {0};
    // The filter's own stack (below) is in use.
    std::atomic<bool> filterStackTaken {false};
};
CrashSignalsState s_CrashSignalsState;
static_assert(std::atomic<CrashFilter>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<int64_t>::is_always_lock_free);

// Per thread: the thread has an alternate signal stack of its own.
thread_local bool t_HasAlternateStack = false;

int IndexOfSignal(int signalNumber)
{
    for (int i = 0; i < kCaughtSignalCount; ++i)
        if (kCaughtSignals[i] == signalNumber)
            return i;
    return -1;
}

// Ends the process by the signal's default action.
[[noreturn]] void DieBySignal(int signalNumber)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), signalNumber);
    _exit(128 + signalNumber);
}

void PassOn(int signalNumber, siginfo_t* info, void* context)
{
    int index = IndexOfSignal(signalNumber);
    const struct sigaction& previous = s_CrashSignalsState.previous[index < 0 ? 0 : index];
    if (index >= 0 && (previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction)
    {
        previous.sa_sigaction(signalNumber, info, context);
        return;
    }
    if (index >= 0 && !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL &&
        previous.sa_handler != SIG_IGN)
    {
        previous.sa_handler(signalNumber);
        return;
    }
    // The default action (an ignored fault would only fault again).
    DieBySignal(signalNumber);
}

void FillRecord(CrashRecord& record, int signalNumber, const siginfo_t* info, const ucontext_t* context)
{
    record.signalNumber = signalNumber;
    record.signalCode = info ? info->si_code : 0;
    record.threadId = int(syscall(SYS_gettid));
    uint64_t faultAddress = info ? uint64_t(reinterpret_cast<uintptr_t>(info->si_addr)) : 0;
#if defined(__x86_64__)
    if (context)
    {
        const greg_t* g = context->uc_mcontext.gregs;
        record.rip = uint64_t(g[REG_RIP]);
        record.rsp = uint64_t(g[REG_RSP]);
        record.rbp = uint64_t(g[REG_RBP]);
        record.rax = uint64_t(g[REG_RAX]);
        record.rbx = uint64_t(g[REG_RBX]);
        record.rcx = uint64_t(g[REG_RCX]);
        record.rdx = uint64_t(g[REG_RDX]);
        record.rsi = uint64_t(g[REG_RSI]);
        record.rdi = uint64_t(g[REG_RDI]);
        record.r8 = uint64_t(g[REG_R8]);
        record.r9 = uint64_t(g[REG_R9]);
        record.r10 = uint64_t(g[REG_R10]);
        record.r11 = uint64_t(g[REG_R11]);
        record.r12 = uint64_t(g[REG_R12]);
        record.r13 = uint64_t(g[REG_R13]);
        record.r14 = uint64_t(g[REG_R14]);
        record.r15 = uint64_t(g[REG_R15]);
        record.eflags = uint64_t(g[REG_EFL]);
        // CSGSFS packs cs, gs, fs and ss in 16-bit fields, lowest first.
        uint64_t segments = uint64_t(g[REG_CSGSFS]);
        record.cs = uint16_t(segments & 0xFFFF);
        record.ss = uint16_t((segments >> 48) & 0xFFFF);
    }
#endif
    record.exceptionCode = CrashCodeForSignal(signalNumber, record.signalCode, faultAddress, record.rsp);
    if (record.exceptionCode == kCrashCodeAccessViolation || record.exceptionCode == kCrashCodeInPageError)
    {
        record.parameterCount = 2;
        uint64_t write = 0;
#if defined(__x86_64__)
        // Bit 1 of the page-fault error code: the access was a write.
        if (context)
            write = (uint64_t(context->uc_mcontext.gregs[REG_ERR]) & 2) ? 1 : 0;
#endif
        record.parameters[0] = write;
        record.parameters[1] = faultAddress;
    }
}

// The filter's own stack. The signal may arrive on an alternate stack that is
// not ours (the scripting runtime gives its threads small ones of its own),
// so the filter is moved onto this one; a second thread that crashes while it
// is taken runs its filter where it is (the filter lets it go at once).
constexpr size_t kFilterStackSize = 1024 * 1024;
// Scratch memory only, taken through filterStackTaken of the state.
alignas(64) char s_FilterStack[kFilterStackSize];

struct FilterCall
{
    CrashFilter filter;
    const CrashRecord* record;
    int result;

    static void Run(void* argument)
    {
        FilterCall& call = *static_cast<FilterCall*>(argument);
        call.result = call.filter(*call.record);
    }
};

void RunFilter(FilterCall& call)
{
#if defined(__x86_64__)
    bool expected = false;
    if (s_CrashSignalsState.filterStackTaken.compare_exchange_strong(expected, true))
    {
        void* argument = &call;
        void* function = reinterpret_cast<void*>(&FilterCall::Run);
        void* top = s_FilterStack + kFilterStackSize;
        // Switch the stack pointer, call, switch back (rbx keeps the old one;
        // everything the call may change is declared clobbered).
        asm volatile("mov %%rsp, %%rbx\n\t"
                     "mov %[top], %%rsp\n\t"
                     "and $-16, %%rsp\n\t"
                     "call *%[function]\n\t"
                     "mov %%rbx, %%rsp\n\t"
                     : "+D"(argument), [function] "+r"(function), [top] "+r"(top)
                     :
                     : "rbx", "rax", "rcx", "rdx", "rsi", "r8", "r9", "r10", "r11", "memory", "cc", "xmm0", "xmm1",
                       "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13",
                       "xmm14", "xmm15");
        s_CrashSignalsState.filterStackTaken.store(false);
        return;
    }
#endif
    FilterCall::Run(&call);
}

void HandleCrashSignal(int signalNumber, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    CrashFilter filter = s_CrashSignalsState.filter.load(std::memory_order_acquire);
    if (filter)
    {
        CrashRecord record;
        FillRecord(record, signalNumber, info, static_cast<const ucontext_t*>(context));
        FilterCall call = {filter, &record, 0};
        RunFilter(call);
        if (call.result == 1)
            DieBySignal(signalNumber);
    }
    errno = savedErrno;
    PassOn(signalNumber, info, context);
}

void InstallHandlers()
{
    bool expected = false;
    if (!s_CrashSignalsState.installed.compare_exchange_strong(expected, true))
        return;
    for (int i = 0; i < kCaughtSignalCount; ++i)
    {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_sigaction = HandleCrashSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(kCaughtSignals[i], &action, &s_CrashSignalsState.previous[i]);
    }
}

bool ReadWhole(int file, char* buffer, size_t capacity, size_t& length)
{
    length = 0;
    while (length < capacity)
    {
        ssize_t n = read(file, buffer + length, capacity - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += size_t(n);
    }
    return length > 0;
}

uint64_t ParseHex(const char*& p, const char* end)
{
    uint64_t value = 0;
    while (p < end)
    {
        char c = *p;
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            break;
        value = value * 16 + uint64_t(digit);
        ++p;
    }
    return value;
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
bool ParseMappingLine(char* line, char* end, CrashMapping& out)
{
    const char* p = line;
    out.start = ParseHex(p, end);
    if (p >= end || *p != '-')
        return false;
    ++p;
    out.end = ParseHex(p, end);
    if (p + 5 > end || *p != ' ')
        return false;
    ++p;
    out.readable = p[0] == 'r';
    out.executable = p[2] == 'x';
    p += 4;
    if (p >= end || *p != ' ')
        return false;
    ++p;
    out.offset = ParseHex(p, end);
    // Skip the device and the inode.
    for (int field = 0; field < 2; ++field)
    {
        while (p < end && *p == ' ')
            ++p;
        while (p < end && *p != ' ')
            ++p;
    }
    while (p < end && *p == ' ')
        ++p;
    *end = 0;
    out.path = p;
    return true;
}
} // namespace

uint32_t CrashCodeForSignal(int signalNumber, int signalCode, uint64_t faultAddress, uint64_t stackPointer)
{
    switch (signalNumber)
    {
    case SIGSEGV:
    {
        // A fault just below the stack pointer is the stack running into its
        // guard page.
        uint64_t distance = faultAddress > stackPointer ? faultAddress - stackPointer : stackPointer - faultAddress;
        if (stackPointer != 0 && faultAddress != 0 && distance < 64 * 1024)
            return kCrashCodeStackOverflow;
        return kCrashCodeAccessViolation;
    }
    case SIGBUS:
        if (signalCode == BUS_ADRALN)
            return kCrashCodeDatatypeMisalignment;
        if (signalCode == BUS_ADRERR || signalCode == BUS_OBJERR)
            return kCrashCodeInPageError;
        return kCrashCodeAccessViolation;
    case SIGFPE:
        switch (signalCode)
        {
        case FPE_INTDIV: return kCrashCodeIntegerDivideByZero;
        case FPE_INTOVF: return kCrashCodeIntegerOverflow;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTINV: return 0xC0000090u;
        case FPE_FLTSUB: return 0xC000008Cu;
        default: return kCrashCodeIntegerDivideByZero;
        }
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? kCrashCodePrivilegedInstruction
                                                                    : kCrashCodeIllegalInstruction;
    case SIGABRT:
        return kCrashCodeFatalAppExit;
    default:
        return 0;
    }
}

CrashFilter SetCrashFilter(CrashFilter filter)
{
    if (filter)
    {
        PrepareCrashSignalStack();
        InstallHandlers();
    }
    return s_CrashSignalsState.filter.exchange(filter, std::memory_order_acq_rel);
}

CrashFilter GetCrashFilter() { return s_CrashSignalsState.filter.load(std::memory_order_acquire); }

namespace
{
// The calling thread's alternate stack, mapped on its own (not from the heap:
// a sanitizer's run time unmaps the alternate stack of a thread it sees end)
// and given back when the thread ends, if it is still the thread's.
struct AlternateStack
{
    void* memory = nullptr;

    ~AlternateStack()
    {
        if (!memory)
            return;
        stack_t current;
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory)
        {
            stack_t off = {};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
            munmap(memory, kAlternateStackSize);
        }
    }
};
thread_local AlternateStack t_AlternateStack;
} // namespace

void PrepareCrashSignalStack()
{
    if (t_HasAlternateStack)
        return;
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAlternateStackSize)
    {
        t_HasAlternateStack = true;
        return;
    }
    void* memory = mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = kAlternateStackSize;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0)
    {
        munmap(memory, kAlternateStackSize);
        return;
    }
    t_AlternateStack.memory = memory;
    t_HasAlternateStack = true;
}

size_t ReadMemoryGuarded(void* out, const void* address, size_t count)
{
    if (count == 0)
        return 0;
    struct iovec local = {out, count};
    struct iovec remote = {const_cast<void*>(address), count};
    long copied = syscall(SYS_process_vm_readv, long(getpid()), &local, 1L, &remote, 1L, 0L);
    return copied > 0 ? size_t(copied) : 0;
}

bool IsDebuggerAttachedToProcess()
{
    int file = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char buffer[4096];
    size_t length = 0;
    ReadWhole(file, buffer, sizeof(buffer) - 1, length);
    close(file);
    buffer[length] = 0;
    const char* tracer = std::strstr(buffer, "TracerPid:");
    if (!tracer)
        return false;
    tracer += 10;
    while (*tracer == ' ' || *tracer == '\t')
        ++tracer;
    return *tracer >= '1' && *tracer <= '9';
}

void WriteCrashLogBytes(const char* text, size_t length)
{
    while (length > 0)
    {
        long n = syscall(SYS_write, 1L, text, long(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= size_t(n);
    }
}

void WriteCrashLogText(const char* text)
{
    if (text)
        WriteCrashLogBytes(text, std::strlen(text));
}

void PrepareCrashClock()
{
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local))
        s_CrashSignalsState.utcOffsetSeconds = local.tm_gmtoff;
}

void SetCrashWallClockForTests(int64_t seconds) { s_CrashSignalsState.fixedWallClock.store(seconds); }

int64_t GetCrashWallClockSeconds()
{
    int64_t fixed = s_CrashSignalsState.fixedWallClock.load();
    if (fixed != 0)
        return fixed;
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec);
}

CrashLocalTime ToCrashLocalTime(int64_t utcSeconds)
{
    return ToLocalTimeWithOffset(utcSeconds, s_CrashSignalsState.utcOffsetSeconds);
}

CrashLocalTime ToLocalTimeWithOffset(int64_t utcSeconds, int64_t offsetSeconds)
{
    // Civil date from days since 1970 (proleptic Gregorian), without the C
    // library's time-zone machinery.
    int64_t seconds = utcSeconds + offsetSeconds;
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t inDay = seconds - days * 86400;
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t dayOfEra = z - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    CrashLocalTime out;
    out.day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    out.month = int(mp < 10 ? mp + 3 : mp - 9);
    out.year = int(yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0));
    out.hour = int(inDay / 3600);
    out.minute = int(inDay / 60 % 60);
    out.second = int(inDay % 60);
    return out;
}

CrashFolderResult CreateCrashFolder(const char* path)
{
    if (mkdir(path, 0755) == 0)
        return kCrashFolderCreated;
    return errno == EEXIST ? kCrashFolderExists : kCrashFolderFailed;
}

bool RemoveCrashFolder(const char* path) { return rmdir(path) == 0; }

namespace
{
// getdents64's record.
struct DirectoryEntry64
{
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

bool DeleteTreeAt(int parent, const char* name, int depth)
{
    int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    bool ok = true;
    alignas(8) char buffer[4096];
    for (;;)
    {
        long n = syscall(SYS_getdents64, long(folder), buffer, long(sizeof(buffer)));
        if (n <= 0)
        {
            ok = ok && n == 0;
            break;
        }
        for (long at = 0; at < n;)
        {
            const DirectoryEntry64* entry = reinterpret_cast<const DirectoryEntry64*>(buffer + at);
            at += entry->length;
            if (std::strcmp(entry->name, ".") == 0 || std::strcmp(entry->name, "..") == 0)
                continue;
            if (entry->type == DT_DIR && depth < 16)
            {
                ok = DeleteTreeAt(folder, entry->name, depth + 1) && ok;
                ok = unlinkat(folder, entry->name, AT_REMOVEDIR) == 0 && ok;
            }
            else
            {
                fchmodat(folder, entry->name, 0644, 0);
                ok = unlinkat(folder, entry->name, 0) == 0 && ok;
            }
        }
    }
    close(folder);
    return ok;
}
} // namespace

bool DeleteCrashFolderTree(const char* path)
{
    bool ok = DeleteTreeAt(AT_FDCWD, path, 0);
    return rmdir(path) == 0 && ok;
}

int CreateCrashFile(const char* path, bool exclusive)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    return open(path, flags, 0644);
}

bool WriteCrashFile(int file, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        long n = syscall(SYS_write, long(file), p, long(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

void CloseCrashFile(int file)
{
    if (file >= 0)
    {
        fsync(file);
        close(file);
    }
}

bool DeleteCrashFile(const char* path) { return unlink(path) == 0; }

bool CopyCrashFile(const char* from, const char* to)
{
    int source = open(from, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    int target = CreateCrashFile(to, false);
    if (target < 0)
    {
        close(source);
        return false;
    }
    char buffer[8192];
    bool ok = true;
    for (;;)
    {
        ssize_t n = read(source, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        if (!WriteCrashFile(target, buffer, size_t(n)))
        {
            ok = false;
            break;
        }
    }
    close(source);
    CloseCrashFile(target);
    return ok;
}

bool GetCrashFileFacts(const char* path, uint64_t& size, CrashLocalTime& modified)
{
    struct stat facts;
    if (stat(path, &facts) != 0)
        return false;
    size = uint64_t(facts.st_size);
    modified = ToCrashLocalTime(int64_t(facts.st_mtim.tv_sec));
    return true;
}

bool StartCrashProgram(const char* const* arguments)
{
    // The pipe reports a failed exec: it closes unread on success.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    pid_t child = fork();
    if (child < 0)
    {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0)
    {
        close(report[0]);
        execv(arguments[0], const_cast<char* const*>(arguments));
        char failed = 1;
        (void)!write(report[1], &failed, 1);
        _exit(127);
    }
    close(report[1]);
    char failed = 0;
    ssize_t n;
    do
        n = read(report[0], &failed, 1);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    return n == 0;
}

void GetCrashExecutablePath(char* out, size_t capacity)
{
    if (capacity == 0)
        return;
    ssize_t n = readlink("/proc/self/exe", out, capacity - 1);
    out[n > 0 ? size_t(n) : 0] = 0;
}

void GetCrashMemoryStatus(CrashMemoryStatus& out)
{
    out = CrashMemoryStatus();
    struct sysinfo facts;
    if (sysinfo(&facts) == 0)
    {
        uint64_t unit = facts.mem_unit ? facts.mem_unit : 1;
        out.totalPhysical = uint64_t(facts.totalram) * unit;
        out.availablePhysical = uint64_t(facts.freeram + facts.bufferram) * unit;
        out.totalPageFile = uint64_t(facts.totalswap) * unit;
        out.availablePageFile = uint64_t(facts.freeswap) * unit;
        if (out.totalPhysical > 0)
            out.memoryLoad = unsigned((out.totalPhysical - out.availablePhysical) * 100 / out.totalPhysical);
    }
#if defined(__x86_64__)
    // The user half of the 48-bit address space, less what is mapped.
    out.totalVirtual = uint64_t(1) << 47;
    struct Sum
    {
        static bool Add(const CrashMapping& mapping, void* context)
        {
            *static_cast<uint64_t*>(context) += mapping.end - mapping.start;
            return true;
        }
    };
    uint64_t mapped = 0;
    VisitCrashMappings(Sum::Add, &mapped);
    out.availableVirtual = mapped < out.totalVirtual ? out.totalVirtual - mapped : 0;
#endif
}

void VisitCrashMappings(CrashMappingVisitor visitor, void* context)
{
    int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return;
    char buffer[8192];
    size_t held = 0;
    bool skipping = false; // inside a line longer than the buffer
    for (;;)
    {
        ssize_t n = read(file, buffer + held, sizeof(buffer) - 1 - held);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        held += size_t(n);
        size_t begin = 0;
        for (size_t i = 0; i < held; ++i)
        {
            if (buffer[i] != '\n')
                continue;
            if (!skipping)
            {
                CrashMapping mapping;
                if (ParseMappingLine(buffer + begin, buffer + i, mapping) && !visitor(mapping, context))
                {
                    close(file);
                    return;
                }
            }
            skipping = false;
            begin = i + 1;
        }
        if (begin == 0 && held == sizeof(buffer) - 1)
        {
            skipping = true;
            held = 0;
            continue;
        }
        std::memmove(buffer, buffer + begin, held - begin);
        held -= begin;
    }
    close(file);
}

namespace
{
struct ModuleMerge
{
    CrashModuleVisitor visitor;
    void* context;
    char path[4096];
    uint64_t base, end;
    bool open;

    void Finish()
    {
        if (!open)
            return;
        open = false;
        char magic[4] = {};
        if (ReadMemoryGuarded(magic, reinterpret_cast<const void*>(uintptr_t(base)), 4) != 4 ||
            std::memcmp(magic, "\x7f" "ELF", 4) != 0)
            return;
        CrashModule module;
        module.path = path;
        module.base = base;
        module.end = end;
        visitor(module, context);
    }

    static bool Visit(const CrashMapping& mapping, void* context)
    {
        ModuleMerge& merge = *static_cast<ModuleMerge*>(context);
        if (mapping.path[0] != '/')
            return true;
        if (merge.open && mapping.offset != 0 && std::strcmp(merge.path, mapping.path) == 0)
        {
            merge.end = mapping.end;
            return true;
        }
        merge.Finish();
        size_t length = std::strlen(mapping.path);
        if (mapping.offset == 0 && length < sizeof(merge.path))
        {
            std::memcpy(merge.path, mapping.path, length + 1);
            merge.base = mapping.start;
            merge.end = mapping.end;
            merge.open = true;
        }
        return true;
    }
};
} // namespace

void VisitCrashModules(CrashModuleVisitor visitor, void* context)
{
    ModuleMerge merge;
    merge.visitor = visitor;
    merge.context = context;
    merge.open = false;
    VisitCrashMappings(ModuleMerge::Visit, &merge);
    merge.Finish();
}

bool FindCrashMapping(uint64_t address, uint64_t& start, uint64_t& end)
{
    struct Search
    {
        uint64_t address, start, end;
        bool found;
        static bool Visit(const CrashMapping& mapping, void* context)
        {
            Search& s = *static_cast<Search*>(context);
            if (s.address >= mapping.start && s.address < mapping.end)
            {
                s.start = mapping.start;
                s.end = mapping.end;
                s.found = true;
                return false;
            }
            return true;
        }
    } search = {address, 0, 0, false};
    VisitCrashMappings(Search::Visit, &search);
    start = search.start;
    end = search.end;
    return search.found;
}

int OpenCrashModuleFile(const char* path)
{
    int file = open(path, O_RDONLY | O_CLOEXEC);
    return file >= 0 ? file : open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
}

namespace
{
bool ReadAt(int file, void* out, size_t size, uint64_t offset)
{
    return pread(file, out, size, off_t(offset)) == ssize_t(size);
}

// The function symbol of the module file's own symbol table (.symtab, else
// .dynsym) that holds an address: names what the loader's dynamic table does
// not (functions that are not exported). Reads the file in small pieces.
bool FindFunctionInElfFile(const char* path, uint64_t address, uint64_t base, CrashSymbol& out)
{
    int file = OpenCrashModuleFile(path);
    if (file < 0)
        return false;
    bool found = false;
    Elf64_Ehdr header;
    if (ReadAt(file, &header, sizeof(header), 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr))
    {
        // Executables that are not position-independent hold absolute addresses.
        uint64_t fileAddress = header.e_type == ET_DYN ? address - base : address;
        Elf64_Shdr table = {}, strings = {};
        bool haveTable = false;
        for (int pass = 0; pass < 2 && !haveTable; ++pass)
        {
            uint32_t wanted = pass == 0 ? SHT_SYMTAB : SHT_DYNSYM;
            for (unsigned i = 0; i < header.e_shnum; ++i)
            {
                Elf64_Shdr section;
                if (!ReadAt(file, &section, sizeof(section), header.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr)))
                    break;
                if (section.sh_type == wanted && section.sh_entsize == sizeof(Elf64_Sym) &&
                    ReadAt(file, &strings, sizeof(strings), header.e_shoff + uint64_t(section.sh_link) * sizeof(Elf64_Shdr)))
                {
                    table = section;
                    haveTable = true;
                    break;
                }
            }
        }
        Elf64_Sym best = {};
        Elf64_Sym symbols[128];
        uint64_t count = haveTable ? table.sh_size / sizeof(Elf64_Sym) : 0;
        for (uint64_t at = 0; at < count && !found;)
        {
            uint64_t batch = count - at < 128 ? count - at : 128;
            if (!ReadAt(file, symbols, size_t(batch) * sizeof(Elf64_Sym), table.sh_offset + at * sizeof(Elf64_Sym)))
                break;
            for (uint64_t i = 0; i < batch; ++i)
            {
                const Elf64_Sym& symbol = symbols[i];
                int type = ELF64_ST_TYPE(symbol.st_info);
                if ((type != STT_FUNC && type != STT_GNU_IFUNC) || symbol.st_shndx == SHN_UNDEF)
                    continue;
                uint64_t size = symbol.st_size ? symbol.st_size : 1;
                if (fileAddress >= symbol.st_value && fileAddress - symbol.st_value < size)
                {
                    best = symbol;
                    found = true;
                    break;
                }
            }
            at += batch;
        }
        if (found)
        {
            ssize_t n = pread(file, out.name, sizeof(out.name) - 1, off_t(strings.sh_offset + best.st_name));
            out.name[n > 0 ? size_t(n) : 0] = 0;
            out.name[sizeof(out.name) - 1] = 0;
            out.symbolAddress = address - (fileAddress - best.st_value);
            found = out.name[0] != 0;
        }
    }
    close(file);
    return found;
}
} // namespace

void LookupCrashSymbol(uint64_t address, CrashSymbol& out, bool& symbolFound, bool& moduleFound)
{
    symbolFound = moduleFound = false;
    Dl_info info;
    std::memset(&info, 0, sizeof(info));
    if (dladdr(reinterpret_cast<void*>(uintptr_t(address)), &info) == 0)
        return;
    if (info.dli_fname && info.dli_fname[0])
    {
        std::strncpy(out.modulePath, info.dli_fname, sizeof(out.modulePath) - 1);
        out.moduleBase = uint64_t(reinterpret_cast<uintptr_t>(info.dli_fbase));
        moduleFound = true;
        // The file's own table first: the loader's dynamic one knows only
        // exported names and would give the nearest one before the address.
        if (FindFunctionInElfFile(out.modulePath, address, out.moduleBase, out))
        {
            symbolFound = true;
            return;
        }
    }
    if (info.dli_sname && info.dli_sname[0])
    {
        std::strncpy(out.name, info.dli_sname, sizeof(out.name) - 1);
        out.symbolAddress = uint64_t(reinterpret_cast<uintptr_t>(info.dli_saddr));
        symbolFound = true;
    }
}

void ResetCrashSignalsForTests()
{
    s_CrashSignalsState.filter.store(nullptr, std::memory_order_release);
    if (s_CrashSignalsState.installed.exchange(false))
    {
        for (int i = 0; i < kCaughtSignalCount; ++i)
            sigaction(kCaughtSignals[i], &s_CrashSignalsState.previous[i], nullptr);
    }
    // The handlers are not ours any more: the rest goes back without a race.
    for (struct sigaction& previous : s_CrashSignalsState.previous)
        previous = {};
    s_CrashSignalsState.utcOffsetSeconds = 0;
    s_CrashSignalsState.fixedWallClock.store(0);
    s_CrashSignalsState.filterStackTaken.store(false);
}
