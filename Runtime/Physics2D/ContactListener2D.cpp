/*
 * Turns Box2D's contact callbacks into Enter, Stay and Exit messages. BeginContact and EndContact
 * count the touching contacts of a collider pair and move its record in m_Pairs from state to
 * state, while PreSolve refreshes points, normal and relative velocity. SendContactMessages first
 * copies the due records to m_Pending and advances or erases the originals, then calls the
 * receivers from the copies. Cancelling a collider therefore has to reach both containers.
 */
#include "Runtime/Physics2D/ContactListener2D.h"

#include <algorithm>

#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
Collider2D* ColliderOf(b2Fixture* fixture)
{
    return Box2DAdapter::GetUserData<Collider2D>(fixture);
}

bool IsLive(const Collider2D* collider)
{
    const Kavio::GameObject* gameObject = collider->GetGameObjectPtr();
    return gameObject && gameObject->IsActive() && collider->GetEnabled();
}

// The body a pre-solve reads velocities of: the attached rigid body's, or
// the ground body.
b2Body* BodyOf(const Collider2D* collider)
{
    Rigidbody2D* rigidbody = collider->GetAttachedRigidbody();
    return rigidbody && rigidbody->GetBody() ? rigidbody->GetBody() : GetPhysics2DGroundBody();
}

// Velocity of a point on a turning body: v + w x r, with r measured from the centre of mass. For v
// = (1, 0), w = 2 and a point one unit above the centre this gives (1 - 2 * 1, 0) = (-1, 0).
b2Vec2 VelocityAt(const b2Body* body, const b2Vec2& point)
{
    const b2Vec2 centre = body->GetWorldCenter();
    const float w = body->GetAngularVelocity();
    const b2Vec2 v = body->GetLinearVelocity();
    return b2Vec2(v.x - w * (point.y - centre.y), v.y + w * (point.x - centre.x));
}

void Fill(Collision2DData& record, b2Contact* contact, Collider2D* a, Collider2D* b, bool recreated)
{
    record.rigidbodyA = a->GetAttachedRigidbody();
    record.rigidbodyB = b->GetAttachedRigidbody();
    record.colliderA = a;
    record.colliderB = b;
    record.contactCount = 1;
    record.sideA = false;
    record.state = recreated ? kContactStaying : kContactEntered;
    // A rebuilt pair keeps its reported flag: scripts that already had the Enter are still owed an
    // Exit when it ends.
    if (!recreated)
        record.reported = false;
    record.isTrigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    record.pointCount = 0;
    record.relativeVelocity = Vector2f();
}

// A pair with a side that lacks a rigid body never counts as asleep, so a body at rest on a plain
// collider goes on getting Stay.
bool BothAsleep(const Collision2DData& record)
{
    if (!record.rigidbodyA || !record.rigidbodyB)
        return false;
    const b2Body* a = record.rigidbodyA->GetBody();
    const b2Body* b = record.rigidbodyB->GetBody();
    return a && b && !a->IsAwake() && !b->IsAwake();
}

// Whether the remaining deliveries of a pending record are still due.
bool StillDue(const Collision2DData& record)
{
    return record.state != kContactRemoved && record.state != kContactRecreated;
}
} // namespace

void ContactListener2D::BeginContact(b2Contact* contact)
{
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b)
        return;
    const ColliderPair2D key = ColliderPair2D::Ordered(a, b);
    auto found = m_Pairs.find(key);
    if (found == m_Pairs.end())
    {
        Fill(m_Pairs[key], contact, a, b, false);
        return;
    }
    Collision2DData& record = found->second;
    switch (record.state)
    {
    // Another fixture contact of the same two colliders: only the count grows, so two touching
    // fixtures still mean one Enter.
    case kContactEntered:
    case kContactStaying: ++record.contactCount; break;
    case kContactRecreated: Fill(record, contact, a, b, true); break;
    default: Fill(record, contact, a, b, false); break;
    }
}

void ContactListener2D::EndContact(b2Contact* contact)
{
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b)
        return;
    // Every end follows a begin of the same pair; a record already gone (its
    // collider removed its contacts first) has nothing left to end.
    auto found = m_Pairs.find(ColliderPair2D::Ordered(a, b));
    if (found == m_Pairs.end())
        return;
    Collision2DData& record = found->second;
    // With two touching contacts the first end takes the count from 2 to 1 and leaves the state
    // alone; only the last end goes on.
    if (--record.contactCount > 0)
        return;
    // A collider that was switched off ends as Removed, which the dispatch erases without a
    // message. The check stands before the Recreated test so that switching off wins over a
    // rebuild.
    if (!IsLive(a) || !IsLive(b))
    {
        record.state = kContactRemoved;
        return;
    }
    // A Recreated record waits at count 0 for the new fixtures to touch; the dispatch turns it
    // into an Exit if none do.
    if (record.state == kContactRecreated || record.state == kContactRemoved)
        return;
    // An Enter that was never dispatched needs no Exit, so the record just goes. The erase also
    // ends the life of the record reference.
    if (record.reported)
        record.state = kContactExited;
    else
        m_Pairs.erase(found);
}

void ContactListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    Collider2D* a = ColliderOf(fixtureA);
    Collider2D* b = ColliderOf(fixtureB);
    if (!a || !b)
        return;
    auto found = m_Pairs.find(ColliderPair2D::Ordered(a, b));
    if (found == m_Pairs.end())
        return;
    Collision2DData& record = found->second;
    if (record.state != kContactEntered && record.state != kContactStaying && record.state != kContactRecreated)
        return;
    const b2Manifold* manifold = contact->GetManifold();
    record.pointCount = manifold->pointCount;
    record.worldManifold.Initialize(manifold, fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                                    fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
    const b2Body* bodyA = BodyOf(a);
    const b2Body* bodyB = BodyOf(b);
    if (!bodyA || !bodyB)
        return;
    // Box2D calls this only for touching, non-sensor contacts, so the manifold has at least one
    // point. The call comes before the contact is solved, so this is the velocity of approach, not
    // the one after the bounce.
    const b2Vec2 point = record.worldManifold.points[0];
    const b2Vec2 relative = VelocityAt(bodyB, point) - VelocityAt(bodyA, point);
    record.relativeVelocity = Vector2f(relative.x, relative.y);
}

void ContactListener2D::SendContactMessages()
{
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        Collision2DData& record = it->second;
        if (record.state == kContactRecreated)
            record.state = kContactExited;
        if (record.state == kContactExited)
        {
            m_Pending.push_back(record);
            it = m_Pairs.erase(it);
            continue;
        }
        if (record.state == kContactRemoved)
        {
            it = m_Pairs.erase(it);
            continue;
        }
        record.reported = true;
        if (!(record.state == kContactStaying && BothAsleep(record)))
        {
            // The copy is taken as Entered before the original moves on to Staying; with the two
            // lines swapped, scripts would get Stay and never Enter.
            m_Pending.push_back(record);
            record.state = kContactStaying;
        }
        ++it;
    }

    // Indices, not references: a delivery may cancel pending records (their
    // state changes) but never adds or removes any.
    for (size_t i = 0; i < m_Pending.size(); ++i)
    {
        // Read once, so that the receivers of this record get the same message even if its state
        // changes on the way.
        const int state = m_Pending[i].state;
        const bool trigger = m_Pending[i].isTrigger;
        const MessageIdentifier& message =
            trigger ? (state == kContactEntered ? kEnterTrigger2D : state == kContactExited ? kExitTrigger2D : kStayTrigger2D)
                    : (state == kContactEntered ? kEnterContact2D : state == kContactExited ? kExitContact2D : kStayContact2D);
        Kavio::Component* receivers[4];
        bool sideOfA[4];
        int count = 0;
        const Collision2DData& record = m_Pending[i];
        if (record.rigidbodyA)
        {
            receivers[count] = record.rigidbodyA;
            sideOfA[count++] = true;
        }
        // The collider is a receiver of its own only when it sits on another game object than its
        // rigid body, say on a child. Each side thus has one or two receivers, and a record two to
        // four.
        if (!(record.rigidbodyA && record.rigidbodyA->GetGameObjectPtr() == record.colliderA->GetGameObjectPtr()))
        {
            receivers[count] = record.colliderA;
            sideOfA[count++] = true;
        }
        if (record.rigidbodyB)
        {
            receivers[count] = record.rigidbodyB;
            sideOfA[count++] = false;
        }
        if (!(record.rigidbodyB && record.rigidbodyB->GetGameObjectPtr() == record.colliderB->GetGameObjectPtr()))
        {
            receivers[count] = record.colliderB;
            sideOfA[count++] = false;
        }
        for (int r = 0; r < count; ++r)
        {
            if (r > 0 && !StillDue(m_Pending[i]))
                break;
            Collision2DData& pending = m_Pending[i];
            MessageData data;
            if (trigger)
            {
                data = MessageData::ObjectOfClass(int(ClassID::Collider2D), sideOfA[r] ? pending.colliderB : pending.colliderA);
            }
            else
            {
                // Has to be set before each send: data.value points at this record, and the
                // converter reads sideA when it builds the argument.
                pending.sideA = sideOfA[r];
                data.kind = kMessageCollision2D;
                data.value = reinterpret_cast<intptr_t>(&pending);
            }
            receivers[r]->SendMessage(message, data);
        }
    }
    m_Pending.clear();
    m_Pending.shrink_to_fit();
}

void ContactListener2D::SetColliderContactsState(Collider2D* collider, int state)
{
    for (auto& [key, record] : m_Pairs)
        if (key.Names(collider))
            record.state = state;
    // Pending records are copies, so they need marking too. They are marked, not erased, because
    // the dispatch may be walking m_Pending by index at this moment.
    for (Collision2DData& pending : m_Pending)
        if (pending.colliderA == collider || pending.colliderB == collider)
            pending.state = kContactRemoved;
}

void ContactListener2D::RemoveColliderContacts(Collider2D* collider)
{
    // Erasing is possible even during deliveries, since that pass doesn't iterate m_Pairs. An
    // EndContact that comes later finds no record and returns.
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
        it = it->first.Names(collider) ? m_Pairs.erase(it) : std::next(it);
    for (Collision2DData& pending : m_Pending)
        if (pending.colliderA == collider || pending.colliderB == collider)
            pending.state = kContactRemoved;
}

void ContactListener2D::Clear()
{
    m_Pairs.clear();
    m_Pending.clear();
    m_Pending.shrink_to_fit();
}

const Collision2DData* ContactListener2D::FindRecord(Collider2D* a, Collider2D* b) const
{
    auto found = m_Pairs.find(ColliderPair2D::Ordered(a, b));
    return found == m_Pairs.end() ? nullptr : &found->second;
}

// Normal and velocity are stored from A toward B and as B minus A, so they fit B's side as they
// are and change sign for A's. A stored normal of (1, 0) reaches A's side as (-1, 0).
Collision2DView SeenByReceiver(const Collision2DData& record)
{
    Collision2DView view;
    const bool sideA = record.sideA;
    view.rigidbody = sideA ? record.rigidbodyB : record.rigidbodyA;
    view.collider = sideA ? record.colliderB : record.colliderA;
    view.ownCollider = sideA ? record.colliderA : record.colliderB;
    const float sign = sideA ? -1.0f : 1.0f;
    view.relativeVelocity = record.relativeVelocity * sign;
    view.normal = Vector2f(record.worldManifold.normal.x * sign, record.worldManifold.normal.y * sign);
    view.pointCount = std::min(record.pointCount, 2);
    for (int i = 0; i < view.pointCount; ++i)
        view.points[i] = Vector2f(record.worldManifold.points[i].x, record.worldManifold.points[i].y);
    return view;
}

ContactListener2D& GetContactListener2D()
{
    static ContactListener2D s_Listener;
    return s_Listener;
}
