#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Machine and process facts the engine asks of the platform.

// Logical processors; 1 when it cannot be determined.
int GetProcessorCount();
// Logical processors this process may run on (its affinity mask), at most
// GetProcessorCount's answer when the mask cannot be read.
int GetUsableProcessorCount();

// Total physical memory in megabytes, a partial megabyte counted whole; 0
// when the system gives no value.
int GetPhysicalMemoryMB();
// The rounding it applies: (bytes + 0xFFFFF) >> 20, at most INT_MAX.
int BytesToWholeMegabytes(unsigned long long bytes);
// Physical memory and swap space together in bytes: the most the system can
// ever back at once (0 when it gives no value).
unsigned long long GetPhysicalMemoryAndSwapBytes();

// Seconds since the first call, from the monotonic clock. Never fails.
double GetElapsedSeconds();

// The per-user data folder standing in for LocalAppDataLow: $XDG_DATA_HOME,
// else $HOME/.local/share; UTF-8 with '/', cached after the first success,
// empty when neither is known.
std::string GetLocalAppDataLowFolder();

// The system's temporary folder: $TMPDIR, else "/tmp"; cached.
std::string GetTemporaryFolder();

// The running executable's path, '/'-separated.
std::string GetExecutablePath();

// The running process's system id.
int GetCurrentProcessID();

// The usable size of a block the C library's allocator made (at least the
// size asked for).
size_t GetSystemAllocationSize(void* block);

// Fills the buffer from the system's random source (blocks only until the
// kernel's pool is seeded); false when there is none.
bool GetRandomBytes(void* buffer, size_t count);

// Drops the cached folders so that tests can point the environment elsewhere.
void ResetSystemFolderCacheForTests();

// The process's argument words as it was started, word 0 being the program
// (from /proc/self/cmdline); empty when they cannot be read.
std::vector<std::string> GetProcessArgumentWords();

// The kernel's name and release as uname reports them ("Linux", "6.1.0-...");
// false when uname fails.
bool GetKernelNameAndRelease(std::string& name, std::string& release);

// The first "model name" of /proc/cpuinfo as it stands there (white space
// kept); empty when the file has none.
std::string GetProcessorModelText();

// The machine's host name; empty when it has none.
std::string GetMachineHostName();

// The user's language as the C library chooses it for messages: the first
// non-empty of LC_ALL, LC_MESSAGES and LANG (for example "pt_BR.UTF-8");
// empty when none is set.
std::string GetUserLocaleName();

// The process's current working directory, '/'-separated; empty when it
// cannot be read.
std::string GetCurrentWorkingDirectory();
