#include "Runtime/Player/Settings/PlayerPrefs.h"

// Every setter and deletion reaches the store at once (a game killed right
// after a set keeps the value), yet N sets must not cost N whole-file
// rewrites of the registry file, which is read and rewritten whole and
// synced on every registry call. So each change is appended to the file as
// one line (AppendRegistryValueChanges: one write, no sync), and the file is
// compacted (the lines folded into its body, synced) by SavePlayerPrefs and
// at process end.
//
// Reads are answered from memory: the game's key is read once, with one read
// of the file, and kept with the changes made here. The registry call
// semantics the getters rely on (the stored type, the size checks,
// ERROR_MORE_DATA for a small buffer, the fall-back to the bare name after
// any error) are kept exactly, answered from the cached bytes.

#include <cstring>
#include <unordered_map>
#include <vector>

#include "PlatformLayers/Windows/RegistryFile.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

namespace
{
struct CachedValue
{
    bool present = false; // a value exists under the name
    bool dirty = false;   // changed here, not in the store yet (its append failed)
    RegistryValue value;  // its name as given, type and bytes
};

struct PrefsCache
{
    std::string keyPath; // the key the values belong to; empty: nothing held
    std::string companyName, productName; // the names keyPath was made of
    bool writableKnown = false;
    bool loaded = false; // the key's stored values were read
    std::unordered_map<std::string, CachedValue> values; // by lower-cased name
};
PrefsCache s_Cache;

// Registry names compare without ASCII case.
std::string Lower(const std::string& text)
{
    return ToLower(text);
}

RegistryValueChange ChangeOf(const CachedValue& cached)
{
    RegistryValueChange change;
    change.name = cached.value.name;
    change.erase = !cached.present;
    change.type = cached.value.type;
    change.bytes = cached.value.bytes;
    return change;
}

// Writes what has not reached the store yet and compacts the store's file:
// one whole-file update either way.
bool SaveCache(PrefsCache& cache)
{
    std::vector<RegistryValueChange> changes;
    for (const auto& [lower, cached] : cache.values)
        if (cached.dirty)
            changes.push_back(ChangeOf(cached));
    if (changes.empty())
        return CompactRegistryFile(HKEY_CURRENT_USER) == ERROR_SUCCESS;
    const bool saved = ApplyRegistryValueChanges(HKEY_CURRENT_USER, cache.keyPath, changes) == ERROR_SUCCESS;
    if (saved)
        for (auto& entry : cache.values)
            entry.second.dirty = false;
    return saved;
}

// A change made here goes to the store at once; when that fails it stays
// pending for the next save.
void WriteThrough(PrefsCache& cache, CachedValue& cached)
{
    cached.dirty = AppendRegistryValueChanges(HKEY_CURRENT_USER, cache.keyPath, {ChangeOf(cached)}) != ERROR_SUCCESS;
}

// The cache for the loaded PlayerSettings' key; null without PlayerSettings.
PrefsCache* CurrentCache()
{
    PlayerSettings* settings = GetPlayerSettings();
    if (!settings)
        return nullptr;
    if (s_Cache.keyPath.empty() || settings->companyName != s_Cache.companyName ||
        settings->productName != s_Cache.productName)
    {
        if (!s_Cache.keyPath.empty())
            SaveCache(s_Cache);
        s_Cache = PrefsCache();
        s_Cache.keyPath = PlayerPrefsKeyPath(settings->companyName, settings->productName);
        s_Cache.companyName = settings->companyName;
        s_Cache.productName = settings->productName;
    }
    return &s_Cache;
}

// The whole key is read once, with one read of the registry file; names it
// does not hold are absent until set here.
void LoadKey(PrefsCache& cache)
{
    cache.loaded = true;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, cache.keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    std::vector<RegistryValue> stored;
    if (ReadRegistryKeyValues(key, stored) == ERROR_SUCCESS)
        for (RegistryValue& entry : stored)
        {
            CachedValue& cached = cache.values[Lower(entry.name)];
            if (cached.dirty)
                continue;
            cached.present = true;
            cached.value = std::move(entry);
        }
    RegCloseKey(key);
}

const CachedValue& Lookup(PrefsCache& cache, const std::string& name)
{
    static const CachedValue s_Absent;
    if (!cache.loaded)
        LoadKey(cache);
    std::unordered_map<std::string, CachedValue>::const_iterator found = cache.values.find(Lower(name));
    return found == cache.values.end() ? s_Absent : found->second;
}

// RegQueryValueExA's answer for one name, from the cache.
LSTATUS QueryCached(PrefsCache& cache, const std::string& name, DWORD* type, BYTE* data, DWORD* size)
{
    const CachedValue& cached = Lookup(cache, name);
    if (!cached.present)
        return LSTATUS(ERROR_FILE_NOT_FOUND);
    return CopyRegistryValueOut(cached.value, type, data, size);
}

// The hashed name first; after any error, the bare name.
LSTATUS ReadPlayerPrefsValue(PrefsCache& cache, const std::string& key, DWORD* type, BYTE* data, DWORD* size)
{
    const DWORD capacity = size ? *size : 0;
    const LSTATUS hashed = QueryCached(cache, PlayerPrefsValueName(key), type, data, size);
    if (hashed == ERROR_SUCCESS)
        return hashed;
    if (size)
        *size = capacity;
    return QueryCached(cache, key, type, data, size);
}

// Opening for writing: made (once per key) when missing.
bool OpenForWriting(PrefsCache& cache)
{
    if (cache.writableKnown)
        return true;
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, cache.keyPath.c_str(), &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    cache.writableKnown = true;
    return true;
}

bool SetValue(const std::string& key, DWORD type, const void* data, size_t size)
{
    PrefsCache* cache = CurrentCache();
    if (!cache || !OpenForWriting(*cache))
        return false;
    const std::string name = PlayerPrefsValueName(key);
    CachedValue& cached = cache->values[Lower(name)];
    cached.present = true;
    cached.value.name = name;
    cached.value.type = type;
    cached.value.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    // True whatever the store answered, as the registry's own result is not
    // reported; a change the store refused is kept for the next save.
    WriteThrough(*cache, cached);
    return true;
}

void EraseValue(PrefsCache& cache, const std::string& name)
{
    if (!cache.loaded)
        LoadKey(cache);
    std::unordered_map<std::string, CachedValue>::iterator found = cache.values.find(Lower(name));
    if (found == cache.values.end())
        return; // neither stored nor set: nothing to delete
    CachedValue& cached = found->second;
    if (!cached.present && !cached.dirty)
        return; // already deleted in the store
    cached.present = false;
    cached.value.name = name;
    cached.value.bytes.clear();
    WriteThrough(cache, cached);
}

void SaveAtProcessEnd()
{
    if (!s_Cache.keyPath.empty())
        SaveCache(s_Cache);
}

void PutLittleEndian(uint8_t* out, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = uint8_t(value >> (8 * i));
}

uint64_t GetLittleEndian(const uint8_t* in, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= uint64_t(in[i]) << (8 * i);
    return value;
}
} // namespace

uint32_t PlayerPrefsHash(const std::string& key)
{
    uint32_t hash = 5381;
    for (char c : key)
    {
        if (c == 0)
            break;
        hash = (hash * 33u) ^ uint32_t(int32_t(static_cast<signed char>(c)));
    }
    return hash;
}

std::string PlayerPrefsValueName(const std::string& key)
{
    return key + "_h" + std::to_string(PlayerPrefsHash(key));
}

std::string PlayerPrefsKeyPath(const std::string& companyName, const std::string& productName)
{
    return "Software\\" + companyName + "\\" + productName;
}

bool SetPlayerPrefsInt(const std::string& key, int value)
{
    uint8_t bytes[4];
    PutLittleEndian(bytes, uint32_t(value), 4);
    return SetValue(key, REG_DWORD, bytes, 4);
}

bool SetPlayerPrefsFloat(const std::string& key, float value)
{
    const double widened = value;
    uint64_t bits = 0;
    std::memcpy(&bits, &widened, 8);
    uint8_t bytes[8];
    PutLittleEndian(bytes, bits, 8);
    return SetValue(key, REG_DWORD, bytes, 8);
}

bool SetPlayerPrefsString(const std::string& key, const std::string& value)
{
    return SetValue(key, REG_SZ, value.c_str(), value.size() + 1);
}

int GetPlayerPrefsInt(const std::string& key, int defaultValue)
{
    PrefsCache* cache = CurrentCache();
    if (!cache)
        return defaultValue;
    uint8_t bytes[4];
    PutLittleEndian(bytes, uint32_t(defaultValue), 4);
    DWORD type = REG_NONE, size = 4;
    if (ReadPlayerPrefsValue(*cache, key, &type, bytes, &size) != ERROR_SUCCESS ||
        (type != REG_DWORD && type != REG_BINARY) || size != 4)
        return defaultValue;
    return int(uint32_t(GetLittleEndian(bytes, 4)));
}

float GetPlayerPrefsFloat(const std::string& key, float defaultValue)
{
    PrefsCache* cache = CurrentCache();
    if (!cache)
        return defaultValue;
    uint8_t bytes[8] = {};
    DWORD type = REG_NONE, size = 8;
    if (ReadPlayerPrefsValue(*cache, key, &type, bytes, &size) != ERROR_SUCCESS ||
        (type != REG_DWORD && type != REG_BINARY) || size != 8)
        return defaultValue;
    const uint64_t bits = GetLittleEndian(bytes, 8);
    double value = 0.0;
    std::memcpy(&value, &bits, 8);
    return float(value);
}

std::string GetPlayerPrefsString(const std::string& key, const std::string& defaultValue)
{
    PrefsCache* cache = CurrentCache();
    if (!cache)
        return defaultValue;
    DWORD type = REG_NONE, size = 0;
    if (ReadPlayerPrefsValue(*cache, key, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ || size == 0)
        return defaultValue;
    std::vector<char> buffer(size);
    if (ReadPlayerPrefsValue(*cache, key, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return defaultValue;
    size_t length = 0;
    while (length < size && length < buffer.size() && buffer[length] != 0)
        ++length;
    return std::string(buffer.data(), length);
}

bool HasPlayerPrefsKey(const std::string& key)
{
    PrefsCache* cache = CurrentCache();
    if (!cache)
        return false;
    return Lookup(*cache, PlayerPrefsValueName(key)).present || Lookup(*cache, key).present;
}

void DeletePlayerPrefsKey(const std::string& key)
{
    PrefsCache* cache = CurrentCache();
    if (!cache || !OpenForWriting(*cache))
        return;
    EraseValue(*cache, PlayerPrefsValueName(key));
    EraseValue(*cache, key);
}

void DeleteAllPlayerPrefs()
{
    PrefsCache* cache = CurrentCache();
    if (!cache)
        return;
    PlayerSettings& settings = *GetPlayerSettings();
    const std::string keyPath = cache->keyPath;
    PrefsCache emptied;
    emptied.keyPath = keyPath;
    emptied.companyName = cache->companyName;
    emptied.productName = cache->productName;
    *cache = std::move(emptied);

    const bool productNamesAKey = settings.productName.find_first_not_of('\\') != std::string::npos;
    if (productNamesAKey)
    {
        HKEY company = nullptr;
        const std::string companyPath = "Software\\" + settings.companyName;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, companyPath.c_str(), 0, DELETE, &company) != ERROR_SUCCESS)
            return;
        SHDeleteKeyA(company, settings.productName.c_str());
        RegCloseKey(company);
        return;
    }
    // The preference key is the company's key or "Software" itself (the
    // empty parts collapse): deleting it as a sub-key would take every other
    // game's key with it, so only the values it holds directly go.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    std::vector<RegistryValueChange> changes;
    char name[16384];
    for (DWORD index = 0;; ++index)
    {
        DWORD capacity = sizeof(name);
        if (RegEnumValueA(key, index, name, &capacity, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        RegistryValueChange change;
        change.name.assign(name, capacity);
        change.erase = true;
        changes.push_back(std::move(change));
    }
    RegCloseKey(key);
    ApplyRegistryValueChanges(HKEY_CURRENT_USER, keyPath, changes);
}

bool SavePlayerPrefs()
{
    if (s_Cache.keyPath.empty())
        return true;
    return SaveCache(s_Cache);
}

void ReloadPlayerPrefs()
{
    SavePlayerPrefs();
    ResetPlayerPrefsForTests();
}

void ResetPlayerPrefsForTests()
{
    s_Cache = PrefsCache();
}

namespace
{
// What is still pending is saved when the process ends.
const bool s_PlayerPrefsSaveRegistered = RegisterStartupCallback(nullptr, SaveAtProcessEnd, 0);
const bool s_PlayerPrefsResetRegistered = RegisterStateReset(ResetPlayerPrefsForTests, kStateResetPlayer);
} // namespace
