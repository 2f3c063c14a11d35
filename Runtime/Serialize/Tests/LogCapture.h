#pragma once

// Collects the messages the reporter hands to its listeners during a test.

#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

class LogCapture
{
public:
    LogCapture()
    {
        ResetLogStateForTests();
        Messages().clear();
        AddLogListener(&Listener);
    }
    // Listens again after ResetEngineStateForTests released the listeners.
    void Listen()
    {
        Messages().clear();
        AddLogListener(&Listener);
    }
    ~LogCapture()
    {
        ReleaseLogListeners();
        ResetLogStateForTests();
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> s_Messages;
        return s_Messages;
    }
    size_t Count(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& m : Messages())
            if (m.find(part) != std::string::npos)
                ++n;
        return n;
    }

private:
    static bool Listener(int logType, const char* format, va_list args)
    {
        // Listeners receive the message formatted by "%s\n\n".
        std::string text = VFormat(format, args);
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
            text.resize(text.size() - 2);
        Messages().push_back(text);
        return true;
    }
};
