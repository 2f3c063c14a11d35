// The player executable's entry: the process's argument words are its
// command line, and the main routine's answer is the exit code.

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Player/PlayerMain.h"

int main(int argc, char** argv)
{
    return PlayerMain(GetModuleHandleW(nullptr), nullptr, argc, argv, SW_SHOWDEFAULT);
}
