#pragma once

// What a step reports to scripts: the sinks on the main scene queue the
// kit's trigger overlaps and touching pairs (and the joints that broke);
// after the step the physics manager's dispatch turns the queues into the
// messages "OnTriggerEnter", "OnTriggerExit", "OnTriggerStay",
// "OnCollisionEnter", "OnCollisionExit", "OnCollisionStay" and
// "OnJointBreak", with immediate destruction forbidden throughout. A contact
// record is the collision messages' argument; it becomes the managed
// Collision only when a script method takes one (ConvertCollision). Main
// thread only.

#include <vector>

#include "Runtime/Core/Math/Vector3.h"

class Collider;
class Rigidbody;
class PhysicsManager;
struct MonoObject;

// Status 1 enter, 2 exit, any other stay; the two colliders by their kit
// shapes.
struct TriggerPairRecord
{
    int status;
    int triggerInstanceID;
    int otherInstanceID;
};

struct ContactPointRecord
{
    Collider* firstCollider;
    Collider* secondCollider;
    Vector3f point;
    Vector3f normal;
};

// One reported actor pair (A the kit's first actor, B its second).
struct ContactPairRecord
{
    // The kit's events: 2 touching began, 4 ended, 8 touching.
    int events = 0;
    // The side the record is presented to while it is dispatched: 0 A, 1 B.
    uint8_t side = 0;
    Rigidbody* rigidbodies[2] = {nullptr, nullptr};
    // The first shape's collider of each actor (not necessarily the one that
    // touches).
    Collider* colliders[2] = {nullptr, nullptr};
    Vector3f sumNormalForce;
    Vector3f sumFrictionForce;
    // Velocity of A minus velocity of B (a static actor counts as at rest).
    Vector3f relativeVelocity;
    std::vector<ContactPointRecord> points;
};

struct JointBreakRecord
{
    float impulse;
    int jointInstanceID;
};

// The sinks bound to a manager's queues, installed on (and removed from)
// the main scene.
void InstallReportSinks(PhysicsManager& manager);
void RemoveReportSinks();
bool ReportSinksBoundTo(const PhysicsManager& manager);

// The managed Collision of a record, as its current side sees it: the other
// side's rigid body and collider, the other's velocity minus the receiver's,
// and every point with the receiver's collider as its own, its normal as the
// kit gives it for side A and negated for side B.
MonoObject* ConvertCollision(const ContactPairRecord& record);
