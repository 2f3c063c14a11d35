#pragma once

// Owner: the camera registry of the lights and scene effects (the lists of
// cameras, the current camera, the game window rectangle). Cameras call it
// when they are enabled, disabled, re-targeted or re-ordered, and read the
// window rectangle their pixel rectangles are measured in.
//
// Null: no registry: cameras are listed nowhere, there is no current camera,
// and the game window rectangle is empty (0, 0, 0, 0). Main thread only.

class Object;

class CameraRegistryInterface
{
public:
    virtual ~CameraRegistryInterface() = default;
    virtual void AddCamera(Object* /*camera*/) {}
    virtual void RemoveCamera(Object* /*camera*/) {}
    // The current camera, or null.
    virtual Object* GetCurrentCamera() { return nullptr; }
    virtual void SetCurrentCamera(Object* /*camera*/) {}
    // The game window rectangle in pixels (bottom-left origin).
    virtual void GetWindowRect(float& x, float& y, float& width, float& height)
    {
        x = y = width = height = 0.0f;
    }
    // The pixel viewport of the camera being drawn (x, y, width, height),
    // written by the camera's render set-up.
    virtual void SetCurrentViewport(const int /*viewport*/[4]) {}
    virtual void GetCurrentViewport(int viewport[4])
    {
        viewport[0] = viewport[1] = viewport[2] = viewport[3] = 0;
    }
    // "OnRenderObject" to the listed behaviours (a camera that has drawn
    // without a replacement shader).
    virtual void InvokeOnRenderObject() {}
};

CameraRegistryInterface& GetCameraRegistryInterface();
void SetCameraRegistryInterface(CameraRegistryInterface* owner);
