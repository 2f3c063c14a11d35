#include "Runtime/Serialize/Bundles/WebRequest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Bundles/WebRequestDirect.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

const char kWWWVersionHeaderName[] = "X-Kavio-Version";
const char kWWWVersionHeaderValue[] = "4.5.1f3";
const char kWWWUserAgentProduct[] = "KavioPlayer/4.5.1f3";
const char kWWWCancelledMessage[] = "WWW request was cancelled";

// ---------------------------------------------------------------- settings

namespace
{
// ".invalid" never resolves: the default user agent names no real host.
const char kDefaultMaker[] = "http://maker.invalid";
const int kDefaultLowSpeedLimit = 1;
const int kDefaultLowSpeedTime = 60;

struct WWWSettings
{
    std::string maker = kDefaultMaker;
    std::string certificateAuthorityFile;
    int lowSpeedLimit = kDefaultLowSpeedLimit;
    int lowSpeedTime = kDefaultLowSpeedTime;
};

// Everything this file keeps for the process, as it is at process start.
struct WebRequestState
{
    Mutex lock; // guards the settings
    WWWSettings settings;
};

// Made on first use: requests read the settings from any thread.
WebRequestState& GetWebRequestState()
{
    static WebRequestState s_State;
    return s_State;
}

Mutex& GetSettingsLock()
{
    return GetWebRequestState().lock;
}

WWWSettings& GetSettings()
{
    return GetWebRequestState().settings;
}
} // namespace

void SetWWWUserAgentMaker(const std::string& maker)
{
    Mutex::AutoLock lock(GetSettingsLock());
    GetSettings().maker = maker;
}

std::string GetWWWUserAgent()
{
    Mutex::AutoLock lock(GetSettingsLock());
    return std::string(kWWWUserAgentProduct) + " (" + GetSettings().maker + ")";
}

void SetWWWCertificateAuthorityFile(const std::string& path)
{
    Mutex::AutoLock lock(GetSettingsLock());
    GetSettings().certificateAuthorityFile = path;
}

void SetWWWLowSpeedLimit(int bytesPerSecond, int seconds)
{
    Mutex::AutoLock lock(GetSettingsLock());
    GetSettings().lowSpeedLimit = std::max(bytesPerSecond, 0);
    GetSettings().lowSpeedTime = std::max(seconds, 0);
}

void ResetWWWSettingsForTests()
{
    Mutex::AutoLock lock(GetSettingsLock()); // the lock stays
    GetSettings() = WWWSettings();
}

// Defined here so that the request reads every setting in one place.
void CopyWWWSettings(std::string& userAgent, std::string& certificateAuthorityFile, int& lowSpeedLimit,
                     int& lowSpeedTime)
{
    userAgent = GetWWWUserAgent();
    Mutex::AutoLock lock(GetSettingsLock());
    certificateAuthorityFile = GetSettings().certificateAuthorityFile;
    lowSpeedLimit = GetSettings().lowSpeedLimit;
    lowSpeedTime = GetSettings().lowSpeedTime;
}

std::string RedactProxyCredentials(const std::string& proxy)
{
    const size_t scheme = proxy.find("://");
    const size_t begin = scheme == std::string::npos ? 0 : scheme + 3;
    size_t authorityEnd = proxy.find_first_of("/?#", begin);
    if (authorityEnd == std::string::npos)
        authorityEnd = proxy.size();
    // The last '@' of the authority ends the user information (a password
    // may itself hold an unescaped '@').
    const size_t at = proxy.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at == std::string::npos || at < begin || at >= authorityEnd)
        return proxy;
    return proxy.substr(0, begin) + "****" + proxy.substr(at);
}

float EstimateTimeRemaining(uint32_t received, uint32_t total, double startTime)
{
    if (received == 0)
        return std::numeric_limits<float>::infinity();
    const double elapsed = std::max(GetElapsedSeconds() - startTime, 0.1);
    const double remaining = total > received ? double(total - received) : 0.0;
    return float(remaining / (double(received) / elapsed));
}

// ---------------------------------------------------------------- WWW

WWW* WWW::Create(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool /*reserved*/,
                 bool cached, int cacheVersion, uint32_t crc)
{
    if (url == nullptr)
        url = "";
    WWWHeaders finalHeaders = headers;
    if (std::strlen(url) > 3 && std::strncmp(url, "http", 4) == 0)
        finalHeaders[kWWWVersionHeaderName] = kWWWVersionHeaderValue;
    return new WWWDirect(url, postData, postLength, finalHeaders, cached, cacheVersion, crc);
}

WWW::WWW(bool cached, int cacheVersion, uint32_t crc)
    : m_WebStream(nullptr), m_StreamDecided(false), m_BytesFed(0), m_Cached(cached), m_CacheVersion(cacheVersion),
      m_CRC(crc), m_ThreadPriority(kNormalPriority), m_ReferenceCount(1), m_Error(nullptr)
{
}

WWW::~WWW()
{
    for (std::string* text : m_ErrorTexts)
        delete text;
}

void WWW::Release()
{
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

const std::string* WWW::PublishError(const std::string* text)
{
    Mutex::AutoLock lock(m_ErrorWriteLock);
    const std::string* published = nullptr;
    if (text != nullptr)
    {
        std::string* copy = new std::string(*text);
        m_ErrorTexts.push_back(copy);
        published = copy;
    }
    m_Error.store(published, std::memory_order_release);
    return published;
}

bool WWW::ReplaceErrorIf(const std::string* expected, const std::string* text, const std::string** published)
{
    Mutex::AutoLock lock(m_ErrorWriteLock);
    if (m_Error.load(std::memory_order_relaxed) != expected)
        return false;
    const std::string* result = PublishError(text); // the lock is re-entrant
    if (published != nullptr)
        *published = result;
    return true;
}

void WWW::SetError(const std::string& text)
{
    PublishError(&text);
}

const char* WWW::GetError()
{
    const std::string* error = m_Error.load(std::memory_order_acquire);
    if (error != nullptr && !error->empty())
        return error->c_str();
    WebStream* stream = GetWebStream();
    if (stream != nullptr && stream->HasError())
    {
        const std::string text = stream->GetErrorText() + " URL: " + GetUrl();
        return PublishError(&text)->c_str();
    }
    return nullptr;
}

std::string WWW::GetResponseHeaders()
{
    LockPartialData();
    std::string copy = m_ResponseHeaders;
    UnlockPartialData();
    return copy;
}

bool WWW::HasDownloadedOrMayBlock()
{
    if (const char* error = GetError())
    {
        ErrorString(Format("You are trying to load data from a www stream which had the following error when "
                           "downloading.\n%s",
                           error));
        return false;
    }
    if (IsDone())
        return true;
    if (std::strncmp(GetUrl(), "file://", 7) == 0)
        return true;
    ErrorString("You are trying to load data from a www stream which has not completed the download yet.\nYou need "
                "to yield the download or wait until isDone returns true.");
    return false;
}

bool WWW::IsCached() const
{
    // The stream may drop its cache name on its decoder thread (falling back
    // to memory); its name is read only once decoding has finished.
    WebStream* stream = GetWebStream();
    if (stream != nullptr && stream->IsDecodingDone())
        return !stream->GetCacheName().empty();
    return m_Cached;
}

void WWW::SetThreadPriority(int priority)
{
    m_ThreadPriority.store(priority, std::memory_order_relaxed);
    if (WebStream* stream = GetWebStream())
        stream->SetThreadPriority(priority);
}

bool WWW::IsDone()
{
    WebStream* stream = GetWebStream();
    if (stream == nullptr)
        return IsRequestDone();
    if (stream->IsDone())
        return true;
    // A download that failed leaves its stream incomplete for ever; the
    // request's own error ends the wait.
    return IsRequestDone() && GetError() != nullptr;
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
const bool s_WebRequestStateResetRegistered = RegisterStateReset(ResetWWWSettingsForTests, kStateResetBundles);
} // namespace
