// The forward loop over one list of entries.
//
// Building gives every drawn entry one light block (built once per entry,
// not per pass) and one pass record per accepted pass; the records are
// sorted by the list's order and drawn. Consecutive draws whose draw state
// is equal (renderer kind and lightmap, transform kind, scale, LOD fade,
// material, shader, sub-shader, light mode, pass, lights) share one pass
// set-up and join one batch; additive passes never batch, since each
// additional light needs its own set-up.
//
// Shadows: while the opaque list is built, the entries within the shadow
// range become the shadow receivers; the main directional light of the
// first receiver whose main light casts shadows is the main shadow light,
// and the additional lights that cast shadows onto receivers whose additive
// passes can receive them become shadowed lights. Their maps are rendered
// before anything is drawn; the base and additive passes of receivers then
// sample them. Light scissors are not applied.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/ScreenSpaceShadows.h"
#include "Runtime/Camera/RenderLoops/ShadowMaps.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Core/Threads/FrameTrace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/LightsInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightFunctions.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The sub-shaders of a shader by rendering path (ParsedShader's path slots).
enum
{
    kPathSlotVertexLit = 0,
    kPathSlotVertexLitLightmaps = 1,
    kPathSlotForward = 2
};

// Runs parallel to the entries. The array starts uninitialised: an entry that is skipped gets
// subShader -1 and no pass record, so its other fields are never read. The lights are a byte
// offset rather than a pointer because the light buffer may move while it grows.
struct RenderObjectData
{
    float invScale;
    float lodFade;
    int lightsOffset;
    int subShader;
};
static_assert(sizeof(RenderObjectData) == 16, "per-entry data is 16 bytes");

// The defaults cannot equal a real draw, whose light mode and pass index are never -1. A default
// state as the previous one therefore forces a full set-up.
struct ForwardDrawState
{
    uint32_t rendererWord = 0;
    int transformType = 0;
    float invScale = 0.0f;
    float lodFade = 0.0f;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShader = -1;
    int lightMode = -1;
    int passIndex = -1;
    const ForwardLightsBlock* lights = nullptr;
    bool receiveShadows = false;
    int lightmapIndex = 0;
    Vector4f lightmapST;
    uint32_t customPropertiesHash = 0;
};

// Blocks are built per entry, so two objects under the same lights have different addresses and
// the contents must be compared. The order of the lights counts too.
bool SameLights(const ForwardLightsBlock* a, const ForwardLightsBlock* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    if (a->mainLight != b->mainLight || a->addLightCount != b->addLightCount ||
        a->vertexLightCount != b->vertexLightCount)
        return false;
    // The additional lights come first in the array and the vertex lights follow, so one
    // comparison covers both.
    const int count = a->addLightCount + a->vertexLightCount;
    if (!std::equal(a->GetLights(), a->GetLights() + count, b->GetLights()))
        return false;
    if (std::memcmp(a->sh, b->sh, sizeof(a->sh)) != 0)
        return false;
    return std::fabs(a->lastAddLightFade - b->lastAddLightFade) < 0.000001f &&
           std::fabs(a->lastVertexLightFade - b->lastVertexLightFade) < 0.000001f;
}

// LOD fades may differ by less than 1/16: 0.50 and 0.55 can share a batch, 0.50 and 0.57 cannot.
// The comparison is with the previous draw, not with the first of the batch.
bool SameDrawState(const ForwardDrawState& a, const ForwardDrawState& b)
{
    return a.rendererWord == b.rendererWord && a.transformType == b.transformType &&
           std::fabs(a.invScale - b.invScale) < 0.000001f && std::fabs(a.lodFade - b.lodFade) < 0.0625f &&
           a.material == b.material && a.shader == b.shader && a.subShader == b.subShader &&
           a.lightMode == b.lightMode && a.passIndex == b.passIndex && SameLights(a.lights, b.lights) &&
           a.receiveShadows == b.receiveShadows && a.lightmapIndex == b.lightmapIndex &&
           a.lightmapST.x == b.lightmapST.x && a.lightmapST.y == b.lightmapST.y &&
           a.lightmapST.z == b.lightmapST.z && a.lightmapST.w == b.lightmapST.w &&
           a.customPropertiesHash == b.customPropertiesHash;
}

bool IsLightmapped(int lightmapIndex) { return lightmapIndex != 255 && lightmapIndex != 254; }

// A light whose shadows culling kept (in the shadowed-light list).
bool LightHasShadows(const VisibleLight* light)
{
    return light && light->shadowEntry && light->light->GetShadowType() != 0;
}

// One record per additional light that casts shadows, whatever the number of receivers. The bounds
// grow with each receiver and later limit the map. The texture stays null when no map was made;
// otherwise it is a temporary buffer released at the end of the loop.
struct ShadowedLight
{
    const VisibleLight* light = nullptr;
    RenderTexture* texture = nullptr;
    Matrix4x4f worldToShadow;
    MinMaxBounds receiverBounds;
};

// Gives a flat receiver some thickness: a ground plane from y 0 to 0 becomes -0.01 to 0.01.
void PadBounds(MinMaxBounds& bounds)
{
    const Vector3f pad(0.01f, 0.01f, 0.01f);
    bounds.m_Min = bounds.m_Min - pad;
    bounds.m_Max = bounds.m_Max + pad;
}

// Adds one receiver to the records of the additional lights in its block. Vertex lights, stored
// behind them, are not looked at and get no maps.
void AddReceiverToShadowedLights(const AABB& bounds, dynamic_array<ShadowedLight>& shadowed,
                                 const ForwardLightsBlock& block, const Matrix4x4f& worldToCamera,
                                 float shadowDistance)
{
    for (int k = 0; k < block.addLightCount; ++k)
    {
        const VisibleLight* light = block.GetLights()[k];
        if (!LightHasShadows(light))
            continue;
        auto found = std::find_if(shadowed.begin(), shadowed.end(),
                                  [&](const ShadowedLight& s) { return s.light == light; });
        if (found != shadowed.end())
        {
            found->receiverBounds.EncapsulateAABB(bounds);
            continue;
        }
        if (light->light->GetType() != kLightTypeDirectional)
        {
            const Vector3f p = light->light->GetWorldPosition();
            const float viewZ = worldToCamera.Get(2, 0) * p.x + worldToCamera.Get(2, 1) * p.y +
                                worldToCamera.Get(2, 2) * p.z + worldToCamera.Get(2, 3);
            // The camera looks along negative z, so -viewZ is the light's depth. With a shadow
            // distance of 40 and a range of 10, a light at depth 60 starts at 50 and is skipped,
            // while one at depth 45 reaches back to 35 and is kept. Directional lights have no
            // position to test.
            if (shadowDistance < -viewZ - light->light->GetRange())
                continue;
        }
        ShadowedLight record;
        record.light = light;
        record.worldToShadow.SetIdentity();
        record.receiverBounds.SetFromAABB(bounds);
        shadowed.push_back(record);
    }
}

} // namespace

// Draws the renderables from queue "from" up to "upTo", the last one included or not as asked. The
// walk holds an iterator into the registry's map, so a callback must not remove its own
// renderable.
void CallRenderQueueCallbacks(const CameraRenderLoop& loop, int from, int upTo, bool inclusive)
{
    if (loop.suppressQueueCallbacks || !loop.cullingOutput)
        return;
    const auto& renderables = GetCameraRegistry().GetRenderables();
    for (auto it = renderables.lower_bound(from); it != renderables.end(); ++it)
    {
        if (inclusive ? it->first > upTo : it->first >= upTo)
            break;
        it->second->RenderRenderable(*loop.cullingOutput);
    }
}
RenderQueueCallbackCursor::RenderQueueCallbackCursor(const CameraRenderLoop& renderLoop)
    : loop(renderLoop)
    , currentQueue(renderLoop.queueRangeStart)
{
}
// Each call picks up where the last one ended. With a range starting at 1000, CallUpTo(2000)
// covers 1000 to 2000 and CallUpTo(3000) covers 2001 to 3000; a repeated 3000 finds nothing left.
// Until the first call the range start itself is still due, which calledUpTo records.
void RenderQueueCallbackCursor::CallUpTo(int queueIndex)
{
    CallRenderQueueCallbacks(loop, calledUpTo ? currentQueue + 1 : loop.queueRangeStart, queueIndex, true);
    currentQueue = std::max(currentQueue, queueIndex);
    calledUpTo = true;
}
void RenderQueueCallbackCursor::Finish() const
{
    // Covers what lies behind the last queue reached, or the whole range if the list was empty.
    // The end is excluded, so a following range that starts there does not draw it twice.
    CallRenderQueueCallbacks(loop, calledUpTo ? currentQueue + 1 : loop.queueRangeStart, loop.queueRangeEnd, false);
}
// With two accepted passes the first record gets both bits and the second the multi-pass bit; a
// single pass gets the first-pass bit alone.
void AppendPassRecords(dynamic_array<RenderPassRecord>& records, int entryIndex, const int* accepted,
                       int acceptedCount, uint32_t firstBit, uint32_t multiBit)
{
    for (int k = 0; k < acceptedCount; ++k)
    {
        uint32_t flags = uint32_t(accepted[k]);
        if (k == 0)
            flags |= firstBit;
        if (acceptedCount > 1)
            flags |= multiBit;
        records.push_back(RenderPassRecord {entryIndex, flags});
    }
}
void SetupObjectScaleAndLODFade(GfxDevice& device, float lodFade, float invScale)
{
    device.SetScaleVector(invScale);
    device.GetBuiltinParamValues().SetInstanceVectorParam(Vector4f(0.0f, 0.0f, lodFade, invScale));
    // Looked up on the first call and kept, as this runs for every record.
    static const int lodFadeKeyword = GetShaderKeywordIndex("ENABLE_LOD_FADE");
    if (double(lodFade) == 0.999000012874603)
        GetGlobalShaderKeywordSet().Disable(lodFadeKeyword);
    else
        GetGlobalShaderKeywordSet().Enable(lodFadeKeyword);
}

// Works in phases that must stay in this order: choose sub-shaders, lights and passes for the
// entries, sort the pass records, render the shadow maps, then clear and draw. The maps need the
// receiver bounds of the whole list, so none can be rendered while it is still being built. A
// collectedShadows texture passed in remains the caller's and is not released here.
void DoForwardRenderLoop(CameraRenderLoop& loop, RenderQueueList& entries, bool opaque, bool afterDeferred,
                         RenderTexture* collectedShadows, bool linear, bool clearCamera)
{
    CullingOutput& output = *loop.cullingOutput;
    GfxDevice& device = GetGfxDevice();
    const QualityRenderValues quality = GetQualitySettingsInterface().GetRenderValues();
    const int pixelLightCount = quality.pixelLightCount;
    ShadowCasterCullingData* shadowData = loop.shadowCullData;
    // False for transparent lists: they then gather no receivers or shadow lights, and the later
    // shadow steps fall away by themselves.
    const bool shadowsActive = opaque && shadowData && ShadowsSupported() && quality.shadows != 0 &&
                               quality.shadowDistance > 0.0f;
    dynamic_array<int> receivers(kMemTempAlloc);
    dynamic_array<uint8_t> inShadowRange(kMemTempAlloc);
    dynamic_array<int> subShaders(kMemTempAlloc);
    dynamic_array<ShadowedLight> shadowedLights(kMemTempAlloc);
    inShadowRange.resize_initialized(entries.size(), 0);
    // Indexed by entry, like inShadowRange. Skipped entries keep -1, and the shadow collector gets
    // the array together with the receiver indices.
    subShaders.resize_initialized(entries.size(), -1);
    const VisibleLight* mainShadowLight = nullptr;
    MinMaxBounds mainReceiverBounds;
    const RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBA ambient = settings ? settings->GetAmbientLightInActiveColorSpace() : ColorRGBA(0, 0, 0, 0);
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool dualLightmaps = lightmaps && lightmaps->GetLightmapsMode() == kLightmapsModeDual;

    dynamic_array<RenderObjectData> objects(kMemTempAlloc);
    dynamic_array<uint8_t> lightData(kMemTempAlloc);
    dynamic_array<RenderPassRecord> records(kMemTempAlloc);
    objects.resize_uninitialized(entries.size());
    // 140 bytes per entry is only a first reservation; a block with many lights can make the
    // buffer grow and move.
    lightData.reserve(entries.size() * 140);
    records.reserve(entries.size());

    Ticks traceStart = FrameTraceStart();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const RenderQueueEntry& entry = entries[i];
        RenderObjectData& object = objects[i];
        object.subShader = -1;
        const ParsedShader* parsed = entry.shader ? entry.shader->GetParsedForm() : nullptr;
        if (!parsed)
            continue;
        bool vertexLitFallback = false;
        int subShader = entry.subShaderIndex;
        // The entry's own choice comes first, then the shader's forward sub-shader, then a
        // vertex-lit one picked by whether the entry is lightmapped. With none of them the entry
        // is not drawn.
        if (subShader == -1)
            subShader = parsed->GetPathSubShader(kPathSlotForward);
        if (subShader == -1)
        {
            vertexLitFallback = true;
            subShader = parsed->GetPathSubShader(IsLightmapped(entry.lightmapIndex) ? kPathSlotVertexLitLightmaps
                                                                                      : kPathSlotVertexLit);
        }
        if (subShader == -1 || size_t(subShader) >= parsed->GetSubShaderCount())
            continue;
        const SubShader& sub = parsed->GetSubShader(size_t(subShader));
        object.subShader = subShader;
        // The buffer's size before the build is where the new block will start.
        object.lightsOffset = int(lightData.size());
        object.invScale = entry.node->transform.invScale;
        object.lodFade = entry.node->lodFade;

        // Tells the light builder that no pass would draw additional lights. The vertex-lit
        // fallback is reported through its own argument.
        const bool noAddLights = !vertexLitFallback && !sub.HasForwardAddPass();
        const int* indices = nullptr;
        int count = 0;
        GetNodeLightIndices(output, *entry.node, indices, count);
        const bool lightmapped = IsLightmapped(entry.lightmapIndex);
        BuildForwardLightsBlock(lightData, indices, count, output.lights, *entry.node, lightmapped, dualLightmaps,
                                vertexLitFallback, pixelLightCount, noAddLights, ambient);
        // Valid until the next block is built, since that may move the buffer.
        const ForwardLightsBlock& block = GetForwardLightsBlock(lightData, size_t(object.lightsOffset));
        const int addLights = block.addLightCount;
        subShaders[i] = subShader;

        const AABB& bounds = entry.node->transform.worldAABB;
        if (shadowsActive && IsInShadowRange(*shadowData, bounds))
        {
            // An entry in range is listed even if its renderer does not receive shadows, but only
            // receiving renderers choose shadow lights and widen their bounds.
            receivers.push_back(int(i));
            inShadowRange[i] = 1;
            if (entry.node->renderer->GetReceiveShadows())
            {
                if (LightHasShadows(block.mainLight))
                {
                    // The first light found wins. Receivers with another main light do not widen
                    // the bounds, and their base pass is later drawn without the main shadow.
                    if (!mainShadowLight)
                        mainShadowLight = block.mainLight;
                    if (block.mainLight == mainShadowLight)
                        mainReceiverBounds.EncapsulateAABB(bounds);
                }
                if (!vertexLitFallback && sub.ForwardAddShadows())
                    AddReceiverToShadowedLights(bounds, shadowedLights, block, loop.worldToCamera,
                                                shadowData->shadowDistance);
            }
        }

        // Accepted passes: counted first (the multi-pass bit goes on every
        // pass of an object with more than one).
        int accepted[256];
        int acceptedCount = 0;
        // The cap matches the size of the accepted array; passes beyond it are not drawn.
        const int passCount = std::min(sub.GetPassCount(), 256);
        for (int p = 0; p < passCount; ++p)
        {
            const int word = sub.GetPass(size_t(p))->GetLightModeWord();
            // The upper half of the word is the light mode and the lower half the option bits:
            // 0x00030001 is mode 3 with an option set, and such a pass is skipped.
            const int mode = word >> 16;
            // The one option (soft vegetation) is off until the quality
            // level publishes it.
            if ((word & 0xFFFF) != 0)
                continue;
            // The fallback takes the one vertex mode that fits the entry's lightmap. On the
            // forward path an additive pass counts only when there are additional lights, and its
            // single record stands for all of them; the lights are looped over when drawing.
            bool ok;
            if (vertexLitFallback)
                ok = mode == kLightModeAlways || (mode == kLightModeVertex && !lightmapped) ||
                     (mode == kLightModeVertexLM && lightmapped);
            else
                ok = mode == kLightModeAlways || mode == kLightModeForwardBase ||
                     (mode == kLightModeForwardAdd && addLights > 0);
            if (ok)
                accepted[acceptedCount++] = p | (mode << kForwardPassLightModeShift);
        }
        AppendPassRecords(records, int(i), accepted, acceptedCount, kForwardPassFirstPass, kForwardPassMultiPass);
    }

    FrameTraceEnd(kFrameTraceQueueBuilding, traceStart);
    traceStart = FrameTraceStart();
    if (opaque)
        std::sort(records.begin(), records.end(), ForwardOpaqueOrder {entries.data()});
    else
        std::sort(records.begin(), records.end(), ForwardTransparentOrder {entries.data()});
    // Only the records have moved. They name their entries by index, so the per-entry arrays still
    // match after sorting.
    FrameTraceEnd(kFrameTraceSorting, traceStart);

    // --- Shadow maps, before anything is drawn --------------------------------------------------
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool softShadows = SoftShadowsEnabled();
    const bool collects = caps.hasShadowCollectorPass;
    RenderTexture* mainShadowTexture = nullptr;
    bool ownsMainShadowTexture = false;
    bool mainShadowScreenSpace = false;
    Matrix4x4f mainWorldToShadow[4];
    Camera& camera = *loop.camera;
    // One light's map (and, for a directional light on a collecting device,
    // its collected screen-space texture in its place).
    auto renderLightShadows = [&](const VisibleLight& visible, MinMaxBounds bounds, bool dualInForward,
                                  Matrix4x4f matrices[4], bool& screenSpace) -> RenderTexture* {
        const Light& light = *visible.light;
        screenSpace = false;
        // The bounds came in by value, so the padding does not reach the caller's record.
        PadBounds(bounds);
        SetShadowKeywords(light.GetType(), light.GetShadowType(), false, softShadows);
        // Set again for every light, since rendering the previous light's map may have left
        // another view on the device.
        device.SetViewMatrix(loop.worldToCamera.GetPtr());
        RenderTexture* map = RenderLightShadowMap(*shadowData, visible, bounds, matrices);
        if (map && collects && light.GetType() == kLightTypeDirectional)
        {
            SetShadowKeywords(kLightTypeDirectional, light.GetShadowType(), false, softShadows);
            // From here on map is the collected texture, or null if collecting failed, and
            // screenSpace follows it.
            map = CollectScreenSpaceShadows(camera, entries.data(), subShaders.data(), receivers.data(),
                                            int(receivers.size()), map, light, *shadowData, matrices, softShadows,
                                            dualInForward, clearCamera);
            screenSpace = map != nullptr;
        }
        else
            ResetShadowKeywords();
        return map;
    };
    // Taken before a failed map can clear mainShadowLight: the attempt alone may have changed the
    // render target, which must then be restored.
    const bool hadShadows = mainShadowLight || !shadowedLights.empty();
    if (mainShadowLight)
    {
        if (collectedShadows && collects)
        {
            mainShadowTexture = collectedShadows;
            mainShadowScreenSpace = true;
        }
        else
        {
            mainShadowTexture = renderLightShadows(*mainShadowLight, mainReceiverBounds,
                                                   GetLightsInterface().UsesDualLightmapsInForward(),
                                                   mainWorldToShadow, mainShadowScreenSpace);
            ownsMainShadowTexture = mainShadowTexture != nullptr;
            // Without a map the light is forgotten, so the base passes below take their unshadowed
            // path.
            if (!mainShadowTexture)
                mainShadowLight = nullptr;
        }
    }
    for (ShadowedLight& shadowed : shadowedLights)
    {
        Matrix4x4f matrices[4];
        bool screenSpace;
        shadowed.texture = renderLightShadows(*shadowed.light, shadowed.receiverBounds, false, matrices, screenSpace);
        // The additive pass hands a single matrix to SetupShadowParams, so the others are dropped.
        shadowed.worldToShadow = matrices[0];
    }
    if (hadShadows)
    {
        // Binds the camera's own target again after the shadow maps. This has to come before the
        // clear below, which would otherwise hit the wrong target.
        camera.SetupRender(kRenderFlagSetRenderTarget);
        ResetShadowKeywords();
    }
    // Asked again, because the main light may have dropped out. A shadowed light without a texture
    // still counts here; the additive pass checks the texture itself.
    const bool anyShadows = mainShadowLight || !shadowedLights.empty();

    // --- Drawing --------------------------------------------------------------------------------
    traceStart = FrameTraceStart();
    const bool srgb = linear;
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    device.SetSRGBWrite(srgb);
    if (clearCamera)
        loop.camera->Clear();
    else
        device.ResetBoundSurfacesUsage();

    BatchRenderer batch;
    ForwardDrawState previous;
    const VertexChannelBindings* channels = nullptr;
    RenderQueueCallbackCursor queueCallbacks(loop);
    Matrix4x4f identity;
    identity.SetIdentity();
    const float ambientValues[4] = {ambient.r, ambient.g, ambient.b, ambient.a};

    for (const RenderPassRecord& record : records)
    {
        const RenderQueueEntry& entry = entries[size_t(record.entryIndex)];
        const RenderObjectData& object = objects[size_t(record.entryIndex)];
        // Done before the record joins the batch. The batch is passed along because earlier draws
        // may still be waiting in it.
        queueCallbacks.Reach(batch, int(entry.queueIndex));
        const ForwardLightsBlock& lights = GetForwardLightsBlock(lightData, size_t(object.lightsOffset));
        const int passIndex = int(record.flags & kForwardPassIndexMask);
        const int lightMode = int((record.flags >> kForwardPassLightModeShift) & 0xFF);
        const VisibleRendererNode& node = *entry.node;
        BaseRenderer& renderer = *node.renderer;

        ForwardDrawState state;
        state.rendererWord = RendererDrawStateWord(renderer, entry.lightmapIndex);
        state.transformType = node.transform.transformType;
        state.invScale = object.invScale;
        state.lodFade = object.lodFade;
        state.material = entry.material;
        state.shader = entry.shader;
        state.subShader = object.subShader;
        state.lightMode = lightMode;
        state.passIndex = passIndex;
        state.lights = &lights;
        // Needs all of it: some shadow light, a renderer that receives, and an entry within the
        // shadow range.
        state.receiveShadows = anyShadows && renderer.GetReceiveShadows() && inShadowRange[size_t(record.entryIndex)];
        state.lightmapIndex = entry.lightmapIndex;
        // Entries of a static batch all get scale 1 and offset 0, so their own lightmap placement
        // does not keep them from sharing a batch.
        state.lightmapST = entry.staticBatchIndex != 0 ? Vector4f(1, 1, 0, 0) : renderer.GetLightmapST();
        state.customPropertiesHash = renderer.GetCustomPropertiesHash();

        // There are three outcomes. A changed state or an additive pass flushes and sets
        // everything up again. An equal state that must not be merged, such as a multi-pass object
        // outside a static batch, flushes but keeps the pass set-up. Otherwise the draw joins the
        // waiting batch.
        bool fullSetup = true;
        if (lightMode == kLightModeForwardAdd || !SameDrawState(state, previous))
            batch.Flush();
        else if (entry.staticBatchIndex == 0 && ((record.flags & kForwardPassMultiPass) != 0 || afterDeferred ||
                                                 (mainShadowLight && renderer.GetCastShadows())))
        {
            batch.Flush();
            fullSetup = false;
        }
        else
            fullSetup = false;
        previous = state;

        device.SetAmbient(ambientValues);
        SetupObjectScaleAndLODFade(device, object.lodFade, object.invScale);

        if (lightMode == kLightModeForwardAdd)
        {
            const int n = lights.addLightCount;
            for (int k = 0; k < n; ++k)
            {
                const VisibleLight* light = lights.GetLights()[k];
                // Only the last light is faded: with three lights the first two get 1.0 and the
                // third lastAddLightFade.
                SetupForwardAddLight(*light->light, k == n - 1 ? lights.lastAddLightFade : 1.0f);
                bool shadowKeywords = false;
                if (state.receiveShadows && LightHasShadows(light))
                {
                    auto found = std::find_if(shadowedLights.begin(), shadowedLights.end(),
                                              [&](const ShadowedLight& s) { return s.light == light; });
                    // The light may have no record, being out of shadow distance or used with a
                    // sub-shader whose additive pass takes no shadows, or its map may have failed.
                    // It is then added without a shadow.
                    if (found != shadowedLights.end() && found->texture)
                    {
                        const Light& shadowLight = *light->light;
                        SetupShadowParams(shadowLight, *shadowData, found->texture, found->worldToShadow, false);
                        SetShadowKeywords(shadowLight.GetType(), shadowLight.GetShadowType(),
                                          collects && shadowLight.GetType() == kLightTypeDirectional, softShadows);
                        shadowKeywords = true;
                    }
                }
                // The pass is set once per light, after that light's values and keywords are in
                // place. A null result means there is nothing to draw with.
                const VertexChannelBindings* add =
                    entry.material->SetPassWithShader(passIndex, entry.shader, object.subShader);
                if (add)
                {
                    // Additive draws bypass the batch, so the world matrix is set here by hand.
                    SetDeviceWorldMatrix(node.transform.worldMatrix, node.transform.transformType);
                    renderer.Render(entry.subsetIndex, *add);
                }
                if (shadowKeywords)
                    ResetShadowKeywords();
            }
            // The next draw sets its pass up again.
            previous = ForwardDrawState();
            channels = nullptr;
            continue;
        }

        if (fullSetup)
        {
            switch (lightMode)
            {
            case kLightModeAlways:
            {
                // This mode is unlit, so lights and ambient harmonics left by an earlier lit draw
                // are cleared.
                device.DisableLights(0);
                const float zero[27] = {};
                SHSetShaderConstants(zero, device);
                SetupObjectLightmaps(lightmaps, entry.lightmapIndex, state.lightmapST, false);
                break;
            }
            case kLightModeForwardBase:
                // Removes the world matrix of an earlier draw before the lights are set, so it
                // cannot act on them.
                device.SetWorldMatrix(identity.GetPtr());
                SetupForwardBaseLights(lights);
                SetupObjectLightmaps(lightmaps, entry.lightmapIndex, state.lightmapST, false);
                // The map belongs to one light; an object whose main light is another one would be
                // darkened by the wrong shadows.
                if (state.receiveShadows && mainShadowLight && lights.mainLight == mainShadowLight)
                {
                    const Light& shadowLight = *mainShadowLight->light;
                    SetupShadowParams(shadowLight, *shadowData, mainShadowTexture, mainWorldToShadow[0],
                                      GetLightsInterface().UsesDualLightmapsInForward());
                    // A screen-space texture already has the cascades resolved, so the splits
                    // matter only when the map itself is sampled.
                    if (!mainShadowScreenSpace)
                        SetupCascadeSplitParams(mainWorldToShadow, shadowData->splitDistances,
                                                shadowData->splitSpheres);
                    SetShadowKeywords(shadowLight.GetType(), shadowLight.GetShadowType(), mainShadowScreenSpace,
                                      softShadows);
                }
                break;
            default:
            {
                device.SetWorldMatrix(identity.GetPtr());
                SetupObjectLightmaps(lightmaps, entry.lightmapIndex, state.lightmapST, true);
                Light* vertexLights[8];
                const int count = std::min(lights.vertexLightCount, 8);
                // Vertex lights sit behind the additional ones: with two additional lights, k = 0
                // reads index 2. The count is capped at the size of the local array.
                for (int k = 0; k < count; ++k)
                    vertexLights[k] = lights.GetLights()[lights.addLightCount + k]->light;
                SetupVertexLights(vertexLights, count);
                break;
            }
            }
            // Kept for the following records that skip the set-up. If it is null, they are not
            // drawn either.
            channels = entry.material->SetPassWithShader(passIndex, entry.shader, object.subShader);
        }
        if (channels)
            batch.Add(renderer, entry.subsetIndex, channels, node.transform.worldMatrix, node.transform.transformType);
        // The pass has been set by now, so the keywords can go before they reach the next object's
        // pass.
        if (lightMode == kLightModeForwardBase && anyShadows)
            ResetShadowKeywords();
    }

    // The last batch may still sample the shadow textures, so it must be drawn before they are
    // released.
    batch.Flush();
    if (anyShadows)
        ResetShadowKeywords();
    RenderBufferManager& pool = GetRenderBufferManager();
    // Skips a texture that came from the caller.
    if (ownsMainShadowTexture)
        pool.ReleaseTempBuffer(mainShadowTexture);
    for (ShadowedLight& shadowed : shadowedLights)
        if (shadowed.texture)
            pool.ReleaseTempBuffer(shadowed.texture);
    // Comes after the flush, so the remaining renderables draw over the list's last objects, and
    // before sRGB writing is turned off, so they are written like the rest.
    queueCallbacks.Finish();
    device.SetSRGBWrite(false);
    // Puts the camera's view back for the code that follows, whatever the batches and callbacks
    // left on the device.
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    FrameTraceEnd(kFrameTraceIssuing, traceStart);
}
