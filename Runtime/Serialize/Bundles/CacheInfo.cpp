/*
 * Turns cache records into text and back, replaces them on disk, and derives an entry's folder
 * name from its URL and version. Reading splits the text into lines and checks the numbers before
 * handing anything on as valid. The writers of both record kinds end in WriteCacheTextFile, whose
 * side-file counter is the one piece of state shared between calls.
 */
#include "Runtime/Serialize/Bundles/CacheInfo.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "PlatformLayers/Linux/FileSystem.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Bundles/GenerateHash.h"

const char kCacheInfoFileName[] = "__info";
const char kCacheLockFileName[] = "__lock";
const char kCacheTempFolderName[] = "Temp";

namespace
{
// Everything this file keeps for the process, as it is at process start.
struct CacheInfoState
{
    // Numbers the side files of WriteCacheTextFile; any thread.
    std::atomic<unsigned> sideCounter{0};
};
CacheInfoState s_CacheInfoState;

void ResetCacheInfoState()
{
    s_CacheInfoState.sideCounter.store(0);
}
// Registered during static initialisation. The reset must not run during a write, because a
// restarted counter could hand out a side-file number twice.
const bool s_CacheInfoStateResetRegistered = RegisterStateReset(ResetCacheInfoState, kStateResetBundles);
} // namespace

// time() answers -1 on failure, which becomes 0 here instead of a huge unsigned number.
uint64_t GetCacheTimeNow()
{
    const time_t now = time(nullptr);
    return now < 0 ? 0 : uint64_t(now);
}

// For "a/b/pack.bin?x=1" and version 3 the hashed text is "pack.bin@3"; with version 0 it is
// "pack.bin". URLs that differ only in their folders therefore share an entry. Changing the hashed
// text would make entries already on disk impossible to find.
std::string GetCacheEntryName(const std::string& url, int version)
{
    std::string name = url;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t query = name.find('?');
    if (query != std::string::npos)
        name.erase(query);
    if (version != 0)
        name += Format("@%d", version);
    return GenerateHash(reinterpret_cast<const uint8_t*>(name.data()), int(name.size()));
}

bool IsSafeCacheFileName(const std::string& name)
{
    // The two reserved names are files the writer puts beside the data; a data file called
    // "__info" would be overwritten by the record.
    if (name.empty() || name == "." || name == ".." || name == kCacheInfoFileName || name == kCacheLockFileName)
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return true;
}

// Empty lines are dropped, so indexes count only lines with text: "5\n\n7" gives "5" and "7". A
// last line without a line break is kept.
static std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Whole-line decimal, optionally signed.
static bool ParseInteger(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    // strtoll reports overflow through errno but doesn't clear it on success, so an older error
    // would be taken for its own.
    errno = 0;
    char* end = nullptr;
    value = strtoll(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == '\0';
}

bool ParseCacheEntryInfo(const std::string& text, uint64_t& lastUsed, std::vector<std::string>* names)
{
    const std::vector<std::string> lines = SplitLines(text);
    long long marker = 0, time = 0, count = 0;
    // The negative first line tells an entry record from a cache folder's record, which begins
    // with an expiration date.
    if (lines.size() < 3 || !ParseInteger(lines[0], marker) || marker >= 0)
        return false;
    if (!ParseInteger(lines[1], time) || !ParseInteger(lines[2], count))
        return false;
    // This is set before the names are checked, so a caller that wants names may find lastUsed
    // changed although the answer is false. The names list can likewise be left partly filled.
    lastUsed = time < 0 ? 0 : uint64_t(time);
    if (names == nullptr)
        return true;
    // There are at least 3 lines here, so the subtraction can't wrap. A count of 2 with 4 lines
    // fails, because only 1 name follows; lines beyond the count are ignored.
    if (lines.size() == 3 || count <= 0 || uint64_t(count) > lines.size() - 3)
        return false;
    names->clear();
    for (long long i = 0; i < count; ++i)
    {
        if (!IsSafeCacheFileName(lines[3 + i]))
            return false;
        names->push_back(lines[3 + i]);
    }
    return true;
}

// One file "a" last used at 5 gives "-1\n5\n1\na\n". Names must already be free of line breaks, or
// the reader would split them.
std::string FormatCacheEntryInfo(uint64_t lastUsed, const std::vector<std::string>& names)
{
    std::string text = Format("-1\n%llu\n%d\n", (unsigned long long)lastUsed, int(names.size()));
    for (const std::string& name : names)
        text += name + "\n";
    return text;
}

bool ReadCacheEntryInfo(const std::string& entryFolder, uint64_t& lastUsed, std::vector<std::string>* names)
{
    std::string text;
    if (entryFolder.empty() || !FileExists(entryFolder + "/" + kCacheInfoFileName) ||
        !ReadStringFromFile(text, entryFolder + "/" + kCacheInfoFileName))
        return false;
    return ParseCacheEntryInfo(text, lastUsed, names);
}

bool WriteCacheTextFile(const std::string& folder, const char* name, const std::string& text)
{
    // The folder is not created here, so a record can't bring back a cache folder that has been
    // deleted.
    if (folder.empty() || !DirectoryExists(folder))
        return false;
    const std::string path = folder + "/" + name;
    // The side name is private to this process and call (scan threads and
    // other processes may rewrite the same record at once) and ends in ".tmp"
    // so that folder listings skip it.
    const std::string side =
        Format("%s.%d.%u.tmp", path.c_str(), GetCurrentProcessID(), s_CacheInfoState.sideCounter.fetch_add(1));
    if (!WriteBytesToFile(text.data(), int(text.size()), side))
        return false;
    // Both paths lie in the same folder, so the rename replaces the old record in one step. If it
    // fails, the old record stays and the side file is removed.
    if (rename(side.c_str(), path.c_str()) != 0)
    {
        DeleteFileOrDirectory(side);
        return false;
    }
    SetFileFlags(path, kFileFlagDontIndex, kFileFlagDontIndex);
    return true;
}

// The length is set only on success; the cache writer adds it to the entry's size.
bool WriteCacheEntryInfo(const std::string& entryFolder, uint64_t lastUsed, const std::vector<std::string>& names, uint64_t* length)
{
    const std::string text = FormatCacheEntryInfo(lastUsed, names);
    if (!WriteCacheTextFile(entryFolder, kCacheInfoFileName, text))
        return false;
    if (length != nullptr)
        *length = text.size();
    return true;
}

bool ReadCacheFolderExpiration(const std::string& cacheFolder, uint64_t& expiration)
{
    std::string text;
    const std::string path = cacheFolder + "/" + kCacheInfoFileName;
    if (cacheFolder.empty() || !FileExists(path) || !ReadStringFromFile(text, path))
        return false;
    const std::vector<std::string> lines = SplitLines(text);
    long long value = 0;
    // Refusing a negative number keeps an entry record's "-1" from being read as a date.
    if (lines.empty() || !ParseInteger(lines[0], value) || value < 0)
        return false;
    expiration = uint64_t(value);
    return true;
}

bool WriteCacheFolderInfo(const std::string& cacheFolder, uint64_t expiration, uint64_t oldestUse)
{
    return WriteCacheTextFile(cacheFolder, kCacheInfoFileName,
                              Format("%llu\n%d\n%llu\n", (unsigned long long)expiration, 1, (unsigned long long)oldestUse));
}

bool CreateFolderWithParents(const std::string& path)
{
    if (path.empty())
        return false;
    if (DirectoryExists(path))
        return true;
    const size_t slash = path.rfind('/');
    // Parents come first: for "/a/b/c" with only "/a" present, the recursion creates "/a/b" and
    // then "/a/b/c". The slash > 0 test ends it below the root. Parents already created stay if a
    // later step fails.
    if (slash != std::string::npos && slash > 0 && !CreateFolderWithParents(path.substr(0, slash)))
        return false;
    return CreateDirectoryIfMissing(path);
}
