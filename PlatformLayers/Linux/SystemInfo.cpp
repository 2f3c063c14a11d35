/*
 * Answers questions about the machine, the process and the user from the C library, the kernel,
 * /proc and the environment. Only the two folders and the starting point of the elapsed clock are
 * kept between calls; the rest is read afresh. Both folders share one mutex, and an empty string
 * marks a folder as not yet read, which is the state the test reset restores. Where a source can
 * fail, the caller learns it from a fallback value, zero, false or an empty result.
 */
#include "PlatformLayers/Linux/SystemInfo.h"

#include <chrono>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <cerrno>
#include <malloc.h>
#include <sched.h>
#include <sys/random.h>
#include <sys/utsname.h>
#include <sys/sysinfo.h>
#include <unistd.h>

int GetProcessorCount()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

int GetUsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 asks for the calling thread's mask. The call fails when the kernel's mask is larger
    // than cpu_set_t, and the online count then stands in.
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    return GetProcessorCount();
}

int GetPhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widened before multiplying, so the product does not overflow where long has 32 bits.
    return BytesToWholeMegabytes((unsigned long long)pages * (unsigned long long)pageSize);
}

unsigned long long GetPhysicalMemoryAndSwapBytes()
{
    struct sysinfo facts = {};
    if (sysinfo(&facts) != 0)
        return 0;
    // totalram and totalswap are counted in units of mem_unit bytes, so the sum is scaled once at
    // the end.
    return ((unsigned long long)facts.totalram + (unsigned long long)facts.totalswap) * facts.mem_unit;
}

int BytesToWholeMegabytes(unsigned long long bytes)
{
    // Adding one less than a megabyte before the shift rounds up: 0 stays 0, 1 byte gives 1, and
    // 1048577 bytes give 2.
    const unsigned long long megabytes = (bytes + (1ull << 20) - 1) >> 20; // a partial megabyte counts whole
    return megabytes > (unsigned long long)INT_MAX ? INT_MAX : int(megabytes);
}

double GetElapsedSeconds()
{
    using Clock = std::chrono::steady_clock;
    // Set once, by the first call, even when several threads arrive together; that call therefore
    // returns a value close to zero.
    static const Clock::time_point s_Start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - s_Start).count();
}

namespace
{
// The folders this file keeps for the process, as they are at process start:
// not yet read from the environment. Reset by ResetSystemFolderCacheForTests.
struct SystemFolderState
{
    std::mutex lock; // guards the folders; not reset
    std::string localAppDataLow;
    std::string temporary;
};
SystemFolderState s_SystemFolderState;

std::string TrimTrailingSlashes(std::string path)
{
    // Stops at one character so that the root folder "/" survives; "/data//" becomes "/data".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

std::string GetLocalAppDataLowFolder()
{
    std::lock_guard<std::mutex> lock(s_SystemFolderState.lock);
    // When neither variable gives an absolute path the string stays empty, so the next call reads
    // the environment again.
    if (s_SystemFolderState.localAppDataLow.empty())
    {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg == '/')
            s_SystemFolderState.localAppDataLow = TrimTrailingSlashes(xdg);
        else if (home && *home == '/')
            s_SystemFolderState.localAppDataLow = TrimTrailingSlashes(std::string(home)) + "/.local/share";
    }
    return s_SystemFolderState.localAppDataLow;
}

std::string GetTemporaryFolder()
{
    std::lock_guard<std::mutex> lock(s_SystemFolderState.lock);
    if (s_SystemFolderState.temporary.empty())
    {
        const char* tmp = std::getenv("TMPDIR");
        // A relative TMPDIR is passed over, since its meaning would change with the working
        // directory.
        s_SystemFolderState.temporary = (tmp && *tmp == '/') ? TrimTrailingSlashes(tmp) : std::string("/tmp");
    }
    return s_SystemFolderState.temporary;
}

std::string GetExecutablePath()
{
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return std::string();
    return std::string(buffer, size_t(n));
}

void ResetSystemFolderCacheForTests()
{
    std::lock_guard<std::mutex> lock(s_SystemFolderState.lock);
    s_SystemFolderState.localAppDataLow.clear();
    s_SystemFolderState.temporary.clear();
}

bool GetRandomBytes(void* buffer, size_t count)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t filled = 0;
    while (filled < count)
    {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // continues from the bytes already filled.
        ssize_t n = getrandom(out + filled, count - filled, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += size_t(n);
    }
    return true;
}

int GetCurrentProcessID()
{
    return int(getpid());
}

size_t GetSystemAllocationSize(void* block)
{
    return malloc_usable_size(block);
}

std::vector<std::string> GetProcessArgumentWords()
{
    std::vector<std::string> words;
    FILE* file = std::fopen("/proc/self/cmdline", "rb");
    if (!file)
        return words;
    std::string word;
    bool inWord = false;
    for (int c; (c = std::fgetc(file)) != EOF;)
    {
        // The kernel ends each argument with a zero byte, so an empty argument is kept as an empty
        // word: "a", 0, 0, "b", 0 gives "a", "" and "b".
        if (c == 0)
        {
            words.push_back(word);
            word.clear();
            inWord = false;
        }
        else
        {
            word += char(c);
            inWord = true;
        }
    }
    // Keeps a last word that the data ends without a zero byte.
    if (inWord)
        words.push_back(word);
    std::fclose(file);
    return words;
}

bool GetKernelNameAndRelease(std::string& name, std::string& release)
{
    struct utsname facts;
    if (uname(&facts) != 0)
        return false;
    name = facts.sysname;
    release = facts.release;
    return true;
}

std::string GetProcessorModelText()
{
    FILE* file = std::fopen("/proc/cpuinfo", "r");
    if (!file)
        return std::string();
    std::string model;
    char line[1024];
    while (std::fgets(line, sizeof(line), file))
    {
        std::string text(line);
        // Ten characters are compared, so the separate "model" line does not match. "model name :
        // X1" yields "X1".
        if (text.compare(0, 10, "model name") != 0)
            continue;
        const size_t colon = text.find(':');
        if (colon == std::string::npos)
            continue;
        model = text.substr(colon + 1);
        if (!model.empty() && model.back() == '\n')
            model.pop_back();
        if (!model.empty() && model.front() == ' ')
            model.erase(0, 1); // the one space the kernel puts after the colon
        break;
    }
    std::fclose(file);
    return model;
}

std::string GetMachineHostName()
{
    char name[256] = {};
    // The last byte is held back and stays zero, so the name is terminated even if gethostname
    // cuts it.
    if (gethostname(name, sizeof(name) - 1) != 0)
        return std::string();
    return std::string(name);
}

std::string GetUserLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (value && *value)
            return value;
    }
    return std::string();
}

std::string GetCurrentWorkingDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    if (!getcwd(buffer.data(), buffer.size()))
        return std::string();
    return std::string(buffer.data());
}
