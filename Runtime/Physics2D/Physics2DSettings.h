#pragma once

// Physics2DSettings (class 19, base GlobalGameManager, manager slot 16): the
// game's 2D physics settings, stored in "mainData": gravity, the default 2D
// material, the solver's iteration counts and its ten tuning values, whether
// queries report triggers, and the 32 x 32 layer collision matrix.
//
// It pushes gravity into the 2D world and the tuning values into the
// library's process-wide tuning variables (degrees become radians there);
// the variables keep the last values written after the settings are gone.
// Its class-initialise and clean-up callbacks make and destroy the 2D world
// (Physics2DModule.h).
//
// Out-of-range values are clamped silently by the setters and by
// CheckConsistency, never while reading. Layer numbers outside 0..31 are
// reported (errors) and change nothing. Main thread only.

#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

class Physics2DSettings : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::Physics2DSettings;
    static const char* GetClassStringStatic() { return "Physics2DSettings"; }
    static const char* GetTypeString() { return "Physics2DSettings"; }
    enum { kLayerCount = 32 };

    Physics2DSettings(MemoryLabel label, ObjectCreationMode creationMode);

    int GetClassID() const override { return kClassID; }
    // Gravity into the world, then the solver values into the library.
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    // Iteration counts at least 1; solver values into [0.0001, 1000000].
    void CheckConsistency() override;
    // The defaults, written to the library at once; the matrix grows to 32
    // entries (new ones all-collide), existing entries stay.
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector2f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector2f& gravity);
    // b2World::SetGravity; unless the gravity is exactly (0, 0), every
    // dynamic body whose gravity scale is not 0 is woken.
    void ApplyGravity();
    // Writes the library's tuning variables from the stored values.
    void ApplySolverSettings() const;

    PPtr<PhysicsMaterial2D> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<PhysicsMaterial2D> material) { m_DefaultMaterial = material; }

    int GetVelocityIterations() const { return m_VelocityIterations; }
    int GetPositionIterations() const { return m_PositionIterations; }
    // A value below 2 stores 1.
    void SetVelocityIterations(int iterations);
    void SetPositionIterations(int iterations);

    // The solver values as stored (degrees for the angular ones); each setter
    // clamps into [0.0001, 1000000] and writes the library's variables.
    float GetVelocityThreshold() const { return m_VelocityThreshold; }
    float GetMaxLinearCorrection() const { return m_MaxLinearCorrection; }
    float GetMaxAngularCorrection() const { return m_MaxAngularCorrection; }
    float GetMaxTranslationSpeed() const { return m_MaxTranslationSpeed; }
    float GetMaxRotationSpeed() const { return m_MaxRotationSpeed; }
    float GetBaumgarteScale() const { return m_BaumgarteScale; }
    float GetBaumgarteTimeOfImpactScale() const { return m_BaumgarteTimeOfImpactScale; }
    float GetTimeToSleep() const { return m_TimeToSleep; }
    float GetLinearSleepTolerance() const { return m_LinearSleepTolerance; }
    float GetAngularSleepTolerance() const { return m_AngularSleepTolerance; }
    void SetVelocityThreshold(float value) { SetSolverValue(m_VelocityThreshold, value); }
    void SetMaxLinearCorrection(float value) { SetSolverValue(m_MaxLinearCorrection, value); }
    void SetMaxAngularCorrection(float value) { SetSolverValue(m_MaxAngularCorrection, value); }
    void SetMaxTranslationSpeed(float value) { SetSolverValue(m_MaxTranslationSpeed, value); }
    void SetMaxRotationSpeed(float value) { SetSolverValue(m_MaxRotationSpeed, value); }
    void SetBaumgarteScale(float value) { SetSolverValue(m_BaumgarteScale, value); }
    void SetBaumgarteTimeOfImpactScale(float value) { SetSolverValue(m_BaumgarteTimeOfImpactScale, value); }
    void SetTimeToSleep(float value) { SetSolverValue(m_TimeToSleep, value); }
    void SetLinearSleepTolerance(float value) { SetSolverValue(m_LinearSleepTolerance, value); }
    void SetAngularSleepTolerance(float value) { SetSolverValue(m_AngularSleepTolerance, value); }

    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }

    // Ignore true clears the two bits of the pair, false sets them; a layer
    // outside 0..31 logs "Failed IgnoreLayerCollision : layer numbers must
    // be between 0 and 31" and changes nothing. Existing contacts are not
    // refiltered.
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    // True when the pair's bit is clear; outside 0..31 the error "Failed
    // GetIgnoreLayerCollision : ..." and false.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    // The contact filter's question for two game-object layers (0..31,
    // unchecked).
    bool LayersCollide(int layer1, int layer2) const { return (m_LayerCollisionMatrix[layer1 & 31] >> (layer2 & 31)) & 1u; }
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

private:
    void SetSolverValue(float& field, float value);
    // At least 32 entries, the new ones all-collide (the lookups read 32).
    void FillLayerMatrix();

    Vector2f m_Gravity;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int m_VelocityIterations;
    int m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_RaycastsHitTriggers;
    std::vector<uint32_t> m_LayerCollisionMatrix;
};

// The manager of slot 16 when it is a Physics2DSettings (not a placeholder), or null.
Physics2DSettings* GetPhysics2DSettings();

void RegisterClass_Physics2DSettings();
