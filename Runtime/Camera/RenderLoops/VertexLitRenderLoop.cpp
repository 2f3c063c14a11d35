// The vertex-lit loop over one list of entries: every object with its
// shader's vertex-lit sub-shader (the one for lightmapped objects when it
// has a lightmap), lit by up to eight fixed-function lights chosen per
// object; no per-pixel lights and no shadows.
//
// Consecutive draws of equal state (renderer kind and lightmap, transform
// kind, scale, LOD fade, material, shader, sub-shader, pass, lights,
// lightmap and its scale-offset, custom properties) form one run: the
// lightmap, light and pass set-up happen once and the draws join one batch.
// Objects with more than one pass never share a run unless they draw part
// of a static batch, since their passes interleave by the sort.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
enum
{
    kVertexLitPathSlot = 0,
    kVertexLitLightmapsPathSlot = 1,
    // The drawing loop also reads the pass index out of the same flags word, so this bit must stay
    // outside kForwardPassIndexMask.
    kVertexLitMultiPass = 1u << 17
};

// What the gathering step learns about one entry, kept at the entry's index. The array starts
// uninitialized: for an entry that is skipped only subShader is sure to be set.
struct VertexLitObject
{
    float invScale;
    float lodFade;
    // A byte offset into the light data rather than a pointer, because that array may reallocate
    // while later objects append their lists.
    int lightsOffset;
    int subShader;
    bool hasLightmap;
};

// The key that decides whether a draw continues the current run.
struct VertexLitDrawState
{
    uint32_t rendererWord = 0;
    int transformType = 0;
    float invScale = 0.0f;
    float lodFade = 0.0f;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShader = -1;
    int passIndex = -1;
    // Points into the light data array, which must not grow while states are in use.
    const ObjectLightList* lights = nullptr;
    int lightmapIndex = 0;
    Vector4f lightmapST;
    uint32_t customPropertiesHash = 0;

    bool Equals(const VertexLitDrawState& o) const
    {
        // The negated comparisons make a NaN count as different. LOD fades may differ by less than
        // 1/16: against a run begun at 0.50, a fade of 0.55 matches and 0.60 does not. The caller
        // keeps the first state of a run as the reference, so small differences cannot add up
        // along it.
        if (rendererWord != o.rendererWord || transformType != o.transformType ||
            !(std::fabs(invScale - o.invScale) < 0.000001f) || !(std::fabs(lodFade - o.lodFade) < 0.0625f) ||
            material != o.material || shader != o.shader || subShader != o.subShader || passIndex != o.passIndex ||
            lightmapIndex != o.lightmapIndex || customPropertiesHash != o.customPropertiesHash)
            return false;
        if (lightmapST.x != o.lightmapST.x || lightmapST.y != o.lightmapST.y || lightmapST.z != o.lightmapST.z ||
            lightmapST.w != o.lightmapST.w)
            return false;
        if (!lights || !o.lights)
            return lights == o.lights;
        // Lists are compared by content, since objects have separate lists even when the same
        // lights reach them. Order counts: the same lights in another order break the run.
        return lights->count == o.lights->count &&
               std::equal(lights->GetLights(), lights->GetLights() + lights->count, o.lights->GetLights());
    }
};

// A lightmap index below the scene's lightmap count whose slot holds a
// texture.
bool ObjectHasLightmap(const LightmapSettings* settings, int lightmapIndex)
{
    // Indices from 254 up are refused whatever the size of the table.
    if (!settings || lightmapIndex >= 254 || lightmapIndex >= settings->GetLightmapTableCount())
        return false;
    return settings->GetLightmapTableEntry(lightmapIndex)[0].IsValid();
}
} // namespace

// Works in three steps: gather each entry's sub-shader, light list and accepted passes, sort the
// resulting pass records, then draw them. Entries are referred to by index throughout, so the list
// must not change during the call.
void DoVertexLitRenderLoop(CameraRenderLoop& loop, RenderQueueList& entries, bool opaque, bool linear,
                           bool clearCamera)
{
    CullingOutput& output = *loop.cullingOutput;
    GfxDevice& device = GetGfxDevice();
    const QualityRenderValues quality = GetQualitySettingsInterface().GetRenderValues();
    // The pass options that are switched on; a pass that asks for any other option bit is skipped
    // below.
    const int options = quality.softVegetation ? 1 : 0;
    // No device here has an RGBM texture combiner.
    const bool rgbm = false;
    const RenderSettings* settings = GetRenderSettingsPtr();
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const ColorRGBA ambient = settings ? settings->GetAmbientLightInActiveColorSpace() : ColorRGBA(0, 0, 0, 0);

    dynamic_array<VertexLitObject> objects(kMemTempAlloc);
    dynamic_array<uint8_t> lightData(kMemTempAlloc);
    dynamic_array<RenderPassRecord> records(kMemTempAlloc);
    objects.resize_uninitialized(entries.size());
    lightData.reserve(entries.size() * 16);
    records.reserve(entries.size());

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const RenderQueueEntry& entry = entries[i];
        VertexLitObject& object = objects[i];
        // Set before the first early exit, so that a skipped entry does not keep an uninitialized
        // value.
        object.subShader = -1;
        const ParsedShader* parsed = entry.shader ? entry.shader->GetParsedForm() : nullptr;
        if (!parsed)
            continue;
        object.hasLightmap = ObjectHasLightmap(lightmaps, entry.lightmapIndex);
        int subShader = entry.subShaderIndex;
        // An entry may name its sub-shader; -1 leaves the choice to the shader, which is why the
        // lightmap test has to come first.
        if (subShader == -1)
            subShader = parsed->GetPathSubShader(object.hasLightmap ? kVertexLitLightmapsPathSlot : kVertexLitPathSlot);
        // The cast turns any other negative index into a huge one, so the range check drops it
        // too.
        if (subShader == -1 || size_t(subShader) >= parsed->GetSubShaderCount())
            continue;
        object.subShader = subShader;
        // Taken before the list is appended, so it is where this object's list begins.
        object.lightsOffset = int(lightData.size());
        object.invScale = entry.node->transform.invScale;
        object.lodFade = entry.node->lodFade;

        const int* indices = nullptr;
        int count = 0;
        GetNodeLightIndices(output, *entry.node, indices, count);
        BuildObjectLightList(lightData, indices, count, output.lights, *entry.node);

        const SubShader& sub = parsed->GetSubShader(size_t(subShader));
        int accepted[256];
        int acceptedCount = 0;
        // Caps the passes at the size of the accepted array; passes from index 256 on are not
        // drawn.
        const int passCount = std::min(sub.GetPassCount(), 256);
        for (int p = 0; p < passCount; ++p)
        {
            // The high 16 bits hold the light mode, the low 16 the options the pass needs. A word
            // of 0x00030001 is mode 3 with option 1: without soft vegetation 1 & ~0 leaves 1 and
            // the pass is skipped, with it 1 & ~1 leaves 0 and the pass stays.
            const int word = sub.GetPass(size_t(p))->GetLightModeWord();
            const int mode = word >> 16;
            if ((word & 0xFFFF & ~options) != 0)
                continue;
            const bool ok = mode == kLightModeAlways || (mode == kLightModeVertex && !object.hasLightmap) ||
                            (mode == kLightModeVertexLM && object.hasLightmap && !rgbm) ||
                            (mode == kLightModeVertexLMRGBM && object.hasLightmap && rgbm);
            if (ok)
                accepted[acceptedCount++] = p;
        }
        AppendPassRecords(records, int(i), accepted, acceptedCount, kVertexLitPassFirstPass, kVertexLitMultiPass);
    }
    // Runs form only between neighbouring records, so the sort decides how much is batched. It
    // moves the records alone; their entry indices still lead to the right entry and object.
    if (opaque)
        std::sort(records.begin(), records.end(), VertexLitOpaqueOrder {entries.data()});
    else
        std::sort(records.begin(), records.end(), VertexLitTransparentOrder {entries.data()});

    // --- Drawing --------------------------------------------------------------------------------
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    device.SetSRGBWrite(linear);
    if (clearCamera)
        loop.camera->Clear();
    else
        device.ResetBoundSurfacesUsage();

    BatchRenderer batch;
    VertexLitDrawState previous;
    bool hasPrevious = false;
    // Kept across iterations: draws that join a run reuse the channels from its pass set-up, and a
    // null result skips the whole run.
    const VertexChannelBindings* channels = nullptr;
    RenderQueueCallbackCursor queueCallbacks(loop);
    const float ambientValues[4] = {ambient.r, ambient.g, ambient.b, ambient.a};
    for (const RenderPassRecord& record : records)
    {
        const RenderQueueEntry& entry = entries[size_t(record.entryIndex)];
        const VertexLitObject& object = objects[size_t(record.entryIndex)];
        queueCallbacks.Reach(batch, int(entry.queueIndex));
        const VisibleRendererNode& node = *entry.node;
        BaseRenderer& renderer = *node.renderer;
        VertexLitDrawState state;
        state.rendererWord = RendererDrawStateWord(renderer, entry.lightmapIndex);
        state.transformType = node.transform.transformType;
        state.invScale = object.invScale;
        state.lodFade = object.lodFade;
        state.material = entry.material;
        state.shader = entry.shader;
        state.subShader = object.subShader;
        state.passIndex = int(record.flags & kForwardPassIndexMask);
        state.lights = &GetObjectLightList(lightData, size_t(object.lightsOffset));
        state.lightmapIndex = entry.lightmapIndex;
        // Parts of a static batch all use the neutral scale-offset, so differing renderer values
        // do not split their run.
        state.lightmapST = entry.staticBatchIndex != 0 ? Vector4f(1, 1, 0, 0) : renderer.GetLightmapST();
        state.customPropertiesHash = renderer.GetCustomPropertiesHash();

        // hasPrevious keeps the first record from being compared with a default state.
        const bool joins = hasPrevious && state.Equals(previous) &&
                           (entry.staticBatchIndex != 0 || (record.flags & kVertexLitMultiPass) == 0);
        if (!joins)
        {
            // Draws already in the batch belong to the old state, so they must go out before the
            // set-up below changes it.
            batch.Flush();
            previous = state;
            hasPrevious = true;
        }
        // The object's own matrix goes to the batch with the draw, so the device's world matrix
        // stays identity.
        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        device.SetAmbient(ambientValues);
        SetupObjectScaleAndLODFade(device, object.lodFade, object.invScale);
        if (!joins)
        {
            SetupObjectLightmaps(lightmaps, entry.lightmapIndex, state.lightmapST, true);
            SetupVertexLitObjectLights(*state.lights);
            channels = entry.material->SetPassWithShader(state.passIndex, entry.shader, object.subShader);
        }
        if (channels)
            batch.Add(renderer, entry.subsetIndex, channels, node.transform.worldMatrix, node.transform.transformType);
    }
    // Sends the last run, which no later state change would flush; it has to happen before sRGB
    // writing is switched off.
    batch.Flush();
    device.SetSRGBWrite(false);
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    queueCallbacks.Finish();
}
