// The stored ParticleSystem typed here byte by byte from its layout, in both
// byte orders: the read-only state's four bools without alignment, then the
// sixteen module nodes, each starting with "enabled" and its alignment.

#include <gtest/gtest.h>

#include "Runtime/Particles/Tests/ParticleTestFixture.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace HandTypedBytes;
using namespace particletest;

namespace storedformtests
{
Bytes U8(uint8_t v)
{
    return Bytes {v};
}
Bytes Pad(int n)
{
    return Bytes(size_t(n), 0);
}
// "enabled" and the alignment after it.
Bytes Enabled(bool on)
{
    return Join({U8(on ? 1 : 0), Pad(3)});
}
Bytes PPtrNone(bool big)
{
    return Join({I32(0, big), I32(0, big)});
}
// An AnimationCurve: the key count, the keys (time, value, in, out), the
// two infinity modes (2: clamp).
Bytes Curve(bool big, std::initializer_list<std::pair<float, float>> keys)
{
    Bytes out = I32(int32_t(keys.size()), big);
    for (const auto& key : keys)
        out = Join({out, Floats({key.first, key.second, 0.0f, 0.0f}, big)});
    return Join({out, I32(2, big), I32(2, big)});
}
// A MinMaxCurve: scalar, maxCurve, minCurve, the SInt16 state and two bytes
// of alignment.
Bytes MinMax(bool big, float scalar, int state = 0, float maxValue = 1.0f, float minValue = 0.0f)
{
    return Join({F32(scalar, big), Curve(big, {{0.0f, maxValue}, {1.0f, maxValue}}),
                 Curve(big, {{0.0f, minValue}, {1.0f, minValue}}), U16(uint16_t(state), big), Pad(2)});
}
// "GradientNEW": eight colours (bytes r, g, b, a in either order), eight
// colour times and eight alpha times (UInt16), the two counts, alignment.
Bytes WhiteGradient(bool big)
{
    Bytes out;
    for (int i = 0; i < 8; ++i)
        out = Join({out, Bytes {255, 255, 255, 255}});
    for (int times = 0; times < 2; ++times)
    {
        out = Join({out, U16(0, big), U16(65535, big)});
        for (int i = 2; i < 8; ++i)
            out = Join({out, U16(0, big)});
    }
    return Join({out, U8(2), U8(2), Pad(2)});
}
// A MinMaxGradient: two gradients, minColor, maxColor, the state, alignment.
Bytes Colors(bool big, Bytes maxColor, int state)
{
    return Join({WhiteGradient(big), WhiteGradient(big), Bytes {0, 0, 0, 255}, maxColor, U16(uint16_t(state), big),
                 Pad(2)});
}

// The values a system is typed with; the read validates some of them.
struct Stored
{
    float lengthInSec = 0.0f;     // read as 0.1
    float startLifetime = 0.01f;  // read as 0.05
    float startSpeed = -2.0f;
    float rate = 7.0f;
    float radius = 2.5f;
    float sizeScalar = 0.75f;
    int tilesX = 3;
    float multiplier = 0.25f;
    float dampen = 0.5f;
    float sizeRangeX = 2.0f;      // with y 1: read as 0.999
    float rotationRangeY = 1.0f;  // with x 1: read as 1.001
    float colorRangeX = 2.0f;     // with y 2: read as 1.999
    float cycles = 2.7f;          // read as 2
    int quality = 2;
    float voxelSize = 0.75f;
};

Bytes StoredSystem(bool big, const Stored& s)
{
    return Join({
        PPtrNone(big), // m_GameObject
        // The read-only state: three floats, the seed, four bools, no alignment.
        F32(s.lengthInSec, big), F32(0.5f, big), F32(2.0f, big), U32(77u, big), U8(1), U8(0), U8(1), U8(0),
        // InitialModule
        Enabled(true), MinMax(big, s.startLifetime), MinMax(big, s.startSpeed), Colors(big, {10, 20, 30, 40}, 0),
        MinMax(big, 0.5f), MinMax(big, 0.25f), F32(0.5f, big), F32(0.1f, big), I32(321, big),
        // ShapeModule: type, radius, angle, length, box, placement, mesh, random direction.
        Enabled(false), I32(5, big), F32(s.radius, big), F32(30.0f, big), F32(4.0f, big), Floats({1, 2, 3}, big),
        I32(1, big), PPtrNone(big), U8(1), Pad(3),
        // EmissionModule: type, rate, the counts before the times, the burst count.
        Enabled(true), I32(0, big), MinMax(big, s.rate), U16(11, big), U16(12, big), U16(13, big), U16(14, big),
        Floats({0.5f, 1.0f, 1.5f, 2.0f}, big), U8(2), Pad(3),
        Enabled(true), MinMax(big, s.sizeScalar),                     // SizeModule
        Enabled(false), MinMax(big, 3.0f),                            // RotationModule
        Enabled(true), Colors(big, {1, 2, 3, 4}, 2),                  // ColorModule
        // UVModule: curve, tiles, type, row, cycles, random row.
        Enabled(false), MinMax(big, 1.0f), I32(s.tilesX, big), I32(2, big), I32(1, big), I32(1, big),
        F32(s.cycles, big), U8(0), Pad(3),
        Enabled(true), MinMax(big, 1.0f), MinMax(big, 2.0f), MinMax(big, 3.0f), U8(1), Pad(3), // VelocityModule
        Enabled(false), MinMax(big, 4.0f), MinMax(big, 5.0f), MinMax(big, 6.0f), U8(0), U8(1), Pad(2), // ForceModule
        Enabled(true), F32(s.multiplier, big),                        // ExternalForcesModule
        // ClampVelocityModule: four limits, separate axis, world space, alignment, dampen.
        Enabled(false), MinMax(big, 1.0f), MinMax(big, 1.0f), MinMax(big, 1.0f), MinMax(big, 9.0f), U8(1), U8(0),
        Pad(2), F32(s.dampen, big),
        Enabled(true), MinMax(big, 1.0f), F32(s.sizeRangeX, big), F32(1.0f, big),           // SizeBySpeedModule
        Enabled(false), MinMax(big, 1.0f), F32(1.0f, big), F32(s.rotationRangeY, big),      // RotationBySpeedModule
        Enabled(true), Colors(big, {9, 9, 9, 9}, 0), F32(s.colorRangeX, big), F32(2.0f, big), // ColorBySpeedModule
        // CollisionModule: type, six planes, five floats, the layer mask,
        // quality, voxel size and the messages flag, which the Sub module's
        // "enabled" byte follows directly.
        Enabled(false), I32(1, big), PPtrNone(big), PPtrNone(big), PPtrNone(big), PPtrNone(big), PPtrNone(big),
        PPtrNone(big), Floats({0.25f, 1.5f, 0.5f, 0.0f, 0.02f}, big), U32(0x00FF00FFu, big), I32(s.quality, big),
        F32(s.voxelSize, big), U8(1),
        U8(1), Pad(2), PPtrNone(big), PPtrNone(big), PPtrNone(big), PPtrNone(big), PPtrNone(big), PPtrNone(big),
    });
}

class StoredFormTest : public ParticleTest
{
protected:
    // A system of no game object, so that its stored reference is null.
    ParticleSystem& NewDetachedSystem()
    {
        Object* object = Object::Produce(ClassID::ParticleSystem, 0, kMemBaseObject, kCreateObjectDefault);
        object->Reset();
        return *static_cast<ParticleSystem*>(object);
    }
};

TEST_F(StoredFormTest, ASystemTypedByHandLoadsInBothByteOrdersAndWritesItsValidatedForm)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const Stored typed;
        const Bytes bytes = StoredSystem(big, typed);
        ParticleSystem& system = NewDetachedSystem();
        ASSERT_EQ(big ? ReadFromBytes<true>(bytes, system) : ReadFromBytes<false>(bytes, system), bytes.size());

        const ParticleSystemReadOnlyState& ro = system.GetReadOnlyState();
        EXPECT_EQ(ro.lengthInSec, 0.1f);
        EXPECT_EQ(ro.startDelay, 0.5f);
        EXPECT_EQ(ro.speed, 2.0f);
        EXPECT_EQ(ro.randomSeed, 77u);
        EXPECT_TRUE(ro.looping);
        EXPECT_FALSE(ro.prewarm);
        EXPECT_TRUE(ro.playOnAwake);
        EXPECT_FALSE(ro.moveWithTransform);

        InitialModule& initial = system.GetInitialModule();
        EXPECT_EQ(initial.GetLifeTimeCurve().scalar, 0.05f);
        EXPECT_EQ(initial.GetSpeedCurve().scalar, -2.0f);
        EXPECT_TRUE(initial.GetSpeedCurve().hasFastForm);
        EXPECT_EQ(initial.GetColor().maxColor, PackedColorRGBA(10, 20, 30, 40));
        EXPECT_EQ(initial.GetSizeCurve().scalar, 0.5f);
        EXPECT_EQ(initial.GetInheritVelocity(), 0.1f);
        EXPECT_EQ(initial.GetMaxNumParticles(), 321);

        EXPECT_EQ(system.GetShapeModule().GetType(), 5);
        EXPECT_EQ(system.GetShapeModule().GetRadius(), 2.5f);
        EXPECT_EQ(system.GetShapeModule().GetBoxSize(), Vector3f(1, 2, 3));
        EXPECT_TRUE(system.GetShapeModule().GetRandomDirection());

        const EmissionData& emission = system.GetEmissionModule().GetData();
        EXPECT_EQ(emission.rate.scalar, 7.0f);
        EXPECT_EQ(emission.burstCount, 2);
        EXPECT_EQ(emission.burstParticleCount[1], 12);
        EXPECT_EQ(emission.burstTime[1], 1.0f);

        EXPECT_TRUE(system.GetSizeModule().GetEnabled());
        EXPECT_EQ(system.GetSizeModule().GetCurve().scalar, 0.75f);
        EXPECT_FALSE(system.GetRotationModule().GetEnabled());
        EXPECT_EQ(system.GetColorModule().GetGradient().minMaxState, 2);
        int x = 0, y = 0;
        system.GetUVModule().GetNumTiles(x, y);
        EXPECT_EQ(x, 3);
        EXPECT_EQ(system.GetUVModule().GetCycles(), 2.0f);
        EXPECT_TRUE(system.GetVelocityModule().GetInWorldSpace());
        EXPECT_EQ(system.GetVelocityModule().GetZ().scalar, 3.0f);
        EXPECT_TRUE(system.GetForceModule().GetRandomizePerFrame());
        EXPECT_EQ(system.GetExternalForcesModule().GetMultiplier(), 0.25f);
        EXPECT_EQ(system.GetClampVelocityModule().GetMagnitude().scalar, 9.0f);
        EXPECT_EQ(system.GetClampVelocityModule().GetDampen(), 0.5f);
        EXPECT_TRUE(system.GetClampVelocityModule().GetSeparateAxis());
        EXPECT_FLOAT_EQ(system.GetSizeBySpeedModule().GetRange().x, 0.999f);
        EXPECT_FLOAT_EQ(system.GetRotationBySpeedModule().GetRange().y, 1.001f);
        EXPECT_TRUE(system.GetColorBySpeedModule().GetEnabled());
        EXPECT_FLOAT_EQ(system.GetColorBySpeedModule().GetRange().x, 1.999f);
        EXPECT_EQ(system.GetColorBySpeedModule().GetRange().y, 2.0f);
        const CollisionModule& collision = system.GetCollisionModule();
        EXPECT_EQ(collision.GetType(), 1);
        EXPECT_EQ(collision.GetBounce(), 1.5f);
        EXPECT_EQ(collision.GetParticleRadius(), 0.02f);
        EXPECT_EQ(collision.GetCollidesWith().m_Bits, 0x00FF00FFu);
        EXPECT_EQ(collision.GetQuality(), 2);
        EXPECT_EQ(collision.GetVoxelSize(), 0.75f);
        EXPECT_TRUE(collision.GetCollisionMessages());
        EXPECT_TRUE(system.GetSubModule().GetEnabled());
        EXPECT_FALSE(system.GetState().supportsProcedural); // world space, and the Sub module
        EXPECT_TRUE(system.GetState().invalidateProcedural);

        // What the read leaves is written back in the same layout.
        Stored validated = typed;
        validated.lengthInSec = 0.1f;
        validated.startLifetime = 0.05f;
        validated.sizeRangeX = 1.0f - 0.001f;
        validated.rotationRangeY = 1.0f + 0.001f;
        validated.colorRangeX = 2.0f - 0.001f;
        validated.cycles = 2.0f;
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(system) : WriteToBytesInOrder<false>(system),
                  StoredSystem(big, validated));
        Object::Delete(&system);
    }
}

TEST_F(StoredFormTest, TheTypeTreeNamesTheSixteenModulesInOrderAndTheTolerantReaderReadsTheirFields)
{
    ParticleSystem& system = NewDetachedSystem();
    TypeTree tree;
    BuildTypeTree(system, tree);
    const char* const modules[] = {"InitialModule",        "ShapeModule",           "EmissionModule",
                                   "SizeModule",           "RotationModule",        "ColorModule",
                                   "UVModule",             "VelocityModule",        "ForceModule",
                                   "ExternalForcesModule", "ClampVelocityModule",   "SizeBySpeedModule",
                                   "RotationBySpeedModule", "ColorBySpeedModule",   "CollisionModule",
                                   "SubModule"};
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    ASSERT_EQ(names.size(), 1u + 8u + 16u);
    EXPECT_EQ(names[1], "lengthInSec");
    EXPECT_EQ(names[8], "moveWithTransform");
    auto child = std::next(tree.m_Children.begin(), 9);
    for (const char* module : modules)
    {
        EXPECT_EQ(child->m_Name, module);
        EXPECT_EQ(child->m_Type, module);
        EXPECT_EQ(child->m_Children.front().m_Name, "enabled");
        ++child;
    }
    EXPECT_EQ(std::next(tree.m_Children.begin(), 10)->m_Version, 2); // ShapeModule

    // Written by the engine, read back through the type tree.
    system.SetEmissionRate(42.0f);
    system.GetCollisionModule().SetQuality(1);
    const Bytes bytes = WriteToBytes(system);
    ParticleSystem& copy = NewDetachedSystem();
    EXPECT_EQ(SafeReadFromBytes(bytes, tree, copy), bytes.size());
    EXPECT_EQ(copy.GetEmissionRate(), 42.0f);
    EXPECT_EQ(copy.GetCollisionModule().GetQuality(), 1);
    EXPECT_EQ(copy.GetShapeModule().GetType(), ShapeModule::kCone);
    Object::Delete(&system);
    Object::Delete(&copy);
}

TEST_F(StoredFormTest, ShapeDataOfVersionOneReadAsAConeGetsARandomDirection)
{
    ParticleSystem& system = NewDetachedSystem();
    TypeTree tree;
    BuildTypeTree(system, tree);
    TypeTree& shape = *std::next(tree.m_Children.begin(), 10);
    ASSERT_EQ(shape.m_Name, "ShapeModule");
    shape.m_Version = 1;
    const Bytes bytes = WriteToBytes(system); // type 4, random direction off
    ParticleSystem& copy = NewDetachedSystem();
    SafeReadFromBytes(bytes, tree, copy);
    EXPECT_TRUE(copy.GetShapeModule().GetRandomDirection());
    Object::Delete(&system);
    Object::Delete(&copy);
}
// --- Module nodes typed by hand --------------------------------------------------------------------

// A reference as a stream outside a file stores it: the id, then a path id.
Bytes PPtrTo(int instanceID, bool big)
{
    return Join({I32(instanceID, big), I32(0, big)});
}

// ShapeModule: type 12, radius 0, angle 120, length -1, box (-1, 2, 3),
// placement 5, a mesh reference, random direction off.
Bytes StoredShape(bool big)
{
    return Join({Enabled(true), I32(12, big), F32(0.0f, big), F32(120.0f, big), F32(-1.0f, big),
                 Floats({-1.0f, 2.0f, 3.0f}, big), I32(5, big), PPtrTo(4242, big), U8(0), Pad(3)});
}

template <class Module>
size_t ReadModule(bool big, const Bytes& bytes, Module& module)
{
    return big ? ReadFromBytes<true>(bytes, module) : ReadFromBytes<false>(bytes, module);
}

TEST_F(StoredFormTest, ShapeNodesTypedByHandReadAndAreClampedInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const Bytes bytes = StoredShape(big);
        ShapeModule shape;
        ASSERT_EQ(ReadModule(big, bytes, shape), bytes.size());
        EXPECT_EQ(shape.GetType(), 12);
        shape.CheckConsistency(); // as the system runs it after its read
        EXPECT_EQ(shape.GetType(), 9);
        EXPECT_EQ(shape.GetRadius(), 0.01f);
        EXPECT_EQ(shape.GetAngle(), 90.0f);
        EXPECT_EQ(shape.GetLength(), 0.0f);
        EXPECT_EQ(shape.GetBoxSize(), Vector3f(0.0f, 2.0f, 3.0f));
        EXPECT_EQ(shape.GetPlacementMode(), 2);
        EXPECT_EQ(shape.GetMesh().GetInstanceID(), 4242);
        EXPECT_FALSE(shape.GetRandomDirection());

        // Stored at version 1 as a cone, read through the type tree: with a
        // random direction.
        const Bytes cone = Join({Enabled(true), I32(4, big), F32(1.0f, big), F32(25.0f, big), F32(5.0f, big),
                                 Floats({1.0f, 1.0f, 1.0f}, big), I32(0, big), PPtrTo(0, big), U8(0), Pad(3)});
        ShapeModule prototype;
        TypeTree tree;
        BuildTypeTree(prototype, tree);
        EXPECT_EQ(tree.m_Version, 2);
        tree.m_Version = 1;
        ShapeModule old;
        // (The tree's reader ends at the last field, before the alignment.)
        EXPECT_EQ(SafeReadFromBytes(cone, tree, old, big ? UInt32(kTransferSwapEndian) : 0u), cone.size() - 3);
        EXPECT_EQ(old.GetType(), ShapeModule::kCone);
        EXPECT_TRUE(old.GetRandomDirection());
        // The same bytes at the current version keep it off.
        tree.m_Version = 2;
        ShapeModule current;
        SafeReadFromBytes(cone, tree, current, big ? UInt32(kTransferSwapEndian) : 0u);
        EXPECT_FALSE(current.GetRandomDirection());
    }
}

TEST_F(StoredFormTest, ForceClampAndSubEmitterNodesTypedByHandReadInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // ForceModule: x, y, z, world space, per-frame randomness, alignment.
        const Bytes forceBytes = Join({Enabled(true), MinMax(big, 0.0f), MinMax(big, -9.81f),
                                       MinMax(big, 1.0f, kMMCTwoConstants, 4.0f, 2.0f), U8(1), U8(0), Pad(2)});
        ForceModule force;
        ASSERT_EQ(ReadModule(big, forceBytes, force), forceBytes.size());
        EXPECT_TRUE(force.GetEnabled());
        EXPECT_EQ(force.GetY().scalar, -9.81f);
        EXPECT_EQ(force.GetZ().minMaxState, kMMCTwoConstants);
        EXPECT_EQ(force.GetZ().Evaluate(0.3f, 0.5f), 3.0f);
        EXPECT_TRUE(force.GetInWorldSpace());
        EXPECT_FALSE(force.GetRandomizePerFrame());
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(force) : WriteToBytesInOrder<false>(force), forceBytes);

        // ClampVelocityModule: x, y, z, magnitude, separate axis, world
        // space, alignment, dampen 2 (read as 1), a negative limit (read 0).
        const Bytes clampBytes =
            Join({Enabled(true), MinMax(big, 2.0f), MinMax(big, -3.0f), MinMax(big, 4.0f), MinMax(big, -1.0f), U8(0),
                  U8(1), Pad(2), F32(2.0f, big)});
        ClampVelocityModule clamp;
        ASSERT_EQ(ReadModule(big, clampBytes, clamp), clampBytes.size());
        EXPECT_FALSE(clamp.GetSeparateAxis());
        EXPECT_TRUE(clamp.GetInWorldSpace());
        EXPECT_EQ(clamp.GetDampen(), 2.0f);
        clamp.CheckConsistency();
        EXPECT_EQ(clamp.GetDampen(), 1.0f);
        EXPECT_EQ(clamp.GetX().scalar, 2.0f);
        EXPECT_EQ(clamp.GetY().scalar, 0.0f);
        EXPECT_EQ(clamp.GetMagnitude().scalar, 0.0f);
        // A zero limit with dampen 1 stops a particle in magnitude mode.
        ParticleSystemParticles ps;
        ps.Resize(1);
        ps.velocity[0] = Vector3f(3.0f, 4.0f, 0.0f);
        ps.animatedVelocity[0] = Vector3f::zero;
        ps.lifetime[0] = ps.startLifetime[0] = 1.0f;
        ps.randomSeed[0] = 5;
        ParticleSystemReadOnlyState ro;
        ParticleSystemState state;
        clamp.Update(ro, state, ps, 0, 1);
        EXPECT_EQ(ps.velocity[0], Vector3f::zero);

        // SubModule: six references in slot order.
        const Bytes subBytes = Join({Enabled(true), PPtrTo(101, big), PPtrTo(102, big), PPtrTo(103, big),
                                     PPtrTo(104, big), PPtrTo(105, big), PPtrTo(106, big)});
        SubModule sub;
        ASSERT_EQ(ReadModule(big, subBytes, sub), subBytes.size());
        EXPECT_TRUE(sub.GetEnabled());
        for (int slot = 0; slot < SubModule::kSlotCount; ++slot)
            EXPECT_EQ(sub.GetSubEmitterSlot(slot).GetInstanceID(), 101 + slot);
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(sub) : WriteToBytesInOrder<false>(sub), subBytes);
    }
}
} // namespace storedformtests
