// The reporter and the log stream.
//
// The log stream is decided lazily on the first write after the player
// settings exist: standard output, or standard output and standard error
// reopened in append mode onto the log file, unbuffered. Until the settings
// exist every write goes to standard output and the decision stays open, so
// start-up banners printed before "mainData" is read are not lost.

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
    FILE* current = nullptr; // null: not decided yet
    int savedStdout = -1;
    int savedStderr = -1;
    bool redirected = false;
    FILE* cleanedLog = nullptr;
};

ReporterState s_Reporter;
LogStreamState s_Log;
std::atomic<int> s_PlayerLogSetting{kPlayerSettingsNotLoaded};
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
    if (t_Reporting)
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

    if (s_Reporter.managedCallback && (s_Reporter.managedCallbackThreaded || CurrentThreadIsMainThread()))
        s_Reporter.managedCallback(message, stackTrace, logType);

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

void WriteToLog(int, const char* format, va_list args)
{
    FILE* stream = s_Log.current;
    if (stream == nullptr)
    {
        switch (s_PlayerLogSetting.load(std::memory_order_acquire))
        {
            case kPlayerSettingsNotLoaded: stream = stdout; break;
            case kPlayerLogOff: s_Log.current = stream = stdout; break;
            default:
                OpenLogFile();
                stream = s_Log.current ? s_Log.current : stdout;
                break;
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
    if (s_Reporter.listeners == nullptr)
        s_Reporter.listeners = new std::vector<LogListener>();
    s_Reporter.listeners->push_back(listener);
}

void ReleaseLogListeners()
{
    delete s_Reporter.listeners;
    s_Reporter.listeners = nullptr;
}

void InvokeLogListeners(int logType, const char* format, ...)
{
    if (s_Reporter.listeners == nullptr)
        return;
    for (LogListener listener : *s_Reporter.listeners)
    {
        va_list args;
        va_start(args, format);
        listener(logType, format, args);
        va_end(args);
    }
}

void SetManagedLogCallback(ManagedLogCallback callback, bool threaded)
{
    s_Reporter.managedCallback = callback;
    s_Reporter.managedCallbackThreaded = threaded;
}

std::string SetLogFileName(const std::string& name)
{
    s_Log.fileName = name;
    if (!s_Log.fileName.empty())
    {
        const char* env = std::getenv("KAVIO_LOG_FILE");
        if (env && *env)
            s_Log.fileName = env;
    }
    return s_Log.fileName;
}

std::string GetLogFileName()
{
    return s_Log.fileName;
}

void OpenLogFile()
{
    if (s_Log.fileName.empty())
    {
        s_Log.current = stdout;
        return;
    }
    fflush(stdout);
    fflush(stderr);
    if (!RedirectStandardStreamsToFile(s_Log.fileName.c_str(), &s_Log.savedStdout, &s_Log.savedStderr))
    {
        s_Log.redirected = true; // let CloseLogFile undo whatever part was done
        CloseLogFile();
        s_Log.current = stdout;
        return;
    }
    s_Log.redirected = true;
    s_Log.current = stdout;
}

void CloseLogFile()
{
    s_Log.current = nullptr;
    if (s_Log.redirected)
    {
        RestoreStandardStreams(&s_Log.savedStdout, &s_Log.savedStderr);
        s_Log.redirected = false;
    }
    s_Log.fileName.clear();
}

void SetCleanedLogFile(FILE* stream)
{
    s_Log.cleanedLog = stream;
    AddLogListener(WriteToCleanedLog);
}

bool WriteToCleanedLog(int, const char* format, va_list args)
{
    // A "cleanedLogFile" that could not be opened leaves no stream: nothing to write.
    if (s_Log.cleanedLog == nullptr)
        return true;
    vfprintf(s_Log.cleanedLog, format, args);
    fflush(s_Log.cleanedLog);
    return true;
}

void SetPlayerLogSetting(PlayerLogSetting setting)
{
    s_PlayerLogSetting.store(setting, std::memory_order_release);
}

PlayerLogSetting GetPlayerLogSetting()
{
    return PlayerLogSetting(s_PlayerLogSetting.load(std::memory_order_acquire));
}

void ResetLogStateForTests()
{
    CloseLogFile();
    ReleaseLogListeners();
    s_Reporter.managedCallback = nullptr;
    s_Reporter.managedCallbackThreaded = false;
    s_Log.cleanedLog = nullptr;
    s_PlayerLogSetting.store(kPlayerSettingsNotLoaded);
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
