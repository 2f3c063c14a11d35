// The report sinks, the dispatch of the step's messages and the managed
// Collision of a contact record.

#include "Runtime/Physics/PhysicsReports.h"

#include <cstring>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
Collider* ColliderOf(const PhysicsKit::Shape* shape)
{
    return shape ? static_cast<Collider*>(shape->userData) : nullptr;
}

// Queues instance ids instead of pointers: the message goes out later, from ProcessReports, and an
// id whose collider has gone by then simply fails to resolve. A pair in which either shape has no
// collider is dropped.
class TriggerSink : public PhysicsKit::TriggerReport
{
public:
    explicit TriggerSink(PhysicsManager& manager) : m_Manager(&manager) {}
    PhysicsManager* GetManager() const { return m_Manager; }
    void OnTrigger(PhysicsKit::Shape& trigger, PhysicsKit::Shape& other, uint32_t status) override
    {
        Collider* triggerCollider = ColliderOf(&trigger);
        Collider* otherCollider = ColliderOf(&other);
        if (!triggerCollider || !otherCollider)
            return;
        m_Manager->GetTriggerQueue().push_back(
            TriggerPairRecord {int(status), triggerCollider->GetInstanceID(), otherCollider->GetInstanceID()});
    }

private:
    PhysicsManager* m_Manager;
};

// Copies everything out of the kit's pair during the callback. The record comes from a reused
// pool, so each field must be written here or it would show an earlier contact's value. Bodies and
// colliders are stored as plain pointers, which must stay valid until the dispatch.
class ContactSink : public PhysicsKit::ContactReport
{
public:
    explicit ContactSink(PhysicsManager& manager) : m_Manager(&manager) {}
    void OnContactNotify(const PhysicsKit::ContactPair& pair, uint32_t events) override
    {
        ContactPairRecord& record = m_Manager->AppendContactRecord();
        record.events = int(events);
        Vector3f velocities[2];
        for (int i = 0; i < 2; ++i)
        {
            const PhysicsKit::Actor& actor = *pair.actors[i];
            record.rigidbodies[i] = static_cast<Rigidbody*>(actor.userData);
            // The actor's first shape stands for the whole side, which for a body of several
            // shapes need not be the one that touches. The exact colliders are in the contact
            // points below.
            record.colliders[i] = actor.GetShapeCount() ? ColliderOf(actor.GetShapes()[0]) : nullptr;
            velocities[i] = actor.IsDynamic() ? FromKit(actor.GetLinearVelocity()) : Vector3f::zero;
        }
        record.sumNormalForce = FromKit(pair.sumNormalForce);
        record.sumFrictionForce = FromKit(pair.sumFrictionForce);
        // The velocity of side 0 as seen from side 1: with side 0 moving at (3, 0, 0) against a
        // static actor it is (3, 0, 0), since an actor that is not dynamic counts as zero.
        // ConvertCollision relies on this sign.
        record.relativeVelocity = velocities[0] - velocities[1];
        for (int i = 0; i < pair.pointCount; ++i)
        {
            const PhysicsKit::ContactPoint& point = pair.points[i];
            record.points.push_back(ContactPointRecord {ColliderOf(point.shapes[0]), ColliderOf(point.shapes[1]),
                                                        FromKit(point.point), FromKit(point.normal)});
        }
    }

private:
    PhysicsManager* m_Manager;
};
} // namespace

// Looks at the trigger sink only and takes it for all three, as InstallReportSinks sets them
// together. The cast needs the scene's trigger report to be a TriggerSink and nothing else.
bool ReportSinksBoundTo(const PhysicsManager& manager)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    PhysicsKit::TriggerReport* trigger = scene ? scene->GetUserTriggerReport() : nullptr;
    return trigger && static_cast<TriggerSink*>(trigger)->GetManager() == &manager;
}

// A joint the kit broke: the component lets go of its kit joint (the kit
// releases it) and the break waits for the dispatch after the step.
class JointBreakSink : public PhysicsKit::JointBreakReport
{
public:
    explicit JointBreakSink(PhysicsManager& manager) : m_Manager(&manager) {}
    bool OnJointBreak(float breakingImpulse, PhysicsKit::Joint& kitJoint) override
    {
        Joint* joint = static_cast<Joint*>(kitJoint.userData);
        // The component must still hold this very kit joint; if it has none or another, the break
        // is not its own and nothing is queued.
        if (!joint || joint->GetKitJoint() != &kitJoint)
            return false;
        joint->ForgetBrokenKitJoint();
        m_Manager->QueueJointBreak(breakingImpulse, joint->GetInstanceID());
        return true;
    }

private:
    PhysicsManager* m_Manager;
};

// Kept here, while the trigger and contact sinks are found again through the scene.
JointBreakSink* s_JointBreakSink = nullptr;

// Must run while the scene still exists, because two of the sinks are reached through it. Each
// report is taken off the scene before its sink is deleted, so the scene never points at freed
// memory.
void RemoveReportSinks()
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return;
    PhysicsKit::TriggerReport* trigger = scene->GetUserTriggerReport();
    scene->SetUserTriggerReport(nullptr);
    if (trigger)
        KAVIO_DELETE(static_cast<TriggerSink*>(trigger), kMemPhysics);
    PhysicsKit::ContactReport* contact = scene->GetUserContactReport();
    scene->SetUserContactReport(nullptr);
    if (contact)
        KAVIO_DELETE(static_cast<ContactSink*>(contact), kMemPhysics);
    scene->SetUserJointBreakReport(nullptr);
    if (s_JointBreakSink)
        KAVIO_DELETE(s_JointBreakSink, kMemPhysics);
    s_JointBreakSink = nullptr;
}

// Removes the present sinks first, so a repeated call leaves one set, bound to the manager given
// last.
void InstallReportSinks(PhysicsManager& manager)
{
    RemoveReportSinks();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return;
    scene->SetUserTriggerReport(KAVIO_NEW(TriggerSink, kMemPhysics, manager));
    scene->SetUserContactReport(KAVIO_NEW(ContactSink, kMemPhysics, manager));
    s_JointBreakSink = KAVIO_NEW(JointBreakSink, kMemPhysics, manager);
    scene->SetUserJointBreakReport(s_JointBreakSink);
}

// The dispatch ------------------------------------------------------------------

namespace
{
Kavio::GameObject* GameObjectOf(const Kavio::Component* component)
{
    return component ? component->GetGameObjectPtr() : nullptr;
}

// A null game object is accepted and ignored, which lets the dispatchers pass on the result of
// GameObjectOf unchecked.
void Send(Kavio::GameObject* gameObject, const MessageIdentifier& message, MessageData& data)
{
    if (gameObject)
        gameObject->SendMessageToComponents(message, data);
}

// A collider's rigid body, or the collider itself without one.
Kavio::Component* BodyOrCollider(Collider& collider)
{
    if (Rigidbody* body = collider.GetAttachedRigidbody())
        return body;
    return &collider;
}

// Each message carries the opposite collider, never its body. Take a trigger on child T of body B
// and a plain collider on child C of body D: T and B are told of C, D is told of T, and C hears
// nothing, since it is not a trigger itself. The comparisons of game objects keep one object from
// getting the same message twice when collider and body share it.
void DispatchTrigger(const TriggerPairRecord& record)
{
    // Resolved afresh for each record, because a handler of an earlier message may have removed a
    // collider; the record is then skipped.
    Collider* trigger = PPtr<Collider>(record.triggerInstanceID).Resolve();
    Collider* other = PPtr<Collider>(record.otherInstanceID).Resolve();
    if (!trigger || !other)
        return;
    const MessageIdentifier& message = record.status == 1   ? kEnterTrigger
                                       : record.status == 2 ? kExitTrigger
                                                            : kStayTrigger;
    Kavio::Component* triggerBody = BodyOrCollider(*trigger);
    Kavio::Component* otherBody = BodyOrCollider(*other);
    MessageData withOther = MessageData::ObjectOfClass(int(ClassID::Collider), other);
    MessageData withTrigger = MessageData::ObjectOfClass(int(ClassID::Collider), trigger);
    Send(GameObjectOf(trigger), message, withOther);
    Send(GameObjectOf(otherBody), message, withTrigger);
    if (GameObjectOf(other) != GameObjectOf(otherBody) && other->GetIsTrigger())
        Send(GameObjectOf(other), message, withTrigger);
    if (GameObjectOf(triggerBody) != GameObjectOf(trigger))
        Send(GameObjectOf(triggerBody), message, withOther);
}

// A record may carry several event bits, and each goes to both sides before the next is looked at.
// With start and touch set, both sides get the enter message, then both get the stay message. The
// order of `bits` must match that of `messages`.
void DispatchContact(ContactPairRecord& record)
{
    const int bits[] = {PhysicsKit::kNotifyOnStartTouch, PhysicsKit::kNotifyOnEndTouch, PhysicsKit::kNotifyOnTouch};
    const MessageIdentifier* messages[] = {&kEnterContact, &kExitContact, &kStayContact};
    for (int i = 0; i < 3; ++i)
    {
        if (!(record.events & bits[i]))
            continue;
        for (uint8_t side = 0; side < 2; ++side)
        {
            // Set before sending, because ConvertCollision reads it to decide whose view of the
            // contact it builds.
            record.side = side;
            Kavio::Component* receiver = record.rigidbodies[side] ? static_cast<Kavio::Component*>(record.rigidbodies[side])
                                                                   : record.colliders[side];
            MessageData data;
            data.kind = kMessageCollision;
            // The message carries the record's address, so it is good only during the send: the
            // pool reuses the record afterwards.
            data.value = reinterpret_cast<intptr_t>(&record);
            Send(GameObjectOf(receiver), *messages[i], data);
        }
    }
}
} // namespace

// m_ContactCount, not the queue's size, says how many records are live; those beyond it are spares
// of earlier steps. With 5 records and a count of 3, this hands out the record at index 3 and the
// count becomes 4. Only the side and the points are reset, so the caller fills in the rest.
ContactPairRecord& PhysicsManager::AppendContactRecord()
{
    if (m_ContactCount == m_ContactQueue.size())
        m_ContactQueue.emplace_back();
    ContactPairRecord& record = m_ContactQueue[m_ContactCount++];
    record.side = 0;
    record.points.clear();
    return record;
}

// Sends triggers first, then contacts, then joint breaks. Immediate destruction is forbidden
// meanwhile, so that a handler cannot free objects the queued contacts still point to, and the
// state found on entry is restored at the end.
void PhysicsManager::ProcessReports()
{
    const bool forbidden = IsImmediateDestroyForbidden();
    SetImmediateDestroyForbidden(true);
    // The queues are read by index: records a handler's doing adds are
    // dispatched as well.
    for (size_t i = 0; i < m_TriggerQueue.size(); ++i)
    {
        // A copy, since records added by a handler may move the queue's storage.
        const TriggerPairRecord record = m_TriggerQueue[i];
        DispatchTrigger(record);
    }
    m_TriggerQueue.clear();
    for (size_t i = 0; i < m_ContactCount; ++i)
        DispatchContact(m_ContactQueue[i]);
    // Only the count is reset; the records stay for AppendContactRecord to reuse.
    m_ContactCount = 0;
    for (size_t i = 0; i < m_JointBreakQueue.size(); ++i)
    {
        const JointBreakRecord record = m_JointBreakQueue[i];
        if (record.jointInstanceID == 0)
            continue;
        Kavio::Component* joint = PPtr<Kavio::Component>(record.jointInstanceID).Resolve();
        // The message needs an active game object, but the destruction below does not: a broken
        // joint on an inactive object goes without notice.
        if (joint && joint->GetGameObjectPtr() && joint->GetGameObject().IsActive())
        {
            MessageData data;
            data.kind = kMessageFloat;
            int32_t bits;
            std::memcpy(&bits, &record.impulse, sizeof(bits));
            // The impulse travels as its bit pattern, not as a converted number: 1.0f becomes
            // 0x3F800000, that is 1065353216. A receiver has to copy the bits back into a float.
            data.value = bits;
            joint->GetGameObject().SendMessageToComponents(kJointBreak, data);
        }
        // The broken joint goes within the dispatch, the one destruction it
        // allows.
        joint = PPtr<Kavio::Component>(record.jointInstanceID).Resolve();
        // Resolved once more above, because the handler may already have disposed of the joint.
        if (joint && joint->GetGameObjectPtr())
        {
            SetImmediateDestroyForbidden(false);
            DestroyObjectChecked(joint);
            SetImmediateDestroyForbidden(true);
        }
    }
    m_JointBreakQueue.clear();
    SetImmediateDestroyForbidden(forbidden);
}

// The managed Collision ------------------------------------------------------------

namespace
{
// The common classes' slot of ContactPoint.
const int kContactPointSlot = 46;

// The managed ContactPoint: point, normal, the two colliders' instance ids.
struct ManagedContactPoint
{
    // The order and sizes of these fields are those of the managed struct, as whole elements are
    // copied byte for byte into the managed array.
    Vector3f point;
    Vector3f normal;
    int thisCollider;
    int otherCollider;
};
static_assert(sizeof(ManagedContactPoint) == 32, "ContactPoint is eight 4-byte words");

// A name the class does not have is passed over silently. Mono expects the address of the data for
// a value type but the object pointer itself for a reference, hence `&velocity` beside the bare
// wrappers and array in ConvertCollision.
void SetField(MonoObject* object, MonoClass* klass, const char* name, void* value)
{
    if (MonoClassField* field = KAVIO_RUNTIME.mono_class_get_field_from_name(klass, name))
        KAVIO_RUNTIME.mono_field_set_value(object, field, value);
}

int InstanceIDOf(const Object* object)
{
    return object ? object->GetInstanceID() : 0;
}
} // namespace

// Builds the contact as the side in record.side sees it, so the same record yields two different
// objects. Null when the manager, one of the two classes or the new object is lacking.
MonoObject* ConvertCollision(const ContactPairRecord& record)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return nullptr;
    MonoClass* collisionClass = manager->GetCommonClasses().GetClass(kCommonCollision);
    MonoClass* contactClass = manager->GetCommonClasses().GetClass(kContactPointSlot);
    if (!collisionClass || !contactClass)
        return nullptr;
    MonoObject* collision = KAVIO_RUNTIME.mono_object_new(KAVIO_RUNTIME.mono_domain_get(), collisionClass);
    if (!collision)
        return nullptr;
    // Side B sees A and the velocity as stored; side A sees B and its negation.
    const bool sideB = record.side == 1;
    const int other = sideB ? 0 : 1;
    // Each side gets the other's velocity relative to its own. With A at (3, 0, 0) and B at rest,
    // the stored value is (3, 0, 0): B receives that, and A receives (-3, 0, 0).
    Vector3f velocity = sideB ? record.relativeVelocity : -record.relativeVelocity;
    SetField(collision, collisionClass, "m_RelativeVelocity", &velocity);
    SetField(collision, collisionClass, "m_Rigidbody", Scripting::ScriptingWrapperFor(record.rigidbodies[other]));
    SetField(collision, collisionClass, "m_Collider", Scripting::ScriptingWrapperFor(record.colliders[other]));
    const int count = int(record.points.size());
    MonoArray* contacts = Scripting::NewArray(contactClass, count);
    // A failed allocation skips the loop, and the field is then set to null.
    for (int i = 0; i < count && contacts; ++i)
    {
        const ContactPointRecord& point = record.points[size_t(i)];
        ManagedContactPoint contact;
        contact.point = point.point;
        // The normal is stored as side A gets it, so B gets it reversed, and the two collider ids
        // change places in the same way.
        contact.normal = sideB ? -point.normal : point.normal;
        contact.thisCollider = InstanceIDOf(sideB ? point.secondCollider : point.firstCollider);
        contact.otherCollider = InstanceIDOf(sideB ? point.firstCollider : point.secondCollider);
        // A raw copy will do because the element holds only numbers and no managed references the
        // collector would have to be told of.
        std::memcpy(Scripting::GetArrayElementAddress(contacts, int(sizeof(contact)), i), &contact, sizeof(contact));
    }
    SetField(collision, collisionClass, "m_Contacts", contacts);
    return collision;
}
