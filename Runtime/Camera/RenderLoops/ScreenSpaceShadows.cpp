// Shadow parameters and screen-space collection of directional shadows.
//
// The collected texture holds in red the shadow term each receiver pixel
// gets from the light ("SHADOWCOLLECTOR" passes compute it from the map, the
// cascades and the fade); the forward base passes' "SHADOWS_SCREEN" form
// reads it at the pixel's screen position. The blur averages eight rotated
// samples around the pixel, weighted by depth so that edges between
// surfaces far apart stay sharp ("Hidden/Shadow-ScreenBlur" states the
// weighting).

#include "Runtime/Camera/RenderLoops/ScreenSpaceShadows.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/DeviceViewHelpers.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/ShadowMaps.h"
#include "Runtime/Camera/RenderLoops/ShadowShaderParams.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Platform/Windows/FillRate.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Offsets in multiples of the blur radius; BlurScreenShadows turns them into texture coordinates.
// Every component lies within -1 to 1, so no sample moves further than the scaled radius along
// either axis.
const float kBlurOffsets[8][2] = {{-0.957152f, -0.387798f}, {-0.799006f, 0.953368f}, {0.940856f, 0.726248f},
                                  {0.59923f, -0.8810998f},  {-0.288248f, -0.8555254f}, {0.038728f, 0.890072f},
                                  {0.9541f, -0.130284f},    {-0.455428f, 0.317178f}};

// One receiver to draw. The entry field indexes both the entries and the subShaders array, so
// sorting the records leaves those arrays untouched.
struct CollectorRecord
{
    // Holds mesh id, transform type and depth, from the top bits down. Shifting right by 14 drops
    // the depth and leaves the part that must match for two receivers to share a batch.
    uint32_t sortKey;
    uint32_t materialKey;
    int entry;
    int unused;
};

// The blur materials, made on first use and kept (by instance id, so that
// an engine reset leaves nothing dangling).
int s_BlurMaterialID = 0;
int s_BlurRotatedMaterialID = 0;

// A quad over (0, 0)-(1, 1) at depth z with texture coordinates equal to
// the positions, under an orthographic projection of the unit square.
void DrawUnitQuad(GfxDevice& device, float z)
{
    device.ImmediateBegin(2);
    // The corners run round the edge of the square, not row by row, so that they form a quad and
    // not two crossing triangles.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners)
    {
        device.ImmediateTexCoordAll(c[0], c[1], 0.0f);
        device.ImmediateVertex(c[0], c[1], z);
    }
    device.ImmediateEnd();
}
} // namespace

// Writes to the global properties and the device's built-in values, so the settings stay in force
// until the next call replaces them. Only the first shadow matrix is set here;
// SetupCascadeSplitParams supplies the other three.
void SetupShadowParams(const Light& light, const ShadowCasterCullingData& data, Texture* shadowTexture,
                       const Matrix4x4f& worldToShadow, bool noFade)
{
    static const ShaderPropertyName mapName("_ShadowMapTexture");
    GetGlobalProperties().SetTexture(mapName, shadowTexture);
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.SetMatrixParam(kShaderMatWorldToShadow, worldToShadow);
    if (light.GetType() == kLightTypePoint)
    {
        // The reciprocal of the range goes in w, so distance times w reaches 1 exactly at the
        // light's range.
        const Vector3f p = light.GetWorldPosition();
        values.SetVectorParam(kShadowVecLightPositionRange, Vector4f(p.x, p.y, p.z, 1.0f / light.GetRange()));
    }
    Vector4f fade, sphere;
    CalculateShadowFadeParams(data, light.GetShadowSettings().m_Strength, fade, sphere);
    values.SetVectorParam(kShadowVecLightmapFade, fade);
    // A copy is changed, so noFade removes the fade from the light's shadow data while the
    // lightmap fade set above keeps it.
    Vector4f shadowData = fade;
    if (noFade)
        shadowData.z = shadowData.w = 0.0f;
    values.SetVectorParam(kShadowVecLightShadowData, shadowData);
    values.SetVectorParam(kShadowVecFadeCenterAndType, sphere);
    // A null texture counts as 1 x 1, which avoids a division by zero and gives offsets of half
    // the texture.
    const int width = shadowTexture ? shadowTexture->GetDataWidth() : 1;
    const int height = shadowTexture ? shadowTexture->GetDataHeight() : 1;
    // Half a texel in texture coordinates: a width of 1024 gives about 0.00049. The four sign
    // combinations below are the corners of a one-texel square round the sample point.
    const float a = 0.5f / float(width), b = 0.5f / float(height);
    values.SetVectorParam(kShadowVecShadowOffsets0 + 0, Vector4f(-a, -b, 0.0f, 0.0f));
    values.SetVectorParam(kShadowVecShadowOffsets0 + 1, Vector4f(a, -b, 0.0f, 0.0f));
    values.SetVectorParam(kShadowVecShadowOffsets0 + 2, Vector4f(-a, b, 0.0f, 0.0f));
    values.SetVectorParam(kShadowVecShadowOffsets0 + 3, Vector4f(a, b, 0.0f, 0.0f));
}

float CalculateScreenShadowBlurScale(float windowWidth, float windowHeight)
{
    // The constants are 1/640 and 1/480. A window of 800 x 600 gives 1.25 x 1.25 = 1.5625; 320 x
    // 240 gives 0.25, raised to 1; 1280 x 960 gives 4, cut to 2.
    return std::clamp(windowWidth * 0.0015625f * (windowHeight * 0.0020833334f), 1.0f, 2.0f);
}

// Takes over shadowMap: it goes back to the pool on failure as well as on success, so the caller
// must not use it afterwards. Returns null when no target can be made.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, const RenderQueueEntry* entries, const int* subShaders,
                                         const int* receivers, int receiverCount, RenderTexture* shadowMap,
                                         const Light& light, const ShadowCasterCullingData& data,
                                         const Matrix4x4f worldToShadow[4], bool softShadowsAllowed, bool noFade,
                                         bool clearCamera)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f& worldToClip = camera.GetWorldToClipMatrix();
    dynamic_array<CollectorRecord> records(kMemTempAlloc);
    records.reserve(size_t(receiverCount));
    for (int i = 0; i < receiverCount; ++i)
    {
        const int index = receivers[i];
        const RenderQueueEntry& entry = entries[index];
        // A receiver without a collector pass writes nothing; where no other receiver covers its
        // pixels they keep the clear value.
        if (!entry.shader || !entry.shader->GetShadowCollectorPass(subShaders[index]))
            continue;
        BaseRenderer& renderer = *entry.node->renderer;
        const TransformInfo& transform = renderer.GetTransformInfo();
        const Vector3f c = transform.worldAABB.GetCenter();
        const Vector4f clip = worldToClip.MultiplyVector4(Vector4f(c.x, c.y, c.z, 1.0f));
        float depth = clip.w != 0.0f ? clip.z / clip.w * 0.5f + 0.5f : 0.0f;
        // The clamp keeps the scaled depth within its 14 bits; a larger value would spill into the
        // transform type and mesh bits of the key.
        depth = std::clamp(depth, 0.0f, 1.0f);
        if (!entry.material->GetPropertiesIfBuilt())
            entry.material->BuildProperties();
        // Mesh id 5, type 1 and depth 0.5 give 327680 + 16384 + 8191 = 352255. Only the low 16
        // bits of the mesh id survive the shift.
        const uint32_t key = (uint32_t(renderer.GetMeshID()) << 16) | (uint32_t(transform.transformType & 3) << 14) |
                             uint32_t(depth * 16383.0f);
        records.push_back(CollectorRecord {key, entry.material->GetStateKey(), index, 0});
    }
    // Material comes first to keep pass changes few, then mesh and transform type so that
    // receivers able to share a batch are neighbours, and last increasing depth.
    std::sort(records.begin(), records.end(), [](const CollectorRecord& a, const CollectorRecord& b) {
        if (a.materialKey != b.materialKey)
            return a.materialKey < b.materialKey;
        return a.sortKey < b.sortKey;
    });

    // The camera's depth is shared only with a render texture of its own
    // (a window's depth buffer cannot be attached to another target).
    RenderBufferManager& pool = GetRenderBufferManager();
    Texture* current = camera.GetCurrentTargetTexture();
    RenderTexture* cameraTarget = current && current->IsDerivedFrom(int(ClassID::RenderTexture))
                                      ? static_cast<RenderTexture*>(current)
                                      : nullptr;
    // Sharing needs a single-sampled target, because colour and depth surfaces bound together must
    // agree in sample count.
    const bool reuseDepth = cameraTarget && cameraTarget->GetDepthFormat() != kDepthFormatNone &&
                            cameraTarget->GetAntiAliasing() <= 1 && cameraTarget->GetDepthSurfaceHandle().IsValid();
    // When the camera's depth is shared the texture needs no depth buffer of its own; otherwise it
    // gets one, so that receivers can hide each other.
    RenderTexture* collected = pool.GetTempBuffer(-1, -1, reuseDepth ? kDepthFormatNone : kDepthFormat24,
                                                  RenderTextureFormat(0), 0, RenderBufferManager::kReadWriteLinear, 1);
    if (!collected || !RenderTexture::EnsureCreated(collected))
    {
        if (collected)
            pool.ReleaseTempBuffer(collected);
        pool.ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    // Mode 0 is the unfiltered one, so reading a pixel does not mix in the shadow terms of its
    // neighbours.
    collected->GetSettings().m_FilterMode = 0;
    collected->ApplySettings();
    if (reuseDepth)
    {
        RenderSurfaceHandle colour = collected->GetColorSurfaceHandle();
        RenderTexture::SetActiveSurfaces(1, &colour, cameraTarget->GetDepthSurfaceHandle(), collected, 0, -1, 0);
    }
    else
        RenderTexture::SetActive(collected, 0, -1, 0);
    device.SetViewport(0, 0, collected->GetDataWidth(), collected->GetDataHeight());
    // Red starts at 1, the value left wherever no receiver is drawn.
    const float clearColour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    // Flag 1 clears colour alone and keeps the depth already in the camera's target. With an own
    // depth buffer, or when the camera still has to be cleared, 7 clears depth too.
    if (reuseDepth && !clearCamera)
    {
        device.Clear(1, clearColour, 1.0f, 0);
        device.ResetBoundSurfacesUsage();
    }
    else
        device.Clear(7, clearColour, 1.0f, 0);

    camera.SetupRender(0);
    // The first matrix goes in here and the other three through the split parameters. Both calls
    // must come before the draws, whose passes read them.
    SetupShadowParams(light, data, shadowMap, worldToShadow[0], noFade);
    SetupCascadeSplitParams(worldToShadow, data.splitDistances, data.splitSpheres);
    light.SetupLightColorAndTexture(1.0f);
    device.SetViewMatrix(camera.GetWorldToCameraMatrix().GetPtr());
    device.SetScaleVector(1.0f);

    BatchRenderer batch;
    const VertexChannelBindings* channels = nullptr;
    const CollectorRecord* previous = nullptr;
    uint32_t previousHash = 0;
    for (const CollectorRecord& record : records)
    {
        const RenderQueueEntry& entry = entries[record.entry];
        BaseRenderer& renderer = *entry.node->renderer;
        const uint32_t hash = renderer.GetCustomPropertiesHash();
        const TransformInfo& transform = renderer.GetTransformInfo();
        // With shared depth every receiver is drawn singly with its own world matrix. Otherwise
        // only the first one, and those whose custom properties differ from the previous
        // receiver's, are drawn this way.
        if (reuseDepth || !previous || previousHash != hash)
        {
            // Pending draws must go out before the pass changes, or they would be drawn with the
            // next material's state.
            batch.Flush();
            channels = entry.material->SetShadowCollectorPassWithShader(entry.shader, subShaders[record.entry]);
            if (channels)
            {
                SetDeviceWorldMatrix(transform.worldMatrix, transform.transformType);
                renderer.Render(entry.subsetIndex, *channels);
            }
        }
        else
        {
            // The shift ignores depth: two keys that differ only in their low 14 bits stay in one
            // batch under the pass already set.
            if ((previous->sortKey >> 14) != (record.sortKey >> 14) || previous->materialKey != record.materialKey)
            {
                batch.Flush();
                channels =
                    entry.material->SetShadowCollectorPassWithShader(entry.shader, subShaders[record.entry]);
            }
            // If the pass could not be set, channels stays null and the whole run of matching
            // receivers is skipped, until a change of state sets a pass again.
            if (channels)
                batch.Add(renderer, entry.subsetIndex, channels, transform.worldMatrix, transform.transformType);
        }
        previous = &record;
        previousHash = hash;
    }
    batch.Flush();

    // The map can go back only after the last flush, since the batched collector passes sample it.
    pool.ReleaseTempBuffer(shadowMap);
    const ShadowSettings& shadows = light.GetShadowSettings();
    // The blur takes over the collected texture and hands back the one to use, so the old pointer
    // is not touched after the call.
    if (shadows.m_Type == 2 && softShadowsAllowed)
        return BlurScreenShadows(collected, camera.GetFar(), shadows.m_Softness, shadows.m_SoftnessFade);
    return collected;
}

// Without a second buffer the input is returned unblurred, so the caller owns exactly one texture
// in either case.
RenderTexture* BlurScreenShadows(RenderTexture* collected, float farPlane, float softness, float softnessFade)
{
    GfxDevice& device = GetGfxDevice();
    static const ShaderPropertyName blurParams("kavio_ShadowBlurParams");
    // Both values shrink as the far plane grows: a far plane of 1000 and a fade of 1 give 0.0002
    // and 0.004. The far plane must not be zero.
    GetGlobalProperties().SetVector(blurParams, Vector4f(0.2f / farPlane, 4.0f * softnessFade / farPlane, 0.0f, 0.0f));
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* blurred = pool.GetTempBuffer(-1, -1, kDepthFormatNone, RenderTextureFormat(0), 0,
                                                RenderBufferManager::kReadWriteLinear, 1);
    if (!blurred || !RenderTexture::EnsureCreated(blurred))
    {
        if (blurred)
            pool.ReleaseTempBuffer(blurred);
        return collected;
    }
    blurred->GetSettings().m_FilterMode = 0;
    blurred->ApplySettings();
    RenderTexture::SetActive(blurred, 0, -1, 0);
    device.SetViewport(0, 0, blurred->GetDataWidth(), blurred->GetDataHeight());
    // In wireframe only the edges of the quad would be drawn, so it is turned off here and put
    // back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);

    Material* plain = GetHiddenShaderMaterial(s_BlurMaterialID, "Hidden/Shadow-ScreenBlur", "Shadow-ScreenBlur.shader");
    Material* rotated = GetHiddenShaderMaterial(s_BlurRotatedMaterialID, "Hidden/Shadow-ScreenBlurRotated",
                                                "Shadow-ScreenBlurRotated.shader");
    const GraphicsCaps& caps = GetGraphicsCaps();
    Material* material = plain;
    const int fillRate = LookupGpuPixelFillrate(uint32_t(caps.vendorID), uint32_t(caps.rendererID));
    // The rotated blur needs a supported shader and a fill rate of at least 4000; a lookup result
    // of -1 is let through as well. It runs with a fifth less softness.
    if (rotated && rotated->GetShader()->IsSupported() && (fillRate > 3999 || fillRate == -1))
    {
        material = rotated;
        softness *= 0.8f;
    }

    const Rectf& window = GetCameraRegistry().GetWindowRect();
    const float s = CalculateScreenShadowBlurScale(window.width, window.height) * softness;
    // From texels to texture coordinates. A 1280 x 720 window has scale 2; with softness 4 and the
    // plain material s is 8, so a texture of that size gets sx = 0.00625 and sy = 0.0111.
    const float sx = s / float(collected->GetDataWidth()), sy = s / float(collected->GetDataHeight());

    DeviceViewProjection saved;
    SaveDeviceViewProjection(saved);
    // Red is 1 here too, so if the pass below cannot be set the result still reads as the
    // collected texture's clear value.
    const float magenta[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    device.Clear(1, magenta, 1.0f, 0);
    Matrix4x4f ortho;
    // The view looks down -z, so the quad at z = 0.1 lies at distance -0.1, inside the range of -1
    // to 100.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    ApplyHalfTexelOffset(device, false, ortho);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    if (material)
    {
        for (int i = 0; i < 8; ++i)
        {
            // Fills "_BlurOffsets0" to "_BlurOffsets7". With sx = 0.00625 and sy = 0.0111 the
            // first becomes about (-0.0060, -0.0043).
            const ShaderPropertyName name(("_BlurOffsets" + std::to_string(i)).c_str());
            material->SetColor(name, ColorRGBA(sx * kBlurOffsets[i][0], sy * kBlurOffsets[i][1], 0.0f, 0.0f));
        }
        static const ShaderPropertyName mainTex("_MainTex");
        material->SetTexture(mainTex, collected);
        if (material->SetPass(0))
            DrawUnitQuad(device, 0.1f);
    }
    // Released only after the quad has sampled it; earlier, the pool could hand it out again.
    pool.ReleaseTempBuffer(collected);
    RestoreDeviceViewProjection(saved);
    device.SetWireframe(wireframe);
    return blurred;
}
