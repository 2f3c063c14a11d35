// The reporter and the log stream.
//
// The log stream is decided lazily on the first write after the player
// settings exist: standard output, or standard output and standard error
// reopened in append mode onto the log file, unbuffered. Until the settings
// exist every write goes to standard output and the decision stays open, so
// start-up banners printed before "mainData" is read are not lost.
//
// Any thread may write first: the decision (and with it the one redirection
// of the standard streams) is taken once, under the stream lock; writers that
// find the stream decided never take the lock.

#include "Runtime/Core/Utilities/LogAssert.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "PlatformLayers/Linux/LogStreams.h"
#include "PlatformLayers/Linux/PlatformLog.h"

namespace
{
struct ReporterState
{
    ManagedLogCallback managedCallback = nullptr;
    bool managedCallbackThreaded = false;
    std::vector<LogListener>* listeners = nullptr; // created on first registration
};

struct LogStreamState
{
    std::string fileName;
    std::atomic<FILE*> current {nullptr}; // null: not decided yet
    std::mutex decision;                  // opening and closing
    int savedStdout = -1;
    int savedStderr = -1;
    bool redirected = false;
    FILE* cleanedLog = nullptr;
};

// Everything this file keeps for the process, as it is at process start
// (ResetLogStateForTests puts it back; the stream lock stays as it is).
struct LogState
{
    ReporterState reporter;
    LogStreamState stream;
    std::atomic<int> playerLogSetting {kPlayerSettingsNotLoaded};
    std::atomic<bool> discarded {false};
};
LogState s_LogState;
// Per thread: set while the thread reports, so a report from inside a
// listener is not reported again.
thread_local bool t_Reporting = false;
} // namespace

int LogTypeFromMode(int mode)
{
    if (mode & kModeMaskException)
        return kLogTypeException;
    if (mode & kModeMaskError)
        return kLogTypeError;
    if (mode & kModeMaskAssert)
        return kLogTypeAssert;
    if (mode & kModeMaskWarning)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void LogMessage(const char* message, int errorNumber, const char* file, int line, int mode, int instanceID, int identifier)
{
    ReportMessage(message, "", "", errorNumber, file, line, mode, instanceID, identifier);
}

void LogMessage(const std::string& message, int errorNumber, const char* file, int line, int mode, int instanceID, int identifier)
{
    ReportMessage(message.c_str(), "", "", errorNumber, file, line, mode, instanceID, identifier);
}

static void WriteToLogV(int logType, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteToLog(logType, format, args);
    va_end(args);
}

void ReportMessage(const char* message, const char* stackTrace, const char* logSuffix, int errorNumber, const char* file,
                   int line, int mode, int instanceID, int identifier)
{
    const int logType = LogTypeFromMode(mode);
    if (t_Reporting || s_LogState.discarded.load(std::memory_order_relaxed))
        return;
    t_Reporting = true;

    if (message == nullptr)
        message = "";
    if (stackTrace == nullptr)
        stackTrace = "";
    if (logSuffix == nullptr)
        logSuffix = "";
    if (file == nullptr)
        file = "";

    const ReporterState& reporter = s_LogState.reporter;
    if (reporter.managedCallback && (reporter.managedCallbackThreaded || CurrentThreadIsMainThread()))
        reporter.managedCallback(message, stackTrace, logType);

    std::string logText = message;
    logText += '\n';
    logText += logSuffix;

    if (errorNumber != 0)
        InvokeLogListeners(logType, "%s (Error: %d)\n\n", message, errorNumber);
    else
        InvokeLogListeners(logType, "%s\n\n", message);

    if (errorNumber != 0)
        WriteToLogV(logType, "%s \n(Error: %li Filename: %s Line: %li)\n\n", logText.c_str(), long(errorNumber), file, long(line));
    else
        WriteToLogV(logType, "%s \n(Filename: %s Line: %li)\n\n", logText.c_str(), file, long(line));

    t_Reporting = false;
}

void PrintToLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteToLog(kLogTypePlain, format, args);
    va_end(args);
}

static void OpenLogFileLocked();

void WriteToLog(int, const char* format, va_list args)
{
    if (s_LogState.discarded.load(std::memory_order_relaxed))
        return;
    FILE* stream = s_LogState.stream.current.load(std::memory_order_acquire);
    if (stream == nullptr)
    {
        switch (s_LogState.playerLogSetting.load(std::memory_order_acquire))
        {
            case kPlayerSettingsNotLoaded: stream = stdout; break;
            case kPlayerLogOff:
                stream = stdout;
                s_LogState.stream.current.store(stream, std::memory_order_release);
                break;
            default:
            {
                std::lock_guard<std::mutex> hold(s_LogState.stream.decision);
                if (s_LogState.stream.current.load(std::memory_order_acquire) == nullptr)
                    OpenLogFileLocked();
                stream = s_LogState.stream.current.load(std::memory_order_acquire);
                break;
            }
        }
    }
    vfprintf(stream, format, args);
    fflush(stream);
}

void PrintLinesToLog(const char* text, int maximum)
{
    if (text == nullptr)
        return;
    if (maximum < 0)
        maximum = 1023;
    if (maximum == 0)
        maximum = 1; // a zero maximum would never advance
    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;
    std::string line;
    while (*p)
    {
        size_t n = 0;
        while (p[n] && p[n] != '\r' && p[n] != '\n' && n < size_t(maximum))
            ++n;
        line.assign(p, n);
        PrintToLog("%s\n", line.c_str());
        p += n;
        while (*p == '\r' || *p == '\n')
            ++p;
    }
}

void AddLogListener(LogListener listener)
{
    if (s_LogState.reporter.listeners == nullptr)
        s_LogState.reporter.listeners = new std::vector<LogListener>();
    s_LogState.reporter.listeners->push_back(listener);
}

void ReleaseLogListeners()
{
    delete s_LogState.reporter.listeners;
    s_LogState.reporter.listeners = nullptr;
}

void InvokeLogListeners(int logType, const char* format, ...)
{
    if (s_LogState.reporter.listeners == nullptr)
        return;
    for (LogListener listener : *s_LogState.reporter.listeners)
    {
        va_list args;
        va_start(args, format);
        listener(logType, format, args);
        va_end(args);
    }
}

void SetManagedLogCallback(ManagedLogCallback callback, bool threaded)
{
    s_LogState.reporter.managedCallback = callback;
    s_LogState.reporter.managedCallbackThreaded = threaded;
}

std::string SetLogFileName(const std::string& name)
{
    s_LogState.stream.fileName = name;
    if (!s_LogState.stream.fileName.empty())
    {
        const char* env = std::getenv("KAVIO_LOG_FILE");
        if (env && *env)
            s_LogState.stream.fileName = env;
    }
    return s_LogState.stream.fileName;
}

std::string GetLogFileName()
{
    return s_LogState.stream.fileName;
}

static void CloseLogFileLocked()
{
    s_LogState.stream.current.store(nullptr, std::memory_order_release);
    if (s_LogState.stream.redirected)
    {
        RestoreStandardStreams(&s_LogState.stream.savedStdout, &s_LogState.stream.savedStderr);
        s_LogState.stream.redirected = false;
    }
    s_LogState.stream.fileName.clear();
}

// Caller holds the decision lock. A stream already redirected is kept: the
// saved descriptors are those of the original streams and must not be
// replaced by the log's own.
static void OpenLogFileLocked()
{
    if (s_LogState.stream.redirected)
    {
        s_LogState.stream.current.store(stdout, std::memory_order_release);
        return;
    }
    if (s_LogState.stream.fileName.empty())
    {
        s_LogState.stream.current.store(stdout, std::memory_order_release);
        return;
    }
    fflush(stdout);
    fflush(stderr);
    LogStreamState& log = s_LogState.stream;
    if (!RedirectStandardStreamsToFile(log.fileName.c_str(), &log.savedStdout, &log.savedStderr))
    {
        s_LogState.stream.redirected = true; // let the close undo whatever part was done
        CloseLogFileLocked();
        s_LogState.stream.current.store(stdout, std::memory_order_release);
        return;
    }
    s_LogState.stream.redirected = true;
    s_LogState.stream.current.store(stdout, std::memory_order_release);
}

void OpenLogFile()
{
    std::lock_guard<std::mutex> hold(s_LogState.stream.decision);
    OpenLogFileLocked();
}

void CloseLogFile()
{
    std::lock_guard<std::mutex> hold(s_LogState.stream.decision);
    CloseLogFileLocked();
}

void SetCleanedLogFile(FILE* stream)
{
    s_LogState.stream.cleanedLog = stream;
    AddLogListener(WriteToCleanedLog);
}

bool WriteToCleanedLog(int, const char* format, va_list args)
{
    // A "cleanedLogFile" that could not be opened leaves no stream: nothing to write.
    if (s_LogState.stream.cleanedLog == nullptr)
        return true;
    vfprintf(s_LogState.stream.cleanedLog, format, args);
    fflush(s_LogState.stream.cleanedLog);
    return true;
}

void SetPlayerLogSetting(PlayerLogSetting setting)
{
    s_LogState.playerLogSetting.store(setting, std::memory_order_release);
}

PlayerLogSetting GetPlayerLogSetting()
{
    return PlayerLogSetting(s_LogState.playerLogSetting.load(std::memory_order_acquire));
}

void SetLogDiscarded(bool discarded)
{
    s_LogState.discarded.store(discarded, std::memory_order_relaxed);
}

// Main thread, with no other thread writing to the log (the one reset path's
// rule): the close holds the stream lock, the other fields are set without it.
void ResetLogStateForTests()
{
    s_LogState.discarded.store(false, std::memory_order_relaxed);
    // Gives the standard streams back (the saved descriptors go back to -1),
    // forgets the file name and leaves the stream undecided.
    CloseLogFile();
    ReleaseLogListeners();
    s_LogState.reporter = ReporterState();
    s_LogState.stream.cleanedLog = nullptr;
    s_LogState.playerLogSetting.store(kPlayerSettingsNotLoaded);
}

// --- The platform layer's messages ---------------------------------------------

namespace
{
// The log owns the platform's log interface: its text and errors join the
// engine's own. Installed before main, so the platform never reports past it.
class PlatformLogToEngineLog : public PlatformLogInterface
{
public:
    void WriteToLog(const char* format, va_list args) override { ::WriteToLog(kLogTypePlain, format, args); }
    void Error(const char* message, int line) override { LogMessage(message, 0, "", line, kModeError); }
};

PlatformLogToEngineLog s_PlatformLog;
const bool s_PlatformLogInstalled = (SetPlatformLogInterface(&s_PlatformLog), true);
} // namespace
