/*
 * Keeps an object's position, rotation and scale relative to its parent and derives world values
 * by climbing the parent chain. Setters store local values, reclassify the scale when it changes,
 * and send a change message unless they are the silent variants. World matrices are built on
 * demand and cached per transform, together with bits telling which kinds of scale lie on the
 * chain. The notification walk drops those caches throughout the subtree and informs receivers, so
 * a changed local value must be followed by it, or by InvalidateHierarchy, before a cached matrix
 * is read again.
 */
#include "Runtime/Core/GameObjects/Transform.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/WalkStack.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

// Notes on the walks. The design's recursive definitions (world-to-local
// matrix, inverse point transform, world rotation-and-scale, notification of
// the subtree) are evaluated here with loops and an explicit stack: the
// results are the same products, and no hierarchy, however deep, can
// overflow the call stack.

Quaternionf NormalizeSafe(const Quaternionf& q)
{
    // A quaternion shorter than 0.00001, the all-zero one included, has no usable direction; it
    // becomes the identity instead of being divided by almost nothing.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < 0.00001f)
        return Quaternionf::identity();
    return q / length;
}

// Inverts each axis separately and maps a scale near zero to 0 instead of infinity: (2, 0, -4)
// gives (0.5, 0, -0.25). Points taken into a flattened space thus get coordinate 0 on the flat
// axis.
Vector3f InverseScaleSafe(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x) > 0.00001f ? 1.0f / v.x : 0.0f, std::fabs(v.y) > 0.00001f ? 1.0f / v.y : 0.0f,
                    std::fabs(v.z) > 0.00001f ? 1.0f / v.z : 0.0f);
}

namespace
{
// Bit 2 is the parity of the members' bit 2; bits 0 and 1 are ORed.
inline int CombineKindBits(int kind, int own)
{
    // Two mirrorings cancel, which is why bit 2 is XORed. Combining 1 with 6 gives 7, and
    // combining that with another 6 gives 3: the mirror bit is gone while both scale bits stay.
    return ((kind | own) & ~4) | ((kind ^ own) & 4);
}

// Non-uniform scale (bit 1) overrides uniform scale (bit 0), so both are never reported together:
// 3 becomes 2 and 7 becomes 6. Applied after combining, at the end of a chain.
inline int FinishKind(int kind)
{
    return (kind & 2) ? (kind & ~1) : kind;
}

Matrix3x3f RotationAndScale(const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(rotation, m);
    // Scaling the columns equals multiplying by a scale matrix on the right, so scale acts first,
    // along the local axes, and rotation second.
    for (int row = 0; row < 3; ++row)
    {
        m.Get(row, 0) *= scale.x;
        m.Get(row, 1) *= scale.y;
        m.Get(row, 2) *= scale.z;
    }
    return m;
}
} // namespace

Transform::Transform(MemoryLabel label, ObjectCreationMode creationMode)
    : Component(label, creationMode), m_LocalPosition(0.0f, 0.0f, 0.0f), m_LocalScale(0.0f, 0.0f, 0.0f),
      m_CachedTransformType(0), m_HasCachedTransformMatrix(false), m_HasChanged(false), m_InternalTransformType(0),
      m_HasTransformChangedReceivers(false), m_Children(kMemDynamicArray)
{
}

Transform::~Transform()
{
}

// Classifies m_LocalScale, and must run after each change to it because the matrix and inverse
// code skips scaling when the kind says there is none. (1,1,1) is no scale, (2,2,2) uniform,
// (1,2,1) non-uniform.
void Transform::UpdateTransformKind()
{
    const double tolerance = double(0.0001f);
    auto equal = [tolerance](float a, float b) { return std::fabs(double(a) - double(b)) < tolerance; };
    const Vector3f& s = m_LocalScale;
    if (equal(s.x, s.y) && equal(s.y, s.z))
    {
        // Equal negative axes, such as (-1,-1,-1), mirror the space and are filed as non-uniform
        // with the odd-negative bit, not as uniform.
        if (equal(s.x, 1.0f))
            m_InternalTransformType = kNoScaleTransform;
        else
            m_InternalTransformType = s.x < 0.0f ? (kNonUniformScaleTransform | kOddNegativeScaleTransform)
                                                 : kUniformScaleTransform;
    }
    else
    {
        // The product is negative when one or three axes are negative: (1,-1,1) sets the odd bit,
        // while (-1,-1,1) is a plain rotation and does not.
        m_InternalTransformType = (s.x * s.y * s.z < 0.0f) ? (kNonUniformScaleTransform | kOddNegativeScaleTransform)
                                                           : kNonUniformScaleTransform;
    }
}

void Transform::Reset()
{
    Component::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    UpdateTransformKind();
    // Set by hand because a transform without a game object sends no message here, and its cached
    // matrix would otherwise survive the reset.
    m_HasCachedTransformMatrix = false;
    m_HasChanged = true;
    if (GetGameObjectPtr())
        SendTransformChanged(kPositionRotationScaleChanged | kParentingChanged);
}

void Transform::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    // Loaded values replace the local ones without going through a setter, so caches in the whole
    // subtree are dropped for every awake mode. The kind update and the message below are left out
    // for a load from disk.
    InvalidateHierarchy();
    if (!HasAwakeBits(awakeMode, AwakeFromLoadMode::kDidLoadFromDisk))
    {
        UpdateTransformKind();
        SendTransformChanged(kPositionRotationScaleChanged);
    }
}

uint32_t Transform::GetMessageMask()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Bit 3 is the one OnMessageMaskChanged tests, so the receiver flag is set only when the game
    // object handles kTransformChanged.
    return gameObject && gameObject->WillHandleMessage(kTransformChanged) ? 8u : 0u;
}

void Transform::OnMessageMaskChanged(uint32_t mask)
{
    // Remembered so that a notification can pass over transforms nobody listens to without asking
    // the game object.
    m_HasTransformChangedReceivers = (mask & 8u) != 0;
}

// --- Local values ----------------------------------------------------------------

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeSafe(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    UpdateTransformKind();
    SendTransformChanged(kPositionRotationScaleChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    const float toRadians = 0.01745329238474369f;
    m_LocalRotation = NormalizeSafe(EulerToQuaternion(degrees * toRadians));
    SendTransformChanged(kRotationChanged);
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(NormalizeSafe(m_LocalRotation)) * 57.2957763671875f;
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation,
                                              const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = NormalizeSafe(rotation);
    m_LocalScale = scale;
    UpdateTransformKind();
    SendTransformChanged(kPositionRotationScaleChanged);
}

// --- World values -------------------------------------------------------------------

Vector3f Transform::GetPosition() const
{
    // The local position is already in the parent's space, so the climb starts at the parent. With
    // local x 1 under a parent at x 5 with scale 2 and no rotation, the result is 1 * 2 + 5 = 7.
    Vector3f p = m_LocalPosition;
    for (const Transform* a = GetParent(); a; a = a->GetParent())
        p = a->m_LocalRotation * Scale(a->m_LocalScale, p) + a->m_LocalPosition;
    return p;
}

Quaternionf Transform::GetRotation() const
{
    Quaternionf q = m_LocalRotation;
    // Ancestors multiply on the left because their rotation is applied after the child's. Scale is
    // left out, so mirrored or skewed chains are not reflected in this result.
    for (const Transform* a = GetParent(); a; a = a->GetParent())
        q = a->m_LocalRotation * q;
    return q;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    for (const Transform* a = GetParent(); a; a = a->GetParent())
    {
        p = a->m_LocalRotation * Scale(a->m_LocalScale, p) + a->m_LocalPosition;
        q = a->m_LocalRotation * q;
    }
    position = p;
    rotation = q;
}

TransformKind Transform::GetPositionAndRotationWithKind(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    int kind = m_InternalTransformType;
    for (const Transform* a = GetParent(); a; a = a->GetParent())
    {
        p = a->m_LocalRotation * Scale(a->m_LocalScale, p) + a->m_LocalPosition;
        q = a->m_LocalRotation * q;
        // Parity is kept at each step here, so no second pass over the chain is needed, unlike in
        // GetWorldMatrix where cached kinds are merged.
        kind = CombineKindBits(kind, a->m_InternalTransformType);
    }
    position = p;
    rotation = q;
    return TransformKind(FinishKind(kind));
}

void Transform::SetPosition(const Vector3f& position)
{
    Transform* parent = GetParent();
    // The parent's inverse turns the world position into a local one. Where an ancestor has zero
    // scale on an axis, that inverse yields 0 there and the requested position cannot be reached.
    m_LocalPosition = parent ? parent->InverseTransformPoint(position) : position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    Transform* parent = GetParent();
    // Conjugating undoes the parent's world rotation, which works as an inverse only for unit
    // quaternions; the result is normalized to keep that true for this transform.
    m_LocalRotation = NormalizeSafe(parent ? Conjugate(parent->GetRotation()) * rotation : rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationWithoutNormalizing(const Quaternionf& rotation)
{
    Transform* parent = GetParent();
    m_LocalRotation = parent ? Conjugate(parent->GetRotation()) * rotation : rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationSilently(position, rotation);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetPositionAndRotationUnnormalized(const Vector3f& position, const Quaternionf& rotation)
{
    Transform* parent = GetParent();
    m_LocalPosition = parent ? parent->InverseTransformPoint(position) : position;
    m_LocalRotation = parent ? Conjugate(parent->GetRotation()) * rotation : rotation;
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

// Stores the values without dropping cached matrices or telling anyone. The caller has to follow
// up with a notification, as SetPositionAndRotation does.
void Transform::SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation)
{
    Transform* parent = GetParent();
    m_LocalPosition = parent ? parent->InverseTransformPoint(position) : position;
    m_LocalRotation = NormalizeSafe(parent ? Conjugate(parent->GetRotation()) * rotation : rotation);
}

void Transform::SetPositionSilently(const Vector3f& position)
{
    Transform* parent = GetParent();
    m_LocalPosition = parent ? parent->InverseTransformPoint(position) : position;
}

void Transform::SetRotationSilently(const Quaternionf& rotation)
{
    Transform* parent = GetParent();
    // Stored without normalizing, unlike in SetPositionAndRotationSilently, so the caller's
    // quaternion should already have unit length.
    m_LocalRotation = parent ? Conjugate(parent->GetRotation()) * rotation : rotation;
}

Vector3f Transform::GetPositionForOffsetPoint(const Vector3f& target, const Vector3f& localPoint) const
{
    // Shifts the origin by the distance the point is off its target: with the origin at x 3, the
    // point at x 5 and the target at x 9, the origin goes to 3 + 4 = 7.
    return GetPosition() + (target - TransformPoint(localPoint));
}

void Transform::SetPositionByOffsetPoint(const Vector3f& target, const Vector3f& localPoint)
{
    SetPosition(GetPositionForOffsetPoint(target, localPoint));
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f m = RotationAndScale(m_LocalRotation, m_LocalScale);
    for (const Transform* a = GetParent(); a; a = a->GetParent())
        m = RotationAndScale(a->m_LocalRotation, a->m_LocalScale) * m;
    return m;
}

Matrix3x3f Transform::GetWorldScale3x3() const
{
    Matrix3x3f inverseRotation;
    // Taking the world rotation off the left leaves the scale. Under a rotated child of a
    // non-uniformly scaled parent it also holds skew, in the off-diagonal elements.
    QuaternionToMatrix3x3(Conjugate(GetRotation()), inverseRotation);
    return inverseRotation * GetWorldRotationAndScale();
}

Vector3f Transform::GetWorldScaleLossy() const
{
    const Matrix3x3f m = GetWorldScale3x3();
    // Only the diagonal is returned, so skew is lost; hence the values are exact only for chains
    // without it.
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& rotationAndScale)
{
    // With the own scale at one, the matrix computed next holds the ancestors' rotation and scale
    // times the own rotation. Its inverse then isolates the local scale: under a parent scaled by
    // 2 without rotation, a wanted 6 gives 0.5 * 6 = 3. The rotation is not changed, and
    // off-diagonal parts are dropped.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    inverse.Invert();
    const Matrix3x3f m = inverse * rotationAndScale;
    m_LocalScale = Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
    UpdateTransformKind();
    SendTransformChanged(kPositionRotationScaleChanged);
}

// --- Points and directions -------------------------------------------------------------

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    // Starts at this transform, not its parent, because the point is given in this transform's own
    // space.
    for (const Transform* a = this; a; a = a->GetParent())
        p = a->m_LocalRotation * Scale(a->m_LocalScale, p) + a->m_LocalPosition;
    return p;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    // Root first: the chain on the stack for ordinary depths, on the heap
    // beyond.
    const Transform* inlineChain[64];
    std::vector<const Transform*> deepChain;
    size_t count = 0;
    for (const Transform* a = this; a; a = a->GetParent())
    {
        if (count < 64)
            inlineChain[count] = a;
        else
        {
            if (deepChain.empty())
                deepChain.assign(inlineChain, inlineChain + 64);
            deepChain.push_back(a);
        }
        ++count;
    }
    const Transform* const* chain = deepChain.empty() ? inlineChain : deepChain.data();
    Vector3f p = point;
    for (size_t i = count; i-- > 0;)
    {
        const Transform& t = *chain[i];
        // Undoes one level in reverse order: translation, rotation, then scale. For a level at x 5
        // with scale 2, world x 7 becomes (7 - 5) / 2 = 1.
        p = Conjugate(t.m_LocalRotation) * (p - t.m_LocalPosition);
        if (t.m_InternalTransformType != kNoScaleTransform)
            p = Scale(p, InverseScaleSafe(t.m_LocalScale));
    }
    return p;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return GetRotation() * direction;
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return Conjugate(GetRotation()) * direction;
}

void Transform::RotateAround(const Vector3f& worldAxis, float radians)
{
    // The world axis is brought into local space, so multiplying the rotation by q on the right
    // below turns the object about the given world axis. The position does not change.
    Vector3f axis = Conjugate(GetRotation()) * worldAxis;
    // The limit applies to the squared length, so axes shorter than about 0.003 are ignored and no
    // message is sent.
    if (SqrMagnitude(axis) <= 0.00001f)
        return;
    axis = Normalize(axis);
    const float s = std::sin(radians * 0.5f);
    const Quaternionf q(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
    m_LocalRotation = Normalize(m_LocalRotation * q);
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAroundLocal(const Vector3f& localAxis, float radians)
{
    if (SqrMagnitude(localAxis) > 0.00001f)
        RotateAroundLocalUnitAxis(Normalize(localAxis), radians);
}

void Transform::RotateAroundLocalAxis(const Vector3f& localAxis, float radians)
{
    if (SqrMagnitude(localAxis) <= 0.00001f)
        return;
    const Vector3f axis = Normalize(localAxis);
    const float s = std::sin(radians * 0.5f);
    const Quaternionf q(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
    // Multiplying on the right turns about the transform's own axis; RotateAroundLocal multiplies
    // on the left and turns about an axis of the parent's space.
    SetLocalRotation(m_LocalRotation * q);
}

// Expects a unit axis. Its length scales the sine part, so another length would change the angle
// even though the result is normalized.
void Transform::RotateAroundLocalUnitAxis(const Vector3f& axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    const Quaternionf q(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
    m_LocalRotation = Normalize(q * m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

// --- Matrices ---------------------------------------------------------------------------

Matrix4x4f Transform::GetLocalMatrix() const
{
    Matrix4x4f m;
    // A scale within 0.0001 of one on all axes counts as no scale and is left out of the matrix.
    if (m_InternalTransformType != kNoScaleTransform)
        m.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    else
        m.SetTR(m_LocalPosition, m_LocalRotation);
    return m;
}

int Transform::CombineTransformKinds(const Transform* transform, int kind)
{
    // The incoming mirror bit may be an OR of several levels, which says nothing about parity. It
    // is cleared and counted again from the own kinds up to the root, while the other bits are
    // kept.
    kind &= ~4;
    for (const Transform* a = transform; a; a = a->GetParent())
        kind = CombineKindBits(kind, a->m_InternalTransformType);
    return kind;
}

// Finds the nearest cached ancestor, then fills the caches from there down to this transform, so
// later queries for siblings stop early. Though const, it writes the caches of this transform and
// of the uncached ancestors it collected.
TransformKind Transform::GetWorldMatrix(Matrix4x4f& matrix) const
{
    if (m_HasCachedTransformMatrix)
    {
        matrix = m_CachedTransformMatrix;
        return TransformKind(m_CachedTransformType);
    }

    const Transform* chain[kMaxCachedAncestors + 1];
    int count = 0;
    chain[count++] = this;
    const Transform* above = GetParent();
    // Stops at a cached ancestor, at the root, or when the fixed array is full.
    while (above && !above->m_HasCachedTransformMatrix && count <= kMaxCachedAncestors)
    {
        chain[count++] = above;
        above = above->GetParent();
    }

    int running = 0;
    // The array is full and ancestors remain. The next one computes and caches its own matrix,
    // which the loop below reads from its cache; the copy in deep is not used.
    if (count == kMaxCachedAncestors + 1 && above)
    {
        Matrix4x4f deep;
        running = above->ComputeWorldMatrixDeep(deep);
    }

    // Runs from the topmost collected transform down, because each step multiplies by the parent's
    // cached matrix, which the previous step has just written.
    for (int i = count - 1; i >= 0; --i)
    {
        const Transform& e = *chain[i];
        const Transform* parent = (i == count - 1) ? above : chain[i + 1];
        running |= e.m_InternalTransformType;
        if (parent)
        {
            running |= parent->m_CachedTransformType;
            e.m_CachedTransformMatrix = parent->m_CachedTransformMatrix * e.GetLocalMatrix();
        }
        else
            e.m_CachedTransformMatrix = e.GetLocalMatrix();
        int kind = running;
        // Kinds are merged with OR, so bit 2 only says that a mirrored level was met somewhere.
        // Only then is the chain walked again for the true parity; for two mirrored levels it
        // comes out clear.
        if (kind & 4)
            kind = CombineTransformKinds(&e, running);
        e.m_CachedTransformType = uint8_t(FinishKind(kind));
        e.m_HasCachedTransformMatrix = true;
    }
    matrix = m_CachedTransformMatrix;
    return TransformKind(m_CachedTransformType);
}

// Handles any depth with constant stack use by caching only this transform, not the ancestors it
// passes. A cached transform can therefore sit below uncached ones, so an invalidating walk must
// not stop at a transform whose cache is already empty.
TransformKind Transform::ComputeWorldMatrixDeep(Matrix4x4f& matrix) const
{
    if (m_HasCachedTransformMatrix)
    {
        matrix = m_CachedTransformMatrix;
        return TransformKind(m_CachedTransformType);
    }
    Matrix4x4f m = GetLocalMatrix();
    int kind = m_InternalTransformType;
    for (const Transform* a = GetParent(); a; a = a->GetParent())
    {
        if (a->m_HasCachedTransformMatrix)
        {
            // A cached ancestor already includes everything above it, so the climb can end here.
            m = a->m_CachedTransformMatrix * m;
            kind |= a->m_CachedTransformType;
            break;
        }
        m = a->GetLocalMatrix() * m;
        kind |= a->m_InternalTransformType;
    }
    if (kind & 4)
        kind = CombineTransformKinds(this, kind);
    kind = FinishKind(kind);
    m_CachedTransformMatrix = m;
    m_CachedTransformType = uint8_t(kind);
    m_HasCachedTransformMatrix = true;
    matrix = m;
    return TransformKind(kind);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f m;
    GetWorldMatrix(m);
    return m;
}

namespace
{
Matrix4x4f LocalInverse(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale, int ownKind)
{
    Matrix4x4f inverse;
    inverse.SetTRInverse(position, rotation);
    if (ownKind != kNoScaleTransform)
    {
        Matrix4x4f scaleMatrix;
        scaleMatrix.SetScale(InverseScaleSafe(scale));
        // Local matrices scale first and then rotate and move, so the inverse applies the
        // reciprocal scale last, on the left.
        inverse = scaleMatrix * inverse;
    }
    return inverse;
}
} // namespace

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f result = LocalInverse(m_LocalPosition, m_LocalRotation, m_LocalScale, m_InternalTransformType);
    for (const Transform* a = GetParent(); a; a = a->GetParent())
        result = result * LocalInverse(a->m_LocalPosition, a->m_LocalRotation, a->m_LocalScale,
                                       a->m_InternalTransformType);
    return result;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTR(position, rotation);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTRInverse(position, rotation);
    return m;
}

TransformKind Transform::GetWorldScaleMatrix(Matrix4x4f& matrix) const
{
    Matrix4x4f world;
    const TransformKind kind = GetWorldMatrix(world);
    if (!(kind & (kUniformScaleTransform | kNonUniformScaleTransform)))
    {
        matrix.SetIdentity();
        return kind;
    }
    matrix = GetWorldToLocalMatrixNoScale() * world;
    // Both factors share the same world position, so the translation cancels apart from rounding;
    // clearing it leaves a pure scale and skew matrix.
    matrix[12] = matrix[13] = matrix[14] = 0.0f;
    return kind;
}

// Splits the world matrix in one of two ways. Without non-uniform scale, matrix keeps the scale,
// scaleMatrix is identity and uniformScale is the product of the x scales, as 2 and 3 give 6.
// Otherwise matrix holds only position and rotation, scaleMatrix the rest, and uniformScale is 1.
TransformKind Transform::GetWorldMatrixAndScale(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix, float& uniformScale) const
{
    int kind = m_InternalTransformType;
    uniformScale = m_LocalScale.x;
    Matrix4x4f m = GetLocalMatrix();
    for (const Transform* a = GetParent(); a; a = a->GetParent())
    {
        kind = CombineKindBits(kind, a->m_InternalTransformType);
        uniformScale *= a->m_LocalScale.x;
        m = a->GetLocalMatrix() * m;
    }
    kind = FinishKind(kind);
    if (!(kind & kNonUniformScaleTransform))
    {
        scaleMatrix.SetIdentity();
        matrix = m;
        return TransformKind(kind);
    }
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f inverse;
    inverse.SetTRInverse(position, rotation);
    scaleMatrix = inverse * m;
    scaleMatrix[12] = scaleMatrix[13] = scaleMatrix[14] = 0.0f;
    matrix.SetTR(position, rotation);
    uniformScale = 1.0f;
    return TransformKind(kind);
}

// --- Notification ---------------------------------------------------------------------------

bool Transform::SendTransformChangedOne(int mask)
{
    // Cleared before the message goes out, so a handler asking this transform for its matrix gets
    // one built from the new values.
    m_HasCachedTransformMatrix = false;
    m_HasChanged = true;
    // Returning false tells the walk that no outside code ran and its pointers are still good. A
    // parenting change goes on even without receivers, because activation must be refreshed.
    if (!m_HasTransformChangedReceivers && !(mask & kParentingChanged))
        return false;
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return false;
    if (m_HasTransformChangedReceivers)
    {
        const int gameObjectID = gameObject->GetInstanceID();
        MessageData data = MessageData::Int(mask);
        gameObject->SendMessageToComponents(kTransformChanged, data);
        // A handler may have destroyed the game object (and this transform).
        if (Object::FindByInstanceID(gameObjectID) != gameObject)
            return true;
    }
    if (mask & kParentingChanged)
        gameObject->RefreshActivation();
    return true;
}

namespace
{
// Everything this file keeps for the process, as it is at process start.
struct TransformState
{
    // Numbers the walks over a hierarchy, so a walk can mark what it reached.
    std::atomic<uint32_t> walks {0};
};
// Defined ahead of the reset registration that refers to it, and shared by the notification,
// invalidation and broadcast walks.
TransformState s_TransformState;

// Atomics are stored, not assigned.
void ResetTransformState()
{
    s_TransformState.walks.store(0, std::memory_order_relaxed);
}
const bool s_TransformStateResetRegistered = RegisterStateReset(ResetTransformState, kStateResetGameObjects);

uint32_t NextHierarchyWalk()
{
    // fetch_add returns the old value, so the first walk after a reset is number 1 and 0 appears
    // only when the counter wraps.
    return s_TransformState.walks.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

void Transform::SendTransformChangedToHierarchy(int mask)
{
    // Depth first in child order, each child with the position bit added.
    // A child without children and without receivers only has its flags
    // rewritten, in place (most transforms of a scene are such leaves).
    //
    // Handlers (and the activation pass of mask 32) may destroy or re-parent
    // any transform, this one included. Entries waiting on the stack carry
    // their instance ids and their parent's; once a handler has run, an entry
    // is taken only when its id still names it and it is still a child of the
    // transform it was found under, so the walk never follows a freed pointer
    // and never enters a subtree that left this one.
    //
    // A transform without children (a script moving its own object, most
    // often) is marked once and told directly, with no walk to set up.
    if (m_Children.empty())
    {
        SendTransformChangedOne(mask);
        return;
    }
    struct Pending
    {
        Transform* transform;
        int instanceID;
        int parentID;
        int mask;
    };
    std::vector<Pending> stack;
    stack.reserve(32);
    // Parent id 0 exempts the starting transform from the parent check, as it was not found under
    // anyone.
    stack.push_back(Pending {this, GetInstanceID(), 0, mask});
    const uint32_t walk = NextHierarchyWalk();
    m_NotificationWalk = walk;
    bool handlersRan = false;
    while (!stack.empty())
    {
        // Copied before the pop, because later pushes may overwrite or move the stack's storage.
        const Pending current = stack.back();
        stack.pop_back();
        Transform* transform = current.transform;
        if (handlersRan)
        {
            // The id lookup must come before m_Father is read, since the stored pointer may refer
            // to a destroyed transform.
            if (Object::FindByInstanceID(current.instanceID) != transform)
                continue;
            if (current.parentID != 0 && transform->m_Father.GetInstanceID() != current.parentID)
                continue;
        }
        if (transform->SendTransformChangedOne(current.mask))
        {
            handlersRan = true;
            if (Object::FindByInstanceID(current.instanceID) != transform)
                continue;
        }
        TransformComList& children = transform->m_Children;
        // A parent that turns or scales also moves its children, so a rotation change arrives at
        // them as rotation plus position.
        const int childMask = current.mask | kPositionChanged;
        // With a parenting change each child needs its activation refreshed, so none may take the
        // shortcut below.
        const bool quietLeaves = !(childMask & kParentingChanged);
        // Pushed last to first, so that the first child is popped first.
        for (size_t i = children.size(); i-- > 0;)
        {
            Transform* child = children[i].Get();
            if (!child || child->m_NotificationWalk == walk)
                continue;
            child->m_NotificationWalk = walk;
            if (quietLeaves && child->m_Children.empty() && !child->m_HasTransformChangedReceivers)
            {
                child->m_HasCachedTransformMatrix = false;
                child->m_HasChanged = true;
                continue;
            }
            stack.push_back(Pending {child, child->GetInstanceID(), current.instanceID, childMask});
        }
    }
}

// Drops the caches without sending messages. As no handler can run, plain pointers on the stack
// are enough. It marks with a field of its own and so leaves the marks of a notification in
// progress alone.
void Transform::InvalidateHierarchy()
{
    const uint32_t walk = NextHierarchyWalk();
    m_InvalidationWalk = walk;
    WalkStack<Transform*> stack(this);
    while (!stack.empty())
    {
        Transform* current = stack.back();
        stack.pop_back();
        current->m_HasCachedTransformMatrix = false;
        current->m_HasChanged = true;
        for (size_t i = 0; i < current->m_Children.size(); ++i)
        {
            Transform* child = current->m_Children[i].Get();
            if (child && child->m_InvalidationWalk != walk)
            {
                child->m_InvalidationWalk = walk;
                stack.push_back(child);
            }
        }
    }
}

void Transform::BroadcastMessage(const MessageIdentifier& message, MessageData& data)
{
    const uint32_t walk = NextHierarchyWalk();
    m_NotificationWalk = walk;
    // Handlers may destroy any part of the hierarchy: the pending transforms
    // are held by id and looked up when their turn comes, and a transform is
    // looked up again after its own game object's handlers ran.
    std::vector<int> stack(1, GetInstanceID());
    while (!stack.empty())
    {
        const int currentID = stack.back();
        stack.pop_back();
        // Looked up by id alone, so a transform moved to another parent while it waited still
        // receives the message, unlike in the change notification.
        Transform* current = static_cast<Transform*>(Object::FindByInstanceID(currentID));
        if (!current)
            continue;
        if (GameObject* gameObject = current->GetGameObjectPtr())
        {
            // Each receiver gets the same data object by reference, so what one handler writes
            // into it is seen by the next.
            gameObject->SendMessageToComponents(message, data);
            // The children are read below, so the transform must still exist after its handlers
            // ran.
            if (Object::FindByInstanceID(currentID) != current)
                continue;
        }
        for (size_t i = current->m_Children.size(); i-- > 0;)
        {
            Transform* child = current->m_Children[i].Get();
            if (child && child->m_NotificationWalk != walk)
            {
                child->m_NotificationWalk = walk;
                stack.push_back(child->GetInstanceID());
            }
        }
    }
}
