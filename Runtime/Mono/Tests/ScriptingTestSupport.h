#pragma once

// Shared by the scripting runtime's test binaries: data folders made by the
// project's writer with the runtime library and assemblies the build made,
// and a log recorder.

#include <string>
#include <vector>

// "<TMPDIR>/<name>" with the scripting runtime's files: the runtime library
// (the regular one, or the copy without three exports), KavioEngine.dll and
// the given extra assemblies of the test build.
std::string MakeScriptingDataFolder(const std::string& name, bool libraryWithoutThreeExports = false,
                                    const std::vector<std::string>& extraAssemblies = {});

// Every log line and report from construction to destruction (log type, text).
class ScopedLogRecorder
{
public:
    ScopedLogRecorder();
    ~ScopedLogRecorder();
    struct Entry
    {
        int logType;
        std::string text;
    };
    const std::vector<Entry>& Entries() const;
    int Count(const std::string& text) const;
    bool Contains(const std::string& fragment) const;
};

// Threads of this process (from /proc/self/task).
int CountProcessThreads();
