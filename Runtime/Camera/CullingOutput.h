#pragma once

// What culling a camera produces and what it is asked: the request
// (CameraCullingParameters), the parameters culling runs with
// (SceneCullingParameters, filled from the camera) and the result
// (CullingOutput): per node list the indices of the visible nodes, one
// VisibleRendererNode per visible renderer with a copy of its cached
// transform, the per-node light lists and the LOD state of the frame.
//
// A CullingOutput is filled once by culling and read by one render; it owns
// its index lists and arrays. Main thread only.

#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Camera/VisibleLights.h"
#include "Runtime/Core/Memory/dynamic_array.h"

class Camera;
class CullingOutput;
class Shader;
struct ShadowCasterCullingData;

enum RenderingPath
{
    kRenderPathVertex = 0,
    kRenderPathForward = 1,
    kRenderPathPrePass = 2,
    kRenderPathCount = 3
};

// The five node lists, in culling order.
enum CullingNodeListKind
{
    kStaticNodes = 0,          // the scene's baked occlusion objects
    kDynamicNodes = 1,         // the other registered renderers
    kSceneIntermediateNodes = 2,
    kCameraIntermediateNodes = 3,
    kTerrainNodes = 4,
    kCullingNodeListCount = 5
};

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2
};

// Bits of CameraCullingParameters::flags.
enum
{
    kCullFlagForceEvenIfCameraIsNotActive = 1,
    kCullFlagOcclusionCull = 2,
    kCullFlagNeedsLighting = 4
};

struct CameraCullingParameters
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTag = 0;
    bool hasReplacementTag = false;
    uint32_t flags = 0;
    void* occlusionDebugSink = nullptr;
    uint32_t extraOcclusionFlags = 0;
};

// Visible indices of one node list (memory label Culling).
struct CullingIndexList
{
    int* indices = nullptr;
    int size = 0;
    int capacity = 0;
};
void AllocateIndexList(CullingIndexList& list, int capacity);
void FreeIndexList(CullingIndexList& list);

struct CullingNodeList
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int count = 0;
};

struct SceneCullingParameters
{
    Vector3f lodPosition;
    float fieldOfView = 0.0f;
    float orthoSize = 0.0f;
    int pixelHeight = 0;
    Plane planes[10];
    int planeCount = 0;
    uint32_t cullingMask = 0;
    float layerCullDistances[32] = {};
    int layerCullMode = kLayerCullNone;
    bool orthographic = false;
    Vector3f lightDirection;
    Matrix4x4f worldToClip;
    Vector3f cameraPosition;
    CullingNodeList nodeLists[kCullingNodeListCount];
    const uint8_t* lodVisibility = nullptr;
    int lodGroupCount = 0;
    bool useOcclusion = false;
    bool occlusionForObjects = false;
    bool occlusionForDynamicNodes = false;
    bool forwardWithoutDualLightmaps = false;
    bool perNodeLights = false;
    bool cullLights = false;
    int renderingPath = kRenderPathForward;
    CullingOutput* output = nullptr;
    const void* occlusionData = nullptr;
    void* occlusionQuery = nullptr;
    void* occlusionDebugSink = nullptr;
    uint32_t extraOcclusionFlags = 0;
};

struct VisibleRendererNode
{
    TransformInfo transform;
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
};

class CullingOutput
{
public:
    CullingOutput();
    ~CullingOutput();
    CullingOutput(const CullingOutput&) = delete;
    CullingOutput& operator=(const CullingOutput&) = delete;

    // The five index lists sized to the parameters' node lists.
    void AllocateVisibleLists();
    void FreeVisibleLists();

    CullingIndexList visible[kCullingNodeListCount];
    void* occlusionResult = nullptr; // the occlusion runtime's result (none without data)
    // The result's handles and the visible-cell array (label Culling, owned).
    void* occlusionObjects = nullptr;
    void* occlusionDepth = nullptr;
    void* occlusionCells = nullptr;
    int32_t* occlusionCellIndices = nullptr;
    // Frees the occlusion result and its handles.
    void FreeOcclusionResult();
    dynamic_array<VisibleRendererNode> nodes;
    VisibleLightSet lights;          // filled by the lights' owner (empty with the null owner)
    dynamic_array<int> perNodeLightIndices;
    dynamic_array<int> perNodeLightOffsets;
    dynamic_array<int> shadowedLights;
    SceneCullingParameters parameters;
    dynamic_array<uint8_t> lodVisibility;
    dynamic_array<float> lodFades;
    dynamic_array<SceneNode> terrainNodes;
    dynamic_array<AABB> terrainBounds;
    ShadowCasterCullingData* shadowCullData = nullptr; // owned; made by a cull that asks for shadows
    Shader* replacementShader = nullptr;
    int replacementTag = 0;
    bool hasReplacementTag = false;
    bool isCulled = false;
};
