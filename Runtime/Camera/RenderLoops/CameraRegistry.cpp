/*
 * Decides which cameras draw, in what order, and when changes to that order take effect. AddCamera
 * and RemoveCamera edit the sorted id lists directly, or only record the request while m_Rendering
 * is set; both render passes clear the flag and then replay the records through the same two
 * methods. CameraRegistryOwner holds the one registry and forwards two interfaces to it, turning
 * plain objects into cameras on the way in.
 */
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"

#include <algorithm>
#include <memory>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Interfaces/CameraInterface.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
// Id 0 stands for no camera. The class check guards the cast, since an id is only a number and may
// name an object of another class.
Camera* ResolveCamera(int id)
{
    Object* object = id ? Object::FindByInstanceID(id) : nullptr;
    return object && object->IsDerivedFrom(int(ClassID::Camera)) ? static_cast<Camera*>(object) : nullptr;
}

void Erase(std::vector<int>& list, int id) { list.erase(std::remove(list.begin(), list.end(), id), list.end()); }

// Restores the registry's current viewport when the off-screen pass ends.
struct SavedViewport
{
    explicit SavedViewport(CameraRegistry& registry) : m_Registry(registry)
    {
        std::copy(registry.GetCurrentViewport(), registry.GetCurrentViewport() + 4, m_Viewport);
    }
    ~SavedViewport() { m_Registry.SetCurrentViewport(m_Viewport); }
    CameraRegistry& m_Registry;
    int m_Viewport[4];
};

void CullAndRender(Camera& camera)
{
    CullingOutput output;
    if (!camera.GetEnabled())
        return;
    // The id is taken before culling, because the reference may be dead once the scripts have run.
    const int id = camera.GetInstanceID();
    camera.CullForFrame(output);
    // A pre-cull or will-render script may have disabled the camera, or
    // destroyed it.
    Camera* culled = ResolveCamera(id);
    if (culled && culled->GetEnabled())
        culled->Render(output, kRenderFlagSetRenderTarget);
}
} // namespace

CameraRegistry::CameraRegistry() : m_WindowRect(0.0f, 0.0f, 128.0f, 128.0f), m_CurrentViewport {0, 0, 128, 128} {}

CameraRegistry::~CameraRegistry()
{
    // The registry does not own the nodes, so it unlinks them before its list goes away; a node
    // left linked would point into freed memory.
    while (BehaviourListNode* node = m_RenderObjectScripts.Front())
        node->RemoveFromList();
}

void CameraRegistry::AddCamera(Camera* camera)
{
    const int id = camera ? camera->GetInstanceID() : 0;
    if (m_Rendering)
    {
        // The latest request wins: a removal followed by an addition in the same pass leaves just
        // the addition. RemoveCamera does the reverse, so an id is never pending in both lists.
        Erase(m_PendingRemovals, id);
        m_PendingAdditions.push_back(id);
        return;
    }
    // Erasing first makes a second call a move: a camera whose depth or target texture has changed
    // lands in the right list and place, without a duplicate.
    Erase(m_OnscreenCameras, id);
    Erase(m_OffscreenCameras, id);
    Erase(m_PendingAdditions, id);
    Erase(m_PendingRemovals, id);
    if (!camera)
        return;
    std::vector<int>& list = camera->GetTargetTexture() ? m_OffscreenCameras : m_OnscreenCameras;
    auto at = list.begin();
    for (; at != list.end(); ++at)
    {
        const Camera* other = ResolveCamera(*at);
        // The strict comparison puts a camera of depth 1 into 0, 1, 1, 2 just before the 2. Ids
        // that no longer resolve are stepped over.
        if (other && other->GetDepth() > camera->GetDepth())
            break;
    }
    list.insert(at, id);
}

void CameraRegistry::RemoveCamera(Camera* camera)
{
    const int id = camera ? camera->GetInstanceID() : 0;
    Erase(m_PendingAdditions, id);
    Erase(m_PendingRemovals, id);
    // The lists stay untouched while a pass walks them by index; erasing here would make it skip a
    // camera.
    if (m_Rendering)
        m_PendingRemovals.push_back(id);
    else
    {
        Erase(m_OnscreenCameras, id);
        Erase(m_OffscreenCameras, id);
    }
    // Falls back to the first on-screen camera, or to none. Id 0 is excluded, as it would match a
    // registry that has no current camera.
    if (id != 0 && m_CurrentCamera == id)
        m_CurrentCamera = m_OnscreenCameras.empty() ? 0 : m_OnscreenCameras.front();
}

// Must run with m_Rendering cleared, or the replayed calls would only be recorded again.
void CameraRegistry::DelayedAddRemoveCameras()
{
    std::vector<int> removals;
    // The records are swapped out first because RemoveCamera and AddCamera erase from the pending
    // lists, which would invalidate a loop over them.
    removals.swap(m_PendingRemovals);
    for (int id : removals)
        if (Camera* camera = ResolveCamera(id))
            RemoveCamera(camera);
    std::vector<int> additions;
    additions.swap(m_PendingAdditions);
    for (int id : additions)
        if (Camera* camera = ResolveCamera(id))
            AddCamera(camera);
}

void CameraRegistry::RenderOffscreenCameras()
{
    m_Rendering = true;
    {
        SavedViewport saved(*this);
        // The list does not change while rendering: additions are pending.
        for (size_t i = 0; i < m_OffscreenCameras.size(); ++i)
        {
            Camera* camera = ResolveCamera(m_OffscreenCameras[i]);
            // Set before culling, so scripts called during culling or rendering find their camera
            // as the current one.
            m_CurrentCamera = camera ? camera->GetInstanceID() : 0;
            if (camera)
                CullAndRender(*camera);
        }
    }
    m_Rendering = false;
    DelayedAddRemoveCameras();
}

void CameraRegistry::RenderCameras()
{
    m_Rendering = true;
    SceneNodeRegistry& nodes = GetSceneNodeRegistry();
    for (size_t i = 0; i < m_OnscreenCameras.size(); ++i)
    {
        Camera* camera = ResolveCamera(m_OnscreenCameras[i]);
        m_CurrentCamera = camera ? camera->GetInstanceID() : 0;
        // A stereo device takes both eyes of a screen camera; the stereo
        // render culls each eye itself.
        if (camera && camera->GetEnabled() && camera->GetStereoEnabled() && !camera->GetTargetTexture())
            camera->RenderStereoDefault(kRenderFlagSetRenderTarget);
        else if (camera)
            CullAndRender(*camera);
        // By now the camera's culling output in CullAndRender has gone out of scope, so nodes
        // whose removal was put off can go before the next camera culls.
        nodes.ProcessDeferredRemovals();
    }
    m_Rendering = false;
    DelayedAddRemoveCameras();
}

Camera* CameraRegistry::GetCurrentCamera() const { return ResolveCamera(m_CurrentCamera); }

void CameraRegistry::SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera ? camera->GetInstanceID() : 0; }

void CameraRegistry::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    // Off-screen cameras are left alone, and so is a camera whose aspect was set explicitly.
    for (int id : m_OnscreenCameras)
        if (Camera* camera = ResolveCamera(id))
            if (camera->IsImplicitAspect())
                camera->ResetAspect();
}

void CameraRegistry::SetCurrentViewport(const int viewport[4]) { std::copy(viewport, viewport + 4, m_CurrentViewport); }

void CameraRegistry::AddRenderable(Renderable* renderable, int queue)
{
    // Removing first keeps an object in one queue at a time, so adding it again moves it.
    RemoveRenderable(renderable);
    m_Renderables.emplace(queue, renderable);
}

void CameraRegistry::RemoveRenderable(Renderable* renderable)
{
    // The map is keyed by queue and the caller gives none, so the whole map is searched.
    for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == renderable ? m_Renderables.erase(it) : std::next(it);
}

void CameraRegistry::InvokeOnRenderObject()
{
    if (m_RenderObjectScripts.Empty())
        return;
    // The walk's own list: a node a callback unlinks is not visited, one it
    // links in joins the registry's list and waits for the next walk.
    BehaviourList walk;
    walk.SpliceBack(m_RenderObjectScripts);
    while (BehaviourListNode* node = walk.Front())
    {
        // The node goes back before its script is called: the walk gets shorter with each turn,
        // and a callback that unlinks or destroys its own script finds the node in the registry's
        // list. The order of the scripts is kept.
        m_RenderObjectScripts.PushBack(*node);
        Behaviour* owner = node->GetOwner();
        if (owner && owner->IsDerivedFrom(int(ClassID::MonoBehaviour)))
            static_cast<MonoBehaviour*>(owner)->CallOnRenderObject();
    }
}

// --- The owners of the cameras' interfaces --------------------------------------------------------

namespace
{
class CameraRegistryOwner final : public CameraRegistryInterface, public CameraInterface
{
public:
    // CameraRegistryInterface
    void AddCamera(Object* camera) override { m_Registry.AddCamera(AsCamera(camera)); }
    void RemoveCamera(Object* camera) override { m_Registry.RemoveCamera(AsCamera(camera)); }
    Object* GetCurrentCamera() override { return m_Registry.GetCurrentCamera(); }
    void SetCurrentCamera(Object* camera) override { m_Registry.SetCurrentCamera(AsCamera(camera)); }
    void GetWindowRect(float& x, float& y, float& width, float& height) override
    {
        const Rectf& r = m_Registry.GetWindowRect();
        x = r.x;
        y = r.y;
        width = r.width;
        height = r.height;
    }
    void SetCurrentViewport(const int viewport[4]) override { m_Registry.SetCurrentViewport(viewport); }
    void GetCurrentViewport(int viewport[4]) override
    {
        std::copy(m_Registry.GetCurrentViewport(), m_Registry.GetCurrentViewport() + 4, viewport);
    }
    void InvokeOnRenderObject() override { m_Registry.InvokeOnRenderObject(); }

    // CameraInterface
    void RenderOffscreenCameras() override
    {
        FollowScreenSize();
        m_Registry.RenderOffscreenCameras();
    }
    void RenderCameras() override
    {
        FollowScreenSize();
        m_Registry.RenderCameras();
    }
    void UpdateSceneNodes() override { GetSceneNodeRegistry().UpdatePendingBounds(); }
    void EndOfFrameSceneNodes() override
    {
        SceneNodeRegistry& nodes = GetSceneNodeRegistry();
        nodes.EndFrameVisibility();
        // The scene's one-frame renderers go with the frame.
        nodes.ClearIntermediateRenderers();
    }
    void AddRenderObjectBehaviour(BehaviourListNode& node) override { m_Registry.AddRenderObjectBehaviour(node); }
    void AddImageFilter(Kavio::GameObject& gameObject, const CameraImageFilter& filter) override
    {
        if (Camera* camera = gameObject.QueryComponent<Camera>())
            camera->AddImageFilter(filter);
    }
    void RemoveImageFilter(Kavio::GameObject& gameObject, const CameraImageFilter& filter) override
    {
        if (Camera* camera = gameObject.QueryComponent<Camera>())
            camera->RemoveImageFilter(filter);
    }
    bool GetCurrentCameraView(CurrentCameraView& out) override
    {
        Camera* camera = m_Registry.GetCurrentCamera();
        // A camera can be current without rendering, for example after SetCurrentCamera; it then
        // has no view to report.
        if (!camera || !camera->IsRendering())
            return false;
        out.screenViewportRect = camera->GetScreenViewportRect(true);
        out.pixelRect = camera->GetCameraTargetRect();
        out.projection = camera->GetProjectionMatrix();
        out.hdr = camera->UsesHDR();
        return true;
    }

    CameraRegistry m_Registry;

private:
    // The screen manager does not tell the registry of a new window size:
    // the frame's rendering takes it from the screen manager (a size of 0
    // means no screen manager, and the registry keeps its own).
    void FollowScreenSize()
    {
        ScreenManagerInterface& screen = GetScreenManagerInterface();
        const Rectf size(0.0f, 0.0f, float(screen.GetWidth()), float(screen.GetHeight()));
        // The comparison keeps an unchanged window from resetting the cameras' aspects every
        // frame.
        if (size.width > 0.0f && size.height > 0.0f && size != m_Registry.GetWindowRect())
            m_Registry.SetWindowRect(size);
    }
    static Camera* AsCamera(Object* object)
    {
        return object && object->IsDerivedFrom(int(ClassID::Camera)) ? static_cast<Camera*>(object) : nullptr;
    }
};

std::unique_ptr<CameraRegistryOwner> s_Owner;
} // namespace

// The reference is good until RemoveCameraRegistry destroys the owner. Code that must not create a
// registry, such as clean-up, uses GetCameraRegistryPtr.
CameraRegistry& GetCameraRegistry()
{
    if (!s_Owner)
        InstallCameraRegistry();
    return s_Owner->m_Registry;
}

CameraRegistry* GetCameraRegistryPtr()
{
    return s_Owner ? &s_Owner->m_Registry : nullptr;
}

void InstallCameraRegistry()
{
    if (s_Owner)
        return;
    s_Owner = std::make_unique<CameraRegistryOwner>();
    SetCameraRegistryInterface(s_Owner.get());
    SetCameraInterface(s_Owner.get());
}

void RemoveCameraRegistry()
{
    if (!s_Owner)
        return;
    // The interfaces let go of the owner before it is destroyed, so neither is left with a
    // dangling pointer.
    SetCameraRegistryInterface(nullptr);
    SetCameraInterface(nullptr);
    s_Owner.reset();
}
