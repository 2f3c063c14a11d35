#pragma once

// CameraRegistry: the process-wide list of the cameras that draw each frame,
// the current camera, the game window rectangle and the current pixel
// viewport, the objects drawn at a render queue (projectors, halos) and the
// scripts that receive "OnRenderObject".
//
// Enabled cameras are kept sorted by depth (equal depths in adding order),
// those with a target texture apart from those that draw to the screen; a
// frame draws the off-screen list first. While the registry draws, cameras
// added or removed (by their own scripts) are only recorded and take effect
// when the render operation ends, removals first.
//
// Cameras are held by instance id and resolved at each use, so a destroyed
// camera is skipped. Main thread only; no locks. The registry is the owner
// of CameraRegistryInterface and CameraInterface (InstallCameraRegistry).

#include <map>
#include <vector>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Rect.h"

class Camera;
class CullingOutput;

// An object drawn by the render loops before the first object of its queue.
class Renderable
{
public:
    virtual ~Renderable() = default;
    virtual void RenderRenderable(const CullingOutput& output) = 0;
};

class CameraRegistry
{
public:
    CameraRegistry();
    ~CameraRegistry();
    CameraRegistry(const CameraRegistry&) = delete;
    CameraRegistry& operator=(const CameraRegistry&) = delete;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void DelayedAddRemoveCameras();

    void RenderOffscreenCameras();
    void RenderCameras();

    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    void SetWindowRect(const Rectf& rect);
    const int* GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const int viewport[4]);

    void AddRenderable(Renderable* renderable, int queue);
    void RemoveRenderable(Renderable* renderable);
    const std::multimap<int, Renderable*>& GetRenderables() const { return m_Renderables; }

    void AddRenderObjectBehaviour(BehaviourListNode& node) { m_RenderObjectScripts.PushBack(node); }
    void InvokeOnRenderObject();

    // The lists as instance ids, for checks.
    const std::vector<int>& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const std::vector<int>& GetOffscreenCameras() const { return m_OffscreenCameras; }
    bool IsRendering() const { return m_Rendering; }

private:
    int m_CurrentCamera = 0;
    std::vector<int> m_OnscreenCameras;
    std::vector<int> m_OffscreenCameras;
    std::vector<int> m_PendingAdditions;
    std::vector<int> m_PendingRemovals;
    bool m_Rendering = false;
    Rectf m_WindowRect;
    int m_CurrentViewport[4];
    std::multimap<int, Renderable*> m_Renderables;
    BehaviourList m_RenderObjectScripts;
};

// The registry; made on first use when the GraphicsSettings class has not
// made it (tests that run without the class).
CameraRegistry& GetCameraRegistry();
// The registry, null when none exists.
CameraRegistry* GetCameraRegistryPtr();

// Makes the registry and installs it as the owner of the cameras' two
// interfaces; removing destroys it and restores the null owners. The
// GraphicsSettings class's initialisation and clean-up call them.
void InstallCameraRegistry();
void RemoveCameraRegistry();
