/*
 * Carries one stream from raw bytes to a bundle: fed in the constructor, awaited on the loading
 * thread, extracted on the main thread. The steps share m_Stream, and a null one marks a request
 * that ended on its header and was never queued. The result is kept as an instance ID, so
 * GetAssetBundle looks the bundle up anew at each call.
 */
#include "Runtime/Serialize/Bundles/AssetBundleCreateRequest.h"

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Serialize/Bundles/AssetBundle.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Serialize/Bundles/WebStreamHeader.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

AssetBundleCreateRequest::AssetBundleCreateRequest(const uint8_t* data, int length)
    : m_Stream(nullptr), m_AssetBundleInstanceID(0), m_CheckCompatibility(true)
{
    SetProgress(0.0f);
    AssetBundleFileHeader header;
    // Null data or a length of 0 or less skips the parser and counts as incomplete.
    const int result = length > 0 && data ? ParseStreamHeader(header, data, data + length) : int(kStreamHeaderNeedMoreData);
    if (result != kStreamHeaderOK)
    {
        ErrorString(result == kStreamHeaderNeedMoreData ? "Asset bundle is incomplete" : "Error parsing asset bundle");
        SetProgress(1.0f);
        SetDone();
        return;
    }
    m_Stream = new WebStream(nullptr, 0, 0);
    m_Stream->SetThreadPriority(GetPreloadQueue().GetThreadPriority());
    m_Stream->Retain();
    m_Stream->Feed(data, length, true);
    GetPreloadQueue().AddOperation(this);
}

AssetBundleCreateRequest::~AssetBundleCreateRequest()
{
    if (m_Stream)
        m_Stream->Release();
}

void AssetBundleCreateRequest::Perform()
{
    // m_Stream is set here, because only the path that creates it queues the request.
    m_Stream->WaitAndUpdate();
}

void AssetBundleCreateRequest::IntegrateMainThread()
{
    AssetBundle* bundle = ExtractAssetBundle(m_Stream, "<unknown>", m_CheckCompatibility);
    // The ID is stored before SetDone, so whoever sees the request done can read it.
    m_AssetBundleInstanceID = bundle ? bundle->GetInstanceID() : 0;
    SetDone();
}

float AssetBundleCreateRequest::GetProgress()
{
    if (!m_Stream)
        return 1.0f;
    // UpdateProgress is a main-thread call; the loading thread reads the
    // stored figure only.
    m_Stream->UpdateProgress();
    SetProgress(m_Stream->GetProgress());
    return PreloadOperation::GetProgress();
}

AssetBundle* AssetBundleCreateRequest::GetAssetBundle() const
{
    return GetAssetBundleFromInstanceID(m_AssetBundleInstanceID);
}
