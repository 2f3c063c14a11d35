#pragma once

// The render loops' shared model: a camera's CameraRenderLoop, the
// RenderQueueEntry built per (visible renderer, material slot), the pass
// records the forward loop sorts, and DoRenderLoop, which builds the opaque
// and transparent lists from a culled output and draws them with the
// camera's rendering path, the skybox between them.
//
// Entries point at the culling output's visible-node records and at the
// materials and shaders of the frame; they are valid only inside one
// DoRenderLoop. Main thread only.

#include <cstdint>

#include "Runtime/Camera/CullingOutput.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/dynamic_array.h"

class Camera;
class GfxDevice;
class Material;
class RenderTexture;
class Shader;

enum
{
    kQueueIndexMin = 0,
    kGeometryQueueIndexMax = 2500, // opaque up to and including this queue
    kQueueIndexMax = 5000
};

struct RenderQueueEntry
{
    Material* material;
    int16_t queueIndex;
    int16_t subsetIndex;
    int16_t subShaderIndex; // chosen by the replacement shader, -1 without
    uint16_t materialIndex;
    uint16_t lightmapIndex;
    int staticBatchIndex;
    float distance;  // the sort key: view z, or the negated squared distance
    float viewDepth; // in front of the camera along its view axis
    const VisibleRendererNode* node;
    Shader* shader;
    uint32_t sortingKey; // low 16 bits the sorting-layer value, high 16 the order
};
// 40 bytes with 4-byte pointers; three pointers widen it to 56.
static_assert(sizeof(RenderQueueEntry) == 56, "the render-queue entry with 8-byte pointers");

typedef dynamic_array<RenderQueueEntry> RenderQueueList;

struct RenderPassRecord
{
    int entryIndex;
    uint32_t flags;
};
static_assert(sizeof(RenderPassRecord) == 8, "pass records are 8 bytes");

// Forward pass flags.
enum
{
    kForwardPassIndexMask = 0xFF,
    kForwardPassLightModeShift = 8,
    kForwardPassFirstPass = 1u << 24,
    kForwardPassMultiPass = 1u << 25,
    kVertexLitPassFirstPass = 1u << 16
};

struct CameraRenderLoop
{
    explicit CameraRenderLoop(Camera& camera);

    Camera* camera;
    CullingOutput* cullingOutput = nullptr;
    ShadowCasterCullingData* shadowCullData = nullptr;
    Matrix4x4f worldToCamera;
    Rectf renderRect;
    Vector3f cameraPosition;
    bool depthSort = false;
    bool suppressQueueCallbacks = false;
    bool hasReplacementShader = false;
    int queueRangeStart = 0;
    int queueRangeEnd = 0;
    RenderQueueList opaque;
    RenderQueueList transparent;
    RenderTexture* tempTargets[8] = {};
    int tempTargetCount = 0;

    void Prepare(bool suppressCallbacks, bool replacementShader);
    void AddTempTarget(RenderTexture* texture);
    void ReleaseTempTargets();
};

// The view depth and sort key of a node as the loop measures them.
void CalculateSortDistance(const VisibleRendererNode& node, const CameraRenderLoop& loop, float& outViewDepth,
                           float& outDistance);

// Appends the entries of the culled nodes to the loop's two lists.
void BuildRenderQueueLists(CameraRenderLoop& loop, const CullingOutput& output);

void DoRenderLoop(CameraRenderLoop& loop, int renderingPath, CullingOutput& output, bool suppressQueueCallbacks);

// The draws-before relations of the loops (strict weak orders).
struct ForwardOpaqueOrder
{
    const RenderQueueEntry* entries;
    bool operator()(const RenderPassRecord& a, const RenderPassRecord& b) const;
};
struct ForwardTransparentOrder
{
    const RenderQueueEntry* entries;
    bool operator()(const RenderPassRecord& a, const RenderPassRecord& b) const;
};
struct VertexLitOpaqueOrder
{
    const RenderQueueEntry* entries;
    bool operator()(const RenderPassRecord& a, const RenderPassRecord& b) const;
};
struct VertexLitTransparentOrder
{
    const RenderQueueEntry* entries;
    bool operator()(const RenderPassRecord& a, const RenderPassRecord& b) const;
};
// On the entries themselves, for a stable sort.
struct PrePassOrder
{
    bool operator()(const RenderQueueEntry& a, const RenderQueueEntry& b) const;
};

// The forward loop over one list (ForwardRenderLoop.cpp). collectedShadows:
// the light pre-pass's screen-space shadow texture of the main light, or
// null (it stays the pre-pass loop's).
void DoForwardRenderLoop(CameraRenderLoop& loop, RenderQueueList& entries, bool opaque, bool afterDeferred,
                         RenderTexture* collectedShadows, bool linear, bool clearCamera);

// The vertex-lit loop over one list (VertexLitRenderLoop.cpp).
void DoVertexLitRenderLoop(CameraRenderLoop& loop, RenderQueueList& entries, bool opaque, bool linear,
                           bool clearCamera);

// What the loops share: the per-draw scale vector and "kavio_Scale" (0, 0,
// LOD fade, inverse scale) with "ENABLE_LOD_FADE" unless the fade is 0.999;
// the render-at-queue callbacks of queues from `from` up to `upTo`
// (inclusive or not), each once, unless the loop suppresses them.
void SetupObjectScaleAndLODFade(GfxDevice& device, float lodFade, float invScale);
void CallRenderQueueCallbacks(const CameraRenderLoop& loop, int from, int upTo, bool inclusive);
// The render-at-queue callbacks as a loop's records cross queues: Reach
// calls those up to a record's queue (inclusive, after flushing the batch),
// Finish the rest up to the loop's range end.
struct RenderQueueCallbackCursor
{
    explicit RenderQueueCallbackCursor(const CameraRenderLoop& loop);
    template <class Batch>
    void Reach(Batch& batch, int queueIndex)
    {
        if (queueIndex > currentQueue || !calledUpTo)
        {
            batch.Flush();
            CallUpTo(queueIndex);
        }
    }
    void Finish() const;

private:
    void CallUpTo(int queueIndex);
    const CameraRenderLoop& loop;
    int currentQueue;
    bool calledUpTo = false;
};
// One pass record per accepted pass of entry `entryIndex`: the pass word,
// `firstBit` on the first, `multiBit` on each when there is more than one.
void AppendPassRecords(dynamic_array<RenderPassRecord>& records, int entryIndex, const int* accepted,
                       int acceptedCount, uint32_t firstBit, uint32_t multiBit);
// The culling output's light indices of a visible node (none without
// per-node light lists).
void GetNodeLightIndices(const CullingOutput& output, const VisibleRendererNode& node, const int*& indices,
                         int& count);
// The draw states' renderer word: its kind, lightmap index and shadow flags.
uint32_t RendererDrawStateWord(const BaseRenderer& renderer, int lightmapIndex);

// The owner of RenderLoopInterface: the cameras' loops, skyboxes.
void InstallRenderLoops();
void RemoveRenderLoops();
