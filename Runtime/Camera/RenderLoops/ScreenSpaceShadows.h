#pragma once

// The shadow parameters every shadow-receiving pass reads, and directional
// shadows collected in screen space: on devices with the collector flag the
// receivers are drawn once more with their "SHADOWCOLLECTOR" pass into a
// screen-sized texture holding the shadow term per pixel (soft shadows then
// blurred in screen space), which the forward base passes and the light
// pre-pass read instead of the map. The textures are temporary render
// textures owned by the caller. Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

class Light;
class RenderTexture;
class Texture;
struct RenderQueueEntry;
struct ShadowCasterCullingData;
class Camera;

// "_ShadowMapTexture", "_World2Shadow", "_LightPositionRange" (point),
// "kavio_LightmapFade", "_LightShadowData" (z and w 0 with noFade),
// "kavio_ShadowFadeCenterAndType" and "_ShadowOffsets0".."3" (half a texel
// of the texture in each diagonal direction).
void SetupShadowParams(const Light& light, const ShadowCasterCullingData& data, Texture* shadowTexture,
                       const Matrix4x4f& worldToShadow, bool noFade);

// The blur's window scale: clamp((width / 640) x (height / 480), 1, 2).
float CalculateScreenShadowBlurScale(float windowWidth, float windowHeight);

// Draws the receivers' collector passes (receivers index the entries,
// subShaders is indexed by entry) into a new screen-sized texture and
// returns it; `shadowMap` goes back to the pool. Soft shadows (type 2) with
// the permission are blurred.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, const RenderQueueEntry* entries, const int* subShaders,
                                         const int* receivers, int receiverCount, RenderTexture* shadowMap, const Light& light,
                                         const ShadowCasterCullingData& data, const Matrix4x4f worldToShadow[4],
                                         bool softShadowsAllowed, bool noFade, bool clearCamera);

// Returns the blurred texture; the input goes back to the pool.
RenderTexture* BlurScreenShadows(RenderTexture* collected, float farPlane, float softness, float softnessFade);
