#pragma once

// ParticleEmitter (class 88, abstract base of the ellipsoid and mesh
// emitters): owns the particle array of the older particle components, emits
// over time or in one burst, keeps its world position from frame to frame
// and drives the animator, the world collider and the renderer of its game
// object once per frame (UpdateAllEmitters, oldest-listed emitter first).
// The particle count never exceeds kMaxParticles. Main thread only; the
// emitter list and the class generators are unsynchronised globals.
//
// Stored form (class version 2; version 1 stored emitterVelocityScale 40
// times larger): m_Enabled, m_Emit, alignment, then the emission settings.

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"

class ParticleEmitter;

struct ParticleEmitterListNode
{
    ParticleEmitterListNode* previous = nullptr;
    ParticleEmitterListNode* next = nullptr;
    ParticleEmitter* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
};

using LegacyParticleArray = dynamic_array<LegacyParticle>;

class ParticleEmitter : public Component
{
public:
    static constexpr ClassID kClassID = ClassID::ParticleEmitter;
    static const char* GetClassStringStatic() { return "ParticleEmitter"; }
    static const char* GetTypeString() { return "ParticleEmitter"; }
    static constexpr int kMaxParticles = 16250;

    ParticleEmitter(MemoryLabel label, ObjectCreationMode creationMode);
    ~ParticleEmitter() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void Deactivate(DeactivateMode deactivateMode) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Fills particles firstIndex .. end and grows the bounds by each.
    virtual void SetupParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity,
                                const Matrix3x3f& rotation, int firstIndex) = 0;

    // The frame entry point: nothing below a delta of 0.0001 s.
    static void UpdateAllEmitters();
    void UpdateParticles(float deltaTime);
    // Appends up to count particles (never past kMaxParticles).
    void Emit(unsigned count, float invDeltaTime);
    // The scripted Emit(count): a negative count emits nothing.
    void EmitFromScript(int count);
    void EmitSingle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                    const PackedColorRGBA& color, float rotationDegrees, float angularVelocityDegrees);
    void ClearParticles();
    void SetEmit(bool emit);
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetEnabled() const { return m_Enabled; }
    // False (with "Reading out of bounds particles") for a range outside the array.
    bool ReadParticles(ScriptParticle* destination, int first, int count) const;
    void WriteParticles(const ScriptParticle* source, int count);
    void ResetEmitterPos();
    void InitParticleEnergy(XorshiftRandom& random, LegacyParticle& particle, float deltaTime) const;

    LegacyParticleArray& GetParticles() { return m_Particles; }
    const LegacyParticleArray& GetParticles() const { return m_Particles; }
    PrivateParticleInfo& GetPrivateInfo() { return m_PrivateInfo; }
    const Vector3f& GetEmitterPos() const { return m_EmitterPos; }
    const Vector3f& GetPrevEmitterPos() const { return m_PrevEmitterPos; }
    bool IsInEmitterList() const { return m_ListNode.IsLinked(); }

    // The settings; the script setters of sizes, energies, rates and
    // rndAngularVelocity store a negative value as 0 (see the bindings).
    bool GetEmit() const { return m_Emit; }
    float minSize = 0.1f;
    float maxSize = 0.1f;
    float minEnergy = 3.0f;
    float maxEnergy = 3.0f;
    float minEmission = 50.0f;
    float maxEmission = 50.0f;
    Vector3f worldVelocity {0.0f, 0.0f, 0.0f};
    Vector3f localVelocity {0.0f, 0.0f, 0.0f};
    Vector3f rndVelocity {0.0f, 0.0f, 0.0f};
    float emitterVelocityScale = 0.05f;
    Vector3f tangentVelocity {0.0f, 0.0f, 0.0f};
    float angularVelocity = 0.0f;    // degrees per second
    float rndAngularVelocity = 0.0f; // degrees per second
    bool rndRotation = false;
    bool useWorldSpace = true;
    bool oneShot = false;

    // Back to an empty list and freshly seeded generators (tests).
    static void ResetForTests();

protected:
    // The common start of a new particle: energy, then the place along the
    // emitter's path at a random moment of the frame.
    void StartParticle(XorshiftRandom& random, LegacyParticle& p, const Vector3f& baseVelocity, float deltaTime) const;
    // The common end: rotation, angular velocity, white, size.
    void FinishParticle(XorshiftRandom& random, LegacyParticle& p) const;

private:
    void TimedEmit(float deltaTime);
    void CalcBaseVelocity(Vector3f& baseVelocity, Matrix3x3f& rotation, float invDeltaTime);
    void UpdateListMembership();
    bool IsGameObjectActive() const;

    bool m_Enabled = true;
    bool m_Emit = true;
    Vector3f m_EmitterPos {0.0f, 0.0f, 0.0f};
    Vector3f m_PrevEmitterPos {0.0f, 0.0f, 0.0f};
    LegacyParticleArray m_Particles;
    PrivateParticleInfo m_PrivateInfo;
    float m_EmissionFrac = 0.0f;
    bool m_FirstFrame = true;
    ParticleEmitterListNode m_ListNode;
};

// The three emitter classes, the animator and the older particle generators'
// reseeding after single-mode scene loads.
void RegisterLegacyParticleClasses();
