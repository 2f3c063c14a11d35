#pragma once

// ParticleAnimator (class 12): moves, ages and colours the particles of the
// ParticleEmitter on its game object (called by the emitter each frame, after
// emission), and destroys the game object once its particles are spent when
// autodestruct is set. It holds no particle state of its own.

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

class ParticleAnimator : public Component
{
public:
    static constexpr ClassID kClassID = ClassID::ParticleAnimator;
    static const char* GetClassStringStatic() { return "ParticleAnimator"; }
    static const char* GetTypeString() { return "ParticleAnimator"; }

    ParticleAnimator(MemoryLabel label, ObjectCreationMode creationMode);

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Update(LegacyParticleArray& particles, PrivateParticleInfo& info, float deltaTime);
    bool ShouldAutoDestruct(const PrivateParticleInfo& info) const;

    // The five keys as floats; writing converts each channel to a byte.
    void GetColorAnimation(ColorRGBA out[5]) const;
    void SetColorAnimation(const ColorRGBA in[5]);
    const PackedColorRGBA* GetPackedColors() const { return m_ColorAnimation; }

    // The script's autodestruct: true stores 1 (armed), false 0.
    bool GetAutodestruct() const { return m_Autodestruct != 0; }
    void SetAutodestruct(bool value) { m_Autodestruct = value ? 1 : 0; }
    int GetAutodestructState() const { return m_Autodestruct; }

    bool doesAnimateColor = true;
    Vector3f worldRotationAxis {0.0f, 0.0f, 0.0f};
    Vector3f localRotationAxis {0.0f, 0.0f, 0.0f};
    float sizeGrow = 0.0f;
    Vector3f rndForce {0.0f, 0.0f, 0.0f};
    Vector3f force {0.0f, 0.0f, 0.0f};
    float damping = 1.0f;
    bool stopSimulation = false;

private:
    PackedColorRGBA m_ColorAnimation[5];
    // 0 off, 1 armed, 2 armed and particles have existed.
    int m_Autodestruct = 0;
};
