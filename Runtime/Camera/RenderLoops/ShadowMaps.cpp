// Rendering a light's shadow map.
//
// Directional lights: the shadow range [near, range] is split into 1, 2 or
// 4 cascades; each cascade is a tile of one texture (2 x 1 tiles for two,
// 2 x 2 for four) seen by an orthographic light camera. With stable fit a
// cascade covers the bounding sphere of its slice of the view frustum, its
// light camera snapped to whole texels so that the map does not swim as the
// camera moves; with close fit it covers the slice clipped to the
// receivers, from behind the casters. The receivers pick their cascade by
// the split spheres (stable fit) or their view depth, and sample with that
// cascade's world-to-shadow matrix, which already holds the tile's place in
// the texture.
//
// Spot lights: one perspective view from the light. Point lights: a cube
// render texture whose six faces hold the distance to the light divided by
// its range (the caster passes' "SHADOWS_CUBE" form writes it).
//
// Casters are drawn sorted by material and by depth in the light's clip
// space, batched through the batch renderer; their passes read
// "kavio_LightShadowBias" and "_ShadowProjectionParams".

#include "Runtime/Camera/RenderLoops/ShadowMaps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Clipping.h"
#include "Runtime/Camera/RenderLoops/ShadowShaderParams.h"
#include "Runtime/Camera/VisibleLights.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Clip space [-1, 1] to texture space [0, 1] in x, y and z.
Matrix4x4f TextureScaleBias()
{
    Matrix4x4f m;
    m.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        m.Get(i, i) = 0.5f;
        // The offset sits in the last column, so it is multiplied by w and is still 0.5 after the
        // perspective divide. The same matrix therefore serves orthographic and perspective
        // lights.
        m.Get(i, 3) = 0.5f;
    }
    return m;
}

// A view matrix (looking down -z) with the given unit axes at a position.
Matrix4x4f ViewFromAxes(const Vector3f& right, const Vector3f& up, const Vector3f& forward, const Vector3f& position)
{
    Matrix4x4f view;
    view.SetIdentity();
    const Vector3f rows[3] = {right, up, -forward};
    for (int r = 0; r < 3; ++r)
    {
        view.Get(r, 0) = rows[r].x;
        view.Get(r, 1) = rows[r].y;
        view.Get(r, 2) = rows[r].z;
        // Moves the position to the origin. With forward (0, 0, 1) and position (0, 0, 5), the
        // point (0, 0, 8) gets z = -8 + 5 = -3, three units in front of the light.
        view.Get(r, 3) = -Dot(rows[r], position);
    }
    return view;
}

// The light's unit axes from its world-to-local matrix (its rows).
void LightAxes(const Light& light, Vector3f& right, Vector3f& up, Vector3f& forward)
{
    const Matrix4x4f& m = light.GetWorldToLocalMatrix();
    // Normalising removes any scale in the light's transform; ViewFromAxes needs unit axes, or
    // distances in light space would be stretched.
    right = Normalize(Vector3f(m.Get(0, 0), m.Get(0, 1), m.Get(0, 2)));
    up = Normalize(Vector3f(m.Get(1, 0), m.Get(1, 1), m.Get(1, 2)));
    forward = Normalize(Vector3f(m.Get(2, 0), m.Get(2, 1), m.Get(2, 2)));
}

void SetShadowBuiltinVector(int index, const Vector4f& value)
{
    GetGfxDevice().GetBuiltinParamValues().SetVectorParam(index, value);
}

// Holds for the view drawn next, so RenderLightShadowMap calls it again for each cube face and
// cascade before their casters are drawn.
void SetShadowProjectionParams(float nearPlane, float farPlane)
{
    static const ShaderPropertyName name("_ShadowProjectionParams");
    GetGlobalProperties().SetVector(name, Vector4f(0.0f, nearPlane, farPlane, 0.0f));
}

// Sort key: bits 16-31 the batching group, 14-15 the transform kind, 0-13
// the depth in the light's clip space.
uint32_t ShadowDrawSortKey(BaseRenderer& renderer, const Matrix4x4f& worldToClip)
{
    const TransformInfo& transform = renderer.GetTransformInfo();
    const Vector3f c = transform.worldAABB.GetCenter();
    const Vector4f clip = worldToClip.MultiplyVector4(Vector4f(c.x, c.y, c.z, 1.0f));
    // A zero w would divide by zero and counts as depth 0. The clamp below keeps casters outside
    // the depth range from spilling into the higher bits.
    float depth = clip.w != 0.0f ? clip.z / clip.w * 0.5f + 0.5f : 0.0f;
    depth = std::clamp(depth, 0.0f, 1.0f);
    // Mesh id 3, type 2 and depth 1 give 196608 + 32768 + 16383 = 245759.
    return (uint32_t(renderer.GetMeshID()) << 16) | (uint32_t(transform.transformType & 3) << 14) |
           uint32_t(depth * 16383.0f);
}

// One material part of one caster. A caster with three parts yields three records with the same
// sortKey; caster and part index the two arrays of the ShadowCasterList.
struct ShadowDrawRecord
{
    uint32_t sortKey;
    uint32_t materialKey;
    int caster;
    int part;
};

// Draws the parts of those casters whose mask contains cascadeBit. The caller must already have
// set the target, viewport, matrices and bias, and put the view's matrix in shadowCullWorldToClip,
// which the sort depends on. World and view matrices are restored at the end, the projection is
// not touched.
void RenderShadowCasters(const ShadowCasterCullingData& data, const ShadowCasterList& list, uint32_t cascadeBit)
{
    GfxDevice& device = GetGfxDevice();
    device.SetScaleVector(1.0f);
    Matrix4x4f world, view;
    // The values are copied because the device returns pointers, and its matrices can change
    // during the draws.
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, world.m_Data);
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, view.m_Data);

    dynamic_array<ShadowDrawRecord> records(kMemTempAlloc);
    records.reserve(list.parts.size());
    for (size_t c = 0; c < list.casters.size(); ++c)
    {
        const ShadowCaster& caster = list.casters[c];
        if ((caster.cascadeMask & cascadeBit) == 0)
            continue;
        // Worked out once for each caster, as its parts share mesh, transform and bounds.
        const uint32_t key = ShadowDrawSortKey(*caster.renderer, data.shadowCullWorldToClip);
        for (int p = caster.firstPart; p < caster.lastPart; ++p)
        {
            Material* material = list.parts[size_t(p)].material;
            // Built before the state key is read, so that the key does not come from a material
            // without properties.
            if (!material->GetPropertiesIfBuilt())
                material->BuildProperties();
            records.push_back(ShadowDrawRecord {key, material->GetStateKey(), int(c), p});
        }
    }
    // Groups equal material states, then equal mesh and transform kind, which gives the loop below
    // the longest runs it can batch.
    std::sort(records.begin(), records.end(), [](const ShadowDrawRecord& a, const ShadowDrawRecord& b) {
        if (a.materialKey != b.materialKey)
            return a.materialKey < b.materialKey;
        return a.sortKey < b.sortKey;
    });

    // Counts parts, not renderers, and counts a part again in each cascade or cube face that draws
    // it.
    device.GetFrameStats().AddShadowCasters(int(records.size()));

    BatchRenderer batch;
    const VertexChannelBindings* channels = nullptr;
    const ShadowDrawRecord* previous = nullptr;
    const Material* previousMaterial = nullptr;
    uint32_t previousHash = 0;
    for (const ShadowDrawRecord& record : records)
    {
        const ShadowCaster& caster = list.casters[size_t(record.caster)];
        const ShadowCasterPart& part = list.parts[size_t(record.part)];
        const uint32_t hash = caster.renderer->GetCustomPropertiesHash();
        // A batch goes on only while mesh, transform kind, state key, material and custom
        // properties all match. The material pointer is compared as well because equal state keys
        // do not prove it is the same material.
        if (!previous || (previous->sortKey >> 14) != (record.sortKey >> 14) ||
            previous->materialKey != record.materialKey || previousMaterial != part.material ||
            previousHash != hash)
        {
            // The flush comes first so that queued casters are drawn with the pass they were
            // queued under.
            batch.Flush();
            channels = part.material->SetShadowCasterPassWithShader(part.shader, part.subShaderIndex);
        }
        previous = &record;
        previousMaterial = part.material;
        previousHash = hash;
        // A pass that cannot be set leaves channels null, and the following records with the same
        // state are skipped with it.
        if (channels)
        {
            const TransformInfo& transform = caster.renderer->GetTransformInfo();
            batch.Add(*caster.renderer, part.subsetIndex, channels, transform.worldMatrix, transform.transformType);
        }
    }
    batch.Flush();
    device.SetWorldMatrix(world.GetPtr());
    device.SetViewMatrix(view.GetPtr());
}

// The planes of the camera frustum between two view distances.
void SliceFrustumPlanes(const ShadowCasterCullingData& data, float nearDistance, float farDistance, Plane out[6])
{
    std::copy(data.cameraFrustumPlanes, data.cameraFrustumPlanes + 6, out);
    // Keeps points whose distance along the view direction is at least baseFarDistance +
    // nearDistance; the far plane faces the other way. A base of 10 with slice 5 to 20 keeps 15 to
    // 30. The four side planes stay the camera's.
    out[kPlaneFrustumNear] = Plane(data.viewDirection, -data.baseFarDistance - nearDistance);
    out[kPlaneFrustumFar] = Plane(-data.viewDirection, data.baseFarDistance + farDistance);
}

// Sets bit c in a caster's mask for each cascade c it can throw a shadow into. The cascades must
// all be set up first. With close fit and a single cascade it returns early and leaves the masks
// as they are.
void AssignCastersToCascades(const ShadowCasterCullingData& data, const Vector3f& lightDirection, bool stableFit,
                             const ShadowCascadeInfo* cascades, ShadowCasterList& list)
{
    const int count = data.cascadeCount;
    if (!stableFit && count == 1)
        return;
    Plane cascadePlanes[kMaxShadowCascades][kMaxShadowCullingPlanes];
    int cascadePlaneCounts[kMaxShadowCascades] = {};
    // Planes are made only for several cascades. The test further down checks the count first, so
    // it does not read planes that were not filled in.
    if (count > 1)
        for (int c = 0; c < count; ++c)
        {
            Plane slice[6];
            SliceFrustumPlanes(data, data.splitDistances[c], data.splitDistances[c + 1], slice);
            cascadePlaneCounts[c] = CalculateShadowCasterCullingPlanes(slice, lightDirection, true, cascadePlanes[c]);
        }
    for (ShadowCaster& caster : list.casters)
    {
        const AABB& bounds = *caster.worldBounds;
        const float radius = Magnitude(bounds.GetExtent());
        uint32_t mask = 0;
        for (int c = 0; c < count; ++c)
        {
            const ShadowCascadeInfo& cascade = cascades[c];
            if (!cascade.valid)
                continue;
            if (stableFit)
            {
                const Vector3f v = bounds.GetCenter() - cascade.sphereCenter;
                // Only the distance across the light's direction matters, since a caster may be
                // far towards the light and still shade the sphere. The direction must be a unit
                // vector. A sphere of radius 10 and a caster of radius 2 keep it up to 12 across.
                const Vector3f across = v - lightDirection * Dot(v, lightDirection);
                const float reach = cascade.sphereRadius + radius;
                if (SqrMagnitude(across) > reach * reach)
                    continue;
            }
            if (count > 1 && !IntersectAABBFrustum(bounds, cascadePlanes[c], cascadePlaneCounts[c]))
                continue;
            // A caster can carry several bits and is then drawn into several tiles; a mask of 0
            // means it is drawn in none.
            mask |= 1u << c;
        }
        caster.cascadeMask = mask;
    }
}

// Also stores the light's matrix in shadowCullWorldToClip, because RenderShadowCasters sorts by
// depth in that space.
void SetupSpotShadowMatrices(ShadowCasterCullingData& data, const Light& light, Matrix4x4f& view,
                             Matrix4x4f& projection, Matrix4x4f& worldToShadow, float& nearPlane, float& farPlane)
{
    Vector3f right, up, forward;
    LightAxes(light, right, up, forward);
    view = ViewFromAxes(right, up, forward, light.GetWorldPosition());
    // A perspective view needs a near plane above zero. A range of 10 puts it at 0.4, and casters
    // closer to the light than that are cut off.
    nearPlane = 0.04f * light.GetRange();
    farPlane = light.GetRange();
    projection.SetPerspective(light.GetSpotAngle(), 1.0f, nearPlane, farPlane);
    data.shadowCullWorldToClip = projection * view;
    worldToShadow = TextureScaleBias() * data.shadowCullWorldToClip;
}

// Flag 7 includes colour and 6 leaves it alone. Depth 1 is the far end, and white stands for the
// full range in a cube map that stores distances, so texels without a caster cast no shadow.
void ClearShadowTarget(bool colour)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    GetGfxDevice().Clear(colour ? 7 : 6, white, 1.0f, 0);
}
} // namespace

// All four abilities are required together: a device that cannot render to cube maps gets no
// shadows for spot and directional lights either.
bool ShadowsSupported()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderToTexture && caps.shaderCaps >= 20 && caps.supportsRenderTextureFormat[kRTFormatDepth] &&
           caps.hasRenderToCubemap;
}

bool SoftShadowsEnabled()
{
    const QualityRenderValues quality = GetQualitySettingsInterface().GetRenderValues();
    return !GetGraphicsCaps().disableSoftShadows && quality.shadows >= 2 && quality.shadowDistance > 0.0f;
}

// Fills the cascade count, splits, spheres and resolution shift. It has to run before the map size
// is chosen and before the cascades are set up, as both read these values.
void SetupShadowCascades(ShadowCasterCullingData& data, int lightType, int lightResolution, bool perspective,
                         const QualityRenderValues& quality, int deviceKind)
{
    int count = 1;
    if (lightType == kLightTypeDirectional && perspective)
    {
        const bool es = deviceKind == 8 || deviceKind == 11 || deviceKind == 12;
        count = es ? 1 : quality.shadowCascades;
        // Other counts round down to 1, 2 or 4: a setting of 3 gives 2, and 0 gives 1.
        count = count >= 4 ? 4 : (count >= 2 ? 2 : 1);
    }
    data.cascadeCount = count;
    // Each slice is twice as long as the one before it, so near surfaces get more texels. The four
    // slices take 1/15, 2/15, 4/15 and 8/15 of the range.
    static const float kTwo[3] = {0.0f, 1.0f / 3.0f, 1.0f};
    static const float kFour[5] = {0.0f, 0.06666667f, 0.2f, 0.46666667f, 1.0f};
    const float* fractions = count == 4 ? kFour : (count == 2 ? kTwo : nullptr);
    const float nearPlane = data.cameraNear, range = data.shadowDistance;
    for (int i = 0; i <= count; ++i)
    {
        const float f = fractions ? fractions[i] : float(i);
        data.splitFractions[i] = f;
        // With near 1 and range 31, four cascades split at 1, 3, 7, 15 and 31. A single cascade
        // has no table and uses fractions 0 and 1.
        data.splitDistances[i] = nearPlane + (range - nearPlane) * f;
    }
    // The ends are assigned directly so that rounding cannot leave a gap at the near plane or the
    // end of the range.
    data.splitDistances[0] = nearPlane;
    data.splitDistances[count] = range;
    // Entries past the last cascade keep growing, so no depth inside the range falls into them:
    // one cascade with range 100 is followed by 110, 121 and 133.1.
    for (int i = count + 1; i <= kMaxShadowCascades; ++i)
    {
        data.splitFractions[i] = data.splitFractions[i - 1] * 1.1f;
        data.splitDistances[i] = data.splitDistances[i - 1] * 1.1f;
    }
    // The w component is a squared radius. Minus infinity is smaller than any squared distance, so
    // an unused sphere does not contain any point.
    for (Vector4f& sphere : data.splitSpheres)
        sphere = Vector4f(0.0f, 0.0f, 0.0f, -__builtin_inff());
    // A light value of -1 takes the quality setting. Resolution 3 gives shift 0, the full size,
    // and 0 gives shift 3, an eighth. Values above 3 give a negative shift, which enlarges the
    // map.
    const int resolution = lightResolution != -1 ? lightResolution : quality.shadowResolution;
    data.resolutionShift = 3 - resolution;
}

// Derives a power of two from the light's size on screen, shifts it by the quality and limits it.
// A directional light at 1920 x 1080 starts from 7296, rounds up to 8192 and with shift 2 becomes
// 2048.
int CalculateShadowMapSize(int lightType, const Rectf& lightScreenRect, float viewportWidth, float viewportHeight,
                           int resolutionShift, const GraphicsCaps& caps)
{
    const bool largeMemory = caps.videoMemoryMB >= 480.0f;
    float base;
    int lower, upper;
    switch (lightType)
    {
    case kLightTypeSpot:
        base = 2.0f * std::max(lightScreenRect.width * viewportWidth, lightScreenRect.height * viewportHeight);
        lower = 16;
        upper = std::min(largeMemory ? 2048 : 1024, caps.maxRenderTextureSize);
        break;
    case kLightTypeDirectional:
        base = 3.8f * std::max(viewportWidth, viewportHeight);
        lower = 32;
        upper = std::min(largeMemory ? 4096 : 2048, caps.maxRenderTextureSize);
        break;
    case kLightTypePoint:
        base = std::max(lightScreenRect.width * viewportWidth, lightScreenRect.height * viewportHeight);
        lower = 16;
        upper = std::min(largeMemory ? 1024 : 512, caps.maxCubeMapSize);
        break;
    default:
        return 128;
    }
    // A negative size would turn into a huge number when cast to unsigned, so it is raised to 0
    // first.
    const int truncated = std::max(int(base), 0);
    int size = int(NextPowerOfTwo(uint32_t(truncated)));
    // Shifting by a negative amount is undefined in C++, hence the two directions.
    size = resolutionShift >= 0 ? size >> resolutionShift : size << -resolutionShift;
    // The lower limit is applied last, so it wins if the device's maximum is smaller still.
    return std::max(lower, std::min(upper, size));
}

// Halves both sides until the map takes less than 30% of the free video memory, which keeps the
// proportions of the tiles. The sizes are changed in place even when it returns false because the
// map became too small.
bool FitShadowMapToMemoryBudget(int& width, int& height, bool cube, float videoMemoryMB, int64_t allocatedBytes)
{
    const double freeKB = double(videoMemoryMB) * 1024.0 - double(allocatedBytes / 1024);
    // With 64 MB free the budget is 19660 KB. A 4096 x 4096 map needs 32768 KB and is halved; 2048
    // x 2048 needs 8192 KB and fits. When more is allocated than the card has, the budget is
    // negative and no size fits.
    const int64_t budget = int64_t(0.3 * freeKB);
    // A cube is counted as four bytes for each of six faces, other maps as two bytes a texel.
    const int64_t bytesPerPixel = cube ? 4 * 6 : 2;
    // Widening the first factor makes the whole product 64-bit, so large maps cannot overflow it.
    while (int64_t(width) * height * bytesPerPixel / 1024 >= budget)
    {
        width /= 2;
        height /= 2;
        if (width < 5 || height <= 4)
            return false;
    }
    return true;
}

// A range of 10 gives planes 0.01 and 10.1; a range of 0.5 gives 0.005 and 0.505. The far plane
// lies 1% past the range so that casters at its very edge are not clipped.
void CalculatePointShadowPlanes(float range, float& nearPlane, float& farPlane)
{
    nearPlane = std::min(0.01f, 0.01f * range);
    farPlane = 1.01f * range;
}

// Changes the global keywords so that exactly one of the screen, cube and depth forms is on. They
// stay set until the next call or ResetShadowKeywords.
void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool softShadowsAllowed)
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    const GraphicsCaps& caps = GetGraphicsCaps();
    keywords.Disable(kKeywordShadowsOff);
    // Cleared up front because only some of the branches below turn it on again; a value from the
    // previous light would otherwise remain.
    keywords.Disable(kKeywordShadowsNative);
    if (shadowType == 2 && softShadowsAllowed)
        keywords.Enable(kKeywordShadowsSoft);
    else
        keywords.Disable(kKeywordShadowsSoft);
    // Projection 1 is the stable fit, tested the same way in RenderLightShadowMap. The two tests
    // must agree, so that shaders pick cascades by sphere when the map was fitted to spheres.
    if (lightType == kLightTypeDirectional && GetQualitySettingsInterface().GetRenderValues().shadowProjection == 1)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        keywords.Disable(kKeywordShadowsSplitSpheres);
    if (screenSpace)
    {
        keywords.Enable(kKeywordShadowsScreen);
        keywords.Disable(kKeywordShadowsCube);
        keywords.Disable(kKeywordShadowsDepth);
        // On devices with the collector pass the receivers read the collected texture and not the
        // map itself, so the native form is not turned on.
        if (caps.hasNativeShadowMap && !caps.hasShadowCollectorPass)
            keywords.Enable(kKeywordShadowsNative);
    }
    else if (lightType == kLightTypePoint)
    {
        keywords.Enable(kKeywordShadowsCube);
        keywords.Disable(kKeywordShadowsDepth);
        keywords.Disable(kKeywordShadowsScreen);
    }
    else
    {
        keywords.Enable(kKeywordShadowsDepth);
        keywords.Disable(kKeywordShadowsCube);
        keywords.Disable(kKeywordShadowsScreen);
        // Matches the format choice in RenderLightShadowMap, which gives such spot lights a plain
        // depth texture; the keyword and the format must change together.
        if (caps.hasNativeShadowMap && !(lightType == kLightTypeSpot && caps.buggySpotNativeShadowMap))
            keywords.Enable(kKeywordShadowsNative);
    }
}

// Leaves the off keyword as the only shadow keyword set, so later draws do not sample a map left
// over from the last light.
void ResetShadowKeywords()
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    keywords.Enable(kKeywordShadowsOff);
    for (int k : {kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube, kKeywordShadowsSoft,
                  kKeywordShadowsSplitSpheres, kKeywordShadowsNative})
        keywords.Disable(k);
}

// Both arrays use the temporary allocator, so a list is meant for short use within one shadow map.
ShadowCasterList::ShadowCasterList() : casters(kMemTempAlloc), parts(kMemTempAlloc) {}

ShadowCasterLight MakeShadowCasterLight(const Light& light)
{
    ShadowCasterLight out;
    out.type = light.GetType();
    out.position = light.GetWorldPosition();
    out.direction = light.GetWorldDirection();
    out.range = light.GetRange();
    out.spotAngle = light.GetSpotAngle();
    out.cullingMask = light.GetCullingMask();
    out.worldToLight = light.GetWorldToLocalMatrix();
    return out;
}

// Turns the culled nodes into casters, each owning the parts from firstPart up to but not
// including lastPart. Nodes and materials that cannot cast are dropped here, so the drawing code
// need not test for them.
void CollectShadowCasters(int lightType, const ShadowCasterCullingData& data,
                          const ShadowCasterCullResult& visible, ShadowCasterList& out)
{
    out.casters.resize_uninitialized(0);
    out.parts.resize_uninitialized(0);
    out.casterBounds.Init();
    const bool directional = lightType == kLightTypeDirectional;
    for (int listIndex = 0; listIndex < kCullingNodeListCount; ++listIndex)
    {
        const CullingNodeList& list = visible.lists[listIndex];
        for (int index : visible.visible[listIndex])
        {
            BaseRenderer* renderer = list.nodes[index].renderer;
            const int firstPart = int(out.parts.size());
            const int materialCount = renderer->GetMaterialCount();
            for (int slot = 0; slot < materialCount; ++slot)
            {
                Material* material = renderer->GetMaterial(slot);
                if (!material)
                    continue;
                Shader* shader = material->GetShader();
                if (!shader)
                    continue;
                int subShader = shader->GetActiveSubShaderIndex();
                if (data.replacementShader)
                {
                    // A replacement shader uses sub-shader 0 unless a tag is given.
                    subShader = 0;
                    shader = data.replacementShader;
                    if (data.hasReplacementTag)
                    {
                        const ParsedShader* parsed = material->GetShader()->GetParsedForm();
                        // The value comes from the material's own shader, not from the
                        // replacement. A material without a value, or with one no replacement
                        // sub-shader carries, casts no shadow.
                        const int value = parsed ? parsed->GetTag(data.replacementTag, true) : -1;
                        if (value < 0)
                            continue;
                        subShader = shader->FindSubShaderWithTagValue(data.replacementTag, value);
                        if (subShader < 0)
                            continue;
                    }
                }
                if (!shader->GetShadowCasterPass(subShader))
                    continue;
                ShadowCasterPart part;
                // Taken from the slot and not from the number of parts so far, because skipped
                // materials would otherwise shift the subsets of those after them.
                part.subsetIndex = renderer->GetSubsetIndex(slot);
                part.subShaderIndex = subShader;
                part.shader = shader;
                part.material = material;
                out.parts.push_back(part);
            }
            // A renderer without parts is left out, which lets an empty caster list mean that
            // there is nothing to draw.
            if (int(out.parts.size()) == firstPart)
                continue;
            ShadowCaster caster;
            caster.renderer = renderer;
            // Points into the culling lists and is not a copy, so those lists must outlive the
            // casters.
            caster.worldBounds = &list.bounds[index];
            caster.firstPart = firstPart;
            caster.lastPart = int(out.parts.size());
            out.casters.push_back(caster);
            // Casters that fail this test are still listed and drawn; they just do not enlarge the
            // bounds. For other light types the bounds stay empty.
            if (directional && IntersectAABBFrustumFull(*caster.worldBounds, data.cameraFrustumPlanes))
                out.casterBounds.EncapsulateAABB(*caster.worldBounds);
        }
    }
}

// Builds the light camera of one cascade. The result becomes valid only at the end, so each early
// return leaves a cascade the caller will not draw.
void SetupDirectionalCascade(const ShadowCasterCullingData& data, const Vector3f& lightDirection, bool stableFit,
                             int cascade, int tileSize, const MinMaxBounds& casterBounds,
                             const MinMaxBounds& receiverBounds, ShadowCascadeInfo& out)
{
    out = ShadowCascadeInfo();
    out.minViewDistance = data.splitDistances[cascade];
    out.maxViewDistance = data.splitDistances[cascade + 1];
    const float depthRange = data.cameraFar - data.cameraNear;
    // Measured against the camera's whole depth, because the corners span near to far plane and
    // not the shadow range. Near 1, far 101 and a split of 11 to 31 give 0.1 and 0.3.
    const float f0 = (out.minViewDistance - data.cameraNear) / depthRange;
    const float f1 = (out.maxViewDistance - data.cameraNear) / depthRange;
    // Written as a negated comparison so that NaN, from a camera with no depth range, is rejected
    // along with slices that are too thin.
    if (!(f1 - f0 >= 0.00001f))
        return;
    Vector3f corners[8], slice[8];
    GetFrustumCorners(data.cameraClipToWorld, corners);
    InterpolateFrustumSlice(corners, f0, f1, slice);

    // Light axes: any basis around the light's direction; the up axis stays
    // the same for every cascade so that the snapping is consistent.
    const Vector3f forward = Normalize(lightDirection);
    // A nearly vertical light would make the cross product with the y axis almost zero, so the x
    // axis is used instead.
    const Vector3f helper = std::fabs(forward.y) < 0.99f ? Vector3f(0.0f, 1.0f, 0.0f) : Vector3f(1.0f, 0.0f, 0.0f);
    const Vector3f right = Normalize(Cross(forward, helper));
    const Vector3f up = Cross(right, forward);

    if (stableFit)
    {
        // The sphere's size does not depend on which way the camera looks, so the texel size below
        // stays constant while the camera turns.
        const Sphere sphere = GetFrustumSliceBoundingSphere(slice);
        const float radius = sphere.radius;
        if (!(radius > 0.0f))
            return;
        // The width of one texel in world units: radius 16 and a 1024 tile give 0.03125. The guard
        // keeps a tile size of 0 from dividing by zero.
        const float texel = 2.0f * radius / float(std::max(tileSize, 1));
        Vector3f centre = sphere.center;
        const float x = Dot(centre, right), y = Dot(centre, up);
        // Moves the centre back to a multiple of the texel size along both axes. With x = 1.05 and
        // texel 0.03125 the remainder is 0.01875, so x becomes 1.03125.
        centre = centre - right * std::fmod(x, texel) - up * std::fmod(y, texel);
        // The sphere handed to the receivers keeps its true centre; only the light camera is
        // snapped.
        out.sphereCenter = sphere.center;
        out.sphereRadius = radius;
        // For radius 10 the eye is 11 behind the centre, so the sphere spans depths 1 to 21,
        // between near plane 1 and far plane 22.
        out.view = ViewFromAxes(right, up, forward, centre - forward * (1.1f * radius));
        out.nearPlane = 0.1f * radius;
        out.farPlane = 2.2f * radius;
        out.projection.SetOrtho(-radius, radius, -radius, radius, out.nearPlane, out.farPlane);
    }
    else
    {
        std::vector<Vector3f> points;
        ClipFrustumSliceToBounds(slice, forward, receiverBounds, points);
        // No receiver lies in this slice. The matrices are given harmless values, and the cascade
        // stays invalid so that no caster is drawn for it.
        if (points.empty())
        {
            out.view.SetIdentity();
            out.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
            out.worldToClip = out.projection * out.view;
            out.worldToShadow = TextureScaleBias() * out.worldToClip;
            return;
        }
        const MinMaxBounds& casters = casterBounds.IsValid() ? casterBounds : receiverBounds;
        const Vector3f casterCentre = casters.GetCenter();
        const float halfDiagonal = Magnitude(casters.GetExtent());
        // Placed 1.2 half diagonals back, which puts the whole caster box in front of the eye: a
        // half diagonal of 50 puts the eye 60 away and the corners at depths from 10 to 110.
        out.view = ViewFromAxes(right, up, forward, casterCentre - forward * (1.2f * halfDiagonal));
        // Width and height come from the receiver points alone, so no texels are spent on areas
        // where nothing visible receives a shadow.
        MinMaxBounds lightSpace;
        for (const Vector3f& p : points)
            lightSpace.Encapsulate(out.view.MultiplyPoint3(p));
        Vector3f boxCorners[8];
        float nearest = __builtin_inff(), farthest = -__builtin_inff();
        // The depth range covers casters and receivers alike: a caster in front of the near plane
        // would lose its shadow, and a receiver past the far plane would have no depth to compare.
        for (const MinMaxBounds* box : {&casters, &receiverBounds})
        {
            if (!box->IsValid())
                continue;
            GetMinMaxBoundsVertices(*box, boxCorners);
            for (const Vector3f& corner : boxCorners)
            {
                const float depth = -out.view.MultiplyPoint3(corner).z;
                nearest = std::min(nearest, depth);
                farthest = std::max(farthest, depth);
            }
        }
        // The planes are kept at least 0.01 apart, as a flat scene would otherwise give a
        // projection with no depth.
        out.nearPlane = std::max(nearest, 0.01f);
        out.farPlane = std::max(farthest, out.nearPlane + 0.01f);
        const Sphere sphere = GetFrustumSliceBoundingSphere(slice);
        out.sphereCenter = sphere.center;
        out.sphereRadius = sphere.radius;
        out.projection.SetOrtho(lightSpace.GetMin().x, lightSpace.GetMax().x, lightSpace.GetMin().y,
                                lightSpace.GetMax().y, out.nearPlane, out.farPlane);
    }
    out.valid = true;
    out.worldToClip = out.projection * out.view;
    out.worldToShadow = TextureScaleBias() * out.worldToClip;
}

// Returns a pooled texture the caller must release, or null when there is nothing to draw or no
// memory. The matrices are written only once casters have been found. On success the map is still
// the active target, with the viewport and projection of the last view.
RenderTexture* RenderLightShadowMap(ShadowCasterCullingData& data, const VisibleLight& visible,
                                    const MinMaxBounds& receiverBounds, Matrix4x4f outWorldToShadow[4])
{
    if (!receiverBounds.IsValid() || !visible.light)
        return nullptr;
    const Light& light = *visible.light;
    const int type = light.GetType();
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const QualityRenderValues quality = GetQualitySettingsInterface().GetRenderValues();
    const bool perspective = data.camera && !data.camera->GetOrthographic();
    // Comes first because the size below needs the resolution shift and the height needs the
    // cascade count.
    SetupShadowCascades(data, type, light.GetShadowSettings().m_Resolution, perspective, quality,
                        int(device.GetRenderer()));
    const int size =
        CalculateShadowMapSize(type, visible.screenRect, data.viewWidth, data.viewHeight, data.resolutionShift, caps);

    const bool cube = type == kLightTypePoint;
    if (cube && !caps.hasRenderToCubemap)
        return nullptr;
    // A cube map holds distances in a colour format, while the others are pure depth, in the
    // native shadow format if the device has one.
    RenderTextureFormat format = cube ? RenderTextureFormat(0)
                                      : (caps.hasNativeShadowMap ? kRTFormatShadowmap : RenderTextureFormat(kRTFormatDepth));
    if (type == kLightTypeSpot && caps.buggySpotNativeShadowMap)
        format = RenderTextureFormat(kRTFormatDepth);
    // Two cascades lie side by side, so half the height keeps the tiles square: size 2048 gives a
    // 2048 x 1024 map with two 1024 tiles.
    int width = size, height = data.cascadeCount == 2 ? size / 2 : size;
    if (!FitShadowMapToMemoryBudget(width, height, cube, caps.videoMemoryMB, RenderTexture::GetRegisteredMemoryTotal()))
        return nullptr;

    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* map = pool.GetTempBuffer(width, height, kDepthFormat24, format,
                                            cube ? RenderBufferManager::kFlagCubeMap : 0u,
                                            RenderBufferManager::kReadWriteLinear, 1);
    if (!map)
        return nullptr;
    // Filtering is used only with the native format, where the hardware compares before it blends;
    // averaging plain depths would give depths of no real surface.
    const bool filtered = format == kRTFormatShadowmap &&
                          (caps.hasShadowCollectorPass || light.GetShadowType() == 2) &&
                          !caps.buggyShadowMapBilinearSampling;
    map->GetSettings().m_FilterMode = filtered ? 1 : 0;
    if (!RenderTexture::EnsureCreated(map))
    {
        pool.ReleaseTempBuffer(map);
        return nullptr;
    }
    map->ApplySettings();

    ShadowCasterCullResult culled;
    CullShadowCasters(MakeShadowCasterLight(light), data, false, culled);
    ShadowCasterList casters;
    CollectShadowCasters(type, data, culled, casters);
    // Without casters the map would hold no shadow, so it goes back to the pool and the light is
    // treated as having none.
    if (casters.casters.empty())
    {
        pool.ReleaseTempBuffer(map);
        return nullptr;
    }

    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // Gives the cascade fitting a usable box when no caster counted towards the bounds.
    if (!casters.casterBounds.IsValid())
        casters.casterBounds = receiverBounds;
    // Gives the matrices of unused cascades a defined value, since SetupCascadeSplitParams sends
    // them to the shaders whatever the cascade count.
    for (int i = 0; i < 4; ++i)
        outWorldToShadow[i].SetZero();

    const float bias = light.GetShadowSettings().m_Bias;
    if (type == kLightTypePoint)
    {
        const Vector3f position = light.GetWorldPosition();
        const float range = light.GetRange();
        SetShadowBuiltinVector(kShadowVecLightPositionRange, Vector4f(position.x, position.y, position.z, 1.0f / range));
        // Faces in the usual cube map order +x, -x, +y, -y, +z, -z, with the up axis each face's
        // layout expects. The index is the face number, so both tables must keep this order.
        static const Vector3f kForward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        static const Vector3f kUp[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
        float nearPlane, farPlane;
        CalculatePointShadowPlanes(range, nearPlane, farPlane);
        Matrix4x4f projection;
        // Six square views of 90 degrees meet edge to edge and cover every direction from the
        // light.
        projection.SetPerspective(90.0f, 1.0f, nearPlane, farPlane);
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(map, 0, face, 0);
            device.SetViewport(0, 0, width, height);
            ClearShadowTarget(true);
            // For the +x face, forward (1, 0, 0) and up (0, -1, 0) give right = (0, 0, -1).
            const Vector3f right = Cross(kForward[face], kUp[face]);
            const Matrix4x4f view = ViewFromAxes(right, kUp[face], kForward[face], position);
            device.SetProjectionMatrix(projection);
            device.SetViewMatrix(view.GetPtr());
            SetShadowProjectionParams(nearPlane, farPlane);
            data.shadowCullWorldToClip = projection * view;
            Plane planes[6];
            ExtractProjectionPlanes(data.shadowCullWorldToClip, planes);
            // Tests the first four of the six extracted planes and renews the mask for each face,
            // so a caster across an edge is drawn into every face it touches.
            for (ShadowCaster& caster : casters.casters)
                caster.cascadeMask = IntersectAABBFrustum(*caster.worldBounds, planes, 4) ? 1u : 0u;
            RenderShadowCasters(data, casters, 1u);
        }
    }
    else if (type == kLightTypeDirectional)
    {
        RenderTexture::SetActive(map, 0, -1, 0);
        device.SetViewport(0, 0, width, height);
        // The whole map is cleared once, before any tile is drawn; a tile that is skipped later
        // keeps the far depth.
        ClearShadowTarget(false);
        const int columns = data.cascadeCount >= 2 ? 2 : 1;
        const int rows = data.cascadeCount == 4 ? 2 : 1;
        const int tileWidth = width / columns, tileHeight = height / rows;
        const bool stableFit = quality.shadowProjection == 1;
        const Vector3f direction = light.GetWorldDirection();
        ShadowCascadeInfo cascades[kMaxShadowCascades];
        // All cascades are set up before any is drawn, because the casters are assigned to them in
        // a single pass.
        for (int c = 0; c < data.cascadeCount; ++c)
        {
            SetupDirectionalCascade(data, direction, stableFit, c, tileWidth, casters.casterBounds, receiverBounds,
                                    cascades[c]);
            // Passes on the squared radius for the receivers' test; an invalid cascade gets minus
            // infinity and cannot be picked by its sphere.
            data.splitSpheres[c] = Vector4f(cascades[c].sphereCenter.x, cascades[c].sphereCenter.y,
                                            cascades[c].sphereCenter.z,
                                            cascades[c].valid ? cascades[c].sphereRadius * cascades[c].sphereRadius
                                                              : -__builtin_inff());
            outWorldToShadow[c] = cascades[c].worldToShadow;
        }
        AssignCastersToCascades(data, direction, stableFit, cascades, casters);
        for (int c = 0; c < data.cascadeCount; ++c)
        {
            const ShadowCascadeInfo& cascade = cascades[c];
            if (!cascade.valid)
            {
                outWorldToShadow[c].SetIdentity();
                continue;
            }
            device.SetProjectionMatrix(cascade.projection);
            device.SetViewMatrix(cascade.view.GetPtr());
            // Read after the projection is set, as it differs between cascades. The depth scale of
            // an orthographic projection is inverse to its depth range, so the bias stays the same
            // world distance whatever the planes are.
            const float apiDepthScale = device.GetApiProjectionMatrix()[10];
            SetShadowBuiltinVector(kShadowVecLightShadowBias, Vector4f(-apiDepthScale * bias, 1.0f, 0.0f, 0.0f));
            SetShadowProjectionParams(cascade.nearPlane, cascade.farPlane);
            // Tiles fill row by row: with two columns, cascade 3 lands in column 1 of row 1.
            const int column = c % columns, row = c / columns;
            // Shrinks the cascade's 0 to 1 range into its tile. For cascade 3 of 4 the scale and
            // offset are 0.5, so a coordinate of 0.5 becomes 0.75.
            Matrix4x4f atlas;
            atlas.SetIdentity();
            atlas.Get(0, 0) = 1.0f / float(columns);
            atlas.Get(1, 1) = 1.0f / float(rows);
            atlas.Get(0, 3) = float(column) / float(columns);
            atlas.Get(1, 3) = float(row) / float(rows);
            outWorldToShadow[c] = atlas * cascade.worldToShadow;
            // A single cascade keeps a border of one texel at the clear depth, so nothing is drawn
            // at the very edge of the map.
            const int inset = data.cascadeCount == 1 ? 1 : 0;
            device.SetViewport(column * tileWidth + inset, row * tileHeight + inset, tileWidth - 2 * inset,
                               tileHeight - 2 * inset);
            // Casters are sorted by depth in this cascade's view, so the matrix has to be replaced
            // before each draw.
            data.shadowCullWorldToClip = cascade.worldToClip;
            RenderShadowCasters(data, casters, 1u << c);
        }
    }
    else
    {
        RenderTexture::SetActive(map, 0, -1, 0);
        device.SetViewport(0, 0, width, height);
        ClearShadowTarget(false);
        Matrix4x4f view, projection;
        float nearPlane, farPlane;
        SetupSpotShadowMatrices(data, light, view, projection, outWorldToShadow[0], nearPlane, farPlane);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view.GetPtr());
        // A spot light passes its bias on unscaled, unlike the cascades above, and sets y to 0
        // where they set 1.
        SetShadowBuiltinVector(kShadowVecLightShadowBias, Vector4f(bias, 0.0f, 0.0f, 0.0f));
        SetShadowProjectionParams(nearPlane, farPlane);
        // There is just one view, so every caster gets the single bit that the draw below asks
        // for.
        for (ShadowCaster& caster : casters.casters)
            caster.cascadeMask = 1u;
        RenderShadowCasters(data, casters, 1u);
    }
    device.SetWireframe(wireframe);
    // Puts the camera's matrix in place of the last light view's, so later users of the culling
    // data do not get a cascade or cube face.
    data.shadowCullWorldToClip = data.cameraWorldToClip;
    return map;
}

// Sends what receivers need to choose a cascade. The first matrix is left to SetupShadowParams, so
// both must run before receivers are drawn.
void SetupCascadeSplitParams(const Matrix4x4f worldToShadow[4], const float splitDistances[5],
                             const Vector4f splitSpheres[4])
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    for (int i = 1; i < 4; ++i)
        values.SetMatrixParam(kShaderMatWorldToShadow + i, worldToShadow[i]);
    // The near and far vectors overlap by one entry, so component i of both bounds cascade i.
    // Splits 1, 3, 7, 15, 31 give near (1, 3, 7, 15) and far (3, 7, 15, 31).
    values.SetVectorParam(kShadowVecLightSplitsNear, Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    values.SetVectorParam(kShadowVecLightSplitsFar, Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    for (int i = 0; i < 4; ++i)
        values.SetVectorParam(kShadowVecSplitSpheres0 + i, splitSpheres[i]);
    // Repeats the w components of the four spheres in one vector, so a shader can compare all four
    // squared distances at once.
    values.SetVectorParam(kShadowVecSplitSquareRadii,
                          Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
}
