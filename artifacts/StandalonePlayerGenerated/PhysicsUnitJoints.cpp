// The 3D joints' internal calls: Joint's shared part, HingeJoint and
// SpringJoint (FixedJoint has only Joint's). Each resolves its receiver
// first (a missing one raises NullReferenceException). A JointMotor crosses
// as two floats and a 16-bit boolean, JointLimits as six floats and
// JointSpring as three. Main thread.

#include <cstdint>

#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/Rigidbody.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/PhysicsUnit.h"

namespace KavioEnginePhysicsBindings
{
namespace
{
using Scripting::GetReceiver;

struct ManagedJointMotor
{
    float targetVelocity;
    float force;
    int16_t freeSpin;
};
static_assert(sizeof(JointLimits) == 24 && sizeof(JointSpring) == 12, "the joint records cross as their floats");

MonoObject* Joint_get_connectedBody(MonoObject* self)
{
    ::Joint* joint = GetReceiver<::Joint>(self);
    return joint ? Scripting::ScriptingWrapperFor(joint->GetConnectedBody().Resolve()) : nullptr;
}

void Joint_set_connectedBody(MonoObject* self, MonoObject* body)
{
    if (::Joint* joint = GetReceiver<::Joint>(self))
        joint->SetConnectedBody(Scripting::GetReferenceArgument(body));
}

#define JOINT_VECTOR(name, Getter, Setter)                                                                             \
    void Joint_INTERNAL_get_##name(MonoObject* self, Vector3f* value)                                                  \
    {                                                                                                                  \
        if (::Joint* joint = GetReceiver<::Joint>(self))                                                               \
            *value = joint->Getter();                                                                                  \
    }                                                                                                                  \
    void Joint_INTERNAL_set_##name(MonoObject* self, const Vector3f* value)                                            \
    {                                                                                                                  \
        if (::Joint* joint = GetReceiver<::Joint>(self))                                                               \
            joint->Setter(*value);                                                                                     \
    }
JOINT_VECTOR(axis, GetAxis, SetAxis)
JOINT_VECTOR(anchor, GetAnchor, SetAnchor)
JOINT_VECTOR(connectedAnchor, GetConnectedAnchor, SetConnectedAnchor)
#undef JOINT_VECTOR

#define RECEIVER_VALUE(Class, Receiver, type, name, Getter, Setter)                                                    \
    type Class##_get_##name(MonoObject* self)                                                                          \
    {                                                                                                                  \
        Receiver* object = GetReceiver<Receiver>(self);                                                                \
        return object ? type(object->Getter()) : type();                                                               \
    }                                                                                                                  \
    void Class##_set_##name(MonoObject* self, type value)                                                              \
    {                                                                                                                  \
        if (Receiver* object = GetReceiver<Receiver>(self))                                                            \
            object->Setter(value);                                                                                     \
    }
RECEIVER_VALUE(Joint, ::Joint, bool, autoConfigureConnectedAnchor, GetAutoConfigureConnectedAnchor,
               SetAutoConfigureConnectedAnchor)
RECEIVER_VALUE(Joint, ::Joint, float, breakForce, GetBreakForce, SetBreakForce)
RECEIVER_VALUE(Joint, ::Joint, float, breakTorque, GetBreakTorque, SetBreakTorque)
RECEIVER_VALUE(Joint, ::Joint, bool, enableCollision, GetEnableCollision, SetEnableCollision)
RECEIVER_VALUE(HingeJoint, ::HingeJoint, bool, useMotor, GetUseMotor, SetUseMotor)
RECEIVER_VALUE(HingeJoint, ::HingeJoint, bool, useLimits, GetUseLimits, SetUseLimits)
RECEIVER_VALUE(HingeJoint, ::HingeJoint, bool, useSpring, GetUseSpring, SetUseSpring)
RECEIVER_VALUE(SpringJoint, ::SpringJoint, float, spring, GetSpring, SetSpring)
RECEIVER_VALUE(SpringJoint, ::SpringJoint, float, damper, GetDamper, SetDamper)
RECEIVER_VALUE(SpringJoint, ::SpringJoint, float, minDistance, GetMinDistance, SetMinDistance)
RECEIVER_VALUE(SpringJoint, ::SpringJoint, float, maxDistance, GetMaxDistance, SetMaxDistance)
#undef RECEIVER_VALUE

void HingeJoint_INTERNAL_get_motor(MonoObject* self, ManagedJointMotor* value)
{
    if (::HingeJoint* hinge = GetReceiver<::HingeJoint>(self))
        *value = ManagedJointMotor {hinge->GetMotor().targetVelocity, hinge->GetMotor().force,
                                    int16_t(hinge->GetMotor().freeSpin != 0)};
}

void HingeJoint_INTERNAL_set_motor(MonoObject* self, const ManagedJointMotor* value)
{
    if (::HingeJoint* hinge = GetReceiver<::HingeJoint>(self))
        hinge->SetMotor(JointMotor {value->targetVelocity, value->force, value->freeSpin != 0 ? 1 : 0});
}

void HingeJoint_INTERNAL_get_limits(MonoObject* self, JointLimits* value)
{
    if (::HingeJoint* hinge = GetReceiver<::HingeJoint>(self))
        *value = hinge->GetLimits();
}

void HingeJoint_INTERNAL_set_limits(MonoObject* self, const JointLimits* value)
{
    if (::HingeJoint* hinge = GetReceiver<::HingeJoint>(self))
        hinge->SetLimits(*value);
}

void HingeJoint_INTERNAL_get_spring(MonoObject* self, JointSpring* value)
{
    if (::HingeJoint* hinge = GetReceiver<::HingeJoint>(self))
        *value = hinge->GetSpring();
}

void HingeJoint_INTERNAL_set_spring(MonoObject* self, const JointSpring* value)
{
    if (::HingeJoint* hinge = GetReceiver<::HingeJoint>(self))
        hinge->SetSpring(*value);
}

float HingeJoint_get_velocity(MonoObject* self)
{
    ::HingeJoint* hinge = GetReceiver<::HingeJoint>(self);
    return hinge ? hinge->GetVelocity() : 0.0f;
}

float HingeJoint_get_angle(MonoObject* self)
{
    ::HingeJoint* hinge = GetReceiver<::HingeJoint>(self);
    return hinge ? hinge->GetAngle() : 0.0f;
}

#define CALL(Class, method) {"KavioEngine." #Class "::" #method, reinterpret_cast<const void*>(&Class##_##method)}
const struct
{
    const char* name;
    const void* function;
} kJointCalls[] = {
    CALL(Joint, get_connectedBody),
    CALL(Joint, set_connectedBody),
    CALL(Joint, INTERNAL_get_axis),
    CALL(Joint, INTERNAL_set_axis),
    CALL(Joint, INTERNAL_get_anchor),
    CALL(Joint, INTERNAL_set_anchor),
    CALL(Joint, INTERNAL_get_connectedAnchor),
    CALL(Joint, INTERNAL_set_connectedAnchor),
    CALL(Joint, get_autoConfigureConnectedAnchor),
    CALL(Joint, set_autoConfigureConnectedAnchor),
    CALL(Joint, get_breakForce),
    CALL(Joint, set_breakForce),
    CALL(Joint, get_breakTorque),
    CALL(Joint, set_breakTorque),
    CALL(Joint, get_enableCollision),
    CALL(Joint, set_enableCollision),
    CALL(HingeJoint, INTERNAL_get_motor),
    CALL(HingeJoint, INTERNAL_set_motor),
    CALL(HingeJoint, INTERNAL_get_limits),
    CALL(HingeJoint, INTERNAL_set_limits),
    CALL(HingeJoint, INTERNAL_get_spring),
    CALL(HingeJoint, INTERNAL_set_spring),
    CALL(HingeJoint, get_useMotor),
    CALL(HingeJoint, set_useMotor),
    CALL(HingeJoint, get_useLimits),
    CALL(HingeJoint, set_useLimits),
    CALL(HingeJoint, get_useSpring),
    CALL(HingeJoint, set_useSpring),
    CALL(HingeJoint, get_velocity),
    CALL(HingeJoint, get_angle),
    CALL(SpringJoint, get_spring),
    CALL(SpringJoint, set_spring),
    CALL(SpringJoint, get_damper),
    CALL(SpringJoint, set_damper),
    CALL(SpringJoint, get_minDistance),
    CALL(SpringJoint, set_minDistance),
    CALL(SpringJoint, get_maxDistance),
    CALL(SpringJoint, set_maxDistance),
};
#undef CALL
constexpr size_t kJointCallCount = sizeof(kJointCalls) / sizeof(kJointCalls[0]);
} // namespace

void RegisterPhysicsJointCalls()
{
    static const char* names[kJointCallCount + 1];
    static const void* functions[kJointCallCount + 1];
    for (size_t i = 0; i < kJointCallCount; ++i)
    {
        names[i] = kJointCalls[i].name;
        functions[i] = kJointCalls[i].function;
    }
    names[kJointCallCount] = nullptr;
    functions[kJointCallCount] = nullptr;
    RegisterBindingUnit(names, functions);
}
} // namespace KavioEnginePhysicsBindings
