#pragma once

// ConstantForce (class 75, base Behaviour): pushes the rigid body of its
// game object with the same force and torque in world space and in the
// body's space on every fixed step, from the FixedUpdate list (execution
// order -1) while it is enabled on an active game object. Without a body it
// logs "ConstantForce requires a Rigidbody component, but non is present."
// each step. Main thread only.

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Vector3.h"

class ConstantForce : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::ConstantForce;
    static const char* GetClassStringStatic() { return "ConstantForce"; }
    static const char* GetTypeString() { return "ConstantForce"; }

    ConstantForce(MemoryLabel label, ObjectCreationMode creationMode);
    ~ConstantForce() override;

    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Stored only: the next fixed step uses them.
    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& force) { m_Force = force; }
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    void SetRelativeForce(const Vector3f& force) { m_RelativeForce = force; }
    const Vector3f& GetTorque() const { return m_Torque; }
    void SetTorque(const Vector3f& torque) { m_Torque = torque; }
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }
    void SetRelativeTorque(const Vector3f& torque) { m_RelativeTorque = torque; }

private:
    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;
    BehaviourUpdateNode m_FixedUpdateNode;
};

void RegisterConstantForceClass();
