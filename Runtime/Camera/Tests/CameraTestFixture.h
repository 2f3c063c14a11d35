/*
 * Builds a small running engine around each test and gives the tests objects whose callbacks they
 * can observe. SetUp resets the engine, starts the class system with the camera classes and the
 * probe added, then installs the fake camera registry; TearDown undoes this. The static helpers
 * create game objects and attach a camera or a probe to them. A probe joins the scene through
 * EnterScene, and from then on its callbacks append "name:event" strings to one shared list. The
 * hooks let a test run its own code in the middle of a callback.
 */
#pragma once

// A fresh class registry per test with the real Camera and LODGroup classes
// and a probe renderer (class 23, under Renderer) that implements the
// renderer part and the scene link with fixed local bounds, records its
// visibility callbacks, and may run a hook on "OnWillRenderObject".

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Serialize/Tests/LogCapture.h"

namespace cameratest
{
// One object plays three roles: the component that the game object holds, the renderer part whose
// m_TransformInfo it fills, and the link through which the scene and a LOD group reach it. The
// fields handle and lodGroup record where the probe is listed at the moment.
class ProbeRenderer : public Kavio::Component, public BaseRenderer, public SceneRendererLink
{
public:
    static constexpr int kProbeClassID = 23;
    ProbeRenderer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), BaseRenderer(kRendererMesh) {}
    ~ProbeRenderer() override
    {
        // A renderer being destroyed leaves its group's cache first.
        if (lodGroup)
            lodGroup->RemoveRendererFromCache(*this);
        LeaveScene();
    }
    int GetClassID() const override { return kProbeClassID; }

    // BaseRenderer
    void Render(int, const VertexChannelBindings&) override {}
    void UpdateTransformInfo() override
    {
        ++transformUpdates;
        // Without a game object or a transform the matrix is the identity, so the world bounds
        // then equal the local ones.
        const Transform* transform = GetGameObjectPtr() ? GetGameObject().QueryTransform() : nullptr;
        m_TransformInfo.worldMatrix = transform ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
        m_TransformInfo.localAABB = localBounds;
        m_TransformInfo.worldAABB = TransformAABB(localBounds, m_TransformInfo.worldMatrix);
        m_TransformInfo.invScale = 1.0f;
    }
    void SendBecameVisible() override
    {
        BaseRenderer::SendBecameVisible();
        Events().push_back(name + ":visible");
    }
    void SendBecameInvisible() override
    {
        BaseRenderer::SendBecameInvisible();
        Events().push_back(name + ":invisible");
    }
    int GetLayer() const override { return GetGameObjectPtr() ? int(GetGameObject().GetLayer()) : 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }

    // SceneRendererLink
    BaseRenderer& GetBaseRenderer() override { return *this; }
    Object& GetRendererObject() override { return *this; }
    SceneHandle GetSceneHandle() const override { return handle; }
    void SetSceneHandle(SceneHandle h) override { handle = h; }
    LODGroup* GetLODGroup() const override { return lodGroup; }
    void SetLODGroup(LODGroup* group) override { lodGroup = group; }
    bool GetBoundsForLODGroup(AABB& bounds, Matrix4x4f& localToWorld) override
    {
        // These values come straight from the transform and not from m_TransformInfo, so a call
        // neither depends on MarkMoved nor raises transformUpdates.
        bounds = localBounds;
        const Transform* transform = GetGameObjectPtr() ? GetGameObject().QueryTransform() : nullptr;
        localToWorld = transform ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
        return true;
    }

    // The transform moved: the cached block is refreshed at its next read.
    void MarkMoved() { m_TransformDirty = true; }
    // Joins the scene with its group's LOD state, as a renderer does.
    void EnterScene()
    {
        // Call this only while the probe is out of the scene: the new handle overwrites the old
        // one, and LeaveScene needs the old one to remove its node.
        handle = GetSceneNodeRegistry().AddRenderer(*this);
        if (handle == kInvalidSceneHandle)
            return;
        // The probe copies willRender and its group's index and mask into the node here only, so
        // both must be set beforehand. NewRenderer takes enterScene = false for that: a test can
        // fill in the probe first and then call EnterScene itself.
        SceneNode& node = GetSceneNodeRegistry().GetNode(handle);
        node.willRender = willRender ? 1 : 0;
        if (lodGroup)
            lodGroup->GetLODInfo(*this, node.lodGroupIndex, node.lodMask);
    }
    void LeaveScene()
    {
        if (handle == kInvalidSceneHandle)
            return;
        GetSceneNodeRegistry().RemoveRenderer(handle);
        // Clearing the handle makes a second call return early, including the one from the
        // destructor.
        handle = kInvalidSceneHandle;
    }

    std::string name;
    AABB localBounds = AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f));
    SceneHandle handle = kInvalidSceneHandle;
    LODGroup* lodGroup = nullptr;
    bool willRender = false;
    int transformUpdates = 0;
    std::function<void(ProbeRenderer&)> onWillRender;

    static std::vector<std::string>& Events()
    {
        // All probes write to this one list, so it also shows the order of events between
        // different probes. It outlives a test, and SetUp therefore empties it.
        static std::vector<std::string> s_Events;
        return s_Events;
    }
    static void Register()
    {
        // The parent goes in first, because the registration below names it as the base class.
        EnsureClassRegistered(int(ClassID::Renderer));
        Object::RegisterClass(kProbeClassID, int(ClassID::Renderer), "MeshRenderer", sizeof(ProbeRenderer),
                              ProduceObjectOfClass<ProbeRenderer>, false);
    }
    // "OnPreCull" of the camera on the probe's game object.
    static std::function<void(ProbeRenderer&)>& OnPreCull()
    {
        // One hook serves all probes, unlike onWillRender, which belongs to a single probe. It is
        // static as well, so SetUp and TearDown both clear it; a lambda left behind could refer to
        // locals of a test that has ended.
        static std::function<void(ProbeRenderer&)> s_Hook;
        return s_Hook;
    }
    static void HandlePreCull(Object* receiver, int, MessageData&)
    {
        // The cast holds because the fixture registers this handler for kProbeClassID alone.
        ProbeRenderer* self = static_cast<ProbeRenderer*>(receiver);
        Events().push_back(self->name + ":precull");
        if (OnPreCull())
            OnPreCull()(*self);
    }
    static void HandleWillRender(Object* receiver, int, MessageData&)
    {
        ProbeRenderer* self = static_cast<ProbeRenderer*>(receiver);
        Events().push_back(self->name + ":willrender");
        if (self->onWillRender)
            self->onWillRender(*self);
    }
};

// The camera registry as the tests see it: a 640 x 480 window at (10, 20),
// the cameras in the order they were added, a current camera.
class TestCameraRegistry : public CameraRegistryInterface
{
public:
    void AddCamera(Object* camera) override
    {
        cameras.push_back(camera);
        events.push_back("add");
    }
    void RemoveCamera(Object* camera) override
    {
        // This drops each matching entry and accepts a camera that is not listed; "remove" is
        // recorded in either case.
        std::erase(cameras, camera);
        events.push_back("remove");
    }
    Object* GetCurrentCamera() override { return current; }
    void SetCurrentCamera(Object* camera) override { current = camera; }
    void GetWindowRect(float& x, float& y, float& width, float& height) override
    {
        x = window.x;
        y = window.y;
        width = window.width;
        height = window.height;
    }
    std::vector<Object*> cameras;
    std::vector<std::string> events;
    Object* current = nullptr;
    // The offset is not zero, so a rectangle in window coordinates can be told from one that
    // starts at (0, 0). Tests may change it at any time, since GetWindowRect reads it anew at each
    // call.
    Rectf window = Rectf(10.0f, 20.0f, 640.0f, 480.0f);
};

class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes before Listen, so anything it logs is not captured for Logged.
        ResetEngineStateForTests();
        m_Log.Listen();
        ProbeRenderer::Events().clear();
        ProbeRenderer::OnPreCull() = nullptr;
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterCameraClass();
                RegisterSceneSettingsClass();
                RegisterLODGroupClass();
                RegisterWindZoneClass();
                RegisterClassImplementation(ProbeRenderer::kProbeClassID,
                                            ClassCallbacks {ProbeRenderer::Register, nullptr, nullptr, nullptr});
            }
            void AfterInitializeClasses() override
            {
                RegisterMessageHandler(ProbeRenderer::kProbeClassID, kWillRenderObject, ProbeRenderer::HandleWillRender,
                                       kWillRenderObject.parameterKind);
                RegisterMessageHandler(ProbeRenderer::kProbeClassID, kPreCull, ProbeRenderer::HandlePreCull,
                                       kPreCull.parameterKind);
                GameObjectClassStartup::AfterInitializeClasses();
            }
        } startup;
        RunClassStartup(startup);
        SetCameraRegistryInterface(&m_Registry);
    }
    void TearDown() override
    {
        ProbeRenderer::OnPreCull() = nullptr;
        // gtest calls TearDown before it destroys the fixture, so m_Log and m_Registry still exist
        // for whatever the reset calls.
        ResetEngineStateForTests();
    }

    size_t Logged(const std::string& text) const { return m_Log.Count(text); }

    static Kavio::GameObject& NewObject(const char* name, const Vector3f& position = Vector3f::zero)
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->QueryTransform()->SetPosition(position);
        return *go;
    }
    static Camera& NewCamera(const Vector3f& position = Vector3f::zero)
    {
        Kavio::GameObject& go = NewObject("Camera", position);
        return *static_cast<Camera*>(AddComponent(go, int(ClassID::Camera)));
    }
    // A probe on its own game object at `position`, in the scene.
    static ProbeRenderer& NewRenderer(const char* name, const Vector3f& position, bool enterScene = true)
    {
        Kavio::GameObject& go = NewObject(name, position);
        std::string error;
        ProbeRenderer* renderer =
            static_cast<ProbeRenderer*>(AddComponentUnchecked(ProbeRenderer::kProbeClassID, go, nullptr, &error));
        renderer->name = name;
        if (enterScene)
            renderer->EnterScene();
        return *renderer;
    }

    LogCapture m_Log;
    TestCameraRegistry m_Registry;
};
} // namespace cameratest
