#pragma once

// Owner: cameras and the scene-node registry (culling and render loops).
// Null: no camera and no scene node, so a frame renders nothing and the
// registry's passes have nothing to do. Main thread only.

class CameraInterface
{
public:
    virtual ~CameraInterface() = default;
    // The cameras that render into textures, then the others.
    virtual void RenderOffscreenCameras() {}
    virtual void RenderCameras() {}
    // The scene-node registry's pass at the start of the frame's work and at
    // its end.
    virtual void UpdateSceneNodes() {}
    virtual void EndOfFrameSceneNodes() {}
};

CameraInterface& GetCameraInterface();
void SetCameraInterface(CameraInterface* owner);
