// The Physics2D class: the 2D settings as scripts read and set them, the
// ignored layers and collider pairs, and the queries in their three forms
// (the first hit into an out record, a new array of all, or into the
// caller's array). Colliders cross as their wrappers; a Collider2D argument
// is its wrapper's cached object, else its instance id's object when that is
// a Collider2D, else null. Without the 2D settings the getters answer 0 and
// the setters do nothing; without the 2D world the queries find nothing.

#include <cstring>
#include <vector>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/Physics2DUnit.h"

namespace KavioEnginePhysics2DBindings
{
namespace
{
// The managed RaycastHit2D: the native record with the collider as a
// reference.
struct ManagedRaycastHit2D
{
    // The order and sizes down to `fraction` must match the start of the native record, because
    // StoreHit copies that part as raw bytes. The three vectors take bytes 0 to 23 and `fraction`
    // takes 24 to 27. The compiler then leaves four bytes of padding so that the reference starts
    // at 32.
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float fraction;
    // A reference the collector tracks, not the native pointer that sits in RaycastHit2D, so it is
    // never filled by the raw copy.
    MonoObject* collider;
};
// The figures hold for 8-byte pointers: 3 * 8 + 4 = 28, padded to 32, plus 8 gives 40. With 4-byte
// pointers the reference would land at 28 and the build would stop here. The size is also the
// element stride used for script arrays below, so a changed field has to be matched on both sides.
static_assert(sizeof(ManagedRaycastHit2D) == 40 && offsetof(ManagedRaycastHit2D, collider) == 32,
              "a managed RaycastHit2D is three Vector2, a float and a reference");

// A script's RaycastHit2D written with the collider's reference through the
// collector's barrier (the record may lie in a heap object or array).
void StoreHit(const RaycastHit2D& hit, ManagedRaycastHit2D* out)
{
    // Copies the 32 bytes ahead of the reference, padding included, and stops there: the native
    // record holds a Collider2D pointer, which must not end up in a slot the collector reads as a
    // managed object.
    std::memcpy(out, &hit, offsetof(ManagedRaycastHit2D, collider));
    // A plain assignment could hide the new reference from a generational collector, so the store
    // goes through the runtime's barrier function.
    KAVIO_RUNTIME.mono_gc_wbarrier_generic_store(&out->collider, Scripting::ScriptingWrapperFor(hit.collider));
}

// The element class is asked for on each call rather than kept in a static, so nothing here has to
// be reset if the manager changes. It is null while there is no manager.
MonoClass* HitClass()
{
    // Both steps are needed before an array can be made: the manager first, then its table of
    // common classes.
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetCommonClasses().GetClass(kCommonRaycastHit2D) : nullptr;
}

// Turns a whole query result into a new script array of the same length. A query with no hits
// still asks for an array of length 0, so a null result means that the class or the array could
// not be had, not that nothing was hit.
MonoArray* HitArray(const std::vector<RaycastHit2D>& hits)
{
    // Checked before the allocation, since the array needs its element class.
    MonoClass* klass = HitClass();
    if (!klass)
        return nullptr;
    // The length is fixed at the number of hits, so every slot is filled by the loop and none
    // keeps its default value.
    MonoArray* array = Scripting::NewArray(klass, int(hits.size()));
    // The test on `array` makes a failed allocation skip the loop and fall through to a null
    // return. Records are stored one at a time, not as one block, because each carries a reference
    // that needs the barrier. The stride is 40 bytes, so hit 2 goes 80 bytes after hit 0.
    for (size_t i = 0; i < hits.size() && array; ++i)
        StoreHit(hits[i], static_cast<ManagedRaycastHit2D*>(
                              Scripting::GetArrayElementAddress(array, int(sizeof(ManagedRaycastHit2D)), int(i))));
    // Null here if the allocation gave nothing.
    return array;
}

// The first min(count, capacity) hits into the script's array (its length
// is the capacity).
int HitsIntoArray(const std::vector<RaycastHit2D>& hits, MonoArray* results)
{
    // The length bounds every write below; with a length of 0 the loop does not run and the result
    // is 0.
    const int capacity = Scripting::GetArrayLengthOrZero(results);
    // With 5 hits and an array of 3, slots 0 to 2 are written and 3 is returned. With 2 hits and
    // an array of 3, the result is 2 and slot 2 keeps what it held before, so the caller must read
    // only as many entries as the return value says.
    const int count = std::min(int(hits.size()), capacity);
    for (int i = 0; i < count; ++i)
        StoreHit(hits[size_t(i)], static_cast<ManagedRaycastHit2D*>(
                                      Scripting::GetArrayElementAddress(results, int(sizeof(ManagedRaycastHit2D)), i)));
    // This is the number written, not the number found: a result equal to the array's length does
    // not tell whether further hits were dropped.
    return count;
}

// Takes the hit at index 0, so "first" means first in the order the manager delivered them;
// nothing is sorted here. The query behind it has already gathered all its hits by this point.
void FirstHit(const std::vector<RaycastHit2D>& hits, void* out)
{
    // On a miss the record is not touched and no flag is returned, so the caller sees whatever the
    // record held before the call.
    if (!hits.empty() && out)
        StoreHit(hits[0], static_cast<ManagedRaycastHit2D*>(out));
}

// The element type is passed as a class id, which lets the array be typed as Collider2D even when
// the list is empty.
MonoArray* ColliderArray(const std::vector<Collider2D*>& colliders)
{
    // A vector of Collider2D pointers does not convert to a vector of Object pointers, so a second
    // vector is built from the range and each pointer is converted to its base on the way.
    return Scripting::WrapperArrayFromObjects(std::vector<Object*>(colliders.begin(), colliders.end()),
                                              int(ClassID::Collider2D));
}

// The collider counterpart of HitsIntoArray. The entries are plain references, so the shared
// wrapper helper does the writing instead of StoreHit.
int CollidersIntoArray(const std::vector<Collider2D*>& colliders, MonoArray* results)
{
    const int capacity = Scripting::GetArrayLengthOrZero(results);
    // Also keeps the range on the next line valid, as `begin() + count` must not pass the end of
    // the list. With 4 colliders and an array of 2, only the first two are converted and handed
    // over.
    const int count = std::min(int(colliders.size()), capacity);
    std::vector<Object*> objects(colliders.begin(), colliders.begin() + count);
    // The returned count is the helper's own answer, passed straight on to the script.
    return Scripting::FillArrayWithWrappers(results, objects.data(), count);
}

// Index 0 in the manager's order, as in FirstHit. A collider is a single reference and can be
// returned directly, so a miss shows as null and no out record is needed.
MonoObject* FirstCollider(const std::vector<Collider2D*>& colliders)
{
    return colliders.empty() ? nullptr : Scripting::ScriptingWrapperFor(colliders[0]);
}

// Gives the queries a const view of the 2D world. Null means that there is no world, and each
// caller tests for it before use.
const Physics2DManager* Manager()
{
    return GetPhysics2DManager();
}

// Used by the two collider pair calls only; the queries take no collider from the script.
Collider2D* ColliderArgument(MonoObject* wrapper)
{
    return Scripting::GetObjectArgument<Collider2D>(wrapper);
}
} // namespace

// ---- settings --------------------------------------------------------------------

#define SETTINGS_VALUE(type, getter, setter, get, set)                                                                \
    type Physics2D_##getter()                                                                                         \
    {                                                                                                                 \
        const Physics2DSettings* settings = GetPhysics2DSettings();                                                   \
        return settings ? type(settings->get()) : type();                                                             \
    }                                                                                                                 \
    void Physics2D_##setter(type value)                                                                               \
    {                                                                                                                 \
        if (Physics2DSettings* settings = GetPhysics2DSettings())                                                     \
            settings->set(value);                                                                                     \
    }

// Each row expands to a getter and a setter, here Physics2D_get_velocityIterations and
// Physics2D_set_velocityIterations. The first argument is both the script type and the type the
// stored value is converted to, so the bool row answers false where the numeric rows answer 0.
// Values are handed to the settings as they come, without clamping in this layer.
SETTINGS_VALUE(int, get_velocityIterations, set_velocityIterations, GetVelocityIterations, SetVelocityIterations)
SETTINGS_VALUE(int, get_positionIterations, set_positionIterations, GetPositionIterations, SetPositionIterations)
SETTINGS_VALUE(bool, get_raycastsHitTriggers, set_raycastsHitTriggers, GetRaycastsHitTriggers, SetRaycastsHitTriggers)
SETTINGS_VALUE(float, get_velocityThreshold, set_velocityThreshold, GetVelocityThreshold, SetVelocityThreshold)
SETTINGS_VALUE(float, get_maxLinearCorrection, set_maxLinearCorrection, GetMaxLinearCorrection, SetMaxLinearCorrection)
SETTINGS_VALUE(float, get_maxAngularCorrection, set_maxAngularCorrection, GetMaxAngularCorrection,
               SetMaxAngularCorrection)
SETTINGS_VALUE(float, get_maxTranslationSpeed, set_maxTranslationSpeed, GetMaxTranslationSpeed, SetMaxTranslationSpeed)
SETTINGS_VALUE(float, get_maxRotationSpeed, set_maxRotationSpeed, GetMaxRotationSpeed, SetMaxRotationSpeed)
SETTINGS_VALUE(float, get_baumgarteScale, set_baumgarteScale, GetBaumgarteScale, SetBaumgarteScale)
SETTINGS_VALUE(float, get_baumgarteTOIScale, set_baumgarteTOIScale, GetBaumgarteTimeOfImpactScale,
               SetBaumgarteTimeOfImpactScale)
SETTINGS_VALUE(float, get_timeToSleep, set_timeToSleep, GetTimeToSleep, SetTimeToSleep)
SETTINGS_VALUE(float, get_linearSleepTolerance, set_linearSleepTolerance, GetLinearSleepTolerance,
               SetLinearSleepTolerance)
SETTINGS_VALUE(float, get_angularSleepTolerance, set_angularSleepTolerance, GetAngularSleepTolerance,
               SetAngularSleepTolerance)

#undef SETTINGS_VALUE

void Physics2D_INTERNAL_get_gravity(Vector2f* value)
{
    // The vector goes out through a pointer, not as a return value. It is written on both paths,
    // so the caller never reads a stale one.
    const Physics2DSettings* settings = GetPhysics2DSettings();
    *value = settings ? settings->GetGravity() : Vector2f(0.0f, 0.0f);
}

// The counterpart of the getter: the new vector arrives by pointer and is read only when there are
// settings to receive it.
void Physics2D_INTERNAL_set_gravity(const Vector2f* value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetGravity(*value);
}

void Physics2D_IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    // The layer pair belongs to the settings, not to the world, so it can be changed and read
    // while no 2D world exists. The collider pairs below need the world.
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics2D_GetIgnoreLayerCollision(int layer1, int layer2)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Without settings the test stops at the left side, and no pair counts as ignored.
    return settings && settings->GetIgnoreLayerCollision(layer1, layer2);
}

void Physics2D_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, bool ignore)
{
    // Asks for the manager directly, because Manager() gives only a const pointer and this call
    // changes the pair's state. The two wrappers are resolved inside the branch, so without a
    // world they are not looked at.
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->IgnoreCollision(ColliderArgument(collider1), ColliderArgument(collider2), ignore);
}

bool Physics2D_GetIgnoreCollision(MonoObject* collider1, MonoObject* collider2)
{
    const Physics2DManager* manager = Manager();
    // False without a world. The arguments are resolved only once the manager is known to exist.
    return manager && manager->GetIgnoreCollision(ColliderArgument(collider1), ColliderArgument(collider2));
}

// ---- casts -----------------------------------------------------------------------

namespace
{
// The one place where the line query is run; the three entry points below differ only in how they
// deliver its result. A change here therefore reaches the out record, the new array and the
// caller's array alike.
std::vector<RaycastHit2D> Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth,
                                   float maxDepth)
{
    std::vector<RaycastHit2D> hits;
    // The manager fills `hits` by reference. If there is no world the vector stays empty, which
    // each delivery helper takes as a plain miss.
    if (const Physics2DManager* manager = Manager())
        manager->LinecastAll(start, end, layerMask, minDepth, maxDepth, hits);
    return hits;
}

// Direction and distance are passed on separately and unchanged; no normalising or scaling happens
// in this layer.
std::vector<RaycastHit2D> Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                                  float minDepth, float maxDepth)
{
    std::vector<RaycastHit2D> hits;
    if (const Physics2DManager* manager = Manager())
        manager->RaycastAll(origin, direction, distance, layerMask, minDepth, maxDepth, hits);
    return hits;
}

// Same pattern as Raycast with a radius after the origin. The radius goes through unchanged.
std::vector<RaycastHit2D> CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance,
                                     int layerMask, float minDepth, float maxDepth)
{
    std::vector<RaycastHit2D> hits;
    if (const Physics2DManager* manager = Manager())
        manager->CircleCastAll(origin, radius, direction, distance, layerMask, minDepth, maxDepth, hits);
    return hits;
}

// Size and angle describe the box and come before the direction, in the order the manager's call
// expects. Neither is converted here.
std::vector<RaycastHit2D> BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction,
                                  float distance, int layerMask, float minDepth, float maxDepth)
{
    std::vector<RaycastHit2D> hits;
    if (const Physics2DManager* manager = Manager())
        manager->BoxCastAll(origin, size, angle, direction, distance, layerMask, minDepth, maxDepth, hits);
    return hits;
}

// The only cast here that takes a 3D ray, and the only one without a minimum and maximum depth.
std::vector<RaycastHit2D> RayIntersection(const Ray3D& ray, float distance, int layerMask)
{
    std::vector<RaycastHit2D> hits;
    if (const Physics2DManager* manager = Manager())
        manager->GetRayIntersectionAll(ray, distance, layerMask, hits);
    return hits;
}
} // namespace

void Physics2D_INTERNAL_CALL_Internal_Linecast(const Vector2f* start, const Vector2f* end, int layerMask,
                                               float minDepth, float maxDepth, void* hit)
{
    // The vectors arrive as pointers and are dereferenced without a test, so the caller must
    // always supply them. The temporary result lives until the end of this statement, long enough
    // for FirstHit to copy from it.
    FirstHit(Linecast(*start, *end, layerMask, minDepth, maxDepth), hit);
}

MonoArray* Physics2D_INTERNAL_CALL_LinecastAll(const Vector2f* start, const Vector2f* end, int layerMask,
                                               float minDepth, float maxDepth)
{
    // The array is sized after the query has run, so no hit is cut off.
    return HitArray(Linecast(*start, *end, layerMask, minDepth, maxDepth));
}

int Physics2D_INTERNAL_CALL_LinecastNonAlloc(const Vector2f* start, const Vector2f* end, MonoArray* results,
                                             int layerMask, float minDepth, float maxDepth)
{
    // With no slot to fill, the query is skipped altogether and 0 is returned without touching the
    // world.
    if (Scripting::GetArrayLengthOrZero(results) == 0)
        return 0;
    return HitsIntoArray(Linecast(*start, *end, layerMask, minDepth, maxDepth), results);
}

void Physics2D_INTERNAL_CALL_Internal_Raycast(const Vector2f* origin, const Vector2f* direction, float distance,
                                              int layerMask, float minDepth, float maxDepth, void* hit)
{
    // The out pointer is the last parameter and may be null; FirstHit then writes nothing,
    // although the cast has still run.
    FirstHit(Raycast(*origin, *direction, distance, layerMask, minDepth, maxDepth), hit);
}

MonoArray* Physics2D_INTERNAL_CALL_RaycastAll(const Vector2f* origin, const Vector2f* direction, float distance,
                                              int layerMask, float minDepth, float maxDepth)
{
    return HitArray(Raycast(*origin, *direction, distance, layerMask, minDepth, maxDepth));
}

// The array sits between direction and distance in this signature, unlike in the other two forms.
// The order has to agree with the managed declaration, as the arguments are matched by position.
int Physics2D_INTERNAL_CALL_RaycastNonAlloc(const Vector2f* origin, const Vector2f* direction, MonoArray* results,
                                            float distance, int layerMask, float minDepth, float maxDepth)
{
    if (Scripting::GetArrayLengthOrZero(results) == 0)
        return 0;
    return HitsIntoArray(Raycast(*origin, *direction, distance, layerMask, minDepth, maxDepth), results);
}

void Physics2D_INTERNAL_CALL_Internal_CircleCast(const Vector2f* origin, float radius, const Vector2f* direction,
                                                 float distance, int layerMask, float minDepth, float maxDepth,
                                                 void* hit)
{
    // The radius travels by value while the two vectors are dereferenced, which is why only they
    // need valid pointers.
    FirstHit(CircleCast(*origin, radius, *direction, distance, layerMask, minDepth, maxDepth), hit);
}

MonoArray* Physics2D_INTERNAL_CALL_CircleCastAll(const Vector2f* origin, float radius, const Vector2f* direction,
                                                 float distance, int layerMask, float minDepth, float maxDepth)
{
    return HitArray(CircleCast(*origin, radius, *direction, distance, layerMask, minDepth, maxDepth));
}

int Physics2D_INTERNAL_CALL_CircleCastNonAlloc(const Vector2f* origin, float radius, const Vector2f* direction,
                                               MonoArray* results, float distance, int layerMask, float minDepth,
                                               float maxDepth)
{
    // Same early exit as in the other array-filling casts: an empty array costs no cast.
    if (Scripting::GetArrayLengthOrZero(results) == 0)
        return 0;
    return HitsIntoArray(CircleCast(*origin, radius, *direction, distance, layerMask, minDepth, maxDepth), results);
}

void Physics2D_INTERNAL_CALL_Internal_BoxCast(const Vector2f* origin, const Vector2f* size, float angle,
                                              const Vector2f* direction, float distance, int layerMask,
                                              float minDepth, float maxDepth, void* hit)
{
    // Origin, size and direction are all read through pointers; the angle is a plain float between
    // them, so a swapped argument would not always be caught by the compiler.
    FirstHit(BoxCast(*origin, *size, angle, *direction, distance, layerMask, minDepth, maxDepth), hit);
}

MonoArray* Physics2D_INTERNAL_CALL_BoxCastAll(const Vector2f* origin, const Vector2f* size, float angle,
                                              const Vector2f* direction, float distance, int layerMask,
                                              float minDepth, float maxDepth)
{
    // A box that touches nothing gives an array of length 0 as long as the class and the
    // allocation are there.
    return HitArray(BoxCast(*origin, *size, angle, *direction, distance, layerMask, minDepth, maxDepth));
}

int Physics2D_INTERNAL_CALL_BoxCastNonAlloc(const Vector2f* origin, const Vector2f* size, float angle,
                                            const Vector2f* direction, MonoArray* results, float distance,
                                            int layerMask, float minDepth, float maxDepth)
{
    if (Scripting::GetArrayLengthOrZero(results) == 0)
        return 0;
    // The cast collects every hit in a temporary vector first, then copies as many as fit. The
    // caller's array saves the managed allocation, not the native one.
    return HitsIntoArray(BoxCast(*origin, *size, angle, *direction, distance, layerMask, minDepth, maxDepth), results);
}

void Physics2D_INTERNAL_CALL_Internal_GetRayIntersection(const Ray3D* ray, float distance, int layerMask, void* hit)
{
    // The ray is passed by pointer as one struct holding what the other casts take as two vectors.
    FirstHit(RayIntersection(*ray, distance, layerMask), hit);
}

MonoArray* Physics2D_INTERNAL_CALL_GetRayIntersectionAll(const Ray3D* ray, float distance, int layerMask)
{
    return HitArray(RayIntersection(*ray, distance, layerMask));
}

int Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc(const Ray3D* ray, MonoArray* results, float distance,
                                                       int layerMask)
{
    if (Scripting::GetArrayLengthOrZero(results) == 0)
        return 0;
    // No depth limits to pass on, so the layer mask is the last filter before the hits are cut to
    // the array's length.
    return HitsIntoArray(RayIntersection(*ray, distance, layerMask), results);
}

// ---- overlaps --------------------------------------------------------------------

namespace
{
// Shared by the three point forms below, as the cast helpers are for theirs, but it yields
// collider pointers instead of hit records.
std::vector<Collider2D*> OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth)
{
    std::vector<Collider2D*> found;
    // The pointers put in `found` are not owned by the vector; they are turned into wrappers by
    // the caller within the same statement.
    if (const Physics2DManager* manager = Manager())
        manager->OverlapPointAll(point, layerMask, minDepth, maxDepth, found);
    return found;
}

std::vector<Collider2D*> OverlapCircle(const Vector2f& point, float radius, int layerMask, float minDepth,
                                       float maxDepth)
{
    std::vector<Collider2D*> found;
    if (const Physics2DManager* manager = Manager())
        manager->OverlapCircleAll(point, radius, layerMask, minDepth, maxDepth, found);
    return found;
}

// The two points are passed on in the order given; they are not sorted into a minimum and a
// maximum here.
std::vector<Collider2D*> OverlapArea(const Vector2f& a, const Vector2f& b, int layerMask, float minDepth,
                                     float maxDepth)
{
    std::vector<Collider2D*> found;
    if (const Physics2DManager* manager = Manager())
        manager->OverlapAreaAll(a, b, layerMask, minDepth, maxDepth, found);
    return found;
}
} // namespace

MonoObject* Physics2D_INTERNAL_CALL_OverlapPoint(const Vector2f* point, int layerMask, float minDepth, float maxDepth)
{
    // Collects all colliders at the point and keeps the first, so it costs as much native work as
    // the array form.
    return FirstCollider(OverlapPoint(*point, layerMask, minDepth, maxDepth));
}

MonoArray* Physics2D_INTERNAL_CALL_OverlapPointAll(const Vector2f* point, int layerMask, float minDepth,
                                                   float maxDepth)
{
    // Returns a new array with one slot for each collider found, in the manager's order.
    return ColliderArray(OverlapPoint(*point, layerMask, minDepth, maxDepth));
}

int Physics2D_INTERNAL_CALL_OverlapPointNonAlloc(const Vector2f* point, MonoArray* results, int layerMask,
                                                 float minDepth, float maxDepth)
{
    if (Scripting::GetArrayLengthOrZero(results) == 0)
        return 0;
    // Slots past the returned count are not this call's to report, so the script should go by the
    // count and not by the array's length.
    return CollidersIntoArray(OverlapPoint(*point, layerMask, minDepth, maxDepth), results);
}

MonoObject* Physics2D_INTERNAL_CALL_OverlapCircle(const Vector2f* point, float radius, int layerMask, float minDepth,
                                                  float maxDepth)
{
    // A null result stands for nothing found and for no 2D world alike; the script cannot tell the
    // two apart.
    return FirstCollider(OverlapCircle(*point, radius, layerMask, minDepth, maxDepth));
}

MonoArray* Physics2D_INTERNAL_CALL_OverlapCircleAll(const Vector2f* point, float radius, int layerMask,
                                                    float minDepth, float maxDepth)
{
    return ColliderArray(OverlapCircle(*point, radius, layerMask, minDepth, maxDepth));
}

int Physics2D_INTERNAL_CALL_OverlapCircleNonAlloc(const Vector2f* point, float radius, MonoArray* results,
                                                  int layerMask, float minDepth, float maxDepth)
{
    // Tested before the overlap runs, so the clamp in CollidersIntoArray always sees a capacity of
    // at least 1 from here.
    if (Scripting::GetArrayLengthOrZero(results) == 0)
        return 0;
    return CollidersIntoArray(OverlapCircle(*point, radius, layerMask, minDepth, maxDepth), results);
}

MonoObject* Physics2D_INTERNAL_CALL_OverlapArea(const Vector2f* pointA, const Vector2f* pointB, int layerMask,
                                                float minDepth, float maxDepth)
{
    // Both points must be valid pointers, as they are read before the manager is asked for.
    return FirstCollider(OverlapArea(*pointA, *pointB, layerMask, minDepth, maxDepth));
}

MonoArray* Physics2D_INTERNAL_CALL_OverlapAreaAll(const Vector2f* pointA, const Vector2f* pointB, int layerMask,
                                                  float minDepth, float maxDepth)
{
    return ColliderArray(OverlapArea(*pointA, *pointB, layerMask, minDepth, maxDepth));
}

int Physics2D_INTERNAL_CALL_OverlapAreaNonAlloc(const Vector2f* pointA, const Vector2f* pointB, MonoArray* results,
                                                int layerMask, float minDepth, float maxDepth)
{
    if (Scripting::GetArrayLengthOrZero(results) == 0)
        return 0;
    // With 6 colliders in the area and an array of 4, the first four are handed over and the other
    // two are dropped without notice.
    return CollidersIntoArray(OverlapArea(*pointA, *pointB, layerMask, minDepth, maxDepth), results);
}
} // namespace KavioEnginePhysics2DBindings
