#pragma once

// The light registry (every enabled and active Light, in the order they were
// listed) and the per-camera light culling over it: CullLights turns the
// registered lights into the camera's VisibleLightSet, CollectNodeLights
// lists the visible lights that reach one renderer. LightsOwner is the
// lights' side of LightsInterface, through which scene culling calls both;
// the engine installs it at start-up.
//
// The registry exists while the RenderSettings class is initialised
// (CreateLightRegistry / DestroyLightRegistry). Main thread only; no locks.

#include <vector>

#include "Runtime/Camera/VisibleLights.h"
#include "Runtime/Interfaces/LightsInterface.h"
#include "Runtime/Lighting/Light.h"

class LightRegistry
{
public:
    LightRegistry();
    ~LightRegistry();
    LightRegistry(const LightRegistry&) = delete;
    LightRegistry& operator=(const LightRegistry&) = delete;

    // Unlinks the light when linked, then links it last.
    void AddLight(Light& light);
    // Unlinks when linked (both links null afterwards).
    void RemoveLight(Light& light);
    // The lights of the type whose culling mask has bit (layer & 31).
    std::vector<Light*> GetLights(int type, int layer) const;

    // Registry order.
    template <class Function>
    void ForEach(Function&& function) const
    {
        for (LightListNode* node = m_Head.next; node != &m_Head;)
        {
            LightListNode* next = node->next; // the function may unlink the light
            function(*Light::FromListNode(node));
            node = next;
        }
    }
    int GetCount() const;

private:
    mutable LightListNode m_Head;
};

void CreateLightRegistry();
void DestroyLightRegistry();
// Null while the RenderSettings class is not initialised.
LightRegistry* GetLightRegistryPtr();
LightRegistry& GetLightRegistry();

// What light culling reads of the camera beyond the scene culling
// parameters. With no shadow culling data the shadow distance is 0 (no light
// is within shadow range).
struct LightCullingCamera
{
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    uint32_t cullingMask = ~0u;
    Vector3f position;
    Vector3f viewDirection = Vector3f(0.0f, 0.0f, 1.0f);
    Matrix4x4f worldToClip;
    float shadowDistance = 0.0f;
};

// Near and far clip, view direction and position from the parameters'
// frustum planes and camera position (the frustum's near plane faces along
// the view, its far plane back).
LightCullingCamera MakeLightCullingCamera(const SceneCullingParameters& parameters);

// Fills the (emptied) set with the registered lights the camera can see.
void CullLights(const SceneCullingParameters& parameters, const LightCullingCamera& camera, VisibleLightSet& out);

// Appends to out the indices of the set's lights that reach the node.
void CollectNodeLights(const VisibleLightSet& lights, const AABB& worldBounds, const AABB& localBounds,
                       const Matrix4x4f& localToWorld, float invScale, int rendererType, uint32_t layerMask,
                       bool lightmapped, bool dualLightmaps, dynamic_array<int>& out);

// The screen rectangle (normalized 0..1) of a spot or point light's volume;
// false when every part of it lies behind the near plane.
bool CalculateLightScreenRect(const Matrix4x4f& worldToClip, const Light& light, const Matrix4x4f& lightToWorld,
                              Rectf& outRect);

// The main directional light among count lights (its index), -1 for none.
int FindMainDirectionalLight(Light* const* lights, int count);

class LightsOwner : public LightsInterface
{
public:
    void CullLights(const SceneCullingParameters& parameters, CullingOutput& output) override;
    void FindLightsForNode(CullingOutput& output, int node, bool lightmappedOrProbeLit, bool dualLightmaps) override;
    void CollectShadowedLights(CullingOutput& output) override;
    // From the scene's LightmapSettings: probes with at least one cell, the
    // dual mode, dual lightmaps in forward.
    bool HasLightProbes() override;
    bool UsesDualLightmaps() override;
    bool UsesDualLightmapsInForward() override;
};

// Installs the lights' owner (engine start-up); the null owner again on
// uninstall.
void InstallLightsOwner();
void UninstallLightsOwner();
