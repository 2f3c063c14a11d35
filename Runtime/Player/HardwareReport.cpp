#include "Runtime/Player/HardwareReport.h"

#include <cstdio>
#include <cstring>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Threads/ProcessorFeatures.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Platform/Windows/RegistryAccess.h"
#include "Runtime/Platform/Windows/SystemInfo.h"
#include "Runtime/Player/CommandLine.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Serialize/Bundles/WebRequest.h"

const char kDefaultHardwareReportSalt[] = "KavioPlayerHardwareStats2014";
static_assert(sizeof(kDefaultHardwareReportSalt) == 28 + 1, "the salt has 28 characters");

namespace
{
const char kStandaloneKey[] = "Software\\Kavio\\KavioStandalone";
const char kStatsDone[] = "StandaloneStatsDone";
const char kReportPath[] = "/HWStats.cgi";

// Everything this file keeps for the process, as it is at process start.
struct HardwareReportState
{
    WWW* reportRequest = nullptr;
    std::string endpoint;
    std::string salt = kDefaultHardwareReportSalt;
};
HardwareReportState s_HardwareReportState;

void ResetHardwareReport()
{
    ReleaseHardwareReportRequest(); // release what it owns first
    s_HardwareReportState = HardwareReportState();
}
const bool s_HardwareReportResetRegistered = RegisterStateReset(ResetHardwareReport, kStateResetPlayer);

std::string Decimal(long long value)
{
    return std::to_string(value);
}

std::string CurrentScreenText()
{
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    int width = 0, height = 0;
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode))
    {
        width = int(mode.dmPelsWidth);
        height = int(mode.dmPelsHeight);
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%i x %i", width, height);
    return text;
}
} // namespace

std::string UrlEncodeFormValue(const std::string& text)
{
    static const char kEscaped[] = "@&;:<>=?\"'/\\!#%+";
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
    {
        if (c == ' ')
            out += '+';
        else if (c < 32 || c > 126 || std::strchr(kEscaped, c))
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += char(c);
    }
    return out;
}

int GetHardwareReportFlags()
{
    const ProcessorFeatures& cpu = GetProcessorFeatures();
    const GraphicsCaps& caps = GetGraphicsCaps();
    int flags = 0x40;
    flags |= cpu.sse2 ? 0x80 : 0;
    flags |= cpu.sse41 ? 0x100 : 0;
    flags |= cpu.sse42 ? 0x200 : 0;
    flags |= cpu.avx ? 0x400 : 0; // the record's AVX already includes the system's register support
    flags |= cpu.sse3 ? 0x1000 : 0;
    flags |= cpu.ssse3 ? 0x2000 : 0;
    flags |= cpu.avx2 ? 0x4000 : 0;
    flags |= cpu.avx512f ? 0x8000 : 0;
    flags |= cpu.f16c ? 0x10000 : 0;
    flags |= cpu.fma ? 0x20000 : 0;
    flags |= caps.hasRenderLoopFlag1 ? 0x1000000 : 0;
    flags |= caps.hasRenderLoopFlag2 ? 0x2000000 : 0;
    return flags;
}

std::string HardwareReportHash(const std::string& os, const std::string& cpu, const std::string& gfxName,
                               const std::string& gfxVendor, const std::string& gfxVersion)
{
    const std::string bytes = s_HardwareReportState.salt + os + cpu + gfxName + gfxVendor + gfxVersion;
    unsigned char digest[16];
    ComputeMD5(bytes.data(), int(bytes.size()), digest); // zero bytes when it fails
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : digest)
    {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

std::string BuildHardwareReportForm()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const std::string os = GetOperatingSystemName();
    const std::string cpu = GetProcessorName();
    const PlayerSettings* player = GetPlayerSettings();
    const BuildSettings* build = GetBuildSettings();
    const std::string appId = (player ? player->companyName : std::string()) + "." +
                              (player ? player->productName : std::string());

    std::string form;
    form += "os=" + UrlEncodeFormValue(os);
    form += "&cpu=" + UrlEncodeFormValue(cpu);
    form += "&gfxname=" + UrlEncodeFormValue(caps.renderer);
    form += "&gfxvendor=" + UrlEncodeFormValue(caps.vendor);
    form += "&gfxversion=" + UrlEncodeFormValue(caps.fixedVersion);
    form += "&gfxdriver=" + UrlEncodeFormValue(caps.driverLibrary);
    form += "&cpucount=" + Decimal(GetProcessorCount());
    form += "&ram=" + Decimal(GetPhysicalMemoryMB());
    form += "&vram=" + Decimal(int(caps.videoMemoryMB));
    form += "&screen=" + UrlEncodeFormValue(CurrentScreenText());
    form += "&platform=" + Decimal(GetRuntimePlatform());
    form += "&flags=" + Decimal(GetHardwareReportFlags());
    form += "&hash=" + HardwareReportHash(os, cpu, caps.renderer, caps.vendor, caps.fixedVersion);
    form += "&appId=" + UrlEncodeFormValue(appId);
    form += "&kavio=4.5.1f3";
    form += "&build=" + (build ? build->m_Version : std::string("0.0.0"));
    return form;
}

void SendHardwareReport()
{
    if (!IsInteractiveSession())
        return;
    // The player settings' opt-out and an unset endpoint send nothing and
    // leave the stamp alone, so that a later run may still report.
    const PlayerSettings* player = GetPlayerSettings();
    if ((player && !player->enableHWStatistics) || s_HardwareReportState.endpoint.empty())
        return;
    if (GetStandaloneRegistryBool(kStatsDone, false))
        return;
    SetStandaloneRegistryBool(kStatsDone, true);

    const std::string form = BuildHardwareReportForm();
    WWWHeaders headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    const std::string url = s_HardwareReportState.endpoint + kReportPath;
    ReleaseHardwareReportRequest();
    s_HardwareReportState.reportRequest = WWW::Create(url.c_str(), form.data(), int(form.size()), headers);
}

void ReleaseHardwareReportRequest()
{
    if (s_HardwareReportState.reportRequest)
    {
        s_HardwareReportState.reportRequest->Release();
        s_HardwareReportState.reportRequest = nullptr;
    }
}

WWW* GetHardwareReportRequest()
{
    return s_HardwareReportState.reportRequest;
}

void SetHardwareReportEndpoint(const std::string& endpoint)
{
    s_HardwareReportState.endpoint = endpoint;
    while (!s_HardwareReportState.endpoint.empty() && s_HardwareReportState.endpoint.back() == '/')
        s_HardwareReportState.endpoint.pop_back();
}

const std::string& GetHardwareReportEndpoint()
{
    return s_HardwareReportState.endpoint;
}

void SetHardwareReportSalt(const std::string& salt)
{
    s_HardwareReportState.salt = salt;
}

const std::string& GetHardwareReportSalt()
{
    return s_HardwareReportState.salt;
}

void SetStandaloneRegistryString(const std::string& name, const std::string& value)
{
    WriteRegistryString(kStandaloneKey, name, value);
}

void SetStandaloneRegistryBool(const std::string& name, bool value)
{
    SetStandaloneRegistryString(name, value ? "yes" : "no");
}

std::string GetStandaloneRegistryString(const std::string& name)
{
    return ReadRegistryStringAnyRoot(kStandaloneKey, name, std::string());
}

bool GetStandaloneRegistryBool(const std::string& name, bool defaultValue)
{
    const std::string value = GetStandaloneRegistryString(name);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}
