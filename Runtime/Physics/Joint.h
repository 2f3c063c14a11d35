#pragma once

// Joint (class 57, abstract, base Component): ties the rigid body on its game
// object to a connected body or to the world through one kit joint of the
// main scene, owned from creation until it is released (deactivation,
// destruction, a change of actors) or broken. The base holds what every
// joint shares: the frame (anchor, axis and the normal made from them) on
// both sides, the connected anchor and its automatic configuration, the
// break limits, the collision switch, the common part of every kit
// descriptor and when a kit joint is reloaded, released or made anew.
// HingeJoint, FixedJoint and SpringJoint (Joints.h) build their own kit
// joints. Main thread only.

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Objects/PPtr.h"

namespace PhysicsKit
{
class Joint;
struct JointDesc;
} // namespace PhysicsKit

class Rigidbody;
class Transform;

class Joint : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::Joint;
    static const char* GetClassStringStatic() { return "Joint"; }
    static const char* GetTypeString() { return "Joint"; }
    enum
    {
        kAxes = 1,
        kAnchors = 2,
        kAxesAndAnchors = 3
    };

    Joint(MemoryLabel label, ObjectCreationMode creationMode);
    ~Joint() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    // A connected body that is the body on the joint's own game object is
    // dropped.
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateMode deactivateMode) override;

    // The header every joint class stores first (without the axis for
    // SpringJoint, and only the connected body for FixedJoint) and the tail
    // it stores last.
    template <class TransferFunction>
    void TransferHeader(TransferFunction& transfer, bool withAxis);
    template <class TransferFunction>
    void TransferShortHeader(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferTail(TransferFunction& transfer);

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool automatic);
    virtual void SetEnableCollision(bool enable);
    virtual void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    virtual void Create() = 0;
    virtual void ApplyFrames(int which) = 0;

    void SetConnectedBody(int rigidbodyInstanceID);
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    // +infinity: unbreakable (the kit gets the largest float).
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    Vector3f GetAxis() const { return m_Axis; }
    Vector3f GetAnchor() const { return m_Anchor; }
    Vector3f GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    bool GetEnableCollision() const { return m_EnableCollision; }

    PhysicsKit::Joint* GetKitJoint() const { return m_KitJoint; }
    // The kit broke the joint (and releases it): the handle goes.
    void ForgetBrokenKitJoint() { m_KitJoint = nullptr; }

protected:
    // Fills the descriptor's common part and its actors, releasing the live
    // kit joint when they changed; writes the frames when they are due.
    void FinishDescriptor(PhysicsKit::JointDesc& desc, bool swapBodies);
    void WriteFrames(PhysicsKit::JointDesc& desc, int which);
    void ReleaseKitJoint();
    // The kit joint made from the descriptor, or the live one reloaded.
    void CreateOrLoad(PhysicsKit::JointDesc& desc);
    bool IsActiveWithKitJoint() const;
    Vector3f GetConnectedAnchorWorld(bool autoConfigure);
    Rigidbody* ConnectedRigidbody() const;

    PhysicsKit::Joint* m_KitJoint = nullptr;
    bool m_AutoConfigureConnectedAnchor = true;
    Vector3f m_Anchor = Vector3f::zero;
    Vector3f m_ConnectedAnchor = Vector3f::zero;
    Vector3f m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
    bool m_FramesWritten = false;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_EnableCollision = false;
    PPtr<Rigidbody> m_ConnectedBody;
};

// A limit that is +infinity as the kit takes it.
float KitJointLimit(float value);

void RegisterJointClass();
