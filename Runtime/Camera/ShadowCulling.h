#pragma once

// The camera's side of real-time shadows: the shadow-range data a camera
// prepares when it culls (ShadowCasterCullingData), the range and fade
// terms the receivers' shaders read, and which renderers may cast a light's
// shadow onto what the camera sees (CullShadowCasters).
//
// Caster culling keeps every node whose bounds, swept along the light (away
// from a local light), can reach the shadow-range frustum: the frustum's
// planes that face the light plus the planes through the frustum's
// silhouette edges as the light sees them. A box wholly outside that hull
// cannot throw a shadow into the range. The scene's occlusion data can cull
// directional casters further (CullShadowCastersWithOcclusion, the one
// place an occlusion query plugs in).
//
// The data is filled once per camera cull and read by one render; the
// cascade part is overwritten for every light. Pure functions apart from
// the scene's node lists they read. Main thread only.

#include <cstdint>

#include "Runtime/Camera/CullingOutput.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/dynamic_array.h"

class Camera;
class Shader;

enum
{
    kMaxShadowCascades = 4,
    kMaxShadowCullingPlanes = 10
};

struct ShadowCasterCullingData
{
    const Camera* camera = nullptr;
    Matrix4x4f cameraClipToWorld;     // of the culling frustum
    Matrix4x4f shadowCullWorldToClip; // a directional cascade's view-projection while its casters are drawn
    Matrix4x4f cameraWorldToClip;
    Vector3f cameraPosition;
    Vector3f viewDirection; // unit, forward
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    float baseFarDistance = 0.0f;    // dot(view direction, camera position)
    Plane cameraFrustumPlanes[6];    // far plane at the camera's far plane
    Plane shadowCullPlanes[6];       // far plane (5) at the shadow range
    Vector3f shadowCullCenter;       // the sphere, when used
    float shadowCullRadius = 0.0f;
    float shadowCullSquareRadius = 0.0f;
    bool useSphereCulling = false;
    float shadowDistance = 0.0f;     // min(camera far, the quality level's shadow distance)
    float cameraNear = 0.0f;
    float cameraFar = 0.0f;
    float farPlaneScale = 0.0f;      // shadow distance / far
    const SceneCullingParameters* sceneCullParameters = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTag = 0;
    bool hasReplacementTag = false;
    // Per light.
    int cascadeCount = 1;
    float splitDistances[kMaxShadowCascades + 1] = {};
    float splitFractions[kMaxShadowCascades + 1] = {};
    Vector4f splitSpheres[kMaxShadowCascades]; // centre, squared radius
    int resolutionShift = 0;
};

// The shadow sphere's offset along the view for a field of view.
float ShadowSphereOffset(float fieldOfView);

// A perspective frustum whose four far corners lie where its near corners,
// pushed out from the apex by far / near, put them (within a squared
// distance of 1% of the squared edge length).
bool IsRegularPerspectiveFrustum(const Matrix4x4f& clipToWorld, const Vector3f& apex, float nearPlane,
                                 float farPlane);

// Fills the data for one cull: the camera's frusta at its far plane and at
// the shadow range, the sphere of stable fit, the layer distances and the
// replacement shader.
void PrepareShadowCasterCulling(const Camera& camera, const Vector3f& cameraPosition, ShadowCasterCullingData& data,
                                const SceneCullingParameters& parameters, Shader* replacementShader,
                                int replacementTag, bool hasReplacementTag);

bool IsInShadowRange(const ShadowCasterCullingData& data, const AABB& bounds);

// fade = (1 - strength, far / range, 1 / (0.2 range), -(R - 0.2 range) / (0.2 range)),
// R the sphere's radius or the range; sphere = (centre, 1 with a sphere else 0).
void CalculateShadowFadeParams(const ShadowCasterCullingData& data, float strength, Vector4f& outFade,
                               Vector4f& outSphere);

// The planes a caster must be inside of: those of the six that face the
// light, then the silhouette planes through the edges between a facing and
// a non-facing plane (at most 10 in all). `light` is the light's direction
// for a directional light, its position otherwise.
int CalculateShadowCasterCullingPlanes(const Plane frustum[6], const Vector3f& light, bool directional,
                                       Plane outPlanes[kMaxShadowCullingPlanes]);

// What caster culling reads of a light (the lights live above the cameras).
enum
{
    kShadowLightSpot = 0,
    kShadowLightDirectional = 1,
    kShadowLightPoint = 2
};
struct ShadowCasterLight
{
    int type = kShadowLightSpot;
    Vector3f position;
    Vector3f direction; // the way it shines
    float range = 0.0f;
    float spotAngle = 0.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    Matrix4x4f worldToLight; // without scale
};

// The visible indices of the five node lists that may cast the light's
// shadow.
struct ShadowCasterCullResult
{
    ShadowCasterCullResult();
    dynamic_array<int> visible[kCullingNodeListCount];
    CullingNodeList lists[kCullingNodeListCount];
    void Clear();
};

// A renderer that casts, is not lightmapped when those are excluded, is in
// the camera's and the light's layers and within its layer's distance.
bool IsShadowCasterCandidate(const ShadowCasterCullingData& data, const SceneNode& node, const AABB& bounds,
                             uint32_t layerMask, bool excludeLightmapped);

void CullShadowCasters(const ShadowCasterLight& light, const ShadowCasterCullingData& data, bool excludeLightmapped,
                       ShadowCasterCullResult& result);

// The directional casters the scene's occlusion data proves hidden, removed
// from the result. Nothing is removed until the occlusion runtime answers
// shadow-caster queries.
void CullShadowCastersWithOcclusion(const ShadowCasterLight& light, const ShadowCasterCullingData& data,
                                    ShadowCasterCullResult& result);
