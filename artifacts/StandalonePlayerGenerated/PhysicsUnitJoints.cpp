// The 3D joints' internal calls: Joint's shared part, HingeJoint,
// SpringJoint, CharacterJoint and ConfigurableJoint (FixedJoint has only
// Joint's). Each resolves its receiver first (a missing one raises
// NullReferenceException). A JointMotor crosses as two floats and a 16-bit
// boolean, JointLimits as six floats, JointSpring as three, SoftJointLimit
// as four and JointDrive as an int and three floats. Main thread.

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

// The motor as scripts hold it: two floats at offsets 0 and 4 and a 2-byte flag at 8, padded to 12
// bytes. The two motor calls below read and write script memory through a pointer to this struct,
// so the order and width of its fields are a contract with the managed declaration. The native
// JointMotor never crosses directly; it is converted field by field.
struct ManagedJointMotor
{
    float targetVelocity;
    float force;
    // Two bytes wide on purpose. Declared as a 4-byte int it would also take in the two padding
    // bytes behind it, and a false flag could then read as true.
    int16_t freeSpin;
};
// JointLimits (6 floats x 4 = 24) and JointSpring (3 floats x 4 = 12) are copied whole between
// native and script memory by the hinge calls below. A field added to either native struct would
// make a getter write past the script's struct, so the build stops here instead. Only the size is
// checked; a change in field order would pass unnoticed.
static_assert(sizeof(JointLimits) == 24 && sizeof(JointSpring) == 12, "the joint records cross as their floats");

// Returns the managed wrapper of the body at the other end. The joint holds it as a reference that
// has to be resolved to a pointer first, and that pointer is then turned into its wrapper.
MonoObject* Joint_get_connectedBody(MonoObject* self)
{
    ::Joint* joint = GetReceiver<::Joint>(self);
    // The resolved pointer goes to ScriptingWrapperFor without a test here, so a joint with no
    // connected body relies on that function to deal with the result. The nullptr branch covers
    // the missing receiver alone.
    return joint ? Scripting::ScriptingWrapperFor(joint->GetConnectedBody().Resolve()) : nullptr;
}

// Stores the connected body as a reference built from the wrapper. The argument is not tested
// here, so a null body raises nothing in this function and its meaning is left to
// GetReferenceArgument.
void Joint_set_connectedBody(MonoObject* self, MonoObject* body)
{
    // The receiver comes first: when it is missing, the body argument is never converted.
    if (::Joint* joint = GetReceiver<::Joint>(self))
        joint->SetConnectedBody(Scripting::GetReferenceArgument(body));
}

// Makes the getter and setter of one Vector3f property of Joint. Vectors cross by pointer, so the
// getter fills the caller's storage instead of returning a value. With a missing receiver the
// getter leaves that storage as it was and the setter stores nothing. Asking GetReceiver for the
// Joint base lets the same pair serve the derived joint classes.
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
// This line produces Joint_INTERNAL_get_axis and Joint_INTERNAL_set_axis. The pasted names have to
// agree with the CALL rows in kJointCalls, so a new vector property needs one line here and two
// rows there.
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
    // Builds the managed motor field by field, because the flag is narrower than the struct's
    // other members and a plain copy of JointMotor would not fit. The comparison with 0 reduces
    // the flag to 0 or 1 before it is cut to 16 bits; a native value of 65536 would otherwise be
    // cut to 0 and read as false.
    if (::HingeJoint* hinge = GetReceiver<::HingeJoint>(self))
        *value = ManagedJointMotor {hinge->GetMotor().targetVelocity, hinge->GetMotor().force,
                                    int16_t(hinge->GetMotor().freeSpin != 0)};
}

// The reverse of the getter: it widens the script's motor into a complete JointMotor and hands it
// over in one call, so a script changing a single field has to send the other two along with it.
void HingeJoint_INTERNAL_set_motor(MonoObject* self, const ManagedJointMotor* value)
{
    // Whatever nonzero value the 16-bit flag holds, the native motor receives exactly 1. The
    // braces fill JointMotor by position: target velocity, force, free spin.
    if (::HingeJoint* hinge = GetReceiver<::HingeJoint>(self))
        hinge->SetMotor(JointMotor {value->targetVelocity, value->force, value->freeSpin != 0 ? 1 : 0});
}

// Copies the whole 24-byte record into the caller's struct, which the size assertion above makes
// possible without a managed twin such as ManagedJointMotor.
void HingeJoint_INTERNAL_get_limits(MonoObject* self, JointLimits* value)
{
    // When the receiver is missing the caller's struct keeps its earlier content; nothing is
    // zeroed.
    if (::HingeJoint* hinge = GetReceiver<::HingeJoint>(self))
        *value = hinge->GetLimits();
}

// Replaces all six floats at once. No range or ordering of the limits is checked here; the values
// reach SetLimits as the script gave them.
void HingeJoint_INTERNAL_set_limits(MonoObject* self, const JointLimits* value)
{
    // The script's record is read only after the receiver has been found.
    if (::HingeJoint* hinge = GetReceiver<::HingeJoint>(self))
        hinge->SetLimits(*value);
}

// Works like the limits getter, with the 12-byte spring record. It is the hinge's own spring,
// unrelated to the float property called spring on SpringJoint.
void HingeJoint_INTERNAL_get_spring(MonoObject* self, JointSpring* value)
{
    // One assignment writes all three floats, so the script never gets a partly filled record.
    if (::HingeJoint* hinge = GetReceiver<::HingeJoint>(self))
        *value = hinge->GetSpring();
}

// Passes the complete record on. Storing a spring does not switch it on here: useSpring is a
// separate property with its own call.
void HingeJoint_INTERNAL_set_spring(MonoObject* self, const JointSpring* value)
{
    // As with the limits, the floats are forwarded without clamping.
    if (::HingeJoint* hinge = GetReceiver<::HingeJoint>(self))
        hinge->SetSpring(*value);
}

// Read-only for scripts: the hinge reports this value and there is no matching setter here or in
// the table.
float HingeJoint_get_velocity(MonoObject* self)
{
    ::HingeJoint* hinge = GetReceiver<::HingeJoint>(self);
    // A missing hinge gives 0, the same number a hinge at rest can give; the raised exception is
    // what tells the two apart.
    return hinge ? hinge->GetVelocity() : 0.0f;
}

// Also read-only, and it takes the angle straight from the native hinge without converting its
// unit.
float HingeJoint_get_angle(MonoObject* self)
{
    ::HingeJoint* hinge = GetReceiver<::HingeJoint>(self);
    // 0 stands for a missing receiver and is not a measured angle in that case.
    return hinge ? hinge->GetAngle() : 0.0f;
}


// Four words of 4 bytes make 16: four floats for a limit, one int and three floats for a drive.
// RECEIVER_RECORD copies these structs whole through the script's pointer, so both sizes must
// hold. The check sees the total only, not which word is the int.
static_assert(sizeof(SoftJointLimit) == 16 && sizeof(JointDrive) == 16, "limits and drives cross as four words");

// Makes the by-pointer getter and setter of one record property. Class is used twice over, as the
// prefix of the function names and as the native type to resolve, so an object of another joint
// class is not accepted as the receiver's type. A missing receiver leaves the getter's output
// untouched.
#define RECEIVER_RECORD(Class, Type, name, Getter, Setter)                                                             \
    void Class##_INTERNAL_get_##name(MonoObject* self, Type* value)                                                    \
    {                                                                                                                  \
        if (::Class* joint = GetReceiver<::Class>(self))                                                               \
            *value = joint->Getter();                                                                                  \
    }                                                                                                                  \
    void Class##_INTERNAL_set_##name(MonoObject* self, const Type* value)                                              \
    {                                                                                                                  \
        if (::Class* joint = GetReceiver<::Class>(self))                                                               \
            joint->Setter(*value);                                                                                     \
    }
// Gives CharacterJoint_INTERNAL_get_swingAxis and its setter. The class prefix keeps equal
// property names apart: targetRotation, for one, exists for CharacterJoint and for
// ConfigurableJoint further down.
RECEIVER_RECORD(CharacterJoint, Vector3f, swingAxis, GetSwingAxis, SetSwingAxis)
RECEIVER_RECORD(CharacterJoint, SoftJointLimit, lowTwistLimit, GetLowTwistLimit, SetLowTwistLimit)
RECEIVER_RECORD(CharacterJoint, SoftJointLimit, highTwistLimit, GetHighTwistLimit, SetHighTwistLimit)
RECEIVER_RECORD(CharacterJoint, SoftJointLimit, swing1Limit, GetSwing1Limit, SetSwing1Limit)
RECEIVER_RECORD(CharacterJoint, SoftJointLimit, swing2Limit, GetSwing2Limit, SetSwing2Limit)
RECEIVER_RECORD(CharacterJoint, Quaternionf, targetRotation, GetTargetRotation, SetTargetRotation)
RECEIVER_RECORD(CharacterJoint, Vector3f, targetAngularVelocity, GetTargetAngularVelocity, SetTargetAngularVelocity)
RECEIVER_RECORD(CharacterJoint, JointDrive, rotationDrive, GetRotationDrive, SetRotationDrive)
RECEIVER_RECORD(ConfigurableJoint, Vector3f, secondaryAxis, GetSecondaryAxis, SetSecondaryAxis)
RECEIVER_RECORD(ConfigurableJoint, SoftJointLimit, linearLimit, GetLinearLimit, SetLinearLimit)
RECEIVER_RECORD(ConfigurableJoint, SoftJointLimit, lowAngularXLimit, GetLowAngularXLimit, SetLowAngularXLimit)
RECEIVER_RECORD(ConfigurableJoint, SoftJointLimit, highAngularXLimit, GetHighAngularXLimit, SetHighAngularXLimit)
RECEIVER_RECORD(ConfigurableJoint, SoftJointLimit, angularYLimit, GetAngularYLimit, SetAngularYLimit)
RECEIVER_RECORD(ConfigurableJoint, SoftJointLimit, angularZLimit, GetAngularZLimit, SetAngularZLimit)
RECEIVER_RECORD(ConfigurableJoint, Vector3f, targetPosition, GetTargetPosition, SetTargetPosition)
RECEIVER_RECORD(ConfigurableJoint, Vector3f, targetVelocity, GetTargetVelocity, SetTargetVelocity)
RECEIVER_RECORD(ConfigurableJoint, JointDrive, xDrive, GetXDrive, SetXDrive)
RECEIVER_RECORD(ConfigurableJoint, JointDrive, yDrive, GetYDrive, SetYDrive)
RECEIVER_RECORD(ConfigurableJoint, JointDrive, zDrive, GetZDrive, SetZDrive)
RECEIVER_RECORD(ConfigurableJoint, Quaternionf, targetRotation, GetTargetRotation, SetTargetRotation)
RECEIVER_RECORD(ConfigurableJoint, Vector3f, targetAngularVelocity, GetTargetAngularVelocity, SetTargetAngularVelocity)
RECEIVER_RECORD(ConfigurableJoint, JointDrive, angularXDrive, GetAngularXDrive, SetAngularXDrive)
RECEIVER_RECORD(ConfigurableJoint, JointDrive, angularYZDrive, GetAngularYZDrive, SetAngularYZDrive)
RECEIVER_RECORD(ConfigurableJoint, JointDrive, slerpDrive, GetSlerpDrive, SetSlerpDrive)
#undef RECEIVER_RECORD

#define CONFIGURABLE_VALUE(type, name, Getter, Setter)                                                                 \
    type ConfigurableJoint_get_##name(MonoObject* self)                                                                \
    {                                                                                                                  \
        ::ConfigurableJoint* joint = GetReceiver<::ConfigurableJoint>(self);                                           \
        return joint ? type(joint->Getter()) : type();                                                                 \
    }                                                                                                                  \
    void ConfigurableJoint_set_##name(MonoObject* self, type value)                                                    \
    {                                                                                                                  \
        if (::ConfigurableJoint* joint = GetReceiver<::ConfigurableJoint>(self))                                       \
            joint->Setter(value);                                                                                      \
    }
CONFIGURABLE_VALUE(int, xMotion, GetXMotion, SetXMotion)
CONFIGURABLE_VALUE(int, yMotion, GetYMotion, SetYMotion)
CONFIGURABLE_VALUE(int, zMotion, GetZMotion, SetZMotion)
CONFIGURABLE_VALUE(int, angularXMotion, GetAngularXMotion, SetAngularXMotion)
CONFIGURABLE_VALUE(int, angularYMotion, GetAngularYMotion, SetAngularYMotion)
CONFIGURABLE_VALUE(int, angularZMotion, GetAngularZMotion, SetAngularZMotion)
CONFIGURABLE_VALUE(int, rotationDriveMode, GetRotationDriveMode, SetRotationDriveMode)
CONFIGURABLE_VALUE(int, projectionMode, GetProjectionMode, SetProjectionMode)
CONFIGURABLE_VALUE(float, projectionDistance, GetProjectionDistance, SetProjectionDistance)
CONFIGURABLE_VALUE(float, projectionAngle, GetProjectionAngle, SetProjectionAngle)
CONFIGURABLE_VALUE(bool, configuredInWorldSpace, GetConfiguredInWorldSpace, SetConfiguredInWorldSpace)
CONFIGURABLE_VALUE(bool, swapBodies, GetSwapBodies, SetSwapBodies)
#undef CONFIGURABLE_VALUE

#define CALL(Class, method) {"KavioEngine." #Class "::" #method, reinterpret_cast<const void*>(&Class##_##method)}
const struct
{
    // The full managed name, joined by the preprocessor from adjacent literals: CALL(Joint,
    // get_breakForce) gives KavioEngine.Joint::get_breakForce. A misspelt method fails to compile,
    // since the same token also names the function.
    const char* name;
    // The address with its signature erased. The compiler can no longer compare it with the
    // managed declaration, so changing a parameter or return type of a call here must be matched
    // on the managed side by hand.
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
    CALL(CharacterJoint, INTERNAL_get_swingAxis),
    CALL(CharacterJoint, INTERNAL_set_swingAxis),
    CALL(CharacterJoint, INTERNAL_get_lowTwistLimit),
    CALL(CharacterJoint, INTERNAL_set_lowTwistLimit),
    CALL(CharacterJoint, INTERNAL_get_highTwistLimit),
    CALL(CharacterJoint, INTERNAL_set_highTwistLimit),
    CALL(CharacterJoint, INTERNAL_get_swing1Limit),
    CALL(CharacterJoint, INTERNAL_set_swing1Limit),
    CALL(CharacterJoint, INTERNAL_get_swing2Limit),
    CALL(CharacterJoint, INTERNAL_set_swing2Limit),
    CALL(CharacterJoint, INTERNAL_get_targetRotation),
    CALL(CharacterJoint, INTERNAL_set_targetRotation),
    CALL(CharacterJoint, INTERNAL_get_targetAngularVelocity),
    CALL(CharacterJoint, INTERNAL_set_targetAngularVelocity),
    CALL(CharacterJoint, INTERNAL_get_rotationDrive),
    CALL(CharacterJoint, INTERNAL_set_rotationDrive),
    CALL(ConfigurableJoint, INTERNAL_get_secondaryAxis),
    CALL(ConfigurableJoint, INTERNAL_set_secondaryAxis),
    CALL(ConfigurableJoint, get_xMotion),
    CALL(ConfigurableJoint, set_xMotion),
    CALL(ConfigurableJoint, get_yMotion),
    CALL(ConfigurableJoint, set_yMotion),
    CALL(ConfigurableJoint, get_zMotion),
    CALL(ConfigurableJoint, set_zMotion),
    CALL(ConfigurableJoint, get_angularXMotion),
    CALL(ConfigurableJoint, set_angularXMotion),
    CALL(ConfigurableJoint, get_angularYMotion),
    CALL(ConfigurableJoint, set_angularYMotion),
    CALL(ConfigurableJoint, get_angularZMotion),
    CALL(ConfigurableJoint, set_angularZMotion),
    CALL(ConfigurableJoint, INTERNAL_get_linearLimit),
    CALL(ConfigurableJoint, INTERNAL_set_linearLimit),
    CALL(ConfigurableJoint, INTERNAL_get_lowAngularXLimit),
    CALL(ConfigurableJoint, INTERNAL_set_lowAngularXLimit),
    CALL(ConfigurableJoint, INTERNAL_get_highAngularXLimit),
    CALL(ConfigurableJoint, INTERNAL_set_highAngularXLimit),
    CALL(ConfigurableJoint, INTERNAL_get_angularYLimit),
    CALL(ConfigurableJoint, INTERNAL_set_angularYLimit),
    CALL(ConfigurableJoint, INTERNAL_get_angularZLimit),
    CALL(ConfigurableJoint, INTERNAL_set_angularZLimit),
    CALL(ConfigurableJoint, INTERNAL_get_targetPosition),
    CALL(ConfigurableJoint, INTERNAL_set_targetPosition),
    CALL(ConfigurableJoint, INTERNAL_get_targetVelocity),
    CALL(ConfigurableJoint, INTERNAL_set_targetVelocity),
    CALL(ConfigurableJoint, INTERNAL_get_xDrive),
    CALL(ConfigurableJoint, INTERNAL_set_xDrive),
    CALL(ConfigurableJoint, INTERNAL_get_yDrive),
    CALL(ConfigurableJoint, INTERNAL_set_yDrive),
    CALL(ConfigurableJoint, INTERNAL_get_zDrive),
    CALL(ConfigurableJoint, INTERNAL_set_zDrive),
    CALL(ConfigurableJoint, INTERNAL_get_targetRotation),
    CALL(ConfigurableJoint, INTERNAL_set_targetRotation),
    CALL(ConfigurableJoint, INTERNAL_get_targetAngularVelocity),
    CALL(ConfigurableJoint, INTERNAL_set_targetAngularVelocity),
    CALL(ConfigurableJoint, get_rotationDriveMode),
    CALL(ConfigurableJoint, set_rotationDriveMode),
    CALL(ConfigurableJoint, INTERNAL_get_angularXDrive),
    CALL(ConfigurableJoint, INTERNAL_set_angularXDrive),
    CALL(ConfigurableJoint, INTERNAL_get_angularYZDrive),
    CALL(ConfigurableJoint, INTERNAL_set_angularYZDrive),
    CALL(ConfigurableJoint, INTERNAL_get_slerpDrive),
    CALL(ConfigurableJoint, INTERNAL_set_slerpDrive),
    CALL(ConfigurableJoint, get_projectionMode),
    CALL(ConfigurableJoint, set_projectionMode),
    CALL(ConfigurableJoint, get_projectionDistance),
    CALL(ConfigurableJoint, set_projectionDistance),
    CALL(ConfigurableJoint, get_projectionAngle),
    CALL(ConfigurableJoint, set_projectionAngle),
    CALL(ConfigurableJoint, get_configuredInWorldSpace),
    CALL(ConfigurableJoint, set_configuredInWorldSpace),
    CALL(ConfigurableJoint, get_swapBodies),
    CALL(ConfigurableJoint, set_swapBodies),
};
#undef CALL
// Taken from the array itself, so adding a row to kJointCalls needs no second edit. The rows above
// come to 110.
constexpr size_t kJointCallCount = sizeof(kJointCalls) / sizeof(kJointCalls[0]);
} // namespace

// Splits the table of pairs into the two parallel arrays that RegisterBindingUnit takes and
// registers them. Keeping pairs in the source means a name cannot slip out of step with its
// function, which two hand-written lists would allow.
void RegisterPhysicsJointCalls()
{
    // Static, so the arrays keep their addresses and content after this function returns. The
    // extra slot is for the closing null: 110 calls need 111 entries.
    static const char* names[kJointCallCount + 1];
    static const void* functions[kJointCallCount + 1];
    // A second call would write the same values into the same arrays.
    for (size_t i = 0; i < kJointCallCount; ++i)
    {
        // Name and function share the index i; that index is all that ties them together once they
        // are in separate arrays.
        names[i] = kJointCalls[i].name;
        functions[i] = kJointCalls[i].function;
    }
    // No length is passed along, so this null is the end mark of the list.
    names[kJointCallCount] = nullptr;
    // The function list is closed at the same index, which keeps both arrays equally long.
    functions[kJointCallCount] = nullptr;
    // Comes last because the arrays have to be filled and closed before they are handed over.
    RegisterBindingUnit(names, functions);
}
} // namespace KavioEnginePhysicsBindings
