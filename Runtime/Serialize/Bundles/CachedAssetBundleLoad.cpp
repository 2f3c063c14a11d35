/*
 * Runs a cached load in two halves that hand over through m_LoadedBundle and m_Error. Perform
 * fills them from the cache entry, then IntegrateMainThread turns the bundle pointer into an
 * instance id and marks the operation done.
 */
#include "Runtime/Serialize/Bundles/CachedAssetBundleLoad.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Interfaces/AssetBundleModuleInterface.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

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
        AssetBundleModuleInterface& module = GetAssetBundleModuleInterface();
        if (module.RegisterCachedFiles(folder, names, m_Error, m_NameConflict))
            m_LoadedBundle = module.FindOrCreateCachedBundle(names, m_Version);
        // A text already set by registration wins; this one only covers a null bundle that came
        // without a reason.
        if (m_LoadedBundle == nullptr && m_Error.empty())
            m_Error = "Cannot load cached AssetBundle.";
    }
    // Reached on failure too, so a failed load still reports full progress.
    SetProgress(1.0f);
}

// After a failed Perform the pointer is null and the id stays 0. SetDone comes last because
// readers take the results once IsDone is true.
void CachedAssetBundleLoad::IntegrateMainThread()
{
    if (m_LoadedBundle != nullptr)
        m_ResultInstanceID = GetAssetBundleModuleInterface().IntegrateCachedBundle(m_LoadedBundle);
    SetDone();
}

CachedAssetBundleLoad* StartCachedLoad(const std::string& url, int version, uint32_t expectedCRC)
{
    CachedAssetBundleLoad* operation = KAVIO_NEW(CachedAssetBundleLoad, kMemSerialization, url, version, expectedCRC);
    GetPreloadQueue().AddOperation(operation);
    return operation;
}
