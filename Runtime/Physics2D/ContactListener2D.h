#pragma once

// ContactListener2D: the world's contact listener. It folds the library's
// per-fixture contact callbacks into one record per pair of colliders, keeps
// each pair's state across steps, and at the end of every 2D fixed step
// delivers the six messages: "OnCollisionEnter2D", "OnCollisionStay2D",
// "OnCollisionExit2D" for solid contacts, "OnTriggerEnter2D",
// "OnTriggerStay2D", "OnTriggerExit2D" when either collider is a trigger.
//
// Enter and Exit go once per pair however many fixtures touch; a pair that
// starts and stops touching between two dispatches sends nothing; a pair
// whose collider was disabled or deactivated ends without Exit; a pair whose
// two rigid bodies sleep gets no Stay. Colliders tell the listener when their
// fixtures are rebuilt (state Recreated: Stay when the new fixtures touch
// again, else Exit) or removed.
//
// The callbacks run inside b2World::Step or inside fixture destruction, the
// dispatch inside the fixed step with immediate destruction forbidden; a
// collider disabled or destroyed during the dispatch cancels its remaining
// deliveries. Main thread only. The listener lives for the whole process.

#include <unordered_map>

#include <box2d/b2_collision.h>
#include <box2d/b2_world_callbacks.h>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Physics2D/Physics2DManager.h"

class Collider2D;
class Rigidbody2D;

enum ContactState2D
{
    kContactRemoved = 0,
    kContactEntered = 1,
    kContactExited = 2,
    kContactStaying = 3,
    kContactRecreated = 4
};

// One pair of colliders that touch or have touched since the last dispatch.
struct Collision2DData
{
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    // Points of the last pre-solve (0 for triggers).
    int pointCount = 0;
    // Touching library contacts between the two colliders.
    int contactCount = 0;
    // Normal from fixture A to fixture B of the contact last pre-solved, its
    // points and separations.
    b2WorldManifold worldManifold;
    // Velocity of B minus velocity of A at the first point, as pre-solved.
    Vector2f relativeVelocity;
    int state = kContactRemoved;
    // True while the message goes to A's side (read by the conversion).
    bool sideA = false;
    bool isTrigger = false;
    // Included in at least one dispatch.
    bool reported = false;
};

// A collision record as the receiver being called sees it (sideA): the
// other side's rigid body and collider, the normal from the other collider
// toward the receiver and the receiver's velocity minus the other's at the
// first point.
struct Collision2DView
{
    Rigidbody2D* rigidbody = nullptr;
    Collider2D* collider = nullptr;
    Collider2D* ownCollider = nullptr;
    Vector2f normal;
    Vector2f relativeVelocity;
    int pointCount = 0;
    Vector2f points[2];
};
Collision2DView SeenByReceiver(const Collision2DData& record);

class ContactListener2D : public b2ContactListener
{
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    void SendContactMessages();
    // Every record naming the collider gets the state; pending deliveries
    // naming it are cancelled.
    void SetColliderContactsState(Collider2D* collider, int state);
    // Erases its records and cancels its pending deliveries.
    void RemoveColliderContacts(Collider2D* collider);

    // Everything forgotten (clean-up, tests).
    void Clear();

    // Tests.
    const Collision2DData* FindRecord(Collider2D* a, Collider2D* b) const;
    size_t GetRecordCount() const { return m_Pairs.size(); }

private:
    std::unordered_map<ColliderPair2D, Collision2DData, ColliderPair2DHash> m_Pairs;
    dynamic_array<Collision2DData> m_Pending;
};

ContactListener2D& GetContactListener2D();
