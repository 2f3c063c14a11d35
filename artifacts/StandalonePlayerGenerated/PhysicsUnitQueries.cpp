// The bodies of 3D physics' Physics class (settings and queries), the
// rigid body's scripting API and the hit's texture coordinate
// (KavioEnginePhysics.cpp holds the unit's one table). Main thread, called
// by the scripting runtime only.
//
// A RaycastHit crosses as the managed struct: point, normal, face index,
// distance, barycentric (u, v), then the collider's wrapper. Where the
// runtime puts each field (and how long the struct is) is asked of it once
// per loaded class: the collider reference makes the struct 44 bytes only
// where references are 4 bytes long.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/PhysicsUnit.h"

namespace KavioEnginePhysicsBindings
{
namespace
{
// Directions of this length or shorter are refused by UnitDirection. It is compared with the plain
// length, not the squared one: (0.000003, 0, 0) is refused, while (0.001, 0, 0) passes and becomes
// (1, 0, 0).
const float kShortestDirection = 0.00001f;

// The managed struct as this build's runtime lays it out by default (the
// layout the runtime is asked for is the one used).
struct ManagedRaycastHitShape
{
    // Bytes 0 to 11, three floats.
    Vector3f point;
    // Bytes 12 to 23.
    Vector3f normal;
    // At byte 24. It is unsigned here, while the texture coordinate call takes the face as an int
    // and casts it back.
    uint32_t faceID;
    // At byte 28.
    float distance;
    // Bytes 32 to 39. These are the barycentric coordinates of the hit, not texture coordinates.
    Vector2f uv;
    // At byte 40, the one member whose size depends on the platform: the struct ends at 44 with
    // 4-byte references and at 48 with 8-byte ones. It is also the one member the collector has to
    // know about, hence the barrier stores below.
    MonoObject* collider;
};
// The sum is 12 + 12 + 4 + 4 + 8 + 4 = 44. The first half of the condition makes the check pass at
// once where pointers have another size.
static_assert(sizeof(void*) != 4 || sizeof(ManagedRaycastHitShape) == 44,
              "with 4-byte references a RaycastHit is 44 bytes");

// Where each field of the managed struct lies, in bytes from the start of the struct itself,
// together with the class these numbers were read from. Layout fills it and the functions that
// touch script memory use it in place of fixed offsets.
struct HitLayout
{
    // The key of the cache: the numbers are valid for this class only. Null means nothing has been
    // read yet.
    MonoClass* klass = nullptr;
    // A stored layout never holds a negative offset, because Layout rejects one before saving it.
    int point = 0, normal = 0, faceID = 0, distance = 0, uv = 0, collider = 0;
    // The distance from one array element to the next, used by HitArray.
    int size = 0;
};

// Finds a field by name and returns its offset inside the bare struct, or -1 when the class has no
// such field. The runtime counts offsets from the start of a boxed object, so the object header
// has to be taken off. With an 8-byte header, a field reported at 20 lies at byte 12 of the
// struct.
int FieldOffset(MonoClass* klass, const char* name)
{
    // The lookup goes by the managed field's exact name, so renaming a field in the script class
    // makes it fail.
    MonoClassField* field = KAVIO_RUNTIME.mono_class_get_field_from_name(klass, name);
    // The offset is made an int before the subtraction, so the arithmetic stays signed and -1
    // remains distinct from every usable offset.
    return field ? int(KAVIO_RUNTIME.mono_field_get_offset(field)) - GetScriptingLayout().objectHeaderSize : -1;
}

// Returns the field offsets of the current RaycastHit class, reading them again only when the
// class has changed. The result is null when there is no manager, no such class or a field is
// missing, and callers must test for that. The pointer refers to one shared static, so it should
// be used at once and not kept across a change of class.
const HitLayout* Layout()
{
    // A single cache without a lock, which suits calls made from one thread.
    static HitLayout s_Layout;
    MonoManager* manager = GetMonoManagerPtr();
    // The class is asked for on each call, not just the first, since comparing it with the cached
    // one is how a reload is noticed.
    MonoClass* klass = manager ? manager->GetCommonClasses().GetClass(kCommonRaycastHit) : nullptr;
    if (!klass)
        return nullptr;
    // True on the first call, when the cached class is null, and whenever the runtime presents a
    // different class object.
    if (s_Layout.klass != klass)
    {
        // Filled in a local first, so a lookup that fails halfway cannot leave a mixture of old
        // and new offsets in the cache.
        HitLayout layout;
        layout.klass = klass;
        // The strings are the names of the managed struct's fields and have to follow any renaming
        // there.
        layout.point = FieldOffset(klass, "m_Point");
        layout.normal = FieldOffset(klass, "m_Normal");
        layout.faceID = FieldOffset(klass, "m_FaceID");
        layout.distance = FieldOffset(klass, "m_Distance");
        // This field receives the native hit's barycentricCoordinate in StoreHit.
        layout.uv = FieldOffset(klass, "m_UV");
        layout.collider = FieldOffset(klass, "m_Collider");
        // For a value type this is the size of one element stored inline, with no object header,
        // so it can serve directly as the array stride.
        layout.size = KAVIO_RUNTIME.mono_class_array_element_size(klass);
        // One missing field rejects the whole layout. An offset of -1 used for a store would write
        // in front of the script's struct. Nothing is cached in that case, so the next call tries
        // again.
        if (layout.point < 0 || layout.normal < 0 || layout.faceID < 0 || layout.distance < 0 || layout.uv < 0 ||
            layout.collider < 0)
            return nullptr;
        // Saved only after all six offsets have passed, with the class as the key for later calls.
        s_Layout = layout;
    }
    // The static's address stays the same from call to call, while its content follows the class.
    return &s_Layout;
}

// A script's RaycastHit (in a local, a heap object or an array) written with
// the collider's wrapper through the collector's barrier.
void StoreHit(const RaycastHit& hit, void* out)
{
    // Without a layout or a destination nothing is written, and the caller is not told.
    const HitLayout* layout = Layout();
    if (!layout || !out)
        return;
    // A char pointer makes the offsets below count in bytes.
    char* base = static_cast<char*>(out);
    // The fields are copied one at a time because their positions are known only at run time.
    // Copying the native RaycastHit whole would not do, as it holds a native collider pointer
    // where the script expects a wrapper.
    std::memcpy(base + layout->point, &hit.point, sizeof(Vector3f));
    std::memcpy(base + layout->normal, &hit.normal, sizeof(Vector3f));
    // Copied as raw 32 bits, so the face index keeps its value whether the script sees the field
    // as signed or unsigned.
    std::memcpy(base + layout->faceID, &hit.faceID, sizeof(uint32_t));
    std::memcpy(base + layout->distance, &hit.distance, sizeof(float));
    // Stored as barycentric values; a texture coordinate has to be worked out separately through
    // CalculateRaycastTexCoord, which takes such a pair together with the point and face.
    std::memcpy(base + layout->uv, &hit.barycentricCoordinate, sizeof(Vector2f));
    // A reference written into a heap object must go through the barrier, or the collector may
    // miss it and free or move the wrapper while the struct still refers to it. The plain fields
    // above carry no references and need none.
    KAVIO_RUNTIME.mono_gc_wbarrier_generic_store(base + layout->collider,
                                                 Scripting::ScriptingWrapperFor(hit.collider));
}

// Sets the collider reference to null and leaves the other fields alone. The queries call it
// before anything can fail, so a miss never leaves the collider of an earlier hit in a struct that
// a script reuses.
void ClearCollider(void* out)
{
    // Fetches the layout by itself, so it works in any order relative to StoreHit.
    const HitLayout* layout = Layout();
    // Null is stored through the same barrier as a real reference, since the destination may
    // equally be inside a heap object.
    if (layout && out)
        KAVIO_RUNTIME.mono_gc_wbarrier_generic_store(static_cast<char*>(out) + layout->collider, nullptr);
}

// Turns the native hits into a managed RaycastHit array, one element per hit and in the same
// order. It returns null when the layout is unavailable or the array could not be made.
MonoArray* HitArray(const std::vector<RaycastHit>& hits)
{
    // Needed before the allocation, because the layout also supplies the element class.
    const HitLayout* layout = Layout();
    if (!layout)
        return nullptr;
    // The elements are structs stored inline, so there is one allocation for the array and none
    // per element.
    MonoArray* array = Scripting::NewArray(layout->klass, int(hits.size()));
    // The test of array in the loop condition skips the filling when the allocation gave null;
    // that null is then what the caller gets. Element i starts at i times layout->size: with
    // 44-byte elements, the third begins 88 bytes into the data.
    for (size_t i = 0; i < hits.size() && array; ++i)
        StoreHit(hits[i], Scripting::GetArrayElementAddress(array, layout->size, int(i)));
    return array;
}

// An array of length 0 for queries that could not run, so a script can loop over the result
// without a null test. It goes through HitArray and is therefore still null when there is no
// layout.
MonoArray* EmptyHitArray()
{
    return HitArray(std::vector<RaycastHit>());
}

// The direction made a unit vector; false when it is too short to run a
// query.
bool UnitDirection(const Vector3f& direction, Vector3f& unit)
{
    // The square root is taken once and serves both the test and the division.
    const float length = Magnitude(direction);
    // Written as a negated greater-than so that a NaN length is refused too: each comparison with
    // NaN is false, and a plain less-or-equal test would let it through.
    if (!(length > kShortestDirection))
        return false;
    // Written on success only; after a false result the caller's vector must not be used. For (3,
    // 0, 4) the length is 5 and the result is (0.6, 0, 0.8).
    unit = direction / length;
    return true;
}

// Packs an origin and a direction without normalising anything. Its callers here pass the output
// of UnitDirection, which is what lets distance be counted in world units along the ray.
Ray MakeRay(const Vector3f& origin, const Vector3f& direction)
{
    Ray ray;
    ray.m_Origin = origin;
    // Has to be of unit length already; see UnitDirection.
    ray.m_Direction = direction;
    return ray;
}

// The one place the physics manager is fetched. It can be null, so the callers test it before use
// and fall back to a neutral answer, such as false or an empty array.
PhysicsManager* Manager()
{
    // Looked up afresh on each use and never stored, so no stale pointer is kept here.
    return GetPhysicsManagerPtr();
}
} // namespace

// ---- RaycastHit ------------------------------------------------------------------

void RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord(Vector2f* output, MonoObject* collider, const Vector2f* uv,
                                                       const Vector3f* point, int face, int channel)
{
    *output = CalculateRaycastTexCoord(Scripting::GetObjectArgument<Collider>(collider), *uv, *point,
                                       uint32_t(face), channel);
}

// A collider's own ray test: its hit with the collider's wrapper.
bool Collider_INTERNAL_CALL_Internal_Raycast(MonoObject* self, const Ray* ray, void* hit, float distance)
{
    // Done before the receiver is resolved, so the script's struct has a null collider even when
    // the call ends in an exception.
    ClearCollider(hit);
    Collider* collider = Scripting::GetReceiver<Collider>(self);
    // The query writes to this native record and not to the script's struct, which has another
    // layout.
    RaycastHit found;
    // The ray goes on exactly as the script gave it; unlike the Physics queries, this call does
    // not normalise the direction or refuse a short one.
    if (!collider || !collider->Raycast(*ray, distance, found))
        return false;
    // Reached only on a hit, so on a miss the point, normal and other plain fields keep what the
    // script had in them.
    StoreHit(found, hit);
    return true;
}

// ---- Physics: settings -----------------------------------------------------------

void Physics_INTERNAL_get_gravity(Vector3f* value)
{
    *value = Manager() ? Manager()->GetGravity() : Vector3f::zero;
}

// Without a manager the value is dropped silently, while the getter above then answers zero.
void Physics_INTERNAL_set_gravity(const Vector3f* value)
{
    // The vector is passed on unchecked.
    if (Manager())
        Manager()->SetGravity(*value);
}

// Makes the getter and setter of one global float setting. These are static properties, so there
// is no receiver to resolve and nothing to raise. The fallback is what a script reads when there
// is no manager; a setter does nothing then.
#define PHYSICS_FLOAT(name, Getter, Setter, fallback)                                                                  \
    float Physics_get_##name()                                                                                         \
    {                                                                                                                  \
        return Manager() ? Manager()->Getter() : (fallback);                                                           \
    }                                                                                                                  \
    void Physics_set_##name(float value)                                                                               \
    {                                                                                                                  \
        if (Manager())                                                                                                 \
            Manager()->Setter(value);                                                                                  \
    }
// The only one of these settings whose fallback is 1 and not 0. Each line here needs its getter
// and setter listed in both tables at the end of the file.
PHYSICS_FLOAT(minPenetrationForPenalty, GetMinPenetrationForPenalty, SetMinPenetrationForPenalty, 1.0f)
PHYSICS_FLOAT(bounceThreshold, GetBounceThreshold, SetBounceThreshold, 0.0f)
PHYSICS_FLOAT(sleepVelocity, GetSleepVelocity, SetSleepVelocity, 0.0f)
PHYSICS_FLOAT(sleepAngularVelocity, GetSleepAngularVelocity, SetSleepAngularVelocity, 0.0f)
PHYSICS_FLOAT(maxAngularVelocity, GetMaxAngularVelocity, SetMaxAngularVelocity, 0.0f)
#undef PHYSICS_FLOAT

int Physics_get_solverIterationCount()
{
    // 0 means that no manager exists; otherwise the number is the manager's own.
    return Manager() ? Manager()->GetSolverIterationCount() : 0;
}

// This is the global setting; the call of the same name on Rigidbody works on a single actor.
void Physics_set_solverIterationCount(int value)
{
    // Forwarded without a lower bound here, whereas the Rigidbody setter raises anything below 1
    // to 1.
    if (Manager())
        Manager()->SetSolverIterationCount(value);
}

// Penalty forces belong to no simulation of this kit: always 0, ignored.
float Physics_get_penetrationPenaltyForce()
{
    // A constant, so a script that sets the property and reads it back gets 0.
    return 0.0f;
}

// The parameter is unnamed because it is not used. The function still has to exist, since the
// table binds the managed setter to it.
void Physics_set_penetrationPenaltyForce(float)
{
}

// ---- Physics: queries ------------------------------------------------------------

bool Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, void* hit,
                                            float distance, int layerMask)
{
    // Comes before the tests, as each of the early exits below must leave a null collider behind.
    ClearCollider(hit);
    Vector3f unit;
    RaycastHit found;
    // The order matters: UnitDirection has to fill unit before MakeRay uses it, and the manager
    // has to be known before it is called. Short-circuiting guarantees both, and a direction that
    // is too short answers false without any query.
    if (!UnitDirection(*direction, unit) || !Manager() ||
        !Manager()->Raycast(MakeRay(*origin, unit), distance, found, layerMask))
        return false;
    // Only now is the script's struct filled, from a record the query reported as a hit.
    StoreHit(found, hit);
    return true;
}

// The yes-or-no form of the ray query. It takes no hit struct, so there is nothing to clear or
// store.
bool Physics_INTERNAL_CALL_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction, float distance,
                                                int layerMask)
{
    Vector3f unit;
    // Evaluated from left to right, so unit is set before the ray is built from it.
    return UnitDirection(*direction, unit) && Manager() &&
           Manager()->RaycastTest(MakeRay(*origin, unit), distance, layerMask);
}

// Collects the hits of one ray into a managed array. A direction that is too short or a missing
// manager gives an empty array, not an exception.
MonoArray* Physics_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction, float distance,
                                            int layerMask)
{
    Vector3f unit;
    // Both reasons for not running the query share one answer, so a script cannot tell them from a
    // ray that hit nothing.
    if (!UnitDirection(*direction, unit) || !Manager())
        return EmptyHitArray();
    // The hits appear in the order the manager returned them; no sorting by distance takes place
    // here.
    return HitArray(Manager()->RaycastAll(MakeRay(*origin, unit), distance, layerMask));
}

// Sweeps a capsule, given by two points and a radius, and reports one hit. It follows the same
// steps as the single raycast: clear, normalise, query, store.
bool Physics_INTERNAL_CALL_Internal_CapsuleCast(const Vector3f* point1, const Vector3f* point2, float radius,
                                                const Vector3f* direction, void* hit, float distance, int layerMask)
{
    // Clears the script's collider first, so a failed sweep cannot be mistaken for the previous
    // result.
    ClearCollider(hit);
    Vector3f unit;
    RaycastHit found;
    // Only the unit direction is passed, so the length of the script's vector has no influence on
    // the reach: a direction of (0, 0, 10) with distance 5 asks for the same sweep as (0, 0, 1)
    // with distance 5.
    if (!UnitDirection(*direction, unit) || !Manager() ||
        !Manager()->CapsuleCast(*point1, *point2, radius, unit, distance, found, layerMask))
        return false;
    // The found record is meaningful only after a true result, so it is not copied on the failing
    // path.
    StoreHit(found, hit);
    return true;
}

// The capsule sweep that reports a list of hits. There is no caller's struct to clear, because the
// result is a new array.
MonoArray* Physics_INTERNAL_CALL_CapsuleCastAll(const Vector3f* point1, const Vector3f* point2, float radius,
                                                const Vector3f* direction, float distance, int layerMask)
{
    Vector3f unit;
    // The direction is tested before the manager, but either failure ends in the same empty array.
    if (!UnitDirection(*direction, unit) || !Manager())
        return EmptyHitArray();
    // The points and the radius go through unchecked; only the direction is prepared here.
    return HitArray(Manager()->CapsuleCastAll(*point1, *point2, radius, unit, distance, layerMask));
}

bool Physics_INTERNAL_CALL_CheckSphere(const Vector3f* position, float radius, int layerMask)
{
    // Without a manager the answer is false, as if nothing were touching the sphere.
    return Manager() && Manager()->CheckSphere(*position, radius, layerMask);
}

bool Physics_INTERNAL_CALL_CheckCapsule(const Vector3f* start, const Vector3f* end, float radius, int layerMask)
{
    // Start, end and radius are forwarded as given, with the same false answer when there is no
    // manager.
    return Manager() && Manager()->CheckCapsule(*start, *end, radius, layerMask);
}

// Returns the colliders themselves as wrappers, not hits, so the RaycastHit layout plays no part
// in it.
MonoArray* Physics_INTERNAL_CALL_OverlapSphere(const Vector3f* position, float radius, int layerMask)
{
    // WrapperArrayFromObjects works on base Object pointers. A vector of Collider pointers does
    // not convert to a vector of Object pointers, so the elements are copied over one by one.
    std::vector<Object*> colliders;
    if (Manager())
        for (Collider* collider : Manager()->OverlapSphere(*position, radius, layerMask))
            colliders.push_back(collider);
    // Also reached without a manager, with an empty list. The class ID is passed explicitly
    // because an empty list holds no element from which the array's type could be told.
    return Scripting::WrapperArrayFromObjects(colliders, int(ClassID::Collider));
}

// Sets or lifts the ignoring of collisions between two particular colliders, according to the
// flag. Both colliders are required.
void Physics_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, bool ignore)
{
    Collider* a = Scripting::GetObjectArgument<Collider>(collider1);
    Collider* b = Scripting::GetObjectArgument<Collider>(collider2);
    // Tested before the manager is looked at, so a missing collider raises the exception even when
    // there is no physics to change.
    if (!a || !b)
    {
        Scripting::RaiseNullReferenceException();
        // Leaves at once, because the lines below dereference both pointers.
        return;
    }
    // With valid colliders but no manager the request is dropped without an exception.
    if (Manager())
        Manager()->IgnoreCollision(*a, *b, ignore);
}

// Works on whole layers instead of single colliders. The layer numbers are not range-checked in
// this function.
void Physics_IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (Manager())
        Manager()->IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics_GetIgnoreLayerCollision(int layer1, int layer2)
{
    // False without a manager, which reads the same as a pair of layers that does collide.
    return Manager() && Manager()->GetIgnoreLayerCollision(layer1, layer2);
}

// ---- Rigidbody ---------------------------------------------------------------------
// Each call resolves its receiver first; a destroyed body raises
// NullReferenceException and the call returns at once. The settings the body
// does not store live in its kit actor.

namespace
{
// Resolves the receiver of the Rigidbody calls below. A null result means the exception has been
// raised already, so callers simply leave.
Rigidbody* Body(MonoObject* self)
{
    return Scripting::GetReceiver<Rigidbody>(self);
}

// Goes one step further than Body, to the body's simulation actor. Null has two meanings: the body
// is missing and an exception was raised, or the body exists without an actor and nothing was
// raised. Calls that must tell these apart use Body directly.
PhysicsKit::Actor* ActorOf(MonoObject* self)
{
    Rigidbody* body = Body(self);
    // The actor is looked up on each call and not kept, so a body that gains or loses its actor is
    // handled on the next access.
    return body ? body->GetActor() : nullptr;
}
} // namespace

// Makes a by-pointer getter and setter for one vector or quaternion property of the body. If the
// receiver is missing, the getter leaves the caller's storage alone and the setter stores nothing.
#define BODY_VECTOR(name, Type, Getter, Setter)                                                                        \
    void Rigidbody_INTERNAL_get_##name(MonoObject* self, Type* value)                                                  \
    {                                                                                                                  \
        if (Rigidbody* body = Body(self))                                                                              \
            *value = body->Getter();                                                                                   \
    }                                                                                                                  \
    void Rigidbody_INTERNAL_set_##name(MonoObject* self, const Type* value)                                            \
    {                                                                                                                  \
        if (Rigidbody* body = Body(self))                                                                              \
            body->Setter(*value);                                                                                      \
    }
// Produces Rigidbody_INTERNAL_get_velocity and its setter. Their names and addresses sit in the
// two tables at the end of the file and must be kept at equal positions there.
BODY_VECTOR(velocity, Vector3f, GetVelocity, SetVelocity)
BODY_VECTOR(angularVelocity, Vector3f, GetAngularVelocity, SetAngularVelocity)
BODY_VECTOR(centerOfMass, Vector3f, GetCenterOfMass, SetCenterOfMass)
BODY_VECTOR(inertiaTensorRotation, Quaternionf, GetInertiaTensorRotation, SetInertiaTensorRotation)
BODY_VECTOR(inertiaTensor, Vector3f, GetInertiaTensor, SetInertiaTensor)
BODY_VECTOR(position, Vector3f, GetPosition, SetPosition)
BODY_VECTOR(rotation, Quaternionf, GetRotation, SetRotation)
#undef BODY_VECTOR

void Rigidbody_INTERNAL_get_worldCenterOfMass(MonoObject* self, Vector3f* value)
{
    // Written out by hand because it has no setter, whereas BODY_VECTOR always makes a pair.
    if (Rigidbody* body = Body(self))
        *value = body->GetWorldCenterOfMass();
}

// The by-value counterpart of BODY_VECTOR, for properties that fit in a return value. A missing
// body gives Type(), which is 0 or false. The cast in the getter allows the native method to
// return another type, such as an enumeration, while the script receives the Type named in the
// list.
#define BODY_VALUE(name, Type, Getter, Setter)                                                                         \
    Type Rigidbody_get_##name(MonoObject* self)                                                                        \
    {                                                                                                                  \
        Rigidbody* body = Body(self);                                                                                  \
        return body ? Type(body->Getter()) : Type();                                                                   \
    }                                                                                                                  \
    void Rigidbody_set_##name(MonoObject* self, Type value)                                                            \
    {                                                                                                                  \
        if (Rigidbody* body = Body(self))                                                                              \
            body->Setter(value);                                                                                       \
    }
// Gives Rigidbody_get_drag and Rigidbody_set_drag. Here the value is stored on the Rigidbody, in
// contrast to ACTOR_FLOAT below, which needs an actor.
BODY_VALUE(drag, float, GetDrag, SetDrag)
BODY_VALUE(angularDrag, float, GetAngularDrag, SetAngularDrag)
BODY_VALUE(mass, float, GetMass, SetMass)
BODY_VALUE(useGravity, bool, GetUseGravity, SetUseGravity)
BODY_VALUE(isKinematic, bool, GetIsKinematic, SetIsKinematic)
BODY_VALUE(freezeRotation, bool, GetFreezeRotation, SetFreezeRotation)
BODY_VALUE(constraints, int, GetConstraints, SetConstraints)
BODY_VALUE(collisionDetectionMode, int, GetCollisionDetectionMode, SetCollisionDetectionMode)
BODY_VALUE(interpolation, int, GetInterpolation, SetInterpolation)
#undef BODY_VALUE

void Rigidbody_INTERNAL_CALL_SetDensity(MonoObject* self, float density)
{
    // There is only a setter call for the density; the value goes to the body as given.
    if (Rigidbody* body = Body(self))
        body->SetDensity(density);
}

// Actor flag 1 disables collisions, 0x20 cone friction; both read true
// without an actor.
bool Rigidbody_get_detectCollisions(MonoObject* self)
{
    // Resolved with Body and not with ActorOf, because a missing body has to answer false while a
    // body without an actor answers true, and ActorOf returns null for both.
    Rigidbody* body = Body(self);
    // The actor flag has the opposite sense of the property: flag raised reads false, flag clear
    // reads true.
    return body && (!body->GetActor() || !body->GetActor()->ReadActorFlag(PhysicsKit::kActorDisableCollision));
}

// The setting lives in the actor's flag alone. With no actor there is nowhere to keep it, so
// setting false is dropped and the getter goes on answering true.
void Rigidbody_set_detectCollisions(MonoObject* self, bool value)
{
    if (PhysicsKit::Actor* actor = ActorOf(self))
    {
        // Inverted like the getter: true clears the disabling flag and false raises it.
        if (value)
            actor->ClearActorFlag(PhysicsKit::kActorDisableCollision);
        else
            actor->RaiseActorFlag(PhysicsKit::kActorDisableCollision);
    }
}

bool Rigidbody_get_useConeFriction(MonoObject* self)
{
    // As with detectCollisions, the body and the actor are looked at separately so that the two
    // null cases can have different answers.
    Rigidbody* body = Body(self);
    return body && (!body->GetActor() || !body->GetActor()->ReadActorFlag(PhysicsKit::kActorForceConeFriction));
}

void Rigidbody_set_useConeFriction(MonoObject* self, bool value)
{
    // A body without an actor ignores the request, and no exception is raised for it.
    if (PhysicsKit::Actor* actor = ActorOf(self))
    {
        if (value)
            actor->ClearActorFlag(PhysicsKit::kActorForceConeFriction);
        else
            actor->RaiseActorFlag(PhysicsKit::kActorForceConeFriction);
    }
}

// Here name is used both for the binding and for the Rigidbody method it calls, so the two have to
// be spelt alike. The mode crosses as a plain int and is passed on without a check.
#define BODY_FORCE(name)                                                                                               \
    void Rigidbody_INTERNAL_CALL_##name(MonoObject* self, const Vector3f* value, int mode)                             \
    {                                                                                                                  \
        if (Rigidbody* body = Body(self))                                                                              \
            body->name(*value, mode);                                                                                  \
    }
// Expands to Rigidbody_INTERNAL_CALL_AddForce, which calls body->AddForce(*value, mode).
BODY_FORCE(AddForce)
BODY_FORCE(AddRelativeForce)
BODY_FORCE(AddTorque)
BODY_FORCE(AddRelativeTorque)
#undef BODY_FORCE

void Rigidbody_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, const Vector3f* force, const Vector3f* position,
                                                int mode)
{
    // Not made with BODY_FORCE, since it takes a second vector for the point where the force acts.
    if (Rigidbody* body = Body(self))
        body->AddForceAtPosition(*force, *position, mode);
}

void Rigidbody_INTERNAL_CALL_AddExplosionForce(MonoObject* self, float force, const Vector3f* position, float radius,
                                               float upwardsModifier, int mode)
{
    // Force, radius and upwards modifier are forwarded unchanged; any falloff with distance is the
    // body's own work.
    if (Rigidbody* body = Body(self))
        body->AddExplosionForce(force, *position, radius, upwardsModifier, mode);
}

void Rigidbody_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f* position, Vector3f* value)
{
    *value = Vector3f::zero;
    // Unlike the other by-pointer results in this section, the output was set to zero beforehand,
    // so a missing body leaves a defined value in it.
    if (Rigidbody* body = Body(self))
    {
        // The native method also reports a squared distance. The managed call has no place for it,
        // so it lands in this local and is discarded.
        float squaredDistance = 0.0f;
        body->ClosestPointOnBounds(*position, *value, squaredDistance);
    }
}

void Rigidbody_INTERNAL_CALL_GetRelativePointVelocity(MonoObject* self, const Vector3f* point, Vector3f* value)
{
    // With no body the caller's vector is left untouched.
    if (Rigidbody* body = Body(self))
        *value = body->GetRelativePointVelocity(*point);
}

void Rigidbody_INTERNAL_CALL_GetPointVelocity(MonoObject* self, const Vector3f* point, Vector3f* value)
{
    // Same pattern as the relative version, but a different native method: this one is not the
    // variant for relative points.
    if (Rigidbody* body = Body(self))
        *value = body->GetPointVelocity(*point);
}

void Rigidbody_INTERNAL_CALL_MovePosition(MonoObject* self, const Vector3f* position)
{
    // Calls the body's MovePosition, which is a separate method from the SetPosition behind the
    // position property.
    if (Rigidbody* body = Body(self))
        body->MovePosition(*position);
}

void Rigidbody_INTERNAL_CALL_MoveRotation(MonoObject* self, const Quaternionf* rotation)
{
    // Likewise separate from the SetRotation behind the rotation property.
    if (Rigidbody* body = Body(self))
        body->MoveRotation(*rotation);
}

void Rigidbody_INTERNAL_CALL_Sleep(MonoObject* self)
{
    // Sleeping is a state of the actor, so a body without one has nothing to put to sleep and the
    // call does nothing.
    if (PhysicsKit::Actor* actor = ActorOf(self))
        actor->PutToSleep();
}

// False covers three cases: the actor is awake, the body has no actor, or the body is missing and
// an exception was raised.
bool Rigidbody_INTERNAL_CALL_IsSleeping(MonoObject* self)
{
    PhysicsKit::Actor* actor = ActorOf(self);
    return actor && actor->IsSleeping();
}

void Rigidbody_INTERNAL_CALL_WakeUp(MonoObject* self)
{
    // The actor's method takes a float that scripts cannot choose; the call always passes this
    // constant.
    if (PhysicsKit::Actor* actor = ActorOf(self))
        actor->WakeUp(0.4f);
}

int Rigidbody_get_solverIterationCount(MonoObject* self)
{
    PhysicsKit::Actor* actor = ActorOf(self);
    // 0 marks the absence of an actor. It cannot come from the setter below, which never passes
    // less than 1.
    return actor ? int(actor->GetSolverIterationCount()) : 0;
}

void Rigidbody_set_solverIterationCount(MonoObject* self, int value)
{
    // The clamp has to come before the cast: -1 turned straight into an unsigned value would be
    // 4294967295 iterations, whereas the clamp makes it 1. An input of 0 also becomes 1, and 7
    // stays 7.
    if (PhysicsKit::Actor* actor = ActorOf(self))
        actor->SetSolverIterationCount(uint32_t(std::max(value, 1)));
}

// Makes the pair for a float that is kept in the actor and not in the body. Without an actor the
// getter returns 0 and the setter loses the value, so a script cannot set it in advance for an
// actor that comes later.
#define ACTOR_FLOAT(name, Getter, Setter)                                                                              \
    float Rigidbody_get_##name(MonoObject* self)                                                                       \
    {                                                                                                                  \
        PhysicsKit::Actor* actor = ActorOf(self);                                                                      \
        return actor ? actor->Getter() : 0.0f;                                                                         \
    }                                                                                                                  \
    void Rigidbody_set_##name(MonoObject* self, float value)                                                           \
    {                                                                                                                  \
        if (PhysicsKit::Actor* actor = ActorOf(self))                                                                  \
            actor->Setter(value);                                                                                      \
    }
// The script's name and the actor's differ: sleepVelocity is the actor's linear sleep velocity.
// The Physics class has a setting of the same name, which belongs to the manager.
ACTOR_FLOAT(sleepVelocity, GetSleepLinearVelocity, SetSleepLinearVelocity)
ACTOR_FLOAT(sleepAngularVelocity, GetSleepAngularVelocity, SetSleepAngularVelocity)
ACTOR_FLOAT(maxAngularVelocity, GetMaxAngularVelocity, SetMaxAngularVelocity)
#undef ACTOR_FLOAT

// A zero direction answers false before the body is resolved (a destroyed
// body raises nothing then).
bool Rigidbody_INTERNAL_CALL_SweepTest(MonoObject* self, const Vector3f* direction, void* hit, float distance)
{
    // Even the early exit for a short direction must leave a null collider, so this comes first.
    ClearCollider(hit);
    Vector3f unit;
    // Ends the call before anything else is touched, the receiver included.
    if (!UnitDirection(*direction, unit))
        return false;
    Rigidbody* body = Body(self);
    RaycastHit found;
    // The body is tested first because it is dereferenced in the same condition. The sweep gets
    // the unit direction, so distance alone decides its reach.
    if (!body || !body->SweepTest(unit, distance, found))
        return false;
    // Overwrites the cleared collider with the wrapper of the one that was hit.
    StoreHit(found, hit);
    return true;
}

// The list form of SweepTest, with the same order of checks but two different results on failure:
// an empty array for a short direction and null for a missing body.
MonoArray* Rigidbody_INTERNAL_CALL_SweepTestAll(MonoObject* self, const Vector3f* direction, float distance)
{
    Vector3f unit;
    // As in SweepTest, this happens before the body is resolved, so a destroyed body raises
    // nothing here.
    if (!UnitDirection(*direction, unit))
        return EmptyHitArray();
    Rigidbody* body = Body(self);
    // The exception has been raised by Body at this point, so null is only a placeholder for the
    // return value.
    if (!body)
        return nullptr;
    // A sweep that meets nothing gives an empty array, just as a short direction does.
    return HitArray(body->SweepTestAll(unit, distance));
}

// The table of this file's calls, registered with the unit's own.
const char* const kQueryNames[] = {
    "KavioEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord",
    "KavioEngine.Collider::INTERNAL_CALL_Internal_Raycast",
    "KavioEngine.Physics::INTERNAL_get_gravity",
    "KavioEngine.Physics::INTERNAL_set_gravity",
    "KavioEngine.Physics::get_solverIterationCount",
    "KavioEngine.Physics::set_solverIterationCount",
    "KavioEngine.Physics::get_penetrationPenaltyForce",
    "KavioEngine.Physics::set_penetrationPenaltyForce",
    "KavioEngine.Physics::INTERNAL_CALL_Internal_Raycast",
    "KavioEngine.Physics::INTERNAL_CALL_Internal_RaycastTest",
    "KavioEngine.Physics::INTERNAL_CALL_RaycastAll",
    "KavioEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast",
    "KavioEngine.Physics::INTERNAL_CALL_CapsuleCastAll",
    "KavioEngine.Physics::INTERNAL_CALL_CheckSphere",
    "KavioEngine.Physics::INTERNAL_CALL_CheckCapsule",
    "KavioEngine.Physics::INTERNAL_CALL_OverlapSphere",
    "KavioEngine.Physics::IgnoreCollision",
    "KavioEngine.Physics::IgnoreLayerCollision",
    "KavioEngine.Physics::GetIgnoreLayerCollision",
    "KavioEngine.Physics::get_minPenetrationForPenalty",
    "KavioEngine.Physics::set_minPenetrationForPenalty",
    "KavioEngine.Physics::get_bounceThreshold",
    "KavioEngine.Physics::set_bounceThreshold",
    "KavioEngine.Physics::get_sleepVelocity",
    "KavioEngine.Physics::set_sleepVelocity",
    "KavioEngine.Physics::get_sleepAngularVelocity",
    "KavioEngine.Physics::set_sleepAngularVelocity",
    "KavioEngine.Physics::get_maxAngularVelocity",
    "KavioEngine.Physics::set_maxAngularVelocity",
    "KavioEngine.Rigidbody::INTERNAL_get_worldCenterOfMass",
    "KavioEngine.Rigidbody::INTERNAL_CALL_SetDensity",
    "KavioEngine.Rigidbody::get_detectCollisions",
    "KavioEngine.Rigidbody::set_detectCollisions",
    "KavioEngine.Rigidbody::get_useConeFriction",
    "KavioEngine.Rigidbody::set_useConeFriction",
    "KavioEngine.Rigidbody::INTERNAL_CALL_AddForceAtPosition",
    "KavioEngine.Rigidbody::INTERNAL_CALL_AddExplosionForce",
    "KavioEngine.Rigidbody::INTERNAL_CALL_ClosestPointOnBounds",
    "KavioEngine.Rigidbody::INTERNAL_CALL_GetRelativePointVelocity",
    "KavioEngine.Rigidbody::INTERNAL_CALL_GetPointVelocity",
    "KavioEngine.Rigidbody::INTERNAL_CALL_MovePosition",
    "KavioEngine.Rigidbody::INTERNAL_CALL_MoveRotation",
    "KavioEngine.Rigidbody::INTERNAL_CALL_Sleep",
    "KavioEngine.Rigidbody::INTERNAL_CALL_IsSleeping",
    "KavioEngine.Rigidbody::INTERNAL_CALL_WakeUp",
    "KavioEngine.Rigidbody::get_solverIterationCount",
    "KavioEngine.Rigidbody::set_solverIterationCount",
    "KavioEngine.Rigidbody::INTERNAL_CALL_SweepTest",
    "KavioEngine.Rigidbody::INTERNAL_CALL_SweepTestAll",
    "KavioEngine.Rigidbody::INTERNAL_get_velocity",
    "KavioEngine.Rigidbody::INTERNAL_set_velocity",
    "KavioEngine.Rigidbody::INTERNAL_get_angularVelocity",
    "KavioEngine.Rigidbody::INTERNAL_set_angularVelocity",
    "KavioEngine.Rigidbody::INTERNAL_get_centerOfMass",
    "KavioEngine.Rigidbody::INTERNAL_set_centerOfMass",
    "KavioEngine.Rigidbody::INTERNAL_get_inertiaTensorRotation",
    "KavioEngine.Rigidbody::INTERNAL_set_inertiaTensorRotation",
    "KavioEngine.Rigidbody::INTERNAL_get_inertiaTensor",
    "KavioEngine.Rigidbody::INTERNAL_set_inertiaTensor",
    "KavioEngine.Rigidbody::INTERNAL_get_position",
    "KavioEngine.Rigidbody::INTERNAL_set_position",
    "KavioEngine.Rigidbody::INTERNAL_get_rotation",
    "KavioEngine.Rigidbody::INTERNAL_set_rotation",
    "KavioEngine.Rigidbody::get_drag",
    "KavioEngine.Rigidbody::set_drag",
    "KavioEngine.Rigidbody::get_angularDrag",
    "KavioEngine.Rigidbody::set_angularDrag",
    "KavioEngine.Rigidbody::get_mass",
    "KavioEngine.Rigidbody::set_mass",
    "KavioEngine.Rigidbody::get_useGravity",
    "KavioEngine.Rigidbody::set_useGravity",
    "KavioEngine.Rigidbody::get_isKinematic",
    "KavioEngine.Rigidbody::set_isKinematic",
    "KavioEngine.Rigidbody::get_freezeRotation",
    "KavioEngine.Rigidbody::set_freezeRotation",
    "KavioEngine.Rigidbody::get_constraints",
    "KavioEngine.Rigidbody::set_constraints",
    "KavioEngine.Rigidbody::get_collisionDetectionMode",
    "KavioEngine.Rigidbody::set_collisionDetectionMode",
    "KavioEngine.Rigidbody::get_interpolation",
    "KavioEngine.Rigidbody::set_interpolation",
    "KavioEngine.Rigidbody::INTERNAL_CALL_AddForce",
    "KavioEngine.Rigidbody::INTERNAL_CALL_AddRelativeForce",
    "KavioEngine.Rigidbody::INTERNAL_CALL_AddTorque",
    "KavioEngine.Rigidbody::INTERNAL_CALL_AddRelativeTorque",
    "KavioEngine.Rigidbody::get_sleepVelocity",
    "KavioEngine.Rigidbody::set_sleepVelocity",
    "KavioEngine.Rigidbody::get_sleepAngularVelocity",
    "KavioEngine.Rigidbody::set_sleepAngularVelocity",
    "KavioEngine.Rigidbody::get_maxAngularVelocity",
    "KavioEngine.Rigidbody::set_maxAngularVelocity",
    nullptr,
};

// Paired with kQueryNames by position: entry 0 here is the function for entry 0 there, and so on
// to the closing null in both. A new call therefore needs one row in each table at the same index.
// The casts erase the signatures, so the compiler cannot tell whether a function fits the managed
// method it is bound to.
const void* const kQueryFunctions[] = {
    reinterpret_cast<const void*>(&RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord),
    reinterpret_cast<const void*>(&Collider_INTERNAL_CALL_Internal_Raycast),
    reinterpret_cast<const void*>(&Physics_INTERNAL_get_gravity),
    reinterpret_cast<const void*>(&Physics_INTERNAL_set_gravity),
    reinterpret_cast<const void*>(&Physics_get_solverIterationCount),
    reinterpret_cast<const void*>(&Physics_set_solverIterationCount),
    reinterpret_cast<const void*>(&Physics_get_penetrationPenaltyForce),
    reinterpret_cast<const void*>(&Physics_set_penetrationPenaltyForce),
    reinterpret_cast<const void*>(&Physics_INTERNAL_CALL_Internal_Raycast),
    reinterpret_cast<const void*>(&Physics_INTERNAL_CALL_Internal_RaycastTest),
    reinterpret_cast<const void*>(&Physics_INTERNAL_CALL_RaycastAll),
    reinterpret_cast<const void*>(&Physics_INTERNAL_CALL_Internal_CapsuleCast),
    reinterpret_cast<const void*>(&Physics_INTERNAL_CALL_CapsuleCastAll),
    reinterpret_cast<const void*>(&Physics_INTERNAL_CALL_CheckSphere),
    reinterpret_cast<const void*>(&Physics_INTERNAL_CALL_CheckCapsule),
    reinterpret_cast<const void*>(&Physics_INTERNAL_CALL_OverlapSphere),
    reinterpret_cast<const void*>(&Physics_IgnoreCollision),
    reinterpret_cast<const void*>(&Physics_IgnoreLayerCollision),
    reinterpret_cast<const void*>(&Physics_GetIgnoreLayerCollision),
    reinterpret_cast<const void*>(&Physics_get_minPenetrationForPenalty),
    reinterpret_cast<const void*>(&Physics_set_minPenetrationForPenalty),
    reinterpret_cast<const void*>(&Physics_get_bounceThreshold),
    reinterpret_cast<const void*>(&Physics_set_bounceThreshold),
    reinterpret_cast<const void*>(&Physics_get_sleepVelocity),
    reinterpret_cast<const void*>(&Physics_set_sleepVelocity),
    reinterpret_cast<const void*>(&Physics_get_sleepAngularVelocity),
    reinterpret_cast<const void*>(&Physics_set_sleepAngularVelocity),
    reinterpret_cast<const void*>(&Physics_get_maxAngularVelocity),
    reinterpret_cast<const void*>(&Physics_set_maxAngularVelocity),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_get_worldCenterOfMass),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_SetDensity),
    reinterpret_cast<const void*>(&Rigidbody_get_detectCollisions),
    reinterpret_cast<const void*>(&Rigidbody_set_detectCollisions),
    reinterpret_cast<const void*>(&Rigidbody_get_useConeFriction),
    reinterpret_cast<const void*>(&Rigidbody_set_useConeFriction),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_AddForceAtPosition),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_AddExplosionForce),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_ClosestPointOnBounds),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_GetRelativePointVelocity),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_GetPointVelocity),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_MovePosition),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_MoveRotation),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_Sleep),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_IsSleeping),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_WakeUp),
    reinterpret_cast<const void*>(&Rigidbody_get_solverIterationCount),
    reinterpret_cast<const void*>(&Rigidbody_set_solverIterationCount),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_SweepTest),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_SweepTestAll),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_get_velocity),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_set_velocity),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_get_angularVelocity),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_set_angularVelocity),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_get_centerOfMass),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_set_centerOfMass),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_get_inertiaTensorRotation),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_set_inertiaTensorRotation),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_get_inertiaTensor),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_set_inertiaTensor),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_get_position),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_set_position),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_get_rotation),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_set_rotation),
    reinterpret_cast<const void*>(&Rigidbody_get_drag),
    reinterpret_cast<const void*>(&Rigidbody_set_drag),
    reinterpret_cast<const void*>(&Rigidbody_get_angularDrag),
    reinterpret_cast<const void*>(&Rigidbody_set_angularDrag),
    reinterpret_cast<const void*>(&Rigidbody_get_mass),
    reinterpret_cast<const void*>(&Rigidbody_set_mass),
    reinterpret_cast<const void*>(&Rigidbody_get_useGravity),
    reinterpret_cast<const void*>(&Rigidbody_set_useGravity),
    reinterpret_cast<const void*>(&Rigidbody_get_isKinematic),
    reinterpret_cast<const void*>(&Rigidbody_set_isKinematic),
    reinterpret_cast<const void*>(&Rigidbody_get_freezeRotation),
    reinterpret_cast<const void*>(&Rigidbody_set_freezeRotation),
    reinterpret_cast<const void*>(&Rigidbody_get_constraints),
    reinterpret_cast<const void*>(&Rigidbody_set_constraints),
    reinterpret_cast<const void*>(&Rigidbody_get_collisionDetectionMode),
    reinterpret_cast<const void*>(&Rigidbody_set_collisionDetectionMode),
    reinterpret_cast<const void*>(&Rigidbody_get_interpolation),
    reinterpret_cast<const void*>(&Rigidbody_set_interpolation),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_AddForce),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_AddRelativeForce),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_AddTorque),
    reinterpret_cast<const void*>(&Rigidbody_INTERNAL_CALL_AddRelativeTorque),
    reinterpret_cast<const void*>(&Rigidbody_get_sleepVelocity),
    reinterpret_cast<const void*>(&Rigidbody_set_sleepVelocity),
    reinterpret_cast<const void*>(&Rigidbody_get_sleepAngularVelocity),
    reinterpret_cast<const void*>(&Rigidbody_set_sleepAngularVelocity),
    reinterpret_cast<const void*>(&Rigidbody_get_maxAngularVelocity),
    reinterpret_cast<const void*>(&Rigidbody_set_maxAngularVelocity),
    nullptr,
};

// Catches a row added to one table only. It compares lengths, not content: two rows swapped in a
// single table still compile and would bind those names to the wrong functions.
static_assert(sizeof(kQueryNames) / sizeof(kQueryNames[0]) == sizeof(kQueryFunctions) / sizeof(kQueryFunctions[0]),
              "each name pairs with one function");

// The only function that hands out this file's calls. It must run before a script uses any of
// them.
void RegisterPhysicsQueryCalls()
{
    // Both tables already have the null-ended parallel form that is needed and live as long as the
    // program, so unlike the joint calls they are passed on without building arrays first.
    RegisterBindingUnit(kQueryNames, kQueryFunctions);
}
} // namespace KavioEnginePhysicsBindings
