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

void OnAbortSignal(int)
{
    if (s_AbortHandler)
        s_AbortHandler();
}
}

void InstallAbortSignalHandler(void (*handler)())
{
    s_AbortHandler = handler;
    struct sigaction action = {};
    action.sa_handler = OnAbortSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, nullptr);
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
