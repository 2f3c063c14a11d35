// The 2D joints' internal calls: each resolves its receiver (a null
// wrapper, instance id 0 or a missing object raises NullReferenceException
// and the call returns at once) and goes through the joint's own
// operations; getters of stored fields read the component, the readings of
// the live joint answer 0 without one. The motor, limit and suspension
// records cross by reference as the managed structs of two or three floats.

#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/Physics2DUnit.h"

namespace KavioEnginePhysics2DBindings
{
using Scripting::GetReceiver;

// The macros below copy whole records through pointers to managed storage, so the sizes must
// agree: two 4-byte floats make 8, three make 12. If JointMotor2D grew by one float, its getter
// would write 12 bytes into an 8-byte managed struct and overrun it by 4; the assert stops that at
// compile time. It checks size only: two floats exchanged within a record would still pass, so
// field order has to be kept by hand.
static_assert(sizeof(JointMotor2D) == 8 && sizeof(JointAngleLimit2D) == 8 && sizeof(JointTranslationLimits2D) == 8 &&
                  sizeof(JointSuspension2D) == 12,
              "the joint records are the managed structs' floats");

// Builds a function called Class_name whose body evaluates expression, which must use the local
// name receiver. With no receiver the exception is already raised and type() supplies the return
// value: false, 0 or 0.0f. The cast type(expression) turns the result into the declared type, as
// in int(receiver->GetLimitState()). That form needs a type written as one word, so a function
// returning MonoObject* cannot be made with this macro.
#define JOINT_GETTER(Class, name, type, expression)                                                                    \
    type Class##_##name(MonoObject* self)                                                                              \
    {                                                                                                                  \
        Class* receiver = GetReceiver<Class>(self);                                                                    \
        return receiver ? type(expression) : type();                                                                   \
    }
// The statement runs only once the receiver is found, so arguments such as *value are not
// evaluated after a raise. It may use receiver and value, and the macro adds the semicolon. Here
// type may be a pointer, since it serves only as a parameter type: records arrive as const
// pointers and are dereferenced in the statement, so value must point at a complete record. A
// comma outside parentheses in the statement would be taken as a further macro argument.
#define JOINT_SETTER(Class, name, type, statement)                                                                     \
    void Class##_##name(MonoObject* self, type value)                                                                  \
    {                                                                                                                  \
        if (Class* receiver = GetReceiver<Class>(self))                                                                \
            statement;                                                                                                 \
    }
// Serves values too large for a plain scalar return: the result is assigned through value. When
// the receiver is missing nothing is written, so the destination keeps its earlier contents,
// unlike JOINT_GETTER, which then returns a zero value. The caller must therefore not read the
// output after an exception.
#define JOINT_OUT(Class, name, type, expression)                                                                       \
    void Class##_##name(MonoObject* self, type* value)                                                                 \
    {                                                                                                                  \
        if (Class* receiver = GetReceiver<Class>(self))                                                                \
            *value = expression;                                                                                       \
    }
// Like a float getter, but with the time step as a second argument that expression can use. The
// step is handed on unchanged, so what a step of 0 yields is decided by the joint's own method.
// JOINT_STEP(SliderJoint2D, INTERNAL_CALL_GetMotorForce, ...) defines
// SliderJoint2D_INTERNAL_CALL_GetMotorForce(self, timeStep).
#define JOINT_STEP(Class, name, expression)                                                                            \
    float Class##_##name(MonoObject* self, float timeStep)                                                             \
    {                                                                                                                  \
        Class* receiver = GetReceiver<Class>(self);                                                                    \
        return receiver ? expression : 0.0f;                                                                           \
    }
// One use defines two functions: for SpringJoint2D they are
// SpringJoint2D_SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce, which writes a vector through
// value, and SpringJoint2D_INTERNAL_CALL_GetReactionTorque, which returns a float. The second
// comes from JOINT_STEP, which is expanded where this macro is used, so JOINT_STEP must still be
// defined there. The class has to offer both GetReactionForce and GetReactionTorque, taking the
// time step.
#define JOINT_REACTIONS(Class)                                                                                         \
    void Class##_##Class##_CUSTOM_INTERNAL_GetReactionForce(MonoObject* self, float timeStep, Vector2f* value)        \
    {                                                                                                                  \
        if (Class* receiver = GetReceiver<Class>(self))                                                                \
            *value = receiver->GetReactionForce(timeStep);                                                             \
    }                                                                                                                  \
    JOINT_STEP(Class, INTERNAL_CALL_GetReactionTorque, receiver->GetReactionTorque(timeStep))

// ---- Joint2D, AnchoredJoint2D ------------------------------------------------------

MonoObject* Joint2D_get_connectedBody(MonoObject* self)
{
    // Written out by hand because the result is a pointer, which the cast in JOINT_GETTER cannot
    // express. Looking up Joint2D, the base, lets one function serve the different joint classes.
    Joint2D* joint = GetReceiver<Joint2D>(self);
    // The joint keeps a reference rather than a raw pointer, so it is resolved on every call and
    // the body found is turned into its managed wrapper. A null result has two meanings: the
    // receiver was missing, with an exception pending, or there is no connected body, with none.
    return joint ? Scripting::ScriptingWrapperFor(joint->GetConnectedRigidbody().Resolve()) : nullptr;
}

// The body passes through GetReferenceArgument, not GetReceiver, because it is an argument and not
// the object the call is made on. What comes back is wrapped in a PPtr, the kind of reference the
// getter above resolves, so no native body pointer is handed to the joint. The parameter is called
// value here and body in the header; only the types have to match.
JOINT_SETTER(Joint2D, set_connectedBody, MonoObject*,
             receiver->SetConnectedBody(PPtr<Rigidbody2D>(Scripting::GetReferenceArgument(value))))
JOINT_GETTER(Joint2D, get_collideConnected, bool, receiver->GetCollideConnected())
JOINT_SETTER(Joint2D, set_collideConnected, bool, receiver->SetCollideConnected(value))
JOINT_OUT(AnchoredJoint2D, INTERNAL_get_anchor, Vector2f, receiver->GetAnchor())
JOINT_SETTER(AnchoredJoint2D, INTERNAL_set_anchor, const Vector2f*, receiver->SetAnchor(*value))
JOINT_OUT(AnchoredJoint2D, INTERNAL_get_connectedAnchor, Vector2f, receiver->GetConnectedAnchor())
JOINT_SETTER(AnchoredJoint2D, INTERNAL_set_connectedAnchor, const Vector2f*, receiver->SetConnectedAnchor(*value))

// ---- DistanceJoint2D, SpringJoint2D ------------------------------------------------

JOINT_GETTER(DistanceJoint2D, get_distance, float, receiver->GetDistance())
JOINT_SETTER(DistanceJoint2D, set_distance, float, receiver->SetDistance(value))
JOINT_GETTER(DistanceJoint2D, get_maxDistanceOnly, bool, receiver->GetMaxDistanceOnly())
JOINT_SETTER(DistanceJoint2D, set_maxDistanceOnly, bool, receiver->SetMaxDistanceOnly(value))
JOINT_REACTIONS(DistanceJoint2D)

JOINT_GETTER(SpringJoint2D, get_distance, float, receiver->GetDistance())
JOINT_SETTER(SpringJoint2D, set_distance, float, receiver->SetDistance(value))
JOINT_GETTER(SpringJoint2D, get_dampingRatio, float, receiver->GetDampingRatio())
JOINT_SETTER(SpringJoint2D, set_dampingRatio, float, receiver->SetDampingRatio(value))
JOINT_GETTER(SpringJoint2D, get_frequency, float, receiver->GetFrequency())
JOINT_SETTER(SpringJoint2D, set_frequency, float, receiver->SetFrequency(value))
JOINT_REACTIONS(SpringJoint2D)

// ---- HingeJoint2D ------------------------------------------------------------------

JOINT_GETTER(HingeJoint2D, get_useMotor, bool, receiver->GetUseMotor())
JOINT_SETTER(HingeJoint2D, set_useMotor, bool, receiver->SetUseMotor(value))
JOINT_GETTER(HingeJoint2D, get_useLimits, bool, receiver->GetUseLimits())
JOINT_SETTER(HingeJoint2D, set_useLimits, bool, receiver->SetUseLimits(value))
JOINT_OUT(HingeJoint2D, INTERNAL_get_motor, JointMotor2D, receiver->GetMotor())
JOINT_SETTER(HingeJoint2D, INTERNAL_set_motor, const JointMotor2D*, receiver->SetMotor(*value))
JOINT_OUT(HingeJoint2D, INTERNAL_get_limits, JointAngleLimit2D, receiver->GetLimits())
JOINT_SETTER(HingeJoint2D, INTERNAL_set_limits, const JointAngleLimit2D*, receiver->SetLimits(*value))
JOINT_GETTER(HingeJoint2D, get_limitState, int, receiver->GetLimitState())
JOINT_GETTER(HingeJoint2D, get_referenceAngle, float, receiver->GetReferenceAngle())
JOINT_GETTER(HingeJoint2D, get_jointAngle, float, receiver->GetJointAngle())
JOINT_GETTER(HingeJoint2D, get_jointSpeed, float, receiver->GetJointSpeed())
JOINT_REACTIONS(HingeJoint2D)
JOINT_STEP(HingeJoint2D, INTERNAL_CALL_GetMotorTorque, receiver->GetMotorTorque(timeStep))

// ---- SliderJoint2D -----------------------------------------------------------------

JOINT_GETTER(SliderJoint2D, get_angle, float, receiver->GetAngle())
JOINT_SETTER(SliderJoint2D, set_angle, float, receiver->SetAngle(value))
JOINT_GETTER(SliderJoint2D, get_useMotor, bool, receiver->GetUseMotor())
JOINT_SETTER(SliderJoint2D, set_useMotor, bool, receiver->SetUseMotor(value))
JOINT_GETTER(SliderJoint2D, get_useLimits, bool, receiver->GetUseLimits())
JOINT_SETTER(SliderJoint2D, set_useLimits, bool, receiver->SetUseLimits(value))
JOINT_OUT(SliderJoint2D, INTERNAL_get_motor, JointMotor2D, receiver->GetMotor())
JOINT_SETTER(SliderJoint2D, INTERNAL_set_motor, const JointMotor2D*, receiver->SetMotor(*value))
JOINT_OUT(SliderJoint2D, INTERNAL_get_limits, JointTranslationLimits2D, receiver->GetLimits())
JOINT_SETTER(SliderJoint2D, INTERNAL_set_limits, const JointTranslationLimits2D*, receiver->SetLimits(*value))
JOINT_GETTER(SliderJoint2D, get_limitState, int, receiver->GetLimitState())
JOINT_GETTER(SliderJoint2D, get_referenceAngle, float, receiver->GetReferenceAngle())
JOINT_GETTER(SliderJoint2D, get_jointTranslation, float, receiver->GetJointTranslation())
JOINT_GETTER(SliderJoint2D, get_jointSpeed, float, receiver->GetJointSpeed())
JOINT_STEP(SliderJoint2D, INTERNAL_CALL_GetMotorForce, receiver->GetMotorForce(timeStep))

// ---- WheelJoint2D ------------------------------------------------------------------

JOINT_OUT(WheelJoint2D, INTERNAL_get_suspension, JointSuspension2D, receiver->GetSuspension())
JOINT_SETTER(WheelJoint2D, INTERNAL_set_suspension, const JointSuspension2D*, receiver->SetSuspension(*value))
JOINT_GETTER(WheelJoint2D, get_useMotor, bool, receiver->GetUseMotor())
JOINT_SETTER(WheelJoint2D, set_useMotor, bool, receiver->SetUseMotor(value))
JOINT_OUT(WheelJoint2D, INTERNAL_get_motor, JointMotor2D, receiver->GetMotor())
JOINT_SETTER(WheelJoint2D, INTERNAL_set_motor, const JointMotor2D*, receiver->SetMotor(*value))
JOINT_GETTER(WheelJoint2D, get_jointTranslation, float, receiver->GetJointTranslation())
JOINT_GETTER(WheelJoint2D, get_jointSpeed, float, receiver->GetJointSpeed())
JOINT_STEP(WheelJoint2D, INTERNAL_CALL_GetMotorTorque, receiver->GetMotorTorque(timeStep))

#undef JOINT_GETTER
#undef JOINT_SETTER
#undef JOINT_OUT
#undef JOINT_STEP
#undef JOINT_REACTIONS
} // namespace KavioEnginePhysics2DBindings
