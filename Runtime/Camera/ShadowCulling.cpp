// The shadow range of a camera and the culling of shadow casters.
//
// The caster hull: with the shadow-range frustum's planes pointing inward, a
// plane "faces the light" when moving from a receiver towards the light
// keeps a point on its inner side (for a directional light: its normal
// points against the light's travel). Every caster of a receiver inside the
// frustum lies inside each facing plane, and inside each plane through a
// silhouette edge (an edge between a facing and a non-facing plane) that
// contains the light's direction or position. Together these bound the
// frustum swept towards the light. The edges are found from the six planes
// themselves: the line where two neighbouring planes meet, and the frustum's
// centre (the mean of its corners) tells which side is inside.

#include "Runtime/Camera/ShadowCulling.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"

namespace
{
// The point of three planes (zero when two are parallel).
Vector3f IntersectThreePlanes(const Plane& a, const Plane& b, const Plane& c)
{
    // Cramer's rule for n.p + d = 0 on three planes: each cross product of two normals is weighted
    // by the third plane's negated distance, and the sum is divided by the triple product. For x =
    // 1, y = 2, z = 3 (distances -1, -2, -3) the determinant is 1 and the point is (1, 2, 3).
    const Vector3f bc = Cross(b.normal, c.normal);
    const float det = Dot(a.normal, bc);
    if (std::fabs(det) < 1e-20f)
        return Vector3f::zero;
    const Vector3f p =
        bc * -a.distance + Cross(c.normal, a.normal) * -b.distance + Cross(a.normal, b.normal) * -c.distance;
    return p / det;
}

// A point of the line where two planes meet; false when they are parallel.
bool PlaneIntersectionLine(const Plane& a, const Plane& b, Vector3f& point, Vector3f& direction)
{
    // The direction is not normalised: for unit normals its length is the sine of the angle
    // between the planes, so the limit below rejects pairs within about a millionth of a radian of
    // parallel.
    direction = Cross(a.normal, b.normal);
    const float lengthSquared = SqrMagnitude(direction);
    if (lengthSquared < 1e-12f)
        return false;
    // n.p + d = 0 for both planes, with p in the span of the two normals.
    const float ha = -a.distance, hb = -b.distance;
    const float aa = Dot(a.normal, a.normal), bb = Dot(b.normal, b.normal), ab = Dot(a.normal, b.normal);
    // Writing the point as s * a.normal + t * b.normal gives two equations in s and t. Their
    // determinant, aa * bb - ab * ab, equals the squared length of the cross product, so the check
    // above also guards this division. For x = 1 and y = 2: ha = 1, hb = 2, ab = 0, point (1, 2,
    // 0).
    point = (a.normal * (ha * bb - hb * ab) + b.normal * (hb * aa - ha * ab)) / lengthSquared;
    return true;
}

// Averages the eight corners, each the meeting point of one side plane, one bottom or top plane
// and one near or far plane. The index arithmetic needs left/right, bottom/top and near/far to be
// adjacent in the plane order.
Vector3f FrustumCentre(const Plane frustum[6])
{
    Vector3f sum = Vector3f::zero;
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z)
                sum += IntersectThreePlanes(frustum[kPlaneFrustumLeft + x], frustum[kPlaneFrustumBottom + y],
                                            frustum[kPlaneFrustumNear + z]);
    return sum * 0.125f;
}

// The neighbouring plane pairs: the side planes in the cyclic order left,
// bottom, right, top, then near and far with each side plane.
const int kNeighbourPairs[12][2] = {{0, 2}, {2, 1}, {1, 3}, {3, 0}, {4, 0}, {4, 1}, {4, 2},
                                    {4, 3}, {5, 0}, {5, 1}, {5, 2}, {5, 3}};

bool PassesLODMask(const SceneCullingParameters& parameters, const SceneNode& node)
{
    // A zero mask exempts the node from the LOD test, so its group index is not looked at.
    if (node.lodMask == 0)
        return true;
    // An index at or past the group count yields no visible levels, which rejects the node instead
    // of reading past the array. With levels 0b011, a node of mask 0b010 passes and one of mask
    // 0b100 does not.
    const uint8_t levels =
        int(node.lodGroupIndex) < parameters.lodGroupCount ? parameters.lodVisibility[node.lodGroupIndex] : 0;
    return (node.lodMask & levels & 0xFFu) != 0;
}

// The planes of a spot light's shadow frustum through the given matrix
// (world-to-light, or world-to-light times a renderer's local-to-world).
void SpotFrustumPlanes(const ShadowCasterLight& light, const Matrix4x4f& toLight, Plane out[6])
{
    // A spot's cone is bounded by a square pyramid, hence the aspect of 1; the near distance is
    // tiny but not zero, because a perspective projection cannot have its near plane at the apex.
    Matrix4x4f projection;
    projection.SetPerspective(light.spotAngle, 1.0f, 0.0001f, light.range);
    Matrix4x4f flip;
    // The projection looks along -z while the light shines along +z in its own space, so z is
    // negated between the two. The product applies right to left: into light space, flip, project.
    // The planes come out in whatever space toLight starts from.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    ExtractProjectionPlanes(projection * flip * toLight, out);
}
} // namespace

float ShadowSphereOffset(float fieldOfView)
{
    // The result is a fraction of the shadow distance: the sphere's centre moves forward by it and
    // the radius shrinks by it. A 60 degree view gives 0.4 * (1 - 60 / 180) = 0.267, a 90 degree
    // view 0.2, and 180 degrees or more 0, which leaves the sphere centred on the camera.
    return 0.4f * std::clamp(1.0f - fieldOfView / 180.0f, 0.0f, 1.0f);
}

bool IsRegularPerspectiveFrustum(const Matrix4x4f& clipToWorld, const Vector3f& apex, float nearPlane,
                                 float farPlane)
{
    // The ratio below divides by the near distance; the negated comparison turns away NaN as well
    // as zero and negative values.
    if (!(nearPlane > 0.0f))
        return false;
    Vector3f corners[8];
    GetFrustumCorners(clipToWorld, corners);
    const float ratio = farPlane / nearPlane;
    for (int i = 0; i < 4; ++i)
    {
        // By similar triangles, a corner offset of (0.5, 0.5, 1) from the apex with near 1 and far
        // 100 must reappear at (50, 50, 100). Corners i and i + 4 are the two ends of one side
        // edge.
        const Vector3f pushed = apex + (corners[i] - apex) * ratio;
        const float edgeSquared = SqrMagnitude(corners[i + 4] - corners[i]);
        // Both sides are squared, so the 0.01 allows a miss of a tenth of the edge's length.
        if (SqrMagnitude(corners[i + 4] - pushed) > 0.01f * edgeSquared)
            return false;
    }
    return true;
}

void PrepareShadowCasterCulling(const Camera& camera, const Vector3f& cameraPosition, ShadowCasterCullingData& data,
                                const SceneCullingParameters& parameters, Shader* replacementShader,
                                int replacementTag, bool hasReplacementTag)
{
    const QualityRenderValues quality = GetQualitySettingsInterface().GetRenderValues();
    // The camera and, further down, the culling parameters are kept by address, so both must
    // outlive the use of this data.
    data.camera = &camera;
    data.cameraPosition = cameraPosition;
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // The camera looks down its negative z axis; normalising matters because the distances below
    // are measured along this vector.
    data.viewDirection = Normalize(-cameraToWorld.GetAxisZ());
    const Rectf viewport = camera.GetScreenViewportRect(false);
    data.viewWidth = viewport.width;
    data.viewHeight = viewport.height;
    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + 32, data.layerCullDistances);
    data.layerCullSpherical = camera.GetLayerCullSpherical();
    data.cameraNear = camera.GetNear();
    data.cameraFar = camera.GetFar();
    data.shadowDistance = std::min(data.cameraFar, quality.shadowDistance);
    // The share of the view depth that has shadows: a far plane of 1000 with a range of 150 gives
    // 0.15. The test keeps a zero far distance from dividing.
    data.farPlaneScale = data.cameraFar > 0.0f ? data.shadowDistance / data.cameraFar : 0.0f;

    data.cameraWorldToClip = camera.GetWorldToClipMatrix();
    Matrix4x4f cullWorldToClip = data.cameraWorldToClip;
    data.cameraClipToWorld = cullWorldToClip;
    data.cameraClipToWorld.Invert_Full();
    // A projection whose side edges do not meet at the camera is replaced, for culling alone, by a
    // plain perspective from the field of view and aspect. cameraWorldToClip keeps the camera's
    // real matrix, while the inverse has to be taken again so that it matches the frustum used for
    // culling.
    if (!IsRegularPerspectiveFrustum(data.cameraClipToWorld, cameraPosition, data.cameraNear, data.cameraFar))
    {
        Matrix4x4f projection;
        projection.SetPerspective(camera.GetFov(), camera.GetAspect(), data.cameraNear, data.cameraFar);
        cullWorldToClip = projection * camera.GetWorldToCameraMatrix();
        data.cameraClipToWorld = cullWorldToClip;
        data.cameraClipToWorld.Invert_Full();
    }
    data.shadowCullWorldToClip = cullWorldToClip;

    ExtractProjectionPlanes(cullWorldToClip, data.cameraFrustumPlanes);
    data.baseFarDistance = Dot(data.viewDirection, cameraPosition);
    // The far plane is rebuilt from the view direction, with its normal pointing back at the
    // camera: a point is inside while its depth along the view is at most the far distance.
    // Looking along +x from x = 10 with far 100, the plane's distance is 110 and x = 110 lies
    // exactly on it.
    data.cameraFrustumPlanes[kPlaneFrustumFar] = Plane(-data.viewDirection, data.baseFarDistance + data.cameraFar);
    std::copy(data.cameraFrustumPlanes, data.cameraFrustumPlanes + 6, data.shadowCullPlanes);
    // The shadow frustum shares the other five planes and only ends earlier, so this must come
    // after the copy, which would otherwise overwrite it.
    data.shadowCullPlanes[kPlaneFrustumFar] = Plane(-data.viewDirection, data.baseFarDistance + data.shadowDistance);

    data.useSphereCulling = quality.shadowProjection == 1;
    if (data.useSphereCulling)
    {
        const float offset = ShadowSphereOffset(camera.GetFov());
        data.shadowCullCenter = cameraPosition + data.viewDirection * (offset * quality.shadowDistance);
        data.shadowCullRadius = (1.0f - offset) * data.shadowDistance;
    }
    else
    {
        data.shadowCullCenter = cameraPosition;
        // Effectively unlimited, yet small enough that its square, 1e30, still fits in a float.
        data.shadowCullRadius = 1e15f;
    }
    data.shadowCullSquareRadius = data.shadowCullRadius * data.shadowCullRadius;
    data.sceneCullParameters = &parameters;
    data.replacementShader = replacementShader;
    data.replacementTag = replacementTag;
    data.hasReplacementTag = hasReplacementTag;
}

bool IsInShadowRange(const ShadowCasterCullingData& data, const AABB& bounds)
{
    // Without the sphere only the far plane is tested, so bounds beside or behind the camera also
    // count as in range.
    if (!data.useSphereCulling)
        return IntersectAABBFrustum(bounds, &data.shadowCullPlanes[kPlaneFrustumFar], 1);
    // A box whose centre lies inside the sphere must touch it, which settles many cases before the
    // fuller box test.
    if (SqrMagnitude(data.shadowCullCenter - bounds.GetCenter()) < data.shadowCullSquareRadius)
        return true;
    return IntersectAABBSphere(bounds, data.shadowCullCenter, data.shadowCullRadius);
}

void CalculateShadowFadeParams(const ShadowCasterCullingData& data, float strength, Vector4f& outFade,
                               Vector4f& outSphere)
{
    const float range = data.shadowDistance;
    const float radius = data.useSphereCulling ? data.shadowCullRadius : range;
    if (radius > 0.0f)
    {
        // Scaling a distance by the third term and adding the fourth gives 0 where the last fifth
        // of the range begins and 1 at the radius. For a range of 100 without a sphere the terms
        // are 0.05 and -4: distance 80 gives 0, 90 gives 0.5, 100 gives 1.
        const float band = 0.2f * range;
        outFade = Vector4f(1.0f - strength, data.cameraFar / range, 1.0f / band, -(radius - band) / band);
    }
    else
        outFade = Vector4f(1.0f - strength, __builtin_inff(), 0.0f, 1.0f);
    // The distance for the fade starts at the sphere's centre or at the camera, matching the
    // radius chosen above.
    const Vector3f centre = data.useSphereCulling ? data.shadowCullCenter : data.cameraPosition;
    outSphere = Vector4f(centre.x, centre.y, centre.z, data.useSphereCulling ? 1.0f : 0.0f);
}

int CalculateShadowCasterCullingPlanes(const Plane frustum[6], const Vector3f& light, bool directional,
                                       Plane outPlanes[kMaxShadowCullingPlanes])
{
    // `facing` marks planes that bound the casters directly; `usable` marks those whose side
    // towards the light is clear enough to form silhouette edges.
    bool facing[6], usable[6];
    int count = 0;
    for (int i = 0; i < 6; ++i)
    {
        if (directional)
        {
            // With light travelling along (0, -1, 0), a bottom plane with normal (0, 1, 0) gives
            // -1 and faces the light, so nothing below it can cast into the frustum. The top plane
            // gives +1 and is left out, since casters may stand above it.
            facing[i] = Dot(frustum[i].normal, light) < 0.0f;
            usable[i] = true;
        }
        else
        {
            // A light on a plane's inner side means that walking from a receiver to the light
            // never leaves that side. A light inside the frustum therefore has all six planes
            // facing and no silhouette edges, and the hull is the frustum itself.
            const float distance = frustum[i].GetDistanceToPoint(light);
            facing[i] = distance > -0.01f;
            // A plane (nearly) through the light makes no silhouette plane
            // with its neighbour: the light's side of it is undecided.
            usable[i] = std::fabs(distance) >= 0.01f;
        }
        if (facing[i] && count < kMaxShadowCullingPlanes)
        {
            Plane plane = frustum[i];
            // A light up to 0.01 outside still counts as facing. The plane is then moved outwards
            // to pass through the light, as otherwise casters in the thin gap between the two
            // would be lost.
            if (!directional && plane.GetDistanceToPoint(light) < 0.0f)
                plane.distance = -Dot(plane.normal, light);
            outPlanes[count++] = plane;
        }
    }

    const Vector3f centre = FrustumCentre(frustum);
    for (const auto& pair : kNeighbourPairs)
    {
        // Stopping early, like skipping a pair below, leaves the hull wider: more casters are
        // kept, and none is lost.
        if (count >= kMaxShadowCullingPlanes)
            break;
        const int a = pair[0], b = pair[1];
        // Two planes that both face the light, or both do not, share no silhouette edge.
        if (facing[a] == facing[b] || !usable[a] || !usable[b])
            continue;
        Vector3f point, direction;
        if (!PlaneIntersectionLine(frustum[a], frustum[b], point, direction))
            continue;
        // The cross product is perpendicular both to the edge and to the line towards the light,
        // so a plane through the edge with this normal contains the light's direction or position.
        Vector3f normal = Cross(direction, directional ? light : light - point);
        const float length = Magnitude(normal);
        // An edge that runs along the light spans no plane with it, and its near-zero normal
        // cannot be normalised.
        if (!(length > 1e-6f))
            continue;
        normal = normal / length;
        Plane plane;
        plane.SetNormalAndPosition(normal, point);
        // The order of the cross product does not say which side is inside. The frustum's centre
        // has to be, so a plane that puts it outside is negated in both normal and distance.
        if (plane.GetDistanceToPoint(centre) < 0.0f)
            plane = Plane(-plane.normal, -plane.distance);
        outPlanes[count++] = plane;
    }
    return count;
}

// One array per node list, each given the culling memory label; the initialisers have to keep pace
// with kCullingNodeListCount.
ShadowCasterCullResult::ShadowCasterCullResult()
    : visible {dynamic_array<int>(kMemCulling), dynamic_array<int>(kMemCulling), dynamic_array<int>(kMemCulling),
               dynamic_array<int>(kMemCulling), dynamic_array<int>(kMemCulling)}
{
}

void ShadowCasterCullResult::Clear()
{
    for (int i = 0; i < kCullingNodeListCount; ++i)
    {
        visible[i].resize_uninitialized(0);
        // The list copies are reset along with the indices, so that no index or node pointer of an
        // earlier cull survives.
        lists[i] = CullingNodeList();
    }
}

bool IsShadowCasterCandidate(const ShadowCasterCullingData& data, const SceneNode& node, const AABB& bounds,
                             uint32_t layerMask, bool excludeLightmapped)
{
    const BaseRenderer* renderer = node.renderer;
    if (!renderer || node.removalPending || !renderer->GetCastShadows())
        return false;
    if (excludeLightmapped && renderer->IsLightmapped())
        return false;
    // Masking keeps the layer within 0 to 31, valid both for the shift and for the 32 entries of
    // the distance table.
    const int layer = node.layer & 31;
    if ((layerMask & (1u << layer)) == 0)
        return false;
    const float distance = data.layerCullDistances[layer];
    // Zero stands for no limit on this layer, not for a distance of nothing.
    if (distance == 0.0f)
        return true;
    // The spherical form measures to the centre of the bounds, whereas the planar form below
    // accepts a box as soon as part of it is near enough.
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.GetCenter() - data.cameraPosition) <= distance * distance;
    const Plane plane(-data.viewDirection, data.baseFarDistance + distance);
    return IntersectAABBFrustum(bounds, &plane, 1);
}

// Runs each node of each list through the caster hull, then the LOD and renderer checks, then the
// light's own volume. The surviving indices stay in ascending order and are valid only for the
// list copied beside them. Without culling parameters the result is left empty.
void CullShadowCasters(const ShadowCasterLight& light, const ShadowCasterCullingData& data, bool excludeLightmapped,
                       ShadowCasterCullResult& result)
{
    result.Clear();
    const SceneCullingParameters* parameters = data.sceneCullParameters;
    if (!parameters)
        return;
    const int type = light.type;
    const bool directional = type == kShadowLightDirectional;
    const Vector3f lightVector = directional ? light.direction : light.position;
    Plane planes[kMaxShadowCullingPlanes];
    // The hull is built from the planes that end at the shadow range, not at the camera's far
    // plane, so casters that matter only to more distant receivers drop out.
    const int planeCount = CalculateShadowCasterCullingPlanes(data.shadowCullPlanes, lightVector, directional, planes);

    Plane spotPlanes[6];
    const Matrix4x4f& worldToLight = light.worldToLight;
    if (type == kShadowLightSpot)
        SpotFrustumPlanes(light, worldToLight, spotPlanes);
    // A layer has to be enabled in the camera's mask and in the light's.
    const uint32_t layerMask = parameters->cullingMask & light.cullingMask;

    for (int listIndex = 0; listIndex < kCullingNodeListCount; ++listIndex)
    {
        const CullingNodeList& list = parameters->nodeLists[listIndex];
        result.lists[listIndex] = list;
        dynamic_array<int>& visible = result.visible[listIndex];
        for (int i = 0; i < list.count; ++i)
        {
            const AABB& bounds = list.bounds[i];
            if (!IntersectAABBFrustum(bounds, planes, planeCount))
                continue;
            const SceneNode& node = list.nodes[i];
            // This check also establishes that node.renderer is not null, which the spot branch
            // relies on.
            if (!PassesLODMask(*parameters, node) ||
                !IsShadowCasterCandidate(data, node, bounds, layerMask, excludeLightmapped))
                continue;
            if (type == kShadowLightPoint && !IntersectAABBSphere(bounds, light.position, light.range))
                continue;
            if (type == kShadowLightSpot)
            {
                // The cheaper test uses the world box and the planes computed once per light,
                // before any planes are built for this renderer.
                if (!IntersectAABBFrustumFull(bounds, spotPlanes))
                    continue;
                const TransformInfo& transform = node.renderer->GetTransformInfo();
                Plane localPlanes[6];
                // The world box of a rotated renderer can be much larger than the object.
                // Appending the renderer's local-to-world matrix yields the same spot frustum in
                // its local space, where the tighter local box can be tested.
                SpotFrustumPlanes(light, worldToLight * transform.worldMatrix, localPlanes);
                if (!IntersectAABBFrustumFull(transform.localAABB, localPlanes))
                    continue;
            }
            visible.push_back(i);
        }
    }
    if (directional && parameters->useOcclusion)
        CullShadowCastersWithOcclusion(light, data, result);
}

void CullShadowCastersWithOcclusion(const ShadowCasterLight&, const ShadowCasterCullingData&, ShadowCasterCullResult&)
{
    // The occlusion runtime's directional caster query (its shadow-caster
    // cull buffer) is not built; every frustum-culled caster stays.
}
