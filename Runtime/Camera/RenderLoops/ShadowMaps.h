#pragma once

// Shadow maps: per light a depth render texture seen from the light (a
// directional light: up to four cascades as tiles of one texture; a spot
// light: one perspective view; a point light: a cube of six views holding
// the distance to the light), its size within the device's limits and a
// video-memory budget, the casters culled and drawn with their materials'
// "SHADOWCASTER" passes, the world-to-shadow matrices the receivers sample
// with, and the global shadow keywords.
//
// Shadow maps are temporary render textures of the pool; the loop that asks
// for one returns it. A light gets none (null) when its receivers' bounds
// are empty, a point light meets a device without cube render targets, the
// map does not fit the budget or no caster is found; its receivers are then
// drawn unshadowed. Nothing here reports messages. Main thread only.

#include <cstdint>

#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Memory/dynamic_array.h"

class BaseRenderer;
class Light;
class Material;
class RenderTexture;
class Shader;
struct GraphicsCaps;
struct QualityRenderValues;
struct VisibleLight;

struct ShadowCaster
{
    BaseRenderer* renderer = nullptr;
    const AABB* worldBounds = nullptr;
    int firstPart = 0;
    int lastPart = 0; // one past
    uint32_t cascadeMask = 1;
};

struct ShadowCasterPart
{
    int subsetIndex = 0;
    int subShaderIndex = 0;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

struct ShadowCascadeInfo
{
    bool valid = false;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f worldToClip;
    Matrix4x4f worldToShadow; // clip space mapped to texture space, before the tile's atlas offset
    Vector3f sphereCenter;
    float sphereRadius = 0.0f;
    float minViewDistance = 0.0f; // the cascade's split distances
    float maxViewDistance = 0.0f;
    float nearPlane = 0.0f; // the light camera's
    float farPlane = 0.0f;
};

bool ShadowsSupported();
bool SoftShadowsEnabled();

// The cascade data of the shadow data for one light: the count (the quality
// level's for a directional light seen in perspective, 1 on the OpenGL ES
// kinds and otherwise), the five split distances and fractions (entries past
// the last split continue at 1.1 times the previous one), cleared spheres and
// the resolution shift (3 minus the light's or the quality level's
// resolution).
void SetupShadowCascades(ShadowCasterCullingData& data, int lightType, int lightResolution, bool perspective,
                         const QualityRenderValues& quality, int deviceKind);

// The map's side for a light type, its screen rectangle (fractions of the
// viewport), the viewport's size and the resolution shift.
int CalculateShadowMapSize(int lightType, const Rectf& lightScreenRect, float viewportWidth, float viewportHeight,
                           int resolutionShift, const GraphicsCaps& caps);

// Halves width and height while the map's estimated size in kilobytes (4
// bytes a pixel for cube maps x 6 faces, 2 otherwise) is not below 30% of
// the free video memory; false when it gets too small (width below 5 or
// height at most 4).
bool FitShadowMapToMemoryBudget(int& width, int& height, bool cube, float videoMemoryMB, int64_t allocatedBytes);

// A point light's cube faces: near min(0.01, 0.01 range), far 1.01 range.
void CalculatePointShadowPlanes(float range, float& nearPlane, float& farPlane);

// "SHADOWS_*" for a light type and shadow type (1 hard, 2 soft).
void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool softShadowsAllowed);
// "SHADOWS_OFF" on, the six others off.
void ResetShadowKeywords();

// The caster lists of one light: its casters and their parts.
struct ShadowCasterList
{
    ShadowCasterList();
    dynamic_array<ShadowCaster> casters;
    dynamic_array<ShadowCasterPart> parts;
    MinMaxBounds casterBounds; // directional: the casters in the camera's view
};

// What caster culling reads of the light.
ShadowCasterLight MakeShadowCasterLight(const Light& light);

// Every node of the culled lists with a material slot whose sub-shader has a
// "SHADOWCASTER" pass.
void CollectShadowCasters(int lightType, const ShadowCasterCullingData& data,
                          const ShadowCasterCullResult& visible, ShadowCasterList& out);

// One tile of a directional light (stable fit when the quality level's
// shadowProjection is 1). `cascade` indexes the split distances; the tile's
// size in texels snaps a stable cascade's centre.
void SetupDirectionalCascade(const ShadowCasterCullingData& data, const Vector3f& lightDirection, bool stableFit,
                             int cascade, int tileSize, const MinMaxBounds& casterBounds,
                             const MinMaxBounds& receiverBounds, ShadowCascadeInfo& out);

// A temporary render texture with the light's shadow map and up to four
// world-to-shadow matrices, or null.
RenderTexture* RenderLightShadowMap(ShadowCasterCullingData& data, const VisibleLight& light,
                                    const MinMaxBounds& receiverBounds, Matrix4x4f outWorldToShadow[4]);

// The receivers' parameters of the last map: the matrices and split values
// of the shadow data (SetupCascadeSplitParams).
void SetupCascadeSplitParams(const Matrix4x4f worldToShadow[4], const float splitDistances[5],
                             const Vector4f splitSpheres[4]);
