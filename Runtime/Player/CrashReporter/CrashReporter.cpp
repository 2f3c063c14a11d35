/*
 * Turns a fatal signal into a report folder holding report.ini, error.log and crash.dmp, then
 * either starts an external program on report.ini or tells the player where the folder is.
 * Constructing a CrashReporter fixes the paths, and Install publishes its implementation through
 * one atomic pointer. A crash reaches CrashReporterImpl::WriteReport through either filter entry,
 * which look that pointer up, or directly through the public WriteReport. WriteReport makes the
 * folder, reads the stack once, and feeds ErrorLogWriter, ReportIniWriter and WriteCrashDump.
 * Callbacks and extra files have to be set before the crash, since the report reads them as they
 * stand. One attempt is allowed per process, successful or not.
 */
#include "Runtime/Player/CrashReporter/CrashReporter.h"

// Everything WriteReport touches is prepared at construction and AddFile
// (paths, entries, the command line) or lives in fixed buffers of the
// implementation; the report's text is collected in a buffer of fixed size
// and written out in pieces. The once and busy flags are atomics so that a
// second crashing thread sees the first one's state.
//
// report.ini is written as the profile functions would leave it: the
// byte-order mark, the section line, then each key in the order written (a
// new key of a section goes at its end), every line ending with "\r\n", all
// in UTF-16 little-endian.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Player/CrashReporter/CrashDump.h"
#include "Runtime/Player/CrashReporter/CrashHandler.h"
#include "Runtime/Player/CrashReporter/CrashText.h"

namespace
{
constexpr size_t kPathCapacity = 4096;
constexpr size_t kPieceCapacity = 1025;  // a formatted piece: at most 1024 characters
constexpr size_t kPendingLimit = 7168;   // more than this is written before the next piece
constexpr size_t kStackDumpBytes = 8192; // of the crashing thread's stack, from its stack pointer
// With the plain name and the suffixes 2 to 99, 99 folders can share one time stamp before
// CreateFolder gives up.
constexpr int kMaxFolderSuffix = 99;

// The report's large buffers. Static, not on the stack: the report runs on
// the alternate signal stack, and there is one report per process (the once
// flag), so one set serves.
struct ReportScratch
{
    // An append starts with at most 7168 bytes pending and adds at most 1024, so 8192 of the 8193
    // bytes is the fullest it gets.
    char errorLog[kPendingLimit + kPieceCapacity];
    uint8_t stackBytes[kStackDumpBytes];
    // The extra 64 bytes hold the key, '=' and "\r\n" around a value of full path length, such as
    // "FilesPath=" and the folder.
    char iniLine[kPathCapacity + 64];
    // UTF-16 takes at most two bytes for each byte of UTF-8, so four times the line's length
    // cannot overflow.
    uint8_t iniUnits[(kPathCapacity + 64) * 4];
    char executable[kPathCapacity];
    char candidate[kPathCapacity];
    char base[kPathCapacity];
    char baseName[kPathCapacity];
    char text[2048];
    wchar_t wideText[2048];
};

// Everything this file keeps for the process, as it is at process start.
// Read and written from the signal handler: lock-free atomics and fixed
// buffers only.
struct CrashReporterState
{
    // Not owned: it points into the CrashReporter that called Install and is null when none is
    // installed. Both filter entries do nothing while it is null.
    std::atomic<CrashReporterImpl*> installed{nullptr};
    ReportScratch scratch;
    // The once flag. Outside the test reset nothing clears it, so an attempt that fails or meets
    // an ignored module uses up the process's one report as well.
    std::atomic<bool> reportStarted{false};
    std::atomic<bool> reportBusy{false};
};
CrashReporterState s_CrashReporterState;
// An atomic built on a lock could deadlock here, because the crashed thread may have been stopped
// while holding that lock.
static_assert(std::atomic<CrashReporterImpl*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the report's flags are used from a signal handler");

// Modules whose crashes are not reported. WriteReport compares them, ignoring case, with the file
// name of the module that holds the instruction pointer, before any folder is made.
const char* const kIgnoredModules[] = {
    "iexplore.exe", "firefox.exe", "Flash9.ocx", "ntdll.dll", "Explorer.EXE", "QuickTimeH264.qtx",
    "wmnetmgr.dll", "RPCRT4.dll", "mshtml.dll", "ieframe.dll", "dirapi.dll", "mswsock.dll",
    "ole32.dll", "Download.dll", "WebHelper.dll", "AcroIEHelper.dll", "Shockwave 3d Asset.x32", "Flash9b.ocx",
    "Flash9c.ocx", "Flash9d.ocx", "Flash9e.ocx", "Flash9f.ocx", "Flash9g.ocx"};

struct ExceptionText
{
    uint32_t code;
    const char* text;
};
// Each text carries its own article because WriteErrorLog puts it straight after "caused":
// 0xC0000005 gives "caused an Access Violation (0xc0000005)".
const ExceptionText kExceptionTexts[] = {
    {0x40010005u, "a Control-C"},
    {0x40010008u, "a Control-Break"},
    {0x80000002u, "a Datatype Misalignment"},
    {0x80000003u, "a Breakpoint"},
    {0xC0000005u, "an Access Violation"},
    {0xC0000006u, "an In Page Error"},
    {0xC0000017u, "a No Memory"},
    {0xC000001Du, "an Illegal Instruction"},
    {0xC0000025u, "a Noncontinuable Exception"},
    {0xC0000026u, "an Invalid Disposition"},
    {0xC000008Cu, "a Array Bounds Exceeded"},
    {0xC000008Du, "a Float Denormal Operand"},
    {0xC000008Eu, "a Float Divide by Zero"},
    {0xC000008Fu, "a Float Inexact Result"},
    {0xC0000090u, "a Float Invalid Operation"},
    {0xC0000091u, "a Float Overflow"},
    {0xC0000092u, "a Float Stack Check"},
    {0xC0000093u, "a Float Underflow"},
    {0xC0000094u, "an Integer Divide by Zero"},
    {0xC0000095u, "an Integer Overflow"},
    {0xC0000096u, "a Privileged Instruction"},
    {0xC00000FDu, "a Stack Overflow"},
    {0xC0000142u, "a DLL Initialization Failed"},
    {0xE06D7363u, "a Microsoft C++ Exception"},
};

// The error log's text, collected and written in pieces.
class ErrorLogWriter
{
public:
    // The writer neither closes the file nor flushes when destroyed, so the caller must call Flush
    // before closing it. The buffer is the shared static one, so only one writer may be in use at
    // a time.
    explicit ErrorLogWriter(int file) : m_File(file) {}

    void Append(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // Flushing above 7168 leaves room for a whole piece. At exactly 7168 nothing is written
        // yet, and the next piece still fits.
        if (m_Pending > kPendingLimit)
            Flush();
        char piece[kPieceCapacity];
        va_list args;
        va_start(args, format);
        size_t n = FormatCrashTextV(piece, sizeof(piece), format, args);
        va_end(args);
        // A bound on the copy below, whatever length the formatter returned. With pieces of at
        // most 1024 characters the first test already keeps the sum within the buffer.
        if (m_Pending + n > sizeof(s_CrashReporterState.scratch.errorLog))
            Flush();
        // Only the n characters are copied, without the terminator, so pieces join up with no zero
        // bytes in the log.
        std::memcpy(s_CrashReporterState.scratch.errorLog + m_Pending, piece, n);
        m_Pending += n;
    }

    void Flush()
    {
        WriteCrashFile(m_File, s_CrashReporterState.scratch.errorLog, m_Pending);
        m_Pending = 0;
    }

private:
    int m_File;
    size_t m_Pending = 0;
};

// The report.ini writer: one section, keys appended in order.
class ReportIniWriter
{
public:
    // On failure m_File stays negative and Write returns at once, so WriteReport can ignore the
    // result and still produce the log and the dump.
    bool Open(const char* path)
    {
        m_File = CreateCrashFile(path, true);
        if (m_File < 0)
            return false;
        // U+FEFF in little-endian order, which tells a reader that the rest is UTF-16
        // little-endian.
        static const uint8_t kByteOrderMark[2] = {0xFF, 0xFE};
        WriteCrashFile(m_File, kByteOrderMark, sizeof(kByteOrderMark));
        return true;
    }

    // Appends one key. The section line is written only ahead of the first key, so every call has
    // to name the same section; a different name later would be ignored.
    void Write(const char* section, const char* key, const char* value)
    {
        if (m_File < 0 || !section || !key || !value)
            return;
        // Both this line and its UTF-16 form live in the shared scratch record. Each line is
        // converted and written out before the next one is formatted over it.
        char* line = s_CrashReporterState.scratch.iniLine;
        const size_t lineCapacity = sizeof(s_CrashReporterState.scratch.iniLine);
        if (!m_HasSection)
        {
            FormatCrashText(line, lineCapacity, "[%s]\r\n", section);
            WriteUtf16(line);
            m_HasSection = true;
        }
        FormatCrashText(line, lineCapacity, "%s=%s\r\n", key, value);
        WriteUtf16(line);
    }

    void Close()
    {
        CloseCrashFile(m_File);
        // Back to the closed state, in which Write does nothing.
        m_File = -1;
    }

private:
    void WriteUtf16(const char* text)
    {
        size_t n = Utf8ToUtf16LittleEndian(text, s_CrashReporterState.scratch.iniUnits,
                                           sizeof(s_CrashReporterState.scratch.iniUnits));
        WriteCrashFile(m_File, s_CrashReporterState.scratch.iniUnits, n);
    }

    int m_File = -1;
    bool m_HasSection = false;
};

const char kSection[] = "KavioCrashHandler";
} // namespace

struct CrashReporterExtraFile
{
    // entry is "path|description", the value report.ini gets. AddFile joins it in advance so that
    // the signal handler need not allocate.
    std::string path, description, entry;
};

// The state behind CrashReporter, which owns it. The strings and the vector are filled before a
// crash and only read during one, while the fixed buffers may be rewritten when the folder gets a
// suffix.
class CrashReporterImpl
{
public:
    std::string externalProgram;
    std::string applicationName, informationText;
    bool silent = false;
    CrashReporterCallback callback = nullptr;
    std::vector<CrashReporterExtraFile> extraFiles;
    // The filter that was active before Install, put back by Uninstall.
    CrashFilter previousFilter = nullptr;
    // The name of the account the game runs under, as the report names it
    // ("Unknown" when it has none); read at construction, where the user
    // database may be asked, for the crash handler to copy.
    char userName[199] = "Unknown";
    // Fixed buffers: the folder may get a suffix while reporting.
    char folderName[kPathCapacity] = {};
    // Ends with '/': BuildPaths appends file names to it directly, and CreateFolder removes that
    // last character to add a suffix.
    char folderPath[kPathCapacity] = {};
    char iniPath[kPathCapacity] = {};
    char errorLogPath[kPathCapacity] = {};
    char dumpPath[kPathCapacity] = {};
    // The 32 extra bytes take the "|Error log" ending after a path of full length; dumpEntry has
    // the same room for "|Error dump".
    char errorLogEntry[kPathCapacity + 32] = {};
    char dumpEntry[kPathCapacity + 32] = {};
    std::string externalCommandLine;

    // Derives every file path and report.ini entry from folderPath. It must run again after each
    // change of folderPath, or the files would be aimed at the folder with the old name.
    void BuildPaths()
    {
        FormatCrashText(iniPath, sizeof(iniPath), "%sreport.ini", folderPath);
        FormatCrashText(errorLogPath, sizeof(errorLogPath), "%serror.log", folderPath);
        FormatCrashText(dumpPath, sizeof(dumpPath), "%scrash.dmp", folderPath);
        FormatCrashText(errorLogEntry, sizeof(errorLogEntry), "%s|Error log", errorLogPath);
        FormatCrashText(dumpEntry, sizeof(dumpEntry), "%s|Error dump", dumpPath);
    }

    bool CreateFolder();
    void WriteErrorLog(ErrorLogWriter& log, ReportIniWriter& ini, const CrashRecord& record, const char* moduleName,
                       size_t stackSize);
    bool WriteReport(const CrashRecord& record);
    void DeleteFolder();
};

// Writes a sortable time such as "..._090506" for 09:05:07. A year outside the range gives an
// empty text, which leaves the folder name as plain "Crash_".
void FormatCrashFolderTime(const CrashLocalTime& time, char* out, size_t capacity)
{
    // What a DOS date can hold: 1980 to 2107.
    if (time.year < 1980 || time.year > 2107)
    {
        CopyCrashText(out, capacity, "");
        return;
    }
    // Clearing the lowest bit rounds the seconds down to an even number, the two-second step of a
    // DOS time: 59 becomes 58.
    FormatCrashText(out, capacity, "%d-%02d-%02d_%02d%02d%02d", time.year, time.month, time.day, time.hour, time.minute,
                    time.second & ~1);
}

const char* GetCrashExceptionDescription(uint32_t code)
{
    for (const ExceptionText& entry : kExceptionTexts)
        if (entry.code == code)
            return entry.text;
    return "an Unknown exception type";
}

namespace
{
// The effective user's account name, cut to the buffer: the process's
// effective user id (the second number of "Uid:" in /proc/self/status)
// looked up in /etc/passwd, else the login name the environment gives
// (USER, then LOGNAME); left as it is when neither has one.
void ReadAccountName(char* out, size_t capacity)
{
    std::string uid;
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        // If the file cannot be opened, the first getline fails, uid stays empty, and only the
        // environment is asked.
        while (uid.empty() && std::getline(status, line))
            if (line.compare(0, 4, "Uid:") == 0)
            {
                std::istringstream numbers(line.substr(4));
                std::string real;
                numbers >> real >> uid;
            }
    }
    if (!uid.empty())
    {
        std::ifstream accounts("/etc/passwd");
        std::string line;
        while (std::getline(accounts, line))
        {
            // name:password:uid:...
            const size_t first = line.find(':');
            // A missing colon is passed along as npos instead of being searched from, because npos
            // + 1 wraps to 0 and would start again at the beginning of the line.
            const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
            const size_t third = second == std::string::npos ? second : line.find(':', second + 1);
            // For "player:x:1000:1000:" the colons are at 6, 8 and 13, so the four characters from
            // 9, "1000", are compared. The whole field has to match, so uid 100 does not match
            // 1000. A line with an empty name is passed over.
            if (third == std::string::npos || first == 0 || line.compare(second + 1, third - second - 1, uid) != 0)
                continue;
            CopyCrashText(out, capacity, line.substr(0, first).c_str());
            return;
        }
    }
    for (const char* variable : {"USER", "LOGNAME"})
    {
        const char* name = std::getenv(variable);
        if (name && name[0])
        {
            CopyCrashText(out, capacity, name);
            return;
        }
    }
}
} // namespace

CrashReporter::CrashReporter(const char* externalProgram, const char* applicationName, const char* informationText,
                             const char* baseFolder)
    : m_Impl(new CrashReporterImpl)
{
    CrashReporterImpl& impl = *m_Impl;
    impl.externalProgram = externalProgram ? externalProgram : "";
    impl.applicationName = applicationName ? applicationName : "";
    impl.informationText = informationText ? informationText : "";
    PrepareCrashClock();
    if (impl.externalProgram.empty())
    {
        char time[64];
        // This is the time of construction, not of the crash; WriteErrorLog takes the clock again
        // for the "Time" key and the log.
        FormatCrashFolderTime(ToCrashLocalTime(GetCrashWallClockSeconds()), time, sizeof(time));
        FormatCrashText(impl.folderName, sizeof(impl.folderName), "Crash_%s", time);
        FormatCrashText(impl.folderPath, sizeof(impl.folderPath), "%s/%s/", baseFolder ? baseFolder : "",
                        impl.folderName);
    }
    else
    {
        // A folder of its own in the temporary folder, named by 16 random
        // bytes, for the external program to pick up.
        uint8_t guid[16] = {};
        // Random bytes keep two processes from sharing a folder. CreateFolder tries no suffixes in
        // this mode, so a name already taken would mean no report. folderName stays empty here.
        GetRandomBytes(guid, sizeof(guid));
        char hex[33];
        // Each step writes two digits and a terminator, and the next step overwrites that
        // terminator. The last one lands in hex[32], the final byte of the array.
        for (int i = 0; i < 16; ++i)
            FormatCrashText(hex + 2 * i, 3, "%02x", unsigned(guid[i]));
        std::string temporary = GetTemporaryFolder();
        // Only the parent folder is made now; the report's own folder is created when a crash is
        // reported.
        CreateCrashFolder(temporary.c_str());
        FormatCrashText(impl.folderPath, sizeof(impl.folderPath), "%s/crash_%s/", temporary.c_str(), hex);
    }
    impl.BuildPaths();
    ReadAccountName(impl.userName, sizeof(impl.userName));
    impl.externalCommandLine = "\"" + impl.externalProgram + "\" \"" + impl.iniPath + "\"";
}

CrashReporter::~CrashReporter()
{
    // Must come before the delete: it clears the installed pointer, through which the filters
    // would otherwise reach freed memory.
    Uninstall();
    delete m_Impl;
}

// silent suppresses only the closing message box. The callback still runs, and with an external
// program no box is shown in either case.
void CrashReporter::SetCrashCallback(CrashReporterCallback callback, bool silent)
{
    m_Impl->callback = callback;
    m_Impl->silent = silent;
}

// Lists a file in report.ini by its path; nothing is copied into the report folder. Call it before
// a crash, since WriteReport walks the vector from the signal handler. Null arguments become empty
// strings.
void CrashReporter::AddFile(const char* path, const char* description)
{
    CrashReporterExtraFile file;
    file.path = path ? path : "";
    file.description = description ? description : "";
    file.entry = file.path + "|" + file.description;
    m_Impl->extraFiles.push_back(file);
}


// True when this reporter is installed, including when it already was; false when another one
// holds the place, which is then left untouched.
bool CrashReporter::Install()
{
    CrashReporterImpl* installed = s_CrashReporterState.installed.load(std::memory_order_acquire);
    if (installed)
        return installed == m_Impl;
    m_Impl->previousFilter = SetCrashFilter(CrashReporterExceptionFilter);
    // Stored after the filter is set: a crash between the two steps finds null and is passed on.
    // The release order pairs with the acquire loads, so a crashing thread that sees the pointer
    // also sees the finished implementation.
    s_CrashReporterState.installed.store(m_Impl, std::memory_order_release);
    return true;
}

bool CrashReporter::IsInstalled() const
{
    return s_CrashReporterState.installed.load(std::memory_order_acquire) == m_Impl;
}

void CrashReporter::Uninstall()
{
    // A reporter that is not the installed one must not disturb the filter or the pointer of the
    // one that is.
    if (!IsInstalled())
        return;
    SetCrashFilter(m_Impl->previousFilter);
    m_Impl->previousFilter = nullptr;
    s_CrashReporterState.installed.store(nullptr, std::memory_order_release);
}

// Entry for the player's own crash handler, after it has logged the stack trace. Gives 1 only when
// a complete report was made. Unlike the exception filter it does not turn breakpoints away.
int CrashReporter::ProcessInternalCrash(const CrashRecord& record)
{
    CrashReporterImpl* installed = s_CrashReporterState.installed.load(std::memory_order_acquire);
    if (!installed || IsDebuggerAttachedToProcess())
        return 0;
    return installed->WriteReport(record) ? 1 : 0;
}

// Reports without asking for an installed reporter or an attached debugger, but still uses up the
// process's single report.
bool CrashReporter::WriteReport(const CrashRecord& record) { return m_Impl->WriteReport(record); }

// This and the folder path point into buffers that CreateFolder rewrites when the name is taken,
// so a text read before a crash may lack the final suffix.
const char* CrashReporter::GetCrashFolderName() const { return m_Impl->folderName; }
const char* CrashReporter::GetCrashFolderPath() const { return m_Impl->folderPath; }

int CrashReporterExceptionFilter(const CrashRecord& record)
{
    // Breakpoints and debugged processes leave before WriteReport, so they do not use up the one
    // report.
    if (record.exceptionCode == kCrashCodeBreakpoint)
        return 0;
    CrashReporterImpl* installed = s_CrashReporterState.installed.load(std::memory_order_acquire);
    if (!installed || IsDebuggerAttachedToProcess())
        return 0;
    return installed->WriteReport(record) ? 1 : 0;
}

void ResetCrashReporterForTests()
{
    // Main thread, no report under way: the atomics are stored, the buffers
    // cleared as plain memory.
    s_CrashReporterState.installed.store(nullptr);
    s_CrashReporterState.reportStarted.store(false);
    s_CrashReporterState.reportBusy.store(false);
    std::memset(static_cast<void*>(&s_CrashReporterState.scratch), 0, sizeof(s_CrashReporterState.scratch));
}

namespace
{
// The crash handler's file registers its own reset; the signal handlers'
// record in the platform layer is put back from here.
void ResetCrashReportingState()
{
    ResetCrashReporterForTests();
    ResetCrashSignalsForTests();
}
// The value is never the point: initialising it registers the reset when the program is loaded.
const bool s_CrashReportingStateResetRegistered = RegisterStateReset(ResetCrashReportingState, kStateResetPlayer);
} // namespace

// Makes the report folder. When the dated name is taken it tries "_2", "_3" and so on, and moves
// all paths to the first name that is free.
bool CrashReporterImpl::CreateFolder()
{
    CrashFolderResult result = CreateCrashFolder(folderPath);
    if (result == kCrashFolderCreated)
        return true;
    if (result == kCrashFolderFailed || !externalProgram.empty())
        return false;
    // The name is taken (another player started within the same two
    // seconds, or an earlier run's report): the next free suffix.
    char* base = s_CrashReporterState.scratch.base;
    char* baseName = s_CrashReporterState.scratch.baseName;
    // The copies are needed because folderName is both the source and the target of the suffixed
    // name, and folderPath must stay whole until a candidate has been created.
    char* candidate = s_CrashReporterState.scratch.candidate;
    size_t length = std::strlen(folderPath);
    CopyCrashText(base, kPathCapacity, folderPath);
    if (length > 0)
        base[length - 1] = 0; // without its '/'
    CopyCrashText(baseName, kPathCapacity, folderName);
    for (int suffix = 2; suffix <= kMaxFolderSuffix; ++suffix)
    {
        FormatCrashText(candidate, kPathCapacity, "%s_%d/", base, suffix);
        result = CreateCrashFolder(candidate);
        // Only a name that already exists is worth another suffix; any other failure ends the
        // search.
        if (result == kCrashFolderFailed)
            return false;
        if (result == kCrashFolderCreated)
        {
            CopyCrashText(folderPath, sizeof(folderPath), candidate);
            FormatCrashText(folderName, sizeof(folderName), "%s_%d", baseName, suffix);
            BuildPaths();
            return true;
        }
    }
    return false;
}

void CrashReporterImpl::DeleteFolder() { DeleteCrashFolderTree(folderPath); }

namespace
{
struct ModuleWalk
{
    ErrorLogWriter* log;
    int number;

    static void Visit(const CrashModule& module, void* context)
    {
        ModuleWalk& walk = *static_cast<ModuleWalk*>(context);
        ErrorLogWriter& log = *walk.log;
        // Size 0 and an empty time are what the log shows when the file's facts cannot be read.
        uint64_t size = 0;
        CrashLocalTime modified;
        char time[64] = {};
        if (GetCrashFileFacts(module.path, size, modified))
            FormatCrashFolderTime(modified, time, sizeof(time));
        log.Append("Module %d\r\n", ++walk.number);
        log.Append("%s\r\n", module.path);
        log.Append("Image Base: 0x%08llx  Image Size: 0x%08llx\r\n", (unsigned long long)module.base,
                   (unsigned long long)(module.end - module.base));
        log.Append("File Size:  %-10lld  File Time:  %s\r\n", (long long)size, time);
        // ELF files carry no version record: the fields stay empty.
        log.Append("Version:\r\n");
        log.Append("   Company:    %s\r\n", "");
        log.Append("   Product:    %s\r\n", "");
        log.Append("   FileDesc:   %s\r\n", "");
        log.Append("   FileVer:    %d.%d.%d.%d\r\n", 0, 0, 0, 0);
        log.Append("   ProdVer:    %d.%d.%d.%d\r\n", 0, 0, 0, 0);
        log.Append("\r\n");
    }
};

// Only the crashing thread's own stack: from the stack pointer to the end of
// the mapping that holds it, at most kStackDumpBytes, whole words.
size_t ReadCrashedStack(uint64_t stackPointer, uint8_t* bytes)
{
    uint64_t start = 0, end = 0;
    // With no stack pointer or no mapping around it the result is 0: the log then has an empty
    // "Stack:" part and the dump holds its header alone.
    if (stackPointer == 0 || !FindCrashMapping(stackPointer, start, end))
        return 0;
    uint64_t available = end - stackPointer;
    size_t wanted = available < kStackDumpBytes ? size_t(available) : kStackDumpBytes;
    // The guarded read may return fewer bytes than wanted. Masking the low two bits keeps whole
    // 4-byte words, which AppendStack relies on: 8190 bytes become 8188.
    return ReadMemoryGuarded(bytes, reinterpret_cast<const void*>(uintptr_t(stackPointer)), wanted) & ~size_t(3);
}

// Prints 16 bytes a line as address, four words and text. count has to be a multiple of 4. With 24
// bytes the second line has two words, two blanks of nine characters to keep the columns aligned,
// and eight text characters.
void AppendStack(ErrorLogWriter& log, uint64_t stackPointer, const uint8_t* bytes, size_t count)
{
    log.Append("\r\n\r\nStack:\r\n");
    for (size_t line = 0; line < count; line += 16)
    {
        log.Append("0x%08llx: ", (unsigned long long)(stackPointer + line));
        size_t words = count - line >= 16 ? 4 : (count - line) / 4;
        for (size_t w = 0; w < 4; ++w)
        {
            if (w < words)
            {
                const uint8_t* b = bytes + line + w * 4;
                // Words are read as little-endian, so the bytes 78 56 34 12 print as 12345678,
                // while the text column keeps memory order.
                log.Append("%08x ", unsigned(b[0]) | unsigned(b[1]) << 8 | unsigned(b[2]) << 16 | unsigned(b[3]) << 24);
            }
            else
                log.Append("         ");
        }
        char shown[17];
        for (size_t i = 0; i < words * 4; ++i)
        {
            uint8_t c = bytes[line + i];
            // Only printable ASCII, 32 to 126, is shown as it is, so control bytes cannot break
            // the line.
            shown[i] = c < 32 || c >= 127 ? '.' : char(c);
        }
        shown[words * 4] = 0;
        log.Append("%s\r\n", shown);
    }
    log.Append("\r\n");
}
} // namespace

// Writes the whole text of error.log and, on the way, the "Time" key of report.ini. The caller
// must already have filled scratch.stackBytes with stackSize bytes.
void CrashReporterImpl::WriteErrorLog(ErrorLogWriter& log, ReportIniWriter& ini, const CrashRecord& record,
                                      const char* moduleName, size_t stackSize)
{
    log.Append("%s [version: %s]\r\n\r\n", applicationName.c_str(), informationText.c_str());
    log.Append("%s caused %s (0x%08x)\r\n  in module %s at %04x:%08llx.\r\n\r\n", moduleName,
               GetCrashExceptionDescription(record.exceptionCode), record.exceptionCode, moduleName, unsigned(record.cs),
               (unsigned long long)record.rip);

    char time[64];
    FormatCrashFolderTime(ToCrashLocalTime(GetCrashWallClockSeconds()), time, sizeof(time));
    log.Append("Error occurred at %s.\r\n", time);
    char* executable = s_CrashReporterState.scratch.executable;
    GetCrashExecutablePath(executable, kPathCapacity);
    log.Append("%s, run by %s.\r\n", executable[0] ? executable : "Unknown", userName);
    CrashMemoryStatus memory;
    GetCrashMemoryStatus(memory);
    // Rounds up to whole megabytes: 1 byte counts as 1, 1048576 bytes as 1 and 1048577 as 2.
    auto megabytes = [](uint64_t bytes) { return (long long)((bytes + 0xFFFFF) >> 20); };
    log.Append("%d%% memory in use.\r\n", int(memory.memoryLoad));
    log.Append("%lld MB physical memory [%lld MB free].\r\n", megabytes(memory.totalPhysical),
               megabytes(memory.availablePhysical));
    log.Append("%lld MB paging file [%lld MB free].\r\n", megabytes(memory.totalPageFile),
               megabytes(memory.availablePageFile));
    log.Append("%lld MB user address space [%lld MB free].\r\n", megabytes(memory.totalVirtual),
               megabytes(memory.availableVirtual));
    ini.Write(kSection, "Time", time);

    // For an access violation the first parameter is 0 for a read and the second is the address
    // touched, so both must be present.
    if (record.exceptionCode == kCrashCodeAccessViolation && record.parameterCount >= 2)
        log.Append("%s location %08llx caused an access violation.\r\n", record.parameters[0] == 0 ? "Read from" : "Write to",
                   (unsigned long long)record.parameters[1]);

    // The registers of the x86_64 context, in the layout of the 32-bit ones.
    log.Append("\r\n");
    log.Append("Context:\r\n");
    log.Append("RDI:    0x%08llx  RSI: 0x%08llx  RAX:   0x%08llx\r\n", (unsigned long long)record.rdi,
               (unsigned long long)record.rsi, (unsigned long long)record.rax);
    log.Append("RBX:    0x%08llx  RCX: 0x%08llx  RDX:   0x%08llx\r\n", (unsigned long long)record.rbx,
               (unsigned long long)record.rcx, (unsigned long long)record.rdx);
    log.Append("RIP:    0x%08llx  RBP: 0x%08llx  SegCs: 0x%08x\r\n", (unsigned long long)record.rip,
               (unsigned long long)record.rbp, unsigned(record.cs));
    log.Append("EFlags: 0x%08llx  RSP: 0x%08llx  SegSs: 0x%08x\r\n", (unsigned long long)record.eflags,
               (unsigned long long)record.rsp, unsigned(record.ss));

    log.Append("\r\nBytes at CS:EIP:\r\n");
    for (int i = 0; i < 16; ++i)
    {
        uint8_t byte = 0;
        if (ReadMemoryGuarded(&byte, reinterpret_cast<const void*>(uintptr_t(record.rip + uint64_t(i))), 1) == 1)
            log.Append("%02x ", unsigned(byte));
        else
            log.Append("?? ");
    }

    AppendStack(log, record.rsp, s_CrashReporterState.scratch.stackBytes, stackSize);

    ModuleWalk walk = {&log, 0};
    VisitCrashModules(ModuleWalk::Visit, &walk);

    log.Append("\r\n== [end of %s] ==\r\n", "error.log");
}

// Produces the report and returns true only once the folder is complete and, if there is an
// external program, that has been started. The keys come out as AppName, Info, FilesPath, File01,
// Time, then the dump and the extra files.
bool CrashReporterImpl::WriteReport(const CrashRecord& record)
{
    // exchange lets exactly one caller see false, so a second crashing thread returns at once
    // instead of waiting or writing into the shared scratch buffers.
    if (s_CrashReporterState.reportStarted.exchange(true) || s_CrashReporterState.reportBusy.exchange(true))
        return false;

    // The faulting module, by the mapping of the instruction pointer.
    CrashSymbol symbol;
    bool symbolFound = false, moduleFound = false;
    LookupCrashSymbol(record.rip, symbol, symbolFound, moduleFound);
    const char* moduleName = moduleFound ? CrashPathLastPart(symbol.modulePath) : "Unknown";
    for (const char* ignored : kIgnoredModules)
        if (CrashTextEqualsIgnoringCase(moduleName, ignored))
            return false; // busy stays set: nothing more is reported

    if (!CreateFolder())
    {
        s_CrashReporterState.reportBusy.store(false);
        return false;
    }
    // Called after CreateFolder so that the callback gets the final path, suffix included, of a
    // folder that exists but has no report files yet.
    if (callback)
        callback(folderPath);

    ReportIniWriter ini;
    ini.Open(iniPath);
    ini.Write(kSection, "AppName", applicationName.c_str());
    ini.Write(kSection, "Info", informationText.c_str());
    ini.Write(kSection, "FilesPath", folderPath);

    int logFile = CreateCrashFile(errorLogPath, false);
    if (logFile < 0)
    {
        // Without an error log there is no report. The ini file is closed and deleted first so
        // that the folder can be removed.
        ini.Close();
        DeleteCrashFile(iniPath);
        RemoveCrashFolder(folderPath);
        s_CrashReporterState.reportBusy.store(false);
        return false;
    }
    int number = 1;
    char key[16];
    FormatCrashText(key, sizeof(key), "File%02d", number);
    ini.Write(kSection, key, errorLogEntry);

    // Read once, before both users: error.log and crash.dmp then show the same bytes.
    size_t stackSize = ReadCrashedStack(record.rsp, s_CrashReporterState.scratch.stackBytes);
    {
        ErrorLogWriter log(logFile);
        WriteErrorLog(log, ini, record, moduleName, stackSize);
        // The last part of the text is still in the buffer and would be lost if the file were
        // closed first.
        log.Flush();
    }
    CloseCrashFile(logFile);

    // The dump: the crashing thread's registers and stack as a core file.
    int dumpFile = CreateCrashFile(dumpPath, false);
    if (dumpFile >= 0)
    {
        bool written = WriteCrashDump(dumpFile, record, s_CrashReporterState.scratch.stackBytes, stackSize);
        CloseCrashFile(dumpFile);
        if (written)
        {
            // The number goes up only for a dump that was fully written, so the keys have no gap:
            // the first extra file is File03 after a dump and File02 without one.
            FormatCrashText(key, sizeof(key), "File%02d", ++number);
            ini.Write(kSection, key, dumpEntry);
        }
        else
            DeleteCrashFile(dumpPath);
    }

    for (const CrashReporterExtraFile& file : extraFiles)
    {
        FormatCrashText(key, sizeof(key), "File%02d", ++number);
        ini.Write(kSection, key, file.entry.c_str());
    }
    ini.Close();

    if (!externalProgram.empty())
    {
        // The program gets only the path of report.ini and finds the other files through the keys
        // in it.
        const char* arguments[] = {externalProgram.c_str(), iniPath, nullptr};
        if (!StartCrashProgram(arguments))
        {
            // Nobody would pick the temporary folder up if the program did not start, so it is
            // deleted with its contents.
            DeleteFolder();
            s_CrashReporterState.reportBusy.store(false);
            return false;
        }
    }
    else if (!silent)
    {
        char* text = s_CrashReporterState.scratch.text;
        FormatCrashText(text, sizeof(s_CrashReporterState.scratch.text),
                        "The game crashed.\nThe crash report folder named \"%s\" next to game executable.\nIt would be "
                        "great if you'd send it to the developer of the game!",
                        folderName);
        wchar_t* wideText = s_CrashReporterState.scratch.wideText;
        // The length -1 makes the conversion include the terminator. When it fails, the box is
        // shown with an empty text.
        int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, wideText, 2048);
        if (units <= 0)
            wideText[0] = 0;
        MessageBoxW(nullptr, wideText, L"Oops!", MB_OK);
    }
    s_CrashReporterState.reportBusy.store(false);
    return true;
}
