#pragma once

// PhysicsMaterial2D (class 62, base NamedObject): the surface values of 2D
// fixtures. A collider reads it only while it builds its fixtures, friction
// into the fixture's friction and bounciness into its restitution; a change
// reaches fixtures built afterwards. Keeps no list of users, notifies no one.
// Main thread only.

#include "Runtime/Core/Objects/NamedObject.h"

class PhysicsMaterial2D : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::PhysicsMaterial2D;
    static const char* GetClassStringStatic() { return "PhysicsMaterial2D"; }
    static const char* GetTypeString() { return "PhysicsMaterial2D"; }
    // The friction and bounciness a fixture gets when neither its collider
    // nor the 2D settings name a material (the same as a new material's).
    static constexpr float kDefaultFriction = 0.4f;
    static constexpr float kDefaultBounciness = 0.0f;

    PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode creationMode);

    int GetClassID() const override { return kClassID; }
    // Friction into [0, 100000] (a negative value becomes 0), bounciness into [0, 1].
    void CheckConsistency() override;
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetFriction() const { return m_Friction; }
    float GetBounciness() const { return m_Bounciness; }
    // Clamped as CheckConsistency clamps.
    void SetFriction(float friction);
    void SetBounciness(float bounciness);

private:
    float m_Friction = kDefaultFriction;
    float m_Bounciness = kDefaultBounciness;
};

void RegisterClass_PhysicsMaterial2D();
