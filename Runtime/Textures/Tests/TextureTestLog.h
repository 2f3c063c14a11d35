#pragma once

// The reports the log listeners receive during a texture test, for checks
// on the engine's exact messages.

#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

class TextureTestLog
{
public:
    TextureTestLog() { Listen(); }
    ~TextureTestLog()
    {
        ReleaseLogListeners();
        ResetLogStateForTests();
    }
    // Listens again (after a reset of the engine state released listeners).
    void Listen()
    {
        ResetLogStateForTests();
        Messages().clear();
        AddLogListener(&Listener);
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> s_Messages;
        return s_Messages;
    }
    static void Clear() { Messages().clear(); }
    // Reports that contain the text.
    static int Count(const std::string& text)
    {
        int n = 0;
        for (const std::string& m : Messages())
            n += m.find(text) != std::string::npos;
        return n;
    }
    // The only report, or "" when there were none or several.
    static std::string Only() { return Messages().size() == 1 ? Messages()[0] : std::string(); }

private:
    static bool Listener(int, const char* format, va_list args)
    {
        std::string text = VFormat(format, args);
        // Listeners receive the message formatted by "%s\n\n".
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
            text.resize(text.size() - 2);
        Messages().push_back(text);
        return true;
    }
};
