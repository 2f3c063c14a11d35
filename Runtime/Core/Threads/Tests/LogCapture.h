/*
 * Registers a static listener that formats each reported message and appends it to one
 * process-wide list, which a test then reads through Take or Count. The mutex and the list are
 * static, so every instance shares them and two captures alive at once would see the same
 * messages. Construction resets the log state and empties the list before it listens; destruction
 * resets the log state again.
 */
#pragma once

// Collects reported messages from every thread for the duration of a test.

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"

class LogCapture
{
public:
    LogCapture()
    {
        ResetLogStateForTests();
        Messages().clear();
        AddLogListener(&LogCapture::Listener);
    }
    // Listens again after ResetEngineStateForTests released the listeners.
    void Listen()
    {
        Messages().clear();
        AddLogListener(&Listener);
    }
    ~LogCapture() { ResetLogStateForTests(); }

    // Swapping empties the shared list under the lock, so a second call returns only messages
    // reported since the first.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(Lock());
        std::vector<std::string> out;
        out.swap(Messages());
        return out;
    }
    int Count(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(Lock());
        int n = 0;
        for (const std::string& m : Messages())
            n += m == message;
        return n;
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex s_Lock;
        return s_Lock;
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> s_Messages;
        return s_Messages;
    }
    static bool Listener(int, const char* format, va_list args)
    {
        // Longer messages are cut to 1023 characters plus the terminator.
        char buffer[1024];
        vsnprintf(buffer, sizeof(buffer), format, args);
        std::string text(buffer);
        // Trailing newlines go, so Count("x") also matches a message reported as "x\n".
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        std::lock_guard<std::mutex> lock(Lock());
        Messages().push_back(text);
        return true;
    }
};
