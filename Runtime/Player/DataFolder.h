#pragma once

// Where the game's data is: a folder next to the executable, "<name>_Data"
// (<name> being the executable's file name, which has no extension) when it holds
// "mainData", else "Data" when that does. Worked out once per run; relative
// engine paths resolve against it once the engine starts.
//
// Main thread (the first call); the cached answer may be read from any
// thread afterwards.

#include <string>

// The data folder next to an executable: "<executable path>_Data" when
// it holds "mainData", else "<folder>/Data" when that does, else empty.
std::string FindDataFolder(const std::string& executablePath, const std::string& executableFolder);
// FindDataFolder for the running executable.
std::string FindDataFolder();
// The first answer of FindDataFolder(), kept for the rest of the run.
std::string GetDataFolder();

// The folder of the scripting runtime's native files inside a data folder:
// "Mono/x86_64" when it exists, else "Mono/x86" when that exists, else
// "Mono" itself.
std::string GetMonoNativeFolder(const std::string& dataFolder);
std::string GetMonoNativeFolder();

// Forgets the cached data folder (tests).
void ResetDataFolderForTests();
