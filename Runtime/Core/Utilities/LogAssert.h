#pragma once

// The engine's one reporter and its log stream.
//
// Contract: any thread may report. A report made while the same thread is
// already reporting (from a listener, the managed callback or the log writer)
// is dropped. Reporting never throws and never ends the process. Listener
// registration, the managed-callback setter and the log-file operations belong
// to the main thread (start-up, script calls, shutdown).

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Runtime/Core/Utilities/MainThread.h"

// Log types, also the numbers handed to scripts.
enum LogType : int
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypePlain = 5 // what PrintToLog passes to WriteToLog
};

// Mode bits callers pass; only the groups tested by LogTypeFromMode change
// what the reporter does.
enum LogMode : int
{
    kModeError = 0x1,
    kModeAssert = 0x2,
    kModeLog = 0x4,
    kModeWarning = 0x200,
    kModeSevereError = 0x11,
    kModeSevereErrorOutOfMemory = 0x8011,
    kModeErrorFromThread = 0x40001,
    kModeScriptError = 0x4100,
    kModeScriptWarning = 0x4200,
    kModeScriptLog = 0x4400,
    kModeScriptException = 0x20104,

    kModeMaskException = 0x20000,
    kModeMaskError = 0x102951,
    kModeMaskAssert = 0x2,
    kModeMaskWarning = 0x1280
};

int LogTypeFromMode(int mode);

// Reporter.
void LogMessage(const char* message, int errorNumber, const char* file, int line, int mode, int instanceID = 0, int identifier = 0);
void LogMessage(const std::string& message, int errorNumber, const char* file, int line, int mode, int instanceID = 0, int identifier = 0);
void ReportMessage(const char* message, const char* stackTrace, const char* logSuffix, int errorNumber, const char* file,
                   int line, int mode, int instanceID, int identifier);

// Plain text: written to the log unchanged.
void PrintToLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteToLog(int logType, const char* format, va_list args);
void PrintLinesToLog(const char* text, int maximumLineLength = -1);

// Listeners get (log type, printf format, argument list) and see the bare
// message, never the file and line. They are kept in registration order.
typedef bool (*LogListener)(int logType, const char* format, va_list args);
void AddLogListener(LogListener listener);
void ReleaseLogListeners();
void InvokeLogListeners(int logType, const char* format, ...);

// The scripts' log callback: (message, stack trace, log type). Called on the
// main thread only unless registered as threaded.
typedef void (*ManagedLogCallback)(const char* message, const char* stackTrace, int logType);
void SetManagedLogCallback(ManagedLogCallback callback, bool threaded);

// Log file.
std::string SetLogFileName(const std::string& name);
std::string GetLogFileName();
void OpenLogFile();
void CloseLogFile();
void SetCleanedLogFile(FILE* stream);
bool WriteToCleanedLog(int logType, const char* format, va_list args);

// What the log needs of the player settings. Until the settings exist output
// goes to standard output and the choice stays open; the player shell sets
// this once PlayerSettings is loaded (usePlayerLog).
enum PlayerLogSetting : int
{
    kPlayerSettingsNotLoaded = 0,
    kPlayerLogOff = 1,
    kPlayerLogOn = 2
};
void SetPlayerLogSetting(PlayerLogSetting setting);
PlayerLogSetting GetPlayerLogSetting();

// Drops every report and every log write of the process while set: nothing
// reaches the listeners, the managed callback or the log stream. For fuzz
// targets, which do not check the log and would otherwise spend most of their
// time writing it.
void SetLogDiscarded(bool discarded);

// Resets every piece of reporter and log state (tests only).
void ResetLogStateForTests();

// Convenience forms used all over the engine: empty file text, real line.
#define ErrorString(msg) LogMessage((msg), 0, "", __LINE__, kModeError)
#define WarningString(msg) LogMessage((msg), 0, "", __LINE__, kModeWarning)
#define LogString(msg) LogMessage((msg), 0, "", __LINE__, kModeLog)
#define ErrorStringObject(msg, instanceID) LogMessage((msg), 0, "", __LINE__, kModeError, (instanceID))
#define WarningStringObject(msg, instanceID) LogMessage((msg), 0, "", __LINE__, kModeWarning, (instanceID))
#define ErrorStringThread(msg) LogMessage((msg), 0, "", __LINE__, kModeErrorFromThread)
