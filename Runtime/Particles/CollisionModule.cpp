/*
 * Prepares collision planes for particles and caches surfaces already found. PreparePlanes turns
 * the assigned transforms into normalized planes in simulation space. The cache hashes a
 * position's cell and a direction's dominant axis into one key, which Find and Insert both probe
 * for in a power-of-two table. A lookup matches an insertion only if both use the same voxel size,
 * because the size enters the key through the cell coordinates.
 */
#include "Runtime/Particles/CollisionModule.h"

#include <cmath>
#include <cstring>

namespace
{
inline float ClampCollisionValue(float v, float low, float high)
{
    // NaN fails the first comparison and comes out as low.
    return v >= low ? (v > high ? high : v) : low;
}
} // namespace

void CollisionModule::CheckConsistency()
{
    m_Dampen = ClampCollisionValue(m_Dampen, 0.0f, 1.0f);
    m_Bounce = ClampCollisionValue(m_Bounce, 0.0f, 2.0f);
    m_EnergyLossOnCollision = ClampCollisionValue(m_EnergyLossOnCollision, 0.0f, 1.0f);
    if (!(m_ParticleRadius >= 0.01f))
        m_ParticleRadius = 0.01f;
}

void CollisionModule::PreparePlanes(bool localSpace, const Matrix4x4f& worldToLocal)
{
    // Rebuilt from scratch on each call. Unresolved transforms are skipped, so an index into the
    // prepared planes need not equal the plane's slot.
    m_PreparedPlanes.clear();
    for (int i = 0; i < kPlaneCount; ++i)
    {
        Transform* transform = m_Planes[i];
        if (!transform)
            continue;
        Vector3f p = transform->GetPosition();
        // The plane faces along the transform's up axis and passes through its position.
        Vector3f n = RotateVectorByQuaternion(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        if (localSpace)
        {
            p = worldToLocal.MultiplyPoint3(p);
            n = worldToLocal.MultiplyVector3(n);
        }
        // The matrix may scale the normal, so the distance is taken with the unnormalized one and
        // both are divided by the same length. For n = (0, 2, 0) and p = (0, 3, 0), distance -6
        // and length 2 give (0, 1, 0) and -3.
        float distance = -Dot(n, p);
        const float length = Magnitude(n);
        if (!(length > 0.0f))
            continue;
        m_PreparedPlanes.push_back(ParticleCollisionPlane {n / length, distance / length, 0, 0});
    }
}

uint64_t MurmurHash64A(const void* data, int length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    uint64_t h = seed ^ (uint64_t(length) * m);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    const int blocks = length / 8;
    for (int i = 0; i < blocks; ++i)
    {
        uint64_t k;
        // memcpy reads the block without needing aligned data; the word takes the machine's byte
        // order.
        std::memcpy(&k, bytes + 8 * i, 8);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    const unsigned char* tail = bytes + 8 * blocks;
    // The remaining 1 to 7 bytes fall through from the highest down to a single multiply; a length
    // divisible by 8 skips it all. The 12-byte cell key takes one block and enters at case 4.
    switch (length & 7)
    {
    case 7: h ^= uint64_t(tail[6]) << 48; [[fallthrough]];
    case 6: h ^= uint64_t(tail[5]) << 40; [[fallthrough]];
    case 5: h ^= uint64_t(tail[4]) << 32; [[fallthrough]];
    case 4: h ^= uint64_t(tail[3]) << 24; [[fallthrough]];
    case 3: h ^= uint64_t(tail[2]) << 16; [[fallthrough]];
    case 2: h ^= uint64_t(tail[1]) << 8; [[fallthrough]];
    case 1:
        h ^= uint64_t(tail[0]);
        h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

namespace
{
// floor(value) as a 32-bit integer, false outside that range (or NaN).
bool CellCoordinate(float value, int32_t& out)
{
    // The floor of a float is a float: the range test is exact in floats.
    const float f = std::floor(value);
    // The upper bound is exclusive because 2^31 itself does not fit, and converting an
    // out-of-range float would be undefined.
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
        return false;
    out = int32_t(f);
    return true;
}

uint32_t DirectionBucket(const Vector3f& u)
{
    const float ax = std::fabs(u.x), ay = std::fabs(u.y), az = std::fabs(u.z);
    // Ties go to x, then y: (0.5, -0.5, 0) gives 0. A zero vector ends in bucket 1.
    if (ay <= ax && ax >= az)
        return u.x > 0.0f ? 0u : 1u;
    if (ay >= az)
        return u.y > 0.0f ? 2u : 3u;
    return u.z > 0.0f ? 4u : 5u;
}
} // namespace

bool ParticleCollisionPlaneCache::Key(const Vector3f& position, const Vector3f& direction, float voxelSize,
                                      uint64_t& key)
{
    int32_t cell[3];
    // Cells are four times as tall in y. At voxel size 0.5, (1.2, 1.2, -0.1) falls in cell (2, 0,
    // -1); floor keeps the cells on either side of zero apart.
    if (!CellCoordinate(position.x / voxelSize, cell[0]) || !CellCoordinate(position.y / (4.0f * voxelSize), cell[1]) ||
        !CellCoordinate(position.z / voxelSize, cell[2]))
        return false;
    unsigned char bytes[12];
    std::memcpy(bytes, cell, sizeof(bytes));
    key = MurmurHash64A(bytes, 12, kSeed) ^ uint64_t(DirectionBucket(direction));
    return true;
}

bool ParticleCollisionPlaneCache::Find(const Vector3f& position, const Vector3f& direction, float voxelSize,
                                       ParticleCollisionPlane& out) const
{
    uint64_t key;
    // The empty check comes first because a size of 0 would wrap the mask around.
    if (m_Slots.empty() || !Key(position, direction, voxelSize, key))
        return false;
    const size_t mask = m_Slots.size() - 1;
    // The loop ends because at least half the slots are unused, and since entries are never
    // removed, an unused slot proves the key absent.
    for (size_t i = size_t(key) & mask;; i = (i + 1) & mask)
    {
        const Slot& slot = m_Slots[i];
        if (!slot.used)
            return false;
        if (slot.key == key)
        {
            out = slot.plane;
            return true;
        }
    }
}

void ParticleCollisionPlaneCache::Grow()
{
    std::vector<Slot> old;
    old.swap(m_Slots);
    // Sizes stay powers of two, as the masks require. Entries must be placed anew because their
    // start slot depends on the mask.
    m_Slots.assign(old.empty() ? 64 : old.size() * 2, Slot {0, {}, false});
    const size_t mask = m_Slots.size() - 1;
    for (const Slot& slot : old)
        if (slot.used)
        {
            size_t i = size_t(slot.key) & mask;
            while (m_Slots[i].used)
                i = (i + 1) & mask;
            m_Slots[i] = slot;
        }
}

bool ParticleCollisionPlaneCache::Insert(const Vector3f& position, const Vector3f& direction,
                                         const ParticleCollisionPlane& plane, float voxelSize)
{
    uint64_t key;
    if (!Key(position, direction, voxelSize, key))
        return false;
    // Growth comes before the mask is taken, and also creates the first 64 slots. The 33rd entry
    // would need 66 slots, so the table doubles to 128.
    if (2 * (m_Count + 1) > m_Slots.size())
        Grow();
    const size_t mask = m_Slots.size() - 1;
    size_t i = size_t(key) & mask;
    while (m_Slots[i].used && m_Slots[i].key != key)
        i = (i + 1) & mask;
    // Overwriting an existing key leaves the count alone.
    if (!m_Slots[i].used)
        ++m_Count;
    m_Slots[i] = Slot {key, plane, true};
    return true;
}
