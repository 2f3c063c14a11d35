// The older particle components: the emitter's timed and one-shot emission,
// the script particle copies, the class generators against a generator
// written out here, the stored emitter typed by hand, the ellipsoid and mesh
// shapes and the animator's frame step.

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Particles/Legacy/LegacyEmitters.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/RaycastInterface.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Particles/Tests/ParticleTestFixture.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace HandTypedBytes;
using namespace particletest;

namespace legacyparticletests
{
// The generator as the older components define it, written out again.
struct HandRand
{
    uint32_t x, y, z, w;
    // Each state word is derived from the one before it, with unsigned arithmetic wrapping at
    // 2^32. Seed 5 gives x = 5 and y = 5 * 1812433253 + 1 = 9062166266, which wraps to 472231674.
    // The added 1 keeps a seed of 0 from producing an all-zero state, from which the xor steps in
    // Next could not leave.
    explicit HandRand(uint32_t s)
    {
        x = s;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    // Mixes the oldest word x with the newest word w, shifts the other words down one place and
    // returns the new w. The order matters: t must be taken before x is overwritten, and w must be
    // copied to z before it changes. The first value returned is therefore already a mixed one,
    // not the seed.
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

class LegacyParticleTest : public ParticleTest
{
protected:
    // Set in the constructor because googletest constructs the fixture before it calls SetUp.
    // Fixtures derived from this one assign the same member in their own constructors, which run
    // later, so their choice replaces this one.
    LegacyParticleTest() { m_RegisterTestClasses = RegisterLegacyParticleClasses; }

    // Builds a game object from a list of component class names ended by nullptr and hands back
    // the emitter on it. className has to be the registered name of T, since the component is
    // looked up by T and the result is dereferenced directly.
    template <class T>
    T& NewEmitter(const char* className, bool withAnimator = false)
    {
        Kavio::GameObject* go = withAnimator ? CreateGameObject("Legacy", "Transform", className, "ParticleAnimator", nullptr)
                                             : CreateGameObject("Legacy", "Transform", className, nullptr);
        return *go->QueryComponent<T>();
    }
    // Runs one frame by hand. The clock is advanced before the update, so emitters see the time at
    // the end of the frame. The update is static and works on the whole emitter list, so an
    // emitter left over from an earlier step of a test is updated as well.
    void Frame(float dt)
    {
        m_Clock.deltaTime = dt;
        m_Clock.time += dt;
        ParticleEmitter::UpdateAllEmitters();
    }
};

TEST_F(LegacyParticleTest, TheFourClassGeneratorsFollowTheirSeeds)
{
    // The generators are shared static state and may have been drawn from already, so they are put
    // back to their starting seeds before the words are compared.
    LegacyRandom::SeedAll();
    const std::pair<XorshiftRandom*, uint32_t> generators[] = {{&LegacyRandom::Emitter(), 5},
                                                               {&LegacyRandom::Ellipsoid(), 3},
                                                               {&LegacyRandom::MeshEmitter(), 4},
                                                               {&LegacyRandom::Animator(), 2}};
    for (auto [random, seed] : generators)
    {
        // A fresh reference generator per seed, so the eight draws on both sides start from the
        // same state. Comparing several draws checks the seeding of the four words as well as the
        // step: the first four results each bring a different seeded word in as x.
        HandRand hand(seed);
        for (int i = 0; i < 8; ++i)
        {
            const uint32_t word = hand.Next();
            EXPECT_EQ(random->Next(), word) << "seed " << seed << " draw " << i;
        }
    }
    // The unit float: low 23 bits times the float nearest 1/8388607.
    HandRand hand(5);
    // Eight words have been drawn from this generator above, so it is seeded again to line up with
    // the new reference.
    LegacyRandom::Emitter().Seed(5);
    const uint32_t word = hand.Next();
    // The comparison is exact, so the expected value must use the same float operations: a
    // multiplication by the rounded reciprocal, not a division. The mask keeps values from 0 to
    // 8388607, and the largest one rounds to exactly 1.0, so the range includes both ends.
    EXPECT_EQ(LegacyRandom::Unit(LegacyRandom::Emitter()), float(word & 0x7FFFFF) * (1.0f / 8388607.0f));
}

TEST_F(LegacyParticleTest, TheSceneLoadCallbacksRestartEveryClassSequence)
{
    // One draw from each generator moves it off its starting state. Without this, the checks below
    // would also pass if the callbacks did nothing to freshly seeded generators.
    for (XorshiftRandom* random : {&LegacyRandom::Emitter(), &LegacyRandom::Ellipsoid(), &LegacyRandom::MeshEmitter(),
                                   &LegacyRandom::Animator()})
        random->Next();
    GetGlobalCallbacks().arrays[0].Invoke();
    EXPECT_EQ(LegacyRandom::Emitter().Next(), HandRand(5).Next());
    EXPECT_EQ(LegacyRandom::Ellipsoid().Next(), HandRand(3).Next());
    EXPECT_EQ(LegacyRandom::MeshEmitter().Next(), HandRand(4).Next());
    EXPECT_EQ(LegacyRandom::Animator().Next(), HandRand(2).Next());
}

TEST_F(LegacyParticleTest, TimedEmissionCarriesTheFractionFromFrameToFrame)
{
    auto& emitter = NewEmitter<EllipsoidParticleEmitter>("EllipsoidParticleEmitter");
    ASSERT_TRUE(emitter.IsInEmitterList());
    // With the minimum equal to the maximum, the random draw between them cannot change the rate:
    // 10 per second over 0.03 s is 0.3 of a particle per frame.
    emitter.minEmission = emitter.maxEmission = 10.0f;
    std::vector<size_t> counts;
    for (int frame = 1; frame <= 7; ++frame)
    {
        Frame(0.03f);
        counts.push_back(emitter.GetParticles().size());
    }
    // 0.3, 0.6, 0.9, 1.2 (one, 0.2 kept), 0.5, 0.8, 1.1 (one).
    EXPECT_EQ(counts, (std::vector<size_t> {0, 0, 0, 1, 1, 1, 2}));
}

TEST_F(LegacyParticleTest, AMovingEmitterLendsItsVelocityInWorldSpaceOnly)
{
    for (bool world : {true, false})
    {
        SCOPED_TRACE(world ? "world space" : "local space");
        auto& emitter = NewEmitter<EllipsoidParticleEmitter>("EllipsoidParticleEmitter");
        emitter.useWorldSpace = world;
        // With no extent, the shape adds no offset of its own, so a particle's position shows just
        // where along the emitter's path it was born and how far it has moved since.
        emitter.ellipsoid = Vector3f::zero;
        emitter.oneShot = true;
        emitter.minEmission = emitter.maxEmission = 20.0f;
        // The first emission of the emitter's life starts from where it
        // stands (no velocity of its own yet).
        Frame(0.02f);
        ASSERT_EQ(emitter.GetParticles().size(), 20u);
        EXPECT_EQ(emitter.GetParticles()[0].velocity, Vector3f::zero);
        // A one-shot emitter bursts again only once it is empty, so the first burst is removed to
        // get a second one after the move.
        emitter.ClearParticles();
        Transform& transform = *emitter.GetGameObject().QueryTransform();
        transform.SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
        Frame(0.02f);
        ASSERT_EQ(emitter.GetParticles().size(), 20u);
        // World: 0.05 x (1 unit / 0.02 s) = 2.5 along x, born between the
        // two positions. Local: nothing, born at the local origin.
        for (const LegacyParticle& p : emitter.GetParticles())
        {
            EXPECT_NEAR(p.velocity.x, world ? 2.5f : 0.0f, 1e-4f);
            EXPECT_GE(p.position.x, -1e-6f);
            // In world space the furthest birth point is the new position, x = 1, and the particle
            // may already have moved for one frame: 1 + 2.5 * 0.02 = 1.05. In local space the
            // bound is zero apart from rounding.
            EXPECT_LE(p.position.x, world ? 1.0f + 2.5f * 0.02f + 1e-5f : 1e-6f);
        }
        // The next pass calls the static update again, so this pass's emitter is destroyed first
        // and cannot take part in it.
        DestroyGameObjectHierarchy(emitter.GetGameObject());
    }
}

TEST_F(LegacyParticleTest, AFrameBelowATenThousandthOfASecondUpdatesNothing)
{
    auto& emitter = NewEmitter<EllipsoidParticleEmitter>("EllipsoidParticleEmitter");
    // One-shot mode makes a skipped frame visible. Timed emission at the default 50 per second
    // would give 50 * 0.00009 = 0.0045 of a particle and stay empty even if the frame had been
    // updated, whereas a one-shot emitter would burst at once.
    emitter.oneShot = true;
    Frame(0.00009f);
    EXPECT_TRUE(emitter.GetParticles().empty());
    Frame(0.02f);
    EXPECT_EQ(emitter.GetParticles().size(), 50u);
}

TEST_F(LegacyParticleTest, AOneShotEmitterBurstsOnceUntilItIsEmpty)
{
    auto& emitter = NewEmitter<EllipsoidParticleEmitter>("EllipsoidParticleEmitter");
    emitter.oneShot = true;
    // A burst emits whole particles, so 30.2 becomes 30.
    emitter.minEmission = emitter.maxEmission = 30.2f;
    Frame(0.02f);
    EXPECT_EQ(emitter.GetParticles().size(), 30u);
    // The first burst is still alive here, so this frame adds nothing. Clearing the particles
    // below is what lets the emitter burst again.
    Frame(0.02f);
    EXPECT_EQ(emitter.GetParticles().size(), 30u);
    emitter.ClearParticles();
    Frame(0.02f);
    EXPECT_EQ(emitter.GetParticles().size(), 30u);
}

TEST_F(LegacyParticleTest, EmissionNeverPassesTheCapAndANegativeScriptedCountEmitsNothing)
{
    auto& emitter = NewEmitter<EllipsoidParticleEmitter>("EllipsoidParticleEmitter");
    // With its own emission off, the scripted calls are the only source of particles and the
    // counts are exact.
    emitter.SetEmit(false);
    emitter.EmitFromScript(16200);
    // Just 50 places are left after 16200, so the request for 100 is cut to fit and the total is
    // 16250.
    emitter.EmitFromScript(100);
    EXPECT_EQ(emitter.GetParticles().size(), 16250u);
    emitter.EmitFromScript(-5);
    EXPECT_EQ(emitter.GetParticles().size(), 16250u);
    emitter.EmitSingle(Vector3f(1, 2, 3), Vector3f::zero, 1.0f, 1.0f, PackedColorRGBA(), 0.0f, 0.0f);
    EXPECT_EQ(emitter.GetParticles().size(), 16250u);
    // The negative count is tried again on an empty emitter, because on a full one the cap alone
    // would keep the size unchanged.
    emitter.ClearParticles();
    emitter.EmitFromScript(-5);
    EXPECT_TRUE(emitter.GetParticles().empty());
}

TEST_F(LegacyParticleTest, ScriptWritesAreCappedLoggedOnceAndDropSpentParticles)
{
    auto& emitter = NewEmitter<EllipsoidParticleEmitter>("EllipsoidParticleEmitter");
    std::vector<ScriptParticle> source(20000);
    for (size_t i = 0; i < source.size(); ++i)
    {
        source[i] = ScriptParticle {};
        source[i].energy = 2.0f;
        // The start energy is deliberately below the energy. Writing raises it to the energy, 2,
        // as checked below, so the share of life remaining does not start above 1.
        source[i].startEnergy = 1.0f;
        source[i].rotation = 180.0f;
        source[i].color[0] = 2.0f;
        source[i].color[1] = -1.0f;
        source[i].color[2] = 0.5f;
        source[i].color[3] = 1.0f;
    }
    source[1].energy = 0.0f; // dropped: the next element takes its slot
    // The cap is applied to the source before spent particles are dropped: the first 16250
    // elements are taken, one of them has no energy, and 16249 remain. Dropping first would have
    // left 19999 candidates and filled the array to 16250.
    emitter.WriteParticles(source.data(), int(source.size()));
    EXPECT_EQ(m_Log.Count("You are assigning more than 16250 particles"), 1u);
    ASSERT_EQ(emitter.GetParticles().size(), 16249u);
    const LegacyParticle& p = emitter.GetParticles()[0];
    EXPECT_EQ(p.startEnergy, 2.0f);
    EXPECT_FLOAT_EQ(p.rotation, 3.14159265f);
    // Channels are clamped to 0..1 before they are packed into bytes: 2 becomes 255, -1 becomes 0,
    // and 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(p.color, PackedColorRGBA(255, 0, 128, 255));

    ScriptParticle back[2];
    // The destination starts with a recognisable byte pattern, so a field that the read leaves
    // untouched does not pass by holding a plausible zero.
    std::memset(back, 0x55, sizeof(back));
    ASSERT_TRUE(emitter.ReadParticles(back, 0, 2));
    EXPECT_FLOAT_EQ(back[0].rotation, 180.0f);
    // Colours make the trip through a byte, so 0.5 does not come back exactly: it was stored as
    // 128 and returns as 128 / 255, about 0.502. Rotation is kept in radians and converted back to
    // degrees.
    EXPECT_EQ(back[0].color[2], 128.0f / 255.0f);
}

TEST_F(LegacyParticleTest, ReadingOutsideTheParticlesCopiesNothing)
{
    auto& emitter = NewEmitter<EllipsoidParticleEmitter>("EllipsoidParticleEmitter");
    emitter.SetEmit(false);
    emitter.EmitFromScript(10);
    std::vector<ScriptParticle> out(10);
    std::memset(out.data(), 0x7F, out.size() * sizeof(ScriptParticle));
    const std::vector<ScriptParticle> before = out;
    // With 10 particles present, the first range ends at 15, the second starts before the array,
    // and the third is one too long. A range that is partly valid is refused whole, not shortened,
    // which the byte comparison below confirms.
    for (auto [first, count] : {std::pair {5, 10}, {-1, 2}, {0, 11}})
    {
        EXPECT_FALSE(emitter.ReadParticles(out.data(), first, count));
        EXPECT_EQ(std::memcmp(out.data(), before.data(), out.size() * sizeof(ScriptParticle)), 0);
    }
    EXPECT_EQ(m_Log.Count("Reading out of bounds particles"), 3u);
}

// The stored ellipsoid emitter: PPtr of the game object, the two bools and
// their alignment, the settings, three bools, the ellipsoid's alignment.
Bytes StoredEllipsoid(bool big, float velocityScale)
{
    // The record is 116 bytes long. Two padding bytes after the first pair of bools and one after
    // the later three bring the next float back to a multiple of four, at offsets 12 and 100.
    // Bools and padding are single bytes, so the big flag changes only the integers and floats.
    return Join({I32(0, big), I32(0, big), Bytes {1, 0}, Bytes {0, 0},
                 Floats({0.25f, 0.5f, 1.0f, 2.0f, 7.0f, 9.0f}, big), Floats({1, 2, 3}, big), Floats({4, 5, 6}, big),
                 Floats({7, 8, 9}, big), F32(velocityScale, big), Floats({0, 0, 1}, big), F32(90.0f, big),
                 F32(45.0f, big), Bytes {1, 0, 1}, Bytes {0}, Floats({2, 3, 4}, big), F32(0.5f, big)});
}

TEST_F(LegacyParticleTest, TheStoredEmitterTypedByHandLoadsInBothByteOrdersWithItsMetaFlags)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // Produced directly and not through a game object, so Reset has to be called here to set
        // the defaults, and the test has to delete the object itself at the end of the pass.
        Object* object = Object::Produce(ClassID::EllipsoidParticleEmitter, 0, kMemBaseObject, kCreateObjectDefault);
        object->Reset();
        auto& emitter = *static_cast<EllipsoidParticleEmitter*>(object);
        const Bytes bytes = StoredEllipsoid(big, 0.5f);
        // The read must consume the whole record. A missing alignment step or a field of the wrong
        // width would change this count or shift the values checked below.
        ASSERT_EQ(big ? ReadFromBytes<true>(bytes, emitter) : ReadFromBytes<false>(bytes, emitter), bytes.size());
        EXPECT_TRUE(emitter.GetEnabled());
        EXPECT_FALSE(emitter.GetEmit());
        EXPECT_EQ(emitter.minSize, 0.25f);
        EXPECT_EQ(emitter.maxEmission, 9.0f);
        EXPECT_EQ(emitter.rndVelocity, Vector3f(7, 8, 9));
        EXPECT_EQ(emitter.emitterVelocityScale, 0.5f);
        EXPECT_EQ(emitter.rndAngularVelocity, 45.0f);
        EXPECT_TRUE(emitter.rndRotation);
        EXPECT_FALSE(emitter.useWorldSpace);
        EXPECT_TRUE(emitter.oneShot);
        EXPECT_EQ(emitter.ellipsoid, Vector3f(2, 3, 4));
        EXPECT_EQ(emitter.minEmitterRange, 0.5f);
        // Writing must give back the same bytes, padding included, in the byte order they were
        // read from.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(emitter) : WriteToBytesInOrder<false>(emitter), bytes);

        TypeTree tree;
        BuildTypeTree(emitter, tree);
        EXPECT_EQ(tree.m_Version, 2);
        for (auto [path, flags] : {std::pair {"m_Enabled", 0x1u}, {"m_Emit", 0x800u}, {"minSize", 0x800u},
                                   {"worldVelocity", 0x800u}, {"emitterVelocityScale", 0u},
                                   {"tangentVelocity", 0u}, {"rndRotation", 0x800u},
                                   {"Simulate in Worldspace?", 0u}, {"m_OneShot", 0u}, {"m_Ellipsoid", 0x800u},
                                   {"m_MinEmitterRange", 0u}})
        {
            const TypeTree* node = FindNodeByPath(tree, path);
            ASSERT_NE(node, nullptr) << path;
            // The mask limits the comparison to bits 0x1 and 0x800, so other meta flags on a node
            // do not affect the result.
            EXPECT_EQ(node->m_MetaFlag & 0x801u, flags) << path;
        }
        // Version 1 stored the velocity scale 40 times larger.
        TypeTree versionOne = tree;
        // Version 1 has the same layout here, so a copy of the current tree with its version
        // lowered is enough to make the safe read apply the conversion: a stored 2.0 becomes 2.0 /
        // 40 = 0.05.
        versionOne.m_Version = 1;
        const Bytes old = StoredEllipsoid(big, 2.0f);
        EXPECT_EQ(SafeReadFromBytes(old, versionOne, emitter, big ? kTransferSwapEndian : 0), old.size());
        EXPECT_FLOAT_EQ(emitter.emitterVelocityScale, 0.05f);
        Object::Delete(&emitter);
    }
}

TEST_F(LegacyParticleTest, TheStoredAnimatorAndColliderTypedByHandLoadInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // Animator: the flag and its alignment, five rgba words (bytes in
        // memory order either way), two axes, growth, two forces, damping 3
        // (read as 1), stopSimulation, autodestruct.
        const Bytes animatorBytes =
            Join({I32(0, big), I32(0, big), Bytes {0, 0, 0, 0}, Bytes {1, 2, 3, 4}, Bytes {5, 6, 7, 8},
                  Bytes {9, 10, 11, 12}, Bytes {13, 14, 15, 16}, Bytes {17, 18, 19, 20}, Floats({0, 1, 0}, big),
                  Floats({0, 0, 2}, big), F32(-0.5f, big), Floats({1, 1, 1}, big), Floats({0, -9, 0}, big),
                  F32(3.0f, big), Bytes {1, 1}});
        auto& animator = *static_cast<ParticleAnimator*>(
            Object::Produce(ClassID::ParticleAnimator, 0, kMemBaseObject, kCreateObjectDefault));
        animator.Reset();
        const size_t read = big ? ReadFromBytes<true>(animatorBytes, animator) : ReadFromBytes<false>(animatorBytes, animator);
        // The record is 90 bytes: the two closing bools are not followed by padding, so the read
        // ends right after them.
        EXPECT_EQ(read, animatorBytes.size());
        EXPECT_FALSE(animator.doesAnimateColor);
        EXPECT_EQ(animator.GetPackedColors()[0], PackedColorRGBA(1, 2, 3, 4));
        EXPECT_EQ(animator.GetPackedColors()[4], PackedColorRGBA(17, 18, 19, 20));
        EXPECT_EQ(animator.localRotationAxis, Vector3f(0, 0, 2));
        EXPECT_EQ(animator.sizeGrow, -0.5f);
        EXPECT_EQ(animator.force, Vector3f(0, -9, 0));
        // The stored 3 is limited to 1 on load.
        EXPECT_EQ(animator.damping, 1.0f);
        EXPECT_TRUE(animator.stopSimulation);
        // A stored true loads as state 1, which means requested but not yet armed. State 2 is
        // reached later, once the emitter has had particles.
        EXPECT_EQ(animator.GetAutodestructState(), 1);
        TypeTree tree;
        BuildTypeTree(animator, tree);
        for (auto [path, flags] : {std::pair {"Does Animate Color?", 0u}, {"colorAnimation[2]", 0x800u},
                                   {"damping", 0x800u}, {"stopSimulation", 0x1u}, {"autodestruct", 0u}})
        {
            const TypeTree* node = FindNodeByPath(tree, path);
            ASSERT_NE(node, nullptr) << path;
            EXPECT_EQ(node->m_MetaFlag & 0x801u, flags) << path;
        }
        Object::Delete(&animator);

        // World collider: bounce, energy loss, layer mask, the message flag
        // and its alignment, kill speed.
        const Bytes colliderBytes = Join({I32(0, big), I32(0, big), F32(0.25f, big), F32(1.5f, big),
                                          U32(0x000000F0u, big), Bytes {1, 0, 0, 0}, F32(2.0f, big)});
        auto& collider = *static_cast<WorldParticleCollider*>(
            Object::Produce(ClassID::WorldParticleCollider, 0, kMemBaseObject, kCreateObjectDefault));
        collider.Reset();
        // Checked before the read, while the value from Reset is still there: by default the mask
        // includes all 32 layers.
        EXPECT_EQ(collider.collidesWith.m_Bits, 0xFFFFFFFFu);
        ASSERT_EQ(big ? ReadFromBytes<true>(colliderBytes, collider) : ReadFromBytes<false>(colliderBytes, collider),
                  colliderBytes.size());
        EXPECT_EQ(collider.bounceFactor, 0.25f);
        EXPECT_EQ(collider.collisionEnergyLoss, 1.5f);
        EXPECT_EQ(collider.collidesWith.m_Bits, 0xF0u);
        EXPECT_TRUE(collider.sendCollisionMessage);
        EXPECT_EQ(collider.minKillVelocity, 2.0f);
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(collider) : WriteToBytesInOrder<false>(collider), colliderBytes);
        Object::Delete(&collider);
    }
}

TEST_F(LegacyParticleTest, TheEllipsoidShellPutsParticlesOnTheSurfaceOrFillsTheVolume)
{
    auto& emitter = NewEmitter<EllipsoidParticleEmitter>("EllipsoidParticleEmitter");
    emitter.SetEmit(false);
    emitter.ellipsoid = Vector3f(2.0f, 1.0f, 0.5f);
    emitter.minEmitterRange = 1.0f;
    emitter.EmitFromScript(500);
    for (const LegacyParticle& p : emitter.GetParticles())
    {
        // Dividing by the radii maps the ellipsoid onto the unit sphere, so one length check
        // covers the whole surface whatever the axes are.
        const Vector3f u(p.position.x / 2.0f, p.position.y / 1.0f, p.position.z / 0.5f);
        ASSERT_NEAR(Magnitude(u), 1.0f, 1e-5f);
        EXPECT_EQ(p.color, PackedColorRGBA(255, 255, 255, 255));
        EXPECT_FLOAT_EQ(p.size, 0.1f);
    }
    // The shell particles lie outside half the radius and would spoil the total of 8000 that the
    // count below relies on.
    emitter.ClearParticles();
    emitter.ellipsoid = Vector3f(1.0f, 1.0f, 1.0f);
    emitter.minEmitterRange = 0.0f;
    emitter.EmitFromScript(8000);
    int inner = 0;
    for (const LegacyParticle& p : emitter.GetParticles())
    {
        ASSERT_LE(Magnitude(p.position), 1.0f + 1e-5f);
        // Counting inside half the radius tells a volume fill from a radius drawn uniformly: the
        // volume share is 0.5 cubed, or 1000 of 8000, while a uniform radius would put about 4000
        // there.
        inner += Magnitude(p.position) < 0.5f ? 1 : 0;
    }
    // Uniform by volume: an eighth inside half the radius (3 sigma is about 90).
    EXPECT_NEAR(inner, 1000, 100);
}

// Builds a mesh with one set of indices, or with vertices alone when indices is empty. Index
// counts that do not form a triangle are let through on purpose, since some tests need such
// meshes.
Mesh& NewMesh(const std::vector<Vector3f>& vertices, const std::vector<uint16_t>& indices, int topology)
{
    Mesh& mesh = *static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh.Reset();
    mesh.SetVertices(vertices.data(), vertices.size());
    if (!indices.empty())
        // Unchecked, as a loaded mesh may be.
        mesh.SetIndicesInternal(indices.data(), unsigned(indices.size()), 0, topology, kSetIndices16Bit);
    return mesh;
}

TEST_F(LegacyParticleTest, ASystematicMeshEmitterWalksItsVerticesInOrder)
{
    auto& emitter = NewEmitter<MeshParticleEmitter>("MeshParticleEmitter");
    emitter.SetEmit(false);
    const std::vector<Vector3f> vertices = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {4, 4, 4}};
    Mesh& mesh = NewMesh(vertices, {0, 1, 2, 0, 2, 3}, kTopologyTriangles);
    emitter.SetMesh(&mesh);
    emitter.systematic = true;
    // Six particles over four vertices force a wrap. The walk follows the vertex array and not the
    // index list, which would give 0, 1, 2, 0, 2, 3. The position is kept for the next emission,
    // so the following particle would start at vertex 2.
    emitter.EmitFromScript(6);
    ASSERT_EQ(emitter.GetParticles().size(), 6u);
    const int expected[] = {0, 1, 2, 3, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(emitter.GetParticles()[size_t(i)].position, vertices[size_t(expected[i])]) << i;
    EXPECT_EQ(emitter.GetNextVertex(), 2);
}

TEST_F(LegacyParticleTest, InterpolatedTrianglesAreScaledByTheTransformAndPushedAlongTheirNormals)
{
    auto& emitter = NewEmitter<MeshParticleEmitter>("MeshParticleEmitter");
    emitter.SetEmit(false);
    emitter.interpolateTriangles = true;
    // Equal limits fix the speed along the normal at 2, so the velocity can be checked exactly.
    emitter.minNormalVelocity = emitter.maxNormalVelocity = 2.0f;
    // One triangle in the plane y = 1 facing up; the transform doubles x
    // only, so points land in x [0, 2] and the normal stays (0, 1, 0).
    const std::vector<Vector3f> vertices = {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}};
    Mesh& mesh = NewMesh(vertices, {0, 1, 2}, kTopologyTriangles);
    const std::vector<Vector3f> normals(3, Vector3f(0, 1, 0));
    mesh.SetNormals(normals.data(), normals.size());
    emitter.SetMesh(&mesh);
    // The scale is uneven so that a missing transform shows: unscaled points would keep x within
    // 1, and the edge of the stretched triangle is x / 2 + z = 1.
    emitter.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(2, 1, 1));
    emitter.EmitFromScript(100);
    ASSERT_EQ(emitter.GetParticles().size(), 100u);
    for (const LegacyParticle& p : emitter.GetParticles())
    {
        EXPECT_NEAR(p.position.y, 1.0f, 1e-5f);
        EXPECT_GE(p.position.x, -1e-5f);
        EXPECT_GE(p.position.z, -1e-5f);
        EXPECT_LE(p.position.x / 2.0f + p.position.z, 1.0f + 1e-5f); // inside the stretched triangle
        EXPECT_NEAR(p.velocity.x, 0.0f, 1e-5f);
        EXPECT_NEAR(p.velocity.y, 2.0f, 1e-5f);
        EXPECT_NEAR(p.velocity.z, 0.0f, 1e-5f);
    }
}

TEST_F(LegacyParticleTest, MeshesWithoutUsableTrianglesEmitAtTheEmitter)
{
    const std::vector<Vector3f> vertices = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    struct Case
    {
        const char* name;
        std::vector<uint16_t> indices;
        int topology;
    };
    // The strip yields 0,0,1 then 0,1,1 then 1,1,2 then 1,2,2, and each of these repeats a vertex,
    // so no triangle with an area is left. Two indices are too few for a triangle in either
    // topology.
    const Case cases[] = {{"a strip of degenerate triangles only", {0, 0, 1, 1, 2, 2}, kTopologyTriangleStrip},
                          {"a strip of two indices", {0, 1}, kTopologyTriangleStrip},
                          {"a list of two indices", {0, 1}, kTopologyTriangles}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& emitter = NewEmitter<MeshParticleEmitter>("MeshParticleEmitter");
        emitter.SetEmit(false);
        emitter.interpolateTriangles = true;
        emitter.SetMesh(&NewMesh(vertices, c.indices, c.topology));
        emitter.EmitFromScript(20);
        // The requested number is still emitted: without a triangle to sample, the particles fall
        // back to the emitter's position and are not dropped.
        ASSERT_EQ(emitter.GetParticles().size(), 20u);
        for (const LegacyParticle& p : emitter.GetParticles())
        {
            EXPECT_EQ(p.position, Vector3f::zero);
            // A positive energy shows that the fallback also fills in the particle's other values
            // and does not leave it spent at birth.
            EXPECT_GT(p.energy, 0.0f);
        }
    }
}

TEST_F(LegacyParticleTest, AStripNeverPlacesParticlesOnItsDegenerateTriangles)
{
    auto& emitter = NewEmitter<MeshParticleEmitter>("MeshParticleEmitter");
    emitter.SetEmit(false);
    emitter.interpolateTriangles = true;
    // Triangles 0,0,1 and 0,1,1 are degenerate; 1,2,3 lies in the plane x = 5.
    const std::vector<Vector3f> vertices = {{0, 0, 0}, {5, 0, 0}, {5, 1, 0}, {5, 0, 1}};
    // Vertex 0 is the only one off the plane x = 5, so a particle placed on either triangle that
    // uses it would have a smaller x, unless it fell exactly on vertex 1.
    emitter.SetMesh(&NewMesh(vertices, {0, 0, 1, 1, 2, 3}, kTopologyTriangleStrip));
    emitter.EmitFromScript(200);
    for (const LegacyParticle& p : emitter.GetParticles())
        ASSERT_NEAR(p.position.x, 5.0f, 1e-5f);
}

TEST_F(LegacyParticleTest, ZeroDampingStopsEveryParticleAfterOneUpdate)
{
    auto& emitter = NewEmitter<EllipsoidParticleEmitter>("EllipsoidParticleEmitter", true);
    auto& animator = *emitter.GetGameObject().QueryComponent<ParticleAnimator>();
    animator.damping = 0.0f;
    // The random part gives the particles a velocity at birth, so that finding zero afterwards is
    // the work of the damping.
    emitter.rndVelocity = Vector3f(5, 5, 5);
    emitter.oneShot = true;
    // The burst and the animator's step both happen in this one frame, so particles are already
    // damped when the frame they were born in ends.
    Frame(0.02f);
    ASSERT_EQ(emitter.GetParticles().size(), 50u);
    for (const LegacyParticle& p : emitter.GetParticles())
        EXPECT_EQ(p.velocity, Vector3f::zero);
}

TEST_F(LegacyParticleTest, ADeadParticleIsReplacedByTheLastAndProcessedInTheSamePass)
{
    Kavio::GameObject* go = CreateGameObject("A", "Transform", "ParticleAnimator", nullptr);
    auto& animator = *go->QueryComponent<ParticleAnimator>();
    animator.doesAnimateColor = false;
    LegacyParticleArray particles(kMemParticles);
    for (float energy : {0.01f, 5.0f, 6.0f})
    {
        LegacyParticle p {};
        p.energy = p.startEnergy = energy;
        p.velocity = Vector3f(1, 0, 0);
        p.size = 1.0f;
        particles.push_back(p);
    }
    PrivateParticleInfo info;
    // The first particle has 0.01 of energy and dies in a step of 0.5. The last one is moved into
    // its slot and the array shrinks to two, so the same index has to be handled again. Moving on
    // at once would leave the moved particle at energy 6 and position 0.
    animator.Update(particles, info, 0.5f);
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_EQ(particles[0].energy, 5.5f); // C moved into A's slot, aged once
    EXPECT_EQ(particles[1].energy, 4.5f);
    EXPECT_EQ(particles[0].position, Vector3f(0.5f, 0, 0));
    // The box is taken from the positions after the move: both particles are at x = 0.5, and their
    // size of 1 does not widen it.
    EXPECT_EQ(info.aabb.max.x, 0.5f);
}

TEST_F(LegacyParticleTest, ColourKeysBlendByRemainingLifeAndBadStartEnergiesStayInTheTable)
{
    Kavio::GameObject* go = CreateGameObject("A", "Transform", "ParticleAnimator", nullptr);
    auto& animator = *go->QueryComponent<ParticleAnimator>();
    const ColorRGBA keys[5] = {ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 1),
                               ColorRGBA(1, 1, 1, 1), ColorRGBA(0, 0, 0, 0)};
    // The table used for blending runs backwards, from the last key at the end of life to the
    // first key at birth, because it is indexed by the life remaining.
    animator.SetColorAnimation(keys);
    LegacyParticleArray particles(kMemParticles);
    // Energy 4.5 of 6 after the step: t = 3, exactly key colorAnimation[1].
    // Energy 0.5 of 4: t = 0.5, halfway from colorAnimation[4] to [3] (w 128).
    // Start energies NaN and -1: the first key of the table (colorAnimation[4]).
    const float energies[][2] = {{5.0f, 6.0f}, {1.0f, 4.0f}, {2.0f, std::nanf("")}, {2.0f, -1.0f}};
    for (auto& e : energies)
    {
        LegacyParticle p {};
        p.energy = e[0];
        p.startEnergy = e[1];
        particles.push_back(p);
    }
    PrivateParticleInfo info;
    // The place in the table is energy / startEnergy * 4, using the energy after this step. For
    // the first particle that is 4.5 / 6 * 4 = 3, and for the second 0.5 / 4 * 4 = 0.5. A NaN or
    // negative start energy gives no usable index and must end at the start of the table.
    animator.Update(particles, info, 0.5f);
    ASSERT_EQ(particles.size(), 4u);
    EXPECT_EQ(particles[0].color, PackedColorRGBA(0, 255, 0, 255));
    // Each channel a + ((b - a) * 128 >> 8): 0 -> 255 gives 127.
    EXPECT_EQ(particles[1].color, PackedColorRGBA(127, 127, 127, 127));
    EXPECT_EQ(particles[2].color, PackedColorRGBA(0, 0, 0, 0));
    EXPECT_EQ(particles[3].color, PackedColorRGBA(0, 0, 0, 0));
}

// With the delayed-call manager, so that the destruction happens.
class AutodestructTest : public LegacyParticleTest
{
protected:
    AutodestructTest()
    {
        // Replaces the function set by the base fixture, so it has to register the legacy particle
        // classes itself as well as the manager's class.
        m_RegisterTestClasses = [] {
            RegisterLegacyParticleClasses();
            RegisterDelayedCallManagerClass();
        };
    }
    void SetUp() override
    {
        // The base set-up comes first, because the manager object can be produced only after its
        // class has been registered.
        LegacyParticleTest::SetUp();
        SetGameManagerAt(kDelayedCallManagerSlot, ProduceManagerFromCode(int(ClassID::DelayedCallManager)));
        ASSERT_NE(GetDelayedCallManagerPtr(), nullptr);
    }
    void FrameWithDelayedCalls(float dt)
    {
        // The emitters run first and the delayed calls after them, so a destruction requested
        // during a frame is carried out before that frame ends.
        Frame(dt);
        GetDelayedCallManager().Update(kDelayedCallAfterUpdate);
    }
};

TEST_F(AutodestructTest, AutodestructArmsWithTheFirstParticlesAndDestroysTheFrameAfterTheLastDies)
{
    // Destruction is tested in the playing state, which is a global flag and so has to be set by
    // the test itself.
    g_IsApplicationPlaying = true;
    auto& emitter = NewEmitter<EllipsoidParticleEmitter>("EllipsoidParticleEmitter", true);
    auto& animator = *emitter.GetGameObject().QueryComponent<ParticleAnimator>();
    animator.SetAutodestruct(true);
    emitter.oneShot = true;
    emitter.minEnergy = emitter.maxEnergy = 0.05f;
    emitter.minEmission = emitter.maxEmission = 3.0f;
    // The ID is kept because the object is expected to disappear. Later checks look it up by ID,
    // and the emitter and animator references must not be used once it is gone.
    const int goID = emitter.GetGameObject().GetInstanceID();
    FrameWithDelayedCalls(0.02f);
    EXPECT_EQ(emitter.GetParticles().size(), 3u);
    // Requesting autodestruct gives state 1, and the first particles raise it to 2. An emitter
    // that has not emitted yet is therefore not destroyed for being empty.
    EXPECT_EQ(animator.GetAutodestructState(), 2);
    FrameWithDelayedCalls(0.02f);
    FrameWithDelayedCalls(0.02f);
    FrameWithDelayedCalls(0.02f); // 0.071 of energy at birth: gone in the fourth frame
    // In the frame in which the last particle dies the object still exists. The animator reports
    // that it should go, and the next frame acts on it.
    ASSERT_NE(Object::FindByInstanceID(goID), nullptr);
    EXPECT_TRUE(emitter.GetParticles().empty());
    EXPECT_TRUE(animator.ShouldAutoDestruct(emitter.GetPrivateInfo()));
    // The next frame finds no particles, does not burst again and destroys.
    m_Clock.time += 1.0;
    FrameWithDelayedCalls(0.02f);
    EXPECT_EQ(Object::FindByInstanceID(goID), nullptr);
}
} // namespace legacyparticletests

namespace legacycollidertests
{
using legacyparticletests::LegacyParticleTest;

// A stand-in collider component (class 33): records each
// "OnParticleCollision" as "receiver<-argument" by game-object names.
class WallProbe : public Kavio::Component
{
public:
    // The probe takes over class number 33, so code that looks up a component by that number finds
    // this type in these tests.
    static constexpr ClassID kClassID = ClassID(33);
    WallProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int GetClassID() const override { return 33; }
    // The list is a function-local static, so it outlives a single test. The fixture's constructor
    // clears it to keep messages from one test out of the next.
    static std::vector<std::string>& Received()
    {
        static std::vector<std::string> s_Received;
        return s_Received;
    }
    static void Register()
    {
        // The parent class is named in the registration below, so it is registered first. The
        // probe goes in under the name MeshFilter, and that is the name the fixture passes when it
        // creates its objects.
        EnsureClassRegistered(int(ClassID::Component));
        Object::RegisterClass(33, int(ClassID::Component), "MeshFilter", sizeof(WallProbe),
                              ProduceObjectOfClass<WallProbe>, false);
    }
    static void RegisterClasses()
    {
        RegisterLegacyParticleClasses();
        RegisterClassImplementation(33, ClassCallbacks {Register, nullptr, nullptr, nullptr});
    }
    // The receiver can be cast straight to the probe because the handler is registered for class
    // 33 alone. The message carries the other game object, and a missing one is written as null.
    static void Handle(Object* receiver, int, MessageData& data)
    {
        const WallProbe& self = *static_cast<WallProbe*>(receiver);
        const Kavio::GameObject* other = static_cast<const Kavio::GameObject*>(data.GetObject());
        Received().push_back(std::string(self.GetGameObject().GetName()) + "<-" + (other ? other->GetName() : "null"));
    }
    static void RegisterHandlers()
    {
        RegisterMessageHandler(33, kParticleCollisionEvent, Handle, kParticleCollisionEvent.parameterKind);
    }
};

// The ground plane y = 0 facing up, owned by one collider.
struct GroundRaycast : RaycastInterface
{
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHitRecord& hit) override
    {
        // Counted before the tests that reject a ray, so a cast that hits nothing is counted too.
        // One test relies on this to show that no ray was cast at all.
        ++casts;
        // An empty mask hits nothing, and a ray that is level or points up cannot meet a floor
        // from above. Rejecting a level ray here also keeps the division below away from zero.
        if (layerMask == 0 || ray.m_Direction.y >= 0.0f)
            return false;
        // Solves origin.y + t * direction.y = 0. From y = 0.1 straight down with a unit direction,
        // t is 0.1, which is within a path of 0.2. A negative t means the ray started below the
        // plane, and a t past maxDistance lies beyond the particle's path.
        const float t = -ray.m_Origin.y / ray.m_Direction.y;
        if (t < 0.0f || t > maxDistance)
            return false;
        const Vector3f point = ray.m_Origin + ray.m_Direction * t;
        hit = RaycastHitRecord {{point.x, point.y, point.z}, {0.0f, 1.0f, 0.0f}, collider, collider};
        return true;
    }
    int collider = 0;
    int casts = 0;
};

class WorldColliderTest : public LegacyParticleTest
{
protected:
    WorldColliderTest()
    {
        m_RegisterTestClasses = WallProbe::RegisterClasses;
        m_RegisterTestHandlers = WallProbe::RegisterHandlers;
        WallProbe::Received().clear();
    }
    void SetUp() override
    {
        LegacyParticleTest::SetUp();
        Kavio::GameObject* wall = CreateGameObject("Wall", "Transform", "MeshFilter", nullptr);
        // The simulated ground reports the wall's probe as the collider it hit, which links a hit
        // to the Wall object when messages are sent.
        m_Raycast.collider = wall->QueryComponentByClassID(ClassID(33))->GetInstanceID();
        SetRaycastInterface(&m_Raycast);
        Kavio::GameObject* go =
            CreateGameObject("Sparks", "Transform", "EllipsoidParticleEmitter", "WorldParticleCollider", "MeshFilter", nullptr);
        m_Emitter = go->QueryComponent<EllipsoidParticleEmitter>();
        m_Collider = go->QueryComponent<WorldParticleCollider>();
        m_Emitter->SetEmit(false);
    }
    void TearDown() override
    {
        // The interface points at a member of this fixture, so it is withdrawn before the fixture
        // goes away and before the base class tears down the objects.
        SetRaycastInterface(nullptr);
        LegacyParticleTest::TearDown();
    }
    // A particle already moved this frame to y = -0.1 at (0, -10, 0):
    // it was at y = 0.1 at the frame's start (dt 0.02).
    void EmitFallingParticle(float size = 0.2f)
    {
        m_Emitter->EmitSingle(Vector3f(0.0f, -0.1f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f), size, 5.0f,
                              PackedColorRGBA(255, 255, 255, 255), 0.0f, 0.0f);
    }
    GroundRaycast m_Raycast;
    EllipsoidParticleEmitter* m_Emitter = nullptr;
    WorldParticleCollider* m_Collider = nullptr;
};

TEST_F(WorldColliderTest, AHeadOnHitWithFullBounceReversesTheVelocityAndLeavesTheParticleInFront)
{
    m_Collider->bounceFactor = 1.0f;
    EmitFallingParticle(0.2f);
    Frame(0.02f);
    ASSERT_EQ(m_Emitter->GetParticles().size(), 1u);
    const LegacyParticle& p = m_Emitter->GetParticles()[0];
    EXPECT_EQ(p.velocity, Vector3f(0.0f, 10.0f, 0.0f));
    // The particle is put back 0.51 of its size above the surface, here 0.102, slightly more than
    // half its size. This clears the plane, so the next frame does not start from inside it.
    EXPECT_NEAR(p.position.y, 0.51f * 0.2f, 1e-6f);
    // Messages are off by default, so a hit alone records nothing.
    EXPECT_TRUE(WallProbe::Received().empty());
}

TEST_F(WorldColliderTest, NoBounceStopsTheParticleOnTheSurfaceAndAKillSpeedRemovesIt)
{
    m_Collider->bounceFactor = 0.0f;
    EmitFallingParticle();
    Frame(0.02f);
    ASSERT_EQ(m_Emitter->GetParticles().size(), 1u);
    EXPECT_EQ(m_Emitter->GetParticles()[0].velocity, Vector3f::zero);
    m_Emitter->ClearParticles();
    // The speed is compared after the bounce. With no bounce it is 0, which is below 0.1, so the
    // particle is removed although it arrived at a speed of 10.
    m_Collider->minKillVelocity = 0.1f;
    EmitFallingParticle();
    Frame(0.02f);
    EXPECT_TRUE(m_Emitter->GetParticles().empty());
    // Energy loss equal to the remaining energy kills on the first hit.
    m_Collider->minKillVelocity = 0.0f;
    // The kill speed is off and the bounce is full, so the energy loss is the only thing left that
    // can remove the particle.
    m_Collider->bounceFactor = 1.0f;
    m_Collider->collisionEnergyLoss = 5.0f;
    EmitFallingParticle();
    Frame(0.02f);
    EXPECT_TRUE(m_Emitter->GetParticles().empty());
}

TEST_F(WorldColliderTest, EachHitTellsBothGameObjectsOnceAndAnEmptyMaskOrAStillParticleNeverHits)
{
    m_Collider->sendCollisionMessage = true;
    EmitFallingParticle();
    Frame(0.02f);
    // The emitter's object is told first with the wall as argument, then the wall with the
    // emitter's object. One hit gives exactly these two entries.
    EXPECT_EQ(WallProbe::Received(), (std::vector<std::string> {"Sparks<-Wall", "Wall<-Sparks"}));

    m_Emitter->ClearParticles();
    m_Collider->collidesWith = BitField(0u);
    EmitFallingParticle();
    Frame(0.02f);
    // With no layers selected the particle passes through the ground and keeps its velocity.
    EXPECT_EQ(m_Emitter->GetParticles()[0].velocity, Vector3f(0.0f, -10.0f, 0.0f));

    // 0.000005 units in a frame: no ray is cast at all.
    m_Emitter->ClearParticles();
    m_Emitter->EmitSingle(Vector3f(0, 0.001f, 0), Vector3f(0, -0.00025f, 0), 0.2f, 5.0f, PackedColorRGBA(), 0, 0);
    // The count so far is stored because the earlier steps of this test have already cast rays.
    const int before = m_Raycast.casts;
    Frame(0.02f);
    EXPECT_EQ(m_Raycast.casts, before);
}
} // namespace legacycollidertests
