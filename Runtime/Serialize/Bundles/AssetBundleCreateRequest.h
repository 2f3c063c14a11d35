#pragma once

// AssetBundleCreateRequest: creates an asset bundle from a web stream held in
// memory, on the background-loading queue.
//
// The constructor (main thread) parses the stream header: a header that is
// incomplete ("Asset bundle is incomplete") or no web stream ("Error parsing
// asset bundle") completes the request at once with no bundle. Otherwise it
// decodes the bytes in a WebStream of its own and queues itself: Perform (the
// loading thread) waits for the decoder; IntegrateMainThread (main thread)
// extracts the bundle and then marks the request done.
//
// Reference counts: the creator's reference, plus the queue's while queued.

#include <cstdint>

#include "Runtime/Serialize/Loading/AsyncOperation.h"

class AssetBundle;
class WebStream;

class AssetBundleCreateRequest : public PreloadOperation
{
public:
    // The bytes are fed to the stream at once; the caller keeps them.
    AssetBundleCreateRequest(const uint8_t* data, int length);

    void Perform() override;
    void IntegrateMainThread() override;
    bool NeedsMainThreadIntegration() override { return true; }
    bool MustCompleteNextFrame() override { return false; }
    float GetProgress() override;

    // Managed DisableCompatibilityChecks.
    void SetCheckCompatibility(bool check) { m_CheckCompatibility = check; }
    // Once done: the bundle's instance id, 0 when none.
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    AssetBundle* GetAssetBundle() const;

protected:
    ~AssetBundleCreateRequest() override;

private:
    WebStream* m_Stream;
    int m_AssetBundleInstanceID;
    bool m_CheckCompatibility;
};
