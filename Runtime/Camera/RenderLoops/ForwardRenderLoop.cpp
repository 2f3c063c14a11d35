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
// Shadows are not rendered by this runtime yet (no shadow maps exist): no
// object receives shadows and no shadow keyword is set. Light scissors are
// not applied either.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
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

namespace
{
// The sub-shaders of a shader by rendering path (ParsedShader's path slots).
enum
{
    kPathSlotVertexLit = 0,
    kPathSlotVertexLitLightmaps = 1,
    kPathSlotForward = 2
};

struct RenderObjectData
{
    float invScale;
    float lodFade;
    int lightsOffset;
    int subShader;
};
static_assert(sizeof(RenderObjectData) == 16, "per-entry data is 16 bytes");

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

bool SameLights(const ForwardLightsBlock* a, const ForwardLightsBlock* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    if (a->mainLight != b->mainLight || a->addLightCount != b->addLightCount ||
        a->vertexLightCount != b->vertexLightCount)
        return false;
    const int count = a->addLightCount + a->vertexLightCount;
    if (!std::equal(a->GetLights(), a->GetLights() + count, b->GetLights()))
        return false;
    if (std::memcmp(a->sh, b->sh, sizeof(a->sh)) != 0)
        return false;
    return std::fabs(a->lastAddLightFade - b->lastAddLightFade) < 0.000001f &&
           std::fabs(a->lastVertexLightFade - b->lastVertexLightFade) < 0.000001f;
}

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

void CallQueueCallbacks(const CameraRenderLoop& loop, int from, int upTo, bool inclusive)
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
} // namespace

void SetupObjectScaleAndLODFade(GfxDevice& device, float lodFade, float invScale)
{
    device.SetScaleVector(invScale);
    device.GetBuiltinParamValues().SetInstanceVectorParam(Vector4f(0.0f, 0.0f, lodFade, invScale));
    static const int lodFadeKeyword = GetShaderKeywordIndex("ENABLE_LOD_FADE");
    if (double(lodFade) == 0.999000012874603)
        GetGlobalShaderKeywordSet().Disable(lodFadeKeyword);
    else
        GetGlobalShaderKeywordSet().Enable(lodFadeKeyword);
}

void DoForwardRenderLoop(CameraRenderLoop& loop, RenderQueueList& entries, bool opaque, bool afterDeferred,
                         bool linear, bool clearCamera)
{
    CullingOutput& output = *loop.cullingOutput;
    GfxDevice& device = GetGfxDevice();
    // The quality level's pixel light count is not published yet; this is
    // its default.
    const int pixelLightCount = 4;
    const RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBA ambient = settings ? settings->GetAmbientLightInActiveColorSpace() : ColorRGBA(0, 0, 0, 0);
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool dualLightmaps = lightmaps && lightmaps->GetLightmapsMode() == kLightmapsModeDual;

    dynamic_array<RenderObjectData> objects(kMemTempAlloc);
    dynamic_array<uint8_t> lightData(kMemTempAlloc);
    dynamic_array<RenderPassRecord> records(kMemTempAlloc);
    objects.resize_uninitialized(entries.size());
    lightData.reserve(entries.size() * 140);
    records.reserve(entries.size());

    const bool hasLightLists = output.perNodeLightOffsets.size() == output.nodes.size() + 1;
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
        object.lightsOffset = int(lightData.size());
        object.invScale = entry.node->transform.invScale;
        object.lodFade = entry.node->lodFade;

        const bool noAddLights = !vertexLitFallback && !sub.HasForwardAddPass();
        const size_t nodeIndex = size_t(entry.node - output.nodes.data());
        const int* indices = nullptr;
        int count = 0;
        if (hasLightLists)
        {
            const int begin = output.perNodeLightOffsets[nodeIndex];
            indices = output.perNodeLightIndices.data() + begin;
            count = output.perNodeLightOffsets[nodeIndex + 1] - begin;
        }
        const bool lightmapped = IsLightmapped(entry.lightmapIndex);
        BuildForwardLightsBlock(lightData, indices, count, output.lights, *entry.node, lightmapped, dualLightmaps,
                                vertexLitFallback, pixelLightCount, noAddLights, ambient);
        const int addLights = GetForwardLightsBlock(lightData, size_t(object.lightsOffset)).addLightCount;

        // Accepted passes: counted first (the multi-pass bit goes on every
        // pass of an object with more than one).
        int accepted[256];
        int acceptedCount = 0;
        const int passCount = std::min(sub.GetPassCount(), 256);
        for (int p = 0; p < passCount; ++p)
        {
            const int word = sub.GetPass(size_t(p))->GetLightModeWord();
            const int mode = word >> 16;
            // The one option (soft vegetation) is off until the quality
            // level publishes it.
            if ((word & 0xFFFF) != 0)
                continue;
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
        for (int k = 0; k < acceptedCount; ++k)
        {
            uint32_t flags = uint32_t(accepted[k]);
            if (k == 0)
                flags |= kForwardPassFirstPass;
            if (acceptedCount > 1)
                flags |= kForwardPassMultiPass;
            records.push_back(RenderPassRecord {int(i), flags});
        }
    }

    if (opaque)
        std::sort(records.begin(), records.end(), ForwardOpaqueOrder {entries.data()});
    else
        std::sort(records.begin(), records.end(), ForwardTransparentOrder {entries.data()});

    // --- Drawing --------------------------------------------------------------------------------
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
    int currentQueue = loop.queueRangeStart;
    bool calledUpTo = false;
    Matrix4x4f identity;
    identity.SetIdentity();
    const float ambientValues[4] = {ambient.r, ambient.g, ambient.b, ambient.a};

    for (const RenderPassRecord& record : records)
    {
        const RenderQueueEntry& entry = entries[size_t(record.entryIndex)];
        const RenderObjectData& object = objects[size_t(record.entryIndex)];
        if (entry.queueIndex > currentQueue || !calledUpTo)
        {
            batch.Flush();
            CallQueueCallbacks(loop, calledUpTo ? currentQueue + 1 : loop.queueRangeStart, entry.queueIndex, true);
            currentQueue = std::max(currentQueue, int(entry.queueIndex));
            calledUpTo = true;
        }
        const ForwardLightsBlock& lights = GetForwardLightsBlock(lightData, size_t(object.lightsOffset));
        const int passIndex = int(record.flags & kForwardPassIndexMask);
        const int lightMode = int((record.flags >> kForwardPassLightModeShift) & 0xFF);
        const VisibleRendererNode& node = *entry.node;
        BaseRenderer& renderer = *node.renderer;

        ForwardDrawState state;
        state.rendererWord = uint32_t(renderer.GetRendererType()) | (uint32_t(entry.lightmapIndex) << 8) |
                             (renderer.GetCastShadows() ? 1u << 16 : 0u) |
                             (renderer.GetReceiveShadows() ? 1u << 17 : 0u);
        state.transformType = node.transform.transformType;
        state.invScale = object.invScale;
        state.lodFade = object.lodFade;
        state.material = entry.material;
        state.shader = entry.shader;
        state.subShader = object.subShader;
        state.lightMode = lightMode;
        state.passIndex = passIndex;
        state.lights = &lights;
        state.lightmapIndex = entry.lightmapIndex;
        state.lightmapST = entry.staticBatchIndex != 0 ? Vector4f(1, 1, 0, 0) : renderer.GetLightmapST();
        state.customPropertiesHash = renderer.GetCustomPropertiesHash();

        bool fullSetup = true;
        if (lightMode == kLightModeForwardAdd || !SameDrawState(state, previous))
            batch.Flush();
        else if (entry.staticBatchIndex == 0 && ((record.flags & kForwardPassMultiPass) != 0 || afterDeferred))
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
                SetupForwardAddLight(*light->light, k == n - 1 ? lights.lastAddLightFade : 1.0f);
                const VertexChannelBindings* add =
                    entry.material->SetPassWithShader(passIndex, entry.shader, object.subShader);
                if (add)
                {
                    SetDeviceWorldMatrix(node.transform.worldMatrix, node.transform.transformType);
                    renderer.Render(entry.subsetIndex, *add);
                }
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
                device.DisableLights(0);
                const float zero[27] = {};
                SHSetShaderConstants(zero, device);
                SetupObjectLightmaps(lightmaps, entry.lightmapIndex, state.lightmapST, false);
                break;
            }
            case kLightModeForwardBase:
                device.SetWorldMatrix(identity.GetPtr());
                SetupForwardBaseLights(lights);
                SetupObjectLightmaps(lightmaps, entry.lightmapIndex, state.lightmapST, false);
                break;
            default:
            {
                device.SetWorldMatrix(identity.GetPtr());
                SetupObjectLightmaps(lightmaps, entry.lightmapIndex, state.lightmapST, true);
                Light* vertexLights[8];
                const int count = std::min(lights.vertexLightCount, 8);
                for (int k = 0; k < count; ++k)
                    vertexLights[k] = lights.GetLights()[lights.addLightCount + k]->light;
                SetupVertexLights(vertexLights, count);
                break;
            }
            }
            channels = entry.material->SetPassWithShader(passIndex, entry.shader, object.subShader);
        }
        if (channels)
            batch.Add(renderer, entry.subsetIndex, channels, node.transform.worldMatrix, node.transform.transformType);
    }

    batch.Flush();
    CallQueueCallbacks(loop, calledUpTo ? currentQueue + 1 : loop.queueRangeStart, loop.queueRangeEnd, false);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
}
