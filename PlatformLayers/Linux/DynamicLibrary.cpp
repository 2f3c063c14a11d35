#include "PlatformLayers/Linux/DynamicLibrary.h"

#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

void* LoadDynamicLibrary(const std::string& path, int* errorCode, std::string* errorText)
{
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library)
        return library;
    const char* text = dlerror();
    if (errorText)
        *errorText = text ? text : "";
    if (errorCode)
    {
        const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            *errorCode = errno;
        else
        {
            close(file);
            *errorCode = ENOEXEC;
        }
    }
    return nullptr;
}

void* GetDynamicLibrarySymbol(void* library, const char* name)
{
    return library ? dlsym(library, name) : nullptr;
}

void KeepDynamicLibraryMapped(const std::string& path)
{
    // A second open with RTLD_NODELETE marks the already loaded object.
    if (void* pinned = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD | RTLD_NODELETE))
        dlclose(pinned);
}

void FreeDynamicLibrary(void* library)
{
    if (library)
        dlclose(library);
}

bool IsDynamicLibraryMapped(const std::string& path)
{
    void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library)
        return false;
    dlclose(library);
    return true;
}

namespace
{
void (*s_AbortHandler)() = nullptr;
// The handler before ours (kept once: installing again must not chain to
// ourselves).
struct sigaction s_PreviousAbortAction = {};
bool s_AbortHandlerInstalled = false;

void OnAbortSignal(int signal, siginfo_t* info, void* context)
{
    if (s_AbortHandler)
        s_AbortHandler();
    const struct sigaction& previous = s_PreviousAbortAction;
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction)
    {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
    {
        previous.sa_handler(signal);
        return;
    }
    // No handler before ours: the default action ends the process (an abort
    // sent from outside would otherwise be survived).
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGABRT);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGABRT);
    _exit(128 + SIGABRT);
}
}

void InstallAbortSignalHandler(void (*handler)())
{
    s_AbortHandler = handler;
    struct sigaction action = {};
    action.sa_sigaction = OnAbortSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    sigaction(SIGABRT, &action, &previous);
    if (!s_AbortHandlerInstalled)
    {
        s_PreviousAbortAction = previous;
        s_AbortHandlerInstalled = true;
    }
}

std::string GetFullPathName(const std::string& path, size_t maximumLength)
{
    std::string absolute = path;
    if (path.empty() || path[0] != '/')
    {
        std::vector<char> buffer(4096);
        if (!getcwd(buffer.data(), buffer.size()))
            return std::string();
        absolute = std::string(buffer.data()) + "/" + path;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= absolute.size())
    {
        size_t end = absolute.find('/', start);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string part = absolute.substr(start, end - start);
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    if (result.empty())
        result = "/";
    if (!path.empty() && path.back() == '/' && result != "/")
        result += '/';
    return result.size() <= maximumLength ? result : std::string();
}
