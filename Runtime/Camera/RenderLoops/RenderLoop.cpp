// Building and dispatching a camera's render-object lists.
//
// The lists are rebuilt for every render from the culled nodes: one entry
// per (renderer, material slot), split at queue 2500 (opaque up to and
// including it, transparent above). The loops sort small pass records that
// index the entries, never the entries themselves, so the sort moves 8
// bytes per draw. The opaque orders put equal states (first passes,
// lightmaps, combined meshes, materials, shaders) next to each other for
// batching and draw near to far within them; the transparent orders draw far
// to near before any state criterion.
//
// The forward path's loop lives in ForwardRenderLoop.cpp, the vertex-lit
// path's in VertexLitRenderLoop.cpp, the light pre-pass in
// PrePassRenderLoop.cpp (what it cannot draw goes to the forward loop).

#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementRendering.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/Threads/FrameTrace.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/RenderLoopInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"

CameraRenderLoop::CameraRenderLoop(Camera& owner)
    : camera(&owner), opaque(kMemDynamicArray), transparent(kMemDynamicArray)
{
    // Starts from a defined matrix; Prepare replaces it with the camera's own before any distance
    // is measured.
    worldToCamera.SetIdentity();
}

// Takes a snapshot of the camera for one render. CalculateSortDistance reads the matrix, position
// and depthSort set here, so this has to run before BuildRenderQueueLists.
void CameraRenderLoop::Prepare(bool suppressCallbacks, bool replacementShader)
{
    worldToCamera = camera->GetWorldToCameraMatrix();
    renderRect = camera->GetScreenViewportRect(false);
    cameraPosition = camera->GetPosition();
    // Mode 1 sorts by distance from the camera position and mode 2 by depth along the view axis.
    // Any other mode follows the projection: depth for an orthographic camera, distance for a
    // perspective one.
    switch (camera->GetTransparencySortMode())
    {
    case 1:
        depthSort = false;
        break;
    case 2:
        depthSort = true;
        break;
    default:
        depthSort = camera->GetOrthographic();
        break;
    }
    suppressQueueCallbacks = suppressCallbacks;
    hasReplacementShader = replacementShader;
    // BuildRenderQueueLists only appends, so without this the previous render's entries, with
    // pointers to its culled nodes, would be drawn again.
    opaque.resize_uninitialized(0);
    transparent.resize_uninitialized(0);
}

void CameraRenderLoop::AddTempTarget(RenderTexture* texture)
{
    if (tempTargetCount < 8)
        tempTargets[tempTargetCount++] = texture;
}

void CameraRenderLoop::ReleaseTempTargets()
{
    RenderTextureInterface& pool = GetRenderTextureInterface();
    for (int i = 0; i < tempTargetCount; ++i)
        pool.ReleaseTempBuffer(tempTargets[i]);
    // With the count back at zero, a second call releases nothing twice.
    tempTargetCount = 0;
}

// Both keys grow towards the camera, so one comparison serves either mode. View space looks down
// negative z: a centre 10 units straight ahead has viewZ -10 and view depth 10, and its sort key
// is -10 by depth or -100 by distance.
void CalculateSortDistance(const VisibleRendererNode& node, const CameraRenderLoop& loop, float& outViewDepth,
                           float& outDistance)
{
    const Vector3f c = node.transform.worldAABB.GetCenter();
    const Matrix4x4f& m = loop.worldToCamera;
    const float viewZ = m.Get(2, 0) * c.x + m.Get(2, 1) * c.y + m.Get(2, 2) * c.z + m.Get(2, 3);
    if (loop.depthSort)
        outDistance = viewZ;
    else
    {
        const Vector3f d = c - loop.cameraPosition;
        outDistance = -(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    // A positive fudge makes the object count as farther away, so it draws earlier among
    // transparents. It is in the units of the key: a fudge of 5 turns -10 into -15 by depth, but
    // -100 into -105 by squared distance. The view depth stays unaffected.
    outDistance -= node.renderer->GetSortingFudge();
    outViewDepth = -viewZ;
}

namespace
{
// Infinity and NaN are the floats whose eight exponent bits are all ones. 1.0f is 0x3F800000,
// which differs from the mask and passes; infinity is 0x7F800000 and fails.
bool IsFiniteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// A negative subShader asks for the queue of the shader as a whole. A missing shader or parsed
// form gives the default queue.
int ShaderRenderQueue(const Shader* shader, int subShader)
{
    const ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    if (!parsed)
        return ParsedShader::kDefaultRenderQueue;
    return subShader >= 0 ? parsed->GetRenderQueue(subShader) : parsed->GetRenderQueue();
}
} // namespace

// Needs a prepared loop. One node yields up to one entry per material slot, and all of them share
// the node's distance, lightmap and sorting key.
void BuildRenderQueueLists(CameraRenderLoop& loop, const CullingOutput& output)
{
    FrameTraceSpan trace(kFrameTraceQueueBuilding);
    Shader* replacement = output.replacementShader;
    const ParsedShader* replacementParsed = replacement ? replacement->GetParsedForm() : nullptr;
    for (const VisibleRendererNode& node : output.nodes)
    {
        // Drops the renderer with all its slots. The reciprocal of a zero scale, for example, is
        // infinite and would otherwise reach the draws.
        if (!IsFiniteFloat(node.transform.invScale))
            continue;
        float viewDepth, distance;
        CalculateSortDistance(node, loop, viewDepth, distance);
        BaseRenderer& renderer = *node.renderer;
        const int materialCount = renderer.GetMaterialCount();
        const int staticBatch = renderer.GetStaticBatchIndex();
        const uint16_t lightmap = renderer.GetLightmapIndexByte();
        for (int i = 0; i < materialCount; ++i)
        {
            Material* material = renderer.GetMaterial(i);
            // An empty slot is drawn with the default material; it is skipped only if there is no
            // default either.
            if (!material)
                material = Material::GetDefaultMaterial();
            if (!material)
                continue;
            Shader* shader = material->GetShader();
            int subShader = -1;
            if (replacement)
            {
                // Without a replacement tag the first sub-shader serves every object. With one,
                // the object's own shader must carry the tag and the replacement must have a
                // sub-shader with the same value, otherwise this slot is not drawn at all.
                subShader = 0;
                if (output.hasReplacementTag)
                {
                    const ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
                    const int value = parsed ? parsed->GetTag(output.replacementTag, true) : -1;
                    if (value < 0)
                        continue;
                    subShader = replacement->FindSubShaderWithTagValue(output.replacementTag, value);
                    if (subShader < 0)
                        continue;
                }
            }
            // A non-negative queue on the material wins over any shader's. Otherwise the shader
            // that will really draw decides, so a replacement can move an object between the
            // lists: queue 2500 still lands in opaque, 2501 in transparent.
            int queue = material->GetCustomRenderQueue();
            if (queue < 0)
                queue = replacementParsed ? ShaderRenderQueue(replacement, subShader) : ShaderRenderQueue(shader, -1);

            RenderQueueEntry entry;
            entry.material = material;
            entry.queueIndex = int16_t(queue);
            entry.subsetIndex = int16_t(renderer.GetSubsetIndex(i));
            entry.subShaderIndex = int16_t(subShader);
            entry.materialIndex = uint16_t(i);
            entry.lightmapIndex = lightmap;
            entry.staticBatchIndex = staticBatch;
            entry.distance = distance;
            entry.viewDepth = viewDepth;
            // Points into output.nodes, so that array must not grow or move while the lists are in
            // use. GetNodeLightIndices also relies on this address to find the node's index.
            entry.node = &node;
            entry.shader = replacement ? replacement : shader;
            entry.sortingKey = renderer.GetSortingKey();
            (queue > kGeometryQueueIndexMax ? loop.transparent : loop.opaque).push_back(entry);
        }
    }
}

// Draws opaque objects, skybox, opaque image filters and transparent objects, in that order: the
// sky only has to fill what the opaque objects left, and transparent objects blend over both.
void DoRenderLoop(CameraRenderLoop& loop, int renderingPath, CullingOutput& output, bool suppressQueueCallbacks)
{
    loop.cullingOutput = &output;
    loop.shadowCullData = output.shadowCullData;
    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();

    // Empties the lists and captures the camera, so it must come before the build.
    loop.Prepare(suppressQueueCallbacks, output.replacementShader != nullptr);
    BuildRenderQueueLists(loop, output);
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;

    // Any path value other than forward and pre-pass ends up here, unknown ones included.
    const bool vertexLit = renderingPath != kRenderPathForward && renderingPath != kRenderPathPrePass;
    // The opaque range ends at 2501, exactly where the transparent range set further down begins.
    loop.queueRangeStart = kQueueIndexMin;
    loop.queueRangeEnd = kGeometryQueueIndexMax + 1;
    PrePassResult prePass;
    if (renderingPath == kRenderPathPrePass)
    {
        RenderQueueList remaining(kMemTempAlloc);
        DoPrePassRenderLoop(loop, loop.opaque, remaining, linear, prePass);
        if (!remaining.empty())
        {
            // The last argument keeps the forward loop from clearing, which would erase the
            // objects the pre-pass has just drawn.
            DoForwardRenderLoop(loop, remaining, true, true, prePass.screenShadows, linear, false);
            Shader* depthNormals =
                FindHiddenShader("Hidden/Camera-DepthNormalTexture", "Camera-DepthNormalTexture.shader");
            // The remaining objects went through the forward loop and not the pre-pass, so they
            // are added to the depth-normals texture here, if the camera asked for it.
            if (prePass.depthTexture && prePass.depthNormalsTexture && depthNormals &&
                (loop.camera->GetDepthTextureMode() & kDepthTextureModeDepthNormals))
            {
                RenderTexture::SetActive(prePass.depthNormalsTexture, 0, -1, 0);
                RenderWithReplacementShader(remaining, depthNormals, "RenderType");
                // The depth-normals texture is still the active target; without this the skybox
                // and the transparent objects would be drawn into it.
                loop.camera->SetupRender(kRenderFlagSetRenderTarget);
            }
        }
    }
    else if (vertexLit)
        DoVertexLitRenderLoop(loop, loop.opaque, true, linear, true);
    else
        DoForwardRenderLoop(loop, loop.opaque, true, false, nullptr, linear, true);

    Camera& camera = *loop.camera;
    if (camera.GetClearFlags() == kCameraClearSkybox)
    {
        if (Material* skybox = camera.GetSkyboxMaterial())
        {
            // Conversion on write is wanted only in linear color space, and is switched off again
            // so that it does not leak into later draws.
            device.SetSRGBWrite(linear);
            GetRenderLoopInterface().RenderSkybox(skybox, camera);
            device.SetSRGBWrite(false);
        }
    }
    // The filters that run after the opaque queues.
    if (!camera.GetImageFilters().GetOpaqueFilters().empty())
        camera.RenderImageFilters(true);

    loop.queueRangeStart = kGeometryQueueIndexMax + 1;
    loop.queueRangeEnd = kQueueIndexMax;
    if (vertexLit)
        DoVertexLitRenderLoop(loop, loop.transparent, false, linear, false);
    else
        DoForwardRenderLoop(loop, loop.transparent, false, false, nullptr, linear, false);
    if (renderingPath == kRenderPathPrePass)
        RenderTransparentIntoDepthTextures(loop, loop.transparent, prePass);

    // The output belongs to the caller, so the loop must not keep pointers to it past this call.
    loop.cullingOutput = nullptr;
    loop.shadowCullData = nullptr;
    // Puts back the state read at the start, whatever the passes left set.
    device.SetWireframe(wireframe);
}

// Offsets hold one element more than there are nodes, and node i owns the indices from offset i up
// to offset i + 1. With offsets 0, 2, 2, 5 node 0 has two lights, node 1 none and node 2 three,
// starting at index 2. The node must be the element of output.nodes itself; a copy would give a
// meaningless index.
void GetNodeLightIndices(const CullingOutput& output, const VisibleRendererNode& node, const int*& indices,
                         int& count)
{
    indices = nullptr;
    count = 0;
    if (output.perNodeLightOffsets.size() != output.nodes.size() + 1)
        return;
    const size_t nodeIndex = size_t(&node - output.nodes.data());
    const int begin = output.perNodeLightOffsets[nodeIndex];
    indices = output.perNodeLightIndices.data() + begin;
    count = output.perNodeLightOffsets[nodeIndex + 1] - begin;
}

// Packs the type from bit 0, the lightmap index from bit 8, and the shadow flags at bits 16 and
// 17. Type 1, lightmap 2 and both flags give 0x30201. Type and lightmap index must each fit in 8
// bits, or they spill into the neighbouring field.
uint32_t RendererDrawStateWord(const BaseRenderer& renderer, int lightmapIndex)
{
    return uint32_t(renderer.GetRendererType()) | (uint32_t(lightmapIndex) << 8) |
           (renderer.GetCastShadows() ? 1u << 16 : 0u) | (renderer.GetReceiveShadows() ? 1u << 17 : 0u);
}

// --- Orders -------------------------------------------------------------------------------------

namespace
{
// -1, 0 or 1 for a before, equal, after.
template <class T>
int Ascending(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Layer and order are signed halves of the key: 0x0002FFFF is layer -1, order 2, and comes before
// layer 0. Both outrank the queue, so an entry of queue 2400 on layer 0 draws before one of queue
// 2000 on layer 1.
int CompareLayering(const RenderQueueEntry& a, const RenderQueueEntry& b)
{
    if (int c = Ascending(int16_t(a.sortingKey & 0xFFFF), int16_t(b.sortingKey & 0xFFFF)))
        return c;
    if (int c = Ascending(int16_t(a.sortingKey >> 16), int16_t(b.sortingKey >> 16)))
        return c;
    return Ascending(a.queueIndex, b.queueIndex);
}

// Comparing IDs keeps the order independent of where objects lie in memory; null counts as 0.
int ShaderID(const RenderQueueEntry& e) { return e.shader ? e.shader->GetInstanceID() : 0; }
int MaterialID(const RenderQueueEntry& e) { return e.material ? e.material->GetInstanceID() : 0; }

// First passes, lightmap, combined mesh, material slot (both keys 0),
// shader (when asked), material, pass index.
int CompareState(const RenderQueueEntry& a, uint32_t flagsA, const RenderQueueEntry& b, uint32_t flagsB,
                 uint32_t firstPassBit, bool staticDescending, bool compareShaders)
{
    // The bit is a parameter because the forward and vertex-lit flag words keep it in different
    // places.
    const bool firstA = (flagsA & firstPassBit) != 0, firstB = (flagsB & firstPassBit) != 0;
    if (firstA != firstB)
        return firstA ? -1 : 1;
    if (int c = Ascending(a.lightmapIndex, b.lightmapIndex))
        return c;
    // Descending puts batch 3 ahead of batch 0, ascending the reverse; either way members of one
    // combined mesh end up adjacent.
    if (int c = staticDescending ? Ascending(b.staticBatchIndex, a.staticBatchIndex)
                                 : Ascending(a.staticBatchIndex, b.staticBatchIndex))
        return c;
    if (a.staticBatchIndex == 0 && b.staticBatchIndex == 0)
        if (int c = Ascending(a.materialIndex, b.materialIndex))
            return c;
    if (compareShaders)
        if (int c = Ascending(ShaderID(a), ShaderID(b)))
            return c;
    if (int c = Ascending(MaterialID(a), MaterialID(b)))
        return c;
    // The pass index is in the low 8 bits. Coming last, it keeps the passes of one entry in their
    // order among equal states.
    return Ascending(flagsA & kForwardPassIndexMask, flagsB & kForwardPassIndexMask);
}

// State outranks distance here, because depth testing makes the result of opaque draws independent
// of their order; distance only decides among equal states. The operands are swapped so that the
// larger key, the nearer object, goes first: -4 before -100.
bool OpaqueBefore(const RenderQueueEntry* entries, const RenderPassRecord& ra, const RenderPassRecord& rb,
                  uint32_t firstPassBit, bool staticDescending, bool compareShaders)
{
    const RenderQueueEntry& a = entries[ra.entryIndex];
    const RenderQueueEntry& b = entries[rb.entryIndex];
    if (int c = CompareLayering(a, b))
        return c < 0;
    if (int c = CompareState(a, ra.flags, b, rb.flags, firstPassBit, staticDescending, compareShaders))
        return c < 0;
    if (int c = Ascending(b.distance, a.distance))
        return c < 0;
    // Breaks remaining ties between entries by build order, so the result does not depend on
    // whether the sort is stable.
    return ra.entryIndex < rb.entryIndex;
}

// Blending needs far objects first, so distance comes before state: -100 draws before -4, even if
// that splits a batch.
bool TransparentBefore(const RenderQueueEntry* entries, const RenderPassRecord& ra, const RenderPassRecord& rb,
                       uint32_t firstPassBit, bool staticDescending, bool compareShaders)
{
    const RenderQueueEntry& a = entries[ra.entryIndex];
    const RenderQueueEntry& b = entries[rb.entryIndex];
    if (int c = CompareLayering(a, b))
        return c < 0;
    if (int c = Ascending(a.distance, b.distance))
        return c < 0;
    if (int c = CompareState(a, ra.flags, b, rb.flags, firstPassBit, staticDescending, compareShaders))
        return c < 0;
    return ra.entryIndex < rb.entryIndex;
}
} // namespace

bool ForwardOpaqueOrder::operator()(const RenderPassRecord& a, const RenderPassRecord& b) const
{
    return OpaqueBefore(entries, a, b, kForwardPassFirstPass, true, true);
}

bool ForwardTransparentOrder::operator()(const RenderPassRecord& a, const RenderPassRecord& b) const
{
    return TransparentBefore(entries, a, b, kForwardPassFirstPass, true, true);
}

bool VertexLitOpaqueOrder::operator()(const RenderPassRecord& a, const RenderPassRecord& b) const
{
    return OpaqueBefore(entries, a, b, kVertexLitPassFirstPass, false, false);
}

bool VertexLitTransparentOrder::operator()(const RenderPassRecord& a, const RenderPassRecord& b) const
{
    return TransparentBefore(entries, a, b, kVertexLitPassFirstPass, false, false);
}

// Compares whole entries, not passes, so there is no first-pass bit or pass index to look at.
// Equal entries give false both ways, as a sort requires.
bool PrePassOrder::operator()(const RenderQueueEntry& a, const RenderQueueEntry& b) const
{
    if (int c = CompareLayering(a, b))
        return c < 0;
    if (int c = Ascending(a.lightmapIndex, b.lightmapIndex))
        return c < 0;
    if (int c = Ascending(b.staticBatchIndex, a.staticBatchIndex))
        return c < 0;
    if (int c = Ascending(MaterialID(a), MaterialID(b)))
        return c < 0;
    return b.distance < a.distance;
}

// --- The owner --------------------------------------------------------------------------------------

namespace
{
// Forwards the interface to the functions of this module. The leading :: matters: without it the
// calls would find the methods of the same name and recurse forever.
class RenderLoopsOwner final : public RenderLoopInterface
{
public:
    CameraRenderLoop* CreateCameraRenderLoop(Camera& camera) override { return new CameraRenderLoop(camera); }
    void DeleteCameraRenderLoop(CameraRenderLoop* loop) override { delete loop; }
    void DoRenderLoop(CameraRenderLoop& loop, int renderingPath, CullingOutput& output,
                      bool suppressQueueCallbacks) override
    {
        ::DoRenderLoop(loop, renderingPath, output, suppressQueueCallbacks);
    }
    void ReleaseTempTargets(CameraRenderLoop& loop) override { loop.ReleaseTempTargets(); }
    Material* GetSkyboxMaterial(Camera& camera) override { return GetCameraSkyboxMaterial(camera); }
    void RenderSkybox(Material* skybox, Camera& camera) override { ::RenderSkybox(skybox, camera); }
    void RenderNodesWithReplacementShader(const CullingOutput& output, Shader* replacement, const char* tag) override
    {
        ::RenderNodesWithReplacementShader(output, replacement, tag);
    }
};

std::unique_ptr<RenderLoopsOwner> s_RenderLoops;
} // namespace

// Repeated calls keep the first instance. The interface gets a plain pointer; ownership stays with
// s_RenderLoops.
void InstallRenderLoops()
{
    if (s_RenderLoops)
        return;
    s_RenderLoops = std::make_unique<RenderLoopsOwner>();
    SetRenderLoopInterface(s_RenderLoops.get());
}

void RemoveRenderLoops()
{
    // Unregisters first, so the interface never points at a destroyed object.
    SetRenderLoopInterface(nullptr);
    s_RenderLoops.reset();
}
