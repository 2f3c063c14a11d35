#pragma once

// Transform (class 4): position, rotation and scale relative to the parent,
// the parent and the ordered children; the transforms of a scene form a
// forest.
//
// World matrices are cached per transform and dropped by every notified change
// of the transform or an ancestor; GetWorldMatrix fills up to 31 caches per
// call without recursion and falls back to an iterative walk for deeper
// chains. World position and rotation are computed with vector and quaternion
// arithmetic along the parent chain.
//
// Every walk (up the parents or down the subtree) is iterative, so hierarchy
// depth is bounded only by memory. Parent cycles are refused by SetParent
// (silently, false) and, for data read from files, broken by CheckConsistency
// with an error naming the transforms involved.
//
// Main thread only: references may load objects, the caches are written by
// readers and notifications reach other components synchronously.

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/dynamic_array.h"

#include <string>

enum TransformKind : uint8_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4
};

// Aligned to a cache line: what a value's get and set touch (the local
// values, flags, parent and child count, after the Component part) then
// lies in the object's second line, never across two.
class alignas(64) Transform : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::Transform;
    static const char* GetClassStringStatic() { return "Transform"; }
    static const char* GetTypeString() { return "Transform"; }
    // Chains collected on the stack by GetWorldMatrix before the deep walk.
    static constexpr int kMaxCachedAncestors = 30;

    typedef dynamic_array<LazyPtr<Transform>> TransformComList;

    Transform(MemoryLabel label, ObjectCreationMode creationMode);
    ~Transform() override;

    bool ReleaseMainThreadResources() override { return false; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    uint32_t GetMessageMask() override;
    void OnMessageMaskChanged(uint32_t mask) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Local values; each setter notifies.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees);
    Vector3f GetLocalEulerAngles() const;
    void SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // World values.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    TransformKind GetPositionAndRotationWithKind(Vector3f& position, Quaternionf& rotation) const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationWithoutNormalizing(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationUnnormalized(const Vector3f& position, const Quaternionf& rotation);
    // Silent: local values only; the caller sends SendTransformChanged.
    void SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionSilently(const Vector3f& position);
    void SetLocalPositionSilently(const Vector3f& position) { m_LocalPosition = position; }
    // Silent local writes of the animator's write jobs (the main thread
    // sends the notifications once the jobs are done).
    void SetLocalRotationSilently(const Quaternionf& rotation) { m_LocalRotation = rotation; }
    void SetLocalScaleSilently(const Vector3f& scale) { m_LocalScale = scale; }
    void SetRotationSilently(const Quaternionf& rotation);
    void SetPositionByOffsetPoint(const Vector3f& target, const Vector3f& localPoint);
    Vector3f GetPositionForOffsetPoint(const Vector3f& target, const Vector3f& localPoint) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScale3x3() const;
    Vector3f GetWorldScaleLossy() const;
    void SetWorldRotationAndScale(const Matrix3x3f& rotationAndScale);

    // Points and directions.
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    void RotateAround(const Vector3f& worldAxis, float radians);
    // Turns about an axis of the parent's space (the new turn applied after
    // the local rotation: q * local).
    void RotateAroundLocal(const Vector3f& localAxis, float radians);
    // Turns about an axis of the transform's own space (local * q), as
    // scripts ask for it; a vanishing axis changes nothing.
    void RotateAroundLocalAxis(const Vector3f& localAxis, float radians);
    void RotateAroundLocalUnitAxis(const Vector3f& unitAxis, float radians);

    // Matrices.
    TransformKind GetWorldMatrix(Matrix4x4f& matrix) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    TransformKind GetWorldScaleMatrix(Matrix4x4f& matrix) const;
    TransformKind GetWorldMatrixAndScale(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix, float& uniformScale) const;
    Matrix4x4f GetLocalMatrix() const;
    TransformKind GetOwnKind() const { return TransformKind(m_InternalTransformType); }
    bool IsWorldMatrixCacheValid() const { return m_HasCachedTransformMatrix; }
    bool GetChangedFlag() const { return m_HasChanged; }
    void SetChangedFlag(bool changed) { m_HasChanged = changed; }
    bool GetNotifyFlag() const { return m_HasTransformChangedReceivers; }

    // Hierarchy.
    bool SetParent(Transform* parent);
    Transform* GetParent() const { return m_Father.Get(); }
    Transform& GetRoot();
    bool IsChildOf(const Transform& other) const;
    int GetHierarchyDepth() const;
    int GetChildCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index].Get(); }
    Transform* GetChildPtr(int index) const { return m_Children[index].Get(); }
    int GetSiblingIndex() const;
    void SetAsFirstSibling();
    void SetAsLastSibling();
    void SetSiblingIndex(int index);
    // Index of the entry holding child, or GetChildCount() when absent.
    int FindChildSlot(const Transform* child) const;
    void RemoveFromParent();
    void BroadcastMessage(const MessageIdentifier& message, MessageData& data);
    TransformComList& GetChildrenInternal() { return m_Children; }
    // Raw parent link (loading, tests): stored in the lazy form.
    void SetParentInstanceIDInternal(int instanceID) { m_Father.SetInstanceID(instanceID); }
    int GetParentInstanceIDInternal() const { return m_Father.GetInstanceID(); }

    // Notification. A transform without children whose components do not
    // listen, told of anything but a re-parenting (a script moving its own
    // object, most often), only has its flags rewritten, here.
    void SendTransformChanged(int mask)
    {
        if (m_Children.empty() && !m_HasTransformChangedReceivers && !(mask & kParentingChanged)) [[likely]]
        {
            m_HasCachedTransformMatrix = false;
            m_HasChanged = true;
            return;
        }
        SendTransformChangedToHierarchy(mask);
    }
    void InvalidateHierarchy();
    void UpdateTransformKind();

    // Path lookups (TransformPath.cpp).
    static Transform* Find(Transform* transform, const char* path);
    static std::string BuildPathFromAncestor(const Transform& transform, const Transform* ancestor);

private:
    // True when components were told or the activation refreshed: code of
    // other owners ran and may have destroyed or moved transforms.
    bool SendTransformChangedOne(int mask);
    void SendTransformChangedToHierarchy(int mask);
    TransformKind ComputeWorldMatrixDeep(Matrix4x4f& matrix) const;
    static int CombineTransformKinds(const Transform* transform, int kind);
    void BreakParentCycle();

    // What reading and setting a local or world value touches comes first,
    // in 80 bytes after the Component part (the local values, the flags, the
    // parent and the child count); the world-matrix cache follows.
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    mutable uint8_t m_CachedTransformType;
    mutable bool m_HasCachedTransformMatrix;
    bool m_HasChanged;
    uint8_t m_InternalTransformType;
    bool m_HasTransformChangedReceivers;
    LazyPtr<Transform> m_Father;
    TransformComList m_Children;
    // The last invalidation walk, and the last change-notification or message
    // walk, that reached this transform: a walk visits each transform once,
    // even through a parent cycle of a damaged file that the hierarchy's
    // repair has not broken yet.
    uint32_t m_InvalidationWalk = 0;
    uint32_t m_NotificationWalk = 0;
    mutable Matrix4x4f m_CachedTransformMatrix;
};

void RegisterClass_Transform();

// Helpers of the transform maths.
Quaternionf NormalizeSafe(const Quaternionf& q);
Vector3f InverseScaleSafe(const Vector3f& v);

// Global lookup by path among active game objects; null when none.
Transform* FindGameObjectByPath(const char* path);
Transform* FindRootByName(const char* remainder, Kavio::GameObject& gameObject, bool rooted);
void AppendPathComponent(std::string& path, const char* name);
