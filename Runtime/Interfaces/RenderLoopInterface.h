#pragma once

// Owner: the render loops (a camera's render-object lists, the forward loop,
// the skybox between the opaque and transparent queues). A camera keeps one
// render loop for its life and hands it each culled frame; the camera's
// clear reaches the skybox through here too.
//
// Null: no loop is made and nothing is drawn: a camera still clears, sends
// its render messages and publishes its shader values, and has no skybox
// material. Main thread only; the owner never calls back into a camera
// other than the one it is drawing.

class Camera;
class CullingOutput;
class Material;
class Shader;
struct CameraRenderLoop;

class RenderLoopInterface
{
public:
    virtual ~RenderLoopInterface() = default;
    // The camera's loop, made with the camera and deleted with it; null
    // from the null owner.
    virtual CameraRenderLoop* CreateCameraRenderLoop(Camera& /*camera*/) { return nullptr; }
    virtual void DeleteCameraRenderLoop(CameraRenderLoop* /*loop*/) {}
    // Draws the culled output with the rendering path (2 deferred lighting,
    // 1 forward, others vertex-lit).
    virtual void DoRenderLoop(CameraRenderLoop& /*loop*/, int /*renderingPath*/, CullingOutput& /*output*/,
                              bool /*suppressQueueCallbacks*/)
    {
    }
    // The temporary targets of the last render go back to the pool.
    virtual void ReleaseTempTargets(CameraRenderLoop& /*loop*/) {}
    // The material of an enabled skybox on the camera's game object, else
    // the scene's skybox material; null when none.
    virtual Material* GetSkyboxMaterial(Camera& /*camera*/) { return nullptr; }
    // Draws the skybox material around the camera.
    virtual void RenderSkybox(Material* /*skybox*/, Camera& /*camera*/) {}
    // Draws the output's visible nodes again with the replacement shader,
    // its sub-shader chosen per material by the tag (the depth textures).
    virtual void RenderNodesWithReplacementShader(const CullingOutput& /*output*/, Shader* /*replacement*/,
                                                  const char* /*tag*/)
    {
    }
};

RenderLoopInterface& GetRenderLoopInterface();
void SetRenderLoopInterface(RenderLoopInterface* owner);
