// The collision module: planes prepared from transforms, the damped
// reflection against them with its kill rules, and the plane cache's keys
// against MurmurHash64A written out here byte by byte.

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/RaycastInterface.h"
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
        // Bytes are gathered from the highest down, so the block is read as little-endian whatever
        // the byte order of the host.
        for (int b = 7; b >= 0; --b)
            k = (k << 8) | data[i + b];
        k *= m;
        k ^= k >> 47;
        k *= m;
        h ^= k;
        h *= m;
    }
    const int rest = length - i;
    // A length that is a multiple of 8 skips this multiplication as well as the bytes; a key of 12
    // bytes runs one block and a tail of 4.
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

// Lays the three cell coordinates out as 12 little-endian bytes, negative ones in two's
// complement, and hashes them. The bucket is XORed in after the hash, so the six directions of one
// cell differ only in the key's lowest three bits.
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
    // The direction's largest component picks the bucket, two per axis with the negative side
    // second: (-1, 0.5, 0) gives 1 and (0, 0.5, -3) gives 5. Coordinates are floored, not
    // truncated: z -0.3 with voxel 0.5 is cell -1. Cells are four voxels tall in y, so y -0.1 with
    // voxel 1 is cell -1 and y 2.1 with voxel 0.5 is cell 1.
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
    // Length 0 runs neither loop, 7 only the tail, 8 only a block, and 29, the whole text, three
    // blocks and a tail of 5.
    for (int length : {0, 1, 7, 8, 12, 13, 29})
        EXPECT_EQ(MurmurHash64A(text, length, 42), HandMurmur64A(text, length, 42)) << length;
}

TEST(PlaneCacheTest, CellsWithoutIntegerCoordinatesAreNotCached)
{
    ParticleCollisionPlaneCache cache;
    const ParticleCollisionPlane plane {{0, 1, 0}, 0.0f, 5, 5};
    uint64_t key;
    // 1 / 0 is infinite, which has no cell.
    EXPECT_FALSE(ParticleCollisionPlaneCache::Key({1, 1, 1}, {0, 1, 0}, 0.0f, key));
    EXPECT_FALSE(ParticleCollisionPlaneCache::Key({0, 0, 0}, {0, 1, 0}, 0.0f, key)); // 0 / 0
    // 3e38 / 0.5 overflows a float to infinity.
    EXPECT_FALSE(ParticleCollisionPlaneCache::Key({3e38f, 0, 0}, {0, 1, 0}, 0.5f, key));
    // Here the quotient, 2e20, is finite but far outside the 32-bit range of a cell coordinate.
    // The insert has to report the refusal and leave the cache empty.
    EXPECT_FALSE(cache.Insert({1e20f, 0, 0}, {0, 1, 0}, plane, 0.5f));
    EXPECT_EQ(cache.Size(), 0u);
    ASSERT_TRUE(cache.Insert({0.1f, 0.1f, 0.1f}, {0, -1, 0}, plane, 0.5f));
    ParticleCollisionPlane found {};
    EXPECT_TRUE(cache.Find({0.4f, 1.9f, 0.4f}, {0, -2, 0}, 0.5f, found)); // same cell, same bucket
    EXPECT_EQ(found.colliderInstanceID, 5);
    // The opposite direction is another bucket, so a plane met from above is not returned to a
    // particle coming from below.
    EXPECT_FALSE(cache.Find({0.4f, 1.9f, 0.4f}, {0, 2, 0}, 0.5f, found));
    // x 0.6 / 0.5 lies in cell 1, next to the cell that was filled.
    EXPECT_FALSE(cache.Find({0.6f, 0.1f, 0.1f}, {0, -1, 0}, 0.5f, found));
}

TEST(PlaneCacheTest, ThousandsOfCellsStayFindableAndAnInsertOverwritesItsCell)
{
    ParticleCollisionPlaneCache cache;
    // The index is spread over a grid 70 cells wide, i % 70 in x and i / 70 in z, so no two
    // inserts share a cell and the size must equal the number of inserts.
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(cache.Insert({float(i % 70), 0.0f, float(i / 70)}, {0, -1, 0},
                                 ParticleCollisionPlane {{0, 1, 0}, float(i), i, i}, 1.0f));
    EXPECT_EQ(cache.Size(), 5000u);
    for (int i = 0; i < 5000; i += 7)
    {
        ParticleCollisionPlane found {};
        // The query is moved off the inserted point but stays inside its cell: half a voxel in x
        // and z, and 3.9 of the 4 units a cell is tall in y.
        ASSERT_TRUE(cache.Find({float(i % 70) + 0.5f, 3.9f, float(i / 70) + 0.5f}, {0, -5, 0}, 1.0f, found)) << i;
        EXPECT_EQ(found.colliderInstanceID, i);
    }
    // (0.5, 0.5, 0.5) falls in the cell of i = 0, so the entry is replaced and the size does not
    // grow.
    cache.Insert({0.5f, 0.5f, 0.5f}, {0, -1, 0}, ParticleCollisionPlane {{0, 1, 0}, 0.0f, -7, -7}, 1.0f);
    EXPECT_EQ(cache.Size(), 5000u);
    ParticleCollisionPlane found {};
    ASSERT_TRUE(cache.Find({0.0f, 0.0f, 0.0f}, {0, -1, 0}, 1.0f, found));
    EXPECT_EQ(found.colliderInstanceID, -7);
    EXPECT_FALSE(cache.Find({0.0f, 0.0f, 0.0f}, {1, 0, 0}, 1.0f, found));
}

// The tests step 0.02 s at a time, so a speed of 10 covers 0.2 per frame and the expected places
// can be worked out by hand.
class CollisionPlanesTest : public ParticleTest
{
protected:
    // A playing world-space system that emits nothing by itself, colliding
    // with the planes of the given transforms.
    ParticleSystem& NewCollidingSystem(std::initializer_list<Transform*> planes)
    {
        ParticleSystem& system = NewSystem();
        // In world space the particles' stored positions can be compared directly with the planes'
        // coordinates.
        system.SetSimulationSpace(1);
        system.SetEmissionRate(0.0f);
        CollisionModule& collision = system.GetCollisionModule();
        collision.SetEnabled(true);
        int i = 0;
        // A null transform still uses up its slot number; the planes after it keep their places in
        // the list.
        for (Transform* plane : planes)
            collision.SetPlane(i++, plane);
        system.Play();
        return system;
    }
    // The plane's normal is the transform's y axis: the rotation (0, 0, 0, 1) faces up, and (1, 0,
    // 0, 0), a half turn around x, faces down.
    Transform* NewPlane(const Vector3f& position, const Quaternionf& rotation)
    {
        Kavio::GameObject* go = CreateGameObject("Plane", "Transform", nullptr);
        Transform* transform = go->QueryTransform();
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        return transform;
    }
    // `lifetime` is what the particle has left and `startLifetime` what it was born with; energy
    // loss is taken as a share of the latter, so tests of it set both.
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
    // Two slots were set, one of them null, and only the real transform yields a plane.
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_NEAR(planes[0].normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(planes[0].normal.y, -1.0f, 1e-6f);
    EXPECT_NEAR(planes[0].distance, 2.0f, 1e-6f); // -(n . p) = -(-1 x 2)

    // A particle rising through it comes back down.
    AddParticle(system, Vector3f(0, 1.99f, 0), Vector3f(0, 10, 0));
    // Without the plane the step would end at 1.99 + 0.2 = 2.19, beyond the plane at 2.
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
    // Both speeds come back whole because the module's default settings take nothing from the
    // tangential part and return all of the normal part.
    EXPECT_NEAR(v.x, 10.0f, 1e-4f);
    EXPECT_NEAR(v.y, 10.0f, 1e-4f);
    EXPECT_NEAR(p.x, 0.2f, 1e-5f);
    // The particle touches at its radius, not at its centre: it starts in contact at 0.01, so the
    // full 0.2 of the step is turned upwards, giving 0.21.
    EXPECT_NEAR(p.y, 0.21f, 1e-5f);
}

TEST_F(CollisionPlanesTest, ASlowLeaverDiesAndEnergyLossKillsAtTheSecondHit)
{
    {
        ParticleSystem& system = NewCollidingSystem({NewPlane(Vector3f::zero, Quaternionf(0, 0, 0, 1))});
        system.GetCollisionModule().SetBounce(0.0f); // only the tangential 0.5 stays
        // The 0.5 left after the hit is below this limit of 1, so the particle dies at once
        // although almost 5 s of its lifetime remain.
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
        // The particle has 0.58 s left and six frames age it by only 0.12 s, so its death here
        // must come from the ceiling: the second hit takes another 0.6, more than is left.
        for (int frame = 0; frame < 6; ++frame)
            RunFrame(0.02f);
        EXPECT_EQ(system.GetParticles().array_size(), 0u);
    }
}
TEST_F(CollisionPlanesTest, ACollisionBurstOfTenSpawnsTenPerHit)
{
    ParticleSystem& child = NewSystem("Sparks");
    child.SetSimulationSpace(1);
    // With no steady rate, the count at the end comes from bursts alone; the lifetime of 100 keeps
    // those particles alive until they are counted.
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
    // Both particles hit in this frame and leave upwards, so the next frame adds no third hit: 2
    // hits of 10 particles make 20.
    RunFrame(0.02f);
    RunFrame(0.02f); // the queued events reach the child at the frame's end
    EXPECT_EQ(child.GetParticleCount(), 20);
}

// The ground y = 0 facing up, one static collider (id 77) on layer 0: a
// segment hits where it crosses from above. Counts what it is asked.
struct GroundBatch : RaycastInterface
{
    int BatchIntersect(const dynamic_array<BatchedRaycast>& segments, BatchedRaycastResult* out, int layerMask,
                       bool staticOnly) override
    {
        ++batches;
        traced += int(segments.size());
        lastStaticOnly = staticOnly;
        lastSegments.assign(segments.begin(), segments.end());
        // The ground is on layer 0, so a mask without bit 0 hits nothing.
        if (!(layerMask & 1))
            return 0;
        int written = 0;
        for (size_t i = 0; i < segments.size(); ++i)
        {
            const float y0 = segments[i].from[1], y1 = segments[i].to[1];
            // Only a downward crossing counts, as the ground has no underside. The test also keeps
            // y0 - y1 above 0 for the division that follows.
            if (!(y0 > 0.0f && y1 <= 0.0f))
                continue;
            // The fraction of the segment at which y reaches 0: from 0.5 to -1.5 it is 0.5 / 2 =
            // 0.25.
            const float t = y0 / (y0 - y1);
            const float x = segments[i].from[0] + (segments[i].to[0] - segments[i].from[0]) * t;
            const float z = segments[i].from[2] + (segments[i].to[2] - segments[i].from[2]) * t;
            // Misses write nothing, so the results are packed and each carries the index of its
            // segment; the caller cannot pair them by position.
            out[written++] = BatchedRaycastResult {int(i), RaycastHitRecord {{x, 0.0f, z}, {0, 1, 0}, 77, 77}};
        }
        return written;
    }
    // Single rays miss, so a bounce seen in these tests has come through the batch call.
    bool Raycast(const Ray&, float, int, RaycastHitRecord&) override { return false; }
    // `batches` and `traced` add up over the whole test, while the `last` members describe the
    // latest call only.
    int batches = 0;
    int traced = 0;
    bool lastStaticOnly = false;
    std::vector<BatchedRaycast> lastSegments;
};

class CollisionWorldTest : public CollisionPlanesTest
{
protected:
    void TearDown() override
    {
        // The service is a global pointer to a member of this fixture. It is cleared before the
        // fixture goes, or later tests would call into a dead object, and the test that needs the
        // service absent would find one.
        SetRaycastInterface(nullptr);
        CollisionPlanesTest::TearDown();
    }
    // Quality 0 traces the particle's own step against moving colliders too; quality 1 traces
    // longer probes against static colliders, within a budget, and reuses the planes it has
    // cached.
    ParticleSystem& NewWorldSystem(int quality)
    {
        ParticleSystem& system = NewCollidingSystem({});
        system.GetCollisionModule().SetType(CollisionModule::kTypeWorld);
        system.GetCollisionModule().SetQuality(quality);
        return system;
    }
    GroundBatch m_Ground;
};

TEST_F(CollisionWorldTest, ATracedStepBouncesOffTheColliderAndRecordsItsEvent)
{
    SetRaycastInterface(&m_Ground);
    ParticleSystem& system = NewWorldSystem(0);
    system.GetCollisionModule().SetCollisionMessages(true);
    // From y 0.01 at (0, -10, 0) for 0.02 s: moved to -0.19, the step's
    // segment (0, 0.01, 0) .. (0, -0.19, 0) crosses the ground at t = 0.05.
    AddParticle(system, Vector3f(0, 0.01f, 0), Vector3f(0, -10, 0));
    RunFrame(0.02f);
    EXPECT_EQ(m_Ground.batches, 1);
    EXPECT_FALSE(m_Ground.lastStaticOnly);
    ASSERT_EQ(m_Ground.lastSegments.size(), 1u);
    EXPECT_NEAR(m_Ground.lastSegments[0].from[1], 0.01f, 1e-6f);
    EXPECT_NEAR(m_Ground.lastSegments[0].to[1], -0.19f, 1e-6f);
    // Contact H = (0, 0.00001, 0); the 0.19 below it mirrored above it.
    ASSERT_EQ(system.GetParticles().array_size(), 1u);
    // The contact sits 0.00001 above the ground, so the step ends 0.19001 below it and is mirrored
    // to 0.00001 + 0.19001 = 0.19002.
    EXPECT_NEAR(system.GetParticles().position[0].y, 0.19f + 2e-5f, 1e-5f);
    EXPECT_NEAR(system.GetParticles().velocity[0].y, 10.0f, 1e-4f);
    const dynamic_array<ParticleCollisionEvent>& events = system.GetParticles().collisionEvents.GetReadBuffer();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].colliderInstanceID, 77);
    EXPECT_EQ(events[0].data.colliderInstanceID, 77);
    EXPECT_NEAR(events[0].data.intersection.y, 1e-5f, 1e-6f);
    EXPECT_EQ(events[0].data.normal, Vector3f(0, 1, 0));
    // The event keeps the velocity of the impact, -10, not the +10 the particle leaves with.
    EXPECT_NEAR(events[0].data.velocity.y, -10.0f, 1e-4f);

    // Turning the messages off drops the kept events at the next update.
    system.GetCollisionModule().SetCollisionMessages(false);
    // The particle is rising and makes no new hit, so both buffers can only be empty if the old
    // events were dropped.
    RunFrame(0.02f);
    EXPECT_EQ(system.GetParticles().collisionEvents.GetReadBuffer().size(), 0u);
    EXPECT_EQ(system.GetParticles().collisionEvents.GetWriteBuffer().size(), 0u);
}

TEST_F(CollisionWorldTest, WithoutTheRaycastServiceWorldModeDoesNothing)
{
    ParticleSystem& system = NewWorldSystem(0);
    AddParticle(system, Vector3f(0, 0.01f, 0), Vector3f(0, -10, 0));
    RunFrame(0.02f);
    ASSERT_EQ(system.GetParticles().array_size(), 1u);
    // The step ends where free flight takes it, 0.01 - 0.2 = -0.19.
    EXPECT_NEAR(system.GetParticles().position[0].y, -0.19f, 1e-5f);
}

TEST_F(CollisionWorldTest, MediumQualityWithoutBudgetNeverTracesAndUsesOnlyCachedPlanes)
{
    SetRaycastInterface(&m_Ground);
    m_Quality.budget = 0;
    ParticleSystem& system = NewWorldSystem(1);
    AddParticle(system, Vector3f(0.1f, 0.01f, 0.1f), Vector3f(0, -10, 0));
    RunFrame(0.02f);
    EXPECT_EQ(m_Ground.traced, 0);
    EXPECT_EQ(system.GetCollisionModule().GetPlaneCache().Size(), 0u);
    ASSERT_EQ(system.GetParticles().array_size(), 1u);
    EXPECT_NEAR(system.GetParticles().position[0].y, -0.19f, 1e-5f); // nothing cached: no collision

    // With a budget the particle is traced, static colliders only, along a
    // probe of 4 x voxel size from its previous place; the plane is cached.
    m_Quality.budget = 256;
    // The particle of the first part is removed, so the one added next is the only candidate for
    // tracing and the counts below belong to it.
    system.GetParticles().Resize(0);
    AddParticle(system, Vector3f(0.1f, 0.5f, 0.1f), Vector3f(0, -30, 0)); // moves to y -0.1
    RunFrame(0.02f);
    EXPECT_EQ(m_Ground.traced, 1);
    EXPECT_TRUE(m_Ground.lastStaticOnly);
    ASSERT_EQ(m_Ground.lastSegments.size(), 1u);
    EXPECT_NEAR(m_Ground.lastSegments[0].from[1], 0.5f, 1e-5f);
    // The probe is 2 long and ends at -1.5, well past the step's own end at -0.1.
    EXPECT_NEAR(m_Ground.lastSegments[0].to[1], 0.5f - 4.0f * 0.5f, 1e-5f);
    EXPECT_EQ(system.GetCollisionModule().GetPlaneCache().Size(), 1u);
    ASSERT_EQ(system.GetParticles().array_size(), 1u);
    // The traced plane is used in the same frame, not only by later particles.
    EXPECT_GT(system.GetParticles().velocity[0].y, 0.0f);

    // Back to no budget: a particle falling through the same cell (y
    // cells are 2 tall) in the same direction finds the cached ground.
    m_Quality.budget = 0;
    system.GetParticles().Resize(0);
    AddParticle(system, Vector3f(0.2f, 0.5f, 0.2f), Vector3f(0, -30, 0));
    RunFrame(0.02f);
    // `traced` is still the 1 from the frame before, so this bounce used the cached plane and no
    // new segment.
    EXPECT_EQ(m_Ground.traced, 1);
    ASSERT_EQ(system.GetParticles().array_size(), 1u);
    EXPECT_GT(system.GetParticles().velocity[0].y, 0.0f);
    EXPECT_GT(system.GetParticles().position[0].y, 0.0f);

    // A particle standing still makes no cache entry (its probe is empty).
    m_Quality.budget = 256;
    system.GetParticles().Resize(0);
    // x and z 10 lie in a cell not used so far; an entry for this particle would raise the size to
    // 2.
    AddParticle(system, Vector3f(10.0f, 0.5f, 10.0f), Vector3f::zero);
    RunFrame(0.02f);
    EXPECT_EQ(system.GetCollisionModule().GetPlaneCache().Size(), 1u);
}

TEST_F(CollisionWorldTest, ABudgetSmallerThanTheSystemSweepsItOverSeveralFrames)
{
    SetRaycastInterface(&m_Ground);
    m_Quality.budget = 2;
    ParticleSystem& system = NewWorldSystem(1);
    // The particles rise from y 5 and never meet the ground, so no plane is cached that could
    // spare one its trace; the lifetime of 100 keeps all five in the sweep.
    for (int i = 0; i < 5; ++i)
        AddParticle(system, Vector3f(float(i) * 10.0f, 5.0f, 0), Vector3f(0, 1, 0), 100.0f, 100.0f);
    std::vector<uint32_t> firsts;
    for (int frame = 0; frame < 4; ++frame)
    {
        RunFrame(0.02f);
        // Five particles at two per frame take 2, 2 and 1: the frame that reaches the end does not
        // spend its spare budget on the start of the list.
        ASSERT_EQ(m_Ground.lastSegments.size(), frame == 2 ? 1u : 2u) << frame;
        // `userData` carries the index of the particle the segment was made for.
        firsts.push_back(m_Ground.lastSegments[0].userData);
    }
    // Particles 0-1, 2-3, 4, then from the start again.
    EXPECT_EQ(firsts, (std::vector<uint32_t> {0, 2, 4, 0}));
}
} // namespace collisionmoduletests
