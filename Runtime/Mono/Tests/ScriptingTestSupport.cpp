/*
 * Builds the data folders that scripting tests start from and records what the engine logs
 * meanwhile. The listener and the recorder meet in one global pointer, which is set while a
 * recorder lives and null otherwise. One recorder at a time is the rule, since a second would
 * replace the first one's list.
 */
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"

namespace
{
std::vector<ScopedLogRecorder::Entry>* s_Entries = nullptr;

bool Record(int logType, const char* format, va_list args)
{
    if (!s_Entries)
        return false;
    // Holds 16383 characters and the terminator; vsnprintf cuts longer text.
    char buffer[16384];
    va_list copy;
    // Formatting uses up a va_list, so it works on a copy and leaves the caller's intact.
    va_copy(copy, args);
    std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    s_Entries->push_back({logType, buffer});
    return false;
}
}

std::string MakeScriptingDataFolder(const std::string& name, bool libraryWithoutThreeExports,
                                    const std::vector<std::string>& extraAssemblies)
{
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder = std::string(temporary ? temporary : "/tmp") + "/" + name;
    ScriptingRuntimeFilesDescription description;
    description.runtimeLibrary = libraryWithoutThreeExports ? KAVIO_TEST_RUNTIME_LIBRARY_WITHOUT_THREE : KAVIO_TEST_RUNTIME_LIBRARY;
    description.managedAssemblies.push_back(KAVIO_TEST_ENGINE_ASSEMBLY);
    for (const std::string& assembly : extraAssemblies)
        description.managedAssemblies.push_back(std::string(KAVIO_TEST_MANAGED_FOLDER) + "/" + assembly);
    // No test can go on without its files, so the process ends here.
    if (!WriteScriptingRuntimeFiles(folder, description))
        std::abort();
    return folder;
}

ScopedLogRecorder::ScopedLogRecorder()
{
    // The listener is added once per process and stays; between recorders Record finds null and
    // returns.
    static bool s_Added = false;
    if (!s_Added)
    {
        AddLogListener(Record);
        s_Added = true;
    }
    s_Entries = new std::vector<Entry>();
}

ScopedLogRecorder::~ScopedLogRecorder()
{
    delete s_Entries;
    s_Entries = nullptr;
}

const std::vector<ScopedLogRecorder::Entry>& ScopedLogRecorder::Entries() const { return *s_Entries; }

int ScopedLogRecorder::Count(const std::string& text) const
{
    int count = 0;
    for (const Entry& entry : *s_Entries)
        count += entry.text == text;
    return count;
}

bool ScopedLogRecorder::Contains(const std::string& fragment) const
{
    for (const Entry& entry : *s_Entries)
        if (entry.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

int CountProcessThreads()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        // Skips "." and ".."; the other entries are one directory per thread.
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}
