#pragma once

// The collision module's settings ("CollisionModule"): bouncing off up to
// six planes given by transforms (type 0) or off the physics scene's
// colliders (type 1, world). Stored after the module base: "type" (int),
// "plane0".."plane5" (PPtr<Transform>), "dampen", "bounce",
// "energyLossOnCollision", "minKillSpeed", "particleRadius" (float),
// alignment to 4, "collidesWith" (BitField), "quality" (int), alignment to
// 4, "voxelSize" (float), "collisionMessages" (bool). Disabled by default.
//
// The particle system reads its quality, type and enabled flag for the
// frame's raycast budget.

#include <vector>

#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Particles/ParticleModule.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/SerializePPtr.h"

// A surface found for a particle: n . x + distance = 0, with the instance ids
// of the collider hit and of its rigidbody (the collider again without one).
struct ParticleCollisionPlane
{
    Vector3f normal;
    float distance;
    int colliderInstanceID;
    int bodyInstanceID;
};

// The 64-bit MurmurHash64A of the bytes with the seed.
uint64_t MurmurHash64A(const void* data, int length, uint64_t seed);

// The planes world-mode collision found, by space cell and direction bucket:
// an open-addressing table (linear probing, at most half full) of the 64-bit
// keys, which are hashes already. Entries are overwritten, never removed.
class ParticleCollisionPlaneCache
{
public:
    static constexpr uint64_t kSeed = 0xDEADBEEF186726FEull;
    // The key of a position and direction at the voxel size: MurmurHash64A of
    // the cell (floor(x / v), floor(y / 4v), floor(z / v)) with the direction
    // bucket (0..5: the dominant axis, + then -) in its low bits. False for a
    // cell that has no integer coordinates (a voxel size of 0, NaN, or a
    // position far outside the integer range): such a cell is not cached.
    static bool Key(const Vector3f& position, const Vector3f& direction, float voxelSize, uint64_t& key);
    bool Find(const Vector3f& position, const Vector3f& direction, float voxelSize, ParticleCollisionPlane& out) const;
    bool Insert(const Vector3f& position, const Vector3f& direction, const ParticleCollisionPlane& plane,
                float voxelSize);
    size_t Size() const { return m_Count; }

private:
    struct Slot
    {
        uint64_t key;
        ParticleCollisionPlane plane;
        bool used;
    };
    void Grow();

    std::vector<Slot> m_Slots;
    size_t m_Count = 0;
};

class CollisionModule : public ParticleModule
{
public:
    enum
    {
        kPlaneCount = 6,
        kTypePlanes = 0,
        kTypeWorld = 1
    };

    CollisionModule() : ParticleModule(false) {}

    static const char* GetTypeString() { return "CollisionModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kPlanes[kPlaneCount] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_Type, "type");
        for (int i = 0; i < kPlaneCount; ++i)
            transfer.Transfer(m_Planes[i], kPlanes[i]);
        transfer.Transfer(m_Dampen, "dampen");
        transfer.Transfer(m_Bounce, "bounce");
        transfer.Transfer(m_EnergyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(m_MinKillSpeed, "minKillSpeed");
        transfer.Transfer(m_ParticleRadius, "particleRadius");
        transfer.Align();
        transfer.Transfer(m_CollidesWith, "collidesWith");
        transfer.Transfer(m_Quality, "quality");
        transfer.Align();
        transfer.Transfer(m_VoxelSize, "voxelSize");
        transfer.Transfer(m_CollisionMessages, "collisionMessages");
    }

    // dampen into [0, 1], bounce into [0, 2], the energy loss into [0, 1],
    // the particle radius at least 0.01.
    void CheckConsistency();

    int GetType() const { return m_Type; }
    int GetQuality() const { return m_Quality; }
    bool GetCollisionMessages() const { return m_CollisionMessages; }
    PPtr<Transform> GetPlane(int i) const { return m_Planes[i]; }
    float GetDampen() const { return m_Dampen; }
    float GetBounce() const { return m_Bounce; }
    float GetEnergyLoss() const { return m_EnergyLossOnCollision; }
    float GetMinKillSpeed() const { return m_MinKillSpeed; }
    float GetParticleRadius() const { return m_ParticleRadius; }
    BitField GetCollidesWith() const { return m_CollidesWith; }
    float GetVoxelSize() const { return m_VoxelSize; }
    // For the writer and tests; the stored form sets these otherwise.
    void SetType(int type) { m_Type = type; }
    void SetQuality(int quality) { m_Quality = quality; }
    void SetCollisionMessages(bool value) { m_CollisionMessages = value; }
    void SetPlane(int i, Transform* transform) { m_Planes[i] = transform; }
    void SetDampen(float value) { m_Dampen = value; }
    void SetBounce(float value) { m_Bounce = value; }
    void SetEnergyLoss(float value) { m_EnergyLossOnCollision = value; }
    void SetMinKillSpeed(float value) { m_MinKillSpeed = value; }
    void SetParticleRadius(float value) { m_ParticleRadius = value; }

    // Main thread, before the jobs: the resolvable planes in simulation space
    // (worldToLocal applied when the system simulates in local space).
    void PreparePlanes(bool localSpace, const Matrix4x4f& worldToLocal);
    const std::vector<ParticleCollisionPlane>& GetPreparedPlanes() const { return m_PreparedPlanes; }
    ParticleCollisionPlaneCache& GetPlaneCache() { return m_PlaneCache; }

private:
    int m_Type = kTypePlanes;
    PPtr<Transform> m_Planes[kPlaneCount];
    float m_Dampen = 0.0f;
    float m_Bounce = 1.0f;
    float m_EnergyLossOnCollision = 0.0f;
    float m_MinKillSpeed = 0.0f;
    float m_ParticleRadius = 0.01f;
    BitField m_CollidesWith = BitField(0xFFFFFFFFu);
    int m_Quality = 0; // 0 high, 1 medium, 2 low
    float m_VoxelSize = 0.5f;
    bool m_CollisionMessages = false;
    std::vector<ParticleCollisionPlane> m_PreparedPlanes;
    ParticleCollisionPlaneCache m_PlaneCache;
};
