// The internal calls of Transform.
//
// Each call resolves its receiver (class Transform or derived; a missing one
// raises NullReferenceException and the call returns at once), then reads a
// field or calls one engine operation. Vectors, quaternions and matrices are
// read through the caller's pointers and written through its out pointer in
// the engine's own layouts. Main thread.

#include <cmath>

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineTransformBindings
{
using Scripting::GetReceiver;

// ---- Local and world values ---------------------------------------------------------

// The benchmark's cached-pointer getter: the receiver lookup, one engine call
// and one write through the out pointer, nothing else.
void INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    // On the early return *value is left unwritten, so the caller's variable keeps what it held
    // before. The same goes for the other getters with an out pointer.
    Transform* transform = GetReceiver<Transform>(self);
    if (!transform)
        return;
    *value = transform->GetPosition();
}

// The incoming value is dereferenced only once the receiver is resolved. The pointer itself is not
// tested, so the caller must pass the address of a real vector.
void INTERNAL_set_position(MonoObject* self, const Vector3f* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        transform->SetPosition(*value);
}

// Position, rotation and scale each have a separate local entry. The local ones go to the engine's
// local accessors directly, with no conversion from the world value here.
void INTERNAL_get_localPosition(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        *value = transform->GetLocalPosition();
}

void INTERNAL_set_localPosition(MonoObject* self, const Vector3f* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        transform->SetLocalPosition(*value);
}

void INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        *value = transform->GetLocalEulerAngles();
}

// All three angles are handed over as one vector, so a script that changes a single angle has to
// read the vector, alter it and write it back whole.
void INTERNAL_set_localEulerAngles(MonoObject* self, const Vector3f* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        transform->SetLocalEulerAngles(*value);
}

void INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        *value = transform->GetRotation();
}

// Sets the world rotation with the quaternion exactly as the caller gave it; nothing is normalised
// at this level.
void INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        transform->SetRotation(*value);
}

// As stored: not normalised on the way out.
void INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        *value = transform->GetLocalRotation();
}

// Like the getter, this passes the quaternion through without normalising it here.
void INTERNAL_set_localRotation(MonoObject* self, const Quaternionf* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        transform->SetLocalRotation(*value);
}

void INTERNAL_get_localScale(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        *value = transform->GetLocalScale();
}

void INTERNAL_set_localScale(MonoObject* self, const Vector3f* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        transform->SetLocalScale(*value);
}

// Read only: the table has no setter for it. Under a rotated parent with uneven scale the true
// world transform can contain shear, which three scale factors cannot express, hence a lossy
// value.
void INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        *value = transform->GetWorldScaleLossy();
}

// The caller gets its own copy of the matrix, which does not follow later changes to the
// transform. Neither matrix has a setter in the table.
void INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        *value = transform->GetWorldToLocalMatrix();
}

void INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        *value = transform->GetLocalToWorldMatrix();
}

// ---- Points and directions ----------------------------------------------------------------

void INTERNAL_CALL_TransformDirection(MonoObject* self, const Vector3f* direction, Vector3f* value)
{
    // The input is read through a const pointer and the result goes out through a separate one, so
    // the caller's direction is not changed unless both pointers name the same variable.
    if (Transform* transform = GetReceiver<Transform>(self))
        *value = transform->TransformDirection(*direction);
}

void INTERNAL_CALL_InverseTransformDirection(MonoObject* self, const Vector3f* direction, Vector3f* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        *value = transform->InverseTransformDirection(*direction);
}

void INTERNAL_CALL_TransformPoint(MonoObject* self, const Vector3f* point, Vector3f* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        *value = transform->TransformPoint(*point);
}

// Takes the same arguments as TransformPoint for the opposite conversion. The two signatures are
// identical, so swapping their table entries would go unnoticed by the compiler.
void INTERNAL_CALL_InverseTransformPoint(MonoObject* self, const Vector3f* point, Vector3f* value)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        *value = transform->InverseTransformPoint(*point);
}

// ---- Rotation -----------------------------------------------------------------------

// Turns the transform's forward axis towards a world position. When forward
// and up cannot make a basis (forward parallel to up), the shortest turn of +Z
// onto forward is used; at the transform's own position nothing changes.
void INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f* worldPosition, const Vector3f* worldUp)
{
    Transform* transform = GetReceiver<Transform>(self);
    if (!transform)
        return;
    // Not normalised: its length is the distance to the target, which the fallback below needs.
    const Vector3f forward = *worldPosition - transform->GetPosition();
    // Only a starting value; it reaches the transform only if the conversion below succeeds and
    // has filled it in.
    Quaternionf rotation = Quaternionf::identity();
    if (LookRotationToQuaternion(forward, *worldUp, &rotation))
    {
        // The target and the up vector are world values, so the world rotation is set and not the
        // local one.
        transform->SetRotation(rotation);
        return;
    }
    // Reached only when no basis could be made, either because forward and up are parallel or
    // because forward is too short to have a direction.
    const float length = Magnitude(forward);
    // Written as a negated comparison so that a NaN length also returns: NaN > 0.00001f is false.
    // The test also keeps the division below away from zero.
    if (!(length > 0.00001f))
        return;
    Matrix3x3f turn;
    // The turn needs a unit vector, hence the division. Example: from (0,0,0) towards (0,5,0) with
    // up (0,1,0), forward is (0,5,0) and parallel to up, its length is 5, and +Z is turned onto
    // (0,1,0), a quarter turn. The up vector has no part in this branch, so it does not control
    // the roll.
    turn.SetFromToRotation(Vector3f::zAxis, forward / length);
    transform->SetRotation(MatrixToQuaternion(turn));
}

// Bound under two names, INTERNAL_CALL_RotateAroundInternal and INTERNAL_CALL_RotateAround, so a
// change here affects both. The angle is in radians; a caller working in degrees has to convert
// first.
void INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f* worldAxis, float radians)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        transform->RotateAround(*worldAxis, radians);
}

// Differs from RotateAround in the frame of the axis, which is local here. The angle is again in
// radians and the axis is passed on without being normalised here.
void INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f* localAxis, float radians)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        transform->RotateAroundLocalAxis(*localAxis, radians);
}

// ---- Hierarchy ----------------------------------------------------------------------

MonoObject* get_root(MonoObject* self)
{
    Transform* transform = GetReceiver<Transform>(self);
    // GetRoot returns a reference, so its address needs no null test; only a missing receiver
    // gives nullptr.
    return transform ? Scripting::ScriptingWrapperFor(&transform->GetRoot()) : nullptr;
}

MonoObject* get_parent(MonoObject* self)
{
    Transform* transform = GetReceiver<Transform>(self);
    // A root has no parent, so a null pointer is an ordinary input to the wrapper lookup here and
    // not an error.
    return transform ? Scripting::ScriptingWrapperFor(transform->GetParent()) : nullptr;
}

// A null or destroyed parent makes the transform a root instead of raising.
void set_parent(MonoObject* self, MonoObject* parent)
{
    Transform* transform = GetReceiver<Transform>(self);
    if (!transform)
        return;
    // The parent is resolved with GetObjectArgument and not GetReceiver, because GetReceiver would
    // raise on a null one and scripts could no longer unparent. SetParent's result is not passed
    // on, so a refused change is not reported to the script.
    transform->SetParent(Scripting::GetObjectArgument<Transform>(parent));
}

// Serves both get_childCount and GetChildCount in the table. The 0 for a missing receiver comes
// with the exception already raised.
int get_childCount(MonoObject* self)
{
    Transform* transform = GetReceiver<Transform>(self);
    return transform ? transform->GetChildCount() : 0;
}

// Detaches every child that lets itself be detached, keeping its world pose.
// A child that SetParent refuses (while a game object of the hierarchy is
// being activated, deactivated or destroyed) stays and is stepped over: taking
// the first child again would ask the same refused question forever.
void DetachChildren(MonoObject* self)
{
    Transform* transform = GetReceiver<Transform>(self);
    if (!transform)
        return;
    // Counts the children that stay. They gather at the front of the list, so this is also the
    // index of the next child to try.
    int kept = 0;
    // The count is read again on each pass because a successful detach shrinks the list. Each pass
    // either removes a child or raises kept, so the loop ends. Example with A, B, C where B
    // refuses: A leaves, B stays and kept becomes 1, C moves to index 1 and leaves, and the count
    // is 1, so the loop stops.
    while (kept < transform->GetChildCount())
    {
        Transform* child = transform->GetChildPtr(kept);
        // The index must not advance after a success: the next child has moved into the same slot,
        // and moving on would skip it. An empty slot is stepped over like a refusal.
        if (!child || !child->SetParent(nullptr))
            ++kept;
    }
}

MonoObject* GetChild(MonoObject* self, int index)
{
    Transform* transform = GetReceiver<Transform>(self);
    if (!transform)
        return nullptr;
    // Checked before the child is fetched. With 3 children, 0 to 2 pass while -1 and 3 raise; with
    // no children any index raises.
    if (index < 0 || index >= transform->GetChildCount())
    {
        // The return after the raise is needed: it keeps control from reaching GetChildPtr with
        // the bad index.
        Scripting::RaiseKavioException("Transform child out of bounds");
        return nullptr;
    }
    return Scripting::ScriptingWrapperFor(transform->GetChildPtr(index));
}

MonoObject* Find(MonoObject* self, MonoString* name)
{
    Transform* transform = GetReceiver<Transform>(self);
    if (!transform)
        return nullptr;
    // Converted only after the receiver is known to exist. The string has to be a named local
    // because the search below works on its c_str() pointer, which is valid only while the string
    // lives.
    const std::string path = Scripting::ToStdString(name);
    return Scripting::ScriptingWrapperFor(Transform::Find(transform, path.c_str()));
}

// The argument is required: a null or destroyed one raises like a receiver.
bool IsChildOf(MonoObject* self, MonoObject* parent)
{
    // The receiver is resolved before the argument, and each failure returns at once, so at most
    // one exception is raised even when both are missing.
    Transform* transform = GetReceiver<Transform>(self);
    if (!transform)
        return false;
    Transform* other = GetReceiver<Transform>(parent);
    if (!other)
        return false;
    // Takes a reference, so other must be non-null by this point. A false from here is a real
    // answer, while the earlier ones accompany an exception.
    return transform->IsChildOf(*other);
}

bool get_hasChanged(MonoObject* self)
{
    Transform* transform = GetReceiver<Transform>(self);
    // The && stops at a null transform, so a missing receiver reads as false. Nothing in this call
    // resets the flag; a script does that through set_hasChanged.
    return transform && transform->GetChangedFlag();
}

// Only the flag: no notification reaches anyone.
void set_hasChanged(MonoObject* self, bool changed)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        transform->SetChangedFlag(changed);
}

int GetSiblingIndex(MonoObject* self)
{
    Transform* transform = GetReceiver<Transform>(self);
    // The 0 for a missing receiver is also the index of a first sibling, so only the raised
    // exception tells the two apart.
    return transform ? transform->GetSiblingIndex() : 0;
}

void SetAsFirstSibling(MonoObject* self)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        transform->SetAsFirstSibling();
}

void SetAsLastSibling(MonoObject* self)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        transform->SetAsLastSibling();
}

// The index is passed on without a range check, unlike in GetChild, so Transform::SetSiblingIndex
// receives negative and too large values as they are.
void SetSiblingIndex(MonoObject* self, int index)
{
    if (Transform* transform = GetReceiver<Transform>(self))
        transform->SetSiblingIndex(index);
}

// Paired by position with kFunctions and closed by nullptr. Most names match their function, but
// GetChildCount and INTERNAL_CALL_RotateAroundInternal are second names for functions listed under
// another name, so no functions of those names exist above.
const char* const kNames[] = {
    "KavioEngine.Transform::INTERNAL_get_position",
    "KavioEngine.Transform::INTERNAL_set_position",
    "KavioEngine.Transform::INTERNAL_get_localPosition",
    "KavioEngine.Transform::INTERNAL_set_localPosition",
    "KavioEngine.Transform::INTERNAL_get_localEulerAngles",
    "KavioEngine.Transform::INTERNAL_set_localEulerAngles",
    "KavioEngine.Transform::INTERNAL_get_rotation",
    "KavioEngine.Transform::INTERNAL_set_rotation",
    "KavioEngine.Transform::INTERNAL_get_localRotation",
    "KavioEngine.Transform::INTERNAL_set_localRotation",
    "KavioEngine.Transform::INTERNAL_get_localScale",
    "KavioEngine.Transform::INTERNAL_set_localScale",
    "KavioEngine.Transform::INTERNAL_get_lossyScale",
    "KavioEngine.Transform::INTERNAL_get_worldToLocalMatrix",
    "KavioEngine.Transform::INTERNAL_get_localToWorldMatrix",
    "KavioEngine.Transform::INTERNAL_CALL_TransformDirection",
    "KavioEngine.Transform::INTERNAL_CALL_InverseTransformDirection",
    "KavioEngine.Transform::INTERNAL_CALL_TransformPoint",
    "KavioEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
    "KavioEngine.Transform::get_root",
    "KavioEngine.Transform::get_parent",
    "KavioEngine.Transform::set_parent",
    "KavioEngine.Transform::get_childCount",
    "KavioEngine.Transform::GetChildCount",
    "KavioEngine.Transform::get_hasChanged",
    "KavioEngine.Transform::set_hasChanged",
    "KavioEngine.Transform::GetSiblingIndex",
    "KavioEngine.Transform::DetachChildren",
    "KavioEngine.Transform::GetChild",
    "KavioEngine.Transform::Find",
    "KavioEngine.Transform::IsChildOf",
    "KavioEngine.Transform::SetAsFirstSibling",
    "KavioEngine.Transform::SetAsLastSibling",
    "KavioEngine.Transform::SetSiblingIndex",
    "KavioEngine.Transform::INTERNAL_CALL_LookAt",
    "KavioEngine.Transform::INTERNAL_CALL_RotateAroundInternal",
    "KavioEngine.Transform::INTERNAL_CALL_RotateAround",
    "KavioEngine.Transform::INTERNAL_CALL_RotateAroundLocal",
    nullptr,
};

// Follows the order of kNames entry by entry. get_childCount and INTERNAL_CALL_RotateAround appear
// twice on purpose, once for each of their names; removing a repeat would shift the later
// functions onto the wrong names. The casts drop the signatures, so a mismatch with the managed
// side does not show at compile time.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&INTERNAL_get_position),
    reinterpret_cast<const void*>(&INTERNAL_set_position),
    reinterpret_cast<const void*>(&INTERNAL_get_localPosition),
    reinterpret_cast<const void*>(&INTERNAL_set_localPosition),
    reinterpret_cast<const void*>(&INTERNAL_get_localEulerAngles),
    reinterpret_cast<const void*>(&INTERNAL_set_localEulerAngles),
    reinterpret_cast<const void*>(&INTERNAL_get_rotation),
    reinterpret_cast<const void*>(&INTERNAL_set_rotation),
    reinterpret_cast<const void*>(&INTERNAL_get_localRotation),
    reinterpret_cast<const void*>(&INTERNAL_set_localRotation),
    reinterpret_cast<const void*>(&INTERNAL_get_localScale),
    reinterpret_cast<const void*>(&INTERNAL_set_localScale),
    reinterpret_cast<const void*>(&INTERNAL_get_lossyScale),
    reinterpret_cast<const void*>(&INTERNAL_get_worldToLocalMatrix),
    reinterpret_cast<const void*>(&INTERNAL_get_localToWorldMatrix),
    reinterpret_cast<const void*>(&INTERNAL_CALL_TransformDirection),
    reinterpret_cast<const void*>(&INTERNAL_CALL_InverseTransformDirection),
    reinterpret_cast<const void*>(&INTERNAL_CALL_TransformPoint),
    reinterpret_cast<const void*>(&INTERNAL_CALL_InverseTransformPoint),
    reinterpret_cast<const void*>(&get_root),
    reinterpret_cast<const void*>(&get_parent),
    reinterpret_cast<const void*>(&set_parent),
    reinterpret_cast<const void*>(&get_childCount),
    reinterpret_cast<const void*>(&get_childCount),
    reinterpret_cast<const void*>(&get_hasChanged),
    reinterpret_cast<const void*>(&set_hasChanged),
    reinterpret_cast<const void*>(&GetSiblingIndex),
    reinterpret_cast<const void*>(&DetachChildren),
    reinterpret_cast<const void*>(&GetChild),
    reinterpret_cast<const void*>(&Find),
    reinterpret_cast<const void*>(&IsChildOf),
    reinterpret_cast<const void*>(&SetAsFirstSibling),
    reinterpret_cast<const void*>(&SetAsLastSibling),
    reinterpret_cast<const void*>(&SetSiblingIndex),
    reinterpret_cast<const void*>(&INTERNAL_CALL_LookAt),
    reinterpret_cast<const void*>(&INTERNAL_CALL_RotateAround),
    reinterpret_cast<const void*>(&INTERNAL_CALL_RotateAround),
    reinterpret_cast<const void*>(&INTERNAL_CALL_RotateAroundLocal),
    nullptr,
};

// Checks that both arrays have the same length, 38 entries and the end mark. The order within them
// is not checked, so a new binding must go to the same position in both.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineTransformBindings

void RegisterBindingUnit_KavioEngineTransform()
{
    // Hands over the two arrays without a length; they are constants with static storage, so the
    // pointers stay good for the whole run.
    RegisterBindingUnit(KavioEngineTransformBindings::kNames, KavioEngineTransformBindings::kFunctions);
}
