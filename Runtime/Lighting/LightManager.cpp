/*
 * Keeps the registered lights in a circular linked list and turns it, for one camera, into a set
 * of visible lights that renderers then pick from. Culling appends the lights group after group
 * and counts them per group; CollectNodeLights finds a light's group again from those counts
 * alone, so the order of appending must match the group numbering. LightsOwner is the entry point:
 * its CullLights has to run before CollectShadowedLights and FindLightsForNode, which both read
 * the set it fills. The lights themselves are referenced, not owned.
 */
#include "Runtime/Lighting/LightManager.h"

// Notes on light culling.
//
// A local light is tested as its bounding sphere against the culling planes:
// inside (or cutting them) it is in view; within one more radius outside it
// still lights renderers at the frustum's edge and is kept, fading out over
// that radius, without a screen rectangle. Lights in view get a screen
// rectangle from their volume's polygons clipped by the near plane; a light
// wholly behind the near plane cannot have one and joins the fading list at
// full strength.

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Clipping.h"
#include "Runtime/Camera/CullingOutput.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"

namespace
{
// Null until CreateLightRegistry runs and again after DestroyLightRegistry. GetLightRegistryPtr
// can therefore return null, while GetLightRegistry creates the registry on demand.
LightRegistry* s_LightRegistry = nullptr;

// A spot or point light on its way through one culling pass. fade is 1 for a light in view and
// drops towards 0 as its sphere moves away from the frustum.
struct LocalLight
{
    Light* light;
    Sphere sphere;
    float fade;
};
} // namespace

// --- Registry ---------------------------------------------------------------------------------------

LightRegistry::LightRegistry()
{
    // The head is a sentinel that points at itself when the list is empty. As the last node's next
    // is the head and not null, a listed node never has a null next, which is what IsLinked tests,
    // and linking needs no special case for the ends.
    m_Head.previous = &m_Head;
    m_Head.next = &m_Head;
}

LightRegistry::~LightRegistry()
{
    // Lights still listed are unlinked, so that none points at a freed head.
    while (m_Head.next != &m_Head)
    {
        LightListNode* node = m_Head.next;
        // Just the head's next is advanced; the neighbours' previous links go stale for a moment,
        // but each node is cleared in its turn and the head is going away.
        m_Head.next = node->next;
        node->previous = node->next = nullptr;
    }
}

void LightRegistry::AddLight(Light& light)
{
    // Adding a listed light again moves it to the end. Without this its old neighbours would keep
    // pointing at a node that has been relinked elsewhere.
    RemoveLight(light);
    LightListNode& node = light.GetListNode();
    node.previous = m_Head.previous;
    node.next = &m_Head;
    m_Head.previous->next = &node;
    m_Head.previous = &node;
}

void LightRegistry::RemoveLight(Light& light)
{
    LightListNode& node = light.GetListNode();
    // Removing an unlisted light does nothing, which AddLight relies on. For a listed one both
    // links must go back to null below, or the next call would unlink it from neighbours it no
    // longer has.
    if (!node.IsLinked())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.previous = node.next = nullptr;
}

std::vector<Light*> LightRegistry::GetLights(int type, int layer) const
{
    std::vector<Light*> lights;
    // The mask keeps the shift within 32 bits: layer 33 tests bit 1.
    const uint32_t bit = 1u << (layer & 31);
    ForEach([&](Light& light) {
        if (light.GetType() == type && (light.GetCullingMask() & bit) != 0)
            lights.push_back(&light);
    });
    return lights;
}

int LightRegistry::GetCount() const
{
    // Walks the whole list, so the cost grows with the number of lights; CullLights calls it once
    // to size its arrays.
    int count = 0;
    for (const LightListNode* node = m_Head.next; node != &m_Head; node = node->next)
        ++count;
    return count;
}

void CreateLightRegistry()
{
    if (!s_LightRegistry)
        s_LightRegistry = KAVIO_NEW(LightRegistry, kMemRenderer);
}

void DestroyLightRegistry()
{
    KAVIO_DELETE(s_LightRegistry, kMemRenderer);
    // Clearing the pointer makes CullLights return early from now on and lets CreateLightRegistry
    // build a new registry.
    s_LightRegistry = nullptr;
}

LightRegistry* GetLightRegistryPtr()
{
    return s_LightRegistry;
}

LightRegistry& GetLightRegistry()
{
    // Lights register only while the render settings class is up; a light
    // made before it (a test without the class set-up) makes the registry.
    CreateLightRegistry();
    return *s_LightRegistry;
}

// --- Culling -----------------------------------------------------------------------------------------

LightCullingCamera MakeLightCullingCamera(const SceneCullingParameters& parameters)
{
    LightCullingCamera camera;
    camera.position = parameters.cameraPosition;
    camera.worldToClip = parameters.worldToClip;
    camera.cullingMask = parameters.cullingMask;
    // With fewer planes than a full frustum has, the view direction and both clip distances keep
    // the defaults of LightCullingCamera.
    if (parameters.planeCount >= kPlaneFrustumNum)
    {
        const Plane& nearPlane = parameters.planes[kPlaneFrustumNear];
        const Plane& farPlane = parameters.planes[kPlaneFrustumFar];
        camera.viewDirection = nearPlane.normal;
        // The plane normals point into the frustum, so the camera lies behind the near plane at a
        // negative distance: -0.3 becomes a near clip of 0.3. It is on the inner side of the far
        // plane, hence no sign change there.
        camera.nearClip = -nearPlane.GetDistanceToPoint(parameters.cameraPosition);
        camera.farClip = farPlane.GetDistanceToPoint(parameters.cameraPosition);
    }
    return camera;
}

namespace
{
// Depth along the view direction measured from the camera, so it compares directly with nearClip,
// farClip and shadowDistance. Points behind the camera come out negative.
float DepthOf(const LightCullingCamera& camera, const Vector3f& point)
{
    return Dot(camera.viewDirection, point) - Dot(camera.viewDirection, camera.position);
}

// The light's frame: position and rotation, no scale.
Matrix4x4f LightToWorld(const Light& light)
{
    Matrix4x4f m = light.GetWorldToLocalMatrix();
    Matrix4x4f inverse;
    InvertMatrix3x4(m.GetPtr(), inverse.GetPtr());
    return inverse;
}

// Corner 0 is the apex and 1 to 4 are the base, the layout CalculateLightScreenRect builds its
// faces from.
void SpotCorners(const Light& light, const Matrix4x4f& lightToWorld, Vector3f out[5])
{
    GetSpotPyramidCorners(light.GetRange(), light.GetCotanHalfSpotAngle(), lightToWorld, out);
}

VisibleLight MakeVisibleLight(const Light& light)
{
    VisibleLight visible;
    visible.light = const_cast<Light*>(&light);
    // The light's own setting counts only once it has really been lightmapped. A light set to auto
    // (1) but not baked yet gets 0 here and is treated as realtime by the later tests for mode 1.
    // Area lights are always reported as baked only.
    visible.lightmappingMode =
        light.GetType() == kLightTypeArea ? 2 : (light.GetActuallyLightmapped() ? light.GetLightmappingMode() : 0);
    visible.cullingMask = int(light.GetCullingMask());
    visible.hasCookie = light.HasCookie();
    visible.renderMode = light.GetRenderMode();
    visible.type = light.GetType();
    return visible;
}

// A directional light reaches everything: infinite bounds, the full screen as rectangle, no fade,
// and within shadow range whatever the shadow distance is.
void SetupVisibleDirectionalLight(VisibleLight& visible)
{
    visible.withinShadowRange = true;
    visible.hasScreenRect = true;
    visible.bounds = AABB(Vector3f::zero, Vector3f::infinityVec);
    visible.screenRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    visible.fade = 1.0f;
    visible.noRectRequested = false;
}

// Expects visible to come from MakeVisibleLight, as it reads the light and the lightmapping mode
// from it. It can take the screen rectangle away again, but never drops the light from the set.
void SetupVisibleLocalLight(VisibleLight& visible, const LightCullingCamera& camera, const Sphere& sphere,
                            const Rectf& rect, bool hasRect, float fade)
{
    const Light& light = *visible.light;
    visible.screenRect = rect;
    visible.hasScreenRect = hasRect;
    visible.fade = fade;
    // Records what the caller passed in. hasScreenRect may still be cleared below while this stays
    // false, so the two together tell a light that lost its rectangle from one that never had any.
    visible.noRectRequested = !hasRect;

    const float r = sphere.radius;
    const float centerDepth = DepthOf(camera, sphere.center);
    // Both limits are moved inwards by 0.1%, so a light that stops just short of a plane counts as
    // reaching it: a near clip of 0.3 is tested as 0.3003, a far clip of 1000 as 999.
    const float nearLimit = camera.nearClip * 1.001f;
    const float farLimit = camera.farClip * 0.999f;
    float minDepth;
    if (light.GetType() == kLightTypeSpot)
    {
        Vector3f corners[5];
        SpotCorners(light, LightToWorld(light), corners);
        minDepth = DepthOf(camera, corners[0]);
        float maxDepth = minDepth;
        // Starts as a single point at the apex and grows by the four base corners in the loop.
        AABB bounds(corners[0], Vector3f::zero);
        for (int i = 1; i < 5; ++i)
        {
            const float depth = DepthOf(camera, corners[i]);
            minDepth = std::min(minDepth, depth);
            maxDepth = std::max(maxDepth, depth);
            EncapsulateAABB(bounds, corners[i]);
        }
        visible.reachesNearPlane = minDepth <= nearLimit;
        visible.reachesFarPlane = maxDepth >= farLimit;
        // The pyramid and the sphere both enclose the cone, so the larger of their two minimum
        // depths is the tighter bound. The plane tests above have already used the depth from the
        // corners alone, so this has to come after them.
        minDepth = std::max(minDepth, centerDepth - r);
        // Wholly beyond the far plane: the light keeps its place in its group, with an empty
        // rectangle.
        if (camera.farClip < minDepth)
        {
            visible.screenRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
            visible.hasScreenRect = false;
        }
        visible.bounds = bounds;
    }
    else
    {
        visible.bounds = AABB(sphere.center, Vector3f(r, r, r));
        minDepth = centerDepth - r;
        // The plane tests widen the radius by 1.27 while minDepth uses the radius itself. With
        // centre depth 12 and radius 10, minDepth is 2, yet 12 - 12.7 = -0.7 counts as reaching
        // the near plane.
        visible.reachesNearPlane = centerDepth - 1.27f * r <= nearLimit;
        visible.reachesFarPlane = centerDepth + 1.27f * r >= farLimit;
    }

    // A shadow distance that ends before the near plane leaves no visible depth for shadows, so no
    // local light is within range then.
    const bool shadowsPossible = camera.nearClip < camera.shadowDistance;
    visible.withinShadowRange = minDepth < camera.shadowDistance && shadowsPossible;
    // A baked auto light (mode 1) beyond the shadow distance gives up its rectangle but stays in
    // the set.
    if (visible.lightmappingMode == 1 && !visible.withinShadowRange)
    {
        visible.screenRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        visible.hasScreenRect = false;
    }
}

// Returns 0 for a centre inside all planes, and also when there are no planes. With distances -2
// and -5 the result is 2, so CullLights still counts a light of radius 3 as in view.
float DistanceOutside(const Vector3f& center, const Plane* planes, int planeCount)
{
    // The signed distance nearest zero among the planes the centre is
    // outside of, as a positive number.
    bool outside = false;
    float nearest = 0.0f;
    for (int i = 0; i < planeCount; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(center);
        if (d < 0.0f && (!outside || d > nearest))
        {
            nearest = d;
            outside = true;
        }
    }
    return outside ? -nearest : 0.0f;
}

// Handles one type per call, so the same list is passed once for spots and once for points. count
// is the group's own counter and must grow with each light appended. With withRect set, fading
// must not be null; it must also be a different list from lights, as it can grow during the loop.
void AddLocalLights(const dynamic_array<LocalLight>& lights, int type, VisibleLightSet& out,
                    const LightCullingCamera& camera, bool withRect, dynamic_array<LocalLight>* fading, int& count)
{
    for (const LocalLight& local : lights)
    {
        if (local.light->GetType() != type)
            continue;
        Rectf rect(0.0f, 0.0f, 0.0f, 0.0f);
        if (withRect)
        {
            if (!CalculateLightScreenRect(camera.worldToClip, *local.light, LightToWorld(*local.light), rect))
            {
                // Nothing of the volume has a screen extent, so the light moves to the fading list
                // at fade 1. The later pass over that list adds it without a rectangle.
                fading->push_back(LocalLight {local.light, local.sphere, 1.0f});
                continue;
            }
            // A sliver thinner than 0.00001 of the screen in either direction is dropped
            // altogether. Written as a negated test, it also rejects NaN sizes.
            if (!(rect.width > 0.00001f && rect.height > 0.00001f))
                continue;
        }
        VisibleLight visible = MakeVisibleLight(*local.light);
        SetupVisibleLocalLight(visible, camera, local.sphere, rect, withRect, withRect ? 1.0f : local.fade);
        out.lights.push_back(visible);
        ++count;
    }
}
} // namespace

// Returns an index into the given array, or -1 when no light scores above 0. Area lights are the
// one type refused here, so the caller has to pass directional lights, as CullLights does.
int FindMainDirectionalLight(Light* const* lights, int count)
{
    int best = -1;
    float bestScore = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const Light& light = *lights[i];
        float score = 0.0f;
        const bool excluded = light.GetRenderMode() == kLightRenderModeNotImportant ||
                              light.GetType() == kLightTypeArea ||
                              (light.GetActuallyLightmapped() && light.GetLightmappingMode() == kLightmappingBakedOnly);
        if (!excluded)
        {
            const ColorRGBA& c = light.GetColor();
            score = (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * light.GetIntensity();
            // An unshadowed light needs more than 16 times the brightness to win over a shadowed
            // one.
            if (light.GetShadowType() != 0)
                score *= 16.0f;
        }
        // The strict comparison keeps the earlier light on a tie, and an excluded light or a black
        // one, with score 0, can never win.
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

bool CalculateLightScreenRect(const Matrix4x4f& worldToClip, const Light& light, const Matrix4x4f& lightToWorld,
                              Rectf& outRect)
{
    // Sized for the larger case, the box with 6 faces of 4 vertices. A spot needs 4 for its base
    // and 4 x 3 for its sides, 16 vertices in 5 polygons.
    Vector3f vertices[24];
    uint8_t counts[6];
    uint8_t polygonCount = 0;
    if (light.GetType() == kLightTypeSpot)
    {
        Vector3f c[5];
        GetSpotPyramidCorners(light.GetRange(), light.GetCotanHalfSpotAngle(), lightToWorld, c);
        int v = 0;
        for (int i = 1; i <= 4; ++i)
            vertices[v++] = c[i];
        counts[polygonCount++] = 4;
        for (int i = 0; i < 4; ++i)
        {
            vertices[v++] = c[0];
            vertices[v++] = c[1 + i];
            vertices[v++] = c[1 + (i + 1) % 4];
            counts[polygonCount++] = 3;
        }
    }
    else
    {
        const float r = light.GetRange();
        MinMaxBounds box;
        box.m_Min = light.GetWorldPosition() - Vector3f(r, r, r);
        box.m_Max = light.GetWorldPosition() + Vector3f(r, r, r);
        Vector3f corners[8];
        GetMinMaxBoundsVertices(box, corners);
        static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                         {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
        int v = 0;
        for (const auto& face : kFaces)
        {
            for (int corner : face)
                vertices[v++] = corners[corner];
            counts[polygonCount++] = 4;
        }
    }
    Plane nearPlane = ExtractNearPlane(worldToClip);
    // Shifts the plane by a ten-thousandth of its own distance, so that polygons are not clipped
    // exactly on the near plane. A plane with distance 0 stays where it is.
    nearPlane.distance -= std::fabs(nearPlane.distance) * 0.0001f;
    MinMaxBounds bounds;
    bounds.Init();
    ClippedPolygonsScreenBounds(vertices, counts, polygonCount, nearPlane, worldToClip, bounds);
    const float minX = bounds.m_Min.x, minY = bounds.m_Min.y, maxX = bounds.m_Max.x, maxY = bounds.m_Max.y;
    // Maps clip space from -1..1 to 0..1: x from -0.5 to 0.5 gives a rectangle at 0.25 with width
    // 0.5. The rectangle is written even when the result is false, so callers must check the
    // result first.
    outRect = Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f);
    // One non-empty direction is enough for true; AddLocalLights then discards rectangles that are
    // thin in the other.
    return maxX > minX || maxY > minY;
}

// Appends to out and increments its counts, so out must be cleared beforehand, as
// LightsOwner::CullLights does. Without a registry out is left as it came.
void CullLights(const SceneCullingParameters& parameters, const LightCullingCamera& camera, VisibleLightSet& out)
{
    LightRegistry* registry = GetLightRegistryPtr();
    if (!registry)
        return;
    const int capacity = registry->GetCount();
    dynamic_array<Light*> directional(kMemTempAlloc);
    dynamic_array<LocalLight> local(kMemTempAlloc), inView(kMemTempAlloc), fading(kMemTempAlloc);
    directional.reserve(size_t(capacity));
    local.reserve(size_t(capacity));

    registry->ForEach([&](Light& light) {
        const int type = light.GetType();
        if (type == kLightTypeArea)
            return;
        // A baked-only light is skipped once it has been lightmapped, as the lightmaps already
        // hold its light. Until then it is culled like a realtime light.
        if (light.GetActuallyLightmapped() && light.GetLightmappingMode() == kLightmappingBakedOnly)
            return;
        if ((light.GetCullingMask() & camera.cullingMask) == 0)
            return;
        if (light.GetIntensity() < 0.01f || !light.IsValidToRender())
            return;
        if (type == kLightTypeDirectional)
            directional.push_back(&light);
        else if (type == kLightTypeSpot || type == kLightTypePoint)
        {
            Sphere sphere;
            sphere.center = light.GetWorldPosition();
            // The spot's sphere is centred on its apex and has to reach the rim of the cone, which
            // is farther away than the range: range 10 with a 60 degree cone gives 10 / cos 30 =
            // 11.55.
            sphere.radius = type == kLightTypeSpot ? light.GetRange() * light.GetInvCosHalfSpotAngle() : light.GetRange();
            local.push_back(LocalLight {&light, sphere, 1.0f});
        }
        else
            ErrorStringObject("Unsupported light type", light.GetInstanceID());
    });

    // In view, fading (one more radius out) or gone.
    for (const LocalLight& light : local)
    {
        const float x = DistanceOutside(light.sphere.center, parameters.planes, parameters.planeCount);
        const float r = light.sphere.radius;
        // With radius 10, a centre 8 outside is in view, one 14 outside fades to 1 - 4 / 10 = 0.6,
        // and one 20 or more outside is dropped. A radius of 0 passes neither test, so the
        // division never sees it.
        if (x < r)
            inView.push_back(light);
        else if (x < 2.0f * r)
            fading.push_back(LocalLight {light.light, light.sphere, 1.0f - (x - r) / r});
    }
    // Occlusion of lights needs the scene's occlusion data, which culling
    // does not bind yet: every light in view stays.

    out.lights.reserve(directional.size() + fading.size() + inView.size());

    const int main = FindMainDirectionalLight(directional.data(), int(directional.size()));
    out.hasMainLight = main >= 0;
    const auto addDirectional = [&](Light& light) {
        VisibleLight visible = MakeVisibleLight(light);
        SetupVisibleDirectionalLight(visible);
        out.lights.push_back(visible);
    };
    // The main light goes in first, so it is at index 0 whenever hasMainLight is set; the loop
    // below skips it to avoid listing it twice.
    if (main >= 0)
        addDirectional(*directional[size_t(main)]);
    for (size_t i = 0; i < directional.size(); ++i)
        if (int(i) != main)
            addDirectional(*directional[i]);
    out.counts[kVisibleLightsDirectional] = int(directional.size());

    // Both passes over inView can still add to fading, so they must finish before fading is read.
    // The sequence of the four calls also fixes the order of the groups in out.lights.
    AddLocalLights(inView, kLightTypeSpot, out, camera, true, &fading, out.counts[kVisibleLightsSpotWithRect]);
    AddLocalLights(inView, kLightTypePoint, out, camera, true, &fading, out.counts[kVisibleLightsPointWithRect]);
    AddLocalLights(fading, kLightTypeSpot, out, camera, false, nullptr, out.counts[kVisibleLightsSpotNoRect]);
    AddLocalLights(fading, kLightTypePoint, out, camera, false, nullptr, out.counts[kVisibleLightsPointNoRect]);
}

// Appends to out the indices of the lights that affect one renderer, without clearing it.
// Directional lights face just the lightmap and layer tests; spots and points are also tested
// against the renderer's bounds.
void CollectNodeLights(const VisibleLightSet& set, const AABB& worldBounds, const AABB& localBounds,
                       const Matrix4x4f& localToWorld, float invScale, int rendererType, uint32_t layerMask,
                       bool lightmapped, bool dualLightmaps, dynamic_array<int>& out)
{
    int index = 0;
    for (int group = 0; group < kVisibleLightGroupCount; ++group)
    {
        // index runs on across the groups and advances for skipped lights too; otherwise later
        // lights would be read under the wrong group.
        for (int n = 0; n < set.counts[group]; ++n, ++index)
        {
            const VisibleLight& visible = set.lights[size_t(index)];
            // A lightmapped renderer already has a baked auto light in its lightmap, so adding it
            // again would light it twice. With dual lightmaps the light is kept.
            if (lightmapped && visible.lightmappingMode == 1 && !dualLightmaps)
                continue;
            if ((layerMask & uint32_t(visible.cullingMask)) == 0)
                continue;
            const Light& light = *visible.light;
            if (group == kVisibleLightsSpotWithRect || group == kVisibleLightsSpotNoRect)
            {
                // The cheap box test comes first, to spare most misses the matrix work below.
                if (!IntersectAABBAABB(worldBounds, visible.bounds))
                    continue;
                Matrix4x4f projection;
                const float range = light.GetRange();
                // The near distance scales with the range but is never below 0.0001, so it stays
                // above zero for tiny lights: range 100 gives 0.001, range 1 gives 0.0001.
                projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), std::max(range * 0.00001f, 0.0001f),
                                               range);
                Matrix4x4f flip;
                // The light shines along its local +z while the projection looks down -z, so z is
                // mirrored in between.
                flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
                Matrix4x4f a, b, c;
                MultiplyMatrices4x4Scalar(&projection, &flip, &a);
                MultiplyMatrices4x4Scalar(&a, &light.GetWorldToLocalMatrix(), &b);
                // The product leads from the renderer's local space through world and light space
                // to clip space. The extracted planes are therefore in renderer space and can be
                // tested against localBounds, which fits a rotated object more closely than its
                // world box.
                MultiplyMatrices4x4Scalar(&b, &localToWorld, &c);
                Plane planes[6];
                ExtractProjectionPlanes(c, planes);
                if (!IntersectAABBFrustumFull(localBounds, planes))
                    continue;
            }
            else if (group == kVisibleLightsPointWithRect || group == kVisibleLightsPointNoRect)
            {
                if (!IntersectAABBAABB(worldBounds, visible.bounds))
                    continue;
                if (rendererType != 4) // sprites take every overlapping point light
                {
                    // The test runs in the renderer's local space, so the range is scaled as well:
                    // an invScale of 0.5 turns range 10 into radius 5. A single factor stands for
                    // all three axes.
                    const Vector3f local =
                        localToWorld.InverseMultiplyPoint3Affine(light.GetWorldPosition()) * (invScale * invScale);
                    const float radius = light.GetRange() * invScale;
                    float sqrDistance = 0.0f;
                    CalculateClosestPoint(local, localBounds, sqrDistance);
                    if (!(sqrDistance < radius * radius))
                        continue;
                }
            }
            out.push_back(index);
        }
    }
}

// --- Owner ----------------------------------------------------------------------------------------------

void LightsOwner::CullLights(const SceneCullingParameters& parameters, CullingOutput& output)
{
    output.lights.Clear();
    LightCullingCamera camera = MakeLightCullingCamera(parameters);
    // Without shadow culling data the camera keeps its default shadow distance.
    if (output.shadowCullData)
        camera.shadowDistance = output.shadowCullData->shadowDistance;
    ::CullLights(parameters, camera, output.lights);
}

void LightsOwner::CollectShadowedLights(CullingOutput& output)
{
    // Emptied before the quality check, so that with shadows switched off no entries of an earlier
    // run remain.
    output.shadowedLights.resize_uninitialized(0);
    if (GetQualitySettingsInterface().GetRenderValues().shadows == 0)
        return;
    dynamic_array<VisibleLight>& lights = output.lights.lights;
    for (size_t i = 0; i < lights.size(); ++i)
        if (lights[i].withinShadowRange && lights[i].light->GetShadowType() != 0)
            output.shadowedLights.push_back(int(i));
    // Pointed at once the list is complete (it may move while it grows).
    for (int& entry : output.shadowedLights)
        lights[size_t(entry)].shadowEntry = &entry;
}

// The indices go behind those of nodes handled earlier. Nothing here records where a node's part
// begins, so the caller has to compare the list's size before and after.
void LightsOwner::FindLightsForNode(CullingOutput& output, int node, bool lightmappedOrProbeLit, bool dualLightmaps)
{
    const VisibleRendererNode& record = output.nodes[size_t(node)];
    const TransformInfo& transform = record.transform;
    const BaseRenderer& renderer = *record.renderer;
    CollectNodeLights(output.lights, transform.worldAABB, transform.localAABB, transform.worldMatrix,
                      transform.invScale, int(renderer.GetRendererType()), 1u << (renderer.GetLayer() & 31),
                      lightmappedOrProbeLit, dualLightmaps, output.perNodeLightIndices);
}

bool LightsOwner::HasLightProbes()
{
    const LightProbes* probes = GetActiveLightProbes();
    // Probes without cells count as none.
    return probes && probes->GetCellCount() > 0;
}

bool LightsOwner::UsesDualLightmaps()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    // Missing lightmap settings mean no dual lightmaps; the forward variant below answers the same
    // way.
    return settings && settings->GetLightmapsMode() == kLightmapsModeDual;
}

bool LightsOwner::UsesDualLightmapsInForward()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings && settings->IsDualLightmapsInForward();
}

namespace
{
// A static object without state of its own; installing and uninstalling just publish or withdraw
// its address, with nothing to allocate or free.
LightsOwner s_LightsOwner;
} // namespace

void InstallLightsOwner()
{
    SetLightsInterface(&s_LightsOwner);
}

void UninstallLightsOwner()
{
    SetLightsInterface(nullptr);
}
