#pragma once

// Where the platform layer's own messages go. The engine's log sits above
// this layer, so the platform reports through this one interface, owned by
// the log (Runtime/Core/Utilities/LogAssert.cpp installs its implementation
// before main). The bodies are the null implementation, used by a program
// without the engine's log: plain text to standard output, errors to
// standard error.
//
//     PlatformLogInterface& GetPlatformLogInterface();            // never null
//     void SetPlatformLogInterface(PlatformLogInterface* owner);  // null restores the null one
//
// Any thread may report; installing happens before main (or in a test, on
// the main thread while no other thread reports). The installed object is
// owned by its installer and must outlive its installation.

#include <cstdarg>
#include <cstdio>

class PlatformLogInterface
{
public:
    virtual ~PlatformLogInterface() = default;

    // Plain text for the log, as printf would format it.
    virtual void WriteToLog(const char* format, va_list args) { std::vfprintf(stdout, format, args); }

    // An error, with the line of the platform source that reports it.
    virtual void Error(const char* message, int line) { std::fprintf(stderr, "%s\n", message); }
};

PlatformLogInterface& GetPlatformLogInterface();
void SetPlatformLogInterface(PlatformLogInterface* owner);
