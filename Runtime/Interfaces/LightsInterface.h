#pragma once

// Owner: lights and scene effects (the lights of the scene and which of them
// reach a camera's visible renderers). Culling calls it after the nodes are
// culled; the owner fills the culling output's lights set, each visible
// node's light indices and the shadowed-light list (the output's layout is
// the culling subsystem's, which the owner's layer sees).
//
// Null: the scene has no lights: no light is visible, every node's light
// list is empty and nothing casts shadows. Main thread only.

class CullingOutput;
struct SceneCullingParameters;

class LightsInterface
{
public:
    virtual ~LightsInterface() = default;
    // Fills the output's lights set with the lights visible to the camera.
    virtual void CullLights(const SceneCullingParameters& /*parameters*/, CullingOutput& /*output*/) {}
    // Appends to the output's per-node light indices those of the lights
    // affecting visible node `node` (its bounds, matrices and renderer are
    // in the output's node record).
    virtual void FindLightsForNode(CullingOutput& /*output*/, int /*node*/, bool /*lightmappedOrProbeLit*/,
                                   bool /*dualLightmaps*/)
    {
    }
    // Appends the visible, shadowed lights (when the quality level has
    // shadows) to the output's shadowed-light list.
    virtual void CollectShadowedLights(CullingOutput& /*output*/) {}
    // The scene has light probes.
    virtual bool HasLightProbes() { return false; }
    // LightmapSettings m_LightmapsMode is dual (1).
    virtual bool UsesDualLightmaps() { return false; }
    // Dual lightmaps and m_UseDualLightmapsInForward.
    virtual bool UsesDualLightmapsInForward() { return false; }
};

LightsInterface& GetLightsInterface();
void SetLightsInterface(LightsInterface* owner);
