/*
 * Gathers the C++ signatures through which managed code reaches 2D physics, so that the source
 * with the unit's table can name functions whose bodies are compiled elsewhere. The Physics2D half
 * is static: its functions take no receiver and work on settings, collider pairs and queries. The
 * joint half takes the managed joint as its first argument, self, and finds the native component
 * from it. In both halves simple values travel by value, while vectors, rays and joint records
 * travel through pointers, const when they are input. A signature has to agree with its body and
 * with the managed declaration alike.
 */
#pragma once

// The bodies of the 2D physics unit beyond the rigid body and the primitive
// colliders (KavioEnginePhysics2D.cpp holds them and the unit's one table):
// the Physics2D class (Physics2DUnitQueries.cpp) and the joints
// (Physics2DUnitJoints.cpp), each body named Class_method after the managed
// call it serves. Main thread, called by the scripting runtime only.
//
// A RaycastHit2D crosses as the managed struct: the native record's
// centroid, point, normal and fraction, then the collider's wrapper.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"

// Incomplete types are enough here because the records appear only behind pointers, which keeps
// the joint headers out of each file that includes this one. A source that reads or writes a
// record needs the full definition first, as Physics2DUnitJoints.cpp gets from its own includes.
struct Ray3D;
struct JointMotor2D;
struct JointAngleLimit2D;
struct JointTranslationLimits2D;
struct JointSuspension2D;

namespace KavioEnginePhysics2DBindings
{
// ---- Physics2D: settings (Physics2DUnitQueries.cpp) ---------------------------
int Physics2D_get_velocityIterations();
// With no self parameter, a setting belongs to no managed object: a value written by any script is
// not tied to the object that wrote it. A property is two separate functions, so changing its type
// means changing the getter, the setter and both bodies together.
void Physics2D_set_velocityIterations(int value);
int Physics2D_get_positionIterations();
void Physics2D_set_positionIterations(int value);
// A vector property differs from the scalar ones in shape: the getter returns void and fills the
// caller's Vector2f, and the setter reads through a const pointer. The caller owns the storage in
// both directions.
void Physics2D_INTERNAL_get_gravity(Vector2f* value);
void Physics2D_INTERNAL_set_gravity(const Vector2f* value);
bool Physics2D_get_raycastsHitTriggers();
void Physics2D_set_raycastsHitTriggers(bool value);
float Physics2D_get_velocityThreshold();
void Physics2D_set_velocityThreshold(float value);
float Physics2D_get_maxLinearCorrection();
void Physics2D_set_maxLinearCorrection(float value);
float Physics2D_get_maxAngularCorrection();
void Physics2D_set_maxAngularCorrection(float value);
float Physics2D_get_maxTranslationSpeed();
void Physics2D_set_maxTranslationSpeed(float value);
float Physics2D_get_maxRotationSpeed();
void Physics2D_set_maxRotationSpeed(float value);
float Physics2D_get_baumgarteScale();
void Physics2D_set_baumgarteScale(float value);
float Physics2D_get_baumgarteTOIScale();
void Physics2D_set_baumgarteTOIScale(float value);
float Physics2D_get_timeToSleep();
void Physics2D_set_timeToSleep(float value);
float Physics2D_get_linearSleepTolerance();
void Physics2D_set_linearSleepTolerance(float value);
float Physics2D_get_angularSleepTolerance();
void Physics2D_set_angularSleepTolerance(float value);
// The last argument carries the new state, so one function both turns ignoring on (true) and turns
// it off (false). The layers are passed as two separate ints, unlike the single layerMask of the
// queries below; both are plain int, so the compiler cannot tell one kind from the other.
void Physics2D_IgnoreLayerCollision(int layer1, int layer2, bool ignore);
bool Physics2D_GetIgnoreLayerCollision(int layer1, int layer2);
// Here the pair is named by two managed collider objects instead of two layers. Both arguments are
// ordinary parameters, not a receiver, since the call is static.
void Physics2D_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, bool ignore);
bool Physics2D_GetIgnoreCollision(MonoObject* collider1, MonoObject* collider2);

// ---- Physics2D: queries --------------------------------------------------------
// The out forms write nothing when there is no hit.
void Physics2D_INTERNAL_CALL_Internal_Linecast(const Vector2f* start, const Vector2f* end, int layerMask,
                                               float minDepth, float maxDepth, void* hit);
// In the All form the result is the returned managed array, so the parameter list ends at the
// depth range and has no hit pointer.
MonoArray* Physics2D_INTERNAL_CALL_LinecastAll(const Vector2f* start, const Vector2f* end, int layerMask,
                                               float minDepth, float maxDepth);
// The caller supplies the array in the NonAlloc form and gets an int back. Note where results
// stands: straight after the geometry and before layerMask, not at the end as hit does in the
// single form.
int Physics2D_INTERNAL_CALL_LinecastNonAlloc(const Vector2f* start, const Vector2f* end, MonoArray* results,
                                             int layerMask, float minDepth, float maxDepth);
// A cast is given by a start, a direction and a length where a linecast has two end points. With
// origin (0, 0), direction (0.6, 0.8) and distance 5 the far end is (3, 4), the segment a linecast
// would get as start (0, 0) and end (3, 4).
void Physics2D_INTERNAL_CALL_Internal_Raycast(const Vector2f* origin, const Vector2f* direction, float distance,
                                              int layerMask, float minDepth, float maxDepth, void* hit);
MonoArray* Physics2D_INTERNAL_CALL_RaycastAll(const Vector2f* origin, const Vector2f* direction, float distance,
                                              int layerMask, float minDepth, float maxDepth);
// The array comes before distance, and distance before layerMask. As float and int convert into
// each other implicitly, exchanging those two in a C++ call still compiles: a mask of 256 would
// simply become a distance of 256.
int Physics2D_INTERNAL_CALL_RaycastNonAlloc(const Vector2f* origin, const Vector2f* direction, MonoArray* results,
                                            float distance, int layerMask, float minDepth, float maxDepth);
// The radius sits between origin and direction, so the circle is described before its path. The
// void return leaves the caller no flag for a miss: a hit struct that is reused still holds the
// earlier result, so it has to be cleared before the call.
void Physics2D_INTERNAL_CALL_Internal_CircleCast(const Vector2f* origin, float radius, const Vector2f* direction,
                                                 float distance, int layerMask, float minDepth, float maxDepth,
                                                 void* hit);
MonoArray* Physics2D_INTERNAL_CALL_CircleCastAll(const Vector2f* origin, float radius, const Vector2f* direction,
                                                 float distance, int layerMask, float minDepth, float maxDepth);
int Physics2D_INTERNAL_CALL_CircleCastNonAlloc(const Vector2f* origin, float radius, const Vector2f* direction,
                                               MonoArray* results, float distance, int layerMask, float minDepth,
                                               float maxDepth);
// Three Vector2f pointers of the same type (origin, size, direction) are told apart by position
// alone, with angle between the last two. Exchanging size and direction compiles without a word.
void Physics2D_INTERNAL_CALL_Internal_BoxCast(const Vector2f* origin, const Vector2f* size, float angle,
                                              const Vector2f* direction, float distance, int layerMask,
                                              float minDepth, float maxDepth, void* hit);
MonoArray* Physics2D_INTERNAL_CALL_BoxCastAll(const Vector2f* origin, const Vector2f* size, float angle,
                                              const Vector2f* direction, float distance, int layerMask,
                                              float minDepth, float maxDepth);
int Physics2D_INTERNAL_CALL_BoxCastNonAlloc(const Vector2f* origin, const Vector2f* size, float angle,
                                            const Vector2f* direction, MonoArray* results, float distance,
                                            int layerMask, float minDepth, float maxDepth);
// The ray forms take a Ray3D and no minDepth or maxDepth, unlike the other queries, so code that
// forwards arguments for several query kinds cannot treat this one as a raycast with another
// origin.
void Physics2D_INTERNAL_CALL_Internal_GetRayIntersection(const Ray3D* ray, float distance, int layerMask, void* hit);
MonoArray* Physics2D_INTERNAL_CALL_GetRayIntersectionAll(const Ray3D* ray, float distance, int layerMask);
int Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc(const Ray3D* ray, MonoArray* results, float distance,
                                                       int layerMask);
// Overlap queries return a managed object directly instead of filling a hit record, so no point,
// normal or fraction comes back from them.
MonoObject* Physics2D_INTERNAL_CALL_OverlapPoint(const Vector2f* point, int layerMask, float minDepth, float maxDepth);
MonoArray* Physics2D_INTERNAL_CALL_OverlapPointAll(const Vector2f* point, int layerMask, float minDepth,
                                                   float maxDepth);
int Physics2D_INTERNAL_CALL_OverlapPointNonAlloc(const Vector2f* point, MonoArray* results, int layerMask,
                                                 float minDepth, float maxDepth);
MonoObject* Physics2D_INTERNAL_CALL_OverlapCircle(const Vector2f* point, float radius, int layerMask, float minDepth,
                                                  float maxDepth);
MonoArray* Physics2D_INTERNAL_CALL_OverlapCircleAll(const Vector2f* point, float radius, int layerMask,
                                                    float minDepth, float maxDepth);
int Physics2D_INTERNAL_CALL_OverlapCircleNonAlloc(const Vector2f* point, float radius, MonoArray* results,
                                                  int layerMask, float minDepth, float maxDepth);
// The area is given by two points, not by a centre and a size as the box cast's origin and size
// might suggest.
MonoObject* Physics2D_INTERNAL_CALL_OverlapArea(const Vector2f* pointA, const Vector2f* pointB, int layerMask,
                                                float minDepth, float maxDepth);
MonoArray* Physics2D_INTERNAL_CALL_OverlapAreaAll(const Vector2f* pointA, const Vector2f* pointB, int layerMask,
                                                  float minDepth, float maxDepth);
int Physics2D_INTERNAL_CALL_OverlapAreaNonAlloc(const Vector2f* pointA, const Vector2f* pointB, MonoArray* results,
                                                int layerMask, float minDepth, float maxDepth);

// ---- joints (Physics2DUnitJoints.cpp) ------------------------------------------
MonoObject* Joint2D_get_connectedBody(MonoObject* self);
// From here on self comes first and is the joint; body is a second managed object with a different
// role. Both have the type MonoObject*, so exchanged arguments are not caught by the compiler.
void Joint2D_set_connectedBody(MonoObject* self, MonoObject* body);
bool Joint2D_get_collideConnected(MonoObject* self);
void Joint2D_set_collideConnected(MonoObject* self, bool value);
void AnchoredJoint2D_INTERNAL_get_anchor(MonoObject* self, Vector2f* value);
void AnchoredJoint2D_INTERNAL_set_anchor(MonoObject* self, const Vector2f* value);
void AnchoredJoint2D_INTERNAL_get_connectedAnchor(MonoObject* self, Vector2f* value);
void AnchoredJoint2D_INTERNAL_set_connectedAnchor(MonoObject* self, const Vector2f* value);

float DistanceJoint2D_get_distance(MonoObject* self);
void DistanceJoint2D_set_distance(MonoObject* self, float value);
bool DistanceJoint2D_get_maxDistanceOnly(MonoObject* self);
void DistanceJoint2D_set_maxDistanceOnly(MonoObject* self, bool value);
// The class name stands twice because the managed method's own name already begins with it, and
// the Class_method rule adds it once more. Shortening it would break the match with the name that
// JOINT_REACTIONS builds for the body.
void DistanceJoint2D_DistanceJoint2D_CUSTOM_INTERNAL_GetReactionForce(MonoObject* self, float timeStep, Vector2f* value);
float DistanceJoint2D_INTERNAL_CALL_GetReactionTorque(MonoObject* self, float timeStep);

float SpringJoint2D_get_distance(MonoObject* self);
void SpringJoint2D_set_distance(MonoObject* self, float value);
float SpringJoint2D_get_dampingRatio(MonoObject* self);
void SpringJoint2D_set_dampingRatio(MonoObject* self, float value);
float SpringJoint2D_get_frequency(MonoObject* self);
void SpringJoint2D_set_frequency(MonoObject* self, float value);
void SpringJoint2D_SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce(MonoObject* self, float timeStep, Vector2f* value);
float SpringJoint2D_INTERNAL_CALL_GetReactionTorque(MonoObject* self, float timeStep);

bool HingeJoint2D_get_useMotor(MonoObject* self);
void HingeJoint2D_set_useMotor(MonoObject* self, bool value);
bool HingeJoint2D_get_useLimits(MonoObject* self);
void HingeJoint2D_set_useLimits(MonoObject* self, bool value);
void HingeJoint2D_INTERNAL_get_motor(MonoObject* self, JointMotor2D* value);
void HingeJoint2D_INTERNAL_set_motor(MonoObject* self, const JointMotor2D* value);
// Hinge limits use the angle record, while the slider further down uses the translation record.
// Both are 8 bytes, so a size check cannot reveal a mix-up; only the distinct pointer types do.
void HingeJoint2D_INTERNAL_get_limits(MonoObject* self, JointAngleLimit2D* value);
void HingeJoint2D_INTERNAL_set_limits(MonoObject* self, const JointAngleLimit2D* value);
int HingeJoint2D_get_limitState(MonoObject* self);
float HingeJoint2D_get_referenceAngle(MonoObject* self);
float HingeJoint2D_get_jointAngle(MonoObject* self);
float HingeJoint2D_get_jointSpeed(MonoObject* self);
void HingeJoint2D_HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce(MonoObject* self, float timeStep, Vector2f* value);
float HingeJoint2D_INTERNAL_CALL_GetReactionTorque(MonoObject* self, float timeStep);
float HingeJoint2D_INTERNAL_CALL_GetMotorTorque(MonoObject* self, float timeStep);

float SliderJoint2D_get_angle(MonoObject* self);
void SliderJoint2D_set_angle(MonoObject* self, float value);
bool SliderJoint2D_get_useMotor(MonoObject* self);
void SliderJoint2D_set_useMotor(MonoObject* self, bool value);
bool SliderJoint2D_get_useLimits(MonoObject* self);
void SliderJoint2D_set_useLimits(MonoObject* self, bool value);
void SliderJoint2D_INTERNAL_get_motor(MonoObject* self, JointMotor2D* value);
void SliderJoint2D_INTERNAL_set_motor(MonoObject* self, const JointMotor2D* value);
void SliderJoint2D_INTERNAL_get_limits(MonoObject* self, JointTranslationLimits2D* value);
void SliderJoint2D_INTERNAL_set_limits(MonoObject* self, const JointTranslationLimits2D* value);
int SliderJoint2D_get_limitState(MonoObject* self);
float SliderJoint2D_get_referenceAngle(MonoObject* self);
float SliderJoint2D_get_jointTranslation(MonoObject* self);
float SliderJoint2D_get_jointSpeed(MonoObject* self);
// The slider reports a motor force where the hinge and the wheel report a motor torque, and it
// declares no reaction force or torque calls.
float SliderJoint2D_INTERNAL_CALL_GetMotorForce(MonoObject* self, float timeStep);

// The wheel has a suspension record in place of limits. It is the largest of the joint records,
// three floats against two, so its storage cannot be shared with a motor or limit record.
void WheelJoint2D_INTERNAL_get_suspension(MonoObject* self, JointSuspension2D* value);
void WheelJoint2D_INTERNAL_set_suspension(MonoObject* self, const JointSuspension2D* value);
bool WheelJoint2D_get_useMotor(MonoObject* self);
void WheelJoint2D_set_useMotor(MonoObject* self, bool value);
void WheelJoint2D_INTERNAL_get_motor(MonoObject* self, JointMotor2D* value);
void WheelJoint2D_INTERNAL_set_motor(MonoObject* self, const JointMotor2D* value);
float WheelJoint2D_get_jointTranslation(MonoObject* self);
float WheelJoint2D_get_jointSpeed(MonoObject* self);
float WheelJoint2D_INTERNAL_CALL_GetMotorTorque(MonoObject* self, float timeStep);
} // namespace KavioEnginePhysics2DBindings
