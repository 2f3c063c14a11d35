/*
 * Links transforms into a tree, and stores, loads and repairs those links. A link is kept twice,
 * as m_Father in the child and as an entry in the parent's ordered m_Children, so a change to one
 * side has to be matched on the other. SetParent rewrites both sides while holding the world pose,
 * and the sibling methods only reorder the parent's list. Transfer reads the two sides separately,
 * so loaded data may disagree; CheckConsistency then breaks parent loops first and makes the lists
 * agree with the father links.
 */
#include "Runtime/Core/GameObjects/Transform.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/RectTransformInterface.h"

namespace
{
const int kRectTransformClassID = 224;

bool IsGameObjectDestroying(const Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject && gameObject->IsDestroying();
}

bool IsGameObjectActivating(const Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject && gameObject->IsActivating();
}

// Tests the bits instead of comparing floats: infinity and NaN are exactly the values whose eight
// exponent bits are all set. 1.0f is 0x3F800000 and fails the test, while infinity is 0x7F800000
// and passes.
bool IsInfiniteOrNaN(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u;
}

// Erases by position and keeps the order of the remaining children, which is the sibling order.
// The index must be a real slot, so callers first rule out the "not found" result of
// FindChildSlot.
void RemoveChildEntry(Transform::TransformComList& children, int index)
{
    children.erase(children.begin() + index);
}
} // namespace

// --- Hierarchy --------------------------------------------------------------------

int Transform::FindChildSlot(const Transform* child) const
{
    // A linear search that returns the child count when the child is absent. Callers therefore
    // test the result against GetChildCount(), not against -1.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (m_Children[i].Get() == child)
            return int(i);
    }
    return int(m_Children.size());
}

bool Transform::SetParent(Transform* parent)
{
    // Either end being destroyed refuses the change without a message, unlike the activation case
    // below, which logs an error.
    if (IsGameObjectDestroying(*this) || (parent && IsGameObjectDestroying(*parent)))
        return false;
    Transform* current = GetParent();
    if ((current && IsGameObjectActivating(*current)) || (parent && IsGameObjectActivating(*parent)))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                          GetInstanceID());
        return false;
    }
    // Refuse the new parent when this transform is among its ancestors (or
    // when its chain loops, which only corrupt data could make).
    for (const Transform *slow = parent, *fast = parent; fast;)
    {
        // fast takes two steps for each step of slow, and is compared with this transform after
        // every step, so no ancestor is skipped. Passing the transform itself fails on the first
        // comparison. A null parent skips the loop, which is how a transform is detached.
        if (fast == this)
            return false;
        fast = fast->GetParent();
        if (!fast)
            break;
        if (fast == this)
            return false;
        fast = fast->GetParent();
        slow = slow->GetParent();
        if (fast && fast == slow)
            return false;
    }

    // The world pose is read while the old parent is still linked. Once m_Father changes, the same
    // local values would describe another place in the world.
    const Vector3f worldPosition = GetPosition();
    const Quaternionf worldRotation = GetRotation();
    const Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    // A rect transform beside this one records its state first. It is found
    // again by id afterwards: the notifications below run handlers that may
    // destroy it.
    GameObject* gameObject = GetGameObjectPtr();
    Kavio::Component* rect = gameObject ? gameObject->QueryComponentByClassID(kRectTransformClassID) : nullptr;
    // Zero stands for "no rect transform" and turns off the second half of the exchange further
    // down.
    const int rectID = rect ? rect->GetInstanceID() : 0;
    RectTransformReparentState rectState;
    if (rect)
        GetRectTransformInterface().BeforeReparent(*rect, rectState);

    // The old entry is removed before the new one is added. Passing the current parent again is
    // not a no-op: the transform leaves its slot and returns as the last child.
    if (current)
    {
        const int slot = current->FindChildSlot(this);
        if (slot < current->GetChildCount())
            RemoveChildEntry(current->m_Children, slot);
    }
    if (parent)
    {
        // Grows the list by doubling, from 0 to 1, 2, 4, 8 entries, so adding many children one
        // after another does not reallocate on each call.
        if (parent->m_Children.size() == parent->m_Children.capacity())
            parent->m_Children.reserve(parent->m_Children.capacity() ? parent->m_Children.capacity() * 2 : 1);
        parent->m_Children.push_back(LazyPtr<Transform>(this));
    }
    m_Father = parent;

    // With the new parent in place, the saved world values are written back, which works out new
    // local values under that parent.
    SetRotation(worldRotation);
    SetPosition(worldPosition);
    SetWorldRotationAndScale(worldRotationAndScale);
    if (rectID != 0)
    {
        // The id must still resolve, and to the component that this game object holds now. If a
        // handler destroyed or replaced the rect transform, the saved state is dropped.
        Object* still = Object::FindByInstanceID(rectID);
        GameObject* owner = GetGameObjectPtr();
        if (still && owner && owner->QueryComponentByClassID(kRectTransformClassID) == still)
            GetRectTransformInterface().AfterReparent(static_cast<Kavio::Component&>(*still), rectState);
    }
    SendTransformChanged(kParentingChanged);
    InvalidateHierarchy();
    return true;
}

// Climbs until a transform has no parent. The walk ends only because the chain has no loop, which
// SetParent and BreakParentCycle both guard.
Transform& Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* parent = root->GetParent())
        root = parent;
    return *root;
}

// The walk starts at this transform, so a transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const
{
    for (const Transform* walk = this; walk; walk = walk->GetParent())
    {
        if (walk == &other)
            return true;
    }
    return false;
}

int Transform::GetHierarchyDepth() const
{
    int depth = 0;
    for (const Transform* walk = GetParent(); walk; walk = walk->GetParent())
        ++depth;
    return depth;
}

// Gives 0 for a transform without a parent, the same value as for a first child.
int Transform::GetSiblingIndex() const
{
    Transform* parent = GetParent();
    return parent ? parent->FindChildSlot(this) : 0;
}

void Transform::SetAsLastSibling()
{
    Transform* parent = GetParent();
    if (!parent)
        return;
    const int count = parent->GetChildCount();
    const int slot = parent->FindChildSlot(this);
    // One test covers two cases. With 3 children, slot 2 is already last and slot 3 means "not in
    // the list"; both are at least 2 and leave the list alone.
    if (count < 2 || slot >= count - 1)
        return;
    RemoveChildEntry(parent->m_Children, slot);
    parent->m_Children.push_back(LazyPtr<Transform>(this));
    SendTransformChanged(kParentingChanged);
}

void Transform::SetAsFirstSibling()
{
    Transform* parent = GetParent();
    if (!parent)
        return;
    const int count = parent->GetChildCount();
    const int slot = parent->FindChildSlot(this);
    if (count <= 1 || slot == 0 || slot >= count)
        return;
    RemoveChildEntry(parent->m_Children, slot);
    parent->m_Children.insert(parent->m_Children.begin(), LazyPtr<Transform>(this));
    SendTransformChanged(kParentingChanged);
}

// The index is the position after the move. Moving A to 2 in A, B, C, D first erases it, giving B,
// C, D, and then inserts at 2, giving B, C, A, D. Indices at or past either end go to the first or
// last slot.
void Transform::SetSiblingIndex(int index)
{
    Transform* parent = GetParent();
    if (!parent)
        return;
    const int count = parent->GetChildCount();
    if (index <= 0)
    {
        SetAsFirstSibling();
        return;
    }
    if (index >= count - 1)
    {
        SetAsLastSibling();
        return;
    }
    const int slot = parent->FindChildSlot(this);
    if (slot >= count)
        return;
    RemoveChildEntry(parent->m_Children, slot);
    parent->m_Children.insert(parent->m_Children.begin() + index, LazyPtr<Transform>(this));
    SendTransformChanged(kParentingChanged);
}

// Edits only the parent's list: m_Father keeps its value and no change message is sent.
void Transform::RemoveFromParent()
{
    Transform* parent = GetParent();
    if (!parent)
        return;
    TransformComList& children = parent->m_Children;
    // Checks the last entry first, so children removed from back to front need neither a search
    // nor a shift of the others.
    if (!children.empty() && children.back().Get() == this)
    {
        children.pop_back();
        return;
    }
    const int slot = parent->FindChildSlot(this);
    if (slot < parent->GetChildCount())
        RemoveChildEntry(children, slot);
}

// --- Load-time repair ---------------------------------------------------------------

// A parent chain read from a file may loop. When this transform lies on such
// a loop it leaves its parent, which breaks the loop; the error names every
// transform of the loop.
void Transform::BreakParentCycle()
{
    std::vector<const Transform*> visited;
    const Transform* loopStart = nullptr;
    // The same two-speed walk as in SetParent. It ends at null for a sound chain, and otherwise
    // the two pointers meet somewhere on the loop, not necessarily where the chain enters it.
    for (const Transform* slow = this, *fast = this; fast;)
    {
        fast = fast->GetParent();
        if (!fast)
            break;
        fast = fast->GetParent();
        slow = slow->GetParent();
        if (fast && fast == slow)
        {
            loopStart = slow;
            break;
        }
    }
    if (!loopStart)
        return;
    // Is this transform on the loop?
    bool onLoop = false;
    const Transform* walk = loopStart;
    // Goes once round the loop from the meeting point. This transform may merely hang below a loop
    // without being part of it, and then its own parent link is kept.
    do
    {
        visited.push_back(walk);
        onLoop = onLoop || walk == this;
        walk = walk->GetParent();
    } while (walk && walk != loopStart);
    if (!onLoop)
        return; // the loop's own members detach themselves when they are checked

    std::string names;
    const Transform* member = this;
    // Runs one step more than the loop has members, so the first name is repeated at the end: a
    // loop of A and B prints as A -> B -> A.
    for (size_t i = 0; i <= visited.size(); ++i)
    {
        if (i > 0)
            names += " -> ";
        names += member->GetName();
        member = member->GetParent();
    }
    ErrorStringObject(Format("CheckConsistency: Transform parent chain loops (%s). Removed the parent of \"%s\".",
                             names.c_str(), GetName()),
                      GetInstanceID());
    Transform* parent = GetParent();
    // The list entry goes together with m_Father. If it stayed, the parent would still list a
    // child that no longer names it as father.
    const int slot = parent->FindChildSlot(this);
    if (slot < parent->GetChildCount())
        RemoveChildEntry(parent->m_Children, slot);
    m_Father = nullptr;
}

void Transform::CheckConsistency()
{
    Component::CheckConsistency();
    float* values[10] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                         &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                         &m_LocalScale.y,    &m_LocalScale.z};
    for (float* value : values)
    {
        if (IsInfiniteOrNaN(*value))
            *value = 0.0f;
    }
    // Normalised after the zeroing above, since replacing a component changes the quaternion's
    // length.
    m_LocalRotation = NormalizeSafe(m_LocalRotation);

    // Runs before the parent lookup, so a parent dropped here does not get this transform added to
    // its list again.
    BreakParentCycle();
    if (Transform* parent = GetParent())
    {
        if (parent->FindChildSlot(this) >= parent->GetChildCount())
            parent->m_Children.push_back(LazyPtr<Transform>(this));
    }

    // The index advances only when an entry is kept, because erasing moves the next child into the
    // current slot.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Get();
        if (!child)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            RemoveChildEntry(m_Children, int(i));
            continue;
        }
        // The child's own father link decides. A child that names another parent is dropped from
        // this list and is not changed itself.
        if (child->GetParent() != this)
        {
            RemoveChildEntry(m_Children, int(i));
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        bool removed = false;
        // Keeps the first entry and removes later copies, so A, B, A becomes A, B with the order
        // unchanged.
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j].Get() == child)
            {
                RemoveChildEntry(m_Children, int(j));
                removed = true;
            }
            else
                ++j;
        }
        if (removed)
        {
            ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed "
                              "extraneous links from parent",
                              child->GetInstanceID());
        }
        ++i;
    }
}

// --- Serialization --------------------------------------------------------------------

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", TransferMetaFlags(0x800));
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", TransferMetaFlags(0x800));
    transfer.Transfer(m_LocalScale, "m_LocalScale", TransferMetaFlags(0x800));
    if (transfer.IsReading())
        UpdateTransformKind();
    // Copies and comparisons stop here, so they cover the local pose but not the parent and child
    // links.
    if (transfer.GetFlags() & kTransferCopyOrCompare)
        return;

    if constexpr (IsStreamedBinaryRead<TransferFunction>::value)
    {
        // Stored as references; read into the list itself.
        transfer.TransferArrayInPlace(m_Children, SerializeTraits<PPtr<Transform>>::kMinimumStoredSize,
                                      [&transfer](LazyPtr<Transform>& child) {
                                          // Only the id is stored. The entry is not resolved here,
                                          // since the child it names may not be loaded yet.
                                          SInt32 instanceID = 0;
                                          transfer.TransferPPtr(instanceID);
                                          child = LazyPtr<Transform>();
                                          child.SetInstanceID(instanceID);
                                      });
        TransferLazyPtr(transfer, m_Father, "m_Father", 0x10001u);
        return;
    }

    // Other transfer kinds go through a temporary list built from ids, which avoids resolving the
    // children just to write them.
    std::vector<PPtr<Transform>> children;
    children.reserve(m_Children.size());
    for (size_t i = 0; i < m_Children.size(); ++i)
        children.push_back(PPtr<Transform>(m_Children[i].GetInstanceID()));
    if constexpr (requires { transfer.PushFlags(0u); })
        transfer.PushFlags(0x10041u);
    transfer.Transfer(children, "m_Children", TransferMetaFlags(0x10041));
    // Tests for PushFlags again so that the pop happens exactly when the push above did.
    if constexpr (requires { transfer.PushFlags(0u); })
        transfer.PopFlags();
    // The child list is rebuilt only when references are being read; a write leaves m_Children
    // untouched.
    if (transfer.IsReadingPPtr())
    {
        m_Children.clear();
        m_Children.reserve(children.size());
        for (const PPtr<Transform>& child : children)
        {
            LazyPtr<Transform> entry;
            entry.SetInstanceID(child.GetInstanceID());
            m_Children.push_back(entry);
        }
    }
    TransferLazyPtr(transfer, m_Father, "m_Father", 0x10001u);
}

KAVIO_INSTANTIATE_TRANSFER(Transform)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Transform)

void RegisterClass_Transform()
{
    // The base class is registered first because the call below refers to it by its id.
    EnsureClassRegistered(Component::kClassID);
    Object::RegisterClass(Transform::kClassID, Component::kClassID, "Transform", sizeof(Transform),
                          ProduceObjectOfClass<Transform>, false);
}
