/*
 * Builds the application's folder paths from one identity, kept process-wide behind a lock. The
 * getters work on a copy of it, so no path building or disk access runs under the lock. For the
 * persistent and temporary folders, control passes to MakeApplicationFolderUnder, which sanitises
 * the names both ways, picks a form by what is on disk and creates the folder. An unset identity
 * ends in an empty string.
 */
#include "Runtime/Core/Utilities/ApplicationFolders.h"

#include <filesystem>
#include <system_error>

#include "PlatformLayers/Linux/PlatformThreads.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

namespace
{
struct Identity
{
    // Tells an identity never handed over from one whose strings are empty.
    bool known = false;
    std::string dataFolder;
    std::string companyName;
    std::string productName;
};

// Everything this file keeps for the process, as it is at process start.
struct ApplicationFoldersState
{
    PlatformMutex lock; // guards identity; not reset
    Identity identity;
};
ApplicationFoldersState s_ApplicationFoldersState;

Identity CopyIdentity()
{
    PlatformMutex::AutoLock lock(s_ApplicationFoldersState.lock);
    return s_ApplicationFoldersState.identity;
}

// C-locale classification on the byte value; bytes of 0x80 and above offend.
bool IsOffending(char c)
{
    // Plain char may be signed; without the cast, bytes of 0x80 and above could be negative and
    // miss the next test.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80)
        return true;
    const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    const bool digit = u >= '0' && u <= '9';
    const bool space = u == ' ' || (u >= '\t' && u <= '\r');
    return !(letter || digit || space);
}

bool IsDirectory(const std::string& path)
{
    std::error_code error;
    // The error_code overload makes a failed query answer false instead of throwing.
    return std::filesystem::is_directory(path, error);
}

// Creates the folder and any missing parents; true when it exists afterwards.
bool CreateDirectoryWithParents(const std::string& path)
{
    std::error_code error;
    // The return value is no use here: it is false for a folder that already existed, so the disk
    // is asked afterwards.
    std::filesystem::create_directories(path, error);
    return IsDirectory(path);
}
} // namespace

void SetApplicationIdentity(const std::string& dataFolder, const std::string& companyName,
                            const std::string& productName)
{
    // One lock spans all four writes, so a reader never pairs a new company with an old product.
    PlatformMutex::AutoLock lock(s_ApplicationFoldersState.lock);
    s_ApplicationFoldersState.identity.known = true;
    s_ApplicationFoldersState.identity.dataFolder = dataFolder;
    s_ApplicationFoldersState.identity.companyName = companyName;
    s_ApplicationFoldersState.identity.productName = productName;
}

void ResetApplicationFoldersForTests()
{
    PlatformMutex::AutoLock lock(s_ApplicationFoldersState.lock);
    s_ApplicationFoldersState.identity = Identity();
}

std::string SanitizeFolderName(const std::string& name)
{
    std::string result = name;
    for (size_t i = result.size(); i-- > 0;)
        if (IsOffending(result[i]))
            result[i] = '_';
    return result;
}

std::string SanitizeFolderNameLegacy(const std::string& name)
{
    std::string result = name;
    // "Foo-Bar" becomes "Foo-_ar", where the current sanitiser gives "Foo_Bar". An offending last
    // character has nothing after it, so the bound check leaves the name unchanged there.
    for (size_t i = name.size(); i-- > 0;)
        if (IsOffending(name[i]) && i + 1 < result.size())
            result[i + 1] = '_';
    return result;
}

std::string GetDataPath()
{
    return CopyIdentity().dataFolder;
}

std::string GetStreamingAssetsPath()
{
    const Identity identity = CopyIdentity();
    if (!identity.known)
        return std::string();
    return AppendPathName(identity.dataFolder, "StreamingAssets");
}

std::string MakeCompanyProductFolder(bool legacy)
{
    const Identity identity = CopyIdentity();
    if (!identity.known)
        return std::string();
    if (legacy)
        return AppendPathName(SanitizeFolderNameLegacy(identity.companyName),
                              SanitizeFolderNameLegacy(identity.productName));
    return AppendPathName(SanitizeFolderName(identity.companyName), SanitizeFolderName(identity.productName));
}

std::string MakeApplicationFolderUnder(const std::string& base)
{
    if (base.empty())
        return std::string();
    const std::string legacy = MakeCompanyProductFolder(true);
    const std::string current = MakeCompanyProductFolder(false);
    // Without names the folder would be the base itself.
    if (current.empty())
        return std::string();
    const std::string legacyPath = base + "/" + legacy;
    // Names without offending characters have the same form either way, so the choice matters only
    // for the others.
    const std::string chosen = IsDirectory(legacyPath) ? legacyPath : base + "/" + current;
    return CreateDirectoryWithParents(chosen) ? chosen : std::string();
}

std::string GetPersistentDataPath()
{
    return MakeApplicationFolderUnder(GetLocalAppDataLowFolder());
}

std::string GetTemporaryCachePath()
{
    return MakeApplicationFolderUnder(GetTemporaryFolder());
}
