#include "Runtime/UI/RectTransform.h"

// Propagation. A rect transform's rect depends only on its own fields and
// its parent's rect, so a change reaches exactly the subtrees whose parent
// rect moved: children are updated only when this rect changed, and each
// child's children only when that child's rect changed. A change of the
// pivot point alone (the rect keeps its size and place relative to the
// pivot) moves the local position but no child's parent rect. The walk is
// iterative, so deep hierarchies cost no stack.

#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/RectTransformInterface.h"
#include "Runtime/Meshes/Sprites/Sprite.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Serialize/SerializeMath.h"

namespace
{
// The transform-changed bits a layout move sends: the position bit and the
// bit that tells the change came from a rect transform's layout.
constexpr int kLayoutPositionChanged = kPositionChanged | 64;

RectTransform* RectTransformOf(const Transform& transform)
{
    Kavio::GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject ? static_cast<RectTransform*>(gameObject->QueryComponentByClassID(ClassID::RectTransform))
                      : nullptr;
}

void BroadcastOverHierarchy(Transform& transform, const MessageIdentifier& message)
{
    MessageData data;
    transform.BroadcastMessage(message, data);
}
} // namespace

RectTransform::RectTransform(MemoryLabel label, ObjectCreationMode creationMode)
    : Component(label, creationMode), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f), m_Position(0.0f, 0.0f),
      m_SizeDelta(100.0f, 100.0f), m_Pivot(0.5f, 0.5f)
{
}

RectTransform::~RectTransform() = default;

template <class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
}

KAVIO_INSTANTIATE_TRANSFER(RectTransform)
KAVIO_DEFINE_TRANSFER_REDIRECTS(RectTransform)

Transform* RectTransform::GetOwnTransform() const
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? gameObject->QueryTransform() : nullptr;
}

void RectTransform::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    Transform* transform = GetOwnTransform();
    // Only a load or a creation lays out. A component added by code is
    // awakened once when attached and again (made by code) after its reset:
    // a layout at the first would move the transform, and the second would
    // take that moved place as its position, shifting the object twice.
    // Plain activations change nothing the layout reads: the setters keep
    // inactive objects current too.
    const int loadOrCreate = int(AwakeFromLoadMode::kDidLoadFromDisk) | int(AwakeFromLoadMode::kInstantiateOrCreate);
    if (!transform || (int(mode) & loadOrCreate) == 0)
        return;
    if (int(mode) & int(AwakeFromLoadMode::kInstantiateOrCreate))
    {
        const Vector3f& local = transform->GetLocalPosition();
        m_Position = Vector2f(local.x, local.y);
    }
    UpdateRectAndNotify();
}

void RectTransform::Reset()
{
    Component::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_Position = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::ResetWithContext()
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    Kavio::Component* found = gameObject ? gameObject->QueryComponentByClassID(ClassID::SpriteRenderer) : nullptr;
    if (!found)
        return;
    Sprite* sprite = static_cast<SpriteRenderer*>(found)->GetSprite().Resolve();
    if (!sprite)
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    const Rectf& pixels = sprite->GetRect();
    const float pixelsToUnits = sprite->GetPixelsToUnits();
    const Vector2f size(pixels.width / pixelsToUnits, pixels.height / pixelsToUnits);
    SetSizeDelta(size);
    if (size.x != 0.0f && size.y != 0.0f)
    {
        const Vector3f boundsMin = sprite->GetBounds().GetMin();
        SetPivot(Vector2f(-boundsMin.x / size.x, -boundsMin.y / size.y));
    }
}

void RectTransform::Deactivate(DeactivateMode mode)
{
    Component::Deactivate(mode);
    if (mode != DeactivateMode::kDestroyingComponent)
        return;
    if (Transform* transform = GetOwnTransform())
        BroadcastOverHierarchy(*transform, kRectTransformRemoved);
}

Rectf RectTransform::GetRect()
{
    if (m_Rect.x == 0.0f && m_Rect.y == 0.0f && m_Rect.width == 0.0f && m_Rect.height == 0.0f)
        if (Transform* transform = GetOwnTransform())
            UpdateRect(*transform);
    return m_Rect;
}

void RectTransform::SetField(Vector2f& field, const Vector2f& value)
{
    if (field == value)
        return;
    field = value;
    UpdateRectAndNotify();
}

void RectTransform::SetAnchorMin(const Vector2f& value) { SetField(m_AnchorMin, value); }
void RectTransform::SetAnchorMax(const Vector2f& value) { SetField(m_AnchorMax, value); }
void RectTransform::SetPosition(const Vector2f& value) { SetField(m_Position, value); }
void RectTransform::SetSizeDelta(const Vector2f& value) { SetField(m_SizeDelta, value); }
void RectTransform::SetPivot(const Vector2f& value) { SetField(m_Pivot, value); }

Rectf RectTransform::CalculateRect(Transform& transform)
{
    Rectf parent;
    if (Transform* parentTransform = transform.GetParent())
        if (RectTransform* parentRect = RectTransformOf(*parentTransform))
            parent = parentRect->GetRect();
    const float left = m_AnchorMin.x * parent.width + parent.x;
    const float bottom = m_AnchorMin.y * parent.height + parent.y;
    Rectf rect;
    rect.x = m_Position.x + left - m_Pivot.x * m_SizeDelta.x;
    rect.y = m_Position.y + bottom - m_Pivot.y * m_SizeDelta.y;
    rect.width = (parent.x + parent.width * m_AnchorMax.x) - left + m_SizeDelta.x;
    rect.height = (parent.y + parent.height * m_AnchorMax.y) - bottom + m_SizeDelta.y;
    return rect;
}

int RectTransform::UpdateRect(Transform& transform)
{
    int changed = 0;
    const Rectf rect = CalculateRect(transform);
    const Vector2f pivot(m_Pivot.x * rect.width + rect.x, m_Pivot.y * rect.height + rect.y);
    const Vector3f local(pivot.x, pivot.y, transform.GetLocalPosition().z);
    if (local != transform.GetLocalPosition())
    {
        transform.SetLocalPositionSilently(local);
        transform.SendTransformChanged(kLayoutPositionChanged);
        changed |= kLocalPositionChanged;
    }
    const Rectf relative(rect.x - pivot.x, rect.y - pivot.y, rect.width, rect.height);
    if (relative != m_Rect)
    {
        m_Rect = relative;
        changed |= kRectChanged;
    }
    return changed;
}

void RectTransform::UpdateRectAndNotify()
{
    Transform* transform = GetOwnTransform();
    if (!transform)
        return;
    const int changed = UpdateRect(*transform);
    if (changed & kRectChanged)
    {
        // Children whose parent rect changed, depth first in child order.
        std::vector<Transform*> pending;
        for (int i = transform->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(transform->GetChildPtr(i));
        while (!pending.empty())
        {
            Transform* child = pending.back();
            pending.pop_back();
            RectTransform* rect = child ? RectTransformOf(*child) : nullptr;
            if (!rect || !(rect->UpdateRect(*child) & kRectChanged))
                continue;
            for (int i = child->GetChildCount() - 1; i >= 0; --i)
                pending.push_back(child->GetChildPtr(i));
        }
    }
    if (changed != 0)
        BroadcastOverHierarchy(*transform, kRectTransformDimensionsChange);
}

void RectTransform::GetRectAndWorldPosition(RectTransformReparentState& saved)
{
    const Rectf rect = GetRect();
    saved.rectangle[0] = rect.x;
    saved.rectangle[1] = rect.y;
    saved.rectangle[2] = rect.width;
    saved.rectangle[3] = rect.height;
    if (Transform* transform = GetOwnTransform())
    {
        const Vector3f world = transform->GetPosition();
        saved.worldPosition[0] = world.x;
        saved.worldPosition[1] = world.y;
        saved.worldPosition[2] = world.z;
    }
}

void RectTransform::RestoreRectAndWorldPosition(const RectTransformReparentState& saved)
{
    Transform* transform = GetOwnTransform();
    if (!transform)
        return;
    UpdateRect(*transform);
    m_SizeDelta += Vector2f(saved.rectangle[2] - m_Rect.width, saved.rectangle[3] - m_Rect.height);
    UpdateRect(*transform);
    const Vector3f moved =
        Vector3f(saved.worldPosition[0], saved.worldPosition[1], saved.worldPosition[2]) - transform->GetPosition();
    // The offset in the parent's space; without a parent that space is the
    // world's (the transform's own world-to-local would turn and scale the
    // offset by the transform's own rotation and scale).
    const Transform* parent = transform->GetParent();
    const Vector3f local = parent ? parent->GetWorldToLocalMatrix().MultiplyVector3(moved) : moved;
    m_Position += Vector2f(local.x, local.y);
    UpdateRectAndNotify();
}

namespace
{
class RectTransformOwner : public RectTransformInterface
{
public:
    void BeforeReparent(Kavio::Component& rectTransform, RectTransformReparentState& saved) override
    {
        static_cast<RectTransform&>(rectTransform).GetRectAndWorldPosition(saved);
    }
    void AfterReparent(Kavio::Component& rectTransform, const RectTransformReparentState& saved) override
    {
        static_cast<RectTransform&>(rectTransform).RestoreRectAndWorldPosition(saved);
    }
};
RectTransformOwner s_RectTransformOwner;

// The class wants the transform-changed message (its handler does nothing),
// so that its game object's transform tells components about layout moves.
void OnRectTransformTransformChanged(Object*, int, MessageData&) {}

void RegisterClass_RectTransform()
{
    EnsureClassRegistered(int(ClassID::Component));
    Object::RegisterClass(int(ClassID::RectTransform), int(ClassID::Component), "RectTransform",
                          int(sizeof(RectTransform)), ProduceObjectOfClass<RectTransform>, false);
}

void InitializeClass_RectTransform()
{
    RegisterMessageHandler(int(ClassID::RectTransform), kTransformChanged, OnRectTransformTransformChanged,
                           kMessageInt);
    SetRectTransformInterface(&s_RectTransformOwner);
}

void CleanupClass_RectTransform()
{
    if (&GetRectTransformInterface() == &s_RectTransformOwner)
        SetRectTransformInterface(nullptr);
}
} // namespace

void RegisterRectTransformClass()
{
    RegisterClassImplementation(int(ClassID::RectTransform),
                                ClassCallbacks {RegisterClass_RectTransform, InitializeClass_RectTransform, nullptr,
                                                CleanupClass_RectTransform});
}
