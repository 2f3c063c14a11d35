#pragma once

// WorldParticleCollider (class 76): bounces the older particles of its game
// object's emitter off the colliders of the 3D physics world, one ray per
// moving particle per frame along the distance it travelled (called by the
// emitter after the animator). Without the physics module's raycast service
// it does nothing.

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

class WorldParticleCollider : public Component
{
public:
    static constexpr ClassID kClassID = ClassID::WorldParticleCollider;
    static const char* GetClassStringStatic() { return "WorldParticleCollider"; }
    static const char* GetTypeString() { return "WorldParticleCollider"; }

    WorldParticleCollider(MemoryLabel label, ObjectCreationMode creationMode);

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void Reset() override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Update(LegacyParticleArray& particles, PrivateParticleInfo& info, float deltaTime);

    float bounceFactor = 0.5f;
    float collisionEnergyLoss = 0.0f; // seconds of energy per hit
    BitField collidesWith = BitField(0xFFFFFFFFu);
    bool sendCollisionMessage = false;
    float minKillVelocity = 0.0f;
};
