#pragma once

// Owner: cameras and the scene-node registry (culling and render loops).
// Null: no camera and no scene node, so a frame renders nothing and the
// registry's passes have nothing to do: the registry lists no OnRenderObject
// behaviour and no camera keeps an image filter. Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"

class BehaviourListNode;
class Object;
namespace Kavio
{
class GameObject;
}

// An image filter a script behaviour puts on its game object's camera: the
// camera calls it with its source and destination render textures (null for
// the back buffer) after rendering. Removal matches behaviour and callback.
struct CameraImageFilter
{
    typedef void (*Callback)(Object* behaviour, Object* source, Object* destination);
    Object* behaviour = nullptr;
    Callback callback = nullptr;
    bool transformsToLDR = false;
    bool opaque = false;
};

// What passes that copy the screen (grab passes) read of the camera that is
// rendering.
struct CurrentCameraView
{
    Rectf screenViewportRect; // the pixel rectangle, the window's offset ignored
    Rectf pixelRect;          // the rectangle the camera draws into on its target
    Matrix4x4f projection;
    bool hdr = false; // renders in high dynamic range
};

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
    // Script behaviours with OnRenderObject: the registry appends the node
    // and calls each listed behaviour's CallOnRenderObject after a camera
    // rendered; the behaviour unlinks the node itself when it leaves its
    // lists.
    virtual void AddRenderObjectBehaviour(BehaviourListNode& /*node*/) {}
    // The image filters of the Camera component of the game object (nothing
    // when it has none).
    virtual void AddImageFilter(Kavio::GameObject& /*gameObject*/, const CameraImageFilter& /*filter*/) {}
    virtual void RemoveImageFilter(Kavio::GameObject& /*gameObject*/, const CameraImageFilter& /*filter*/) {}
    // The current camera's view; false when no camera is rendering.
    virtual bool GetCurrentCameraView(CurrentCameraView& /*out*/) { return false; }
};

CameraInterface& GetCameraInterface();
void SetCameraInterface(CameraInterface* owner);
