// Sub-emitters: the death trigger's counts (a burst at time 0 and a rate
// that stays below one particle), the queue's limits, the births along a
// parent particle's life, where a death child starts, the collision
// trigger; and the collision-event list: its query and the
// "OnParticleCollision" messages to both game objects.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Particles/Tests/ParticleTestFixture.h"

using namespace particletest;

namespace subemittertests
{
// A stand-in collider (class 33, a Component): records every
// "OnParticleCollision" it receives as "receiver<-argument" by names.
class ColliderProbe : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID(33);
    ColliderProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int GetClassID() const override { return 33; }

    static std::vector<std::string>& Received()
    {
        static std::vector<std::string> s_Received;
        return s_Received;
    }
    static void Register()
    {
        EnsureClassRegistered(int(ClassID::Component));
        Object::RegisterClass(33, int(ClassID::Component), "MeshFilter", sizeof(ColliderProbe),
                              ProduceObjectOfClass<ColliderProbe>, false);
    }
    static void RegisterClasses()
    {
        RegisterClassImplementation(33, ClassCallbacks {Register, nullptr, nullptr, nullptr});
    }
    static void Handle(Object* receiver, int, MessageData& data)
    {
        const ColliderProbe& self = *static_cast<ColliderProbe*>(receiver);
        const Kavio::GameObject* other = static_cast<const Kavio::GameObject*>(data.GetObject());
        Received().push_back(std::string(self.GetGameObject().GetName()) + "<-" + (other ? other->GetName() : "null"));
    }
    static void RegisterHandlers()
    {
        RegisterMessageHandler(33, kParticleCollisionEvent, Handle, kParticleCollisionEvent.parameterKind);
    }
};

class SubEmitterTest : public ParticleTest
{
protected:
    SubEmitterTest()
    {
        m_RegisterTestClasses = ColliderProbe::RegisterClasses;
        m_RegisterTestHandlers = ColliderProbe::RegisterHandlers;
        ColliderProbe::Received().clear();
    }
    // A child that emits nothing by itself: bursts and a rate for its
    // parent's events, long-lived particles, no shape, in world space.
    ParticleSystem& NewChild(float rate, std::initializer_list<std::pair<float, int>> bursts,
                             const char* name = "Child")
    {
        ParticleSystem& child = NewSystem(name);
        child.SetSimulationSpace(1);
        child.SetEmissionRate(rate);
        child.SetStartLifetime(100.0f);
        child.SetStartSpeed(0.0f);
        child.SetMaxNumParticles(100000);
        child.GetShapeModule().SetEnabled(false);
        EmissionData& emission = child.GetEmissionModule().GetData();
        emission.burstCount = UInt8(bursts.size());
        int i = 0;
        for (const auto& burst : bursts)
        {
            emission.burstTime[i] = burst.first;
            emission.burstParticleCount[i] = UInt16(burst.second);
            ++i;
        }
        return child;
    }
    // A parent holding `count` particles at rest that die within the next
    // step, emitting no more, with `child` in the sub-emitter slot.
    ParticleSystem& NewDyingParent(int count, ParticleSystem& child, int slot)
    {
        ParticleSystem& parent = NewSystem("Parent");
        parent.SetEmissionRate(0.0f);
        parent.SetStartSpeed(0.0f);
        parent.SetMaxNumParticles(count);
        parent.GetShapeModule().SetEnabled(false);
        parent.GetSubModule().SetSubEmitter(slot, PPtr<ParticleSystem>(&child));
        parent.GetSubModule().SetEnabled(true);
        parent.Emit(count);
        for (float& lifetime : parent.GetParticles().lifetime)
            lifetime = 0.01f;
        return parent;
    }
};

TEST_F(SubEmitterTest, ADeathChildWithABurstOfTenAtZeroAndRateFiftyGetsTenPerDeath)
{
    // 50 x 0.0001 stays below one particle; the burst fires.
    ParticleSystem& child = NewChild(50.0f, {{0.0f, 10}});
    ParticleSystem& parent = NewDyingParent(3, child, 4);
    RunFrame(0.02f);
    EXPECT_EQ(parent.GetParticleCount(), 0);
    EXPECT_EQ(child.GetParticleCount(), 30) << "queued during the job, emitted at the sync";
    EXPECT_TRUE(child.IsPlaying());

    // On the main thread (Simulate) the events reach the child's staging
    // store at once.
    ParticleSystem& late = NewChild(0.0f, {{0.0f, 4}}, "Late");
    ParticleSystem& stepped = NewDyingParent(2, late, 5);
    stepped.Simulate(0.02f, false);
    EXPECT_EQ(stepped.GetParticleCount(), 0);
    EXPECT_EQ(late.GetStagingParticles().array_size(), 8u);
    EXPECT_EQ(late.GetParticleCount(), 0);
    RunFrame(0.02f);
    EXPECT_EQ(late.GetParticleCount(), 8) << "merged at the child's pre-update";
}

TEST_F(SubEmitterTest, ChildrenWhoseBurstsAllComeLaterEmitNothingOnDeath)
{
    ParticleSystem& child = NewChild(0.0f, {{0.5f, 10}, {0.0001f, 10}});
    ParticleSystem& parent = NewDyingParent(4, child, 4);
    RunFrame(0.02f);
    EXPECT_EQ(parent.GetParticleCount(), 0);
    EXPECT_EQ(child.GetParticleCount(), 0);
}

TEST_F(SubEmitterTest, AFullQueueLosesEventsButTheParticlesStillDie)
{
    // 2000 deaths in one frame: at most 1024 events are kept.
    ParticleSystem& child = NewChild(0.0f, {{0.0f, 1}});
    ParticleSystem& parent = NewDyingParent(2000, child, 4);
    m_Clock.deltaTime = 0.02f;
    ParticleSystem::StartFrameUpdate();
    EXPECT_EQ(parent.GetState().subEmitterEventCapacity, ParticleSystem::kMaxSubEmitterEvents);
    EXPECT_EQ(parent.GetState().subEmitterEvents.size(), 1024u);
    ParticleSystem::FinishFrameUpdate();
    EXPECT_EQ(parent.GetParticleCount(), 0);
    EXPECT_EQ(child.GetParticleCount(), 1024);

    // A queue of capacity 3 (the pre-update's estimate) takes three of ten
    // deaths; all ten die.
    ParticleSystem& few = NewChild(0.0f, {{0.0f, 1}}, "Few");
    ParticleSystem& small = NewDyingParent(10, few, 4);
    ParticleSystemState& state = small.GetState();
    state.deferSubEmitters = true;
    state.subEmitterEventCapacity = 3;
    SubEmitterEmitInfo info;
    info.emission = few.GetEmissionModule().GetData();
    info.child = &few;
    state.subEmitters[kSubEmitterDeath].push_back(info);
    while (small.GetParticleCount() > 0)
        small.KillParticle(small.GetParticles(), 0);
    EXPECT_EQ(state.subEmitterEvents.size(), 3u);
    state.ReleaseSubEmitterData();
}

TEST_F(SubEmitterTest, TheSecondBirthSlotAloneIsBirthEntryZero)
{
    ParticleSystem& child = NewChild(100.0f, {});
    ParticleSystem& parent = NewSystem("Parent");
    parent.SetEmissionRate(0.0f);
    parent.SetStartLifetime(5.0f);
    parent.GetShapeModule().SetEnabled(false);
    parent.GetSubModule().SetSubEmitter(1, PPtr<ParticleSystem>(&child)); // "subEmitterBirth1"
    parent.GetSubModule().SetEnabled(true);
    parent.Emit(1);
    m_Clock.deltaTime = 0.02f;
    ParticleSystem::StartFrameUpdate();
    ASSERT_EQ(parent.GetState().subEmitters[kSubEmitterBirth].size(), 1u);
    EXPECT_EQ(parent.GetState().subEmitters[kSubEmitterBirth][0].child, &child);
    ASSERT_FALSE(parent.GetState().subEmitterEvents.empty());
    EXPECT_EQ(parent.GetState().subEmitterEvents[0].subEmitterIndex, 0);
    EXPECT_EQ(parent.GetState().subEmitterEvents[0].kind, kSubEmitterBirth);
    ParticleSystem::FinishFrameUpdate();
    EXPECT_EQ(child.GetParticleCount(), 2); // 100 a second for 0.02 s
}

TEST_F(SubEmitterTest, ABirthChildWithDelayOneAndDurationTwoEmitsBetweenAgesOneAndThree)
{
    ParticleSystem& child = NewChild(10.0f, {});
    child.SetLoop(false);
    child.GetReadOnlyState().lengthInSec = 2.0f;
    child.SetStartDelay(1.0f);
    ParticleSystem& parent = NewSystem("Parent");
    parent.SetEmissionRate(0.0f);
    parent.SetStartLifetime(5.0f);
    parent.GetShapeModule().SetEnabled(false);
    parent.GetSubModule().SetSubEmitter(0, PPtr<ParticleSystem>(&child));
    parent.GetSubModule().SetEnabled(true);
    parent.Emit(1);
    parent.Play();
    // Frames of 1/64 s: the parent particle's age at a frame's start is a
    // whole number of them.
    const float dt = 1.0f / 64.0f;
    std::vector<int> counts;
    for (int frame = 1; frame <= 4 * 64; ++frame)
    {
        RunFrame(dt);
        counts.push_back(child.GetParticleCount());
    }
    // Nothing while the particle is younger than 1 s (frame 64 simulates
    // ages 63/64 to 1).
    EXPECT_EQ(counts[63], 0);
    // Ten a second over the two seconds, carried in the particle's
    // accumulator: 20, the last within the window [2.984, 3).
    EXPECT_GE(counts[64 * 3 - 1], 19);
    EXPECT_LE(counts[64 * 3 - 1], 20);
    EXPECT_EQ(counts[64 * 4 - 1], counts[64 * 3 - 1]) << "nothing after age 3";
    EXPECT_GT(counts[64 * 2 - 1], 8);
    EXPECT_LT(counts[64 * 2 - 1], 12);
}

TEST_F(SubEmitterTest, ADeathChildStartsWhereItsParentDied)
{
    ParticleSystem& child = NewChild(0.0f, {{0.0f, 2}});
    ParticleSystem& parent = NewDyingParent(1, child, 4);
    // The parent in local space at (5, 0, 0); its particle moves along +x.
    parent.GetGameObject().QueryTransform()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    ParticleSystemParticles& ps = parent.GetParticles();
    ps.lifetime[0] = 0.03f;
    ps.velocity[0] = Vector3f(1.0f, 0.0f, 0.0f);
    parent.Play();
    RunFrame(0.02f);
    ASSERT_EQ(parent.GetParticleCount(), 1);
    const Vector3f last = ps.position[0] + Vector3f(5.0f, 0.0f, 0.0f);
    RunFrame(0.02f); // dies before it moves again
    ASSERT_EQ(parent.GetParticleCount(), 0);
    ASSERT_EQ(child.GetParticleCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(child.GetParticles().position[i].x, last.x, 1e-5f);
        EXPECT_NEAR(child.GetParticles().position[i].y, 0.0f, 1e-6f);
    }
}

TEST_F(SubEmitterTest, ACollisionChildWithABurstOfTenSpawnsTenPerCollision)
{
    ParticleSystem& child = NewChild(0.0f, {{0.0f, 10}});
    ParticleSystem& parent = NewSystem("Parent");
    parent.GetShapeModule().SetEnabled(false);
    parent.Emit(1);
    SubEmitterEmitInfo info;
    info.emission = child.GetEmissionModule().GetData();
    info.child = &child;
    parent.GetState().deferSubEmitters = false;
    for (int hit = 0; hit < 2; ++hit)
    {
        ParticleEmissionState emission;
        parent.TriggerCollisionSubEmitter(emission, info, parent.GetParticles(), 0, kSubEmitterCollision, 0, 0.0f,
                                          0.0001f, 1.0f);
    }
    EXPECT_EQ(child.GetStagingParticles().array_size(), 20u);
}

// --- Collision events ----------------------------------------------------------------------------

class CollisionEventTest : public SubEmitterTest
{
protected:
    static ParticleCollisionEvent Event(int collider, float x)
    {
        ParticleCollisionEvent event = {};
        event.data.intersection = Vector3f(x, 0.0f, 0.0f);
        event.data.colliderInstanceID = collider;
        event.colliderInstanceID = collider;
        return event;
    }
    static ColliderProbe& AddProbe(Kavio::GameObject& go)
    {
        ColliderProbe* probe =
            static_cast<ColliderProbe*>(Object::Produce(ClassID(33), 0, kMemBaseObject, kCreateObjectDefault));
        go.AddComponentInternal(probe);
        return *probe;
    }
};

TEST_F(CollisionEventTest, AGameObjectsEventsAreItsFirstRunOfColliders)
{
    // Colliders made in the order A, B, A: sorted by id, B's run lies
    // between A's two.
    Kavio::GameObject* a = CreateGameObject("A", "Transform", nullptr);
    Kavio::GameObject* b = CreateGameObject("B", "Transform", nullptr);
    const int a1 = AddProbe(*a).GetInstanceID();
    const int b1 = AddProbe(*b).GetInstanceID();
    const int a2 = AddProbe(*a).GetInstanceID();
    ASSERT_TRUE((a1 < b1 && b1 < a2) || (a1 > b1 && b1 > a2));

    ParticleCollisionEvents events;
    for (int collider : {a2, b1, a1, a1, b1, a2})
        events.Add(Event(collider, float(collider)));
    events.SortByCollider();
    events.Flip();
    ParticleCollisionEventData out[8];
    EXPECT_EQ(events.GetEvents(a->GetInstanceID(), out, 0), 0);
    const int first = std::min(a1, a2);
    EXPECT_EQ(events.GetEvents(a->GetInstanceID(), out, 8), 2);
    EXPECT_EQ(out[0].colliderInstanceID, first);
    EXPECT_EQ(out[1].intersection.x, float(first));
    EXPECT_EQ(events.GetEvents(a->GetInstanceID(), out, 1), 1);
    EXPECT_EQ(events.GetEvents(b->GetInstanceID(), out, 8), 2);
    EXPECT_EQ(events.GetEvents(123456, out, 8), 0);
    // The next flip empties what the collision code writes next.
    events.Flip();
    EXPECT_TRUE(events.GetWriteBuffer().empty());
    EXPECT_EQ(events.GetReadBuffer().size(), 0u);
}

TEST_F(CollisionEventTest, OnParticleCollisionReachesBothGameObjectsOncePerCollider)
{
    ParticleSystem& system = NewSystem("Sparks");
    AddProbe(system.GetGameObject());
    system.GetCollisionModule().SetEnabled(true);
    system.GetCollisionModule().SetCollisionMessages(true);
    system.SetEmissionRate(0.0f);
    system.Play();
    Kavio::GameObject* wall = CreateGameObject("Wall", "Transform", nullptr);
    Kavio::GameObject* floor = CreateGameObject("Floor", "Transform", nullptr);
    const int wallCollider = AddProbe(*wall).GetInstanceID();
    const int floorCollider = AddProbe(*floor).GetInstanceID();

    // The job's events of the frame (three on the wall, two on the floor).
    ParticleCollisionEvents& events = system.GetParticles().collisionEvents;
    for (int collider : {wallCollider, floorCollider, wallCollider, floorCollider, wallCollider})
        events.Add(Event(collider, 0.0f));
    events.SortByCollider();
    RunFrame(0.02f);
    std::vector<std::string> received = ColliderProbe::Received();
    std::sort(received.begin(), received.end());
    const std::vector<std::string> expected = {"Floor<-Sparks", "Sparks<-Floor", "Sparks<-Wall", "Wall<-Sparks"};
    EXPECT_EQ(received, expected);
    EXPECT_EQ(system.GetSafeCollisionEventSize(), 5);
    ParticleCollisionEventData out[4];
    EXPECT_EQ(system.GetCollisionEvents(wall->GetInstanceID(), out, 4), 3);

    // Without the messages flag nothing is sent.
    ColliderProbe::Received().clear();
    system.GetCollisionModule().SetCollisionMessages(false);
    events.Add(Event(wallCollider, 0.0f));
    RunFrame(0.02f);
    EXPECT_TRUE(ColliderProbe::Received().empty());
}
} // namespace subemittertests
