#pragma once

// The 2D joints: a constraint between the Rigidbody2D of the own game object
// and a second body, the connected Rigidbody2D or, without one, the world's
// static ground body. Joint2D (class 230, base Behaviour, abstract) owns at
// most one library joint, made from its class's definition while the
// component is enabled on an active game object; AnchoredJoint2D (229,
// abstract) adds the two anchors every concrete joint uses (Joints2D.h holds
// the five concrete classes).
//
// Life of the library joint: the behaviour's registration (re)creates it,
// its unregistration, deactivation, reset and destruction destroy it;
// setting the connected body or collide-connected re-creates it (for a
// disabled joint that only destroys); anchors and the definition-only
// properties re-create it only when it exists; properties the library can
// change in place reach the live joint. A rigid body destroying its body
// destroys the joints on it first, and one moved through its Transform
// re-creates them (Joint2DOperations, Physics2DModule.h). There is no
// per-step work: the library solves joints inside the world step.
//
// Anchors are in each body's local frame before that body's Transform
// scale (the lossy world scale multiplies them at creation); the connected
// anchor of a joint on the ground body is a world position. A joint whose
// two bodies are one body logs the self-connection warning at every
// creation attempt and has no library joint. Main thread only.

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Objects/PPtr.h"

class b2Body;
class b2Joint;
struct b2JointDef;
struct b2Vec2;
class Rigidbody2D;

class Joint2D : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::Joint2D;
    static const char* GetClassStringStatic() { return "Joint2D"; }
    static const char* GetTypeString() { return "Joint2D"; }

    Joint2D(MemoryLabel label, ObjectCreationMode creationMode);
    ~Joint2D() override;

    // The behaviour's handling (which creates the joint when it registers),
    // then for an object just made from code (mode 0) one re-creation more.
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void Reset() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void Deactivate(DeactivateMode deactivateMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the class's definition and the joint (the checks, anchors and
    // last step are the helpers below).
    virtual void Create() = 0;
    // Destroys the joint, then creates it while enabled on an active game
    // object.
    virtual void ReCreate();
    virtual void DestroyJoint();
    // The library destroyed the joint with one of its bodies.
    void ForgetJoint();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<Rigidbody2D> GetConnectedRigidbody() const { return m_ConnectedRigidBody; }
    void SetConnectedBody(PPtr<Rigidbody2D> body);
    bool GetCollideConnected() const { return m_CollideConnected; }
    void SetCollideConnected(bool collide);
    b2Joint* GetJoint() const { return m_Joint; }

    // Zero without a joint or for a time step below 0.0001; else the
    // library's reaction for 1 / timeStep.
    Vector2f GetReactionForce(float timeStep) const;
    float GetReactionTorque(float timeStep) const;

protected:
    // The own rigid body's library body (made when missing); null without a
    // Rigidbody2D.
    b2Body* GetOwnBody() const;
    // The connected rigid body's library body (made when missing), else the
    // ground body.
    b2Body* GetConnectedBody() const;
    // The connected rigid body when the reference resolves.
    Rigidbody2D* ResolveConnectedRigidbody() const;
    // The creation checks: the own game object active, and a connected rigid
    // body that resolves on an active game object (without one: the ground
    // body, unless `needsConnectedBody`).
    bool MayCreate(bool needsConnectedBody) const;
    // The common last step: bodies, collide-connected and user data into the
    // definition, the self-connection check, b2World::CreateJoint.
    void FinalizeCreateJoint(b2JointDef& def);

private:
    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    bool m_CollideConnected = false;
    b2Joint* m_Joint = nullptr;
};

class AnchoredJoint2D : public Joint2D
{
public:
    static constexpr ClassID kClassID = ClassID::AnchoredJoint2D;
    static const char* GetClassStringStatic() { return "AnchoredJoint2D"; }
    static const char* GetTypeString() { return "AnchoredJoint2D"; }

    AnchoredJoint2D(MemoryLabel label, ObjectCreationMode creationMode);

    // Component's check, then an anchor with a non-finite component is (0, 0).
    void CheckConsistency() override;
    void Reset() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    // Store; re-create a live joint.
    virtual void SetAnchor(const Vector2f& anchor);
    virtual void SetConnectedAnchor(const Vector2f& anchor);
    const Vector2f& GetAnchor() const { return m_Anchor; }
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // The anchors scaled by the bodies' lossy world scales ((1, 1) for the
    // ground body's).
    void GetLocalAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB) const;

private:
    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
};

void RegisterClass_Joint2D();
void RegisterClass_AnchoredJoint2D();
// Installs the operations rigid bodies reach joints through (the class
// start-up's initialise callback of Joint2D) and removes them.
void InitializeClass_Joint2D();
void CleanupClass_Joint2D();
