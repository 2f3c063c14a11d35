/*
 * Manages the life of the Box2D joint behind a 2D joint component and supplies the steps concrete
 * joints share. Registration, loading and the setters go through ReCreate, which destroys the old
 * joint and calls the subclass's Create if the component is enabled on an active game object.
 * MayCreate, GetLocalAnchors and FinalizeCreateJoint are the building blocks for such a Create. A
 * non-null m_Joint marks a live joint, and rigid bodies reach joints through the JointOperations
 * installed at class initialisation.
 */
#include "Runtime/Physics2D/Joint2D.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// Below this the reaction getters return zero instead of dividing by a tiny, zero or negative
// step.
const float kMinimumReactionStep = 0.0001f;

// An exponent of all ones: infinite or NaN.
bool IsNonFiniteBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // The mask drops the sign and the mantissa, so minus infinity (0xFF800000) matches as well as
    // plus infinity and NaN, while 1.0f (0x3F800000) doesn't.
    return (bits & 0x7F800000u) == 0x7F800000u;
}

// What rigid bodies ask of the joints on their bodies.
class JointOperations : public Joint2DOperations
{
public:
    void ReCreate(Object& joint) override
    {
        if (Joint2D* component = dynamic_cast<Joint2D*>(&joint))
            component->ReCreate();
    }
    void DestroyJoint(Object& joint) override
    {
        if (Joint2D* component = dynamic_cast<Joint2D*>(&joint))
            component->DestroyJoint();
    }
    void ForgetJoint(Object& joint) override
    {
        if (Joint2D* component = dynamic_cast<Joint2D*>(&joint))
            component->ForgetJoint();
    }
};

JointOperations& GetJointOperations()
{
    static JointOperations s_Operations;
    return s_Operations;
}
} // namespace

// ---- Joint2D ---------------------------------------------------------------------

Joint2D::Joint2D(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode) {}

Joint2D::~Joint2D()
{
    // Inside a destructor this virtual call runs Joint2D's own version, even if a subclass
    // overrides it.
    DestroyJoint();
}

void Joint2D::Reset()
{
    Behaviour::Reset();
    DestroyJoint();
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_CollideConnected = false;
}

template <class TransferFunction>
void Joint2D::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_CollideConnected, "m_CollideConnected");
    transfer.Align();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody");
}

KAVIO_INSTANTIATE_TRANSFER(Joint2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Joint2D)

void Joint2D::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // Made by code: the component registered (and made its joint) when it
    // joined its game object, and the reset that followed destroyed it.
    if (awakeMode == AwakeFromLoadMode::kDefault || HasAwakeBits(awakeMode, AwakeFromLoadMode::kInstantiateOrCreate))
        ReCreate();
}

void Joint2D::AddToManager()
{
    ReCreate();
}

void Joint2D::RemoveFromManager()
{
    DestroyJoint();
}

void Joint2D::Deactivate(DeactivateMode deactivateMode)
{
    DestroyJoint();
    Behaviour::Deactivate(deactivateMode);
}

void Joint2D::ReCreate()
{
    DestroyJoint();
    const Kavio::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && gameObject->IsActive() && GetEnabled())
        Create();
}

void Joint2D::DestroyJoint()
{
    if (!m_Joint)
        return;
    // Without a world the joint went with it.
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}

void Joint2D::ForgetJoint()
{
    // Box2D frees a body's joints together with the body, so destroying the joint through the
    // world here would free it twice.
    m_Joint = nullptr;
}

void Joint2D::SetConnectedBody(PPtr<Rigidbody2D> body)
{
    m_ConnectedRigidBody = body;
    // Box2D fixes a joint's bodies when the joint is made, so a new connection needs a new joint.
    ReCreate();
}

void Joint2D::SetCollideConnected(bool collide)
{
    m_CollideConnected = collide;
    ReCreate();
}

Rigidbody2D* Joint2D::ResolveConnectedRigidbody() const
{
    return m_ConnectedRigidBody.Resolve();
}

b2Body* Joint2D::GetOwnBody() const
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    Rigidbody2D* body =
        gameObject ? static_cast<Rigidbody2D*>(gameObject->QueryComponentByClassID(int(ClassID::Rigidbody2D))) : nullptr;
    if (!body)
        return nullptr;
    // The joint may be wanted before the rigid body has made its body; without this call it would
    // then be given up for lack of bodyA.
    body->Create();
    return body->GetBody();
}

b2Body* Joint2D::GetConnectedBody() const
{
    if (Rigidbody2D* connected = ResolveConnectedRigidbody())
    {
        connected->Create();
        return connected->GetBody();
    }
    // Only an unset or unresolved reference means the ground. A connected rigid body that yields
    // no body returns null above, and no joint is made.
    return GetPhysics2DGroundBody();
}

bool Joint2D::MayCreate(bool needsConnectedBody) const
{
    const Kavio::GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive() || !GetPhysics2DWorld())
        return false;
    if (Rigidbody2D* connected = ResolveConnectedRigidbody())
    {
        const Kavio::GameObject* other = connected->GetGameObjectPtr();
        // A connected body on an inactive game object blocks the joint; there is no fallback to
        // the ground body.
        return other && other->IsActive();
    }
    return !needsConnectedBody;
}

// Overwrites m_Joint without destroying what it held, so the old joint must be gone first, as
// ReCreate sees to. On an early return m_Joint stays as it was.
void Joint2D::FinalizeCreateJoint(b2JointDef& def)
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    b2World* world = GetPhysics2DWorld();
    if (!gameObject || !gameObject->IsActive() || !world)
        return;
    b2Body* bodyA = GetOwnBody();
    b2Body* bodyB = GetConnectedBody();
    if (!bodyA || !bodyB)
        return;
    // Happens when the connected body is the rigid body of this same game object. Box2D asserts
    // that a joint's two bodies differ, so such a definition must not reach CreateJoint.
    if (bodyA == bodyB)
    {
        char message[512];
        std::snprintf(message, sizeof(message), "Cannot create 2D joint on '%s' as it connects to itself.\n",
                      gameObject->GetName());
        LogMessage(message, 0, "", __LINE__, kModeWarning, GetInstanceID());
        return;
    }
    def.bodyA = bodyA;
    def.bodyB = bodyB;
    def.collideConnected = m_CollideConnected;
    // Stored as an Object pointer, so it has to be read back as Object and cast down from there.
    Box2DAdapter::SetUserData(def, static_cast<Object*>(this));
    // Null while the world steps; the next re-creation tries again.
    m_Joint = world->CreateJoint(&def);
}

Vector2f Joint2D::GetReactionForce(float timeStep) const
{
    if (!m_Joint || timeStep < kMinimumReactionStep)
        return Vector2f(0.0f, 0.0f);
    // Box2D multiplies the joint's impulse by this factor: for a time step of 0.02 it is 50, so an
    // impulse of 2 reads as a force of 100.
    const b2Vec2 force = m_Joint->GetReactionForce(1.0f / timeStep);
    return Vector2f(force.x, force.y);
}

float Joint2D::GetReactionTorque(float timeStep) const
{
    if (!m_Joint || timeStep < kMinimumReactionStep)
        return 0.0f;
    return m_Joint->GetReactionTorque(1.0f / timeStep);
}

// ---- AnchoredJoint2D -------------------------------------------------------------

AnchoredJoint2D::AnchoredJoint2D(MemoryLabel label, ObjectCreationMode creationMode)
    : Joint2D(label, creationMode), m_Anchor(0.0f, 0.0f), m_ConnectedAnchor(0.0f, 0.0f)
{
}

void AnchoredJoint2D::Reset()
{
    Joint2D::Reset();
    m_Anchor = Vector2f(0.0f, 0.0f);
    m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

void AnchoredJoint2D::CheckConsistency()
{
    Joint2D::CheckConsistency();
    // One bad component resets the whole anchor: (NaN, 3) becomes (0, 0), not (0, 3).
    for (Vector2f* anchor : {&m_Anchor, &m_ConnectedAnchor})
        if (IsNonFiniteBits(anchor->x) || IsNonFiniteBits(anchor->y))
            *anchor = Vector2f(0.0f, 0.0f);
}

template <class TransferFunction>
void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Joint2D::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
}

KAVIO_INSTANTIATE_TRANSFER(AnchoredJoint2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AnchoredJoint2D)

void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    m_Anchor = anchor;
    // Without a joint the value is just stored for a later Create. Unlike SetConnectedBody, this
    // doesn't retry a joint that could not be made before.
    if (GetJoint())
        ReCreate();
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    m_ConnectedAnchor = anchor;
    if (GetJoint())
        ReCreate();
}

void AnchoredJoint2D::GetLocalAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB) const
{
    const Kavio::GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    const Vector3f own = transform ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    // Box2D bodies have no scale, so it is worked into the anchor: (0.5, 1) under a scale of (2,
    // 3) gives (1, 3). A later change of scale doesn't reach the joint until it is made again.
    localAnchorA.Set(m_Anchor.x * own.x, m_Anchor.y * own.y);
    Vector3f connected(1.0f, 1.0f, 1.0f);
    if (const Rigidbody2D* body = ResolveConnectedRigidbody())
    {
        const Kavio::GameObject* other = body->GetGameObjectPtr();
        if (const Transform* otherTransform = other ? other->QueryTransform() : nullptr)
            connected = otherTransform->GetWorldScaleLossy();
    }
    localAnchorB.Set(m_ConnectedAnchor.x * connected.x, m_ConnectedAnchor.y * connected.y);
}

// ---- classes ---------------------------------------------------------------------

void RegisterClass_Joint2D()
{
    EnsureClassRegistered(ClassID::Behaviour);
    Object::RegisterClass(Joint2D::kClassID, ClassID::Behaviour, "Joint2D", sizeof(Joint2D), nullptr, true);
}

void RegisterClass_AnchoredJoint2D()
{
    // The base class has to be registered first; this brings in Joint2D, which in turn brings in
    // Behaviour.
    EnsureClassRegistered(ClassID::Joint2D);
    Object::RegisterClass(AnchoredJoint2D::kClassID, ClassID::Joint2D, "AnchoredJoint2D", sizeof(AnchoredJoint2D),
                          nullptr, true);
}

void InitializeClass_Joint2D()
{
    SetJoint2DOperations(&GetJointOperations());
}

void CleanupClass_Joint2D()
{
    // Removed only while they are still the ones installed here, so operations set by other code
    // stay.
    if (&GetJoint2DOperations() == &GetJointOperations())
        SetJoint2DOperations(nullptr);
}
