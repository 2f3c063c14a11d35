/*
 * Keeps the process-wide set of element ids and lets a camera's layer draw or hit-test them.
 * Joining and leaving only append to a pending list; drawing first folds that list into the set,
 * then resolves the ids, filters them by culling mask and sorts them by local z. Hit testing reads
 * the set as the last fold left it. The registry lives between GUILayer's class initialize and
 * cleanup callbacks, so code that reaches it checks for null first.
 */
#include "Runtime/IMGUI/GUIElement.h"

#include <algorithm>
#include <memory>
#include <new>
#include <set>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"

namespace
{
// Layer 2 is drawn but never hit.
constexpr uint32_t kIgnoreRaycastLayerMask = 1u << 2;

// One queued join or leave. Changes replay in the order queued, so an add followed by a remove
// leaves the id out, and the reverse leaves it in.
struct PendingChange
{
    bool add;
    int instanceID;
};

// The set's tree nodes come one a block from a pool of the registry's own
// ("mempoolalloc", 32768-byte bubbles), made with the first node and freed
// with the registry once the set gave its nodes back.
MemoryPool* s_ElementNodePool = nullptr;

// Stateless allocator over the one static pool. The set is declared with the int version and
// rebinds it to its own node type, so for a node T is the whole tree node, not int.
template <class T>
struct ElementNodeAllocator
{
    typedef T value_type;
    ElementNodeAllocator() = default;
    template <class U>
    ElementNodeAllocator(const ElementNodeAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        // The pool hands out single blocks, so arrays go to the standard allocator. deallocate
        // must make the same count test, or memory would go back to the wrong place.
        if (count != 1)
            return std::allocator<T>().allocate(count);
        if (!s_ElementNodePool)
            s_ElementNodePool = new MemoryPool(false, "mempoolalloc", int(sizeof(T)), 32768);
        // The container expects an exception rather than null, so an exhausted pool becomes
        // bad_alloc below.
        if (void* block = s_ElementNodePool->Allocate(sizeof(T)))
            return static_cast<T*>(block);
        throw std::bad_alloc();
    }
    void deallocate(T* pointer, size_t count)
    {
        if (count == 1)
            s_ElementNodePool->Deallocate(pointer);
        else
            std::allocator<T>().deallocate(pointer, count);
    }
    // All instances share the static pool, so memory taken through one may be returned through
    // another.
    template <class U>
    bool operator==(const ElementNodeAllocator<U>&) const
    {
        return true;
    }
};

// Members are destroyed in reverse order of declaration, so this must stay the registry's first
// member. Placed after the set, it would free the pool while the set still had nodes to give back.
struct ElementNodePoolOwner
{
    ~ElementNodePoolOwner()
    {
        delete s_ElementNodePool;
        // Cleared so that a registry made later starts a new pool.
        s_ElementNodePool = nullptr;
    }
};

struct GUIElementRegistry
{
    ElementNodePoolOwner poolOwner; // destroyed after the set
    // Ids rather than pointers: an element that no longer exists resolves to null and is skipped
    // instead of leaving a dangling pointer.
    std::set<int, std::less<int>, ElementNodeAllocator<int>> elements;
    std::vector<PendingChange> pending;
};
GUIElementRegistry* s_Registry = nullptr;

void ApplyPending()
{
    if (!s_Registry)
        return;
    // Inserting an id already present or erasing an absent one changes nothing, so repeated
    // changes do no harm.
    for (const PendingChange& change : s_Registry->pending)
    {
        if (change.add)
            s_Registry->elements.insert(change.instanceID);
        else
            s_Registry->elements.erase(change.instanceID);
    }
    s_Registry->pending.clear();
}

// Without a registry the change is dropped, not kept for one made later.
void QueueChange(bool add, int instanceID)
{
    if (s_Registry)
        s_Registry->pending.push_back({add, instanceID});
}

// An element without a game object or transform stacks at z 0.
float LocalZ(const GUIElement& element)
{
    const GameObject* go = element.GetGameObjectPtr();
    const Transform* transform = go ? go->QueryTransform() : nullptr;
    return transform ? transform->GetLocalPosition().z : 0.0f;
}

// The mask of 31 keeps the shift within 32 bits; layer 5 gives 0x20. Without a game object the
// result is 0, which matches no culling mask, so the element is neither drawn nor hit.
uint32_t LayerBit(const GUIElement& element)
{
    const GameObject* go = element.GetGameObjectPtr();
    return go ? 1u << (go->GetLayer() & 31) : 0u;
}

// The class check guards the downcast; an id that belongs to another kind of object gives null.
GUIElement* ResolveElement(int id)
{
    Object* object = Object::FindByInstanceID(id);
    return object && object->IsDerivedFrom(ClassID::GUIElement) ? static_cast<GUIElement*>(object) : nullptr;
}
} // namespace

// ---- GUIElement ---------------------------------------------------------------------------------

GUIElement::GUIElement(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode) {}

GUIElement::~GUIElement() = default;

template <class TransferFunction> void GUIElement::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}

KAVIO_INSTANTIATE_TRANSFER(GUIElement)

void GUIElement::AddToManager()
{
    QueueChange(true, GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    QueueChange(false, GetInstanceID());
}

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    return GetScreenRect(cameraRect).Contains(point.x, point.y);
}

// ---- GUILayer -----------------------------------------------------------------------------------

GUILayer::GUILayer(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode) {}

GUILayer::~GUILayer() = default;

template <class TransferFunction> void GUILayer::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}

KAVIO_INSTANTIATE_TRANSFER(GUILayer)
KAVIO_DEFINE_TRANSFER_REDIRECTS(GUILayer)

Camera* GUILayer::GetCamera() const
{
    GameObject* go = GetGameObjectPtr();
    Kavio::Component* camera = go ? go->QueryComponentByClassID(int(ClassID::Camera)) : nullptr;
    return static_cast<Camera*>(camera);
}

std::vector<GUIElement*> GUILayer::GetElementsInDrawOrder()
{
    // Applied before the camera check, so the pending list is emptied even when nothing can be
    // drawn.
    ApplyPending();
    std::vector<GUIElement*> elements;
    Camera* camera = GetCamera();
    if (!s_Registry || s_Registry->elements.empty() || !camera)
        return elements;
    const uint32_t mask = camera->GetCullingMask();
    for (int id : s_Registry->elements)
        if (GUIElement* element = ResolveElement(id))
            if (mask & LayerBit(*element))
                elements.push_back(element);
    // Elements of equal z have no guaranteed order among themselves.
    std::sort(elements.begin(), elements.end(),
              [](const GUIElement* a, const GUIElement* b) { return LocalZ(*a) < LocalZ(*b); });
    return elements;
}

void GUILayer::RenderGUIElements()
{
    const std::vector<GUIElement*> elements = GetElementsInDrawOrder();
    if (elements.empty())
        return;
    // A non-empty list means the camera was found, so it needs no null check here.
    const Rectf pixel = GetCamera()->GetScreenViewportRect(true);
    // The viewport's origin is dropped, since elements are placed relative to the camera's own
    // corner: a 640 by 480 viewport at (100, 50) becomes (0, 0, 640, 480).
    const Rectf rect(0, 0, pixel.width, pixel.height);
    for (GUIElement* element : elements)
        element->RenderGUIElement(rect);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    Camera* camera = GetCamera();
    if (!camera || !s_Registry)
        return nullptr;
    const Vector3f p = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Half-open range: 0 is inside and 1 is outside, so a point on the edge shared by two adjacent
    // viewports belongs to only one of them.
    if (p.x < 0 || p.x >= 1 || p.y < 0 || p.y >= 1)
        return nullptr;
    const Rectf pixel = camera->GetScreenViewportRect(true);
    const Rectf rect(0, 0, pixel.width, pixel.height);
    float windowX, windowY, windowWidth, windowHeight;
    GetCameraRegistryInterface().GetWindowRect(windowX, windowY, windowWidth, windowHeight);
    const Vector2f point(p.x * windowWidth, p.y * windowHeight);
    const uint32_t mask = camera->GetCullingMask() & ~kIgnoreRaycastLayerMask;
    GUIElement* best = nullptr;
    float bestZ = 0;
    for (int id : s_Registry->elements)
    {
        GUIElement* element = ResolveElement(id);
        if (!element || !(mask & LayerBit(*element)) || !element->HitTest(point, rect))
            continue;
        const float z = LocalZ(*element);
        // The test for no best yet lets a negative z win: a lone hit at z -3 would lose to the
        // initial 0. The strict comparison keeps the earlier element on equal z, which is the one
        // with the lower id because the set is ordered.
        if (!best || z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

std::vector<int> GetRegisteredGUIElements()
{
    return s_Registry ? std::vector<int>(s_Registry->elements.begin(), s_Registry->elements.end()) : std::vector<int>();
}

void ApplyPendingGUIElementChanges()
{
    ApplyPending();
}

// Does nothing when the camera's object has no GUILayer or the layer is disabled. In both cases
// pending changes stay queued.
void RenderCameraGUILayer(Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    Kavio::Component* component = go ? go->QueryComponentExactClassID(int(ClassID::GUILayer)) : nullptr;
    GUILayer* layer = static_cast<GUILayer*>(component);
    if (layer && layer->GetEnabled())
        layer->RenderGUIElements();
}

namespace
{
void RegisterClass_GUIElement()
{
    // Registration below names Behaviour as the base, so that class has to be registered first.
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::GUIElement), int(ClassID::Behaviour), "GUIElement", int(sizeof(GUIElement)),
                          nullptr, true);
}

void RegisterClass_GUILayer()
{
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::GUILayer), int(ClassID::Behaviour), "GUILayer", int(sizeof(GUILayer)),
                          ProduceObjectOfClass<GUILayer>, false);
}

void InitializeClass_GUILayer()
{
    // A repeated call keeps the existing registry and the ids in it.
    if (!s_Registry)
        s_Registry = new GUIElementRegistry();
}

// Deleting the registry also frees the node pool. With the pointer null, elements that leave
// afterwards have their changes ignored.
void CleanupClass_GUILayer()
{
    delete s_Registry;
    s_Registry = nullptr;
}
} // namespace

void RegisterGUIElementClasses()
{
    RegisterClassImplementation(int(ClassID::GUIElement),
                                ClassCallbacks{RegisterClass_GUIElement, nullptr, nullptr, nullptr});
    // The registry's lifetime hangs on GUILayer's callbacks alone; GUIElement's entry registers
    // the class and nothing more.
    RegisterClassImplementation(int(ClassID::GUILayer), ClassCallbacks{RegisterClass_GUILayer, InitializeClass_GUILayer,
                                                                       nullptr, CleanupClass_GUILayer});
}
