#include "Runtime/Serialize/Bundles/WebRequestCached.h"

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/AssetBundleModuleInterface.h"
#include "Runtime/Serialize/Bundles/CachedAssetBundleLoad.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

static const char kDataOnlyThroughBundle[] = "WWWCached data can only be accessed using the assetBundle property!";
static const double kPollSeconds = 0.05;

WWWCached::WWWCached(const char* url, int version, uint32_t crc)
    : WWW(false, version, crc), m_Url(url ? url : ""), m_LoadingAfterDownload(false), m_Finished(false), m_Inner(nullptr),
      m_Load(nullptr), m_BundleHandedOut(false)
{
    if (GetCachingManager().GetEnabled())
        m_Load = StartCachedLoad(m_Url, m_CacheVersion, m_CRC);
    else
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    ReleaseLoad();
    ReleaseInner();
}

void WWWCached::ReleaseInner()
{
    if (m_Inner != nullptr)
        m_Inner->Release();
    m_Inner = nullptr;
}

void WWWCached::ReleaseLoad()
{
    if (m_Load != nullptr)
        m_Load->Release();
    m_Load = nullptr;
}

void WWWCached::StartDownload(bool cacheIt)
{
    ReleaseInner();
    PrintToLog("starting www download: %s\n", m_Url.c_str());
    m_Inner = WWW::Create(m_Url.c_str(), nullptr, -1, WWWHeaders(), false, cacheIt, m_CacheVersion, m_CRC);
    m_Inner->SetThreadPriority(GetThreadPriority());
}

bool WWWCached::LoadHasBundle() const
{
    return m_Load != nullptr && m_Load->IsDone() && m_Load->GetResultInstanceID() != 0;
}

bool WWWCached::Update()
{
    if (m_Finished)
        return true;
    if (m_Inner == nullptr)
    {
        if (m_Load == nullptr || !m_Load->IsDone())
            return false;
        if (const int id = m_Load->GetResultInstanceID())
        {
            AssetBundleModuleInterface& module = GetAssetBundleModuleInterface();
            if (!module.BundleExists(id))
                return true;
            std::string error;
            if (module.CheckCompatibility(id, m_Url, error))
                return true;
            SetError(error);
            m_Finished = true;
            return false;
        }
        if (m_Load->HasNameConflict())
        {
            SetError(m_Load->GetErrorText());
            m_Finished = true;
            ReleaseLoad();
            return false;
        }
        // A miss or a failed load from the cache: download (into the cache
        // unless this was already the load after a download).
        std::shared_ptr<CacheFolder> cache = GetCachingManager().GetCurrentCache();
        const bool cacheIt = !m_LoadingAfterDownload && cache != nullptr && cache->IsReady();
        ReleaseLoad();
        StartDownload(cacheIt);
        return false;
    }
    if (!m_Inner->IsDone())
        return false;
    const char* innerError = m_Inner->GetError();
    WebStream* stream = m_Inner->GetWebStream();
    if (m_Inner->IsCached())
    {
        if (innerError == nullptr && (stream == nullptr || !stream->HasError()))
        {
            m_LoadingAfterDownload = true;
            PrintToLog("loading from cache: %s\n", m_Url.c_str());
            m_Load = StartCachedLoad(m_Url, m_CacheVersion, m_CRC);
            ReleaseInner();
            return false;
        }
        if (stream != nullptr && stream->HasError())
        {
            StartDownload(false);
            return false;
        }
    }
    else if (innerError == nullptr)
        return true;
    SetError(innerError ? std::string(innerError) : std::string());
    m_Finished = true;
    ReleaseInner();
    return false;
}

bool WWWCached::IsRequestDone() const
{
    return const_cast<WWWCached*>(this)->Update();
}

void WWWCached::BlockUntilDone()
{
    while (!Update())
    {
        if (m_Inner != nullptr)
            m_Inner->BlockUntilDone();
        if (m_Load != nullptr)
            GetPreloadQueue().UpdatePreloadingOrWait();
        UpdateAllWebStreams();
        Thread::Sleep(kPollSeconds);
    }
}

int WWWCached::GetAssetBundle()
{
    BlockUntilDone();
    if (m_Inner != nullptr && !m_Inner->IsCached())
        return GetAssetBundleOfRequest(*m_Inner);
    if (m_Load == nullptr)
        return 0;
    m_BundleHandedOut = true;
    return m_Load->GetResultInstanceID();
}

const uint8_t* WWWCached::GetData()
{
    ErrorString(kDataOnlyThroughBundle);
    return nullptr;
}

const uint8_t* WWWCached::GetPartialData() const
{
    ErrorString(kDataOnlyThroughBundle);
    return nullptr;
}

uint32_t WWWCached::GetSize()
{
    ErrorString(kDataOnlyThroughBundle);
    return 0;
}

uint32_t WWWCached::GetPartialSize() const
{
    ErrorString(kDataOnlyThroughBundle);
    return 0;
}

float WWWCached::GetETA() const
{
    if (m_LoadingAfterDownload || LoadHasBundle())
        return 0.0f;
    return m_Inner != nullptr ? m_Inner->GetETA() : 0.0f;
}

float WWWCached::GetProgress() const
{
    if (m_LoadingAfterDownload || LoadHasBundle())
        return 1.0f;
    return m_Inner != nullptr ? m_Inner->GetProgress() : 0.0f;
}

const char* WWWCached::GetError()
{
    if (const char* own = WWW::GetError())
        if (*own != '\0')
            return own;
    return m_Inner != nullptr ? m_Inner->GetError() : nullptr;
}

bool WWWCached::HasDownloadedOrMayBlock()
{
    if (const char* error = GetError())
    {
        ErrorString(std::string("You are trying to load data from a www stream which had the following error when downloading.\n") + error);
        return false;
    }
    return m_Inner != nullptr ? m_Inner->HasDownloadedOrMayBlock() : true;
}

void WWWCached::Cancel()
{
    if (m_Inner != nullptr)
        m_Inner->Cancel();
    if (m_Load != nullptr && !m_BundleHandedOut)
    {
        while (!m_Load->IsDone())
        {
            GetPreloadQueue().UpdatePreloadingOrWait();
            Thread::Sleep(kPollSeconds);
        }
        if (const int id = m_Load->GetResultInstanceID())
            GetAssetBundleModuleInterface().UnloadBundle(id);
    }
    m_Finished = true;
}

void WWWCached::SetThreadPriority(int priority)
{
    m_ThreadPriority.store(priority, std::memory_order_relaxed);
    if (m_Inner != nullptr)
        m_Inner->SetThreadPriority(priority);
}

int GetAssetBundleOfRequest(WWW& request)
{
    if (!request.HasDownloadedOrMayBlock())
        return 0;
    request.BlockUntilDone();
    if (request.GetType() == kWWWTypeCached)
        return static_cast<WWWCached&>(request).GetAssetBundle();
    return GetAssetBundleModuleInterface().ExtractBundle(request.GetWebStream(), request.GetUrl());
}
