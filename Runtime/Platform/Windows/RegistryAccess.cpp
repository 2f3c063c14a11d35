#include "Runtime/Platform/Windows/RegistryAccess.h"

#include <cstring>

namespace
{
bool ReadFourBytes(HKEY root, const std::string& subKey, const std::string& valueName, int& out)
{
    HKEY key;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 4;
    BYTE buffer[4];
    LSTATUS status = RegQueryValueExA(key, valueName.c_str(), nullptr, &type, buffer, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_BINARY && type != REG_DWORD) || size != 4)
        return false;
    std::memcpy(&out, buffer, 4);
    return true;
}
} // namespace

int ReadRegistryDword(const std::string& subKey, const std::string& valueName, int defaultValue)
{
    int value;
    if (ReadFourBytes(HKEY_CURRENT_USER, subKey, valueName, value) ||
        ReadFourBytes(HKEY_LOCAL_MACHINE, subKey, valueName, value))
        return value;
    return defaultValue;
}

bool ReadRegistryString(HKEY root, const std::string& subKey, const std::string& valueName, std::string& out)
{
    HKEY key;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS &&
        RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    char buffer[2048];
    DWORD type = 0, size = sizeof(buffer);
    LSTATUS status = RegQueryValueExA(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || size == 0)
        return false;
    if (type == REG_SZ || type == REG_MULTI_SZ)
    {
        out.assign(buffer, strnlen(buffer, size));
        return true;
    }
    if (type == REG_EXPAND_SZ)
    {
        std::string stored(buffer, strnlen(buffer, size));
        char expanded[2048];
        DWORD length = ExpandEnvironmentStringsA(stored.c_str(), expanded, sizeof(expanded));
        out = (length == 0 || length > sizeof(expanded)) ? stored : std::string(expanded);
        return true;
    }
    return false;
}

std::string ReadRegistryStringAnyRoot(const std::string& subKey, const std::string& valueName,
                                      const std::string& defaultValue)
{
    std::string value;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT})
        if (ReadRegistryString(root, subKey, valueName, value))
            return value;
    return defaultValue;
}

bool WriteRegistryString(const std::string& subKey, const std::string& valueName, const std::string& value)
{
    HKEY key;
    if (RegCreateKeyA(HKEY_CURRENT_USER, subKey.c_str(), &key) != ERROR_SUCCESS)
        return false;
    // A value that could not be written is reported as such (not as success).
    LSTATUS status = RegSetValueExA(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                    DWORD(value.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}
