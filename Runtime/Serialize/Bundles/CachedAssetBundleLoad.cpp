#include "Runtime/Serialize/Bundles/CachedAssetBundleLoad.h"

#include <atomic>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

static std::atomic<const CachedBundleServices*> s_Services {nullptr};

void SetCachedBundleServices(const CachedBundleServices* services)
{
    s_Services.store(services, std::memory_order_release);
}

CachedAssetBundleLoad::CachedAssetBundleLoad(const std::string& url, int version, uint32_t expectedCRC)
    : m_ResultInstanceID(0), m_LoadedBundle(nullptr), m_URL(url), m_Version(version), m_ExpectedCRC(expectedCRC),
      m_NameConflict(false)
{
}

void CachedAssetBundleLoad::Perform()
{
    std::string folder;
    std::vector<std::string> names;
    if (GetCachingManager().PrepareCachedLoad(m_URL, m_Version, m_ExpectedCRC, folder, names, m_Error))
    {
        const CachedBundleServices* services = s_Services.load(std::memory_order_acquire);
        if (services == nullptr || services->registerFiles == nullptr || services->findOrCreateBundle == nullptr)
            m_Error = "Cannot load cached AssetBundle.";
        else if (services->registerFiles(folder, names, m_Error, m_NameConflict))
            m_LoadedBundle = services->findOrCreateBundle(names, m_Version);
        if (m_LoadedBundle == nullptr && m_Error.empty())
            m_Error = "Cannot load cached AssetBundle.";
    }
    SetProgress(1.0f);
}

void CachedAssetBundleLoad::IntegrateMainThread()
{
    const CachedBundleServices* services = s_Services.load(std::memory_order_acquire);
    if (m_LoadedBundle != nullptr && services != nullptr && services->integrateBundle != nullptr)
        m_ResultInstanceID = services->integrateBundle(m_LoadedBundle);
    SetDone();
}

CachedAssetBundleLoad* StartCachedLoad(const std::string& url, int version, uint32_t expectedCRC)
{
    CachedAssetBundleLoad* operation = KAVIO_NEW(CachedAssetBundleLoad, kMemSerialization, url, version, expectedCRC);
    GetPreloadQueue().AddOperation(operation);
    return operation;
}
