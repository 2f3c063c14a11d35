// The internal calls of the character controller and the wheel collider.
// Each resolves its receiver first (a missing one raises
// NullReferenceException). A JointSpring crosses as its three floats and a
// WheelFrictionCurve as its five. A WheelHit crosses as the managed struct:
// where the runtime puts each field is asked of it once per loaded class,
// since the collider reference at its end is as long as the runtime's
// references. Main thread, called by the scripting runtime only.

#include <cstdint>
#include <cstring>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/WheelCollider.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/PhysicsUnit.h"

namespace KavioEnginePhysicsBindings
{
namespace
{
using Scripting::GetReceiver;

static_assert(sizeof(WheelFrictionCurve) == 20, "a friction curve crosses as its five floats");
static_assert(sizeof(JointSpring) == 12, "a spring crosses as its three floats");

bool CharacterController_INTERNAL_CALL_SimpleMove(MonoObject* self, const Vector3f* speed)
{
    CharacterController* controller = GetReceiver<CharacterController>(self);
    return controller ? controller->SimpleMove(*speed) : false;
}

int CharacterController_INTERNAL_CALL_Move(MonoObject* self, const Vector3f* motion)
{
    CharacterController* controller = GetReceiver<CharacterController>(self);
    return controller ? int(controller->Move(*motion)) : 0;
}

bool CharacterController_get_isGrounded(MonoObject* self)
{
    CharacterController* controller = GetReceiver<CharacterController>(self);
    return controller ? controller->IsGrounded() : false;
}

void CharacterController_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    if (CharacterController* controller = GetReceiver<CharacterController>(self))
        *value = controller->GetVelocity();
}

int CharacterController_get_collisionFlags(MonoObject* self)
{
    CharacterController* controller = GetReceiver<CharacterController>(self);
    return controller ? int(controller->GetCollisionFlags()) : 0;
}

#define RECEIVER_VALUE(Class, type, name, Getter, Setter)                                                              \
    type Class##_get_##name(MonoObject* self)                                                                          \
    {                                                                                                                  \
        Class* object = GetReceiver<Class>(self);                                                                      \
        return object ? type(object->Getter()) : type();                                                               \
    }                                                                                                                  \
    void Class##_set_##name(MonoObject* self, type value)                                                              \
    {                                                                                                                  \
        if (Class* object = GetReceiver<Class>(self))                                                                  \
            object->Setter(value);                                                                                     \
    }
#define RECEIVER_RECORD(Class, type, name, Getter, Setter)                                                             \
    void Class##_INTERNAL_get_##name(MonoObject* self, type* value)                                                    \
    {                                                                                                                  \
        if (Class* object = GetReceiver<Class>(self))                                                                  \
            *value = object->Getter();                                                                                 \
    }                                                                                                                  \
    void Class##_INTERNAL_set_##name(MonoObject* self, const type* value)                                              \
    {                                                                                                                  \
        if (Class* object = GetReceiver<Class>(self))                                                                  \
            object->Setter(*value);                                                                                    \
    }
RECEIVER_VALUE(CharacterController, float, radius, GetRadius, SetRadius)
RECEIVER_VALUE(CharacterController, float, height, GetHeight, SetHeight)
RECEIVER_RECORD(CharacterController, Vector3f, center, GetCenter, SetCenter)
RECEIVER_VALUE(CharacterController, float, slopeLimit, GetSlopeLimit, SetSlopeLimit)
RECEIVER_VALUE(CharacterController, float, stepOffset, GetStepOffset, SetStepOffset)
RECEIVER_VALUE(CharacterController, bool, detectCollisions, GetDetectCollisions, SetDetectCollisions)

RECEIVER_RECORD(WheelCollider, Vector3f, center, GetCenter, SetCenter)
RECEIVER_VALUE(WheelCollider, float, radius, GetRadius, SetRadius)
RECEIVER_VALUE(WheelCollider, float, suspensionDistance, GetSuspensionDistance, SetSuspensionDistance)
RECEIVER_RECORD(WheelCollider, JointSpring, suspensionSpring, GetSuspensionSpring, SetSuspensionSpring)
RECEIVER_VALUE(WheelCollider, float, mass, GetMass, SetMass)
RECEIVER_RECORD(WheelCollider, WheelFrictionCurve, forwardFriction, GetForwardFriction, SetForwardFriction)
RECEIVER_RECORD(WheelCollider, WheelFrictionCurve, sidewaysFriction, GetSidewaysFriction, SetSidewaysFriction)
RECEIVER_VALUE(WheelCollider, float, motorTorque, GetMotorTorque, SetMotorTorque)
RECEIVER_VALUE(WheelCollider, float, brakeTorque, GetBrakeTorque, SetBrakeTorque)
RECEIVER_VALUE(WheelCollider, float, steerAngle, GetSteerAngle, SetSteerAngle)
#undef RECEIVER_RECORD
#undef RECEIVER_VALUE

bool WheelCollider_get_isGrounded(MonoObject* self)
{
    WheelCollider* wheel = GetReceiver<WheelCollider>(self);
    return wheel ? wheel->IsGrounded() : false;
}

float WheelCollider_get_rpm(MonoObject* self)
{
    WheelCollider* wheel = GetReceiver<WheelCollider>(self);
    return wheel ? wheel->GetRpm() : 0.0f;
}

// Where the runtime puts each field of the managed WheelHit.
struct WheelHitLayout
{
    MonoClass* klass = nullptr;
    int point = 0, normal = 0, forwardDir = 0, sidewaysDir = 0, force = 0, forwardSlip = 0, sidewaysSlip = 0;
    int collider = 0;
};

int WheelHitFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = KAVIO_RUNTIME.mono_class_get_field_from_name(klass, name);
    return field ? int(KAVIO_RUNTIME.mono_field_get_offset(field)) - GetScriptingLayout().objectHeaderSize : -1;
}

const WheelHitLayout* HitLayout()
{
    static WheelHitLayout s_Layout;
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->FindScriptClass("WheelHit", "KavioEngine", "KavioEngine.dll") : nullptr;
    if (!klass)
        return nullptr;
    if (s_Layout.klass != klass)
    {
        WheelHitLayout layout;
        layout.klass = klass;
        layout.point = WheelHitFieldOffset(klass, "m_Point");
        layout.normal = WheelHitFieldOffset(klass, "m_Normal");
        layout.forwardDir = WheelHitFieldOffset(klass, "m_ForwardDir");
        layout.sidewaysDir = WheelHitFieldOffset(klass, "m_SidewaysDir");
        layout.force = WheelHitFieldOffset(klass, "m_Force");
        layout.forwardSlip = WheelHitFieldOffset(klass, "m_ForwardSlip");
        layout.sidewaysSlip = WheelHitFieldOffset(klass, "m_SidewaysSlip");
        layout.collider = WheelHitFieldOffset(klass, "m_Collider");
        for (int offset : {layout.point, layout.normal, layout.forwardDir, layout.sidewaysDir, layout.force,
                           layout.forwardSlip, layout.sidewaysSlip, layout.collider})
            if (offset < 0)
                return nullptr;
        s_Layout = layout;
    }
    return &s_Layout;
}

// On a contact the script's record gets the contact and the collider met
// (through the collector's barrier); without one it is left alone.
bool WheelCollider_GetGroundHit(MonoObject* self, void* out)
{
    WheelCollider* wheel = GetReceiver<WheelCollider>(self);
    if (!wheel)
        return false;
    WheelHit hit;
    if (!wheel->GetGroundHit(hit))
        return false;
    const WheelHitLayout* layout = HitLayout();
    if (!layout || !out)
        return true;
    char* base = static_cast<char*>(out);
    std::memcpy(base + layout->point, &hit.point, sizeof(Vector3f));
    std::memcpy(base + layout->normal, &hit.normal, sizeof(Vector3f));
    std::memcpy(base + layout->forwardDir, &hit.forwardDir, sizeof(Vector3f));
    std::memcpy(base + layout->sidewaysDir, &hit.sidewaysDir, sizeof(Vector3f));
    std::memcpy(base + layout->force, &hit.force, sizeof(float));
    std::memcpy(base + layout->forwardSlip, &hit.forwardSlip, sizeof(float));
    std::memcpy(base + layout->sidewaysSlip, &hit.sidewaysSlip, sizeof(float));
    KAVIO_RUNTIME.mono_gc_wbarrier_generic_store(base + layout->collider,
                                                 Scripting::ScriptingWrapperFor(hit.collider));
    return true;
}

#define CALL(Class, method) {"KavioEngine." #Class "::" #method, reinterpret_cast<const void*>(&Class##_##method)}
const struct
{
    const char* name;
    const void* function;
} kVehicleCalls[] = {
    CALL(CharacterController, INTERNAL_CALL_SimpleMove),
    CALL(CharacterController, INTERNAL_CALL_Move),
    CALL(CharacterController, get_isGrounded),
    CALL(CharacterController, INTERNAL_get_velocity),
    CALL(CharacterController, get_collisionFlags),
    CALL(CharacterController, get_radius),
    CALL(CharacterController, set_radius),
    CALL(CharacterController, get_height),
    CALL(CharacterController, set_height),
    CALL(CharacterController, INTERNAL_get_center),
    CALL(CharacterController, INTERNAL_set_center),
    CALL(CharacterController, get_slopeLimit),
    CALL(CharacterController, set_slopeLimit),
    CALL(CharacterController, get_stepOffset),
    CALL(CharacterController, set_stepOffset),
    CALL(CharacterController, get_detectCollisions),
    CALL(CharacterController, set_detectCollisions),
    CALL(WheelCollider, INTERNAL_get_center),
    CALL(WheelCollider, INTERNAL_set_center),
    CALL(WheelCollider, get_radius),
    CALL(WheelCollider, set_radius),
    CALL(WheelCollider, get_suspensionDistance),
    CALL(WheelCollider, set_suspensionDistance),
    CALL(WheelCollider, INTERNAL_get_suspensionSpring),
    CALL(WheelCollider, INTERNAL_set_suspensionSpring),
    CALL(WheelCollider, get_mass),
    CALL(WheelCollider, set_mass),
    CALL(WheelCollider, INTERNAL_get_forwardFriction),
    CALL(WheelCollider, INTERNAL_set_forwardFriction),
    CALL(WheelCollider, INTERNAL_get_sidewaysFriction),
    CALL(WheelCollider, INTERNAL_set_sidewaysFriction),
    CALL(WheelCollider, get_motorTorque),
    CALL(WheelCollider, set_motorTorque),
    CALL(WheelCollider, get_brakeTorque),
    CALL(WheelCollider, set_brakeTorque),
    CALL(WheelCollider, get_steerAngle),
    CALL(WheelCollider, set_steerAngle),
    CALL(WheelCollider, get_isGrounded),
    CALL(WheelCollider, GetGroundHit),
    CALL(WheelCollider, get_rpm),
};
#undef CALL
constexpr size_t kVehicleCallCount = sizeof(kVehicleCalls) / sizeof(kVehicleCalls[0]);
} // namespace

void RegisterPhysicsVehicleCalls()
{
    static const char* names[kVehicleCallCount + 1];
    static const void* functions[kVehicleCallCount + 1];
    for (size_t i = 0; i < kVehicleCallCount; ++i)
    {
        names[i] = kVehicleCalls[i].name;
        functions[i] = kVehicleCalls[i].function;
    }
    names[kVehicleCallCount] = nullptr;
    functions[kVehicleCallCount] = nullptr;
    RegisterBindingUnit(names, functions);
}
} // namespace KavioEnginePhysicsBindings
