// The collision module: planes prepared from transforms, the damped
// reflection against them with its kill rules, and the plane cache's keys
// against MurmurHash64A written out here byte by byte.

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Particles/Tests/ParticleTestFixture.h"

using namespace particletest;

namespace collisionmoduletests
{
// MurmurHash64A as published, one byte at a time for the 8-byte blocks.
uint64_t HandMurmur64A(const unsigned char* data, int length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    uint64_t h = seed ^ (uint64_t(length) * m);
    int i = 0;
    for (; i + 8 <= length; i += 8)
    {
        uint64_t k = 0;
        for (int b = 7; b >= 0; --b)
            k = (k << 8) | data[i + b];
        k *= m;
        k ^= k >> 47;
        k *= m;
        h ^= k;
        h *= m;
    }
    const int rest = length - i;
    if (rest > 0)
    {
        for (int b = rest - 1; b >= 0; --b)
            h ^= uint64_t(data[i + b]) << (8 * b);
        h *= m;
    }
    h ^= h >> 47;
    h *= m;
    h ^= h >> 47;
    return h;
}

uint64_t HandKey(int32_t x, int32_t y, int32_t z, uint32_t bucket)
{
    unsigned char bytes[12];
    const int32_t cell[3] = {x, y, z};
    for (int c = 0; c < 3; ++c)
        for (int b = 0; b < 4; ++b)
            bytes[4 * c + b] = (uint32_t(cell[c]) >> (8 * b)) & 0xFF;
    const uint64_t seed = (uint64_t(0xDEADBEEFu) << 32) | 409413374u;
    return HandMurmur64A(bytes, 12, seed) ^ bucket;
}

TEST(PlaneCacheTest, KeysAreTheHashOfTheCellWithTheDirectionBucket)
{
    struct Case
    {
        Vector3f position, direction;
        float voxel;
        int32_t x, y, z;
        uint32_t bucket;
    };
    const Case cases[] = {
        {{0.25f, 0.25f, 0.25f}, {1, 0, 0}, 0.5f, 0, 0, 0, 0},
        {{1.2f, 2.1f, -0.3f}, {-1, 0.5f, 0}, 0.5f, 2, 1, -1, 1},   // y cells are 2 tall here
        {{-3.0f, -0.1f, 7.9f}, {0, 2, 1}, 1.0f, -3, -1, 7, 2},
        {{0, 0, 0}, {0.1f, -3, 0}, 1.0f, 0, 0, 0, 3},
        {{0, 0, 0}, {0.1f, 0, 3}, 1.0f, 0, 0, 0, 4},
        {{0, 0, 0}, {0, 0.5f, -3}, 1.0f, 0, 0, 0, 5},
    };
    for (const Case& c : cases)
    {
        uint64_t key = 0;
        ASSERT_TRUE(ParticleCollisionPlaneCache::Key(c.position, c.direction, c.voxel, key));
        EXPECT_EQ(key, HandKey(c.x, c.y, c.z, c.bucket)) << c.x << "," << c.y << "," << c.z;
    }
    // MurmurHash64A over lengths with and without a tail.
    const unsigned char text[] = "particles collide with planes";
    for (int length : {0, 1, 7, 8, 12, 13, 29})
        EXPECT_EQ(MurmurHash64A(text, length, 42), HandMurmur64A(text, length, 42)) << length;
}

TEST(PlaneCacheTest, CellsWithoutIntegerCoordinatesAreNotCached)
{
    ParticleCollisionPlaneCache cache;
    const ParticleCollisionPlane plane {{0, 1, 0}, 0.0f, 5, 5};
    uint64_t key;
    EXPECT_FALSE(ParticleCollisionPlaneCache::Key({1, 1, 1}, {0, 1, 0}, 0.0f, key));
    EXPECT_FALSE(ParticleCollisionPlaneCache::Key({0, 0, 0}, {0, 1, 0}, 0.0f, key)); // 0 / 0
    EXPECT_FALSE(ParticleCollisionPlaneCache::Key({3e38f, 0, 0}, {0, 1, 0}, 0.5f, key));
    EXPECT_FALSE(cache.Insert({1e20f, 0, 0}, {0, 1, 0}, plane, 0.5f));
    EXPECT_EQ(cache.Size(), 0u);
    ASSERT_TRUE(cache.Insert({0.1f, 0.1f, 0.1f}, {0, -1, 0}, plane, 0.5f));
    ParticleCollisionPlane found {};
    EXPECT_TRUE(cache.Find({0.4f, 1.9f, 0.4f}, {0, -2, 0}, 0.5f, found)); // same cell, same bucket
    EXPECT_EQ(found.colliderInstanceID, 5);
    EXPECT_FALSE(cache.Find({0.4f, 1.9f, 0.4f}, {0, 2, 0}, 0.5f, found));
    EXPECT_FALSE(cache.Find({0.6f, 0.1f, 0.1f}, {0, -1, 0}, 0.5f, found));
}

class CollisionPlanesTest : public ParticleTest
{
protected:
    // A playing world-space system that emits nothing by itself, colliding
    // with the planes of the given transforms.
    ParticleSystem& NewCollidingSystem(std::initializer_list<Transform*> planes)
    {
        ParticleSystem& system = NewSystem();
        system.SetSimulationSpace(1);
        system.SetEmissionRate(0.0f);
        CollisionModule& collision = system.GetCollisionModule();
        collision.SetEnabled(true);
        int i = 0;
        for (Transform* plane : planes)
            collision.SetPlane(i++, plane);
        system.Play();
        return system;
    }
    Transform* NewPlane(const Vector3f& position, const Quaternionf& rotation)
    {
        Kavio::GameObject* go = CreateGameObject("Plane", "Transform", nullptr);
        Transform* transform = go->QueryTransform();
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        return transform;
    }
    void AddParticle(ParticleSystem& system, const Vector3f& position, const Vector3f& velocity, float lifetime = 5.0f,
                     float startLifetime = 5.0f)
    {
        ParticleSystemParticle p = {};
        p.position = position;
        p.velocity = velocity;
        p.size = 1.0f;
        p.lifetime = lifetime;
        p.startLifetime = startLifetime;
        system.EmitParticle(p);
    }
};

TEST_F(CollisionPlanesTest, APlaneTurnedHalfARoundXFacesDown)
{
    Transform* plane = NewPlane(Vector3f(0, 2, 0), Quaternionf(1, 0, 0, 0));
    ParticleSystem& system = NewCollidingSystem({plane, nullptr});
    system.GetCollisionModule().PreparePlanes(false, Matrix4x4f::identity);
    const std::vector<ParticleCollisionPlane>& planes = system.GetCollisionModule().GetPreparedPlanes();
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_NEAR(planes[0].normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(planes[0].normal.y, -1.0f, 1e-6f);
    EXPECT_NEAR(planes[0].distance, 2.0f, 1e-6f); // -(n . p) = -(-1 x 2)

    // A particle rising through it comes back down.
    AddParticle(system, Vector3f(0, 1.99f, 0), Vector3f(0, 10, 0));
    RunFrame(0.02f);
    ASSERT_EQ(system.GetParticles().array_size(), 1u);
    EXPECT_LT(system.GetParticles().velocity[0].y, 0.0f);
}

TEST_F(CollisionPlanesTest, AMirrorBounceKeepsTheAngleAndTheSpeed)
{
    ParticleSystem& system = NewCollidingSystem({NewPlane(Vector3f::zero, Quaternionf(0, 0, 0, 1))});
    // From y 0.01, (10, -10) for 0.02 s: at (0.2, -0.19), below the plane.
    AddParticle(system, Vector3f(0, 0.01f, 0), Vector3f(10, -10, 0));
    RunFrame(0.02f);
    ASSERT_EQ(system.GetParticles().array_size(), 1u);
    // Contact at (0, radius 0.01); the 0.2 x 0.2 rest of the step mirrored.
    const Vector3f v = system.GetParticles().velocity[0];
    const Vector3f p = system.GetParticles().position[0];
    EXPECT_NEAR(v.x, 10.0f, 1e-4f);
    EXPECT_NEAR(v.y, 10.0f, 1e-4f);
    EXPECT_NEAR(p.x, 0.2f, 1e-5f);
    EXPECT_NEAR(p.y, 0.21f, 1e-5f);
}

TEST_F(CollisionPlanesTest, ASlowLeaverDiesAndEnergyLossKillsAtTheSecondHit)
{
    {
        ParticleSystem& system = NewCollidingSystem({NewPlane(Vector3f::zero, Quaternionf(0, 0, 0, 1))});
        system.GetCollisionModule().SetBounce(0.0f); // only the tangential 0.5 stays
        system.GetCollisionModule().SetMinKillSpeed(1.0f);
        AddParticle(system, Vector3f(0, 0.01f, 0), Vector3f(0.5f, -10, 0));
        RunFrame(0.02f);
        EXPECT_EQ(system.GetParticles().array_size(), 0u);
    }
    {
        // Between a floor and a ceiling 1 apart: hits at the first frame and
        // about 0.1 s later; each takes half the start lifetime of 1.2.
        ParticleSystem& system = NewCollidingSystem(
            {NewPlane(Vector3f::zero, Quaternionf(0, 0, 0, 1)), NewPlane(Vector3f(0, 1, 0), Quaternionf(1, 0, 0, 0))});
        system.GetCollisionModule().SetEnergyLoss(0.5f);
        AddParticle(system, Vector3f(0, 0.05f, 0), Vector3f(0, -10, 0), 1.2f, 1.2f);
        RunFrame(0.02f);
        ASSERT_EQ(system.GetParticles().array_size(), 1u);
        EXPECT_NEAR(system.GetParticles().lifetime[0], 1.2f - 0.02f - 0.6f, 1e-5f);
        for (int frame = 0; frame < 6; ++frame)
            RunFrame(0.02f);
        EXPECT_EQ(system.GetParticles().array_size(), 0u);
    }
}
TEST_F(CollisionPlanesTest, ACollisionBurstOfTenSpawnsTenPerHit)
{
    ParticleSystem& child = NewSystem("Sparks");
    child.SetSimulationSpace(1);
    child.SetEmissionRate(0.0f);
    child.SetStartLifetime(100.0f);
    child.SetStartSpeed(0.0f);
    child.GetShapeModule().SetEnabled(false);
    EmissionData& emission = child.GetEmissionModule().GetData();
    emission.burstCount = 1;
    emission.burstTime[0] = 0.0f;
    emission.burstParticleCount[0] = 10;

    ParticleSystem& system = NewCollidingSystem({NewPlane(Vector3f::zero, Quaternionf(0, 0, 0, 1))});
    system.GetSubModule().SetSubEmitter(2, PPtr<ParticleSystem>(&child)); // the first collision slot
    system.GetSubModule().SetEnabled(true);
    AddParticle(system, Vector3f(0, 0.01f, 0), Vector3f(0, -10, 0));
    AddParticle(system, Vector3f(3, 0.01f, 0), Vector3f(0, -10, 0));
    RunFrame(0.02f);
    RunFrame(0.02f); // the queued events reach the child at the frame's end
    EXPECT_EQ(child.GetParticleCount(), 20);
}
} // namespace collisionmoduletests
