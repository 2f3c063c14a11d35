#include "Runtime/Platform/Windows/PluginFolder.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/ApplicationFolders.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

namespace
{
typedef std::map<std::string, std::unique_ptr<std::string>> PluginPathCache;

// Everything this file keeps for the process, as it is at process start. The
// cache is made by the start-up callback (or on first use before it ran) and
// freed by the clean-up callback; the lock guards it.
struct PluginFolderState
{
    std::mutex lock;
    PluginPathCache* cache = nullptr; // owned
};
PluginFolderState s_PluginFolderState;

void CreatePluginPathCache()
{
    std::lock_guard<std::mutex> lock(s_PluginFolderState.lock);
    if (!s_PluginFolderState.cache)
        s_PluginFolderState.cache = new PluginPathCache;
}

void DestroyPluginPathCache()
{
    std::lock_guard<std::mutex> lock(s_PluginFolderState.lock);
    delete s_PluginFolderState.cache;
    s_PluginFolderState.cache = nullptr;
}

const bool s_Registered = RegisterStartupCallback(CreatePluginPathCache, DestroyPluginPathCache, 0);

// As right after the start-up callbacks: the cache, where made, empty.
void ResetPluginFolderState()
{
    std::lock_guard<std::mutex> lock(s_PluginFolderState.lock);
    if (s_PluginFolderState.cache)
        s_PluginFolderState.cache->clear();
}
const bool s_PluginFolderStateResetRegistered = RegisterStateReset(ResetPluginFolderState, kStateResetSubsystems);

// A name stays inside "Plugins": not absolute, no drive, no ".." part.
bool StaysInsidePlugins(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}
} // namespace

const char* GetPluginExtension() { return "so"; }

const char* FindPluginPath(const char* name)
{
    (void)s_Registered;
    if (!name || !StaysInsidePlugins(name))
        return name;
    const std::string* stored;
    {
        std::lock_guard<std::mutex> lock(s_PluginFolderState.lock);
        if (!s_PluginFolderState.cache)
            s_PluginFolderState.cache = new PluginPathCache; // used before the start-up callbacks ran
        std::string dataFolder = GetDataPath();
        std::string key = dataFolder + name;
        std::unique_ptr<std::string>& entry = (*s_PluginFolderState.cache)[key];
        if (!entry)
        {
            std::string path = AppendPathName(dataFolder, "Plugins");
            if (DirectoryExists(path + "/x86"))
                path += "/x86";
            path = AppendPathExtension(AppendPathName(path, name), GetPluginExtension());
            entry = std::make_unique<std::string>(path);
        }
        stored = entry.get();
    }
    return FileExists(*stored) ? stored->c_str() : name;
}

void ClearPluginPathCacheForTests()
{
    ResetPluginFolderState();
}
