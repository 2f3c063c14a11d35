#pragma once

// The crash reporter: when the player dies of a fatal signal it writes a
// report folder a user can send to the game's developer ("Crash_" + the local
// time the reporter was made, next to the executable) holding "report.ini"
// (UTF-16 little-endian with its byte-order mark: what the folder holds),
// "error.log" (the exception, the machine, the registers, the raw stack of the
// crashing thread and the loaded modules) and the extra files registered at
// start-up; then it tells the user where the folder is ("Oops!") unless it is
// silent, or starts an external crash-handler program on the report.
//
// Threads: construction, SetCrashCallback, AddFile, Install and Uninstall on
// the main thread during start-up and shut-down. WriteReport and
// ProcessInternalCrash run on the crashing thread inside a signal handler:
// they use fixed-size buffers only, allocate nothing, never log through the
// engine, and read possibly invalid memory only through guarded reads. The
// one exception is the final message box, shown after every file is closed.
//
// Folder names: the time text has a two-second step, so two players started
// within the same two seconds would share a name; the folder is made
// exclusively and a taken name gets "_2", "_3", ... appended.

#include <string>
#include <vector>

#include "PlatformLayers/Linux/CrashSignals.h"

typedef void (*CrashReporterCallback)(const char* crashFolder);

class CrashReporterImpl;

class CrashReporter
{
public:
    // externalProgram may be null or empty (the player passes none).
    CrashReporter(const char* externalProgram, const char* applicationName, const char* informationText,
                  const char* baseFolder);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    void SetCrashCallback(CrashReporterCallback callback, bool silent);
    void AddFile(const char* path, const char* description);

    // When some reporter is installed: whether it is this one, nothing
    // changed. Otherwise this one becomes the process's crash filter.
    bool Install();
    bool IsInstalled() const;
    // Restores the filter that was current before Install.
    void Uninstall();

    // The in-process crash handler's hand-over: a report by the installed
    // reporter unless a debugger is attached; 1 when one was written.
    static int ProcessInternalCrash(const CrashRecord& record);
    bool WriteReport(const CrashRecord& record);

    // The names built at construction (the path ends with '/'); after a
    // report, the folder actually used.
    const char* GetCrashFolderName() const;
    const char* GetCrashFolderPath() const;

private:
    CrashReporterImpl* m_Impl;
};

// The reporter's own filter, current between Install and the in-process
// handler's installation: 1 when it wrote a report, else 0.
int CrashReporterExceptionFilter(const CrashRecord& record);

// "%d-%02d-%02d_%02d%02d%02d" of a local time, on the two-second step of the
// time stamps the report's names were designed for.
void FormatCrashFolderTime(const CrashLocalTime& time, char* out, size_t capacity);

// The report's text for an exception code ("an Access Violation", ...).
const char* GetCrashExceptionDescription(uint32_t code);

// Tests: forgets the installed reporter and the once flag of WriteReport, and
// clears the report's buffers.
void ResetCrashReporterForTests();
