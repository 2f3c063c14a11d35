// The internal calls of 3D physics: ConstantForce, PhysicMaterial and the
// colliders (Collider, BoxCollider, SphereCollider, CapsuleCollider,
// RaycastCollider, MeshCollider, TerrainCollider), and the collider lookup
// behind a ContactPoint's colliders. The physics module registers them (the
// module's binding function); the registration walk sees them with the
// other units.
//
// Instance calls resolve their receiver (a missing one raises
// NullReferenceException and the call returns at once). ConstantForce's
// setters only store: the next fixed step uses the values. PhysicMaterial's
// setters check their ranges (reporting with the material's name) and keep
// its kit material in step; the combine modes cross in the scripting
// numbering. Main thread.

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/PhysicsUnit.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEnginePhysicsBindings
{
using Scripting::GetReceiver;

// Writes a getter and a setter for one vector property. The name is pasted into both function
// names, so the argument force gives INTERNAL_get_force and INTERNAL_set_force, which the table
// below refers to. Vectors cross by address in both directions; with a missing receiver, the
// getter leaves the caller's variable as it was and the setter stores nothing.
#define CONSTANT_FORCE_VECTOR(name, Getter, Setter)                                                                  \
    void INTERNAL_get_##name(MonoObject* self, Vector3f* value)                                                       \
    {                                                                                                                  \
        if (ConstantForce* force = GetReceiver<ConstantForce>(self))                                                   \
            *value = force->Getter();                                                                                  \
    }                                                                                                                  \
    void INTERNAL_set_##name(MonoObject* self, const Vector3f* value)                                                 \
    {                                                                                                                  \
        if (ConstantForce* force = GetReceiver<ConstantForce>(self))                                                   \
            force->Setter(*value);                                                                                     \
    }
// Four properties, eight functions. The first argument is the managed property name and must keep
// its spelling, because kFunctions uses the pasted names. The macro is removed right after its
// last use, so that it cannot leak into other units of the same unity build.
CONSTANT_FORCE_VECTOR(force, GetForce, SetForce)
CONSTANT_FORCE_VECTOR(relativeForce, GetRelativeForce, SetRelativeForce)
CONSTANT_FORCE_VECTOR(torque, GetTorque, SetTorque)
CONSTANT_FORCE_VECTOR(relativeTorque, GetRelativeTorque, SetRelativeTorque)
#undef CONSTANT_FORCE_VECTOR

// A new material, reset and awakened (its kit material made), then named
// and joined to the wrapper.
void Internal_CreateDynamicsMaterial(MonoObject* wrapper, MonoString* name)
{
    // The class ID selects the type to make, and kMemPhysics is the memory label it is counted
    // under. The wrapper is the managed object that the script has just constructed; the native
    // material is made for it here.
    Object* material = Scripting::CreateObjectForWrapper(wrapper, int(ClassID::PhysicMaterial),
                                                         AwakeFromLoadMode::kDefault, kMemPhysics);
    // Creation can give null, and then there is nothing to name. The name is set last, after the
    // material has been awakened.
    if (material)
        material->SetName(Scripting::ToStdString(name).c_str());
}

// Writes the getter and setter for one float property of the material. A missing receiver reads as
// 0.0f, which is also an ordinary value for friction, so only the raised exception shows the
// difference. The setter passes the value on unchecked, because the range check belongs to the
// material itself.
#define MATERIAL_FLOAT(name, Getter, Setter)                                                                           \
    float get_##name(MonoObject* self)                                                                                 \
    {                                                                                                                  \
        PhysicMaterial* material = GetReceiver<PhysicMaterial>(self);                                                  \
        return material ? material->Getter() : 0.0f;                                                                   \
    }                                                                                                                  \
    void set_##name(MonoObject* self, float value)                                                                     \
    {                                                                                                                  \
        if (PhysicMaterial* material = GetReceiver<PhysicMaterial>(self))                                              \
            material->Setter(value);                                                                                   \
    }
// Five properties, ten functions. The two with a 2 in their name are separate values with their
// own native accessors, not aliases of the first pair.
MATERIAL_FLOAT(dynamicFriction, GetDynamicFriction, SetDynamicFriction)
MATERIAL_FLOAT(staticFriction, GetStaticFriction, SetStaticFriction)
MATERIAL_FLOAT(bounciness, GetBounciness, SetBounciness)
MATERIAL_FLOAT(dynamicFriction2, GetDynamicFriction2, SetDynamicFriction2)
MATERIAL_FLOAT(staticFriction2, GetStaticFriction2, SetStaticFriction2)
#undef MATERIAL_FLOAT

void INTERNAL_get_frictionDirection2(MonoObject* self, Vector3f* value)
{
    // The direction is written only when the material resolves; otherwise the caller's variable is
    // left alone.
    if (PhysicMaterial* material = GetReceiver<PhysicMaterial>(self))
        *value = material->GetFrictionDirection2();
}

// The vector is read through the pointer during this call and handed on by value or reference to
// the material, which keeps no pointer to the caller's variable from here.
void INTERNAL_set_frictionDirection2(MonoObject* self, const Vector3f* value)
{
    if (PhysicMaterial* material = GetReceiver<PhysicMaterial>(self))
        material->SetFrictionDirection2(*value);
}

// The mode travels as a plain int, and the material's getter already gives it in the scripting
// numbering, so there is no translation in this function. A missing material gives 0.
int get_frictionCombine(MonoObject* self)
{
    PhysicMaterial* material = GetReceiver<PhysicMaterial>(self);
    return material ? material->GetFrictionCombine() : 0;
}

// The int is passed on as the script gave it. A value outside the known modes is for
// SetFrictionCombine to deal with, since nothing is checked here.
void set_frictionCombine(MonoObject* self, int mode)
{
    if (PhysicMaterial* material = GetReceiver<PhysicMaterial>(self))
        material->SetFrictionCombine(mode);
}

// Independent of the friction mode: the two combine modes are read and set through separate
// accessors.
int get_bounceCombine(MonoObject* self)
{
    PhysicMaterial* material = GetReceiver<PhysicMaterial>(self);
    return material ? material->GetBounceCombine() : 0;
}

// Follows set_frictionCombine, with the same unchecked int going to the material.
void set_bounceCombine(MonoObject* self, int mode)
{
    if (PhysicMaterial* material = GetReceiver<PhysicMaterial>(self))
        material->SetBounceCombine(mode);
}

// Colliders -----------------------------------------------------------------------

bool Collider_get_enabled(MonoObject* self)
{
    // The Collider functions carry their class in their names, because the unit has several
    // classes with members of the same name. Resolving as Collider lets one function serve all the
    // collider types. A missing collider reads as disabled.
    Collider* collider = GetReceiver<Collider>(self);
    return collider && collider->GetEnabled();
}

void Collider_set_enabled(MonoObject* self, bool enabled)
{
    if (Collider* collider = GetReceiver<Collider>(self))
        collider->SetEnabled(enabled);
}

// Gives the script the wrapper of the body that the collider reports at this moment; nothing is
// stored here, so a later change of the attachment shows in the next call.
MonoObject* Collider_get_attachedRigidbody(MonoObject* self)
{
    Collider* collider = GetReceiver<Collider>(self);
    return collider ? Scripting::ScriptingWrapperFor(collider->GetAttachedRigidbody()) : nullptr;
}

// A missing collider reads as false, the same answer as for a solid one; the exception raised by
// GetReceiver tells them apart.
bool Collider_get_isTrigger(MonoObject* self)
{
    Collider* collider = GetReceiver<Collider>(self);
    return collider && collider->GetIsTrigger();
}

void Collider_set_isTrigger(MonoObject* self, bool trigger)
{
    if (Collider* collider = GetReceiver<Collider>(self))
        collider->SetIsTrigger(trigger);
}

// The collider's own copy of its material, made on first access.
MonoObject* Collider_get_material(MonoObject* self)
{
    // This getter can change the collider: it may make a material and store it. Code that only
    // wants to look at the material should go through Collider_get_sharedMaterial.
    Collider* collider = GetReceiver<Collider>(self);
    if (!collider)
        return nullptr;
    // May be null, when no material is set or the one referred to is gone. The null is passed on
    // to GetInstantiatedMaterial.
    PhysicMaterial* shared = collider->GetMaterial().Resolve();
    // The collider's instance ID names the owner of the copy. That is how a later call can tell
    // that the material is already this collider's own and give it back unchanged.
    PhysicMaterial* own = PhysicMaterial::GetInstantiatedMaterial(shared, collider->GetInstanceID());
    // Only a new copy is stored. Say the collider refers to material A: the first call makes copy
    // B, B differs from A, and the reference is switched to B. The second call resolves B and gets
    // B back, so SetMaterial is not called again. A null copy is stored as ID 0.
    if (own != shared)
        collider->SetMaterial(PPtr<PhysicMaterial>(own ? own->GetInstanceID() : 0));
    // From here on the collider uses its copy, so changes made to it by the script no longer reach
    // other colliders that use the original. The shared getter returns the copy as well, because
    // it reads the same reference.
    return Scripting::ScriptingWrapperFor(own);
}

// Stores the reference without making a copy. The table uses this one function for both
// set_material and set_sharedMaterial, so a change here affects both properties.
void Collider_set_material(MonoObject* self, MonoObject* material)
{
    if (Collider* collider = GetReceiver<Collider>(self))
        collider->SetMaterial(PPtr<PhysicMaterial>(Scripting::GetReferenceArgument(material)));
}

// Returns the material as it is referred to, without a copy. A script that changes it changes it
// for other colliders with the same material too.
MonoObject* Collider_get_sharedMaterial(MonoObject* self)
{
    Collider* collider = GetReceiver<Collider>(self);
    return collider ? Scripting::ScriptingWrapperFor(collider->GetMaterial().Resolve()) : nullptr;
}

// Writes the box only when the collider resolves. There is no default value, in contrast to the
// closest point call below, which clears its result first.
void Collider_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    if (Collider* collider = GetReceiver<Collider>(self))
        *value = collider->GetBounds();
}

// The result is set to zero before the lookup, so with a missing collider the caller gets the zero
// vector and not an unset value.
void Collider_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f* position, Vector3f* value)
{
    *value = Vector3f::zero;
    if (Collider* collider = GetReceiver<Collider>(self))
    {
        // The native method also reports the squared distance. The managed call has no parameter
        // for it, so it goes into a local variable and is dropped.
        float squaredDistance = 0.0f;
        collider->ClosestPointOnBounds(*position, *value, squaredDistance);
    }
}

// A contact point's collider by its instance id (null for 0 or one gone).
MonoObject* ContactPoint_ColliderFromInstanceID(int instanceID)
{
    // A static call: the contact point holds only an ID, so there is no receiver to check and no
    // exception for an old one. The ID 0 skips the lookup. Resolve gives null when the collider
    // has been destroyed since the contact.
    Collider* collider = instanceID ? PPtr<Collider>(instanceID).Resolve() : nullptr;
    return Scripting::ScriptingWrapperFor(collider);
}

// Works like the vector macro of ConstantForce, with the class added as a parameter and as a
// prefix. The prefix is needed because several colliders have a center:
// BoxCollider_INTERNAL_get_center and SphereCollider_INTERNAL_get_center must be different
// functions. The receiver is resolved as the exact Class, not as Collider.
#define COLLIDER_VECTOR(Class, name, Getter, Setter)                                                                      void Class##_INTERNAL_get_##name(MonoObject* self, Vector3f* value)                                                   {                                                                                                                          if (Class* collider = GetReceiver<Class>(self))                                                                            *value = collider->Getter();                                                                                   }                                                                                                                      void Class##_INTERNAL_set_##name(MonoObject* self, const Vector3f* value)                                             {                                                                                                                          if (Class* collider = GetReceiver<Class>(self))                                                                            collider->Setter(*value);                                                                                      }
// For properties that cross by value. The getter converts its result to the managed type, so the
// native one may return something else that converts to it. type() is the zero of that type, so a
// missing collider reads as 0, 0.0f or false. The setter does not convert explicitly; the native
// parameter has to accept the given type as it is.
#define COLLIDER_VALUE(Class, type, name, Getter, Setter)                                                                 type Class##_get_##name(MonoObject* self)                                                                              {                                                                                                                          Class* collider = GetReceiver<Class>(self);                                                                            return collider ? type(collider->Getter()) : type();                                                               }                                                                                                                      void Class##_set_##name(MonoObject* self, type value)                                                                  {                                                                                                                          if (Class* collider = GetReceiver<Class>(self))                                                                            collider->Setter(value);                                                                                       }
// Twelve properties, 24 functions. The type argument decides the size of what crosses to managed
// code, so it must match the managed property: float for radius, height and length, int for the
// capsule's direction, and bool for the two mesh switches. The mesh and terrain references are
// written out by hand below, since they need wrapping.
COLLIDER_VECTOR(BoxCollider, center, GetCenter, SetCenter)
COLLIDER_VECTOR(BoxCollider, size, GetSize, SetSize)
COLLIDER_VECTOR(SphereCollider, center, GetCenter, SetCenter)
COLLIDER_VALUE(SphereCollider, float, radius, GetRadius, SetRadius)
COLLIDER_VECTOR(CapsuleCollider, center, GetCenter, SetCenter)
COLLIDER_VALUE(CapsuleCollider, float, radius, GetRadius, SetRadius)
COLLIDER_VALUE(CapsuleCollider, float, height, GetHeight, SetHeight)
COLLIDER_VALUE(CapsuleCollider, int, direction, GetDirection, SetDirection)
COLLIDER_VECTOR(RaycastCollider, center, GetCenter, SetCenter)
COLLIDER_VALUE(RaycastCollider, float, length, GetLength, SetLength)
COLLIDER_VALUE(MeshCollider, bool, convex, GetConvex, SetConvex)
COLLIDER_VALUE(MeshCollider, bool, smoothSphereCollisions, GetSmoothSphereCollisions, SetSmoothSphereCollisions)
#undef COLLIDER_VECTOR
#undef COLLIDER_VALUE

MonoObject* MeshCollider_get_sharedMesh(MonoObject* self)
{
    // The collider keeps a reference, which is resolved on each read. The mesh itself is returned,
    // not a copy, so there is no counterpart here to the copying material getter.
    MeshCollider* collider = GetReceiver<MeshCollider>(self);
    return collider ? Scripting::ScriptingWrapperFor(collider->GetSharedMesh().Resolve()) : nullptr;
}

// The mesh goes on as a reference and is not resolved here, the same way Collider_set_material
// treats its argument.
void MeshCollider_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    if (MeshCollider* collider = GetReceiver<MeshCollider>(self))
        collider->SetSharedMesh(Scripting::GetReferenceArgument(mesh));
}

MonoObject* TerrainCollider_get_terrainData(MonoObject* self)
{
    // The result of GetTerrainData is wrapped directly, without the Resolve step that the mesh
    // getter needs.
    TerrainCollider* collider = GetReceiver<TerrainCollider>(self);
    return collider ? Scripting::ScriptingWrapperFor(collider->GetTerrainData()) : nullptr;
}

// Takes the terrain data as a reference argument, so only the collider is treated as a receiver
// that must exist.
void TerrainCollider_set_terrainData(MonoObject* self, MonoObject* data)
{
    if (TerrainCollider* collider = GetReceiver<TerrainCollider>(self))
        collider->SetTerrainData(Scripting::GetReferenceArgument(data));
}

// 65 names and a closing null, grouped by class: 8 for ConstantForce, 17 for PhysicMaterial, 11
// for Collider, 1 for ContactPoint and 28 for the specific colliders. The index ties each name to
// its function in kFunctions. These are only the calls written in this unit; queries, joints,
// vehicles and cloth are registered separately below.
const char* const kNames[] = {
    "KavioEngine.ConstantForce::INTERNAL_get_force",
    "KavioEngine.ConstantForce::INTERNAL_set_force",
    "KavioEngine.ConstantForce::INTERNAL_get_relativeForce",
    "KavioEngine.ConstantForce::INTERNAL_set_relativeForce",
    "KavioEngine.ConstantForce::INTERNAL_get_torque",
    "KavioEngine.ConstantForce::INTERNAL_set_torque",
    "KavioEngine.ConstantForce::INTERNAL_get_relativeTorque",
    "KavioEngine.ConstantForce::INTERNAL_set_relativeTorque",
    "KavioEngine.PhysicMaterial::Internal_CreateDynamicsMaterial",
    "KavioEngine.PhysicMaterial::get_dynamicFriction",
    "KavioEngine.PhysicMaterial::set_dynamicFriction",
    "KavioEngine.PhysicMaterial::get_staticFriction",
    "KavioEngine.PhysicMaterial::set_staticFriction",
    "KavioEngine.PhysicMaterial::get_bounciness",
    "KavioEngine.PhysicMaterial::set_bounciness",
    "KavioEngine.PhysicMaterial::INTERNAL_get_frictionDirection2",
    "KavioEngine.PhysicMaterial::INTERNAL_set_frictionDirection2",
    "KavioEngine.PhysicMaterial::get_dynamicFriction2",
    "KavioEngine.PhysicMaterial::set_dynamicFriction2",
    "KavioEngine.PhysicMaterial::get_staticFriction2",
    "KavioEngine.PhysicMaterial::set_staticFriction2",
    "KavioEngine.PhysicMaterial::get_frictionCombine",
    "KavioEngine.PhysicMaterial::set_frictionCombine",
    "KavioEngine.PhysicMaterial::get_bounceCombine",
    "KavioEngine.PhysicMaterial::set_bounceCombine",
    "KavioEngine.Collider::get_enabled",
    "KavioEngine.Collider::set_enabled",
    "KavioEngine.Collider::get_attachedRigidbody",
    "KavioEngine.Collider::get_isTrigger",
    "KavioEngine.Collider::set_isTrigger",
    "KavioEngine.Collider::get_material",
    "KavioEngine.Collider::set_material",
    "KavioEngine.Collider::get_sharedMaterial",
    "KavioEngine.Collider::set_sharedMaterial",
    "KavioEngine.Collider::INTERNAL_get_bounds",
    "KavioEngine.Collider::INTERNAL_CALL_ClosestPointOnBounds",
    "KavioEngine.ContactPoint::ColliderFromInstanceID",
    "KavioEngine.BoxCollider::INTERNAL_get_center",
    "KavioEngine.BoxCollider::INTERNAL_set_center",
    "KavioEngine.BoxCollider::INTERNAL_get_size",
    "KavioEngine.BoxCollider::INTERNAL_set_size",
    "KavioEngine.SphereCollider::INTERNAL_get_center",
    "KavioEngine.SphereCollider::INTERNAL_set_center",
    "KavioEngine.SphereCollider::get_radius",
    "KavioEngine.SphereCollider::set_radius",
    "KavioEngine.CapsuleCollider::INTERNAL_get_center",
    "KavioEngine.CapsuleCollider::INTERNAL_set_center",
    "KavioEngine.CapsuleCollider::get_radius",
    "KavioEngine.CapsuleCollider::set_radius",
    "KavioEngine.CapsuleCollider::get_height",
    "KavioEngine.CapsuleCollider::set_height",
    "KavioEngine.CapsuleCollider::get_direction",
    "KavioEngine.CapsuleCollider::set_direction",
    "KavioEngine.RaycastCollider::INTERNAL_get_center",
    "KavioEngine.RaycastCollider::INTERNAL_set_center",
    "KavioEngine.RaycastCollider::get_length",
    "KavioEngine.RaycastCollider::set_length",
    "KavioEngine.MeshCollider::get_sharedMesh",
    "KavioEngine.MeshCollider::set_sharedMesh",
    "KavioEngine.MeshCollider::get_convex",
    "KavioEngine.MeshCollider::set_convex",
    "KavioEngine.MeshCollider::get_smoothSphereCollisions",
    "KavioEngine.MeshCollider::set_smoothSphereCollisions",
    "KavioEngine.TerrainCollider::get_terrainData",
    "KavioEngine.TerrainCollider::set_terrainData",
    nullptr,
};

// Collider_set_material stands at index 31 for set_material and again at index 33 for
// set_sharedMaterial; the repetition is needed to keep the following entries in line. Since the
// signatures are cast away, a getter placed at a setter's index would still build and would fail
// only when a script makes the call.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&INTERNAL_get_force),
    reinterpret_cast<const void*>(&INTERNAL_set_force),
    reinterpret_cast<const void*>(&INTERNAL_get_relativeForce),
    reinterpret_cast<const void*>(&INTERNAL_set_relativeForce),
    reinterpret_cast<const void*>(&INTERNAL_get_torque),
    reinterpret_cast<const void*>(&INTERNAL_set_torque),
    reinterpret_cast<const void*>(&INTERNAL_get_relativeTorque),
    reinterpret_cast<const void*>(&INTERNAL_set_relativeTorque),
    reinterpret_cast<const void*>(&Internal_CreateDynamicsMaterial),
    reinterpret_cast<const void*>(&get_dynamicFriction),
    reinterpret_cast<const void*>(&set_dynamicFriction),
    reinterpret_cast<const void*>(&get_staticFriction),
    reinterpret_cast<const void*>(&set_staticFriction),
    reinterpret_cast<const void*>(&get_bounciness),
    reinterpret_cast<const void*>(&set_bounciness),
    reinterpret_cast<const void*>(&INTERNAL_get_frictionDirection2),
    reinterpret_cast<const void*>(&INTERNAL_set_frictionDirection2),
    reinterpret_cast<const void*>(&get_dynamicFriction2),
    reinterpret_cast<const void*>(&set_dynamicFriction2),
    reinterpret_cast<const void*>(&get_staticFriction2),
    reinterpret_cast<const void*>(&set_staticFriction2),
    reinterpret_cast<const void*>(&get_frictionCombine),
    reinterpret_cast<const void*>(&set_frictionCombine),
    reinterpret_cast<const void*>(&get_bounceCombine),
    reinterpret_cast<const void*>(&set_bounceCombine),
    reinterpret_cast<const void*>(&Collider_get_enabled),
    reinterpret_cast<const void*>(&Collider_set_enabled),
    reinterpret_cast<const void*>(&Collider_get_attachedRigidbody),
    reinterpret_cast<const void*>(&Collider_get_isTrigger),
    reinterpret_cast<const void*>(&Collider_set_isTrigger),
    reinterpret_cast<const void*>(&Collider_get_material),
    reinterpret_cast<const void*>(&Collider_set_material),
    reinterpret_cast<const void*>(&Collider_get_sharedMaterial),
    reinterpret_cast<const void*>(&Collider_set_material),
    reinterpret_cast<const void*>(&Collider_INTERNAL_get_bounds),
    reinterpret_cast<const void*>(&Collider_INTERNAL_CALL_ClosestPointOnBounds),
    reinterpret_cast<const void*>(&ContactPoint_ColliderFromInstanceID),
    reinterpret_cast<const void*>(&BoxCollider_INTERNAL_get_center),
    reinterpret_cast<const void*>(&BoxCollider_INTERNAL_set_center),
    reinterpret_cast<const void*>(&BoxCollider_INTERNAL_get_size),
    reinterpret_cast<const void*>(&BoxCollider_INTERNAL_set_size),
    reinterpret_cast<const void*>(&SphereCollider_INTERNAL_get_center),
    reinterpret_cast<const void*>(&SphereCollider_INTERNAL_set_center),
    reinterpret_cast<const void*>(&SphereCollider_get_radius),
    reinterpret_cast<const void*>(&SphereCollider_set_radius),
    reinterpret_cast<const void*>(&CapsuleCollider_INTERNAL_get_center),
    reinterpret_cast<const void*>(&CapsuleCollider_INTERNAL_set_center),
    reinterpret_cast<const void*>(&CapsuleCollider_get_radius),
    reinterpret_cast<const void*>(&CapsuleCollider_set_radius),
    reinterpret_cast<const void*>(&CapsuleCollider_get_height),
    reinterpret_cast<const void*>(&CapsuleCollider_set_height),
    reinterpret_cast<const void*>(&CapsuleCollider_get_direction),
    reinterpret_cast<const void*>(&CapsuleCollider_set_direction),
    reinterpret_cast<const void*>(&RaycastCollider_INTERNAL_get_center),
    reinterpret_cast<const void*>(&RaycastCollider_INTERNAL_set_center),
    reinterpret_cast<const void*>(&RaycastCollider_get_length),
    reinterpret_cast<const void*>(&RaycastCollider_set_length),
    reinterpret_cast<const void*>(&MeshCollider_get_sharedMesh),
    reinterpret_cast<const void*>(&MeshCollider_set_sharedMesh),
    reinterpret_cast<const void*>(&MeshCollider_get_convex),
    reinterpret_cast<const void*>(&MeshCollider_set_convex),
    reinterpret_cast<const void*>(&MeshCollider_get_smoothSphereCollisions),
    reinterpret_cast<const void*>(&MeshCollider_set_smoothSphereCollisions),
    reinterpret_cast<const void*>(&TerrainCollider_get_terrainData),
    reinterpret_cast<const void*>(&TerrainCollider_set_terrainData),
    nullptr,
};

// Compares the lengths only. The particle unit also fixes its number of calls, but this one does
// not, so removing the same entry from both lists goes unnoticed by the build.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEnginePhysicsBindings

// Registers the whole physics module in one go: first the table above, then the four further
// groups.
void RegisterBindingUnit_KavioEnginePhysics()
{
    RegisterBindingUnit(KavioEnginePhysicsBindings::kNames, KavioEnginePhysicsBindings::kFunctions);
    // These four functions share the namespace of this unit but bring their own calls. Each has to
    // be called from here, as the table passed above does not contain any of their names; a new
    // group of physics calls needs a line here as well.
    KavioEnginePhysicsBindings::RegisterPhysicsQueryCalls();
    KavioEnginePhysicsBindings::RegisterPhysicsJointCalls();
    KavioEnginePhysicsBindings::RegisterPhysicsVehicleCalls();
    KavioEnginePhysicsBindings::RegisterPhysicsClothCalls();
}
