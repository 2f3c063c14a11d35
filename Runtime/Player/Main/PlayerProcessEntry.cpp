// The player executable's entry: the process's argument words are its
// command line, and the main routine's answer is the exit code.
//
// PlayerMain ends by releasing the memory manager's allocators, whose storage
// still holds objects that live until the process ends (the window layer's
// state, thread-local queues, static stores). The process therefore ends
// right there, as a fatal error does, instead of running thread-local and
// static destructors that would touch that storage.

#include <cstdio>
#include <cstdlib>

#include "PlatformLayers/Linux/TerminationSignals.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Player/PlayerMain.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

int main(int argc, char** argv)
{
    InstallTerminationSignalHandlers();
    InstallScriptingBindings();
    const int exitCode = PlayerMain(GetModuleHandleW(nullptr), nullptr, argc, argv, SW_SHOWDEFAULT);
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
