#pragma once

// What the webcam tests read of the log: every message, recorded from any
// thread (the capture threads report too), and counted by its exact text.

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace webcamtest
{
inline std::mutex& LogMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}

inline std::vector<std::string>& LoggedMessages()
{
    static std::vector<std::string> s_Messages;
    return s_Messages;
}

inline bool RecordLog(int, const char* format, va_list args)
{
    std::string text = VFormat(format, args);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::lock_guard<std::mutex> lock(LogMutex());
    LoggedMessages().push_back(text);
    return true;
}

// Clears the record and listens (after a state reset, which drops listeners).
inline void StartRecordingLog()
{
    {
        std::lock_guard<std::mutex> lock(LogMutex());
        LoggedMessages().clear();
    }
    AddLogListener(RecordLog);
}

inline int LoggedCount(const std::string& text)
{
    std::lock_guard<std::mutex> lock(LogMutex());
    int n = 0;
    for (const std::string& line : LoggedMessages())
        n += line == text ? 1 : 0;
    return n;
}
} // namespace webcamtest
