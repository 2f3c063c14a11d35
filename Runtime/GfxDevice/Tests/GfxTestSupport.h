#pragma once

// Shared fixture pieces of the device tests: every process-wide state back
// to its start around each test; the plain log as the exact text written
// (through a log file in the test's temporary folder), and the reports the
// listeners see.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"

class GfxLog
{
public:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> s_Lines;
        return s_Lines;
    }
    static void Listen()
    {
        Lines().clear();
        AddLogListener(&Listener);
        std::remove(Path().c_str());
        SetLogFileName(Path());
        SetPlayerLogSetting(kPlayerLogOn);
    }
    // Everything the plain log received since Listen.
    static std::string Plain()
    {
        CloseLogFile();
        std::string text;
        if (FILE* file = std::fopen(Path().c_str(), "rb"))
        {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                text.append(buffer, n);
            std::fclose(file);
        }
        return text;
    }
    static std::string Path()
    {
        const char* folder = std::getenv("TMPDIR");
        // One file per process: test binaries run side by side.
        return std::string(folder && *folder ? folder : "/tmp") + "/gfxdevice_test_log_" + std::to_string(getpid()) +
               ".txt";
    }

    // Reports whose text contains the message (errors carry more than it).
    static int CountContaining(const std::string& message)
    {
        int n = 0;
        for (const std::string& line : Lines())
            n += line.find(message) != std::string::npos;
        return n;
    }

private:
    static bool Listener(int, const char* format, va_list args)
    {
        char buffer[2048];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        Lines().push_back(buffer);
        return true;
    }
};

class GfxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        // Set up before any worker thread starts, as the engine's start-up
        // does: a job thread that met a manager still being set up would
        // find no temporary allocator.
        InitializeMemory();
        ClearCollectedErrorDetails();
        GfxLog::Listen();
    }
    void TearDown() override
    {
        // The log file holds the process's standard streams while a test
        // runs, so a failure's messages went there: they are shown on the
        // real streams once the file is closed.
        const std::string captured = GfxLog::Plain();
        if (HasFailure())
            std::fprintf(stderr, "--- the log of the failed test:\n%s--- end of its log\n", captured.c_str());
        ResetEngineStateForTests();
        ClearCollectedErrorDetails();
        ReleaseLogListeners();
    }
};
