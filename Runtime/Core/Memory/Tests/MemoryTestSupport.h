/*
 * Shared helpers for the memory tests: one brings the memory manager up on demand, the other
 * records log messages so that a test can search them.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"

// Sets up the allocator families on the test's main thread once per binary.
inline void EnsureMemoryManagerActive()
{
    RecordMainThreadID();
    if (!GetMemoryManager().IsActive())
    {
        GetMemoryManager().ResetForTests();
        GetMemoryManager().ThreadInitialize(0);
    }
}

// Collects every message the reporter hands to listeners.
struct LogCapture
{
    static std::vector<std::string>& Messages()
    {
        // A static inside an inline member, so the test files of one binary share a single list.
        static std::vector<std::string> s_Messages;
        return s_Messages;
    }
    static bool Listener(int, const char* format, va_list args)
    {
        char buffer[4096];
        // Longer messages are cut to 4095 characters.
        vsnprintf(buffer, sizeof(buffer), format, args);
        Messages().push_back(buffer);
        return true;
    }
    LogCapture()
    {
        // Captures share the list, so creating a second one discards what the first collected.
        Messages().clear();
        AddLogListener(Listener);
    }
    ~LogCapture() { ReleaseLogListeners(); }
    bool Contains(const std::string& text) const
    {
        for (const std::string& m : Messages())
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
};
