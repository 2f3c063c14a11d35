#pragma once

// Seeded boxes as scene nodes for shadow-caster culling, and the shadow
// data of a camera at the origin looking down +z (60 degrees, aspect 4:3,
// near 0.3, far 1000, shadow distance 20), shared by the caster-culling
// tests and benchmark.

#include <random>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/ShadowCulling.h"

namespace shadowculltest
{
class BoxRenderer final : public BaseRenderer
{
public:
    BoxRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const VertexChannelBindings&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
};

struct CasterScene
{
    std::vector<BoxRenderer> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    SceneCullingParameters parameters;
    ShadowCasterCullingData data;

    CasterScene(int count, unsigned seed, float spread)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> coordinate(-spread, spread), extent(0.1f, 2.0f);
        renderers.resize(size_t(count));
        nodes.resize(size_t(count));
        bounds.resize(size_t(count));
        for (int i = 0; i < count; ++i)
        {
            nodes[size_t(i)].renderer = &renderers[size_t(i)];
            // One draw after the other (argument order is the compiler's).
            float v[6];
            for (int k = 0; k < 3; ++k)
                v[k] = coordinate(random);
            for (int k = 3; k < 6; ++k)
                v[k] = extent(random);
            bounds[size_t(i)] = AABB(Vector3f(v[0], v[1], v[2]), Vector3f(v[3], v[4], v[5]));
        }
        parameters.cullingMask = ~0u;
        parameters.nodeLists[kDynamicNodes].nodes = nodes.data();
        parameters.nodeLists[kDynamicNodes].bounds = bounds.data();
        parameters.nodeLists[kDynamicNodes].count = count;

        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, 4.0f / 3.0f, 0.3f, 1000.0f);
        view.SetScale(Vector3f(1.0f, 1.0f, -1.0f)); // looking down +z
        data.cameraWorldToClip = projection * view;
        data.viewDirection = Vector3f(0.0f, 0.0f, 1.0f);
        data.cameraNear = 0.3f;
        data.cameraFar = 1000.0f;
        data.shadowDistance = 20.0f;
        ExtractProjectionPlanes(data.cameraWorldToClip, data.cameraFrustumPlanes);
        std::copy(data.cameraFrustumPlanes, data.cameraFrustumPlanes + 6, data.shadowCullPlanes);
        data.shadowCullPlanes[kPlaneFrustumFar] = Plane(Vector3f(0.0f, 0.0f, -1.0f), 20.0f);
        data.sceneCullParameters = &parameters;
    }
};
} // namespace shadowculltest
