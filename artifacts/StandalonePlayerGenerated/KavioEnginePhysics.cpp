// The internal calls of 3D physics: ConstantForce and PhysicMaterial. The
// physics module registers them (the module's binding function); the
// registration walk sees them with the other units.
//
// Instance calls resolve their receiver (a missing one raises
// NullReferenceException and the call returns at once). ConstantForce's
// setters only store: the next fixed step uses the values. PhysicMaterial's
// setters check their ranges (reporting with the material's name) and keep
// its kit material in step; the combine modes cross in the scripting
// numbering. Main thread.

#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEnginePhysicsBindings
{
using Scripting::GetReceiver;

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
CONSTANT_FORCE_VECTOR(force, GetForce, SetForce)
CONSTANT_FORCE_VECTOR(relativeForce, GetRelativeForce, SetRelativeForce)
CONSTANT_FORCE_VECTOR(torque, GetTorque, SetTorque)
CONSTANT_FORCE_VECTOR(relativeTorque, GetRelativeTorque, SetRelativeTorque)
#undef CONSTANT_FORCE_VECTOR

// A new material, reset and awakened (its kit material made), then named
// and joined to the wrapper.
void Internal_CreateDynamicsMaterial(MonoObject* wrapper, MonoString* name)
{
    Object* material = Scripting::CreateObjectForWrapper(wrapper, int(ClassID::PhysicMaterial),
                                                         AwakeFromLoadMode::kDefault, kMemPhysics);
    if (material)
        material->SetName(Scripting::ToStdString(name).c_str());
}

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
MATERIAL_FLOAT(dynamicFriction, GetDynamicFriction, SetDynamicFriction)
MATERIAL_FLOAT(staticFriction, GetStaticFriction, SetStaticFriction)
MATERIAL_FLOAT(bounciness, GetBounciness, SetBounciness)
MATERIAL_FLOAT(dynamicFriction2, GetDynamicFriction2, SetDynamicFriction2)
MATERIAL_FLOAT(staticFriction2, GetStaticFriction2, SetStaticFriction2)
#undef MATERIAL_FLOAT

void INTERNAL_get_frictionDirection2(MonoObject* self, Vector3f* value)
{
    if (PhysicMaterial* material = GetReceiver<PhysicMaterial>(self))
        *value = material->GetFrictionDirection2();
}

void INTERNAL_set_frictionDirection2(MonoObject* self, const Vector3f* value)
{
    if (PhysicMaterial* material = GetReceiver<PhysicMaterial>(self))
        material->SetFrictionDirection2(*value);
}

int get_frictionCombine(MonoObject* self)
{
    PhysicMaterial* material = GetReceiver<PhysicMaterial>(self);
    return material ? material->GetFrictionCombine() : 0;
}

void set_frictionCombine(MonoObject* self, int mode)
{
    if (PhysicMaterial* material = GetReceiver<PhysicMaterial>(self))
        material->SetFrictionCombine(mode);
}

int get_bounceCombine(MonoObject* self)
{
    PhysicMaterial* material = GetReceiver<PhysicMaterial>(self);
    return material ? material->GetBounceCombine() : 0;
}

void set_bounceCombine(MonoObject* self, int mode)
{
    if (PhysicMaterial* material = GetReceiver<PhysicMaterial>(self))
        material->SetBounceCombine(mode);
}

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
    nullptr,
};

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
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEnginePhysicsBindings

void RegisterBindingUnit_KavioEnginePhysics()
{
    RegisterBindingUnit(KavioEnginePhysicsBindings::kNames, KavioEnginePhysicsBindings::kFunctions);
}
