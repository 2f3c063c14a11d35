// The internal calls of 2D physics: Rigidbody2D, Collider2D, BoxCollider2D,
// CircleCollider2D, EdgeCollider2D, PolygonCollider2D and PhysicsMaterial2D
// here, the Physics2D class and the joints in the unit's other files
// (Physics2DUnit.h). The 2D physics module registers them (its
// register-bindings function) from this file's one table of 200 entries, not
// the core units' table.
//
// Instance calls resolve their receiver (a missing one raises
// NullReferenceException and the call returns at once) and go through the
// component's own operations, which clamp and convert degrees; without a
// library body they answer the stored value, the Transform's or zero. Vector2
// values travel by reference. Main thread.

#include <vector>

#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Physics2DUnit.h"

namespace KavioEnginePhysics2DBindings
{
using Scripting::GetReceiver;

// Rigidbody2D 49, Collider2D 8, BoxCollider2D 4, CircleCollider2D 4,
// EdgeCollider2D 5, PolygonCollider2D 8, PhysicsMaterial2D 5, Physics2D 56,
// Joint2D 4, AnchoredJoint2D 4, DistanceJoint2D 6, HingeJoint2D 15,
// SliderJoint2D 15, SpringJoint2D 8, WheelJoint2D 9.
const int kPhysics2DBindingCount = 200;

// Builds a whole getter from one line. The expression is pasted in as text, so it must use the
// name receiver, and it is evaluated only when GetReceiver found the object. Otherwise type()
// supplies the fallback: 0 for int and float, false for bool. The cast type(expression) also turns
// what the component returns into the plain type sent back to the script. Because of type(), the
// type has to be a single name such as int or float.
#define RECEIVER_GETTER(Class, name, type, expression)                                                                 \
    type Class##_##name(MonoObject* self)                                                                              \
    {                                                                                                                  \
        Class* receiver = GetReceiver<Class>(self);                                                                    \
        return receiver ? type(expression) : type();                                                                   \
    }
// Builds a void call whose parameter list is chosen by a word: PARAMETERS_##parameters forms a
// macro name, which is then expanded in its turn. FLOAT, for instance, gives (MonoObject* self ,
// float value). The statement is pasted in as text and has to use the parameter names of the
// chosen list, such as value, mode, position or result. With no receiver the statement is skipped,
// so an out parameter keeps whatever the caller had put there.
#define RECEIVER_CALL(Class, name, parameters, statement)                                                              \
    void Class##_##name(MonoObject* self PARAMETERS_##parameters)                                                       \
    {                                                                                                                  \
        if (Class* receiver = GetReceiver<Class>(self))                                                                \
            statement;                                                                                                 \
    }
#define PARAMETERS_NONE
// Each non-empty list starts with its own comma, because RECEIVER_CALL writes nothing between self
// and the list; that is also how NONE can leave self as the sole parameter. The number reaches the
// component as it is, except in INTERNAL_CALL_MoveRotation, which turns degrees into radians
// first: 90 * 0.017453292 is about 1.5708. Note that set_rotation passes its value on unconverted,
// so the two calls hand their components' operations different units.
#define PARAMETERS_FLOAT , float value
// Serves the on/off properties, among them isKinematic, fixedAngle, simulated and isTrigger.
#define PARAMETERS_BOOL , bool value
// Carries plain counts and also mode-like settings such as interpolation, sleepMode and
// collisionDetectionMode. These cross as raw ints, and no range check is made in the binding.
#define PARAMETERS_INT , int value
// The result is written through the pointer instead of being returned. The pointer has to be
// valid, as it is dereferenced without a test, and it is written only when the receiver resolves.
#define PARAMETERS_VECTOR_OUT , Vector2f* value
// The script's vector is read through the pointer at the moment of the call and passed on as
// *value. The binding keeps no pointer to it.
#define PARAMETERS_VECTOR_IN , const Vector2f* value
// Used by AddForce and AddRelativeForce, which differ only in the component operation they reach.
// The mode goes through as a raw int.
#define PARAMETERS_VECTOR_MODE , const Vector2f* value, int mode
// The second vector is named position and the first value, in the order AddForceAtPosition takes
// them. Both have the same type, so swapping them would still compile and would apply the wrong
// vector as the force.
#define PARAMETERS_VECTOR_VECTOR_MODE , const Vector2f* value, const Vector2f* position, int mode
// Used by the six conversion and point velocity calls: value is the input and result the output.
// The component's answer is computed from *value in full before *result is assigned. With no
// receiver, result is left untouched.
#define PARAMETERS_VECTOR_IN_OUT , const Vector2f* value, Vector2f* result
// The scalar counterpart of VECTOR_MODE, for AddTorque, where the amount is a single float and not
// a vector.
#define PARAMETERS_FLOAT_MODE , float value, int mode

// ---- Rigidbody2D ---------------------------------------------------------------

RECEIVER_CALL(Rigidbody2D, INTERNAL_get_position, VECTOR_OUT, *value = receiver->GetPosition())
RECEIVER_CALL(Rigidbody2D, INTERNAL_set_position, VECTOR_IN, receiver->SetPosition(*value))
RECEIVER_GETTER(Rigidbody2D, get_rotation, float, receiver->GetRotation())
RECEIVER_CALL(Rigidbody2D, set_rotation, FLOAT, receiver->SetRotation(value))
RECEIVER_CALL(Rigidbody2D, INTERNAL_CALL_MovePosition, VECTOR_IN, receiver->MovePosition(*value))
RECEIVER_CALL(Rigidbody2D, INTERNAL_CALL_MoveRotation, FLOAT, receiver->MoveRotation(value * 0.017453292f))
RECEIVER_CALL(Rigidbody2D, INTERNAL_get_velocity, VECTOR_OUT, *value = receiver->GetVelocity())
RECEIVER_CALL(Rigidbody2D, INTERNAL_set_velocity, VECTOR_IN, receiver->SetVelocity(*value))
RECEIVER_GETTER(Rigidbody2D, get_angularVelocity, float, receiver->GetAngularVelocity())
RECEIVER_CALL(Rigidbody2D, set_angularVelocity, FLOAT, receiver->SetAngularVelocity(value))
RECEIVER_GETTER(Rigidbody2D, get_mass, float, receiver->GetMass())
RECEIVER_CALL(Rigidbody2D, set_mass, FLOAT, receiver->SetMass(value))
RECEIVER_CALL(Rigidbody2D, INTERNAL_get_centerOfMass, VECTOR_OUT, *value = receiver->GetCenterOfMass())
RECEIVER_CALL(Rigidbody2D, INTERNAL_set_centerOfMass, VECTOR_IN, receiver->SetCenterOfMass(*value))
RECEIVER_CALL(Rigidbody2D, INTERNAL_get_worldCenterOfMass, VECTOR_OUT, *value = receiver->GetWorldCenterOfMass())
RECEIVER_GETTER(Rigidbody2D, get_inertia, float, receiver->GetInertia())
RECEIVER_CALL(Rigidbody2D, set_inertia, FLOAT, receiver->SetInertia(value))
RECEIVER_GETTER(Rigidbody2D, get_drag, float, receiver->GetDrag())
RECEIVER_CALL(Rigidbody2D, set_drag, FLOAT, receiver->SetDrag(value))
RECEIVER_GETTER(Rigidbody2D, get_angularDrag, float, receiver->GetAngularDrag())
RECEIVER_CALL(Rigidbody2D, set_angularDrag, FLOAT, receiver->SetAngularDrag(value))
RECEIVER_GETTER(Rigidbody2D, get_gravityScale, float, receiver->GetGravityScale())
RECEIVER_CALL(Rigidbody2D, set_gravityScale, FLOAT, receiver->SetGravityScale(value))
RECEIVER_GETTER(Rigidbody2D, get_isKinematic, bool, receiver->GetIsKinematic())
RECEIVER_CALL(Rigidbody2D, set_isKinematic, BOOL, receiver->SetIsKinematic(value))
RECEIVER_GETTER(Rigidbody2D, get_fixedAngle, bool, receiver->GetFixedAngle())
RECEIVER_CALL(Rigidbody2D, set_fixedAngle, BOOL, receiver->SetFixedAngle(value))
RECEIVER_GETTER(Rigidbody2D, IsSleeping, bool, receiver->IsSleeping())
RECEIVER_GETTER(Rigidbody2D, IsAwake, bool, receiver->IsAwake())
RECEIVER_CALL(Rigidbody2D, Sleep, NONE, receiver->Sleep())
RECEIVER_CALL(Rigidbody2D, WakeUp, NONE, receiver->WakeUp())
RECEIVER_GETTER(Rigidbody2D, get_simulated, bool, receiver->GetSimulated())
RECEIVER_CALL(Rigidbody2D, set_simulated, BOOL, receiver->SetSimulated(value))
RECEIVER_GETTER(Rigidbody2D, get_interpolation, int, receiver->GetInterpolation())
RECEIVER_CALL(Rigidbody2D, set_interpolation, INT, receiver->SetInterpolation(value))
RECEIVER_GETTER(Rigidbody2D, get_sleepMode, int, receiver->GetSleepMode())
RECEIVER_CALL(Rigidbody2D, set_sleepMode, INT, receiver->SetSleepMode(value))
RECEIVER_GETTER(Rigidbody2D, get_collisionDetectionMode, int, receiver->GetCollisionDetectionMode())
RECEIVER_CALL(Rigidbody2D, set_collisionDetectionMode, INT, receiver->SetCollisionDetectionMode(value))
RECEIVER_CALL(Rigidbody2D, INTERNAL_CALL_AddForce, VECTOR_MODE, receiver->AddForce(*value, mode))
RECEIVER_CALL(Rigidbody2D, INTERNAL_CALL_AddRelativeForce, VECTOR_MODE, receiver->AddRelativeForce(*value, mode))
RECEIVER_CALL(Rigidbody2D, INTERNAL_CALL_AddForceAtPosition, VECTOR_VECTOR_MODE,
              receiver->AddForceAtPosition(*value, *position, mode))
RECEIVER_CALL(Rigidbody2D, AddTorque, FLOAT_MODE, receiver->AddTorque(value, mode))
RECEIVER_CALL(Rigidbody2D, GetPoint, VECTOR_IN_OUT, *result = receiver->GetPoint(*value))
RECEIVER_CALL(Rigidbody2D, GetRelativePoint, VECTOR_IN_OUT, *result = receiver->GetRelativePoint(*value))
RECEIVER_CALL(Rigidbody2D, GetVector, VECTOR_IN_OUT, *result = receiver->GetVector(*value))
RECEIVER_CALL(Rigidbody2D, GetRelativeVector, VECTOR_IN_OUT, *result = receiver->GetRelativeVector(*value))
RECEIVER_CALL(Rigidbody2D, GetPointVelocity, VECTOR_IN_OUT, *result = receiver->GetPointVelocity(*value))
RECEIVER_CALL(Rigidbody2D, GetRelativePointVelocity, VECTOR_IN_OUT, *result = receiver->GetRelativePointVelocity(*value))

// ---- Collider2D ------------------------------------------------------------------

RECEIVER_GETTER(Collider2D, get_isTrigger, bool, receiver->GetIsTrigger())
RECEIVER_CALL(Collider2D, set_isTrigger, BOOL, receiver->SetIsTrigger(value))
RECEIVER_GETTER(Collider2D, get_shapeCount, int, receiver->GetShapeCount())

MonoObject* Collider2D_get_attachedRigidbody(MonoObject* self)
{
    // Written out by hand because the answer is an object: the native body has to be turned into
    // its managed wrapper before a script can hold it, which RECEIVER_GETTER's plain cast can't
    // do.
    Collider2D* collider = GetReceiver<Collider2D>(self);
    // A missing receiver gives null. Otherwise the component's answer goes straight to
    // ScriptingWrapperFor, without a check here for a collider that has no body.
    return collider ? Scripting::ScriptingWrapperFor(collider->GetAttachedRigidbody()) : nullptr;
}

MonoObject* Collider2D_get_sharedMaterial(MonoObject* self)
{
    // Follows the same pattern as get_attachedRigidbody, with one step more, since the material is
    // held as a reference and not as a direct pointer.
    Collider2D* collider = GetReceiver<Collider2D>(self);
    // Resolve turns the stored reference into the object itself, and ScriptingWrapperFor then
    // gives the managed side of it. The setter below does the reverse, from wrapper to reference.
    return collider ? Scripting::ScriptingWrapperFor(collider->GetSharedMaterial().Resolve()) : nullptr;
}

void Collider2D_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    // The bounds are written straight into the caller's memory, so the managed struct behind value
    // must have the layout of AABB. Nothing is written when the receiver is missing, which leaves
    // the caller's own contents in place.
    if (Collider2D* collider = GetReceiver<Collider2D>(self))
        *value = collider->GetBounds();
}

bool Collider2D_INTERNAL_CALL_OverlapPoint(MonoObject* self, const Vector2f* point)
{
    // GetReceiver is called once and its result kept, since the lookup also raises the exception
    // for a missing object.
    Collider2D* collider = GetReceiver<Collider2D>(self);
    // The && stops at a null collider, so the point is neither read nor tested and the script gets
    // false. A false answer therefore stands both for a point outside the collider and for a
    // failed receiver; the raised exception tells them apart.
    return collider && collider->OverlapPoint(*point);
}

void Collider2D_set_sharedMaterial(MonoObject* self, MonoObject* material)
{
    // The receiver is resolved before the argument is looked at, so a call on a missing collider
    // never touches the material. GetReferenceArgument turns the managed argument into what PPtr
    // is built from, so the collider stores a reference to the material and not the wrapper.
    if (Collider2D* collider = GetReceiver<Collider2D>(self))
        collider->SetSharedMaterial(PPtr<PhysicsMaterial2D>(Scripting::GetReferenceArgument(material)));
}

// ---- the primitive colliders -----------------------------------------------------

RECEIVER_CALL(BoxCollider2D, INTERNAL_get_size, VECTOR_OUT, *value = receiver->GetSize())
RECEIVER_CALL(BoxCollider2D, INTERNAL_set_size, VECTOR_IN, receiver->SetSize(*value))
RECEIVER_CALL(BoxCollider2D, INTERNAL_get_center, VECTOR_OUT, *value = receiver->GetCenter())
RECEIVER_CALL(BoxCollider2D, INTERNAL_set_center, VECTOR_IN, receiver->SetCenter(*value))
RECEIVER_GETTER(CircleCollider2D, get_radius, float, receiver->GetRadius())
RECEIVER_CALL(CircleCollider2D, set_radius, FLOAT, receiver->SetRadius(value))
RECEIVER_CALL(CircleCollider2D, INTERNAL_get_center, VECTOR_OUT, *value = receiver->GetCenter())
RECEIVER_CALL(CircleCollider2D, INTERNAL_set_center, VECTOR_IN, receiver->SetCenter(*value))
RECEIVER_GETTER(EdgeCollider2D, get_pointCount, int, int(receiver->GetPoints().size()))
RECEIVER_GETTER(EdgeCollider2D, get_edgeCount, int, int(receiver->GetPoints().size()) - 1)
// The collider fields and the two default points; the fixtures stay as they
// are until something rebuilds them.
RECEIVER_CALL(EdgeCollider2D, Reset, NONE, receiver->Reset())

MonoArray* EdgeCollider2D_get_points(MonoObject* self)
{
    // Returns the points themselves, while get_pointCount and get_edgeCount work from the same
    // vector. The edges join neighbouring points in one open chain, so 4 points make 3 edges.
    EdgeCollider2D* edge = GetReceiver<EdgeCollider2D>(self);
    // The exception has been raised by GetReceiver at this point; the null is only there to leave
    // the function without touching the collider.
    if (!edge)
        return nullptr;
    // Bound by reference, so the vector isn't copied here. It must not change before the next
    // statement has read it.
    const std::vector<Vector2f>& points = edge->GetPoints();
    // Data, count and stride describe the native points. The stride is the size of one Vector2f
    // because the vector is tightly packed. The script receives a managed array, separate from the
    // vector, so changing its elements doesn't move the collider's points until the array is
    // assigned back through set_points.
    return Scripting::StridedToVector2Array(points.data(), int(points.size()), int(sizeof(Vector2f)));
}

void EdgeCollider2D_set_points(MonoObject* self, MonoArray* points)
{
    // The receiver comes first here too: without a collider the array is not examined and no
    // message is logged.
    EdgeCollider2D* edge = GetReceiver<EdgeCollider2D>(self);
    if (!edge)
        return;
    // A null array counts as length zero, so null and an empty array take the same path from here
    // on.
    const int count = Scripting::GetArrayLengthOrZero(points);
    // The address of element 0 is asked for only when there is one, as an empty or null array has
    // none. For length zero, SetPoints receives a null pointer together with the count 0.
    // Otherwise first points into the managed array itself; no copy is made in this function,
    // unlike in the polygon calls, which go through PathFromArray.
    const Vector2f* first =
        count > 0 ? static_cast<const Vector2f*>(Scripting::GetArrayElementAddress(points, int(sizeof(Vector2f)), 0))
                  : nullptr;
    // SetPoints decides whether the points are acceptable and answers false when they are not. The
    // refusal is reported as a logged error and not as an exception, so the script carries on
    // after the assignment.
    if (!edge->SetPoints(first, count))
        ErrorString("Invalid points assigned to 2D edge collider.");
}

// ---- PolygonCollider2D -----------------------------------------------------------

namespace
{
// Both texts are format strings whose single %d takes the index, so a reworded text must keep
// exactly one integer placeholder. GetPath and SetPath share this one.
const char kNegativePathIndex[] = "Path %d does not exist; negative path index is invalid.";
// For an index that isn't negative but lies at or past the path count. GetPath uses it.
const char kMissingPath[] = "Path %d does not exist.";

// The shared way out for a path: get_points and GetPath both end here. An empty path is passed on
// like any other, with a count of 0.
MonoArray* PathArray(const Polygon2D::Path& path)
{
    // The same conversion as for the edge collider's points, with a stride of one Vector2f because
    // a path is tightly packed.
    return Scripting::StridedToVector2Array(path.data(), int(path.size()), int(sizeof(Vector2f)));
}

// A script's Vector2[] (null: no points).
Polygon2D::Path PathFromArray(MonoArray* points)
{
    // Starts empty, so a null or zero-length array falls through to the return and gives a path of
    // no points. The constructor argument names the memory label the path allocates under.
    Polygon2D::Path path(kMemDefault);
    // Folds null into zero, which lets the one test below cover both a missing and an empty array.
    const int count = Scripting::GetArrayLengthOrZero(points);
    if (count > 0)
    {
        // The elements lie next to each other in the managed array, so the address of element 0
        // and the count are enough to reach all of them. The cast is valid only for an array whose
        // elements have the layout of Vector2f.
        const Vector2f* first =
            static_cast<const Vector2f*>(Scripting::GetArrayElementAddress(points, int(sizeof(Vector2f)), 0));
        // Copies the half-open range from first up to, but not including, first + count. For an
        // array of 3 that is elements 0, 1 and 2. After this the path owns its points and no
        // longer depends on the managed array.
        path.assign(first, first + count);
    }
    // Returned by value, so the caller owns the points and needs no cleanup of its own.
    return path;
}
} // namespace

// Gives the first path only. A polygon with one path of 4 points and a second of 3 answers with
// the 4; the second has to be read through GetPath(1).
MonoArray* PolygonCollider2D_get_points(MonoObject* self)
{
    // Resolved before the polygon is read, as the reference taken below would need a live
    // component.
    PolygonCollider2D* polygon = GetReceiver<PolygonCollider2D>(self);
    if (!polygon)
        return nullptr;
    // A reference into the component, used only within this call.
    const Polygon2D& paths = polygon->GetPolygon();
    // Path 0 exists only when the count is above zero, so the test has to come before GetPath(0).
    // With no paths, an empty one goes through the same conversion, and the script isn't handed
    // the null that stands for a missing receiver. The temporary path lives until the end of the
    // full expression, long enough for PathArray to read it.
    return paths.GetPathCount() > 0 ? PathArray(paths.GetPath(0)) : PathArray(Polygon2D::Path(kMemDefault));
}

void PolygonCollider2D_set_points(MonoObject* self, MonoArray* points)
{
    // As in the other setters, a missing receiver ends the call before the array is converted.
    if (PolygonCollider2D* polygon = GetReceiver<PolygonCollider2D>(self))
    {
        // The copy is held in a local so that path.data() stays valid for the whole of SetPoints.
        const Polygon2D::Path path = PathFromArray(points);
        // An empty path is passed with the count 0, and the pointer then carries no meaning:
        // data() of an empty container may or may not be null. The count has to be what decides.
        polygon->SetPoints(path.data(), int(path.size()));
    }
}

// This count is the upper bound for GetPath: valid indexes run from 0 to pathCount - 1. The setter
// hands its number to the component without a check here, and GetTotalPointCount is asked of the
// whole polygon and not of one path.
RECEIVER_GETTER(PolygonCollider2D, get_pathCount, int, receiver->GetPolygon().GetPathCount())
RECEIVER_CALL(PolygonCollider2D, set_pathCount, INT, receiver->SetPathCount(value))
RECEIVER_GETTER(PolygonCollider2D, GetTotalPointCount, int, receiver->GetPolygon().GetTotalPointCount())

MonoArray* PolygonCollider2D_GetPath(MonoObject* self, int index)
{
    // Order of the checks: first the receiver, then a negative index, then the upper bound, which
    // needs the polygon to be known.
    PolygonCollider2D* polygon = GetReceiver<PolygonCollider2D>(self);
    if (!polygon)
        return nullptr;
    // Tested apart from the upper bound so that the message can say why the index is wrong. An
    // index of -1 gives "Path -1 does not exist; negative path index is invalid."
    if (index < 0)
    {
        // The error is raised as an argument exception, so the script can catch it, unlike the
        // logged errors of set_points on the edge collider and of CreatePrimitive.
        Scripting::RaiseArgumentException(kNegativePathIndex, index);
        // The explicit return is what keeps the function from reading a path after the exception
        // has been raised.
        return nullptr;
    }
    // The comparison is >= because indexes start at 0. With 2 paths, index 1 is the last valid one
    // and index 2 raises "Path 2 does not exist." A polygon without paths refuses index 0 as well.
    if (index >= polygon->GetPolygon().GetPathCount())
    {
        // The index is passed along to fill the %d of the message.
        Scripting::RaiseArgumentException(kMissingPath, index);
        // Null accompanies the exception, as in the other two early exits.
        return nullptr;
    }
    // From here the index is known to lie between 0 and the path count minus 1, which GetPath of
    // the polygon relies on.
    return PathArray(polygon->GetPolygon().GetPath(index));
}

void PolygonCollider2D_SetPath(MonoObject* self, int index, MonoArray* points)
{
    // The receiver is settled before the index, so a call on a missing collider raises only the
    // null reference and no argument exception on top.
    PolygonCollider2D* polygon = GetReceiver<PolygonCollider2D>(self);
    if (!polygon)
        return;
    // Only the sign is tested in the binding. An index at or above the current path count goes on
    // to the component's SetPath, whereas GetPath turns it away here.
    if (index < 0)
    {
        // The same text as in GetPath, so reading and writing report a negative index alike.
        Scripting::RaiseArgumentException(kNegativePathIndex, index);
        return;
    }
    // The array is copied into a path first, so the component works on native points and not on
    // the managed array. A null array arrives as an empty path.
    polygon->SetPath(index, PathFromArray(points));
}

void PolygonCollider2D_INTERNAL_CALL_CreatePrimitive(MonoObject* self, int sides, const Vector2f* scale,
                                                     const Vector2f* offset)
{
    // The arguments are checked only after the receiver has been found, so a missing collider logs
    // none of the messages below.
    PolygonCollider2D* polygon = GetReceiver<PolygonCollider2D>(self);
    if (!polygon)
        return;
    // A closed polygon needs at least three sides, so 3 is the smallest count let through; 2, 0
    // and negative counts all end here with the collider's paths unchanged.
    if (sides < 3)
    {
        ErrorString("Cannot create a 2D polygon primitive collider with less than two sides.");
        return;
    }
    // Written as "not greater than zero" and not as "less than or equal", because every comparison
    // with NaN is false: !(NaN > 0) is true, so a NaN scale is refused along with 0 and negatives,
    // while NaN <= 0 would let it pass. Either axis alone is enough to refuse: a scale of (1, 0)
    // fails on y.
    if (!(scale->x > 0.0f) || !(scale->y > 0.0f))
    {
        // Logged and not raised, so the script continues and the collider keeps the shape it had.
        ErrorString("Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.");
        return;
    }
    // Reached only with at least three sides and both scale axes above zero. The offset is passed
    // on without a check in the binding.
    polygon->CreatePrimitive(sides, *scale, *offset);
}

// ---- PhysicsMaterial2D -----------------------------------------------------------

void PhysicsMaterial2D_Internal_Create(MonoObject* wrapper, MonoString* name)
{
    // The name is copied into a local string first, which keeps the characters alive until SetName
    // has used c_str(). This call doesn't go through GetReceiver: the wrapper has no native object
    // yet, as creating one is the purpose of the call.
    const std::string text = Scripting::ToStdString(name);
    // Asks the object system for a native material by its class ID. The result comes back as a
    // plain Object, which is all that the steps below need.
    Object* material = Object::Produce(ClassID::PhysicsMaterial2D, 0, kMemBaseObject, kCreateObjectDefault);
    // When nothing was produced the call ends here, with the wrapper unconnected and no message
    // logged from this function.
    if (!material)
        return;
    // The new object is reset and awakened before it gets its name, so the name is applied to an
    // object that is already initialised and isn't exposed to the reset.
    ResetAndAwakeObject(*material);
    material->SetName(text.c_str());
    // Comes last, so that the wrapper is tied to a native object that is fully set up and named.
    // From then on the calls below can find the material through the wrapper.
    Scripting::ConnectScriptingWrapper(material, wrapper);
}

// For a material made by a script, Internal_Create has to have connected the wrapper before these
// calls can resolve it. Friction and bounciness are handed to the material as given; the binding
// applies no limits of its own.
RECEIVER_GETTER(PhysicsMaterial2D, get_friction, float, receiver->GetFriction())
RECEIVER_CALL(PhysicsMaterial2D, set_friction, FLOAT, receiver->SetFriction(value))
RECEIVER_GETTER(PhysicsMaterial2D, get_bounciness, float, receiver->GetBounciness())
RECEIVER_CALL(PhysicsMaterial2D, set_bounciness, FLOAT, receiver->SetBounciness(value))

#undef RECEIVER_GETTER
#undef RECEIVER_CALL

#define ENTRY(Class, name) "KavioEngine." #Class "::" #name
#define CALL(Class, name) reinterpret_cast<const void*>(&Class##_##name)
// The point conversions' managed names carry the generator's prefix.
#define POINT_ENTRY(name) "KavioEngine.Rigidbody2D::INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_" #name

const char* const kNames[] = {
    ENTRY(Rigidbody2D, INTERNAL_get_position),
    ENTRY(Rigidbody2D, INTERNAL_set_position),
    ENTRY(Rigidbody2D, get_rotation),
    ENTRY(Rigidbody2D, set_rotation),
    ENTRY(Rigidbody2D, INTERNAL_CALL_MovePosition),
    ENTRY(Rigidbody2D, INTERNAL_CALL_MoveRotation),
    ENTRY(Rigidbody2D, INTERNAL_get_velocity),
    ENTRY(Rigidbody2D, INTERNAL_set_velocity),
    ENTRY(Rigidbody2D, get_angularVelocity),
    ENTRY(Rigidbody2D, set_angularVelocity),
    ENTRY(Rigidbody2D, get_mass),
    ENTRY(Rigidbody2D, set_mass),
    ENTRY(Rigidbody2D, INTERNAL_get_centerOfMass),
    ENTRY(Rigidbody2D, INTERNAL_set_centerOfMass),
    ENTRY(Rigidbody2D, INTERNAL_get_worldCenterOfMass),
    ENTRY(Rigidbody2D, get_inertia),
    ENTRY(Rigidbody2D, set_inertia),
    ENTRY(Rigidbody2D, get_drag),
    ENTRY(Rigidbody2D, set_drag),
    ENTRY(Rigidbody2D, get_angularDrag),
    ENTRY(Rigidbody2D, set_angularDrag),
    ENTRY(Rigidbody2D, get_gravityScale),
    ENTRY(Rigidbody2D, set_gravityScale),
    ENTRY(Rigidbody2D, get_isKinematic),
    ENTRY(Rigidbody2D, set_isKinematic),
    ENTRY(Rigidbody2D, get_fixedAngle),
    ENTRY(Rigidbody2D, set_fixedAngle),
    ENTRY(Rigidbody2D, IsSleeping),
    ENTRY(Rigidbody2D, IsAwake),
    ENTRY(Rigidbody2D, Sleep),
    ENTRY(Rigidbody2D, WakeUp),
    ENTRY(Rigidbody2D, get_simulated),
    ENTRY(Rigidbody2D, set_simulated),
    ENTRY(Rigidbody2D, get_interpolation),
    ENTRY(Rigidbody2D, set_interpolation),
    ENTRY(Rigidbody2D, get_sleepMode),
    ENTRY(Rigidbody2D, set_sleepMode),
    ENTRY(Rigidbody2D, get_collisionDetectionMode),
    ENTRY(Rigidbody2D, set_collisionDetectionMode),
    ENTRY(Rigidbody2D, INTERNAL_CALL_AddForce),
    ENTRY(Rigidbody2D, INTERNAL_CALL_AddRelativeForce),
    ENTRY(Rigidbody2D, INTERNAL_CALL_AddForceAtPosition),
    ENTRY(Rigidbody2D, AddTorque),
    POINT_ENTRY(GetPoint),
    POINT_ENTRY(GetRelativePoint),
    POINT_ENTRY(GetVector),
    POINT_ENTRY(GetRelativeVector),
    POINT_ENTRY(GetPointVelocity),
    POINT_ENTRY(GetRelativePointVelocity),
    ENTRY(Collider2D, get_isTrigger),
    ENTRY(Collider2D, set_isTrigger),
    ENTRY(Collider2D, get_attachedRigidbody),
    ENTRY(Collider2D, get_shapeCount),
    ENTRY(Collider2D, INTERNAL_get_bounds),
    ENTRY(Collider2D, INTERNAL_CALL_OverlapPoint),
    ENTRY(Collider2D, get_sharedMaterial),
    ENTRY(Collider2D, set_sharedMaterial),
    ENTRY(BoxCollider2D, INTERNAL_get_size),
    ENTRY(BoxCollider2D, INTERNAL_set_size),
    ENTRY(BoxCollider2D, INTERNAL_get_center),
    ENTRY(BoxCollider2D, INTERNAL_set_center),
    ENTRY(CircleCollider2D, get_radius),
    ENTRY(CircleCollider2D, set_radius),
    ENTRY(CircleCollider2D, INTERNAL_get_center),
    ENTRY(CircleCollider2D, INTERNAL_set_center),
    ENTRY(EdgeCollider2D, get_pointCount),
    ENTRY(EdgeCollider2D, get_edgeCount),
    ENTRY(EdgeCollider2D, get_points),
    ENTRY(EdgeCollider2D, set_points),
    ENTRY(EdgeCollider2D, Reset),
    ENTRY(PhysicsMaterial2D, get_friction),
    ENTRY(PhysicsMaterial2D, set_friction),
    ENTRY(PhysicsMaterial2D, get_bounciness),
    ENTRY(PhysicsMaterial2D, set_bounciness),
    ENTRY(PhysicsMaterial2D, Internal_Create),
    ENTRY(PolygonCollider2D, get_points),
    ENTRY(PolygonCollider2D, set_points),
    ENTRY(PolygonCollider2D, get_pathCount),
    ENTRY(PolygonCollider2D, set_pathCount),
    ENTRY(PolygonCollider2D, GetPath),
    ENTRY(PolygonCollider2D, SetPath),
    ENTRY(PolygonCollider2D, GetTotalPointCount),
    ENTRY(PolygonCollider2D, INTERNAL_CALL_CreatePrimitive),
    ENTRY(Physics2D, get_velocityIterations),
    ENTRY(Physics2D, set_velocityIterations),
    ENTRY(Physics2D, get_positionIterations),
    ENTRY(Physics2D, set_positionIterations),
    ENTRY(Physics2D, INTERNAL_get_gravity),
    ENTRY(Physics2D, INTERNAL_set_gravity),
    ENTRY(Physics2D, get_raycastsHitTriggers),
    ENTRY(Physics2D, set_raycastsHitTriggers),
    ENTRY(Physics2D, get_velocityThreshold),
    ENTRY(Physics2D, set_velocityThreshold),
    ENTRY(Physics2D, get_maxLinearCorrection),
    ENTRY(Physics2D, set_maxLinearCorrection),
    ENTRY(Physics2D, get_maxAngularCorrection),
    ENTRY(Physics2D, set_maxAngularCorrection),
    ENTRY(Physics2D, get_maxTranslationSpeed),
    ENTRY(Physics2D, set_maxTranslationSpeed),
    ENTRY(Physics2D, get_maxRotationSpeed),
    ENTRY(Physics2D, set_maxRotationSpeed),
    ENTRY(Physics2D, get_baumgarteScale),
    ENTRY(Physics2D, set_baumgarteScale),
    ENTRY(Physics2D, get_baumgarteTOIScale),
    ENTRY(Physics2D, set_baumgarteTOIScale),
    ENTRY(Physics2D, get_timeToSleep),
    ENTRY(Physics2D, set_timeToSleep),
    ENTRY(Physics2D, get_linearSleepTolerance),
    ENTRY(Physics2D, set_linearSleepTolerance),
    ENTRY(Physics2D, get_angularSleepTolerance),
    ENTRY(Physics2D, set_angularSleepTolerance),
    ENTRY(Physics2D, IgnoreLayerCollision),
    ENTRY(Physics2D, GetIgnoreLayerCollision),
    ENTRY(Physics2D, IgnoreCollision),
    ENTRY(Physics2D, GetIgnoreCollision),
    ENTRY(Physics2D, INTERNAL_CALL_Internal_Linecast),
    ENTRY(Physics2D, INTERNAL_CALL_LinecastAll),
    ENTRY(Physics2D, INTERNAL_CALL_LinecastNonAlloc),
    ENTRY(Physics2D, INTERNAL_CALL_Internal_Raycast),
    ENTRY(Physics2D, INTERNAL_CALL_RaycastAll),
    ENTRY(Physics2D, INTERNAL_CALL_RaycastNonAlloc),
    ENTRY(Physics2D, INTERNAL_CALL_Internal_CircleCast),
    ENTRY(Physics2D, INTERNAL_CALL_CircleCastAll),
    ENTRY(Physics2D, INTERNAL_CALL_CircleCastNonAlloc),
    ENTRY(Physics2D, INTERNAL_CALL_Internal_BoxCast),
    ENTRY(Physics2D, INTERNAL_CALL_BoxCastAll),
    ENTRY(Physics2D, INTERNAL_CALL_BoxCastNonAlloc),
    ENTRY(Physics2D, INTERNAL_CALL_Internal_GetRayIntersection),
    ENTRY(Physics2D, INTERNAL_CALL_GetRayIntersectionAll),
    ENTRY(Physics2D, INTERNAL_CALL_GetRayIntersectionNonAlloc),
    ENTRY(Physics2D, INTERNAL_CALL_OverlapPoint),
    ENTRY(Physics2D, INTERNAL_CALL_OverlapPointAll),
    ENTRY(Physics2D, INTERNAL_CALL_OverlapPointNonAlloc),
    ENTRY(Physics2D, INTERNAL_CALL_OverlapCircle),
    ENTRY(Physics2D, INTERNAL_CALL_OverlapCircleAll),
    ENTRY(Physics2D, INTERNAL_CALL_OverlapCircleNonAlloc),
    ENTRY(Physics2D, INTERNAL_CALL_OverlapArea),
    ENTRY(Physics2D, INTERNAL_CALL_OverlapAreaAll),
    ENTRY(Physics2D, INTERNAL_CALL_OverlapAreaNonAlloc),
    ENTRY(Joint2D, get_connectedBody),
    ENTRY(Joint2D, set_connectedBody),
    ENTRY(Joint2D, get_collideConnected),
    ENTRY(Joint2D, set_collideConnected),
    ENTRY(AnchoredJoint2D, INTERNAL_get_anchor),
    ENTRY(AnchoredJoint2D, INTERNAL_set_anchor),
    ENTRY(AnchoredJoint2D, INTERNAL_get_connectedAnchor),
    ENTRY(AnchoredJoint2D, INTERNAL_set_connectedAnchor),
    ENTRY(DistanceJoint2D, get_distance),
    ENTRY(DistanceJoint2D, set_distance),
    ENTRY(DistanceJoint2D, get_maxDistanceOnly),
    ENTRY(DistanceJoint2D, set_maxDistanceOnly),
    ENTRY(DistanceJoint2D, DistanceJoint2D_CUSTOM_INTERNAL_GetReactionForce),
    ENTRY(DistanceJoint2D, INTERNAL_CALL_GetReactionTorque),
    ENTRY(HingeJoint2D, get_useMotor),
    ENTRY(HingeJoint2D, set_useMotor),
    ENTRY(HingeJoint2D, get_useLimits),
    ENTRY(HingeJoint2D, set_useLimits),
    ENTRY(HingeJoint2D, INTERNAL_get_motor),
    ENTRY(HingeJoint2D, INTERNAL_set_motor),
    ENTRY(HingeJoint2D, INTERNAL_get_limits),
    ENTRY(HingeJoint2D, INTERNAL_set_limits),
    ENTRY(HingeJoint2D, get_limitState),
    ENTRY(HingeJoint2D, get_referenceAngle),
    ENTRY(HingeJoint2D, get_jointAngle),
    ENTRY(HingeJoint2D, get_jointSpeed),
    ENTRY(HingeJoint2D, HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce),
    ENTRY(HingeJoint2D, INTERNAL_CALL_GetReactionTorque),
    ENTRY(HingeJoint2D, INTERNAL_CALL_GetMotorTorque),
    ENTRY(SliderJoint2D, get_angle),
    ENTRY(SliderJoint2D, set_angle),
    ENTRY(SliderJoint2D, get_useMotor),
    ENTRY(SliderJoint2D, set_useMotor),
    ENTRY(SliderJoint2D, get_useLimits),
    ENTRY(SliderJoint2D, set_useLimits),
    ENTRY(SliderJoint2D, INTERNAL_get_motor),
    ENTRY(SliderJoint2D, INTERNAL_set_motor),
    ENTRY(SliderJoint2D, INTERNAL_get_limits),
    ENTRY(SliderJoint2D, INTERNAL_set_limits),
    ENTRY(SliderJoint2D, get_limitState),
    ENTRY(SliderJoint2D, get_referenceAngle),
    ENTRY(SliderJoint2D, get_jointTranslation),
    ENTRY(SliderJoint2D, get_jointSpeed),
    ENTRY(SliderJoint2D, INTERNAL_CALL_GetMotorForce),
    ENTRY(SpringJoint2D, get_distance),
    ENTRY(SpringJoint2D, set_distance),
    ENTRY(SpringJoint2D, get_dampingRatio),
    ENTRY(SpringJoint2D, set_dampingRatio),
    ENTRY(SpringJoint2D, get_frequency),
    ENTRY(SpringJoint2D, set_frequency),
    ENTRY(SpringJoint2D, SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce),
    ENTRY(SpringJoint2D, INTERNAL_CALL_GetReactionTorque),
    ENTRY(WheelJoint2D, INTERNAL_get_suspension),
    ENTRY(WheelJoint2D, INTERNAL_set_suspension),
    ENTRY(WheelJoint2D, get_useMotor),
    ENTRY(WheelJoint2D, set_useMotor),
    ENTRY(WheelJoint2D, INTERNAL_get_motor),
    ENTRY(WheelJoint2D, INTERNAL_set_motor),
    ENTRY(WheelJoint2D, get_jointTranslation),
    ENTRY(WheelJoint2D, get_jointSpeed),
    ENTRY(WheelJoint2D, INTERNAL_CALL_GetMotorTorque),
    nullptr,
};

// Runs parallel to kNames: the function at position i is bound to the name at position i, so an
// entry has to be added, moved or removed in both tables at the same place. CALL casts every
// address to const void*, which discards the signature, so two swapped rows would still compile
// and a script call would land in a function expecting other arguments. Each function must also
// have a single overload, or the cast can't pick one. The six point conversions are listed under
// their plain names here, though kNames gives them a prefix.
const void* const kFunctions[] = {
    CALL(Rigidbody2D, INTERNAL_get_position),
    CALL(Rigidbody2D, INTERNAL_set_position),
    CALL(Rigidbody2D, get_rotation),
    CALL(Rigidbody2D, set_rotation),
    CALL(Rigidbody2D, INTERNAL_CALL_MovePosition),
    CALL(Rigidbody2D, INTERNAL_CALL_MoveRotation),
    CALL(Rigidbody2D, INTERNAL_get_velocity),
    CALL(Rigidbody2D, INTERNAL_set_velocity),
    CALL(Rigidbody2D, get_angularVelocity),
    CALL(Rigidbody2D, set_angularVelocity),
    CALL(Rigidbody2D, get_mass),
    CALL(Rigidbody2D, set_mass),
    CALL(Rigidbody2D, INTERNAL_get_centerOfMass),
    CALL(Rigidbody2D, INTERNAL_set_centerOfMass),
    CALL(Rigidbody2D, INTERNAL_get_worldCenterOfMass),
    CALL(Rigidbody2D, get_inertia),
    CALL(Rigidbody2D, set_inertia),
    CALL(Rigidbody2D, get_drag),
    CALL(Rigidbody2D, set_drag),
    CALL(Rigidbody2D, get_angularDrag),
    CALL(Rigidbody2D, set_angularDrag),
    CALL(Rigidbody2D, get_gravityScale),
    CALL(Rigidbody2D, set_gravityScale),
    CALL(Rigidbody2D, get_isKinematic),
    CALL(Rigidbody2D, set_isKinematic),
    CALL(Rigidbody2D, get_fixedAngle),
    CALL(Rigidbody2D, set_fixedAngle),
    CALL(Rigidbody2D, IsSleeping),
    CALL(Rigidbody2D, IsAwake),
    CALL(Rigidbody2D, Sleep),
    CALL(Rigidbody2D, WakeUp),
    CALL(Rigidbody2D, get_simulated),
    CALL(Rigidbody2D, set_simulated),
    CALL(Rigidbody2D, get_interpolation),
    CALL(Rigidbody2D, set_interpolation),
    CALL(Rigidbody2D, get_sleepMode),
    CALL(Rigidbody2D, set_sleepMode),
    CALL(Rigidbody2D, get_collisionDetectionMode),
    CALL(Rigidbody2D, set_collisionDetectionMode),
    CALL(Rigidbody2D, INTERNAL_CALL_AddForce),
    CALL(Rigidbody2D, INTERNAL_CALL_AddRelativeForce),
    CALL(Rigidbody2D, INTERNAL_CALL_AddForceAtPosition),
    CALL(Rigidbody2D, AddTorque),
    CALL(Rigidbody2D, GetPoint),
    CALL(Rigidbody2D, GetRelativePoint),
    CALL(Rigidbody2D, GetVector),
    CALL(Rigidbody2D, GetRelativeVector),
    CALL(Rigidbody2D, GetPointVelocity),
    CALL(Rigidbody2D, GetRelativePointVelocity),
    CALL(Collider2D, get_isTrigger),
    CALL(Collider2D, set_isTrigger),
    CALL(Collider2D, get_attachedRigidbody),
    CALL(Collider2D, get_shapeCount),
    CALL(Collider2D, INTERNAL_get_bounds),
    CALL(Collider2D, INTERNAL_CALL_OverlapPoint),
    CALL(Collider2D, get_sharedMaterial),
    CALL(Collider2D, set_sharedMaterial),
    CALL(BoxCollider2D, INTERNAL_get_size),
    CALL(BoxCollider2D, INTERNAL_set_size),
    CALL(BoxCollider2D, INTERNAL_get_center),
    CALL(BoxCollider2D, INTERNAL_set_center),
    CALL(CircleCollider2D, get_radius),
    CALL(CircleCollider2D, set_radius),
    CALL(CircleCollider2D, INTERNAL_get_center),
    CALL(CircleCollider2D, INTERNAL_set_center),
    CALL(EdgeCollider2D, get_pointCount),
    CALL(EdgeCollider2D, get_edgeCount),
    CALL(EdgeCollider2D, get_points),
    CALL(EdgeCollider2D, set_points),
    CALL(EdgeCollider2D, Reset),
    CALL(PhysicsMaterial2D, get_friction),
    CALL(PhysicsMaterial2D, set_friction),
    CALL(PhysicsMaterial2D, get_bounciness),
    CALL(PhysicsMaterial2D, set_bounciness),
    CALL(PhysicsMaterial2D, Internal_Create),
    CALL(PolygonCollider2D, get_points),
    CALL(PolygonCollider2D, set_points),
    CALL(PolygonCollider2D, get_pathCount),
    CALL(PolygonCollider2D, set_pathCount),
    CALL(PolygonCollider2D, GetPath),
    CALL(PolygonCollider2D, SetPath),
    CALL(PolygonCollider2D, GetTotalPointCount),
    CALL(PolygonCollider2D, INTERNAL_CALL_CreatePrimitive),
    CALL(Physics2D, get_velocityIterations),
    CALL(Physics2D, set_velocityIterations),
    CALL(Physics2D, get_positionIterations),
    CALL(Physics2D, set_positionIterations),
    CALL(Physics2D, INTERNAL_get_gravity),
    CALL(Physics2D, INTERNAL_set_gravity),
    CALL(Physics2D, get_raycastsHitTriggers),
    CALL(Physics2D, set_raycastsHitTriggers),
    CALL(Physics2D, get_velocityThreshold),
    CALL(Physics2D, set_velocityThreshold),
    CALL(Physics2D, get_maxLinearCorrection),
    CALL(Physics2D, set_maxLinearCorrection),
    CALL(Physics2D, get_maxAngularCorrection),
    CALL(Physics2D, set_maxAngularCorrection),
    CALL(Physics2D, get_maxTranslationSpeed),
    CALL(Physics2D, set_maxTranslationSpeed),
    CALL(Physics2D, get_maxRotationSpeed),
    CALL(Physics2D, set_maxRotationSpeed),
    CALL(Physics2D, get_baumgarteScale),
    CALL(Physics2D, set_baumgarteScale),
    CALL(Physics2D, get_baumgarteTOIScale),
    CALL(Physics2D, set_baumgarteTOIScale),
    CALL(Physics2D, get_timeToSleep),
    CALL(Physics2D, set_timeToSleep),
    CALL(Physics2D, get_linearSleepTolerance),
    CALL(Physics2D, set_linearSleepTolerance),
    CALL(Physics2D, get_angularSleepTolerance),
    CALL(Physics2D, set_angularSleepTolerance),
    CALL(Physics2D, IgnoreLayerCollision),
    CALL(Physics2D, GetIgnoreLayerCollision),
    CALL(Physics2D, IgnoreCollision),
    CALL(Physics2D, GetIgnoreCollision),
    CALL(Physics2D, INTERNAL_CALL_Internal_Linecast),
    CALL(Physics2D, INTERNAL_CALL_LinecastAll),
    CALL(Physics2D, INTERNAL_CALL_LinecastNonAlloc),
    CALL(Physics2D, INTERNAL_CALL_Internal_Raycast),
    CALL(Physics2D, INTERNAL_CALL_RaycastAll),
    CALL(Physics2D, INTERNAL_CALL_RaycastNonAlloc),
    CALL(Physics2D, INTERNAL_CALL_Internal_CircleCast),
    CALL(Physics2D, INTERNAL_CALL_CircleCastAll),
    CALL(Physics2D, INTERNAL_CALL_CircleCastNonAlloc),
    CALL(Physics2D, INTERNAL_CALL_Internal_BoxCast),
    CALL(Physics2D, INTERNAL_CALL_BoxCastAll),
    CALL(Physics2D, INTERNAL_CALL_BoxCastNonAlloc),
    CALL(Physics2D, INTERNAL_CALL_Internal_GetRayIntersection),
    CALL(Physics2D, INTERNAL_CALL_GetRayIntersectionAll),
    CALL(Physics2D, INTERNAL_CALL_GetRayIntersectionNonAlloc),
    CALL(Physics2D, INTERNAL_CALL_OverlapPoint),
    CALL(Physics2D, INTERNAL_CALL_OverlapPointAll),
    CALL(Physics2D, INTERNAL_CALL_OverlapPointNonAlloc),
    CALL(Physics2D, INTERNAL_CALL_OverlapCircle),
    CALL(Physics2D, INTERNAL_CALL_OverlapCircleAll),
    CALL(Physics2D, INTERNAL_CALL_OverlapCircleNonAlloc),
    CALL(Physics2D, INTERNAL_CALL_OverlapArea),
    CALL(Physics2D, INTERNAL_CALL_OverlapAreaAll),
    CALL(Physics2D, INTERNAL_CALL_OverlapAreaNonAlloc),
    CALL(Joint2D, get_connectedBody),
    CALL(Joint2D, set_connectedBody),
    CALL(Joint2D, get_collideConnected),
    CALL(Joint2D, set_collideConnected),
    CALL(AnchoredJoint2D, INTERNAL_get_anchor),
    CALL(AnchoredJoint2D, INTERNAL_set_anchor),
    CALL(AnchoredJoint2D, INTERNAL_get_connectedAnchor),
    CALL(AnchoredJoint2D, INTERNAL_set_connectedAnchor),
    CALL(DistanceJoint2D, get_distance),
    CALL(DistanceJoint2D, set_distance),
    CALL(DistanceJoint2D, get_maxDistanceOnly),
    CALL(DistanceJoint2D, set_maxDistanceOnly),
    CALL(DistanceJoint2D, DistanceJoint2D_CUSTOM_INTERNAL_GetReactionForce),
    CALL(DistanceJoint2D, INTERNAL_CALL_GetReactionTorque),
    CALL(HingeJoint2D, get_useMotor),
    CALL(HingeJoint2D, set_useMotor),
    CALL(HingeJoint2D, get_useLimits),
    CALL(HingeJoint2D, set_useLimits),
    CALL(HingeJoint2D, INTERNAL_get_motor),
    CALL(HingeJoint2D, INTERNAL_set_motor),
    CALL(HingeJoint2D, INTERNAL_get_limits),
    CALL(HingeJoint2D, INTERNAL_set_limits),
    CALL(HingeJoint2D, get_limitState),
    CALL(HingeJoint2D, get_referenceAngle),
    CALL(HingeJoint2D, get_jointAngle),
    CALL(HingeJoint2D, get_jointSpeed),
    CALL(HingeJoint2D, HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce),
    CALL(HingeJoint2D, INTERNAL_CALL_GetReactionTorque),
    CALL(HingeJoint2D, INTERNAL_CALL_GetMotorTorque),
    CALL(SliderJoint2D, get_angle),
    CALL(SliderJoint2D, set_angle),
    CALL(SliderJoint2D, get_useMotor),
    CALL(SliderJoint2D, set_useMotor),
    CALL(SliderJoint2D, get_useLimits),
    CALL(SliderJoint2D, set_useLimits),
    CALL(SliderJoint2D, INTERNAL_get_motor),
    CALL(SliderJoint2D, INTERNAL_set_motor),
    CALL(SliderJoint2D, INTERNAL_get_limits),
    CALL(SliderJoint2D, INTERNAL_set_limits),
    CALL(SliderJoint2D, get_limitState),
    CALL(SliderJoint2D, get_referenceAngle),
    CALL(SliderJoint2D, get_jointTranslation),
    CALL(SliderJoint2D, get_jointSpeed),
    CALL(SliderJoint2D, INTERNAL_CALL_GetMotorForce),
    CALL(SpringJoint2D, get_distance),
    CALL(SpringJoint2D, set_distance),
    CALL(SpringJoint2D, get_dampingRatio),
    CALL(SpringJoint2D, set_dampingRatio),
    CALL(SpringJoint2D, get_frequency),
    CALL(SpringJoint2D, set_frequency),
    CALL(SpringJoint2D, SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce),
    CALL(SpringJoint2D, INTERNAL_CALL_GetReactionTorque),
    CALL(WheelJoint2D, INTERNAL_get_suspension),
    CALL(WheelJoint2D, INTERNAL_set_suspension),
    CALL(WheelJoint2D, get_useMotor),
    CALL(WheelJoint2D, set_useMotor),
    CALL(WheelJoint2D, INTERNAL_get_motor),
    CALL(WheelJoint2D, INTERNAL_set_motor),
    CALL(WheelJoint2D, get_jointTranslation),
    CALL(WheelJoint2D, get_jointSpeed),
    CALL(WheelJoint2D, INTERNAL_CALL_GetMotorTorque),
    nullptr,
};

#undef ENTRY
#undef CALL
#undef POINT_ENTRY

// Compares the lengths only, closing nulls included. It catches a row missing from one table, but
// not rows in a different order.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
// The extra 1 is the closing nullptr: 200 bindings make 201 elements. When a binding is added,
// kPhysics2DBindingCount has to grow with the tables or the build stops here.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kPhysics2DBindingCount + 1, "the 2D physics table's entries");
} // namespace KavioEnginePhysics2DBindings

// Stands outside the namespace, so the module's register function can reach it by its plain global
// name.
void RegisterBindingUnit_KavioEnginePhysics2D()
{
    // Only the two table addresses are passed, without a count, so the nullptr at the end of each
    // table is what marks where it stops. Both tables have static storage, so their addresses stay
    // valid for as long as the program runs.
    RegisterBindingUnit(KavioEnginePhysics2DBindings::kNames, KavioEnginePhysics2DBindings::kFunctions);
}
