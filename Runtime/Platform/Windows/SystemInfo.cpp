#include "Runtime/Platform/Windows/SystemInfo.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <openssl/evp.h>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Platform/Windows/RegistryAccess.h"
#include "Runtime/Serialize/Bundles/GenerateHash.h"

const char kAllZeroDeviceGuid[] = "{00000000-0000-0000-0000-000000000000}";

namespace
{
// Everything this file keeps for the process, as it is at process start: the
// answers are fetched on first request and kept.
struct SystemInfoState
{
    std::string deviceModel;
    std::string deviceName;
    std::string deviceUniqueIdentifier;
    std::string deviceIdKeyName = "Kavio";
};
SystemInfoState s_SystemInfoState;

void ResetSystemInfoState()
{
    s_SystemInfoState = SystemInfoState();
}
const bool s_SystemInfoStateResetRegistered = RegisterStateReset(ResetSystemInfoState, kStateResetSubsystems);

bool IsWhiteSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The leading decimal number of text at pos; pos moves past it and one '.'.
unsigned ReadVersionPart(const std::string& text, size_t& pos)
{
    unsigned value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
        value = value * 10 + unsigned(text[pos++] - '0');
    if (pos < text.size() && text[pos] == '.')
        ++pos;
    return value;
}

std::string MakeRandomGuid()
{
    unsigned char bytes[16];
    if (!GetRandomBytes(bytes, sizeof(bytes)))
        return std::string();
    bytes[6] = (unsigned char)((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = (unsigned char)((bytes[8] & 0x3F) | 0x80);
    char text[40];
    std::snprintf(text, sizeof(text), "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
                  bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

struct LanguageCode
{
    const char* code; // ISO 639 language code of a locale name
    int language;     // the engine's number
};
// The engine's languages by the language part of a locale name. Norwegian
// covers its two written forms, number 31 the languages Windows groups as
// Serbian and Croatian; "iw" and "in" are the old codes of Hebrew and
// Indonesian that some C libraries still give.
const LanguageCode kLanguageCodes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"cs", 7},
    {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15},
    {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21},
    {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"nn", 26}, {"pl", 27},
    {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"hr", 31}, {"bs", 31}, {"sk", 32}, {"sl", 33},
    {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};
} // namespace

int GetWindowsVersionNumber()
{
    return -1;
}

int GetNTVersionNumber()
{
    return 0;
}

std::string GetOperatingSystemName()
{
    std::string name, release;
    if (!GetKernelNameAndRelease(name, release))
        return "unknown Windows version";
    size_t pos = 0;
    const unsigned major = ReadVersionPart(release, pos);
    const unsigned minor = ReadVersionPart(release, pos);
    const unsigned patch = ReadVersionPart(release, pos);
    char numbers[48];
    std::snprintf(numbers, sizeof(numbers), " (%u.%u.%u)", major, minor, patch & 0xFFFFu);
    return name + " " + release + numbers;
}

std::string ReduceWhiteSpace(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (IsWhiteSpace(c) && (out.empty() || i + 1 == text.size() || IsWhiteSpace(text[i + 1])))
            continue;
        out += c;
    }
    return out;
}

std::string GetProcessorName()
{
    std::string model = GetProcessorModelText();
    if (model.empty())
        model = "Unknown";
    return ReduceWhiteSpace(model);
}

const char* GetDeviceModel()
{
    if (s_SystemInfoState.deviceModel.empty())
    {
        char text[1200];
        std::snprintf(text, sizeof(text), "%s (%d MB)", GetProcessorName().c_str(), GetPhysicalMemoryMB());
        s_SystemInfoState.deviceModel = text;
    }
    return s_SystemInfoState.deviceModel.c_str();
}

const char* GetDeviceName()
{
    if (s_SystemInfoState.deviceName.empty())
    {
        s_SystemInfoState.deviceName = GetMachineHostName();
        if (s_SystemInfoState.deviceName.empty())
            s_SystemInfoState.deviceName = ".";
    }
    return s_SystemInfoState.deviceName.c_str();
}

void SetDeviceIdRegistryKeyName(const std::string& name)
{
    s_SystemInfoState.deviceIdKeyName = name;
    s_SystemInfoState.deviceUniqueIdentifier.clear();
}

std::string GetStoredDeviceGuid()
{
    const std::string key = "Software\\" + s_SystemInfoState.deviceIdKeyName;
    std::string guid;
    if (ReadRegistryString(HKEY_CURRENT_USER, key, "DeviceId", guid) && !guid.empty())
        return guid;
    guid = MakeRandomGuid();
    if (guid.empty() || !WriteRegistryString(key, "DeviceId", guid))
        return kAllZeroDeviceGuid;
    return guid;
}

const char* GetDeviceUniqueIdentifier()
{
    if (s_SystemInfoState.deviceUniqueIdentifier.empty())
    {
        const std::string guid = GetStoredDeviceGuid();
        s_SystemInfoState.deviceUniqueIdentifier =
            GenerateHash(reinterpret_cast<const uint8_t*>(guid.data()), int(guid.size()));
    }
    return s_SystemInfoState.deviceUniqueIdentifier.c_str();
}

int GetSystemLanguageForLocale(const std::string& locale)
{
    std::string code;
    for (char c : locale)
    {
        if (c == '_' || c == '-' || c == '.' || c == '@')
            break;
        code += char(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const LanguageCode& entry : kLanguageCodes)
        if (code == entry.code)
            return entry.language;
    return kSystemLanguageUnknown;
}

int GetSystemLanguage()
{
    return GetSystemLanguageForLocale(GetUserLocaleName());
}

std::string GetTempFolder()
{
    std::string folder = GetTemporaryFolder();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool ComputeCryptoDigest(bool md5, void* out, const void* data, int length)
{
    const unsigned size = md5 ? 16 : 20;
    std::memset(out, 0, size);
    if (length < 0 || (length > 0 && !data))
        return false;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned digestSize = 0;
    if (!context || EVP_DigestInit_ex(context.get(), md5 ? EVP_md5() : EVP_sha1(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data, size_t(length)) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &digestSize) != 1 || digestSize != size)
        return false;
    std::memcpy(out, digest, size);
    return true;
}

bool ComputeMD5(const void* data, int length, void* out16)
{
    return ComputeCryptoDigest(true, out16, data, length);
}
